// The host's one reader of numbers typed by a user: scenario lines, command
// options, request parameters and resource scripts all go through here, each
// with its own bounds. One reader a form of number; docs/host-contract.md
// ("Scenarios") gives each form exactly.
#pragma once

#include <optional>
#include <string_view>

namespace vindrel::host {

enum class IntegerDigits {
    decimal,         // 42, 007, -7
    decimal_or_hex,  // also 0x2A and 0X2a; hex is never signed
};

// A whole number: decimal digits (leading zeros allowed, still decimal), or
// with decimal_or_hex `0x` or `0X` and hex digits of either case. A '-' is
// taken only before decimal digits and only where the range reaches below 0,
// so "-0" is a number of [-5, 5] but not of [0, 5]; '+', spaces and anything
// else are refused. Nothing when the text is not one or lies outside [low, high].
std::optional<long long> parse_integer(std::string_view text, long long low, long long high,
                                       IntegerDigits digits = IntegerDigits::decimal);

// A finite decimal number (12, -0.5, 1e3) within [low, high]; nothing otherwise.
std::optional<double> parse_decimal(std::string_view text, double low, double high);

// A 64-bit float as typed: `nan` (the quiet NaN), `inf`, `+inf`, `-inf`, or a
// decimal of one sign at most ('+' or '-'), digits with at most one point and
// at least one digit, and an optional exponent (`e` or `E`, a sign at most,
// digits), rounded to the nearest double, ties to even. Nothing for any other
// spelling, and for a decimal that rounds to an infinity or, from digits not
// all 0, to 0: "1e400" and "1e-400" are refused, "1.7976931348623158e308"
// (the largest double) and "3e-324" (the smallest denormal) are taken.
std::optional<double> parse_double(std::string_view text);

// A whole number as a file edited by hand writes it (a panel.cfg): one '+' or
// '-' at most, then decimal digits and nothing else. Its reading tells text
// that is no whole number from one outside [low, high], however many digits
// it has, so that a message can say which.
struct WholeNumberReading {
    std::optional<long long> value;  // a whole number within the bounds
    bool out_of_range = false;       // a whole number, but outside them
};
WholeNumberReading parse_whole_number(std::string_view text, long long low, long long high);

// The whole number a text starts with, as the simulator reads a panel.cfg's
// gauge fields: one '+' or '-' at most, then digits; what follows them is not
// read but handed back, so "95 ; second radio" is 95.
struct LeadingNumberReading {
    bool found = false;     // the text starts with digits, signed or not
    bool in_range = true;   // where found: within [low, high]
    long long value = 0;    // where found and in range
    std::string_view rest;  // the text after the digits
};
LeadingNumberReading parse_leading_number(std::string_view text, long long low, long long high);

}  // namespace vindrel::host
