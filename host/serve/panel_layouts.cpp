#include "host/serve/panel_layouts.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "host/panel_cfg/bitmap_file.h"

namespace vindrel::host {

using panel_cfg::CheckedGauge;
using panel_cfg::PlacedPanelFile;
using panel_cfg::WindowPlacements;

std::string instance_label(const GaugeInstance& gauge)
{
    return gauge.instance == 0 ? gauge.name : gauge.name + "@" + std::to_string(gauge.instance);
}

std::unique_ptr<PanelFileSource> PanelFileSource::open(const std::string& path, panel_cfg::GaugeFile ours,
                                                       std::string& error)
{
    std::unique_ptr<PanelFileSource> source(new PanelFileSource);
    source->path_ = path;
    source->ours_ = std::move(ours);
    if (!source->reread()) {
        error.clear();
        for (const std::string& message : source->messages_)
            error += (error.empty() ? "" : "\n") + message;
        return nullptr;
    }
    return source;
}

// panel.cfg, then every bitmap a window of the last reading names, found as
// the check finds them (in any letter case beside the file).
std::vector<PanelFileSource::Stamp> PanelFileSource::stamps() const
{
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::vector<std::filesystem::path> paths = {path_};
    if (placed_ != nullptr) {
        for (const panel_cfg::Window& window : placed_->file.windows) {
            for (const auto* value : {&window.file, &window.file_1024}) {
                if (!*value)
                    continue;
                const auto found = panel_cfg::find_beside(folder, (*value)->text);
                paths.push_back(found ? *found : folder / (*value)->text);
            }
        }
    }
    std::vector<Stamp> stamps;
    for (const std::filesystem::path& path : paths) {
        Stamp stamp{path};
        std::error_code failed;
        stamp.size = std::filesystem::file_size(path, failed);
        stamp.exists = !failed;
        if (stamp.exists)
            stamp.time = std::filesystem::last_write_time(path, failed);
        stamps.push_back(stamp);
    }
    return stamps;
}

bool PanelFileSource::changed()
{
    std::vector<Stamp> now = stamps();
    if (now == stamps_)
        return false;
    stamps_ = std::move(now);
    return true;
}

namespace {

// Every picture of the layout must be drawable at every page scale, so that a
// later page never finds one too large to allocate: each window, each
// instance's tile (a gauge may be placed far larger than its window) and the
// windows side by side in /frame.png.
bool too_large(int w, int h)
{
    return static_cast<long long>(w) * h * frame_scale_high * frame_scale_high > panel_cfg::max_scene_pixels;
}

std::string size_text(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

bool PanelFileSource::read(PlacedPanelFile& placed, PanelLayout& layout, std::string& why) const
{
    if (!panel_cfg::read_placed_panel_file(path_, ours_, placed, why))
        return false;
    std::map<std::string, int> placements, seen;
    for (const std::string& name : panel_cfg::instance_names(placed.windows))
        ++placements[name];
    int x = 0;
    for (std::size_t placed_window = 0; placed_window < placed.windows.size(); ++placed_window) {
        const WindowPlacements& window = placed.windows[placed_window];
        const auto extent = panel_cfg::window_extent(window, why);
        if (!extent && window.ours.empty()) {
            // A placeholder window, or other files' gauges alone: theirs to size, and nothing of ours to show.
            const panel_cfg::Window& w = *window.window->window;
            layout.unshown.push_back(path_ + ": [" + panel_cfg::ansi_to_utf8(w.name) + "] \"" +
                                     panel_cfg::ansi_to_utf8(w.title) +
                                     "\" is not drawn: it has neither a background bitmap nor size_mm=, and none of " +
                                     ours_.name + "'s gauges");
            continue;
        }
        if (!extent) {
            why = path_ + ": " + why;
            return false;
        }
        if (too_large(extent->width, extent->height)) {
            why = path_ + ": [" + window.window->window->name + "] is too large to serve at " +
                  size_text(extent->width, extent->height);
            return false;
        }
        const int number = static_cast<int>(layout.windows.size());
        layout.windows.push_back({panel_cfg::numbered_name("Window", window.window->window->number),
                                  panel_cfg::ansi_to_utf8(window.window->window->title), x, 0, extent->width,
                                  extent->height, placed_window});
        layout.tiles.push_back({"", x, 0, extent->width, extent->height, number, extent->width, extent->height});
        for (const CheckedGauge* gauge : window.ours) {
            if (too_large(gauge->placed.width, gauge->placed.height)) {
                why = path_ + ":" + std::to_string(gauge->line->line) + ": " + gauge->known->name +
                      " is too large to serve at " + size_text(gauge->placed.width, gauge->placed.height);
                return false;
            }
            const std::string& name = gauge->known->name;
            const int instance = ++seen[name];
            layout.instance_names.push_back(name);
            if (gauge->placed.width <= 0 || gauge->placed.height <= 0)
                continue;  // an instance that runs and draws nothing: no tile
            layout.tiles.push_back({placements[name] > 1 ? name + "@" + std::to_string(instance) : name,
                                    x + gauge->line->x, gauge->line->y, gauge->placed.width, gauge->placed.height,
                                    number, gauge->known->natural.width, gauge->known->natural.height});
        }
        layout.width = x + extent->width;
        layout.height = std::max(layout.height, extent->height);
        x += extent->width + window_gap_units;
    }
    if (layout.windows.empty()) {
        why = path_ + ": no window it opens can be drawn";
        return false;
    }
    if (too_large(layout.width, layout.height)) {
        why = path_ + ": its windows side by side are too large to serve at " + size_text(layout.width, layout.height);
        return false;
    }
    return true;
}

void PanelFileSource::note_check(const PlacedPanelFile& placed, const PanelLayout& layout)
{
    messages_.clear();
    for (const panel_cfg::Problem& problem : placed.report.problems)
        messages_.push_back(panel_cfg::problem_line(problem, path_));
    messages_.insert(messages_.end(), layout.unshown.begin(), layout.unshown.end());
}

bool PanelFileSource::reread()
{
    ++readings_;
    // panel.cfg's stamp from before the reading: a write during it is seen at the next look.
    const Stamp file_before = stamps().front();
    auto fresh = std::make_unique<PlacedPanelFile>();
    PanelLayout layout;
    std::string why;
    // Whatever the check says, a reading that can be laid out is what the
    // simulator would show, so it is shown; only one that cannot be keeps the last.
    const bool replaces = read(*fresh, layout, why);
    if (replaces) {
        note_check(*fresh, layout);
        placed_ = std::move(fresh);
        layout_ = std::move(layout);
    } else {
        messages_ = {why};
        if (placed_ != nullptr)
            messages_.push_back(path_ + ": the page shows the last layout that could be laid out");
    }
    shows_last_ = replaces;
    stamps_ = stamps();
    stamps_.front() = file_before;
    return replaces;
}

namespace {

// The part of a window's background under a box of w by h design units at
// x, y of the window (`design` its whole size), pure black where the box
// reaches past the bitmap, so that the part stretched by a whole scale is
// exactly the background under the box.
DibImage background_part(const DibImage& image, panel_cfg::Extent design, int x, int y, int w, int h)
{
    DibImage part;
    part.width = w;
    part.height = h;
    part.bits_per_pixel = 24;
    part.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), DibPixel{});
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const long long sx = static_cast<long long>(x + column) * image.width / std::max(design.width, 1);
            const long long sy = static_cast<long long>(y + row) * image.height / std::max(design.height, 1);
            if (sx >= 0 && sy >= 0 && sx < image.width && sy < image.height)
                part.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                            static_cast<std::size_t>(column)] = image.at(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
    return part;
}

}  // namespace

std::unique_ptr<StackRenderer> PanelFileSource::instance(const Tile& tile, const GaugeInstance& gauge,
                                                         const Panel& panel, const BitmapLibrary& bitmaps,
                                                         SegmentFont& font, int scale, std::string& error)
{
    const auto window = static_cast<std::size_t>(tile.window);
    std::optional<DibImage> image;
    std::vector<std::string> notes;
    const auto whole = panel_cfg::window_scene(placed_->windows, layout_.windows[window].placed, panel,
                                               std::filesystem::path(path_).parent_path(), 1, image, notes, error);
    if (!whole)
        return nullptr;
    // The gauge's transparent pixels show its window's background, as in the simulator.
    PanelScene scene;
    scene.size = {tile.w * scale, tile.h * scale};
    scene.color = whole->color;
    std::optional<DibImage> part;
    if (image) {
        const LayoutWindow& box = layout_.windows[window];
        part = background_part(*image, {whole->size.width, whole->size.height}, tile.x - box.x, tile.y - box.y, tile.w,
                               tile.h);
        scene.background = &*part;
    }
    scene.instances.push_back({&gauge, {0, 0, scene.size.width, scene.size.height}});
    return StackRenderer::make_scene(scene, bitmaps, font);
}

std::unique_ptr<StackRenderer> PanelFileSource::background(std::size_t window, const Panel& panel,
                                                           const BitmapLibrary& bitmaps, SegmentFont& font, int scale,
                                                           std::string& error)
{
    std::optional<DibImage> image;
    std::vector<std::string> notes;  // a missing bitmap is the check's message already
    auto scene = panel_cfg::window_scene(placed_->windows, layout_.windows[window].placed, panel,
                                         std::filesystem::path(path_).parent_path(), scale, image, notes, error);
    if (!scene)
        return nullptr;
    scene->instances.clear();  // each instance is a tile of its own
    return StackRenderer::make_scene(*scene, bitmaps, font);
}

}  // namespace vindrel::host
