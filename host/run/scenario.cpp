#include "host/run/scenario.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "host/parse/numbers.h"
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

std::optional<long long> parse_scenario_integer(std::string_view text, long long low, long long high)
{
    return parse_integer(text, low, high, IntegerDigits::decimal_or_hex);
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

// "model takes on or off", "reload takes no arguments": from the row's usage.
std::string usage_error(const ScenarioCommand& command)
{
    std::string text = command.name;
    text += " takes ";
    if (*command.arguments == '\0') {
        text += "no arguments";
        return text;
    }
    for (const char* c = command.arguments; *c != '\0'; ++c) {
        if (*c == '|')
            text += " or ";
        else
            text += *c;
    }
    return text;
}

}  // namespace

struct ScenarioRunner::Row {
    ScenarioCommand command;
    bool (ScenarioRunner::*handler)(Arguments args, std::string& reason);
};

// The scenario language, one row a command; run_command checks every row's
// argument count before its handler runs.
const ScenarioRunner::Row ScenarioRunner::commands_[] = {
    //  name      arguments           min max        handler
    {{"set", "TOKEN VALUE", 2, 2}, &ScenarioRunner::set_value},
    {{"word", "TOKEN VALUE", 2, 2}, &ScenarioRunner::set_word},
    {{"click", "GAUGE X Y [HOLD]", 3, 4}, &ScenarioRunner::click},
    {{"update", "[GAUGE ...]", 0, any_count}, &ScenarioRunner::update},
    {{"draw", "[GAUGE ...]", 0, any_count}, &ScenarioRunner::draw},
    {{"cycle", "[N]", 0, 1}, &ScenarioRunner::cycle},
    {{"reload", "", 0, 0}, &ScenarioRunner::reload},
    {{"model", "on|off", 1, 1}, &ScenarioRunner::switch_model},
    {{"panel", "FILE [WINDOW]", 1, 2}, &ScenarioRunner::place_panel},
};

// A window number as panel.cfg's WindowNN writes it.
constexpr long long max_window_number = 99;
// NAME@N: the Nth instance of a gauge placed more than once.
constexpr char instance_mark = '@';
constexpr long long max_instance = 1000000;

bool read_scenario_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return true;
}

std::vector<ScenarioCommand> scenario_commands()
{
    std::vector<ScenarioCommand> commands;
    for (const ScenarioRunner::Row& row : ScenarioRunner::commands_)
        commands.push_back(row.command);
    return commands;
}

std::string command_form(const ScenarioCommand& command)
{
    std::string form = command.name;
    if (*command.arguments != '\0') {
        form += ' ';
        form += command.arguments;
    }
    return form;
}

ScenarioRunner::ScenarioRunner(std::unique_ptr<Panel> panel, PanelLoader reload, std::ostream& trace)
    : panel_(std::move(panel)), reload_(std::move(reload)), trace_(trace)
{
    flush_trace();
    note_breaches();
}

void ScenarioRunner::finish()
{
    if (panel_ == nullptr)
        return;
    line_ = 0;
    panel_->unload();
    flush_trace();
    note_breaches();
    panel_.reset();
}

void ScenarioRunner::flush_trace()
{
    if (panel_ == nullptr)
        return;
    const std::vector<TraceEntry> entries = panel_->take_trace();
    for (const TraceEntry& entry : entries)
        trace_ << to_json_line(entry) << '\n';
    if (model_ != nullptr)
        SimModel::apply_trace(entries, panel_->tokens());
}

void ScenarioRunner::note_breaches()
{
    if (panel_ == nullptr)
        return;
    const ContractBreaches& now = panel_->breaches();
    for (std::size_t slot = 0; slot < breach_slots; ++slot) {
        const int more = now.counts[slot] - noted_.counts[slot];
        if (more > 0)
            breaches_.push_back({line_, breach_message(slot), more});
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
    if (panel_ == nullptr) {
        reason = "no module is loaded";
        return false;
    }
    const Arguments args = Arguments(words).subspan(1);
    for (const Row& row : commands_) {
        if (words[0] != row.command.name)
            continue;
        const auto count = static_cast<int>(args.size());
        if (count < row.command.min_arguments ||
            (row.command.max_arguments != any_count && count > row.command.max_arguments)) {
            reason = usage_error(row.command);
            return false;
        }
        if (!(this->*row.handler)(args, reason))
            return false;
        flush_trace();
        return true;
    }
    reason = "unknown command " + quoted(words[0]);
    return false;
}

GaugeInstance* ScenarioRunner::addressed(std::string_view word, std::string& reason)
{
    const std::size_t mark = word.find(instance_mark);
    const std::string name(word.substr(0, mark));
    GaugeInstance* gauge = nullptr;
    if (mark == std::string_view::npos) {
        gauge = panel_->find_gauge(name);
    } else if (const auto n = parse_integer(word.substr(mark + 1), 1, max_instance, IntegerDigits::decimal)) {
        gauge = panel_->find_gauge(name, static_cast<int>(*n));
    }
    if (gauge != nullptr)
        return gauge;
    int instances = 0;
    for (const GaugeInstance& placed : panel_->gauges())
        instances += placed.name == name;
    reason = "unknown gauge " + quoted(word);
    if (instances > 0) {
        reason += " (" + name + " is placed " + std::to_string(instances) + (instances == 1 ? " time)" : " times)");
        return nullptr;
    }
    for (const GaugeHeader* const* header = panel_->module().linkage().gauges; *header != nullptr; ++header) {
        if (name == (*header)->name)
            reason += " (the panel does not place it)";
    }
    return nullptr;
}

bool ScenarioRunner::gauges_named(Arguments names, std::vector<GaugeInstance*>& gauges, std::string& reason)
{
    for (const std::string_view name : names) {
        GaugeInstance* gauge = addressed(name, reason);
        if (gauge == nullptr)
            return false;
        if (name.find(instance_mark) != std::string_view::npos || gauge->instance == 0) {
            gauges.push_back(gauge);
            continue;
        }
        for (GaugeInstance& instance : panel_->gauges()) {
            if (instance.name == gauge->name)
                gauges.push_back(&instance);
        }
    }
    if (gauges.empty()) {
        for (GaugeInstance& gauge : panel_->gauges())
            gauges.push_back(&gauge);
    }
    return true;
}

bool ScenarioRunner::set_value(Arguments args, std::string& reason)
{
    const auto token = parse_scenario_integer(args[0], 0, std::numeric_limits<std::uint32_t>::max());
    if (!token) {
        reason = "bad token " + quoted(args[0]);
        return false;
    }
    double value = 0;
    if (!parse_double(args[1], value)) {
        reason = "bad value " + quoted(args[1]);
        return false;
    }
    panel_->tokens().set_value(static_cast<std::uint32_t>(*token), value);
    return true;
}

bool ScenarioRunner::set_word(Arguments args, std::string& reason)
{
    const auto token = parse_scenario_integer(args[0], 0, std::numeric_limits<std::uint32_t>::max());
    if (!token) {
        reason = "bad token " + quoted(args[0]);
        return false;
    }
    const auto word = parse_scenario_integer(args[1], std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::uint32_t>::max());
    if (!word) {
        reason = "bad word " + quoted(args[1]);
        return false;
    }
    // A negative word is stored as its 32-bit two's complement.
    panel_->tokens().set_word(static_cast<std::uint32_t>(*token), static_cast<std::uint32_t>(*word & 0xFFFFFFFF));
    return true;
}

bool ScenarioRunner::click(Arguments args, std::string& reason)
{
    GaugeInstance* gauge = addressed(args[0], reason);
    if (gauge == nullptr)
        return false;
    constexpr long long low = std::numeric_limits<std::int32_t>::min();
    constexpr long long high = std::numeric_limits<std::int32_t>::max();
    const auto x = parse_scenario_integer(args[1], low, high);
    const auto y = parse_scenario_integer(args[2], low, high);
    if (!x || !y) {
        reason = "bad point " + quoted(args[1]) + " " + quoted(args[2]);
        return false;
    }
    long long hold = 1;
    if (args.size() == 4) {
        const auto held = parse_scenario_integer(args[3], 1, max_hold_calls);
        if (!held) {
            reason = "bad hold " + quoted(args[3]) + " (1 to " + std::to_string(max_hold_calls) + ")";
            return false;
        }
        hold = *held;
    }
    panel_->click(*gauge, static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y), static_cast<int>(hold));
    return true;
}

bool ScenarioRunner::update(Arguments args, std::string& reason)
{
    std::vector<GaugeInstance*> gauges;
    if (!gauges_named(args, gauges, reason))
        return false;
    for (GaugeInstance* gauge : gauges)
        panel_->update(*gauge);
    return true;
}

bool ScenarioRunner::draw(Arguments args, std::string& reason)
{
    std::vector<GaugeInstance*> gauges;
    if (!gauges_named(args, gauges, reason))
        return false;
    for (GaugeInstance* gauge : gauges)
        panel_->draw(*gauge);
    return true;
}

bool ScenarioRunner::cycle(Arguments args, std::string& reason)
{
    long long count = 1;
    if (!args.empty()) {
        const auto n = parse_scenario_integer(args[0], 0, max_cycles);
        if (!n) {
            reason = "bad count " + quoted(args[0]);
            return false;
        }
        count = *n;
    }
    for (long long i = 0; i < count; ++i) {
        if (model_ != nullptr)
            model_->step(panel_->tokens());
        panel_->cycle();
        flush_trace();
    }
    return true;
}

bool ScenarioRunner::reload(Arguments, std::string& reason)
{
    if (!reload_) {
        reason = "this run cannot reload the module";
        return false;
    }
    // Module deinit's trace and breaches belong to this line, before the new load's.
    panel_->unload();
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
    // A reload keeps the panel: the simulator loads the module again for the same placements.
    if (placed_by_panel_ && !panel_->place(placed_, reason))
        return false;
    return true;
}

bool ScenarioRunner::place_panel(Arguments args, std::string& reason)
{
    long long window = -1;
    if (args.size() == 2) {
        const auto number = parse_integer(args[1], 0, max_window_number, IntegerDigits::decimal);
        if (!number) {
            reason = "bad window " + quoted(args[1]) + " (0 to " + std::to_string(max_window_number) + ")";
            return false;
        }
        window = *number;
    }
    if (!read_panel_) {
        reason = "this run cannot read panel files";
        return false;
    }
    std::vector<std::string> names;
    for (const GaugeHeader* const* header = panel_->module().linkage().gauges; *header != nullptr; ++header)
        names.emplace_back((*header)->name);
    std::vector<std::string> placed;
    if (!read_panel_(std::string(args[0]), static_cast<int>(window), names, placed, reason))
        return false;
    return place(std::move(placed), reason);
}

bool ScenarioRunner::place(std::vector<std::string> names, std::string& reason)
{
    if (panel_ == nullptr) {
        reason = "no module is loaded";
        return false;
    }
    if (!panel_->place(names, reason))
        return false;
    placed_ = std::move(names);
    placed_by_panel_ = true;
    return true;
}

bool ScenarioRunner::switch_model(Arguments args, std::string& reason)
{
    if (args[0] == "off") {
        model_.reset();
    } else if (args[0] == "on") {
        if (model_ == nullptr)
            model_ = std::make_unique<SimModel>();
    } else {
        for (const Row& row : commands_) {
            if (row.handler == &ScenarioRunner::switch_model)
                reason = usage_error(row.command);
        }
        return false;
    }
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
