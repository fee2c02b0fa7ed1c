// A simulator can hand over -0.0 (a product with a negative zero, a tiny
// negative rounded to a float). Where a readout's lower bound is 0, its zero
// prints without a dash; the vertical speed (bound -9999) and the OAT (no
// bound) print what their formats print for it.
#include "module_fixture.h"

namespace vindrel::test {
namespace {

// Below the smallest float denormal: the nearest float is -0.0.
constexpr double tiny_negative = -1e-50;

struct ZeroRow {
    const char* name;
    const char* gauge;
    int element;
    std::uint32_t token;
    double value;
    std::int32_t* mode;  // the gauge's mode flag for this row, or null
    std::int32_t mode_value;
    const char* expected;
};

void PrintTo(const ZeroRow& row, std::ostream* out)
{
    *out << row.name;
}

constexpr int ap_altitude = 2, ap_vertical_speed = 3;
constexpr int dme_ground_speed = 3, dme_distance = 4, dme_speed_or_time = 5;
constexpr int oat_temperature = 2;

const ZeroRow zero_rows[] = {
    {"altitude_minus_0", "AP", ap_altitude, 109, -0.0, nullptr, 0, "ALT 00000"},
    {"altitude_tiny_negative", "AP", ap_altitude, 109, tiny_negative, nullptr, 0, "ALT 00000"},
    {"altitude_plus_0", "AP", ap_altitude, 109, 0.0, nullptr, 0, "ALT 00000"},
    {"ground_speed_minus_0", "DME", dme_ground_speed, 832, -0.0, nullptr, 0, "000"},
    {"ground_speed_tiny_negative", "DME", dme_ground_speed, 832, tiny_negative, nullptr, 0, "000"},
    {"distance_minus_0", "DME", dme_distance, 372, -0.0, nullptr, 0, "000.0"},
    {"distance_tiny_negative", "DME", dme_distance, 372, tiny_negative, nullptr, 0, "000.0"},
    {"speed_minus_0", "DME", dme_speed_or_time, dme_speed_token, -0.0, &dme_time_mode, 0, "000"},
    {"time_minus_0", "DME", dme_speed_or_time, dme_time_token, -0.0, &dme_time_mode, 1, "000"},
    // Their formats' own texts: a negative zero keeps its sign.
    {"vertical_speed_minus_0", "AP", ap_vertical_speed, 120, -0.0, nullptr, 0, "VSP -0000"},
    {"vertical_speed_tiny_negative", "AP", ap_vertical_speed, 120, tiny_negative, nullptr, 0, "VSP -0000"},
    {"oat_celsius_minus_0", "OAT", oat_temperature, 350, -0.0, &oat_fahrenheit, 0, " -0"},
    // -0.0 x 1.8 x 256 + 32 is 32.
    {"oat_fahrenheit_minus_0", "OAT", oat_temperature, 350, -0.0, &oat_fahrenheit, 1, " 32"},
};

class NegativeZero : public ModuleTest, public ::testing::WithParamInterface<ZeroRow> {};

TEST_P(NegativeZero, PrintsTheReadoutsZeroText)
{
    const ZeroRow& row = GetParam();
    draw(row.gauge);  // past the first draw, which resets the mode flags
    set(power_token, 1.0);
    set(row.token, row.value);
    update(row.gauge);  // the DME's speed and time are global records
    if (row.mode != nullptr)
        *row.mode = row.mode_value;
    EXPECT_EQ(text(row.gauge, row.element), row.expected);
}

std::string row_name(const ::testing::TestParamInfo<ZeroRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Readouts, NegativeZero, ::testing::ValuesIn(zero_rows), row_name);

}  // namespace
}  // namespace vindrel::test
