// The simulator's token values, as the panel keeps them and the model
// changes them: eight raw bytes a token, 0 until set. A value is a 64-bit
// float; a word is a 32-bit integer in the first four bytes, the rest zero.
#pragma once

#include <cstdint>
#include <map>

namespace vindrel::host {

class TokenTable {
public:
    double value(std::uint32_t token) const;
    std::uint32_t word(std::uint32_t token) const;
    void set_value(std::uint32_t token, double value);
    void set_word(std::uint32_t token, std::uint32_t word);
    // The eight bytes as a module variable receives them.
    std::uint64_t bytes(std::uint32_t token) const;
    const std::map<std::uint32_t, std::uint64_t>& raw() const { return raw_; }

private:
    std::map<std::uint32_t, std::uint64_t> raw_;
};

}  // namespace vindrel::host
