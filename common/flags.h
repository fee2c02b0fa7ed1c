// Module-wide state shared by every instance of a gauge. All of it is 0 at load;
// every flag but xpndr_vfr_stamp holds 0 or 1.
#pragma once

#include <cstdint>

namespace vindrel {

// ON flags: set and cleared by ON buttons, cleared by the power rule.
extern std::int32_t ap_on;
extern std::int32_t adf_on;
extern std::int32_t dme_on;
extern std::int32_t navcom1_on;
extern std::int32_t navcom2_on;
extern std::int32_t xpndr_on;

// Powered flags: follow avionics power both ways.
extern std::int32_t audio_on;
extern std::int32_t oat_on;

// Display modes.
extern std::int32_t dme_time_mode;
extern std::int32_t oat_fahrenheit;

// Transponder VFR button light and the tick count of its last press.
extern std::int32_t xpndr_vfr_flash;
extern std::int32_t xpndr_vfr_stamp;

}  // namespace vindrel
