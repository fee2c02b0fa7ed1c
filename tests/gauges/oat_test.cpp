// Outside-air temperature: the element chain and mouse map, the temperature
// text in both scales (also for values too wide for the host's buffer), the
// unit lights and the unit button.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "common/float_arithmetic.h"
#include "module_fixture.h"

namespace vindrel::test {
namespace {

constexpr std::uint32_t temperature_token = 350;
constexpr int temperature_element = 2;
constexpr int unit_sign_element = 3;
constexpr int unit_button_element = 4;
constexpr int celsius_legend_element = 5;
constexpr int fahrenheit_legend_element = 6;
constexpr int cover_element = 7;

class OatTest : public ModuleTest {
protected:
    // Past the first draw, which would reset the scale to Celsius.
    OatTest()
    {
        draw("OAT");
        trace();
    }

    std::string temperature(double token_value, std::int32_t fahrenheit)
    {
        set(temperature_token, token_value);
        oat_fahrenheit = fahrenheit;
        return text("OAT", temperature_element);
    }

    const ElementHeader& element(int number) { return *gauge("OAT").elements.at(number - 1).record; }
};

// ---------------------------------------------------------------------------
// Records

struct ElementRow {
    const char* name;
    ElementKind kind;
    std::uint32_t bitmap;  // picture 0; 0 for the string
    std::int32_t x, y;
};

constexpr ElementRow chain[] = {
    {"background", ElementKind::static_image, 0x380, 0, 0}, {"temperature", ElementKind::string, 0, 45, 7},
    {"unit sign", ElementKind::icon, 0x410, 70, 10},        {"unit button", ElementKind::icon, 0x395, 1, 10},
    {"Celsius legend", ElementKind::icon, 0x385, 3, 22},    {"Fahrenheit legend", ElementKind::icon, 0x400, 2, 1},
    {"display cover", ElementKind::icon, 0x390, 14, 5},
};

TEST_F(OatTest, ChainHasTheSevenElementsInOrder)
{
    ASSERT_EQ(gauge("OAT").elements.size(), std::size(chain));
    for (std::size_t i = 0; i < std::size(chain); ++i) {
        const ElementRow& row = chain[i];
        SCOPED_TRACE(row.name);
        const ElementHeader& e = element(static_cast<int>(i + 1));
        ASSERT_EQ(e.kind, row.kind);
        EXPECT_EQ(e.x, row.x);
        EXPECT_EQ(e.y, row.y);
        if (row.kind == ElementKind::static_image) {
            EXPECT_EQ(reinterpret_cast<const StaticImageElement&>(e).bitmap_id, row.bitmap);
        } else if (row.kind == ElementKind::icon) {
            EXPECT_EQ(reinterpret_cast<const IconElement&>(e).bitmap_id, row.bitmap);
            EXPECT_EQ(reinterpret_cast<const IconElement&>(e).source.token, 0u);
        }
    }
    const auto& string = reinterpret_cast<const StringElement&>(element(temperature_element));
    EXPECT_EQ(string.width, 48);
    EXPECT_EQ(string.height, 22);
    EXPECT_EQ(string.sources[0].token, temperature_token);
    EXPECT_EQ(string.foreground, 0x0000FFu);
}

TEST_F(OatTest, UnitButtonTogglesTheScaleThenClicksWhateverThePower)
{
    host::GaugeInstance& oat = gauge("OAT");
    ASSERT_EQ(oat.rects.size(), 1u);
    const MouseRect& rect = *oat.rects[0];
    EXPECT_EQ(rect.box.x, 1);
    EXPECT_EQ(rect.box.y, 9);
    EXPECT_EQ(rect.box.w, 10);
    EXPECT_EQ(rect.box.h, 13);
    EXPECT_EQ(rect.cursor, cursor_hand);
    EXPECT_EQ(rect.mouse_flags, mouse_left_single);
    const struct {
        const char* name;
        std::int32_t powered, before, after;
    } rows[] = {
        {"Celsius to Fahrenheit", 1, 0, 1},
        {"Fahrenheit to Celsius", 1, 1, 0},
        {"while dark", 0, 0, 1},
        {"any other value to Celsius", 1, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        oat_on = row.powered;
        oat_fahrenheit = row.before;
        click("OAT", 5, 15);
        EXPECT_EQ(trace(), std::vector<std::string>{R"({"sound": "sound\\click4.wav", "flags": "0x20001"})"});
        EXPECT_EQ(oat_fahrenheit, row.after);
        EXPECT_EQ(oat_on, row.powered);
    }
}

// ---------------------------------------------------------------------------
// Temperature text

struct TemperatureRow {
    const char* name;
    double value;
    const char* celsius;
    const char* fahrenheit;
};

// The gauge's worked examples; leading spaces pad to three characters.
// 0.0625 F: 0.0625 x 1.8 x 256 + 32 = 60.8, whose float lies just below it.
// 0.1 C: the float 0.1 is 0.100000001490116..., times 256 just above 25.6.
const TemperatureRow temperatures[] = {
    {"0.0625", 0.0625, " 16", " 61"},
    {"0", 0, "  0", " 32"},
    {"-0.15625", -0.15625, "-40", "-40"},
    {"0.390625", 0.390625, "100", "212"},
    {"0.1", 0.1, " 26", " 78"},
    {"1", 1, "256", "493"},
    // Only a minimum width: wider values print in full.
    {"-1", -1, "-256", "-429"},
    {"40", 40, "10240", "18464"},
    // Fahrenheit is rounded to a float once, at the end: this float t gives
    // 33.4999981 in double, whose nearest float is 33.5, printed 34 under
    // either tie rule (printed from the double it would read 33).
    {"final float rounding", 0.0032552042976021767, "  1", " 34"},
    // Worked in double this gives 34.5000021, nearest float 34.5000038: 35.
    // Worked in float it would land exactly on the tie 34.5.
    {"worked in double", 0.005425351671874523, "  1", " 35"},
};

TEST_F(OatTest, TemperatureInBothScales)
{
    for (const TemperatureRow& row : temperatures) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(temperature(row.value, 0), row.celsius);
        EXPECT_EQ(temperature(row.value, 1), row.fahrenheit);
    }
}

// Values whose whole-number text would not fit the host's 32-byte buffer
// (31 characters and the terminator) show as the infinity of their sign, as
// the infinities themselves do. Boundary texts worked out by hand from the
// floats next to 1e31 and -1e30:
//   float(1e31)        =  9999999848243207295109594873856 (31 digits: fits)
//   the next float up  = 10000000452706117102424182226944 (32: does not)
//   float(-1e29)       = -100000001504746621987668885504 (31 with the sign: fits)
//   float(-1e30)       = -1000000015047466219876688855040 (32: does not)
// Token values are these over 256, exact in binary.
constexpr float widest_positive = 9999999848243207295109594873856.0f;
const float first_too_wide_positive = std::nextafter(widest_positive, std::numeric_limits<float>::infinity());
constexpr float widest_negative = -100000001504746621987668885504.0f;
constexpr float first_too_wide_negative = -1000000015047466219876688855040.0f;

const TemperatureRow too_wide[] = {
    {"widest positive Celsius fits", widest_positive / 256.0, "9999999848243207295109594873856",
     // 1.8 times it, plus 32, rounded to a float: 32 digits.
     "inf"},
    {"next float up is too wide", first_too_wide_positive / 256.0, "inf", "inf"},
    {"widest negative Celsius fits", widest_negative / 256.0, "-100000001504746621987668885504",
     // -180000006486437105873520164864: 30 digits and the sign, which fits.
     "-180000006486437105873520164864"},
    {"next negative decade is too wide", first_too_wide_negative / 256.0, "-inf", "-inf"},
    {"largest float", std::numeric_limits<float>::max(), "inf", "inf"},
    {"lowest float", std::numeric_limits<float>::lowest(), "-inf", "-inf"},
    {"1e300 rounds to the float infinity", 1e300, "inf", "inf"},
    {"-1e300", -1e300, "-inf", "-inf"},
};

const TemperatureRow not_numbers[] = {
    {"inf", infinity, "inf", "inf"},
    {"-inf", -infinity, "-inf", "-inf"},
    {"nan", nan_value, "nan", "nan"},
};

TEST_F(OatTest, TemperatureTooWideForTheBufferShowsAsInfinity)
{
    for (std::span<const TemperatureRow> table : Tables<TemperatureRow>{too_wide, not_numbers}) {
        for (const TemperatureRow& row : table) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(temperature(row.value, 0), row.celsius);
            EXPECT_EQ(temperature(row.value, 1), row.fahrenheit);
        }
    }
}

// The same value printed by the C library's printf, unbounded, as the
// reference the gauge must match whenever the text fits.
std::string printf_text(float degrees)
{
    char full[64];
    std::snprintf(full, sizeof full, "%3.0f", static_cast<double>(degrees));
    return full;
}

TEST_F(OatTest, EveryTemperatureTextFitsTheHostsBuffer)
{
    // Every power of two in the float range, both signs, both scales: the text
    // is printf's whenever that fits, else the infinity of its sign.
    for (int exponent = -149; exponent <= 127; ++exponent) {
        for (float sign : {1.0f, -1.0f}) {
            const float t = sign * std::ldexp(1.0f, exponent);
            const float celsius = t * 256.0f;
            const float fahrenheit = nearest_float(static_cast<double>(t) * 1.8 * 256.0 + 32.0);
            for (std::int32_t scale : {0, 1}) {
                SCOPED_TRACE("2^" + std::to_string(exponent) + (sign < 0 ? " negative" : "") +
                             (scale == 1 ? " Fahrenheit" : " Celsius"));
                const std::string reference = printf_text(scale == 1 ? fahrenheit : celsius);
                const std::string shown = temperature(t, scale);
                if (reference.size() < string_text_capacity)
                    EXPECT_EQ(shown, reference);
                else
                    EXPECT_EQ(shown, sign < 0 ? "-inf" : "inf") << reference;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Lights and the cover

struct LightRow {
    const char* name;
    std::int32_t fahrenheit, powered;
    double sign_button_fahrenheit, celsius, cover;
};

const LightRow light_rows[] = {
    {"Celsius, lit", 0, 1, 0, 1, 1},
    {"Fahrenheit, lit", 1, 1, 1, 0, 1},
    {"Celsius, dark", 0, 0, 0, 1, 0},
    {"Fahrenheit, dark", 1, 0, 1, 0, 0},
    // Only 0 counts as Celsius for its legend; the others show the flag as it stands.
    {"scale flag 2", 2, 1, 2, 0, 1},
};

TEST_F(OatTest, UnitLightsShowTheScaleAndTheCoverFollowsPower)
{
    for (const LightRow& row : light_rows) {
        SCOPED_TRACE(row.name);
        oat_fahrenheit = row.fahrenheit;
        oat_on = row.powered;
        EXPECT_EQ(picture("OAT", unit_sign_element), row.sign_button_fahrenheit);
        EXPECT_EQ(picture("OAT", unit_button_element), row.sign_button_fahrenheit);
        EXPECT_EQ(picture("OAT", fahrenheit_legend_element), row.sign_button_fahrenheit);
        EXPECT_EQ(picture("OAT", celsius_legend_element), row.celsius);
        EXPECT_EQ(picture("OAT", cover_element), row.cover);
    }
}

}  // namespace
}  // namespace vindrel::test
