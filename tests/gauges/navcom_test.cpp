// The NAV/COM units: the ACT lights while on and off, and their ON buttons.
#include <cmath>
#include <limits>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

// ACT lights: the COM light passes the audio panel's selection through while
// the unit is on; the NAV light is lit for a value greater than 0.

struct LightRow {
    const char* name;
    std::int32_t on;
    double value;
    double expected;
};

const LightRow com_act_rows[] = {
    {"selected, on", 1, 1.0, 1.0},     {"selected, off", 0, 1.0, 0.0},
    {"not selected, on", 1, 0.0, 0.0}, {"a fraction passes through unchanged", 1, 0.5, 0.5},
    {"flag 2 is not on", 2, 1.0, 0.0},
};

const LightRow nav_act_rows[] = {
    {"half, on", 1, 0.5, 1.0},
    {"one, on", 1, 1.0, 1.0},
    {"tiny positive, on", 1, 1e-300, 1.0},
    {"infinity, on", 1, infinity, 1.0},
    {"zero, on", 1, 0.0, 0.0},
    {"negative zero, on", 1, -0.0, 0.0},
    {"negative, on", 1, -1.0, 0.0},
    {"nan is not greater, on", 1, nan_value, 0.0},
    {"half, off", 0, 0.5, 0.0},
    {"flag 2 is not on", 2, 1.0, 0.0},
};

struct UnitLights {
    const char* gauge;
    std::int32_t* on;
    std::uint32_t com_selected_token;
    std::uint32_t nav_active_token;
};

const UnitLights units[] = {
    {"NavCom1", &navcom1_on, 874, 49},
    {"NavCom2", &navcom2_on, 875, 58},
};

constexpr int com_act_element = 8;
constexpr int nav_act_element = 9;

// Builds a unit's state: tokens delivered by a pre-update, then the flag set.
class NavComLights : public ModuleTest {
protected:
    void deliver(const UnitLights& unit, std::int32_t on, double com_selected, double nav_active)
    {
        set(power_token, 1.0);
        set(unit.com_selected_token, com_selected);
        set(unit.nav_active_token, nav_active);
        draw(unit.gauge);  // the first draw would switch the unit off
        update(unit.gauge);
        *unit.on = on;
    }
};

TEST_F(NavComLights, ComActShowsTheSelectionWhileOn)
{
    for (const UnitLights& unit : units) {
        for (const LightRow& row : com_act_rows) {
            SCOPED_TRACE(std::string(unit.gauge) + " " + row.name);
            deliver(unit, row.on, row.value, 0.0);
            EXPECT_EQ(picture(unit.gauge, com_act_element), row.expected);
        }
    }
}

TEST_F(NavComLights, ComActPassesNanThroughWhileOn)
{
    deliver(units[0], 1, nan_value, 0.0);
    EXPECT_TRUE(std::isnan(picture("NavCom1", com_act_element)));
}

TEST_F(NavComLights, NavActIsLitAboveZeroWhileOn)
{
    for (const UnitLights& unit : units) {
        for (const LightRow& row : nav_act_rows) {
            SCOPED_TRACE(std::string(unit.gauge) + " " + row.name);
            deliver(unit, row.on, 0.0, row.value);
            EXPECT_EQ(picture(unit.gauge, nav_act_element), row.expected);
        }
    }
}

// The lights read the records as the gauge's own pre-update left them.
TEST_F(NavComLights, LightsShowTheLastPreUpdatesValues)
{
    deliver(units[0], 1, 1.0, 1.0);
    set(874, 0.0);
    set(49, 0.0);
    EXPECT_EQ(picture("NavCom1", com_act_element), 1.0);
    EXPECT_EQ(picture("NavCom1", nav_act_element), 1.0);
    update("NavCom2");  // another unit's update refreshes other records
    EXPECT_EQ(picture("NavCom1", com_act_element), 1.0);
    update("NavCom1");
    EXPECT_EQ(picture("NavCom1", com_act_element), 0.0);
    EXPECT_EQ(picture("NavCom1", nav_act_element), 0.0);
}

TEST_F(ModuleTest, NavComOnButtonsAreIndependent)
{
    click("NavCom1", 20, 80);
    EXPECT_EQ(navcom1_on, 1);
    EXPECT_EQ(navcom2_on, 0);
    click("NavCom2", 20, 80);
    EXPECT_EQ(navcom2_on, 1);
    click("NavCom1", 20, 80);
    EXPECT_EQ(navcom1_on, 0);
    EXPECT_EQ(navcom2_on, 1);
}

}  // namespace
}  // namespace vindrel::test
