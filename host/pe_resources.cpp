/*
 * Collects the numbered resources of a PE image into a flat table and looks them up there.
 * ResourceTable::parse gets the resource directory's bytes from Image, walks them level by level
 * through Reader, and copies each leaf's data out. The image is local to that call, so the copies
 * are what keeps the data alive. The lookups scan the table and return pointers into it, or null
 * when nothing matches. A parse that fails part of the way returns no table at all.
 */
#include "host/pe_resources.h"

#include "host/pe_image.h"

#include <fstream>
#include <iterator>

namespace vindrel::pe {

namespace {

constexpr std::size_t directory_header_bytes = 16;
constexpr std::size_t directory_entry_bytes = 8;
constexpr std::uint32_t high_bit = 0x80000000u;

// Little-endian reads that check no range themselves; a has call for the same bytes must come
// first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}
    // Comparing with the bytes left over avoids the sum at + n, which could wrap round.
    bool has(std::size_t at, std::size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(d_[at] | (d_[at + 1] << 8)); }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t{d_[at]} | (std::uint32_t{d_[at + 1]} << 8) | (std::uint32_t{d_[at + 2]} << 16) |
               (std::uint32_t{d_[at + 3]} << 24);
    }

private:
    std::span<const std::uint8_t> d_;
};

}  // namespace

std::optional<ResourceTable> ResourceTable::parse(std::span<const std::uint8_t> file, std::string& error) {
    auto fail = [&error](const char* why) -> std::optional<ResourceTable> {
        error = why;
        return std::nullopt;
    };
    const auto image = Image::parse(file, error);
    if (!image) return std::nullopt;
    const Image::Directory directory = image->directory(resource_directory_index);
    if (directory.rva == 0 || directory.size == 0) return fail("image has no resources");
    const auto rsrc_bytes = image->file_bytes(directory.rva, directory.size);
    if (!rsrc_bytes) return fail("resource section not found in the file");
    const Reader rsrc(*rsrc_bytes);

    // The tree has three levels: type, id, language. Offsets are relative to
    // the section start, and checked before every read so a corrupt image
    // cannot lead outside it; the fixed depth rules out cycles.
    struct Entry {
        std::uint32_t name, target;
    };
    // Fills out with the directory's entries. The list is cleared after both range checks, so a
    // failed call leaves the old contents, and the callers give up in that case.
    auto entries = [&](std::uint32_t dir, std::vector<Entry>& out) {
        if (!rsrc.has(dir, directory_header_bytes)) return false;
        // The sum is done in std::size_t; string-named entries are counted at offset 12, numbered
        // ones at 14, and both kinds follow the header in one array.
        const std::size_t n = std::size_t{rsrc.u16(dir + 12)} + rsrc.u16(dir + 14);
        if (!rsrc.has(dir + directory_header_bytes, n * directory_entry_bytes)) return false;
        out.clear();
        for (std::size_t i = 0; i < n; ++i) {
            // Entry i lies at dir + 16 + 8 * i, so the third entry of the root directory is at
            // byte 32.
            const std::size_t at = dir + directory_header_bytes + i * directory_entry_bytes;
            out.push_back({rsrc.u32(at), rsrc.u32(at + 4)});
        }
        return true;
    };

    ResourceTable table;
    std::vector<Entry> types, ids, languages;
    // The root directory is at offset 0 of the resource data.
    if (!entries(0, types)) return fail("resource root directory truncated");
    for (const Entry& t : types) {
        if (t.name & high_bit) continue;
        // The high bit has to be set here, as a type must lead to another directory; the remaining
        // 31 bits are that directory's offset.
        if (!(t.target & high_bit) || !entries(t.target & ~high_bit, ids)) return fail("bad type directory");
        for (const Entry& n : ids) {
            if (n.name & high_bit) continue;
            if (!(n.target & high_bit) || !entries(n.target & ~high_bit, languages)) return fail("bad id directory");
            for (const Entry& l : languages) {
                // At the third level the meaning turns round: a set bit would mean a fourth level,
                // which is refused.
                if (l.target & high_bit) return fail("language entry is not a leaf");
                if (!rsrc.has(l.target, 16)) return fail("data entry truncated");
                const std::uint32_t data_rva = rsrc.u32(l.target);
                const std::uint32_t data_size = rsrc.u32(l.target + 4);
                // The data entry holds an image address, not an offset into the resource data, so
                // the image resolves it.
                const auto bytes = image->file_bytes(data_rva, data_size);
                if (!bytes) return fail("resource data outside the file");
                // The numbers are stored in 16 bits, and the data is copied because the span ends
                // with the local image.
                table.resources_.push_back({static_cast<std::uint16_t>(t.name), static_cast<std::uint16_t>(n.name),
                                            static_cast<std::uint16_t>(l.name), {bytes->begin(), bytes->end()}});
            }
        }
    }
    error.clear();
    return table;
}

std::optional<ResourceTable> ResourceTable::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes, error);
}

// The first match in table order is returned; the pointer is valid as long as the table keeps its
// entries.
const Resource* ResourceTable::find(std::uint16_t type, std::uint16_t id, std::uint16_t language) const {
    for (const Resource& res : resources_) {
        if (res.type == type && res.id == id && res.language == language) return &res;
    }
    return nullptr;
}

const std::vector<std::uint8_t>* ResourceTable::bitmap(std::uint16_t id, std::uint16_t language) const {
    const Resource* res = find(rt_bitmap, id, language);
    return res ? &res->data : nullptr;
}

// The id and language are not compared, so the first version leaf found is the answer.
const std::vector<std::uint8_t>* ResourceTable::version() const {
    for (const Resource& res : resources_) {
        if (res.type == rt_version) return &res.data;
    }
    return nullptr;
}

}  // namespace vindrel::pe
