// vindrel-host: loads a Vindrel module as the simulator would and drives it.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "host/panel/fpu_setting.h"
#include "host/panel_cfg/placements.h"
#include "host/parse/numbers.h"
#include "host/parse/platform_text.h"
#include "host/run/readout_sweep.h"
#include "host/run/scenario.h"
#include "host/run/soak.h"
#if defined(VINDREL_WITH_RENDER)
#include "host/panel_cfg/check_command.h"
#include "host/panel_cfg/window_scene.h"
#include "host/render/render.h"
#endif
#if defined(VINDREL_WITH_SERVE)
#include "host/serve/serve.h"
#endif

namespace {

using namespace vindrel::host;

constexpr int exit_usage = 64;
constexpr int exit_bad_scenario = 2;
constexpr int exit_contract_breach = 3;
constexpr int exit_failure = 1;

// How the commands that run scenarios or sweeps load the module and call it.
struct HostOptions {
    std::string module_path;
    LoadOptions load;
    std::optional<FpuImposer> fpu;
};

std::unique_ptr<Panel> load_panel(const HostOptions& host, std::string& error)
{
    auto module = LoadedModule::load(host.module_path, error, host.load);
    if (module == nullptr)
        return nullptr;
    return std::make_unique<Panel>(std::move(module), host.fpu ? host.fpu->observer() : nullptr);
}

ScenarioRunner::PanelLoader reloader(const HostOptions& host)
{
    return [&host](std::string& e) { return load_panel(host, e); };
}

// The panel command's files, relative to the scenario's own folder, judged
// against the module by its file name (Vindrel for Vindrel.gau).
ScenarioRunner::PanelReader panel_reader(const HostOptions& host, const std::string& scenario_file)
{
    const std::filesystem::path folder = path_from_utf8(scenario_file).parent_path();
    return [folder, &host](const std::string& file, int window, const std::vector<std::string>& gauges,
                           std::vector<std::string>& placed, std::string& error) {
        const std::filesystem::path written = path_from_utf8(file);
        panel_cfg::GaugeFile ours;
        ours.name = utf8_of(path_from_utf8(host.module_path).stem());
        ours.path = host.module_path;
        for (const std::string& name : gauges)
            ours.gauges.push_back({name, {}});
        const std::string path = written.is_absolute() ? file : utf8_of(folder / written);
        return panel_cfg::placed_gauge_names(path, ours, window, placed, error);
    };
}

// Each scenario on a fresh load, its trace after the one before.
int run(const HostOptions& host, const std::vector<std::string>& files)
{
    bool broken = false;
    for (const std::string& file : files) {
        std::string text, error;
        if (!read_scenario_file(file, text, error)) {
            std::cerr << "vindrel-host: cannot open scenario " << file << ": " << error << "\n";
            return exit_failure;
        }
        auto panel = load_panel(host, error);
        if (panel == nullptr) {
            std::cerr << "vindrel-host: " << error << "\n";
            return exit_failure;
        }
        ScenarioRunner runner(std::move(panel), reloader(host), std::cout);
        runner.read_panels_with(panel_reader(host, file));
        ScenarioError bad;
        const bool ok = runner.run_text(text, bad);
        runner.finish();
        std::cout.flush();
        // The load before the first line and the unload after the last have no line.
        for (const ScenarioBreach& breach : runner.breaches()) {
            std::cerr << file;
            if (breach.line != 0)
                std::cerr << ":" << breach.line;
            std::cerr << ": the module broke the host contract: " << breach.message << " (" << breach.count
                      << (breach.count == 1 ? " time)\n" : " times)\n");
        }
        if (!ok) {
            std::cerr << file << ":" << bad.line << ": " << bad.reason << "\n";
            return exit_bad_scenario;
        }
        broken = broken || !runner.breaches().empty();
    }
    return broken ? exit_contract_breach : 0;
}

int readouts_command(const HostOptions& host)
{
    std::string error;
    auto panel = load_panel(host, error);
    if (panel == nullptr || !sweep_readouts(*panel, std::cout, error)) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    return 0;
}

#if defined(VINDREL_WITH_RENDER)
struct RenderOptions {
    std::string scenario, gauge, out, panel;
    int scale = 1;
    std::optional<int> window;
};

// What render's options cannot be together, or without; an exit status where they are wrong.
std::optional<int> refuse_render_options(const RenderOptions& options)
{
    if (options.out.empty()) {
        std::cerr << "vindrel-host: render needs --out FILE.png\n";
        return exit_usage;
    }
    if (options.panel.empty() && options.window) {
        std::cerr << "vindrel-host: --window picks a window of --panel PANEL.CFG\n";
        return exit_usage;
    }
    if (!options.panel.empty() && !options.gauge.empty()) {
        std::cerr << "vindrel-host: --gauge draws a gauge of the stack; with --panel, a window is drawn\n";
        return exit_usage;
    }
    return std::nullopt;
}

int render_command(const HostOptions& host, const std::string& resource_dir, const RenderOptions& options)
{
    if (const std::optional<int> stop = refuse_render_options(options))
        return *stop;
    const std::string& scenario = options.scenario;
    std::string error;
    auto bitmaps = BitmapLibrary::for_module(host.module_path, resource_dir, error);
    auto font = bitmaps ? SegmentFont::load(error) : nullptr;
    auto panel = font ? load_panel(host, error) : nullptr;
    if (panel == nullptr) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    std::ostringstream discarded;
    ScenarioRunner runner(std::move(panel), reloader(host), discarded);
    if (!scenario.empty())
        runner.read_panels_with(panel_reader(host, scenario));
    panel_cfg::PlacedPanelFile placed;
    if (!options.panel.empty() &&
        !panel_cfg::place_panel_file(options.panel, options.window, *bitmaps, runner, placed, error)) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    if (!scenario.empty()) {
        std::string text;
        if (!read_scenario_file(scenario, text, error)) {
            std::cerr << "vindrel-host: cannot open scenario " << scenario << ": " << error << "\n";
            return exit_failure;
        }
        ScenarioError bad;
        if (!runner.run_text(text, bad)) {
            std::cerr << scenario << ":" << bad.line << ": " << bad.reason << "\n";
            return exit_bad_scenario;
        }
    }
    // A frame: every gauge drawn once more, as the panel does each time it paints.
    std::string unused;
    runner.run_line("draw", unused);
    std::unique_ptr<Canvas> canvas;
    if (options.panel.empty()) {
        canvas = render(runner.panel(), options.gauge, *bitmaps, *font, options.scale, error);
    } else {
        std::vector<std::string> notes;
        const std::optional<DibImage> background = panel_cfg::window_background(
            placed.windows[placed.picked], path_from_utf8(options.panel).parent_path(), notes);
        const auto scene = panel_cfg::window_scene(placed.windows, placed.picked, runner.panel(), options.panel,
                                                   options.scale, background ? &*background : nullptr, notes, error);
        for (const std::string& note : notes)
            std::cerr << "vindrel-host: " << options.panel << ": " << note << "\n";
        if (scene)
            canvas = std::make_unique<Canvas>(StackRenderer::make_scene(*scene, *bitmaps, *font)->draw());
    }
    if (canvas == nullptr || !write_png(*canvas, options.out, error)) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    return 0;
}
#endif

// Everything the command line sets, for whichever command it names.
struct Invocation {
    HostOptions host;
    std::string resource_dir;
    bool help = false;
    SoakOptions soak;
#if defined(VINDREL_WITH_RENDER)
    RenderOptions render;
#endif
#if defined(VINDREL_WITH_SERVE)
    ServeOptions serve;
#endif
};

using Arguments = std::vector<std::string>;

// A command: its forms in the usage, the count of arguments it takes when it
// takes no options, which options before it apply to it, and what it does.
struct Command {
    const char* name;
    const char* forms;             // after the name, a line a form
    const char* label = nullptr;   // in the list of commands; the name when null
    const char* description = "";  // its lines in that list
    std::size_t min_arguments, max_arguments;
    bool calls_module;   // runs the module's callbacks: --fpu and --relocate apply
    bool reads_bitmaps;  // --resources applies
    int (*run)(Invocation& call, const Arguments& args);
};

constexpr std::size_t any_arguments = static_cast<std::size_t>(-1);

enum class OptionValue { none, text, number };

// An option: of the command `command` names, or before the command ("").
// Stores what it was given, or says why it cannot.
struct Option {
    const char* name;
    const char* command;
    OptionValue value;
    const char* placeholder = "";       // before the command: its value in the forms of the usage
    long long low = 0, high = 0;        // a number's bounds
    const char* hint = "";              // after the bounds, when a number is refused
    bool Command::*applies = nullptr;   // before the command: the commands it applies to; null: every one
    const char* description = nullptr;  // its lines in the list of options; null: not listed
    std::string (*store)(Invocation& call, const std::string& text, long long number) = nullptr;
};

// A run is bounded so that it ends: about a day of cycles, a million reloads.
constexpr long long max_soak_cycles = 1000000000000;
constexpr long long max_soak_reloads = 1000000;
constexpr int max_scale = 8;
constexpr int max_window_number = 99;
constexpr int max_port = 65535;

// The field a chain of members leads to from `object`.
template <auto member, auto... rest>
auto& field_of(auto& object)
{
    if constexpr (sizeof...(rest) == 0)
        return object.*member;
    else
        return field_of<rest...>(object.*member);
}

// The stores of the rows below: a text, a number or a switch into the field
// the members lead to.
template <auto... path>
std::string store_text(Invocation& call, const std::string& text, long long)
{
    field_of<path...>(call) = text;
    return "";
}

template <auto... path>
std::string store_number(Invocation& call, const std::string&, long long number)
{
    auto& field = field_of<path...>(call);
    field = static_cast<std::remove_reference_t<decltype(field)>>(number);
    return "";
}

template <auto... path>
std::string store_switch(Invocation& call, const std::string&, long long)
{
    field_of<path...>(call) = true;
    return "";
}

std::string store_fpu(Invocation& call, const std::string& text, long long)
{
    std::string error;
    const std::optional<FpuSetting> setting = parse_fpu_setting(text, error);
    if (!setting)
        return error;
    if (!fpu_settings_supported())
        return "--fpu is for the 32-bit Windows host, whose module runs on the x87 unit";
    call.host.fpu.emplace(*setting);
    return "";
}

// Every option of every command, and those before the command, which the
// usage lists in this order.
const Option options[] = {
    {.name = "--module",
     .command = "",
     .value = OptionValue::text,
     .placeholder = "PATH",
     .description = "the module file to load (default: the one built beside the host)",
     .store = store_text<&Invocation::host, &HostOptions::module_path>},
    {.name = "--fpu",
     .command = "",
     .value = OptionValue::text,
     .placeholder = "PRECISION:ROUNDING",
     .applies = &Command::calls_module,
     .description = "32-bit Windows host: the x87 precision (24, 53, 64) and rounding (nearest, down,\n"
                    "up, zero) set on every call into the module, as a simulator may leave them",
     .store = store_fpu},
    {.name = "--relocate",
     .command = "",
     .value = OptionValue::none,
     .applies = &Command::calls_module,
     .description = "Windows host: reserve the module's preferred base first, so it loads elsewhere",
     .store = store_switch<&Invocation::host, &HostOptions::load, &LoadOptions::relocate>},
#if defined(VINDREL_WITH_RENDER)
    {.name = "--resources",
     .command = "",
     .value = OptionValue::text,
     .placeholder = "DIR",
     .applies = &Command::reads_bitmaps,
#if defined(_WIN32)
     .description = "where a module that is not a PE file takes its bitmaps from; Vindrel.gau holds its own",
#else
     .description = "where the bitmaps come from: a folder with bitmaps.rc (default: the source tree's\n"
                    "resources/) or a PE module file such as Vindrel.gau",
#endif
     .store = store_text<&Invocation::resource_dir>},
#endif
    // Prints the usage; what follows it is not read.
    {.name = "--help", .command = "", .value = OptionValue::none, .store = store_switch<&Invocation::help>},

    {.name = "--cycles",
     .command = "soak",
     .value = OptionValue::number,
     .high = max_soak_cycles,
     .store = store_number<&Invocation::soak, &SoakOptions::cycles>},
    {.name = "--seed",
     .command = "soak",
     .value = OptionValue::number,
     .high = max_soak_cycles,
     .store = store_number<&Invocation::soak, &SoakOptions::seed>},
    {.name = "--reloads",
     .command = "soak",
     .value = OptionValue::number,
     .high = max_soak_reloads,
     .store = store_number<&Invocation::soak, &SoakOptions::reloads>},
    {.name = "--check-memory",
     .command = "soak",
     .value = OptionValue::number,
     .high = 1,
     .store = store_number<&Invocation::soak, &SoakOptions::check_memory>},
#if defined(VINDREL_WITH_RENDER)
    {.name = "--scenario",
     .command = "render",
     .value = OptionValue::text,
     .store = store_text<&Invocation::render, &RenderOptions::scenario>},
    {.name = "--gauge",
     .command = "render",
     .value = OptionValue::text,
     .store = store_text<&Invocation::render, &RenderOptions::gauge>},
    {.name = "--out",
     .command = "render",
     .value = OptionValue::text,
     .store = store_text<&Invocation::render, &RenderOptions::out>},
    {.name = "--panel",
     .command = "render",
     .value = OptionValue::text,
     .store = store_text<&Invocation::render, &RenderOptions::panel>},
    {.name = "--window",
     .command = "render",
     .value = OptionValue::number,
     .high = max_window_number,
     .hint = " (WindowNN's number)",
     .store = store_number<&Invocation::render, &RenderOptions::window>},
    {.name = "--scale",
     .command = "render",
     .value = OptionValue::number,
     .low = 1,
     .high = max_scale,
     .store = store_number<&Invocation::render, &RenderOptions::scale>},
#endif
#if defined(VINDREL_WITH_SERVE)
    {.name = "--address",
     .command = "serve",
     .value = OptionValue::text,
     .store = store_text<&Invocation::serve, &ServeOptions::address>},
    {.name = "--panel",
     .command = "serve",
     .value = OptionValue::text,
     .store = store_text<&Invocation::serve, &ServeOptions::panel_file>},
    {.name = "--port",
     .command = "serve",
     .value = OptionValue::number,
     .high = max_port,
     .store = store_number<&Invocation::serve, &ServeOptions::port>},
#endif
};

// The commands whose standard output is data, a trace or a sweep, written
// byte for byte as the Linux build writes it; the others print text, which
// the Windows host ends with CRLF as Windows programs do.
const char* const data_output_commands[] = {"run", "readouts"};

const Command commands[] = {
    {.name = "run",
     .forms = "FILE [FILE ...]",
     .label = "run FILE",
     .description = "run scenarios, each on a fresh load of the module, and print their traces as JSON Lines;\n"
                    "exit 3 if the module broke the host contract (each breach is reported as FILE:LINE on\n"
                    "standard error)",
     .min_arguments = 1,
     .max_arguments = any_arguments,
     .calls_module = true,
     .reads_bitmaps = false,
     .run = [](Invocation& call, const Arguments& args) { return run(call.host, args); }},
    {.name = "readouts",
     .forms = "",
     .description = "every readout over a fixed sweep of inputs: a line per family, \"name inputs hash\"",
     .min_arguments = 0,
     .max_arguments = 0,
     .calls_module = true,
     .reads_bitmaps = false,
     .run = [](Invocation& call, const Arguments&) { return readouts_command(call.host); }},
    {.name = "soak",
     .forms = "--cycles N [--seed S] [--reloads R] [--check-memory 0|1]",
     .description = "N cycles with random clicks and values, then R loads and unloads; exit 1 if a check fails",
     .min_arguments = 0,
     .max_arguments = any_arguments,
     .calls_module = false,
     .reads_bitmaps = false,
     .run =
         [](Invocation& call, const Arguments&) {
             return run_soak(call.host.module_path, call.soak, std::cout).held() ? 0 : exit_failure;
         }},
#if defined(VINDREL_WITH_RENDER)
    {.name = "render",
     .forms = "[--scenario FILE] [--gauge NAME] [--scale N] --out FILE.png\n"
              "--panel PANEL.CFG [--window N] [--scenario FILE] [--scale N] --out FILE.png",
     .description = "draw the radio stack (or one gauge) as a PNG, after an optional scenario; with --panel,\n"
                    "a window of that panel.cfg (the first, or WindowN) with every instance at its place and size",
     .min_arguments = 0,
     .max_arguments = any_arguments,
     .calls_module = true,
     .reads_bitmaps = true,
     .run = [](Invocation& call,
               const Arguments&) { return render_command(call.host, call.resource_dir, call.render); }},
    // It reads the module's records and sizes and calls none of its callbacks.
    {.name = "check",
     .forms = "PANEL.CFG",
     .description = "judge a panel.cfg's windows and placements of the module's gauges; exit 0 clean,\n"
                    "1 problems found, 2 the file or the module cannot be read",
     .min_arguments = 1,
     .max_arguments = 1,
     .calls_module = false,
     .reads_bitmaps = true,
     .run =
         [](Invocation& call, const Arguments& args) {
             return panel_cfg::check_command(call.host.module_path, call.resource_dir, args[0], std::cout, std::cerr);
         }},
#endif
#if defined(VINDREL_WITH_SERVE)
    {.name = "serve",
     .forms = "[--panel PANEL.CFG] [--address 127.0.0.1] [--port 8018]",
     .description = "run the radio stack live for a browser, with the simulator model (--port 0: any free port);\n"
                    "with --panel, every window of that panel.cfg, read again whenever it or its bitmaps change",
     .min_arguments = 0,
     .max_arguments = any_arguments,
     .calls_module = false,
     .reads_bitmaps = true,
     .run =
         [](Invocation& call, const Arguments&) {
             call.serve.module_path = call.host.module_path;
             call.serve.resource_dir = call.resource_dir;
             return serve(call.serve, std::cout, std::cerr);
         }},
#endif
};

// ---------------------------------------------------------------------------
// The usage, written from the tables

constexpr std::size_t usage_width = 101;
constexpr std::size_t form_indent = 20;  // a form's further lines, under its first option
constexpr std::size_t label_width = 14;  // the lists' first column, after two spaces

// The text's lines, split at '\n'.
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, end - at));
        if (end == text.size())
            return lines;
        at = end + 1;
    }
}

// A form's words, each bracketed option whole: "[--scale N]" is one.
std::vector<std::string> form_words(std::string_view form)
{
    std::vector<std::string> words;
    int depth = 0;
    std::string word;
    for (const char c : form) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == ' ' && depth == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The options before the command that apply to it, as its forms show them.
std::string host_options_of(const Command& command)
{
    std::string text;
    for (const Option& option : options) {
        if (*option.command != '\0' || option.description == nullptr ||
            (option.applies != nullptr && !(command.*option.applies)))
            continue;
        text += std::string(" [") + option.name + (*option.placeholder != '\0' ? " " : "") + option.placeholder + "]";
    }
    return text;
}

void add_described(std::string& usage, const char* label, const char* description)
{
    const std::vector<std::string> lines = lines_of(description);
    std::string head = std::string("  ") + label;
    head.resize(2 + label_width, ' ');
    for (const std::string& line : lines) {
        usage += (&line == &lines.front() ? head : std::string(2 + label_width, ' ')) + line + "\n";
    }
}

std::string usage_text()
{
    std::string usage;
    for (const Command& command : commands) {
        for (const std::string& form : lines_of(command.forms)) {
            std::string line = (usage.empty() ? "usage: " : "       ") + std::string("vindrel-host");
            for (const std::string& word : form_words(host_options_of(command) + " " + command.name + " " + form)) {
                if (line.size() + 1 + word.size() > usage_width) {
                    usage += line + "\n";
                    line = std::string(form_indent - 1, ' ');
                }
                line += " " + word;
            }
            usage += line + "\n";
        }
    }
    for (const Command& command : commands)
        add_described(usage, command.label != nullptr ? command.label : command.name, command.description);
    for (const Option& option : options) {
        if (*option.command == '\0' && option.description != nullptr)
            add_described(usage, option.name, option.description);
    }
    return usage;
}

// ---------------------------------------------------------------------------
// Reading the command line against the tables

// "run", "run and readouts", "run, readouts and render".
std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Reads the options of `command` ("" for those before the command) from
// args[at] on, moving `at` past them: before the command, while they start
// with "--"; after it, to the end. `given` collects those read. An exit
// status where the program must stop (an error, or --help).
std::optional<int> read_options(const std::string& command, const Arguments& args, std::size_t& at, Invocation& call,
                                std::vector<const Option*>& given)
{
    while (at < args.size() && (!command.empty() || args[at].rfind("--", 0) == 0)) {
        const std::string& name = args[at];
        const Option* option = nullptr;
        for (const Option& o : options) {
            if (name == o.name && command == o.command)
                option = &o;
        }
        if (option == nullptr) {
            std::cerr << "vindrel-host: unknown " << command << (command.empty() ? "" : " ") << "option " << name
                      << "\n"
                      << usage_text();
            return exit_usage;
        }
        std::string text;
        long long number = 0;
        if (option->value != OptionValue::none) {
            if (at + 1 >= args.size()) {
                std::cerr << "vindrel-host: " << name << " needs a value\n" << usage_text();
                return exit_usage;
            }
            text = args[++at];
        }
        if (option->value == OptionValue::number) {
            const auto parsed = parse_integer(text, option->low, option->high);
            if (!parsed) {
                std::cerr << "vindrel-host: " << name << " takes " << option->low << " to " << option->high
                          << option->hint << "\n";
                return exit_usage;
            }
            number = *parsed;
        }
        ++at;
        if (const std::string why_not = option->store(call, text, number); !why_not.empty()) {
            std::cerr << "vindrel-host: " << why_not << "\n";
            return exit_usage;
        }
        given.push_back(option);
        if (call.help) {
            std::cout << usage_text();
            return 0;
        }
    }
    return std::nullopt;
}

// The commands an option before the command applies to.
std::vector<std::string> commands_taking(const Option& option)
{
    std::vector<std::string> names;
    for (const Command& command : commands) {
        if (option.applies == nullptr || command.*option.applies)
            names.push_back(command.name);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    set_up_standard_streams();
    const std::vector<std::string> args = program_arguments(argc, argv);
    Invocation call;
    call.host.module_path = default_module_path();
#if defined(VINDREL_WITH_RENDER) && !defined(_WIN32)
    call.resource_dir = default_resource_dir();
#endif
    std::size_t at = 0;
    std::vector<const Option*> given;
    if (const std::optional<int> stop = read_options("", args, at, call, given))
        return *stop;
    const std::string name = at < args.size() ? args[at] : "";
    if (std::find(std::begin(data_output_commands), std::end(data_output_commands), name) !=
        std::end(data_output_commands))
        write_stdout_as_data();
    Arguments rest(args.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, args.size())), args.end());
    const auto command = std::find_if(std::begin(commands), std::end(commands), [&](const Command& c) {
        return name == c.name && rest.size() >= c.min_arguments &&
               (c.max_arguments == any_arguments || rest.size() <= c.max_arguments);
    });
    if (command == std::end(commands)) {
        std::cerr << usage_text();
        return exit_usage;
    }
    for (const Option* option : given) {
        if (option->applies != nullptr && !((*command).*(option->applies))) {
            std::cerr << "vindrel-host: " << option->name << " applies to " << listed(commands_taking(*option))
                      << ", not " << name << "\n";
            return exit_usage;
        }
    }
    // A command with options of its own takes them in place of arguments.
    if (std::any_of(std::begin(options), std::end(options), [&](const Option& o) { return name == o.command; })) {
        std::size_t read = 0;
        if (const std::optional<int> stop = read_options(name, rest, read, call, given))
            return *stop;
        rest.clear();
    }
    return command->run(call, rest);
}
