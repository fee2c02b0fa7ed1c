// Pieces of the gauge callback that every gauge uses: the service codes, the
// power test and the first-draw latch.
#pragma once

#include "common/module_vars.h"

namespace vindrel {

// Exact comparisons: only a power value of exactly 0.0 switches a unit off.
inline bool power_is_off()
{
    return var_f64(power_var) == 0.0;
}

// True once per load: at the gauge's first pre-draw, which sets its latch.
inline bool first_draw(std::int32_t& latch)
{
    if (latch != 0)
        return false;
    latch = 1;
    return true;
}

}  // namespace vindrel
