// Transponder "XPNR" (frame only: the element chain and mouse map are still to come).
#include "common/clicks.h"
#include "common/conversions.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

constexpr std::uint32_t xpndr_background_bmp = 0x420;

std::int32_t xpndr_started = 0;

// The VFR light goes out at the pre-update whose count reads exactly the press
// count plus five; the expired stamp fires again only at a count of exactly -95.
constexpr std::int32_t xpndr_vfr_light_ticks = 5;
constexpr std::int32_t xpndr_vfr_stamp_expired = -100;

void xpndr_vfr_timeout()
{
    const std::int32_t due = add_wrapping(xpndr_vfr_stamp, xpndr_vfr_light_ticks);
    if (static_cast<double>(due) == var_f64(tick_var)) {
        xpndr_vfr_flash = 0;
        xpndr_vfr_stamp = xpndr_vfr_stamp_expired;
    }
}

void VINDREL_CALL xpndr_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var, tick_var);
        if (power_is_off()) {
            xpndr_on = 0;
            xpndr_vfr_flash = 0;
        }
        xpndr_vfr_timeout();
    } else if (service == service_pre_draw) {
        if (first_draw(xpndr_started)) {
            xpndr_on = 0;
            xpndr_vfr_flash = 0;
            xpndr_vfr_stamp = 0;
        }
    }
}

struct XpndrElements {
    StaticImageElement background;
};

extern XpndrElements xpndr_elements;

XpndrElements xpndr_elements = {
    static_image(xpndr_header, xpndr_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const xpndr_root = &xpndr_elements.background.header;

const MouseRect xpndr_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader xpndr_header = gauge_header("XPNR", xpndr_root, xpndr_mouse_rects, xpndr_gauge_callback);

}  // namespace vindrel
