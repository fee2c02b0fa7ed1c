// Outside-air-temperature display "OAT" (frame only: the element chain and mouse map are still to come).
#include "common/clicks.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

constexpr std::uint32_t oat_background_bmp = 0x380;

std::int32_t oat_started = 0;

void VINDREL_CALL oat_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var);
        oat_on = power_is_off() ? 0 : 1;
    } else if (service == service_pre_draw) {
        if (first_draw(oat_started)) {
            oat_fahrenheit = 0;
            oat_on = 1;
        }
    }
}

struct OatElements {
    StaticImageElement background;
};

extern OatElements oat_elements;

OatElements oat_elements = {
    static_image(oat_header, oat_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const oat_root = &oat_elements.background.header;

const MouseRect oat_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader oat_header = gauge_header("OAT", oat_root, oat_mouse_rects, oat_gauge_callback);

}  // namespace vindrel
