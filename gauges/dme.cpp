// DME indicator "DME": ground speed, DME distance, and DME speed or time on the
// selected receiver. Sends only the receiver switch; ON and SPD are the gauge's own flags.
#include <cstdint>

#include "common/clicks.h"
#include "common/elements.h"
#include "common/fixed_format.h"
#include "common/float_arithmetic.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

// Tokens: the readouts' own tokens, the speed and time to the station that the
// right-hand readout shows, and the receiver number (a signed 32-bit word).
constexpr std::uint32_t dme_ground_speed_token = 832;
constexpr std::uint32_t dme_distance_token = 372;
constexpr std::uint32_t dme_speed_token = 373;
constexpr std::uint32_t dme_time_token = 374;
constexpr std::uint32_t dme_receiver_token = 355;

// Events: the receiver switch, 1 to 2 and back.
constexpr std::uint32_t dme_receiver_switch_event = 0x102EE;

// Bitmaps: picture 0 of each set.
constexpr std::uint32_t dme_background_bmp = 0x270;
constexpr std::uint32_t dme_gs_legend_bmp = 0x265;
constexpr std::uint32_t dme_knt_min_legend_bmp = 0x315;
constexpr std::uint32_t dme_button_bmp = 0x290;
constexpr std::uint32_t dme_receiver_legend_bmp = 0x300;
constexpr std::uint32_t dme_label_1_bmp = 0x275;
constexpr std::uint32_t dme_label_2_bmp = 0x320;
constexpr std::uint32_t dme_label_knt_bmp = 0x295;
constexpr std::uint32_t dme_label_min_bmp = 0x310;
constexpr std::uint32_t dme_on_button_bmp = 0x280;
constexpr std::uint32_t dme_spd_button_bmp = 0x305;
constexpr std::uint32_t dme_cover_bmp = 0x285;

// Readout color.
constexpr ColorRef dme_readout_color = 0x0080FF;

}  // namespace

// Its state, module-wide and 0 at load (gauges.h declares it for the tests): ON, minutes in place of
// knots, and the records of the speed and the time to the station.
constinit std::int32_t dme_on = 0;
constinit std::int32_t dme_time_mode = 0;
constinit ModuleVar dme_speed_var = token_var(dme_speed_token);
constinit ModuleVar dme_time_var = token_var(dme_time_token);

namespace {

constinit std::int32_t dme_started = 0;

void VINDREL_CALL dme_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(dme_speed_var, power_var, dme_time_var);
        if (power_is_off())
            dme_on = 0;
    } else if (service == service_pre_draw) {
        if (first_draw(dme_started)) {
            dme_on = 0;
            dme_time_mode = 0;
        }
    }
}

// Readouts: every one is held to 0..999 (upper bound first) and printed with its format.
constexpr float dme_readout_max = 999;
constexpr float dme_readout_min = 0;
// The readout's own four-figure factor, which its texts have always come from.
constexpr double dme_knots_per_mps = 1.9438;
constexpr char dme_whole_format[] = "%03.0f";     // ground speed, speed or time: 000 to 999
constexpr char dme_distance_format[] = "%05.1f";  // 000.0 to 999.0

void dme_print_readout(StringElement* element, const char* format, float x)
{
    print_bounded(element->text, string_text_capacity, format, x, dme_readout_max, dme_readout_min);
}

double VINDREL_CALL dme_ground_speed_text(StringElement* element)
{
    const float ground_speed_mps = nearest_float(var_f64(element->sources[0]));
    // The knots are rounded to a float again before the bounds; that rounding can
    // decide the last digit (195.4999925 becomes 195.5, printed 196).
    dme_print_readout(element, dme_whole_format, nearest_float(nearest_product(ground_speed_mps, dme_knots_per_mps)));
    return 0;
}

double VINDREL_CALL dme_distance_text(StringElement* element)
{
    dme_print_readout(element, dme_distance_format, nearest_float(var_f64(element->sources[0])));
    return 0;
}

// Reads the global records the gauge callback refreshed, not the element's own token.
double VINDREL_CALL dme_speed_or_time_text(StringElement* element)
{
    const ModuleVar& shown = dme_time_mode == 1 ? dme_time_var : dme_speed_var;
    dme_print_readout(element, dme_whole_format, nearest_float(var_f64(shown)));
    return 0;
}

// The receiver number n, 1 or 2, picks picture n - 1. Widened first so that
// the smallest word gives its exact predecessor instead of overflowing.
double VINDREL_CALL dme_receiver_picture(IconElement* element)
{
    return static_cast<double>(std::int64_t{var_s32(element->source)} - 1);
}

template <std::int32_t receiver>
double VINDREL_CALL dme_receiver_label(IconElement* element)
{
    return dme_on == 1 && var_s32(element->source) == receiver ? 1.0 : 0.0;
}

template <std::int32_t time_mode>
double VINDREL_CALL dme_mode_label(IconElement*)
{
    return dme_on == 1 && dme_time_mode == time_mode ? 1.0 : 0.0;
}

struct DmeElements {
    StaticImageElement background, gs_legend;
    StringElement ground_speed, distance, speed_or_time;
    IconElement knt_min_legend, dme_button, receiver_legend, label_1, label_2, label_knt, label_min;
    IconElement on_button, spd_button, cover;
};

extern DmeElements dme_elements;

// The chain reads as rows of the gauge table, its fields in columns: kept as aligned.
// clang-format off
constinit DmeElements dme_elements = {
    //                                         bitmap / box              x    y   token                  callback
    static_image(dme_header, dme_background_bmp,                        0,   0,                                                         &dme_elements.gs_legend.header),
    static_image(dme_header, dme_gs_legend_bmp,                         35,  17,                                                        &dme_elements.ground_speed.header),
    string_element(dme_header, {31, 27, 221, 27},                                 dme_ground_speed_token, dme_readout_color, dme_ground_speed_text, &dme_elements.distance.header),
    string_element(dme_header, {88, 27, 164, 27},                                 dme_distance_token,     dme_readout_color, dme_distance_text,     &dme_elements.speed_or_time.header),
    string_element(dme_header, {167, 27, 85, 27},                                 dme_speed_token,         dme_readout_color, dme_speed_or_time_text, &dme_elements.knt_min_legend.header),
    icon(dme_header, dme_knt_min_legend_bmp,                            168, 17,  no_token,              flag_picture<dme_time_mode>, &dme_elements.dme_button.header),
    icon(dme_header, dme_button_bmp,                                    70,  53,  dme_receiver_token,    dme_receiver_picture,        &dme_elements.receiver_legend.header),
    icon(dme_header, dme_receiver_legend_bmp,                           93,  17,  dme_receiver_token,    dme_receiver_picture,        &dme_elements.label_1.header),
    icon(dme_header, dme_label_1_bmp,                                   64,  57,  dme_receiver_token,    dme_receiver_label<1>,       &dme_elements.label_2.header),
    icon(dme_header, dme_label_2_bmp,                                   104, 57,  dme_receiver_token,    dme_receiver_label<2>,       &dme_elements.label_knt.header),
    icon(dme_header, dme_label_knt_bmp,                                 132, 57,  no_token,              dme_mode_label<0>,           &dme_elements.label_min.header),
    icon(dme_header, dme_label_min_bmp,                                 177, 57,  no_token,              dme_mode_label<1>,           &dme_elements.on_button.header),
    icon(dme_header, dme_on_button_bmp,                                 215, 54,  no_token,              flag_picture<dme_on>,        &dme_elements.spd_button.header),
    icon(dme_header, dme_spd_button_bmp,                                152, 54,  no_token,              flag_picture<dme_time_mode>, &dme_elements.cover.header),
    icon(dme_header, dme_cover_bmp,                                     15,  13,  no_token,              flag_picture<dme_on>,        end_of_chain),
};
// clang-format on

constinit ElementHeader* dme_root = &dme_elements.background.header;

// The mouse map reads as a wiring list, its fields in columns: kept as aligned.
// clang-format off
constinit MouseRect dme_mouse_rects[] = {
    mouse_parent,
    //           box x, y, w, h     cursor       click              handler
    mouse_child({76, 51, 22, 18},  cursor_hand, mouse_left_single, event_with_sound<dme_receiver_switch_event, click2_upper_wav>),
    mouse_child({218, 51, 23, 19}, cursor_hand, mouse_left_single, toggle_with_sound<dme_on, click2_upper_wav>),
    mouse_child({154, 52, 20, 16}, cursor_hand, mouse_left_single, toggle_with_sound<dme_time_mode, click2_wav>),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

}  // namespace

constinit GaugeHeader dme_header = gauge_header("DME", dme_root, dme_mouse_rects, dme_gauge_callback);

}  // namespace vindrel
