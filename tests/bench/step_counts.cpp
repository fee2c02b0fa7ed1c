// Instruction counts of the real 32-bit DLL, which callgrind cannot run: the
// processor's single-step trap is on while the module runs (the panel's
// observer sets it as the module is entered and clears it as it is left, host
// services included), and a vectored handler counts each trap whose address
// lies in the module's image, and among them the x87 instructions. The
// counts repeat exactly, like callgrind's, whatever else the machine does.
// Calls into Windows itself (wvsprintfA, on the literal path of a readout)
// are stepped through but not counted; a repeated string instruction counts
// once per repetition.
//   vindrel-step-counts.exe MODULE FRAMES STATE=SCENARIO...
// prints, per state, "STATE GAUGE INSTRUCTIONS X87" for FRAMES frames of each
// gauge (its update and draw), and "STATE frame INSTRUCTIONS X87" for FRAMES
// frames of the whole panel.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/bench/bench_panel.h"

namespace {

std::uintptr_t module_first = 0;
std::uintptr_t module_end = 0;
volatile bool stepping = false;
long long instructions = 0;
long long x87_instructions = 0;

constexpr DWORD trap_flag = 0x100;

bool is_prefix(unsigned char b)
{
    switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
        return true;
    default:
        return false;
    }
}

// Escape opcodes D8 to DF, and FWAIT.
bool is_x87(const unsigned char* at)
{
    while (is_prefix(*at))
        ++at;
    return (*at >= 0xD8 && *at <= 0xDF) || *at == 0x9B;
}

LONG CALLBACK count_step(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::uintptr_t at = info->ContextRecord->Eip;
    if (at >= module_first && at < module_end) {
        ++instructions;
        x87_instructions += is_x87(reinterpret_cast<const unsigned char*>(at)) ? 1 : 0;
    }
    if (stepping)
        info->ContextRecord->EFlags |= trap_flag;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void start_stepping(void*)
{
    stepping = true;
    __asm__ __volatile__("pushfl; orl %0, (%%esp); popfl" : : "i"(trap_flag) : "memory", "cc");
}

void stop_stepping(void*)
{
    stepping = false;
    __asm__ __volatile__("pushfl; andl %0, (%%esp); popfl" : : "i"(~trap_flag) : "memory", "cc");
}

const vindrel::host::ModuleTimeObserver stepper = {start_stepping, stop_stepping, nullptr};

constexpr int warm_up_frames = 20;

void report(const std::string& state, const std::string& what)
{
    std::printf("%s %s %lld %lld\n", state.c_str(), what.c_str(), instructions, x87_instructions);
    std::fflush(stdout);
    instructions = 0;
    x87_instructions = 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MODULE FRAMES STATE=SCENARIO...\n", argv[0]);
        return 64;
    }
    const int frames = std::atoi(argv[2]);
    if (frames <= 0) {
        std::fprintf(stderr, "FRAMES must be a positive count, not %s\n", argv[2]);
        return 64;
    }
    AddVectoredExceptionHandler(1, count_step);
    std::printf("frames=%d\n", frames);
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "expected STATE=SCENARIO, not %s\n", argv[i]);
            return 64;
        }
        const std::string state = argument.substr(0, equals);
        std::string error;
        auto bench = vindrel::bench::BenchPanel::load(argv[1], argument.substr(equals + 1), error);
        if (bench == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        vindrel::host::Panel& panel = bench->panel();
        HMODULE module = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCSTR>(&panel.module().linkage()), &module)) {
            std::fprintf(stderr, "cannot find the loaded module's image\n");
            return 1;
        }
        const auto* base = reinterpret_cast<const unsigned char*>(module);
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        module_first = reinterpret_cast<std::uintptr_t>(base);
        module_end = module_first + nt->OptionalHeader.SizeOfImage;

        for (int frame = 0; frame < warm_up_frames; ++frame)
            panel.cycle();
        panel.observe_module_time(&stepper);
        for (const vindrel::host::GaugeInstance& listed : panel.gauges()) {
            vindrel::host::GaugeInstance& gauge = *panel.find_gauge(listed.name);
            instructions = x87_instructions = 0;
            for (int frame = 0; frame < frames; ++frame) {
                panel.update(gauge);
                panel.draw(gauge);
            }
            report(state, gauge.name);
        }
        for (int frame = 0; frame < frames; ++frame)
            panel.cycle();
        report(state, "frame");
        panel.observe_module_time(nullptr);
    }
    return 0;
}
