// Names of parameterised test cases, taken from each row's own name column so
// they read in test lists and stay the same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vindrel::test {

// gtest takes letters, digits and underscores only: every other run of
// characters becomes one underscore, none is left at either end, and a minus
// sign before a number reads "minus" ("oat on at -3" is oat_on_at_minus_3).
inline std::string case_name(std::string_view text)
{
    auto kept = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string name;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool sign = c == '-' && (i == 0 || !kept(text[i - 1])) && i + 1 < text.size() && digit(text[i + 1]);
        if (!kept(c) && !sign) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += sign ? "minus_" : std::string(1, c);
    }
    return name;
}

// The generator for INSTANTIATE_TEST_SUITE_P over rows with a `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return case_name(info.param.name);
    }
};

}  // namespace vindrel::test
