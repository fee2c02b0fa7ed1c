/*
 * Parses a PE file into headers, data directories and sections, and answers reads by relative
 * virtual address from its own copy of the bytes. Image::parse checks each section's place in the
 * file once, and file_bytes and mapped_bytes rely on that check when they turn an address into a
 * file offset. named_exports is built on top of these: it finds the export directory and reads its
 * tables and names through file_bytes. Reader does the little-endian reads but checks no range
 * itself, so a has call or an equivalent size check must come before them.
 */
#include "host/pe_image.h"

#include <fstream>
#include <iterator>

namespace vindrel::pe {

namespace {

constexpr std::size_t dos_lfanew_at = 0x3C;
constexpr std::uint32_t pe_signature = 0x00004550u;  // "PE\0\0"
constexpr std::size_t coff_header_bytes = 20;
constexpr std::size_t section_header_bytes = 40;
constexpr std::uint16_t pe32_magic = 0x10B;
constexpr std::uint16_t pe32_plus_magic = 0x20B;
constexpr std::size_t export_directory_bytes = 40;
// Counts the terminator: the zero must turn up within 256 bytes, so an accepted name has at most
// 255 characters.
constexpr std::size_t longest_export_name = 256;

// Little-endian reads of a byte span; callers check the range first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Subtracts instead of adding at and n, so huge values cannot wrap round. With 10 bytes, at 8
    // and n 3, the test is 3 <= 2 and fails.
    bool has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    std::uint16_t u16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    std::uint32_t u32(std::size_t at) const
    {
        // Each byte is widened to 32 bits before the shift; as a plain int, a high top byte would
        // be shifted into the sign bit.
        return std::uint32_t{bytes_[at]} | (std::uint32_t{bytes_[at + 1]} << 8) |
               (std::uint32_t{bytes_[at + 2]} << 16) | (std::uint32_t{bytes_[at + 3]} << 24);
    }
    std::uint64_t u64(std::size_t at) const { return u32(at) | (std::uint64_t{u32(at + 4)} << 32); }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::optional<Image> Image::parse(std::span<const std::uint8_t> file, std::string& error)
{
    auto fail = [&error](const char* why) -> std::optional<Image> {
        error = why;
        return std::nullopt;
    };
    const Reader r(file);
    // The length test comes first, so it also covers the two letters and the offset field read
    // next.
    if (!r.has(0, dos_lfanew_at + 4) || file[0] != 'M' || file[1] != 'Z')
        return fail("no MZ header");
    const std::size_t pe_at = r.u32(dos_lfanew_at);
    if (!r.has(pe_at, 4 + coff_header_bytes) || r.u32(pe_at) != pe_signature)
        return fail("no PE signature");

    const std::size_t coff_at = pe_at + 4;
    const std::uint16_t section_count = r.u16(coff_at + 2);
    const std::uint16_t optional_bytes = r.u16(coff_at + 16);
    const std::size_t optional_at = coff_at + coff_header_bytes;
    // The size comes from the file header; at least two bytes are needed for the magic that tells
    // the two formats apart.
    if (!r.has(optional_at, optional_bytes) || optional_bytes < 2)
        return fail("optional header truncated");

    Image image;
    const std::uint16_t magic = r.u16(optional_at);
    std::size_t count_at = 0;
    if (magic == pe32_magic) {
        // Offset of the directory count. PE32+ has it 16 bytes further on, since four stack and
        // heap sizes grow from 4 to 8 bytes each.
        count_at = 92;
        if (optional_bytes < 32)
            return fail("optional header truncated");
        image.image_base_ = r.u32(optional_at + 28);
    } else if (magic == pe32_plus_magic) {
        count_at = 108;
        // The same minimum serves both formats: 28 + 4 in PE32 and 24 + 8 in PE32+ both end at
        // byte 32.
        if (optional_bytes < 32)
            return fail("optional header truncated");
        image.pe32_plus_ = true;
        image.image_base_ = r.u64(optional_at + 24);
    } else {
        return fail("optional header is neither PE32 nor PE32+");
    }
    if (optional_bytes < count_at + 4)
        return fail("optional header has no data directories");
    const std::uint32_t directory_count = r.u32(optional_at + count_at);
    for (std::uint32_t i = 0; i < directory_count; ++i) {
        const std::size_t at = optional_at + count_at + 4 + std::size_t{i} * 8;
        // Also bounds the loop when the count is absurd. A PE32 optional header of 224 bytes has
        // room for (224 - 96) / 8 = 16 directories.
        if (at + 8 > optional_at + optional_bytes)
            return fail("data directories run past the optional header");
        image.directories_.push_back({r.u32(at), r.u32(at + 4)});
    }

    const std::size_t sections_at = optional_at + optional_bytes;
    if (!r.has(sections_at, std::size_t{section_count} * section_header_bytes))
        return fail("section table truncated");
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t at = sections_at + i * section_header_bytes;
        Section s;
        // The name field is 8 bytes and has no terminator when the name fills it.
        for (std::size_t c = 0; c < 8 && file[at + c] != 0; ++c)
            s.name += static_cast<char>(file[at + c]);
        s.virtual_size = r.u32(at + 8);
        s.virtual_address = r.u32(at + 12);
        s.raw_size = r.u32(at + 16);
        s.raw_offset = r.u32(at + 20);
        // The address lookups depend on this: any offset within a section's raw size is then a
        // valid offset into the file.
        if (!r.has(s.raw_offset, s.raw_size))
            return fail("section data runs past the file");
        image.sections_.push_back(s);
    }
    // Keeps its own copy, so the caller's buffer may go away after parsing.
    image.file_.assign(file.begin(), file.end());
    error.clear();
    return image;
}

std::optional<Image> Image::load(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes, error);
}

// An index past the stored directories gives {0, 0}, the same as an empty slot.
Image::Directory Image::directory(std::size_t index) const
{
    return index < directories_.size() ? directories_[index] : Directory{};
}

// The span points into file_, so it must not outlive the image.
std::optional<std::span<const std::uint8_t>> Image::file_bytes(std::uint32_t rva, std::uint32_t size) const
{
    for (const Section& s : sections_) {
        if (rva < s.virtual_address)
            continue;
        // Held in 64 bits so that adding size cannot wrap. For a section at 0x1000 with 0x200 raw
        // bytes, address 0x11F0 gives 0x1F0, and 0x10 bytes just fit.
        const std::uint64_t within = rva - s.virtual_address;
        if (within + size <= s.raw_size)
            return std::span<const std::uint8_t>(file_).subspan(s.raw_offset + within, size);
    }
    return std::nullopt;
}

// Looks up the section for each byte separately, so a range may run from one section into an
// adjoining one. A size of zero gives an empty vector.
std::optional<std::vector<std::uint8_t>> Image::mapped_bytes(std::uint32_t rva, std::uint32_t size) const
{
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::uint32_t done = 0; done < size;) {
        const std::uint64_t at = std::uint64_t{rva} + done;
        const Section* holder = nullptr;
        for (const Section& s : sections_) {
            // The larger of the two sizes counts as mapped, so raw bytes beyond the virtual size
            // can be read too.
            const std::uint32_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
            if (at >= s.virtual_address && at < std::uint64_t{s.virtual_address} + span)
                holder = &s;
        }
        if (holder == nullptr)
            return std::nullopt;
        const std::uint64_t within = at - holder->virtual_address;
        // Past the raw data the byte keeps the zero it was created with: with 0x200 raw and 0x300
        // virtual bytes, offsets 0x200 to 0x2FF read as zero.
        if (within < holder->raw_size)
            bytes[done] = file_[holder->raw_offset + within];
        ++done;
    }
    return bytes;
}

std::optional<std::vector<Export>> Image::named_exports(std::string& error) const
{
    auto fail = [&error](const char* why) -> std::optional<std::vector<Export>> {
        error = why;
        return std::nullopt;
    };
    const Directory dir = directory(export_directory_index);
    // An image without an export directory is no error; it has an empty list.
    if (dir.rva == 0)
        return std::vector<Export>{};
    const auto header = file_bytes(dir.rva, export_directory_bytes);
    if (!header)
        return fail("export directory lies outside the file");
    const Reader h(*header);
    const std::uint32_t ordinal_base = h.u32(16);
    const std::uint32_t function_count = h.u32(20);
    const std::uint32_t name_count = h.u32(24);
    const auto functions = file_bytes(h.u32(28), function_count * 4);
    const auto names = file_bytes(h.u32(32), name_count * 4);
    const auto ordinals = file_bytes(h.u32(36), name_count * 2);
    // Must come before the tables are used. The counts were multiplied in 32 bits above, and this
    // limit shows that no product wrapped: 0xFFFF * 4 is 0x3FFFC.
    if (function_count > 0xFFFF || name_count > function_count || !functions || !names || !ordinals)
        return fail("export tables lie outside the file");
    std::vector<Export> exports;
    for (std::uint32_t i = 0; i < name_count; ++i) {
        // The name and ordinal tables run in parallel, and the ordinal entry is an index into the
        // function table. With base 1 and index 2 the export has ordinal 3 and its address lies at
        // byte 8.
        const std::uint16_t index = Reader(*ordinals).u16(i * 2);
        if (index >= function_count)
            return fail("export ordinal past the function table");
        Export e;
        e.ordinal = ordinal_base + index;
        e.rva = Reader(*functions).u32(std::size_t{index} * 4);
        const std::uint32_t name_rva = Reader(*names).u32(std::size_t{i} * 4);
        for (std::uint32_t c = 0;; ++c) {
            // Fetched one byte at a time because the name's length is unknown until its zero is
            // found.
            const auto byte = file_bytes(name_rva + c, 1);
            if (!byte || c == longest_export_name)
                return fail("export name runs past the file");
            if ((*byte)[0] == 0)
                break;
            e.name += static_cast<char>((*byte)[0]);
        }
        exports.push_back(e);
    }
    error.clear();
    return exports;
}

}  // namespace vindrel::pe
