// What the readout routines are measured against: the literal path as a C
// program would write it, and the least any routine could do for a word of
// decimal digits, copying its digits out. Kept out of line, as the routines
// are, so every variant pays the same call.
#pragma once

#include <cstdint>

namespace vindrel::bench {

// snprintf of the groups, strtod, a float cast and snprintf of the final format.
void libc_navcom_frequency(std::uint32_t word, char* out);
void libc_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out);
void libc_xpndr_code(std::uint32_t word, char* out);

// The digits, unchecked: right only for words of groups 0 to 9 (and, for the
// ADF, frequencies up to 1700.0).
void copy_navcom_digits(std::uint32_t word, char* out);
void copy_adf_digits(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out);
void copy_xpndr_digits(std::uint32_t word, char* out);

}  // namespace vindrel::bench
