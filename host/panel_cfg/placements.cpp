/*
 * Turns a checked panel.cfg into the ordered gauge placements from which instances are built.
 * window_placements walks the report's windows, splits each one's gauges into ours and other
 * files', and borrows its refusals from check_words, so an error repeats the check's own message.
 * placed_gauge_names runs the whole chain from a path to a flat list of names. The placements hold
 * pointers into the report, so the report must outlive them.
 */
#include "host/panel_cfg/placements.h"

#include <filesystem>

#include "host/parse/platform_text.h"

namespace vindrel::host::panel_cfg {

std::string check_words(const CheckReport& report, const std::string& label, Message kind, int line)
{
    std::string said;
    for (const Problem& problem : report.problems) {
        if (problem.kind == kind && (line == any_line || problem.line == line)) {
            // Appended piece by piece: GCC 12 at -O3 misreads ":" + std::string
            // as an overlapping copy (-Wrestrict).
            if (said.empty()) {
                said = label;
                if (problem.line > 0) {
                    said += ":";
                    said += std::to_string(problem.line);
                }
                said += ": ";
            } else {
                said += "; ";
            }
            said += ansi_to_utf8(problem.message);
            // The text carries one line number, so joining matches from different lines would
            // misplace the later ones.
            if (line == any_line)
                break;
        }
    }
    return said;
}

std::optional<std::vector<WindowPlacements>> window_placements(const CheckReport& report, int window,
                                                               const std::string& label, std::string& error)
{
    // The panel's instances are counted over every window opened, whichever is picked.
    error = check_words(report, label, Message::too_many_instances, any_line);
    if (!error.empty())
        return std::nullopt;
    std::vector<WindowPlacements> picked;
    std::string reached;
    for (const CheckedWindow& checked : report.windows) {
        if (!checked.window->reachable)
            continue;
        // Collected ahead of the filter, so that the error below can list every reachable window
        // and not just the one asked for.
        reached += (reached.empty() ? "" : ", ") + numbered_name("Window", checked.window->number);
        if (window != every_window && checked.window->number != window)
            continue;
        WindowPlacements placements;
        placements.window = &checked;
        for (const CheckedGauge& gauge : checked.gauges) {
            if (!gauge.ours) {
                placements.others.push_back(&gauge);
                continue;
            }
            // Windows filtered out above never get here, so an unknown gauge refuses only a window
            // that was picked.
            if (gauge.known == nullptr) {
                // The check's own words for the line: the unknown name and its nearest.
                error = check_words(report, label, Message::gauge_unknown, gauge.line->line);
                return std::nullopt;
            }
            placements.ours.push_back(&gauge);
        }
        picked.push_back(std::move(placements));
    }
    // With every_window an empty list is returned as a success; callers test for it and report
    // Message::no_window themselves.
    if (window != every_window && picked.empty()) {
        error = label + ": the window titles do not reach " + numbered_name("Window", window) + " (they reach " +
                (reached.empty() ? std::string("none") : reached) + ")";
        return std::nullopt;
    }
    return picked;
}

bool placed_gauge_names(const std::string& file, const GaugeFile& ours, int window, std::vector<std::string>& names,
                        std::string& error)
{
    const auto bytes = read_panel_cfg_bytes(file, error);
    if (!bytes)
        return false;
    const PanelFile panel = read_panel_cfg(*bytes);
    const CheckReport report = check_panel(panel, ours, path_from_utf8(file).parent_path());
    const auto windows = window_placements(report, window, file, error);
    if (!windows)
        return false;
    if (windows->empty()) {
        error = check_words(report, file, Message::no_window, any_line);
        return false;
    }
    // The names are copied out, since the panel and the report they come from end with this
    // function.
    for (const WindowPlacements& placements : *windows) {
        for (const CheckedGauge* gauge : placements.ours)
            names.push_back(gauge->known->name);
    }
    if (names.empty()) {
        error = file + ": places none of " + ours.name + "'s gauges" +
                (window == every_window ? std::string() : " in " + numbered_name("Window", window));
        return false;
    }
    return true;
}

}  // namespace vindrel::host::panel_cfg
