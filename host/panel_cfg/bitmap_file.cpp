#include "host/panel_cfg/bitmap_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/parse/ascii.h"
#include "host/parse/bytes.h"
#include "host/parse/platform_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vindrel::host::panel_cfg {

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t core_header_bytes = 12;  // the OS/2 header: 16-bit width and height
// The information headers of the Windows family: version 1, its two bit-field
// extensions, and versions 4 and 5.
constexpr std::uint32_t info_header_sizes[] = {40, 52, 56, 108, 124};
constexpr std::uint32_t pixel_depths[] = {1, 4, 8, 16, 24, 32};
constexpr std::uint32_t uncompressed = 0, rle8 = 1, rle4 = 2, bit_fields = 3;
// The BMP format allows larger, but no panel bitmap approaches this.
constexpr std::int64_t max_side_pixels = 32768;

// A name as panel.cfg writes it, in the ANSI code page: on Windows the
// machine's own, as the simulator's narrow file calls read it; elsewhere
// Windows-1252, the code page the files are written in.
std::filesystem::path path_from_ansi(std::string_view name)
{
#if defined(_WIN32)
    if (name.empty())
        return {};
    const int length = static_cast<int>(name.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide.data(), static_cast<int>(wide.size()));
    return std::filesystem::path(wide);
#else
    return path_from_utf8(ansi_to_utf8(name));
#endif
}

}  // namespace

std::optional<std::filesystem::path> find_beside(const std::filesystem::path& folder, std::string_view name)
{
    std::filesystem::path at = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code code;
    while (!name.empty()) {
        const std::size_t slash = std::min(name.find_first_of("\\/"), name.size());
        const std::string_view part = name.substr(0, slash);
        name.remove_prefix(std::min(slash + 1, name.size()));
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            at /= "..";
            continue;
        }
        const std::filesystem::path wanted = path_from_ansi(part);
        if (std::filesystem::exists(at / wanted, code)) {
            at /= wanted;
            continue;
        }
        const std::string wanted_text = utf8_of(wanted);
        std::optional<std::filesystem::path> match;
        for (const auto& entry : std::filesystem::directory_iterator(at, code))
            if (same_in_any_case(utf8_of(entry.path().filename()), wanted_text)) {
                match = entry.path();
                break;
            }
        if (!match)
            return std::nullopt;
        at = *match;
    }
    if (!std::filesystem::is_regular_file(at, code))
        return std::nullopt;
    return at;
}

// Longer than most on purpose: it reads the BMP headers field by field in
// file order, each check beside the field it guards, as the format lays them out.
std::optional<Extent> bmp_extent(std::span<const unsigned char> file, std::uint64_t file_bytes, std::string& error)
{
    if (!starts_with_mark(file, bmp_file_mark)) {
        error = "it does not start with \"BM\"";
        return std::nullopt;
    }
    if (file.size() < file_header_bytes + 4) {
        error = "it ends inside its headers";
        return std::nullopt;
    }
    const LittleEndian r(file);
    const std::uint32_t header_bytes = r.u32(file_header_bytes);
    const bool core = header_bytes == core_header_bytes;
    if (!core && std::find(std::begin(info_header_sizes), std::end(info_header_sizes), header_bytes) ==
                     std::end(info_header_sizes)) {
        error = "its information header has an unknown size, " + std::to_string(header_bytes) + " bytes";
        return std::nullopt;
    }
    if (file.size() < file_header_bytes + header_bytes) {
        error = "it ends inside its headers";
        return std::nullopt;
    }
    const std::size_t h = file_header_bytes;
    // The core header's sides are unsigned 16-bit; the others' signed 32-bit,
    // a negative height meaning rows from the top.
    const auto side = [&](std::size_t core_at, std::size_t info_at) -> std::int64_t {
        return core ? std::int64_t{r.u16(h + core_at)} : std::int64_t{static_cast<std::int32_t>(r.u32(h + info_at))};
    };
    const std::int64_t width = side(4, 4);
    const std::int64_t stored_height = side(6, 8);
    const std::uint32_t planes = r.u16(h + (core ? 8 : 12));
    const std::uint32_t depth = r.u16(h + (core ? 10 : 14));
    const std::uint32_t compression = core ? uncompressed : r.u32(h + 16);
    const std::int64_t height = stored_height < 0 ? -stored_height : stored_height;
    if (width <= 0 || height == 0 || width > max_side_pixels || height > max_side_pixels) {
        error = "its size, " + std::to_string(width) + " by " + std::to_string(stored_height) +
                " pixels, is not a "
                "picture's";
        return std::nullopt;
    }
    if (planes != 1 || std::find(std::begin(pixel_depths), std::end(pixel_depths), depth) == std::end(pixel_depths)) {
        error = "it has " + std::to_string(planes) + " planes of " + std::to_string(depth) +
                " bits a pixel, not one plane of 1, 4, 8, 16, 24 or 32";
        return std::nullopt;
    }
    const std::uint32_t pixels_at = r.u32(10);
    if (pixels_at > file_bytes) {
        error = "its pixels would start past its end";
        return std::nullopt;
    }
    if (compression == uncompressed || compression == bit_fields) {
        const std::int64_t row_bytes = (width * depth + 31) / 32 * 4;
        const std::int64_t needed = row_bytes * height;
        const std::int64_t present = static_cast<std::int64_t>(file_bytes - pixels_at);
        if (present < needed) {
            error = "it is cut short: " + std::to_string(present) + " bytes of pixels where " + std::to_string(width) +
                    " by " + std::to_string(height) + " at " + std::to_string(depth) + " bits need " +
                    std::to_string(needed);
            return std::nullopt;
        }
    } else if (!((compression == rle8 && depth == 8) || (compression == rle4 && depth == 4))) {
        error = "its compression, " + std::to_string(compression) + ", is not one a BMP of " + std::to_string(depth) +
                " bits may have";
        return std::nullopt;
    }
    return Extent{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Extent> bmp_file_extent(const std::filesystem::path& path, std::string& error)
{
    std::error_code code;
    const std::uintmax_t file_bytes = std::filesystem::file_size(path, code);
    std::ifstream in(path, std::ios::binary);
    if (code || !in) {
        error = "it cannot be opened";
        return std::nullopt;
    }
    // The headers tell the size; the pixels are only counted.
    std::vector<unsigned char> head(bmp_headers_bytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return bmp_extent(head, file_bytes, error);
}

}  // namespace vindrel::host::panel_cfg
