// NAV/COM radio 1 "NavCom1": COM and NAV active and standby frequencies, ON,
// two ACT lights. Tunes and transfers only by sending events; the design is in
// navcom.h, this file gives the unit's differences.
#include "gauges/gauges.h"
#include "gauges/navcom.h"

namespace vindrel {

namespace {

// Tokens: the four frequency words, and NAV 1's signal flag for the NAV ACT light.
constexpr std::uint32_t navcom1_com_active_token = 23;
constexpr std::uint32_t navcom1_com_standby_token = 617;
constexpr std::uint32_t navcom1_nav_active_token = 24;
constexpr std::uint32_t navcom1_nav_standby_token = 872;
constexpr std::uint32_t nav1_act_token = 49;

// Events, in mouse-map order.
constexpr std::uint32_t navcom1_com_transfer_event = 0x10344;
constexpr std::uint32_t navcom1_com_knob_upper_left_event = 0x10065;
constexpr std::uint32_t navcom1_com_knob_lower_left_event = 0x10064;
constexpr std::uint32_t navcom1_com_knob_upper_right_event = 0x10067;
constexpr std::uint32_t navcom1_com_knob_lower_right_event = 0x10066;
constexpr std::uint32_t navcom1_nav_knob_upper_right_event = 0x1006B;
constexpr std::uint32_t navcom1_nav_knob_lower_right_event = 0x1006A;
constexpr std::uint32_t navcom1_nav_transfer_event = 0x10390;
constexpr std::uint32_t navcom1_nav_knob_upper_left_event = 0x10069;
constexpr std::uint32_t navcom1_nav_knob_lower_left_event = 0x10068;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t navcom1_background_bmp = 0x330;
constexpr std::uint32_t navcom1_cover_bmp = 0x350;
constexpr std::uint32_t navcom1_on_button_bmp = 0x335;
constexpr std::uint32_t navcom1_act_light_bmp = 0x345;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, and the records its
// ACT lights show: the audio panel's COM 1 selection and NAV 1's signal.
constinit std::int32_t navcom1_on = 0;
constinit ModuleVar com1_sel_var = token_var(com1_sel_token);
constinit ModuleVar nav1_act_var = token_var(nav1_act_token);

namespace {

constinit std::int32_t navcom1_started = 0;

constexpr NavComUnit navcom1_unit = {
    .on = navcom1_on,
    .started = navcom1_started,
    .com_selected_var = com1_sel_var,
    .nav_active_var = nav1_act_var,
    .tokens = {.com_active = navcom1_com_active_token,
               .com_standby = navcom1_com_standby_token,
               .nav_active = navcom1_nav_active_token,
               .nav_standby = navcom1_nav_standby_token},
    .bitmaps = {.background = navcom1_background_bmp,
                .cover = navcom1_cover_bmp,
                .on_button = navcom1_on_button_bmp,
                .act_light = navcom1_act_light_bmp},
    .on_button_at = {1, 71},
    .icon_order = NavComIconOrder::cover_then_on_button,
    .events = {.com_transfer = navcom1_com_transfer_event,
               .com_knob_upper_left = navcom1_com_knob_upper_left_event,
               .com_knob_lower_left = navcom1_com_knob_lower_left_event,
               .com_knob_upper_right = navcom1_com_knob_upper_right_event,
               .com_knob_lower_right = navcom1_com_knob_lower_right_event,
               .nav_knob_upper_right = navcom1_nav_knob_upper_right_event,
               .nav_knob_lower_right = navcom1_nav_knob_lower_right_event,
               .nav_transfer = navcom1_nav_transfer_event,
               .nav_knob_upper_left = navcom1_nav_knob_upper_left_event,
               .nav_knob_lower_left = navcom1_nav_knob_lower_left_event},
};

extern NavComElements navcom1_elements;

constinit NavComElements navcom1_elements = navcom_elements<navcom1_unit>(navcom1_header, navcom1_elements);

constinit ElementHeader* navcom1_root = &navcom1_elements.background.header;

}  // namespace

constinit GaugeHeader navcom1_header =
    gauge_header("NavCom1", navcom1_root, navcom_mouse_rects<navcom1_unit>, navcom_gauge_callback<navcom1_unit>);

}  // namespace vindrel
