// The state a load starts from, as the built Vindrel.so has it. Each row loads
// the library afresh, so its state is the file's own static data: before any
// draw, no guarded control sends (its unit is off) though each clicks, and
// every module-wide flag and first-draw latch is 0.
#include <gtest/gtest.h>

#include "host/panel/panel.h"
#include "host/run/trace_json.h"
#include "module_state.h"

namespace vindrel::host {
namespace {

constexpr std::uint32_t power_token = 773;
constexpr std::uint32_t ap_engaged_token = 103;

std::string sound_line(const char* sound)
{
    return to_json_line(SoundStarted{sound, 0x20001});
}

std::string event_line(std::uint32_t event)
{
    return to_json_line(EventSent{event, 0});
}

// A fresh load of the module, as the simulator starts it.
std::unique_ptr<Panel> fresh_panel()
{
    EXPECT_FALSE(test::library_is_mapped(VINDREL_MODULE_PATH)) << "an earlier load is still mapped";
    std::string error;
    auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
    EXPECT_NE(module, nullptr) << error;
    return module == nullptr ? nullptr : std::make_unique<Panel>(std::move(module));
}

struct ControlRow {
    const char* name;
    const char* gauge;
    std::int32_t x, y;  // a point inside the control's rectangle
    std::vector<std::string> trace;
};

void PrintTo(const ControlRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string click2 = sound_line("sound\\click2.wav");
const std::string click4 = sound_line("sound\\click4.wav");

// Every control that sends only while its unit is on; each still clicks.
const ControlRow guarded_controls[] = {
    {"ap_alt_rocker_down", "AP", 208, 38, {click4}},
    {"ap_alt_rocker_up", "AP", 208, 19, {click4}},
    {"ap_vs_rocker_up", "AP", 233, 23, {click4}},
    {"ap_vs_rocker_down", "AP", 234, 43, {click4}},
    {"ap_ap_button", "AP", 19, 62, {click2}},
    {"ap_hdg_button", "AP", 54, 61, {click2}},
    {"ap_nav_button", "AP", 89, 61, {click2}},
    {"ap_apr_button", "AP", 125, 62, {click2}},
    {"ap_bc_button", "AP", 160, 61, {click2}},
    {"ap_alt_button", "AP", 195, 61, {click2}},
    {"adf_s1", "ADF", 82, 50, {click4}},
    {"adf_s2", "ADF", 110, 49, {click4}},
    {"adf_s3", "ADF", 141, 51, {click4}},
    {"xpndr_digit_1", "XPNR", 35, 62, {click4}},
    {"xpndr_digit_2", "XPNR", 57, 64, {click4}},
    {"xpndr_digit_3", "XPNR", 80, 64, {click4}},
    {"xpndr_digit_4", "XPNR", 101, 63, {click4}},
    // ON switches the unit on, so it never releases the engaged autopilot.
    {"ap_on_switches_on_without_release",
     "AP",
     230,
     61,
     {event_line(0x1024C), event_line(0x101F4), sound_line("sound\\CLICK2.WAV")}},
};

class LoadState : public ::testing::TestWithParam<ControlRow> {};

// With power on and the autopilot engaged, every gauge updated (which leaves
// the units as they are), and no gauge drawn yet.
TEST_P(LoadState, ControlBeforeTheFirstDrawSendsNothing)
{
    const ControlRow& row = GetParam();
    auto panel = fresh_panel();
    ASSERT_NE(panel, nullptr);
    panel->tokens().set_value(power_token, 1.0);
    panel->tokens().set_value(ap_engaged_token, 1.0);
    for (GaugeInstance& gauge : panel->gauges())
        panel->update(gauge);
    GaugeInstance& gauge = *panel->find_gauge(row.gauge);
    ASSERT_NE(Panel::hit_test(gauge, row.x, row.y), nullptr) << "the point lies in no rectangle";
    panel->click(gauge, row.x, row.y);
    std::vector<std::string> trace;
    for (const TraceEntry& entry : panel->take_trace())
        trace.push_back(to_json_line(entry));
    EXPECT_EQ(trace, row.trace);
    EXPECT_EQ(panel->breaches().total(), 0);
}

std::string row_name(const ::testing::TestParamInfo<ControlRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Guarded, LoadState, ::testing::ValuesIn(guarded_controls), row_name);

// Read in place through the library's symbol table, before any service.
TEST(LoadStateFlags, EveryFlagAndLatchIsZero)
{
    auto panel = fresh_panel();
    ASSERT_NE(panel, nullptr);
    test::ModuleState state;
    std::string error;
    ASSERT_TRUE(state.find(panel->module().linkage(), error)) << error;
    for (const test::NamedFlag& flag : state.flags)
        EXPECT_EQ(*flag.flag, 0) << flag.name;
    for (const test::NamedLatch& latch : state.latches)
        EXPECT_EQ(*latch.latch, 0) << latch.name;
}

}  // namespace
}  // namespace vindrel::host
