// The record dump's own parts: names shortened from their symbols, the DLL's
// functions named through the Linux build (one to one, or an error), and
// walks that would not end reported instead of followed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "records.h"

namespace vindrel::records {
namespace {

// ---------------------------------------------------------------------------
// Names as the text shows them, from the symbols of the Linux build.

struct NameRow {
    const char* name;
    const char* mangled;
    const char* shown;
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

const NameRow name_rows[] = {
    {"anonymous_namespace_function", "_ZN7vindrel12_GLOBAL__N_113adf_on_buttonEPKNS_10MousePointEj", "adf_on_button"},
    // A template function's return type is part of its demangled name.
    {"template_on_a_flag", "_ZN7vindrel12flag_pictureIL_ZNS_5ap_onEEEEdPNS_11IconElementE", "flag_picture<ap_on>"},
    {"event_arguments_in_hex",
     "_ZN7vindrel13guarded_eventIL_ZNS_5ap_onEELj65580EXadL_ZNS_10click2_wavEEEEEiPKNS_10MousePointEj",
     "guarded_event<ap_on, 0x1002C, &click2_wav>"},
    {"signed_arguments_stay_decimal", "_ZN7vindrel12_GLOBAL__N_114dme_mode_labelILi1EEEdPNS_11IconElementE",
     "dme_mode_label<1>"},
    {"argument_in_an_anonymous_namespace",
     "_ZN7vindrel21navcom_gauge_callbackIL_ZNS_12_GLOBAL__N_1L12navcom1_unitEEEEvPKNS_11GaugeHeaderEim",
     "navcom_gauge_callback<navcom1_unit>"},
    {"not_mangled", "module_entry", "module_entry"},
};

class ShortName : public ::testing::TestWithParam<NameRow> {};

TEST_P(ShortName, DropsNamespacesParametersAndReturnType)
{
    EXPECT_EQ(short_name(GetParam().mangled), GetParam().shown);
}

std::string name_of(const ::testing::TestParamInfo<NameRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, ShortName, ::testing::ValuesIn(name_rows), name_of);

// ---------------------------------------------------------------------------
// Pairing: the DLL's function in each field takes the name the Linux build's
// symbol table gives the function in the same field.

Record record(const std::string& label, std::vector<std::pair<std::string, Address>> functions)
{
    Record r{label, {}};
    for (const auto& [field, address] : functions)
        r.fields.push_back({field, Value{"", address}});
    return r;
}

// The Linux build: two elements share one callback, a third has its own.
const Dump linux_dump = {{record("AP element 10", {{"callback", 0x5000}}),
                          record("AP element 11", {{"callback", 0x5000}}),
                          record("AP element 16", {{"callback", 0x6000}})},
                         {}};
const FunctionNames linux_names = {{0x5000, "ap_mode_light"}, {0x6000, "flag_picture<ap_on>"}};

struct PairRow {
    const char* name;
    Dump dll;
    FunctionNames expected;  // empty: the pairing is refused
    const char* error;
};

void PrintTo(const PairRow& row, std::ostream* out)
{
    *out << row.name;
}

const PairRow pair_rows[] = {
    {"same_sharing_pairs_one_to_one",
     {{record("AP element 10", {{"callback", 0x100}}), record("AP element 11", {{"callback", 0x100}}),
       record("AP element 16", {{"callback", 0x200}})},
      {}},
     {{0x100, "ap_mode_light"}, {0x200, "flag_picture<ap_on>"}},
     ""},
    // The DLL folded the two functions into one: no single name fits it.
    {"one_function_for_two_names",
     {{record("AP element 10", {{"callback", 0x100}}), record("AP element 11", {{"callback", 0x100}}),
       record("AP element 16", {{"callback", 0x100}})},
      {}},
     {},
     "AP element 16 callback: one function here stands for ap_mode_light and flag_picture<ap_on> in the other build"},
    // The DLL kept apart what the Linux build shares.
    {"two_functions_for_one_name",
     {{record("AP element 10", {{"callback", 0x100}}), record("AP element 11", {{"callback", 0x300}}),
       record("AP element 16", {{"callback", 0x200}})},
      {}},
     {},
     "AP element 11 callback: ap_mode_light is one function in the other build but two here (see AP element 10 "
     "callback)"},
};

class PairNames : public ::testing::TestWithParam<PairRow> {};

TEST_P(PairNames, NamesEachFunctionOnceOrRefuses)
{
    const PairRow& row = GetParam();
    std::string error;
    const auto paired = pair_names(row.dll, linux_dump, linux_names, error);
    if (row.expected.empty()) {
        EXPECT_FALSE(paired.has_value());
        EXPECT_EQ(error, row.error);
    } else {
        ASSERT_TRUE(paired.has_value()) << error;
        EXPECT_EQ(*paired, row.expected);
    }
}

std::string pair_name(const ::testing::TestParamInfo<PairRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, PairNames, ::testing::ValuesIn(pair_rows), pair_name);

// A field the Linux build lacks leaves its function unnamed, which the text says.
TEST(PairNamesText, AFunctionWithoutAPartnerPrintsAsUnnamed)
{
    const Dump dll = {{record("AP element 17", {{"callback", 0x100}})}, {}};
    std::string error;
    const auto paired = pair_names(dll, linux_dump, linux_names, error);
    ASSERT_TRUE(paired.has_value()) << error;
    EXPECT_NE(to_text(dll, *paired).find("    callback (unnamed)\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Walks over a hand-made 32-bit image: a chain or map that never ends, and
// records outside the image, are errors with the gauge they belong to.

class HandMadeImage : public Image {
public:
    bool documented_layout() const override { return true; }
    std::size_t pointer_bytes() const override { return 4; }
    std::optional<std::vector<std::uint8_t>> read(Address address, std::size_t size) const override
    {
        if (address < base || address + size > base + bytes.size())
            return std::nullopt;
        return std::vector<std::uint8_t>(bytes.begin() + (address - base), bytes.begin() + (address - base + size));
    }
    void put(Address address, std::uint32_t word) { std::memcpy(&bytes[address - base], &word, sizeof word); }

    static constexpr Address base = 0x1000;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x1000, 0);
};

// Linkage at 0x1000 lists one header at 0x1100 named at 0x1200 ("G"), whose
// root variable at 0x1300 holds the element at 0x1400 and whose map is at 0x1500.
HandMadeImage one_gauge()
{
    HandMadeImage image;
    image.put(0x1000 + 24, 0x1100);
    image.put(0x1100 + 4, 0x1200);
    image.put(0x1200, 'G');
    image.put(0x1100 + 8, 0x1300);
    image.put(0x1300, 0x1400);
    image.put(0x1400, 1);  // a static image of the gauge, the last of its chain
    image.put(0x1400 + 4, 0x1100);
    image.put(0x1100 + 80, 0x1500);
    image.put(0x1500, 1);  // the parent, then the end of the list
    return image;
}

struct WalkRow {
    const char* name;
    void (*damage)(HandMadeImage&);
    const char* error;  // "" where the walk must succeed
};

void PrintTo(const WalkRow& row, std::ostream* out)
{
    *out << row.name;
}

const WalkRow walk_rows[] = {
    {"whole", [](HandMadeImage&) {}, ""},
    {"chain_that_loops", [](HandMadeImage& i) { i.put(0x1400 + 8, 0x1400); },
     "gauge G: the element chain does not end within 64 elements"},
    {"map_without_end",
     [](HandMadeImage& i) {
         for (Address rect = 0x1500; rect < 0x1500 + 64 * 44; rect += 44)
             i.put(rect, 2);
     },
     "gauge G: the mouse map does not end within 64 records"},
    {"element_outside_the_image", [](HandMadeImage& i) { i.put(0x1300, 0x9000); },
     "gauge G: element 1 lies outside the image"},
    {"map_outside_the_image", [](HandMadeImage& i) { i.put(0x1100 + 80, 0x9000); },
     "gauge G: the mouse map lies outside the image"},
};

class Walk : public ::testing::TestWithParam<WalkRow> {};

TEST_P(Walk, EndsOrSaysWhere)
{
    HandMadeImage image = one_gauge();
    GetParam().damage(image);
    std::string error;
    const auto dump = read_records(image, 0x1000, 0x1000, error);
    if (*GetParam().error == '\0') {
        ASSERT_TRUE(dump.has_value()) << error;
        EXPECT_NE(to_text(*dump, {}).find("G element 1\n    kind 1 static_image\n    gauge G\n    next 0\n"),
                  std::string::npos);
    } else {
        EXPECT_FALSE(dump.has_value());
        EXPECT_EQ(error, GetParam().error);
    }
}

std::string walk_name(const ::testing::TestParamInfo<WalkRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, Walk, ::testing::ValuesIn(walk_rows), walk_name);

}  // namespace
}  // namespace vindrel::records
