// DME indicator "DME" (frame only: the element chain and mouse map are still to come).
#include "common/clicks.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

constexpr std::uint32_t dme_background_bmp = 0x270;

std::int32_t dme_started = 0;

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

struct DmeElements {
    StaticImageElement background;
};

extern DmeElements dme_elements;

DmeElements dme_elements = {
    static_image(dme_header, dme_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const dme_root = &dme_elements.background.header;

const MouseRect dme_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader dme_header = gauge_header("DME", dme_root, dme_mouse_rects, dme_gauge_callback);

}  // namespace vindrel
