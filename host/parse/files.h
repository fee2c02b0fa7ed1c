// The host's one reader of a whole file into memory: modules, bitmaps and
// panel backgrounds are all read this way before they are parsed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vindrel::host {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

}  // namespace vindrel::host
