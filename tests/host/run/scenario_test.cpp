// The scenario language as docs/host-contract.md defines it, run on the built
// Vindrel.so: what each value form stores in a token, the lines refused and
// why, the stop at a bad line, HOLD, the element numbers, and reload.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "host/run/scenario.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

std::uint64_t raw_of(double value)
{
    std::uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

// Serves twice: SetUp builds the first panel with it, and the runner receives it as its loader for
// reload. On failure it returns null and leaves the reason in error.
std::unique_ptr<Panel> load_panel(std::string& error)
{
    auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
    return module != nullptr ? std::make_unique<Panel>(std::move(module)) : nullptr;
}

// Drives a runner on the built module and watches it from two sides: the trace it writes and the
// token values its panel holds. Each test gets a fresh runner, so tokens start at 0. Text goes in
// through run(), which hands back the trace of that text alone; tests that expect a refusal call
// run_text themselves and fetch the trace with take().
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto panel = load_panel(error);
        ASSERT_NE(panel, nullptr) << error;
        // Unlike a runner given a null loader, this one can carry out reload. No panel reader is
        // set, which the last row of bad_cases relies on.
        runner_ = std::make_unique<ScenarioRunner>(std::move(panel), load_panel, trace_);
    }

    // Runs a text that must be good; returns its trace and clears it.
    std::string run(const std::string& text)
    {
        ScenarioError error;
        EXPECT_TRUE(runner_->run_text(text, error)) << "line " << error.line << ": " << error.reason;
        return take();
    }
    // Emptying the stream makes each result cover just what was traced since the last take.
    // Without it, the counts and comparisons below would include the trace of earlier setup lines.
    std::string take()
    {
        std::string out = trace_.str();
        trace_.str("");
        return out;
    }
    // A token's eight bytes as the host holds them.
    std::uint64_t raw(std::uint32_t token)
    {
        // The host hands the token out as a double even when a word was stored. The word 0x1200
        // with four zero bytes above it is then a tiny denormal, which is why the tests compare
        // bits and not printed values.
        const double value = runner_->panel().tokens().value(token);
        return raw_of(value);
    }

    // Declared before the runner that writes to it, so it is destroyed after the runner.
    std::ostringstream trace_;
    std::unique_ptr<ScenarioRunner> runner_;
};

// ---------------------------------------------------------------------------
// Good lines: what they leave in a token's eight bytes.

struct ValueCase {
    const char* name;
    const char* text;
    // The token to read back, written apart from the text so that the parsing of the token is
    // checked too: "set 0x15E" must land in 350.
    std::uint32_t token;
    std::uint64_t raw;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe the row,
// where it would otherwise print the struct's raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.text << ")";
}

// Some rows set a double first to dirty the token: 1.5 is 0x3FF8000000000000, so "word 38 0x1200"
// passes only if the upper four bytes are cleared. The word -1 becomes 0xFFFFFFFF with zeros
// above, not a sign-extended 64-bit value. "010" is token 10, not octal 8. 3e-324 lies nearer to
// the smallest denormal than to 0, hence the bits 1.
const ValueCase value_cases[] = {
    {"decimal", "set 350 0.05859375", 350, raw_of(0.05859375)},
    {"hex token", "set 0x15E -2.5", 350, raw_of(-2.5)},
    {"hex token upper case prefix", "set 0X15e 3", 350, raw_of(3)},
    {"leading zeros stay decimal", "set 010 1", 10, raw_of(1)},
    {"exponent", "set 5 1.5e3", 5, raw_of(1500)},
    {"plus sign", "set 5 +2", 5, raw_of(2)},
    {"bare fraction", "set 5 .5", 5, raw_of(0.5)},
    {"smallest denormal", "set 5 4.9e-324", 5, 1},
    {"nan is the quiet nan", "set 5 nan", 5, 0x7FF8000000000000ull},
    {"inf", "set 5 inf", 5, raw_of(std::numeric_limits<double>::infinity())},
    {"plus inf", "set 5 +inf", 5, raw_of(std::numeric_limits<double>::infinity())},
    {"minus inf", "set 5 -inf", 5, raw_of(-std::numeric_limits<double>::infinity())},
    {"minus zero", "set 5 -0", 5, 0x8000000000000000ull},
    {"minus zero with a leading zero", "set 5 -00", 5, 0x8000000000000000ull},
    {"leading zeros of a value", "set 5 007.5", 5, raw_of(7.5)},
    {"a point without a fraction", "set 5 5.", 5, raw_of(5)},
    {"rounds to the largest double", "set 5 1.7976931348623158e308", 5, 0x7FEFFFFFFFFFFFFFull},
    {"rounds up to the smallest denormal", "set 5 3e-324", 5, 1},
    {"zeros with a tiny exponent are 0", "set 5 0e-400", 5, 0},
    {"word clears the upper four bytes", "set 38 1.5\nword 38 0x1200", 38, 0x1200},
    {"word in decimal", "word 38 4608", 38, 0x1200},
    {"negative word is its two's complement", "word 355 -1", 355, 0xFFFFFFFFull},
    {"lowest word", "word 355 -2147483648", 355, 0x80000000ull},
    {"minus zero word", "set 355 1\nword 355 -00", 355, 0},
    {"highest word", "word 355 0xFFFFFFFF", 355, 0xFFFFFFFFull},
    {"comment tabs and carriage return", "\tset 5 7 # the rest is ignored\r", 5, raw_of(7)},
    {"never set reads 0", "", 12345, 0},
};

class ScenarioValue : public ScenarioTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ScenarioValue, StoresTheseBytes)
{
    const ValueCase& c = GetParam();
    // The last row's text is empty, which must count as a good scenario; its token then shows what
    // an unset token reads.
    run(c.text);
    EXPECT_EQ(raw(c.token), c.raw) << std::hex << raw(c.token);
}

// Each row becomes a test of its own with its own SetUp, so what one row stores cannot reach the
// next.
INSTANTIATE_TEST_SUITE_P(scenario, ScenarioValue, ::testing::ValuesIn(value_cases), RowName());

// ---------------------------------------------------------------------------
// Bad lines: refused with a reason, after the trace of the lines before.

struct BadCase {
    const char* name;
    const char* line;
    // The complete message, compared as a whole: a change to a range or to the wording in the
    // runner must be made here too.
    const char* reason;
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.line << ")";
}

// Many rows sit right at a limit: hold 100001 is one past the range, token 4294967296 one past 32
// bits. The refused 1.797...e308 would round beyond the largest double, while a slightly smaller
// one in value_cases is accepted. 2.4703282292062327e-324 would round to 0 though its digits are
// not zero, so it is refused, whereas 0e-400 is a real 0 and passes. Minus zero is refused for
// tokens, counts and windows but is a good value and a good word.
const BadCase bad_cases[] = {
    {"hold of 0", "click AP 230 60 0", "bad hold \"0\" (1 to 100000, decimal)"},
    {"hold past the limit", "click AP 230 60 100001", "bad hold \"100001\" (1 to 100000, decimal)"},
    {"hold in hex", "click AP 230 60 0x3", "bad hold \"0x3\" (1 to 100000, decimal)"},
    {"token past 32 bits", "set 4294967296 1", "bad token \"4294967296\" (0 to 4294967295, decimal or 0x hex)"},
    {"negative token", "set -1 1", "bad token \"-1\" (0 to 4294967295, decimal or 0x hex)"},
    {"token of minus zero", "set -0 1", "bad token \"-0\" (0 to 4294967295, decimal or 0x hex)"},
    {"token of minus zero zero", "set -00 1", "bad token \"-00\" (0 to 4294967295, decimal or 0x hex)"},
    {"token with a plus", "set +5 1", "bad token \"+5\" (0 to 4294967295, decimal or 0x hex)"},
    {"hex value", "set 5 0x10", "bad value \"0x10\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"value past the double range", "set 5 1e400",
     "bad value \"1e400\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"value halfway past the largest double", "set 5 1.79769313486231580793729e308",
     "bad value \"1.79769313486231580793729e308\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"value below the denormals", "set 5 1e-400",
     "bad value \"1e-400\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"value of half the smallest denormal", "set 5 2.4703282292062327e-324",
     "bad value \"2.4703282292062327e-324\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"two signs", "set 5 +-1", "bad value \"+-1\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"nan spelled otherwise", "set 5 NaN",
     "bad value \"NaN\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"infinity spelled out", "set 5 Infinity",
     "bad value \"Infinity\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"exponent without digits", "set 5 1e",
     "bad value \"1e\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"word below the int range", "word 5 -2147483649",
     "bad word \"-2147483649\" (-2147483648 to 4294967295, decimal or 0x hex)"},
    {"word past 32 bits", "word 5 4294967296",
     "bad word \"4294967296\" (-2147483648 to 4294967295, decimal or 0x hex)"},
    {"word of a float", "word 5 1.5", "bad word \"1.5\" (-2147483648 to 4294967295, decimal or 0x hex)"},
    {"negative hex word", "word 5 -0x1", "bad word \"-0x1\" (-2147483648 to 4294967295, decimal or 0x hex)"},
    {"set without a value", "set 5", "set takes TOKEN VALUE"},
    {"click without a point", "click AP 1", "click takes GAUGE X Y [HOLD]"},
    {"click point past 32 bits", "click AP 2147483648 0",
     "bad x \"2147483648\" (-2147483648 to 2147483647, decimal or 0x hex)"},
    {"click point with a plus", "click AP 230 +60", "bad y \"+60\" (-2147483648 to 2147483647, decimal or 0x hex)"},
    {"click point of negative hex", "click AP -0x10 60",
     "bad x \"-0x10\" (-2147483648 to 2147483647, decimal or 0x hex)"},
    {"unknown gauge", "update Radar", "unknown gauge \"Radar\""},
    {"gauge names are case sensitive", "draw ap", "unknown gauge \"ap\""},
    {"unknown command", "jump 3", "unknown command \"jump\""},
    {"cycle past the limit", "cycle 100000001", "bad count \"100000001\" (0 to 100000000, decimal)"},
    {"cycle of two counts", "cycle 1 2", "cycle takes [N]"},
    {"negative cycle", "cycle -1", "bad count \"-1\" (0 to 100000000, decimal)"},
    {"cycle of minus zero", "cycle -0", "bad count \"-0\" (0 to 100000000, decimal)"},
    {"cycle in hex", "cycle 0x10", "bad count \"0x10\" (0 to 100000000, decimal)"},
    {"reload with an argument", "reload now", "reload takes no arguments"},
    {"model neither on nor off", "model maybe", "model takes on or off"},
    {"instance of a gauge placed once", "click AP@2 230 60", "unknown gauge \"AP@2\" (AP is placed 1 time)"},
    {"instance 0", "draw AP@0", "unknown gauge \"AP@0\" (AP is placed 1 time)"},
    {"instance not a number", "update AP@x", "unknown gauge \"AP@x\" (AP is placed 1 time)"},
    {"instance of minus zero", "update AP@-0", "unknown gauge \"AP@-0\" (AP is placed 1 time)"},
    {"panel without a file", "panel", "panel takes FILE [WINDOW]"},
    {"panel window past WindowNN", "panel p.cfg 100", "bad window \"100\" (0 to 99, decimal)"},
    {"panel window in hex", "panel p.cfg 0x1", "bad window \"0x1\" (0 to 99, decimal)"},
    {"panel window of minus zero", "panel p.cfg -0", "bad window \"-0\" (0 to 99, decimal)"},
    {"panel where no reader is given", "panel p.cfg", "this run cannot read panel files"},
};

class ScenarioBadLine : public ScenarioTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ScenarioBadLine, StopsTheRunAtItsLineAndSaysWhy)
{
    const BadCase& c = GetParam();
    ScenarioError error;
    EXPECT_FALSE(runner_->run_text(std::string("set 773 1\ncycle\n") + c.line + "\ncycle\n", error));
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.reason, c.reason);
    // The first cycle's trace went out, and the cycle after the bad line never ran.
    const std::string before_the_bad_line = take();
    // The expected trace comes from the same runner after a reload, which puts module and tokens
    // back to their start. This also shows that a runner still works after refusing a line.
    const std::string one_cycle = run("reload\nset 773 1\ncycle\n");
    // Without this check, two empty traces would compare equal and prove nothing.
    EXPECT_FALSE(one_cycle.empty());
    EXPECT_EQ(before_the_bad_line, one_cycle);
}

INSTANTIATE_TEST_SUITE_P(scenario, ScenarioBadLine, ::testing::ValuesIn(bad_cases), RowName());

// A scenario's bytes reach the terminal in its error messages: escape
// sequences, NULs and megabytes of one word are named, never passed through.
struct HostileCase {
    const char* name;
    // A std::string because a line may hold a NUL, which would end a C string early.
    std::string line;
    std::string reason;
};

// Leaves the line out, unlike the other overloads: it may hold escape sequences or ten megabytes,
// which would go straight into the test output.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// The length 11 is given because "update AP" is 9 bytes, followed by the NUL and the x; without it
// the string would stop at the NUL. The long word is 10 * 1024 * 1024 sevens and an x, so 10485761
// bytes, of which the message quotes the first 64 and then states the size.
const HostileCase hostile_cases[] = {
    {"a command that retitles the terminal", "\x1B]0;owned\x07", "unknown command \"\\x1B]0;owned\\x07\""},
    {"a gauge name with a NUL", std::string("update AP\0x", 11), "unknown gauge \"AP\\x00x\""},
    {"a value that clears the screen", "set 5 \x1B[2J",
     "bad value \"\\x1B[2J\" (nan, inf, +inf, -inf or a decimal within the double range)"},
    {"a ten-megabyte word", "set 5 " + std::string(10 * 1024 * 1024, '7') + "x",
     "bad value \"" + std::string(64, '7') +
         "...\" (10485761 bytes) (nan, inf, +inf, -inf or a decimal within the double range)"},
};

class ScenarioHostileLine : public ScenarioTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ScenarioHostileLine, NamesItsBytesInsteadOfPrintingThem)
{
    ScenarioError error;
    EXPECT_FALSE(runner_->run_text(GetParam().line + "\n", error));
    EXPECT_EQ(error.line, 1);
    EXPECT_EQ(error.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(scenario, ScenarioHostileLine, ::testing::ValuesIn(hostile_cases), RowName());

// ---------------------------------------------------------------------------
// Clicks, element numbers, reload.

int count_of(const std::string& text, const std::string& what)
{
    int count = 0;
    // Moves on by one character and not by the length of the match, so overlapping matches count
    // as well: "aa" occurs twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// HOLD is the number of handler calls while the button stays down, honoured
// only by a repeating rectangle; any other is called once.
TEST_F(ScenarioTest, HoldIsTheNumberOfCallsOfARepeatingHandler)
{
    // The closing quote belongs to the search text, so a longer event number starting with the
    // same digits does not match.
    const std::string com1_fraction_up = "\"event\": \"0x10067\"";
    EXPECT_EQ(count_of(run("click NavCom1 110 56 3"), com1_fraction_up), 3) << "the fraction knob repeats";
    EXPECT_EQ(count_of(run("click NavCom1 110 56"), com1_fraction_up), 1);
    EXPECT_EQ(count_of(run("click NavCom1 65 66 5"), "\"event\""), 1) << "STBY does not repeat";
    // An empty trace and not just a missing event: a click that hits no rectangle must leave no
    // record of any kind.
    EXPECT_EQ(run("click NavCom1 150 85 5"), "") << "between rectangles nothing is called";
}

// The element numbers of the trace, in order.
std::vector<int> traced_elements(const std::string& trace)
{
    std::vector<int> numbers;
    const std::string key = "\"element\": ";
    for (auto at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1))
        numbers.push_back(std::stoi(trace.substr(at + key.size())));
    return numbers;
}

// An element's number is its place in the chain, counted from 1 at the root;
// static images count but are never traced (they have no callback), so every
// icon and string appears once a draw, in chain order.
TEST_F(ScenarioTest, ElementNumbersCountTheWholeChainStaticImagesIncluded)
{
    // Runs before the gauges are drawn one by one; run() takes this trace away, so each comparison
    // below sees the trace of one draw.
    run("set 773 1\ncycle\n");
    for (const GaugeInstance& gauge : runner_->panel().gauges()) {
        SCOPED_TRACE(gauge.name);
        std::vector<int> with_callbacks;
        int number = 0;
        for (const ElementInstance& element : gauge.elements) {
            // Counts before the kind is checked, so a static image uses up its number. A chain of
            // image, icon, image, string gives the expected list {2, 4}.
            ++number;
            if (element.record->kind != ElementKind::static_image)
                with_callbacks.push_back(number);
        }
        // The root being a static image means the number 1 must be absent from each trace.
        ASSERT_EQ(gauge.elements.front().record->kind, ElementKind::static_image) << "the root is the background";
        EXPECT_EQ(traced_elements(run("draw " + gauge.name)), with_callbacks);
    }
}

// reload: the module unloaded and loaded afresh, and every token back to 0,
// so what follows draws as on the first load.
TEST_F(ScenarioTest, ReloadStartsTheModuleAndEveryTokenAtZero)
{
    // The baseline: the trace of a module that has run nothing else, against which the trace after
    // the reload is compared.
    const std::string first_load = run("set 773 1\ncycle\n");
    const std::string adf_off = run("word 16 0x0350\ndraw ADF\n");
    const std::string adf_on = run("click ADF 215 50\ndraw ADF\n");
    // Shows that the click really changed what the module draws. If both traces were equal, the
    // match after the reload could not tell a fresh module from a kept one.
    ASSERT_NE(adf_on, adf_off) << "the ADF switched on draws otherwise";
    run("reload");
    // Compared as bits, so a token left at minus zero would fail as well.
    EXPECT_EQ(raw(16), 0u);
    EXPECT_EQ(raw(773), 0u);
    EXPECT_EQ(run("set 773 1\ncycle\n"), first_load);
}

// The simulator model survives a reload: it stays on and its clock goes on
// counting from the token, which the reload set back to 0.
TEST_F(ScenarioTest, ReloadKeepsTheModelOn)
{
    run("model on\ncycle 3\n");
    // Token 1 goes up by 1 with each cycle while the model is on, so three cycles from 0 give 3.
    EXPECT_EQ(runner_->panel().tokens().value(1), 3.0);
    run("reload\ncycle\n");
    // One cycle after the reload gives 1. A token that kept its value would show 4, and a model
    // that was switched off would leave 0.
    EXPECT_EQ(runner_->panel().tokens().value(1), 1.0);
    run("model off\ncycle\n");
    EXPECT_EQ(runner_->panel().tokens().value(1), 1.0) << "no clock without the model";
}

}  // namespace
}  // namespace vindrel::host

namespace vindrel::host {
namespace {

// ---------------------------------------------------------------------------
// panel: the instances a panel file places, and addressing them.

// What the reader was asked, and the names it gives back.
struct PanelAsked {
    std::string file;
    // Receives -1 when the command names no window. The default of 0 differs from that, so a -1
    // seen by a test was passed by the runner.
    int window = 0;
    std::vector<std::string> gauges;
};

class ScenarioPanelTest : public ScenarioTest {
protected:
    void SetUp() override
    {
        // Has to come first, since the base SetUp creates the runner that the reader is attached
        // to.
        ScenarioTest::SetUp();
        runner_->read_panels_with([this](const std::string& file, int window, const std::vector<std::string>& gauges,
                                         std::vector<std::string>& placed, std::string& error) {
            // Noted before the file name is looked at, so a refused request is recorded too.
            asked_ = {file, window, gauges};
            // This one name plays the failing reader. It returns false with its own message, which
            // the runner must pass on unchanged as the reason.
            if (file == "broken.cfg") {
                error = "broken.cfg:3: no such gauge";
                return false;
            }
            placed = placed_;
            return true;
        });
    }

    // The repeated gauge has another one between its two places, so the numbering must count per
    // name: by position the second NavCom1 would be 3, not 2.
    std::vector<std::string> placed_ = {"NavCom1", "OAT", "NavCom1"};
    PanelAsked asked_;
};

TEST_F(ScenarioPanelTest, BuildsAnInstancePerPlacementNumberingOnlyRepeatedGauges)
{
    run("panel stack.cfg 3");
    EXPECT_EQ(asked_.file, "stack.cfg");
    EXPECT_EQ(asked_.window, 3);
    // The reader is offered the names of all eight gauges, although the panel it describes places
    // just two of them.
    EXPECT_EQ(asked_.gauges,
              (std::vector<std::string>{"Audio", "AP", "ADF", "DME", "NavCom1", "NavCom2", "OAT", "XPNR"}));
    std::vector<std::pair<std::string, int>> built;
    for (const GaugeInstance& gauge : runner_->panel().gauges())
        built.emplace_back(gauge.name, gauge.instance);
    // Instance 0 marks a gauge placed once; a repeated one counts from 1, in the order of the
    // placements.
    EXPECT_EQ(built, (std::vector<std::pair<std::string, int>>{{"NavCom1", 1}, {"OAT", 0}, {"NavCom1", 2}}));
    run("panel stack.cfg");
    EXPECT_EQ(asked_.window, -1) << "no window: every window";
    run("panel stack.cfg 06");
    EXPECT_EQ(asked_.window, 6) << "Window06's number, as the file writes it";
}

// NAME@N draws that instance alone, NAME every instance of it; a gauge
// placed once is traced as it always was, without an instance.
TEST_F(ScenarioPanelTest, TracesNameTheInstanceOfARepeatedGaugeOnly)
{
    // The panel command comes before the rest, as it decides which instances exist to be updated.
    run("panel stack.cfg\nset 773 1\nupdate\n");
    const std::string second = run("draw NavCom1@2");
    // The search text holds gauge and instance side by side, so it checks the order of the fields
    // in the trace as well as their values. Each NavCom1 draw traces 8 elements.
    EXPECT_EQ(count_of(second, "\"gauge\": \"NavCom1\", \"instance\": 2, "), 8) << second;
    EXPECT_EQ(count_of(second, "\"instance\": 1"), 0);
    const std::string both = run("draw NavCom1");
    EXPECT_EQ(count_of(both, "\"instance\": 1, "), 8);
    EXPECT_EQ(count_of(both, "\"instance\": 2, "), 8);
    const std::string oat = run("draw OAT");
    // Here "element" must follow directly after the gauge's name, leaving no room for an instance
    // field, not even one of 0.
    EXPECT_EQ(count_of(oat, "\"gauge\": \"OAT\", \"element\""), 6) << oat;
    EXPECT_EQ(count_of(oat, "instance"), 0);
}

struct PanelBadCase {
    const char* name;
    const char* line;
    const char* reason;
};

// ADF is a gauge of the module, so its reason differs from the plain one that Radar gets in
// bad_cases. NavCom1@3 is one past the two placements.
const PanelBadCase panel_bad_cases[] = {
    {"a gauge the panel does not place", "click ADF 215 50", "unknown gauge \"ADF\" (the panel does not place it)"},
    {"an instance past the placements", "click NavCom1@3 20 80",
     "unknown gauge \"NavCom1@3\" (NavCom1 is placed 2 times)"},
    {"the reader's own error", "panel broken.cfg", "broken.cfg:3: no such gauge"},
};

TEST_F(ScenarioPanelTest, RefusesWhatThePanelDoesNotPlace)
{
    for (const PanelBadCase& c : panel_bad_cases) {
        SCOPED_TRACE(c.name);
        // These rows share one runner, unlike the parameterized tests, so the placements are built
        // again before each bad line.
        run("panel stack.cfg");
        ScenarioError error;
        // The line is passed without a newline at its end; a last line must be handled all the
        // same.
        EXPECT_FALSE(runner_->run_text(c.line, error));
        EXPECT_EQ(error.reason, c.reason);
    }
}

TEST_F(ScenarioPanelTest, AReloadKeepsThePlacements)
{
    run("panel stack.cfg\nreload\n");
    // Stops the test on a wrong size, because the next line reads index 2. Three gauges and not
    // the module's eight show that the placements were applied again to the newly loaded panel.
    ASSERT_EQ(runner_->panel().gauges().size(), 3u);
    EXPECT_EQ(runner_->panel().gauges()[2].instance, 2);
}

}  // namespace
}  // namespace vindrel::host
