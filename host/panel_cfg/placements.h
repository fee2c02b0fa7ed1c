// The module's gauges as a panel.cfg places them, in the order a host builds
// and serves their instances: the windows as [Window Titles] reaches them,
// and in each window its gauges by number. A window's every placement of one
// of our gauges is an instance of its own, and other files' gauges keep their
// places so that a picture can outline them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/panel_cfg/check.h"

namespace vindrel::host::panel_cfg {

// Every window the titles reach; a window number picks one.
inline constexpr int every_window = -1;

// The placements of one window of a checked panel.cfg.
struct WindowPlacements {
    const CheckedWindow* window = nullptr;
    std::vector<const CheckedGauge*> ours;    // named as the module names them, in the order of their instances
    std::vector<const CheckedGauge*> others;  // other files' gauges
};

// The check's words for its problems of `kind` on `line`, as
// "LABEL:LINE: message" (several on the line joined by "; "), or for the
// first of that kind on any line; empty where it found none.
inline constexpr int any_line = -1;
std::string check_words(const CheckReport& report, const std::string& label, Message kind, int line);

// The windows of `report` that `window` picks (every_window, or a number
// 0 to 99), in the titles' order. Nothing, with `error` saying why, where the
// titles do not reach that window, where a placement of our file names a
// gauge the module does not have, or where the windows opened hold more
// instances than the host builds ("FILE:LINE: ..." with the check's message).
std::optional<std::vector<WindowPlacements>> window_placements(const CheckReport& report, int window,
                                                               const std::string& label, std::string& error);

// The names of the instances a panel.cfg places, in order, for the
// scenario's panel command: `file` read and judged against `ours` (whose
// natural sizes may be 0 by 0: only names count here).
bool placed_gauge_names(const std::string& file, const GaugeFile& ours, int window, std::vector<std::string>& names,
                        std::string& error);

}  // namespace vindrel::host::panel_cfg
