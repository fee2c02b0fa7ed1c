// NAV/COM radio 2 "NavCom2": COM and NAV active and standby frequencies, ON,
// two ACT lights. Tunes and transfers only by sending events; the design is in
// navcom.h, this file gives the unit's differences.
#include "gauges/gauges.h"
#include "gauges/navcom.h"

namespace vindrel {

namespace {

// Tokens: the four frequency words, and NAV 2's signal flag for the NAV ACT light.
constexpr std::uint32_t navcom2_com_active_token = 870;
constexpr std::uint32_t navcom2_com_standby_token = 871;
constexpr std::uint32_t navcom2_nav_active_token = 27;
constexpr std::uint32_t navcom2_nav_standby_token = 873;
constexpr std::uint32_t nav2_act_token = 58;

// Events, in mouse-map order.
constexpr std::uint32_t navcom2_com_transfer_event = 0x1038C;
constexpr std::uint32_t navcom2_com_knob_upper_left_event = 0x10385;
constexpr std::uint32_t navcom2_com_knob_lower_left_event = 0x10384;
constexpr std::uint32_t navcom2_com_knob_upper_right_event = 0x10388;
constexpr std::uint32_t navcom2_com_knob_lower_right_event = 0x10386;
constexpr std::uint32_t navcom2_nav_knob_upper_right_event = 0x1006F;
constexpr std::uint32_t navcom2_nav_knob_lower_right_event = 0x1006E;
constexpr std::uint32_t navcom2_nav_transfer_event = 0x10394;
constexpr std::uint32_t navcom2_nav_knob_upper_left_event = 0x1006D;
constexpr std::uint32_t navcom2_nav_knob_lower_left_event = 0x1006C;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t navcom2_background_bmp = 0x360;
constexpr std::uint32_t navcom2_cover_bmp = 0x365;
constexpr std::uint32_t navcom2_on_button_bmp = 0x375;
constexpr std::uint32_t navcom2_act_light_bmp = 0x370;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, and the records its
// ACT lights show: the audio panel's COM 2 selection and NAV 2's signal.
constinit std::int32_t navcom2_on = 0;
constinit ModuleVar com2_sel_var = token_var(com2_sel_token);
constinit ModuleVar nav2_act_var = token_var(nav2_act_token);

namespace {

constinit std::int32_t navcom2_started = 0;

constexpr NavComUnit navcom2_unit = {
    .on = navcom2_on,
    .started = navcom2_started,
    .com_selected_var = com2_sel_var,
    .nav_active_var = nav2_act_var,
    .tokens = {.com_active = navcom2_com_active_token,
               .com_standby = navcom2_com_standby_token,
               .nav_active = navcom2_nav_active_token,
               .nav_standby = navcom2_nav_standby_token},
    .bitmaps = {.background = navcom2_background_bmp,
                .cover = navcom2_cover_bmp,
                .on_button = navcom2_on_button_bmp,
                .act_light = navcom2_act_light_bmp},
    .on_button_at = {0, 72},                              // a 39 x 22 button, NavCom1's is 36 x 23
    .icon_order = NavComIconOrder::on_button_then_cover,  // NavCom1 draws the cover first
    .events = {.com_transfer = navcom2_com_transfer_event,
               .com_knob_upper_left = navcom2_com_knob_upper_left_event,
               .com_knob_lower_left = navcom2_com_knob_lower_left_event,
               .com_knob_upper_right = navcom2_com_knob_upper_right_event,
               .com_knob_lower_right = navcom2_com_knob_lower_right_event,
               .nav_knob_upper_right = navcom2_nav_knob_upper_right_event,
               .nav_knob_lower_right = navcom2_nav_knob_lower_right_event,
               .nav_transfer = navcom2_nav_transfer_event,
               .nav_knob_upper_left = navcom2_nav_knob_upper_left_event,
               .nav_knob_lower_left = navcom2_nav_knob_lower_left_event},
};

extern NavComElements navcom2_elements;

constinit NavComElements navcom2_elements = navcom_elements<navcom2_unit>(navcom2_header, navcom2_elements);

constinit ElementHeader* navcom2_root = &navcom2_elements.background.header;

}  // namespace

constinit GaugeHeader navcom2_header =
    gauge_header("NavCom2", navcom2_root, navcom_mouse_rects<navcom2_unit>, navcom_gauge_callback<navcom2_unit>);

}  // namespace vindrel
