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
#include <tuple>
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

// A rectangle of the canvas, in canvas pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// One instance drawn into its box, stretched to fill it as the simulator
// stretches a placed 2D gauge: its bitmaps resampled (see resample_bitmap),
// its elements placed and its strings' text areas sized in proportion.
struct InstanceBox {
    const GaugeInstance* gauge = nullptr;
    Box box;
};

// A gauge of another file: an outline with its name, since we cannot run it.
struct Outline {
    Box box;
    std::string label;
};

// A picture of a panel window: its color, its background bitmap stretched
// over the whole canvas (pure black transparent, as in every bitmap), the
// outlines, then every instance in order, each over the ones before.
struct PanelScene {
    Size size;
    Rgb color;
    const DibImage* background = nullptr;
    std::vector<Outline> outlines;
    std::vector<InstanceBox> instances;
};

// A bitmap resampled to w by h pixels by area averaging over its pixels that
// are not pure black: each output pixel takes the mean color of the opaque
// source area under it, and is opaque where that area is at least half of
// it. So the art's edges never blend with the transparent black around them
// (no dark fringes, no half-transparent pixels, which the simulator's
// transparency does not have), a downscaled bitmap keeps its lines' colors,
// and at whole multiples every output pixel is exactly one source pixel, as
// the integer-scale renders have always been. `opaque` is w * h flags.
void resample_bitmap(const DibImage& image, int w, int h, std::vector<Rgba>& pixels, std::vector<bool>& opaque);

// Draws one gauge, or the whole stack, or a panel scene, frame after frame.
// What does not change with the module's state is worked out once here: the
// layout, each string's text area, every bitmap the gauges name (scaled, and
// cut into the runs that are not transparent), and a base picture of the
// panel, the racks and screws (or the window's background and outlines) and
// each gauge's leading static images. Each draw() then copies the base and
// paints the current pictures and texts into the same canvas, allocating
// nothing once the font has the glyphs of the texts shown.
//
// It keeps pointers into the panel's gauges and a reference to the font: a
// module reload, or a Panel::place, builds new instances, and so needs a new
// renderer.
class StackRenderer {
public:
    // `gauge` empty: the whole stack; otherwise that gauge alone at its own
    // size. Null with `error` set for a gauge the panel does not have.
    static std::unique_ptr<StackRenderer> make(const Panel& panel, const std::string& gauge,
                                               const BitmapLibrary& bitmaps, SegmentFont& font, int scale,
                                               std::string& error);
    // A window as a panel file places it: every instance into its box.
    static std::unique_ptr<StackRenderer> make_scene(const PanelScene& scene, const BitmapLibrary& bitmaps,
                                                     SegmentFont& font);
    // One instance alone, stretched into a canvas of `size` (a tile of a live
    // panel: the instance at its placed size).
    static std::unique_ptr<StackRenderer> make_tile(const GaugeInstance& gauge, Size size, const BitmapLibrary& bitmaps,
                                                    SegmentFont& font);
    StackRenderer(const StackRenderer&) = delete;
    StackRenderer& operator=(const StackRenderer&) = delete;
    ~StackRenderer();

    // What the gauges last drew, for each element the renderer paints: an
    // icon's picture index, a string's text. Taken under whatever lock guards
    // the panel, it lets draw(drawn) paint on another thread while the panel
    // runs on.
    struct Drawn {
        std::vector<int> pictures;
        std::vector<std::string> texts;
        std::vector<bool> has_text;
    };
    void capture(Drawn& drawn) const;

    // Paints the panel's state as its gauges last drew it.
    const Canvas& draw();
    // Paints a capture: reads nothing of the panel, so the panel may change or
    // go meanwhile; this renderer and its font must be used by one thread at a time.
    const Canvas& draw(const Drawn& drawn);
    // In panel pixels; a gauge alone is one placement at 0, 0. A scene's or a
    // tile's placements are its instances' boxes' corners, in canvas pixels.
    const StackLayout& layout() const { return layout_; }
    int scale() const { return scale_; }  // 1 for a scene or a tile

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
    // Where a gauge's own pixels land in the canvas: its natural size stretched into its box.
    struct Mapping {
        Box box;
        Size natural;
        int x(int v) const;
        int y(int v) const;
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
    StackRenderer(SegmentFont& font, int scale, StackLayout layout, Size canvas_size, Rgb fill);
    // Bitmap `id` resampled to w by h; null where the module has no such bitmap.
    const Sprite* sprite(std::uint32_t id, const BitmapLibrary& bitmaps, int w, int h);
    // Bitmap `id` as the element at gauge pixel (x, y) shows it through `map`.
    const Sprite* placed_sprite(std::uint32_t id, const BitmapLibrary& bitmaps, const Mapping& map, int x, int y);
    void make_sprite(Sprite& s, const DibImage& image, int w, int h);
    void rack_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Placement& place, BasePainter& base);
    void plan_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Mapping& map, BasePainter& base);
    void finish_base(const std::vector<std::uint32_t>& last_unit);
    void draw_sprite(const Sprite& sprite, int x, int y);
    // The elements' pictures and texts through `picture(i)` and `text(i)`, i into elements_.
    template <class Picture, class Text>
    const Canvas& paint(Picture picture, Text text);

    SegmentFont& font_;
    int scale_;
    StackLayout layout_;
    Canvas canvas_;
    Canvas base_;
    // By bitmap id and size; a map, so the plans' pointers into it stay put.
    std::map<std::tuple<std::uint32_t, int, int>, Sprite> sprites_;
    std::vector<ElementPlan> elements_;
    std::vector<Sprite::Run> base_runs_;
    std::vector<UnitPlan> units_;
};

// Renders one gauge, or the whole stack when `gauge` is empty, once.
std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error);

}  // namespace vindrel::host
