// The three readout formatters on any pair of words: the text is terminated
// within the 9 bytes a readout may take, nothing is written past the
// terminator, and it matches a plain C-library formulation of each readout
// (printf digits, strtod, a float cast, printf with the final format).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/frequency_format.h"
#include "module/host_contract.h"

namespace {

constexpr std::size_t readout_room = 9;  // the longest text, 8 characters, and its terminator
constexpr char canary = '\xA5';

int group(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFu);
}

// Every intermediate value here has at most 11 digits, far inside the float range.
float reference_value(const char* text)
{
    return static_cast<float>(std::strtod(text, nullptr));
}

void reference_navcom(std::uint32_t w, char* out)
{
    char text[32];
    std::snprintf(text, sizeof text, "1%d%d.%d%d", group(w, 12), group(w, 8), group(w, 4), group(w, 0));
    std::snprintf(out, vindrel::string_text_capacity, "%.2f", static_cast<double>(reference_value(text)));
}

void reference_adf(std::uint32_t s, std::uint32_t t, char* out)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%d%d%d.%d", group(t, 8), group(s, 8), group(s, 4), group(s, 0), group(t, 0));
    float khz = reference_value(text);
    if (khz > 1700.0f)
        khz = 1700.0f;
    if (khz < 0.0f)
        khz = 0.0f;
    std::snprintf(out, vindrel::string_text_capacity, "%06.1f", static_cast<double>(khz));
}

void reference_xpndr(std::uint32_t w, char* out)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%d%d%d", group(w, 12), group(w, 8), group(w, 4), group(w, 0));
    std::snprintf(out, vindrel::string_text_capacity, "%04.0f", static_cast<double>(reference_value(text)));
}

void check(const char* routine, const char* text, const char* expected, std::uint32_t a, std::uint32_t b)
{
    const void* end = std::memchr(text, '\0', vindrel::string_text_capacity);
    const std::size_t length =
        end == nullptr ? vindrel::string_text_capacity : static_cast<std::size_t>(static_cast<const char*>(end) - text);
    bool clean = end != nullptr;
    for (std::size_t i = length + 1; clean && i < vindrel::string_text_capacity; ++i)
        clean = text[i] == canary;
    if (end == nullptr || length >= readout_room || !clean || std::strcmp(text, expected) != 0) {
        std::fprintf(
            stderr, "%s(0x%08X, 0x%08X): text \"%.*s\" (length %zu, %s past the terminator), expected \"%s\"\n",
            routine, a, b, static_cast<int>(length), text, length, clean ? "nothing" : "bytes written", expected);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t words[2] = {0, 0};
    std::memcpy(words, data, size < sizeof words ? size : sizeof words);
    char text[vindrel::string_text_capacity];
    char expected[vindrel::string_text_capacity];

    std::memset(text, canary, sizeof text);
    vindrel::format_navcom_frequency(words[0], text);
    reference_navcom(words[0], expected);
    check("format_navcom_frequency", text, expected, words[0], 0);

    std::memset(text, canary, sizeof text);
    vindrel::format_adf_frequency(words[0], words[1], text);
    reference_adf(words[0], words[1], expected);
    check("format_adf_frequency", text, expected, words[0], words[1]);

    std::memset(text, canary, sizeof text);
    vindrel::format_xpndr_code(words[1], text);
    reference_xpndr(words[1], expected);
    check("format_xpndr_code", text, expected, words[1], 0);
    return 0;
}
