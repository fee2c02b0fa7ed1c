#include "common/module_vars.h"

namespace vindrel {

constinit ModuleVar power_var = token_var(power_token);
constinit ModuleVar ap_master_var = token_var(ap_master_token);
constinit ModuleVar adf_freq_ext_var = token_var(adf_freq_ext_token);
constinit ModuleVar dme_speed_var = token_var(dme_speed_token);
constinit ModuleVar dme_time_var = token_var(dme_time_token);
constinit ModuleVar com1_sel_var = token_var(com1_sel_token);
constinit ModuleVar nav1_act_var = token_var(nav1_act_token);
constinit ModuleVar com2_sel_var = token_var(com2_sel_token);
constinit ModuleVar nav2_act_var = token_var(nav2_act_token);
constinit ModuleVar tick_var = token_var(tick_token);

}  // namespace vindrel
