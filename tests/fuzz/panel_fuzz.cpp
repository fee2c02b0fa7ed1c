// The whole module through the panel host, from a byte stream read as a
// sequence of host operations: token values of any 64-bit pattern, words,
// clicks anywhere (outside every rectangle too), holds, updates, draws, full
// cycles and module reloads. After every step the module's state and the
// host's contract are checked; any breach aborts with the step that caused it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "common/module_vars.h"
#include "host/panel/panel.h"
#include "module_state.h"

namespace {

using namespace vindrel;
using namespace vindrel::host;

// Tokens the module reads: the global records and the elements' own tokens
// are found from the records at load; these extra ones stand for any other.
constexpr std::uint32_t unused_tokens[] = {0, 2, 0xFFFFFFFF};

// Values a host could deliver that readouts handle specially.
const std::uint64_t special_bits[] = {
    0x0000000000000000,  // 0
    0x8000000000000000,  // -0
    0x3FF0000000000000,  // 1
    0x7FF0000000000000,  // inf
    0xFFF0000000000000,  // -inf
    0x7FF8000000000000,  // quiet NaN
    0xFFF8000000000000,  // negative quiet NaN
    0x7FF0000000000001,  // signalling NaN
    0x7FFFFFFFFFFFFFFF,  // NaN, every payload bit
    0x0000000000000001,  // smallest denormal
    0x800FFFFFFFFFFFFF,  // largest negative denormal
    0x7FEFFFFFFFFFFFFF,  // largest double
    0x47EFFFFFE0000000,  // largest float
    0x47EFFFFFF0000000,  // halfway past the largest float: rounds to inf
    0x41E0000000000000,  // 2^31
    0xC1E0000000200000,  // -2^31 - 1
    0x4059000000000000,  // 100
};

const char* const click_sounds[] = {"sound\\click2.wav", "sound\\click4.wav", "sound\\CLICK2.WAV", "sound\\click3.wav"};
constexpr std::uint32_t sound_flags = 0x20001;
constexpr int max_hold = 40;

[[noreturn]] void fail(const std::string& step, const std::string& what)
{
    std::fprintf(stderr, "after %s: %s\n", step.c_str(), what.c_str());
    std::abort();
}

struct Harness {
    std::string path;
    std::unique_ptr<Panel> panel;
    test::ModuleState state;
    std::vector<std::uint32_t> tokens;
    const ModuleLinkage* first_linkage = nullptr;

    void load(const std::string& step)
    {
        panel.reset();
        if (test::library_is_mapped(path))
            fail(step, "the module is still mapped after its unload");
        std::string error;
        auto module = LoadedModule::load(path, error);
        if (module == nullptr)
            fail(step, error);
        // The symbol table is read once; a library mapped elsewhere is found again.
        if (first_linkage != &module->linkage()) {
            first_linkage = &module->linkage();
            if (!state.find(module->linkage(), error))
                fail(step, error);
        }
        const std::string stale = state.first_not_as_loaded();
        if (!stale.empty())
            fail(step, "state not as at load: " + stale);
        panel = std::make_unique<Panel>(std::move(module));
        tokens.assign(std::begin(unused_tokens), std::end(unused_tokens));
        for (const test::NamedRecord& r : state.records)
            tokens.push_back(r.record->token);
        for (const GaugeInstance& gauge : panel->gauges()) {
            for (const ElementInstance& element : gauge.elements) {
                if (element.record->kind == ElementKind::icon)
                    tokens.push_back(reinterpret_cast<IconElement*>(element.record)->source.token);
                else if (element.record->kind == ElementKind::string)
                    tokens.push_back(reinterpret_cast<StringElement*>(element.record)->sources[0].token);
            }
        }
    }

    // Events and sounds come only from clicks, always with value 0, flags
    // 0x20001 and one of the four literals.
    void check(const std::string& step, bool clicked)
    {
        const std::string bad = state.first_non_boolean();
        if (!bad.empty())
            fail(step, "flag outside 0 and 1: " + bad);
        const ContractBreaches& b = panel->breaches();
        for (std::size_t slot = 0; slot < breach_slots; ++slot) {
            if (b.counts[slot] != 0)
                fail(step, breach_message(slot));
        }
        for (const TraceEntry& entry : panel->take_trace()) {
            if (const auto* event = std::get_if<EventSent>(&entry)) {
                if (!clicked || event->value != 0)
                    fail(step,
                         "event " + std::to_string(event->event) + " sent with value " + std::to_string(event->value));
            } else if (const auto* sound = std::get_if<SoundStarted>(&entry)) {
                bool known = false;
                for (const char* literal : click_sounds)
                    known = known || sound->sound == literal;
                if (!clicked || !known || sound->flags != sound_flags)
                    fail(step, "sound \"" + sound->sound + "\" with flags " + std::to_string(sound->flags));
            } else if (const auto* text = std::get_if<TextDrawn>(&entry)) {
                if (text->text.size() >= string_text_capacity)
                    fail(step, "text longer than its buffer");
            }
        }
    }
};

Harness* harness = nullptr;

std::uint64_t value_bits(FuzzedDataProvider& in)
{
    if (in.ConsumeBool())
        return in.PickValueInArray(special_bits);
    return in.ConsumeIntegral<std::uint64_t>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness = new Harness;
    harness->path = VINDREL_MODULE_PATH;
    harness->load("the first load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Harness& h = *harness;
    // Every input starts from a fresh load, as the simulator starts.
    h.load("the reload before an input");
    FuzzedDataProvider in(data, size);
    int number = 0;
    while (in.remaining_bytes() > 0) {
        const std::string step = "step " + std::to_string(++number);
        auto gauge = [&]() -> GaugeInstance& {
            auto& gauges = h.panel->gauges();
            return gauges[in.ConsumeIntegralInRange<std::size_t>(0, gauges.size() - 1)];
        };
        auto token = [&] {
            return in.ConsumeBool() ? h.tokens[in.ConsumeIntegralInRange<std::size_t>(0, h.tokens.size() - 1)]
                                    : in.ConsumeIntegral<std::uint32_t>();
        };
        bool clicked = false;
        // Out of 32: 4 values, 3 words, 8 clicks, 3 updates, 3 draws, 10 full
        // cycles and 1 reload, so that most inputs reach deep states too.
        constexpr int op_of_roll[32] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                        3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6};
        switch (op_of_roll[in.ConsumeIntegralInRange(0, 31)]) {
        case 0: {
            const std::uint32_t t = token();
            const std::uint64_t bits = value_bits(in);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            h.panel->tokens().set_value(t, value);
            break;
        }
        case 1: {
            const std::uint32_t t = token();
            h.panel->tokens().set_word(t, in.ConsumeIntegral<std::uint32_t>());
            break;
        }
        case 2: {
            // Inside one of the gauge's rectangles, or at any point at all.
            GaugeInstance& g = gauge();
            std::int32_t x, y;
            if (!g.rects.empty() && in.ConsumeBool()) {
                const MouseBox& box = g.rects[in.ConsumeIntegralInRange<std::size_t>(0, g.rects.size() - 1)]->box;
                x = box.x + in.ConsumeIntegralInRange(0, box.w > 0 ? box.w - 1 : 0);
                y = box.y + in.ConsumeIntegralInRange(0, box.h > 0 ? box.h - 1 : 0);
            } else {
                x = in.ConsumeIntegral<std::int32_t>();
                y = in.ConsumeIntegral<std::int32_t>();
            }
            h.panel->click(g, x, y, in.ConsumeIntegralInRange(1, max_hold));
            clicked = true;
            break;
        }
        case 3:
            h.panel->update(gauge());
            break;
        case 4:
            h.panel->draw(gauge());
            break;
        case 5:
            h.panel->cycle();
            break;
        case 6:
            h.load(step + " (reload)");
            break;
        }
        h.check(step, clicked);
    }
    return 0;
}
