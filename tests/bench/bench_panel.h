// The panel the measurements run on: the built module loaded through our host
// and brought to a scenario's state (docs/lively.scn: every unit on and tuned).
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "host/run/scenario.h"

namespace vindrel::bench {

class BenchPanel {
public:
    // Returns null and says why in `error` when the module or scenario fails.
    static std::unique_ptr<BenchPanel> load(const std::string& module_path, const std::string& scenario_path,
                                            std::string& error);
    host::Panel& panel() { return runner_->panel(); }

private:
    std::ostringstream trace_;
    std::unique_ptr<host::ScenarioRunner> runner_;
};

}  // namespace vindrel::bench
