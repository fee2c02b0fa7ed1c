/*
 * Places a panel.cfg's gauges in a runner's panel and composes the picture of one window from
 * them. place_panel_file reads and checks the file, picks a window and hands the runner the
 * instance names of every reachable window. window_scene later finds the picked window's instances
 * by counting those of the windows before it, so both steps need the same window list in the same
 * order. What stops the picture returns nothing with an error, while lines that merely draw
 * nothing end up as notes.
 */
#include "host/panel_cfg/window_scene.h"
#include "host/parse/files.h"
#include "host/parse/platform_text.h"

#include <algorithm>

#include "host/panel_cfg/bitmap_file.h"
#include "host/panel_cfg/check_command.h"
#include "host/pe/dib.h"

namespace vindrel::host::panel_cfg {

namespace {

// Position and size scale alike: at scale 2, a 40 by 30 gauge at 10, 5 becomes 80 by 60 at 20, 10.
Box scaled_box(int x, int y, Extent extent, int scale)
{
    return {x * scale, y * scale, extent.width * scale, extent.height * scale};
}

}  // namespace

bool read_placed_panel_file(const std::string& path, const GaugeFile& ours, PlacedPanelFile& out, std::string& error)
{
    const auto bytes = read_panel_cfg_bytes(path, error);
    if (!bytes)
        return false;
    // The file and the gauge list are stored in `out` before the check runs, because the report
    // points into them; checking local copies would leave it dangling on return.
    out.file = read_panel_cfg(*bytes);
    out.ours = ours;
    out.report = check_panel(out.file, out.ours, path_from_utf8(path).parent_path());
    auto windows = window_placements(out.report, every_window, path, error);
    if (!windows)
        return false;
    out.windows = std::move(*windows);
    if (out.windows.empty()) {
        error = check_words(out.report, path, Message::no_window, any_line);
        return false;
    }
    return true;
}

bool place_panel_file(const std::string& path, std::optional<int> window, const BitmapLibrary& bitmaps,
                      ScenarioRunner& runner, PlacedPanelFile& out, std::string& error)
{
    if (!read_placed_panel_file(path, module_gauge_file(runner.panel(), bitmaps), out, error))
        return false;
    // The list's size stands for "not found yet" and ends the loop once it is replaced. The result
    // is an index, not a window number: with windows 0, 2 and 5 reached, asking for 5 picks 2, and
    // asking for none picks 0.
    out.picked = out.windows.size();
    for (std::size_t i = 0; i < out.windows.size() && out.picked == out.windows.size(); ++i) {
        if (!window || out.windows[i].window->window->number == *window)
            out.picked = i;
    }
    // The list is not empty here and no request would have matched its first entry, so `window` is
    // sure to hold a value when it is dereferenced.
    if (out.picked == out.windows.size()) {
        window_placements(out.report, *window, path, error);  // for its words
        return false;
    }
    return runner.place(instance_names(out.windows), error);
}

// The order, window by window and then gauge by gauge, is what window_scene's index arithmetic
// relies on. `known` is set for each of these gauges because window_placements refuses a file with
// an unknown one.
std::vector<std::string> instance_names(const std::vector<WindowPlacements>& windows)
{
    std::vector<std::string> names;
    for (const WindowPlacements& window : windows) {
        for (const CheckedGauge* gauge : window.ours)
            names.push_back(gauge->known->name);
    }
    return names;
}

std::optional<Extent> window_extent(const WindowPlacements& placements, std::string& error)
{
    const CheckedWindow& checked = *placements.window;
    if (!checked.drawn) {
        error = ansi_to_utf8(checked.no_size);
        return std::nullopt;
    }
    return checked.drawn;
}

// A window without a file key gives nothing and no note, as there is no bitmap to miss. A bitmap
// that is judged bad or fails to decode gives nothing too, but leaves a note, so the window can
// still be drawn.
std::optional<DibImage> window_background(const WindowPlacements& placements, const std::filesystem::path& folder,
                                          std::vector<std::string>& notes)
{
    const Window& window = *placements.window->window;
    if (!window.file)
        return std::nullopt;
    // The check's own judgement, and its words where the bitmap is not drawn.
    const JudgedBitmap judged = judge_bitmap(folder, window, "file", *window.file);
    // Returns the empty optional itself, so each failure below is noted and left in one statement.
    const auto note = [&](const std::string& why) {
        notes.push_back("line " + std::to_string(window.file->line) + ", drawn without its bitmap: " + why);
        return std::nullopt;
    };
    if (judged.problem)
        return note(ansi_to_utf8(judged.problem->message));
    std::string error;
    // The path is dereferenced only after a judged problem has returned above.
    auto image = read_bitmap(*judged.path, error);
    if (!image)
        return note("[" + window.name + "] file=" + ansi_to_utf8(window.file->text) + " cannot be read: " + error);
    return image;
}

std::optional<PanelScene> window_scene(const std::vector<WindowPlacements>& windows, std::size_t picked,
                                       const Panel& panel, const std::string& label, int scale,
                                       const DibImage* background, std::vector<std::string>& notes, std::string& error)
{
    const WindowPlacements& placements = windows[picked];
    const Window& window = *placements.window->window;
    const auto design = window_extent(placements, error);
    if (!design) {
        error = label + ": " + error;
        return std::nullopt;
    }
    // Every picture the file's numbers ask for is bounded before any is allocated.
    const std::vector<Problem> past = picture_limits(*placements.window, scale);
    // Only the first limit passed is reported, with its own line number.
    if (!past.empty()) {
        error = label + ":" + std::to_string(past.front().line) + ": " + ansi_to_utf8(past.front().message);
        return std::nullopt;
    }
    // Skips the instances of the windows before the picked one: with 3, 2 and 4 of ours and picked
    // at 2, `first` is 5 and the window owns instances 5 to 8.
    std::size_t first = 0;
    for (std::size_t i = 0; i < picked; ++i)
        first += windows[i].ours.size();
    const std::string replaced =
        label + ": the scenario's panel command placed other instances than the panel.cfg does";
    // This count keeps the indexing in the last loop within the panel's gauges; the names are
    // compared there, since a different placement can have enough instances.
    if (panel.gauges().size() < first + placements.ours.size()) {
        error = replaced;
        return std::nullopt;
    }
    PanelScene scene;
    scene.size = {design->width * scale, design->height * scale};
    scene.color = no_background_color;
    if (window.background_color) {
        const auto& rgb = *window.background_color;
        scene.color = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                       static_cast<std::uint8_t>(rgb[2])};
    }
    // Only the pointer is kept, so the decoded image has to outlive the scene.
    scene.background = background;
    // What the simulator places nothing for, or draws as nothing, is said, never left out unsaid.
    for (const Problem& dropped : window.dropped)
        notes.push_back("line " + std::to_string(dropped.line) + ", not drawn: " + ansi_to_utf8(dropped.message));
    // These gauges are noted but still join the scene below, which keeps its instances in step
    // with the placements.
    for (const CheckedGauge* gauge : placements.ours)
        if (gauge->placed.width <= 0 || gauge->placed.height <= 0)
            notes.push_back("line " + std::to_string(gauge->line->line) +
                            ", drawn as nothing: " + numbered_name("gauge", gauge->line->number) + " " +
                            ansi_to_utf8(gauge->line->file) + "!" + gauge->known->name + " is placed at " +
                            std::to_string(gauge->placed.width) + "x" + std::to_string(gauge->placed.height));
    for (const CheckedGauge* other : placements.others) {
        const GaugeLine& line = *other->line;
        // A W of 60 alone gives a 60 by 60 outline, 60 and 20 give 60 by 20, and neither gives 40
        // by 40.
        const int w = line.width.value_or(unknown_gauge_units);
        const Extent extent{w, line.height.value_or(line.width ? w : unknown_gauge_units)};
        if (extent.width <= 0 || extent.height <= 0)
            continue;  // a system gauge placed to draw nothing
        scene.outlines.push_back(
            {scaled_box(line.x, line.y, extent, scale), ansi_to_utf8(line.file + "!" + line.gauge)});
    }
    for (std::size_t i = 0; i < placements.ours.size(); ++i) {
        const CheckedGauge& gauge = *placements.ours[i];
        const GaugeInstance& instance = panel.gauges()[first + i];
        if (instance.name != gauge.known->name) {
            error = replaced;
            return std::nullopt;
        }
        // The scene points at the panel's own instance, so placing other gauges in the panel would
        // invalidate it.
        scene.instances.push_back({&instance, scaled_box(gauge.line->x, gauge.line->y, gauge.placed, scale)});
    }
    return scene;
}

}  // namespace vindrel::host::panel_cfg
