// The module's own instructions in a panel frame, gauge by gauge, for
// callgrind: counting is on only while the module runs (host services it calls
// back are left out), and each gauge's frames are dumped under its name.
//   valgrind --tool=callgrind --collect-atstart=no vindrel-frame-cost MODULE FRAMES STATE=SCENARIO...
// Each dump's trigger reads "STATE GAUGE" or "STATE frame" (every gauge updated,
// then every gauge drawn), and "all counting": counting started and stopped
// FRAMES times around nothing. Outside valgrind the counting calls do nothing, and
// the program only checks that it can run.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/bench/bench_panel.h"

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
void count_nothing(const vindrel::host::ModuleTimeObserver* volatile observer)
{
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
        count_nothing(&counting);
    dump("all", "counting");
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
