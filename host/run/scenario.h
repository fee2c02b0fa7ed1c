// Scenarios: plain text, one command a line, '#' starts a comment. The
// commands, as the runner's table has them (a test holds this list to it):
//   set TOKEN VALUE         the token's 64-bit float (decimal, nan, inf, -inf)
//   word TOKEN WORD         the token's first four bytes (0x1850, 6224, or -1 as two's complement)
//   click GAUGE X Y [HOLD]  a left click at a gauge-relative point, held for HOLD handler calls
//   update [GAUGE ...]      the pre-update service of the named gauges, all when none is named
//   draw [GAUGE ...]        pre-draw and every element callback of the named gauges
//   cycle [N]               N times: update all, then draw all
//   reload                  unload the module and load it fresh
//   model on|off            the simulator model applies the module's events to the tokens,
//                           and each cycle first advances its time by 1/18 s
//   panel FILE [WINDOW]     the module's gauges as a panel.cfg places them, one instance per
//                           placement: in every window its titles reach, or in window WINDOW
// A GAUGE is a gauge's name; where the panel places it more than once, NAME@N
// is its Nth instance, and NAME alone its first (for update and draw, all of them).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel/panel.h"
#include "host/model/sim_model.h"

namespace vindrel::host {

struct ScenarioError {
    int line = 0;
    std::string reason;
};

// The module broke its contract with the host `count` times while a line ran;
// line 0 is the load before the first line or the unload after the last.
struct ScenarioBreach {
    int line = 0;
    std::string message;
    int count = 0;
};

// A scenario this large is no scenario; read_scenario_file refuses it.
inline constexpr std::uintmax_t max_scenario_bytes = 64 * 1024 * 1024;

// A scenario file's whole text: a regular file of at most max_scenario_bytes.
// False, with `error` saying why in a clause ("it is a folder, not a file"),
// otherwise.
bool read_scenario_file(const std::string& path, std::string& text, std::string& error);

// One command of the scenario language: its name, the arguments it takes as
// its usage shows them, and how many. The runner's table of these, each row
// with its handler, is the language: the usage errors, this file's command
// list and the README's table are all checked against it.
struct ScenarioCommand {
    const char* name;
    const char* arguments;  // "TOKEN VALUE"; empty for none
    int min_arguments;
    int max_arguments;  // any_count: no limit
};
inline constexpr int any_count = -1;

// Every command, in the order of the table.
std::vector<ScenarioCommand> scenario_commands();

// How an argument is read: each form of number by its one reader in
// host/parse/numbers.h, the others as words.
enum class ArgumentForm {
    decimal,
    decimal_or_hex,
    double_value,
    gauge_name,
    file_path,
    on_or_off,
};

struct ArgumentFormRow {
    ArgumentForm form;
    const char* name;   // in the tables: "decimal or 0x hex"
    const char* hint;   // in a refusal's message
    const char* rules;  // exactly what it takes and refuses
};

// Every argument of the scenario language: the handlers read each through
// its row, a refusal names the row's range and form, and docs/host-contract.md
// gives the same table (a test holds the two together).
struct ScenarioArgument {
    const char* name;  // as the usages write it: "TOKEN"
    const char* noun;  // in messages: "bad token ..."
    ArgumentForm form;
    long long low, high;  // the range of a whole number
    const char* holds;    // what it is
};

std::vector<ArgumentFormRow> argument_forms();
std::vector<ScenarioArgument> scenario_arguments();

// "set TOKEN VALUE": the form a line of the command takes.
std::string command_form(const ScenarioCommand& command);

class ScenarioRunner {
public:
    using PanelLoader = std::function<std::unique_ptr<Panel>(std::string& error)>;
    // The names of the module's gauges that a panel file places, in the order
    // of their instances, for the panel command: `file` as the line writes it,
    // `window` the window number or -1 for every window, `gauges` the names
    // the module has. False with `error` when the file cannot be read or
    // places what the module does not have.
    using PanelReader = std::function<bool(const std::string& file, int window, const std::vector<std::string>& gauges,
                                           std::vector<std::string>& placed, std::string& error)>;

    // Traces at once what the panel's module init did, and counts its breaches under line 0.
    ScenarioRunner(std::unique_ptr<Panel> panel, PanelLoader reload, std::ostream& trace);

    // Runs one line; the trace of what it did goes out before it returns.
    // Returns false, with `reason` set, for a line that is not a valid command.
    bool run_line(std::string_view line, std::string& reason);

    // Runs a whole text, stopping at the first bad line.
    bool run_text(std::string_view text, ScenarioError& error);

    // Unloads the module, as the end of a run does: module deinit's trace goes
    // out, its breaches are counted under line 0, and no line runs after it.
    void finish();

    // Each breach of the host contract, in order, under the line of the text
    // it happened in (0 for a line run on its own, and for the load and the
    // unload around the run).
    const std::vector<ScenarioBreach>& breaches() const { return breaches_; }

    Panel& panel() { return *panel_; }

    // Where the panel command reads its files; without one it fails.
    void read_panels_with(PanelReader reader) { read_panel_ = std::move(reader); }
    // What the panel command does with the names it read: the panel's
    // instances built afresh, and built again after each reload.
    bool place(std::vector<std::string> names, std::string& reason);

private:
    using Arguments = std::span<const std::string_view>;
    struct Row;
    static const Row commands_[];
    friend std::vector<ScenarioCommand> scenario_commands();

    bool run_command(std::string_view line, std::string& reason);
    void flush_trace();
    void note_breaches();
    // The gauges a line names, or every gauge when it names none; a name
    // alone stands for each of its instances.
    bool gauges_named(Arguments names, std::vector<GaugeInstance*>& gauges, std::string& reason);
    // The instance NAME or NAME@N stands for: NAME alone the first.
    GaugeInstance* addressed(std::string_view word, std::string& reason);

    // The handlers: each does its command once the loop has checked the count.
    bool set_value(Arguments args, std::string& reason);
    bool set_word(Arguments args, std::string& reason);
    bool click(Arguments args, std::string& reason);
    bool update(Arguments args, std::string& reason);
    bool draw(Arguments args, std::string& reason);
    bool cycle(Arguments args, std::string& reason);
    bool reload(Arguments args, std::string& reason);
    bool switch_model(Arguments args, std::string& reason);
    bool place_panel(Arguments args, std::string& reason);

    std::unique_ptr<Panel> panel_;
    std::unique_ptr<SimModel> model_;  // null while the model is off
    PanelLoader reload_;
    PanelReader read_panel_;
    std::vector<std::string> placed_;  // the panel command's instances, placed again after a reload
    bool placed_by_panel_ = false;
    std::ostream& trace_;
    int line_ = 0;
    ContractBreaches noted_;  // of the current panel, already in breaches_
    std::vector<ScenarioBreach> breaches_;
};

}  // namespace vindrel::host
