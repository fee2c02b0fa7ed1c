// The eight gauge headers, in the order the Linkage record lists them, and the
// module-wide state each gauge's file owns: its flags and the records its
// pre-update refreshes. All of it is 0 at load (a record holds only its token),
// lives as long as the module stays loaded and is shared by every instance of
// its gauge. It is declared here for the tests, which set and read it directly.
#pragma once

#include <cstdint>

#include "module/host_contract.h"

namespace vindrel {

extern GaugeHeader audio_header;
extern GaugeHeader ap_header;
extern GaugeHeader adf_header;
extern GaugeHeader dme_header;
extern GaugeHeader navcom1_header;
extern GaugeHeader navcom2_header;
extern GaugeHeader oat_header;
extern GaugeHeader xpndr_header;

// Audio (audio.cpp).
extern std::int32_t audio_on;

// AP (ap.cpp).
extern std::int32_t ap_on;
extern ModuleVar ap_master_var;

// ADF (adf.cpp).
extern std::int32_t adf_on;
extern ModuleVar adf_freq_ext_var;

// DME (dme.cpp).
extern std::int32_t dme_on;
extern std::int32_t dme_time_mode;
extern ModuleVar dme_speed_var;
extern ModuleVar dme_time_var;

// NavCom1 and NavCom2 (navcom1.cpp, navcom2.cpp).
extern std::int32_t navcom1_on;
extern ModuleVar com1_sel_var;
extern ModuleVar nav1_act_var;
extern std::int32_t navcom2_on;
extern ModuleVar com2_sel_var;
extern ModuleVar nav2_act_var;

// OAT (oat.cpp).
extern std::int32_t oat_on;
extern std::int32_t oat_fahrenheit;

// XPNR (xpndr.cpp); xpndr_vfr_stamp is a signed tick count, not a flag.
extern std::int32_t xpndr_on;
extern std::int32_t xpndr_vfr_flash;
extern std::int32_t xpndr_vfr_stamp;
extern ModuleVar tick_var;

}  // namespace vindrel
