// The panel.cfg reader and check on any bytes: never a crash, every problem
// on a line of the text, the windows reached in rising number order before those
// never opened, every gauge line inside its section, and a listing that prints.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "host/panel_cfg/check.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

using namespace vindrel::host::panel_cfg;
using vindrel::fuzz::fail;
using vindrel::fuzz::line_count;

// Stands in for the module: the check only needs names and sizes.
const GaugeFile gauges{"Vindrel", "fuzz", {{"ADF", {255, 66}}, {"OAT", {91, 30}}, {"Blank", {0, 0}}}};

void check_lines(const Section& section, int lines)
{
    if (section.line < 1 || section.line > lines)
        fail("section [" + section.name + "] on line " + std::to_string(section.line));
    for (const GaugeLine& g : section.gauges)
        if (g.line <= section.line || g.line > lines)
            fail("gauge line " + std::to_string(g.line) + " outside its section");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = line_count(text);
    const PanelFile panel = read_panel_cfg(text);
    int last_reached = -1;
    bool past_reached = false;
    for (const Window& w : panel.windows) {
        check_lines(w, lines);
        if (w.reachable && (past_reached || w.number <= last_reached || w.title_line < 1))
            fail("window " + std::to_string(w.number) + " reached out of order");
        if (w.reachable)
            last_reached = w.number;
        past_reached = past_reached || !w.reachable;
    }
    for (const Vcockpit& v : panel.vcockpits)
        check_lines(v, lines);
    // No folder: every background is missing, and nothing is read from disk.
    const CheckReport report = check_panel(panel, gauges, "/nonexistent-folder");
    for (const Problem& p : report.problems)
        if (p.line < 0 || p.line > lines || p.message.empty())
            fail("problem on line " + std::to_string(p.line) + ": " + p.message);
    for (std::size_t i = 1; i < report.problems.size(); ++i)
        if (report.problems[i].line < report.problems[i - 1].line)
            fail("problems out of line order");
    std::ostringstream out, err;
    print_check(report, gauges, "fuzz.cfg", out, err);
    if (report.problems.empty() != err.str().empty())
        fail("problems and what is printed disagree");
    return 0;
}
