// Autopilot control unit "AP": six mode annunciators, the altitude and
// vertical-speed references, mode buttons, two rockers and ON. A remote for the
// simulator's autopilot: it sends mode and reference events and shows the tokens.
#include "common/clicks.h"
#include "common/elements.h"
#include "common/fixed_format.h"
#include "common/float_arithmetic.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: mode states (0 or 1) and the two references.
constexpr std::uint32_t ap_master_token = 103;
constexpr std::uint32_t ap_heading_token = 106;
constexpr std::uint32_t ap_nav_token = 105;
constexpr std::uint32_t ap_approach_token = 112;
constexpr std::uint32_t ap_back_course_token = 113;
constexpr std::uint32_t ap_altitude_hold_token = 108;
constexpr std::uint32_t ap_altitude_ref_token = 109;
constexpr std::uint32_t ap_vertical_speed_ref_token = 120;

// Events: reference steps, mode commands, and the pair every ON press sends.
constexpr std::uint32_t ap_altitude_up_event = 0x10164;
constexpr std::uint32_t ap_altitude_down_event = 0x10165;
constexpr std::uint32_t ap_vertical_speed_up_event = 0x10166;
constexpr std::uint32_t ap_vertical_speed_down_event = 0x10167;
constexpr std::uint32_t ap_master_event = 0x1002C;
constexpr std::uint32_t ap_heading_event = 0x10106;
constexpr std::uint32_t ap_nav_event = 0x100C1;
constexpr std::uint32_t ap_approach_event = 0x100BC;
constexpr std::uint32_t ap_back_course_event = 0x100C0;
constexpr std::uint32_t ap_altitude_hold_event = 0x10107;
constexpr std::uint32_t ap_on_first_event = 0x1024C;
constexpr std::uint32_t ap_on_second_event = 0x101F4;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t ap_background_bmp = 0x150;
constexpr std::uint32_t ap_ap_annunciator_bmp = 0x155;
constexpr std::uint32_t ap_hdg_annunciator_bmp = 0x160;
constexpr std::uint32_t ap_nav_annunciator_bmp = 0x175;
constexpr std::uint32_t ap_apr_annunciator_bmp = 0x205;
constexpr std::uint32_t ap_bc_annunciator_bmp = 0x210;
constexpr std::uint32_t ap_alt_annunciator_bmp = 0x220;
constexpr std::uint32_t ap_ap_button_bmp = 0x165;
constexpr std::uint32_t ap_hdg_button_bmp = 0x180;
constexpr std::uint32_t ap_nav_button_bmp = 0x200;
constexpr std::uint32_t ap_apr_button_bmp = 0x185;
constexpr std::uint32_t ap_bc_button_bmp = 0x190;
constexpr std::uint32_t ap_alt_button_bmp = 0x195;
constexpr std::uint32_t ap_on_button_bmp = 0x170;
constexpr std::uint32_t ap_cover_bmp = 0x215;

// Readout colors.
constexpr ColorRef ap_alt_color = 0x0080FF;
constexpr ColorRef ap_vsp_color = 0x4080FF;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, and the record of the
// autopilot's master switch that the ON button reads.
constinit std::int32_t ap_on = 0;
constinit ModuleVar ap_master_var = token_var(ap_master_token);

namespace {

constinit std::int32_t ap_started = 0;

void VINDREL_CALL ap_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(ap_master_var, power_var);
        if (power_is_off())
            ap_on = 0;
    } else if (service == service_pre_draw) {
        if (first_draw(ap_started))
            ap_on = 0;
    }
}

// Readouts: nearest float, held to the bounds (upper first), whole numbers.
constexpr float ap_altitude_max_ft = 99999;
constexpr float ap_altitude_min_ft = 0;
constexpr float ap_vertical_speed_max_fpm = 9999;
constexpr float ap_vertical_speed_min_fpm = -9999;

double VINDREL_CALL ap_altitude_text(StringElement* element)
{
    print_bounded(element->text, string_text_capacity, "ALT %05.0f", nearest_float(var_f64(element->sources[0])),
                  ap_altitude_max_ft, ap_altitude_min_ft);
    return 0;
}

double VINDREL_CALL ap_vertical_speed_text(StringElement* element)
{
    print_bounded(element->text, string_text_capacity, "VSP %05.0f", nearest_float(var_f64(element->sources[0])),
                  ap_vertical_speed_max_fpm, ap_vertical_speed_min_fpm);
    return 0;
}

// Annunciators show the mode token as it stands; the cover hides them while off.
double VINDREL_CALL ap_annunciator(IconElement* element)
{
    return var_f64(element->source);
}

// A mode button lights only for a mode exactly engaged while the unit is on.
double VINDREL_CALL ap_mode_light(IconElement* element)
{
    return var_f64(element->source) == 1.0 && ap_on == 1 ? 1.0 : 0.0;
}

// Both sends happen on every press; switching off also releases an engaged autopilot.
std::int32_t VINDREL_CALL ap_on_button(const MousePoint*, std::uint32_t)
{
    send_event(ap_on_first_event);
    send_event(ap_on_second_event);
    toggle(ap_on);
    if (ap_on == 0 && var_f64(ap_master_var) == 1.0)
        send_event(ap_master_event);
    play_click(click2_upper_wav);
    return 0;
}

struct ApElements {
    StaticImageElement background;
    StringElement altitude;
    StringElement vertical_speed;
    IconElement ap_annunciator, hdg_annunciator, nav_annunciator, apr_annunciator, bc_annunciator, alt_annunciator;
    IconElement ap_button, hdg_button, nav_button, apr_button, bc_button, alt_button, on_button;
    IconElement cover;
};

extern ApElements ap_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit ApElements ap_elements = {
    //                     bitmap / box                  x    y   token                     callback
    static_image(ap_header, ap_background_bmp,          0,   0,                                                  &ap_elements.altitude.header),
    string_element(ap_header, {122, 14, 130, 21},                 ap_altitude_ref_token,    ap_alt_color, ap_altitude_text, &ap_elements.vertical_speed.header),
    string_element(ap_header, {122, 29, 130, 21},                 ap_vertical_speed_ref_token, ap_vsp_color, ap_vertical_speed_text, &ap_elements.ap_annunciator.header),
    icon(ap_header, ap_ap_annunciator_bmp,              29,  16,  ap_master_token,          ap_annunciator,   &ap_elements.hdg_annunciator.header),
    icon(ap_header, ap_hdg_annunciator_bmp,             30,  29,  ap_heading_token,         ap_annunciator,   &ap_elements.nav_annunciator.header),
    icon(ap_header, ap_nav_annunciator_bmp,             60,  16,  ap_nav_token,             ap_annunciator,   &ap_elements.apr_annunciator.header),
    icon(ap_header, ap_apr_annunciator_bmp,             60,  29,  ap_approach_token,        ap_annunciator,   &ap_elements.bc_annunciator.header),
    icon(ap_header, ap_bc_annunciator_bmp,              92,  29,  ap_back_course_token,     ap_annunciator,   &ap_elements.alt_annunciator.header),
    icon(ap_header, ap_alt_annunciator_bmp,             92,  16,  ap_altitude_hold_token,   ap_annunciator,   &ap_elements.ap_button.header),
    icon(ap_header, ap_ap_button_bmp,                   0,   53,  ap_master_token,          ap_mode_light,    &ap_elements.hdg_button.header),
    icon(ap_header, ap_hdg_button_bmp,                  40,  53,  ap_heading_token,         ap_mode_light,    &ap_elements.nav_button.header),
    icon(ap_header, ap_nav_button_bmp,                  75,  53,  ap_nav_token,             ap_mode_light,    &ap_elements.apr_button.header),
    icon(ap_header, ap_apr_button_bmp,                  112, 53,  ap_approach_token,        ap_mode_light,    &ap_elements.bc_button.header),
    icon(ap_header, ap_bc_button_bmp,                   147, 53,  ap_back_course_token,     ap_mode_light,    &ap_elements.alt_button.header),
    icon(ap_header, ap_alt_button_bmp,                  182, 53,  ap_altitude_hold_token,   ap_mode_light,    &ap_elements.on_button.header),
    icon(ap_header, ap_on_button_bmp,                   218, 53,  no_token,                 flag_picture<ap_on>, &ap_elements.cover.header),
    icon(ap_header, ap_cover_bmp,                       30,  15,  no_token,                 flag_picture<ap_on>, end_of_chain),
};
// clang-format on

constinit ElementHeader* ap_root = &ap_elements.background.header;

// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect ap_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor             click              handler
    mouse_child({199, 29, 19, 18}, cursor_down_arrow, mouse_left_repeat, guarded_event<ap_on, ap_altitude_down_event, click4_wav>),
    mouse_child({199, 10, 19, 18}, cursor_up_arrow,   mouse_left_repeat, guarded_event<ap_on, ap_altitude_up_event, click4_wav>),
    mouse_child({225, 16, 17, 14}, cursor_up_arrow,   mouse_left_repeat, guarded_event<ap_on, ap_vertical_speed_up_event, click4_wav>),
    mouse_child({226, 37, 16, 13}, cursor_down_arrow, mouse_left_repeat, guarded_event<ap_on, ap_vertical_speed_down_event, click4_wav>),
    mouse_child({7, 55, 24, 14},   cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_master_event, click2_wav>),
    mouse_child({44, 54, 21, 14},  cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_heading_event, click2_wav>),
    mouse_child({79, 55, 21, 12},  cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_nav_event, click2_wav>),
    mouse_child({115, 56, 20, 12}, cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_approach_event, click2_wav>),
    mouse_child({150, 56, 20, 11}, cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_back_course_event, click2_wav>),
    mouse_child({185, 55, 21, 13}, cursor_hand,       mouse_left_single, guarded_event<ap_on, ap_altitude_hold_event, click2_wav>),
    mouse_child({218, 53, 25, 16}, cursor_hand,       mouse_left_single, ap_on_button),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader ap_header = gauge_header("AP", ap_root, ap_mouse_rects, ap_gauge_callback);

}  // namespace vindrel
