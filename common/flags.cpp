/*
 * Defines the shared flags, all starting at 0; constinit makes the compiler reject an initializer
 * that would need code to run at load.
 */
#include "common/flags.h"

namespace vindrel {

constinit std::int32_t ap_on = 0;
constinit std::int32_t adf_on = 0;
constinit std::int32_t dme_on = 0;
constinit std::int32_t navcom1_on = 0;
constinit std::int32_t navcom2_on = 0;
constinit std::int32_t xpndr_on = 0;

constinit std::int32_t audio_on = 0;
constinit std::int32_t oat_on = 0;

constinit std::int32_t dme_time_mode = 0;
constinit std::int32_t oat_fahrenheit = 0;

constinit std::int32_t xpndr_vfr_flash = 0;
constinit std::int32_t xpndr_vfr_stamp = 0;

}  // namespace vindrel
