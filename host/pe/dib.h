// Decoder for device-independent bitmaps as the module stores them: a 40-byte
// information header (or a longer one of the same family), an optional
// palette and uncompressed 4-, 8- or 24-bit rows; and the one judgement of a
// .bmp file's headers, which both the panel.cfg check and the decoder of a
// panel's bitmaps make.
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

// What a .bmp file's headers say: its size, and whether the host can draw it.
struct BmpHeaders {
    int width = 0, height = 0;  // in pixels
    bool top_down = false;      // rows stored from the top
    int bits_per_pixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t info_header_bytes = 0;
    std::uint32_t palette_entries = 0;  // where the pixels index a palette
    std::uint32_t pixels_at = 0;        // from the start of the file
    // How far into the file the picture reaches: headers, palette and rows.
    // A file longer than this by more than bmp_slack_bytes is not drawn.
    std::uint64_t picture_bytes = 0;
    // Why the host cannot draw it, a clause ("it has 32 bits a pixel; the
    // host draws 4, 8 and 24"); empty where it can.
    std::string undrawable;
};

// The file header and the largest information header: all the headers say.
inline constexpr std::size_t bmp_headers_bytes = 14 + 124;
// What a file may hold past its picture (an editor's padding, a colour profile).
inline constexpr std::uint64_t bmp_slack_bytes = 64 * 1024;
// The largest picture the host draws from a file: four times the largest
// screens of the simulator's day, 48 MiB of pixels at 24 bits.
inline constexpr std::int64_t max_bmp_pixels = 4096 * 4096;

// The headers of a .bmp file of `file_bytes`, from `head`, its first
// bmp_headers_bytes (or all of it): "BM", an information header of a known
// size, one plane, a known pixel format and a file long enough for its rows.
// Otherwise nothing, and `error` says what is wrong in a clause ("it does not
// start with \"BM\"").
std::optional<BmpHeaders> read_bmp_headers(std::span<const std::uint8_t> head, std::uint64_t file_bytes,
                                           std::string& error);

// Decodes a .bmp file, `file` holding it from its start up to at least its
// picture_bytes: what read_bmp_headers judges drawable, or nothing with
// `error` saying why (the headers' undrawable clause among the reasons).
std::optional<DibImage> decode_bmp_file(std::span<const std::uint8_t> file, std::string& error);

}  // namespace vindrel::host
