/*
 * Turns a canvas into the bytes of a BMP file, reducing its colors to a palette at 4 and 8 bits.
 * Quantizing counts the distinct opaque colors, divides them among at most one box fewer than the
 * palette has entries, and numbers the box averages from entry 1, since entry 0 stands for
 * transparent pixels. The encoder then writes headers, palette and rows in file order, so sizes
 * and offsets are worked out before the first byte goes out. Sorted maps and a full sort order
 * make equal canvases give equal bytes.
 */
#include "bmp.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace artgen {

namespace {

constexpr int file_header_bytes = 14;
constexpr int info_header_bytes = 40;
constexpr std::int32_t pixels_per_metre = 2835;  // 72 dots per inch, fixed

struct Weighted {
    Rgb color;
    std::uint32_t count;
};

// Packs a color with red on top: {1, 2, 3} becomes 0x010203. Distinct colors get distinct keys, so
// the key can index maps and break ties.
std::uint32_t key(Rgb c)
{
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

int channel(Rgb c, int k)
{
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

// Median cut over the distinct colors, weighted by pixel count: split the box
// with the widest channel range at its weighted median until `boxes` exist.
std::vector<std::vector<Weighted>> median_cut(std::vector<Weighted> colors, std::size_t boxes)
{
    std::vector<std::vector<Weighted>> result{std::move(colors)};
    while (result.size() < boxes) {
        std::size_t best = result.size();
        int best_range = 0, best_channel = 0;
        for (std::size_t i = 0; i < result.size(); ++i) {
            // A one-color box cannot be split. Colors here are distinct, so a larger box has a
            // range of at least 1 in some channel and remains a candidate.
            if (result[i].size() < 2)
                continue;
            for (int k = 0; k < 3; ++k) {
                auto [lo, hi] =
                    std::minmax_element(result[i].begin(), result[i].end(), [k](const Weighted& a, const Weighted& b) {
                        return channel(a.color, k) < channel(b.color, k);
                    });
                const int range = channel(hi->color, k) - channel(lo->color, k);
                if (range > best_range) {
                    best = i;
                    best_range = range;
                    best_channel = k;
                }
            }
        }
        // Nothing left to split: the colors are fewer than the boxes and each keeps its exact
        // value, or the input was empty and one empty box is returned.
        if (best == result.size())
            break;
        auto& box = result[best];
        const int k = best_channel;
        // The key settles equal channel values, so the result does not depend on how earlier
        // splits ordered the box.
        std::stable_sort(box.begin(), box.end(), [k](const Weighted& a, const Weighted& b) {
            return std::make_tuple(channel(a.color, k), key(a.color)) <
                   std::make_tuple(channel(b.color, k), key(b.color));
        });
        std::uint64_t total = 0;
        for (const auto& w : box)
            total += w.count;
        std::uint64_t running = 0;
        std::size_t cut = 1;
        // Stops once the lower part holds half the pixels. Counts 5, 1, 1 cut after the first
        // color; counts 1, 1, 6 run on to 3 and the clamp below pulls that back to 2, so the upper
        // part is not empty.
        for (; cut < box.size(); ++cut) {
            running += box[cut - 1].count;
            if (2 * running >= total)
                break;
        }
        cut = std::clamp<std::size_t>(cut, 1, box.size() - 1);
        std::vector<Weighted> upper(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
        box.resize(cut);
        // This may reallocate `result` and invalidate `box`, so it has to stay the last step of
        // the split.
        result.push_back(std::move(upper));
    }
    return result;
}

// Weighted mean, rounded by adding n / 2: values 10 and 13 with one pixel each give (23 + 1) / 2 =
// 12. The box must not be empty, or this divides by zero.
Rgb box_average(const std::vector<Weighted>& box)
{
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
    for (const auto& w : box) {
        n += w.count;
        r += std::uint64_t{w.color.r} * w.count;
        g += std::uint64_t{w.color.g} * w.count;
        b += std::uint64_t{w.color.b} * w.count;
    }
    Rgb c{static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n)};
    if (c == transparent)
        c = {1, 1, 1};  // an average of near-blacks stays opaque
    return c;
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first, as BMP stores numbers: 2835 is 0x0B13 and goes out as 13 0B 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Palette quantize(const Canvas& canvas, int entries)
{
    std::map<std::uint32_t, Weighted> distinct;
    for (Rgb p : canvas.pixels()) {
        if (p == transparent)
            continue;
        auto [it, fresh] = distinct.try_emplace(key(p), Weighted{p, 0});
        ++it->second.count;
    }
    std::vector<Weighted> colors;
    for (const auto& [k, w] : distinct)
        colors.push_back(w);

    Palette palette;
    palette.colors.assign(static_cast<std::size_t>(entries), transparent);
    std::map<std::uint32_t, std::uint8_t> index_of;
    // Entry 0 is reserved, which leaves 15 boxes of 16 entries or 255 of 256. Indices are single
    // bytes, so `entries` must not exceed 256.
    const auto boxes = median_cut(std::move(colors), static_cast<std::size_t>(entries - 1));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].empty())
            continue;
        palette.colors[i + 1] = box_average(boxes[i]);
        for (const auto& w : boxes[i])
            index_of[key(w.color)] = static_cast<std::uint8_t>(i + 1);
    }
    palette.indices.reserve(canvas.pixels().size());
    for (Rgb p : canvas.pixels())
        palette.indices.push_back(p == transparent ? 0 : index_of.at(key(p)));
    return palette;
}

std::vector<std::uint8_t> encode_bmp(const Canvas& canvas, int bits_per_pixel)
{
    if (bits_per_pixel != 4 && bits_per_pixel != 8 && bits_per_pixel != 24) {
        throw std::invalid_argument("unsupported depth");
    }
    const int w = canvas.width(), h = canvas.height();
    const int entries = bits_per_pixel == 24 ? 0 : 1 << bits_per_pixel;
    // Rounds the row up to whole 32-bit words: 27 pixels at 4 bits are 108 bits, so (108 + 31) /
    // 32 = 4 words, or 16 bytes.
    const int stride = ((w * bits_per_pixel + 31) / 32) * 4;
    const auto image_bytes = static_cast<std::uint32_t>(stride * h);
    const auto pixel_offset = static_cast<std::uint32_t>(file_header_bytes + info_header_bytes + 4 * entries);

    std::vector<std::uint8_t> out;
    out.reserve(pixel_offset + image_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, pixel_offset + image_bytes);
    put32(out, 0);  // reserved
    put32(out, pixel_offset);

    put32(out, info_header_bytes);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(h));  // positive: bottom-up
    put16(out, 1);                              // planes
    put16(out, static_cast<std::uint16_t>(bits_per_pixel));
    put32(out, 0);  // BI_RGB
    put32(out, image_bytes);
    put32(out, static_cast<std::uint32_t>(pixels_per_metre));
    put32(out, static_cast<std::uint32_t>(pixels_per_metre));
    put32(out, static_cast<std::uint32_t>(entries));  // colors used
    put32(out, 0);                                    // all colors important

    Palette palette;
    if (entries > 0) {
        palette = quantize(canvas, entries);
        for (Rgb c : palette.colors) {
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(0);
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        // Starting from zeros supplies the padding bytes and lets the 4-bit case below OR two
        // pixels into one byte.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (bits_per_pixel == 24) {
                const Rgb c = canvas.at(x, y);
                row[static_cast<std::size_t>(3 * x)] = c.b;
                row[static_cast<std::size_t>(3 * x + 1)] = c.g;
                row[static_cast<std::size_t>(3 * x + 2)] = c.r;
            } else if (bits_per_pixel == 8) {
                row[static_cast<std::size_t>(x)] = palette.indices[at];
            } else {
                const int shift = (x % 2 == 0) ? 4 : 0;  // first pixel in the high nibble
                row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(palette.indices[at] << shift);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace artgen
