// Exact conversions between binary floating point and decimal text, done here
// rather than by the C or C++ library so the module needs no runtime library:
// no locale, no allocation, the same digits on every platform.
#pragma once

#include <cstddef>

namespace vindrel {

// Room for the fixed text of any finite double at precision 99: 309 integer
// digits, the point and 99 decimals.
inline constexpr std::size_t fixed_digits_capacity = 420;
inline constexpr int max_fixed_precision = 99;

// Writes |value| (finite) in fixed notation with `precision` decimals, rounded
// to nearest with ties to even on the exact binary value, as printf's %f does.
// No sign, no terminator; returns the number of characters written.
std::size_t write_fixed_digits(double value, int precision, char (&out)[fixed_digits_capacity]);

// Reads digits with at most one '.', as strtod would: the nearest double. It
// reads at most 15 digits, more than any readout's intermediate text holds.
double read_short_decimal(const char* text);

}  // namespace vindrel
