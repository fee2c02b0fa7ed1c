// Drawing surface for the artwork generator: an RGB canvas with the few
// primitives the radio stack needs (bevels, discs, pixel-font text, glows).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace artgen {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// The host draws this color as transparent; only the drawing code that means
// "let the panel show through" may use it.
inline constexpr Rgb transparent{0, 0, 0};

Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, t = 1 gives b
Rgb scale(Rgb c, double k);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }   // one past the last column
    int bottom() const { return y + h; }  // one past the last row
    Rect inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    Rect moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
};

enum class Font { small, regular };  // 3x5 and 5x7 capitals, proportional

struct TextStyle {
    Font font = Font::regular;
    bool italic = false;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[index(x, y)]; }
    const std::vector<Rgb>& pixels() const { return pixels_; }

    void set(int x, int y, Rgb c);                  // clipped
    void blend(int x, int y, Rgb c, double alpha);  // clipped
    void fill(Rect r, Rgb c);
    void vertical_gradient(Rect r, Rgb top, Rgb bottom);
    void frame(Rect r, Rgb c);
    // Raised (or sunken) edge of the given thickness: light on the top and
    // left, dark on the bottom and right, as lit from the upper left.
    void bevel(Rect r, Rgb light, Rgb dark, int thickness = 1);
    void disc(double cx, double cy, double radius, Rgb c);  // antialiased edge
    void ring(double cx, double cy, double radius, double width, Rgb c);
    void blit(const Canvas& src, int x, int y);     // copies every pixel, black too
    void overlay(const Canvas& src, int x, int y);  // as the host draws it: black is not drawn

    int text_width(std::string_view s, TextStyle style = {}) const;
    int text_height(TextStyle style = {}) const;
    // Draws the glyph masks of `s` with its top left corner at x, y.
    void text(int x, int y, std::string_view s, Rgb c, TextStyle style = {});
    void text_centred(Rect r, std::string_view s, Rgb c, TextStyle style = {});
    // A lit legend: the glyphs in `core` with a soft halo of `halo` around them.
    void glowing_text_centred(Rect r, std::string_view s, Rgb core, Rgb halo, TextStyle style = {});

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::vector<std::uint8_t> text_mask(std::string_view s, TextStyle style, int& w, int& h) const;

    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

}  // namespace artgen
