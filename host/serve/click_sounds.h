// The click sounds the module names, made here as short WAV files so a
// browser can play them: the module carries no sound files of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vindrel::host {

inline constexpr int click_sample_rate_hz = 22050;

// The file part of a sound the module plays ("sound\click2.wav" gives
// "click2.wav"), or empty when it is none of the module's four.
std::string click_file_name(std::string_view module_sound);

// A mono 16-bit PCM WAV of the named file ("click2.wav", "CLICK2.WAV",
// "click3.wav", "click4.wav"), or empty for any other name. The two spellings
// of click2 give the same bytes: on Windows they are one file.
std::vector<std::uint8_t> click_wav(std::string_view file_name);

}  // namespace vindrel::host
