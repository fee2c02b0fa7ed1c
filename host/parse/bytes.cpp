/*
 * Assembles little-endian numbers from pairs of narrower reads and compares a span's first bytes
 * with a mark.
 */
#include "host/parse/bytes.h"

#include <algorithm>

namespace vindrel::host {

std::uint16_t LittleEndian::u16(std::size_t at) const
{
    // The low byte comes first: 0x34, 0x12 reads as 0x1234.
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

std::uint32_t LittleEndian::u32(std::size_t at) const
{
    // Widened before the shift, so the high half cannot run into an int's sign bit.
    return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16);
}

std::uint64_t LittleEndian::u64(std::size_t at) const
{
    return std::uint64_t{u32(at)} | (std::uint64_t{u32(at + 4)} << 32);
}

bool starts_with_mark(std::span<const std::uint8_t> bytes, std::string_view mark)
{
    // The size test keeps std::equal from reading past a short span.
    return bytes.size() >= mark.size() &&
           std::equal(mark.begin(), mark.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace vindrel::host
