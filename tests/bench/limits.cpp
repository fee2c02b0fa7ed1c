/*
 * Unpacks four-bit groups from packed words and turns them into readout text in two ways. The libc
 * routines print the groups, parse that text, narrow it to float and print it again, while the
 * copy routines place one character per group straight into the caller's buffer.
 */
#include "tests/bench/limits.h"

#include <cstdio>
#include <cstdlib>

#include "module/host_contract.h"

namespace vindrel::bench {

namespace {

int group(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFu);
}

// A group above 9 runs past '9' in ASCII: 0xA gives ':', where the libc routines' %d prints 10.
char digit(std::uint32_t word, int shift)
{
    return static_cast<char>('0' + group(word, shift));
}

}  // namespace

void libc_navcom_frequency(std::uint32_t word, char* out)
{
    // Word 0x1830 becomes "118.30" here. Groups of 10 to 15 take two characters, so the longest
    // text is ten characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "1%d%d.%d%d", group(word, 12), group(word, 8), group(word, 4), group(word, 0));
    std::snprintf(out, string_text_capacity, "%.2f", static_cast<double>(static_cast<float>(std::atof(text))));
}

void libc_adf_frequency(std::uint32_t s, std::uint32_t t, char* out)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%d%d%d.%d", group(t, 8), group(s, 8), group(s, 4), group(s, 0), group(t, 0));
    float value = static_cast<float>(std::atof(text));
    if (value > 1700.0f)
        value = 1700.0f;
    if (value < 0.0f)
        value = 0.0f;
    // Zero padding keeps four digits before the point: 350 prints as "0350.0".
    std::snprintf(out, string_text_capacity, "%06.1f", static_cast<double>(value));
}

void libc_xpndr_code(std::uint32_t word, char* out)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%d%d%d", group(word, 12), group(word, 8), group(word, 4), group(word, 0));
    std::snprintf(out, string_text_capacity, "%04.0f", static_cast<double>(static_cast<float>(std::atof(text))));
}

void copy_navcom_digits(std::uint32_t word, char* out)
{
    out[0] = '1';
    out[1] = digit(word, 12);
    out[2] = digit(word, 8);
    out[3] = '.';
    out[4] = digit(word, 4);
    out[5] = digit(word, 0);
    out[6] = '\0';
}

void copy_adf_digits(std::uint32_t s, std::uint32_t t, char* out)
{
    out[0] = digit(t, 8);
    out[1] = digit(s, 8);
    out[2] = digit(s, 4);
    out[3] = digit(s, 0);
    out[4] = '.';
    out[5] = digit(t, 0);
    out[6] = '\0';
}

void copy_xpndr_digits(std::uint32_t word, char* out)
{
    out[0] = digit(word, 12);
    out[1] = digit(word, 8);
    out[2] = digit(word, 4);
    out[3] = digit(word, 0);
    out[4] = '\0';
}

}  // namespace vindrel::bench
