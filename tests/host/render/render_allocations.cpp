// A live panel's frame allocates nothing: the panel's cycle, its draws left
// out of the trace as the live panel does, and the whole stack, kept at scales
// 1 and 2, and every gauge as a tile at two thirds and at one and a half of
// its size (as a live panel.cfg draws each placed instance), drawn through frames of changing frequencies, codes,
// readouts, lights and power, with every malloc, calloc, realloc and operator new in the process counted while the
// cycle and each draw() run. A text whose glyphs the font has not yet made may allocate once, so a warm-up of frames
// from the same kind of states shows the font every character at every size first.
//   vindrel_render_allocations MODULE RESOURCE_DIR
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/render/render.h"
#include "tests/support/allocation_counter.h"
#include "host/run/split_mix.h"

namespace {

template <class Call>
long long allocations_in(Call call)
{
    using namespace vindrel::test;
    allocations_counted = 0;
    counting_allocations = true;
    call();
    counting_allocations = false;
    return allocations_counted;
}

using namespace vindrel::host;

constexpr int warm_up_frames = 300;
constexpr int counted_frames = 1000;
constexpr int power_failure_every = 97;  // frames; a prime, so failures fall on every kind of state

std::uint64_t state = 1;
std::uint64_t next_random()
{
    return vindrel::host::split_mix_next(state);
}
int random_below(int n)
{
    return static_cast<int>(next_random() % static_cast<std::uint64_t>(n));
}
// A word of four packed decimal digits, each below `base`.
std::uint32_t random_digits(int base)
{
    std::uint32_t word = 0;
    for (int digit = 0; digit < 4; ++digit)
        word = word << 4 | static_cast<std::uint32_t>(random_below(base));
    return word;
}

// Each unit's ON button, as docs/lively.scn presses them.
struct Press {
    const char* gauge;
    int x, y;
};
const Press on_buttons[] = {
    {"NavCom1", 25, 80}, {"NavCom2", 25, 80}, {"ADF", 215, 50}, {"DME", 225, 55}, {"XPNR", 225, 60}, {"AP", 230, 60},
};
const Press scale_switches[] = {{"OAT", 5, 15}, {"DME", 160, 60}};  // Celsius/Fahrenheit, knots/minutes

const std::uint32_t navcom_word_tokens[] = {23, 617, 24, 872, 870, 871, 27, 873};
const std::uint32_t light_tokens[] = {874, 875, 876, 877, 878, 879, 880, 881, 49, 58, 103, 105, 106, 108, 112, 113};

void press(Panel& panel, const Press& button)
{
    if (GaugeInstance* gauge = panel.find_gauge(button.gauge))
        panel.click(*gauge, button.x, button.y);
}

// A new state for the next frame; the panel's cycle then draws it.
void next_state(Panel& panel, int frame)
{
    for (const std::uint32_t token : navcom_word_tokens)
        panel.tokens().set_word(token, random_digits(10));
    panel.tokens().set_word(16, random_digits(10));
    panel.tokens().set_word(18, random_digits(10));
    panel.tokens().set_word(38, random_digits(8));
    panel.tokens().set_word(355, 1 + static_cast<std::uint32_t>(random_below(2)));
    panel.tokens().set_value(372, random_below(2000) / 10.0);  // DME distance, nm
    panel.tokens().set_value(373, random_below(400));          // speed to the station, kt
    panel.tokens().set_value(374, random_below(100));          // time to the station, min
    panel.tokens().set_value(832, random_below(200));          // ground speed, m/s
    panel.tokens().set_value(350,
                             (random_below(121) - 60) / 256.0);  // outside air: the gauge shows 256 times the token
    panel.tokens().set_value(109, random_below(1000) * 100);
    panel.tokens().set_value(120, (random_below(199) - 99) * 100);
    for (const std::uint32_t token : light_tokens)
        panel.tokens().set_value(token, random_below(2));
    if (random_below(8) == 0)
        press(panel, scale_switches[random_below(std::size(scale_switches))]);
    // A power failure switches every unit off until its ON is pressed again.
    const bool failing = frame % power_failure_every == 0;
    panel.tokens().set_value(773, failing ? 0 : 1);
    if (frame % power_failure_every == 1) {
        for (const Press& button : on_buttons)
            press(panel, button);
    }
    panel.take_trace();  // the clicks' events and sounds
}

int fail(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE RESOURCE_DIR\n", argv[0]);
        return 64;
    }
    if (!vindrel::test::allocation_counter_counts())
        return fail("the allocation counter does not count");

    std::string error;
    auto module = LoadedModule::load(argv[1], error);
    auto bitmaps = module != nullptr ? BitmapLibrary::for_module(argv[1], argv[2], error) : nullptr;
    auto font = bitmaps != nullptr ? SegmentFont::load(error) : nullptr;
    if (font == nullptr)
        return fail(error.c_str());
    Panel panel(std::move(module));
    panel.record_draws(false);
    panel.tokens().set_value(773, 1);
    panel.cycle();
    for (const Press& button : on_buttons)
        press(panel, button);
    panel.cycle();
    panel.take_trace();

    std::vector<std::unique_ptr<StackRenderer>> renderers;
    for (const int scale : {1, 2}) {
        renderers.push_back(StackRenderer::make(panel, "", *bitmaps, *font, scale, error));
        if (renderers.back() == nullptr)
            return fail(error.c_str());
    }
    for (const GaugeInstance& gauge : panel.gauges()) {
        const Size natural = gauge_size(gauge, *bitmaps);
        for (const auto& [times, over] : {std::pair{2, 3}, std::pair{3, 2}})
            renderers.push_back(StackRenderer::make_tile(
                gauge, {natural.width * times / over, natural.height * times / over}, *bitmaps, *font));
    }
    // The counter sees the draw's own allocations: the first frame fills the
    // empty glyph cache.
    const long long first_frame = allocations_in([&] { renderers.front()->draw(); });
    std::printf("first_frame_allocations=%lld\n", first_frame);
    if (first_frame == 0)
        return fail("the first frame, with an empty glyph cache, counted no allocation");

    for (int frame = 0; frame < warm_up_frames; ++frame) {
        next_state(panel, frame);
        panel.cycle();
        for (auto& renderer : renderers)
            renderer->draw();
    }
    // Every counted frame shows a picture the one before did not, so each
    // brings the renderer new texts and lights.
    const auto& shown = renderers.front()->draw();
    std::vector<std::uint8_t> previous(shown.bytes().begin(), shown.bytes().end());
    int repeated_frames = 0;
    long long counted = 0;
    long long in_cycles = 0;
    for (int frame = 0; frame < counted_frames; ++frame) {
        next_state(panel, frame);
        in_cycles += allocations_in([&] { panel.cycle(); });
        for (auto& renderer : renderers)
            counted += allocations_in([&] { renderer->draw(); });
        const auto bytes = shown.bytes();
        repeated_frames += std::equal(bytes.begin(), bytes.end(), previous.begin());
        std::copy(bytes.begin(), bytes.end(), previous.begin());
    }
    std::printf("frames=%d\nrenderers=%zu\nrepeated_frames=%d\ncycle_allocations=%lld\nallocations=%lld\n",
                counted_frames, renderers.size(), repeated_frames, in_cycles, counted);
    if (repeated_frames != 0)
        return fail("a counted frame showed the same picture as the frame before it");
    return counted == 0 && in_cycles == 0 ? 0 : 1;
}
