// The check against the built module: its gauges' names and sizes as the
// module gives them, the fixtures' problems, and the rules for places, shapes
// and design sizes on small panels made in the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/panel_cfg/check_command.h"
#include "tests/host/panel_cfg/bmp_files.h"
#include "tests/host/panel_cfg/fixture_problems.h"
#include "tests/host/panel_cfg/problems.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::RowName;

std::string fixture(const std::string& name)
{
    return std::string(VINDREL_FIXTURES) + "/" + name;
}

// The built module's gauge file, loaded from `module_path`, as the command makes it.
GaugeFile loaded_gauge_file(const std::string& module_path = VINDREL_MODULE_PATH)
{
    std::string error;
    // Loading reports failure by a null pointer and a text in error. The bitmaps are looked up
    // even after a failed load, so both failures show in one run.
    auto module = vindrel::host::LoadedModule::load(module_path, error);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a GaugeFile cannot do. The null test below does the leaving, with an empty GaugeFile.
    EXPECT_NE(module, nullptr) << error;
    auto bitmaps =
        vindrel::host::BitmapLibrary::for_module(module_path, std::string(VINDREL_SOURCE_DIR) + "/resources", error);
    EXPECT_NE(bitmaps, nullptr) << error;
    if (module == nullptr || bitmaps == nullptr)
        return {};
    // The panel takes over the module, so the pointer must be tested before this move. Panel and
    // bitmaps are both gone when the function returns; callers work from the GaugeFile alone.
    const vindrel::host::Panel panel(std::move(module));
    return module_gauge_file(panel, *bitmaps);
}

struct Checked {
    // Must keep its address for as long as the report is in use.
    PanelFile panel;
    CheckReport report;
};

// Read and checked; the report points into `panel`, so both stay together.
std::unique_ptr<Checked> check_text(const std::string& text, const GaugeFile& ours,
                                    const std::filesystem::path& folder = "/nonexistent")
{
    // Made on the heap and filled in place, so that the panel is where it will stay before
    // check_panel takes pointers into it. Returning the unique_ptr moves the pointer and not the
    // panel.
    auto checked = std::make_unique<Checked>();
    checked->panel = read_panel_cfg(text);
    // The folder is where the files named by file= are looked for. The default does not exist, so
    // a test whose panel names a bitmap it should find has to pass its own.
    checked->report = check_panel(checked->panel, ours, folder);
    return checked;
}

std::string read_file(const std::string& path)
{
    // Binary keeps the CRLF line ends of a fixture as they are, so the parser meets them as a
    // panel maker's file has them.
    std::ifstream in(path, std::ios::binary);
    // A missing fixture is recorded here, and the empty text returned then fails the caller's
    // comparison as well.
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ModuleGaugeFile, NamesAndSizesComeFromTheLoadedModule)
{
    const GaugeFile ours = loaded_gauge_file();
    EXPECT_EQ(ours.name, "Vindrel");
    EXPECT_EQ(ours.path, VINDREL_MODULE_PATH);
    // Joined into one string, so that a missing, added, renamed, resized or reordered gauge fails
    // the one comparison and the output shows the whole list.
    std::string listed;
    for (const KnownGauge& g : ours.gauges)
        listed += g.name + " " + std::to_string(g.natural.width) + "x" + std::to_string(g.natural.height) + ", ";
    // In the module's own order, each as big as its background bitmap.
    EXPECT_EQ(listed, "Audio 250x35, AP 250x77, ADF 255x66, DME 250x77, NavCom1 250x95, NavCom2 250x95, OAT 91x30, "
                      "XPNR 250x78, ");
}

// "Our file" is the loaded module's file name: a copy loaded as Radios.so
// judges Radios!NAME and leaves Vindrel!NAME to another file.
TEST(ModuleGaugeFile, OurFileIsTheLoadedModulesName)
{
    // Holds the copied module and so has to outlive its loading below.
    const vindrel::test::ScratchFolder scratch("our_file");
    const std::filesystem::path& folder = scratch.path();
    const std::filesystem::path copy = folder / "Radios.so";
    std::filesystem::copy_file(VINDREL_MODULE_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    const GaugeFile ours = loaded_gauge_file(copy.string());
    // The name is the file's own without its extension: Radios.so gives Radios.
    EXPECT_EQ(ours.name, "Radios");
    ASSERT_EQ(ours.gauges.size(), 8u);
    const auto checked = check_text("[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=100,100\n"
                                    "gauge00=RADIOS!NavCon1,0,0\ngauge01=Vindrel!NavCon1,0,0\ngauge02=radios!OAT,0,0\n",
                                    ours);
    // RADIOS! and radios! both count as this file, so letter case in the file part is ignored when
    // matching. The message repeats the panel's spelling but names the module by its own.
    // Vindrel!NavCon1 has the same wrong gauge name and yields nothing, since another file's
    // gauges are not known here.
    EXPECT_EQ(problem_lines(checked->report.problems),
              "5: error: gauge00 RADIOS!NavCon1: Radios has no gauge \"NavCon1\"; the nearest is NavCom1\n");
    // ASSERT, because the indexing below would read past the end of a shorter list.
    ASSERT_EQ(checked->report.windows.size(), 1u);
    const auto& gauges = checked->report.windows[0].gauges;
    ASSERT_EQ(gauges.size(), 3u);
    // Three states are told apart: ours with known set is a gauge of this module, ours with known
    // null is a name the module lacks, and not ours is left unjudged.
    EXPECT_TRUE(gauges[0].ours && gauges[0].known == nullptr);
    EXPECT_FALSE(gauges[1].ours) << "Vindrel! is another file now";
    ASSERT_TRUE(gauges[2].ours && gauges[2].known != nullptr);
    EXPECT_EQ(gauges[2].known->name, "OAT");
}

// ---------------------------------------------------------------------------
// The fixtures

class FixtureCheck : public ::testing::TestWithParam<vindrel::test::FixtureProblems> {};

// The fixture's own folder is passed along because its bitmaps are named relative to the
// panel.cfg. The comparison covers the whole text, so the order of the problems counts as well as
// their wording.
TEST_P(FixtureCheck, FindsItsProblems)
{
    const std::string path = fixture(GetParam().fixture);
    const auto checked = check_text(read_file(path), loaded_gauge_file(), std::filesystem::path(path).parent_path());
    EXPECT_EQ(problem_lines(checked->report.problems), GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(check, FixtureCheck, ::testing::ValuesIn(vindrel::test::fixture_problems), RowName());

// Puts a window's gauges on one line in the order of the list: the placed size for a known gauge,
// "unknown" for a name the module lacks, "other" for another file's gauge. A test can then compare
// a whole window at once.
std::string placements(const std::vector<CheckedGauge>& gauges)
{
    std::string text;
    for (const CheckedGauge& g : gauges)
        text += g.line->gauge +
                (g.known ? " " + std::to_string(g.placed.width) + "x" + std::to_string(g.placed.height)
                         : std::string(g.ours ? " unknown" : " other")) +
                "; ";
    return text;
}

TEST(FixtureCheck, TwoWindowsPlaceEachGaugeAtItsSize)
{
    const std::string path = fixture("two_windows/panel.cfg");
    const auto checked = check_text(read_file(path), loaded_gauge_file(), std::filesystem::path(path).parent_path());
    const CheckReport& report = checked->report;
    // The counts are fatal because the windows are indexed straight after.
    ASSERT_EQ(report.windows.size(), 2u);
    ASSERT_EQ(report.vcockpits.size(), 1u);
    const CheckedWindow& main = report.windows[0];
    EXPECT_EQ(main.window->title, "Main Panel");
    EXPECT_EQ(main.design, (Extent{200, 64})) << "the bitmap's pixels";
    EXPECT_EQ(main.design_from, "panel.bmp");
    // NavCom1 at W 125: 95 * 125 / 250 = 47.5, up to 48; OAT at W 60: 30 * 60 / 91 = 19.8.
    EXPECT_EQ(placements(main.gauges), "NavCom1 125x48; OAT 60x20; Clock other; ");
    // ADF is given W 170 here: 66 * 170 / 255 = 44 exactly, with nothing to round.
    const CheckedWindow& stack = report.windows[1];
    EXPECT_EQ(stack.window->title, "Radio Stack");
    EXPECT_EQ(stack.design, (Extent{260, 200}));
    EXPECT_EQ(stack.design_from, "size_mm");
    EXPECT_EQ(placements(stack.gauges), "NavCom1 250x95; ADF 170x44; ");
    EXPECT_EQ(placements(report.vcockpits[0].gauges), "XPNR 256x80; ");
    // Both NavCom1 placements are the module's one NavCom1.
    EXPECT_EQ(main.gauges[0].known, stack.gauges[0].known);
}

// ---------------------------------------------------------------------------
// Rules, on a gauge file of one 200 by 100 gauge and one 91 by 30

const GaugeFile boxes{"Boxes", "boxes.so", {{"Box", {200, 100}}, {"Small", {91, 30}}}};

struct Rule {
    const char* name;
    const char* lines;  // the window's keys and gauges, from line 4
    // The complete text expected, so an empty string says that nothing at all may be reported.
    const char* problems;
};

void PrintTo(const Rule& c, std::ostream* out)
{
    *out << c.name;
}

// Places are exact: a 200 wide gauge at X 0 fills a 200 wide window, and at X 200 it shares no
// pixel with it and gets the "wholly outside" message in place of "sticks out". Overhang is
// measured on the placed size, so W 100 halves Box to 100x50 and 260 + 50 - 300 = 10. Shape
// compares the two ratios: 10x4 for the 91x30 Small is 4 * 91 / (10 * 30) = 1.213, reported as
// 21%. The suggested H follows from W, as in 100 * 212 / 200 = 106.
const Rule place_rules[] = {
    {"exactly the window", "size_mm=200,100\ngauge00=Boxes!Box,0,0", ""},
    {"one past the right", "size_mm=200,100\ngauge00=Boxes!Box,1,0",
     "5: error: gauge00 Boxes!Box (1,0, 200x100) sticks out of [Window00] (200x100): 1 past its right edge\n"},
    {"past the left and top", "size_mm=300,300\ngauge00=Boxes!Box,-3,-4",
     "5: error: gauge00 Boxes!Box (-3,-4, 200x100) sticks out of [Window00] (300x300): 3 past its left edge, 4 past "
     "its top edge\n"},
    {"past the bottom at half size", "size_mm=300,300\ngauge00=Boxes!Box,0,260,100",
     "5: error: gauge00 Boxes!Box (0,260, 100x50) sticks out of [Window00] (300x300): 10 past its bottom edge\n"},
    {"touching the right edge from outside", "size_mm=200,100\ngauge00=Boxes!Box,200,0",
     "5: error: gauge00 Boxes!Box (200,0, 200x100) lies wholly outside [Window00] (200x100)\n"},
    {"ending at the left edge", "size_mm=200,100\ngauge00=Boxes!Box,-200,0",
     "5: error: gauge00 Boxes!Box (-200,0, 200x100) lies wholly outside [Window00] (200x100)\n"},
    {"below the window", "size_mm=200,100\ngauge00=Boxes!Box,0,100",
     "5: error: gauge00 Boxes!Box (0,100, 200x100) lies wholly outside [Window00] (200x100)\n"},
    {"the width alone judges across only", "size_mm=200\ngauge00=Boxes!Box,0,5000", ""},
    {"the width alone still judges across", "size_mm=150\ngauge00=Boxes!Box,0,5000",
     "5: error: gauge00 Boxes!Box (0,5000, 200x100) sticks out of [Window00] (150 wide): 50 past its right edge\n"},
    {"another file's gauge is not judged", "size_mm=10,10\ngauge00=Other!Box,500,500,4000,1", ""},
    {"no design size", "gauge00=Boxes!Box,500,500",
     "3: error: [Window00] has neither a background bitmap (file=) nor size_mm=: its gauges' coordinates have no "
     "units, so their places are not checked\n"},
    {"W alone keeps the shape", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,300", ""},
    {"W,H in shape", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,400,200", ""},
    // 200 / 105 against 200 / 100: 1.05 times as tall, 5%, not more.
    {"5% taller is within", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,200,105", ""},
    {"6% taller is not", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,200,106",
     "5: error: gauge00 Boxes!Box is stretched to 200x106: 6% taller for its width than its own 200x100, so its "
     "knobs and digits are drawn out of shape; give W alone, or H 100 for W 200\n"},
    {"5% wider is within", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,210,100", ""},
    {"6% wider is not", "size_mm=1000,1000\ngauge00=Boxes!Box,0,0,212,100",
     "5: error: gauge00 Boxes!Box is stretched to 212x100: 6% wider for its height than its own 200x100, so its "
     "knobs and digits are drawn out of shape; give W alone, or H 106 for W 212\n"},
    // 30 * 10 / 91 = 3.3: H 3 is the nearest a whole pixel comes, 10% off but never judged.
    {"the nearest whole pixel is never judged", "size_mm=1000,1000\ngauge00=Boxes!Small,0,0,10,3", ""},
    {"a pixel more on a small gauge is", "size_mm=1000,1000\ngauge00=Boxes!Small,0,0,10,4",
     "5: error: gauge00 Boxes!Small is stretched to 10x4: 21% taller for its width than its own 91x30, so its "
     "knobs and digits are drawn out of shape; give W alone, or H 3 for W 10\n"},
    {"a name in another case", "size_mm=1000,1000\ngauge00=boxes!BOX,0,0",
     "5: warning: gauge00 boxes!BOX: the gauge is named Box, in another letter case; the simulator may not match it, "
     "so write boxes!Box\n"},
};

class CheckRule : public ::testing::TestWithParam<Rule> {};

// The prefix is three lines long; a change to it shifts every line number in place_rules. No
// folder is given, so these rules stay clear of file=.
TEST_P(CheckRule, Holds)
{
    const auto checked =
        check_text(std::string("[Window Titles]\nWindow00=A\n[Window00]\n") + GetParam().lines + "\n", boxes);
    EXPECT_EQ(problem_lines(checked->report.problems), GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(check, CheckRule, ::testing::ValuesIn(place_rules), RowName());

TEST(CheckDesignSize, TheBitmapsPixelsElseSizeMm)
{
    const vindrel::test::ScratchFolder scratch("design_size");
    const std::filesystem::path& folder = scratch.path();
    // Two things are tried at once: the rows spell the name in another letter case than the file
    // on disk, and the negative height, which in a BMP means rows stored from the top down, must
    // come out as 100.
    vindrel::test::write_file(folder / "Panel.bmp", vindrel::test::bmp({.width = 320, .height = -100, .depth = 8}));
    // One byte less than 320 * 3 * 100 = 96000, the smallest shortfall there is.
    vindrel::test::write_file(folder / "cut.bmp",
                              vindrel::test::bmp({.width = 320, .height = 100, .pixel_bytes_short = 1}));
    struct Row {
        const char* name;
        const char* keys;
        // Empty when neither a usable bitmap nor size_mm gives a size.
        std::optional<Extent> design;
        // The key or file that gave the size, spelled as in the panel and not as on disk:
        // panel.BMP, although the file is Panel.bmp.
        const char* from;
        const char* problems;
    };
    // When file=cut.bmp fails without a size_mm, its own error is the only one expected; the
    // message about a window without a design size does not follow it.
    const Row rows[] = {
        {"the bitmap wins over size_mm", "file=panel.BMP\nsize_mm=640,480", Extent{320, 100}, "panel.BMP", ""},
        {"size_mm alone", "size_mm=640,480", Extent{640, 480}, "size_mm", ""},
        {"a missing bitmap falls back to size_mm", "file=gone.bmp\nsize_mm=640,480", Extent{640, 480}, "size_mm",
         "4: error: [Window00] file=gone.bmp: no such file beside the panel.cfg, in any letter case\n"},
        {"a bitmap cut short is no bitmap", "file=cut.bmp", std::nullopt, "",
         "4: error: [Window00] file=cut.bmp is not a BMP: it is cut short: 95999 bytes of pixels where 320 by 100 at "
         "24 bits need 96000\n"},
        {"the high-resolution bitmap is looked for too", "file=panel.bmp\nfile_1024=panel_1024.bmp", Extent{320, 100},
         "panel.bmp",
         "5: error: [Window00] file_1024=panel_1024.bmp: no such file beside the panel.cfg, in any letter case\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto checked =
            check_text(std::string("[Window Titles]\nWindow00=A\n[Window00]\n") + row.keys + "\n", boxes, folder);
        // Guards the indexing. Being fatal, it ends the test, and the rows after a failing one are
        // not run.
        ASSERT_EQ(checked->report.windows.size(), 1u);
        EXPECT_EQ(checked->report.windows[0].design, row.design);
        EXPECT_EQ(checked->report.windows[0].design_from, row.from);
        EXPECT_EQ(problem_lines(checked->report.problems), row.problems);
    }
}

TEST(CheckNames, TheNearestNameIsFewestEditsAway)
{
    const GaugeFile ours = loaded_gauge_file();
    // Letter case must not count as an edit. If it did, "adf " would be four edits from both ADF
    // and AP, and AP comes earlier in the module's order; without case, ADF is one edit away, the
    // trailing space.
    const std::pair<const char*, const char*> rows[] = {
        {"NavCon1", "NavCom1"}, {"NavCom3", "NavCom1"},  // a tie goes to the first in the module's order
        {"Navcom2", "NavCom2"}, {"XPDR", "XPNR"},       {"adf ", "ADF"}, {"OAT1", "OAT"}, {"Audi0", "Audio"},
    };
    for (const auto& [name, nearest] : rows)
        EXPECT_EQ(nearest_name(name, ours.gauges), nearest) << name;
    // With no gauges to choose from the answer is an empty name.
    EXPECT_EQ(nearest_name("ADF", {}), "");
}

}  // namespace
}  // namespace vindrel::host::panel_cfg

namespace vindrel::host::panel_cfg {
namespace {

// A gauge placed more than once is noted with the names scenarios give its
// instances, unless a window the titles never reach holds one of them: that
// one is no instance, so the lines' order is not the instances'.
TEST(CheckRepeats, NameTheInstancesOnlyWhereEveryPlacementIsOne)
{
    const GaugeFile ours = loaded_gauge_file();
    // Both windows are titled, so the two ADF placements are the instances ADF@1 and ADF@2 in line
    // order.
    const std::string reached = "[Window Titles]\nWindow00=A\nWindow01=B\n[Window00]\nsize_mm=400,400\n"
                                "gauge00=Vindrel!ADF, 0, 0\n[Window01]\nsize_mm=400,400\ngauge00=Vindrel!ADF, 0, 0\n";
    // The same two placements without a title for Window01, so the second is never opened and is
    // not an instance.
    const std::string one_unreached = "[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=400,400\n"
                                      "gauge00=Vindrel!ADF, 0, 0\n[Window01]\nsize_mm=400,400\n"
                                      "gauge00=Vindrel!ADF, 0, 0\n";
    const std::pair<const std::string*, bool> rows[] = {{&reached, true}, {&one_unreached, false}};
    for (const auto& [text, named] : rows) {
        SCOPED_TRACE(*text);
        const auto checked = check_text(*text, ours);
        std::ostringstream out, err;
        // The note is part of the printed listing and not of the report's problems, so the
        // printing function is called on string streams.
        print_check(checked->report, ours, "panel.cfg", out, err);
        // The repeat itself is noted in both rows; only the sentence with the instance names
        // depends on the titles.
        EXPECT_NE(out.str().find("ADF is placed 2 times (lines "), std::string::npos) << out.str();
        // Compares found with wanted, so the sentence must be there in the first row and must be
        // absent in the second.
        EXPECT_EQ(out.str().find("scenarios name them ADF@1 to ADF@2, in this order") != std::string::npos, named)
            << out.str();
    }
}

}  // namespace
}  // namespace vindrel::host::panel_cfg
