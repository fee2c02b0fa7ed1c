// Draws gauges the way the simulator's panel does: each element of the chain
// in order, an icon's picture picked by its callback, pure black transparent,
// each string's text in its box and color, in a segment face that stands in
// for the "Quartz" display font.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/bitmap_library.h"
#include "host/render/canvas.h"
#include "host/render/segment_font.h"
#include "host/panel/panel.h"

namespace vindrel::host {

// The picture an icon shows for its callback's result: 1 for values of 1 and
// above, else 0 (NaN too).
int picture_index(double result);

// Size of a gauge in panel pixels: its first element's bitmap.
struct Size {
    int width = 0, height = 0;
};
Size gauge_size(const GaugeInstance& gauge, const BitmapLibrary& bitmaps);

// The whole radio stack in a panel, units one under another and the
// temperature display beside them, as in a light aircraft.
struct Placement {
    std::string gauge;
    int x = 0, y = 0;
};
struct StackLayout {
    int width = 0, height = 0;
    std::vector<Placement> placements;
};
StackLayout stack_layout(const Panel& panel, const BitmapLibrary& bitmaps);

// Draws one gauge, or the whole stack, frame after frame. What does not
// change with the module's state is worked out once here: the layout, each
// string's text area, every bitmap the gauges name (scaled, and cut into the
// runs that are not transparent), and a base picture of the panel, the racks
// and screws and each gauge's leading static images. Each draw() then copies
// the base and paints the current pictures and texts into the same canvas,
// allocating nothing once the font has the glyphs of the texts shown.
//
// It keeps pointers into the panel's gauges and a reference to the font: a
// module reload builds a new panel, and so needs a new renderer.
class StackRenderer {
public:
    // `gauge` empty: the whole stack; otherwise that gauge alone at its own
    // size. Null with `error` set for a gauge the panel does not have.
    static std::unique_ptr<StackRenderer> make(const Panel& panel, const std::string& gauge,
                                               const BitmapLibrary& bitmaps, SegmentFont& font, int scale,
                                               std::string& error);
    StackRenderer(const StackRenderer&) = delete;
    StackRenderer& operator=(const StackRenderer&) = delete;
    ~StackRenderer();

    // Paints the panel's state as its gauges last drew it.
    const Canvas& draw();
    // In panel pixels; a gauge alone is one placement at 0, 0.
    const StackLayout& layout() const { return layout_; }
    int scale() const { return scale_; }

private:
    // A bitmap at the renderer's scale, and the runs of each row that are not
    // pure black (the host's transparent color), each drawn as one copy.
    struct Sprite {
        int width = 0, height = 0;
        std::vector<Rgba> pixels;
        struct Run {
            int row = 0, begin = 0, end = 0;  // columns begin to end - 1
        };
        std::vector<Run> runs;
    };
    // An element whose picture or text follows the module's state, in canvas pixels.
    struct ElementPlan {
        const ElementInstance* element = nullptr;
        ElementKind kind = ElementKind::static_image;
        int x = 0, y = 0;
        const Sprite* pictures[2] = {};  // by picture index; a static image has one; null where missing
        int w = 0, h = 0;                // a string's text area
        Rgb color;
    };
    // A gauge where it stands: the base pixels it is the last to paint,
    // base_runs_[first_run, last_run), then its elements_[first_element, last_element).
    struct UnitPlan {
        std::size_t first_run = 0, last_run = 0;
        std::size_t first_element = 0, last_element = 0;
    };
    class BasePainter;
    StackRenderer(SegmentFont& font, int scale, StackLayout layout, Size canvas_size);
    const Sprite* sprite(std::uint32_t id, const BitmapLibrary& bitmaps);
    void plan_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Placement& place, bool racked,
                   BasePainter& base);
    void finish_base(const std::vector<std::uint32_t>& last_unit);
    void draw_sprite(const Sprite& sprite, int x, int y);

    SegmentFont& font_;
    int scale_;
    StackLayout layout_;
    Canvas canvas_;
    Canvas base_;
    std::map<std::uint32_t, Sprite> sprites_;  // a map, so the plans' pointers into it stay put
    std::vector<ElementPlan> elements_;
    std::vector<Sprite::Run> base_runs_;
    std::vector<UnitPlan> units_;
};

// Renders one gauge, or the whole stack when `gauge` is empty, once.
std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error);

}  // namespace vindrel::host
