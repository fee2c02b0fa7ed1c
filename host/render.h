// Draws gauges the way the simulator's panel does: each element of the chain
// in order, an icon's picture picked by its callback, pure black transparent,
// each string's text in its box and colour, in a segment face that stands in
// for the "Quartz" display font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/bitmap_library.h"
#include "host/panel.h"

namespace vindrel::host {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};
static_assert(sizeof(Rgb) == 3, "canvas rows are packed RGB, as PNG wants them");

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, Rgb colour);
    void blend(int x, int y, Rgb colour, int alpha);  // alpha 0 to 255
    void fill_rect(int x, int y, int w, int h, Rgb colour);
    // Draws a bitmap scaled up by `scale`, leaving pure black pixels out.
    void draw_bitmap(const DibImage& image, int x, int y, int scale);
    const std::vector<Rgb>& pixels() const { return pixels_; }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

// Seven-segment digits, fourteen-segment where a text has letters.
class SegmentFont {
public:
    static std::unique_ptr<SegmentFont> load(std::string& error);
    SegmentFont(const SegmentFont&) = delete;
    SegmentFont& operator=(const SegmentFont&) = delete;
    ~SegmentFont();

    // Draws `text` left aligned in the area (x, y, w, h) of the canvas, as tall
    // as fits, centred in height, with the unlit segments faintly behind.
    void draw(Canvas& canvas, const std::string& text, int x, int y, int w, int h, Rgb colour);

private:
    SegmentFont() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
};

// The picture an icon shows for its callback's result: 1 for values of 1 and
// above, else 0 (NaN too).
int picture_index(double result);

// Size of a gauge in panel pixels: its first element's bitmap.
struct Size {
    int width = 0, height = 0;
};
Size gauge_size(const GaugeInstance& gauge, const BitmapLibrary& bitmaps);

void draw_gauge(Canvas& canvas, const GaugeInstance& gauge, const BitmapLibrary& bitmaps, SegmentFont& font,
                int x, int y, int scale);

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

// Renders one gauge, or the whole stack when `gauge` is empty.
std::unique_ptr<Canvas> render(const Panel& panel, const std::string& gauge, const BitmapLibrary& bitmaps,
                               SegmentFont& font, int scale, std::string& error);

bool write_png(const Canvas& canvas, const std::string& path, std::string& error);
// The same PNG, in memory.
bool encode_png(const Canvas& canvas, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace vindrel::host
