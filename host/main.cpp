// vindrel-host: loads a Vindrel module as the simulator would and drives it.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/scenario.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace vindrel::host;

constexpr int exit_usage = 64;
constexpr int exit_bad_scenario = 2;
constexpr int exit_failure = 1;

const char usage[] =
    "usage: vindrel-host [--module PATH] run FILE\n"
    "  run FILE   run a scenario and print its trace as JSON Lines\n"
    "  --module   the module file to load (default: the one built beside the host)\n";

// Returns null when the module cannot be loaded, leaving the reason to LoadedModule::load through
// error. On success the panel takes over ownership of the module.
std::unique_ptr<Panel> load_panel(const std::string& module_path, std::string& error)
{
    auto module = LoadedModule::load(module_path, error);
    if (module == nullptr)
        return nullptr;
    return std::make_unique<Panel>(std::move(module));
}

int run(const std::string& module_path, const std::string& file)
{
    // Binary mode keeps Windows from translating line endings, so the runner gets the file's bytes
    // unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "vindrel-host: cannot open scenario " << file << "\n";
        return exit_failure;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto panel = load_panel(module_path, error);
    if (panel == nullptr) {
        std::cerr << "vindrel-host: " << error << "\n";
        return exit_failure;
    }
    // The runner owns the first panel and can build others through the callback, which holds its
    // own copy of the path.
    ScenarioRunner runner(std::move(panel), [module_path](std::string& e) { return load_panel(module_path, e); },
                          std::cout);
    ScenarioError bad;
    const bool ok = runner.run_text(text.str(), bad);
    // Flushed before the error is written, so the trace up to a bad line comes out ahead of the
    // message.
    std::cout.flush();
    if (!ok) {
        std::cerr << file << ":" << bad.line << ": " << bad.reason << "\n";
        return exit_bad_scenario;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The trace must be byte for byte the Linux one: no \r\n translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string module_path = default_module_path();
    std::size_t at = 0;
    // rfind at position 0 is a prefix test. Options must come before "run", as the first argument
    // without "--" ends the loop.
    while (at < args.size() && args[at].rfind("--", 0) == 0) {
        // A trailing --module with no path falls through to the unknown option branch; if
        // repeated, the last path wins.
        if (args[at] == "--module" && at + 1 < args.size()) {
            module_path = args[at + 1];
            at += 2;
        } else if (args[at] == "--help") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "vindrel-host: unknown option " << args[at] << "\n" << usage;
            return exit_usage;
        }
    }
    // Exactly two arguments must remain: with "--module m run f", at is 2 and the size 4.
    if (at + 2 == args.size() && args[at] == "run")
        return run(module_path, args[at + 1]);
    std::cerr << usage;
    return exit_usage;
}
