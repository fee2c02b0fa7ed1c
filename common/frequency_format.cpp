#include "common/frequency_format.h"

#include "common/conversions.h"
#include "common/exact_decimal.h"
#include "common/fixed_format.h"
#include "module/host_contract.h"
#include "module/platform.h"

namespace vindrel {

namespace {

// The longest intermediate text is the ADF's with every group at 15: 11
// characters and the terminator.
constexpr std::size_t intermediate_capacity = 16;

constexpr float adf_frequency_max_khz = 1700;
constexpr float adf_frequency_min_khz = 0;

// One 4-bit group of a packed-decimal word, bits `shift` to `shift` + 3.
constexpr int digit_group(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFu);
}

// Reads the intermediate text as atof would, but with '.' whatever the locale.
// The text is always digits around at most one point, 11 at the most.
double parse_intermediate(const char* text)
{
    return read_short_decimal(text);
}

}  // namespace

void format_navcom_frequency(std::uint32_t word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "1%d%d.%d%d", digit_group(word, 12), digit_group(word, 8), digit_group(word, 4),
                   digit_group(word, 0));
    print_fixed(out, string_text_capacity, "%.2f", nearest_float(parse_intermediate(text)));
}

void format_adf_frequency(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "%d%d%d%d.%d", digit_group(thousands_tenths_word, 8), digit_group(hundreds_word, 8),
                   digit_group(hundreds_word, 4), digit_group(hundreds_word, 0), digit_group(thousands_tenths_word, 0));
    print_bounded(out, string_text_capacity, "%06.1f", nearest_float(parse_intermediate(text)), adf_frequency_max_khz,
                  adf_frequency_min_khz);
}

void format_xpndr_code(std::uint32_t word, char* out)
{
    char text[intermediate_capacity];
    print_integers(text, "%d%d%d%d", digit_group(word, 12), digit_group(word, 8), digit_group(word, 4),
                   digit_group(word, 0));
    print_fixed(out, string_text_capacity, "%04.0f", nearest_float(parse_intermediate(text)));
}

}  // namespace vindrel
