/*
 * Turns a double into decimal digits and short decimal text back into a double, rounding once in
 * each direction. For writing, the double is split into an integer mantissa and a power of two,
 * scaled by the wanted power of ten and rounded to an integer, whose digits are then peeled off by
 * repeated division by ten. The scaling is tried in 64 bits first and redone in BigUnsigned where
 * it does not fit. For reading, the digits are gathered into one integer and divided once by a
 * power of ten.
 */
#include "common/exact_decimal.h"

#include <cstdint>
#include <cstring>

#include "common/float_arithmetic.h"

namespace vindrel {

namespace {

// An unsigned integer of up to 1,536 bits: enough for any double's integer
// part (below 2^1024) times 10^99 (below 2^329).
class BigUnsigned {
public:
    // Limbs are stored least significant first. Even zero keeps one limb, which is_zero() relies
    // on.
    explicit BigUnsigned(std::uint64_t value)
    {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = limbs_[1] != 0 ? 2 : 1;
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            // Cannot overflow: (2^32 - 1)^2 plus a 32-bit carry stays below 2^64.
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }

    void shift_left(int bits)
    {
        const int limbs = bits / 32;
        const int rest = bits % 32;
        // Runs from the top limb down, so each limb is read before it is overwritten. The high
        // half is or'ed into the limb the previous step wrote, whose low `rest` bits are still
        // zero.
        for (int i = size_ - 1; i >= 0; --i) {
            const std::uint64_t wide = std::uint64_t{limbs_[i]} << rest;
            limbs_[i + limbs + 1] |= static_cast<std::uint32_t>(wide >> 32);
            limbs_[i + limbs] = static_cast<std::uint32_t>(wide);
        }
        for (int i = 0; i < limbs; ++i)
            limbs_[i] = 0;
        // Counts the limb that took the top spill as well; trim() drops it again if nothing
        // spilled.
        size_ += limbs + 1;
        trim();
    }

    // Divides by 2^bits, rounding to nearest with ties to even.
    void shift_right_rounding(int bits)
    {
        // Guard is the highest bit to be dropped and sticky tells whether any lower one is set;
        // both must be read before the limbs move. Dividing 10 by 4 gives 2 with guard alone, a
        // tie that stays at the even 2; 11 by 4 also has sticky set and gives 3.
        const bool guard = bit(bits - 1);
        bool sticky = false;
        for (int i = 0; i < bits - 1 && !sticky; ++i)
            sticky = bit(i);
        const int limbs = bits / 32;
        const int rest = bits % 32;
        for (int i = 0; i < size_; ++i) {
            const std::uint32_t low = i + limbs < size_ ? limbs_[i + limbs] : 0;
            const std::uint32_t high = i + limbs + 1 < size_ ? limbs_[i + limbs + 1] : 0;
            // A whole-limb shift is handled apart because shifting a 32-bit value by 32 is
            // undefined.
            limbs_[i] = rest == 0 ? low : (low >> rest) | (high << (32 - rest));
        }
        size_ = size_ > limbs ? size_ - limbs : 1;
        trim();
        if (guard && (sticky || (limbs_[0] & 1) != 0))
            add_one();
    }

    // Divides by `divisor` and returns the remainder.
    std::uint32_t divide(std::uint32_t divisor)
    {
        std::uint64_t remainder = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            // The remainder is below the divisor, so this quotient always fits one limb.
            const std::uint64_t part = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(part / divisor);
            remainder = part % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    // Valid only on a trimmed number, so the operations that can leave leading zero limbs end with
    // trim().
    bool is_zero() const { return size_ == 1 && limbs_[0] == 0; }

private:
    bool bit(int index) const
    {
        if (index < 0 || index / 32 >= size_)
            return false;
        return ((limbs_[index / 32] >> (index % 32)) & 1) != 0;
    }

    void add_one()
    {
        // A limb that wraps to 0 passes the carry on; any other result ends it.
        for (int i = 0; i < size_; ++i) {
            if (++limbs_[i] != 0)
                return;
        }
        limbs_[size_++] = 1;
    }

    void trim()
    {
        while (size_ > 1 && limbs_[size_ - 1] == 0)
            --size_;
    }

    static constexpr int max_limbs = 48;
    std::uint32_t limbs_[max_limbs + 2] = {};
    int size_ = 1;
};

constexpr int mantissa_bits = 52;
constexpr int exponent_bias = 1075;  // 1023 and the 52 fraction bits

// round(mantissa * 10^precision * 2^exponent) with ties to even, where that
// fits 64 bits: every readout's value. False where it does not.
bool scale_in_64_bits(std::uint64_t mantissa, int exponent, int precision, std::uint64_t& scaled)
{
    std::uint64_t x = mantissa;
    for (int i = 0; i < precision; ++i) {
        // Tested before multiplying, since an overflowed product could not be recognised
        // afterwards.
        if (x > UINT64_MAX / 10)
            return false;
        x *= 10;
    }
    if (exponent >= 0) {
        // The range test comes first because a shift by 64 or more is undefined.
        if (exponent >= 64 || x > (UINT64_MAX >> exponent))
            return false;
        scaled = x << exponent;
        return true;
    }
    const int shift = -exponent;
    if (shift > 64) {
        scaled = 0;  // x < 2^64, so x / 2^shift < 1/2
        return true;
    }
    // A shift of exactly 64 is undefined too, so there the quotient is 0 and all of x is
    // remainder. For 2.5 at precision 0, x is 5 * 2^50 and shift 51: quotient 2, remainder equal
    // to half, and the even 2 stays. 3.5 gives quotient 3 with the same tie and goes up to 4.
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t quotient = shift == 64 ? 0 : x >> shift;
    const std::uint64_t remainder = shift == 64 ? x : x & ((half << 1) - 1);
    scaled = quotient + (remainder > half || (remainder == half && (quotient & 1) != 0) ? 1 : 0);
    return true;
}

// The digits of `scaled`, least significant first; returns their count.
template <class Number>
std::size_t reversed_digits(Number& scaled, char* reversed)
{
    // Divides before testing, so zero still yields one '0'. The number is used up in the process.
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + scaled.divide(10));
    } while (!scaled.is_zero());
    return count;
}

// Gives a 64-bit value the two operations reversed_digits needs, so both paths share it.
struct Small {
    std::uint64_t value;
    std::uint32_t divide(std::uint32_t divisor)
    {
        const auto remainder = static_cast<std::uint32_t>(value % divisor);
        value /= divisor;
        return remainder;
    }
    bool is_zero() const { return value == 0; }
};

}  // namespace

std::size_t write_fixed_digits(double value, int precision, char (&out)[fixed_digits_capacity])
{
    if (precision < 0)
        precision = 0;
    if (precision > max_fixed_precision)
        precision = max_fixed_precision;

    // value = mantissa * 2^exponent, exactly.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> mantissa_bits) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << mantissa_bits) - 1);
    // Exponent field 0 means zero or a subnormal: no implied leading 1, and the exponent is -1074.
    // The sign bit is masked out of both parts, so the digits are those of |value|.
    int exponent = 1 - exponent_bias;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << mantissa_bits;
        exponent = biased - exponent_bias;
    }

    // The decimals wanted, as one integer: round(|value| * 10^precision), its
    // digits least significant first, then reversed into place. 64 bits hold
    // it for every readout; the wide integer is for the rest.
    char reversed[fixed_digits_capacity];
    std::size_t count = 0;
    // A zero mantissa skips the scaling and leaves small.value at 0.
    if (Small small{}; mantissa == 0 || scale_in_64_bits(mantissa, exponent, precision, small.value)) {
        count = reversed_digits(small, reversed);
    } else {
        BigUnsigned scaled(mantissa);
        for (int i = 0; i < precision; ++i)
            scaled.multiply(10);
        // The power of ten is already multiplied in, so a right shift rounds at the last wanted
        // decimal.
        if (exponent > 0)
            scaled.shift_left(exponent);
        else if (exponent < 0)
            scaled.shift_right_rounding(-exponent);
        count = reversed_digits(scaled, reversed);
    }
    // Pads until there is a digit before the point: 0.05 at precision 2 scales to 5, is padded to
    // three digits and comes out as 0.05.
    while (count < static_cast<std::size_t>(precision) + 1)
        reversed[count++] = '0';

    std::size_t length = 0;
    // i is the number of digits still to write, so the point goes in when exactly `precision`
    // remain.
    for (std::size_t i = count; i > 0; --i) {
        if (i == static_cast<std::size_t>(precision) && precision > 0)
            out[length++] = '.';
        out[length++] = reversed[i - 1];
    }
    return length;
}

// Stops at the first character that is neither a digit nor the first point, the terminator
// included; a sign or exponent is not read. Text without digits gives 0. "12.5" becomes 125 with
// one decimal, then 125 / 10.
double read_short_decimal(const char* text)
{
    constexpr std::uint64_t powers_of_ten[] = {
        1,
        10,
        100,
        1000,
        10000,
        100000,
        1000000,
        10000000,
        100000000,
        1000000000,
        10000000000,
        100000000000,
        1000000000000,
        10000000000000,
        100000000000000,
        1000000000000000,
    };
    // Keeps digits below 10^15, within nearest_quotient's limit of 2^62, and decimals within the
    // table. Leading zeros count towards it.
    constexpr int max_digits = 15;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool after_point = false;
    for (const char* c = text; count < max_digits; ++c) {
        if (*c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (*c < '0' || *c > '9')
            break;
        digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
        ++count;
        decimals += after_point ? 1 : 0;
    }
    // One rounding of the exact quotient: the double nearest the decimal, as
    // strtod gives it.
    return nearest_quotient(digits, powers_of_ten[decimals]);
}

}  // namespace vindrel
