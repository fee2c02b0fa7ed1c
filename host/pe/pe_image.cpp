/*
 * Parses a PE32 or PE32+ file into an Image and then answers reads by RVA from it. parse fills in
 * the headers, directories and sections, copies the file, and only then reads the base
 * relocations, because that step goes through byte and word, which need both the sections and the
 * copy. There are two views of the contents: file_bytes gives only what is stored in the file,
 * while byte, word, string and mapped_bytes also read the zeros a section has past its raw data.
 * The export functions build on the first view and parse the tables anew at each call.
 */
#include "host/pe/pe_image.h"

#include <array>

#include "host/parse/bytes.h"
#include "host/parse/files.h"

namespace vindrel::host::pe {

namespace {

constexpr std::size_t dos_lfanew_at = 0x3C;
constexpr std::uint32_t pe_signature = 0x00004550u;  // "PE\0\0"
constexpr std::size_t coff_header_bytes = 20;
constexpr std::size_t section_header_bytes = 40;
constexpr std::uint16_t pe32_magic = 0x10B;
constexpr std::uint16_t pe32_plus_magic = 0x20B;
// Offsets in the optional header, the same in PE32 and PE32+ unless named for one.
constexpr std::size_t entry_point_at = 16;
constexpr std::size_t pe32_image_base_at = 28;
constexpr std::size_t pe32_plus_image_base_at = 24;
constexpr std::size_t size_of_image_at = 56;
constexpr std::size_t pe32_directory_count_at = 92;
constexpr std::size_t pe32_plus_directory_count_at = 108;
constexpr std::size_t export_directory_bytes = 40;
constexpr std::size_t longest_export_name = 256;
// Base relocation kinds: padding, and a 32-bit address.
constexpr unsigned relocation_padding = 0;
constexpr unsigned relocation_high_low = 3;

}  // namespace

std::optional<Image> Image::load(const std::filesystem::path& path, std::string& error)
{
    const auto bytes = read_file_bytes(path);
    if (!bytes) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    auto image = parse(*bytes, error);
    // parse knows nothing of the path, so its message gets it here.
    if (!image)
        error = path.string() + ": " + error;
    return image;
}

// Longer than most on purpose: the DOS, file and optional headers and the
// section table are read in file order, each bound checked beside its field.
std::optional<Image> Image::parse(std::span<const std::uint8_t> file, std::string& error)
{
    auto fail = [&error](const char* why) -> std::optional<Image> {
        error = why;
        return std::nullopt;
    };
    const LittleEndian r(file);
    // The range covers the four bytes of the offset field itself, which is read next.
    if (!r.has(0, dos_lfanew_at + 4) || !starts_with_mark(file, pe_image_mark))
        return fail("no MZ header");
    // This offset is whatever the file says, so the range test stands first in the condition and
    // the signature is read only if it passes.
    const std::size_t pe_at = r.u32(dos_lfanew_at);
    if (!r.has(pe_at, 4 + coff_header_bytes) || r.u32(pe_at) != pe_signature)
        return fail("no PE signature");

    const std::size_t coff_at = pe_at + 4;
    const std::uint16_t section_count = r.u16(coff_at + 2);
    const std::uint16_t optional_bytes = r.u16(coff_at + 16);
    const std::size_t optional_at = coff_at + coff_header_bytes;
    // At least 60 bytes are required, which covers the magic, the entry point, either form of the
    // image base and the image size, so those reads need no checks of their own.
    if (!r.has(optional_at, optional_bytes) || optional_bytes < size_of_image_at + 4)
        return fail("optional header truncated");

    Image image;
    const std::uint16_t magic = r.u16(optional_at);
    std::size_t count_at = 0;
    if (magic == pe32_magic) {
        count_at = pe32_directory_count_at;
        image.image_base_ = r.u32(optional_at + pe32_image_base_at);
    } else if (magic == pe32_plus_magic) {
        count_at = pe32_plus_directory_count_at;
        image.pe32_plus_ = true;
        image.image_base_ = r.u64(optional_at + pe32_plus_image_base_at);
    } else {
        return fail("optional header is neither PE32 nor PE32+");
    }
    image.entry_point_rva_ = r.u32(optional_at + entry_point_at);
    image.size_of_image_ = r.u32(optional_at + size_of_image_at);
    // The directory count lies further in, so it needs its own check: 96 bytes for PE32 and 112
    // for PE32+.
    if (optional_bytes < count_at + 4)
        return fail("optional header has no data directories");
    const std::uint32_t directory_count = r.u32(optional_at + count_at);
    for (std::uint32_t i = 0; i < directory_count; ++i) {
        const std::size_t at = optional_at + count_at + 4 + std::size_t{i} * 8;
        // Checked entry by entry, so an absurd count stops at the first entry that does not fit. A
        // PE32 header of 224 bytes has room for (224 - 96) / 8 = 16 directories, and a count of 17
        // fails.
        if (at + 8 > optional_at + optional_bytes)
            return fail("data directories run past the optional header");
        image.directories_.push_back({r.u32(at), r.u32(at + 4)});
    }

    // Follows the declared size of the optional header, not the end of the directories read, as
    // there may be bytes between them.
    const std::size_t sections_at = optional_at + optional_bytes;
    if (!r.has(sections_at, std::size_t{section_count} * section_header_bytes))
        return fail("section table truncated");
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t at = sections_at + i * section_header_bytes;
        Section s;
        // A name that fills all eight bytes has no terminating zero, so the count ends the loop as
        // well.
        for (std::size_t c = 0; c < 8 && file[at + c] != 0; ++c)
            s.name += static_cast<char>(file[at + c]);
        s.virtual_size = r.u32(at + 8);
        s.rva = r.u32(at + 12);
        s.raw_size = r.u32(at + 16);
        s.raw_offset = r.u32(at + 20);
        s.characteristics = r.u32(at + 36);
        // Later reads index file_ by raw_offset plus a distance below raw_size without checking
        // the file's end again; they rely on this test.
        if (!r.has(s.raw_offset, s.raw_size))
            return fail("section data runs past the file");
        image.sections_.push_back(s);
    }
    // Must precede read_relocations, which reads through file_.
    image.file_.assign(file.begin(), file.end());
    if (!image.read_relocations(error))
        return std::nullopt;
    error.clear();
    return image;
}

// Walks the blocks one after another: a page RVA and a block size of four bytes each, then
// two-byte entries up to that size. Addresses are kept in 64 bits so that the end of the directory
// or of a block cannot wrap.
bool Image::read_relocations(std::string& error)
{
    const Directory dir = directory(relocation_directory_index);
    for (std::uint64_t at = dir.rva; dir.size != 0 && at < std::uint64_t{dir.rva} + dir.size;) {
        const auto page = word(static_cast<std::uint32_t>(at));
        const auto block_size = word(static_cast<std::uint32_t>(at + 4));
        // A size under 8 would not even cover the block's own head, and a size of 0 would keep the
        // walk on the same block forever. An odd size would split an entry.
        if (!page || !block_size || *block_size < 8 || *block_size % 2 != 0) {
            error = "base relocation block malformed";
            return false;
        }
        for (std::uint64_t entry = at + 8; entry < at + *block_size; entry += 2) {
            const auto low = byte(static_cast<std::uint32_t>(entry));
            const auto high = byte(static_cast<std::uint32_t>(entry + 1));
            if (!low || !high) {
                error = "base relocation block truncated";
                return false;
            }
            const std::array<std::uint8_t, 2> pair = {*low, *high};
            const unsigned value = LittleEndian(pair).u16(0);
            // The top four bits are the kind and the low twelve the offset in the page: 0x3A10 on
            // page 0x1000 is kind 3 at RVA 0x1A10.
            const unsigned kind = value >> 12;
            if (kind == relocation_high_low)
                relocated_words_.insert(*page + (value & 0xFFF));
            else if (kind != relocation_padding)
                other_relocations_ = true;
        }
        at += *block_size;
    }
    return true;
}

// An index past the directories the file declares gives a default Directory, so callers need not
// know how many there are.
Image::Directory Image::directory(std::size_t index) const
{
    return index < directories_.size() ? directories_[index] : Directory{};
}

// The range must lie whole within the raw data of one section; if it reaches into the zeros past
// that data, the result is nothing. The span points into file_, so it must not be used after the
// Image is gone.
std::optional<std::span<const std::uint8_t>> Image::file_bytes(std::uint32_t rva, std::uint32_t size) const
{
    for (const Section& s : sections_) {
        if (rva < s.rva)
            continue;
        // The test above keeps this subtraction from wrapping, and the 64-bit type does the same
        // for the sum below.
        const std::uint64_t within = rva - s.rva;
        if (within + size <= s.raw_size)
            return std::span<const std::uint8_t>(file_).subspan(s.raw_offset + within, size);
    }
    return std::nullopt;
}

// Each byte finds its own section, so unlike file_bytes the range may cross from one section into
// the next. One byte outside every section fails the whole read.
std::optional<std::vector<std::uint8_t>> Image::mapped_bytes(std::uint32_t rva, std::uint32_t size) const
{
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::uint32_t done = 0; done < size; ++done) {
        const std::uint64_t at = std::uint64_t{rva} + done;
        const Section* holder = nullptr;
        for (const Section& s : sections_) {
            const std::uint32_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
            // The loop goes on after a match, so where sections overlap the last in the table
            // wins, whereas file_bytes takes the first that fits.
            if (at >= s.rva && at < std::uint64_t{s.rva} + span)
                holder = &s;
        }
        if (holder == nullptr)
            return std::nullopt;
        const std::uint64_t within = at - holder->rva;
        // Past the raw data the byte keeps the zero it was created with: with 0x200 raw bytes and
        // a virtual size of 0x300, offset 0x250 reads as 0.
        if (within < holder->raw_size)
            bytes[done] = file_[holder->raw_offset + within];
    }
    return bytes;
}

// The first match in table order is returned. The pointer goes into sections_ and lives no longer
// than the Image.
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

// Byte by byte: the four may span a section's raw data and the zeros past it.
std::optional<std::uint32_t> Image::word(std::uint32_t rva) const
{
    std::array<std::uint8_t, 4> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        const auto b = byte(rva + i);
        if (!b)
            return std::nullopt;
        bytes[i] = *b;
    }
    return LittleEndian(bytes).u32(0);
}

std::optional<std::string> Image::string(std::uint32_t rva, std::size_t max_length) const
{
    std::string text;
    // The bound is inclusive to leave room for the terminator: with max_length 3, "abc" is
    // accepted when its zero is found on the fourth turn, and a longer text gives nothing.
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

// Turns an absolute address into an RVA. With base 0x400000 and size 0x5000, 0x401234 gives 0x1234
// and 0x405000 is already outside. The lower bound is tested first so that the subtraction cannot
// wrap.
std::optional<std::uint32_t> Image::target(std::uint64_t address) const
{
    if (address < image_base_ || address - image_base_ >= size_of_image_)
        return std::nullopt;
    return static_cast<std::uint32_t>(address - image_base_);
}

std::optional<std::vector<Export>> Image::named_exports(std::string& error) const
{
    auto fail = [&error](const char* why) -> std::optional<std::vector<Export>> {
        error = why;
        return std::nullopt;
    };
    const Directory dir = directory(export_directory_index);
    // An image without an export directory is no error; it simply has no names.
    if (dir.rva == 0)
        return std::vector<Export>{};
    const auto header = file_bytes(dir.rva, export_directory_bytes);
    if (!header)
        return fail("export directory lies outside the file");
    const LittleEndian h(*header);
    const std::uint32_t ordinal_base = h.u32(16);
    const std::uint32_t function_count = h.u32(20);
    const std::uint32_t name_count = h.u32(24);
    // The cap also keeps the table sizes below within 32 bits: 65535 * 4 is 262140. name_count
    // needs no cap of its own, being held to function_count.
    if (function_count > 0xFFFF || name_count > function_count)
        return fail("export tables lie outside the file");
    const auto functions = file_bytes(h.u32(28), function_count * 4);
    const auto names = file_bytes(h.u32(32), name_count * 4);
    const auto ordinals = file_bytes(h.u32(36), name_count * 2);
    if (!functions || !names || !ordinals)
        return fail("export tables lie outside the file");
    std::vector<Export> exports;
    for (std::uint32_t i = 0; i < name_count; ++i) {
        // Names and ordinals run in parallel, and the ordinal entry is the index into the
        // functions. The base is added only to the number reported: with base 1, entry 4 is
        // ordinal 5 but takes its RVA from functions[4].
        const std::uint16_t index = LittleEndian(*ordinals).u16(std::size_t{i} * 2);
        if (index >= function_count)
            return fail("export ordinal past the function table");
        Export e;
        e.ordinal = ordinal_base + index;
        e.rva = LittleEndian(*functions).u32(std::size_t{index} * 4);
        const std::uint32_t name_rva = LittleEndian(*names).u32(std::size_t{i} * 4);
        for (std::uint32_t c = 0;; ++c) {
            // Read a byte at a time because the length is unknown until the zero turns up, which
            // must be among the first 256 bytes.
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

// A broken export table and an absent name look the same to the caller, as the message is dropped.
// Each call parses the whole table, so for many lookups it is cheaper to call named_exports once.
std::optional<std::uint32_t> Image::export_rva(const std::string& name) const
{
    std::string error;
    const auto exports = named_exports(error);
    if (!exports)
        return std::nullopt;
    for (const Export& e : *exports) {
        if (e.name == name)
            return e.rva;
    }
    return std::nullopt;
}

}  // namespace vindrel::host::pe
