// Instruction counts for callgrind, which repeat exactly whatever else the
// machine is doing: each readout variant over the inputs a unit shows, and the
// module's own work in a panel frame, gauge by gauge. Counting is on only
// while the code measured runs (for a frame, only while the module does: host
// services it calls back are left out), and each measurement is dumped under
// its own name.
//   valgrind --tool=callgrind --collect-atstart=no vindrel-instruction-counts MODULE FRAMES STATE=SCENARIO...
// Each dump's trigger and its line on stdout read
//   "all counting STARTS"             counting started and stopped around nothing,
//                                     FRAMES times: what the counting itself costs
//   "readout NAME VARIANT INPUTS"     a readout variant over its decimal inputs
//   "STATE GAUGE STARTS", "STATE frame STARTS"
//                                     FRAMES frames of one gauge, or of every gauge
//                                     updated, then every gauge drawn
// Outside valgrind the counting calls do nothing, and the program only checks
// that it can run.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/bench/bench_panel.h"
#include "tests/bench/readouts.h"
#include "module/host_contract.h"

namespace {

// Counts the times counting starts, so the script can take away what the
// counting itself costs each time (the "counting" dump measures it).
long long starts = 0;

void start_counting(void*)
{
    CALLGRIND_TOGGLE_COLLECT;
    ++starts;
}

void stop_counting(void*)
{
    CALLGRIND_TOGGLE_COLLECT;
}

const vindrel::host::ModuleTimeObserver counting = {start_counting, stop_counting, nullptr};

// Starts and stops counting as the panel does around a call, with nothing in
// between: all that is counted is the counting's own cost.
void count_nothing()
{
    // Read through a volatile pointer so the calls stay calls, as in the panel.
    const vindrel::host::ModuleTimeObserver* volatile through = &counting;
    const vindrel::host::ModuleTimeObserver* observer = through;
    observer->module_entered(observer->context);
    observer->module_left(observer->context);
}

constexpr int warm_up_frames = 20;

// Dumps the counts since the last zeroing under "STATE WHAT", and prints that
// name with the number of starts since then.
void dump(const std::string& state, const std::string& what)
{
    const std::string name = state + " " + what;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::printf("%s %lld\n", name.c_str(), starts);
    starts = 0;
}

void zero()
{
    CALLGRIND_ZERO_STATS;
    starts = 0;
}

void count_readouts()
{
    using vindrel::bench::Format;
    using vindrel::bench::Input;
    for (const vindrel::bench::Readout& r : vindrel::bench::all_readouts()) {
        const std::pair<const char*, Format> variants[] = {
            {"direct", r.direct}, {"literal", r.literal}, {"libc", r.libc}, {"digit_copy", r.digit_copy}};
        const std::vector<Input>& inputs = r.decimal_inputs();
        for (auto [variant, format] : variants) {
            char out[vindrel::string_text_capacity];
            zero();
            start_counting(nullptr);
            for (const Input& input : inputs)
                format(input.word, input.second_word, out);
            stop_counting(nullptr);
            const std::string name = std::string("readout ") + r.name + " " + variant;
            CALLGRIND_DUMP_STATS_AT(name.c_str());
            std::printf("%s %zu\n", name.c_str(), inputs.size());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MODULE FRAMES STATE=SCENARIO...\n", argv[0]);
        return 64;
    }
    const std::string module = argv[1];
    const int frames = std::atoi(argv[2]);
    if (frames <= 0) {
        std::fprintf(stderr, "FRAMES must be a positive count, not %s\n", argv[2]);
        return 64;
    }
    std::printf("frames=%d\n", frames);
    zero();
    for (int i = 0; i < frames; ++i)
        count_nothing();
    dump("all", "counting");
    count_readouts();
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "expected STATE=SCENARIO, not %s\n", argv[i]);
            return 64;
        }
        const std::string state = argument.substr(0, equals);
        std::string error;
        auto bench = vindrel::bench::BenchPanel::load(module, argument.substr(equals + 1), error);
        if (bench == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        vindrel::host::Panel& panel = bench->panel();
        for (int frame = 0; frame < warm_up_frames; ++frame)
            panel.cycle();

        panel.observe_module_time(&counting);
        for (const vindrel::host::GaugeInstance& listed : panel.gauges()) {
            vindrel::host::GaugeInstance& gauge = *panel.find_gauge(listed.name);
            zero();
            for (int frame = 0; frame < frames; ++frame) {
                panel.update(gauge);
                panel.draw(gauge);
            }
            dump(state, gauge.name);
        }
        zero();
        for (int frame = 0; frame < frames; ++frame)
            panel.cycle();
        dump(state, "frame");
        panel.observe_module_time(nullptr);
    }
    return 0;
}
