// The NAV/COM radio design, shared by NavCom1 and NavCom2: four frequency
// readouts under a cover, ON, two ACT lights, two knobs and two transfer
// buttons. Each unit's source file gives its table of differences; everything
// else is written once here.
#pragma once

#include "common/clicks.h"
#include "common/elements.h"
#include "common/frequency_format.h"
#include "common/gauge_cycle.h"

namespace vindrel {

// The string tokens, each a packed-decimal word of the four digits after the leading 1.
struct NavComTokens {
    std::uint32_t com_active, com_standby, nav_active, nav_standby;
};

// Picture 0 of each bitmap pair.
struct NavComBitmaps {
    std::uint32_t background, cover, on_button, act_light;
};

// In mouse-map order. The knob quarters are named by where they lie around
// the knob's centre; what each steps is the simulator's business.
struct NavComEvents {
    std::uint32_t com_transfer;
    std::uint32_t com_knob_upper_left, com_knob_lower_left, com_knob_upper_right, com_knob_lower_right;
    std::uint32_t nav_knob_upper_right, nav_knob_lower_right;
    std::uint32_t nav_transfer;
    std::uint32_t nav_knob_upper_left, nav_knob_lower_left;
};

// Which of the display cover and the ON button comes first in the chain.
enum class NavComIconOrder { cover_then_on_button, on_button_then_cover };

struct NavComPoint {
    std::int32_t x, y;
};

// What one NAV/COM unit has in place of the other's.
struct NavComUnit {
    std::int32_t& on;
    std::int32_t& started;
    ModuleVar& com_selected_var;
    ModuleVar& nav_active_var;
    NavComTokens tokens;
    NavComBitmaps bitmaps;
    NavComPoint on_button_at;
    NavComIconOrder icon_order;
    NavComEvents events;
};

template <const NavComUnit& unit>
void VINDREL_CALL navcom_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var, unit.com_selected_var, unit.nav_active_var);
        if (power_is_off())
            unit.on = 0;
    } else if (service == service_pre_draw) {
        if (first_draw(unit.started))
            unit.on = 0;
    }
}

// Written also while the unit is off; the cover hides them then.
inline double VINDREL_CALL navcom_frequency_text(StringElement* element)
{
    format_navcom_frequency(var_u32(element->sources[0]), element->text);
    return 0;
}

// Passes the audio panel's selection through as the host gave it.
template <const NavComUnit& unit>
double VINDREL_CALL navcom_com_act_light(IconElement*)
{
    return unit.on == 1 ? var_f64(unit.com_selected_var) : 0.0;
}

// NaN is not greater than 0, so it leaves the light dark.
template <const NavComUnit& unit>
double VINDREL_CALL navcom_nav_act_light(IconElement*)
{
    return unit.on == 1 && var_f64(unit.nav_active_var) > 0.0 ? 1.0 : 0.0;
}

inline constexpr ColorRef navcom_text_color = 0x0080FF;

// Elements 6 and 7 are the cover and the ON button in the unit's icon order.
struct NavComElements {
    StaticImageElement background;
    StringElement com_active, com_standby, nav_active, nav_standby;
    IconElement lower_icon, upper_icon;
    IconElement com_act_light, nav_act_light;
};

// The chain of one unit; `self` is the object being initialised, so each
// element can name its successor.
template <const NavComUnit& unit>
constexpr NavComElements navcom_elements(const GaugeHeader& gauge, NavComElements& self)
{
    const auto cover = [&](ElementHeader* next) {
        return icon(gauge, unit.bitmaps.cover, 8, 10, no_token, flag_picture<unit.on>, next);
    };
    const auto on_button = [&](ElementHeader* next) {
        return icon(gauge, unit.bitmaps.on_button, unit.on_button_at.x, unit.on_button_at.y, no_token,
                    flag_picture<unit.on>, next);
    };
    constexpr bool cover_first = unit.icon_order == NavComIconOrder::cover_then_on_button;
    // The four boxes share their right edge, x 252.
    // The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
    // clang-format off
    return NavComElements{
        //                     bitmap / box                 x    y   token                   callback
        static_image(gauge, unit.bitmaps.background,       0,   0,                                          &self.com_active.header),
        string_element(gauge, {10, 16, 242, 23},                     unit.tokens.com_active,  navcom_text_color, navcom_frequency_text, &self.com_standby.header),
        string_element(gauge, {71, 16, 181, 23},                     unit.tokens.com_standby, navcom_text_color, navcom_frequency_text, &self.nav_active.header),
        string_element(gauge, {129, 16, 123, 23},                    unit.tokens.nav_active,  navcom_text_color, navcom_frequency_text, &self.nav_standby.header),
        string_element(gauge, {189, 16, 63, 23},                     unit.tokens.nav_standby, navcom_text_color, navcom_frequency_text, &self.lower_icon.header),
        cover_first ? cover(&self.upper_icon.header) : on_button(&self.upper_icon.header),
        cover_first ? on_button(&self.com_act_light.header) : cover(&self.com_act_light.header),
        icon(gauge, unit.bitmaps.act_light,                15,  56,  no_token,               navcom_com_act_light<unit>, &self.nav_act_light.header),
        icon(gauge, unit.bitmaps.act_light,                135, 56,  no_token,               navcom_nav_act_light<unit>, end_of_chain),
    };
    // clang-format on
}

// Only ON clicks; the knobs and transfer buttons send whatever the flag and the power.
template <const NavComUnit& unit>
// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect navcom_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor             click              handler
    mouse_child({15, 75, 20, 15},  cursor_hand,       mouse_left_single, toggle_with_sound<unit.on, click2_wav>),
    mouse_child({53, 56, 24, 20},  cursor_hand,       mouse_left_single, silent_event<unit.events.com_transfer>),
    mouse_child({82, 47, 17, 19},  cursor_up_arrow,   mouse_left_repeat, silent_event<unit.events.com_knob_upper_left>),
    mouse_child({82, 68, 17, 21},  cursor_down_arrow, mouse_left_repeat, silent_event<unit.events.com_knob_lower_left>),
    mouse_child({101, 47, 19, 19}, cursor_up_arrow,   mouse_left_repeat, silent_event<unit.events.com_knob_upper_right>),
    mouse_child({101, 68, 19, 21}, cursor_down_arrow, mouse_left_repeat, silent_event<unit.events.com_knob_lower_right>),
    mouse_child({225, 45, 21, 20}, cursor_up_arrow,   mouse_left_repeat, silent_event<unit.events.nav_knob_upper_right>),
    mouse_child({225, 69, 23, 21}, cursor_down_arrow, mouse_left_repeat, silent_event<unit.events.nav_knob_lower_right>),
    mouse_child({176, 56, 23, 19}, cursor_hand,       mouse_left_single, silent_event<unit.events.nav_transfer>),
    mouse_child({202, 47, 20, 18}, cursor_up_arrow,   mouse_left_repeat, silent_event<unit.events.nav_knob_upper_left>),
    mouse_child({201, 68, 20, 23}, cursor_down_arrow, mouse_left_repeat, silent_event<unit.events.nav_knob_lower_left>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace vindrel
