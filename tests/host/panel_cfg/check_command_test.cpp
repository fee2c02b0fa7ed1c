// `vindrel-host check` as a panel maker runs it: its exit status, what it
// prints on standard output and what on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/host/panel_cfg/fixture_problems.h"
#include "tests/host/panel_cfg/host_run.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::HostRun;
using vindrel::test::RowName;
using vindrel::test::run_host;

// Runs the built host as a child process through run_host and judges it by exit status and
// captured output alone. One suite turns a row of fixture_problems into the full stderr to expect,
// by putting the file's path before each line and adding a count. The other takes hand-written
// rows whose stdout lines may come in any order and whose stderr is matched by its beginning.
// last_line serves the first suite: it returns the listing's last line without its newline, which
// for a clean panel is the verdict.
std::string last_line(const std::string& text)
{
    // A final newline ends the last line instead of starting an empty one, so it is left out:
    // "a\nb\n" gives end 3 and the result "b".
    const std::size_t end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
    // The search starts one character before end, so that the final newline is passed over; at end
    // 0 the subtraction would wrap round to the largest size_t, hence the test.
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// ---------------------------------------------------------------------------
// Each fixture: stderr is every problem as FILE:LINE: and a count, or nothing.

class CheckCommandFixture : public ::testing::TestWithParam<vindrel::test::FixtureProblems> {};

TEST_P(CheckCommandFixture, PrintsEveryProblemAsFileAndLine)
{
    // Relative to the source tree, which is run_host's default folder. The host repeats the path
    // as it was given, so the same string heads every expected line.
    const std::string file = std::string("tests/host/panel_cfg/fixtures/") + GetParam().fixture;
    const HostRun run = run_host("check " + file);
    std::string expected;
    int errors = 0, warnings = 0;
    std::istringstream problems(GetParam().problems);
    for (std::string line; std::getline(problems, line);) {
        // The row's line already starts with its line number, so "6: error: ..." becomes "FILE:6:
        // error: ...".
        expected += file + ":" + line + "\n";
        (line.find(": error: ") != std::string::npos ? errors : warnings) += 1;
    }
    // A clean panel leaves stderr empty and puts its verdict on stdout; with problems the count
    // goes to stderr, after the last of them.
    if (expected.empty()) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(last_line(run.out), file + ": clean");
    } else {
        // Only a count of 1 is singular: windows.cfg, with eight errors and one warning, must end
        // in "8 errors, 1 warning".
        expected += file + ": " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                    std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected);
    }
    // The listing names the module judged against, and every window.
    EXPECT_EQ(run.out.rfind(file + ", judged against the gauges of Vindrel (", 0), 0u) << run.out;
}

// The same rows drive FixtureCheck in check_test.cpp, so the command and the check beneath it are
// held to one wording.
INSTANTIATE_TEST_SUITE_P(check_command, CheckCommandFixture, ::testing::ValuesIn(vindrel::test::fixture_problems),
                         RowName());

// ---------------------------------------------------------------------------
// What a panel maker reads, and the exit statuses

struct CommandCase {
    const char* name;
    // Pasted unquoted into a shell command by run_host, so a space separates words.
    std::string arguments;
    std::string folder;  // empty: the source tree
    // In the rows below, 0 is a clean panel, 1 a panel with problems, 2 a panel or module that
    // could not be opened, and 64 a wrong command line.
    int status;
    // An empty list asks for more, not less: stdout must then be empty.
    std::vector<std::string> out_lines;  // each must be a whole line of stdout
    // Empty means that stderr must be empty too.
    std::string err_start;               // stderr starts with this
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Must stay above command_cases, whose initializer reads it: objects of one source file are
// initialized in the order they are defined.
const std::string fixtures = VINDREL_FIXTURES;

// Scales are placed size over natural size, each side by itself: NavCom1 at 125x48 is 125 / 250 =
// 0.500 across but 48 / 95 = 0.505 down, because the height was rounded to a whole pixel.
const CommandCase command_cases[] = {
    {"the sample given to panel makers",
     "check docs/panel.cfg.sample",
     "",
     0,
     {"[Window00] \"Radio Stack\", line 16: 376x561 from size_mm; 8 gauges", "docs/panel.cfg.sample: clean"},
     ""},
    {"two windows, one gauge in both",
     "check tests/host/panel_cfg/fixtures/two_windows/panel.cfg",
     "",
     0,
     {"[Window00] \"Main Panel\", line 7: 200x64 from panel.bmp; 3 gauges",
      "  gauge00 Vindrel!NavCom1  line 12   at 4,4     natural 250x95   placed 125x48   scale 0.500 x 0.505",
      "  gauge02 Other!Clock      line 14   at 134,30  another file's gauge, not judged",
      "[Window01] \"Radio Stack\", line 16: 260x200 from size_mm; 2 gauges",
      "  gauge01 Vindrel!ADF      line 22   at 5,105  natural 255x66   placed 170x44   scale 0.667 x 0.667",
      "[Vcockpit01], line 24, a virtual-cockpit texture; 1 gauge, places not judged",
      "NavCom1 is placed 2 times (lines 12 and 21): every placement shows the same state, and a press on one acts "
      "on all; scenarios name them NavCom1@1 to NavCom1@2, in this order"},
     ""},
    {"a path relative to panel.cfg's own folder",
     "check panel.cfg",
     fixtures + "/two_windows",
     0,
     {"[Window00] \"Main Panel\", line 7: 200x64 from panel.bmp; 3 gauges", "panel.cfg: clean"},
     ""},
    {"titles in Windows-1252 print as UTF-8",
     "check tests/host/panel_cfg/fixtures/messy.cfg",
     "",
     0,
     {"[window00] \"Bordinstrumente f\xC3\xBCr Sch\xC3\xBCler\", line 10: 300x120 from size_mm; 2 gauges",
      "[Window01] \"Radio Stack \xE2\x80\x93 Copilot\", line 17: 260 wide, height not given, from size_mm; 1 gauge"},
     ""},
    {"a window never opened is listed as such",
     "check tests/host/panel_cfg/fixtures/windows.cfg",
     "",
     1,
     {"[Window09], line 26, never opened: 100x100 from size_mm; 0 gauges",
      "[Window02] \"Throttle\", line 19: no design size; 1 gauge"},
     "tests/host/panel_cfg/fixtures/windows.cfg:6: error: "},
    {"a missing file",
     "check no/such/panel.cfg",
     "",
     2,
     {},
     "vindrel-host: cannot open no/such/panel.cfg: No such file or directory\n"},
    {"a folder", "check docs", "", 2, {}, "vindrel-host: docs is a folder, not a panel.cfg\n"},
    {"a module that cannot load",
     "--module docs/sample.scn check docs/panel.cfg.sample",
     "",
     2,
     {},
     "vindrel-host: cannot load module docs/sample.scn: "},
    {"no file named", "check", "", 64, {}, "usage: vindrel-host"},
    {"two files named", "check docs/panel.cfg.sample docs/panel.cfg.sample", "", 64, {}, "usage: vindrel-host"},
};

class CheckCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CheckCommand, ExitsAndPrintsAsAPanelMakerSeesIt)
{
    const CommandCase& c = GetParam();
    const HostRun run = run_host(c.arguments, c.folder.empty() ? VINDREL_SOURCE_DIR : c.folder);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::istringstream out(run.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    // Whole lines are compared, so a changed column or an added ending fails, but neither the
    // order nor further lines of the listing matter.
    for (const std::string& wanted : c.out_lines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted << "\nnot in:\n" << run.out;
    if (c.out_lines.empty()) {
        EXPECT_EQ(run.out, "") << "nothing was checked, so nothing is listed";
    }
    // substr stops at the end of a shorter text, so a stderr that is cut off compares unequal
    // instead of throwing. An empty start matches anything, which is why the next check is needed.
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start) << run.err;
    if (c.err_start.empty()) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(check_command, CheckCommand, ::testing::ValuesIn(command_cases), RowName());

}  // namespace
}  // namespace vindrel::host::panel_cfg
