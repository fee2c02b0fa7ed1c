// The host's one reader of a whole file into memory: modules, bitmaps and
// panel backgrounds are all read this way before they are parsed. And its one
// look at how a file starts, to tell a PE module from others before loading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vindrel::host {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

// Whether the file starts with `mark` (bytes.h names them), reading no
// further; false when it cannot be opened or is shorter.
bool file_starts_with(const std::filesystem::path& path, std::string_view mark);

}  // namespace vindrel::host
