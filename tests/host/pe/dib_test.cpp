// The DIB decoder on hand-made bitmaps whose pixels are known, on malformed
// input, and on every committed bitmap against the generator's own pixels.
#include <cstring>

#include <gtest/gtest.h>

#include "bmp.h"
#include "catalogue.h"
#include "host/pe/dib.h"
#include "pictures.h"

namespace art_test {
namespace {

using vindrel::host::DibPixel;

// Appends the low byte first, as bitmap files store their numbers: 24 becomes 18 00 in hex.
void put16(std::vector<std::uint8_t>& d, std::uint16_t v)
{
    d.push_back(static_cast<std::uint8_t>(v & 0xFF));
    d.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends four bytes, lowest first, so 40 becomes 28 00 00 00 in hex. The order is set by the
// shifts, not by the byte order of the machine running the test.
void put32(std::vector<std::uint8_t>& d, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// What make_dib needs to lay out one bitmap. The cases fill it by position, so a new field belongs
// at the end with a default, or the existing rows change meaning.
struct DibLayout {
    std::int32_t width, height;  // negative height: rows stored top-down
    std::uint16_t bits;
    std::vector<DibPixel> palette;   // written blue, green, red, 0; its size goes into biClrUsed
    std::vector<std::uint8_t> rows;  // stored rows, padding included
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    // Sets the size field and can lengthen the header, but never shortens it: with 12, the field
    // says 12 and 40 bytes are still written.
    std::uint32_t header_bytes = 40;
};

// Writes header, palette and rows back to back without checking that they agree, which is what
// lets bad_cases() describe impossible bitmaps. A 3x1 8-bit image with three colors takes 40 + 3 *
// 4 + 4 = 56 bytes.
std::vector<std::uint8_t> make_dib(const DibLayout& s)
{
    std::vector<std::uint8_t> d;
    put32(d, s.header_bytes);
    put32(d, static_cast<std::uint32_t>(s.width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF and
    // still reads back as negative.
    put32(d, static_cast<std::uint32_t>(s.height));
    put16(d, s.planes);
    put16(d, s.bits);
    put32(d, s.compression);
    put32(d, static_cast<std::uint32_t>(s.rows.size()));
    put32(d, 2835);
    put32(d, 2835);
    put32(d, static_cast<std::uint32_t>(s.palette.size()));
    put32(d, 0);
    // A 108-byte header gains 68 zero bytes here, which pushes the pixels back. The max keeps a
    // smaller header_bytes from cutting off fields already written.
    d.resize(std::max<std::size_t>(d.size(), s.header_bytes), 0);
    for (DibPixel p : s.palette) {
        d.push_back(p.b);
        d.push_back(p.g);
        d.push_back(p.r);
        d.push_back(0);
    }
    d.insert(d.end(), s.rows.begin(), s.rows.end());
    return d;
}

constexpr DibPixel red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, grey{128, 128, 128};

// One bitmap and the pixels it must give. The expected order is top row first whichever way the
// rows are stored, so the two rgb24 cases share their bytes but not their pixels.
struct GoodCase {
    const char* name;
    DibLayout layout;
    std::vector<DibPixel> expected;  // top row first
};

// Expected pixels worked out by hand from the stored rows: bottom-up files
// store the lowest row first; 4-bit rows hold the left pixel in the high nibble.
const GoodCase good_cases[] = {
    {"rgb24_bottom_up",
     {2,
      2,
      24,
      {},
      {0, 0, 255, 0, 255, 0, 0, 0,        // stored first = bottom row: red, green, 2 padding bytes
       255, 0, 0, 255, 255, 255, 0, 0}},  // top row: blue, white
     {blue, white, red, green}},
    {"rgb24_top_down",
     {2, -2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}},
     {red, green, blue, white}},
    {"pal8_padded_row", {3, 1, 8, {red, green, blue}, {2, 0, 1, 0xEE}}, {blue, red, green}},
    {"pal4_nibbles",
     {3,
      2,
      4,
      {grey, red, green, blue},
      {0x12, 0x30, 0, 0,    // bottom: red, green, blue
       0x33, 0x00, 0, 0}},  // top: blue, blue, grey
     {blue, blue, grey, red, green, blue}},
    {"longer_header_is_skipped", {1, 1, 24, {}, {0, 255, 0, 0}, 1, 0, 108}, {green}},
};

TEST(DibDecoder, DecodesHandMadeBitmaps)
{
    for (const GoodCase& c : good_cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto img = vindrel::host::decode_dib(make_dib(c.layout), error);
        // Stops the whole test at the first failed decode, because the checks below dereference
        // img.
        ASSERT_TRUE(img.has_value()) << error;
        EXPECT_EQ(img->width, c.layout.width);
        // The sign of the stored height only gives the row order; the decoded image reports 2 for
        // a stored -2.
        EXPECT_EQ(img->height, std::abs(c.layout.height));
        EXPECT_EQ(img->bits_per_pixel, c.layout.bits);
        // Comparing the vectors also compares their lengths, so padding decoded as an extra pixel
        // fails. In pal8_padded_row the padding byte 0xEE would also be an index far past the
        // three colors.
        EXPECT_TRUE(img->pixels == c.expected);
    }
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* why;
};

// Works on its own copy. The drop must not exceed the size, since the unsigned subtraction would
// wrap round to a huge length.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> d, std::size_t drop)
{
    d.resize(d.size() - drop);
    return d;
}

std::vector<BadCase> bad_cases()
{
    // The starting point for the other layouts, each of which changes one field of it. Its 56
    // bytes are 40 of header, 12 of palette and one padded row of 4.
    const DibLayout ok8{3, 1, 8, {red, green, blue}, {2, 0, 1, 0}};
    DibLayout planes = ok8;
    planes.planes = 2;
    DibLayout rle = ok8;
    rle.compression = 1;
    DibLayout depth16 = ok8;
    depth16.bits = 16;
    DibLayout core = ok8;
    core.header_bytes = 12;
    DibLayout zero_width = ok8;
    zero_width.width = 0;
    DibLayout index = ok8;
    // Three palette entries allow indices 0 to 2, so the first pixel is just one past the end.
    index.rows = {3, 0, 1, 0};
    // The cuts are counted from the 56 bytes of ok8. Dropping 30 leaves 26, inside the header;
    // dropping 6 leaves 50, so the last palette entry has two of its four bytes; dropping 1
    // removes just a padding byte, and the row must still count as incomplete.
    return {
        {"empty", {}, "no header at all"},
        {"header_cut", truncated(make_dib(ok8), 30), "header shorter than 40 bytes"},
        {"core_header", make_dib(core), "12-byte OS/2 header is not the format"},
        {"two_planes", make_dib(planes), "a DIB has one plane"},
        {"rle8", make_dib(rle), "run-length compression is not decoded"},
        {"sixteen_bits", make_dib(depth16), "16-bit pixels are not a depth the module uses"},
        {"zero_width", make_dib(zero_width), "no pixels"},
        {"rows_cut", truncated(make_dib(ok8), 1), "last row incomplete"},
        {"palette_cut", truncated(make_dib(ok8), 6), "palette incomplete"},
        {"index_past_palette", make_dib(index), "index 3 with a 3-entry palette"},
    };
}

TEST(DibDecoder, RejectsMalformedBitmaps)
{
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        std::string error;
        EXPECT_FALSE(vindrel::host::decode_dib(c.data, error).has_value());
        // A refusal must also say why; an empty optional alone is not enough.
        EXPECT_FALSE(error.empty());
    }
}

TEST(DibDecoder, BmpFileNeedsItsFileHeader)
{
    // One red pixel stored as blue, green, red, then one padding byte to fill the row to four: 44
    // bytes with the header.
    auto dib = make_dib({1, 1, 24, {}, {0, 0, 255, 0}});
    std::vector<std::uint8_t> file = {'B', 'M'};
    put32(file, static_cast<std::uint32_t>(14 + dib.size()));
    put32(file, 0);
    // There is no palette in a 24-bit bitmap, so the pixels follow the two headers directly, at
    // byte 54 of 58.
    put32(file, 14 + 40);  // where the pixels start
    file.insert(file.end(), dib.begin(), dib.end());
    std::string error;
    const auto img = vindrel::host::decode_bmp_file(file, error);
    ASSERT_TRUE(img.has_value()) << error;
    EXPECT_EQ(img->at(0, 0), red);
    // Changes one byte of a file that has just decoded, so the signature alone decides the result.
    file[0] = 'X';
    EXPECT_FALSE(vindrel::host::decode_bmp_file(file, error).has_value());
    // The bare DIB starts with its header size, 40, where a file has the letter B.
    EXPECT_FALSE(vindrel::host::decode_bmp_file(dib, error).has_value()) << "a bare DIB is not a file";
}

// The generator's pixels, after the same palette reduction it writes with,
// must come back out of the committed files through the decoder.
TEST(DibDecoder, CommittedBitmapsDecodeToTheGeneratorsPixels)
{
    for (const artgen::Picture& p : artgen::pictures()) {
        SCOPED_TRACE(bitmap_name(p.id));
        const artgen::Canvas canvas = p.draw();
        const vindrel::host::DibImage img = load_bitmap(p.id);
        // Sizes are checked first, because equal pixel vectors alone would not tell a 2x3 picture
        // from a 3x2 one.
        ASSERT_EQ(img.width, canvas.width());
        ASSERT_EQ(img.height, canvas.height());
        std::vector<DibPixel> expected;
        if (p.bits_per_pixel == 24) {
            for (artgen::Rgb c : canvas.pixels())
                expected.push_back({c.r, c.g, c.b});
        } else {
            // The depth sets the number of colors: 16 for 4 bits, 256 for 8. The expected pixels
            // are looked up through this palette because reduction may change the canvas's colors.
            const artgen::Palette pal = artgen::quantize(canvas, 1 << p.bits_per_pixel);
            for (std::uint8_t i : pal.indices)
                expected.push_back({pal.colors[i].r, pal.colors[i].g, pal.colors[i].b});
        }
        EXPECT_TRUE(img.pixels == expected);
    }
}

}  // namespace
}  // namespace art_test
