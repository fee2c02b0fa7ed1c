#include "host/pe/dib.h"

#include <cstdlib>

#include "host/parse/bytes.h"

namespace vindrel::host {

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t min_info_header_bytes = 40;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::int64_t max_side = 1 << 15;  // far beyond any gauge picture; keeps sizes from overflowing

std::optional<DibImage> fail(std::string& error, const char* why)
{
    error = why;
    return std::nullopt;
}

}  // namespace

// Longer than most on purpose: the header, the palette and the rows are read
// in file order, each bound checked beside the field that sets it.
std::optional<DibImage> decode_dib(std::span<const std::uint8_t> dib, std::string& error)
{
    if (dib.size() < min_info_header_bytes)
        return fail(error, "shorter than the information header");
    const LittleEndian r(dib);
    const std::uint32_t header_bytes = r.u32(0);
    if (header_bytes < min_info_header_bytes || header_bytes > dib.size()) {
        return fail(error, "information header size is not 40 or more, or runs past the data");
    }
    const auto width = static_cast<std::int32_t>(r.u32(4));
    const auto height = static_cast<std::int32_t>(r.u32(8));
    const std::uint16_t planes = r.u16(12);
    const std::uint16_t bits = r.u16(14);
    const std::uint32_t compression = r.u32(16);
    const std::uint32_t colors_used = r.u32(32);

    if (planes != 1)
        return fail(error, "plane count is not 1");
    if (compression != bi_rgb)
        return fail(error, "compressed bitmaps are not supported");
    if (bits != 4 && bits != 8 && bits != 24)
        return fail(error, "depth is not 4, 8 or 24 bits");
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
    if (width <= 0 || width > max_side || rows == 0 || rows > max_side)
        return fail(error, "width or height out of range");

    DibImage image;
    image.width = width;
    image.height = static_cast<int>(rows);
    image.bits_per_pixel = bits;

    std::size_t at = header_bytes;
    if (bits != 24) {
        const std::uint32_t full = 1u << bits;
        const std::uint32_t entries = colors_used == 0 ? full : colors_used;
        if (entries > full)
            return fail(error, "palette larger than the depth allows");
        if (dib.size() - at < std::size_t{entries} * 4)
            return fail(error, "palette runs past the data");
        for (std::uint32_t i = 0; i < entries; ++i, at += 4) {
            image.palette.push_back({dib[at + 2], dib[at + 1], dib[at]});  // stored blue, green, red, 0
        }
    }

    const auto stride = static_cast<std::size_t>(((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4);
    if ((dib.size() - at) / stride < static_cast<std::size_t>(rows))
        return fail(error, "pixel rows run past the data");

    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    const bool bottom_up = height > 0;
    for (std::int64_t stored = 0; stored < rows; ++stored) {
        const std::size_t row_at = at + static_cast<std::size_t>(stored) * stride;
        const auto y = static_cast<std::size_t>(bottom_up ? rows - 1 - stored : stored);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            DibPixel p;
            if (bits == 24) {
                const std::size_t q = row_at + 3 * x;
                p = {dib[q + 2], dib[q + 1], dib[q]};
            } else {
                const std::uint8_t byte = dib[row_at + (bits == 8 ? x : x / 2)];
                const std::size_t index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
                if (index >= image.palette.size())
                    return fail(error, "pixel names a color beyond the palette");
                p = image.palette[index];
            }
            image.pixels[y * static_cast<std::size_t>(width) + x] = p;
        }
    }
    error.clear();
    return image;
}

std::optional<DibImage> decode_bmp_file(std::span<const std::uint8_t> file, std::string& error)
{
    if (file.size() < file_header_bytes || !starts_with_mark(file, bmp_file_mark)) {
        return fail(error, "no BM file header");
    }
    return decode_dib(file.subspan(file_header_bytes), error);
}

}  // namespace vindrel::host
