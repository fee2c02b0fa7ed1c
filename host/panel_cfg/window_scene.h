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
// scenario's panel command, where the file cannot be read, and in the check's
// where it names a gauge the module does not have, holds more instances than
// the host builds, or its titles reach no window.
bool read_placed_panel_file(const std::string& path, const GaugeFile& ours, PlacedPanelFile& out, std::string& error);

// read_placed_panel_file, then the instances placed in the runner's panel.
// False, with `error` as there, or where `window` is not one the titles reach.
bool place_panel_file(const std::string& path, std::optional<int> window, const BitmapLibrary& bitmaps,
                      ScenarioRunner& runner, PlacedPanelFile& out, std::string& error);

// The size a window is drawn at, in its design units: its background
// bitmap's or size_mm's, a missing height as low as its gauges reach.
// Nothing, with `error` saying why, where nothing gives its size.
std::optional<Extent> window_extent(const WindowPlacements& placements, std::string& error);

// The window's background bitmap (file=, in `folder`'s tree), judged as the
// check judges it and decoded where the host can draw it. Nothing where it
// has none, or with a note in `notes` in the check's words where it is not drawn.
std::optional<DibImage> window_background(const WindowPlacements& placements, const std::filesystem::path& folder,
                                          std::vector<std::string>& notes);

// The scene of windows[picked], scaled by `scale` (canvas pixels per design
// unit), over `background` (window_background's, which must outlive the
// scene; null for none). `panel`'s gauges are the instances
// instance_names(windows) placed, in that order. Nothing, with `error` as
// "LABEL:LINE: ..." (the check's words where it says why), for a window whose
// size nothing gives or whose pictures would be larger than
// max_picture_pixels at `scale`. Every gaugeNN line of the window that places
// nothing or draws nothing is noted in `notes`.
std::optional<PanelScene> window_scene(const std::vector<WindowPlacements>& windows, std::size_t picked,
                                       const Panel& panel, const std::string& label, int scale,
                                       const DibImage* background, std::vector<std::string>& notes, std::string& error);

}  // namespace vindrel::host::panel_cfg
