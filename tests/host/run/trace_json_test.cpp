// The trace's text, byte for byte, as docs/host-contract.md defines it: a line
// per kind of entry, numbers as the shortest text that reads back exactly,
// upper-case hex, and the escapes of strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "host/run/trace_json.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

// One row of the table: an entry of whichever kind, and the whole line it must turn into. The line
// ends at its closing brace, so the writer's result carries no newline.
struct LineCase {
    const char* name;
    TraceEntry entry;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; a failing row is then shown by its name.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr double inf = std::numeric_limits<double>::infinity();

// Expected lines are raw strings, so their backslashes are output characters, while "\\" in an
// entry is a single backslash. A fourth value in a picture or text entry is the instance, written
// right after the gauge; rows without it expect no such key. Minus zero and infinity keep their
// sign, but a NaN loses it. -2147483649 is one below the int32 range, so a writer that narrowed
// whole numbers to int would fail there.
const LineCase line_cases[] = {
    {"event", EventSent{0x10106, 0}, R"({"event": "0x10106", "value": 0})"},
    {"event hex is upper case", EventSent{0x1024C, 0}, R"({"event": "0x1024C", "value": 0})"},
    {"event without leading zeros", EventSent{0xB3, 7}, R"({"event": "0xB3", "value": 7})"},
    {"sound with its backslash escaped", SoundStarted{"sound\\click2.wav", 0x20001},
     R"({"sound": "sound\\click2.wav", "flags": "0x20001"})"},
    {"picture 1", PictureDrawn{"AP", 5, 1}, R"({"gauge": "AP", "element": 5, "picture": 1})"},
    {"picture minus 1", PictureDrawn{"DME", 4, -1}, R"({"gauge": "DME", "element": 4, "picture": -1})"},
    {"picture minus zero", PictureDrawn{"DME", 4, -0.0}, R"({"gauge": "DME", "element": 4, "picture": -0})"},
    {"picture fraction", PictureDrawn{"Audio", 2, 0.1}, R"({"gauge": "Audio", "element": 2, "picture": 0.1})"},
    {"picture below int32", PictureDrawn{"DME", 4, -2147483649.0},
     R"({"gauge": "DME", "element": 4, "picture": -2147483649})"},
    {"picture large", PictureDrawn{"AP", 4, 1e300}, R"({"gauge": "AP", "element": 4, "picture": 1e+300})"},
    {"picture small", PictureDrawn{"AP", 4, 1e-7}, R"({"gauge": "AP", "element": 4, "picture": 1e-07})"},
    {"picture nan", PictureDrawn{"AP", 4, std::numeric_limits<double>::quiet_NaN()},
     R"({"gauge": "AP", "element": 4, "picture": "nan"})"},
    {"picture negative nan", PictureDrawn{"AP", 4, -std::numeric_limits<double>::quiet_NaN()},
     R"({"gauge": "AP", "element": 4, "picture": "nan"})"},
    {"picture inf", PictureDrawn{"AP", 4, inf}, R"({"gauge": "AP", "element": 4, "picture": "inf"})"},
    {"picture minus inf", PictureDrawn{"AP", 4, -inf}, R"({"gauge": "AP", "element": 4, "picture": "-inf"})"},
    {"text", TextDrawn{"AP", 2, "ALT 03500"}, R"({"gauge": "AP", "element": 2, "text": "ALT 03500"})"},
    {"text escapes", TextDrawn{"X", 3, "a\"b\\c\x1f\x7f\xa5"},
     R"({"gauge": "X", "element": 3, "text": "a\"b\\c\u001f\u007f\u00a5"})"},
    {"picture of a second instance", PictureDrawn{"NavCom1", 6, 1, 2},
     R"({"gauge": "NavCom1", "instance": 2, "element": 6, "picture": 1})"},
    {"text of a first instance", TextDrawn{"NavCom1", 2, "118.50", 1},
     R"({"gauge": "NavCom1", "instance": 1, "element": 2, "text": "118.50"})"},
};

class TraceLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceLine, IsWrittenExactly)
{
    EXPECT_EQ(to_json_line(GetParam().entry), GetParam().line);
}

// GoogleTest needs suffixes that are unique and free of spaces, so RowName must turn names such as
// "picture 1" into valid ones.
INSTANTIATE_TEST_SUITE_P(trace, TraceLine, ::testing::ValuesIn(line_cases), RowName());

// Every finite picture value reads back as the same double.
TEST(TraceNumbers, ReadBackExactly)
{
    // The ends of the range are here, the smallest subnormal and the largest finite double, beside
    // fractions binary cannot hold exactly, such as 0.1.
    const double values[] = {0.1, 1.0 / 3, -2147483649.0, 4.9e-324, 1.7976931348623157e308, 123456789.125, -0.5};
    for (const double value : values) {
        const std::string text = json_number(value);
        // Equality is exact, with no tolerance. It could not tell -0.0 from 0.0 and would fail for
        // NaN, so the table above checks those by their text.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

}  // namespace
}  // namespace vindrel::host
