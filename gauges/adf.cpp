// ADF receiver "ADF": the frequency readout under a cover, ON, three S buttons
// and a two-way knob. Tunes only by sending events; the ADF and BFO buttons are
// painted on the face and have no rectangle.
#include "common/clicks.h"
#include "common/elements.h"
#include "common/frequency_format.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: hundreds, tens and units of the frequency, the readout's own; its
// thousands and tenths, read through the record adf_freq_ext_var.
constexpr std::uint32_t adf_frequency_token = 16;
constexpr std::uint32_t adf_freq_ext_token = 18;

// Events: the S buttons, the knob halves, and the pair every ON press sends.
constexpr std::uint32_t adf_s1_event = 0x10070;
constexpr std::uint32_t adf_s2_event = 0x10071;
constexpr std::uint32_t adf_s3_event = 0x10072;
constexpr std::uint32_t adf_knob_up_event = 0x1039E;
constexpr std::uint32_t adf_knob_down_event = 0x1039D;
constexpr std::uint32_t adf_on_first_event = 0x1024A;
constexpr std::uint32_t adf_on_second_event = 0x1024B;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t adf_background_bmp = 0x225;
constexpr std::uint32_t adf_on_button_bmp = 0x235;
constexpr std::uint32_t adf_cover_bmp = 0x230;

constexpr ColorRef adf_text_color = 0x0080FF;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, and the record of the
// frequency's thousands and tenths.
constinit std::int32_t adf_on = 0;
constinit ModuleVar adf_freq_ext_var = token_var(adf_freq_ext_token);

namespace {

constinit std::int32_t adf_started = 0;

void VINDREL_CALL adf_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(adf_freq_ext_var, power_var);
        if (power_is_off())
            adf_on = 0;
    } else if (service == service_pre_draw) {
        if (first_draw(adf_started))
            adf_on = 0;
    }
}

// Token 16 comes with the element, token 18 as the last pre-update left it.
double VINDREL_CALL adf_frequency_text(StringElement* element)
{
    format_adf_frequency(var_u32(element->sources[0]), var_u32(adf_freq_ext_var), element->text);
    return 0;
}

// Both events go out on every press, on or off, powered or not.
std::int32_t VINDREL_CALL adf_on_button(const MousePoint*, std::uint32_t)
{
    send_event(adf_on_first_event);
    send_event(adf_on_second_event);
    toggle(adf_on);
    play_click(click2_upper_wav);
    return 0;
}

struct AdfElements {
    StaticImageElement background;
    StringElement frequency;
    IconElement on_button;
    IconElement cover;
};

extern AdfElements adf_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit AdfElements adf_elements = {
    //                     bitmap / box         x    y   token                 callback
    static_image(adf_header, adf_background_bmp, 0,   0,                                              &adf_elements.frequency.header),
    // The box ends at x 257, two pixels past the face.
    string_element(adf_header, {65, 13, 192, 28},        adf_frequency_token,  adf_text_color, adf_frequency_text, &adf_elements.on_button.header),
    icon(adf_header, adf_on_button_bmp,          204, 44, no_token,             flag_picture<adf_on>, &adf_elements.cover.header),
    icon(adf_header, adf_cover_bmp,              13,  12, no_token,             flag_picture<adf_on>, end_of_chain),
};
// clang-format on

constinit ElementHeader* adf_root = &adf_elements.background.header;

// No rectangle repeats while held.
// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect adf_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor             click              handler
    mouse_child({71, 42, 23, 16},  cursor_up_arrow,   mouse_left_single, guarded_event<adf_on, adf_s1_event, click4_wav>),
    mouse_child({98, 41, 25, 17},  cursor_up_arrow,   mouse_left_single, guarded_event<adf_on, adf_s2_event, click4_wav>),
    mouse_child({128, 43, 26, 16}, cursor_up_arrow,   mouse_left_single, guarded_event<adf_on, adf_s3_event, click4_wav>),
    mouse_child({209, 46, 20, 16}, cursor_hand,       mouse_left_single, adf_on_button),
    mouse_child({217, 8, 19, 15},  cursor_up_arrow,   mouse_left_single, silent_event<adf_knob_up_event>),
    mouse_child({216, 27, 20, 12}, cursor_down_arrow, mouse_left_single, silent_event<adf_knob_down_event>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader adf_header = gauge_header("ADF", adf_root, adf_mouse_rects, adf_gauge_callback);

}  // namespace vindrel
