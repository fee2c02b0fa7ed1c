// A PE32 image on disk seen as the loader maps it: its sections with their
// memory rights, words at relative virtual addresses, exports by name and the
// base relocations. Lets the checks and the package read the module's records
// from the very file a panel maker installs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vindrel::pe {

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

class Image {
public:
    static std::optional<Image> parse(std::vector<std::uint8_t> file, std::string& error);
    static std::optional<Image> load(const std::filesystem::path& path, std::string& error);

    std::uint32_t image_base() const { return image_base_; }
    std::uint32_t size_of_image() const { return size_of_image_; }
    std::uint32_t entry_point_rva() const { return entry_point_rva_; }
    const std::vector<Section>& sections() const { return sections_; }

    // The section that holds all `size` bytes at `rva` once mapped, or null.
    const Section* section_holding(std::uint32_t rva, std::uint32_t size) const;
    // A word or a zero-terminated string as mapped; nothing where no section holds it.
    std::optional<std::uint32_t> word(std::uint32_t rva) const;
    std::optional<std::string> string(std::uint32_t rva, std::size_t max_length = 256) const;
    // An address field's target as an RVA (the field holds a virtual address
    // at the preferred base); nothing for a null or outside the image.
    std::optional<std::uint32_t> target(std::uint32_t address) const;

    std::optional<std::uint32_t> export_rva(const std::string& name) const;
    // The RVAs that base relocations fix up as 32-bit addresses, and whether
    // any entry is of another kind than those and the padding.
    const std::set<std::uint32_t>& relocated_words() const { return relocated_words_; }
    bool has_other_relocations() const { return other_relocations_; }

private:
    std::optional<std::uint8_t> byte(std::uint32_t rva) const;

    std::vector<std::uint8_t> file_;
    std::uint32_t image_base_ = 0;
    std::uint32_t size_of_image_ = 0;
    std::uint32_t entry_point_rva_ = 0;
    std::vector<Section> sections_;
    std::vector<std::pair<std::string, std::uint32_t>> exports_;
    std::set<std::uint32_t> relocated_words_;
    bool other_relocations_ = false;
};

}  // namespace vindrel::pe
