/*
 * Runs scenario text against a loaded panel and writes the resulting trace as JSON lines. run_text
 * cuts the text into lines; run_line passes each to run_command, which finds the command's row,
 * checks the argument count, calls the handler and flushes the trace, and then run_line records
 * new contract breaches under the current line number. Handlers read their arguments through the
 * arguments table, which also words the refusals. The panel, the optional model and the last
 * placement live on between lines; reload replaces the panel, and finish unloads it at the end.
 */
#include "host/run/scenario.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "host/parse/files.h"
#include "host/parse/numbers.h"
#include "host/parse/platform_text.h"
#include "host/parse/terminal_text.h"
#include "host/run/trace_json.h"

namespace vindrel::host {

namespace {

// Holding longer than this is surely a typo, and would stall the host.
constexpr long long max_hold_calls = 100000;
constexpr long long max_cycles = 100000000;
// A window number as panel.cfg's WindowNN writes it.
constexpr long long max_window_number = 99;
// NAME@N: the Nth instance of a gauge placed more than once.
constexpr char instance_mark = '@';
// Small enough for the int that addressed casts the instance number to.
constexpr long long max_instance = 1000000;
// Fills low and high for forms that are not whole numbers; refusal prints no range for those.
constexpr long long no_range = 0;

// The words are views into the caller's line, so they must not outlive it.
std::vector<std::string_view> split_words(std::string_view line)
{
    // A '#' starts a comment even inside a word: "draw AP#2" is read as "draw AP".
    const auto comment = line.find('#');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // Counting '\r' as a blank lets lines that end in "\r\n" through, since run_text cuts only
        // at '\n'.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        // Blanks at the end of the line leave end equal to at, and no empty word is added.
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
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
    // Only '|' is reworded. Brackets stay as the usage has them, so click's error reads "click
    // takes GAUGE X Y [HOLD]".
    for (const char* c = command.arguments; *c != '\0'; ++c) {
        if (*c == '|')
            text += " or ";
        else
            text += *c;
    }
    return text;
}

// In the order of the enumeration, which indexes them.
constexpr ArgumentFormRow forms[] = {
    {ArgumentForm::decimal, "decimal", "decimal",
     "decimal digits, leading zeros allowed and still decimal (`010` is 10); a `-` before them only where the "
     "range reaches below 0 (there `-0` and `-00` are 0); nothing else: no `+`, point, exponent, space or hex"},
    {ArgumentForm::decimal_or_hex, "decimal or hex", "decimal or 0x hex",
     "a decimal as above, or `0x` or `0X` and hex digits of either case (`0x1a`, `0X1A`), never signed: "
     "a negative number is written in decimal (`-0x1` is refused)"},
    {ArgumentForm::double_value, "double", "nan, inf, +inf, -inf or a decimal within the double range",
     "`nan` (the quiet NaN, bytes 0x7FF8000000000000), `inf`, `+inf`, `-inf`, or a decimal: a sign at most "
     "(`+` or `-`), digits with at most one point and at least one digit (`.5`, `5.`, `007.5`), an optional "
     "exponent (`e` or `E`, a sign at most, digits); rounded to the nearest double, ties to even (`-0` and `-00` "
     "are -0.0, `1.7976931348623158e308` is the largest double, `3e-324` the smallest denormal). Refused: a "
     "decimal that rounds to an infinity (at or above 2^1024 - 2^970, about 1.79769313486231580793729e308, "
     "halfway past the largest double), one that rounds to 0 from digits not all 0 (at or below 2^-1075, about "
     "2.47032822920623272088e-324, half the smallest denormal: `1e-400`, while `0e-400` is 0), and every other "
     "spelling (`NaN`, `Infinity`, `0x10`, `+-1`, `1e`, `.`)"},
    {ArgumentForm::gauge_name, "gauge name", "gauge name",
     "a gauge's name exactly as its header writes it (`AP`, not `ap`), or after `panel` `NAME@N` (below)"},
    {ArgumentForm::file_path, "path", "path",
     "one word: a path without spaces, relative to the scenario file's folder"},
    {ArgumentForm::on_or_off, "on or off", "on or off", "`on` or `off`, in small letters"},
};

// A new argument needs its row at the same position in the table below. instance has to stay last,
// because in_enum_order works out the number of rows from it.
enum class Argument { token, value, word, gauge, x, y, hold, count, on_or_off, file, window, instance };

// Every argument, as the usages name them; NAME@N is a GAUGE's instance.
// In the order of the enumeration, which indexes them.
// clang-format off
constexpr ScenarioArgument arguments[] = {
    //  name       noun         form                          low                                    high
    {"TOKEN",     "token",     ArgumentForm::decimal_or_hex, 0,                                     std::numeric_limits<std::uint32_t>::max(), "a simulator variable's number"},
    {"VALUE",     "value",     ArgumentForm::double_value,   no_range,                              no_range,                                  "the token's 8 bytes, as an IEEE double"},
    {"WORD",      "word",      ArgumentForm::decimal_or_hex, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max(), "the token's first 4 bytes, a negative one as its two's complement; the other 4 are 0"},
    {"GAUGE",     "gauge",     ArgumentForm::gauge_name,     no_range,                              no_range,                                  "a gauge, or an instance of one"},
    {"X",         "x",         ArgumentForm::decimal_or_hex, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),  "a click's point, gauge-relative"},
    {"Y",         "y",         ArgumentForm::decimal_or_hex, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),  "a click's point, gauge-relative"},
    {"HOLD",      "hold",      ArgumentForm::decimal,        1,                                     max_hold_calls,                            "the handler calls while the button is held (1 when left out)"},
    {"N",         "count",     ArgumentForm::decimal,        0,                                     max_cycles,                                "how many cycles (1 when left out)"},
    {"on|off",    "switch",    ArgumentForm::on_or_off,      no_range,                              no_range,                                  "the model on or off"},
    {"FILE",      "file",      ArgumentForm::file_path,      no_range,                              no_range,                                  "a panel.cfg"},
    {"WINDOW",    "window",    ArgumentForm::decimal,        0,                                     max_window_number,                         "WindowNN's number (`06` is 6)"},
    {"NAME@N",    "instance",  ArgumentForm::decimal,        1,                                     max_instance,                              "after `panel`, instance N of a gauge placed more than once, counted in the panel's order"},
};
// clang-format on

constexpr bool in_enum_order()
{
    // Rows of forms carry their own enumeration value, so each position can be checked. Rows of
    // arguments carry none; for them the check compares the number of rows, and their order has to
    // be kept by hand.
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        if (static_cast<std::size_t>(forms[i].form) != i)
            return false;
    }
    return std::size(arguments) == static_cast<std::size_t>(Argument::instance) + 1;
}
static_assert(in_enum_order(), "forms and arguments are indexed by their enumerations");

const ScenarioArgument& row_of(Argument argument)
{
    return arguments[static_cast<std::size_t>(argument)];
}

// "bad hold "0" (1 to 100000, decimal)": the row's noun, range and form.
std::string refusal(const ScenarioArgument& row, std::string_view text)
{
    std::string reason = "bad ";
    reason += row.noun;
    reason += ' ';
    reason += quoted_text(text);
    reason += " (";
    // Only the whole-number forms have a range to show. For the others the hint alone describes
    // what is accepted.
    if (row.form == ArgumentForm::decimal || row.form == ArgumentForm::decimal_or_hex) {
        reason += std::to_string(row.low);
        reason += " to ";
        reason += std::to_string(row.high);
        reason += ", ";
    }
    reason += forms[static_cast<std::size_t>(row.form)].hint;
    reason += ')';
    return reason;
}

// A whole-number argument, read by its form's reader within its range.
std::optional<long long> whole_number(Argument argument, std::string_view text, std::string& reason)
{
    const ScenarioArgument& row = row_of(argument);
    // Meant for rows of the two whole-number forms: a row of another form would be read as decimal
    // with the range 0 to 0. On failure the result is empty and reason is filled; on success
    // reason is left alone.
    const IntegerDigits digits =
        row.form == ArgumentForm::decimal_or_hex ? IntegerDigits::decimal_or_hex : IntegerDigits::decimal;
    const auto number = parse_integer(text, row.low, row.high, digits);
    if (!number)
        reason = refusal(row, text);
    return number;
}

// Takes no row as a parameter because VALUE is the one argument of the double form.
std::optional<double> double_value(std::string_view text, std::string& reason)
{
    const auto value = parse_double(text);
    if (!value)
        reason = refusal(row_of(Argument::value), text);
    return value;
}

}  // namespace

std::vector<ArgumentFormRow> argument_forms()
{
    return {std::begin(forms), std::end(forms)};
}

std::vector<ScenarioArgument> scenario_arguments()
{
    return {std::begin(arguments), std::end(arguments)};
}

// Pairs a command's public description with the member function that runs it. scenario_commands
// hands out the descriptions alone, so the handlers stay inside the runner.
struct ScenarioRunner::Row {
    ScenarioCommand command;
    // args holds the words after the command's name, their count already within the row's limits,
    // so a handler may index up to its minimum without checking. It returns false with reason set
    // when it refuses.
    bool (ScenarioRunner::*handler)(Arguments args, std::string& reason);
};

// The scenario language, one row a command; run_command checks every row's
// argument count before its handler runs.
const ScenarioRunner::Row ScenarioRunner::commands_[] = {
    //  name      arguments           min max        handler
    {{"set", "TOKEN VALUE", 2, 2}, &ScenarioRunner::set_value},
    {{"word", "TOKEN WORD", 2, 2}, &ScenarioRunner::set_word},
    {{"click", "GAUGE X Y [HOLD]", 3, 4}, &ScenarioRunner::click},
    {{"update", "[GAUGE ...]", 0, any_count}, &ScenarioRunner::update},
    {{"draw", "[GAUGE ...]", 0, any_count}, &ScenarioRunner::draw},
    {{"cycle", "[N]", 0, 1}, &ScenarioRunner::cycle},
    {{"reload", "", 0, 0}, &ScenarioRunner::reload},
    {{"model", "on|off", 1, 1}, &ScenarioRunner::switch_model},
    {{"panel", "FILE [WINDOW]", 1, 2}, &ScenarioRunner::place_panel},
};

// Reads at most max_scenario_bytes. On failure error gets the reason and text keeps what it held
// before.
bool read_scenario_file(const std::string& path, std::string& text, std::string& error)
{
    FileError failed;
    const auto bytes = read_file_bytes(path_from_utf8(path), max_scenario_bytes, failed);
    if (!bytes) {
        error = failed.clause();
        return false;
    }
    text.assign(bytes->begin(), bytes->end());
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
    // A command without arguments is its bare name, with no space after it: "reload", but "cycle
    // [N]".
    if (*command.arguments != '\0') {
        form += ' ';
        form += command.arguments;
    }
    return form;
}

// The panel arrives already loaded, so what the load left in the trace and the breach counts is
// taken here, before the first command can add to it. A null panel is accepted; both calls then do
// nothing.
ScenarioRunner::ScenarioRunner(std::unique_ptr<Panel> panel, PanelLoader reload, std::ostream& trace)
    : panel_(std::move(panel)), reload_(std::move(reload)), trace_(trace)
{
    flush_trace();
    note_breaches();
}

// Ends the run, and does nothing when called again or after a failed reload. The unload comes
// before the flush so that its own trace entries are still written, and the panel is destroyed
// last because both steps after the unload read from it.
void ScenarioRunner::finish()
{
    if (panel_ == nullptr)
        return;
    // Breaches found during the unload belong to no scenario line, which 0 stands for.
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
    // The entries are taken once and used twice: written out, and then, with the model on, applied
    // to the tokens. Without a model the trace changes no token.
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
        // The panel's counts run on, so only the growth since the last call is recorded: a slot
        // noted at 2 that now stands at 5 adds one record of 3.
        const int more = now.counts[slot] - noted_.counts[slot];
        if (more > 0)
            breaches_.push_back({line_, breach_message(slot), more});
    }
    // Without this the next call would report the same breaches again, under another line.
    noted_ = now;
}

bool ScenarioRunner::run_line(std::string_view line, std::string& reason)
{
    const bool ran = run_command(line, reason);
    // Runs for refused commands too, so breaches made before a handler gave up still get this
    // line's number.
    note_breaches();
    return ran;
}

bool ScenarioRunner::run_command(std::string_view line, std::string& reason)
{
    const std::vector<std::string_view> words = split_words(line);
    // Blank and comment lines succeed even when no panel is loaded; the check below applies only
    // to real commands.
    if (words.empty())
        return true;
    if (panel_ == nullptr) {
        reason = "no module is loaded";
        return false;
    }
    // The first word is the command itself. args views the local words vector and so is valid only
    // during this call.
    const Arguments args = Arguments(words).subspan(1);
    for (const Row& row : commands_) {
        if (words[0] != row.command.name)
            continue;
        const auto count = static_cast<int>(args.size());
        // any_count as the maximum means no upper limit, as for update and draw.
        if (count < row.command.min_arguments ||
            (row.command.max_arguments != any_count && count > row.command.max_arguments)) {
            reason = usage_error(row.command);
            return false;
        }
        // A refused command returns before the flush, so entries its handler left in the panel
        // wait there for the next flush.
        if (!(this->*row.handler)(args, reason))
            return false;
        flush_trace();
        return true;
    }
    reason = "unknown command " + quoted_text(words[0]);
    return false;
}

// Finds the one placed gauge a word means, NAME or NAME@N, or returns null with a reason that says
// why. The pointer is to the panel's own instance, so it must not be kept past a reload or a new
// placement.
GaugeInstance* ScenarioRunner::addressed(std::string_view word, std::string& reason)
{
    const std::size_t mark = word.find(instance_mark);
    // Without a mark the position is npos, and substr then takes the whole word.
    const std::string name(word.substr(0, mark));
    GaugeInstance* gauge = nullptr;
    if (mark == std::string_view::npos) {
        gauge = panel_->find_gauge(name);
    } else {
        // A bad N names the gauge as unknown, with how often it is placed.
        std::string unused;
        // Numbering starts at 1, so "AP@0", "AP@" and "AP@x" all fail here and leave gauge null.
        if (const auto n = whole_number(Argument::instance, word.substr(mark + 1), unused))
            gauge = panel_->find_gauge(name, static_cast<int>(*n));
    }
    if (gauge != nullptr)
        return gauge;
    int instances = 0;
    // Each comparison adds 0 or 1. For "AP@3" with two AP placed, the reason ends in "(AP is
    // placed 2 times)".
    for (const GaugeInstance& placed : panel_->gauges())
        instances += placed.name == name;
    reason = "unknown gauge " + quoted_text(word);
    if (instances > 0) {
        reason += " (" + name + " is placed " + std::to_string(instances) + (instances == 1 ? " time)" : " times)");
        return nullptr;
    }
    // The module's gauge list ends with a null pointer. A name found there is known to the module
    // but absent from the panel, which the reason then says.
    for (const GaugeHeader* const* header = panel_->module().linkage().gauges; *header != nullptr; ++header) {
        if (name == (*header)->name)
            reason += " (the panel does not place it)";
    }
    return nullptr;
}

// Resolves every name before the caller touches a gauge, so one unknown name means none is updated
// or drawn. The list keeps the order of the names, and a name given twice is listed twice.
bool ScenarioRunner::gauges_named(Arguments names, std::vector<GaugeInstance*>& gauges, std::string& reason)
{
    for (const std::string_view name : names) {
        GaugeInstance* gauge = addressed(name, reason);
        if (gauge == nullptr)
            return false;
        // An explicit @N means just that instance, and instance 0 marks a gauge without numbered
        // siblings. A plain name that finds a numbered instance stands for all placed gauges of
        // that name, added by the loop below.
        if (name.find(instance_mark) != std::string_view::npos || gauge->instance == 0) {
            gauges.push_back(gauge);
            continue;
        }
        for (GaugeInstance& instance : panel_->gauges()) {
            if (instance.name == gauge->name)
                gauges.push_back(&instance);
        }
    }
    // Each name above adds at least one gauge, so an empty list here means that no names were
    // given, and the command applies to the whole panel.
    if (gauges.empty()) {
        for (GaugeInstance& gauge : panel_->gauges())
            gauges.push_back(&gauge);
    }
    return true;
}

bool ScenarioRunner::set_value(Arguments args, std::string& reason)
{
    const auto token = whole_number(Argument::token, args[0], reason);
    // The value is read only once the token is good, so reason describes the first bad argument.
    const auto value = token ? double_value(args[1], reason) : std::nullopt;
    if (!value)
        return false;
    panel_->tokens().set_value(static_cast<std::uint32_t>(*token), *value);
    return true;
}

bool ScenarioRunner::set_word(Arguments args, std::string& reason)
{
    const auto token = whole_number(Argument::token, args[0], reason);
    // The range joins the signed and unsigned 32-bit ranges, so -1 and 4294967295 are both
    // accepted and store the same bits, 0xFFFFFFFF.
    const auto word = token ? whole_number(Argument::word, args[1], reason) : std::nullopt;
    if (!word)
        return false;
    // A negative word is stored as its 32-bit two's complement.
    panel_->tokens().set_word(static_cast<std::uint32_t>(*token), static_cast<std::uint32_t>(*word & 0xFFFFFFFF));
    return true;
}

bool ScenarioRunner::click(Arguments args, std::string& reason)
{
    // Uses addressed and not gauges_named, so a click goes to a single gauge even where a plain
    // name has several instances.
    GaugeInstance* gauge = addressed(args[0], reason);
    if (gauge == nullptr)
        return false;
    const auto x = whole_number(Argument::x, args[1], reason);
    const auto y = x ? whole_number(Argument::y, args[2], reason) : std::nullopt;
    if (!y)
        return false;
    // The default stands for an absent HOLD. A HOLD that is present but bad empties the optional,
    // and the click is refused before it reaches the panel.
    std::optional<long long> hold = 1;
    if (args.size() == 4)
        hold = whole_number(Argument::hold, args[3], reason);
    if (!hold)
        return false;
    panel_->click(*gauge, static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y), static_cast<int>(*hold));
    return true;
}

bool ScenarioRunner::update(Arguments args, std::string& reason)
{
    std::vector<GaugeInstance*> gauges;
    // With no arguments this yields every placed gauge, in the panel's order.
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
    // One cycle when N is left out. An N of 0 is allowed and runs none.
    long long count = 1;
    if (!args.empty()) {
        const auto n = whole_number(Argument::count, args[0], reason);
        if (!n)
            return false;
        count = *n;
    }
    for (long long i = 0; i < count; ++i) {
        // The model steps before the panel, so the gauges see this cycle's token values.
        if (model_ != nullptr)
            model_->step(panel_->tokens());
        panel_->cycle();
        // Flushing inside the loop applies each cycle's trace to the tokens before the model's
        // next step. A single flush after the loop would let the model run N steps without seeing
        // what the gauges did.
        flush_trace();
    }
    return true;
}

bool ScenarioRunner::reload(Arguments, std::string& reason)
{
    // The loader is a callable that may be empty, for runs that only ever use one load.
    if (!reload_) {
        reason = "this run cannot reload the module";
        return false;
    }
    // Module deinit's trace and breaches belong to this line, before the new load's.
    panel_->unload();
    flush_trace();
    note_breaches();
    panel_.reset();
    // The new panel counts its breaches afresh. With an old count of 3 kept here, 2 new breaches
    // would give a difference of -1 and go unrecorded.
    noted_ = {};
    std::string error;
    // On failure panel_ stays null, and each later command is refused with "no module is loaded".
    // The model is not touched, so it stays on or off across a reload.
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
    // -1 tells the reader that no window was given, since 0 is a valid WINDOW.
    long long window = -1;
    if (args.size() == 2) {
        const auto number = whole_number(Argument::window, args[1], reason);
        if (!number)
            return false;
        window = *number;
    }
    if (!read_panel_) {
        reason = "this run cannot read panel files";
        return false;
    }
    std::vector<std::string> names;
    // The reader is given the names of the module's own gauges along with the file, and fills
    // placed with the names to place.
    for (const GaugeHeader* const* header = panel_->module().linkage().gauges; *header != nullptr; ++header)
        names.emplace_back((*header)->name);
    std::vector<std::string> placed;
    if (!read_panel_(std::string(args[0]), static_cast<int>(window), names, placed, reason)) {
        reason = printable_text(reason);  // it names the path as the scenario wrote it
        return false;
    }
    return place(std::move(placed), reason);
}

// Checks for a panel itself, because it can be reached without the check in run_command.
bool ScenarioRunner::place(std::vector<std::string> names, std::string& reason)
{
    if (panel_ == nullptr) {
        reason = "no module is loaded";
        return false;
    }
    if (!panel_->place(names, reason))
        return false;
    // Remembered only after the panel has accepted the names, so a refused placement leaves the
    // earlier one for reload to repeat. The move has to come after the call that reads them.
    placed_ = std::move(names);
    placed_by_panel_ = true;
    return true;
}

bool ScenarioRunner::switch_model(Arguments args, std::string& reason)
{
    if (args[0] == "off") {
        model_.reset();
    } else if (args[0] == "on") {
        // A second "on" keeps the running model and its state; "off" and then "on" starts a new
        // one.
        if (model_ == nullptr)
            model_ = std::make_unique<SimModel>();
    } else {
        // Finds its own row by handler so that the error text comes from the table's usage and
        // follows any change to it.
        for (const Row& row : commands_) {
            if (row.handler == &ScenarioRunner::switch_model)
                reason = usage_error(row.command);
        }
        return false;
    }
    return true;
}

// Stops at the first line that fails and reports its number, counted from 1; lines already run
// keep their effect.
bool ScenarioRunner::run_text(std::string_view text, ScenarioError& error)
{
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Set before the line runs, because note_breaches stamps its records with it.
        line_ = ++number;
        std::string reason;
        if (!run_line(line, reason)) {
            error = {number, reason};
            // Back to 0, so that breaches noted after the text has ended are not put down to its
            // last line.
            line_ = 0;
            return false;
        }
    }
    line_ = 0;
    return true;
}

}  // namespace vindrel::host
