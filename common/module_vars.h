// Global module-variable records, refreshed by the gauge callbacks' pre-update
// step through lookup_var and read by handlers and readouts.
#pragma once

#include "module/host_contract.h"

namespace vindrel {

// Tokens of the global records.
inline constexpr std::uint32_t power_token = 773;
inline constexpr std::uint32_t ap_master_token = 103;
inline constexpr std::uint32_t adf_freq_ext_token = 18;
inline constexpr std::uint32_t dme_speed_token = 373;
inline constexpr std::uint32_t dme_time_token = 374;
inline constexpr std::uint32_t com1_sel_token = 874;
inline constexpr std::uint32_t nav1_act_token = 49;
inline constexpr std::uint32_t com2_sel_token = 875;
inline constexpr std::uint32_t nav2_act_token = 58;
inline constexpr std::uint32_t tick_token = 1;

extern ModuleVar power_var;
extern ModuleVar ap_master_var;
extern ModuleVar adf_freq_ext_var;
extern ModuleVar dme_speed_var;
extern ModuleVar dme_time_var;
extern ModuleVar com1_sel_var;
extern ModuleVar nav1_act_var;
extern ModuleVar com2_sel_var;
extern ModuleVar nav2_act_var;
extern ModuleVar tick_var;

constexpr ModuleVar token_var(std::uint32_t token)
{
    return ModuleVar{token, 0, 0, {}, {}};
}

}  // namespace vindrel
