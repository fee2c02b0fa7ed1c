// A PE32 (or PE32+) image on disk seen as the Windows loader maps it: its
// headers and data directories, its sections with their memory rights, bytes
// and words at relative virtual addresses, its exports and its base
// relocations. Nothing is loaded or run; every read is checked against the
// file. Lets the host, the checks and the package read the module's records
// from the very file a panel maker installs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vindrel::host::pe {

inline constexpr std::size_t export_directory_index = 0;
inline constexpr std::size_t resource_directory_index = 2;
inline constexpr std::size_t relocation_directory_index = 5;

struct Section {
    std::string name;
    std::uint32_t rva = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t characteristics = 0;

    bool writable() const { return (characteristics & 0x80000000u) != 0; }
    bool executable() const { return (characteristics & 0x20000000u) != 0; }
    // Bytes past the section's raw data, up to its virtual size, are zeros in memory.
    bool holds(std::uint32_t at, std::uint32_t size) const
    {
        return at >= rva && std::uint64_t{at} + size <= std::uint64_t{rva} + virtual_size;
    }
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
    static std::optional<Image> load(const std::filesystem::path& path, std::string& error);

    bool pe32_plus() const { return pe32_plus_; }
    std::uint64_t image_base() const { return image_base_; }
    std::uint32_t size_of_image() const { return size_of_image_; }
    std::uint32_t entry_point_rva() const { return entry_point_rva_; }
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

    // The section that holds all `size` bytes at `rva` once mapped, or null.
    const Section* section_holding(std::uint32_t rva, std::uint32_t size) const;
    // A word or a zero-terminated string as mapped; nothing where no section holds it.
    std::optional<std::uint32_t> word(std::uint32_t rva) const;
    std::optional<std::string> string(std::uint32_t rva, std::size_t max_length = 256) const;
    // An address field's target as an RVA (the field holds a virtual address
    // at the preferred base); nothing for a null or outside the image.
    std::optional<std::uint32_t> target(std::uint64_t address) const;

    // Every export that has a name, with its ordinal, in the table's order.
    std::optional<std::vector<Export>> named_exports(std::string& error) const;
    // The RVA of the export of that name; nothing where there is none (or the table is broken).
    std::optional<std::uint32_t> export_rva(const std::string& name) const;

    // The RVAs that base relocations fix up as 32-bit addresses, and whether
    // any entry is of another kind than those and the padding.
    const std::set<std::uint32_t>& relocated_words() const { return relocated_words_; }
    bool has_other_relocations() const { return other_relocations_; }

private:
    std::optional<std::uint8_t> byte(std::uint32_t rva) const;
    bool read_relocations(std::string& error);

    std::vector<std::uint8_t> file_;
    bool pe32_plus_ = false;
    std::uint64_t image_base_ = 0;
    std::uint32_t size_of_image_ = 0;
    std::uint32_t entry_point_rva_ = 0;
    std::vector<Directory> directories_;
    std::vector<Section> sections_;
    std::set<std::uint32_t> relocated_words_;
    bool other_relocations_ = false;
};

}  // namespace vindrel::host::pe
