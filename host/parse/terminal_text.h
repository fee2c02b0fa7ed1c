// Text from a file or a client, made safe to print in a message: a scenario
// line or a name may hold escape sequences that retitle or rewrite a terminal,
// NULs, or megabytes. Every byte that is not printable UTF-8 (the C0 and C1
// controls, DEL, and bytes that are not part of a whole UTF-8 character) is
// written as \xNN, so what is printed says exactly which bytes were there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vindrel::host {

// How much of an outside text a message quotes: enough to recognise it.
inline constexpr std::size_t quoted_bytes_shown = 64;

// The text with its unprintable bytes written as \xNN.
std::string printable_text(std::string_view text);

// The text in double quotes, unprintable bytes as \xNN; a text longer than
// quoted_bytes_shown is cut after a whole character at most that far in, and
// followed by "... (N bytes)".
std::string quoted_text(std::string_view text);

}  // namespace vindrel::host
