#include "host/parse/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vindrel::host {

std::optional<long long> parse_integer(std::string_view text, long long low, long long high, IntegerDigits digits)
{
    std::string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative)
        rest.remove_prefix(1);
    int base = 10;
    if (digits == IntegerDigits::decimal_or_hex && rest.size() > 2 && rest[0] == '0' &&
        (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    // from_chars would take a second sign; nothing but digits may follow the first.
    if (rest.empty() || rest.front() == '-' || rest.front() == '+')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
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
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace vindrel::host
