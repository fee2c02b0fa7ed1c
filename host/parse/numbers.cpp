/*
 * Turns text into numbers and refuses what does not fit the form asked for. std::from_chars, which
 * ignores the locale and skips no spaces, does the conversion, and the checks around it settle
 * signs, shape and bounds. parse_integer, parse_decimal and parse_double answer a refusal with an
 * empty optional. parse_whole_number also tells a number out of bounds from text that is none, and
 * parse_leading_number cuts off the leading digits and passes them to it.
 */
#include "host/parse/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vindrel::host {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from `at`; returns how many.
std::size_t digits_at(std::string_view text, std::size_t at)
{
    std::size_t count = 0;
    while (at + count < text.size() && is_digit(text[at + count]))
        ++count;
    return count;
}

// The decimal grammar of parse_double, without its words: what from_chars
// would also take (a second sign, "inf" spelled otherwise, hex) never reaches it.
bool is_decimal(std::string_view text)
{
    // Walks sign, whole digits, point, fraction and exponent in turn. "-.5e3" has no whole digit
    // but one of fraction and passes; "." has no digit and "1e" no exponent digit, so both fail.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t whole = digits_at(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits_at(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponent = digits_at(text, at);
        if (exponent == 0)
            return false;
        at += exponent;
    }
    return at == text.size();
}

}  // namespace

std::optional<long long> parse_integer(std::string_view text, long long low, long long high, IntegerDigits digits)
{
    std::string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) {
        if (low >= 0)
            return std::nullopt;
        rest.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are needed, so a bare "0x" stays decimal and is refused below,
    // where from_chars stops at the 'x'. "0x2A" becomes "2A" in base 16, which is 42.
    if (digits == IntegerDigits::decimal_or_hex && rest.size() > 2 && rest[0] == '0' &&
        (rest[1] == 'x' || rest[1] == 'X')) {
        if (negative)
            return std::nullopt;
        base = 16;
        rest.remove_prefix(2);
    }
    // from_chars would take a second sign; nothing but digits may follow the first.
    if (rest.empty() || rest.front() == '-' || rest.front() == '+')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // The magnitude is held to the largest long long, so neither the cast nor the negation below
    // can overflow.
    if (error != std::errc() || end != rest.data() + rest.size() || magnitude > largest)
        return std::nullopt;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> parse_decimal(std::string_view text, double low, double high)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars also takes "inf" and "nan", so isfinite refuses them; a NaN would otherwise pass
    // both bound tests, as each comparison with it is false. Comparing stop with end refuses
    // trailing text, as in "12x".
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> parse_double(std::string_view text)
{
    struct Word {
        std::string_view text;
        double value;
    };
    static constexpr Word words[] = {
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"inf", std::numeric_limits<double>::infinity()},
        {"+inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
    };
    // The words are matched exactly and first, since is_decimal would refuse them.
    for (const Word& word : words) {
        if (text == word.text)
            return word.value;
    }
    // This also refuses empty text, which makes text.front() below valid.
    if (!is_decimal(text))
        return std::nullopt;
    // from_chars takes no '+'. It rounds to nearest, ties to even, and says
    // out of range exactly where that rounding gives an infinity, or 0 from
    // digits not all 0: the refusals above, on both builds.
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

WholeNumberReading parse_whole_number(std::string_view text, long long low, long long high)
{
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit))
        return {};
    unsigned long long magnitude = 0;
    // Every character is a digit, so only a magnitude past the largest fails.
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // "99999999999999999999" has 20 digits and does not fit 64 bits, so from_chars fails; it is
    // still a whole number, hence out_of_range rather than an empty reading.
    if (read.ec != std::errc() || magnitude > largest)
        return {std::nullopt, true};
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < low || value > high)
        return {std::nullopt, true};
    return {value, false};
}

LeadingNumberReading parse_leading_number(std::string_view text, long long low, long long high)
{
    LeadingNumberReading reading;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto count =
        static_cast<std::size_t>(std::find_if_not(digits.begin(), digits.end(), is_digit) - digits.begin());
    if (count == 0)
        return reading;
    reading.found = true;
    reading.rest = digits.substr(count);
    // The slice is the sign with its digits: "-95 ; x" gives the rest " ; x" and the slice "-95".
    // As that is a whole number by its shape, a missing value can only mean out of range.
    const WholeNumberReading number = parse_whole_number(text.substr(0, text.size() - reading.rest.size()), low, high);
    reading.in_range = number.value.has_value();
    reading.value = number.value.value_or(0);
    return reading;
}

}  // namespace vindrel::host
