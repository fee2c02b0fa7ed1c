/*
 * Gives the record walker two sources of module bytes: a 32-bit DLL read from its file, and a
 * shared library loaded into this process. Both load functions find the module's Linkage and
 * ImportTable, and both read functions return a copy of the bytes at an address, or nothing if the
 * range is not wholly inside the image. The loaded library also keeps its load bias and path,
 * which names needs to match run-time function addresses with the symbol table in the file.
 */
#include "images.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace vindrel::records {

// --------------------------------------------------------------------------
// The DLL file

std::unique_ptr<PeFileImage> PeFileImage::load(const std::string& file, std::string& error)
{
    // The reader's own messages name the file.
    auto image = pe::Image::load(file, error);
    if (!image)
        return nullptr;
    if (image->pe32_plus()) {
        error = file + " is a 64-bit image; the module is a 32-bit one";
        return nullptr;
    }
    const auto exports = image->named_exports(error);
    if (!exports) {
        error = file + ": " + error;
        return nullptr;
    }
    std::unique_ptr<PeFileImage> read(new PeFileImage(std::move(*image)));
    for (const pe::Export& e : *exports) {
        if (e.name == "Linkage")
            read->linkage_ = read->image_.image_base() + e.rva;
        else if (e.name == "ImportTable")
            read->import_table_ = read->image_.image_base() + e.rva;
    }
    // 0 means the export was not met, since a found one has the image base added to its position.
    if (read->linkage_ == 0 || read->import_table_ == 0) {
        error = file + " does not export Linkage and ImportTable";
        return nullptr;
    }
    return read;
}

std::optional<std::vector<std::uint8_t>> PeFileImage::read(Address address, std::size_t size) const
{
    const Address base = image_.image_base();
    // The tests run in this order so that nothing wraps: the subtraction needs address >= base,
    // and the size is held against what is left of 32 bits after the offset. Both casts below then
    // keep their values.
    if (address < base || address - base > 0xFFFFFFFFu || size > 0xFFFFFFFFu - (address - base))
        return std::nullopt;
    return image_.mapped_bytes(static_cast<std::uint32_t>(address - base), static_cast<std::uint32_t>(size));
}

// --------------------------------------------------------------------------
// The loaded library

namespace {

struct SegmentSearch {
    Address inside = 0;  // an address of the library sought
    Address load_bias = 0;
    std::string path;
    std::vector<std::pair<Address, Address>> segments;
};

// Called by dl_iterate_phdr for each loaded object. Returning 0 moves on to the next one;
// returning 1 stops the search, and that value becomes the result of dl_iterate_phdr, so 0 there
// means no object held the address.
int find_library(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<SegmentSearch*>(data);
    std::vector<std::pair<Address, Address>> segments;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        // read copies straight from these ranges, so a segment without read permission would fault
        // if it were listed.
        if (p.p_type != PT_LOAD || (p.p_flags & PF_R) == 0)
            continue;
        const Address first = info->dlpi_addr + p.p_vaddr;
        // The end is exclusive and uses the size in memory, not in the file, so zero-filled
        // variables count as part of the segment.
        segments.emplace_back(first, first + p.p_memsz);
        holds = holds || (search->inside >= first && search->inside < first + p.p_memsz);
    }
    if (!holds)
        return 0;
    search->load_bias = info->dlpi_addr;
    search->path = info->dlpi_name;
    search->segments = std::move(segments);
    return 1;
}

}  // namespace

std::unique_ptr<LoadedImage> LoadedImage::load(const std::string& file, std::string& error)
{
    std::unique_ptr<LoadedImage> image(new LoadedImage);
    image->module_ = host::LoadedModule::load(file, error);
    if (image->module_ == nullptr)
        return nullptr;
    SegmentSearch search;
    // Any address inside the library would do to pick it out among the loaded objects; Linkage is
    // one the loader already gives.
    search.inside = reinterpret_cast<Address>(&image->module_->linkage());
    if (dl_iterate_phdr(find_library, &search) == 0) {
        error = file + ": Linkage lies in no mapped segment";
        return nullptr;
    }
    image->load_bias_ = search.load_bias;
    image->path_ = search.path.empty() ? file : search.path;
    for (const auto& [first, end] : search.segments)
        image->segments_.push_back({first, end});
    return image;
}

Address LoadedImage::linkage() const
{
    return reinterpret_cast<Address>(&module_->linkage());
}

Address LoadedImage::import_table() const
{
    return reinterpret_cast<Address>(&module_->imports());
}

std::optional<std::vector<std::uint8_t>> LoadedImage::read(Address address, std::size_t size) const
{
    for (const Segment& s : segments_) {
        // The size is compared with the room left, because address + size could wrap. A range must
        // lie in one segment; one that runs from a segment into the next is refused even if both
        // are mapped.
        if (address >= s.first && address <= s.end && size <= s.end - address) {
            std::vector<std::uint8_t> bytes(size);
            std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), size);
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<FunctionNames> LoadedImage::names(const std::vector<Address>& functions, std::string& error) const
{
    // The file is read again from disk because the section headers and the full symbol table are
    // not normally part of the mapped segments.
    std::ifstream in(path_, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(ElfW(Ehdr)) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
        error = "cannot read " + path_ + " as ELF";
        return std::nullopt;
    }
    ElfW(Ehdr) header;
    std::memcpy(&header, file.data(), sizeof header);
    std::multimap<Address, std::string> symbols;
    bool has_symbol_table = false;
    for (int s = 0; s < header.e_shnum; ++s) {
        ElfW(Shdr) section, strings;
        const std::size_t at = header.e_shoff + std::size_t{static_cast<unsigned>(s)} * sizeof section;
        if (at + sizeof section > file.size())
            break;
        std::memcpy(&section, file.data() + at, sizeof section);
        if (section.sh_type != SHT_SYMTAB)
            continue;
        // For a symbol table, sh_link is the index of the section that holds its names.
        const std::size_t strings_at = header.e_shoff + std::size_t{section.sh_link} * sizeof strings;
        if (strings_at + sizeof strings > file.size() || section.sh_offset + section.sh_size > file.size())
            break;
        std::memcpy(&strings, file.data() + strings_at, sizeof strings);
        has_symbol_table = true;
        for (std::size_t i = 0; i < section.sh_size / sizeof(ElfW(Sym)); ++i) {
            ElfW(Sym) symbol;
            // Copied out rather than cast, since the offset in the buffer need not be aligned for
            // the structure.
            std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof symbol, sizeof symbol);
            // A value of 0 marks a function the library imports but does not define.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 ||
                strings.sh_offset + symbol.st_name >= file.size())
                continue;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            // Symbol values are relative to the load bias. With a bias of 0x70000 and a value of
            // 0x1200, the key is 0x71200, the address a pointer in the loaded records holds.
            // strnlen stops at the end of the file if the name has no terminator.
            symbols.emplace(load_bias_ + symbol.st_value,
                            std::string(name, strnlen(name, file.size() - strings.sh_offset - symbol.st_name)));
        }
    }
    if (!has_symbol_table) {
        error = path_ + " has no symbol table to name its functions by";
        return std::nullopt;
    }
    FunctionNames names;
    for (const Address function : functions) {
        const auto [first, last] = symbols.equal_range(function);
        // A set of short names, so several symbols at one address count as one when they shorten
        // to the same text. Only names that still differ are ambiguous.
        std::set<std::string> found;
        for (auto it = first; it != last; ++it)
            found.insert(short_name(it->second));
        if (found.empty()) {
            error = path_ + ": a record names a function that has no symbol";
            return std::nullopt;
        }
        if (found.size() > 1) {
            error = path_ + ": " + *found.begin() + " and " + *std::next(found.begin()) +
                    " share one address, so the records cannot tell them apart";
            return std::nullopt;
        }
        names.emplace(function, *found.begin());
    }
    return names;
}

}  // namespace vindrel::records
