/*
 * Turns gauges into pictures in two stages: a plan made once, then frames painted from it as often
 * as wanted. The make functions choose boxes on the canvas, paint what is fixed into a base
 * through BasePainter, and have plan_unit list the elements to draw on each frame, their bitmaps
 * already scaled. finish_base must follow the last unit, since it turns per-pixel owner notes into
 * runs. After that, draw() works unit by unit, with values read from the gauges or from a Drawn
 * that capture() filled. The plans point into the gauges, which must outlive the renderer.
 */
#include "host/render/render.h"

#include <algorithm>
#include <cmath>

namespace vindrel::host {

// ---------------------------------------------------------------------------
// Gauges and the stack

int picture_index(double result)
{
    // A comparison with NaN is false, which is what sends it to 0. The result indexes a plan's two
    // pictures, so it must stay 0 or 1: 0.99 gives 0, and 1.0 and 7.0 both give 1.
    return result >= 1.0 ? 1 : 0;
}

Size gauge_size(const GaugeInstance& gauge, const BitmapLibrary& bitmaps)
{
    // The kind is checked before the cast below, as the record is a StaticImageElement only then.
    // A gauge that starts with something else, or has no elements, measures 0 by 0, and scaled()
    // then leaves its positions unscaled.
    if (gauge.elements.empty() || gauge.elements.front().record->kind != ElementKind::static_image)
        return {};
    const auto* background = reinterpret_cast<const StaticImageElement*>(gauge.elements.front().record);
    const DibImage* image = bitmaps.find(background->bitmap_id);
    return image == nullptr ? Size{} : Size{image->width, image->height};
}

namespace {

// Half open: right() and bottom() are the first column and row outside, so an empty rectangle
// contains no point.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

// Room left between a text and the readout or sign after it, in panel pixels.
constexpr int neighbour_gap = 6;

Rect picture_rect(const IconElement& icon, const BitmapLibrary& bitmaps)
{
    const DibImage* image = bitmaps.find(icon.bitmap_id);
    return image == nullptr ? Rect{} : Rect{icon.header.x, icon.header.y, image->width, image->height};
}

// Where a string's text goes: its box, within the display window that holds
// it (the largest picture around the box's corner, which is the display's
// cover), and left of the next readout or sign that starts further along the
// same line, so a wide box cannot push its text over its neighbours.
Rect text_area(const GaugeInstance& gauge, const StringElement& string, const BitmapLibrary& bitmaps)
{
    Rect area{string.header.x, string.header.y, string.width, string.height};
    const IconElement* window = nullptr;
    int window_size = 0;
    for (const ElementInstance& element : gauge.elements) {
        if (element.record->kind != ElementKind::icon)
            continue;
        const auto& icon = reinterpret_cast<const IconElement&>(*element.record);
        const Rect r = picture_rect(icon, bitmaps);
        // The point tested lies one pixel below the box's corner, so a box that starts one row
        // above a picture still counts as inside it. Of pictures equal in size the first in the
        // chain stays the window.
        if (r.contains(area.x, area.y + 1) && r.w * r.h > window_size) {
            window = &icon;
            window_size = r.w * r.h;
        }
    }
    if (window != nullptr) {
        const Rect r = picture_rect(*window, bitmaps);
        // Top, bottom and right are cut to the window while the left edge stays. A box with y 10
        // and height 20 in a window over rows 12 to 27 becomes y 12 and height 16. The lower limit
        // of 1 keeps the area from vanishing or turning negative.
        const int top = std::max(area.y, r.y);
        const int bottom = std::min(area.bottom(), r.bottom());
        area.y = top;
        area.h = std::max(1, bottom - top);
        area.w = std::max(1, std::min(area.right(), r.right()) - area.x);
    }
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& other = *element.record;
        // Told apart by address, not by content: the string must not be cut by itself, nor by the
        // window that it sits in.
        if (&other == &string.header || &other == (window ? &window->header : nullptr))
            continue;
        int other_h = 0;
        if (other.kind == ElementKind::string)
            other_h = reinterpret_cast<const StringElement&>(other).height;
        else if (other.kind == ElementKind::icon)
            other_h = picture_rect(reinterpret_cast<const IconElement&>(other), bitmaps).h;
        else
            continue;
        // Boxes that merely touch are not on the same line: one that starts at the row just below
        // the area does not shorten it.
        const bool same_line = other.y < area.bottom() && other.y + other_h > area.y;
        // Each cut moves area.right(), and later elements are held against the new edge, so the
        // nearest neighbour sets the width. A text at x 10 and 100 wide, with a neighbour at 60,
        // shrinks to 60 - 6 - 10 = 44.
        if (same_line && other.x > area.x && other.x < area.right())
            area.w = std::max(1, other.x - neighbour_gap - area.x);
    }
    return area;
}

// The order of a typical light-aircraft stack, top to bottom.
const char* const stack_order[] = {"Audio", "NavCom1", "NavCom2", "ADF", "DME", "XPNR", "AP"};
constexpr int rack_margin = 10;
constexpr int unit_gap = 3;
constexpr Rgb panel_color = {44, 46, 50};
constexpr Rgb rack_color = {22, 23, 25};
constexpr Rgb screw_color = {120, 122, 126};
constexpr Rgb screw_slot_color = {70, 72, 76};
// Other files' gauges in a panel scene: a thin frame and the name, in a grey
// that shows on dark and light backgrounds alike.
constexpr Rgb outline_color = {150, 152, 156};
constexpr int outline_label_height = 16;

}  // namespace

// Works in unscaled panel pixels; make() multiplies by the scale. The outer loop runs over the
// fixed order, so the order of the panel's own gauges does not matter, and a unit the panel lacks
// takes up no room.
StackLayout stack_layout(const Panel& panel, const BitmapLibrary& bitmaps)
{
    StackLayout layout;
    int y = rack_margin;
    int stack_width = 0;
    for (const char* name : stack_order) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name != name)
                continue;
            layout.placements.push_back({name, rack_margin, y});
            const Size size = gauge_size(gauge, bitmaps);
            y += size.height + unit_gap;
            stack_width = std::max(stack_width, size.width);
        }
    }
    layout.width = rack_margin + stack_width + rack_margin;
    // The gap added after the last unit is taken back before the margin goes on. Units 50 and 40
    // high leave y at 10 + 50 + 3 + 40 + 3 = 106, which makes the height 113.
    layout.height = y - unit_gap + rack_margin;
    for (const GaugeInstance& gauge : panel.gauges()) {
        if (gauge.name == "OAT") {
            const Size size = gauge_size(gauge, bitmaps);
            // Starts where the stack's right margin ends. With a stack 300 wide that is x 320, and
            // a display 60 wide brings the width to 320 + 60 + 10 = 390.
            layout.placements.push_back({"OAT", layout.width, rack_margin});
            layout.width += size.width + rack_margin;
        }
    }
    return layout;
}

// ---------------------------------------------------------------------------
// The renderer
//
// Every fixed paint (the panel, a rack, a screw, a gauge's leading static
// images) overwrites its pixels, and every picture or text drawn after it
// changes a pixel from that pixel's own value alone (a copy, or a blend over
// it). So a pixel ends as the last fixed paint to reach it left it, changed by
// the elements drawn after that. The base holds every pixel's last fixed
// paint; each draw() copies a unit's share of it, the pixels whose last fixed
// paint is that unit's, just before drawing the unit's elements, and the frame
// comes out as if everything were painted in order.

// Paints the base and notes, for every pixel, the unit that painted it last;
// the panel behind them all counts as the first unit's.
class StackRenderer::BasePainter {
public:
    // The notes start at zero, so a pixel that is never painted belongs to unit 0, along with the
    // panel's fill. The canvas is held by reference and must outlive the painter.
    explicit BasePainter(Canvas& base)
        : base_(base), last_unit_(static_cast<std::size_t>(base.width()) * static_cast<std::size_t>(base.height()))
    {
    }

    void rect(int x, int y, int w, int h, Rgb color)
    {
        base_.fill_rect(x, y, w, h, color);
        // The same clipping as in fill_rect, so exactly the painted pixels are noted.
        for (int row = std::max(y, 0); row < std::min(y + h, base_.height()); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, base_.width()); ++column)
                note(column, row);
    }

    void screw(int cx, int cy, int scale)
    {
        // A filled disc with a cross through its centre in the slot colour. At scale 1 the radius
        // is 2 and the disc has 13 pixels, 9 of them on the cross.
        const int radius = 2 * scale;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius) {
                    base_.set(cx + dx, cy + dy, dx == 0 || dy == 0 ? screw_slot_color : screw_color);
                    // Canvas::set drops pixels outside the canvas by itself, but note() does not,
                    // hence the test here.
                    if (cx + dx >= 0 && cy + dy >= 0 && cx + dx < base_.width() && cy + dy < base_.height())
                        note(cx + dx, cy + dy);
                }
    }

    void sprite(const Sprite& sprite, int x, int y)
    {
        for (const Sprite::Run& run : sprite.runs) {
            const int row = y + run.row;
            // Runs count columns from the sprite's left edge, so the canvas edges are shifted into
            // the same terms. A sprite at x -5 starts at its column 5 at the earliest.
            const int begin = std::max(run.begin, -x), end = std::min(run.end, base_.width() - x);
            if (row < 0 || row >= base_.height() || begin >= end)
                continue;
            const Rgba* from = sprite.pixels.data() + static_cast<std::size_t>(run.row) * sprite.width;
            std::copy(from + begin, from + end, base_.row(row) + (x + begin));
            for (int column = x + begin; column < x + end; ++column)
                note(column, row);
        }
    }

    // The owner written for whatever is painted next. rack_unit and plan_unit set it before they
    // paint.
    std::uint32_t unit = 0;
    const std::vector<std::uint32_t>& last_unit() const { return last_unit_; }

private:
    // Does not check its arguments; callers clip to the canvas first.
    void note(int x, int y)
    {
        last_unit_[static_cast<std::size_t>(y) * static_cast<std::size_t>(base_.width()) +
                   static_cast<std::size_t>(x)] = unit;
    }

    Canvas& base_;
    std::vector<std::uint32_t> last_unit_;
};

// Both canvases get the same size, which lets paint() copy a run to the same row and columns
// without clipping.
StackRenderer::StackRenderer(SegmentFont& font, int scale, StackLayout layout, Size canvas_size, Rgb fill)
    : font_(font), scale_(scale), layout_(std::move(layout)), canvas_(canvas_size.width, canvas_size.height, fill),
      base_(canvas_size.width, canvas_size.height, fill)
{
}

namespace {

// v * box / natural to the nearest whole pixel, halves up (floor division,
// so negative positions round the same way); v itself where the gauge has no
// natural size.
int scaled(int v, int natural, int box)
{
    if (natural <= 0)
        return v;
    // Adding half a denominator before the division does the rounding: 5 with natural 4 and box 2
    // is 2.5, worked out as 24 / 8 = 3. The long long arithmetic keeps the product from
    // overflowing an int.
    const long long twice = 2LL * v * box + natural;
    const long long denominator = 2LL * natural;
    long long quotient = twice / denominator;
    // Integer division cuts towards zero, so an inexact negative result must step down by one. -1
    // with natural 4 and box 3 gives -2 / 8, which is cut to 0 and corrected to -1.
    if (twice % denominator != 0 && twice < 0)
        --quotient;
    return static_cast<int>(quotient);
}

// Only pure black counts; a pixel with a single channel at 1 is kept and drawn.
bool transparent(DibPixel p)
{
    return p.r == 0 && p.g == 0 && p.b == 0;
}

// How much of each source pixel along one axis falls in each of `out`
// output pixels, in units of 1/out of a source pixel: output pixel o covers
// [o * in, (o + 1) * in) and source pixel i covers [i * out, (i + 1) * out).
struct Span {
    int first = 0;             // the first source pixel under the output pixel
    std::vector<int> weights;  // from `first` on
};

std::vector<Span> spans(int in, int out)
{
    // Shrinking 3 pixels to 2 gives the weights 2, 1 from pixel 0 on and 1, 2 from pixel 1 on. The
    // weights of each output pixel add up to `in`, which resample_bitmap relies on for its full
    // area.
    std::vector<Span> result(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
        const long long begin = static_cast<long long>(o) * in, end = begin + in;
        Span& span = result[static_cast<std::size_t>(o)];
        span.first = static_cast<int>(begin / out);
        for (long long i = span.first; i * out < end && i < in; ++i) {
            const long long from = std::max(begin, i * out), to = std::min(end, (i + 1) * out);
            span.weights.push_back(static_cast<int>(to - from));
        }
    }
    return result;
}

}  // namespace

// Averages by area, which serves for enlarging and shrinking alike. Both outputs are replaced, and
// w and h must not be negative. Where `opaque` is false the pixel is only a filler black and is
// not meant to be drawn.
void resample_bitmap(const DibImage& image, int w, int h, std::vector<Rgba>& pixels, std::vector<bool>& opaque)
{
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Rgba{});
    opaque.assign(pixels.size(), false);
    if (image.width <= 0 || image.height <= 0)
        return;
    const std::vector<Span> across = spans(image.width, w), down = spans(image.height, h);
    const long long whole = static_cast<long long>(image.width) * image.height;  // an output pixel's area
    for (int y = 0; y < h; ++y) {
        const Span& rows = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const Span& columns = across[static_cast<std::size_t>(x)];
            long long covered = 0, r = 0, g = 0, b = 0;
            for (std::size_t j = 0; j < rows.weights.size(); ++j) {
                for (std::size_t i = 0; i < columns.weights.size(); ++i) {
                    const DibPixel p = image.at(columns.first + static_cast<int>(i), rows.first + static_cast<int>(j));
                    // Left out of both the colour sums and the coverage, so the transparent black
                    // does not darken the edges of a picture.
                    if (transparent(p))
                        continue;
                    const long long weight = static_cast<long long>(rows.weights[j]) * columns.weights[i];
                    covered += weight;
                    r += p.r * weight;
                    g += p.g * weight;
                    b += p.b * weight;
                }
            }
            // At least half of the area must be covered for the pixel to be drawn. Of an area of
            // 9, coverage 5 is kept and 4 is dropped. As the area is above zero, this also rules
            // out a division by zero in the mean.
            if (2 * covered < whole)
                continue;
            const auto mean = [covered](long long sum) {
                // Rounds to the nearest value: a sum of 10 over a coverage of 4 gives (10 + 2) / 4
                // = 3. A weighted mean of bytes cannot pass 255, so the cast loses nothing.
                return static_cast<std::uint8_t>((sum + covered / 2) / covered);
            };
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            pixels[at] = {mean(r), mean(g), mean(b), 255};
            opaque[at] = true;
        }
    }
}

// Turns a gauge's own coordinate into a canvas column: scaled to the box first, then moved by the
// box's position.
int StackRenderer::Mapping::x(int v) const
{
    return box.x + scaled(v, natural.width, box.w);
}

int StackRenderer::Mapping::y(int v) const
{
    return box.y + scaled(v, natural.height, box.h);
}

StackRenderer::~StackRenderer() = default;

// An empty name asks for the whole stack. A name that matches no gauge is the one failure,
// reported through `error` and a null result; of several gauges with the same name the first is
// taken.
std::unique_ptr<StackRenderer> StackRenderer::make(const Panel& panel, const std::string& gauge_name,
                                                   const BitmapLibrary& bitmaps, SegmentFont& font, int scale,
                                                   std::string& error)
{
    std::unique_ptr<StackRenderer> renderer;
    if (!gauge_name.empty()) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name != gauge_name)
                continue;
            const Size size = gauge_size(gauge, bitmaps);
            StackLayout alone{size.width, size.height, {{gauge.name, 0, 0}}};
            renderer.reset(new StackRenderer(font, scale, std::move(alone), {size.width * scale, size.height * scale},
                                             panel_color));
            BasePainter base(renderer->base_);
            renderer->plan_unit(gauge, bitmaps, {{0, 0, size.width * scale, size.height * scale}, size}, base);
            renderer->finish_base(base.last_unit());
            return renderer;
        }
        error = "unknown gauge \"" + gauge_name + "\"";
        return nullptr;
    }
    StackLayout layout = stack_layout(panel, bitmaps);
    const Size size{layout.width * scale, layout.height * scale};
    renderer.reset(new StackRenderer(font, scale, std::move(layout), size, panel_color));
    BasePainter base(renderer->base_);
    for (const Placement& place : renderer->layout_.placements) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name == place.gauge) {
                // The rack goes first so that the gauge's background covers it. Both calls note
                // the same unit number, because only plan_unit adds to units_.
                renderer->rack_unit(gauge, bitmaps, place, base);
                const Size natural = gauge_size(gauge, bitmaps);
                const Box box{place.x * scale, place.y * scale, natural.width * scale, natural.height * scale};
                renderer->plan_unit(gauge, bitmaps, {box, natural}, base);
            }
        }
    }
    renderer->finish_base(base.last_unit());
    return renderer;
}

std::unique_ptr<StackRenderer> StackRenderer::make_scene(const PanelScene& scene, const BitmapLibrary& bitmaps,
                                                         SegmentFont& font)
{
    StackLayout layout{scene.size.width, scene.size.height, {}};
    for (const InstanceBox& instance : scene.instances)
        layout.placements.push_back({instance.gauge->name, instance.box.x, instance.box.y});
    // The scale is 1 because the scene's boxes are already in canvas pixels; each gauge is
    // stretched by its own mapping instead.
    std::unique_ptr<StackRenderer> renderer(new StackRenderer(font, 1, std::move(layout), scene.size, scene.color));
    BasePainter base(renderer->base_);
    // The window's own paints count as the first instance's, as the stack's panel does.
    if (scene.background != nullptr) {
        Sprite background;
        renderer->make_sprite(background, *scene.background, scene.size.width, scene.size.height);
        base.sprite(background, 0, 0);
    }
    for (const Outline& outline : scene.outlines) {
        const Box& b = outline.box;
        // Top, bottom, left and right edge, each one pixel thick.
        for (const Box& edge : {Box{b.x, b.y, b.w, 1}, Box{b.x, b.y + b.h - 1, b.w, 1}, Box{b.x, b.y, 1, b.h},
                                Box{b.x + b.w - 1, b.y, 1, b.h}})
            base.rect(edge.x, edge.y, edge.w, edge.h, outline_color);
        // Drawn straight into the base without a note. No instance has been planned yet, so these
        // pixels belong to unit 0 anyway. The label is held to between 1 and 16 pixels high: a box
        // 10 high leaves 8, one 40 high gives 16.
        font.draw(renderer->base_, outline.label, b.x + 1, b.y + 1, std::max(1, b.w - 2),
                  std::clamp(b.h - 2, 1, outline_label_height), outline_color);
    }
    for (const InstanceBox& instance : scene.instances)
        renderer->plan_unit(*instance.gauge, bitmaps, {instance.box, gauge_size(*instance.gauge, bitmaps)}, base);
    renderer->finish_base(base.last_unit());
    return renderer;
}

std::unique_ptr<StackRenderer> StackRenderer::make_tile(const GaugeInstance& gauge, Size size,
                                                        const BitmapLibrary& bitmaps, SegmentFont& font)
{
    PanelScene scene;
    scene.size = size;
    scene.color = panel_color;
    // The scene is gone when this returns, which does no harm: the plans keep pointers to the
    // gauge's elements, not to the scene.
    scene.instances.push_back({&gauge, {0, 0, size.width, size.height}});
    return make_scene(scene, bitmaps, font);
}

void StackRenderer::make_sprite(Sprite& s, const DibImage& image, int w, int h)
{
    s.width = w;
    s.height = h;
    std::vector<bool> opaque;
    resample_bitmap(image, w, h, s.pixels, opaque);
    for (int y = 0; y < h; ++y) {
        const auto row = opaque.begin() + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = 0; x < w;) {
            // Finds the next drawn pixel, then the next one left out. A row of 0 1 1 0 1 becomes
            // the runs 1 to 3 and 4 to 5, ends not included. With nothing left to draw both land
            // on w, which adds no run and ends the loop.
            const int begin = static_cast<int>(std::find(row + x, row + w, true) - row);
            const int end = static_cast<int>(std::find(row + begin, row + w, false) - row);
            if (begin < end)
                s.runs.push_back({y, begin, end});
            x = end;
        }
    }
}

// Scales a bitmap once per size and shares the result. The plans keep the returned pointers, so an
// entry must neither move nor be removed while the renderer lives.
const StackRenderer::Sprite* StackRenderer::sprite(std::uint32_t id, const BitmapLibrary& bitmaps, int w, int h)
{
    const auto key = std::make_tuple(id, w, h);
    if (const auto found = sprites_.find(key); found != sprites_.end())
        return &found->second;
    const DibImage* image = bitmaps.find(id);
    if (image == nullptr)
        return nullptr;
    // The entry is made only after the bitmap was found, so an unknown id leaves no empty sprite
    // behind for the next lookup.
    Sprite& s = sprites_[key];
    make_sprite(s, *image, std::max(0, w), std::max(0, h));
    return &s;
}

// The size comes from the mapped edges, not from scaling the width. With natural width 3 and a box
// of 5, one-pixel pictures at 0, 1 and 2 come out 2, 1 and 2 wide, which fills the 5 exactly.
const StackRenderer::Sprite* StackRenderer::placed_sprite(std::uint32_t id, const BitmapLibrary& bitmaps,
                                                          const Mapping& map, int x, int y)
{
    const DibImage* image = bitmaps.find(id);
    if (image == nullptr)
        return nullptr;
    // Both edges mapped, so neighbouring pictures meet without a gap or an overlap.
    return sprite(id, bitmaps, map.x(x + image->width) - map.x(x), map.y(y + image->height) - map.y(y));
}

void StackRenderer::rack_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Placement& place,
                              BasePainter& base)
{
    base.unit = static_cast<std::uint32_t>(units_.size());
    const Size size = gauge_size(gauge, bitmaps);
    // The rack behind each unit, with its mounting screws.
    base.rect((place.x - 3) * scale_, (place.y - 1) * scale_, (size.width + 6) * scale_, (size.height + 2) * scale_,
              rack_color);
    if (place.gauge != "OAT") {
        // The screws sit beside the rack, not on it: for a unit at x 10 and scale 1 the left one
        // covers columns 2 to 6, and the rack begins at 7.
        for (const int sx : {place.x - 6, place.x + size.width + 5})
            base.screw(sx * scale_, (place.y + size.height / 2) * scale_, scale_);
    }
}

void StackRenderer::plan_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Mapping& map,
                              BasePainter& base)
{
    // The index this unit will have once it is pushed at the end. Every number noted in the base
    // thus has an entry in units_ by the time finish_base uses it as an index.
    base.unit = static_cast<std::uint32_t>(units_.size());
    UnitPlan unit;
    unit.first_element = elements_.size();
    // Static images before the first icon or string go into the base.
    bool leading = true;
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& header = *element.record;
        ElementPlan plan;
        plan.element = &element;
        plan.kind = header.kind;
        plan.x = map.x(header.x);
        plan.y = map.y(header.y);
        if (header.kind == ElementKind::static_image) {
            const auto& image = reinterpret_cast<const StaticImageElement&>(header);
            plan.pictures[0] = placed_sprite(image.bitmap_id, bitmaps, map, header.x, header.y);
            // Skipped altogether, so paint() can follow a static image's picture without a null
            // check.
            if (plan.pictures[0] == nullptr)
                continue;
            // Painted once here and given no plan, since the base brings it back on each frame.
            if (leading) {
                base.sprite(*plan.pictures[0], plan.x, plan.y);
                continue;
            }
        } else if (header.kind == ElementKind::icon) {
            const auto& icon = reinterpret_cast<const IconElement&>(header);
            plan.pictures[0] = placed_sprite(icon.bitmap_id, bitmaps, map, header.x, header.y);
            // The picture for a result of 1 is the bitmap with the next id. Either may be null;
            // the icon is planned all the same and paint() tests the one it picks.
            plan.pictures[1] = placed_sprite(icon.bitmap_id + 1, bitmaps, map, header.x, header.y);
        } else if (header.kind == ElementKind::string) {
            const auto& string = reinterpret_cast<const StringElement&>(header);
            // Red is in the lowest byte, then green, then blue: 0x0080FF is red 255, green 128,
            // blue 0.
            plan.color = {static_cast<std::uint8_t>(string.foreground & 0xFF),
                          static_cast<std::uint8_t>((string.foreground >> 8) & 0xFF),
                          static_cast<std::uint8_t>((string.foreground >> 16) & 0xFF)};
            const Rect area = text_area(gauge, string, bitmaps);
            plan.x = map.x(area.x);
            plan.y = map.y(area.y);
            // Measured between mapped edges, as for pictures, and kept at one pixel or more when
            // the box is scaled down to nothing.
            plan.w = std::max(1, map.x(area.right()) - plan.x);
            plan.h = std::max(1, map.y(area.bottom()) - plan.y);
        } else {
            continue;
        }
        // From now on a static image may lie over an icon or a text. It has to be drawn again
        // after them on each frame and can no longer go into the base.
        leading = false;
        elements_.push_back(plan);
    }
    unit.last_element = elements_.size();
    units_.push_back(unit);
}

// Sorts the owner notes into one consecutive stretch of base_runs_ per unit. Each pixel falls into
// exactly one run, so a frame restores the whole canvas.
void StackRenderer::finish_base(const std::vector<std::uint32_t>& last_unit)
{
    if (units_.empty())
        units_.emplace_back();  // the bare panel still needs its fill
    std::vector<std::vector<Sprite::Run>> runs(units_.size());
    const int width = base_.width();
    for (int y = 0; y < base_.height(); ++y) {
        const std::uint32_t* owners = last_unit.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int begin = 0; begin < width;) {
            int end = begin + 1;
            // Owners 0 0 1 1 1 0 give three runs: 0 to 2 and 5 to 6 for unit 0, and 2 to 5 for
            // unit 1.
            while (end < width && owners[end] == owners[begin])
                ++end;
            runs[owners[begin]].push_back({y, begin, end});
            begin = end;
        }
    }
    for (std::size_t i = 0; i < units_.size(); ++i) {
        units_[i].first_run = base_runs_.size();
        base_runs_.insert(base_runs_.end(), runs[i].begin(), runs[i].end());
        units_[i].last_run = base_runs_.size();
    }
}

void StackRenderer::draw_sprite(const Sprite& sprite, int x, int y)
{
    // The part of the sprite that is on the canvas, in its own columns. Ten columns at x -3 on a
    // canvas 5 wide leave columns 3 to 7, which land on 0 to 4.
    const int first_column = std::max(0, -x), end_column = std::min(sprite.width, canvas_.width() - x);
    for (const Sprite::Run& run : sprite.runs) {
        const int row = y + run.row;
        const int begin = std::max(run.begin, first_column), end = std::min(run.end, end_column);
        if (row < 0 || row >= canvas_.height() || begin >= end)
            continue;
        const Rgba* from = sprite.pixels.data() + static_cast<std::size_t>(run.row) * sprite.width;
        std::copy(from + begin, from + end, canvas_.row(row) + (x + begin));
    }
}

// Both arguments are called with an index into elements_: `picture` must return 0 or 1, and `text`
// a string or null, where null draws nothing.
template <class Picture, class Text>
const Canvas& StackRenderer::paint(Picture picture, Text text)
{
    for (const UnitPlan& unit : units_) {
        for (std::size_t i = unit.first_run; i < unit.last_run; ++i) {
            const Sprite::Run& run = base_runs_[i];
            // Wipes what the last frame drew here. It must come before this unit's elements, or it
            // would erase them, and after the earlier units' elements, so that any that reach into
            // this share are covered as they would be in painting order.
            std::copy(base_.row(run.row) + run.begin, base_.row(run.row) + run.end, canvas_.row(run.row) + run.begin);
        }
        for (std::size_t i = unit.first_element; i < unit.last_element; ++i) {
            const ElementPlan& plan = elements_[i];
            if (plan.kind == ElementKind::static_image) {
                draw_sprite(*plan.pictures[0], plan.x, plan.y);
            } else if (plan.kind == ElementKind::icon) {
                if (const Sprite* sprite = plan.pictures[picture(i)])
                    draw_sprite(*sprite, plan.x, plan.y);
            } else if (const char* shown = text(i)) {
                font_.draw(canvas_, shown, plan.x, plan.y, plan.w, plan.h, plan.color);
            }
        }
    }
    return canvas_;
}

// Reads the gauges' elements as they stand at the call. The canvas returned is the renderer's own,
// and the next draw() overwrites it.
const Canvas& StackRenderer::draw()
{
    return paint([this](std::size_t i) { return picture_index(elements_[i].element->picture); },
                 [this](std::size_t i) { return elements_[i].element->text.get(); });
}

// Copies the shown values out, so that draw(drawn) needs none of the elements' current values.
// Indexes match elements_, with 0 and no text where the kind has none.
void StackRenderer::capture(Drawn& drawn) const
{
    drawn.pictures.resize(elements_.size());
    drawn.texts.resize(elements_.size());
    drawn.has_text.resize(elements_.size());
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const ElementInstance& element = *elements_[i].element;
        drawn.pictures[i] = elements_[i].kind == ElementKind::icon ? picture_index(element.picture) : 0;
        // This flag, not an empty string, marks a missing text; texts[i] may still hold an older
        // one while it is false.
        drawn.has_text[i] = elements_[i].kind == ElementKind::string && element.text != nullptr;
        if (drawn.has_text[i])
            drawn.texts[i].assign(element.text.get());
    }
}

const Canvas& StackRenderer::draw(const Drawn& drawn)
{
    // A capture of another renderer (another layout) paints nothing of it.
    if (drawn.pictures.size() != elements_.size())
        return paint([](std::size_t) { return 0; }, [](std::size_t) { return static_cast<const char*>(nullptr); });
    return paint([&drawn](std::size_t i) { return drawn.pictures[i]; },
                 [&drawn](std::size_t i) { return drawn.has_text[i] ? drawn.texts[i].c_str() : nullptr; });
}

std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error)
{
    auto renderer = StackRenderer::make(panel, gauge, bitmaps, font, scale, error);
    if (renderer == nullptr)
        return nullptr;
    // The canvas is copied because the renderer that owns it ends with this function.
    return std::make_unique<Canvas>(renderer->draw());
}

}  // namespace vindrel::host
