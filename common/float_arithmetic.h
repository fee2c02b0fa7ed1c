// The module's binary floating-point arithmetic, done in integer instructions
// and rounded to nearest with ties to even, as IEEE 754 and SSE2 round. On the
// 32-bit build the x87 unit would round every result as the control word the
// simulator left says (24, 53 or 64 bits, any of four directions); integers
// cannot be told how to round, so the readouts are the same whatever it says.
// NaN results follow SSE2: a NaN operand comes back quieted, and an invalid
// operation (infinity times 0, infinity minus infinity) gives the negative
// default NaN.
#pragma once

#include <bit>
#include <cstdint>

namespace vindrel {

namespace float_bits {

constexpr std::uint64_t f64_sign = std::uint64_t{1} << 63;
constexpr std::uint64_t f64_fraction = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t f64_hidden = std::uint64_t{1} << 52;
constexpr std::uint64_t f64_quiet = std::uint64_t{1} << 51;
constexpr std::uint64_t f64_infinity = std::uint64_t{0x7FF} << 52;
constexpr std::uint64_t f64_default_nan = 0xFFF8000000000000u;
constexpr int f64_max_exponent = 0x7FF;
constexpr int f64_bias = 0x3FF;

constexpr std::uint32_t f32_sign = std::uint32_t{1} << 31;
constexpr std::uint32_t f32_quiet_nan = 0x7FC00000u;
constexpr std::uint32_t f32_infinity = 0x7F800000u;

// A significand held with its leading 1 at bit 62 (double) or bit 30 (float)
// keeps 10 (7) bits below the result for rounding; bit 0 also records any 1
// shifted out beneath it.
constexpr int f64_round_bits = 10;
constexpr int f32_round_bits = 7;
constexpr std::uint64_t f64_lead = std::uint64_t{1} << 62;
constexpr std::uint32_t f32_lead = std::uint32_t{1} << 30;

// The exponent that goes with such a significand: value = sig * 2^(exp - offset),
// where exp is the result's biased exponent less one.
constexpr int f64_exponent_offset = 1084;  // 1023 + 62 - 1
constexpr int f32_exponent_offset = 156;   // 127 + 30 - 1

constexpr std::uint64_t shift_right_jam(std::uint64_t x, int count)
{
    if (count <= 0)
        return x;
    if (count >= 64)
        return x != 0 ? 1 : 0;
    return (x >> count) | ((x << (64 - count)) != 0 ? 1 : 0);
}

constexpr std::uint32_t shift_right_jam(std::uint32_t x, int count)
{
    if (count <= 0)
        return x;
    if (count >= 32)
        return x != 0 ? 1 : 0;
    return (x >> count) | ((x << (32 - count)) != 0 ? 1 : 0);
}

// The full product of two 64-bit words, from 32-bit halves: the 32-bit target
// has no 128-bit type.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr Wide multiply_wide(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t half = 0xFFFFFFFFu;
    const std::uint64_t low_low = (a & half) * (b & half);
    const std::uint64_t low_high = (a & half) * (b >> 32);
    const std::uint64_t high_low = (a >> 32) * (b & half);
    const std::uint64_t high_high = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (low_low >> 32) + (low_high & half) + (high_low & half);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & half)};
}

constexpr double from_bits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

constexpr std::uint64_t signed_zero(bool negative)
{
    return negative ? f64_sign : 0;
}

constexpr std::uint64_t signed_infinity(bool negative)
{
    return signed_zero(negative) | f64_infinity;
}

// sig * 2^(exp - f64_exponent_offset), sig's leading 1 at bit 62, to the
// nearest double. Below the normal range the significand first moves down to
// the subnormal exponent, so a subnormal result is rounded once, not twice.
constexpr std::uint64_t round_to_f64(bool negative, int exp, std::uint64_t sig)
{
    constexpr std::uint64_t half = std::uint64_t{1} << (f64_round_bits - 1);
    constexpr std::uint64_t round_mask = (std::uint64_t{1} << f64_round_bits) - 1;
    if (exp < 0) {
        sig = shift_right_jam(sig, -exp);
        exp = 0;
    } else if (exp > 0x7FD) {
        return signed_infinity(negative);
    }
    const std::uint64_t round = sig & round_mask;
    sig = (sig + half) >> f64_round_bits;
    if (round == half)
        sig &= ~std::uint64_t{1};  // a tie goes to the even neighbour
    if (sig == 0)
        exp = 0;
    // Added, not or'ed: the leading 1 lands in the exponent field and makes it
    // exp + 1, and a carry out of the rounding one more, which from 0x7FD is
    // the infinity.
    return signed_zero(negative) + (static_cast<std::uint64_t>(exp) << 52) + sig;
}

// As round_to_f64, for a significand whose leading 1 may lie anywhere.
constexpr std::uint64_t normalize_round_to_f64(bool negative, int exp, std::uint64_t sig)
{
    const int shift = std::countl_zero(sig) - 1;
    return round_to_f64(negative, exp - shift, sig << shift);
}

// A subnormal operand as a normal one: its significand shifted up to bit 52
// and its exponent made correspondingly lower.
constexpr void normalize_subnormal(std::uint64_t& sig, int& exp)
{
    const int shift = std::countl_zero(sig) - 11;
    sig <<= shift;
    exp = 1 - shift;
}

constexpr std::uint64_t propagate_nan(std::uint64_t a, std::uint64_t b)
{
    const bool a_is_nan = ((a >> 52) & 0x7FF) == 0x7FF && (a & f64_fraction) != 0;
    return (a_is_nan ? a : b) | f64_quiet;
}

struct Unpacked {
    bool negative;
    int exp;
    std::uint64_t sig;
};

constexpr Unpacked unpack(std::uint64_t bits)
{
    return {(bits & f64_sign) != 0, static_cast<int>((bits >> 52) & 0x7FF), bits & f64_fraction};
}

// |a| + |b| with the sign of both.
constexpr std::uint64_t add_magnitudes(std::uint64_t a_bits, std::uint64_t b_bits, bool negative)
{
    Unpacked a = unpack(a_bits), b = unpack(b_bits);
    const int difference = a.exp - b.exp;
    if (difference == 0) {
        if (a.exp == 0)  // both subnormal: exact, and a carry makes the sum normal
            return signed_zero(negative) + a.sig + b.sig;
        if (a.exp == f64_max_exponent)
            return (a.sig | b.sig) != 0 ? propagate_nan(a_bits, b_bits) : a_bits;
        return round_to_f64(negative, a.exp, (2 * f64_hidden + a.sig + b.sig) << 9);
    }
    a.sig <<= 9;
    b.sig <<= 9;
    int exp = 0;
    constexpr std::uint64_t lead = f64_hidden << 9;  // bit 61
    if (difference < 0) {
        if (b.exp == f64_max_exponent)
            return b.sig != 0 ? propagate_nan(a_bits, b_bits) : signed_infinity(negative);
        exp = b.exp;
        a.sig = a.exp != 0 ? a.sig + lead : a.sig << 1;
        a.sig = shift_right_jam(a.sig, -difference);
    } else {
        if (a.exp == f64_max_exponent)
            return a.sig != 0 ? propagate_nan(a_bits, b_bits) : a_bits;
        exp = a.exp;
        b.sig = b.exp != 0 ? b.sig + lead : b.sig << 1;
        b.sig = shift_right_jam(b.sig, difference);
    }
    std::uint64_t sig = lead + a.sig + b.sig;
    if (sig < f64_lead) {
        --exp;
        sig <<= 1;
    }
    return round_to_f64(negative, exp, sig);
}

// |a| - |b|, carrying the sign of a; the result's sign flips where |b| is larger.
constexpr std::uint64_t subtract_magnitudes(std::uint64_t a_bits, std::uint64_t b_bits, bool negative)
{
    Unpacked a = unpack(a_bits), b = unpack(b_bits);
    const int difference = a.exp - b.exp;
    if (difference == 0) {
        if (a.exp == f64_max_exponent)
            return (a.sig | b.sig) != 0 ? propagate_nan(a_bits, b_bits) : f64_default_nan;
        if (a.sig == b.sig)
            return 0;  // an exact zero sum is +0 when rounding to nearest
        // Same exponent: the hidden bits cancel and the difference is exact.
        bool result_negative = negative;
        std::uint64_t sig = a.sig - b.sig;
        if (b.sig > a.sig) {
            result_negative = !negative;
            sig = b.sig - a.sig;
        }
        const int exp_a = a.exp != 0 ? a.exp - 1 : 0;
        int shift = std::countl_zero(sig) - 11;
        int exp = exp_a - shift;
        if (exp < 0) {
            shift = exp_a;
            exp = 0;
        }
        return signed_zero(result_negative) + (static_cast<std::uint64_t>(exp) << 52) + (sig << shift);
    }
    a.sig <<= 10;
    b.sig <<= 10;
    int exp = 0;
    std::uint64_t sig = 0;
    bool result_negative = negative;
    if (difference < 0) {
        result_negative = !negative;
        if (b.exp == f64_max_exponent)
            return b.sig != 0 ? propagate_nan(a_bits, b_bits) : signed_infinity(result_negative);
        a.sig = a.exp != 0 ? a.sig + f64_lead : a.sig << 1;
        a.sig = shift_right_jam(a.sig, -difference);
        exp = b.exp;
        sig = (b.sig | f64_lead) - a.sig;
    } else {
        if (a.exp == f64_max_exponent)
            return a.sig != 0 ? propagate_nan(a_bits, b_bits) : a_bits;
        b.sig = b.exp != 0 ? b.sig + f64_lead : b.sig << 1;
        b.sig = shift_right_jam(b.sig, difference);
        exp = a.exp;
        sig = (a.sig | f64_lead) - b.sig;
    }
    return normalize_round_to_f64(result_negative, exp - 1, sig);
}

// sig * 2^(exp - f32_exponent_offset), sig's leading 1 at bit 30, to the nearest float.
constexpr std::uint32_t round_to_f32(bool negative, int exp, std::uint32_t sig)
{
    constexpr std::uint32_t half = std::uint32_t{1} << (f32_round_bits - 1);
    constexpr std::uint32_t round_mask = (std::uint32_t{1} << f32_round_bits) - 1;
    const std::uint32_t sign = negative ? f32_sign : 0;
    if (exp < 0) {
        sig = shift_right_jam(sig, -exp);
        exp = 0;
    } else if (exp > 0xFD) {
        return sign | f32_infinity;
    }
    const std::uint32_t round = sig & round_mask;
    sig = (sig + half) >> f32_round_bits;
    if (round == half)
        sig &= ~std::uint32_t{1};
    if (sig == 0)
        exp = 0;
    return sign + (static_cast<std::uint32_t>(exp) << 23) + sig;
}

}  // namespace float_bits

// The float nearest a double. Past the largest float that is an infinity;
// a NaN stays a NaN of its sign, quieted, its payload's top bits kept.
constexpr float nearest_float(double value)
{
    using namespace float_bits;
    const Unpacked v = unpack(std::bit_cast<std::uint64_t>(value));
    const std::uint32_t sign = v.negative ? f32_sign : 0;
    if (v.exp == f64_max_exponent) {
        const std::uint32_t nan_or_infinity =
            v.sig != 0 ? f32_quiet_nan | static_cast<std::uint32_t>(v.sig >> 29) : f32_infinity;
        return std::bit_cast<float>(sign | nan_or_infinity);
    }
    // 30 bits of the fraction, the rest kept as one sticky bit. A subnormal
    // double is far below the smallest float and rounds to a zero anyway.
    const auto sig = static_cast<std::uint32_t>(shift_right_jam(v.sig, 22));
    if (v.exp == 0 && sig == 0)
        return std::bit_cast<float>(sign);
    return std::bit_cast<float>(round_to_f32(v.negative, v.exp - 0x381, sig | f32_lead));
}

// a * b, rounded once to the nearest double.
constexpr double nearest_product(double a, double b)
{
    using namespace float_bits;
    const std::uint64_t a_bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t b_bits = std::bit_cast<std::uint64_t>(b);
    Unpacked x = unpack(a_bits), y = unpack(b_bits);
    const bool negative = x.negative != y.negative;
    if (x.exp == f64_max_exponent || y.exp == f64_max_exponent) {
        const bool x_nan = x.exp == f64_max_exponent && x.sig != 0;
        const bool y_nan = y.exp == f64_max_exponent && y.sig != 0;
        if (x_nan || y_nan)
            return from_bits(propagate_nan(a_bits, b_bits));
        const bool zero_operand = (x.exp == 0 && x.sig == 0) || (y.exp == 0 && y.sig == 0);
        return from_bits(zero_operand ? f64_default_nan : signed_infinity(negative));
    }
    if ((x.exp == 0 && x.sig == 0) || (y.exp == 0 && y.sig == 0))
        return from_bits(signed_zero(negative));
    if (x.exp == 0)
        normalize_subnormal(x.sig, x.exp);
    if (y.exp == 0)
        normalize_subnormal(y.sig, y.exp);
    // Leading 1s at bits 62 and 63: the product's lies at bit 125 or 126 of
    // the 128, bit 61 or 62 of its high word; the low word only adds a sticky bit.
    const Wide product = multiply_wide((x.sig | f64_hidden) << 10, (y.sig | f64_hidden) << 11);
    std::uint64_t sig = product.high | (product.low != 0 ? 1 : 0);
    int exp = x.exp + y.exp - f64_bias;
    if (sig < f64_lead) {
        --exp;
        sig <<= 1;
    }
    return from_bits(round_to_f64(negative, exp, sig));
}

// a + b, rounded once to the nearest double.
constexpr double nearest_sum(double a, double b)
{
    using namespace float_bits;
    const std::uint64_t a_bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t b_bits = std::bit_cast<std::uint64_t>(b);
    const bool a_negative = (a_bits & f64_sign) != 0;
    const bool b_negative = (b_bits & f64_sign) != 0;
    return from_bits(a_negative == b_negative ? add_magnitudes(a_bits, b_bits, a_negative)
                                              : subtract_magnitudes(a_bits, b_bits, a_negative));
}

// numerator / denominator, rounded once to the nearest double: the digits of a
// decimal over its power of ten. Needs numerator < 2^62 and denominator < 2^63.
constexpr double nearest_quotient(std::uint64_t numerator, std::uint64_t denominator)
{
    using namespace float_bits;
    if (numerator == 0)
        return 0.0;
    // Long division a bit at a time until the quotient's leading 1 reaches
    // bit 62; what remains only tells whether the rest is zero.
    std::uint64_t quotient = numerator / denominator;
    std::uint64_t remainder = numerator % denominator;
    int exp = f64_exponent_offset;
    while (quotient < f64_lead) {
        quotient <<= 1;
        remainder <<= 1;
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1;
        }
        --exp;
    }
    return from_bits(round_to_f64(false, exp, quotient | (remainder != 0 ? 1 : 0)));
}

}  // namespace vindrel
