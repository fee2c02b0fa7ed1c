// BMP files of any shape, made in the test, so that each case shows the one
// thing wrong with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vindrel::test {

struct BmpShape {
    std::int32_t width = 4, height = 3;
    std::uint16_t depth = 24;
    std::uint32_t header_bytes = 40;
    std::uint32_t compression = 0;
    std::uint16_t planes = 1;
    std::int64_t pixel_bytes_short = 0;  // this many fewer pixel bytes than the rows need
    std::uint32_t colors_used = 0;       // 0: the whole palette of the depth
};

inline void put_le(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A BMP file of that shape, its pixels all 0.
inline std::vector<unsigned char> bmp(const BmpShape& s)
{
    const bool core = s.header_bytes == 12;
    const std::int64_t rows = s.height < 0 ? -s.height : s.height;
    const std::int64_t row_bytes = (std::max<std::int64_t>(s.width, 0) * s.depth + 31) / 32 * 4;
    const std::int64_t pixel_bytes = std::max<std::int64_t>(row_bytes * rows - s.pixel_bytes_short, 0);
    const std::uint32_t entries = s.colors_used != 0 ? s.colors_used : s.depth <= 8 ? 1u << s.depth : 0;
    const std::uint32_t palette_bytes = (core ? 3u : 4u) * entries;
    const std::uint32_t pixels_at = 14 + s.header_bytes + palette_bytes;
    std::vector<unsigned char> out{'B', 'M'};
    put_le(out, pixels_at + static_cast<std::uint64_t>(pixel_bytes), 4);
    put_le(out, 0, 4);
    put_le(out, pixels_at, 4);
    put_le(out, s.header_bytes, 4);
    const int side_bytes = core ? 2 : 4;
    put_le(out, static_cast<std::uint32_t>(s.width), side_bytes);
    put_le(out, static_cast<std::uint32_t>(s.height), side_bytes);
    put_le(out, s.planes, 2);
    put_le(out, s.depth, 2);
    if (!core) {
        put_le(out, s.compression, 4);
        for (int field = 0; field < 3; ++field)
            put_le(out, 0, 4);  // image size, resolutions
        put_le(out, s.colors_used, 4);
    }
    out.resize(14 + s.header_bytes, 0);
    out.resize(pixels_at + static_cast<std::size_t>(pixel_bytes), 0);
    return out;
}

inline std::filesystem::path write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace vindrel::test
