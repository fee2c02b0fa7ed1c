#include "common/module_vars.h"

namespace vindrel {

ModuleVar power_var = token_var(power_token);
ModuleVar ap_master_var = token_var(ap_master_token);
ModuleVar adf_freq_ext_var = token_var(adf_freq_ext_token);
ModuleVar dme_speed_var = token_var(dme_speed_token);
ModuleVar dme_time_var = token_var(dme_time_token);
ModuleVar com1_sel_var = token_var(com1_sel_token);
ModuleVar nav1_act_var = token_var(nav1_act_token);
ModuleVar com2_sel_var = token_var(com2_sel_token);
ModuleVar nav2_act_var = token_var(nav2_act_token);
ModuleVar tick_var = token_var(tick_token);

}  // namespace vindrel
