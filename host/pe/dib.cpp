/*
 * Decodes uncompressed 4-, 8- and 24-bit bitmaps into RGB pixels, either from a bare DIB or from a
 * whole .bmp file. Each of the two decoders reduces its headers to a PixelLayout and hands it,
 * with the offsets of the palette and the rows, to decode_pixels, which checks both against the
 * data. For a .bmp file read_bmp_headers runs first and keeps two outcomes apart: a malformed file
 * yields nothing, while a well-formed one that cannot be drawn yields its headers with the reason
 * in them. It needs only the start of the file and the full length, so a file can be judged
 * without loading its pixels.
 */
#include "host/pe/dib.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "host/parse/bytes.h"

namespace vindrel::host {

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t min_info_header_bytes = 40;
constexpr std::uint32_t bi_rgb = 0;
// At this limit a 32-bit row takes 131072 bytes and 32768 such rows take 4 GiB, one more than 32
// bits can hold, so the size arithmetic is done in 64 bits.
constexpr std::int64_t max_side = 1 << 15;  // far beyond any gauge picture; keeps sizes from overflowing

// Returns an empty result so that a caller can set the message and leave in one statement.
std::optional<DibImage> fail(std::string& error, const char* why)
{
    error = why;
    return std::nullopt;
}

// The pixels' shape, whichever header gave it.
struct PixelLayout {
    int width = 0;
    // A positive count; the sign of the stored height survives only as bottom_up.
    int rows = 0;
    bool bottom_up = true;
    int bits = 0;
    // Stays 0 at 24 bits, where the pixels hold their colors themselves.
    std::uint32_t palette_entries = 0;
};

// Rows are padded to whole groups of four bytes. Five pixels at 24 bits are 120 bits, which round
// up to 4 groups, so the stride is 16 bytes though only 15 carry color.
std::size_t row_stride(std::int64_t width, std::int64_t bits)
{
    return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// Longer than most on purpose: the palette and the rows are read in file
// order, each bound checked beside the field that sets it.
std::optional<DibImage> decode_pixels(std::span<const std::uint8_t> data, std::size_t palette_at, std::size_t pixels_at,
                                      const PixelLayout& layout, std::string& error)
{
    // The callers have already made sure that width and rows are positive and that the depth is 4,
    // 8 or 24. The stride is a divisor below, so it must not be 0, and a depth other than 24 or 8
    // would be unpacked as 4.
    DibImage image;
    image.width = layout.width;
    image.height = layout.rows;
    image.bits_per_pixel = layout.bits;
    if (layout.bits != 24) {
        // The first comparison must come first: it keeps the unsigned subtraction from wrapping
        // when the palette would start past the end.
        if (data.size() < palette_at || data.size() - palette_at < std::size_t{layout.palette_entries} * 4)
            return fail(error, "palette runs past the data");
        for (std::uint32_t i = 0; i < layout.palette_entries; ++i) {
            const std::size_t at = palette_at + std::size_t{i} * 4;
            image.palette.push_back({data[at + 2], data[at + 1], data[at]});  // stored blue, green, red, 0
        }
    }
    const std::size_t stride = row_stride(layout.width, layout.bits);
    // Counts how many whole rows fit instead of multiplying up the size claimed. This comes before
    // the resize, so a header that promises huge sides over little data fails before memory is
    // taken for them. The last row must have its padding too.
    if (data.size() < pixels_at || (data.size() - pixels_at) / stride < static_cast<std::size_t>(layout.rows))
        return fail(error, "pixel rows run past the data");

    const auto width = static_cast<std::size_t>(layout.width);
    image.pixels.resize(width * static_cast<std::size_t>(layout.rows));
    for (int stored = 0; stored < layout.rows; ++stored) {
        const std::size_t row_at = pixels_at + static_cast<std::size_t>(stored) * stride;
        // In a bottom-up picture of 10 rows, stored row 0 lands at y = 9 and stored row 9 at y =
        // 0.
        const auto y = static_cast<std::size_t>(layout.bottom_up ? layout.rows - 1 - stored : stored);
        for (std::size_t x = 0; x < width; ++x) {
            DibPixel p;
            if (layout.bits == 24) {
                const std::size_t q = row_at + 3 * x;
                p = {data[q + 2], data[q + 1], data[q]};
            } else {
                // At 4 bits each byte holds two pixels, the left one in the high half: 0x3A gives
                // index 3 at an even x and 10 at the odd x after it.
                const std::uint8_t byte = data[row_at + (layout.bits == 8 ? x : x / 2)];
                const std::size_t index = layout.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
                // A palette may hold fewer colors than the depth can name, so each index is
                // checked: with 20 entries at 8 bits, index 20 is already refused.
                if (index >= image.palette.size())
                    return fail(error, "pixel names a color beyond the palette");
                p = image.palette[index];
            }
            image.pixels[y * width + x] = p;
        }
    }
    // A message left from an earlier call must not outlive a success.
    error.clear();
    return image;
}

constexpr std::uint32_t core_header_bytes = 12;  // the OS/2 header: 16-bit width and height
// The information headers of the Windows family: version 1, its two bit-field
// extensions, and versions 4 and 5.
constexpr std::uint32_t info_header_sizes[] = {40, 52, 56, 108, 124};
constexpr std::uint32_t pixel_depths[] = {1, 4, 8, 16, 24, 32};
constexpr std::uint32_t rle8 = 1, rle4 = 2, bit_fields = 3;
// What the decoder draws: the depths the module's own bitmaps use.
constexpr int drawn_depths[] = {4, 8, 24};

// Any code other than the two RLE ones is named as bit fields. That holds because read_bmp_headers
// refuses unknown codes before it asks for a reason, and bi_rgb is tested before the call.
const char* compression_name(std::uint32_t compression)
{
    return compression == rle8 ? "RLE8" : compression == rle4 ? "RLE4" : "bit fields";
}

// Why the decoder cannot draw a well-formed BMP; empty where it can. Each
// reason is one the decoder itself would meet, so the check says what
// render and serve will do.
std::string undrawable(const BmpHeaders& h, std::uint32_t colors_used, std::uint64_t file_bytes)
{
    // The tests run in order and the first that applies gives the reason. A picture of 5000 by
    // 4000 has 20000000 pixels, over the limit of 16777216, although each side alone is within
    // max_side.
    const std::int64_t pixels = std::int64_t{h.width} * h.height;
    if (pixels > max_bmp_pixels)
        return "its " + std::to_string(h.width) + " by " + std::to_string(h.height) + " pixels are more than the " +
               std::to_string(max_bmp_pixels) + " the host draws";
    // This also guards the shift further down: a depth of 32 must not reach 1u <<
    // h.bits_per_pixel, which is undefined for a 32-bit value.
    if (std::find(std::begin(drawn_depths), std::end(drawn_depths), h.bits_per_pixel) == std::end(drawn_depths))
        return "it has " + std::to_string(h.bits_per_pixel) + (h.bits_per_pixel == 1 ? " bit" : " bits") +
               " a pixel; the host draws 4, 8 and 24";
    if (h.compression != bi_rgb)
        return std::string("it is compressed (") + compression_name(h.compression) +
               "); the host draws uncompressed BMPs";
    // The OS/2 palette stores three bytes a color, while decode_pixels steps through four, so the
    // colors would come out wrong.
    if (h.info_header_bytes == core_header_bytes)
        return "its header is the OS/2 one; the host draws BMPs with a Windows information header";
    // Tests the count as stored, since palette_entries has been cut to what the depth allows: 300
    // colors at 8 bits stand there as 256 and would pass unnoticed.
    if (colors_used > (1u << h.bits_per_pixel))
        return "its palette has " + std::to_string(colors_used) + " colors, more than " +
               std::to_string(h.bits_per_pixel) + " bits a pixel can name";
    // With a 40-byte header and 256 colors the pixels may start at 14 + 40 + 1024 = 1078 at the
    // earliest. A gap before them is allowed.
    if (file_header_bytes + h.info_header_bytes + std::uint64_t{h.palette_entries} * 4 > h.pixels_at)
        return "its headers and palette run into its pixels";
    if (file_bytes > h.picture_bytes + bmp_slack_bytes)
        return "it is " + std::to_string(file_bytes) + " bytes, more than the " + std::to_string(h.picture_bytes) +
               " its picture needs";
    return "";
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
    // Longer headers are accepted and their extra fields ignored; the size still matters, because
    // the palette starts right after it.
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
    // Widened before the sign is dropped, because -2147483648 has no positive counterpart in 32
    // bits. As 64 bits it becomes 2147483648 and fails the range check below.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
    if (width <= 0 || width > max_side || rows == 0 || rows > max_side)
        return fail(error, "width or height out of range");

    PixelLayout layout{width, static_cast<int>(rows), height > 0, bits, 0};
    if (bits != 24) {
        const std::uint32_t full = 1u << bits;
        // A stored count of 0 stands for the full palette, 16 colors at 4 bits and 256 at 8.
        layout.palette_entries = colors_used == 0 ? full : colors_used;
        if (layout.palette_entries > full)
            return fail(error, "palette larger than the depth allows");
    }
    // A bare DIB has no field for where its pixels start, so they are taken to follow the palette:
    // a 40-byte header with 256 colors puts them at 40 + 1024 = 1064.
    return decode_pixels(dib, header_bytes, header_bytes + std::size_t{layout.palette_entries} * 4, layout, error);
}

// Longer than most on purpose: it reads the BMP headers field by field in
// file order, each check beside the field it guards, as the format lays them out.
std::optional<BmpHeaders> read_bmp_headers(std::span<const std::uint8_t> file, std::uint64_t file_bytes,
                                           std::string& error)
{
    if (!starts_with_mark(file, bmp_file_mark)) {
        error = "it does not start with \"BM\"";
        return std::nullopt;
    }
    // Only enough for the size field of the information header; the rest is checked once that size
    // is known. Header reads are bounded by the bytes given, the pixels by file_bytes, since the
    // span may hold just the start of the file.
    if (file.size() < file_header_bytes + 4) {
        error = "it ends inside its headers";
        return std::nullopt;
    }
    const LittleEndian le(file);
    const std::uint32_t header_bytes = le.u32(file_header_bytes);
    const bool core = header_bytes == core_header_bytes;
    if (!core && std::find(std::begin(info_header_sizes), std::end(info_header_sizes), header_bytes) ==
                     std::end(info_header_sizes)) {
        error = "its information header has an unknown size, " + std::to_string(header_bytes) + " bytes";
        return std::nullopt;
    }
    if (file.size() < file_header_bytes + header_bytes) {
        error = "it ends inside its headers";
        return std::nullopt;
    }
    const std::size_t h = file_header_bytes;
    // The core header's sides are unsigned 16-bit; the others' signed 32-bit,
    // a negative height meaning rows from the top.
    const auto side = [&](std::size_t core_at, std::size_t info_at) -> std::int64_t {
        // The cast to signed 32 bits has to precede the widening: 0xFFFFFFF6 must become -10, not
        // 4294967286.
        return core ? std::int64_t{le.u16(h + core_at)} : std::int64_t{static_cast<std::int32_t>(le.u32(h + info_at))};
    };
    const std::int64_t width = side(4, 4);
    const std::int64_t stored_height = side(6, 8);
    const std::uint32_t planes = le.u16(h + (core ? 8 : 12));
    const std::uint32_t depth = le.u16(h + (core ? 10 : 14));
    // The 12-byte core header ends before these two fields, so reading them would pick up bytes
    // that belong to whatever follows it.
    const std::uint32_t compression = core ? bi_rgb : le.u32(h + 16);
    const std::uint32_t colors_used = core ? 0 : le.u32(h + 32);
    const std::int64_t height = stored_height < 0 ? -stored_height : stored_height;
    if (width <= 0 || height == 0 || width > max_side || height > max_side) {
        error = "its size, " + std::to_string(width) + " by " + std::to_string(stored_height) +
                " pixels, is not a "
                "picture's";
        return std::nullopt;
    }
    if (planes != 1 || std::find(std::begin(pixel_depths), std::end(pixel_depths), depth) == std::end(pixel_depths)) {
        error = "it has " + std::to_string(planes) + " planes of " + std::to_string(depth) +
                " bits a pixel, not one plane of 1, 4, 8, 16, 24 or 32";
        return std::nullopt;
    }
    const std::uint32_t pixels_at = le.u32(10);
    // Beyond the message, this keeps file_bytes - pixels_at from wrapping below.
    if (pixels_at > file_bytes) {
        error = "its pixels would start past its end";
        return std::nullopt;
    }
    BmpHeaders headers;
    headers.width = static_cast<int>(width);
    headers.height = static_cast<int>(height);
    headers.top_down = stored_height < 0;
    headers.bits_per_pixel = static_cast<int>(depth);
    headers.compression = compression;
    headers.info_header_bytes = header_bytes;
    headers.pixels_at = pixels_at;
    // Deeper pixels do not index a palette and keep the count at 0. The excess over the depth's
    // range is cut here, and undrawable reports it from the raw count.
    if (depth <= 8)
        headers.palette_entries = colors_used == 0 ? 1u << depth : std::min(colors_used, 1u << depth);
    if (compression == bi_rgb || compression == bit_fields) {
        // Ten by ten pixels at 24 bits need a stride of 32 and so 320 bytes, padding included.
        const std::int64_t needed = static_cast<std::int64_t>(row_stride(width, depth)) * height;
        const std::int64_t present = static_cast<std::int64_t>(file_bytes - pixels_at);
        if (present < needed) {
            error = "it is cut short: " + std::to_string(present) + " bytes of pixels where " + std::to_string(width) +
                    " by " + std::to_string(height) + " at " + std::to_string(depth) + " bits need " +
                    std::to_string(needed);
            return std::nullopt;
        }
        headers.picture_bytes = pixels_at + static_cast<std::uint64_t>(needed);
    } else if ((compression == rle8 && depth == 8) || (compression == rle4 && depth == 4)) {
        headers.picture_bytes = file_bytes;  // runs have no size but the file's
    } else {
        error = "its compression, " + std::to_string(compression) + ", is not one a BMP of " + std::to_string(depth) +
                " bits may have";
        return std::nullopt;
    }
    // Has to come last, as it reads the fields filled in above, picture_bytes and palette_entries
    // among them.
    headers.undrawable = undrawable(headers, colors_used, file_bytes);
    return headers;
}

std::optional<DibImage> decode_bmp_file(std::span<const std::uint8_t> file, std::string& error)
{
    const auto headers = read_bmp_headers(file, file.size(), error);
    if (!headers)
        return std::nullopt;
    if (!headers->undrawable.empty()) {
        error = headers->undrawable;
        return std::nullopt;
    }
    // The header speaks of top-down rows and the layout of bottom-up ones, hence the negation.
    const PixelLayout layout{headers->width, headers->height, !headers->top_down, headers->bits_per_pixel,
                             headers->palette_entries};
    // Unlike in decode_dib, the pixels' offset comes from the file itself, so bytes between
    // palette and pixels are skipped.
    return decode_pixels(file, file_header_bytes + headers->info_header_bytes, headers->pixels_at, layout, error);
}

}  // namespace vindrel::host
