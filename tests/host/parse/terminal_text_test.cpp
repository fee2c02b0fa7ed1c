// Outside text in messages: whatever bytes a scenario or a client sends, what
// reaches the terminal is printable UTF-8 that names every other byte.
#include <gtest/gtest.h>

#include <string>

#include "host/parse/terminal_text.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using namespace std::string_literals;
using vindrel::test::RowName;

struct TextCase {
    const char* name;
    std::string text, printable;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

const TextCase text_cases[] = {
    {"plain", "NavCom1", "NavCom1"},
    {"UTF-8 letters kept", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80",
     "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80"},
    // ESC ] 0 ; title BEL retitles a terminal; ESC [ 2 J clears it.
    {"an OSC title sequence", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
    {"a clear-screen sequence", "\x1B[2J", "\\x1B[2J"},
    {"NUL, tab, CR and DEL", "a\0b\t\r\x7F"s, "a\\x00b\\x09\\x0D\\x7F"},
    // U+009B, the one-byte CSI, encoded in UTF-8.
    {"a C1 control in UTF-8",
     "\xC2\x9B"
     "2J",
     "\\xC2\\x9B2J"},
    {"a lone Windows-1252 byte", "caf\xE9", "caf\\xE9"},
    {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"a surrogate half", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"a character cut short at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"empty", "", ""},
};

class PrintableText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintableText, EscapesEveryByteThatIsNotPrintableUtf8)
{
    EXPECT_EQ(printable_text(GetParam().text), GetParam().printable);
    EXPECT_EQ(quoted_text(GetParam().text), "\"" + GetParam().printable + "\"");
}

INSTANTIATE_TEST_SUITE_P(parse, PrintableText, ::testing::ValuesIn(text_cases), RowName());

TEST(QuotedText, CutsALongTextAndSaysHowLongItWas)
{
    const std::string ten_megabytes(10 * 1024 * 1024, 'x');
    EXPECT_EQ(quoted_text(ten_megabytes), "\"" + std::string(quoted_bytes_shown, 'x') + "...\" (10485760 bytes)");
    // Exactly the limit is shown whole.
    const std::string at_limit(quoted_bytes_shown, 'y');
    EXPECT_EQ(quoted_text(at_limit), "\"" + at_limit + "\"");
}

TEST(QuotedText, CutsBetweenCharactersAndCountsEscapesAsTheirBytes)
{
    // 63 ASCII bytes then a two-byte character: the character would end past
    // the limit, so the cut falls before it rather than through it.
    const std::string text = std::string(quoted_bytes_shown - 1, 'a') + "\xC3\xBC" + "tail";
    EXPECT_EQ(quoted_text(text), "\"" + std::string(quoted_bytes_shown - 1, 'a') + "...\" (69 bytes)");
    // Escaped bytes count as the one byte they stand for, not the four shown.
    const std::string escapes(quoted_bytes_shown + 1, '\x1B');
    std::string shown;
    for (std::size_t i = 0; i < quoted_bytes_shown; ++i)
        shown += "\\x1B";
    EXPECT_EQ(quoted_text(escapes), "\"" + shown + "...\" (65 bytes)");
}

}  // namespace
}  // namespace vindrel::host
