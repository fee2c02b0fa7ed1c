// The PE resource reader on a small library built with the module's own
// resource script, and on damaged copies of it.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "catalogue.h"
#include "host/pe/pe_resources.h"

namespace art_test {
namespace {

using vindrel::host::pe::ResourceTable;

// A bitmap resource starts at the DIB header, so comparisons with a .bmp file skip this much of
// the file.
constexpr std::size_t file_header_bytes = 14;
constexpr std::uint16_t language_de_de = 0x0407;

// The raw bytes of the library that load_probe() reads, for tests that damage a copy before
// parsing it.
std::vector<std::uint8_t> probe_bytes()
{
    return read_file(VINDREL_PROBE_DLL);
}

// Reads a little-endian number. Each byte is widened before its shift, so a high byte of 0x80 or
// more does not run into a sign bit. The caller must make sure that four bytes exist at that
// offset.
std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

// Overwrites four existing bytes, lowest first, and leaves the length alone, so everything after
// them stays at its offset.
void set32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A failed load is recorded as a test failure but still returns an empty table, so the calling
// test runs on into its own checks.
ResourceTable load_probe()
{
    std::string error;
    auto table = ResourceTable::load(VINDREL_PROBE_DLL, error);
    EXPECT_TRUE(table.has_value()) << error;
    return table.value_or(ResourceTable{});
}

TEST(PeResources, EveryBitmapComesBackAsTheCommittedDib)
{
    const ResourceTable table = load_probe();
    for (const Entry& e : catalogue()) {
        SCOPED_TRACE(bitmap_name(e.id));
        const auto* dib = table.bitmap(e.id);
        ASSERT_NE(dib, nullptr);
        const auto file = read_file(resources_dir() / "bitmaps" / bitmap_name(e.id));
        // Without this, skipping the header of a short file would move the iterator past its end.
        ASSERT_GT(file.size(), file_header_bytes);
        // Given both end iterators, std::equal also compares lengths, so a resource with bytes
        // missing or added at the end fails.
        EXPECT_TRUE(std::equal(dib->begin(), dib->end(), file.begin() + file_header_bytes, file.end()))
            << "a bitmap resource is the file without its 14-byte header";
    }
}

TEST(PeResources, BitmapsAreFoundByIdAndLanguage)
{
    const ResourceTable table = load_probe();
    // Id 0x100 exists in two languages; a lookup that names none must not return the German one.
    const auto* english = table.bitmap(0x100);
    const auto* german = table.bitmap(0x100, language_de_de);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(german, nullptr);
    EXPECT_NE(*english, *german) << "the German 0x100 is a copy of 0x110";
    const auto file = read_file(resources_dir() / "bitmaps" / bitmap_name(0x110));
    EXPECT_TRUE(std::equal(german->begin(), german->end(), file.begin() + file_header_bytes, file.end()));
    // A named language is matched exactly: there is no falling back to another language's bitmap.
    EXPECT_EQ(table.bitmap(0x110, language_de_de), nullptr);
    EXPECT_EQ(table.bitmap(0x101), nullptr) << "no such id";
}

TEST(PeResources, StringNamedEntriesAreSkipped)
{
    const ResourceTable table = load_probe();
    std::size_t bitmaps = 0;
    for (const auto& r : table.resources()) {
        // The comparison adds 1 for a bitmap and 0 otherwise.
        bitmaps += r.type == vindrel::host::pe::rt_bitmap;
        EXPECT_TRUE(r.type == vindrel::host::pe::rt_bitmap || r.type == vindrel::host::pe::rt_version)
            << "type " << r.type << " id " << r.id;
    }
    // The one extra is the German copy of 0x100, which shares its id with a catalogue entry.
    EXPECT_EQ(bitmaps, catalogue().size() + 1);
}

TEST(PeResources, VersionBlockIsReturnedWhole)
{
    const ResourceTable table = load_probe();
    const auto* version = table.version();
    ASSERT_NE(version, nullptr);
    // The 52 bytes of fixed version data start at offset 40, so 92 bytes cover every read below.
    ASSERT_GE(version->size(), 40u + 52u);
    EXPECT_EQ(static_cast<std::size_t>((*version)[0] | ((*version)[1] << 8)), version->size())
        << "wLength covers the whole block";
    // Fifteen characters and the terminator make 32 bytes, so sizeof checks the terminator too.
    // The key ends at 38, and padding to a multiple of four gives fixed_at its 40.
    const char16_t key[] = u"VS_VERSION_INFO";
    EXPECT_EQ(std::memcmp(version->data() + 6, key, sizeof key), 0);
    constexpr std::size_t fixed_at = 40;  // 6-byte header, 32-byte key, 2 bytes of padding
    EXPECT_EQ(u32(*version, fixed_at), 0xFEEF04BDu);
    // The high half holds the major number and the low half the minor, so 1.0 is 0x00010000.
    EXPECT_EQ(u32(*version, fixed_at + 8), 0x00010000u) << "file version 1.0";
}

// One way to break a valid library. The damage works in place on a copy and may change its length.
struct BadImage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* why;
};

// The number at 0x3C locates the PE signature; its 4 bytes and the 20-byte file header come before
// the optional header. The result holds only while the field at 0x3C is undamaged.
std::size_t optional_header_at(const std::vector<std::uint8_t>& d)
{
    return u32(d, 0x3C) + 24;
}
// In PE32 the directory entries start at 96 and take 8 bytes each; resources are entry 2, giving
// 112. PE32+ starts them at 112 instead, so this offset needs a 32-bit probe.
constexpr std::size_t pe32_resource_directory_at = 96 + 2 * 8;

const BadImage bad_images[] = {
    {"empty", [](auto& d) { d.clear(); }, "nothing to read"},
    {"no_mz", [](auto& d) { d[0] = 'X'; }, "not an executable"},
    {"lfanew_past_end", [](auto& d) { set32(d, 0x3C, static_cast<std::uint32_t>(d.size())); },
     "PE header outside the file"},
    {"no_pe_signature", [](auto& d) { d[u32(d, 0x3C)] = 'X'; }, "PE signature damaged"},
    {"bad_magic", [](auto& d) { d[optional_header_at(d)] = 0x77; }, "optional header neither PE32 nor PE32+"},
    {"no_resources", [](auto& d) { set32(d, optional_header_at(d) + pe32_resource_directory_at, 0); },
     "directory entry empty"},
    {"resources_unmapped", [](auto& d) { set32(d, optional_header_at(d) + pe32_resource_directory_at, 0x7FFF0000u); },
     "resource address in no section"},
    {"truncated", [](auto& d) { d.resize(d.size() / 2); }, "sections run past the end"},
};

TEST(PeResources, RejectsDamagedImages)
{
    const auto original = probe_bytes();
    // The damage functions index into the bytes unchecked, so an empty read must stop here.
    ASSERT_FALSE(original.empty());
    for (const BadImage& c : bad_images) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        // A fresh copy for each case keeps one kind of damage from hiding the next.
        auto bytes = original;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(ResourceTable::parse(bytes, error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(PeResources, MissingFileIsAnError)
{
    std::string error;
    EXPECT_FALSE(ResourceTable::load("/nonexistent/Vindrel.gau", error).has_value());
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace art_test
