// Audio selector panel "Audio": eight selection buttons whose lights mirror the
// simulator's tokens while avionics power is on. Each click sends its selection event.
#include "common/clicks.h"
#include "common/elements.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: the simulator's selection state, one per button. Not in strip order.
constexpr std::uint32_t audio_com_both_token = 876;
constexpr std::uint32_t audio_nav1_token = 877;
constexpr std::uint32_t audio_nav2_token = 878;
constexpr std::uint32_t audio_marker_token = 881;
constexpr std::uint32_t audio_dme_token = 879;
constexpr std::uint32_t audio_adf_token = 880;

// Events: the selection commands of the eight buttons.
constexpr std::uint32_t audio_com1_event = 0x1039F;
constexpr std::uint32_t audio_com2_event = 0x103A0;
constexpr std::uint32_t audio_com_both_event = 0x103A1;
constexpr std::uint32_t audio_nav1_event = 0x10132;
constexpr std::uint32_t audio_nav2_event = 0x10133;
constexpr std::uint32_t audio_marker_event = 0x103AD;
constexpr std::uint32_t audio_dme_event = 0x10134;
constexpr std::uint32_t audio_adf_event = 0x10136;

// Bitmaps: the face, and picture 0 (unlit) of each button.
constexpr std::uint32_t audio_background_bmp = 0x100;
constexpr std::uint32_t audio_com1_bmp = 0x110;
constexpr std::uint32_t audio_com2_bmp = 0x105;
constexpr std::uint32_t audio_com_both_bmp = 0x115;
constexpr std::uint32_t audio_nav1_bmp = 0x120;
constexpr std::uint32_t audio_nav2_bmp = 0x125;
constexpr std::uint32_t audio_marker_bmp = 0x130;
constexpr std::uint32_t audio_dme_bmp = 0x135;
constexpr std::uint32_t audio_adf_bmp = 0x140;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): powered while the
// avionics power reads exactly 1.0; every button light follows it.
constinit std::int32_t audio_on = 0;

namespace {

constinit std::int32_t audio_started = 0;

void VINDREL_CALL audio_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var);
        audio_on = var_f64(power_var) == 1.0 ? 1 : 0;
    } else if (service == service_pre_draw) {
        if (first_draw(audio_started))
            audio_on = 1;
    }
}

// The token passes through unchanged while powered, whatever its value; the
// test is "not 0" rather than "equal to 1", unlike the other units' lights.
double VINDREL_CALL audio_button_light(IconElement* element)
{
    return audio_on != 0 ? var_f64(element->source) : 0.0;
}

struct AudioElements {
    StaticImageElement background;
    IconElement com1, com2, com_both, nav1, nav2, marker, dme, adf;
};

extern AudioElements audio_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit AudioElements audio_elements = {
    //                                                x    y   token                 callback
    static_image(audio_header, audio_background_bmp, 0,   0,                                             &audio_elements.com1.header),
    icon(audio_header, audio_com1_bmp,                0,   13, com1_sel_token,       audio_button_light, &audio_elements.com2.header),
    icon(audio_header, audio_com2_bmp,                35,  13, com2_sel_token,       audio_button_light, &audio_elements.com_both.header),
    icon(audio_header, audio_com_both_bmp,            66,  13, audio_com_both_token, audio_button_light, &audio_elements.nav1.header),
    icon(audio_header, audio_nav1_bmp,                95,  13, audio_nav1_token,     audio_button_light, &audio_elements.nav2.header),
    icon(audio_header, audio_nav2_bmp,                127, 13, audio_nav2_token,     audio_button_light, &audio_elements.marker.header),
    icon(audio_header, audio_marker_bmp,              157, 13, audio_marker_token,   audio_button_light, &audio_elements.dme.header),
    icon(audio_header, audio_dme_bmp,                 188, 13, audio_dme_token,      audio_button_light, &audio_elements.adf.header),
    icon(audio_header, audio_adf_bmp,                 218, 13, audio_adf_token,      audio_button_light, end_of_chain),
};
// clang-format on

constinit ElementHeader* audio_root = &audio_elements.background.header;

// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect audio_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor       click              handler
    mouse_child({7, 15, 23, 12},   cursor_hand, mouse_left_single, event_with_sound<audio_com1_event, click2_wav>),
    mouse_child({37, 14, 23, 13},  cursor_hand, mouse_left_single, event_with_sound<audio_com2_event, click2_wav>),
    mouse_child({68, 13, 24, 15},  cursor_hand, mouse_left_single, event_with_sound<audio_com_both_event, click2_wav>),
    mouse_child({99, 14, 21, 13},  cursor_hand, mouse_left_single, event_with_sound<audio_nav1_event, click2_wav>),
    mouse_child({128, 14, 23, 12}, cursor_hand, mouse_left_single, event_with_sound<audio_nav2_event, click2_wav>),
    mouse_child({160, 14, 22, 14}, cursor_hand, mouse_left_single, event_with_sound<audio_marker_event, click2_wav>),
    mouse_child({189, 13, 23, 15}, cursor_hand, mouse_left_single, event_with_sound<audio_dme_event, click2_wav>),
    mouse_child({219, 13, 23, 15}, cursor_hand, mouse_left_single, event_with_sound<audio_adf_event, click2_wav>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader audio_header = gauge_header("Audio", audio_root, audio_mouse_rects, audio_gauge_callback);

}  // namespace vindrel
