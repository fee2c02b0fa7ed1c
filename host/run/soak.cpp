#include "host/run/soak.h"

#include "host/model/sim_numbers.h"
#include "host/run/split_mix.h"

#include <cstring>
#include <vector>

#if defined(_WIN32)
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#else
#include <dlfcn.h>
#include <fstream>
#include <unistd.h>
#endif

namespace vindrel::host {

namespace {

// Reloads before the memory is first measured: allocators and caches settle.
constexpr int warm_up_reloads = 10;
// Growth allowed over all reloads: a library mapping or a gauge's buffers kept
// per load would be hundreds of KiB each.
constexpr long allowed_growth_kib = 1024;

constexpr std::uint32_t sound_flags = 0x20001;

// A fixed sequence per seed on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() { return split_mix_next(state_); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

private:
    std::uint64_t state_;
};

long resident_kib()
{
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
#else
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

bool library_mapped(const std::string& path)
{
#if defined(_WIN32)
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
#endif
}

// Values a host might deliver, the awkward ones often.
std::uint64_t random_value_bits(Random& random)
{
    static const double specials[] = {0.0,   -0.0,   1.0,    0.5,  2.0,           -1.0,         100.7,
                                      1e300, -1e300, 3.5e38, 1e12, -2147483644.0, 2147483648.0, 5e-324};
    static const std::uint64_t nan_bits[] = {0x7FF8000000000000, 0xFFF8000000000001, 0x7FF0000000000001,
                                             0x7FF0000000000000, 0xFFF0000000000000};
    std::uint64_t bits;
    switch (random.below(4)) {
    case 0:
        std::memcpy(&bits, &specials[random.below(std::size(specials))], sizeof bits);
        return bits;
    case 1:
        return nan_bits[random.below(std::size(nan_bits))];
    case 2: {
        const double small = static_cast<double>(random.below(4000)) / 4 - 500;
        std::memcpy(&bits, &small, sizeof bits);
        return bits;
    }
    default:
        return random.next();
    }
}

std::vector<std::uint32_t> tokens_read(const Panel& panel)
{
    // The module's global records are not visible from here; the elements'
    // tokens are, and these cover the rest: the tokens the global records
    // read, and one that nothing reads.
    std::vector<std::uint32_t> tokens = {
        avionics_power_token, ap_master_token,  adf_ext_token,     dme_speed_token, dme_time_token, audio_com1_token,
        nav1_signal_token,    audio_com2_token, nav2_signal_token, tick_token,      unread_token,
    };
    for (const GaugeInstance& gauge : panel.gauges()) {
        for (const ElementInstance& element : gauge.elements) {
            if (element.record->kind == ElementKind::icon)
                tokens.push_back(reinterpret_cast<IconElement*>(element.record)->source.token);
            else if (element.record->kind == ElementKind::string)
                tokens.push_back(reinterpret_cast<StringElement*>(element.record)->sources[0].token);
        }
    }
    return tokens;
}

void random_click(Panel& panel, Random& random, SoakResult& result)
{
    GaugeInstance& gauge = panel.gauges()[random.below(static_cast<std::uint32_t>(panel.gauges().size()))];
    std::int32_t x, y;
    if (!gauge.rects.empty() && random.below(4) != 0) {
        const MouseBox& box = gauge.rects[random.below(static_cast<std::uint32_t>(gauge.rects.size()))]->box;
        x = box.x + static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(box.w > 0 ? box.w : 1)));
        y = box.y + static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(box.h > 0 ? box.h : 1)));
    } else {
        x = static_cast<std::int32_t>(random.next());  // anywhere, mostly outside every rectangle
        y = static_cast<std::int32_t>(random.next() >> 32);
    }
    const int hold = random.below(8) == 0 ? 1 + static_cast<int>(random.below(20)) : 1;
    panel.click(gauge, x, y, hold);
    ++result.clicks;
}

void check_trace(Panel& panel, SoakResult& result)
{
    for (const TraceEntry& entry : panel.take_trace()) {
        if (const auto* event = std::get_if<EventSent>(&entry)) {
            ++result.events;
            result.bad_trace_entries += event->value != 0;
        } else if (const auto* sound = std::get_if<SoundStarted>(&entry)) {
            ++result.sounds;
            result.bad_trace_entries += sound->flags != sound_flags;
        }
    }
}

// What the gauges show straight after a load, before any service: every icon's
// picture (as bits, so NaN compares) and every text, then the same after each
// gauge's first pre-draw, which depends on the latches.
std::vector<std::string> first_looks(Panel& panel)
{
    std::vector<std::string> looks;
    auto look = [&] {
        std::string all;
        for (const GaugeInstance& gauge : panel.gauges()) {
            for (const ElementInstance& element : gauge.elements) {
                if (element.record->kind == ElementKind::icon) {
                    auto* icon = reinterpret_cast<IconElement*>(element.record);
                    const double picture = icon->callback(icon);
                    all.append(reinterpret_cast<const char*>(&picture), sizeof picture);
                } else if (element.record->kind == ElementKind::string) {
                    auto* string = reinterpret_cast<StringElement*>(element.record);
                    string->callback(string);
                    all.append(element.text.get(), strnlen(element.text.get(), string_text_capacity));
                }
                all += '|';
            }
        }
        looks.push_back(all);
    };
    look();
    for (const GaugeInstance& gauge : panel.gauges())
        gauge.header->gauge_callback(gauge.header, service_pre_draw, 0);
    look();
    return looks;
}

// One cycle of the long run: two random token values, now and then a power
// change, a random click, then the cycle with its trace checked.
void random_cycle(Panel& panel, const std::vector<std::uint32_t>& tokens, Random& random, SoakResult& result)
{
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t token = tokens[random.below(static_cast<std::uint32_t>(tokens.size()))];
        if (random.below(3) == 0) {
            panel.tokens().set_word(token, static_cast<std::uint32_t>(random.next()));
        } else {
            const std::uint64_t bits = random_value_bits(random);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            panel.tokens().set_value(token, value);
        }
    }
    // Power mostly on, so the units can be switched on and stay on a while.
    if (random.below(64) == 0)
        panel.tokens().set_value(avionics_power_token, random.below(2) == 0 ? 0.0 : 1.0);
    random_click(panel, random, result);
    panel.cycle();
    check_trace(panel, result);
    ++result.cycles;
}

// The summary, one key=value a line, every breach counter among them.
void write_summary(const SoakResult& result, std::ostream& out)
{
    out << "cycles=" << result.cycles << "\nclicks=" << result.clicks << "\nevents=" << result.events
        << "\nsounds=" << result.sounds << "\nbad_trace_entries=" << result.bad_trace_entries << "\n";
    for (const BreachRow& kind : breach_rows)
        out << kind.name << "=" << result.breaches.of(kind.kind) << "\n";
    out << "reloads=" << result.reloads << "\nstates_changed=" << result.states_changed
        << "\nloads_not_fresh=" << result.loads_not_fresh << "\nunloads_left_mapped=" << result.unloads_left_mapped
        << "\nmemory_warm_kib=" << result.memory_warm_kib << "\nmemory_end_kib=" << result.memory_end_kib
        << "\nmemory_checked=" << (result.memory_checked ? "yes" : "no") << "\n";
    if (!result.error.empty())
        out << "error=" << result.error << "\n";
    out << "held=" << (result.held() ? "yes" : "no") << "\n";
}

}  // namespace

bool SoakResult::held() const
{
    return error.empty() && bad_trace_entries == 0 && breaches.total() == 0 && loads_not_fresh == 0 &&
           unloads_left_mapped == 0 && (reloads == 0 || states_changed == reloads) &&
           (!memory_checked || memory_warm_kib < 0 || memory_end_kib - memory_warm_kib <= allowed_growth_kib);
}

SoakResult run_soak(const std::string& module_path, const SoakOptions& options, std::ostream& out)
{
    SoakResult result;
    result.memory_checked = options.check_memory;
    Random random(options.seed);
    auto load = [&]() -> std::unique_ptr<Panel> {
        auto module = LoadedModule::load(module_path, result.error);
        return module == nullptr ? nullptr : std::make_unique<Panel>(std::move(module));
    };

    std::unique_ptr<Panel> panel = load();
    if (panel == nullptr)
        return result;
    const std::vector<std::string> fresh_looks = first_looks(*panel);
    const std::vector<std::uint32_t> tokens = tokens_read(*panel);
    panel->tokens().set_value(avionics_power_token, 1.0);
    for (long long cycle = 0; cycle < options.cycles; ++cycle)
        random_cycle(*panel, tokens, random, result);
    // Each load's breaches are counted once, when it is unloaded, module deinit's among them.
    auto unload = [&] {
        panel->unload();
        check_trace(*panel, result);
        result.breaches.add(panel->breaches());
        panel.reset();
    };

    for (int reload = 0; reload < options.reloads; ++reload) {
        // Drive the state away from the load's: every unit on, every mode switched.
        panel->tokens().set_value(avionics_power_token, 1.0);
        panel->cycle();
        for (GaugeInstance& gauge : panel->gauges()) {
            for (const MouseRect* rect : gauge.rects)
                panel->click(gauge, rect->box.x, rect->box.y);
        }
        panel->cycle();
        check_trace(*panel, result);
        result.states_changed += first_looks(*panel) != fresh_looks;
        unload();
        result.unloads_left_mapped += library_mapped(module_path);
        panel = load();
        if (panel == nullptr)
            break;
        ++result.reloads;
        result.loads_not_fresh += first_looks(*panel) != fresh_looks;
        if (result.reloads == warm_up_reloads)
            result.memory_warm_kib = resident_kib();
    }
    if (panel != nullptr)
        unload();
    if (result.reloads >= warm_up_reloads)
        result.memory_end_kib = resident_kib();

    write_summary(result, out);
    return result;
}

}  // namespace vindrel::host
