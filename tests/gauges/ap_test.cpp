// Autopilot: the altitude and vertical-speed readouts and the mode lights,
// each through its element callback.
#include <cstring>
#include <limits>
#include <span>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

constexpr int ap_altitude_element = 2;
constexpr int ap_vertical_speed_element = 3;
constexpr std::uint32_t ap_altitude_ref_token = 109;
constexpr std::uint32_t ap_vertical_speed_ref_token = 120;

class ApTest : public ModuleTest {
protected:
    // Past the first draw, which would switch the unit off again.
    ApTest()
    {
        draw("AP");
        trace();
    }

    std::string readout(int element, std::uint32_t token, double value)
    {
        set(token, value);
        return text("AP", element);
    }
};

struct ReadoutRow {
    const char* name;
    int element;
    std::uint32_t token;
    double value;
    const char* expected;
};

constexpr int alt = ap_altitude_element;
constexpr int vsp = ap_vertical_speed_element;
constexpr std::uint32_t alt_token = ap_altitude_ref_token;
constexpr std::uint32_t vsp_token = ap_vertical_speed_ref_token;

const ReadoutRow readouts[] = {
    // The gauge's own worked examples.
    {"ALT 3500", alt, alt_token, 3500, "ALT 03500"},
    {"ALT 123456 held", alt, alt_token, 123456, "ALT 99999"},
    {"ALT -20 held", alt, alt_token, -20, "ALT 00000"},
    {"VSP 700", vsp, vsp_token, 700, "VSP 00700"},
    {"VSP -700", vsp, vsp_token, -700, "VSP -0700"},
    {"VSP 15000 held", vsp, vsp_token, 15000, "VSP 09999"},
    {"VSP -12000 held", vsp, vsp_token, -12000, "VSP -9999"},
    // Held before rounding: printed unheld, 99999.6 would read 100000.
    {"ALT 99999.6 held first", alt, alt_token, 99999.6, "ALT 99999"},
    {"ALT 99998.6 rounds up", alt, alt_token, 99998.6, "ALT 99999"},
    {"ALT 0.4 rounds down", alt, alt_token, 0.4, "ALT 00000"},
    {"VSP -9999.7 held first", vsp, vsp_token, -9999.7, "VSP -9999"},
    // printf keeps the sign of a negative value that rounds to zero.
    {"VSP -0.4 keeps its sign", vsp, vsp_token, -0.4, "VSP -0000"},
};

TEST_F(ApTest, ReadoutsPrintTheHeldReference)
{
    for (const ReadoutRow& row : readouts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readout(row.element, row.token, row.value), row.expected);
    }
}

// Values no simulator should send: the bounds hold the infinities, and NaN
// passes both comparisons, printing as printf prints it.
const ReadoutRow bad_readouts[] = {
    {"ALT inf", alt, alt_token, infinity, "ALT 99999"},
    {"ALT -inf", alt, alt_token, -infinity, "ALT 00000"},
    {"ALT 1e300 rounds to the float infinity", alt, alt_token, 1e300, "ALT 99999"},
    {"ALT nan", alt, alt_token, nan_value, "ALT   nan"},
    {"VSP inf", vsp, vsp_token, infinity, "VSP 09999"},
    {"VSP -inf", vsp, vsp_token, -infinity, "VSP -9999"},
    {"VSP -1e300", vsp, vsp_token, -1e300, "VSP -9999"},
    {"VSP nan", vsp, vsp_token, nan_value, "VSP   nan"},
};

TEST_F(ApTest, ReadoutsHoldValuesNoSimulatorSends)
{
    for (const ReadoutRow& row : bad_readouts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readout(row.element, row.token, row.value), row.expected);
    }
}

// The bounds keep every text at 9 characters at most ("VSP -9999", "ALT   nan"),
// well inside the host's buffer; unheld, a huge value would fill all of it.
TEST_F(ApTest, EveryReadoutTextFitsTheHostsBuffer)
{
    constexpr std::size_t longest_text = 9;
    static_assert(longest_text < string_text_capacity);
    const double extremes[] = {infinity, -infinity, nan_value, 1e300,   -1e300, 3.4e38, -3.4e38,
                               1e10,     -1e10,     99999.4,   -9999.4, 0.0,    -0.0};
    for (int element : {alt, vsp}) {
        for (double value : extremes) {
            SCOPED_TRACE("element " + std::to_string(element) + " value " + std::to_string(value));
            const std::string shown = readout(element, element == alt ? alt_token : vsp_token, value);
            EXPECT_LE(shown.size(), longest_text) << shown;
        }
    }
}

// Mode button lights (elements 10 to 15) and the annunciators above them (4 to 9).
struct ModeRow {
    const char* name;
    int button;
    int annunciator;
    std::uint32_t token;
};

constexpr ModeRow modes[] = {
    {"AP", 10, 4, 103},  {"HDG", 11, 5, 106}, {"NAV", 12, 6, 105},
    {"APR", 13, 7, 112}, {"BC", 14, 8, 113},  {"ALT", 15, 9, 108},
};

struct LightRow {
    const char* name;
    std::int32_t on;  // ap_on
    double token_value;
    double expected;
};

const LightRow lights[] = {
    {"engaged while on", 1, 1.0, 1.0},
    {"off mode while on", 1, 0.0, 0.0},
    {"engaged while off", 0, 1.0, 0.0},
};

// Token values and flags other than exactly 1: every one is dark.
const LightRow bad_lights[] = {
    {"token 2 is not exactly 1", 1, 2.0, 0.0},
    {"token 0.5 is not exactly 1", 1, 0.5, 0.0},
    {"token nan", 1, nan_value, 0.0},
    {"ap_on 2 is not exactly 1", 2, 1.0, 0.0},
    {"ap_on -1", -1, 1.0, 0.0},
};

TEST_F(ApTest, ModeButtonLightsOnlyForAnEngagedModeWhileOn)
{
    for (std::span<const LightRow> table : Tables<LightRow>{lights, bad_lights}) {
        for (const LightRow& row : table) {
            for (const ModeRow& mode : modes) {
                SCOPED_TRACE(std::string(row.name) + ", " + mode.name);
                set(mode.token, row.token_value);
                ap_on = row.on;
                EXPECT_EQ(picture("AP", mode.button), row.expected);
            }
        }
    }
}

TEST_F(ApTest, AnnunciatorsShowTheTokenWhateverTheUnit)
{
    const double values[] = {0.0, 1.0, 2.0, 0.5};
    for (const ModeRow& mode : modes) {
        for (double value : values) {
            for (std::int32_t on : {0, 1}) {
                SCOPED_TRACE(std::string(mode.name) + " token " + std::to_string(value) + " ap_on " +
                             std::to_string(on));
                set(mode.token, value);
                ap_on = on;
                EXPECT_EQ(picture("AP", mode.annunciator), value);
            }
        }
    }
}

}  // namespace
}  // namespace vindrel::test
