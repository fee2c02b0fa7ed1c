// The few conversions of host values that C++ leaves undefined, made total.
// Every such conversion in the module goes through here; the nearest float of
// a double is in common/float_arithmetic.h with the rest of the arithmetic.
#pragma once

#include <cstdint>

namespace vindrel {

// Truncates toward zero; values beyond the 32-bit range hold at its ends, NaN gives 0.
constexpr std::int32_t truncate_to_int32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0)
        return INT32_MAX;
    if (value <= -2147483649.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// 32-bit two's-complement sum, wrapping instead of overflowing.
constexpr std::int32_t add_wrapping(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace vindrel
