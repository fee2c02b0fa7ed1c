// Reads a PE32 (or PE32+) image on disk as the Windows loader lays it out:
// its headers, its sections by relative virtual address, and its exports.
// Nothing is loaded or run; every read is checked against the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vindrel::pe {

inline constexpr std::size_t export_directory_index = 0;
inline constexpr std::size_t resource_directory_index = 2;

struct Section {
    std::string name;
    std::uint32_t virtual_address = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t raw_size = 0;
};

struct Export {
    std::string name;
    std::uint32_t ordinal = 0;
    std::uint32_t rva = 0;
};

class Image {
public:
    // Parses an image already in memory. On failure returns nothing and says why.
    static std::optional<Image> parse(std::span<const std::uint8_t> file, std::string& error);
    static std::optional<Image> load(const std::filesystem::path& file, std::string& error);

    bool pe32_plus() const { return pe32_plus_; }
    std::uint64_t image_base() const { return image_base_; }
    const std::vector<Section>& sections() const { return sections_; }

    struct Directory {
        std::uint32_t rva = 0;
        std::uint32_t size = 0;
    };
    // A data directory of the optional header; {0, 0} where the image has none.
    Directory directory(std::size_t index) const;

    // The file's bytes for [rva, rva + size), if one section holds them all on disk.
    std::optional<std::span<const std::uint8_t>> file_bytes(std::uint32_t rva, std::uint32_t size) const;

    // [rva, rva + size) as the loader maps it: a section's bytes, and zeros
    // where the section runs past its data on disk (uninitialised data).
    // Nothing if any byte lies outside every section.
    std::optional<std::vector<std::uint8_t>> mapped_bytes(std::uint32_t rva, std::uint32_t size) const;

    // Every export that has a name, with its ordinal, in the table's order.
    std::optional<std::vector<Export>> named_exports(std::string& error) const;

private:
    std::vector<std::uint8_t> file_;
    bool pe32_plus_ = false;
    std::uint64_t image_base_ = 0;
    std::vector<Directory> directories_;
    std::vector<Section> sections_;
};

}  // namespace vindrel::pe
