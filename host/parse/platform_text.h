// What the host reads from its platform as text: its arguments, the paths it
// is given, its own folder. Every text in the host is UTF-8 on both builds;
// the Windows host reads its command line wide and makes its paths from wide
// strings, never through the ANSI code page, so that any name a user's
// folders hold (Zürich, Πτήση) reaches the file it names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vindrel::host {

// The arguments after the program's name: argv on Linux; on Windows the wide
// command line, which main()'s argv would give in the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// A path from UTF-8 text, and back. On Windows, std::filesystem::path's own
// conversion of a narrow string reads the ANSI code page (and path::string()
// writes UTF-8), so a name outside ASCII would not survive a round trip.
// Bytes that are not UTF-8 become U+FFFD on Windows, and stay as they are on Linux.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

// The folder of the running program's file; "." where it cannot be told.
std::filesystem::path program_folder();

// Standard output and error as the platform shows text. On Windows, a stream
// that is a console is written in UTF-16, so that it shows every name in any
// code page; one that is a file or a pipe gets the UTF-8 text with CRLF line
// ends, as Windows programs write.
void set_up_standard_streams();
// Standard output's bytes as written instead, LF and all: data such as a
// JSON Lines trace, the same bytes as the Linux build's.
void write_stdout_as_data();

}  // namespace vindrel::host
