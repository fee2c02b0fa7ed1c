// The records of the built Vindrel.gau as the loader maps them, read from the
// file: every record the host is handed lies in a writable data section, and
// every address in a record has a base relocation, so a host may write into
// any of them and a relocated load leaves every address right. The walk must
// find what the module's own sources define, gauge by gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/pe/pe_image.h"
#include "module/exports.h"

namespace {

using vindrel::host::pe::Image;

// Each kind of record: its size and where it holds addresses. A list of
// addresses (the gauge list, an element's successor) may end in a null.
struct RecordKind {
    const char* name;
    std::uint32_t size;
    std::vector<std::uint32_t> address_fields;
};

const RecordKind linkage_kind = {"Linkage", 60, {4, 8, 24, 28, 32, 36, 40, 44, 48, 52}};
const RecordKind import_table_kind = {"ImportTable", 16, {}};
const RecordKind header_kind = {"gauge header", 120, {4, 8, 80, 84}};
const RecordKind root_kind = {"root-element variable", 4, {0}};
const RecordKind static_image_kind = {"static image", 32, {4, 8}};
const RecordKind icon_kind = {"icon", 72, {4, 8, 68}};
const RecordKind string_kind = {"string", 156, {4, 8, 132, 152}};
const RecordKind mouse_rect_kind = {"mouse rectangle", 44, {40}};

const RecordKind* element_kind(std::uint32_t kind)
{
    switch (kind) {
    case 1:
        return &static_image_kind;
    case 2:
        return &icon_kind;
    case 3:
        return &string_kind;
    default:
        return nullptr;
    }
}

// What the walk found of one gauge, to compare with the module's sources.
struct GaugeShape {
    std::string name;
    std::vector<std::uint32_t> element_kinds;
    std::vector<std::uint32_t> mouse_kinds;
    bool operator==(const GaugeShape&) const = default;
};

class ModuleRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        auto loaded = Image::load(VINDREL_DLL_PATH, error);
        ASSERT_TRUE(loaded) << error;
        image_ = new Image(std::move(*loaded));
    }
    static void TearDownTestSuite()
    {
        delete image_;
        image_ = nullptr;
    }

    // Checks one record where it lies and returns it as read from the file;
    // follows nothing itself.
    void check(const RecordKind& kind, std::uint32_t rva, const std::string& label)
    {
        SCOPED_TRACE(label);
        ++records_checked_;
        const vindrel::host::pe::Section* section = image_->section_holding(rva, kind.size);
        ASSERT_NE(section, nullptr) << kind.name << " at RVA 0x" << std::hex << rva << " lies in no section";
        EXPECT_TRUE(section->writable()) << kind.name << " lies in read-only " << section->name;
        EXPECT_FALSE(section->executable()) << kind.name << " lies in code section " << section->name;
        const auto& relocated = image_->relocated_words();
        for (std::uint32_t offset = 0; offset < kind.size; offset += 4) {
            const bool is_address_field =
                std::find(kind.address_fields.begin(), kind.address_fields.end(), offset) != kind.address_fields.end();
            const std::uint32_t value = *image_->word(rva + offset);
            const bool has_relocation = relocated.count(rva + offset) != 0;
            if (is_address_field && value != 0) {
                EXPECT_TRUE(image_->target(value).has_value()) << "byte " << offset << " points outside the image";
                EXPECT_TRUE(has_relocation) << "byte " << offset << " holds an address with no base relocation";
            } else {
                // Relocating a number or a null would corrupt it.
                EXPECT_FALSE(has_relocation) << "byte " << offset << " is relocated but holds no address";
            }
        }
    }

    std::uint32_t rva_of(std::uint32_t address)
    {
        const auto rva = image_->target(address);
        EXPECT_TRUE(rva.has_value()) << std::hex << "address 0x" << address << " is outside the image";
        return rva.value_or(0);
    }

    GaugeShape walk_gauge(std::uint32_t header_rva)
    {
        GaugeShape shape;
        shape.name = image_->string(rva_of(*image_->word(header_rva + 4))).value_or("?");
        check(header_kind, header_rva, shape.name + " header");
        const std::uint32_t root_rva = rva_of(*image_->word(header_rva + 8));
        check(root_kind, root_rva, shape.name + " root variable");
        std::uint32_t element = *image_->word(root_rva);
        for (int n = 1; element != 0 && n < 100; ++n) {
            const std::uint32_t at = rva_of(element);
            const std::uint32_t kind = image_->word(at).value_or(0);
            const RecordKind* record = element_kind(kind);
            if (record == nullptr) {
                ADD_FAILURE() << shape.name << " element " << n << " has kind " << kind;
                break;
            }
            check(*record, at, shape.name + " element " + std::to_string(n) + " (" + record->name + ")");
            shape.element_kinds.push_back(kind);
            element = *image_->word(at + 8);
        }
        std::uint32_t rect = rva_of(*image_->word(header_rva + 80));
        for (int n = 1; n < 100; ++n, rect += mouse_rect_kind.size) {
            check(mouse_rect_kind, rect, shape.name + " mouse rectangle " + std::to_string(n));
            const std::uint32_t kind = image_->word(rect).value_or(0);
            shape.mouse_kinds.push_back(kind);
            if (kind == 0)
                break;
        }
        return shape;
    }

    static Image* image_;
    int records_checked_ = 0;
};

Image* ModuleRecords::image_ = nullptr;

// The module's own records, as compiled from the sources into this test.
std::vector<GaugeShape> shapes_from_sources()
{
    std::vector<GaugeShape> shapes;
    for (const vindrel::GaugeHeader* const* header = Linkage.gauges; *header != nullptr; ++header) {
        GaugeShape shape{(*header)->name, {}, {}};
        for (const vindrel::ElementHeader* e = *(*header)->root_element; e != nullptr; e = e->next)
            shape.element_kinds.push_back(static_cast<std::uint32_t>(e->kind));
        for (const vindrel::MouseRect* r = (*header)->mouse_map;; ++r) {
            shape.mouse_kinds.push_back(static_cast<std::uint32_t>(r->kind));
            if (r->kind == vindrel::MouseRectKind::end_of_list)
                break;
        }
        shapes.push_back(shape);
    }
    return shapes;
}

TEST_F(ModuleRecords, EveryRecordIsWritableDataWithEveryAddressRelocated)
{
    const auto linkage = image_->export_rva("Linkage");
    const auto imports = image_->export_rva("ImportTable");
    ASSERT_TRUE(linkage && imports) << "the DLL does not export Linkage and ImportTable";
    check(linkage_kind, *linkage, "Linkage");
    check(import_table_kind, *imports, "ImportTable");
    EXPECT_EQ(*image_->word(*imports + 4), 0u) << "the services address must be 0 until the host stores it";

    std::vector<GaugeShape> shapes;
    for (std::uint32_t slot = 24;; slot += 4) {
        const std::uint32_t header = *image_->word(*linkage + slot);
        if (header == 0 || slot >= linkage_kind.size)
            break;
        shapes.push_back(walk_gauge(rva_of(header)));
    }
    EXPECT_EQ(shapes, shapes_from_sources());
    // Two exported records, and per gauge its header, root variable, elements and map.
    int expected_records = 2;
    for (const GaugeShape& s : shapes)
        expected_records += 2 + static_cast<int>(s.element_kinds.size() + s.mouse_kinds.size());
    EXPECT_EQ(records_checked_, expected_records);
    EXPECT_EQ(shapes.size(), 8u);
}

TEST_F(ModuleRecords, BaseRelocationsAreAllThirtyTwoBitAddresses)
{
    EXPECT_FALSE(image_->relocated_words().empty()) << "the DLL carries no base relocations: it could not be moved";
    EXPECT_FALSE(image_->has_other_relocations());
    // Every fix-up lands inside a section, on a word that holds an address.
    for (const std::uint32_t rva : image_->relocated_words()) {
        ASSERT_NE(image_->section_holding(rva, 4), nullptr) << std::hex << "fix-up at 0x" << rva;
        EXPECT_TRUE(image_->target(*image_->word(rva)).has_value())
            << std::hex << "fix-up at 0x" << rva << " holds 0x" << *image_->word(rva) << ", not an address";
    }
}

}  // namespace
