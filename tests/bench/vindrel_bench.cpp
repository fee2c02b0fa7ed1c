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

#include "common/frequency_format.h"
#include "host/render.h"
#include "module/host_contract.h"
#include "tests/bench/bench_panel.h"
#include "tests/bench/limits.h"

namespace vindrel::bench {
namespace {

// ---------------------------------------------------------------------------
// The words measured

using WordRoutine = void (*)(std::uint32_t, char*);
using PairRoutine = void (*)(std::uint32_t, std::uint32_t, char*);

struct AdfPair {
    std::uint32_t hundreds_word;         // token 16: hundreds, tens, units
    std::uint32_t thousands_tenths_word;  // token 18: thousands, tenths
};

constexpr std::uint32_t packed_decimal(int value)
{
    std::uint32_t word = 0;
    for (int shift = 0; shift < 16; shift += 4, value /= 10)
        word |= static_cast<std::uint32_t>(value % 10) << shift;
    return word;
}

// 0000 to 9999, as packed words: every frequency and code a radio shows.
const std::vector<std::uint32_t>& decimal_words()
{
    static const std::vector<std::uint32_t> words = [] {
        std::vector<std::uint32_t> w;
        for (int value = 0; value <= 9999; ++value)
            w.push_back(packed_decimal(value));
        return w;
    }();
    return words;
}

const std::vector<std::uint32_t>& every_word()
{
    static const std::vector<std::uint32_t> words = [] {
        std::vector<std::uint32_t> w;
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word)
            w.push_back(word);
        return w;
    }();
    return words;
}

// 0000.0 to 1700.0 kHz: every frequency the ADF shows without holding it.
const std::vector<AdfPair>& decimal_adf_pairs()
{
    static const std::vector<AdfPair> pairs = [] {
        std::vector<AdfPair> p;
        for (int tenths_khz = 0; tenths_khz <= 17000; ++tenths_khz) {
            const std::uint32_t digits = packed_decimal(tenths_khz / 10);
            p.push_back({digits & 0x0FFFu, (digits & 0xF000u) >> 4 | static_cast<std::uint32_t>(tenths_khz % 10)});
        }
        return p;
    }();
    return pairs;
}

// The 2^20 pairs the routine can tell apart: token 16 bits 0-11, token 18 bits 0-3 and 8-11.
const std::vector<AdfPair>& every_adf_pair()
{
    static const std::vector<AdfPair> pairs = [] {
        std::vector<AdfPair> p;
        for (std::uint32_t i = 0; i < (1u << 20); ++i)
            p.push_back({i & 0xFFFu, ((i >> 12) & 0xFu) | (((i >> 16) & 0xFu) << 8)});
        return p;
    }();
    return pairs;
}

void format_words(benchmark::State& state, WordRoutine routine, const std::vector<std::uint32_t>* words)
{
    char out[string_text_capacity];
    for (auto _ : state) {
        for (const std::uint32_t word : *words) {
            routine(word, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words->size()));
}

void format_pairs(benchmark::State& state, PairRoutine routine, const std::vector<AdfPair>* pairs)
{
    char out[string_text_capacity];
    for (auto _ : state) {
        for (const AdfPair& pair : *pairs) {
            routine(pair.hundreds_word, pair.thousands_tenths_word, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pairs->size()));
}

// Before anything is timed: each variant prints the texts it stands for, so a
// fast wrong routine cannot pass for a fast one.
bool same_texts(const char* what, WordRoutine routine, WordRoutine reference, const std::vector<std::uint32_t>& words)
{
    for (const std::uint32_t word : words) {
        char a[string_text_capacity] = {}, b[string_text_capacity] = {};
        routine(word, a);
        reference(word, b);
        if (std::strcmp(a, b) != 0) {
            std::fprintf(stderr, "%s: word 0x%04X gives %s, the literal path %s\n", what, word, a, b);
            return false;
        }
    }
    return true;
}

bool same_texts(const char* what, PairRoutine routine, PairRoutine reference, const std::vector<AdfPair>& pairs)
{
    for (const AdfPair& pair : pairs) {
        char a[string_text_capacity] = {}, b[string_text_capacity] = {};
        routine(pair.hundreds_word, pair.thousands_tenths_word, a);
        reference(pair.hundreds_word, pair.thousands_tenths_word, b);
        if (std::strcmp(a, b) != 0) {
            std::fprintf(stderr, "%s: pair 0x%04X 0x%04X gives %s, the literal path %s\n", what, pair.hundreds_word,
                         pair.thousands_tenths_word, a, b);
            return false;
        }
    }
    return true;
}

// One readout routine and everything it is measured against.
struct Readout {
    const char* name;
    WordRoutine direct, literal, libc, digit_copy;
    PairRoutine direct_pair, literal_pair, libc_pair, digit_copy_pair;
};

const Readout readouts[] = {
    {"navcom", format_navcom_frequency, literal::format_navcom_frequency, libc_navcom_frequency,
     copy_navcom_digits, nullptr, nullptr, nullptr, nullptr},
    {"adf", nullptr, nullptr, nullptr, nullptr, format_adf_frequency, literal::format_adf_frequency,
     libc_adf_frequency, copy_adf_digits},
    {"xpndr", format_xpndr_code, literal::format_xpndr_code, libc_xpndr_code, copy_xpndr_digits, nullptr, nullptr,
     nullptr, nullptr},
};

bool check_readouts()
{
    bool good = true;
    for (const Readout& r : readouts) {
        if (r.direct != nullptr) {
            good &= same_texts(r.name, r.direct, r.literal, every_word());
            good &= same_texts(r.name, r.libc, r.literal, every_word());
            good &= same_texts(r.name, r.digit_copy, r.literal, decimal_words());
        } else {
            good &= same_texts(r.name, r.direct_pair, r.literal_pair, every_adf_pair());
            good &= same_texts(r.name, r.libc_pair, r.literal_pair, every_adf_pair());
            good &= same_texts(r.name, r.digit_copy_pair, r.literal_pair, decimal_adf_pairs());
        }
    }
    return good;
}

void register_readouts()
{
    for (const Readout& r : readouts) {
        const std::string base = std::string("format/") + r.name + "/";
        if (r.direct != nullptr) {
            const std::pair<const char*, WordRoutine> variants[] = {
                {"direct", r.direct}, {"literal", r.literal}, {"libc", r.libc}, {"digit_copy", r.digit_copy}};
            for (auto [variant, routine] : variants)
                benchmark::RegisterBenchmark((base + variant + "/decimal").c_str(), format_words, routine,
                                             &decimal_words());
            for (auto [variant, routine] : {variants[0], variants[1]})
                benchmark::RegisterBenchmark((base + variant + "/every").c_str(), format_words, routine,
                                             &every_word());
        } else {
            const std::pair<const char*, PairRoutine> variants[] = {{"direct", r.direct_pair},
                                                                    {"literal", r.literal_pair},
                                                                    {"libc", r.libc_pair},
                                                                    {"digit_copy", r.digit_copy_pair}};
            for (auto [variant, routine] : variants)
                benchmark::RegisterBenchmark((base + variant + "/decimal").c_str(), format_pairs, routine,
                                             &decimal_adf_pairs());
            for (auto [variant, routine] : {variants[0], variants[1]})
                benchmark::RegisterBenchmark((base + variant + "/every").c_str(), format_pairs, routine,
                                             &every_adf_pair());
        }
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
    // Colours only on a terminal, so a saved run reads as plain text.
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
    for (const Readout& r : readouts) {
        const std::string base = std::string("format/") + r.name + "/";
        ratios.push_back({std::string(r.name) + ": literal path / direct", base + "literal/decimal",
                          base + "direct/decimal", 5, 0});
        ratios.push_back({std::string(r.name) + ": direct / digit copy", base + "direct/decimal",
                          base + "digit_copy/decimal", 0, 3});
        ratios.push_back({std::string(r.name) + ": C library / direct", base + "libc/decimal", base + "direct/decimal",
                          0, 0});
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

    if (!check_readouts())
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
