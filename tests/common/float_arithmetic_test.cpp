// The module's integer floating-point arithmetic against this machine's own
// (SSE2, rounding to nearest), bit for bit: random bit patterns, operands
// chosen so that results fall in every range that needs care (subnormal,
// near overflow, exact ties, cancellation), the readouts' own operands, and a
// table of special values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "common/float_arithmetic.h"
#include "host/run/split_mix.h"

namespace vindrel::test {
namespace {

using Bits = std::uint64_t;
using host::split_mix_next;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double smallest_subnormal = std::numeric_limits<double>::denorm_min();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double largest = std::numeric_limits<double>::max();
// The exponent is all ones and the top fraction bit is clear, which marks a signalling NaN. The
// hardware returns it with that bit set, 0x7FF8000000000001, and the module's functions are held
// to the same pattern.
const double snan = std::bit_cast<double>(Bits{0x7FF0000000000001u});
const double negative_nan_with_payload = std::bit_cast<double>(Bits{0xFFF123456789ABCDu});

// Patterns are compared rather than values because == takes +0 and -0 as equal and a NaN as
// unequal to itself.
Bits bits(double x)
{
    return std::bit_cast<Bits>(x);
}

std::uint32_t bits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

bool is_nan(Bits x)
{
    return (x & 0x7FF0000000000000u) == 0x7FF0000000000000u && (x & 0x000FFFFFFFFFFFFFu) != 0;
}

// A double of the given biased exponent (1 to 2046; 0 makes a subnormal), a
// random sign and a random fraction.
double with_exponent(std::uint64_t& state, int biased)
{
    // The mask keeps the sign and the 52 fraction bits and clears the exponent field for the OR. A
    // biased exponent of 1023 gives a magnitude from 1 up to, but not including, 2.
    const Bits r = split_mix_next(state);
    return std::bit_cast<double>((r & 0x800FFFFFFFFFFFFFu) | (Bits(biased) << 52));
}

int exponent_between(std::uint64_t& state, int low, int high)
{
    return low + static_cast<int>(split_mix_next(state) % static_cast<Bits>(high - low + 1));
}

double random_pattern(std::uint64_t& state)
{
    return std::bit_cast<double>(split_mix_next(state));
}

// A finite float's pattern, as the module's readouts hold their values.
double random_float(std::uint64_t& state)
{
    // About one pattern in 256 is an infinity or a NaN and is drawn again; a finite float widens
    // to double exactly.
    for (;;) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(split_mix_next(state)));
        if (std::isfinite(f))
            return f;
    }
}

double ulp(double x)
{
    return std::nextafter(std::fabs(x), inf) - std::fabs(x);
}

struct Pair {
    double a, b;
};

struct PairFamily {
    const char* name;
    int count;
    std::function<Pair(std::uint64_t&)> make;
};

struct SpecialPair {
    const char* name;
    double a, b;
};

// Bits must agree, but where both operands are NaN the hardware's choice
// between them follows the compiler's operand order, so any NaN will do.
void expect_same(const char* what, Pair in, double soft, double hard, int& failures)
{
    // With one NaN operand, its sign and payload must match the hardware's. So must the NaN of an
    // operation with no NaN operand: 0 times infinity gives 0xFFF8000000000000 on x86, sign bit
    // set.
    if (bits(soft) == bits(hard) || (is_nan(bits(in.a)) && is_nan(bits(in.b)) && is_nan(bits(soft))))
        return;
    if (failures++ < 10)
        ADD_FAILURE() << what << std::hexfloat << " of " << in.a << " and " << in.b << ": " << soft << " (0x"
                      << std::hex << bits(soft) << "), hardware " << hard << " (0x" << bits(hard) << ")";
}

template <class Soft, class Hard>
void check_pairs(const char* operation, Soft soft, Hard hard, std::initializer_list<PairFamily> families,
                 std::initializer_list<SpecialPair> specials)
{
    for (const PairFamily& family : families) {
        SCOPED_TRACE(family.name);
        // Each family starts from the same seed, so adding or reordering families leaves the
        // inputs of the others as they were.
        std::uint64_t state = 0x5EEDu;
        int failures = 0;
        for (int i = 0; i < family.count; ++i) {
            const Pair in = family.make(state);
            expect_same(operation, in, soft(in.a, in.b), hard(in.a, in.b), failures);
        }
        EXPECT_EQ(failures, 0);
    }
    // Each row is tried as given, swapped, and with a negated. Under the sum, infinity less
    // infinity, a NaN, also becomes -infinity plus -infinity, which is -infinity. A row makes at
    // most three mismatches, under the print limit, so the count needs no check of its own.
    for (const SpecialPair& row : specials) {
        SCOPED_TRACE(row.name);
        int failures = 0;
        expect_same(operation, {row.a, row.b}, soft(row.a, row.b), hard(row.a, row.b), failures);
        expect_same(operation, {row.b, row.a}, soft(row.b, row.a), hard(row.b, row.a), failures);
        expect_same(operation, {-row.a, row.b}, soft(-row.a, row.b), hard(-row.a, row.b), failures);
    }
}

// The hardware reference, kept out of constant folding by volatile operands.
double hardware_product(double a, double b)
{
    volatile double x = a, y = b;
    return x * y;
}

double hardware_sum(double a, double b)
{
    volatile double x = a, y = b;
    return x + y;
}

constexpr int family_size = 200000;

TEST(FloatArithmetic, ProductIsTheHardwaresForEveryKindOfOperand)
{
    check_pairs(
        "product", [](double a, double b) { return nearest_product(a, b); }, hardware_product,
        {
            {"random bit patterns", family_size,
             [](auto& s) {
                 // Braces evaluate their items from left to right, so a takes the earlier draw
                 // with any compiler; the arguments of a call would have no fixed order.
                 return Pair{random_pattern(s), random_pattern(s)};
             }},
            {"normal operands, overflow and underflow included", family_size,
             [](auto& s) {
                 return Pair{with_exponent(s, exponent_between(s, 1, 2046)),
                             with_exponent(s, exponent_between(s, 1, 2046))};
             }},
            {"products about the smallest normal", family_size,
             [](auto& s) {
                 const int ea = exponent_between(s, 1, 1000);
                 return Pair{with_exponent(s, ea), with_exponent(s, 1023 - ea + exponent_between(s, -60, 4))};
             }},
            {"products about the largest double", family_size,
             [](auto& s) {
                 const int ea = exponent_between(s, 1030, 2046);
                 // The two exponents add up so that the product's is 2046 give or take 3, plus one
                 // when the significands multiply to 2 or more. 2046 is the last finite exponent,
                 // so results fall on both sides of overflow.
                 return Pair{with_exponent(s, ea), with_exponent(s, 1023 + 2046 - ea + exponent_between(s, -3, 3))};
             }},
            {"subnormal operands", family_size,
             [](auto& s) {
                 return Pair{with_exponent(s, 0), with_exponent(s, exponent_between(s, 900, 2046))};
             }},
            // An odd 53-bit significand times 1.5 needs 54 or 55 bits: many exact ties.
            {"exact ties", family_size,
             [](auto& s) {
                 const double odd = std::bit_cast<double>((split_mix_next(s) & 0x800FFFFFFFFFFFFFu) | 1u |
                                                          (Bits(exponent_between(s, 600, 1400)) << 52));
                 // For an odd significand n the product is 3n times a power of two. If 3n is below
                 // 2^54, one bit is dropped and it is a 1, an exact tie. If 3n takes 55 bits, two
                 // are dropped, worth a quarter or three quarters, and there is no tie.
                 return Pair{odd, std::ldexp(1.5, exponent_between(s, -400, 400))};
             }},
            {"ties in the subnormal range", family_size,
             [](auto& s) {
                 // A subnormal of 2 units of 2^-1074 times 1.5 * 2^-1 is 1.5 units, a tie that
                 // goes to 2. Larger shifts drop more bits, until the result is 0 or 1 unit.
                 return Pair{with_exponent(s, 0), std::ldexp(1.5, -exponent_between(s, 1, 53))};
             }},
            {"ground speeds in knots", family_size,
             [](auto& s) {
                 return Pair{random_float(s), 1.9438};
             }},
            {"Fahrenheit, the first factor", family_size,
             [](auto& s) {
                 return Pair{random_float(s), 1.8};
             }},
            {"Fahrenheit and Celsius, the 256", family_size,
             [](auto& s) {
                 return Pair{random_float(s) * 1.8, 256.0};
             }},
        },
        {
            {"zero times infinity", 0.0, inf},
            {"zero times a number", 0.0, 5.0},
            {"infinity times a number", inf, -2.0},
            {"quiet NaN", qnan, 1.0},
            {"signalling NaN", snan, 1.0},
            {"NaN with a payload", negative_nan_with_payload, 3.0},
            {"NaN times infinity", qnan, inf},
            {"largest times two", largest, 2.0},
            {"largest times one", largest, 1.0},
            {"smallest subnormal halved: a tie to 0", smallest_subnormal, 0.5},
            {"smallest subnormal times 0.75", smallest_subnormal, 0.75},
            {"three smallest subnormals halved: a tie to 2", 3 * smallest_subnormal, 0.5},
            {"smallest normal times one less an ulp", smallest_normal,
             1.0 - std::numeric_limits<double>::epsilon() / 2},
            {"subnormal times subnormal", 7 * smallest_subnormal, 9 * smallest_subnormal},
        });
}

TEST(FloatArithmetic, SumIsTheHardwaresForEveryKindOfOperand)
{
    check_pairs(
        "sum", [](double a, double b) { return nearest_sum(a, b); }, hardware_sum,
        {
            {"random bit patterns", family_size,
             [](auto& s) {
                 return Pair{random_pattern(s), random_pattern(s)};
             }},
            {"exponents 0 to 64 apart", family_size,
             [](auto& s) {
                 // From 55 places apart the smaller operand is less than a quarter ulp of the
                 // larger, and the sum is the larger one unchanged. Nearer than that its bits can
                 // decide the rounding. A negative gap makes b the larger, so both orders of size
                 // are covered.
                 const int ea = exponent_between(s, 70, 1980);
                 return Pair{with_exponent(s, ea), with_exponent(s, ea - exponent_between(s, -64, 64))};
             }},
            {"cancellation", family_size,
             [](auto& s) {
                 const double a = with_exponent(s, exponent_between(s, 1, 2046));
                 double b = -a;
                 // Moves b up to four doubles away from -a, so the sum is exact and only a few
                 // units in the last place remain. Zero steps must give +0, not -0.
                 for (int steps = exponent_between(s, -4, 4); steps != 0; steps += steps > 0 ? -1 : 1)
                     b = std::nextafter(b, steps > 0 ? inf : -inf);
                 return Pair{a, b};
             }},
            {"subnormals and the smallest normals", family_size,
             [](auto& s) {
                 // Biased exponents 0 and 1 share the spacing 2^-1074 and differ by the hidden
                 // bit; exponent 2 doubles the spacing. Aligning 0 and 1 as if they were one place
                 // apart would fail here.
                 return Pair{with_exponent(s, exponent_between(s, 0, 2)), with_exponent(s, exponent_between(s, 0, 2))};
             }},
            {"about the largest double", family_size,
             [](auto& s) {
                 return Pair{with_exponent(s, 2046), with_exponent(s, exponent_between(s, 1990, 2046))};
             }},
            // Half an ulp of a, or just either side of it.
            {"exact ties", family_size,
             [](auto& s) {
                 const double a = with_exponent(s, exponent_between(s, 60, 2000));
                 const double half = ulp(a) / 2 * (split_mix_next(s) % 2 != 0 ? 1 : -1);
                 const int nudge = exponent_between(s, -1, 1);
                 // For a = 1 and a positive half, that half is 2^-53: the sum ties and goes to the
                 // even 1. One double above it rounds up to 1 + 2^-52.
                 return Pair{a, nudge == 0 ? half : std::nextafter(half, nudge > 0 ? inf : -inf)};
             }},
            {"Fahrenheit, the 32", family_size,
             [](auto& s) {
                 return Pair{random_float(s) * 1.8 * 256.0, 32.0};
             }},
            {"Fahrenheit of ordinary temperatures", family_size,
             [](auto& s) {
                 const double celsius = (static_cast<double>(split_mix_next(s) % 200000) - 100000) / 1000;
                 // Dividing by 256 and multiplying it back are exact at this size, so the operand
                 // is celsius * 1.8 rounded once. The inputs are whole thousandths from -100 to
                 // 99.999.
                 return Pair{celsius / 256 * 1.8 * 256, 32.0};
             }},
        },
        {
            {"infinity less infinity", inf, -inf},
            {"infinity plus infinity", inf, inf},
            {"a number less itself: +0", 3.5, -3.5},
            {"zeros", 0.0, -0.0},
            {"negative zeros", -0.0, -0.0},
            {"zero plus a number", 0.0, 2.0},
            {"quiet NaN", qnan, 1.0},
            {"signalling NaN", snan, 1.0},
            {"NaN with a payload", negative_nan_with_payload, inf},
            {"largest plus largest", largest, largest},
            {"largest plus half its ulp: a tie away from infinity", largest, ulp(largest) / 2},
            {"2^53 plus 1: a tie to even", 9007199254740992.0, 1.0},
            {"2^53 plus 3: a tie to even", 9007199254740992.0, 3.0},
            {"smallest normal less the smallest subnormal", smallest_normal, -smallest_subnormal},
            {"subnormals summing to a normal", smallest_normal - smallest_subnormal, smallest_subnormal},
        });
}

TEST(FloatArithmetic, NearestFloatIsTheHardwaresConversion)
{
    const auto check = [](const char* what, double value, int& failures) {
        volatile double in = value;
        const float hard = static_cast<float>(in);
        const float soft = nearest_float(value);
        // A conversion has one operand, so NaNs get no exemption here as they do in expect_same.
        // The hardware keeps the sign and the top 23 fraction bits and sets the quiet bit:
        // 0xFFF123456789ABCD becomes 0xFFC91A2B.
        if (bits(soft) != bits(hard) && failures++ < 10)
            ADD_FAILURE() << what << std::hexfloat << ": " << value << " gives " << soft << " (0x" << std::hex
                          << bits(soft) << "), hardware " << hard << " (0x" << bits(hard) << ")";
    };
    // The exponent families start at 2^-152, under half the smallest float (2^-150), and the wider
    // one reaches 2^129, beyond the largest float, so rounding to zero and overflow to infinity
    // are both reached.
    struct Family {
        const char* name;
        std::function<double(std::uint64_t&)> make;
    } families[] = {
        {"random bit patterns", random_pattern},
        {"the float range", [](auto& s) { return with_exponent(s, exponent_between(s, 1023 - 152, 1023 + 129)); }},
        {"the float subnormal range",
         [](auto& s) { return with_exponent(s, exponent_between(s, 1023 - 152, 1023 - 125)); }},
        // Halfway between a float and the next, and a double either side.
        {"float ties",
         [](auto& s) {
             const float f = static_cast<float>(random_float(s));
             // The midpoint needs one bit more than a float's 24, so a double holds it exactly.
             // For f = 1 it is 1 + 2^-24, a tie that goes to the even 1.
             const double mid =
                 (static_cast<double>(f) + std::nextafter(f, std::numeric_limits<float>::infinity())) / 2;
             const int nudge = exponent_between(s, -1, 1);
             return nudge == 0 ? mid : std::nextafter(mid, nudge > 0 ? inf : -inf);
         }},
        {"float patterns, exact", random_float},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        std::uint64_t state = 0xF10A7u;
        int failures = 0;
        for (int i = 0; i < family_size; ++i)
            check(family.name, family.make(state), failures);
        EXPECT_EQ(failures, 0);
    }
    // The last entry is halfway between the largest subnormal float, 2^-126 - 2^-149, and the
    // smallest normal, 2^-126. The tie goes to the even pattern, so the rounding carries out of
    // the fraction into the exponent.
    const double specials[] = {0.0,
                               -0.0,
                               inf,
                               -inf,
                               qnan,
                               -qnan,
                               snan,
                               negative_nan_with_payload,
                               smallest_subnormal,
                               smallest_normal,
                               std::numeric_limits<float>::max(),
                               340282356779733661637539395458142568448.0,  // halfway to 2^128: a tie to infinity
                               std::nextafter(340282356779733661637539395458142568448.0, 0.0),
                               std::ldexp(1.0, -150),  // half the smallest float: a tie to 0
                               std::nextafter(std::ldexp(1.0, -150), 1.0),
                               std::ldexp(3.0, -150),  // one and a half smallest floats: a tie to 2
                               std::ldexp(1.0, -126) -
                                   std::ldexp(1.0, -150)};  // rounds up to the smallest normal float
    int failures = 0;
    for (const double value : specials) {
        check("special", value, failures);
        check("special, negated", -value, failures);
    }
    EXPECT_EQ(failures, 0);
}

// The decimal readouts' parse: digits over a power of ten.
TEST(FloatArithmetic, QuotientIsTheHardwaresForExactOperands)
{
    std::uint64_t state = 0xD1617u;
    int failures = 0;
    const auto check = [&failures](std::uint64_t n, std::uint64_t d) {
        // Both below 2^53, so both convert exactly and the hardware rounds once.
        volatile double x = static_cast<double>(n), y = static_cast<double>(d);
        const double hard = x / y;
        const double soft = nearest_quotient(n, d);
        if (bits(soft) != bits(hard) && failures++ < 10)
            ADD_FAILURE() << n << " / " << d << ": " << std::hexfloat << soft << ", hardware " << hard;
    };
    std::uint64_t power = 1;
    // The power stays at or below 10^15 inside the loop, under 2^53, so the divisor converts
    // exactly as check requires. The last step makes 10^16, which fits in 64 bits and is not used.
    for (int decimals = 0; decimals <= 15; ++decimals, power *= 10) {
        for (int i = 0; i < family_size / 16; ++i)
            check(split_mix_next(state) % 1000000000000000u, power);
        check(0, power);
        check(1, power);
        check(999999999999999u, power);
    }
    for (int i = 0; i < family_size; ++i) {
        // Shifting by 11 to 62 leaves from 53 bits down to 2, so divisors come in many widths, all
        // exact as doubles. A divisor can shift down to 0 and is replaced by 1 in the call below.
        const std::uint64_t d = split_mix_next(state) >> (11 + split_mix_next(state) % 52);
        check(split_mix_next(state) >> (11 + split_mix_next(state) % 53), d == 0 ? 1 : d);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vindrel::test
