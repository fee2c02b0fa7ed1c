// The NAV/COM radio design, shared by NavCom1 and NavCom2. Each unit's source
// file gives its table of differences; everything else is written once here.
#pragma once

#include "common/clicks.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"

namespace vindrel {

// What one NAV/COM unit has in place of the other's.
struct NavComUnit {
    std::int32_t& on;
    std::int32_t& started;
    ModuleVar& com_selected_var;
    ModuleVar& nav_active_var;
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

}  // namespace vindrel
