// The locale-free %f printer against the C library's, which rounds the exact
// binary value to nearest with ties to even.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/exact_decimal.h"
#include "common/fixed_format.h"
#include "module/host_contract.h"

namespace vindrel::test {
namespace {

// The buffer starts full of '#', so the terminator that ends the returned string is one
// print_fixed wrote itself, not a zero left by the allocation.
std::string ours(const char* format, double value, std::size_t capacity = 512)
{
    std::vector<char> out(capacity, '#');
    print_fixed(out.data(), capacity, format, value);
    return out.data();
}

std::string theirs(const char* format, double value)
{
    char out[512];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// Every format the readouts use, and a few wider ones.
const char* const formats[] = {"%.2f",   "%06.1f", "%04.0f", "ALT %05.0f", "VSP %05.0f", "%03.0f",
                               "%05.1f", "%3.0f",  "%.6f",   "%.17f",      "%f"};

TEST(PrintFixed, MatchesTheCLibraryOnEdgeValues)
{
    // 0.5, 1.5 and 2.5 are exact ties for the formats without decimals and print as 0, 2 and 2.
    // 100.105 looks like a tie for %.2f but has no exact binary form, so its stored value decides
    // the direction.
    const double values[] = {
        0.0,
        -0.0,
        0.5,
        1.5,
        2.5,
        -2.5,
        0.125,
        100.125,
        100.105,
        0.05,
        0.15,
        0.25,
        0.35,
        9.995,
        99999.5,
        -0.4,
        1e-300,
        4.9406564584124654e-324,
        2.2250738585072014e-308,
        1.7976931348623157e308,
        -1.7976931348623157e308,
        3.4028234663852886e38,
        1e22,
        1e23,
        123456789012345678.0,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const char* format : formats)
        for (const double value : values)
            EXPECT_EQ(ours(format, value), theirs(format, value)) << format << " of " << value;
}

TEST(PrintFixed, MatchesTheCLibraryOnRandomDoublesAndFloats)
{
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Random patterns are mostly enormous or minute. Odd rounds instead take a whole number
        // from -1000000 to 999999 and scale it by 2^-20 to 2^43: 500000 at 2^-20 is about 0.4768.
        if (i % 2 == 1)
            value = static_cast<float>(
                std::ldexp(static_cast<double>(bits % 2000000) - 1e6, static_cast<int>(bits >> 58) - 20));
        if (std::isnan(value))
            continue;
        // Eleven formats is an odd number, so taking them in turn pairs each one with both the
        // even and the odd kind of value. With an even count each format would meet only one kind.
        const char* format = formats[i % std::size(formats)];
        ASSERT_EQ(ours(format, value), theirs(format, value)) << format << " of " << value;
    }
}

// Values scaled by the decimals land on either side of 64 bits and of a
// 64-bit shift, where the printer changes from one integer width to the other:
// the smallest and largest mantissas, ties and near-ties, at shifts 1 to 70 and
// up to the top of 64 bits.
TEST(PrintFixed, MatchesTheCLibraryAcrossThe64BitBoundaries)
{
    const double mantissas[] = {1, 3, 5, 0x1p52, 0x1p53 - 1, 0x1p52 + 1, 0x1.8p52, 0x1.0000000000001p52 * 1.5};
    for (const char* format : {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%06.1f"}) {
        for (const double m : mantissas) {
            for (int shift = -70; shift <= 14; ++shift) {
                const double value = std::ldexp(m, shift);
                EXPECT_EQ(ours(format, value), theirs(format, value)) << format << " of " << m << " * 2^" << shift;
                // One double nearer zero removes the tie: 3 at shift -1 is 1.5 and prints as 2
                // under %.0f, while the double below it prints as 1.
                const double below = std::nextafter(value, 0.0);
                EXPECT_EQ(ours(format, below), theirs(format, below)) << format << " of the double below " << value;
            }
        }
    }
    std::mt19937_64 random(42);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        const double value = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 140) - 130);
        const char* format = formats[i % std::size(formats)];
        ASSERT_EQ(ours(format, value), theirs(format, value)) << format << " of " << value;
    }
}

TEST(PrintFixed, NeverWritesPastItsCapacity)
{
    // The capacity counts the terminator, so 8 bytes hold seven of the eight digits and 1 byte
    // holds an empty string. The array out is larger than every capacity here, so reading
    // out[capacity] stays in bounds.
    const std::pair<std::size_t, const char*> rows[] = {{1, ""}, {2, "1"}, {4, "123"}, {8, "1234567"}};
    for (auto [capacity, expected] : rows) {
        char out[16];
        std::memset(out, '#', sizeof out);
        print_fixed(out, capacity, "%.0f", 12345678.0);
        EXPECT_STREQ(out, expected) << "capacity " << capacity;
        EXPECT_EQ(out[capacity], '#') << "capacity " << capacity;
    }
}

TEST(PrintFixed, IgnoresTheLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/setup.sh";
    EXPECT_EQ(ours("%.2f", 118.5), "118.50");
    // The locale belongs to the whole process, so it must go back before other tests call snprintf
    // and strtod, which would use a decimal comma under de_DE. The check above is an EXPECT, so a
    // mismatch still reaches this line.
    std::setlocale(LC_ALL, "C");
}

TEST(ReadShortDecimal, GivesTheNearestDoubleAsStrtodDoes)
{
    const char* const texts[] = {"118.50", "100.105",  "100.015", "11515.1515", "0000.15", "10234.0", "1699.9",
                                 "0",      "15151515", "00100",   "1110.50",    "199.99",  "0.1",     "99999999999.9"};
    for (const char* text : texts)
        EXPECT_EQ(read_short_decimal(text), std::strtod(text, nullptr)) << text;
}

}  // namespace
}  // namespace vindrel::test
