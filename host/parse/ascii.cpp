/*
 * Folds the letters A to Z by plain arithmetic, one character at a time, and compares names
 * through that fold.
 */
#include "host/parse/ascii.h"

#include <algorithm>

namespace vindrel::host {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_lower(c); });
    return out;
}

bool same_in_any_case(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal reads as much of `b` as `a` is long.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace vindrel::host
