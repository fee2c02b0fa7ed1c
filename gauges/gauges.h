// The eight gauge headers, in the order the Linkage record lists them.
#pragma once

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

}  // namespace vindrel
