// Background bitmaps as the check and the renderer judge them, once for
// both: BMP headers of every family and pixel format, what the host draws of
// them and what it leaves out with the decoder's own reason, files cut short,
// longer than their picture or of another kind, and names matched in any
// letter case inside the panel's folder and nowhere else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

struct GoodBmp {
    const char* name;
    BmpShape shape;
    Extent extent;
    std::string undrawable;  // the clause render and serve give; empty where they draw it
};

void PrintTo(const GoodBmp& c, std::ostream* out)
{
    *out << c.name;
}

const GoodBmp good_bmps[] = {
    {"24 bits", {.width = 200, .height = 64}, {200, 64}, ""},
    {"4 bits with a palette", {.width = 7, .height = 5, .depth = 4}, {7, 5}, ""},
    {"8 bits", {.width = 3, .height = 3, .depth = 8}, {3, 3}, ""},
    {"8 bits with 5 colors", {.width = 3, .height = 3, .depth = 8, .colors_used = 5}, {3, 3}, ""},
    {"rows from the top", {.width = 6, .height = -4}, {6, 4}, ""},
    {"version 5 header", {.width = 8, .height = 8, .header_bytes = 124}, {8, 8}, ""},
    {"1 bit", {.width = 33, .height = 2, .depth = 1}, {33, 2}, "it has 1 bit a pixel; the host draws 4, 8 and 24"},
    {"16 bits", {.width = 5, .height = 2, .depth = 16}, {5, 2}, "it has 16 bits a pixel; the host draws 4, 8 and 24"},
    {"32 bits with bit fields",
     {.width = 5, .height = 2, .depth = 32, .compression = 3},
     {5, 2},
     "it has 32 bits a pixel; the host draws 4, 8 and 24"},
    {"OS/2 core header",
     {.width = 9, .height = 4, .depth = 8, .header_bytes = 12},
     {9, 4},
     "its header is the OS/2 one; the host draws BMPs with a Windows information header"},
    // Compressed pixels have no fixed size: only the headers are judged.
    {"run-length 8 bits",
     {.width = 64, .height = 64, .depth = 8, .compression = 1, .pixel_bytes_short = 4096},
     {64, 64},
     "it is compressed (RLE8); the host draws uncompressed BMPs"},
    {"run-length claiming 32768 by 32768",
     {.width = 32768, .height = 32768, .depth = 8, .compression = 1, .pixel_bytes_short = 32768LL * 32768},
     {32768, 32768},
     "its 32768 by 32768 pixels are more than the 16777216 the host draws"},
    {"a palette of 300 colors",
     {.width = 3, .height = 3, .depth = 8, .colors_used = 300},
     {3, 3},
     "its palette has 300 colors, more than 8 bits a pixel can name"},
};

class BmpGood : public ::testing::TestWithParam<GoodBmp> {};

// The check's judgement and the decoder's are one: what the headers call
// drawable decodes, and what they do not is refused with the same reason.
TEST_P(BmpGood, MeasuresItsPixelsAndSaysWhatTheDecoderDoes)
{
    const std::vector<unsigned char> file = bmp(GetParam().shape);
    std::string error;
    const auto headers = read_bmp_headers(file, file.size(), error);
    ASSERT_TRUE(headers) << error;
    EXPECT_EQ((Extent{headers->width, headers->height}), GetParam().extent);
    EXPECT_EQ(headers->undrawable, GetParam().undrawable);
    const auto image = decode_bmp_file(file, error);
    EXPECT_EQ(image.has_value(), GetParam().undrawable.empty()) << error;
    if (image) {
        EXPECT_EQ(image->width, GetParam().extent.width);
        EXPECT_EQ(image->height, GetParam().extent.height);
    } else {
        EXPECT_EQ(error, GetParam().undrawable);
    }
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
    EXPECT_FALSE(read_bmp_headers(GetParam().file, GetParam().file.size(), error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_FALSE(decode_bmp_file(GetParam().file, error));
    EXPECT_EQ(error, GetParam().error) << "the decoder refuses it in the same words";
}

INSTANTIATE_TEST_SUITE_P(bitmap_file, BmpBad, ::testing::ValuesIn(bad_bmps), RowName());

// 200 by 64 at 24 bits: 54 bytes of headers and 64 rows of 600.
const std::uint64_t picture_bytes = 54 + 64 * 600;

// A file on disk: the bitmap judged, as the check does, and read, as render
// and serve do, only as far as its picture reaches.
struct DiskBmp {
    const char* name;
    std::function<void(const std::filesystem::path& file)> make;
    std::optional<Message> problem;  // what the check says, if anything
    std::string read_error;          // read_bitmap's clause; empty where it decodes
};

void PrintTo(const DiskBmp& c, std::ostream* out)
{
    *out << c.name;
}

const DiskBmp disk_bmps[] = {
    {"the picture alone", [](const auto& file) { write_file(file, bmp({.width = 200, .height = 64})); }, {}, ""},
    {"an editor's padding after it",
     [](const auto& file) {
         write_file(file, bmp({.width = 200, .height = 64}));
         std::filesystem::resize_file(file, picture_bytes + bmp_slack_bytes);
     },
     {},
     ""},
    {"a byte past the padding",
     [](const auto& file) {
         write_file(file, bmp({.width = 200, .height = 64}));
         std::filesystem::resize_file(file, picture_bytes + bmp_slack_bytes + 1);
     },
     Message::background_not_drawn, "it is 103991 bytes, more than the 38454 its picture needs"},
    // A sparse file: were it read whole, the test would take gigabytes.
    {"3 GB behind a small header",
     [](const auto& file) {
         write_file(file, bmp({.width = 200, .height = 64}));
         std::filesystem::resize_file(file, 3ULL << 30);
     },
     Message::background_not_drawn, "it is 3221225472 bytes, more than the 38454 its picture needs"},
    {"a named pipe", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, Message::background_not_bmp,
     "it is a named pipe (FIFO), not a file"},
    {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, Message::background_not_bmp,
     "it is a folder, not a file"},
};

class BmpOnDisk : public ::testing::TestWithParam<DiskBmp> {};

TEST_P(BmpOnDisk, IsJudgedAndReadOnlyAsFarAsItsPicture)
{
    const vindrel::test::ScratchFolder scratch("bitmap_file_disk");
    GetParam().make(scratch / "panel.bmp");
    Window window;
    window.name = "Window00";
    const JudgedBitmap judged = judge_bitmap(scratch.path(), window, "file", {"panel.bmp", 4});
    ASSERT_TRUE(judged.path);
    EXPECT_EQ(judged.problem.has_value(), GetParam().problem.has_value());
    if (judged.problem) {
        EXPECT_EQ(judged.problem->kind, *GetParam().problem);
        EXPECT_EQ(judged.problem->line, 4);
        const std::string said = judged.problem->message;
        EXPECT_NE(said.find(GetParam().read_error), std::string::npos) << said;
        EXPECT_EQ(said.rfind("[Window00] file=panel.bmp ", 0), 0u) << said;
    }
    std::string error;
    const auto image = read_bitmap(*judged.path, error);
    EXPECT_EQ(image.has_value(), GetParam().read_error.empty()) << error;
    EXPECT_EQ(error, GetParam().read_error);
    if (image) {
        EXPECT_EQ((Extent{image->width, image->height}), (Extent{200, 64}));
    }
}

INSTANTIATE_TEST_SUITE_P(bitmap_file, BmpOnDisk, ::testing::ValuesIn(disk_bmps), RowName());

TEST(BmpFile, TheCommittedFixtureIsDrawn)
{
    std::string error;
    Window window;
    window.name = "Window00";
    const JudgedBitmap judged =
        judge_bitmap(std::filesystem::path(VINDREL_FIXTURES) / "two_windows", window, "file", {"panel.bmp", 1});
    ASSERT_TRUE(judged.headers);
    EXPECT_FALSE(judged.problem) << judged.problem->message;
    EXPECT_EQ((Extent{judged.headers->width, judged.headers->height}), (Extent{200, 64}));
    EXPECT_TRUE(read_bitmap(*judged.path, error)) << error;
}

using Where = FoundFile::Where;

struct FindCase {
    const char* name;
    const char* written;  // as a panel.cfg writes it
    Where where;
    const char* found;  // inside: the file it names, from the panel's folder
};

void PrintTo(const FindCase& c, std::ostream* out)
{
    *out << c.name;
}

// The panel's folder holds Panel.BMP, Bitmaps/Radio.bmp, a link to each of
// them and a link to a file beside the folder, outside.bmp.
const FindCase find_cases[] = {
    {"exactly", "Panel.BMP", Where::inside, "Panel.BMP"},
    {"in lower case", "panel.bmp", Where::inside, "Panel.BMP"},
    {"in mixed case", "PANEL.bmp", Where::inside, "Panel.BMP"},
    {"a folder and backslashes", "bitmaps\\radio.bmp", Where::inside, "Bitmaps/Radio.bmp"},
    {"a folder and a slash", "Bitmaps/RADIO.BMP", Where::inside, "Bitmaps/Radio.bmp"},
    {"from dot", ".\\panel.bmp", Where::inside, "Panel.BMP"},
    {"down and up again", "Bitmaps\\..\\panel.bmp", Where::inside, "Panel.BMP"},
    {"a folder is found, and judged no BMP", "Bitmaps", Where::inside, "Bitmaps"},
    {"a link inside", "linked.bmp", Where::inside, "Panel.BMP"},
    {"a link inside a folder", "bitmaps/linked.bmp", Where::inside, "Bitmaps/Radio.bmp"},
    {"a name longer than the file's", "panel.bmp.bmp", Where::missing, nullptr},
    {"no such file", "missing.bmp", Where::missing, nullptr},
    {"no name", "", Where::missing, nullptr},
    // Out of the folder, whatever is there: the answer never says whether it exists.
    {"up to a file that exists", "..\\outside.bmp", Where::outside, nullptr},
    {"up to a file that does not", "../missing.bmp", Where::outside, nullptr},
    {"far up", "../../../../etc/shadow", Where::outside, nullptr},
    {"down and up past the folder", "Bitmaps\\..\\..\\outside.bmp", Where::outside, nullptr},
    {"absolute", "/etc/passwd", Where::outside, nullptr},
    {"absolute on the simulator's Windows", "\\Windows\\win.ini", Where::outside, nullptr},
    {"a drive letter", "C:\\panel.bmp", Where::outside, nullptr},
    {"a link out", "leaves.bmp", Where::outside, nullptr},
    {"a link out in another case", "LEAVES.BMP", Where::outside, nullptr},
    // Names are panel.cfg's bytes, in Windows-1252 (\xFC is ü); the files on
    // disk are named as this system names them, in UTF-8.
    {"a name outside ASCII", "Fl\xFCge\\Z\xFCrich.bmp", Where::inside, "Fl\u00fcge/Z\u00fcrich.bmp"},
    {"its ASCII letters in another case", "FL\xFCGE\\z\xFCRICH.BMP", Where::inside, "Fl\u00fcge/Z\u00fcrich.bmp"},
    // UTF-8 bytes read as Windows-1252 are other letters ("FlÃ¼ge").
    {"a name written in UTF-8", "Fl\xC3\xBCge/Z\xC3\xBCrich.bmp", Where::missing, nullptr},
};

class FindBeside : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindBeside, MatchesEachPartInAnyLetterCaseInsideThePanelsFolder)
{
    const vindrel::test::ScratchFolder scratch("find_beside");
    const std::filesystem::path folder = scratch / "panel";
    std::filesystem::create_directories(folder / "Bitmaps");
    std::ofstream(folder / "Panel.BMP") << "x";
    std::ofstream(folder / "Bitmaps/Radio.bmp") << "x";
    std::filesystem::create_directories(folder / "Fl\u00fcge");
    std::ofstream(folder / "Fl\u00fcge/Z\u00fcrich.bmp") << "x";
    std::ofstream(scratch / "outside.bmp") << "x";
    std::filesystem::create_symlink("Panel.BMP", folder / "linked.bmp");
    std::filesystem::create_symlink("Radio.bmp", folder / "Bitmaps/linked.bmp");
    std::filesystem::create_symlink("../outside.bmp", folder / "leaves.bmp");
    const FindCase& c = GetParam();
    const FoundFile found = find_beside(folder, c.written);
    EXPECT_EQ(found.where, c.where) << found.path;
    if (c.where == Where::inside && found.where == Where::inside) {
        EXPECT_TRUE(std::filesystem::equivalent(found.path, folder / c.found)) << "found as " << found.path;
    }
}

INSTANTIATE_TEST_SUITE_P(bitmap_file, FindBeside, ::testing::ValuesIn(find_cases), RowName());

}  // namespace
}  // namespace vindrel::host::panel_cfg
