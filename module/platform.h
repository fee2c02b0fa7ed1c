// The thin seam between the Windows and Linux builds of the module: sound
// playback and the integer formatter. Everything else is the same code.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#else
// Linux: the program that loads the module supplies a function of this name and
// shape, the same import the Windows build takes from winmm.dll.
extern "C" int PlaySoundA(const char* sound, void* module, std::uint32_t flags);
#endif

namespace vindrel {

inline constexpr std::uint32_t sound_filename_async = 0x20001;  // file name, asynchronous

// Prints with a format whose only conversions are %d, as wsprintfA does. The
// caller's buffer must hold the result; every use here needs at most 16 bytes.
int print_integers(char* out, const char* format, ...);

}  // namespace vindrel
