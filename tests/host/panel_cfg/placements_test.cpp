// Which of the module's gauges a panel.cfg places, in the order the host
// builds their instances, and what stops a placement: on the fixtures and on
// small panels made in the test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/panel_cfg/placements.h"
#include "host/run/scenario.h"
#include "tests/host/panel_cfg/scratch.h"

namespace vindrel::host::panel_cfg {
namespace {

std::string fixture(const std::string& name)
{
    return std::string(VINDREL_FIXTURES) + "/" + name;
}

// Names only: the placements do not need the natural sizes.
GaugeFile vindrel_names()
{
    GaugeFile file;
    file.name = "Vindrel";
    for (const char* name : {"Audio", "AP", "ADF", "DME", "NavCom1", "NavCom2", "OAT", "XPNR"})
        file.gauges.push_back({name, {}});
    return file;
}

struct PlacedRow {
    const char* name;
    int window;
    std::vector<std::string> names;
};

// The two-window fixture: the main panel's NavCom1, OAT and another file's
// clock, then the radio stack's NavCom1 and ADF; the virtual cockpit's XPNR
// is never an instance.
const PlacedRow placed_rows[] = {
    {"every window, the titles' order, each by gauge number", every_window, {"NavCom1", "OAT", "NavCom1", "ADF"}},
    {"the main panel alone", 0, {"NavCom1", "OAT"}},
    {"the radio stack alone", 1, {"NavCom1", "ADF"}},
};

TEST(PlacedGaugeNames, AreTheWindowsGaugesInOrder)
{
    for (const PlacedRow& row : placed_rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(placed_gauge_names(fixture("two_windows/panel.cfg"), vindrel_names(), row.window, names, error))
            << error;
        EXPECT_EQ(names, row.names);
    }
}

struct RefusedRow {
    const char* name;
    const char* file;  // a fixture
    int window;
    const char* error;  // after the fixture's path
};

const RefusedRow refused_rows[] = {
    {"a window the titles do not reach", "two_windows/panel.cfg", 2,
     ": the window titles do not reach Window02 (they reach Window00, Window01)"},
    {"a gauge the module does not have, in the check's words", "gauges.cfg", every_window,
     ":9: gauge00 Vindrel!NavCon1: Vindrel has no gauge \"NavCon1\"; the nearest is NavCom1"},
};

TEST(PlacedGaugeNames, RefuseWhatCannotBePlaced)
{
    for (const RefusedRow& row : refused_rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        std::string error;
        EXPECT_FALSE(placed_gauge_names(fixture(row.file), vindrel_names(), row.window, names, error));
        EXPECT_EQ(error, fixture(row.file) + row.error);
    }
}

// Other files' gauges, and a name with ".gau" the simulator would not find, are no instances of ours.
TEST(PlacedGaugeNames, AWindowOfOtherFilesGaugesPlacesNoneOfOurs)
{
    const vindrel::test::ScratchFolder folder("placements");
    const std::string path = (folder / "panel.cfg").string();
    std::ofstream(path) << "[Window Titles]\nWindow00=Clocks\n[Window00]\nsize_mm=100,100\n"
                           "gauge00=Other!Clock, 0, 0\ngauge01=Vindrel.gau!ADF, 0, 50\n";
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(placed_gauge_names(path, vindrel_names(), 0, names, error));
    EXPECT_EQ(error, path + ": places none of Vindrel's gauges in Window00");
}

TEST(PlacedGaugeNames, AFileThatCannotBeReadSaysSo)
{
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(placed_gauge_names(fixture("missing.cfg"), vindrel_names(), every_window, names, error));
    EXPECT_NE(error.find("missing.cfg"), std::string::npos) << error;
}

// Each gauge's draw, after the same lines, on a fresh load of the built
// module: as the module lists its gauges, or placed as `names` says.
std::map<std::string, std::string> draws_after(const std::string& text, const std::vector<std::string>* names)
{
    std::string error;
    auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
    EXPECT_NE(module, nullptr) << error;
    if (module == nullptr)
        return {};
    std::ostringstream trace;
    ScenarioRunner runner(std::make_unique<Panel>(std::move(module)), nullptr, trace);
    if (names != nullptr) {
        EXPECT_TRUE(runner.place(*names, error)) << error;
    }
    ScenarioError bad;
    EXPECT_TRUE(runner.run_text(text, bad)) << bad.line << ": " << bad.reason;
    std::map<std::string, std::string> draws;
    for (const char* gauge : {"Audio", "AP", "ADF", "DME", "NavCom1", "NavCom2", "OAT", "XPNR"}) {
        trace.str("");
        std::string reason;
        EXPECT_TRUE(runner.run_line(std::string("draw ") + gauge, reason)) << reason;
        draws[gauge] = trace.str();
    }
    return draws;
}

// The sample places every gauge once, in another order than the module's
// list: each gauge's trace is byte for byte what it is without a panel.
TEST(PlacedGaugeNames, APanelWithoutRepeatsTracesAsTheModulesOwnList)
{
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(placed_gauge_names(std::string(VINDREL_SOURCE_DIR) + "/docs/panel.cfg.sample", vindrel_names(),
                                   every_window, names, error))
        << error;
    ASSERT_EQ(names.size(), 8u);
    const std::string lines = "set 773 1\ncycle\nclick NavCom1 20 80\nclick ADF 215 50\nword 23 0x1850\ncycle\n";
    const auto listed = draws_after(lines, nullptr);
    const auto placed = draws_after(lines, &names);
    for (const auto& [gauge, trace] : listed) {
        SCOPED_TRACE(gauge);
        EXPECT_FALSE(trace.empty());
        EXPECT_EQ(placed.at(gauge), trace);
    }
}

}  // namespace
}  // namespace vindrel::host::panel_cfg
