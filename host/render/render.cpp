#include "host/render/render.h"

#include <algorithm>
#include <cmath>

namespace vindrel::host {

// ---------------------------------------------------------------------------
// Gauges and the stack

int picture_index(double result)
{
    return result >= 1.0 ? 1 : 0;
}

Size gauge_size(const GaugeInstance& gauge, const BitmapLibrary& bitmaps)
{
    if (gauge.elements.empty() || gauge.elements.front().record->kind != ElementKind::static_image)
        return {};
    const auto* background = reinterpret_cast<const StaticImageElement*>(gauge.elements.front().record);
    const DibImage* image = bitmaps.find(background->bitmap_id);
    return image == nullptr ? Size{} : Size{image->width, image->height};
}

namespace {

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
        if (r.contains(area.x, area.y + 1) && r.w * r.h > window_size) {
            window = &icon;
            window_size = r.w * r.h;
        }
    }
    if (window != nullptr) {
        const Rect r = picture_rect(*window, bitmaps);
        const int top = std::max(area.y, r.y);
        const int bottom = std::min(area.bottom(), r.bottom());
        area.y = top;
        area.h = std::max(1, bottom - top);
        area.w = std::max(1, std::min(area.right(), r.right()) - area.x);
    }
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& other = *element.record;
        if (&other == &string.header || &other == (window ? &window->header : nullptr))
            continue;
        int other_h = 0;
        if (other.kind == ElementKind::string)
            other_h = reinterpret_cast<const StringElement&>(other).height;
        else if (other.kind == ElementKind::icon)
            other_h = picture_rect(reinterpret_cast<const IconElement&>(other), bitmaps).h;
        else
            continue;
        const bool same_line = other.y < area.bottom() && other.y + other_h > area.y;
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

}  // namespace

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
    layout.height = y - unit_gap + rack_margin;
    for (const GaugeInstance& gauge : panel.gauges()) {
        if (gauge.name == "OAT") {
            const Size size = gauge_size(gauge, bitmaps);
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
    explicit BasePainter(Canvas& base)
        : base_(base), last_unit_(static_cast<std::size_t>(base.width()) * static_cast<std::size_t>(base.height()))
    {
    }

    void rect(int x, int y, int w, int h, Rgb color)
    {
        base_.fill_rect(x, y, w, h, color);
        for (int row = std::max(y, 0); row < std::min(y + h, base_.height()); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, base_.width()); ++column)
                note(column, row);
    }

    void screw(int cx, int cy, int scale)
    {
        const int radius = 2 * scale;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius) {
                    base_.set(cx + dx, cy + dy, dx == 0 || dy == 0 ? screw_slot_color : screw_color);
                    if (cx + dx >= 0 && cy + dy >= 0 && cx + dx < base_.width() && cy + dy < base_.height())
                        note(cx + dx, cy + dy);
                }
    }

    void sprite(const Sprite& sprite, int x, int y)
    {
        for (const Sprite::Run& run : sprite.runs) {
            const int row = y + run.row;
            const int begin = std::max(run.begin, -x), end = std::min(run.end, base_.width() - x);
            if (row < 0 || row >= base_.height() || begin >= end)
                continue;
            const Rgba* from = sprite.pixels.data() + static_cast<std::size_t>(run.row) * sprite.width;
            std::copy(from + begin, from + end, base_.row(row) + (x + begin));
            for (int column = x + begin; column < x + end; ++column)
                note(column, row);
        }
    }

    std::uint32_t unit = 0;
    const std::vector<std::uint32_t>& last_unit() const { return last_unit_; }

private:
    void note(int x, int y)
    {
        last_unit_[static_cast<std::size_t>(y) * static_cast<std::size_t>(base_.width()) +
                   static_cast<std::size_t>(x)] = unit;
    }

    Canvas& base_;
    std::vector<std::uint32_t> last_unit_;
};

StackRenderer::StackRenderer(SegmentFont& font, int scale, StackLayout layout, Size canvas_size)
    : font_(font), scale_(scale), layout_(std::move(layout)),
      canvas_(canvas_size.width, canvas_size.height, panel_color),
      base_(canvas_size.width, canvas_size.height, panel_color)
{
}

StackRenderer::~StackRenderer() = default;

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
            renderer.reset(new StackRenderer(font, scale, std::move(alone), {size.width * scale, size.height * scale}));
            BasePainter base(renderer->base_);
            renderer->plan_unit(gauge, bitmaps, renderer->layout_.placements.front(), false, base);
            renderer->finish_base(base.last_unit());
            return renderer;
        }
        error = "unknown gauge \"" + gauge_name + "\"";
        return nullptr;
    }
    StackLayout layout = stack_layout(panel, bitmaps);
    const Size size{layout.width * scale, layout.height * scale};
    renderer.reset(new StackRenderer(font, scale, std::move(layout), size));
    BasePainter base(renderer->base_);
    for (const Placement& place : renderer->layout_.placements) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name == place.gauge)
                renderer->plan_unit(gauge, bitmaps, place, true, base);
        }
    }
    renderer->finish_base(base.last_unit());
    return renderer;
}

const StackRenderer::Sprite* StackRenderer::sprite(std::uint32_t id, const BitmapLibrary& bitmaps)
{
    if (const auto found = sprites_.find(id); found != sprites_.end())
        return &found->second;
    const DibImage* image = bitmaps.find(id);
    if (image == nullptr)
        return nullptr;
    Sprite& s = sprites_[id];
    s.width = image->width * scale_;
    s.height = image->height * scale_;
    s.pixels.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        Rgba* row = s.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
        for (int x = 0; x < s.width; ++x) {
            const DibPixel p = image->at(x / scale_, y / scale_);
            row[x] = {p.r, p.g, p.b, 255};
        }
        for (int x = 0; x < s.width;) {
            const auto transparent = [](Rgba p) { return p.r == 0 && p.g == 0 && p.b == 0; };
            const int begin = static_cast<int>(std::find_if_not(row + x, row + s.width, transparent) - row);
            const int end = static_cast<int>(std::find_if(row + begin, row + s.width, transparent) - row);
            if (begin < end)
                s.runs.push_back({y, begin, end});
            x = end;
        }
    }
    return &s;
}

void StackRenderer::plan_unit(const GaugeInstance& gauge, const BitmapLibrary& bitmaps, const Placement& place,
                              bool racked, BasePainter& base)
{
    base.unit = static_cast<std::uint32_t>(units_.size());
    const Size size = gauge_size(gauge, bitmaps);
    if (racked) {
        // The rack behind each unit, with its mounting screws.
        base.rect((place.x - 3) * scale_, (place.y - 1) * scale_, (size.width + 6) * scale_, (size.height + 2) * scale_,
                  rack_color);
        if (place.gauge != "OAT") {
            for (const int sx : {place.x - 6, place.x + size.width + 5})
                base.screw(sx * scale_, (place.y + size.height / 2) * scale_, scale_);
        }
    }
    UnitPlan unit;
    unit.first_element = elements_.size();
    const int x = place.x * scale_, y = place.y * scale_;
    // Static images before the first icon or string go into the base.
    bool leading = true;
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& header = *element.record;
        ElementPlan plan;
        plan.element = &element;
        plan.kind = header.kind;
        plan.x = x + header.x * scale_;
        plan.y = y + header.y * scale_;
        if (header.kind == ElementKind::static_image) {
            const auto& image = reinterpret_cast<const StaticImageElement&>(header);
            plan.pictures[0] = sprite(image.bitmap_id, bitmaps);
            if (plan.pictures[0] == nullptr)
                continue;
            if (leading) {
                base.sprite(*plan.pictures[0], plan.x, plan.y);
                continue;
            }
        } else if (header.kind == ElementKind::icon) {
            const auto& icon = reinterpret_cast<const IconElement&>(header);
            plan.pictures[0] = sprite(icon.bitmap_id, bitmaps);
            plan.pictures[1] = sprite(icon.bitmap_id + 1, bitmaps);
        } else if (header.kind == ElementKind::string) {
            const auto& string = reinterpret_cast<const StringElement&>(header);
            plan.color = {static_cast<std::uint8_t>(string.foreground & 0xFF),
                          static_cast<std::uint8_t>((string.foreground >> 8) & 0xFF),
                          static_cast<std::uint8_t>((string.foreground >> 16) & 0xFF)};
            const Rect area = text_area(gauge, string, bitmaps);
            plan.x = x + area.x * scale_;
            plan.y = y + area.y * scale_;
            plan.w = area.w * scale_;
            plan.h = area.h * scale_;
        } else {
            continue;
        }
        leading = false;
        elements_.push_back(plan);
    }
    unit.last_element = elements_.size();
    units_.push_back(unit);
}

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

const Canvas& StackRenderer::draw()
{
    for (const UnitPlan& unit : units_) {
        for (std::size_t i = unit.first_run; i < unit.last_run; ++i) {
            const Sprite::Run& run = base_runs_[i];
            std::copy(base_.row(run.row) + run.begin, base_.row(run.row) + run.end, canvas_.row(run.row) + run.begin);
        }
        for (std::size_t i = unit.first_element; i < unit.last_element; ++i) {
            const ElementPlan& plan = elements_[i];
            const ElementInstance& element = *plan.element;
            if (plan.kind == ElementKind::static_image) {
                draw_sprite(*plan.pictures[0], plan.x, plan.y);
            } else if (plan.kind == ElementKind::icon) {
                if (const Sprite* picture = plan.pictures[picture_index(element.picture)])
                    draw_sprite(*picture, plan.x, plan.y);
            } else if (element.text) {
                font_.draw(canvas_, element.text.get(), plan.x, plan.y, plan.w, plan.h, plan.color);
            }
        }
    }
    return canvas_;
}

std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error)
{
    auto renderer = StackRenderer::make(panel, gauge, bitmaps, font, scale, error);
    if (renderer == nullptr)
        return nullptr;
    return std::make_unique<Canvas>(renderer->draw());
}

}  // namespace vindrel::host
