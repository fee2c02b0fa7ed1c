// The host's --fpu settings: what it accepts, what it refuses and why, and the
// x87 control words they make, three of which are well known.
#include <gtest/gtest.h>

#include <string>

#include "host/panel/fpu_setting.h"

namespace vindrel::host {
namespace {

struct GoodRow {
    const char* text;
    std::uint16_t control_word;
    const char* known_as;
};

// Precision in bits 8-9 (00 24, 10 53, 11 64), rounding in bits 10-11 (00
// nearest, 01 down, 10 up, 11 zero), the six exception masks and bit 6 set.
constexpr GoodRow good_rows[] = {
    {"24:nearest", 0x007F, "what Direct3D leaves"},
    {"53:nearest", 0x027F, "the Windows default"},
    {"64:nearest", 0x037F, "what FNINIT sets"},
    {"24:down", 0x047F, ""},
    {"53:up", 0x0A7F, ""},
    {"64:zero", 0x0F7F, ""},
};

TEST(FpuSetting, GoodSettingsGiveTheirControlWords)
{
    for (const GoodRow& row : good_rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        const auto setting = parse_fpu_setting(row.text, error);
        ASSERT_TRUE(setting) << error;
        EXPECT_EQ(describe(*setting), row.text);
        EXPECT_EQ(control_word(*setting), row.control_word) << row.known_as;
    }
}

struct BadRow {
    const char* text;
    const char* why;
};

constexpr BadRow bad_rows[] = {
    {"", "empty"},
    {"53", "no rounding"},
    {"53:", "an empty rounding"},
    {":nearest", "no precision"},
    {"32:nearest", "not a precision the x87 unit has"},
    {"53:even", "not a rounding the x87 unit has"},
    {"53:Nearest", "rounding names are lower case"},
    {"53:nearest:up", "two roundings"},
    {"+53:nearest", "a sign"},
};

TEST(FpuSetting, BadSettingsAreRefusedWithWhatIsAllowed)
{
    for (const BadRow& row : bad_rows) {
        SCOPED_TRACE(std::string(row.text) + ": " + row.why);
        std::string error;
        EXPECT_FALSE(parse_fpu_setting(row.text, error));
        EXPECT_NE(error.find("24, 53, 64"), std::string::npos) << error;
        EXPECT_NE(error.find("nearest, down, up, zero"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("'") + row.text + "'"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vindrel::host
