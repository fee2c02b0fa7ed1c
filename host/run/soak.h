// Soak runs: the whole panel cycled for a long time with random clicks and
// token values, and the module loaded and unloaded many times, checking the
// host's contract throughout and that every load starts from the same state.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "host/panel/panel.h"

namespace vindrel::host {

struct SoakOptions {
    long long cycles = 0;
    std::uint64_t seed = 1;
    int reloads = 0;
    // Off under the sanitizers, whose runtime keeps memory for every library it has loaded.
    bool check_memory = true;
};

struct SoakResult {
    long long cycles = 0;
    long long clicks = 0;
    long long events = 0;
    long long sounds = 0;
    long long bad_trace_entries = 0;  // an event not of value 0, a sound with other flags
    ContractBreaches breaches;
    int reloads = 0;
    int loads_not_fresh = 0;      // a load whose first pictures and texts differ from the first load's
    int unloads_left_mapped = 0;  // the library still mapped after its unload
    int states_changed = 0;       // loads whose clicks did change what the gauges show
    long memory_warm_kib = -1;    // resident set after the first reloads
    long memory_end_kib = -1;     // and after the last one
    bool memory_checked = true;
    std::string error;

    bool held() const;
};

// Runs `options.cycles` cycles on one load, then `options.reloads` loads and
// unloads; the summary goes to `out`, one key=value a line.
SoakResult run_soak(const std::string& module_path, const SoakOptions& options, std::ostream& out);

}  // namespace vindrel::host
