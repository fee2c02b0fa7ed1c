// The module-variable records: how a record is bound to its token, and what
// several gauges share. Each gauge's own records are in its file.
#pragma once

#include "module/host_contract.h"

namespace vindrel {

// Avionics power, read by the power rule of every gauge.
inline constexpr std::uint32_t power_token = 773;
// The audio panel's COM selections: the Audio panel's COM1 and COM2 lights and
// each NAV/COM's COM ACT light read them.
inline constexpr std::uint32_t com1_sel_token = 874;
inline constexpr std::uint32_t com2_sel_token = 875;

// Refreshed by every gauge's pre-update.
extern ModuleVar power_var;

constexpr ModuleVar token_var(std::uint32_t token)
{
    return ModuleVar{token, 0, 0, {}, {}};
}

}  // namespace vindrel
