// A locale-free printf for one floating-point conversion, as the readouts use
// it: "ALT %05.0f", "%06.1f", "%3.0f". The decimal point is always '.'.
#pragma once

#include <cstddef>

namespace vindrel {

// Writes `format` with its one %[0][width][.precision]f conversion replaced by
// `value`, rounded as printf rounds (to nearest, ties to even on the exact
// binary value). Never writes more than `capacity` bytes, terminator included;
// a longer text is cut short. Other characters are copied as they stand.
void print_fixed(char* out, std::size_t capacity, const char* format, double value);

}  // namespace vindrel

namespace vindrel {

// Holds a readout value to its bounds: the upper bound first, then the lower,
// so NaN passes through unchanged. A value equal to the lower bound takes the
// bound itself: -0.0 equals a bound of 0 and would otherwise print with a
// dash ("-00.0", "ALT -0000"), which a zero distance or altitude never shows.
constexpr float hold_within(float x, float upper, float lower)
{
    if (x > upper)
        x = upper;
    if (x <= lower)
        x = lower;
    return x;
}

// A bounded readout: the value held to its bounds, then printed with `format`
// into a text buffer of `capacity` bytes.
inline void print_bounded(char* out, std::size_t capacity, const char* format, float x, float upper, float lower)
{
    print_fixed(out, capacity, format, hold_within(x, upper, lower));
}

}  // namespace vindrel
