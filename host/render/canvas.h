// The renderer's picture: an RGBA canvas with the few paints it needs, and
// the PNG it becomes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vindrel::host {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// A canvas pixel in the byte order of an RGBA frame buffer; alpha is always 255.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(Rgba, Rgba) = default;
};
static_assert(sizeof(Rgba) == 4, "canvas rows are packed RGBA, four bytes a pixel");

constexpr Rgba opaque(Rgb color)
{
    return {color.r, color.g, color.b, 255};
}

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const
    {
        const Rgba p = pixels_[index(x, y)];
        return {p.r, p.g, p.b};
    }
    // Both leave out whatever falls outside the canvas.
    void set(int x, int y, Rgb color);
    void fill_rect(int x, int y, int w, int h, Rgb color);
    Rgba* row(int y) { return pixels_.data() + index(0, y); }
    const Rgba* row(int y) const { return pixels_.data() + index(0, y); }
    // The frame: rows from the top, RGBA, no padding between rows.
    std::span<const std::uint8_t> bytes() const
    {
        return {reinterpret_cast<const std::uint8_t*>(pixels_.data()), pixels_.size() * sizeof(Rgba)};
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// An RGB PNG, as the canvas shows with its alpha left out.
bool write_png(const Canvas& canvas, const std::string& path, std::string& error);
// The same PNG, in memory.
bool encode_png(const Canvas& canvas, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace vindrel::host
