// What a panel frame costs, measured beside what it could cost at the least:
// each readout routine on its direct path, its literal path, the C library's
// literal formulation and a bare copy of the digits; a frame of all eight
// gauges through our host; the render of the whole stack beside a memcpy of
// its pixels. After Google Benchmark's own output comes a table of ratios
// within this one run, with the targets each must meet.
//   vindrel-bench [--module FILE] [--scenario FILE] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "module/host_contract.h"
#include "tests/bench/bench_panel.h"
#include "tests/bench/readouts.h"

namespace vindrel::bench {
namespace {

// ---------------------------------------------------------------------------
// The readout routines

void format_inputs(benchmark::State& state, Format format, const std::vector<Input>* inputs)
{
    char out[string_text_capacity];
    for (auto _ : state) {
        for (const Input& input : *inputs) {
            format(input.word, input.second_word, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputs->size()));
}

void register_readouts()
{
    for (const Readout& r : all_readouts()) {
        const std::string base = std::string("format/") + r.name + "/";
        const std::pair<const char*, Format> variants[] = {
            {"direct", r.direct}, {"literal", r.literal}, {"libc", r.libc}, {"digit_copy", r.digit_copy}};
        for (auto [variant, format] : variants)
            benchmark::RegisterBenchmark((base + variant + "/decimal").c_str(), format_inputs, format,
                                         &r.decimal_inputs());
        for (auto [variant, format] : {variants[0], variants[1]})
            benchmark::RegisterBenchmark((base + variant + "/every").c_str(), format_inputs, format, &r.every_input());
    }
}

// ---------------------------------------------------------------------------
// A panel frame

void panel_frame(benchmark::State& state, host::Panel* panel)
{
    for (auto _ : state)
        panel->cycle();
}

// ---------------------------------------------------------------------------
// The render of the stack, and a copy of the pixels it makes

void render_stack(benchmark::State& state, host::StackRenderer* renderer)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const host::Canvas& canvas = renderer->draw();
        benchmark::DoNotOptimize(canvas.bytes().data());
        benchmark::ClobberMemory();
        bytes = canvas.bytes().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void copy_pixels(benchmark::State& state, host::StackRenderer* renderer)
{
    const auto frame = renderer->draw().bytes();
    std::vector<std::uint8_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

// The renderers measured, one a scale.
constexpr int render_scales[] = {1, 2};

// ---------------------------------------------------------------------------
// The ratio table

// Keeps each benchmark's CPU time per iteration: the median of the
// repetitions where there are several.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colors only on a terminal, so a saved run reads as plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    median_[name] = run.GetAdjustedCPUTime();
            } else if (!run.error_occurred) {
                single_[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Null when the benchmark did not run (filtered out).
    const double* time(const std::string& name) const
    {
        if (auto found = median_.find(name); found != median_.end())
            return &found->second;
        if (auto found = single_.find(name); found != single_.end())
            return &found->second;
        return nullptr;
    }

private:
    std::map<std::string, double> median_, single_;
};

struct Ratio {
    std::string what;
    std::string slow, fast;  // benchmark names: the ratio is slow / fast
    double at_least = 0;     // the target: slow / fast >= at_least, or
    double at_most = 0;      // slow / fast <= at_most
};

int print_ratios(const RatioReporter& reporter)
{
    std::vector<Ratio> ratios;
    for (const Readout& r : all_readouts()) {
        const std::string base = std::string("format/") + r.name + "/";
        ratios.push_back(
            {std::string(r.name) + ": literal path / direct", base + "literal/decimal", base + "direct/decimal", 5, 0});
        ratios.push_back({std::string(r.name) + ": direct / digit copy", base + "direct/decimal",
                          base + "digit_copy/decimal", 0, 3});
        ratios.push_back(
            {std::string(r.name) + ": C library / direct", base + "libc/decimal", base + "direct/decimal", 0, 0});
        ratios.push_back({std::string(r.name) + ": literal path / direct, every word", base + "literal/every",
                          base + "direct/every", 0, 0});
    }
    for (const int scale : render_scales) {
        const std::string at = "/scale:" + std::to_string(scale);
        ratios.push_back({"render of the stack / memcpy of its pixels, scale " + std::to_string(scale),
                          "render/stack" + at, "render/memcpy" + at, 0, 10});
    }
    ratios.push_back({"panel frame through the host / memcpy of the stack's pixels, scale 1", "frame/panel",
                      "render/memcpy/scale:1", 0, 0});
    std::printf("\n| Ratio (one run, CPU time) | Measured | Target | |\n|---|---|---|---|\n");
    int missed = 0;
    for (const Ratio& ratio : ratios) {
        const double* slow = reporter.time(ratio.slow);
        const double* fast = reporter.time(ratio.fast);
        if (slow == nullptr || fast == nullptr || *fast <= 0)
            continue;
        const double measured = *slow / *fast;
        std::string target = "-", verdict;
        char text[64];
        if (ratio.at_least > 0) {
            std::snprintf(text, sizeof text, ">= %.0f", ratio.at_least);
            target = text;
            verdict = measured >= ratio.at_least ? "met" : "missed";
        } else if (ratio.at_most > 0) {
            std::snprintf(text, sizeof text, "<= %.0f", ratio.at_most);
            target = text;
            verdict = measured <= ratio.at_most ? "met" : "missed";
        }
        missed += verdict == "missed";
        std::printf("| %s | %.2f | %s | %s |\n", ratio.what.c_str(), measured, target.c_str(), verdict.c_str());
    }
    return missed;
}

}  // namespace
}  // namespace vindrel::bench

int main(int argc, char** argv)
{
    using namespace vindrel::bench;
    namespace host = vindrel::host;
    std::string module = VINDREL_MODULE_PATH;
    std::string scenario = std::string(VINDREL_SOURCE_DIR) + "/docs/lively.scn";
    // Our own options first; the rest are Google Benchmark's.
    std::vector<char*> args = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--module" || arg == "--scenario") && i + 1 < argc)
            (arg == "--module" ? module : scenario) = argv[++i];
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 64;

    if (!readouts_agree())
        return 1;
    register_readouts();

    std::string error;
    auto lively = BenchPanel::load(module, scenario, error);
    if (lively == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("frame/panel", panel_frame, &lively->panel());

    auto bitmaps = host::BitmapLibrary::for_module(module, std::string(VINDREL_SOURCE_DIR) + "/resources", error);
    auto font = bitmaps != nullptr ? host::SegmentFont::load(error) : nullptr;
    if (font == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<host::StackRenderer>> renderers;
    for (const int scale : render_scales) {
        renderers.push_back(host::StackRenderer::make(lively->panel(), "", *bitmaps, *font, scale, error));
        if (renderers.back() == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string at = "/scale:" + std::to_string(scale);
        benchmark::RegisterBenchmark(("render/stack" + at).c_str(), render_stack, renderers.back().get());
        benchmark::RegisterBenchmark(("render/memcpy" + at).c_str(), copy_pixels, renderers.back().get());
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = print_ratios(reporter);
    benchmark::Shutdown();
    std::printf("\ntargets missed: %d\n", missed);
    return 0;
}
