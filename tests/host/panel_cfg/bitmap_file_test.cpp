// Background bitmaps as the check finds and measures them: BMP headers of
// every family and pixel format, files cut short or of another kind, and
// names matched beside panel.cfg in any letter case.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/panel_cfg/bitmap_file.h"
#include "tests/host/panel_cfg/bmp_files.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::RowName;

using vindrel::test::bmp;
using vindrel::test::BmpShape;
using vindrel::test::write_file;

std::optional<Extent> extent_of(const std::vector<unsigned char>& file, std::string& error)
{
    return bmp_extent(file, file.size(), error);
}

struct GoodBmp {
    const char* name;
    BmpShape shape;
    Extent extent;
};

void PrintTo(const GoodBmp& c, std::ostream* out)
{
    *out << c.name;
}

const GoodBmp good_bmps[] = {
    {"24 bits", {.width = 200, .height = 64}, {200, 64}},
    {"4 bits with a palette", {.width = 7, .height = 5, .depth = 4}, {7, 5}},
    {"1 bit", {.width = 33, .height = 2, .depth = 1}, {33, 2}},
    {"8 bits", {.width = 3, .height = 3, .depth = 8}, {3, 3}},
    {"16 bits", {.width = 5, .height = 2, .depth = 16}, {5, 2}},
    {"32 bits with bit fields", {.width = 5, .height = 2, .depth = 32, .compression = 3}, {5, 2}},
    {"rows from the top", {.width = 6, .height = -4}, {6, 4}},
    {"version 5 header", {.width = 8, .height = 8, .header_bytes = 124}, {8, 8}},
    {"OS/2 core header", {.width = 9, .height = 4, .depth = 8, .header_bytes = 12}, {9, 4}},
    // Compressed pixels have no fixed size: only the headers are judged.
    {"run-length 8 bits",
     {.width = 64, .height = 64, .depth = 8, .compression = 1, .pixel_bytes_short = 4096},
     {64, 64}},
};

class BmpGood : public ::testing::TestWithParam<GoodBmp> {};

TEST_P(BmpGood, MeasuresItsPixels)
{
    std::string error;
    const auto extent = extent_of(bmp(GetParam().shape), error);
    ASSERT_TRUE(extent) << error;
    EXPECT_EQ(*extent, GetParam().extent);
}

INSTANTIATE_TEST_SUITE_P(bitmap_file, BmpGood, ::testing::ValuesIn(good_bmps), RowName());

struct BadBmp {
    const char* name;
    std::vector<unsigned char> file;
    const char* error;
};

void PrintTo(const BadBmp& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<unsigned char> cut(std::vector<unsigned char> file, std::size_t size)
{
    file.resize(size);
    return file;
}

const BadBmp bad_bmps[] = {
    {"text", {'n', 'o', 't', 'e', 's'}, "it does not start with \"BM\""},
    {"empty", {}, "it does not start with \"BM\""},
    {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "it does not start with \"BM\""},
    {"cut in the file header", cut(bmp({}), 10), "it ends inside its headers"},
    {"cut in the information header", cut(bmp({}), 40), "it ends inside its headers"},
    {"unknown header size", bmp({.header_bytes = 64}), "its information header has an unknown size, 64 bytes"},
    {"no width", bmp({.width = 0}), "its size, 0 by 3 pixels, is not a picture's"},
    {"no height", bmp({.height = 0}), "its size, 4 by 0 pixels, is not a picture's"},
    {"negative width", bmp({.width = -4}), "its size, -4 by 3 pixels, is not a picture's"},
    {"huge", bmp({.width = 40000, .height = 1, .depth = 1}), "its size, 40000 by 1 pixels, is not a picture's"},
    {"two planes", bmp({.planes = 2}), "it has 2 planes of 24 bits a pixel, not one plane of 1, 4, 8, 16, 24 or 32"},
    {"7 bits", bmp({.depth = 7}), "it has 1 planes of 7 bits a pixel, not one plane of 1, 4, 8, 16, 24 or 32"},
    {"pixels cut short", bmp({.width = 10, .height = 10, .pixel_bytes_short = 1}),
     "it is cut short: 319 bytes of pixels where 10 by 10 at 24 bits need 320"},
    {"run-length at 24 bits", bmp({.compression = 1}), "its compression, 1, is not one a BMP of 24 bits may have"},
    {"unknown compression", bmp({.compression = 9}), "its compression, 9, is not one a BMP of 24 bits may have"},
};

class BmpBad : public ::testing::TestWithParam<BadBmp> {};

TEST_P(BmpBad, SaysWhatIsWrong)
{
    std::string error;
    EXPECT_FALSE(extent_of(GetParam().file, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(bitmap_file, BmpBad, ::testing::ValuesIn(bad_bmps), RowName());

TEST(BmpFile, ReadsOnlyTheHeadersButCountsThePixels)
{
    const vindrel::test::ScratchFolder scratch("bitmap_file_read");
    const std::filesystem::path& folder = scratch.path();
    const auto write = [&](const char* name, const std::vector<unsigned char>& bytes) {
        return write_file(folder / name, bytes);
    };
    std::string error;
    const auto whole = bmp_file_extent(write("whole.bmp", bmp({.width = 300, .height = 200})), error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(*whole, (Extent{300, 200}));
    EXPECT_FALSE(bmp_file_extent(write("short.bmp", cut(bmp({.width = 300, .height = 200}), 1000)), error));
    EXPECT_EQ(error, "it is cut short: 946 bytes of pixels where 300 by 200 at 24 bits need 180000");

    // The committed fixture, as the check will see it.
    const auto fixture = bmp_file_extent(std::filesystem::path(VINDREL_FIXTURES) / "two_windows/panel.bmp", error);
    ASSERT_TRUE(fixture) << error;
    EXPECT_EQ(*fixture, (Extent{200, 64}));
}

// Names are panel.cfg's bytes, in Windows-1252 (\xFC is ü); the files on
// disk are named as this system names them, in UTF-8.
TEST(FindBeside, MatchesEachPartInAnyLetterCase)
{
    const vindrel::test::ScratchFolder scratch("find_beside");
    const std::filesystem::path& folder = scratch.path();
    std::filesystem::create_directories(folder / "Bitmaps");
    std::filesystem::create_directories(folder / "Flüge");
    std::ofstream(folder / "Panel.BMP") << "x";
    std::ofstream(folder / "Bitmaps/Radio.bmp") << "x";
    std::ofstream(folder / "Flüge/Zürich.bmp") << "x";
    const std::pair<const char*, const char*> rows[] = {
        {"Panel.BMP", "Panel.BMP"},
        {"panel.bmp", "Panel.BMP"},
        {"PANEL.bmp", "Panel.BMP"},
        {"bitmaps\\radio.bmp", "Bitmaps/Radio.bmp"},
        {"Bitmaps/RADIO.BMP", "Bitmaps/Radio.bmp"},
        {".\\panel.bmp", "Panel.BMP"},
        {"Fl\xFCge\\Z\xFCrich.bmp", "Flüge/Zürich.bmp"},
        {"FL\xFCGE\\z\xFCRICH.BMP", "Flüge/Zürich.bmp"},  // the ASCII letters in another case
        {"Fl\xC3\xBCge/Z\xC3\xBCrich.bmp", nullptr},      // UTF-8 reads as "FlÃ¼ge" in Windows-1252
        {"panel.bmp.bmp", nullptr},
        {"missing.bmp", nullptr},
        {"Bitmaps", nullptr},  // a folder is no bitmap
        {"", nullptr},
    };
    for (const auto& [name, found] : rows) {
        const auto path = find_beside(folder, name);
        if (found == nullptr) {
            EXPECT_FALSE(path) << name << " found as " << path->string();
        } else {
            ASSERT_TRUE(path) << name;
            EXPECT_TRUE(std::filesystem::equivalent(*path, folder / found)) << name << " found as " << path->string();
        }
    }
}

}  // namespace
}  // namespace vindrel::host::panel_cfg
