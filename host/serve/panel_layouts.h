// A panel maker's panel.cfg as the live panel's layout: every window the
// titles reach side by side, each window's background (its bitmap or color,
// other files' gauges outlined) a tile, and each of our instances a tile at
// its placed box. The file and the bitmaps it names are watched; a reading
// that can be laid out replaces the layout, whatever the check says of it
// (its messages are shown beside it), and only one that cannot (unreadable,
// an unknown gauge of ours, a window of ours without a size) keeps the last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_cfg/window_scene.h"
#include "host/render/render.h"
#include "host/serve/live_panel.h"

namespace vindrel::host {

// Windows stand side by side, this many design units apart.
inline constexpr int window_gap_units = 16;

// A window of the layout, in layout units (the windows' design units).
struct LayoutWindow {
    std::string name;   // "Window01"
    std::string title;  // as [Window Titles] gives it, in UTF-8
    int x = 0, y = 0, w = 0, h = 0;
    std::size_t placed = 0;  // its place among the reading's windows (PlacedPanelFile::windows)
};

// A panel.cfg's windows side by side: the instances' names for Panel::place,
// in the panel's order, and the tiles, each window's background before its
// instances (named as instance_label names them).
struct PanelLayout {
    int width = 0, height = 0;
    std::vector<std::string> instance_names;
    std::vector<LayoutWindow> windows;
    std::vector<Tile> tiles;
    // The windows left out, each with why: no size and nothing of ours in them.
    std::vector<std::string> unshown;
};

// The name traces and scenarios give an instance: NAME, or NAME@N.
std::string instance_label(const GaugeInstance& gauge);

class PanelFileSource {
public:
    // Reads `path` against `ours` (the module's every gauge, natural sizes
    // too). Null with `error` where it cannot be served at all: unreadable,
    // an unknown gauge of ours, no window, or a window of ours of no size.
    static std::unique_ptr<PanelFileSource> open(const std::string& path, panel_cfg::GaugeFile ours,
                                                 std::string& error);
    PanelFileSource(const PanelFileSource&) = delete;
    PanelFileSource& operator=(const PanelFileSource&) = delete;

    // Whether panel.cfg or a bitmap it names changed on disk (its size or its
    // time), or appeared or went, since the last look.
    bool changed();
    // Reads the file again. True when the reading replaced the layout; false
    // when it could not be laid out and the last layout stays (messages() says why).
    bool reread();

    const PanelLayout& layout() const { return layout_; }
    // The check's messages on the last reading, "FILE:LINE: error: ..." as
    // `vindrel-host check` prints them, and why it was not shown where it was not.
    const std::vector<std::string>& messages() const { return messages_; }
    bool shows_last_reading() const { return shows_last_; }
    std::uint64_t readings() const { return readings_; }
    const std::string& path() const { return path_; }

    // The background of layout().windows[window] at `scale`; `panel` holds the
    // instances of layout().instance_names. Null with `error` where it cannot be drawn.
    std::unique_ptr<StackRenderer> background(std::size_t window, const Panel& panel, const BitmapLibrary& bitmaps,
                                              SegmentFont& font, int scale, std::string& error);

    // The instance of `tile` (of layout().tiles) at `scale`, over the part of
    // its window's background its box covers.
    std::unique_ptr<StackRenderer> instance(const Tile& tile, const GaugeInstance& gauge, const Panel& panel,
                                            const BitmapLibrary& bitmaps, SegmentFont& font, int scale,
                                            std::string& error);

private:
    PanelFileSource() = default;
    struct Stamp {
        std::filesystem::path path;
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::vector<Stamp> stamps() const;
    // A fresh reading into `placed`; false, with `why`, where it cannot be laid out.
    bool read(panel_cfg::PlacedPanelFile& placed, PanelLayout& layout, std::string& why) const;
    void note_check(const panel_cfg::PlacedPanelFile& placed, const PanelLayout& layout);

    std::string path_;
    panel_cfg::GaugeFile ours_;
    std::unique_ptr<panel_cfg::PlacedPanelFile> placed_;  // the last reading laid out
    PanelLayout layout_;
    std::vector<std::string> messages_;
    bool shows_last_ = true;
    std::uint64_t readings_ = 0;
    std::vector<Stamp> stamps_;
};

}  // namespace vindrel::host
