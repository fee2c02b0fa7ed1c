// Outside-air-temperature display "OAT": token 350 in whole degrees Celsius or
// Fahrenheit, lit while avionics power is present. Sends no event.
#include <cstring>
#include <limits>

#include "common/clicks.h"
#include "common/elements.h"
#include "common/fixed_format.h"
#include "common/float_arithmetic.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: the outside air temperature; 256 times its value is degrees Celsius.
constexpr std::uint32_t oat_temperature_token = 350;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t oat_background_bmp = 0x380;
constexpr std::uint32_t oat_unit_sign_bmp = 0x410;
constexpr std::uint32_t oat_unit_button_bmp = 0x395;
constexpr std::uint32_t oat_celsius_legend_bmp = 0x385;
constexpr std::uint32_t oat_fahrenheit_legend_bmp = 0x400;
constexpr std::uint32_t oat_cover_bmp = 0x390;

// Readout color: red.
constexpr ColorRef oat_readout_color = 0x0000FF;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): powered unless the
// avionics power reads 0.0, and Fahrenheit in place of Celsius.
constinit std::int32_t oat_on = 0;
constinit std::int32_t oat_fahrenheit = 0;

namespace {

constinit std::int32_t oat_started = 0;

void VINDREL_CALL oat_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var);
        oat_on = power_is_off() ? 0 : 1;
    } else if (service == service_pre_draw) {
        if (first_draw(oat_started)) {
            oat_fahrenheit = 0;
            oat_on = 1;
        }
    }
}

// The token times 256 is degrees Celsius. The Celsius product is the float
// product: exact in a double (a power of two), so one rounding to a float
// gives it, infinity past the float range included. The Fahrenheit one is
// worked in double and rounded to a float once at the end, which decides texts
// such as 60.8 -> " 61".
constexpr double celsius_per_token_unit = 256;
constexpr double fahrenheit_per_celsius = 1.8;
constexpr double fahrenheit_at_zero_celsius = 32;

float oat_temperature_degrees(double token_value)
{
    const float t = nearest_float(token_value);
    if (oat_fahrenheit == 1)
        return nearest_float(
            nearest_sum(nearest_product(nearest_product(t, fahrenheit_per_celsius), celsius_per_token_unit),
                        fahrenheit_at_zero_celsius));
    return nearest_float(nearest_product(t, celsius_per_token_unit));
}

// The readout has no bounds, but the host's buffer does. A number whose text
// would not fit is off any scale, so it shows as the infinity of its sign,
// the text the formatter gives a value past the float range.
constexpr char oat_format[] = "%3.0f";
constexpr std::size_t widest_float_text = 41;  // 39 digits of the largest float, a sign, the terminator

void oat_print_temperature(char* text, float degrees)
{
    char full[widest_float_text];
    print_fixed(full, sizeof full, oat_format, degrees);
    const std::size_t length = std::strlen(full);
    if (length < string_text_capacity) {
        std::memcpy(text, full, length + 1);
        return;
    }
    constexpr float infinity = std::numeric_limits<float>::infinity();
    print_fixed(text, string_text_capacity, oat_format, degrees < 0 ? -infinity : infinity);
}

double VINDREL_CALL oat_temperature_text(StringElement* element)
{
    oat_print_temperature(element->text, oat_temperature_degrees(var_f64(element->sources[0])));
    return 0;
}

double VINDREL_CALL oat_celsius_legend(IconElement*)
{
    return oat_fahrenheit == 0 ? 1.0 : 0.0;
}

struct OatElements {
    StaticImageElement background;
    StringElement temperature;
    IconElement unit_sign, unit_button, celsius_legend, fahrenheit_legend;
    IconElement cover;
};

extern OatElements oat_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit OatElements oat_elements = {
    //                                            bitmap / box      x   y   token                  callback
    static_image(oat_header, oat_background_bmp,                   0,  0,                                                     &oat_elements.temperature.header),
    string_element(oat_header, {45, 7, 48, 22},                             oat_temperature_token, oat_readout_color, oat_temperature_text, &oat_elements.unit_sign.header),
    icon(oat_header, oat_unit_sign_bmp,                            70, 10,  no_token,              flag_picture<oat_fahrenheit>, &oat_elements.unit_button.header),
    icon(oat_header, oat_unit_button_bmp,                          1,  10,  no_token,              flag_picture<oat_fahrenheit>, &oat_elements.celsius_legend.header),
    icon(oat_header, oat_celsius_legend_bmp,                       3,  22,  no_token,              oat_celsius_legend,           &oat_elements.fahrenheit_legend.header),
    icon(oat_header, oat_fahrenheit_legend_bmp,                    2,  1,   no_token,              flag_picture<oat_fahrenheit>, &oat_elements.cover.header),
    icon(oat_header, oat_cover_bmp,                                14, 5,   no_token,              flag_picture<oat_on>,         end_of_chain),
};
// clang-format on

constinit ElementHeader* oat_root = &oat_elements.background.header;

// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect oat_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h   cursor       click              handler
    mouse_child({1, 9, 10, 13},  cursor_hand, mouse_left_single, toggle_with_sound<oat_fahrenheit, click4_wav>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader oat_header = gauge_header("OAT", oat_root, oat_mouse_rects, oat_gauge_callback);

}  // namespace vindrel
