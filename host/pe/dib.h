// Decoder for device-independent bitmaps as the module stores them: a 40-byte
// information header (or a longer one of the same family), an optional
// palette and uncompressed 4-, 8- or 24-bit rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vindrel::host {

struct DibPixel {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(DibPixel, DibPixel) = default;
};

struct DibImage {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    std::vector<DibPixel> palette;  // empty at 24 bits
    std::vector<DibPixel> pixels;   // row by row from the top, whatever the stored order

    DibPixel at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Decodes a DIB as stored in a bitmap resource. On failure returns nothing
// and says why in `error`.
std::optional<DibImage> decode_dib(std::span<const std::uint8_t> dib, std::string& error);

// Decodes a .bmp file: the 14-byte file header ("BM" ...) and then a DIB.
std::optional<DibImage> decode_bmp_file(std::span<const std::uint8_t> file, std::string& error);

}  // namespace vindrel::host
