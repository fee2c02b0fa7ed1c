// The host's one reader of binary fields: little-endian words of a byte span,
// and the marks a file format starts with. PE images, their resources, DIBs
// and BMP files are all read through it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vindrel::host {

// Little-endian fields of a span. Reads are not checked: a caller asks has()
// for the range first, beside the field it guards.
class LittleEndian {
public:
    explicit LittleEndian(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Whether `count` bytes from `at` lie within the span, without overflow.
    bool has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::uint16_t u16(std::size_t at) const;
    std::uint32_t u32(std::size_t at) const;
    std::uint64_t u64(std::size_t at) const;
    std::span<const std::uint8_t> bytes(std::size_t at, std::size_t count) const { return bytes_.subspan(at, count); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The marks a file starts with: a PE image's DOS header and a BMP file's header.
inline constexpr std::string_view pe_image_mark = "MZ";
inline constexpr std::string_view bmp_file_mark = "BM";

bool starts_with_mark(std::span<const std::uint8_t> bytes, std::string_view mark);

}  // namespace vindrel::host
