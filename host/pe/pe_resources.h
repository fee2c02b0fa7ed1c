// Reads the resource section of a PE32 (or PE32+) image on disk, to take the
// bitmaps and the version block back out of a built module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vindrel::host::pe {

inline constexpr std::uint16_t rt_bitmap = 2;
inline constexpr std::uint16_t rt_version = 16;
inline constexpr std::uint16_t language_en_us = 0x0409;

// One leaf of the resource tree. Entries named by a string rather than a
// number are skipped: the module names all of its resources by number.
struct Resource {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// What a version block (VS_VERSIONINFO) says: the fixed file version, most
// significant part first, and the entries of its first string table.
struct VersionInfo {
    std::uint16_t file_version[4] = {};
    std::map<std::string, std::string> strings;
};

// Parses a version block as ResourceTable::version() gives it.
std::optional<VersionInfo> parse_version(std::span<const std::uint8_t> block, std::string& error);

class ResourceTable {
public:
    // Parses an image already in memory. On failure returns nothing and says why.
    static std::optional<ResourceTable> parse(std::span<const std::uint8_t> image, std::string& error);
    static std::optional<ResourceTable> load(const std::filesystem::path& file, std::string& error);

    const std::vector<Resource>& resources() const { return resources_; }
    const Resource* find(std::uint16_t type, std::uint16_t id, std::uint16_t language) const;

    // The raw DIB of a bitmap resource (information header onward, no file header).
    const std::vector<std::uint8_t>* bitmap(std::uint16_t id, std::uint16_t language = language_en_us) const;
    // The raw VS_VERSIONINFO block of the first version resource.
    const std::vector<std::uint8_t>* version() const;

private:
    std::vector<Resource> resources_;  // in directory order: type, then id, then language
};

}  // namespace vindrel::host::pe
