// Scenarios: plain text, one command a line, '#' starts a comment.
//   set TOKEN VALUE        the token's 64-bit float (decimal, nan, inf, -inf)
//   word TOKEN VALUE       the token's first four bytes (0x1850, 6224, or -1 as two's complement)
//   click GAUGE X Y [HOLD] a left click at a gauge-relative point, held for HOLD handler calls
//   update [GAUGE ...]     the pre-update service of the named gauges, all when none is named
//   draw [GAUGE ...]       pre-draw and every element callback of the named gauges
//   cycle [N]              N times: update all, then draw all
//   reload                 unload the module and load it fresh
//   model on|off           the simulator model applies the module's events to the tokens,
//                          and each cycle first advances its time by 1/18 s
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "host/panel.h"
#include "host/sim_model.h"

namespace vindrel::host {

struct ScenarioError {
    int line = 0;
    std::string reason;
};

class ScenarioRunner {
public:
    using PanelLoader = std::function<std::unique_ptr<Panel>(std::string& error)>;

    ScenarioRunner(std::unique_ptr<Panel> panel, PanelLoader reload, std::ostream& trace);

    // Runs one line; the trace of what it did goes out before it returns.
    // Returns false, with `reason` set, for a line that is not a valid command.
    bool run_line(std::string_view line, std::string& reason);

    // Runs a whole text, stopping at the first bad line.
    bool run_text(std::string_view text, ScenarioError& error);

    Panel& panel() { return *panel_; }

private:
    void flush_trace();

    std::unique_ptr<Panel> panel_;
    std::unique_ptr<SimModel> model_;  // null while the model is off
    PanelLoader reload_;
    std::ostream& trace_;
};

}  // namespace vindrel::host
