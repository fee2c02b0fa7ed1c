// Calls into the host, through the services table it stored in ImportTable.
// The module never tests that address: the host stores it before any gauge
// callback or mouse handler can run.
#pragma once

#include "module/exports.h"

namespace vindrel {

// Every event goes out with the value 0; the result is ignored.
inline void send_event(std::uint32_t event)
{
    ImportTable.panel_services->trigger_key_event(event, 0);
}

// Refreshes records from the host, one lookup_var each, in argument order.
template <class... Vars>
void refresh(Vars&... vars)
{
    (ImportTable.panel_services->lookup_var(&vars), ...);
}

}  // namespace vindrel
