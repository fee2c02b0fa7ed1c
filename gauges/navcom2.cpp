// NAV/COM radio 2 "NavCom2" (frame only: the element chain and mouse map are still to come).
#include "gauges/gauges.h"
#include "gauges/navcom.h"

namespace vindrel {

namespace {

constexpr std::uint32_t navcom2_background_bmp = 0x360;

std::int32_t navcom2_started = 0;

constexpr NavComUnit navcom2_unit = {navcom2_on, navcom2_started, com2_sel_var, nav2_act_var};

struct NavCom2Elements {
    StaticImageElement background;
};

extern NavCom2Elements navcom2_elements;

NavCom2Elements navcom2_elements = {
    static_image(navcom2_header, navcom2_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const navcom2_root = &navcom2_elements.background.header;

const MouseRect navcom2_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader navcom2_header =
    gauge_header("NavCom2", navcom2_root, navcom2_mouse_rects, navcom_gauge_callback<navcom2_unit>);

}  // namespace vindrel
