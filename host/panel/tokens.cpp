/*
 * Keeps one raw 64-bit pattern per token, so floats and words are two views of one entry and
 * either setter replaces it whole.
 */
#include "host/panel/tokens.h"

#include <cstring>

namespace vindrel::host {

std::uint64_t TokenTable::bytes(std::uint32_t token) const
{
    // Searches without inserting, so reading an unset token adds nothing to raw().
    const auto found = raw_.find(token);
    return found == raw_.end() ? 0 : found->second;
}

double TokenTable::value(std::uint32_t token) const
{
    const std::uint64_t raw = bytes(token);
    double value;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

std::uint32_t TokenTable::word(std::uint32_t token) const
{
    return static_cast<std::uint32_t>(bytes(token));
}

void TokenTable::set_value(std::uint32_t token, double value)
{
    std::uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    raw_[token] = raw;
}

void TokenTable::set_word(std::uint32_t token, std::uint32_t word)
{
    raw_[token] = word;  // little-endian: the word fills the first four bytes
}

}  // namespace vindrel::host
