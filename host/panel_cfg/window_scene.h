// A window of a panel.cfg as the simulator draws it: its background bitmap
// stretched over it (or its background color), every one of our instances at
// its place and size, and other files' gauges as labelled outlines.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/panel/panel.h"
#include "host/panel_cfg/placements.h"
#include "host/render/render.h"
#include "host/run/scenario.h"

namespace vindrel::host::panel_cfg {

// The names for Panel::place, every window's instances in the panel's order.
std::vector<std::string> instance_names(const std::vector<WindowPlacements>& windows);

// Other files' gauges are outlined in their box; without W and H their size
// is their own and unknown here, so W by W, or this many units square.
inline constexpr int unknown_gauge_units = 40;
// A picture larger than this is refused rather than allocated: a design size
// near the reader's limit, times --scale, would ask for gigabytes.
inline constexpr long long max_scene_pixels = 64LL * 1024 * 1024;

// The color of a window that has neither a background bitmap nor a color:
// the stack's panel grey, where the simulator would show the outside view.
inline constexpr Rgb no_background_color = {44, 46, 50};

// A panel.cfg read and judged against a runner's module, its instances
// placed in the runner's panel: every window's, so that the cycle runs as in
// the simulator whichever window is drawn. The report points into `file`
// and `ours`, so this stays where place_panel_file filled it.
struct PlacedPanelFile {
    PanelFile file;
    GaugeFile ours;
    CheckReport report;
    std::vector<WindowPlacements> windows;  // every window the titles reach
    std::size_t picked = 0;                 // the window asked for, else the first
    PlacedPanelFile() = default;
    PlacedPanelFile(const PlacedPanelFile&) = delete;
    PlacedPanelFile& operator=(const PlacedPanelFile&) = delete;
};

// Reads and judges the file at `path` against `ours` into `out`, every window
// the titles reach, placing nothing. False, with `error` in the words of the
// scenario's panel command, where the file cannot be read, names a gauge the
// module does not have, or its titles reach no window.
bool read_placed_panel_file(const std::string& path, const GaugeFile& ours, PlacedPanelFile& out, std::string& error);

// read_placed_panel_file, then the instances placed in the runner's panel.
// False, with `error` as there, or where `window` is not one the titles reach.
bool place_panel_file(const std::string& path, std::optional<int> window, const BitmapLibrary& bitmaps,
                      ScenarioRunner& runner, PlacedPanelFile& out, std::string& error);

// The size a window is drawn at, in its design units: its background
// bitmap's or size_mm's, a missing height as low as its gauges reach.
// Nothing, with `error` saying why, where nothing gives its size.
std::optional<Extent> window_extent(const WindowPlacements& placements, std::string& error);

// The scene of windows[picked], scaled by `scale` (canvas pixels per design
// unit). `panel`'s gauges are the instances instance_names(windows) placed,
// in that order; the background bitmap is decoded into `background`, which
// must outlive the scene. Nothing, with `error` saying why, for a window
// whose size nothing gives or that would be larger than max_scene_pixels. A background that cannot be read is left out
// with a note in `notes` (the check says more), and so is every gaugeNN line
// of the window that places nothing or draws nothing.
std::optional<PanelScene> window_scene(const std::vector<WindowPlacements>& windows, std::size_t picked,
                                       const Panel& panel, const std::filesystem::path& folder, int scale,
                                       std::optional<DibImage>& background, std::vector<std::string>& notes,
                                       std::string& error);

}  // namespace vindrel::host::panel_cfg
