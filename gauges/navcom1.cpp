// NAV/COM radio 1 "NavCom1" (frame only: the element chain and mouse map are still to come).
#include "gauges/gauges.h"
#include "gauges/navcom.h"

namespace vindrel {

namespace {

constexpr std::uint32_t navcom1_background_bmp = 0x330;

std::int32_t navcom1_started = 0;

constexpr NavComUnit navcom1_unit = {navcom1_on, navcom1_started, com1_sel_var, nav1_act_var};

struct NavCom1Elements {
    StaticImageElement background;
};

extern NavCom1Elements navcom1_elements;

NavCom1Elements navcom1_elements = {
    static_image(navcom1_header, navcom1_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const navcom1_root = &navcom1_elements.background.header;

const MouseRect navcom1_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader navcom1_header =
    gauge_header("NavCom1", navcom1_root, navcom1_mouse_rects, navcom_gauge_callback<navcom1_unit>);

}  // namespace vindrel
