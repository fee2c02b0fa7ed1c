// Reads the resources back out of the built Vindrel.gau, not the source
// files: the bitmaps every element names, in the catalogue's sizes and depths,
// and the version block.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "catalogue.h"
#include "host/pe/dib.h"
#include "host/pe/pe_resources.h"
#include "module/exports.h"

namespace {

using vindrel::host::DibImage;
using vindrel::host::DibPixel;

// Checks one loaded resource table against the catalogue, the element records and fixed
// expectations. The table is loaded once for the suite and shared through a static pointer, so the
// tests only read it. Picture tests decode through bitmap(), while presence checks ask the table
// directly. The version test hands the raw block to parse_node, which turns it into a tree that
// utf16_text, u16 and u32 then read.
class BuiltModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        auto loaded = vindrel::host::pe::ResourceTable::load(VINDREL_DLL_PATH, error);
        // On a failed load this returns with table_ still null, and the teardown's delete of a
        // null pointer does nothing.
        ASSERT_TRUE(loaded) << VINDREL_DLL_PATH << ": " << error;
        table_ = new vindrel::host::pe::ResourceTable(std::move(*loaded));
    }
    static void TearDownTestSuite()
    {
        delete table_;
        table_ = nullptr;
    }

    // Returns a picture by value, so it cannot use ASSERT. A missing or undecodable bitmap records
    // a non-fatal failure and yields an empty image, which lets a loop over many ids go on and
    // report the rest.
    static DibImage bitmap(std::uint16_t id)
    {
        const auto* bytes = table_->bitmap(id);
        if (bytes == nullptr) {
            ADD_FAILURE() << "no bitmap " << std::hex << id << " in the DLL";
            return {};
        }
        std::string error;
        auto image = vindrel::host::decode_dib(*bytes, error);
        if (!image)
            ADD_FAILURE() << "bitmap " << std::hex << id << ": " << error;
        return image ? *image : DibImage{};
    }

    static vindrel::host::pe::ResourceTable* table_;
};

vindrel::host::pe::ResourceTable* BuiltModule::table_ = nullptr;

// Every bitmap id the module's element records name, with whether an icon names it.
std::map<std::uint32_t, bool> named_bitmaps()
{
    std::map<std::uint32_t, bool> ids;
    // The gauge list ends at a null pointer, and each gauge's elements form a chain through next.
    // The kind is tested before each cast because it alone tells which record type the header
    // belongs to.
    for (const vindrel::GaugeHeader* const* header = Linkage.gauges; *header != nullptr; ++header) {
        for (const vindrel::ElementHeader* e = *(*header)->root_element; e != nullptr; e = e->next) {
            if (e->kind == vindrel::ElementKind::static_image)
                ids[reinterpret_cast<const vindrel::StaticImageElement*>(e)->bitmap_id] |= false;
            else if (e->kind == vindrel::ElementKind::icon)
                ids[reinterpret_cast<const vindrel::IconElement*>(e)->bitmap_id] = true;
        }
    }
    return ids;
}

TEST_F(BuiltModule, HoldsEveryBitmapTheElementsNameAndForIconsTheNextId)
{
    const auto ids = named_bitmaps();
    // With no ids the loop below would pass without checking anything.
    EXPECT_FALSE(ids.empty());
    for (auto [id, is_icon] : ids) {
        SCOPED_TRACE(art_test::bitmap_name(static_cast<std::uint16_t>(id)));
        EXPECT_NE(table_->bitmap(static_cast<std::uint16_t>(id)), nullptr);
        // An icon names only its first picture and takes the second from the following id: one
        // naming 0x350 also needs 0x351.
        if (is_icon) {
            EXPECT_NE(table_->bitmap(static_cast<std::uint16_t>(id + 1)), nullptr) << "picture 1";
        }
    }
}

TEST_F(BuiltModule, HoldsTheUnusedVfrPictureThatNoElementNames)
{
    EXPECT_NE(table_->bitmap(0x442), nullptr);
    for (auto [id, is_icon] : named_bitmaps()) {
        EXPECT_NE(id, 0x442u);
        // An icon uses id + 1 without naming it, so that id has to be ruled out as well.
        if (is_icon) {
            EXPECT_NE(id + 1, 0x442u);
        }
    }
}

// Works in both directions: first each catalogue entry is looked up and measured, then the whole
// table is scanned for bitmaps the catalogue lacks.
TEST_F(BuiltModule, BitmapsHaveTheCatalogueSizesAndDepthsAndNoOthersExist)
{
    std::set<std::uint16_t> catalogued;
    for (const art_test::Entry& entry : art_test::catalogue()) {
        SCOPED_TRACE(art_test::bitmap_name(entry.id));
        catalogued.insert(entry.id);
        const DibImage image = bitmap(entry.id);
        EXPECT_EQ(image.width, entry.width);
        EXPECT_EQ(image.height, entry.height);
        EXPECT_EQ(image.bits_per_pixel, entry.depth);
        if (entry.kind == art_test::Kind::all_black) {
            // ASSERT ends the test at the first lit pixel instead of reporting one failure per
            // pixel.
            for (const DibPixel p : image.pixels)
                ASSERT_EQ(p, DibPixel{}) << "an all-black picture shows something";
        }
    }
    std::size_t bitmaps = 0;
    for (const auto& resource : table_->resources()) {
        if (resource.type != vindrel::host::pe::rt_bitmap)
            continue;
        ++bitmaps;
        EXPECT_EQ(resource.language, vindrel::host::pe::language_en_us) << art_test::bitmap_name(resource.id);
        EXPECT_TRUE(catalogued.count(resource.id)) << "uncatalogued " << art_test::bitmap_name(resource.id);
    }
    // The count catches what the membership check cannot, such as a catalogued id stored a second
    // time.
    EXPECT_EQ(bitmaps, 107u);
}

TEST_F(BuiltModule, RecurringPicturesAreIdenticalPixelForPixel)
{
    const std::vector<std::vector<std::uint16_t>> groups = {
        {0x160, 0x175, 0x205, 0x210, 0x220},  // the unlit annunciator
        {0x345, 0x370, 0x425},                // the dark lamp
        {0x346, 0x371},                       // the lit lamp
        {0x350, 0x365},                       // the NAV/COM cover
        {0x351, 0x366},                       // its all-black picture
    };
    for (const auto& group : groups) {
        const DibImage first = bitmap(group.front());
        for (std::uint16_t id : group) {
            SCOPED_TRACE(art_test::bitmap_name(id));
            const DibImage other = bitmap(id);
            // Sizes are compared apart from the pixels, since a 2 by 3 and a 3 by 2 picture can
            // hold equal pixel lists.
            EXPECT_EQ(other.width, first.width);
            EXPECT_EQ(other.height, first.height);
            EXPECT_TRUE(other.pixels == first.pixels);
        }
    }
}

TEST_F(BuiltModule, NavComCoverLetsTheFrameShowThroughColumns114To118)
{
    for (std::uint16_t id : {0x350, 0x365}) {
        SCOPED_TRACE(art_test::bitmap_name(id));
        const DibImage cover = bitmap(id);
        // The column numbers only make sense at this width, and an empty image would skip the
        // loops.
        ASSERT_EQ(cover.width, 234);
        for (int y = 0; y < cover.height; ++y) {
            for (int x = 0; x < cover.width; ++x) {
                const bool gap = x >= 114 && x <= 118;
                // Comparing two booleans checks both sides: the five gap columns must be black at
                // every row, and every other pixel must not be.
                EXPECT_EQ(cover.at(x, y) == DibPixel{}, gap) << "at " << x << ", " << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The version block: VS_VERSIONINFO, a tree of {length, value length, type,
// UTF-16 key, value, children}, each part aligned to 4 bytes.

struct VersionNode {
    std::string key;
    std::vector<std::uint8_t> value;
    // Decides the unit of the value length: UTF-16 units when true, bytes when false.
    bool text = false;
    std::vector<VersionNode> children;
};

// Reads a little-endian word: bytes BD 04 give 0x04BD. The at() calls throw on a truncated block
// instead of reading beyond it.
std::uint16_t u16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d.at(at) | (d.at(at + 1) << 8));
}

std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

// Parses the node at offset at and, by recursion, its children. Offsets count from the start of
// the block, so alignment does too. end receives the node's unpadded end, which the caller must
// align before reading a sibling.
VersionNode parse_node(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t& end)
{
    VersionNode node;
    const std::size_t length = u16(d, at);
    const std::size_t value_length = u16(d, at + 2);
    node.text = u16(d, at + 4) == 1;
    end = at + length;
    std::size_t p = at + 6;
    for (; u16(d, p) != 0; p += 2)
        node.key += static_cast<char>(u16(d, p));  // the keys are ASCII
    // Steps over the key's terminator, then the padding. For the root, the 15-character key runs
    // from 6 to 36, the terminator ends at 38 and the value starts at 40; its 52 bytes put the
    // first child at 92.
    p = align4(p + 2);
    const std::size_t value_bytes = node.text ? value_length * 2 : value_length;
    node.value.assign(d.begin() + static_cast<std::ptrdiff_t>(p),
                      d.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
    p = align4(p + value_bytes);
    // A child needs room for its 6-byte header, so shorter leftovers are not parsed.
    while (p + 6 <= end) {
        std::size_t child_end = 0;
        node.children.push_back(parse_node(d, p, child_end));
        // A child of length 0 would leave p where it is and repeat forever.
        if (child_end <= p)
            break;
        p = align4(child_end);
    }
    return node;
}

// Stops at the first zero unit or the end of the value. Each unit is narrowed to one char, so only
// ASCII text comes through exactly.
std::string utf16_text(const std::vector<std::uint8_t>& value)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const std::uint16_t c = u16(value, i);
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{u16(d, at)} | (std::uint32_t{u16(d, at + 2)} << 16);
}

TEST_F(BuiltModule, VersionBlockNamesTheGaugeModule)
{
    ASSERT_NE(table_->version(), nullptr);
    const std::vector<std::uint8_t>& block = *table_->version();
    std::size_t end = 0;
    const VersionNode root = parse_node(block, 0, end);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");

    // The fixed part: signature, file and product version 1.0.0.0, file type 1.
    ASSERT_EQ(root.value.size(), 52u);
    EXPECT_EQ(u32(root.value, 0), 0xFEEF04BDu);
    EXPECT_EQ(u32(root.value, 8), 0x00010000u);   // file version 1.0
    EXPECT_EQ(u32(root.value, 12), 0x00000000u);  // .0.0
    EXPECT_EQ(u32(root.value, 16), 0x00010000u);  // product version 1.0
    EXPECT_EQ(u32(root.value, 20), 0x00000000u);
    EXPECT_EQ(u32(root.value, 36), 1u);  // file type

    // Looking up an absent key yields an empty string, so a missing entry fails its expectation
    // below.
    std::map<std::string, std::string> strings;
    std::vector<std::uint8_t> translation;
    for (const VersionNode& child : root.children) {
        if (child.key == "StringFileInfo") {
            ASSERT_EQ(child.children.size(), 1u);
            // The key spells the same language and code page, 0409 and 04B0, that the translation
            // words must hold.
            EXPECT_EQ(child.children[0].key, "040904B0");
            for (const VersionNode& entry : child.children[0].children)
                strings[entry.key] = utf16_text(entry.value);
        } else if (child.key == "VarFileInfo") {
            for (const VersionNode& entry : child.children)
                if (entry.key == "Translation")
                    translation = entry.value;
        }
    }
    EXPECT_EQ(strings["FileDescription"], "FS 2002 gauge");
    EXPECT_EQ(strings["ProductName"], "FS 2002 gauge");
    EXPECT_EQ(strings["FileVersion"], "1.0");
    EXPECT_EQ(strings["ProductVersion"], "1.0");
    EXPECT_FALSE(strings["CompanyName"].empty());
    EXPECT_FALSE(strings["LegalCopyright"].empty());
    ASSERT_EQ(translation.size(), 4u);
    EXPECT_EQ(u16(translation, 0), 0x0409);
    EXPECT_EQ(u16(translation, 2), 0x04B0);
}

}  // namespace
