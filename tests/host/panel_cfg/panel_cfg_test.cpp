// The panel.cfg reader on small texts: what the simulator would read from
// them, and the problem on the right line for whatever it would skip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/panel_cfg/panel_cfg.h"
#include "tests/host/panel_cfg/problems.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::RowName;

// Everything the reader keeps but the line numbers, so that texts differing
// only in comments, blank lines, spacing, letter case or line ends compare equal.
std::string described(const PanelFile& panel)
{
    // One string per panel lets a single EXPECT_EQ compare two readings, and a mismatch prints
    // both texts. A field left out here would go uncompared, so a new field that should survive
    // respelling belongs in this text too.
    std::ostringstream out;
    // Windows and virtual cockpits both pass as a Section, so one lambda prints the gauges of
    // both. A width or height that was not given prints as "-", which keeps it apart from a given
    // 0.
    const auto gauges = [&](const Section& section) {
        for (const GaugeLine& g : section.gauges)
            out << "  gauge " << g.number << " " << g.file << "!" << g.gauge << " " << g.x << "," << g.y << " w "
                << (g.width ? std::to_string(*g.width) : "-") << " h " << (g.height ? std::to_string(*g.height) : "-")
                << " [" << g.parameter << "]\n";
    };
    // Windows are printed in the order the reader holds them. A text with [Window01] above
    // [Window00] therefore matches the plain one only if the reader sorts by number.
    for (const Window& w : panel.windows) {
        out << "window " << w.number << (w.reachable ? " reached" : " never opened") << " \"" << w.title << "\"\n";
        out << "  keys";
        // Names go out without their values. A name kept in the letter case of the text would show
        // up here, since SIZE_MM and size_mm have to give the same output.
        for (const auto& [name, value] : w.keys)
            out << " " << name;
        // The accepted range for size_mm starts at 1, so -1 cannot be mistaken for a size that was
        // read.
        out << "\n  file " << (w.file ? w.file->text : "-") << " size_mm " << w.size_mm_width.value_or(-1) << ","
            << w.size_mm_height.value_or(-1) << "\n";
        gauges(w);
    }
    // Virtual cockpits come after the windows whatever their place in the text, so a [Vcockpit01]
    // at the top of a file describes the same as one at the end.
    for (const Vcockpit& v : panel.vcockpits) {
        out << "vcockpit " << v.number << "\n";
        gauges(v);
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// The same panel written the ways panel makers write it.

constexpr const char* plain_panel = "[Window Titles]\n"
                                    "Window00=Main Panel\n"
                                    "Window01=Radio Stack\n"
                                    "[Window00]\n"
                                    "size_mm=300,200\n"
                                    "gauge00=Vindrel!ADF,10,20\n"
                                    "gauge01=Vindrel!OAT,30,40,91,30\n"
                                    "[Window01]\n"
                                    "file=panel.bmp\n"
                                    "gauge00=Other!Clock,1,2,3,4,day\n"
                                    "[Vcockpit01]\n"
                                    "gauge00=Vindrel!XPNR,0,0,256\n";

// One respelling of plain_panel: a label for the row and a complete panel.cfg text, not a fragment
// to be put into a frame.
struct Spelling {
    const char* name;
    const char* text;
};

// GoogleTest finds PrintTo through the parameter's own namespace. Without it a failing row would
// be shown as the raw bytes of the struct, here two pointers.
void PrintTo(const Spelling& c, std::ostream* out)
{
    *out << c.name;
}

// Each text must give the two windows and the virtual cockpit of plain_panel and no problem at
// all. That second half is what tests the comments: if ;[Window02] were taken as a header, it
// would be reported as a section no title lists, and the two ;htmlgauge00 lines stand for a key
// given twice. A row added here must keep all of the plain panel's names, numbers and titles.
const Spelling spellings[] = {
    {"CRLF line ends",
     "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Radio Stack\r\n[Window00]\r\nsize_mm=300,200\r\n"
     "gauge00=Vindrel!ADF,10,20\r\ngauge01=Vindrel!OAT,30,40,91,30\r\n[Window01]\r\nfile=panel.bmp\r\n"
     "gauge00=Other!Clock,1,2,3,4,day\r\n[Vcockpit01]\r\ngauge00=Vindrel!XPNR,0,0,256\r\n"},
    {"comments on lines of their own and at line ends, no final line end",
     "// Two windows\n[Window Titles] // titles\nWindow00=Main Panel// the main one\nWindow01=Radio Stack\n"
     "   // indented comment\n[Window00]\nsize_mm=300,200 // W,H\ngauge00=Vindrel!ADF,10,20//x,y\n"
     "gauge01=Vindrel!OAT,30,40,91,30\n[Window01]\nfile=panel.bmp\ngauge00=Other!Clock,1,2,3,4,day // param\n"
     "[Vcockpit01]\ngauge00=Vindrel!XPNR,0,0,256"},
    {"semicolon comments, commented-out lines given twice, comments after headers",
     "; Two windows\n;[Window02]\n[Window Titles] ; titles\nWindow00=Main Panel\nWindow01=Radio Stack\n"
     "  ; Window02=Gone\n[Window00]; the main one\nsize_mm=300,200\n;gauge00=Vindrel!NavCom2, 5,5\n"
     ";htmlgauge00=A/B.html, 0,0,10,10\n;htmlgauge00=A/B.html, 0,0,10,10\ngauge00=Vindrel!ADF,10,20\n"
     "gauge01=Vindrel!OAT,30,40,91,30 ; the temperature\n[Window01]   // the stack\nfile=panel.bmp\n"
     "gauge00=Other!Clock,1,2,3,4,day\n[Vcockpit01]] ; odd\ngauge00=Vindrel!XPNR,0,0,256\n"},
    {"spaces and tabs around everything, blank lines of spaces",
     "  [ Window Titles ]  \n\tWindow00 = Main Panel \t\nWindow01\t=\tRadio Stack\n \t \n[Window00]\n"
     "size_mm = 300 , 200\ngauge00 = Vindrel!ADF , 10 , 20\ngauge01=Vindrel!OAT,  30,40 ,91,30\n\n"
     "[Window01]\nfile = panel.bmp\ngauge00=Other!Clock, 1, 2, 3, 4,  day  \n[Vcockpit01]\n"
     "gauge00=Vindrel!XPNR , 0 , 0 , 256\n"},
    {"sections and keys in any letter case",
     "[WINDOW TITLES]\nwindow00=Main Panel\nWINDOW01=Radio Stack\n[window00]\nSIZE_MM=300,200\n"
     "Gauge00=Vindrel!ADF,10,20\nGAUGE01=Vindrel!OAT,30,40,91,30\n[WiNdOw01]\nFile=panel.bmp\n"
     "gauge00=Other!Clock,1,2,3,4,day\n[VCOCKPIT01]\nGauge00=Vindrel!XPNR,0,0,256\n"},
    {"sections and keys in another order, other sections between",
     "[Vcockpit01]\ngauge00=Vindrel!XPNR,0,0,256\n[Window01]\ngauge00=Other!Clock,1,2,3,4,day\nfile=panel.bmp\n"
     "[Views]\nVIEW_FORWARD_ZOOM=1.0\n[Window00]\ngauge01=Vindrel!OAT,30,40,91,30\ngauge00=Vindrel!ADF,10,20\n"
     "size_mm=300,200\n[Window Titles]\nWindow01=Radio Stack\nWindow00=Main Panel\n"},
};

// Empty, as the tests need no shared set-up: it carries the row, which GetParam() returns, and
// gives the suite its name.
class ReadAlike : public ::testing::TestWithParam<Spelling> {};

TEST_P(ReadAlike, AsThePlainText)
{
    // The plain text is checked before it serves as the yardstick. If the reader found nothing in
    // either text, the two descriptions would be equal and the comparison below would pass without
    // proving anything.
    const PanelFile plain = read_panel_cfg(plain_panel);
    ASSERT_TRUE(plain.problems.empty()) << problem_lines(plain.problems);
    ASSERT_EQ(plain.windows.size(), 2u);
    const PanelFile spelt = read_panel_cfg(GetParam().text);
    // Comparing the printed lines with "" instead of asking whether the list is empty makes a
    // failure show the problems themselves.
    EXPECT_EQ(problem_lines(spelt.problems), "");
    EXPECT_EQ(described(spelt), described(plain));
}

// Without this line the TEST_P above would have no rows to run. The first argument becomes a
// prefix, so the suite runs as panel_cfg/ReadAlike.
INSTANTIATE_TEST_SUITE_P(panel_cfg, ReadAlike, ::testing::ValuesIn(spellings), RowName());

// The plain panel with a title of characters beyond ASCII.
std::string replaced_title(std::string text)
{
    // The new title has one byte that is its own code point (E9) and two that are not (96 and 80).
    // The spaces after them also end the hex escapes, which would otherwise take in a following
    // digit. The text must contain "Main Panel": if find fails, replace throws std::out_of_range.
    const std::string from = "Main Panel", to = "Caf\xE9 \x96 \x80 1";
    return text.replace(text.find(from), from.size(), to);
}

// ANSI text as UTF-16 with its byte-order mark, each byte its code point but
// for the few of 0x80 to 0x9F that stand for others.
std::string utf16_with_mark(std::string_view ansi, bool little_endian)
{
    // Just the two such bytes that replaced_title puts in. A test text with another byte from that
    // range needs its own pair here, or it is encoded as a different character.
    const std::pair<char, char16_t> moved[] = {{'\x80', 0x20AC}, {'\x96', 0x2013}};
    // The mark is the code unit FEFF in the chosen byte order: FF FE with the low byte first, FE
    // FF with the high byte first.
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ansi) {
        // The cast to unsigned char matters where char is signed: E9 would be widened as a
        // negative number and become FFE9 instead of 00E9.
        char16_t unit = static_cast<unsigned char>(c);
        for (const auto& [byte, code] : moved)
            if (c == byte)
                unit = code;
        // For the byte 80 the unit is 20AC, so high is 20 and low is AC: little-endian text gets
        // AC 20, big-endian text 20 AC.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces build a string of exactly two characters, so the zero high byte of an ASCII
        // letter is kept and not taken for an end of string.
        out += little_endian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

TEST(PanelCfgText, Utf16WithItsMarkReadsAsTheAnsiTextItHolds)
{
    const std::string ansi = std::string(plain_panel) + "[Window02]\r\n";
    const std::string titled = replaced_title(ansi);
    // The ANSI reading is the yardstick: the UTF-16 forms are held to its problems and its
    // description, not to texts written out here.
    const PanelFile plain = read_panel_cfg(titled);
    for (const bool little_endian : {true, false}) {
        // Names the byte order in any failure below, since both passes of the loop run the same
        // checks.
        SCOPED_TRACE(little_endian ? "little-endian" : "big-endian");
        const PanelFile decoded = read_panel_cfg(utf16_with_mark(titled, little_endian));
        EXPECT_EQ(problem_lines(decoded.problems), problem_lines(plain.problems));
        EXPECT_EQ(described(decoded), described(plain));
        // Stops before windows[0] is used: indexing an empty list would be undefined behaviour,
        // not a failed check.
        ASSERT_FALSE(decoded.windows.empty());
        EXPECT_EQ(decoded.windows[0].title, "Caf\xE9 \x96 \x80 1");
        EXPECT_EQ(decoded.windows[0].gauges.at(1).line, 7) << "lines count as in the text";
    }
}

TEST(PanelCfgText, Utf16CharactersTheCodePageLacksBecomeQuestionMarks)
{
    // Lengths are given because the texts contain zero bytes, at which a string made from a bare
    // pointer would end. Literals are split before B, C and D because those are hex digits and
    // would join the escape in front of them. The second row is the pair D83D DE00, two units for
    // one character and so one question mark. In the last, 20AC becomes 80, 00FF stays FF, and the
    // single byte left over adds nothing.
    const std::pair<std::string, std::string> rows[] = {
        {std::string("A\0\x3A\x04", 4), "A?"},  // Cyrillic ya
        {std::string("\x3D\xD8\x00\xDE"
                     "B\0",
                     6),
         "?B"},  // one character past 65536, one '?'
        {std::string("\x00\xDC"
                     "C\0",
                     4),
         "?C"},  // a low surrogate alone
        {std::string("\xAC\x20\xFF\x00"
                     "D",
                     5),
         "\x80\xFF"},  // the euro sign, y-diaeresis; an odd byte
    };
    // The flag true means low byte first, which is how the rows are written. They have no
    // byte-order mark, as this function is given the order by its caller.
    for (const auto& [utf16, ansi] : rows)
        EXPECT_EQ(utf16_to_ansi(utf16, true), ansi) << ansi;
}

TEST(PanelCfgLines, EveryPlaceKeepsTheLineItCameFrom)
{
    // Comment lines, an empty line and CRLF ends are mixed in on purpose. A reader that dropped
    // such lines before counting, or counted CR and LF apart, would give wrong numbers from the
    // first title on.
    const PanelFile panel = read_panel_cfg("// line 1\r\n[Window Titles]\r\n\r\nWindow00=Main\r\n[Window00]\r\n"
                                           "size_mm=10 // line 6\r\ngauge01=A!B,1,2\r\ngauge00=A!C,1,2\r\n"
                                           "[Vcockpit02]\r\n// line 10\r\ngauge00=A!D,0,0\r\n");
    // The sizes are asserted first because the table below takes elements by index while it is
    // being built.
    ASSERT_EQ(panel.windows.size(), 1u);
    ASSERT_EQ(panel.vcockpits.size(), 1u);
    const Window& w = panel.windows[0];
    ASSERT_EQ(w.gauges.size(), 2u);
    const std::pair<const char*, std::pair<int, int>> rows[] = {
        {"title", {w.title_line, 4}},
        {"section", {w.line, 5}},
        {"size_mm", {w.key("size_mm")->line, 6}},
        {"gauge00, second in the file, first by number", {w.gauges[0].line, 8}},
        {"gauge01", {w.gauges[1].line, 7}},
        {"virtual cockpit", {panel.vcockpits[0].line, 9}},
        {"its gauge", {panel.vcockpits[0].gauges[0].line, 11}},
    };
    for (const auto& [what, lines] : rows)
        EXPECT_EQ(lines.first, lines.second) << what;
    // The number comes from the header, [Vcockpit02], not from the place in the list, which is 0.
    EXPECT_EQ(panel.vcockpits[0].number, 2);
    // The addresses are compared, so window() has to return the element inside panel and not a
    // copy. Such a pointer is good only as long as panel is.
    EXPECT_EQ(panel.window(0), &w);
    // A number with neither a title nor a section gives null, so callers must check before they
    // use the result.
    EXPECT_EQ(panel.window(1), nullptr);
}

// ---------------------------------------------------------------------------
// gaugeNN lines

struct GoodGauge {
    const char* name;
    // What follows "gauge00=" on the line. The test adds the key and the sections around it.
    const char* value;
    // The part of the name before the "!", with inner spaces kept; gauge is the part after it.
    const char* file;
    const char* gauge;
    // The place after reading. It is never empty: where the text has no usable number the reader
    // puts 0 and says so in notes.
    int x, y;
    // Empty means not given, which differs from 0: "1,2" leaves width empty, while "1,2,0" makes
    // it 0.
    std::optional<int> width, height;
    // The rest of the line after the numbers, with its outer spaces removed but inner commas and
    // spaces kept; "" when there is none.
    const char* parameter;
    const char* notes;  // what the check says of it where the file is ours, as "LINE: error: message" lines
};

// Shows the gauge text itself in a failure, as the label alone would not tell what was read.
void PrintTo(const GoodGauge& c, std::ostream* out)
{
    *out << c.value;
}

// X and Y are positional, so "top" in the place of Y is a bad number and gives 0. After them, a
// field that does not begin as a number starts the parameter: ".5" does, while "1OO" is a W of 1
// with a warning. An empty H is skipped, so "5,5,221,,FO" has width 221, no height and the
// parameter FO. Once W and H are both read, whatever follows is the parameter, even a number such
// as the last 5 in "1,2,3,4,5".
const GoodGauge good_gauges[] = {
    {"natural size", "Vindrel!ADF, 10, 20", "Vindrel", "ADF", 10, 20, {}, {}, "", ""},
    {"width alone", "Vindrel!ADF,10,20,100", "Vindrel", "ADF", 10, 20, 100, {}, "", ""},
    {"width and height", "Vindrel!ADF,10,20,100,30", "Vindrel", "ADF", 10, 20, 100, 30, "", ""},
    {"signed places", "Vindrel!ADF,-5,+7", "Vindrel", "ADF", -5, 7, {}, {}, "", ""},
    {"parameter after the place", "Other!Clock,1,2,local time", "Other", "Clock", 1, 2, {}, {}, "local time", ""},
    {"parameter after W", "Other!Clock,1,2,3,dark", "Other", "Clock", 1, 2, 3, {}, "dark", ""},
    {"a fifth number is the parameter", "Other!Clock,1,2,3,4,5", "Other", "Clock", 1, 2, 3, 4, "5", ""},
    {"parameter keeps its commas and spaces", "Other!Clock,1,2,3,4, a,  b ", "Other", "Clock", 1, 2, 3, 4, "a,  b", ""},
    {"names keep inner spaces", "My File!Nav Com, 1, 2", "My File", "Nav Com", 1, 2, {}, {}, "", ""},
    {"largest place", "A!B,100000,-100000", "A", "B", 100000, -100000, {}, {}, "", ""},
    // Real panels' forms, read as the simulator reads them.
    {"a system gauge that draws nothing", "Sound!Sound, 0,0,0,0, .\\gauges\\sound.ini", "Sound", "Sound", 0, 0, 0, 0,
     ".\\gauges\\sound.ini", ""},
    {"an empty H before the parameter", "B757!EFIS, 5,5,221,,FO", "B757", "EFIS", 5, 5, 221, {}, "FO", ""},
    {"a comment after the numbers", "Vindrel!NavCom2, 5,100,250,95 ; second radio", "Vindrel", "NavCom2", 5, 100, 250,
     95, "", ""},
    {"a comment after Y ends the line",
     "Vindrel!NavCom2, 5,100 ; at 250, 95",
     "Vindrel",
     "NavCom2",
     5,
     100,
     {},
     {},
     "",
     ""},
    {"a field of only a dot is the parameter", "A!B, 1, 2, .5", "A", "B", 1, 2, {}, {}, ".5", ""},
    {"letter O for a zero",
     "Vindrel!ADF,1O,2",
     "Vindrel",
     "ADF",
     1,
     2,
     {},
     {},
     "",
     "5: warning: gauge00=Vindrel!ADF,1O,2: X \"1O\" is read as 1: the simulator ignores \"O\"\n"},
    {"decimal Y",
     "Vindrel!ADF,1,2.5",
     "Vindrel",
     "ADF",
     1,
     2,
     {},
     {},
     "",
     "5: warning: gauge00=Vindrel!ADF,1,2.5: Y \"2.5\" is read as 2: the simulator ignores \".5\"\n"},
    {"W that starts like a number",
     "Vindrel!ADF,1,2,1OO",
     "Vindrel",
     "ADF",
     1,
     2,
     1,
     {},
     "",
     "5: warning: gauge00=Vindrel!ADF,1,2,1OO: W \"1OO\" is read as 1: the simulator ignores \"OO\"\n"},
    {"a word for Y",
     "Vindrel!ADF,1,top",
     "Vindrel",
     "ADF",
     1,
     0,
     {},
     {},
     "",
     "5: error: gauge00=Vindrel!ADF,1,top: Y \"top\" is no number: the simulator places the gauge at Y 0\n"},
    {"two signs",
     "Vindrel!ADF,+-1,2",
     "Vindrel",
     "ADF",
     0,
     2,
     {},
     {},
     "",
     "5: error: gauge00=Vindrel!ADF,+-1,2: X \"+-1\" is no number: the simulator places the gauge at X 0\n"},
    {"empty X",
     "Vindrel!ADF,,2",
     "Vindrel",
     "ADF",
     0,
     2,
     {},
     {},
     "",
     "5: error: gauge00=Vindrel!ADF,,2: X is missing: the simulator places the gauge at X 0\n"},
    {"no Y",
     "Vindrel!ADF,1",
     "Vindrel",
     "ADF",
     1,
     0,
     {},
     {},
     "",
     "5: error: gauge00=Vindrel!ADF,1: Y is missing: the simulator places the gauge at Y 0\n"},
    {"nothing but the name",
     "Vindrel!ADF",
     "Vindrel",
     "ADF",
     0,
     0,
     {},
     {},
     "",
     "5: error: gauge00=Vindrel!ADF: X is missing: the simulator places the gauge at X 0\n"
     "5: error: gauge00=Vindrel!ADF: Y is missing: the simulator places the gauge at Y 0\n"},
    {"empty W before H",
     "Vindrel!ADF,1,2,,40",
     "Vindrel",
     "ADF",
     1,
     2,
     {},
     {},
     "",
     "5: warning: gauge00=Vindrel!ADF,1,2,,40: H 40 is not read without a W: the gauge is drawn at its own size\n"},
    {"W of 0", "Vindrel!ADF,1,2,0", "Vindrel", "ADF", 1, 2, 0, {}, "", ""},
};

// Carries one GoodGauge row for the test below; there is no shared state.
class GaugeValue : public ::testing::TestWithParam<GoodGauge> {};

TEST_P(GaugeValue, ReadsAsTheSimulatorReadsIt)
{
    const GoodGauge& c = GetParam();
    const PanelFile panel =
        read_panel_cfg(std::string("[Window Titles]\nWindow00=W\n[Window00]\nsize_mm=10\ngauge00=") + c.value + "\n");
    // Faults that still leave a gauge to place go into the gauge's own notes, not into the panel's
    // problems. The reader does not decide whose gauge it is, so the caller can choose to pass
    // over the notes on other makers' gauges.
    ASSERT_EQ(problem_lines(panel.problems), "") << "said of our gauges alone";
    ASSERT_EQ(panel.windows.size(), 1u);
    ASSERT_EQ(panel.windows[0].gauges.size(), 1u);
    const GaugeLine& g = panel.windows[0].gauges[0];
    EXPECT_EQ(g.file, c.file);
    EXPECT_EQ(g.gauge, c.gauge);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    // Two optionals are compared, so a width that is absent and a width of 0 count as different.
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.parameter, c.parameter);
    EXPECT_EQ(g.line, 5);
    // The whole text is compared: wording, severity, line and order. "Vindrel!ADF" alone must give
    // the note on X before the one on Y.
    EXPECT_EQ(problem_lines(g.notes), c.notes);
    // A gauge with notes is still placed, so it must not be listed among the dropped lines as
    // well.
    EXPECT_TRUE(panel.windows[0].dropped.empty());
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, GaugeValue, ::testing::ValuesIn(good_gauges), RowName());

// Shared by the tables of gauge lines, window keys and stray lines. Each test puts its own text
// around the line, so the line numbers in problem hold for that test's frame alone.
struct BadLine {
    const char* name;
    const char* line;  // the line, or the text, that shows the fault
    // The expected text without its last line end, which the tests add. Where one text gives
    // several problems, they are joined by line ends here.
    const char* problem;
};

// Prints the faulty text, so a failure shows what the reader was given.
void PrintTo(const BadLine& c, std::ostream* out)
{
    *out << c.line;
}

// Each places nothing, whichever file it names, with its problem on its line.
const BadLine bad_gauges[] = {
    {"no file", "gauge00=ADF,1,2", "5: error: gauge00=ADF,1,2: \"ADF\" is not File!Gauge"},
    {"empty file", "gauge00=!ADF,1,2", "5: error: gauge00=!ADF,1,2: \"!ADF\" is not File!Gauge"},
    {"empty gauge", "gauge00=Vindrel!,1,2", "5: error: gauge00=Vindrel!,1,2: \"Vindrel!\" is not File!Gauge"},
    {"negative H", "gauge00=Vindrel!ADF,1,2,3,-4",
     "5: error: gauge00=Vindrel!ADF,1,2,3,-4: H -4 is out of range (0 to 100000)"},
    {"X past the range", "gauge00=Other!ADF,100001,2",
     "5: error: gauge00=Other!ADF,100001,2: X 100001 is out of range (-100000 to 100000)"},
    {"Y past 64 bits", "gauge00=Vindrel!ADF,1,99999999999999999999",
     "5: error: gauge00=Vindrel!ADF,1,99999999999999999999: Y 99999999999999999999 is out of range (-100000 to "
     "100000)"},
    {"one digit", "gauge1=Vindrel!ADF,1,2", "5: warning: gauge1 is not read: the simulator asks for gauge01"},
    {"three digits", "gauge001=Vindrel!ADF,1,2", "5: warning: gauge001 is not read: the simulator asks for gauge01"},
    {"given twice", "gauge02=Other!A,1,2",
     "5: error: gauge02 is given twice in [Window00] (first at line 4): the simulator reads only one of them"},
};

// Carries one row of bad_gauges.
class GaugeBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(GaugeBadLine, PlacesNothingWithItsProblem)
{
    const PanelFile panel = read_panel_cfg(
        std::string("[Window Titles]\nWindow00=W\n[Window00]\ngauge02=Vindrel!OAT,1,2\n") + GetParam().line + "\n");
    EXPECT_EQ(problem_lines(panel.problems), std::string(GetParam().problem) + "\n");
    ASSERT_EQ(panel.windows.size(), 1u);
    // The line before it still counts.
    ASSERT_EQ(panel.windows[0].gauges.size(), 1u);
    // Number and name together show that the survivor is the good line. In the row given twice
    // both lines are numbered 2, and the name OAT, not A, proves that the first was kept.
    EXPECT_EQ(panel.windows[0].gauges[0].number, 2);
    EXPECT_EQ(panel.windows[0].gauges[0].gauge, "OAT");
    // And render can say why nothing is drawn for it.
    EXPECT_EQ(problem_lines(panel.windows[0].dropped), std::string(GetParam().problem) + "\n");
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, GaugeBadLine, ::testing::ValuesIn(bad_gauges), RowName());

TEST(PanelCfgGauges, NamesForNumbersHaveTwoDigitsOrMore)
{
    // The number is padded to two digits and never cut. The reader holds names in the file to the
    // same form: gauge1 and gauge001 both mean 1, whose name is gauge01, so neither is read.
    EXPECT_EQ(numbered_name("Window", 0), "Window00");
    EXPECT_EQ(numbered_name("Window", 9), "Window09");
    EXPECT_EQ(numbered_name("gauge", 10), "gauge10");
    EXPECT_EQ(numbered_name("gauge", 112), "gauge112");
}

TEST(PanelCfgGauges, NumbersPastNinetyNineAndOrderByNumber)
{
    // The gauges are given in falling order, so the expected text can only come from sorting.
    // gauge100 is a proper name although gauge001 is not, because 100 needs its third digit.
    const PanelFile panel =
        read_panel_cfg("[Window Titles]\nWindow00=W\n[Window00]\ngauge100=A!C,0,0\ngauge09=A!B,0,0\ngauge00=A!A,0,0\n");
    ASSERT_EQ(panel.windows.size(), 1u);
    std::string order;
    // Letter and number are joined, so a gauge that was sorted to the right place with another's
    // number would show.
    for (const GaugeLine& g : panel.windows[0].gauges)
        order += g.gauge + std::to_string(g.number) + " ";
    EXPECT_EQ(order, "A0 B9 C100 ");
}

// ---------------------------------------------------------------------------
// Window keys

TEST(PanelCfgWindowKeys, EveryKeyWithAMeaningReadsIntoItsField)
{
    // Every value differs from what an empty field would give, and most pairs have unlike halves,
    // so a swapped width and height would be seen.
    const PanelFile panel = read_panel_cfg(
        "[Window Titles]\nWindow00=Main\n[Window00]\nfile=Panel.bmp\nfile_1024=Panel_1024.bmp\nsize_mm=640,480\n"
        "window_size_ratio=1.25\nposition=8\nwindow_pos=0.25,.5\nwindow_size=1,0.75\nvisible=0\n"
        "ident=MAIN_PANEL\nbackground_color=0,128,255\npixel_size=1024,768\n");
    ASSERT_EQ(problem_lines(panel.problems), "");
    ASSERT_EQ(panel.windows.size(), 1u);
    const Window& w = panel.windows[0];
    EXPECT_EQ(w.file->text, "Panel.bmp");
    EXPECT_EQ(w.file->line, 4);
    EXPECT_EQ(w.file_1024->text, "Panel_1024.bmp");
    // An optional compared with a plain value is unequal when it is empty, so a field that was not
    // read fails here without being dereferenced.
    EXPECT_EQ(w.size_mm_width, 640);
    EXPECT_EQ(w.size_mm_height, 480);
    // Exact comparison of fractions is sound here: 1.25, 0.25, 0.5 and 0.75 all have exact binary
    // forms. A value such as 0.1 would call for more care.
    EXPECT_EQ(w.window_size_ratio, 1.25);
    EXPECT_EQ(w.position, 8);
    ASSERT_TRUE(w.window_pos);
    EXPECT_EQ(w.window_pos->x, 0.25);
    // Written as ".5" in the text: a fraction may leave out the zero before its point. In a gauge
    // line the same ".5" after the place starts the parameter instead.
    EXPECT_EQ(w.window_pos->y, 0.5);
    EXPECT_EQ(w.window_size_width, 1.0);
    EXPECT_EQ(w.window_size_height, 0.75);
    EXPECT_EQ(w.visible, 0);
    EXPECT_EQ(w.ident, "MAIN_PANEL");
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(w.background_color, (std::array<int, 3>{0, 128, 255}));
    EXPECT_EQ(w.pixel_size_width, 1024);
    EXPECT_EQ(w.pixel_size_height, 768);

    // One value, as many files copy it from a default window.
    const PanelFile bare =
        read_panel_cfg("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=376\nwindow_size= 0.500\n");
    ASSERT_EQ(problem_lines(bare.problems), "");
    ASSERT_EQ(bare.windows.size(), 1u);
    EXPECT_EQ(bare.windows[0].size_mm_width, 376);
    EXPECT_FALSE(bare.windows[0].size_mm_height) << "size_mm with the width alone";
    EXPECT_EQ(bare.windows[0].window_size_width, 0.5);
    // A lone window_size is a width. The height stays empty and is not filled in with the same
    // 0.5, so users of the field have to handle its absence.
    EXPECT_FALSE(bare.windows[0].window_size_height);
    EXPECT_FALSE(bare.windows[0].file || bare.windows[0].position || bare.windows[0].background_color);
}

// Each leaves its key's field empty, with its problem on line 4.
const BadLine bad_window_keys[] = {
    {"size_mm with an x", "size_mm=376x561",
     "4: error: size_mm=376x561: \"376x561\" is not a whole number: the form is W[,H] in whole numbers"},
    {"size_mm of three", "size_mm=1,2,3", "4: error: size_mm=1,2,3: the form is W[,H] in whole numbers"},
    {"size_mm of 0", "size_mm=0,10", "4: error: size_mm=0,10: 0 is out of range (1 to 100000)"},
    {"size_mm empty", "size_mm=", "4: error: size_mm=: \"\" is not a whole number: the form is W[,H] in whole numbers"},
    {"position 9", "position=9", "4: error: position=9: 9 is out of range (0 to 8)"},
    {"position decimal", "position=2.0",
     "4: error: position=2.0: \"2.0\" is not a whole number: the form is a whole number, 0 to 8"},
    {"visible 2", "visible=2", "4: error: visible=2: 2 is out of range (0 to 1)"},
    {"color of two", "background_color=44,46", "4: error: background_color=44,46: the form is R,G,B, each 0 to 255"},
    {"color past 255", "background_color=0,256,0",
     "4: error: background_color=0,256,0: 256 is out of range (0 to 255)"},
    {"window_pos past the screen", "window_pos=0.5,1.5", "4: error: window_pos=0.5,1.5: 1.5 is out of range (0 to 1)"},
    {"window_pos decimal comma", "window_pos=0,5", "4: error: window_pos=0,5: 5 is out of range (0 to 1)"},
    {"window_size of nothing", "window_size=0,0.5", "4: error: window_size=0,0.5: 0 is out of range (above 0 to 1)"},
    {"window_size of three", "window_size=0.5,0.5,1",
     "4: error: window_size=0.5,0.5,1: the form is W[,H] as fractions of the screen, above 0 to 1"},
    {"ratio as text", "window_size_ratio=one",
     "4: error: window_size_ratio=one: \"one\" is not a number: the form is a number above 0"},
    {"ratio not finite", "window_size_ratio=inf",
     "4: error: window_size_ratio=inf: \"inf\" is not a number: the form is a number above 0"},
    {"ratio negative", "window_size_ratio=-1", "4: error: window_size_ratio=-1: -1 is out of range (above 0)"},
    {"pixel_size of 0", "pixel_size=0", "4: error: pixel_size=0: 0 is out of range (1 to 100000)"},
};

// Carries one row of bad_window_keys.
class WindowBadKey : public ::testing::TestWithParam<BadLine> {};

TEST_P(WindowBadKey, IsLeftOutWithItsProblem)
{
    const PanelFile panel =
        read_panel_cfg(std::string("[Window Titles]\nWindow00=W\n[Window00]\n") + GetParam().line + "\n");
    EXPECT_EQ(problem_lines(panel.problems), std::string(GetParam().problem) + "\n");
    // A bad key costs the window that key alone: the window itself is still listed.
    ASSERT_EQ(panel.windows.size(), 1u);
    const Window& w = panel.windows[0];
    // One bad number empties the whole key. For size_mm=0,10 the height 10 would be fine by
    // itself, yet neither width nor height may be set.
    EXPECT_FALSE(w.size_mm_width || w.size_mm_height || w.position || w.visible || w.background_color || w.window_pos ||
                 w.window_size_width || w.window_size_ratio || w.pixel_size_width);
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, WindowBadKey, ::testing::ValuesIn(bad_window_keys), RowName());

// ---------------------------------------------------------------------------
// Which windows the simulator opens

struct Titles {
    const char* name;
    // The complete panel.cfg text, with no frame added, so the line numbers in problems count from
    // its first line.
    const char* text;
    const char* windows;  // each window's number, then "*" when the simulator never opens it
    // Whole lines, each with its line end, or "" for none. This differs from BadLine::problem,
    // where the test adds the last line end.
    const char* problems;
};

void PrintTo(const Titles& c, std::ostream* out)
{
    *out << c.name;
}

// Turns the list into something short to compare: windows 0 and 2, the second never opened, give
// "0 2*", and a panel without windows gives "".
std::string window_numbers(const PanelFile& panel)
{
    std::string out;
    for (const Window& w : panel.windows)
        out += (out.empty() ? "" : " ") + std::to_string(w.number) + (w.reachable ? "" : "*");
    return out;
}

const Titles title_cases[] = {
    {"in order", "[Window Titles]\nWindow00=A\nWindow01=B\n[Window01]\n[Window00]\n", "0 1", ""},
    {"a gap in the numbers", "[Window Titles]\nWindow00=A\nWindow02=C\n[Window00]\n[Window02]\n", "0 2*",
     "3: error: Window02 is never opened: the simulator stops at the first missing number, Window01\n"
     "5: error: [Window02] is never opened: its title (line 3) comes after the first missing number, Window01\n"},
    {"titles starting at one", "[Window Titles]\nWindow01=A\n[Window01]\n", "1*",
     "2: error: Window01 is never opened: the simulator stops at the first missing number, Window00\n"
     "3: error: [Window01] is never opened: its title (line 2) comes after the first missing number, Window00\n"},
    {"listed without a section", "[Window Titles]\nWindow00=Main\nWindow01=Radio Stack\n[Window00]\n", "0",
     "3: error: Window01=Radio Stack has no [Window01] section\n"},
    {"a section not listed", "[Window Titles]\nWindow00=Main\n[Window00]\n[Window07]\n", "0 7*",
     "4: error: [Window07] is never opened: [Window Titles] does not list it (it lists Window00)\n"},
    {"no titles at all", "[Window00]\nsize_mm=10\n", "0*",
     "1: error: [Window00] is never opened: there is no [Window Titles] section to list it\n"},
    {"a one-digit section", "[Window Titles]\nWindow00=Main\n[Window0]\n", "0*",
     "2: error: Window00=Main has no [Window00] section\n"
     "3: error: [Window0] is never opened: [Window Titles] does not list it (it lists Window00); "
     "the simulator asks for [Window00]\n"},
    {"a one-digit title", "[Window Titles]\nWindow00=A\nWindow1=B\n[Window00]\n", "0",
     "3: warning: Window1 is not read: the simulator asks for Window01\n"},
    {"a title that is no window", "[Window Titles]\nWindow00=A\nMain=B\n[Window00]\n", "0",
     "3: warning: Main is not a WindowNN title: the simulator does not read it\n"},
    {"a title given twice keeps the first", "[Window Titles]\nWindow00=First\nWindow00=Second\n[Window00]\n", "0",
     "3: error: Window00 is given twice in [Window Titles] (first at line 2): the simulator reads only one of them\n"},
    {"a section given twice keeps the first",
     "[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=10\n[window00]\nsize_mm=20\n", "0",
     "5: error: [window00] appears again (first at line 3): the simulator reads only one of them\n"},
    {"a virtual cockpit is no window", "[Window Titles]\nWindow00=A\n[Window00]\n[Vcockpit01]\n", "0", ""},
    {"titles and sections in any case", "[window titles]\nWINDOW00=A\n[WINDOW00]\n", "0", ""},
};

// Carries one row of title_cases.
class WindowTitles : public ::testing::TestWithParam<Titles> {};

TEST_P(WindowTitles, OpenTheWindowsTheSimulatorReaches)
{
    const Titles& c = GetParam();
    const PanelFile panel = read_panel_cfg(c.text);
    // Windows and problems are checked apart with EXPECT, so a row that fails in both shows both.
    EXPECT_EQ(window_numbers(panel), c.windows);
    EXPECT_EQ(problem_lines(panel.problems), c.problems);
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, WindowTitles, ::testing::ValuesIn(title_cases), RowName());

// Titles and sections from Window00 to WindowNN, every number.
std::string numbered_windows(int last)
{
    std::string titles = "[Window Titles]\n", sections;
    // The last number is included, so numbered_windows(63) writes 64 windows.
    for (int i = 0; i <= last; ++i) {
        titles += numbered_name("Window", i) + "=W\n";
        sections += "[" + numbered_name("Window", i) + "]\n";
    }
    return titles + sections;
}

TEST(WindowTitles, NoWindowPastWindow63IsOpened)
{
    // The two rows stand on either side of the limit: 63 must pass without a word, and one more
    // window must be reported at its title and at its section.
    const struct {
        const char* name;
        int last;
        const char* past;  // what is said of the windows past the last opened
    } rows[] = {
        {"Window63 the last", 63, ""},
        {"Window64 listed", 64,
         "66: error: Window64 is never opened: the simulator opens Window00 to Window63 at most\n"
         "131: error: [Window64] is never opened: the simulator opens Window00 to Window63 at most\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PanelFile panel = read_panel_cfg(numbered_windows(row.last));
        EXPECT_EQ(problem_lines(panel.problems), row.past);
        // Collects the numbers of the windows that are not reachable, so it stays empty in the
        // first row and becomes "64 " in the second.
        std::string reached;
        for (const Window& w : panel.windows)
            reached += w.reachable ? "" : std::to_string(w.number) + " ";
        EXPECT_EQ(reached, row.last > 63 ? "64 " : "");
        EXPECT_NE(panel.window(63), nullptr);
        // In the second row Window64 is in panel.windows, marked as not reachable, and window()
        // still gives null for it. Being in the list is not enough to be found by number.
        EXPECT_EQ(panel.window(64), nullptr);
    }
    // Two reasons apply to Window100: Window01 is missing before it, and it is past the limit. The
    // limit is the one reported, since filling the gap would not help.
    const PanelFile far = read_panel_cfg("[Window Titles]\nWindow00=A\nWindow100=B\n[Window00]\n[Window100]\n");
    EXPECT_EQ(problem_lines(far.problems),
              "3: error: Window100 is never opened: the simulator opens Window00 to Window63 at most\n"
              "5: error: [Window100] is never opened: the simulator opens Window00 to Window63 at most\n");
}

TEST(PanelCfgKeys, TheFirstOfAKeyGivenTwiceCounts)
{
    // Repeats differ in letter case (Window00 and window00, size_mm and SIZE_MM) and still count
    // as the same name.
    const PanelFile panel =
        read_panel_cfg("[Window Titles]\nWindow00=First\nwindow00=Second\n[Window00]\nsize_mm=10,20\nSIZE_MM=30,40\n"
                       "gauge00=A!First,1,2\ngauge00=A!Second,3,4\n[window00]\nsize_mm=50\n");
    ASSERT_EQ(panel.windows.size(), 1u);
    const Window& w = panel.windows[0];
    EXPECT_EQ(w.title, "First");
    // Neither the 30 of SIZE_MM nor the 50 of the second [window00] replaces the first 10: a
    // repeated section is passed over as a whole, not merged into the first.
    EXPECT_EQ(w.size_mm_width, 10);
    ASSERT_EQ(w.gauges.size(), 1u);
    EXPECT_EQ(w.gauges[0].gauge, "First");
    EXPECT_EQ(problem_lines(panel.problems),
              "3: error: window00 is given twice in [Window Titles] (first at line 2): the simulator reads only one "
              "of them\n"
              "6: error: SIZE_MM is given twice in [Window00] (first at line 5): the simulator reads only one of "
              "them\n"
              "8: error: gauge00 is given twice in [Window00] (first at line 7): the simulator reads only one of "
              "them\n"
              "9: error: [window00] appears again (first at line 4): the simulator reads only one of them\n");
}

// ---------------------------------------------------------------------------
// Lines the simulator skips

const BadLine stray_lines[] = {
    {"text with no equals sign", "[Window Titles]\nWindow00 Main",
     "2: warning: \"Window00 Main\" is neither a [section] nor a key=value line: the simulator skips it"},
    {"an equals sign with no key", "[Window Titles]\n=5",
     "2: warning: \"=5\" is neither a [section] nor a key=value line: the simulator skips it"},
    {"a key before any section", "size_mm=10\n[Window Titles]",
     "1: warning: a key before any [section]: the simulator skips it"},
    {"a header without its bracket", "[Window Titles]\nWindow00=A\n[Window00\nsize_mm=10",
     "2: error: Window00=A has no [Window00] section\n"
     "3: error: a section header needs its closing ]: the simulator skips this line and reads the keys below into "
     "the section above\n"
     "4: warning: size_mm is not a WindowNN title: the simulator does not read it"},
    {"a UTF-8 byte-order mark", "\xEF\xBB\xBF// saved by an editor in UTF-8",
     "1: warning: the file starts with a UTF-8 byte-order mark: the simulator reads panel.cfg in the Windows ANSI "
     "code page, so save it in that encoding"},
};

// Carries one row of stray_lines.
class StrayLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(StrayLine, IsSkippedWithAProblem)
{
    const PanelFile panel = read_panel_cfg(GetParam().line);
    EXPECT_EQ(problem_lines(panel.problems), std::string(GetParam().problem) + "\n");
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, StrayLine, ::testing::ValuesIn(stray_lines), RowName());

TEST(PanelCfgText, AUtf8MarkIsNotPartOfTheFirstSection)
{
    // If the mark's three bytes stayed on the first line, it would not begin with "[" and the
    // titles would belong to no section. Window 0 would then be listed as "0*", never opened,
    // instead of "0".
    const PanelFile panel = read_panel_cfg("\xEF\xBB\xBF[Window Titles]\nWindow00=A\n[Window00]\n");
    EXPECT_EQ(window_numbers(panel), "0");
}

TEST(PanelCfgText, TitlesKeepTheirAnsiBytesAndPrintAsUtf8)
{
    const PanelFile panel = read_panel_cfg("[Window Titles]\nWindow00=Sch\xFCler \x96 \x80 1\n[Window00]\n");
    ASSERT_EQ(panel.windows.size(), 1u);
    // The title is held in the bytes of the file; conversion is left to whoever prints it. Code
    // that compares titles must therefore use ANSI bytes, not UTF-8.
    EXPECT_EQ(panel.windows[0].title, "Sch\xFCler \x96 \x80 1");
    // FC is code point 00FC and becomes the two bytes C3 BC, while 96 stands for 2013 and takes
    // three. A byte without a character, an escape or a delete comes out as visible text, a
    // backslash, x and two digits; a tab passes unchanged.
    const std::pair<const char*, const char*> rows[] = {
        {"plain ASCII", "plain ASCII"},
        {"Sch\xFCler \x96 \x80 1", "Sch\xC3\xBCler \xE2\x80\x93 \xE2\x82\xAC 1"},  // u-umlaut, en dash, euro
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},                                          // Latin-1 above 0x9F
        {"\x9F\x8A", "\xC5\xB8\xC5\xA0"},                                          // Y-diaeresis, S-caron
        {"a\x81z", "a\\x81z"},                                                     // no character in the code page
        {"esc\x1B[2J tab\tdel\x7F", "esc\\x1B[2J tab\tdel\\x7F"},                  // nothing reaches the terminal raw
    };
    for (const auto& [ansi, utf8] : rows)
        EXPECT_EQ(ansi_to_utf8(ansi), utf8) << ansi;
}

TEST(PanelCfgText, PlacedSizeFollowsWAndH)
{
    struct Row {
        const char* name;
        // Left empty by {} in the rows, as in a gauge line without W or H.
        std::optional<int> width, height;
        Extent natural, placed;
    };
    // With W alone the height is natural height times W over natural width: 95 * 500 / 250 = 190.
    // The last row has a natural width of 0, which that division could not take, and expects the
    // height to stay 0.
    const Row rows[] = {
        {"neither keeps the natural size", {}, {}, {250, 95}, {250, 95}},
        {"W alone keeps the aspect", 500, {}, {250, 95}, {500, 190}},
        // 95 * 125 / 250 = 47.5 and 35 * 125 / 250 = 17.5: halves go up.
        {"W alone rounds a half up", 125, {}, {250, 95}, {125, 48}},
        {"W alone rounds down below a half", 60, {}, {91, 30}, {60, 20}},  // 19.78
        {"W and H stretch", 100, 100, {250, 95}, {100, 100}},
        {"W alone of a gauge without a size", 50, {}, {0, 0}, {50, 0}},
    };
    for (const Row& row : rows) {
        // A fresh line for each row, so no width or height is carried over from the row before.
        GaugeLine line;
        line.width = row.width;
        line.height = row.height;
        EXPECT_EQ(placed_extent(line, row.natural), row.placed) << row.name;
    }
}

// ---------------------------------------------------------------------------
// The file itself

TEST(PanelCfgFile, UnreadableFilesSayWhy)
{
    const vindrel::test::ScratchFolder scratch("panel_cfg_unreadable");
    const std::filesystem::path& folder = scratch.path();
    const std::string large = (folder / "large.cfg").string();
    {
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before its size is changed. Binary mode keeps the line end one byte on every
        // platform.
        std::ofstream(large, std::ios::binary) << "[Window Titles]\n";
    }
    // One byte past the limit is the smallest size that must be refused. The added part reads as
    // zero bytes.
    std::filesystem::resize_file(large, max_file_bytes + 1);  // sparse: no disk is filled
    const std::string missing = (folder / "missing.cfg").string();
    // Messages are put together from the paths because the scratch folder's place is not fixed.
    // Each names its path, so the user can tell which file was meant.
    const std::pair<std::string, std::string> rows[] = {
        {missing, "cannot open " + missing + ": No such file or directory"},
        {folder.string(), folder.string() + " is a folder, not a panel.cfg"},
        {large, large + " is larger than 16 MiB: no panel.cfg is that large"},
    };
    for (const auto& [path, why] : rows) {
        // Declared inside the loop, so a message left by one row cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(read_panel_cfg_bytes(path, error)) << path;
        EXPECT_EQ(error, why);
    }
    // The same file cut back by one byte is exactly at the limit and must now be read: the limit
    // itself is allowed.
    std::filesystem::resize_file(large, max_file_bytes);
    std::string error;
    const auto bytes = read_panel_cfg_bytes(large, error);
    ASSERT_TRUE(bytes) << error;
    // The zero bytes after the text count too: the bytes come back whole and are not cut at the
    // first zero.
    EXPECT_EQ(bytes->size(), max_file_bytes);
    // The text written at the start is 16 bytes long with its line end, and both changes of size
    // have left it in place.
    EXPECT_EQ(bytes->substr(0, 16), "[Window Titles]\n");
}

}  // namespace
}  // namespace vindrel::host::panel_cfg
