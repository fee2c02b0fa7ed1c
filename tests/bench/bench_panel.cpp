/*
 * Builds a panel ready to be measured: reads the scenario text, loads the module, then runs the
 * scenario on it. A failure at any step returns null with the reason in the error string.
 */
#include "tests/bench/bench_panel.h"

#include <fstream>

namespace vindrel::bench {

std::unique_ptr<BenchPanel> BenchPanel::load(const std::string& module_path, const std::string& scenario_path,
                                             std::string& error)
{
    std::ifstream file(scenario_path);
    // Checked before the module is loaded, so a wrong scenario path costs nothing more.
    if (!file) {
        error = "cannot read " + scenario_path;
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto module = host::LoadedModule::load(module_path, error);
    if (module == nullptr)
        return nullptr;
    std::unique_ptr<BenchPanel> bench(new BenchPanel);
    bench->runner_ = std::make_unique<host::ScenarioRunner>(std::make_unique<host::Panel>(std::move(module)), nullptr,
                                                            bench->trace_);
    host::ScenarioError failed;
    if (!bench->runner_->run_text(text.str(), failed)) {
        // Gives file, line and reason, in the form "path:12: reason".
        error = scenario_path + ":" + std::to_string(failed.line) + ": " + failed.reason;
        return nullptr;
    }
    // Only the frames are measured: no trace entries for what they draw.
    bench->panel().record_draws(false);
    bench->panel().take_trace();
    return bench;
}

}  // namespace vindrel::bench
