// Every readout of the module over a large fixed set of inputs, each family's
// texts reduced to one hash. The inputs are made with integer and IEEE double
// arithmetic only, so the Linux host and the Windows host (under any FPU
// setting, at any load address) feed the module the same values and must
// print the same lines.
//
// Families:
//   navcom words   every 16-bit word, and each again with bits 16-31 set, in all
//                  four NavCom1 readouts
//   xpndr words    the same through the transponder code
//   adf pairs      every pair of the 20 bits the ADF frequency reads
//   float patterns every 4093rd 32-bit float pattern (all signs, exponents,
//                  subnormals, NaNs), as a token value
//   near texts     around every text boundary the AP, DME and OAT formats
//                  have in their range: the float nearest it and two either
//                  side, and the doubles at and one step either side of the
//                  midpoints between them, where the rounding of a double to a
//                  float decides the text
//   random doubles random 64-bit patterns, and doubles spread over the readouts' ranges
// A float family's value goes to every AP, DME and OAT token at once; the OAT
// is read in Celsius and in Fahrenheit.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel/panel.h"

namespace vindrel::host {

struct SweepFamily {
    std::string name;
    long long inputs = 0;
    std::uint64_t hash = 0;  // FNV-1a over every text drawn, each ended by '\n'
};

// Runs every family on the panel, telling `progress` of each as it ends (one
// "name inputs hash" line); returns false with `error` set if a gauge is missing.
bool sweep_readouts(Panel& panel, std::ostream& progress, std::string& error);

}  // namespace vindrel::host
