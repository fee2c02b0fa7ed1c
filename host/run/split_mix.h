// SplitMix64: a small, fast generator whose whole state is one word, so a
// seed given on a command line replays a run exactly, and both hosts (and
// every test that draws random inputs) draw the same sequence.
#pragma once

#include <cstdint>

namespace vindrel::host {

inline std::uint64_t split_mix_next(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace vindrel::host
