// The module allocates nothing after load: Vindrel.so driven as a bare host
// drives it (every gauge callback, element callback and mouse handler, called
// straight from the records with random token values and clicks), with every
// malloc, calloc, realloc and operator new in the process counted while a
// module call is running and no host service is.
//   vindrel_allocation_soak MODULE CYCLES SEED
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "module/host_contract.h"
#include "tests/support/allocation_counter.h"
#include "host/run/split_mix.h"

namespace {

// Allocations are counted while the module runs.
bool& in_module = vindrel::test::counting_allocations;

// Host services: they leave the module's count while they run.
struct HostSide {
    bool was = in_module;
    HostSide() { in_module = false; }
    ~HostSide() { in_module = was; }
};

std::uint64_t state = 1;
std::uint64_t next_random()
{
    return vindrel::host::split_mix_next(state);
}

std::uint64_t token_values[2048];  // by token modulo the size: enough to vary every read

std::uint32_t VINDREL_CALL trigger_key_event(std::uint32_t, std::uint32_t)
{
    HostSide host;
    return 1;
}

void VINDREL_CALL lookup_var(vindrel::ModuleVar* var)
{
    HostSide host;
    std::memcpy(var->value, &token_values[var->token % std::size(token_values)], sizeof(std::uint64_t));
}

const vindrel::PanelServices services = {trigger_key_event, lookup_var};

template <class Call>
void module_call(Call call)
{
    in_module = true;
    call();
    in_module = false;
}

}  // namespace

// The module's sounds arrive here, as from winmm on Windows.
extern "C" __attribute__((visibility("default"))) int PlaySoundA(const char*, void*, std::uint32_t)
{
    HostSide host;
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULE CYCLES SEED\n", argv[0]);
        return 64;
    }
    const long long cycles = std::atoll(argv[2]);
    state = std::strtoull(argv[3], nullptr, 10);

    if (!vindrel::test::allocation_counter_counts()) {
        std::fprintf(stderr, "the allocation counter does not count\n");
        return 1;
    }

    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const auto* linkage = static_cast<const vindrel::ModuleLinkage*>(dlsym(handle, "Linkage"));
    auto* imports = static_cast<vindrel::ModuleImports*>(dlsym(handle, "ImportTable"));
    if (linkage == nullptr || imports == nullptr)
        return 1;
    imports->panel_services = &services;

    // The host's side of each gauge: its text buffers and its rectangles.
    struct Gauge {
        const vindrel::GaugeHeader* header;
        std::vector<vindrel::ElementHeader*> elements;
        std::vector<const vindrel::MouseRect*> rects;
    };
    std::vector<Gauge> gauges;
    static char texts[256][vindrel::string_text_capacity];
    std::size_t text_count = 0;
    for (const vindrel::GaugeHeader* const* h = linkage->gauges; *h != nullptr; ++h) {
        Gauge gauge{*h, {}, {}};
        for (vindrel::ElementHeader* e = *(*h)->root_element; e != nullptr; e = e->next) {
            gauge.elements.push_back(e);
            if (e->kind == vindrel::ElementKind::string)
                reinterpret_cast<vindrel::StringElement*>(e)->text = texts[text_count++];
        }
        for (const vindrel::MouseRect* r = (*h)->mouse_map; r->kind != vindrel::MouseRectKind::end_of_list; ++r) {
            if (r->kind == vindrel::MouseRectKind::child)
                gauge.rects.push_back(r);
        }
        gauges.push_back(gauge);
    }

    long long calls = 0;
    const vindrel::MousePoint point = {0, 0};
    for (long long cycle = 0; cycle < cycles; ++cycle) {
        token_values[next_random() % std::size(token_values)] = next_random();
        token_values[773] = next_random() % 64 == 0 ? 0 : 0x3FF0000000000000;  // power, mostly 1.0
        const Gauge& clicked = gauges[next_random() % gauges.size()];
        const vindrel::MouseRect* rect = clicked.rects[next_random() % clicked.rects.size()];
        module_call([&] { rect->handler(&point, vindrel::mouse_left_single); });
        ++calls;
        for (const Gauge& g : gauges) {
            module_call([&] { g.header->gauge_callback(g.header, vindrel::service_pre_update, 0); });
            ++calls;
        }
        for (const Gauge& g : gauges) {
            module_call([&] { g.header->gauge_callback(g.header, vindrel::service_pre_draw, 0); });
            ++calls;
            for (vindrel::ElementHeader* e : g.elements) {
                if (e->kind == vindrel::ElementKind::icon) {
                    auto* icon = reinterpret_cast<vindrel::IconElement*>(e);
                    lookup_var(&icon->source);
                    module_call([&] { icon->callback(icon); });
                    ++calls;
                } else if (e->kind == vindrel::ElementKind::string) {
                    auto* string = reinterpret_cast<vindrel::StringElement*>(e);
                    lookup_var(&string->sources[0]);
                    module_call([&] { string->callback(string); });
                    ++calls;
                }
            }
        }
    }
    std::printf("cycles=%lld\nmodule_calls=%lld\nmodule_allocations=%lld\n", cycles, calls,
                vindrel::test::allocations_counted);
    dlclose(handle);
    return vindrel::test::allocations_counted == 0 ? 0 : 1;
}
