// The readers of numbers a user types: every form's edges, good texts and bad
// ones in tables of their own, each bad row saying why it is refused.
// And the whole numbers of hand-edited files (a panel.cfg), which tell text
// that is no number from a number out of range, for messages that say which,
// and the number a gauge line's field starts with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "host/parse/numbers.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

// The two constants make one range, -2147483648 to 4294967295, which takes in signed and unsigned
// 32-bit values alike. Both ends are held as long long because no 32-bit type holds both.
constexpr long long int32_low = std::numeric_limits<std::int32_t>::min();
constexpr long long uint32_high = std::numeric_limits<std::uint32_t>::max();

// One row type serves the good and the bad table. The 0 in a bad row's value is filler that
// IsRefused does not read.
struct IntegerRow {
    const char* name;
    const char* text;
    IntegerDigits digits;
    // Both ends belong to the range: the good table reads 4294967295 and -2147483648 at exactly
    // these limits. The sign of low also decides whether a minus is allowed at all, so "-0" reads
    // as 0 with low -10 and is refused with low 0.
    long long low, high;
    long long value;  // good rows only
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of IntegerRow. Without it a failure would show the row as raw bytes.
void PrintTo(const IntegerRow& row, std::ostream* out)
{
    *out << row.name << " (" << row.text << ")";
}

constexpr IntegerDigits decimal = IntegerDigits::decimal;
// This setting still reads plain digits as decimal: "010" gives 10, not the octal 8. Sixteen is
// the base only after 0x or 0X, as in "0x1a", 1 * 16 + 10 = 26.
constexpr IntegerDigits hex = IntegerDigits::decimal_or_hex;

// To add a row, give the value the text must yield within its own bounds; a text that must be
// refused belongs in bad_integers, whose test expects no value.
const IntegerRow good_integers[] = {
    {"plain", "42", decimal, 0, 100, 42},
    {"leading zeros stay decimal", "010", hex, 0, 100, 10},
    {"minus where the range is negative", "-7", decimal, -10, 10, -7},
    {"minus zero where the range is negative", "-0", decimal, -10, 10, 0},
    {"minus zero zero where the range is negative", "-00", hex, int32_low, uint32_high, 0},
    {"hex in small letters", "0x1a", hex, 0, 100, 26},
    {"hex after a capital X", "0X1A", hex, 0, 100, 26},
    {"the top of a 32-bit range in hex", "0xFFFFFFFF", hex, int32_low, uint32_high, uint32_high},
    {"the bottom of a signed range", "-2147483648", hex, int32_low, uint32_high, int32_low},
};

// Each is refused for the reason its name gives.
const IntegerRow bad_integers[] = {
    {"minus where the range is not negative", "-1", decimal, 0, 100, 0},
    {"minus zero where the range is not negative", "-0", hex, 0, 100, 0},
    {"minus zero zero where the range is not negative", "-00", decimal, 0, 100, 0},
    {"a plus sign", "+5", hex, int32_low, uint32_high, 0},
    {"two signs", "--5", decimal, -10, 10, 0},
    {"a signed hex", "-0x1", hex, int32_low, uint32_high, 0},
    {"hex where only decimal is read", "0x10", decimal, 0, 100, 0},
    {"hex without digits", "0x", hex, 0, 100, 0},
    {"above the range", "101", decimal, 0, 100, 0},
    {"below the range", "-11", decimal, -10, 10, 0},
    {"past 64 bits", "99999999999999999999", decimal, 0, 100, 0},
    {"a point", "1.0", decimal, 0, 100, 0},
    {"a space", "1 ", decimal, 0, 100, 0},
    {"empty", "", decimal, 0, 100, 0},
};

// A TEST_P body runs on all the rows given to its suite, so the two tables need two suites: one
// expects a value and the other expects none.
class IntegerGood : public ::testing::TestWithParam<IntegerRow> {};
class IntegerBad : public ::testing::TestWithParam<IntegerRow> {};

TEST_P(IntegerGood, ReadsTheValue)
{
    const IntegerRow& row = GetParam();
    // An empty optional equals no number, so a wrongly refused text fails here as a plain mismatch
    // and needs no has_value check first.
    EXPECT_EQ(parse_integer(row.text, row.low, row.high, row.digits), row.value);
}

TEST_P(IntegerBad, IsRefused)
{
    const IntegerRow& row = GetParam();
    // Refusal is the empty optional and not 0, which is what tells a refused "-0" from one that
    // was read as zero.
    EXPECT_EQ(parse_integer(row.text, row.low, row.high, row.digits), std::nullopt);
}

// The names from RowName become part of the test names, and googletest requires those to be unique
// within one instantiation, so two rows of a table must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(parse, IntegerGood, ::testing::ValuesIn(good_integers), RowName());
INSTANTIATE_TEST_SUITE_P(parse, IntegerBad, ::testing::ValuesIn(bad_integers), RowName());

// Doubles are compared by their bits because == would miss two things the tables check: it calls
// -0 and 0 equal, and it calls a nan unequal to itself.
std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    // Copying the bytes is the defined way to see a double's representation; reading it through a
    // cast pointer would break the aliasing rules. It fills all of bits, as both types have eight
    // bytes.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A 0 in a bad row is filler, but in a good row it is a real expectation: "0e999999" must read as
// positive zero, whose bits are all 0.
struct DoubleRow {
    const char* name;
    const char* text;
    std::uint64_t bits;  // good rows only: the double's bytes
};

void PrintTo(const DoubleRow& row, std::ostream* out)
{
    *out << row.name << " (" << row.text << ")";
}

// Bit patterns: the largest double is 0x7FEFFFFFFFFFFFFF, the smallest
// denormal 1; half of it is 2^-1075 = 2.4703282292062327208...e-324, and the
// largest double plus half its last step is 1.7976931348623158079372...e308.
const DoubleRow good_doubles[] = {
    {"decimal", "0.05859375", bits_of(0.05859375)},
    {"a plus sign", "+2", bits_of(2)},
    {"a bare fraction", ".5", bits_of(0.5)},
    {"a point without a fraction", "5.", bits_of(5)},
    {"leading zeros", "007.5", bits_of(7.5)},
    {"an exponent with a sign", "1.5E+3", bits_of(1500)},
    {"minus zero", "-0", 0x8000000000000000ull},
    {"minus zero zero", "-00", 0x8000000000000000ull},
    {"zeros with a huge exponent", "0e999999", 0},
    {"nan is the quiet nan", "nan", 0x7FF8000000000000ull},
    {"inf", "inf", 0x7FF0000000000000ull},
    {"plus inf", "+inf", 0x7FF0000000000000ull},
    {"minus inf", "-inf", 0xFFF0000000000000ull},
    {"the largest double", "1.7976931348623157e308", 0x7FEFFFFFFFFFFFFFull},
    {"rounds to the largest double", "1.7976931348623158e308", 0x7FEFFFFFFFFFFFFFull},
    {"just below halfway past the largest", "1.7976931348623158079372897140530341e308", 0x7FEFFFFFFFFFFFFFull},
    {"the smallest denormal", "4.9e-324", 1},
    {"rounds up to the smallest denormal", "3e-324", 1},
    {"just above half the smallest denormal", "2.4703282292062328e-324", 1},
    {"a negative denormal", "-3e-324", 0x8000000000000001ull},
    {"the largest denormal", "2.2250738585072009e-308", 0x000FFFFFFFFFFFFFull},
};

// Each is refused for the reason its name gives.
const DoubleRow bad_doubles[] = {
    {"rounds to infinity", "1e400", 0},
    {"just past halfway past the largest rounds to infinity", "1.7976931348623158079372897140530342e308", 0},
    {"rounds to minus infinity", "-1e309", 0},
    {"rounds to 0 from digits not all 0", "1e-400", 0},
    {"just below half the smallest denormal rounds to 0", "2.4703282292062327e-324", 0},
    {"two signs", "+-1", 0},
    {"a sign after the digits", "1-", 0},
    {"hex", "0x10", 0},
    {"nan in capitals", "NaN", 0},
    {"infinity spelled out", "Infinity", 0},
    {"plus nan", "+nan", 0},
    {"a point alone", ".", 0},
    {"an exponent without digits", "1e", 0},
    {"an exponent without a mantissa", "e5", 0},
    {"two points", "1.2.3", 0},
    {"a space", "1 ", 0},
    {"empty", "", 0},
};

class DoubleGood : public ::testing::TestWithParam<DoubleRow> {};
class DoubleBad : public ::testing::TestWithParam<DoubleRow> {};

// Exact bits also pin the rounding. The smallest denormal is about 4.94e-324 and half of it about
// 2.47e-324, so "3e-324" lies above the half and must round up to bits 1.
TEST_P(DoubleGood, ReadsTheseBits)
{
    const DoubleRow& row = GetParam();
    const auto value = parse_double(row.text);
    // This has to be an ASSERT: it leaves the test before the next line dereferences an empty
    // optional.
    ASSERT_TRUE(value.has_value());
    // The extra message gives the bits read in hex, the form of the table's patterns, since
    // googletest prints the two integers in decimal.
    EXPECT_EQ(bits_of(*value), row.bits) << std::hex << bits_of(*value);
}

// Well-formed texts are refused too when rounding loses them: "1e400" would become infinity and
// "1e-400" zero. A zero written as such, or "inf" itself, is a good row.
TEST_P(DoubleBad, IsRefused)
{
    const auto value = parse_double(GetParam().text);
    // The streamed part is evaluated only when the expectation fails, which is when value holds a
    // number, so the dereference does not touch an empty optional.
    EXPECT_FALSE(value.has_value()) << *value;
}

INSTANTIATE_TEST_SUITE_P(parse, DoubleGood, ::testing::ValuesIn(good_doubles), RowName());
INSTANTIATE_TEST_SUITE_P(parse, DoubleBad, ::testing::ValuesIn(bad_doubles), RowName());

// ---------------------------------------------------------------------------
// Whole numbers of hand-edited files

constexpr long long most = std::numeric_limits<long long>::max();
// Its magnitude is one more than that of most. The tables expect least + 1 to be read and least
// itself to be reported out of range, even with least as the low bound.
constexpr long long least = std::numeric_limits<long long>::min();

// Value and flag together give three outcomes: a value with false, no value with false for text
// that is no whole number, and no value with true for a number outside the bounds.
struct WholeCase {
    const char* name;
    const char* text;
    long long low, high;
    std::optional<long long> value;
    bool out_of_range;
};

void PrintTo(const WholeCase& c, std::ostream* out)
{
    *out << c.name;
}

// These rules differ from parse_integer's: a plus sign is allowed, and "-0" reads as 0 even where
// low is 0.
const WholeCase good_cases[] = {
    {"digits", "125", 0, 1000, 125, false},
    {"negative", "-40", -100, 100, -40, false},
    {"a plus sign", "+7", 0, 10, 7, false},
    {"leading zeros", "0042", 0, 100, 42, false},
    {"minus zero", "-0", 0, 0, 0, false},
    {"the low bound", "-5", -5, 5, -5, false},
    {"the high bound", "5", -5, 5, 5, false},
    {"the largest", "9223372036854775807", 0, most, most, false},
    {"the least but one", "-9223372036854775807", least, 0, least + 1, false},
};

// The form of the whole text is judged before its size. Twenty nines are out of range, but the
// same digits with an x after them are no number, so the flag cannot be settled while digits are
// still being read.
const WholeCase bad_cases[] = {
    // Not whole numbers at all.
    {"empty", "", 0, 10, std::nullopt, false},
    {"a sign alone", "+", 0, 10, std::nullopt, false},
    {"two signs", "+-5", -10, 10, std::nullopt, false},
    {"a doubled minus", "--5", -10, 10, std::nullopt, false},
    {"a decimal point", "12.5", 0, 100, std::nullopt, false},
    {"a space before", " 12", 0, 100, std::nullopt, false},
    {"a space after", "12 ", 0, 100, std::nullopt, false},
    {"hex", "0x10", 0, 100, std::nullopt, false},
    {"a letter after", "12px", 0, 100, std::nullopt, false},
    {"digits past any size, then a letter", "99999999999999999999x", 0, 10, std::nullopt, false},
    // Whole numbers outside the bounds, however long.
    {"above", "11", 0, 10, std::nullopt, true},
    {"below", "-1", 0, 10, std::nullopt, true},
    {"past a long long", "9223372036854775808", 0, most, std::nullopt, true},
    {"twenty digits", "99999999999999999999", 0, 10, std::nullopt, true},
    {"far below", "-99999999999999999999", -10, 10, std::nullopt, true},
    // Its magnitude is one past the largest, so the least long long itself is out of range.
    {"the least long long", "-9223372036854775808", least, 0, std::nullopt, true},
};

// Unlike the suites above, one suite takes both tables, because its test compares the value and
// the flag whatever the outcome.
class WholeNumbers : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumbers, ReadAsAHandEditedFileWritesThem)
{
    const WholeCase& c = GetParam();
    const WholeNumberReading reading = parse_whole_number(c.text, c.low, c.high);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.out_of_range, c.out_of_range);
}

// Two instantiations of one suite need different prefixes, hence whole_good and whole_bad.
INSTANTIATE_TEST_SUITE_P(whole_good, WholeNumbers, ::testing::ValuesIn(good_cases), RowName());
INSTANTIATE_TEST_SUITE_P(whole_bad, WholeNumbers, ::testing::ValuesIn(bad_cases), RowName());

// ---------------------------------------------------------------------------
// The number a field starts with

struct LeadingCase {
    const char* name;
    const char* text;
    long long low, high;
    // Look at found first: without digits it is false while in_range stays true, so in_range alone
    // does not show that a number was read.
    bool found, in_range;
    // It is 0 when there are no digits and also when the number is out of bounds: "11 more" with
    // high 10 gives 0, not a value clamped to 10.
    long long value;
    // What follows the digits, with its leading space kept: "95 ; second radio" leaves " ; second
    // radio". It is filled for an out-of-range number too, but empty when no number was found, so
    // "x5" does not come back here.
    const char* rest;
};

void PrintTo(const LeadingCase& c, std::ostream* out)
{
    *out << c.name;
}

// How the simulator reads the X, Y, W and H of a gauge line: the digits, and
// nothing after them.
const LeadingCase leading_cases[] = {
    {"digits alone", "125", 0, 1000, true, true, 125, ""},
    {"a comment after", "95 ; second radio", 0, 1000, true, true, 95, " ; second radio"},
    {"a letter O for a zero", "1O", 0, 1000, true, true, 1, "O"},
    {"signed", "-40px", -100, 100, true, true, -40, "px"},
    {"a plus sign", "+7", 0, 10, true, true, 7, ""},
    {"minus zero", "-0", 0, 10, true, true, 0, ""},
    {"below the bounds", "-5", 0, 10, true, false, 0, ""},
    {"above the bounds", "11 more", 0, 10, true, false, 0, " more"},
    {"digits past any size", "99999999999999999999px", 0, 10, true, false, 0, "px"},
    {"no digits", "x5", 0, 10, false, true, 0, ""},
    {"a sign alone", "+", 0, 10, false, true, 0, ""},
    {"two signs", "+-5", -10, 10, false, true, 0, ""},
    {"a space first", " 5", 0, 10, false, true, 0, ""},
    {"empty", "", 0, 10, false, true, 0, ""},
};

class LeadingNumbers : public ::testing::TestWithParam<LeadingCase> {};

// All four fields are compared on failing rows as well, so what the reader leaves in value and
// rest after a failure is part of what is tested.
TEST_P(LeadingNumbers, AreTheDigitsAtTheStart)
{
    const LeadingCase& c = GetParam();
    const LeadingNumberReading reading = parse_leading_number(c.text, c.low, c.high);
    EXPECT_EQ(reading.found, c.found);
    EXPECT_EQ(reading.in_range, c.in_range);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(parse, LeadingNumbers, ::testing::ValuesIn(leading_cases), RowName());

}  // namespace
}  // namespace vindrel::host
