#include "host/pe_image.h"

#include <fstream>
#include <iterator>

namespace vindrel::pe {

namespace {

constexpr std::size_t dos_lfanew_at = 0x3C;
constexpr std::uint32_t pe_signature = 0x00004550u;
constexpr std::size_t coff_header_bytes = 20;
constexpr std::size_t section_header_bytes = 40;
constexpr std::uint16_t pe32_magic = 0x10B;
// Offsets in the PE32 optional header.
constexpr std::size_t entry_point_at = 16;
constexpr std::size_t image_base_at = 28;
constexpr std::size_t size_of_image_at = 56;
constexpr std::size_t directory_count_at = 92;
constexpr std::size_t directories_at = 96;
constexpr std::uint32_t export_directory = 0;
constexpr std::uint32_t relocation_directory = 5;
// Base relocation kinds: padding, and a 32-bit address.
constexpr unsigned relocation_padding = 0;
constexpr unsigned relocation_high_low = 3;

std::uint16_t u16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}

bool has(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t n)
{
    return at <= d.size() && n <= d.size() - at;
}

}  // namespace

std::optional<Image> Image::load(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = parse(std::move(bytes), error);
    if (!image)
        error = path.string() + ": " + error;
    return image;
}

std::optional<Image> Image::parse(std::vector<std::uint8_t> file, std::string& error)
{
    const auto fail = [&error](const char* why) -> std::optional<Image> {
        error = why;
        return std::nullopt;
    };
    Image image;
    image.file_ = std::move(file);
    const std::vector<std::uint8_t>& d = image.file_;
    if (!has(d, 0, dos_lfanew_at + 4) || d[0] != 'M' || d[1] != 'Z')
        return fail("no MZ header");
    const std::size_t pe_at = u32(d, dos_lfanew_at);
    if (!has(d, pe_at, 4 + coff_header_bytes) || u32(d, pe_at) != pe_signature)
        return fail("no PE signature");
    const std::size_t coff_at = pe_at + 4;
    const std::uint16_t section_count = u16(d, coff_at + 2);
    const std::uint16_t optional_bytes = u16(d, coff_at + 16);
    const std::size_t optional_at = coff_at + coff_header_bytes;
    if (optional_bytes < directories_at || !has(d, optional_at, optional_bytes))
        return fail("optional header truncated");
    if (u16(d, optional_at) != pe32_magic)
        return fail("not a PE32 image");
    image.entry_point_rva_ = u32(d, optional_at + entry_point_at);
    image.image_base_ = u32(d, optional_at + image_base_at);
    image.size_of_image_ = u32(d, optional_at + size_of_image_at);
    const std::uint32_t directory_count = u32(d, optional_at + directory_count_at);
    const auto directory = [&](std::uint32_t index) -> std::pair<std::uint32_t, std::uint32_t> {
        const std::size_t at = optional_at + directories_at + 8 * index;
        if (index >= directory_count || at + 8 > optional_at + optional_bytes)
            return {0, 0};
        return {u32(d, at), u32(d, at + 4)};
    };

    const std::size_t sections_at = optional_at + optional_bytes;
    if (!has(d, sections_at, std::size_t{section_count} * section_header_bytes))
        return fail("section table truncated");
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t at = sections_at + i * section_header_bytes;
        Section s;
        for (std::size_t c = 0; c < 8 && d[at + c] != 0; ++c)
            s.name += static_cast<char>(d[at + c]);
        s.virtual_size = u32(d, at + 8);
        s.rva = u32(d, at + 12);
        s.raw_size = u32(d, at + 16);
        s.raw_offset = u32(d, at + 20);
        s.characteristics = u32(d, at + 36);
        if (s.raw_size != 0 && !has(d, s.raw_offset, s.raw_size))
            return fail("a section's data lies past the end of the file");
        image.sections_.push_back(s);
    }

    const auto [export_rva, export_size] = directory(export_directory);
    if (export_rva != 0 && export_size != 0) {
        const auto count = image.word(export_rva + 24);
        const auto functions = image.word(export_rva + 28);
        const auto names = image.word(export_rva + 32);
        const auto ordinals = image.word(export_rva + 36);
        if (!count || !functions || !names || !ordinals)
            return fail("export directory truncated");
        for (std::uint32_t i = 0; i < *count; ++i) {
            const auto name_rva = image.word(*names + 4 * i);
            const auto low = image.byte(*ordinals + 2 * i);
            const auto high = image.byte(*ordinals + 2 * i + 1);
            const auto name = name_rva ? image.string(*name_rva) : std::nullopt;
            if (!name || !low || !high)
                return fail("export names truncated");
            const auto address = image.word(*functions + 4 * (*low | (*high << 8)));
            if (!address)
                return fail("export addresses truncated");
            image.exports_.emplace_back(*name, *address);
        }
    }

    const auto [relocation_rva, relocation_size] = directory(relocation_directory);
    for (std::uint32_t at = relocation_rva; relocation_size != 0 && at < relocation_rva + relocation_size;) {
        const auto page = image.word(at);
        const auto block_size = image.word(at + 4);
        if (!page || !block_size || *block_size < 8 || *block_size % 2 != 0)
            return fail("base relocation block malformed");
        for (std::uint32_t entry = at + 8; entry < at + *block_size; entry += 2) {
            const auto low = image.byte(entry);
            const auto high = image.byte(entry + 1);
            if (!low || !high)
                return fail("base relocation block truncated");
            const unsigned value = *low | (*high << 8);
            const unsigned kind = value >> 12;
            if (kind == relocation_high_low)
                image.relocated_words_.insert(*page + (value & 0xFFF));
            else if (kind != relocation_padding)
                image.other_relocations_ = true;
        }
        at += *block_size;
    }
    return image;
}

const Section* Image::section_holding(std::uint32_t rva, std::uint32_t size) const
{
    for (const Section& s : sections_) {
        if (s.holds(rva, size))
            return &s;
    }
    return nullptr;
}

std::optional<std::uint8_t> Image::byte(std::uint32_t rva) const
{
    const Section* s = section_holding(rva, 1);
    if (s == nullptr)
        return std::nullopt;
    const std::uint32_t within = rva - s->rva;
    return within < s->raw_size ? file_[s->raw_offset + within] : std::uint8_t{0};
}

std::optional<std::uint32_t> Image::word(std::uint32_t rva) const
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const auto b = byte(rva + i);
        if (!b)
            return std::nullopt;
        value |= std::uint32_t{*b} << (8 * i);
    }
    return value;
}

std::optional<std::string> Image::string(std::uint32_t rva, std::size_t max_length) const
{
    std::string text;
    for (std::size_t i = 0; i <= max_length; ++i) {
        const auto b = byte(rva + static_cast<std::uint32_t>(i));
        if (!b)
            return std::nullopt;
        if (*b == 0)
            return text;
        text += static_cast<char>(*b);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Image::target(std::uint32_t address) const
{
    if (address < image_base_ || address - image_base_ >= size_of_image_)
        return std::nullopt;
    return address - image_base_;
}

std::optional<std::uint32_t> Image::export_rva(const std::string& name) const
{
    for (const auto& [export_name, rva] : exports_) {
        if (export_name == name)
            return rva;
    }
    return std::nullopt;
}

}  // namespace vindrel::pe
