// The readout routines as the measurements see them: each with the variants
// it is measured against, and the inputs it is measured on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vindrel::bench {

// One routine's input: a word, or the ADF's two (token 16, then token 18).
struct Input {
    std::uint32_t word = 0;
    std::uint32_t second_word = 0;
};

// Every variant takes both words, so one loop measures them all; the
// one-word routines ignore the second.
using Format = void (*)(std::uint32_t word, std::uint32_t second_word, char* out);

struct Readout {
    const char* name;
    Format direct;      // the module's routine
    Format literal;     // its literal path, taken for every word
    Format libc;        // the C library's formulation of that path
    Format digit_copy;  // the least any routine could do: copy the digits out
    // Every input a unit shows (groups 0 to 9; for the ADF up to 1700.0 kHz),
    // and every input the routine can tell apart.
    const std::vector<Input>& (*decimal_inputs)();
    const std::vector<Input>& (*every_input)();
};

// NAV/COM, ADF and transponder.
std::span<const Readout> all_readouts();

// Each variant prints the texts it stands for: the literal path's, on the
// inputs it is meant for. Says what differs on stderr; false if anything does.
bool readouts_agree();

}  // namespace vindrel::bench
