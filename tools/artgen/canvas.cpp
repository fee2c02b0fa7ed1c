/*
 * Draws shapes and pixel-font text into a canvas held as one row-major vector of colors. Shapes
 * and text end in two primitives, one that replaces a pixel and one that mixes into it; both
 * ignore coordinates outside the canvas, so callers may draw across its edges. Text is first
 * turned into a mask of inked pixels from the glyph tables, and the mask is then painted plainly
 * or surrounded by a halo. Later drawing covers or mixes with earlier drawing, so the order of
 * calls decides the result.
 */
#include "canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace artgen {

namespace {

// Pixel fonts drawn by hand for legends 5 to 7 pixels tall: at this size a
// hinted outline font smears into grey, while these stay crisp at 1:1.
// Each glyph is its rows, '#' for ink; the row length is the glyph's width.
struct Glyph {
    char code;
    // Every row of a glyph must be as long as the first, because the width is read from rows[0]
    // and applied to all of them. Small glyphs fill five rows and leave the last two as empty
    // views, so loops must stop at font_rows().
    std::array<std::string_view, 7> rows;
};

// '\x01' is the fraction one half, '\x02' the degree sign, '\x03' (small only) a
// double-headed transfer arrow.
constexpr Glyph regular_glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'/', {"..#", "..#", ".#.", ".#.", ".#.", "#..", "#.."}},
    {'\x01', {"#...#", "#..#.", "#.#..", ".#.##", "#...#", "...#.", "...##"}},
    {'\x02', {".#.", "#.#", ".#.", "...", "...", "...", "..."}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
};

// A shorter set than the regular one: digits stop at 3, and neither the slash nor the one-half
// sign is here. Widths vary: most letters take 3 columns, N 4, M 5 and the arrow 9.
constexpr Glyph small_glyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'\x02', {".#.", "#.#", ".#.", "...", "..."}},
    {'\x03', {".........", ".#.....#.", "#########", ".#.....#.", "........."}},
    {' ', {"..", "..", "..", "..", ".."}},
};

// Matches the exact character, so lowercase letters are not found. Returns null for a character
// the font lacks; otherwise the pointer refers to a constant table and stays valid.
const Glyph* find_glyph(Font font, char c)
{
    // Generic because the two tables are arrays of different lengths and therefore different
    // types.
    auto search = [c](const auto& table) -> const Glyph* {
        for (const Glyph& g : table) {
            if (g.code == c)
                return &g;
        }
        return nullptr;
    };
    return font == Font::small ? search(small_glyphs) : search(regular_glyphs);
}

int font_rows(Font font)
{
    return font == Font::small ? 5 : 7;
}

// Rows near the top lean right by up to two pixels for the italic caption.
int italic_shift(int row, int rows)
{
    // For 7 rows the shifts from the top are 2, 2, 1, 1, 1, 0, 0; for 5 rows they are 1, 1, 1, 0,
    // 0. Row 0 has the largest shift, which text_mask relies on to size its mask.
    return (rows - row) / 3;
}

}  // namespace

Rgb mix(Rgb a, Rgb b, double t)
{
    auto channel = [t](std::uint8_t p, std::uint8_t q) {
        // The operands are promoted to int, so q - p may be negative: from 200 to 100 at t = 0.25
        // gives 175. The clamp covers a t outside 0 to 1.
        const double v = p + (q - p) * t;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// A factor above 1 brightens; each channel stops at 255 on its own, so 200 scaled by 1.5 gives
// 255, not 300.
Rgb scale(Rgb c, double k)
{
    auto channel = [k](std::uint8_t p) { return static_cast<std::uint8_t>(std::clamp(std::lround(p * k), 0L, 255L)); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

void Canvas::set(int x, int y, Rgb c)
{
    // Without this test x = -1 would land on the last pixel of the row above. at() has no such
    // test, so reads must stay inside the canvas.
    if (inside(x, y))
        pixels_[index(x, y)] = c;
}

// Mixes with the color already there, so the background has to be painted first. An alpha above 1
// counts as 1, and one of zero or less changes nothing.
void Canvas::blend(int x, int y, Rgb c, double alpha)
{
    if (!inside(x, y) || alpha <= 0.0)
        return;
    Rgb& p = pixels_[index(x, y)];
    p = mix(p, c, std::min(alpha, 1.0));
}

// A rectangle of zero or negative size, as inset() can produce, paints nothing.
void Canvas::fill(Rect r, Rgb c)
{
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x)
            set(x, y, c);
    }
}

void Canvas::vertical_gradient(Rect r, Rgb top, Rgb bottom)
{
    for (int y = r.y; y < r.bottom(); ++y) {
        // Dividing by h - 1 makes the last row exactly `bottom`: five rows use 0, 0.25, 0.5, 0.75
        // and 1. A single row takes `top` and avoids 0 / 0.
        const double t = r.h > 1 ? double(y - r.y) / (r.h - 1) : 0.0;
        fill({r.x, y, r.w, 1}, mix(top, bottom, t));
    }
}

void Canvas::frame(Rect r, Rgb c)
{
    fill({r.x, r.y, r.w, 1}, c);
    fill({r.x, r.bottom() - 1, r.w, 1}, c);
    fill({r.x, r.y, 1, r.h}, c);
    fill({r.right() - 1, r.y, 1, r.h}, c);
}

void Canvas::bevel(Rect r, Rgb light, Rgb dark, int thickness)
{
    for (int i = 0; i < thickness; ++i) {
        // Each pass draws one ring, a pixel further in. The top right and bottom left pixels of a
        // ring are left as they were, since the light lines stop one short and the dark ones start
        // one late.
        const Rect e = r.inset(i);
        fill({e.x, e.y, e.w - 1, 1}, light);
        fill({e.x, e.y, 1, e.h - 1}, light);
        fill({e.x + 1, e.bottom() - 1, e.w - 1, 1}, dark);
        fill({e.right() - 1, e.y + 1, 1, e.h - 1}, dark);
    }
}

void Canvas::disc(double cx, double cy, double radius, Rgb c)
{
    // The bounds reach a pixel beyond the radius so that the soft edge is not cut off.
    const int x0 = static_cast<int>(std::floor(cx - radius - 1));
    const int x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1));
    const int y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage is judged from the distance of the pixel's centre: with radius 6 it is 1 at
            // 5.5, 0.5 at 6 and 0 at 6.5.
            blend(x, y, c, std::clamp(radius - d + 0.5, 0.0, 1.0));
        }
    }
}

void Canvas::ring(double cx, double cy, double radius, double width, Rgb c)
{
    const int x0 = static_cast<int>(std::floor(cx - radius - 1));
    const int x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1));
    const int y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double outer = std::clamp(radius - d + 0.5, 0.0, 1.0);
            // Soft inner edge at radius - width. With radius 6 and width 1, coverage is 0.5 at
            // distance 5, full at 5.5 and 0.5 again at 6, as the smaller of the two edges counts.
            const double inner = std::clamp(d - (radius - width) + 0.5, 0.0, 1.0);
            blend(x, y, c, std::min(outer, inner));
        }
    }
}

void Canvas::blit(const Canvas& src, int x, int y)
{
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx)
            set(x + sx, y + sy, src.at(sx, sy));
    }
}

void Canvas::overlay(const Canvas& src, int x, int y)
{
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            // Exact comparison: a near-black such as {1, 1, 1} is still drawn.
            if (src.at(sx, sy) != transparent)
                set(x + sx, y + sy, src.at(sx, sy));
        }
    }
}

// Returns h rows of w bytes, 1 for ink, and sets w and h for the caller. An empty string in
// upright style gives an empty mask.
std::vector<std::uint8_t> Canvas::text_mask(std::string_view s, TextStyle style, int& w, int& h) const
{
    const int rows = font_rows(style.font);
    const int lean = style.italic ? italic_shift(0, rows) : 0;
    // The lean widens the mask so that the shifted top rows still fit. text_width() leaves it out,
    // so italic text is centred by its upright width.
    w = text_width(s, style) + lean;
    h = rows;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w * h), 0);
    int pen = 0;
    for (char c : s) {
        const Glyph* g = find_glyph(style.font, c);
        // Unknown characters take no space. text_width() skips them too, and the two must agree or
        // ink would run past the end of a mask row.
        if (g == nullptr)
            continue;
        const int gw = static_cast<int>(g->rows[0].size());
        for (int y = 0; y < rows; ++y) {
            const int shift = style.italic ? italic_shift(y, rows) : 0;
            for (int x = 0; x < gw; ++x) {
                if (g->rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
                    mask[static_cast<std::size_t>(y * w + pen + x + shift)] = 1;
                }
            }
        }
        pen += gw + 1;
    }
    return mask;
}

int Canvas::text_width(std::string_view s, TextStyle style) const
{
    int w = 0;
    for (char c : s) {
        if (const Glyph* g = find_glyph(style.font, c))
            w += static_cast<int>(g->rows[0].size()) + 1;
    }
    // Removes the gap counted after the last glyph: \"AI\" in the regular font is 5 + 1 + 3 + 1 =
    // 10, less 1, so 9.
    return w > 0 ? w - 1 : 0;
}

int Canvas::text_height(TextStyle style) const
{
    return font_rows(style.font);
}

void Canvas::text(int x, int y, std::string_view s, Rgb c, TextStyle style)
{
    int w = 0, h = 0;
    const auto mask = text_mask(s, style, w, h);
    for (int my = 0; my < h; ++my) {
        for (int mx = 0; mx < w; ++mx) {
            if (mask[static_cast<std::size_t>(my * w + mx)])
                set(x + mx, y + my, c);
        }
    }
}

void Canvas::text_centred(Rect r, std::string_view s, Rgb c, TextStyle style)
{
    // Text larger than the rectangle spills over it on both sides; only the canvas edge clips it.
    text(r.x + (r.w - text_width(s, style)) / 2, r.y + (r.h - text_height(style)) / 2, s, c, style);
}

void Canvas::glowing_text_centred(Rect r, std::string_view s, Rgb core, Rgb halo, TextStyle style)
{
    int w = 0, h = 0;
    const auto mask = text_mask(s, style, w, h);
    const int x0 = r.x + (r.w - text_width(s, style)) / 2;
    const int y0 = r.y + (r.h - text_height(style)) / 2;
    // Checks the bounds itself, because the halo loops probe up to four pixels outside the mask.
    auto inked = [&](int mx, int my) {
        return mx >= 0 && my >= 0 && mx < w && my < h && mask[static_cast<std::size_t>(my * w + mx)];
    };
    // Halo first: each pixel takes the light of the inked pixels around it.
    for (int my = -2; my < h + 2; ++my) {
        // Two pixels of margin match the reach of the 5 by 5 search below; a pixel further out
        // would find no ink.
        for (int mx = -2; mx < w + 2; ++mx) {
            if (inked(mx, my))
                continue;
            double light = 0.0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // Light falls with squared distance: 1/3 from a direct neighbour, 1/5 from a
                    // diagonal one, 1/9 from two pixels straight away.
                    if (inked(mx + dx, my + dy))
                        light += 1.0 / (1.0 + 2.0 * (dx * dx + dy * dy));
                }
            }
            // One direct neighbour gives an alpha of about 0.11. The cap of 0.55 keeps the halo
            // weaker than the core even inside closed letters.
            blend(x0 + mx, y0 + my, halo, std::min(0.55, light * 0.32));
        }
    }
    // Uses the same origin and style as the mask above, so the core fills exactly the pixels the
    // halo skipped.
    text(x0, y0, s, core, style);
}

}  // namespace artgen
