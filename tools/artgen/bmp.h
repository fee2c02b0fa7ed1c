// Windows BMP encoding of a canvas at 4, 8 or 24 bits per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace artgen {

// A palette for a palettised depth. Entry 0 is always pure black and is the
// only black entry, so a near-black pixel can never turn transparent.
struct Palette {
    std::vector<Rgb> colors;            // 16 or 256 entries
    std::vector<std::uint8_t> indices;  // one per pixel, row by row from the top
};

Palette quantize(const Canvas& canvas, int entries);

// The whole file: 14-byte file header, 40-byte information header, palette,
// bottom-up rows padded to 4 bytes. No time stamps, so output is reproducible.
std::vector<std::uint8_t> encode_bmp(const Canvas& canvas, int bits_per_pixel);

}  // namespace artgen
