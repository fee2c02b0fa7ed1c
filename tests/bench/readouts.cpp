/*
 * Builds the input lists, ties each readout's variants to them in one table, and checks the
 * variants' texts against the literal path. The table holds functions rather than lists, so a list
 * is built when first asked for and then kept for the life of the program. Callers can therefore
 * keep pointers to the lists and a span over the table.
 */
#include "tests/bench/readouts.h"

#include <cstdio>
#include <cstring>

#include "common/frequency_format.h"
#include "module/host_contract.h"
#include "tests/bench/limits.h"

namespace vindrel::bench {

namespace {

// Gives a one-word routine the two-word Format signature. The routine is a template argument, so
// each instantiation is a plain function whose address can go in the table.
template <void (*Routine)(std::uint32_t, char*)>
void one_word(std::uint32_t word, std::uint32_t, char* out)
{
    Routine(word, out);
}

// Puts the lowest decimal digit in bits 0 to 3 and works upward, so 1234 gives 0x1234. Only four
// digits are kept.
constexpr std::uint32_t packed_decimal(int value)
{
    std::uint32_t word = 0;
    for (int shift = 0; shift < 16; shift += 4, value /= 10)
        word |= static_cast<std::uint32_t>(value % 10) << shift;
    return word;
}

// 0000 to 9999, as packed words: every frequency and code a radio shows.
const std::vector<Input>& decimal_words()
{
    static const std::vector<Input> inputs = [] {
        std::vector<Input> in;
        for (int value = 0; value <= 9999; ++value)
            in.push_back({packed_decimal(value), 0});
        return in;
    }();
    return inputs;
}

const std::vector<Input>& every_word()
{
    static const std::vector<Input> inputs = [] {
        std::vector<Input> in;
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word)
            in.push_back({word, 0});
        return in;
    }();
    return inputs;
}

// 0000.0 to 1700.0 kHz: every frequency the ADF shows without holding it.
const std::vector<Input>& decimal_adf_pairs()
{
    static const std::vector<Input> inputs = [] {
        std::vector<Input> in;
        for (int tenths_khz = 0; tenths_khz <= 17000; ++tenths_khz) {
            const std::uint32_t digits = packed_decimal(tenths_khz / 10);
            // The thousands digit moves down from bits 12-15 to bits 8-11 to share the second word
            // with the tenths: 12345 (1234.5 kHz) gives 0x234 and 0x105.
            in.push_back({digits & 0x0FFFu, (digits & 0xF000u) >> 4 | static_cast<std::uint32_t>(tenths_khz % 10)});
        }
        return in;
    }();
    return inputs;
}

// The 2^20 pairs the routine can tell apart: token 16 bits 0-11, token 18 bits 0-3 and 8-11.
const std::vector<Input>& every_adf_pair()
{
    static const std::vector<Input> inputs = [] {
        std::vector<Input> in;
        // Spreads the counter's bits over the fields that matter, so no pair repeats: 0x51234
        // gives 0x234 and 0x501.
        for (std::uint32_t i = 0; i < (1u << 20); ++i)
            in.push_back({i & 0xFFFu, ((i >> 12) & 0xFu) | (((i >> 16) & 0xFu) << 8)});
        return in;
    }();
    return inputs;
}

// Stops at the first input whose text differs, so a broken variant reports one line rather than
// thousands.
bool same_texts(const Readout& readout, const char* variant, Format format, const std::vector<Input>& inputs)
{
    for (const Input& input : inputs) {
        char text[string_text_capacity] = {}, literal_text[string_text_capacity] = {};
        format(input.word, input.second_word, text);
        readout.literal(input.word, input.second_word, literal_text);
        if (std::strcmp(text, literal_text) != 0) {
            std::fprintf(stderr, "%s %s: input 0x%04X 0x%04X gives %s, the literal path %s\n", readout.name, variant,
                         input.word, input.second_word, text, literal_text);
            return false;
        }
    }
    return true;
}

// Initializers follow the field order of Readout; swapping two variants would still compile, since
// they share one type.
const Readout readouts[] = {
    {"navcom", one_word<format_navcom_frequency>, one_word<literal::format_navcom_frequency>,
     one_word<libc_navcom_frequency>, one_word<copy_navcom_digits>, decimal_words, every_word},
    {"adf", format_adf_frequency, literal::format_adf_frequency, libc_adf_frequency, copy_adf_digits, decimal_adf_pairs,
     every_adf_pair},
    {"xpndr", one_word<format_xpndr_code>, one_word<literal::format_xpndr_code>, one_word<libc_xpndr_code>,
     one_word<copy_xpndr_digits>, decimal_words, every_word},
};

}  // namespace

std::span<const Readout> all_readouts()
{
    return readouts;
}

bool readouts_agree()
{
    bool agree = true;
    for (const Readout& r : readouts) {
        // The &= does not short-circuit, so the remaining variants are still checked and reported
        // after one differs.
        agree &= same_texts(r, "direct", r.direct, r.every_input());
        agree &= same_texts(r, "libc", r.libc, r.every_input());
        // Digit copies are compared on decimal inputs only, because they neither check groups
        // above 9 nor hold the ADF at 1700.0.
        agree &= same_texts(r, "digit copy", r.digit_copy, r.decimal_inputs());
    }
    return agree;
}

}  // namespace vindrel::bench
