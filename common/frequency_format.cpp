/*
 * Turns packed-decimal words into readout text by two routes that must agree. Each public routine
 * first tests the groups it uses; if they all hold 0 to 9, it writes the characters straight into
 * the caller's buffer. Otherwise it passes the same arguments to its namesake in literal, which
 * prints the groups to a local buffer, parses that text and prints the number again. No state is
 * kept between calls, but a change to one route's format or limits needs the same change in the
 * other.
 */
#include "common/frequency_format.h"

#include "common/exact_decimal.h"
#include "common/fixed_format.h"
#include "common/float_arithmetic.h"
#include "module/host_contract.h"
#include "module/platform.h"

namespace vindrel {

namespace {

// The longest intermediate text is the ADF's with every group at 15: 11
// characters and the terminator.
constexpr std::size_t intermediate_capacity = 16;

constexpr float adf_frequency_max_khz = 1700;
constexpr float adf_frequency_min_khz = 0;
// The same upper limit in tenths, so the direct path can compare integers; it must stay ten times
// adf_frequency_max_khz.
constexpr int adf_frequency_max_tenths_khz = 17000;

// One 4-bit group of a packed-decimal word, bits `shift` to `shift` + 3.
constexpr int digit_group(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFu);
}

constexpr char digit_char(int group)
{
    // Right for 0 to 9 only, since 10 would give ':'; callers test the groups first.
    return static_cast<char>('0' + group);
}

// True when the groups at bits 0-3, 4-7, 8-11 and 12-15 that `used` marks with
// 0xF all hold 0 to 9. Adding 6 to each group carries out of it exactly when
// it holds 10 or more, provided no lower group carried first; a group below
// that did carry fails the test already.
constexpr bool all_decimal_digits(std::uint32_t word, std::uint32_t used)
{
    const std::uint32_t groups = word & used;
    const std::uint32_t sixes = 0x6666u & used;
    // XOR with both addends leaves the carry into each bit. For 0x00A0 the sum is 0x6706 and
    // carries is 0x01C0: bit 8 shows that the group at bits 4-7 overflowed.
    const std::uint32_t carries = (groups + sixes) ^ groups ^ sixes;
    // A group's carry lands one bit above it, hence the shifted mask; 0x11110 reaches bit 16 for
    // the top group, and a mask of 0x0F0F keeps only bits 4 and 12.
    return (carries & (used << 1) & 0x11110u) == 0;
}

constexpr std::uint32_t four_groups = 0xFFFFu;
constexpr std::uint32_t adf_hundreds_groups = 0x0FFFu;          // token 16: hundreds, tens, units
constexpr std::uint32_t adf_thousands_tenths_groups = 0x0F0Fu;  // token 18: thousands, tenths

static_assert(all_decimal_digits(0x9999, four_groups) && all_decimal_digits(0x0000, four_groups));
static_assert(!all_decimal_digits(0xA000, four_groups) && !all_decimal_digits(0x000A, four_groups));
static_assert(!all_decimal_digits(0x9F99, four_groups) && !all_decimal_digits(0x99F9, four_groups));
static_assert(all_decimal_digits(0xF999, adf_hundreds_groups) && !all_decimal_digits(0x09A9, adf_hundreds_groups));
static_assert(all_decimal_digits(0xF9F9, adf_thousands_tenths_groups));
static_assert(!all_decimal_digits(0x0A09, adf_thousands_tenths_groups));
static_assert(!all_decimal_digits(0x090A, adf_thousands_tenths_groups));

}  // namespace

namespace literal {

// A group above 9 widens the text: 0x1A50 prints 1110.50, seven characters where decimal digits
// give six.
void format_navcom_frequency(std::uint32_t word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "1%d%d.%d%d", digit_group(word, 12), digit_group(word, 8), digit_group(word, 4),
                   digit_group(word, 0));
    print_fixed(out, string_text_capacity, "%.2f", nearest_float(read_short_decimal(text)));
}

void format_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "%d%d%d%d.%d", digit_group(thousands_tenths_word, 8), digit_group(hundreds_word, 8),
                   digit_group(hundreds_word, 4), digit_group(hundreds_word, 0), digit_group(thousands_tenths_word, 0));
    print_bounded(out, string_text_capacity, "%06.1f", nearest_float(read_short_decimal(text)), adf_frequency_max_khz,
                  adf_frequency_min_khz);
}

void format_xpndr_code(std::uint32_t word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "%d%d%d%d", digit_group(word, 12), digit_group(word, 8), digit_group(word, 4),
                   digit_group(word, 0));
    print_fixed(out, string_text_capacity, "%04.0f", nearest_float(read_short_decimal(text)));
}

}  // namespace literal

void format_navcom_frequency(std::uint32_t word, char* out)
{
    if (!all_decimal_digits(word, four_groups)) {
        // The qualifier matters: without it the routine would call itself without end.
        literal::format_navcom_frequency(word, out);
        return;
    }
    out[0] = '1';
    out[1] = digit_char(digit_group(word, 12));
    out[2] = digit_char(digit_group(word, 8));
    out[3] = '.';
    out[4] = digit_char(digit_group(word, 4));
    out[5] = digit_char(digit_group(word, 0));
    out[6] = '\0';
}

void format_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out)
{
    // Each word is tested only on the groups it supplies, so stray bits elsewhere do not force the
    // literal path.
    if (!all_decimal_digits(hundreds_word, adf_hundreds_groups) ||
        !all_decimal_digits(thousands_tenths_word, adf_thousands_tenths_groups)) {
        literal::format_adf_frequency(hundreds_word, thousands_tenths_word, out);
        return;
    }
    const int thousands = digit_group(thousands_tenths_word, 8);
    const int hundreds = digit_group(hundreds_word, 8);
    const int tens = digit_group(hundreds_word, 4);
    const int units = digit_group(hundreds_word, 0);
    const int tenths = digit_group(thousands_tenths_word, 0);
    // Above the bound by a tenth or more, the float is above it too.
    const int frequency_tenths_khz = (((thousands * 10 + hundreds) * 10 + tens) * 10 + units) * 10 + tenths;
    // Words 0x0350 and 0x0205 give 23505, over 17000, so 1700.0 is shown. Exactly 17000 takes the
    // other branch and yields the same text. No lower test is needed, as digits cannot go below 0.
    if (frequency_tenths_khz > adf_frequency_max_tenths_khz) {
        out[0] = '1';
        out[1] = '7';
        out[2] = '0';
        out[3] = '0';
        out[4] = '.';
        out[5] = '0';
    } else {
        out[0] = digit_char(thousands);
        out[1] = digit_char(hundreds);
        out[2] = digit_char(tens);
        out[3] = digit_char(units);
        out[4] = '.';
        out[5] = digit_char(tenths);
    }
    out[6] = '\0';
}

void format_xpndr_code(std::uint32_t word, char* out)
{
    if (!all_decimal_digits(word, four_groups)) {
        literal::format_xpndr_code(word, out);
        return;
    }
    // Leading zeros are written as they stand, matching the padding of %04.0f; 0x0000 gives 0000.
    out[0] = digit_char(digit_group(word, 12));
    out[1] = digit_char(digit_group(word, 8));
    out[2] = digit_char(digit_group(word, 4));
    out[3] = digit_char(digit_group(word, 0));
    out[4] = '\0';
}

}  // namespace vindrel
