#include "host/run/scenario.h"

#include <charconv>
#include <limits>
#include <vector>

#include "host/run/trace_json.h"

namespace vindrel::host {

namespace {

// Holding longer than this is surely a typo, and would stall the host.
constexpr long long max_hold_calls = 100000;
constexpr long long max_cycles = 100000000;

std::vector<std::string_view> split_words(std::string_view line)
{
    const auto comment = line.find('#');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool parse_integer(std::string_view text, long long low, long long high, long long& out)
{
    int base = 10;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
        return false;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size() || magnitude > (1ull << 40))
        return false;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < low || value > high)
        return false;
    out = value;
    return true;
}

bool parse_double(std::string_view text, double& out)
{
    if (text == "nan") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "inf" || text == "+inf") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == "-inf") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // One sign at most: "+-1" is not a number.
    if (digits.empty() || (digits.size() < text.size() && digits.front() == '-'))
        return false;
    // Plain decimals only; nan and the infinities are the words above.
    for (const char c : digits) {
        const bool decimal = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
        if (!decimal)
            return false;
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), out, std::chars_format::general);
    // Out-of-range decimals are refused rather than silently turned into infinities.
    return error == std::errc() && end == digits.data() + digits.size();
}

std::string quoted(std::string_view word)
{
    // Appended piece by piece: mingw's g++ 12 misreads the inlined
    // operator+ of a literal and a string as an overlapping copy.
    std::string text;
    text.reserve(word.size() + 2);
    text += '"';
    text += word;
    text += '"';
    return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner(std::unique_ptr<Panel> panel, PanelLoader reload, std::ostream& trace)
    : panel_(std::move(panel)), reload_(std::move(reload)), trace_(trace)
{
}

void ScenarioRunner::flush_trace()
{
    const std::vector<TraceEntry> entries = panel_->take_trace();
    for (const TraceEntry& entry : entries)
        trace_ << to_json_line(entry) << '\n';
    if (model_ != nullptr) {
        PanelTokens tokens(*panel_);
        SimModel::apply_trace(entries, tokens);
    }
}

void ScenarioRunner::note_breaches()
{
    if (panel_ == nullptr)
        return;
    const ContractBreaches& now = panel_->breaches();
    for (const BreachKind& kind : breach_kinds) {
        const int more = now.*kind.count - noted_.*kind.count;
        if (more > 0)
            breaches_.push_back({line_, kind.description, more});
    }
    noted_ = now;
}

bool ScenarioRunner::run_line(std::string_view line, std::string& reason)
{
    const bool ran = run_command(line, reason);
    note_breaches();
    return ran;
}

bool ScenarioRunner::run_command(std::string_view line, std::string& reason)
{
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty())
        return true;
    const std::string_view command = words[0];
    const std::size_t arguments = words.size() - 1;
    if (panel_ == nullptr) {
        reason = "no module is loaded";
        return false;
    }

    auto gauges_named = [&](std::vector<GaugeInstance*>& gauges) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            GaugeInstance* gauge = panel_->find_gauge(std::string(words[i]));
            if (gauge == nullptr) {
                reason = "unknown gauge " + quoted(words[i]);
                return false;
            }
            gauges.push_back(gauge);
        }
        if (gauges.empty()) {
            for (const GaugeInstance& gauge : panel_->gauges())
                gauges.push_back(const_cast<GaugeInstance*>(&gauge));
        }
        return true;
    };

    long long token = 0;
    if (command == "set" || command == "word") {
        if (arguments != 2) {
            reason = std::string(command) + " takes TOKEN VALUE";
            return false;
        }
        if (!parse_integer(words[1], 0, std::numeric_limits<std::uint32_t>::max(), token)) {
            reason = "bad token " + quoted(words[1]);
            return false;
        }
        if (command == "set") {
            double value = 0;
            if (!parse_double(words[2], value)) {
                reason = "bad value " + quoted(words[2]);
                return false;
            }
            panel_->set_value(static_cast<std::uint32_t>(token), value);
        } else {
            long long word = 0;
            if (!parse_integer(words[2], std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::uint32_t>::max(), word)) {
                reason = "bad word " + quoted(words[2]);
                return false;
            }
            // A negative word is stored as its 32-bit two's complement.
            panel_->set_word(static_cast<std::uint32_t>(token), static_cast<std::uint32_t>(word & 0xFFFFFFFF));
        }
    } else if (command == "click") {
        if (arguments < 3 || arguments > 4) {
            reason = "click takes GAUGE X Y [HOLD]";
            return false;
        }
        GaugeInstance* gauge = panel_->find_gauge(std::string(words[1]));
        if (gauge == nullptr) {
            reason = "unknown gauge " + quoted(words[1]);
            return false;
        }
        long long x = 0, y = 0, hold = 1;
        constexpr long long low = std::numeric_limits<std::int32_t>::min();
        constexpr long long high = std::numeric_limits<std::int32_t>::max();
        if (!parse_integer(words[2], low, high, x) || !parse_integer(words[3], low, high, y)) {
            reason = "bad point " + quoted(words[2]) + " " + quoted(words[3]);
            return false;
        }
        if (arguments == 4 && !parse_integer(words[4], 1, max_hold_calls, hold)) {
            reason = "bad hold " + quoted(words[4]) + " (1 to " + std::to_string(max_hold_calls) + ")";
            return false;
        }
        panel_->click(*gauge, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<int>(hold));
    } else if (command == "update" || command == "draw") {
        std::vector<GaugeInstance*> gauges;
        if (!gauges_named(gauges))
            return false;
        for (GaugeInstance* gauge : gauges) {
            if (command == "update")
                panel_->update(*gauge);
            else
                panel_->draw(*gauge);
        }
    } else if (command == "cycle") {
        long long count = 1;
        if (arguments > 1) {
            reason = "cycle takes [N]";
            return false;
        }
        if (arguments == 1 && !parse_integer(words[1], 0, max_cycles, count)) {
            reason = "bad count " + quoted(words[1]);
            return false;
        }
        for (long long i = 0; i < count; ++i) {
            if (model_ != nullptr) {
                PanelTokens tokens(*panel_);
                model_->step(tokens);
            }
            panel_->cycle();
            flush_trace();
        }
    } else if (command == "reload") {
        if (arguments != 0) {
            reason = "reload takes no arguments";
            return false;
        }
        if (!reload_) {
            reason = "this run cannot reload the module";
            return false;
        }
        flush_trace();
        note_breaches();
        panel_.reset();
        noted_ = {};
        std::string error;
        panel_ = reload_(error);
        if (panel_ == nullptr) {
            reason = error;
            return false;
        }
    } else if (command == "model") {
        if (arguments != 1 || (words[1] != "on" && words[1] != "off")) {
            reason = "model takes on or off";
            return false;
        }
        if (words[1] == "off")
            model_.reset();
        else if (model_ == nullptr)
            model_ = std::make_unique<SimModel>();
    } else {
        reason = "unknown command " + quoted(command);
        return false;
    }
    flush_trace();
    return true;
}

bool ScenarioRunner::run_text(std::string_view text, ScenarioError& error)
{
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line_ = ++number;
        std::string reason;
        if (!run_line(line, reason)) {
            error = {number, reason};
            line_ = 0;
            return false;
        }
    }
    line_ = 0;
    return true;
}

}  // namespace vindrel::host
