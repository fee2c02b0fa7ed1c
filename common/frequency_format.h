// Readout text of the packed-decimal frequency and code words: the digit groups
// printed as integers, read back as a number, rounded to a 32-bit float and
// printed with the readout's fixed format. Only the low 16 bits of a word count;
// groups above 9 print as two digits and shift the ones after them.
//
// The routines run on the panel thread for every readout of every frame, so a
// word whose groups are all decimal digits takes a direct path: its text is its
// own digits, which the float rounding cannot change (the nearest float of
// 1ab.cd, of abcd.e up to 9999.9 and of abcd lies far closer than half a unit
// of the last printed digit). Every other word takes the literal path.
#pragma once

#include <cstdint>

namespace vindrel {

// "1%d%d.%d%d" of the four groups, then "%.2f": 0x1850 gives 118.50.
void format_navcom_frequency(std::uint32_t word, char* out);

// Thousands and tenths come from the token-18 word, the rest from the token-16
// word: "%d%d%d%d.%d", held to 0 to 1700, then "%06.1f": 0x0350, 0x0005 give 0350.5.
void format_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out);

// "%d%d%d%d" of the four groups, then "%04.0f", whose zeros give back the
// leading zeros the parse drops: 0x0123 gives 0123.
void format_xpndr_code(std::uint32_t word, char* out);

// The same three routines taking the literal path for every word: integer
// print, parse, nearest float, fixed print. The direct path must match these
// text for text.
namespace literal {
void format_navcom_frequency(std::uint32_t word, char* out);
void format_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out);
void format_xpndr_code(std::uint32_t word, char* out);
}  // namespace literal

}  // namespace vindrel
