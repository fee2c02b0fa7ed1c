// ADF receiver "ADF" (frame only: the element chain and mouse map are still to come).
#include "common/clicks.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

constexpr std::uint32_t adf_background_bmp = 0x225;

std::int32_t adf_started = 0;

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

struct AdfElements {
    StaticImageElement background;
};

extern AdfElements adf_elements;

AdfElements adf_elements = {
    static_image(adf_header, adf_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const adf_root = &adf_elements.background.header;

const MouseRect adf_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader adf_header = gauge_header("ADF", adf_root, adf_mouse_rects, adf_gauge_callback);

}  // namespace vindrel
