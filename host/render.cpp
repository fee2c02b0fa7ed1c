/*
 * Paints gauges into an RGB pixel buffer and writes that buffer out as PNG. render either draws
 * one named gauge or takes the positions from stack_layout and draws the whole stack, with
 * draw_gauge painting each unit element by element. Pictures go through Canvas::draw_bitmap, while
 * texts are first fitted by text_area and then drawn by SegmentFont with FreeType. Layout and
 * element positions are in unscaled panel pixels and are multiplied by scale at the moment of
 * drawing. Everything reaches the buffer through set and blend, which drop pixels outside the
 * canvas, so the callers need no clipping of their own.
 */
#include "host/render.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

namespace vindrel::host {

// ---------------------------------------------------------------------------
// Canvas

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

// A pixel outside the canvas is ignored, so shapes may hang over an edge.
void Canvas::set(int x, int y, Rgb colour)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        pixels_[index(x, y)] = colour;
}

// Mixes colour over the present pixel; alpha runs from 0, no change, to 255, full cover, and must
// not be larger.
void Canvas::blend(int x, int y, Rgb colour, int alpha)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0)
        return;
    Rgb& p = pixels_[index(x, y)];
    auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
        // Adding 127 rounds to the nearest value instead of down. White over black at alpha 128
        // gives (32640 + 127) / 255 = 128, and alpha 255 gives exactly the new colour.
        return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
    };
    p = {mix(p.r, colour.r), mix(p.g, colour.g), mix(p.b, colour.b)};
}

// The right and bottom edges are exclusive; a zero or negative width or height paints nothing.
void Canvas::fill_rect(int x, int y, int w, int h, Rgb colour)
{
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            set(column, row, colour);
}

// Enlarges by repeating pixels: at scale 2, the source pixel in column 3 of row 1 fills columns 6
// and 7 of rows 2 and 3, counted from x and y. Black pixels are left out, so what was drawn before
// shows through.
void Canvas::draw_bitmap(const DibImage& image, int x, int y, int scale)
{
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            const DibPixel p = image.at(column, row);
            if (p.r == 0 && p.g == 0 && p.b == 0)
                continue;  // the host's transparent colour
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    set(x + column * scale + dx, y + row * scale + dy, {p.r, p.g, p.b});
        }
    }
}

// ---------------------------------------------------------------------------
// Segment font

namespace {

constexpr const char* seven_segment_file = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf";
constexpr const char* fourteen_segment_file = "/usr/share/fonts/truetype/dseg/DSEG14Classic-Bold.ttf";

// The digits fill this share of the box's height.
constexpr double text_height_share = 0.7;
// Pixels of width withheld when the text is fitted; half of it, rounded down to 1, goes before the
// first character.
constexpr int margin = 3;
// Out of 255, so an unlit segment gets about 9 percent of the text colour.
constexpr int unlit_segment_alpha = 22;

}  // namespace

// The FreeType handles. They start as null, and the destructor uses that to release just what was
// opened.
struct SegmentFont::Faces {
    FT_Library library = nullptr;
    FT_Face seven = nullptr;
    FT_Face fourteen = nullptr;
};

// On failure the half-built font is destroyed on return, and its destructor closes whatever had
// been opened by then.
std::unique_ptr<SegmentFont> SegmentFont::load(std::string& error)
{
    std::unique_ptr<SegmentFont> font(new SegmentFont);
    font->faces_ = std::make_unique<Faces>();
    Faces& f = *font->faces_;
    if (FT_Init_FreeType(&f.library) != 0) {
        error = "cannot start FreeType";
        return nullptr;
    }
    if (FT_New_Face(f.library, seven_segment_file, 0, &f.seven) != 0 ||
        FT_New_Face(f.library, fourteen_segment_file, 0, &f.fourteen) != 0) {
        error = std::string("cannot open the segment fonts (") + seven_segment_file +
                "); install fonts-dseg with tools/setup.sh";
        return nullptr;
    }
    return font;
}

// The faces go before the library, because FT_Done_FreeType also destroys the faces still open in
// it and their handles would then be dangling.
SegmentFont::~SegmentFont()
{
    if (!faces_)
        return;
    if (faces_->seven != nullptr)
        FT_Done_Face(faces_->seven);
    if (faces_->fourteen != nullptr)
        FT_Done_Face(faces_->fourteen);
    if (faces_->library != nullptr)
        FT_Done_FreeType(faces_->library);
}

namespace {

// Draws one glyph with its pen at (pen_x, baseline); returns the advance.
int draw_glyph(FT_Face face, Canvas& canvas, char c, int pen_x, int baseline, Rgb colour, int alpha_scale)
{
    // Uses the pixel size last set on the face, so the caller sets that first. A character that
    // fails to load draws nothing and does not move the pen.
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
        return 0;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            // Rows lie pitch bytes apart, which can be more than the visible width.
            const int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
            // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence
            // the subtraction: baseline 40 and top 30 put the first row at 10. Coverage is scaled
            // by the strength asked for, so full coverage at 22 blends with alpha 22.
            canvas.blend(pen_x + slot->bitmap_left + static_cast<int>(column),
                         baseline - slot->bitmap_top + static_cast<int>(row), colour, coverage * alpha_scale / 255);
        }
    }
    // The advance is in 64ths of a pixel: 832 moves the pen by 13.
    return static_cast<int>(slot->advance.x >> 6);
}

int text_width(FT_Face face, const std::string& text)
{
    int width = 0;
    for (const char c : text) {
        if (FT_Load_Char(face, static_cast<unsigned char>(c == ' ' ? '!' : c), FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return width;
}

}  // namespace

// Draws the text in one line inside the box, vertically centred and starting at the left. The
// whole text uses one face and one size.
void SegmentFont::draw(Canvas& canvas, const std::string& text, int x, int y, int w, int h, Rgb colour)
{
    // Any letter but a small e selects the fourteen-segment face for the whole text. "118.50" and
    // "e3" stay with seven segments, while "E3" does not.
    const bool letters = std::any_of(text.begin(), text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) && c != 'e';
    });
    FT_Face face = letters ? faces_->fourteen : faces_->seven;
    // As large as the area's height allows, then smaller until the text fits its width.
    int pixel_height = std::max(4, static_cast<int>(std::lround(h * text_height_share)));
    // Ends at 4 without measuring, so a very long text in a narrow box is drawn at that size even
    // if it runs over. For a box 40 high the search starts at 28.
    for (; pixel_height > 4; --pixel_height) {
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height));
        if (text_width(face, text) <= w - margin)
            break;
    }
    // Needed when the loop ran down to 4 or never ran: the face then still has the last size
    // tried, or one from an earlier call.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height));
    // Centres a band of pixel_height in the box: with h 40 and height 28 the baseline is at y +
    // 34, leaving 6 pixels above and 6 below.
    const int baseline = y + (h + pixel_height) / 2;
    int pen = x + margin / 2;
    for (const char c : text) {
        // The unlit segments of a display: every digit cell shows a faint 8.
        const bool digit_cell = std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '-';
        // The faint 8 comes first so that the lit segments cover it, and its advance is ignored
        // because the real character moves the pen. Texts in the fourteen-segment face get no
        // unlit segments.
        if (digit_cell && !letters)
            draw_glyph(face, canvas, '8', pen, baseline, colour, unlit_segment_alpha);
        // DSEG draws a blank cell for '!', the width of a digit.
        pen += draw_glyph(face, canvas, c == ' ' ? '!' : c, pen, baseline, colour, 255);
    }
}

// ---------------------------------------------------------------------------
// Gauges and the stack

int picture_index(double result)
{
    // Chooses between two pictures: 0.99 gives 0, while 1.0 and 7.0 both give 1. NaN fails the
    // comparison and gives 0.
    return result >= 1.0 ? 1 : 0;
}

// A gauge is as large as its background, which has to be its first element. Without a leading
// static image, or without its bitmap, the result is a default Size.
Size gauge_size(const GaugeInstance& gauge, const BitmapLibrary& bitmaps)
{
    if (gauge.elements.empty() || gauge.elements.front().record->kind != ElementKind::static_image)
        return {};
    // The kind says which structure the header belongs to, so this cast is valid only after the
    // kind has been checked. The same holds for the other casts of element records below.
    const auto* background = reinterpret_cast<const StaticImageElement*>(gauge.elements.front().record);
    const DibImage* image = bitmaps.find(background->bitmap_id);
    return image == nullptr ? Size{} : Size{image->width, image->height};
}

namespace {

// A half-open rectangle: x 10 and w 5 cover columns 10 to 14, and right() is 15. An empty one
// contains no point.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

// Room left between a text and the readout or sign after it, in panel pixels.
constexpr int neighbour_gap = 6;

// Measures the icon's base bitmap and not the picture now showing, so the text layout does not
// shift when an icon changes state. A missing bitmap gives an empty rectangle, which can never be
// taken for a display window.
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
        // Tests the row below the box's top edge, so a box that starts one row above the window
        // still belongs to it. Among equally large pictures the first is kept.
        if (r.contains(area.x, area.y + 1) && r.w * r.h > window_size) {
            window = &icon;
            window_size = r.w * r.h;
        }
    }
    if (window != nullptr) {
        const Rect r = picture_rect(*window, bitmaps);
        // Both edges are worked out before area.y changes, because bottom() depends on it.
        const int top = std::max(area.y, r.y);
        const int bottom = std::min(area.bottom(), r.bottom());
        area.y = top;
        area.h = std::max(1, bottom - top);
        // The left edge is already inside the window, so only the right one is cut. A box at 20
        // with width 60 in a window ending at 60 keeps 40. The width never drops below 1.
        area.w = std::max(1, std::min(area.right(), r.right()) - area.x);
    }
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& other = *element.record;
        // Compared by address: the string itself and its window overlap the area by nature and
        // must not narrow it.
        if (&other == &string.header || &other == (window ? &window->header : nullptr))
            continue;
        int other_h = 0;
        if (other.kind == ElementKind::string)
            other_h = reinterpret_cast<const StringElement&>(other).height;
        else if (other.kind == ElementKind::icon)
            other_h = picture_rect(reinterpret_cast<const IconElement&>(other), bitmaps).h;
        else
            continue;
        // True when the vertical ranges share at least one row; boxes that merely touch are on
        // different lines.
        const bool same_line = other.y < area.bottom() && other.y + other_h > area.y;
        // The width shrinks as the loop goes on, so a later element counts only if it starts
        // inside what is left. From x 20, a neighbour at 90 leaves 64, and one at 70 then leaves
        // 44.
        if (same_line && other.x > area.x && other.x < area.right())
            area.w = std::max(1, other.x - neighbour_gap - area.x);
    }
    return area;
}

}  // namespace

// x and y are canvas pixels, already scaled, while the element positions are scaled here. Elements
// are painted in list order, so later ones cover earlier ones. An element whose bitmap is not
// found is skipped.
void draw_gauge(Canvas& canvas, const GaugeInstance& gauge, const BitmapLibrary& bitmaps, SegmentFont& font, int x,
                int y, int scale)
{
    for (const ElementInstance& element : gauge.elements) {
        const ElementHeader& header = *element.record;
        const int ex = x + header.x * scale;
        const int ey = y + header.y * scale;
        if (header.kind == ElementKind::static_image) {
            const auto& image = reinterpret_cast<const StaticImageElement&>(header);
            if (const DibImage* bitmap = bitmaps.find(image.bitmap_id))
                canvas.draw_bitmap(*bitmap, ex, ey, scale);
        } else if (header.kind == ElementKind::icon) {
            const auto& icon = reinterpret_cast<const IconElement&>(header);
            // The second state's picture has the bitmap id directly after the first one's.
            const auto id = icon.bitmap_id + static_cast<std::uint32_t>(picture_index(element.picture));
            if (const DibImage* bitmap = bitmaps.find(id))
                canvas.draw_bitmap(*bitmap, ex, ey, scale);
        } else if (header.kind == ElementKind::string && element.text) {
            const auto& string = reinterpret_cast<const StringElement&>(header);
            // Red is in the lowest byte: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
            const Rgb colour{static_cast<std::uint8_t>(string.foreground & 0xFF),
                             static_cast<std::uint8_t>((string.foreground >> 8) & 0xFF),
                             static_cast<std::uint8_t>((string.foreground >> 16) & 0xFF)};
            // Fitted in unscaled panel pixels and then multiplied, so the text area has the same
            // proportions at any scale.
            const Rect area = text_area(gauge, string, bitmaps);
            font.draw(canvas, element.text.get(), x + area.x * scale, y + area.y * scale, area.w * scale,
                      area.h * scale, colour);
        }
    }
}

namespace {

// The order of a typical light-aircraft stack, top to bottom.
const char* const stack_order[] = {"Audio", "NavCom1", "NavCom2", "ADF", "DME", "XPNR", "AP"};
constexpr int rack_margin = 10;
// The rack reaches one pixel above and below a unit, so a gap of 3 leaves one row of panel colour
// between neighbours.
constexpr int unit_gap = 3;
constexpr Rgb panel_colour = {44, 46, 50};
constexpr Rgb rack_colour = {22, 23, 25};
constexpr Rgb screw_colour = {120, 122, 126};

// A disc with a darker cross through its centre. At scale 1 the radius is 2, which gives 13
// pixels, 9 of them in the cross.
void draw_screw(Canvas& canvas, int cx, int cy, int scale)
{
    const int radius = 2 * scale;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius)
                canvas.set(cx + dx, cy + dy, dx == 0 || dy == 0 ? Rgb{70, 72, 76} : screw_colour);
}

}  // namespace

// Gives unscaled positions for the units named in stack_order, one below the other, and for the
// OAT gauge to their right. Gauges with other names get no place.
StackLayout stack_layout(const Panel& panel, const BitmapLibrary& bitmaps)
{
    StackLayout layout;
    int y = rack_margin;
    int stack_width = 0;
    // The name list is the outer loop, so it sets the order from top to bottom and not the panel's
    // own order. A unit the panel lacks leaves no gap.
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
    // Takes back the gap added after the last unit. Heights 50 and 30 move y from 10 to 63 to 96,
    // and the total is 96 - 3 + 10 = 103.
    layout.height = y - unit_gap + rack_margin;
    // Has to follow the width calculation, since the gauge starts where the stack's right margin
    // ends. With a stack 160 wide it goes to x 180, and if it is 60 wide the layout grows to 250.
    for (const GaugeInstance& gauge : panel.gauges()) {
        if (gauge.name == "OAT") {
            const Size size = gauge_size(gauge, bitmaps);
            layout.placements.push_back({"OAT", layout.width, rack_margin});
            layout.width += size.width + rack_margin;
        }
    }
    return layout;
}

// An empty name draws the whole stack. A name draws that gauge alone, on a canvas of just its size
// and without rack or screws; an unknown name returns null and sets the error.
std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge_name, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error)
{
    if (!gauge_name.empty()) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name != gauge_name)
                continue;
            const Size size = gauge_size(gauge, bitmaps);
            auto canvas = std::make_unique<Canvas>(size.width * scale, size.height * scale, panel_colour);
            draw_gauge(*canvas, gauge, bitmaps, font, 0, 0, scale);
            return canvas;
        }
        error = "unknown gauge \"" + gauge_name + "\"";
        return nullptr;
    }
    const StackLayout layout = stack_layout(panel, bitmaps);
    auto canvas = std::make_unique<Canvas>(layout.width * scale, layout.height * scale, panel_colour);
    for (const Placement& place : layout.placements) {
        // A placement holds just a name and a position, so the gauge is looked up again by name.
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name != place.gauge)
                continue;
            const Size size = gauge_size(gauge, bitmaps);
            // The rack behind each unit, with its mounting screws.
            canvas->fill_rect((place.x - 3) * scale, (place.y - 1) * scale, (size.width + 6) * scale,
                              (size.height + 2) * scale, rack_colour);
            if (place.gauge != "OAT") {
                // The centres lie six pixels outside the unit's first and last columns. With
                // radius 2, a screw at scale 1 sits right beside the rack, which extends three
                // pixels past the unit.
                for (const int sx : {place.x - 6, place.x + size.width + 5})
                    draw_screw(*canvas, sx * scale, (place.y + size.height / 2) * scale, scale);
            }
            // Comes after the rack, which would otherwise paint over the gauge.
            draw_gauge(*canvas, gauge, bitmaps, font, place.x * scale, place.y * scale, scale);
        }
    }
    return canvas;
}

// ---------------------------------------------------------------------------
// PNG

namespace {

// The header that libpng's simplified writer needs. It starts zeroed, and the version must be set
// before the first call. The format promises three bytes per pixel, so the canvas pixels have to
// be packed red, green, blue.
png_image describe(const Canvas& canvas)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGB;
    return image;
}

}  // namespace

bool write_png(const Canvas& canvas, const std::string& path, std::string& error)
{
    png_image image = describe(canvas);
    // The row stride of 0 means rows follow each other without padding, as they do in the canvas.
    // A result of 0 is failure, with the reason in image.message.
    if (png_image_write_to_file(&image, path.c_str(), 0, canvas.pixels().data(), 0, nullptr) == 0) {
        error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

// Encodes in two passes, the first to learn the size and the second to write. If the second fails,
// png has already been resized and its contents should not be used.
bool encode_png(const Canvas& canvas, std::vector<std::uint8_t>& png, std::string& error)
{
    png_image image = describe(canvas);
    png_alloc_size_t size = 0;
    // With a null buffer nothing is stored; libpng puts the number of bytes needed into size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, canvas.pixels().data(), 0, nullptr) == 0) {
        error = std::string("cannot encode PNG: ") + image.message;
        return false;
    }
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, canvas.pixels().data(), 0, nullptr) == 0) {
        error = std::string("cannot encode PNG: ") + image.message;
        return false;
    }
    // The second pass sets size to the bytes really written, so the vector is cut to that.
    png.resize(size);
    return true;
}

}  // namespace vindrel::host
