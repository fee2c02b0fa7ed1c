// The host's one reader of numbers typed by a user: scenario lines, command
// options, request parameters and resource scripts all go through here, each
// with its own bounds.
#pragma once

#include <optional>
#include <string_view>

namespace vindrel::host {

enum class IntegerDigits {
    decimal,         // 42, -7
    decimal_or_hex,  // also 0x2A and 0X2a, -0x7
};

// A whole number: an optional '-', then digits and nothing else (no '+', no
// spaces). Nothing when the text is not one or lies outside [low, high].
std::optional<long long> parse_integer(std::string_view text, long long low, long long high,
                                       IntegerDigits digits = IntegerDigits::decimal);

// A finite decimal number (12, -0.5, 1e3) within [low, high]; nothing otherwise.
std::optional<double> parse_decimal(std::string_view text, double low, double high);

}  // namespace vindrel::host
