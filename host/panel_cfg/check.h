// `vindrel-host check`: a read panel.cfg judged against one gauge file, the
// module the host has loaded. Its gauges must be named as the module names
// them, fit their window and keep their shape; the windows must be reachable
// and their background bitmaps present and BMPs. Other files' gauges are
// listed, not judged.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_cfg/panel_cfg.h"

namespace vindrel::host::panel_cfg {

// A gauge as the module gives it: the name in its header, and its natural
// size, that of its background bitmap (0 by 0 when it has none).
struct KnownGauge {
    std::string name;
    Extent natural;
};

// The gauge file the check judges. `name` is what gaugeNN lines write before
// the `!`: the module's file name without its extension ("Vindrel" for
// Vindrel.gau or Vindrel.so), matched in any letter case.
struct GaugeFile {
    std::string name;
    std::string path;  // for the listing
    std::vector<KnownGauge> gauges;
};

// A stretched gauge is judged when its aspect is off by more than this, in percent.
inline constexpr int aspect_tolerance_percent = 5;

struct CheckedGauge {
    const GaugeLine* line = nullptr;
    bool ours = false;                  // written with our file's name
    const KnownGauge* known = nullptr;  // ours and named (perhaps in another case) as the module names it
    Extent placed;                      // where `known`
};

struct CheckedWindow {
    const Window* window = nullptr;
    // The window's design size: its background bitmap's pixels, else size_mm.
    // Nothing when it has neither (then gauges' places are not judged); a
    // height of 0 when size_mm gives the width alone (then only across).
    std::optional<Extent> design;
    std::string design_from;  // the bitmap's name as written, or "size_mm"
    std::vector<CheckedGauge> gauges;
};

struct CheckedVcockpit {
    const Vcockpit* vcockpit = nullptr;
    std::vector<CheckedGauge> gauges;
};

// Points into the PanelFile and GaugeFile it was made from.
struct CheckReport {
    std::vector<CheckedWindow> windows;
    std::vector<CheckedVcockpit> vcockpits;
    std::vector<Problem> problems;  // the reader's and the check's, in line order
    int count(Severity severity) const;
};

// `folder` is where panel.cfg is: its bitmaps are beside it.
CheckReport check_panel(const PanelFile& panel, const GaugeFile& ours, const std::filesystem::path& folder);

// The name among `names` fewest single-letter edits away from `name`, in any
// letter case; the first such in their order. Empty when `names` is.
std::string nearest_name(std::string_view name, const std::vector<KnownGauge>& names);

// A problem as the check prints it: "FILE:LINE: error: ..." or
// "FILE:LINE: warning: ...", in UTF-8. FILE is `label`.
std::string problem_line(const Problem& problem, std::string_view label);

// The listing, window by window, on `out`; then each problem as
// "FILE:LINE: error: ..." or "FILE:LINE: warning: ..." and a count on `err`,
// or "FILE: clean" on `out`. FILE is `label`, the path as the user gave it.
void print_check(const CheckReport& report, const GaugeFile& ours, std::string_view label, std::ostream& out,
                 std::ostream& err);

}  // namespace vindrel::host::panel_cfg
