// The ASCII case fold: A to Z and nothing else, so the characters just outside
// the range and the Windows-1252 letters above 0x7F keep their bytes.
#include <gtest/gtest.h>

#include <string>

#include "host/parse/ascii.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

struct FoldCase {
    const char* name;
    std::string text, folded;
};

void PrintTo(const FoldCase& c, std::ostream* out)
{
    *out << c.name;
}

const FoldCase fold_cases[] = {
    {"capitals", "NAVCOM1", "navcom1"},
    {"mixed", "Vindrel!NavCom1", "vindrel!navcom1"},
    {"already lower", "window00", "window00"},
    {"the ends of the range", "AZaz", "azaz"},
    // '@' and '[' sit just below A and just above Z; '`' and '{' beside a and z.
    {"neighbours of the range", "@[`{", "@[`{"},
    {"Windows-1252 capitals kept", "\xC4\xD6\xDC", "\xC4\xD6\xDC"},  // Ä Ö Ü
    {"a byte with the high bit", "CLICK\xFF.WAV", "click\xFF.wav"},
    {"empty", "", ""},
};

class AsciiFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(AsciiFold, LowersOnlyAToZ)
{
    const FoldCase& c = GetParam();
    EXPECT_EQ(ascii_lower(c.text), c.folded);
    for (std::size_t i = 0; i < c.text.size(); ++i)
        EXPECT_EQ(ascii_lower(c.text[i]), c.folded[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(parse, AsciiFold, ::testing::ValuesIn(fold_cases), RowName());

struct SameCase {
    const char* name;
    std::string a, b;
    bool same;
};

void PrintTo(const SameCase& c, std::ostream* out)
{
    *out << c.name;
}

const SameCase same_cases[] = {
    {"letter case apart", "sound\\CLICK2.WAV", "sound\\click2.wav", true},
    {"identical", "Vindrel", "Vindrel", true},
    {"both empty", "", "", true},
    {"one letter apart", "NavCom1", "NavCon1", false},
    {"a prefix", "Vindrel", "Vindrel.gau", false},
    {"the range's neighbours", "[", "{", false},
    // Folding Ä with ä would take a code page; the host names no such file.
    {"Windows-1252 letters", "\xC4", "\xE4", false},
};

class SameInAnyCase : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameInAnyCase, ComparesFoldedTexts)
{
    const SameCase& c = GetParam();
    EXPECT_EQ(same_in_any_case(c.a, c.b), c.same);
    EXPECT_EQ(same_in_any_case(c.b, c.a), c.same) << "either way round";
}

INSTANTIATE_TEST_SUITE_P(parse, SameInAnyCase, ::testing::ValuesIn(same_cases), RowName());

}  // namespace
}  // namespace vindrel::host
