// Little-endian fields read at every offset that matters, the range check at
// the span's end and past any size, and the marks a file format starts with,
// in memory and on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/parse/bytes.h"
#include "host/parse/files.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

// Each byte differs, so a field read from the wrong end or offset shows.
const std::vector<std::uint8_t> fields = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFE};

struct FieldCase {
    const char* name;
    std::size_t at;
    std::uint16_t u16;
    std::uint32_t u32;
    std::uint64_t u64;
};

void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

// The low byte first: at 0, u16 is 0x0201 and u32 0x04030201.
const FieldCase field_cases[] = {
    {"at the start", 0, 0x0201, 0x04030201, 0x0807060504030201},
    {"at an odd offset", 1, 0x0302, 0x05040302, 0xFF08070605040302},
    {"high bytes set", 2, 0x0403, 0x06050403, 0xFEFF080706050403},
};

class LittleEndianFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LittleEndianFields, ReadTheLowByteFirst)
{
    const FieldCase& c = GetParam();
    const LittleEndian r(fields);
    EXPECT_EQ(r.u16(c.at), c.u16);
    EXPECT_EQ(r.u32(c.at), c.u32);
    EXPECT_EQ(r.u64(c.at), c.u64);
}

INSTANTIATE_TEST_SUITE_P(parse, LittleEndianFields, ::testing::ValuesIn(field_cases), RowName());

// The top bytes reach every bit of the widest field.
TEST(LittleEndianFields, KeepEveryBitOfTheLastWord)
{
    const LittleEndian r(fields);
    EXPECT_EQ(r.u16(8), 0xFEFF);
    EXPECT_EQ(r.u32(6), 0xFEFF0807u);
}

struct RangeCase {
    const char* name;
    std::size_t at, count;
    bool held;
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();

const RangeCase range_cases[] = {
    {"all of it", 0, 10, true},
    {"the last byte", 9, 1, true},
    {"nothing at the end", 10, 0, true},
    {"one byte too many", 9, 2, false},
    {"starting past the end", 11, 0, false},
    // at + count would wrap to a small number.
    {"a count that wraps", 2, huge, false},
    {"an offset that wraps", huge, 2, false},
};

class LittleEndianRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(LittleEndianRange, HoldsOnlyBytesWithinTheSpan)
{
    EXPECT_EQ(LittleEndian(fields).has(GetParam().at, GetParam().count), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(parse, LittleEndianRange, ::testing::ValuesIn(range_cases), RowName());

struct MarkCase {
    const char* name;
    std::string bytes;
    std::string_view mark;
    bool starts;
};

void PrintTo(const MarkCase& c, std::ostream* out)
{
    *out << c.name;
}

const MarkCase mark_cases[] = {
    {"a PE image", std::string("MZ\x90\0", 4), pe_image_mark, true},
    {"the mark alone", "MZ", pe_image_mark, true},
    {"a BMP file", "BM6\x01", bmp_file_mark, true},
    {"a BMP is no PE image", "BM6\x01", pe_image_mark, false},
    {"the mark in the other case", "mz\x90", pe_image_mark, false},
    {"the mark reversed", "ZM\x90", pe_image_mark, false},
    {"half the mark", "M", pe_image_mark, false},
    {"nothing", "", pe_image_mark, false},
    {"the mark later", " MZ", pe_image_mark, false},
};

class FileMarks : public ::testing::TestWithParam<MarkCase> {};

std::vector<std::uint8_t> as_bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST_P(FileMarks, AreTheFirstBytes)
{
    const MarkCase& c = GetParam();
    EXPECT_EQ(starts_with_mark(as_bytes(c.bytes), c.mark), c.starts);
}

// The same bytes as a file's start, read from disk.
TEST_P(FileMarks, AreTheFirstBytesOfAFile)
{
    const MarkCase& c = GetParam();
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("vindrel-mark-" + std::to_string(::getpid()) + "-" + vindrel::test::case_name(c.name));
    {
        std::ofstream out(path, std::ios::binary);
        out << c.bytes;
    }
    EXPECT_EQ(file_starts_with(path, c.mark), c.starts);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(parse, FileMarks, ::testing::ValuesIn(mark_cases), RowName());

TEST(FileMarks, AreNotFoundInWhatCannotBeRead)
{
    const auto folder = std::filesystem::path(::testing::TempDir());
    EXPECT_FALSE(file_starts_with(folder / "vindrel-no-such-file.gau", pe_image_mark));
    EXPECT_FALSE(file_starts_with(folder, pe_image_mark)) << "a folder";
}

}  // namespace
}  // namespace vindrel::host
