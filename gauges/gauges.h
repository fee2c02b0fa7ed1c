// The eight gauge headers, in the order the Linkage record lists them.
#pragma once

#include "module/host_contract.h"

namespace vindrel {

extern const GaugeHeader audio_header;
extern const GaugeHeader ap_header;
extern const GaugeHeader adf_header;
extern const GaugeHeader dme_header;
extern const GaugeHeader navcom1_header;
extern const GaugeHeader navcom2_header;
extern const GaugeHeader oat_header;
extern const GaugeHeader xpndr_header;

}  // namespace vindrel
