// The transponder: the VFR light and its stamp, the digit and ON buttons, the code text.
#include <cmath>
#include <limits>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

// Transponder: the VFR stamp is the count truncated toward zero.

constexpr std::int32_t xpndr_vfr_x = 190, xpndr_vfr_y = 60;
constexpr std::int32_t xpndr_on_x = 220, xpndr_on_y = 60;
constexpr std::int32_t xpndr_digit1_x = 30, xpndr_digit1_y = 60;

class Transponder : public ModuleTest {
protected:
    // Power on, first draw done, the count delivered by a pre-update.
    void at_count(double tick)
    {
        set(power_token, 1.0);
        set(tick_token, tick);
        draw("XPNR");
        update("XPNR");
        // Empties the trace of what the draw and update left, so that a later trace() holds only
        // what the test's own click did.
        trace();
    }
};

TEST_F(Transponder, VfrStampsTheCountTruncatedTowardZero)
{
    // 1e12, -1e12 and NaN have no 32-bit value, and a bare cast of them is undefined in C++, so
    // their rows pin the results down.
    const struct {
        const char* name;
        double tick;
        std::int32_t stamp;
    } rows[] = {
        {"100.7 truncates down", 100.7, 100},
        {"37.6 gives 37", 37.6, 37},
        {"-3.9 truncates toward zero", -3.9, -3},
        {"whole count", 42.0, 42},
        {"above the int range holds at the top", 1e12, INT32_MAX},
        {"below the int range holds at the bottom", -1e12, INT32_MIN},
        {"nan gives 0", nan_value, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        at_count(row.tick);
        // State carries over between rows, and a press on a lit light puts it out: without this
        // reset the second row would end with flash 0.
        xpndr_vfr_flash = 0;
        click("XPNR", xpndr_vfr_x, xpndr_vfr_y);
        EXPECT_EQ(xpndr_vfr_stamp, row.stamp);
        EXPECT_EQ(xpndr_vfr_flash, 1);
    }
}

// The stamp takes the count the last pre-update delivered, not the host's current one.
TEST_F(Transponder, VfrReadsTheCountOfTheLastPreUpdate)
{
    at_count(100.7);
    set(tick_token, 250.0);
    // No update follows the set, so the module still holds 100.7 and stamps 100, not 250.
    click("XPNR", xpndr_vfr_x, xpndr_vfr_y);
    EXPECT_EQ(xpndr_vfr_stamp, 100);
}

TEST_F(Transponder, VfrLightLastsFromTheStampToTheStampPlusFive)
{
    at_count(100.7);
    click("XPNR", xpndr_vfr_x, xpndr_vfr_y);
    const struct {
        double tick;
        std::int32_t flash, stamp;
    } steps[] = {
        {101, 1, 100}, {104, 1, 100}, {104.5, 1, 100}, {105, 0, -100}, {106, 0, -100},
    };
    // The steps share one lit light, so their order matters. The five counts run from the stamp,
    // 100, not from 100.7: the light still shows at 104.5 and is out at 105, where 100.7 + 5 would
    // have kept it lit. The stamp then drops to -100.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tick);
        set(tick_token, step.tick);
        update("XPNR");
        EXPECT_EQ(xpndr_vfr_flash, step.flash);
        EXPECT_EQ(xpndr_vfr_stamp, step.stamp);
        EXPECT_EQ(picture("XPNR", 4), step.flash);
    }
}

TEST_F(Transponder, SecondVfrPressPutsTheLightOutAndStampsAgain)
{
    at_count(100.7);
    click("XPNR", xpndr_vfr_x, xpndr_vfr_y);
    // Only two counts past the first stamp, so the light is still lit when the second press comes.
    at_count(102.2);
    click("XPNR", xpndr_vfr_x, xpndr_vfr_y);
    EXPECT_EQ(xpndr_vfr_flash, 0);
    EXPECT_EQ(xpndr_vfr_stamp, 102);
    at_count(107);  // the new stamp's timeout finds the light already out
    EXPECT_EQ(xpndr_vfr_flash, 0);
    EXPECT_EQ(xpndr_vfr_stamp, -100);
}

TEST_F(Transponder, DigitButtonsPutTheLightOutOnOrOff)
{
    for (const std::int32_t on : {0, 1}) {
        SCOPED_TRACE(on);
        at_count(10);
        // Both flags are set after at_count, because its update runs the light's timeout and could
        // put out a light lit earlier.
        xpndr_on = on;
        xpndr_vfr_flash = 1;
        click("XPNR", xpndr_digit1_x, xpndr_digit1_y);
        EXPECT_EQ(xpndr_vfr_flash, 0);
        EXPECT_EQ(xpndr_on, on);
    }
}

TEST_F(Transponder, OnPutsTheLightOutOnlyWhenItSwitchesOn)
{
    const struct {
        const char* name;
        std::int32_t on_before, on_after, flash_after;
    } rows[] = {
        {"switching on", 0, 1, 0},
        {"switching off leaves the light", 1, 0, 1},
        {"flag 2 counts as on: switches off", 2, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        at_count(10);
        xpndr_on = row.on_before;
        xpndr_vfr_flash = 1;
        click("XPNR", xpndr_on_x, xpndr_on_y);
        EXPECT_EQ(xpndr_on, row.on_after);
        EXPECT_EQ(xpndr_vfr_flash, row.flash_after);
        // Every row expects the same two entries in this order, whichever way the switch goes.
        EXPECT_EQ(trace(), (Trace{event_line(0x100B3), click2_upper}));
    }
}

TEST_F(Transponder, CodeTextAndLightsFollowTheFlags)
{
    at_count(10);
    // Each hex digit of the word is one code digit, and the text must keep the leading zero.
    set_word(38, 0x0123);
    xpndr_on = 1;
    xpndr_vfr_flash = 0;
    EXPECT_EQ(text("XPNR", 3), "0123");
    EXPECT_EQ(picture("XPNR", 4), 0.0);
    EXPECT_EQ(picture("XPNR", 5), 1.0);
    EXPECT_EQ(picture("XPNR", 6), 1.0);
    xpndr_on = 0;
    xpndr_vfr_flash = 1;
    EXPECT_EQ(picture("XPNR", 4), 1.0) << "the VFR light shows while off";
    EXPECT_EQ(picture("XPNR", 5), 0.0);
    EXPECT_EQ(picture("XPNR", 6), 0.0);
}

}  // namespace
}  // namespace vindrel::test
