// Artwork of the radio stack. Each gauge has a base face (panel, windows,
// knobs, painted legends); every button picture is cut from that face with
// its button drawn in, so a picture lines up with the face pixel for pixel,
// and the background is the base with every button drawn in its rest state.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace artgen {

namespace {

// Colors of the stack, lit from the upper left.
constexpr Rgb face{42, 39, 36};        // dark brown-grey front plate
constexpr Rgb face_light{88, 83, 77};  // plate edge facing the light
constexpr Rgb face_light_inner{60, 56, 52};
constexpr Rgb face_dark{17, 15, 14};  // plate edge away from the light
constexpr Rgb face_dark_inner{29, 27, 25};
// Also painted where a button has moved away and on the corner pixels that make a button look
// rounded.
constexpr Rgb slot{22, 20, 18};  // recess a button sits in
constexpr Rgb button_outline{11, 10, 9};
constexpr Rgb button_top{80, 77, 73};
constexpr Rgb button_bottom{55, 53, 50};
constexpr Rgb button_light{124, 120, 114};
constexpr Rgb button_dark{30, 28, 26};
constexpr Rgb legend_grey{198, 196, 190};  // painted white-grey legends
constexpr Rgb caption_grey{170, 167, 160};
constexpr Rgb rule_grey{92, 88, 82};
constexpr Rgb red_core{255, 86, 60};
constexpr Rgb red_halo{255, 24, 10};
constexpr Rgb green_core{168, 255, 150};
constexpr Rgb green_halo{40, 225, 70};
constexpr Rgb yellow{255, 208, 40};
constexpr Rgb segment_red{255, 44, 28};
// Close to black but not {0, 0, 0}, so lit glass does not count as transparent.
constexpr Rgb glass_lit{11, 13, 12};      // window glass behind lit readouts
constexpr Rgb glass_off_top{46, 50, 49};  // unlit glass, as a cover shows it
constexpr Rgb glass_off_bottom{30, 33, 32};
constexpr Rgb window_shadow{16, 15, 14};
constexpr Rgb window_lip{96, 91, 84};
constexpr Rgb window_inner_shadow{8, 8, 8};
constexpr Rgb window_inner_lip{62, 59, 55};
constexpr Rgb knob_body{64, 61, 58};
constexpr Rgb knob_cap{76, 73, 69};
constexpr Rgb knob_groove{16, 15, 14};
constexpr Rgb drop_shadow{12, 11, 10};
constexpr Rgb lamp_bezel{58, 56, 52};
constexpr Rgb lamp_lens{24, 36, 27};
constexpr Rgb lamp_glint{96, 116, 100};

// Selects how legend_lines() paints: grey is flat paint, red and green are a bright core with a
// halo.
enum class Lit { grey, red, green };
// A button's first position, or its second one with the face one pixel up
// (and, for the transponder's spare VFR picture, one pixel right as well).
enum class Travel { first, up, up_right };

// The rectangle must lie inside `src`, since at() does not check. The initial fill is overwritten
// in full.
Canvas crop(const Canvas& src, Rect r)
{
    Canvas out(r.w, r.h, face);
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x)
            out.set(x, y, src.at(r.x + x, r.y + y));
    }
    return out;
}

// Touching edges count as inside, because right() and bottom() are one past the last pixel on both
// sides.
bool contains(Rect outer, Rect inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// ---------------------------------------------------------------- pieces

Canvas panel(int w, int h)
{
    Canvas c(w, h, face);
    // The bevels have to come before the corner pixels are cleared, as they paint over the top
    // left and bottom right ones.
    c.bevel({0, 0, w, h}, face_light, face_dark);
    c.bevel({1, 1, w - 2, h - 2}, face_light_inner, face_dark_inner);
    // Rounded plate corners: the panel behind shows through these four pixels.
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        c.set(x, y, transparent);
    return c;
}

// A display window: glass in a sunken two-pixel frame around `glass`.
void window(Canvas& c, Rect glass)
{
    // The frame lies outside `glass`, so the caller must leave two free pixels around it: a glass
    // at 30, 15 of 163 by 31 is framed from 28, 13 at 167 by 35. Shadow on the top and left, lip
    // on the bottom and right, make it look sunken.
    const Rect outer = glass.inset(-2);
    c.bevel(outer, window_shadow, window_lip);
    c.bevel(outer.inset(1), window_inner_shadow, window_inner_lip);
    c.fill(glass, glass_lit);
}

// Unlit glass: a dull grey-green pane with a soft diagonal sheen.
void unlit_glass(Canvas& c, Rect r)
{
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            const double t = r.h > 1 ? double(y - r.y) / (r.h - 1) : 0.0;
            Rgb p = mix(glass_off_top, glass_off_bottom, t);
            // Sheen band running from lower left to upper right over the left part.
            const double u = (x - r.x) + 1.6 * (y - r.y);
            // A bell curve around u = 0.32 * r.w. As u grows by 1.6 a row, the band moves 1.6
            // pixels left for each row down, which gives the slant. For a 163-pixel pane the
            // centre is near 52 and the spread near 23.6; the added 4.0 keeps the spread above
            // zero on narrow panes.
            const double band = std::exp(-std::pow((u - 0.32 * r.w) / (0.12 * r.w + 4.0), 2.0));
            // At the centre of the band the glass is mixed 45 percent of the way to the sheen
            // color.
            p = mix(p, {74, 80, 78}, 0.45 * band);
            c.set(x, y, p);
        }
    }
    // Has to follow the loop, which paints the first row as well.
    c.fill({r.x, r.y, r.w, 1}, mix(glass_off_bottom, window_inner_shadow, 0.5));  // shadow of the frame lip
}

// Centres one or more lines, separated by '\\n', in `area`. Nothing is clipped to the area: a line
// that is too wide runs over its sides, and the halo of a lit legend reaches two pixels past the
// letters.
void legend_lines(Canvas& c, Rect area, std::string_view text, Lit lit, Font font)
{
    const TextStyle style{font, false};
    const int rows = c.text_height(style);
    const int gap = font == Font::small ? 2 : 2;
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    // Centres the block as a whole: two small lines need 2 * 5 + 2 = 12 rows, so in an area 23
    // high they start at row 5.
    int y = area.y + (area.h - (lines * rows + (lines - 1) * gap)) / 2;
    std::size_t start = 0;
    for (int i = 0; i < lines; ++i) {
        // On the last line find() returns npos, which min() turns into the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // Exactly as high as the font, so text_centred() adds no vertical offset of its own.
        const Rect r{area.x, y, area.w, rows};
        switch (lit) {
        case Lit::grey:
            c.text_centred(r, line, legend_grey, style);
            break;
        case Lit::red:
            c.glowing_text_centred(r, line, red_core, red_halo, style);
            break;
        case Lit::green:
            c.glowing_text_centred(r, line, green_core, green_halo, style);
            break;
        }
        y += rows + gap;
        // After the last line this is one past the end of the text, where substr() would throw;
        // the line count ends the loop before that.
        start = end + 1;
    }
}

// A square push button in its slot. `body` is its rest position.
void push_button(Canvas& c, Rect body, std::string_view legend, Lit lit, Travel travel = Travel::first,
                 Font font = Font::regular)
{
    // Clears the body and a one-pixel border around it. A button in its second position moves by
    // one pixel at most, so it stays within this area and the strip it leaves shows the slot.
    c.fill(body.inset(-1), slot);
    // Everything below is placed relative to `b`, so outline, shading and legend move together.
    const Rect b = travel == Travel::first ? body : body.moved(travel == Travel::up_right ? 1 : 0, -1);
    c.frame(b, button_outline);
    for (auto [x, y] :
         {std::pair{b.x, b.y}, {b.right() - 1, b.y}, {b.x, b.bottom() - 1}, {b.right() - 1, b.bottom() - 1}}) {
        // Replaces the frame's four corner pixels, so it must come after frame().
        c.set(x, y, slot);
    }
    const Rect inner = b.inset(1);
    c.vertical_gradient(inner, button_top, button_bottom);
    if (travel == Travel::first) {
        // Drawn over the gradient, whose color stays visible in the two corner pixels that bevel()
        // leaves alone.
        c.bevel(inner, button_light, button_dark);
    } else {
        // Swaps light and dark to turn the edge inward. The light side is softened: red goes from
        // 124 towards 55 by 0.4, giving 96.
        c.bevel(inner, button_dark, mix(button_light, button_bottom, 0.4));
    }
    legend_lines(c, inner.inset(1), legend, lit, font);
}

// The widths are odd and centred on column `cx`: three rows give 1, 3, 5 pixels when pointing up
// and 5, 3, 1 when pointing down.
void triangle(Canvas& c, int cx, int top, int rows, bool up, Rgb color)
{
    for (int i = 0; i < rows; ++i) {
        const int half = up ? i : rows - 1 - i;
        c.fill({cx - half, top + i, 2 * half + 1, 1}, color);
    }
}

// Knob shading in steps of 1/20: keeps a face within the 255 colors of its
// palette, so a face and the buttons cut from it map colors identically.
double shade_step(double k)
{
    // For example 0.96 * 20 = 19.2 rounds to 19 and gives 0.95.
    return std::round(k * 20.0) / 20.0;
}

// A concentric tuning knob: knurled outer ring, smooth inner cap with its legend.
void knob(Canvas& c, double cx, double cy, double outer, double inner, std::string_view cap)
{
    // The shadow goes first and sits lower right, away from the light; the knob then covers all
    // but its edge.
    c.disc(cx + 1.3, cy + 1.8, outer + 0.3, drop_shadow);
    // A unit vector (0.36 + 0.64 = 1), so the dot products below divided by the distance stay
    // between -1 and 1.
    const double lx = -0.6, ly = -0.8;  // towards the light
    // A whole number, so that the ridges join evenly where atan2() jumps from pi to -pi. A radius
    // of 19 gives 45.6, rounded to 46.
    const int ridges = static_cast<int>(std::lround(outer * 2.4));
    const int x0 = static_cast<int>(cx - outer - 1), x1 = static_cast<int>(cx + outer + 1);
    const int y0 = static_cast<int>(cy - outer - 1), y1 = static_cast<int>(cy + outer + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::hypot(dx, dy);
            const double coverage = std::clamp(outer - d + 0.5, 0.0, 1.0);
            if (coverage <= 0.0)
                continue;
            // With a centre such as 100.5, the middle pixel has distance 0 and would divide by
            // zero.
            const double facing = d > 0.0 ? (dx * lx + dy * ly) / d : 0.0;
            Rgb p;
            // Bands from the outside in. With an inner radius of 11, the knurled ring lies beyond
            // 12.5, the groove from 11 to 12.5, the bright rim from 9.8 to 11 and the flat cap
            // inside that.
            if (d > inner + 1.5) {
                const double angle = std::atan2(dy, dx);
                const double knurl = 0.5 + 0.5 * std::cos(angle * ridges);
                // The product runs from about 0.32 on a dark ridge facing away to 1.21 on a bright
                // one facing the light, so rounding leaves steps from 0.30 to 1.20.
                p = scale(knob_body, shade_step((0.78 + 0.34 * facing) * (0.72 + 0.36 * knurl)));
            } else if (d > inner) {
                p = knob_groove;
            } else if (d > inner - 1.2) {
                p = scale(knob_cap, shade_step(1.0 + 0.55 * facing));  // rim of the cap catches the light
            } else {
                // Divided by the cap radius instead of the distance, so the shade changes
                // gradually across the cap and not by direction alone.
                const double slope = (dx * lx + dy * ly) / inner;
                p = scale(knob_cap, shade_step(0.96 + 0.14 * slope));
            }
            // Partial coverage at the rim mixes with the shadow and face already painted below.
            c.blend(x, y, p, coverage);
        }
    }
    // An empty cap leaves the knob plain, as on the DME face.
    if (!cap.empty()) {
        const int ix = static_cast<int>(std::lround(cx - inner)), iy = static_cast<int>(std::lround(cy - inner));
        const int span = static_cast<int>(std::lround(2 * inner));
        legend_lines(c, {ix, iy, span + 1, span + 1}, cap, Lit::grey, Font::small);
    }
}

// An up/down rocker in its slot, arrows on both halves.
void rocker(Canvas& c, Rect r)
{
    c.fill(r.inset(-1), slot);
    c.frame(r, button_outline);
    // The dividing row. For the rocker at y 10 with height 37, mid is 28: the upper half fills
    // rows 11 to 27 and the lower one rows 29 to 45, inside the outline rows 10 and 46.
    const int mid = r.y + r.h / 2;
    c.vertical_gradient({r.x + 1, r.y + 1, r.w - 2, mid - r.y - 1}, button_light, button_top);
    c.vertical_gradient({r.x + 1, mid + 1, r.w - 2, r.bottom() - mid - 2}, button_bottom, button_dark);
    c.fill({r.x + 1, mid, r.w - 2, 1}, button_outline);
    // A highlight down the left side, drawn after the gradients and the dividing row because it
    // crosses them.
    c.fill({r.x + 1, r.y + 1, 1, r.h - 2}, mix(button_light, button_top, 0.5));
    for (auto [x, y] :
         {std::pair{r.x, r.y}, {r.right() - 1, r.y}, {r.x, r.bottom() - 1}, {r.right() - 1, r.bottom() - 1}}) {
        c.set(x, y, slot);
    }
    const int cx = r.x + r.w / 2;
    // Each arrow sits near the middle of its half: for the same rocker they take rows 18 to 20 and
    // 35 to 37.
    triangle(c, cx, r.y + (mid - r.y) / 2 - 1, 3, true, legend_grey);
    triangle(c, cx, mid + (r.bottom() - mid) / 2 - 2, 3, false, legend_grey);
}

void caption(Canvas& c, int x, int y, std::string_view text, bool italic = false)
{
    c.text(x, y, text, legend_grey, {Font::regular, italic});
}

void small_label(Canvas& c, int x, int y, std::string_view text)
{
    c.text(x, y, text, caption_grey, {Font::small, false});
}

// ---------------------------------------------------------------- pictures shared by gauges

Canvas all_black(int w, int h)
{
    // A picture made of the transparent color alone, so the host shows whatever lies beneath it.
    // The table uses it wherever an annunciator or a cover is to disappear.
    return Canvas(w, h, transparent);
}

Canvas dark_lamp()
{
    // The canvas starts transparent, so pixels outside the disc stay black and are skipped by
    // overlay(). Pixels on the soft edge mix with that black and come out as a darker bezel, which
    // is drawn.
    Canvas c(12, 12, transparent);
    c.disc(6, 6, 6.0, lamp_bezel);
    // Darkens the outermost pixel of the bezel to 70 percent, taking its red from 58 to 41. The
    // lens and its glint follow, each over the part before.
    c.ring(6, 6, 6.0, 1.0, scale(lamp_bezel, 0.7));
    c.disc(6, 6, 4.3, lamp_lens);
    c.disc(4.6, 4.4, 1.3, lamp_glint);
    return c;
}

Canvas lit_lamp()
{
    Canvas c(12, 12, transparent);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const double d = std::hypot(x + 0.5 - 6.0, y + 0.5 - 6.0);
            // Covers slightly more than the dark lens of radius 4.3. Beyond 4.8 the picture stays
            // transparent, so when it lies over the dark lamp the bezel remains visible.
            if (d > 4.8)
                continue;
            const double t = std::clamp(d / 4.8, 0.0, 1.0);
            // The exponent below 1 raises small values of t, so the pale centre turns green a
            // little sooner than in an even blend.
            Rgb p = mix({210, 255, 200}, {40, 210, 60}, std::pow(t, 0.8));
            if (d > 4.3)
                p = scale(p, 0.55);  // glow fading over the bezel
            // Set outright and not blended, so no lit pixel is mixed with the black of the canvas.
            c.set(x, y, p);
        }
    }
    return c;
}

// Yellow display lettering on black, so only the letters show over the glass.
Canvas display_legend(int w, int h, std::string_view text)
{
    Canvas c(w, h, transparent);
    c.text_centred({0, 0, w, h}, text, yellow);
    return c;
}

Canvas annunciator(std::string_view text)
{
    return display_legend(23, 13, text);
}

Canvas boxed_annunciator(std::string_view text)
{
    Canvas c(27, 13, transparent);
    // One column narrower than the picture on each side; columns 0 and 26 stay transparent.
    const Rect box{1, 0, 25, 13};
    c.frame(box, yellow);
    for (auto [x, y] : {std::pair{box.x, box.y},
                        {box.right() - 1, box.y},
                        {box.x, box.bottom() - 1},
                        {box.right() - 1, box.bottom() - 1}}) {
        // Opens the corners that frame() has just painted, which rounds the box.
        c.set(x, y, transparent);
    }
    c.text_centred(box, text, yellow);
    return c;
}

Canvas unlit_cover(int w, int h)
{
    // The fill color does not survive: unlit_glass() sets each pixel of the rectangle.
    Canvas c(w, h, face);
    unlit_glass(c, {0, 0, w, h});
    return c;
}

// ---------------------------------------------------------------- audio panel

struct ButtonSite {
    Rect picture;  // the icon's rectangle on the face
    Rect body;     // the button's rectangle on the face, inside the picture
    std::string_view legend;
};

// Draws one button into a copy of its base face and cuts out the picture. `base` is taken by value
// because it is painted on. The other switchable buttons are not on the base, so a picture must
// not reach over a neighbour's body, or it would show bare face there.
Canvas with_button(Canvas base, const ButtonSite& site, Lit lit, Travel travel = Travel::first,
                   Font font = Font::regular)
{
    // The slot border must be in the picture too, since it holds the button in both positions. For
    // COM1 the slot covers 4, 13 to 34, 30, within the picture's 0, 13 to 35, 35.
    if (!contains(site.picture, site.body.inset(-1)))
        throw std::logic_error("button outside its picture");
    push_button(base, site.body, site.legend, lit, travel, font);
    return crop(base, site.picture);
}

// Buttons sit over the mouse rectangles 7,15,23,12 ... 219,13,23,15 on the face.
constexpr int audio_button_y = 14, audio_button_h = 15, audio_button_w = 28;
// audio_button() addresses these by position, and the table at the end uses the numbers 0 to 7, so
// the order must not change. The third and fourth pictures share column 95; both show the same
// slot edge there, so it does not matter which is drawn last.
constexpr ButtonSite audio_buttons[] = {
    {{0, 13, 35, 22}, {5, audio_button_y, audio_button_w, audio_button_h}, "COM1"},
    {{35, 13, 31, 22}, {36, audio_button_y, audio_button_w, audio_button_h}, "COM2"},
    {{66, 13, 30, 22}, {67, audio_button_y, audio_button_w, audio_button_h}, "COM\x01"},
    {{95, 13, 31, 22}, {96, audio_button_y, audio_button_w, audio_button_h}, "NAV1"},
    {{127, 13, 31, 22}, {128, audio_button_y, audio_button_w, audio_button_h}, "NAV2"},
    {{157, 13, 31, 22}, {159, audio_button_y, audio_button_w, audio_button_h}, "MKR"},
    {{188, 13, 30, 22}, {189, audio_button_y, audio_button_w, audio_button_h}, "DME"},
    {{218, 13, 32, 22}, {219, audio_button_y, audio_button_w, audio_button_h}, "ADF"},
};

Canvas audio_base()
{
    Canvas c = panel(250, 35);
    caption(c, 7, 3, "AUDIO", true);
    // Lies at the height of the caption's middle row: the caption starts at row 3 and the fourth
    // of its seven rows is row 6.
    c.fill({42, 6, 200, 1}, rule_grey);
    return c;
}

// Paints the whole base for each call and keeps only one button's part of it. `i` is not checked
// and must be below 8.
Canvas audio_button(std::size_t i, Lit lit)
{
    return with_button(audio_base(), audio_buttons[i], lit);
}

Canvas audio_background()
{
    Canvas c = audio_base();
    // Uses the same bodies and drawing function as the single pictures, which makes each grey
    // picture match this face.
    for (const auto& b : audio_buttons)
        push_button(c, b.body, b.legend, Lit::grey);
    return c;
}

// ---------------------------------------------------------------- autopilot

constexpr Rect ap_glass{30, 15, 163, 31};
constexpr int ap_button_y = 54, ap_button_h = 16, ap_button_w = 25;
// The order is that of the face from left to right, and the table refers to it by number: 0 is AP,
// 6 is ON.
constexpr ButtonSite ap_buttons[] = {
    {{0, 53, 35, 24}, {6, ap_button_y, ap_button_w, ap_button_h}, "AP"},
    {{40, 53, 31, 24}, {42, ap_button_y, ap_button_w, ap_button_h}, "HDG"},
    {{75, 53, 33, 24}, {77, ap_button_y, ap_button_w, ap_button_h}, "NAV"},
    {{112, 53, 30, 24}, {113, ap_button_y, ap_button_w, ap_button_h}, "APR"},
    {{147, 53, 32, 24}, {148, ap_button_y, ap_button_w, ap_button_h}, "BC"},
    {{182, 53, 33, 24}, {183, ap_button_y, ap_button_w, ap_button_h}, "ALT"},
    {{218, 53, 32, 24}, {219, ap_button_y, ap_button_w, ap_button_h}, "ON"},
};
constexpr Rect ap_alt_rocker{199, 10, 19, 37};
// Its slot ends at row 50, above row 53 where the button pictures begin, so no button picture cuts
// into a rocker.
constexpr Rect ap_vs_rocker{225, 16, 17, 34};

Canvas ap_base()
{
    Canvas c = panel(250, 77);
    window(c, ap_glass);
    small_label(c, 12, 28, "PR");
    // Rockers have a single look, so they are painted on the base and not as separate pictures.
    rocker(c, ap_alt_rocker);
    rocker(c, ap_vs_rocker);
    small_label(c, 203, 3, "ALT");
    small_label(c, 230, 9, "VS");
    return c;
}

Canvas ap_button(std::size_t i, Lit lit)
{
    return with_button(ap_base(), ap_buttons[i], lit);
}

Canvas ap_background()
{
    Canvas c = ap_base();
    for (const auto& b : ap_buttons)
        push_button(c, b.body, b.legend, Lit::grey);
    return c;
}

// ---------------------------------------------------------------- ADF

constexpr Rect adf_glass{13, 12, 155, 22};
constexpr int adf_button_y = 41, adf_button_h = 18, adf_button_w = 27;
// ADF and BFO are painted only; S1/1 to S3/3 lie over their mouse rectangles.
constexpr ButtonSite adf_painted_buttons[] = {
    {{}, {11, adf_button_y, adf_button_w, adf_button_h}, "ADF"},
    {{}, {40, adf_button_y, adf_button_w, adf_button_h}, "BFO"},
    {{}, {69, adf_button_y, adf_button_w, adf_button_h}, "S1/1"},
    {{}, {98, adf_button_y, adf_button_w, adf_button_h}, "S2/2"},
    {{}, {128, adf_button_y, adf_button_w, adf_button_h}, "S3/3"},
};
// The picture ends at row 66, the panel's full height, so it carries a piece of the bottom bevel
// along with the button.
constexpr ButtonSite adf_on_button{{204, 44, 39, 22}, {206, 45, adf_button_w, adf_button_h}, "ON"};

Canvas adf_base()
{
    Canvas c = panel(255, 66);
    window(c, adf_glass);
    caption(c, 180, 4, "ADF");
    knob(c, 226.5, 25.0, 14.0, 8.5, "ADF");
    // These are part of the base and are not cut out. Their picture rectangles are empty, so
    // with_button() would throw for them.
    for (const auto& b : adf_painted_buttons)
        push_button(c, b.body, b.legend, Lit::grey);
    return c;
}

Canvas adf_background()
{
    Canvas c = adf_base();
    push_button(c, adf_on_button.body, adf_on_button.legend, Lit::grey);
    return c;
}

// ---------------------------------------------------------------- DME

constexpr Rect dme_glass{15, 13, 193, 35};
// A body 22 wide leaves 18 columns for the legend. Three letters of 5 columns with two gaps take
// 17, so a wider legend would run onto the button's edge.
constexpr ButtonSite dme_receiver_button{{70, 53, 33, 23}, {76, 55, 22, 16}, "DME"};
constexpr ButtonSite dme_speed_button{{152, 54, 26, 22}, {154, 55, 22, 16}, "SPD"};
constexpr ButtonSite dme_on_button{{215, 54, 34, 22}, {218, 55, 24, 16}, "ON"};

// A legend painted straight on the face, with no button under it; it lights up by itself.
struct LabelSite {
    Rect picture;
    std::string_view text;
};
constexpr LabelSite dme_label_1{{64, 57, 7, 10}, "1"};
constexpr LabelSite dme_label_2{{104, 57, 7, 10}, "2"};
constexpr LabelSite dme_label_knt{{132, 57, 20, 9}, "KNT"};
constexpr LabelSite dme_label_min{{177, 57, 18, 10}, "MIN"};

Canvas dme_base()
{
    Canvas c = panel(250, 77);
    window(c, dme_glass);
    caption(c, 222, 4, "DME");
    knob(c, 230.0, 31.0, 13.0, 8.0, "");
    return c;
}

Canvas dme_label(const LabelSite& site, Lit lit)
{
    // Cropping first means the legend is drawn on a canvas of the picture's own size, which cuts
    // off any halo beyond its edge.
    Canvas c = crop(dme_base(), site.picture);
    legend_lines(c, {0, 0, site.picture.w, site.picture.h}, site.text, lit, Font::regular);
    return c;
}

Canvas dme_background()
{
    Canvas c = dme_base();
    for (const auto* b : {&dme_receiver_button, &dme_speed_button, &dme_on_button}) {
        push_button(c, b->body, b->legend, Lit::grey);
    }
    for (const auto* l : {&dme_label_1, &dme_label_2, &dme_label_knt, &dme_label_min}) {
        // Copies the finished grey pictures, so face and pictures agree by construction. A label
        // is cut from the base without buttons, so it would erase any button it overlapped.
        c.blit(dme_label(*l, Lit::grey), l->picture.x, l->picture.y);
    }
    return c;
}

// ---------------------------------------------------------------- NAV/COM

constexpr Rect navcom_com_glass{8, 10, 114, 29};
constexpr Rect navcom_nav_glass{127, 10, 115, 29};
constexpr Rect navcom_cover{8, 10, 234, 29};
// Measured from the left of the cover: 114 columns of COM glass, 5 of frame and 115 of NAV glass
// make 234. On the face the gap is columns 122 to 126.
constexpr int navcom_cover_gap_x = 114, navcom_cover_gap_w = 5;  // cover columns over the frame between windows
constexpr int navcom_com_lamp_x = 15, navcom_nav_lamp_x = 135, navcom_lamp_y = 56;
constexpr Rect navcom_com_transfer{52, 56, 26, 19};
constexpr Rect navcom_nav_transfer{175, 56, 26, 19};

// The parts in which the two NAV/COM units differ; glass, lamps, knobs and transfer buttons have
// the same places in both.
struct NavcomUnit {
    std::string_view com;  // "COM 1"
    std::string_view nav;
    std::string_view com_cap;  // knob cap, two lines
    std::string_view nav_cap;
    ButtonSite on_button;
};
// Both units have the ON button in the same place but cut different rectangles around it, 36 by 23
// here and 39 by 22 below, so their pictures cannot be exchanged.
constexpr NavcomUnit navcom1{"COM 1", "NAV 1", "COM\n1", "NAV\n1", {{1, 71, 36, 23}, {14, 74, 22, 16}, "ON"}};
constexpr NavcomUnit navcom2{"COM 2", "NAV 2", "COM\n2", "NAV\n2", {{0, 72, 39, 22}, {14, 74, 22, 16}, "ON"}};

Canvas navcom_base(const NavcomUnit& u)
{
    Canvas c = panel(250, 95);
    window(c, navcom_com_glass);
    window(c, navcom_nav_glass);
    caption(c, 10, 44, u.com);
    caption(c, 129, 44, u.nav);
    small_label(c, 29, 60, "ACT");
    small_label(c, 149, 60, "ACT");
    // The two small lines, the legend and the arrow, take 12 of the 15 rows inside the button's
    // edge. The small font is needed because the arrow is not in the regular one.
    push_button(c, navcom_com_transfer, "STBY\n\x03", Lit::grey, Travel::first, Font::small);
    push_button(c, navcom_nav_transfer, "STBY\n\x03", Lit::grey, Travel::first, Font::small);
    knob(c, 100.5, 67.5, 19.0, 11.0, u.com_cap);
    knob(c, 223.5, 67.5, 19.0, 11.0, u.nav_cap);
    return c;
}

Canvas navcom_on(const NavcomUnit& u, Lit lit)
{
    return with_button(navcom_base(u), u.on_button, lit);
}

Canvas navcom_background(const NavcomUnit& u)
{
    Canvas c = navcom_base(u);
    push_button(c, u.on_button.body, u.on_button.legend, Lit::grey);
    // overlay() and not blit(), so the black corners of the lamp picture leave the panel as it is.
    c.overlay(dark_lamp(), navcom_com_lamp_x, navcom_lamp_y);
    c.overlay(dark_lamp(), navcom_nav_lamp_x, navcom_lamp_y);
    return c;
}

Canvas navcom_display_cover()
{
    Canvas c(navcom_cover.w, navcom_cover.h, face);
    unlit_glass(c, {0, 0, navcom_cover_gap_x, navcom_cover.h});
    // Column 119, where the NAV glass starts. Each pane is painted separately and so gets its own
    // sheen band.
    const int nav_x = navcom_cover_gap_x + navcom_cover_gap_w;
    unlit_glass(c, {nav_x, 0, navcom_cover.w - nav_x, navcom_cover.h});
    // Makes the strip transparent, so the window frames on the face remain visible between the
    // panes.
    c.fill({navcom_cover_gap_x, 0, navcom_cover_gap_w, navcom_cover.h}, transparent);
    return c;
}

// ---------------------------------------------------------------- OAT

constexpr Rect oat_glass{14, 5, 73, 20};
constexpr Rect oat_fahrenheit_legend{2, 1, 9, 8};
constexpr Rect oat_celsius_legend{3, 22, 8, 6};
constexpr Rect oat_unit_button{1, 10, 11, 11};
// Lies within the glass, which spans columns 14 to 86 and rows 5 to 24; this is why the sign is
// painted on the lit glass color. Only the size is used when drawing.
constexpr Rect oat_unit_sign{70, 10, 15, 10};

Canvas oat_base()
{
    Canvas c = panel(91, 30);
    window(c, oat_glass);
    c.text(17, 12, "OAT", yellow, {Font::small, false});
    return c;
}

Canvas oat_legend(Rect site, Lit lit)
{
    // Taken from the base face, so the strip around the letters matches the panel.
    Canvas c = crop(oat_base(), site);
    // The degree sign and letter: 5-pixel letters fit the 6-pixel Celsius
    // picture, 7-pixel ones the 8-pixel Fahrenheit picture.
    const bool celsius = site.h < 8;
    // The literals are split because a hex escape takes in all hex digits that follow: written
    // together, \"\\x02C\" would be the single character 0x2C. Degree sign, gap and letter take 7
    // of 8 columns in Celsius and all 9 in Fahrenheit.
    legend_lines(c, {0, 0, site.w, site.h},
                 celsius ? "\x02"
                           "C"
                         : "\x02"
                           "F",
                 lit, celsius ? Font::small : Font::regular);
    return c;
}

// A small round-cornered button with a white dot on its face.
Canvas oat_button(Travel travel)
{
    Canvas c = crop(oat_base(), oat_unit_button);
    // With its slot border this fills the 11 by 11 picture completely, so nothing of the cropped
    // face remains. Coordinates here are relative to the picture.
    const Rect rest{1, 1, 9, 9};
    c.fill(rest.inset(-1), slot);
    // Any position other than the first moves the button up by one; there is no sideways move
    // here.
    const Rect b = travel == Travel::first ? rest : rest.moved(0, -1);
    c.frame(b, button_outline);
    for (auto [x, y] :
         {std::pair{b.x, b.y}, {b.right() - 1, b.y}, {b.x, b.bottom() - 1}, {b.right() - 1, b.bottom() - 1}}) {
        c.set(x, y, slot);
    }
    c.vertical_gradient(b.inset(1), button_top, button_bottom);
    if (travel == Travel::first) {
        c.bevel(b.inset(1), button_light, button_dark);
    } else {
        c.bevel(b.inset(1), button_dark, mix(button_light, button_bottom, 0.4));
    }
    // The middle of the 9 by 9 button is at offset 4. The four grey pixels around it soften the
    // dot.
    c.fill({b.x + 4, b.y + 4, 1, 1}, {250, 250, 246});
    c.set(b.x + 3, b.y + 4, legend_grey);
    c.set(b.x + 5, b.y + 4, legend_grey);
    c.set(b.x + 4, b.y + 3, legend_grey);
    c.set(b.x + 4, b.y + 5, legend_grey);
    return c;
}

// The unit sign in the display's segment style: a degree box and a
// seven-segment letter, C (top, upper and lower left, bottom) or F.
Canvas oat_sign(bool fahrenheit)
{
    Canvas c(oat_unit_sign.w, oat_unit_sign.h, glass_lit);
    c.frame({1, 0, 3, 3}, segment_red);
    // Clearing the corners turns the 3 by 3 frame into four separate pixels around a dark one, a
    // small round sign.
    c.set(1, 0, glass_lit);
    c.set(3, 0, glass_lit);
    c.set(1, 2, glass_lit);
    c.set(3, 2, glass_lit);
    // The letter takes columns 6 to 12. The segments stop short of each other at the corners, and
    // row 4 is left open at the left, which gives the look of separate segments.
    const int x = 6, w = 7;
    c.fill({x + 1, 0, w - 2, 1}, segment_red);  // top
    c.fill({x, 1, 1, 3}, segment_red);          // upper left
    c.fill({x, 5, 1, 4}, segment_red);          // lower left
    if (fahrenheit) {
        c.fill({x + 1, 4, w - 3, 1}, segment_red);  // middle
    } else {
        c.fill({x + 1, 9, w - 2, 1}, segment_red);  // bottom
    }
    return c;
}

Canvas oat_background()
{
    Canvas c = oat_base();
    // The three pictures are opaque and sit in separate rows, 1 to 8, 10 to 20 and 22 to 27, so
    // the order of copying has no effect.
    c.blit(oat_legend(oat_fahrenheit_legend, Lit::grey), oat_fahrenheit_legend.x, oat_fahrenheit_legend.y);
    c.blit(oat_button(Travel::first), oat_unit_button.x, oat_unit_button.y);
    c.blit(oat_legend(oat_celsius_legend, Lit::grey), oat_celsius_legend.x, oat_celsius_legend.y);
    return c;
}

// ---------------------------------------------------------------- transponder

constexpr Rect xpndr_glass{32, 11, 141, 27};
// Painted on the base with the digit buttons; none of them is cut out as a picture.
constexpr Rect xpndr_idt_button{3, 13, 23, 17};
constexpr int xpndr_lamp_x = 8, xpndr_lamp_y = 37;
// Digit buttons 0 to 7; 1 to 4 lie over their mouse rectangles, 22 pixels apart.
constexpr int xpndr_digit_x0 = 4, xpndr_digit_pitch = 22, xpndr_digit_y = 56, xpndr_digit_w = 19, xpndr_digit_h = 15;
// The slot takes 25 of the 29 columns and 17 of the 20 rows, so the button can move up and right
// without leaving the picture.
constexpr ButtonSite xpndr_vfr_button{{184, 57, 29, 20}, {185, 58, 23, 15}, "VFR"};
constexpr ButtonSite xpndr_on_button{{213, 52, 36, 25}, {215, 54, 24, 16}, "ON"};
constexpr double xpndr_knob_x = 227.5, xpndr_knob_y = 36.0;

Canvas xpndr_base()
{
    Canvas c = panel(250, 78);
    window(c, xpndr_glass);
    caption(c, 212, 3, "XPNDR");
    push_button(c, xpndr_idt_button, "IDT", Lit::grey);
    for (int d = 0; d <= 7; ++d) {
        // Digit 3 starts at 4 + 3 * 22 = 70. The last button ends at column 176, before the VFR
        // picture at 184.
        const Rect body{xpndr_digit_x0 + d * xpndr_digit_pitch, xpndr_digit_y, xpndr_digit_w, xpndr_digit_h};
        // push_button() takes a view of this temporary string, which lives until the call returns;
        // the view must not be kept.
        push_button(c, body, std::string(1, static_cast<char>('0' + d)), Lit::grey);
        // The marker is centred over the button and takes rows 50 to 52, just above the slot at
        // row 55.
        if (d >= 1 && d <= 4)
            triangle(c, body.x + body.w / 2, xpndr_digit_y - 6, 3, true, legend_grey);
    }
    // Mode selector: knob with the positions around its upper half.
    small_label(c, 202, 42, "OFF");
    small_label(c, 198, 24, "STBY");
    small_label(c, 220, 16, "TEST");
    small_label(c, 239, 24, "ON");
    small_label(c, 238, 42, "ALT");
    knob(c, xpndr_knob_x, xpndr_knob_y, 11.0, 7.0, "XPR");
    return c;
}

Canvas xpndr_button(const ButtonSite& site, Lit lit, Travel travel = Travel::first)
{
    return with_button(xpndr_base(), site, lit, travel);
}

Canvas xpndr_background()
{
    Canvas c = xpndr_base();
    push_button(c, xpndr_vfr_button.body, xpndr_vfr_button.legend, Lit::grey);
    push_button(c, xpndr_on_button.body, xpndr_on_button.legend, Lit::grey);
    // The lamp is drawn unlit on the background. The digit and IDT buttons already came with the
    // base.
    c.overlay(dark_lamp(), xpndr_lamp_x, xpndr_lamp_y);
    return c;
}

}  // namespace

// One row a resource, in id order: id, size, depth, what draws it.
const std::vector<Picture>& pictures()
{
    // Built on the first call and kept until the program ends. A row holds a function that draws,
    // not a finished canvas. The size repeats that of the canvas the function returns, so a change
    // to a button's picture rectangle needs the same change here: 35 by 22 in 0x110 and 0x111 is
    // the COM1 rectangle.
    static const std::vector<Picture> table = {
        // Audio panel
        {0x100, 250, 35, 8, [] { return audio_background(); }},
        {0x105, 31, 22, 8, [] { return audio_button(1, Lit::grey); }},
        {0x106, 31, 22, 8, [] { return audio_button(1, Lit::green); }},
        {0x110, 35, 22, 8, [] { return audio_button(0, Lit::grey); }},
        {0x111, 35, 22, 8, [] { return audio_button(0, Lit::green); }},
        {0x115, 30, 22, 8, [] { return audio_button(2, Lit::grey); }},
        {0x116, 30, 22, 8, [] { return audio_button(2, Lit::green); }},
        {0x120, 31, 22, 8, [] { return audio_button(3, Lit::grey); }},
        {0x121, 31, 22, 8, [] { return audio_button(3, Lit::green); }},
        {0x125, 31, 22, 8, [] { return audio_button(4, Lit::grey); }},
        {0x126, 31, 22, 8, [] { return audio_button(4, Lit::green); }},
        {0x130, 31, 22, 8, [] { return audio_button(5, Lit::grey); }},
        {0x131, 31, 22, 8, [] { return audio_button(5, Lit::green); }},
        {0x135, 30, 22, 8, [] { return audio_button(6, Lit::grey); }},
        {0x136, 30, 22, 8, [] { return audio_button(6, Lit::green); }},
        {0x140, 32, 22, 8, [] { return audio_button(7, Lit::grey); }},
        {0x141, 32, 22, 8, [] { return audio_button(7, Lit::green); }},
        // Autopilot
        {0x150, 250, 77, 8, [] { return ap_background(); }},
        {0x155, 27, 13, 4, [] { return all_black(27, 13); }},
        {0x156, 27, 13, 4, [] { return boxed_annunciator("AP"); }},
        {0x160, 23, 13, 8, [] { return all_black(23, 13); }},
        {0x161, 23, 13, 8, [] { return annunciator("HDG"); }},
        {0x165, 35, 24, 8, [] { return ap_button(0, Lit::grey); }},
        {0x166, 35, 24, 24, [] { return ap_button(0, Lit::red); }},
        {0x170, 32, 24, 8, [] { return ap_button(6, Lit::grey); }},
        {0x171, 32, 24, 8, [] { return ap_button(6, Lit::red); }},
        {0x175, 23, 13, 8, [] { return all_black(23, 13); }},
        {0x176, 23, 13, 8, [] { return annunciator("NAV"); }},
        {0x180, 31, 24, 8, [] { return ap_button(1, Lit::grey); }},
        {0x181, 31, 24, 8, [] { return ap_button(1, Lit::red); }},
        {0x185, 30, 24, 8, [] { return ap_button(3, Lit::grey); }},
        {0x186, 30, 24, 8, [] { return ap_button(3, Lit::red); }},
        {0x190, 32, 24, 8, [] { return ap_button(4, Lit::grey); }},
        {0x191, 32, 24, 8, [] { return ap_button(4, Lit::red); }},
        {0x195, 33, 24, 8, [] { return ap_button(5, Lit::grey); }},
        {0x196, 33, 24, 8, [] { return ap_button(5, Lit::red); }},
        {0x200, 33, 24, 8, [] { return ap_button(2, Lit::grey); }},
        {0x201, 33, 24, 8, [] { return ap_button(2, Lit::red); }},
        {0x205, 23, 13, 8, [] { return all_black(23, 13); }},
        {0x206, 23, 13, 8, [] { return annunciator("APR"); }},
        {0x210, 23, 13, 8, [] { return all_black(23, 13); }},
        {0x211, 23, 13, 8, [] { return annunciator("BC"); }},
        {0x215, 163, 31, 8, [] { return unlit_cover(163, 31); }},
        {0x216, 163, 31, 4, [] { return all_black(163, 31); }},
        {0x220, 23, 13, 8, [] { return all_black(23, 13); }},
        {0x221, 23, 13, 8, [] { return annunciator("ALT"); }},
        // ADF
        {0x225, 255, 66, 8, [] { return adf_background(); }},
        {0x230, 155, 22, 8, [] { return unlit_cover(155, 22); }},
        {0x231, 155, 22, 4, [] { return all_black(155, 22); }},
        {0x235, 39, 22, 8, [] { return with_button(adf_base(), adf_on_button, Lit::grey); }},
        {0x236, 39, 22, 8, [] { return with_button(adf_base(), adf_on_button, Lit::red); }},
        // DME
        {0x265, 17, 10, 8, [] { return display_legend(17, 10, "GS"); }},
        {0x270, 250, 77, 8, [] { return dme_background(); }},
        {0x275, 7, 10, 8, [] { return dme_label(dme_label_1, Lit::grey); }},
        {0x276, 7, 10, 24, [] { return dme_label(dme_label_1, Lit::red); }},
        {0x280, 34, 22, 8, [] { return with_button(dme_base(), dme_on_button, Lit::grey); }},
        {0x281, 34, 22, 24, [] { return with_button(dme_base(), dme_on_button, Lit::red); }},
        {0x285, 193, 35, 8, [] { return unlit_cover(193, 35); }},
        {0x286, 190, 28, 4, [] { return all_black(190, 28); }},
        {0x290, 33, 23, 8, [] { return with_button(dme_base(), dme_receiver_button, Lit::grey); }},
        {0x291, 33, 23, 8, [] { return with_button(dme_base(), dme_receiver_button, Lit::grey, Travel::up); }},
        {0x295, 20, 9, 8, [] { return dme_label(dme_label_knt, Lit::grey); }},
        {0x296, 20, 9, 24, [] { return dme_label(dme_label_knt, Lit::red); }},
        {0x300, 34, 10, 8, [] { return display_legend(34, 10, "DME1"); }},
        {0x301, 34, 10, 8, [] { return display_legend(34, 10, "DME2"); }},
        {0x305, 26, 22, 8, [] { return with_button(dme_base(), dme_speed_button, Lit::grey); }},
        {0x306, 26, 22, 8, [] { return with_button(dme_base(), dme_speed_button, Lit::grey, Travel::up); }},
        {0x310, 18, 10, 8, [] { return dme_label(dme_label_min, Lit::grey); }},
        {0x311, 18, 10, 24, [] { return dme_label(dme_label_min, Lit::red); }},
        {0x315, 25, 10, 8, [] { return display_legend(25, 10, "KNT"); }},
        {0x316, 22, 10, 8, [] { return display_legend(22, 10, "MIN"); }},
        {0x320, 7, 10, 8, [] { return dme_label(dme_label_2, Lit::grey); }},
        {0x321, 7, 10, 24, [] { return dme_label(dme_label_2, Lit::red); }},
        // NAV/COM 1
        {0x330, 250, 95, 8, [] { return navcom_background(navcom1); }},
        {0x335, 36, 23, 8, [] { return navcom_on(navcom1, Lit::grey); }},
        {0x336, 36, 23, 8, [] { return navcom_on(navcom1, Lit::red); }},
        {0x345, 12, 12, 8, [] { return dark_lamp(); }},
        {0x346, 12, 12, 8, [] { return lit_lamp(); }},
        {0x350, 234, 29, 8, [] { return navcom_display_cover(); }},
        {0x351, 234, 29, 4, [] { return all_black(234, 29); }},
        // NAV/COM 2
        {0x360, 250, 95, 8, [] { return navcom_background(navcom2); }},
        {0x365, 234, 29, 8, [] { return navcom_display_cover(); }},
        {0x366, 234, 29, 4, [] { return all_black(234, 29); }},
        {0x370, 12, 12, 8, [] { return dark_lamp(); }},
        {0x371, 12, 12, 8, [] { return lit_lamp(); }},
        {0x375, 39, 22, 8, [] { return navcom_on(navcom2, Lit::grey); }},
        {0x376, 39, 22, 8, [] { return navcom_on(navcom2, Lit::red); }},
        // Outside-air temperature
        {0x380, 91, 30, 8, [] { return oat_background(); }},
        {0x385, 8, 6, 8, [] { return oat_legend(oat_celsius_legend, Lit::grey); }},
        {0x386, 8, 6, 8, [] { return oat_legend(oat_celsius_legend, Lit::red); }},
        {0x390, 73, 20, 24, [] { return unlit_cover(73, 20); }},
        {0x391, 10, 10, 8, [] { return all_black(10, 10); }},
        {0x395, 11, 11, 8, [] { return oat_button(Travel::first); }},
        {0x396, 11, 11, 8, [] { return oat_button(Travel::up); }},
        {0x400, 9, 8, 8, [] { return oat_legend(oat_fahrenheit_legend, Lit::grey); }},
        {0x401, 9, 8, 8, [] { return oat_legend(oat_fahrenheit_legend, Lit::red); }},
        {0x410, 15, 10, 8, [] { return oat_sign(false); }},
        {0x411, 15, 10, 8, [] { return oat_sign(true); }},
        // Transponder
        {0x420, 250, 78, 8, [] { return xpndr_background(); }},
        {0x425, 12, 12, 8, [] { return dark_lamp(); }},
        {0x430, 141, 27, 8, [] { return unlit_cover(141, 27); }},
        {0x431, 141, 26, 4, [] { return all_black(141, 26); }},
        {0x435, 36, 25, 8, [] { return xpndr_button(xpndr_on_button, Lit::grey); }},
        {0x436, 36, 25, 24, [] { return xpndr_button(xpndr_on_button, Lit::red); }},
        {0x440, 29, 20, 8, [] { return xpndr_button(xpndr_vfr_button, Lit::grey); }},
        {0x441, 29, 20, 24, [] { return xpndr_button(xpndr_vfr_button, Lit::red); }},
        {0x442, 29, 20, 8, [] { return xpndr_button(xpndr_vfr_button, Lit::grey, Travel::up_right); }},
    };
    return table;
}

}  // namespace artgen
