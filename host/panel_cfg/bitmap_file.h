// The files a panel.cfg names, found as the simulator on Windows finds them
// (beside panel.cfg, names in any letter case, `\` between folders), and the
// size of a BMP from its headers, whatever its pixel format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/panel_cfg/panel_cfg.h"

namespace vindrel::host::panel_cfg {

// The file `name` in `folder`, each part of it matched in any letter case
// when no file has exactly that name; nothing when there is none.
std::optional<std::filesystem::path> find_beside(const std::filesystem::path& folder, std::string_view name);

// A BMP's width and height in pixels: "BM", an information header of a known
// size, one plane, a known pixel format, and a file of `file_bytes` long
// enough for the pixels that needs. `head` is the file's start, its first
// bmp_headers_bytes or all of it. Otherwise nothing, and `error` says what is
// wrong in a clause ("it does not start with \"BM\"").
inline constexpr std::size_t bmp_headers_bytes = 14 + 124;
std::optional<Extent> bmp_extent(std::span<const unsigned char> head, std::uint64_t file_bytes, std::string& error);
std::optional<Extent> bmp_file_extent(const std::filesystem::path& path, std::string& error);

}  // namespace vindrel::host::panel_cfg
