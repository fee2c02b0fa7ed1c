// vindrel-host: loads a Vindrel module as the simulator would and drives it.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/panel/fpu_setting.h"
#include "host/panel_cfg/placements.h"
#include "host/parse/numbers.h"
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

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace vindrel::host;

constexpr int exit_usage = 64;
constexpr int exit_bad_scenario = 2;
constexpr int exit_contract_breach = 3;
constexpr int exit_failure = 1;

const char usage[] =
    "usage: vindrel-host [--module PATH] [--fpu PRECISION:ROUNDING] [--relocate] run FILE [FILE ...]\n"
    "       vindrel-host [--module PATH] [--fpu PRECISION:ROUNDING] [--relocate] readouts\n"
    "       vindrel-host [--module PATH] soak --cycles N [--seed S] [--reloads R] [--check-memory 0|1]\n"
#if defined(VINDREL_WITH_RENDER)
    "       vindrel-host [--module PATH] [--resources DIR] render [--scenario FILE] [--gauge NAME]\n"
    "                    [--scale N] --out FILE.png\n"
    "       vindrel-host [--module PATH] [--resources DIR] render --panel PANEL.CFG [--window N]\n"
    "                    [--scenario FILE] [--scale N] --out FILE.png\n"
    "       vindrel-host [--module PATH] [--resources DIR] check PANEL.CFG\n"
#endif
#if defined(VINDREL_WITH_SERVE)
    "       vindrel-host [--module PATH] [--resources DIR] serve [--panel PANEL.CFG] [--address 127.0.0.1]\n"
    "                    [--port 8018]\n"
#endif
    "  run FILE      run scenarios, each on a fresh load of the module, and print their traces as JSON Lines;\n"
    "                exit 3 if the module broke the host contract (each breach is reported as FILE:LINE on\n"
    "                standard error)\n"
    "  readouts      every readout over a fixed sweep of inputs: a line per family, \"name inputs hash\"\n"
    "  soak          N cycles with random clicks and values, then R loads and unloads; exit 1 if a check fails\n"
#if defined(VINDREL_WITH_RENDER)
    "  render        draw the radio stack (or one gauge) as a PNG, after an optional scenario; with --panel,\n"
    "                a window of that panel.cfg (the first, or WindowN) with every instance at its place and size\n"
    "  check         judge a panel.cfg's windows and placements of the module's gauges; exit 0 clean,\n"
    "                1 problems found, 2 the file or the module cannot be read\n"
#endif
#if defined(VINDREL_WITH_SERVE)
    "  serve         run the radio stack live for a browser, with the simulator model (--port 0: any free port);\n"
    "                with --panel, every window of that panel.cfg, read again whenever it or its bitmaps change\n"
#endif
#if defined(VINDREL_WITH_RENDER)
    "  --resources   where the bitmaps come from: a folder with bitmaps.rc (default: the source tree's\n"
    "                resources/) or a PE module file such as Vindrel.gau\n"
#endif
    "  --module      the module file to load (default: the one built beside the host)\n"
    "  --fpu         32-bit Windows host: the x87 precision (24, 53, 64) and rounding (nearest, down,\n"
    "                up, zero) set on every call into the module, as a simulator may leave them\n"
    "  --relocate    Windows host: reserve the module's preferred base first, so it loads elsewhere\n";

// An option that takes a value: a text stored as given, or a whole number
// from `low` to `high`, refused with a message that names its bounds.
template <typename Options>
struct ValueOption {
    const char* name;
    std::string Options::*text = nullptr;
    int low = 0, high = 0;
    void (*store_number)(Options& options, int value) = nullptr;
    const char* hint = "";  // after the bounds in the refusal
};

// A command's NAME VALUE pairs read against its table; an exit status where they are wrong.
template <typename Options>
std::optional<int> read_value_options(const char* command, std::span<const ValueOption<Options>> table,
                                      const std::vector<std::string>& args, Options& options)
{
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::cerr << "vindrel-host: " << args[i] << " needs a value\n" << usage;
            return exit_usage;
        }
        const std::string& value = args[i + 1];
        const auto row = std::find_if(table.begin(), table.end(), [&](const auto& o) { return args[i] == o.name; });
        if (row == table.end()) {
            std::cerr << "vindrel-host: unknown " << command << " option " << args[i] << "\n" << usage;
            return exit_usage;
        }
        if (row->text != nullptr) {
            options.*(row->text) = value;
            continue;
        }
        const auto parsed = parse_integer(value, row->low, row->high);
        if (!parsed) {
            std::cerr << "vindrel-host: " << row->name << " takes " << row->low << " to " << row->high << row->hint
                      << "\n";
            return exit_usage;
        }
        row->store_number(options, static_cast<int>(*parsed));
    }
    return std::nullopt;
}

// soak's options, each a whole number with its own limit.
struct SoakOption {
    const char* name;
    long long high;
    void (*store)(SoakOptions& options, long long value);
};

// A run is bounded so that it ends: about a day of cycles, a million reloads.
constexpr long long max_soak_cycles = 1000000000000;
constexpr long long max_soak_reloads = 1000000;

const SoakOption soak_options[] = {
    {"--cycles", max_soak_cycles, [](SoakOptions& o, long long v) { o.cycles = v; }},
    {"--seed", max_soak_cycles, [](SoakOptions& o, long long v) { o.seed = static_cast<std::uint64_t>(v); }},
    {"--reloads", max_soak_reloads, [](SoakOptions& o, long long v) { o.reloads = static_cast<int>(v); }},
    {"--check-memory", 1, [](SoakOptions& o, long long v) { o.check_memory = v == 1; }},
};

int soak_command(const std::string& module_path, const std::vector<std::string>& args)
{
    SoakOptions options;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        const std::string text = i + 1 < args.size() ? args[i + 1] : "";
        const auto value = parse_integer(text, 0, max_soak_cycles);
        if (!value) {
            std::cerr << "vindrel-host: " << name << " needs a whole number\n" << usage;
            return exit_usage;
        }
        const SoakOption* option = nullptr;
        for (const SoakOption& o : soak_options) {
            if (name == o.name && *value <= o.high)
                option = &o;
        }
        if (option == nullptr) {
            std::cerr << "vindrel-host: unknown soak option " << name << "\n" << usage;
            return exit_usage;
        }
        option->store(options, *value);
    }
    return run_soak(module_path, options, std::cout).held() ? 0 : exit_failure;
}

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
    const std::filesystem::path folder = std::filesystem::path(scenario_file).parent_path();
    return [folder, &host](const std::string& file, int window, const std::vector<std::string>& gauges,
                           std::vector<std::string>& placed, std::string& error) {
        const std::filesystem::path written(file);
        panel_cfg::GaugeFile ours;
        ours.name = std::filesystem::path(host.module_path).stem().string();
        ours.path = host.module_path;
        for (const std::string& name : gauges)
            ours.gauges.push_back({name, {}});
        const std::string path = written.is_absolute() ? file : (folder / written).string();
        return panel_cfg::placed_gauge_names(path, ours, window, placed, error);
    };
}

// Each scenario on a fresh load, its trace after the one before.
int run(const HostOptions& host, const std::vector<std::string>& files)
{
    bool broken = false;
    for (const std::string& file : files) {
        std::string text;
        if (!read_scenario_file(file, text)) {
            std::cerr << "vindrel-host: cannot open scenario " << file << "\n";
            return exit_failure;
        }
        std::string error;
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
constexpr int max_scale = 8;

struct RenderOptions {
    std::string scenario, gauge, out, panel;
    int scale = 1;
    std::optional<int> window;
};

constexpr int max_window_number = 99;

// render's options, each taking a value.
const ValueOption<RenderOptions> render_options[] = {
    {"--scenario", &RenderOptions::scenario},
    {"--gauge", &RenderOptions::gauge},
    {"--out", &RenderOptions::out},
    {"--panel", &RenderOptions::panel},
    {"--window", nullptr, 0, max_window_number, [](RenderOptions& o, int v) { o.window = v; }, " (WindowNN's number)"},
    {"--scale", nullptr, 1, max_scale, [](RenderOptions& o, int v) { o.scale = v; }},
};

// render's options; an exit status where they are wrong.
std::optional<int> read_render_options(const std::vector<std::string>& args, RenderOptions& options)
{
    if (const std::optional<int> stop = read_value_options<RenderOptions>("render", render_options, args, options))
        return stop;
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

int render_command(const HostOptions& host, const std::string& resource_dir, const std::vector<std::string>& args)
{
    RenderOptions options;
    if (const std::optional<int> stop = read_render_options(args, options))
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
        if (!read_scenario_file(scenario, text)) {
            std::cerr << "vindrel-host: cannot open scenario " << scenario << "\n";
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
        std::optional<DibImage> background;
        std::vector<std::string> notes;
        const auto scene = panel_cfg::window_scene(placed.windows, placed.picked, runner.panel(),
                                                   std::filesystem::path(options.panel).parent_path(), options.scale,
                                                   background, notes, error);
        for (const std::string& note : notes)
            std::cerr << "vindrel-host: " << options.panel << ": " << note << "\n";
        if (scene)
            canvas = std::make_unique<Canvas>(StackRenderer::make_scene(*scene, *bitmaps, *font)->draw());
        else
            error = options.panel + ": " + error;
    }
    if (canvas == nullptr || !write_png(*canvas, options.out, error)) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    return 0;
}
#endif

#if defined(VINDREL_WITH_SERVE)
constexpr int max_port = 65535;

// serve's options, each taking a value.
const ValueOption<ServeOptions> serve_options[] = {
    {"--address", &ServeOptions::address},
    {"--panel", &ServeOptions::panel_file},
    {"--port", nullptr, 0, max_port, [](ServeOptions& o, int v) { o.port = v; }},
};

int serve_command(const std::string& module_path, const std::string& resource_dir, const std::vector<std::string>& args)
{
    ServeOptions options;
    options.module_path = module_path;
    options.resource_dir = resource_dir;
    if (const std::optional<int> stop = read_value_options<ServeOptions>("serve", serve_options, args, options))
        return *stop;
    return serve(options, std::cout, std::cerr);
}
#endif

// What the options before the command set up for it.
struct Invocation {
    HostOptions host;
    std::string resource_dir;
    bool surroundings_set = false;  // --fpu or --relocate
};

// Reads the options before the command from `args`, moving `at` past them;
// an exit status where the program must stop there (an error, or --help).
std::optional<int> read_host_options(const std::vector<std::string>& args, std::size_t& at, Invocation& call)
{
    std::optional<FpuSetting> fpu;
    while (at < args.size() && args[at].rfind("--", 0) == 0) {
        if (args[at] == "--module" && at + 1 < args.size()) {
            call.host.module_path = args[at + 1];
            at += 2;
        } else if (args[at] == "--fpu" && at + 1 < args.size()) {
            std::string error;
            fpu = parse_fpu_setting(args[at + 1], error);
            if (!fpu) {
                std::cerr << "vindrel-host: " << error << "\n";
                return exit_usage;
            }
            if (!fpu_settings_supported()) {
                std::cerr << "vindrel-host: --fpu is for the 32-bit Windows host, whose module runs on the x87 unit\n";
                return exit_usage;
            }
            at += 2;
        } else if (args[at] == "--relocate") {
            call.host.load.relocate = true;
            ++at;
        } else if (args[at] == "--resources" && at + 1 < args.size()) {
            call.resource_dir = args[at + 1];
            at += 2;
        } else if (args[at] == "--help") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "vindrel-host: unknown option " << args[at] << "\n" << usage;
            return exit_usage;
        }
    }
    if (fpu)
        call.host.fpu.emplace(*fpu);
    call.surroundings_set = fpu.has_value() || call.host.load.relocate;
    return std::nullopt;
}

using Arguments = std::vector<std::string>;

// The commands, each with the count of arguments it takes and whether the
// module's surroundings (--fpu, --relocate) apply to it.
struct Command {
    const char* name;
    std::size_t min_arguments, max_arguments;
    bool takes_surroundings;
    int (*run)(Invocation& call, const Arguments& args);
};

constexpr std::size_t any_arguments = static_cast<std::size_t>(-1);

const Command commands[] = {
    {"run", 1, any_arguments, true, [](Invocation& call, const Arguments& args) { return run(call.host, args); }},
    {"readouts", 0, 0, true, [](Invocation& call, const Arguments&) { return readouts_command(call.host); }},
    {"soak", 0, any_arguments, false,
     [](Invocation& call, const Arguments& args) { return soak_command(call.host.module_path, args); }},
#if defined(VINDREL_WITH_RENDER)
    {"render", 0, any_arguments, true,
     [](Invocation& call, const Arguments& args) { return render_command(call.host, call.resource_dir, args); }},
    {"check", 1, 1, true,
     [](Invocation& call, const Arguments& args) {
         return vindrel::host::panel_cfg::check_command(call.host.module_path, call.resource_dir, args[0], std::cout,
                                                        std::cerr);
     }},
#endif
#if defined(VINDREL_WITH_SERVE)
    {"serve", 0, any_arguments, false,
     [](Invocation& call, const Arguments& args) {
         return serve_command(call.host.module_path, call.resource_dir, args);
     }},
#endif
};

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The trace must be byte for byte the Linux one: no \r\n translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    Invocation call;
    call.host.module_path = default_module_path();
#if defined(VINDREL_WITH_RENDER)
    call.resource_dir = default_resource_dir();
#endif
    std::size_t at = 0;
    if (const std::optional<int> stop = read_host_options(args, at, call))
        return *stop;
    const std::string name = at < args.size() ? args[at] : "";
    const Arguments rest(args.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, args.size())), args.end());
    for (const Command& command : commands) {
        if (name != command.name || rest.size() < command.min_arguments ||
            (command.max_arguments != any_arguments && rest.size() > command.max_arguments))
            continue;
        if (call.surroundings_set && !command.takes_surroundings) {
            std::cerr << "vindrel-host: --fpu and --relocate apply to run and readouts, not " << name << "\n";
            return exit_usage;
        }
        return command.run(call, rest);
    }
    std::cerr << usage;
    return exit_usage;
}
