// Checks the committed artwork: that the generator reproduces it, and that it
// matches the catalogue in size, depth, transparency and shared pictures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue.h"

namespace art_test {
namespace {

namespace fs = std::filesystem;
using vindrel::host::DibImage;
using vindrel::host::DibPixel;

// Matched exactly: a pixel of 1, 0, 0 already counts as not black.
constexpr DibPixel black{0, 0, 0};
// The two headers take 54 bytes together; the palette, if there is one, follows them directly.
constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t info_header_bytes = 40;

// The cap of 140 on green lies below the 150 that yellow() needs, so no pixel counts as both red
// light and yellow.
bool red_light(DibPixel p)
{
    return p.r >= 200 && p.g <= 140 && p.b <= 120;
}
// Green must lead both other channels by 60. Yellow lettering cannot pass: with red at 200 or more
// and green at most 255, the lead is at most 55.
bool green_light(DibPixel p)
{
    return p.g >= 180 && p.g - p.r >= 60 && p.g - p.b >= 60;
}
bool yellow(DibPixel p)
{
    return p.r >= 200 && p.g >= 150 && p.b <= 100;
}

// True for exactly the four outermost pixels, not for whole edges.
bool is_corner(const DibImage& img, int x, int y)
{
    return (x == 0 || x == img.width - 1) && (y == 0 || y == img.height - 1);
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
int count_if_pixel(const DibImage& img, bool (*pred)(DibPixel))
{
    return static_cast<int>(std::count_if(img.pixels.begin(), img.pixels.end(), pred));
}

// Reads four bytes, lowest first, whatever the byte order of the machine: 36 04 00 00 in hex gives
// 0x436, or 1078. The index is not checked, so callers test the file size first.
std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

std::uint16_t u16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// Test names may hold only letters, digits and underscores, so the ".bmp" is cut off: "0x100.bmp"
// becomes "0x100". The length of 5 relies on ids of three hex digits.
std::string entry_name(const testing::TestParamInfo<Entry>& info)
{
    return bitmap_name(info.param.id).substr(0, 5);
}

// ------------------------------------------------------------ the generator

TEST(ArtGenerator, ReproducesTheCommittedFilesByteForByte)
{
    // The process id keeps test runs going on at the same time out of each other's folder;
    // anything left there under the same id is removed first.
    const fs::path out = fs::temp_directory_path() / ("vindrel-artgen-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
    // Each path is quoted so that a space in it does not split the argument.
    const std::string command = std::string("\"") + VINDREL_ARTGEN + "\" \"" + (out / "bitmaps").string() + "\" \"" +
                                (out / "bitmaps.rc").string() + "\"";
    // Stops here on failure, because listing a folder that the generator never made would throw.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> generated;
    for (const auto& f : fs::directory_iterator(out / "bitmaps"))
        generated.insert(f.path().filename().string());
    std::set<std::string> committed;
    for (const auto& f : fs::directory_iterator(resources_dir() / "bitmaps"))
        committed.insert(f.path().filename().string());
    // Comparing the names as sets catches a file that exists on one side only; the loop below
    // visits only the committed names.
    EXPECT_EQ(generated, committed);
    for (const auto& name : committed) {
        SCOPED_TRACE(name);
        // Compared inside EXPECT_TRUE so that a mismatch prints the hint and not the contents of
        // two whole files.
        EXPECT_TRUE(read_file(out / "bitmaps" / name) == read_file(resources_dir() / "bitmaps" / name))
            << "regenerate with: vindrel-artgen resources/bitmaps resources/bitmaps.rc";
    }
    EXPECT_TRUE(read_file(out / "bitmaps.rc") == read_file(resources_dir() / "bitmaps.rc"));
    // Reached even when an expectation above has failed, but not after the ASSERT, which leaves
    // the folder in place.
    fs::remove_all(out);
}

// ------------------------------------------------------------ the catalogue as a whole

TEST(ArtCatalogue, CountsMatchTheStack)
{
    std::map<int, int> by_depth;
    int all_black = 0;
    std::set<std::uint16_t> ids;
    for (const Entry& e : catalogue()) {
        ++by_depth[e.depth];
        // The comparison adds 1 when it is true and 0 when it is not.
        all_black += e.kind == Kind::all_black;
        ids.insert(e.id);
    }
    // As many distinct ids as rows means that no id is used twice.
    EXPECT_EQ(ids.size(), 107u);
    EXPECT_EQ(catalogue().size(), 107u);
    EXPECT_EQ(by_depth[8], 90);
    EXPECT_EQ(by_depth[4], 8);
    // The three depth counts add up to 90 + 8 + 9 = 107, so no row can have any other depth.
    EXPECT_EQ(by_depth[24], 9);
    EXPECT_EQ(all_black, 13);
}

TEST(ArtCatalogue, CommittedFolderHoldsExactlyTheCatalogue)
{
    // Set equality works both ways: a stray file in the folder fails the test just as a missing
    // bitmap does.
    std::set<std::string> expected, found;
    for (const Entry& e : catalogue())
        expected.insert(bitmap_name(e.id));
    for (const auto& f : fs::directory_iterator(resources_dir() / "bitmaps"))
        found.insert(f.path().filename().string());
    EXPECT_EQ(found, expected);
}

TEST(ArtCatalogue, ResourceScriptNamesEveryBitmapOnceInEnglishUs)
{
    std::ifstream in(resources_dir() / "bitmaps.rc");
    ASSERT_TRUE(in);
    std::map<unsigned, std::string> listed;
    bool language_seen = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with("//"))
            continue;
        if (line == "LANGUAGE 0x09, 0x01") {
            // A LANGUAGE statement applies to the resources after it, so one that came later would
            // leave earlier bitmaps in another language.
            EXPECT_TRUE(listed.empty()) << "LANGUAGE must precede the bitmaps";
            language_seen = true;
            continue;
        }
        unsigned id = 0;
        char path[64] = {};
        // The width of 63 leaves room in the buffer for the terminating null. A result of 2 means
        // that both the id and the path were read; any other kind of line stops the test.
        ASSERT_EQ(std::sscanf(line.c_str(), "0x%x BITMAP \"%63[^\"]\"", &id, path), 2) << line;
        // emplace refuses a key that is already present, which is how a repeated id shows up.
        EXPECT_TRUE(listed.emplace(id, path).second) << "listed twice: " << line;
    }
    EXPECT_TRUE(language_seen);
    // With equal sizes, finding each catalogue id below also proves that the script lists nothing
    // else.
    ASSERT_EQ(listed.size(), catalogue().size());
    for (const Entry& e : catalogue()) {
        SCOPED_TRACE(bitmap_name(e.id));
        // Must come before listed[e.id], which would insert an empty path for an id that is not
        // there.
        ASSERT_TRUE(listed.contains(e.id));
        EXPECT_EQ(listed[e.id], "bitmaps/" + bitmap_name(e.id));
        EXPECT_TRUE(fs::exists(resources_dir() / listed[e.id]));
    }
}

// ------------------------------------------------------------ each bitmap

class ArtBitmap : public testing::TestWithParam<Entry> {};

TEST_P(ArtBitmap, HeaderIsPlainUncompressedDib)
{
    const Entry& e = GetParam();
    const auto file = read_file(resources_dir() / "bitmaps" / bitmap_name(e.id));
    // The reads below do not check bounds. The furthest, at offset 46, ends at byte 49, inside the
    // 54 bytes required here.
    ASSERT_GE(file.size(), file_header_bytes + info_header_bytes);
    // One palette entry for each value a pixel can take: 16 at 4 bits, 256 at 8 bits, and no
    // palette at 24 bits.
    const std::uint32_t entries = e.depth == 24 ? 0 : 1u << e.depth;
    // Rows are padded to a multiple of four bytes. A width of 35 at 8 bits is 280 bits; (280 + 31)
    // / 32 gives 9 words, so 36 bytes.
    const std::uint32_t stride = ((static_cast<std::uint32_t>(e.width) * e.depth + 31) / 32) * 4;
    // Palette entries take four bytes each, so pixels start at 54 + 64 = 118 for 4 bits, at 54 +
    // 1024 = 1078 for 8 bits and at 54 for 24 bits.
    const std::uint32_t offset = file_header_bytes + info_header_bytes + 4 * entries;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());
    EXPECT_EQ(u32(file, 10), offset);
    EXPECT_EQ(u32(file, 14), info_header_bytes);
    EXPECT_EQ(static_cast<std::int32_t>(u32(file, 18)), e.width);
    // A negative height would mean rows stored from the top down, so comparing as a signed number
    // checks the row order too.
    EXPECT_EQ(static_cast<std::int32_t>(u32(file, 22)), e.height) << "rows must be stored bottom-up";
    EXPECT_EQ(u16(file, 26), 1) << "planes";
    EXPECT_EQ(u16(file, 28), e.depth);
    EXPECT_EQ(u32(file, 30), 0u) << "compression";
    EXPECT_EQ(u32(file, 46), entries) << "palette entries";
    // Nothing may follow the pixels. Bitmap 0x110, 35 by 22 at 8 bits, must be 1078 + 36 * 22 =
    // 1870 bytes long.
    EXPECT_EQ(file.size(), offset + stride * static_cast<std::uint32_t>(e.height));
}

TEST_P(ArtBitmap, PixelsFollowTheirKind)
{
    const Entry& e = GetParam();
    const DibImage img = load_bitmap(e.id);
    // A bitmap that fails to decode comes back as a default image, so the size is settled before
    // any pixel is addressed by position.
    ASSERT_EQ(img.width, e.width);
    ASSERT_EQ(img.height, e.height);
    ASSERT_EQ(img.bits_per_pixel, e.depth);

    int stray_black = 0;  // black where the kind leaves none
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const bool b = img.at(x, y) == black;
            switch (e.kind) {
            case Kind::background:
            case Kind::button_grey:
            case Kind::button_red:
            case Kind::button_green:
                // Black is tolerated in the corners but not required there.
                stray_black += b && !is_corner(img, x, y);
                break;
            case Kind::unlit_glass:
            case Kind::segment_sign:
                // These kinds get no exception for corners: a single black pixel anywhere fails.
                stray_black += b;
                break;
            case Kind::navcom_cover: {
                // Checked in both directions: columns 114 to 118 must be black in every row, and
                // no other column may hold any black.
                const bool gap = x >= 114 && x <= 118;
                EXPECT_EQ(b, gap) << "at " << x << ", " << y;
                break;
            }
            default:
                break;
            }
        }
    }
    // Stays 0 for the kinds that do not count black above, so this holds for them without a check
    // of its own.
    EXPECT_EQ(stray_black, 0);

    const int red = count_if_pixel(img, red_light);
    const int green = count_if_pixel(img, green_light);
    const DibPixel centre = img.at(img.width / 2, img.height / 2);
    switch (e.kind) {
    case Kind::button_grey:
        EXPECT_EQ(red + green, 0) << "an unlit picture shows light";
        break;
    case Kind::button_red:
        // A few lit pixels are enough, since some of these pictures are as small as 7 by 10 or 8
        // by 6.
        EXPECT_GE(red, 3);
        EXPECT_EQ(green, 0);
        break;
    case Kind::button_green:
        EXPECT_GE(green, 3);
        EXPECT_EQ(red, 0);
        break;
    case Kind::all_black:
        EXPECT_EQ(count_if_pixel(img, [](DibPixel p) { return p == black; }), img.width * img.height);
        break;
    case Kind::display_legend: {
        const int ink = count_if_pixel(img, yellow);
        const int ground = count_if_pixel(img, [](DibPixel p) { return p == black; });
        EXPECT_GE(ink, 10);
        // No pixel is both yellow and black, so the two counts reach the full area only when there
        // is no third color.
        EXPECT_EQ(ink + ground, img.width * img.height) << "only yellow letters on black";
        break;
    }
    case Kind::unlit_glass:
    case Kind::navcom_cover: {
        long sum = 0;
        for (DibPixel p : img.pixels)
            sum += p.r + p.g + p.b;
        // Averages over pixels and channels alike: a picture filled with 30, 40, 50 has a mean of
        // 40. The division rounds down, so passing the lower limit takes a true mean of at least
        // 13. For a navcom_cover the black gap is included, 5 of its 234 columns.
        const long mean = sum / (3L * img.width * img.height);
        EXPECT_GT(mean, 12) << "glass too close to black";
        EXPECT_LT(mean, 90) << "glass too bright to read as a dark display";
        EXPECT_EQ(red + green + count_if_pixel(img, yellow), 0);
        break;
    }
    case Kind::dark_lamp:
    case Kind::lit_lamp:
        for (auto [x, y] :
             {std::pair{0, 0}, {img.width - 1, 0}, {0, img.height - 1}, {img.width - 1, img.height - 1}}) {
            EXPECT_EQ(img.at(x, y), black) << "lamp corner " << x << ", " << y;
        }
        EXPECT_NE(centre, black);
        // Works for both kinds: the centre of a lit lamp must be green, and that of a dark lamp
        // must not be.
        EXPECT_EQ(green_light(centre), e.kind == Kind::lit_lamp);
        break;
    case Kind::segment_sign:
        EXPECT_GE(red, 10);
        break;
    // The scan for stray black above is the whole check for a face.
    case Kind::background:
        break;
    }
}

// Makes one instance of each ArtBitmap test for each catalogue row. Test names come from the ids,
// so these must be unique.
INSTANTIATE_TEST_SUITE_P(Catalogue, ArtBitmap, testing::ValuesIn(catalogue()), entry_name);

// ------------------------------------------------------------ relations between bitmaps

struct SameGroup {
    // Shown in the trace when a comparison in the group fails.
    const char* name;
    // The first id is the reference for the others, so the list must not be empty.
    std::vector<std::uint16_t> ids;
};

// Separate resources that must show the same picture. When one of a group is redrawn, the rest
// have to follow.
const SameGroup same_groups[] = {
    {"blank_annunciator", {0x160, 0x175, 0x205, 0x210, 0x220}},
    {"dark_lamp", {0x345, 0x370, 0x425}},
    {"lit_lamp", {0x346, 0x371}},
    {"navcom_cover", {0x350, 0x365}},
    {"navcom_cover_off", {0x351, 0x366}},
};

// Compares decoded pixels, not file bytes, so a different palette order alone would not fail.
TEST(ArtRelations, RecurringPicturesAreIdentical)
{
    for (const SameGroup& g : same_groups) {
        SCOPED_TRACE(g.name);
        const DibImage first = load_bitmap(g.ids.front());
        for (std::uint16_t id : g.ids) {
            const DibImage other = load_bitmap(id);
            EXPECT_EQ(other.width, first.width) << bitmap_name(id);
            EXPECT_EQ(other.height, first.height) << bitmap_name(id);
            EXPECT_EQ(other.bits_per_pixel, first.bits_per_pixel) << bitmap_name(id);
            EXPECT_TRUE(other.pixels == first.pixels) << bitmap_name(id);
        }
    }
}

// Every icon's two pictures must differ, or its state would not show.
TEST(ArtRelations, IconPicturesDiffer)
{
    const std::uint16_t icons[] = {
        0x105, 0x110, 0x115, 0x120, 0x125, 0x130, 0x135, 0x140,                // audio
        0x155, 0x160, 0x165, 0x170, 0x175, 0x180, 0x185, 0x190, 0x195, 0x200,  // autopilot
        0x205, 0x210, 0x215, 0x220, 0x230, 0x235,                              // ADF
        0x275, 0x280, 0x285, 0x290, 0x295, 0x300, 0x305, 0x310, 0x315, 0x320,  // DME
        0x335, 0x345, 0x350, 0x365, 0x370, 0x375,                              // NAV/COM
        0x385, 0x390, 0x395, 0x400, 0x410,                                     // OAT
        0x430, 0x435, 0x440,                                                   // transponder
    };
    for (std::uint16_t id : icons) {
        SCOPED_TRACE(bitmap_name(id));
        // An element's second picture has the id of its first plus one, so only first ids belong
        // in the list above.
        const DibImage a = load_bitmap(id), b = load_bitmap(static_cast<std::uint16_t>(id + 1));
        // A difference in size is enough: 0x285 is 193 by 35 and 0x286 is 190 by 28.
        EXPECT_FALSE(a.width == b.width && a.height == b.height && a.pixels == b.pixels);
    }
    // The spare VFR picture is a third position of the same button.
    EXPECT_FALSE(load_bitmap(0x442).pixels == load_bitmap(0x440).pixels);
}

// A picture drawn at its element's position must match the face it lies on,
// so the host's first frame shows no seam. Black pixels are not drawn.
struct Placement {
    std::uint16_t background, picture;
    // Where the picture's top left pixel lies on the background, counted from the face's top left.
    int x, y;
};

// A picture may appear more than once: 0x345 and 0x370 each lie at two places on their face.
const Placement placements[] = {
    {0x100, 0x110, 0, 13},   {0x100, 0x105, 35, 13},  {0x100, 0x115, 66, 13},  {0x100, 0x120, 95, 13},
    {0x100, 0x125, 127, 13}, {0x100, 0x130, 157, 13}, {0x100, 0x135, 188, 13}, {0x100, 0x140, 218, 13},
    {0x150, 0x165, 0, 53},   {0x150, 0x180, 40, 53},  {0x150, 0x200, 75, 53},  {0x150, 0x185, 112, 53},
    {0x150, 0x190, 147, 53}, {0x150, 0x195, 182, 53}, {0x150, 0x170, 218, 53}, {0x225, 0x235, 204, 44},
    {0x270, 0x290, 70, 53},  {0x270, 0x275, 64, 57},  {0x270, 0x320, 104, 57}, {0x270, 0x295, 132, 57},
    {0x270, 0x310, 177, 57}, {0x270, 0x280, 215, 54}, {0x270, 0x305, 152, 54}, {0x330, 0x335, 1, 71},
    {0x330, 0x345, 15, 56},  {0x330, 0x345, 135, 56}, {0x360, 0x375, 0, 72},   {0x360, 0x370, 15, 56},
    {0x360, 0x370, 135, 56}, {0x380, 0x395, 1, 10},   {0x380, 0x385, 3, 22},   {0x380, 0x400, 2, 1},
    {0x420, 0x425, 8, 37},   {0x420, 0x440, 184, 57}, {0x420, 0x435, 213, 52},
};

TEST(ArtRelations, RestPicturesMatchTheFaceBeneath)
{
    for (const Placement& p : placements) {
        SCOPED_TRACE(bitmap_name(p.picture) + " on " + bitmap_name(p.background));
        const DibImage face = load_bitmap(p.background), pic = load_bitmap(p.picture);
        // Keeps the reads from the face in range. Touching the edge is allowed: 0x140 is 32 wide
        // and lies at 218, which ends exactly at the face's width of 250.
        ASSERT_LE(p.x + pic.width, face.width);
        ASSERT_LE(p.y + pic.height, face.height);
        int mismatches = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                // Black in the picture is skipped, since the face shows through there; any other
                // pixel must equal the face exactly.
                if (pic.at(x, y) != black && pic.at(x, y) != face.at(p.x + x, p.y + y))
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Lit and second-position pictures keep the face around the button, so only
// the button itself changes when the host swaps pictures.
TEST(ArtRelations, StatePicturesKeepTheirBorder)
{
    const std::uint16_t pairs[] = {0x110, 0x165, 0x235, 0x280, 0x290, 0x305, 0x335, 0x375, 0x435, 0x440};
    for (std::uint16_t id : pairs) {
        SCOPED_TRACE(bitmap_name(id));
        const DibImage a = load_bitmap(id), b = load_bitmap(static_cast<std::uint16_t>(id + 1));
        // The loop uses a's width to index both pictures, so the sizes must agree first.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        for (int x = 0; x < a.width; ++x)
            EXPECT_EQ(a.at(x, a.height - 1), b.at(x, b.height - 1)) << "bottom row, x " << x;
    }
}

}  // namespace
}  // namespace art_test
