// Transponder "XPNR": the code readout under a cover, ON, a VFR button that
// sets 1200 and lights for five counts, four digit buttons and the mode knob.
// IDT and the digit buttons 0, 5, 6 and 7 are painted only and have no rectangle.
#include "common/clicks.h"
#include "common/conversions.h"
#include "common/elements.h"
#include "common/frequency_format.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: the code, a packed-decimal word of its four digits, and the
// simulator's tick count, the VFR light's time base.
constexpr std::uint32_t xpndr_code_token = 38;
constexpr std::uint32_t tick_token = 1;

// Events: digit steps (thousands to units), the code reset, the mode knob.
constexpr std::uint32_t xpndr_thousands_up_event = 0x10073;
constexpr std::uint32_t xpndr_hundreds_up_event = 0x10074;
constexpr std::uint32_t xpndr_tens_up_event = 0x10075;
constexpr std::uint32_t xpndr_units_up_event = 0x10076;
constexpr std::uint32_t xpndr_code_reset_event = 0x100B3;  // code 0000
constexpr std::uint32_t xpndr_knob_up_event = 0x1039C;
constexpr std::uint32_t xpndr_knob_down_event = 0x1039B;

// Bitmaps: picture 0 of each set. 0x442, a third VFR picture, ships but no element shows it.
constexpr std::uint32_t xpndr_background_bmp = 0x420;
constexpr std::uint32_t xpndr_lamp_bmp = 0x425;
constexpr std::uint32_t xpndr_vfr_button_bmp = 0x440;
constexpr std::uint32_t xpndr_on_button_bmp = 0x435;
constexpr std::uint32_t xpndr_cover_bmp = 0x430;

constexpr ColorRef xpndr_text_color = 0x0080FF;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, the VFR button's
// light, the tick count of its last press (signed, not a flag), and the record of the tick count.
constinit std::int32_t xpndr_on = 0;
constinit std::int32_t xpndr_vfr_flash = 0;
constinit std::int32_t xpndr_vfr_stamp = 0;
constinit ModuleVar tick_var = token_var(tick_token);

namespace {

constinit std::int32_t xpndr_started = 0;

// The VFR light goes out at the pre-update whose count reads exactly the press
// count plus five; the expired stamp fires again only at a count of exactly -95.
constexpr std::int32_t xpndr_vfr_light_ticks = 5;
constexpr std::int32_t xpndr_vfr_stamp_expired = -100;

void xpndr_vfr_timeout()
{
    const std::int32_t due = add_wrapping(xpndr_vfr_stamp, xpndr_vfr_light_ticks);
    if (static_cast<double>(due) == var_f64(tick_var)) {
        xpndr_vfr_flash = 0;
        xpndr_vfr_stamp = xpndr_vfr_stamp_expired;
    }
}

void VINDREL_CALL xpndr_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var, tick_var);
        if (power_is_off()) {
            xpndr_on = 0;
            xpndr_vfr_flash = 0;
        }
        xpndr_vfr_timeout();
    } else if (service == service_pre_draw) {
        if (first_draw(xpndr_started)) {
            xpndr_on = 0;
            xpndr_vfr_flash = 0;
            xpndr_vfr_stamp = 0;
        }
    }
}

double VINDREL_CALL xpndr_code_text(StringElement* element)
{
    format_xpndr_code(var_u32(element->sources[0]), element->text);
    return 0;
}

// A digit press puts the VFR light out even while the unit is off.
template <std::uint32_t event>
std::int32_t VINDREL_CALL xpndr_digit_button(const MousePoint* point, std::uint32_t mouse_flags)
{
    xpndr_vfr_flash = 0;
    return guarded_event<xpndr_on, event, click4_wav>(point, mouse_flags);
}

// The one handler that clicks first. Reset, then 1, 1, 2 steps: 0000, 1000,
// 1100, 1200. No test of ON or power; every press stamps, lit or not.
std::int32_t VINDREL_CALL xpndr_vfr_button(const MousePoint*, std::uint32_t)
{
    play_click(click3_wav);
    send_event(xpndr_code_reset_event);
    send_event(xpndr_thousands_up_event);
    send_event(xpndr_hundreds_up_event);
    send_event(xpndr_hundreds_up_event);
    toggle(xpndr_vfr_flash);
    xpndr_vfr_stamp = truncate_to_int32(var_f64(tick_var));
    return 0;
}

// The reset goes out on every press; only switching on puts the VFR light out.
std::int32_t VINDREL_CALL xpndr_on_button(const MousePoint*, std::uint32_t)
{
    send_event(xpndr_code_reset_event);
    toggle(xpndr_on);
    if (xpndr_on == 1)
        xpndr_vfr_flash = 0;
    play_click(click2_upper_wav);
    return 0;
}

struct XpndrElements {
    StaticImageElement background;
    StaticImageElement lamp;
    StringElement code;
    IconElement vfr_button;
    IconElement on_button;
    IconElement cover;
};

extern XpndrElements xpndr_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit XpndrElements xpndr_elements = {
    //                       bitmap / box           x    y   token             callback
    static_image(xpndr_header, xpndr_background_bmp, 0,   0,                                            &xpndr_elements.lamp.header),
    static_image(xpndr_header, xpndr_lamp_bmp,       8,   37,                                           &xpndr_elements.code.header),  // never lit
    string_element(xpndr_header, {90, 14, 162, 29},           xpndr_code_token, xpndr_text_color, xpndr_code_text, &xpndr_elements.vfr_button.header),
    // The VFR button lies outside the cover, so its light shows while the unit is off.
    icon(xpndr_header, xpndr_vfr_button_bmp,         184, 57, no_token,         flag_picture<xpndr_vfr_flash>, &xpndr_elements.on_button.header),
    icon(xpndr_header, xpndr_on_button_bmp,          213, 52, no_token,         flag_picture<xpndr_on>, &xpndr_elements.cover.header),
    icon(xpndr_header, xpndr_cover_bmp,              32,  11, no_token,         flag_picture<xpndr_on>, end_of_chain),
};
// clang-format on

constinit ElementHeader* xpndr_root = &xpndr_elements.background.header;

// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect xpndr_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor             click              handler
    mouse_child({26, 54, 19, 16},  cursor_up_arrow,   mouse_left_single, xpndr_digit_button<xpndr_thousands_up_event>),
    mouse_child({47, 58, 20, 12},  cursor_up_arrow,   mouse_left_single, xpndr_digit_button<xpndr_hundreds_up_event>),
    mouse_child({72, 59, 17, 11},  cursor_up_arrow,   mouse_left_single, xpndr_digit_button<xpndr_tens_up_event>),
    mouse_child({93, 58, 17, 11},  cursor_up_arrow,   mouse_left_single, xpndr_digit_button<xpndr_units_up_event>),
    mouse_child({182, 55, 25, 15}, cursor_hand,       mouse_left_single, xpndr_vfr_button),
    mouse_child({216, 54, 22, 16}, cursor_hand,       mouse_left_single, xpndr_on_button),
    mouse_child({219, 23, 17, 13}, cursor_up_arrow,   mouse_left_repeat, silent_event<xpndr_knob_up_event>),
    mouse_child({218, 39, 18, 10}, cursor_down_arrow, mouse_left_repeat, silent_event<xpndr_knob_down_event>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader xpndr_header = gauge_header("XPNR", xpndr_root, xpndr_mouse_rects, xpndr_gauge_callback);

}  // namespace vindrel
