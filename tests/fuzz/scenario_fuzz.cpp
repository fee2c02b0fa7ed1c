// The scenario reader on any text: it runs what it can and stops at the first
// bad line with that line's number and a reason, never crashing; the module
// behind it keeps its flags boolean and the host's contract unbroken.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include "gauges/gauges.h"
#include "host/run/scenario.h"
#include "module/exports.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

using namespace vindrel;
using namespace vindrel::host;
using vindrel::fuzz::fail;
using vindrel::fuzz::line_count;

// Cycle counts (up to 10^8) and holds (up to 10^5) that the reader accepts are
// work, not findings: inputs asking for more than these in all are skipped.
constexpr long long max_cycles_in_all = 2000;
constexpr long long max_hold_calls_in_all = 20000;

std::vector<std::string_view> words_of(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A number word as the reader takes it, or 0; the exact value matters only
// for sums against the limits above.
long long count_of(std::string_view word)
{
    const std::string text(word.substr(0, 12));
    return std::llabs(std::strtoll(text.c_str(), nullptr, 0));
}

bool asks_for_long_work(std::string_view text)
{
    long long cycles = 0, holds = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> words = words_of(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (words.size() == 2 && words[0] == "cycle")
            cycles += count_of(words[1]);
        else if (words.size() == 5 && words[0] == "click")
            holds += count_of(words[4]);
        if (cycles > max_cycles_in_all || holds > max_hold_calls_in_all)
            return true;
    }
    return false;
}

const std::int32_t* const boolean_flags[] = {
    &ap_on,    &adf_on, &dme_on,        &navcom1_on,     &navcom2_on,      &xpndr_on,
    &audio_on, &oat_on, &dme_time_mode, &oat_fahrenheit, &xpndr_vfr_flash,
};

std::unique_ptr<Panel> linked_panel(std::string&)
{
    return std::make_unique<Panel>(LoadedModule::linked(Linkage, ImportTable));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (asks_for_long_work(text))
        return 0;
    std::ostringstream trace;
    std::string unused;
    ScenarioRunner runner(linked_panel(unused), linked_panel, trace);
    ScenarioError error;
    const bool ok = runner.run_text(text, error);
    if (!ok && (error.line < 1 || error.line > line_count(text) || error.reason.empty()))
        fail("bad line reported as line " + std::to_string(error.line) + " of " + std::to_string(line_count(text)) +
             ", reason \"" + error.reason + "\"");
    if (ok && error.line != 0)
        fail("a good text reported an error");
    for (const std::int32_t* flag : boolean_flags) {
        if (*flag != 0 && *flag != 1)
            fail("a flag holds " + std::to_string(*flag));
    }
    for (std::size_t slot = 0; slot < breach_slots; ++slot) {
        if (runner.panel().breaches().counts[slot] != 0)
            fail("the host's contract was broken: " + breach_message(slot));
    }
    // Every trace line is a complete JSON object.
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line.front() != '{' || line.back() != '}')
            fail("trace line \"" + line + "\"");
    }
    return 0;
}
