/*
 * Turns a PRECISION:ROUNDING text into an x87 control word and swaps that word in and out around
 * the module's calls. Parsing, the error's list of choices and the control word draw on the same
 * two tables, so a new row reaches all three. The imposer reads the host's word once, when
 * constructed; its two static callbacks then load the module's word or the host's. Outside 32-bit
 * Windows the write does nothing, so imposing a setting has no effect.
 */
#include "host/panel/fpu_setting.h"

#include <limits>

#include "host/parse/numbers.h"

namespace vindrel::host {

namespace {

// Fields of the x87 control word.
constexpr std::uint16_t exceptions_masked = 0x007F;  // all six, and the bit that always reads 1

struct Precision {
    int bits;
    std::uint16_t field;  // bits 8-9
};
constexpr Precision precisions[] = {{24, 0x0000}, {53, 0x0200}, {64, 0x0300}};

struct Rounding {
    const char* name;
    std::uint16_t field;  // bits 10-11
};
constexpr Rounding roundings[] = {
    {"nearest", 0x0000},
    {"down", 0x0400},  // toward minus infinity
    {"up", 0x0800},    // toward plus infinity
    {"zero", 0x0C00},
};

const Precision* find_precision(int bits)
{
    for (const Precision& p : precisions) {
        if (p.bits == bits)
            return &p;
    }
    return nullptr;
}

const Rounding* find_rounding(const std::string& name)
{
    for (const Rounding& r : roundings) {
        if (name == r.name)
            return &r;
    }
    return nullptr;
}

std::string allowed()
{
    std::string precision_list, rounding_list;
    for (const Precision& p : precisions)
        precision_list += (precision_list.empty() ? "" : ", ") + std::to_string(p.bits);
    for (const Rounding& r : roundings)
        rounding_list += (rounding_list.empty() ? "" : ", ") + std::string(r.name);
    return "PRECISION:ROUNDING with PRECISION one of " + precision_list + " and ROUNDING one of " + rounding_list;
}

#if defined(_WIN32) && defined(__i386__)
constexpr bool x87_host = true;

std::uint16_t read_control_word()
{
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void write_control_word(std::uint16_t word)
{
    // The compiler sees no result from fldcw, so volatile keeps it from being dropped.
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}
#else
constexpr bool x87_host = false;

std::uint16_t read_control_word()
{
    return 0;
}

void write_control_word(std::uint16_t) {}
#endif

}  // namespace

bool fpu_settings_supported()
{
    return x87_host;
}

std::optional<FpuSetting> parse_fpu_setting(const std::string& text, std::string& error)
{
    const auto colon = text.find(':');
    // Without a colon this takes the whole text; the npos test below comes first, before colon + 1
    // could wrap to 0.
    const std::string_view precision = std::string_view(text).substr(0, colon);
    const auto bits = parse_integer(precision, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (colon == std::string::npos || !bits || find_precision(static_cast<int>(*bits)) == nullptr ||
        find_rounding(text.substr(colon + 1)) == nullptr) {
        error = "--fpu takes " + allowed() + ", not '" + text + "'";
        return std::nullopt;
    }
    return FpuSetting{static_cast<int>(*bits), text.substr(colon + 1)};
}

std::string describe(const FpuSetting& setting)
{
    return std::to_string(setting.precision_bits) + ":" + setting.rounding;
}

std::uint16_t control_word(const FpuSetting& setting)
{
    const Precision* precision = find_precision(setting.precision_bits);
    const Rounding* rounding = find_rounding(setting.rounding);
    // 53:up gives 0x007F | 0x0200 | 0x0800 = 0x0A7F. A precision not in the table falls back to 64
    // bits, an unknown rounding to nearest.
    return static_cast<std::uint16_t>(exceptions_masked | (precision != nullptr ? precision->field : 0x0300) |
                                      (rounding != nullptr ? rounding->field : 0));
}

// The observer keeps this object's address, so the imposer must outlive its use and stay where it
// is: a copy's observer would still point at the original.
FpuImposer::FpuImposer(const FpuSetting& setting)
    : module_word_(control_word(setting)),
      host_word_(read_control_word()), observer_{&FpuImposer::entered, &FpuImposer::left, this}
{
}

void FpuImposer::entered(void* self)
{
    write_control_word(static_cast<FpuImposer*>(self)->module_word_);
}

void FpuImposer::left(void* self)
{
    // Restores the word read at construction, not one saved on entry, so a change the module made
    // to the control word does not reach the host.
    write_control_word(static_cast<FpuImposer*>(self)->host_word_);
}

}  // namespace vindrel::host
