/*
 * Pulls the resources out of a built module's file image and turns a raw version block into
 * numbers and strings. ResourceTable::parse has Image check the headers, then walks the resource
 * directories and copies the bytes of the numbered leaves, so the finished table no longer needs
 * the image. The lookups search that table and return pointers into it, which must not outlive it.
 * parse_version stands apart from the table: it reads a block into a tree of VersionNode, then
 * picks the fixed file version and the strings from that tree. A failed parse returns nothing and
 * leaves the reason in the error text.
 */
#include "host/pe/pe_resources.h"

#include "host/parse/bytes.h"
#include "host/parse/files.h"
#include "host/pe/pe_image.h"

namespace vindrel::host::pe {

namespace {

constexpr std::size_t directory_header_bytes = 16;
constexpr std::size_t directory_entry_bytes = 8;
// In an entry's first word this bit marks a string name instead of a number; in its second word, a
// subdirectory instead of a data entry.
constexpr std::uint32_t high_bit = 0x80000000u;

}  // namespace

// Longer than most on purpose: the three levels of the resource tree (type,
// id, language) are walked in one place, each entry checked as it is reached.
std::optional<ResourceTable> ResourceTable::parse(std::span<const std::uint8_t> file, std::string& error)
{
    auto fail = [&error](const char* why) -> std::optional<ResourceTable> {
        error = why;
        return std::nullopt;
    };
    const auto image = Image::parse(file, error);
    if (!image)
        return std::nullopt;
    const Image::Directory directory = image->directory(resource_directory_index);
    if (directory.rva == 0 || directory.size == 0)
        return fail("image has no resources");
    const auto rsrc_bytes = image->file_bytes(directory.rva, directory.size);
    if (!rsrc_bytes)
        return fail("resource section not found in the file");
    const LittleEndian rsrc(*rsrc_bytes);

    // The tree has three levels: type, id, language. Offsets are relative to
    // the section start, and checked before every read so a corrupt image
    // cannot lead outside it; the fixed depth rules out cycles.
    struct Entry {
        std::uint32_t name, target;
    };
    // Replaces the contents of out with the directory at dir; when it returns false, out is
    // unchanged.
    auto entries = [&](std::uint32_t dir, std::vector<Entry>& out) {
        if (!rsrc.has(dir, directory_header_bytes))
            return false;
        // Entries named by string and entries with a number are counted apart but stored in one
        // run. With counts 2 and 3, five entries fill the 40 bytes after the 16-byte header.
        const std::size_t n = std::size_t{rsrc.u16(dir + 12)} + rsrc.u16(dir + 14);
        if (!rsrc.has(dir + directory_header_bytes, n * directory_entry_bytes))
            return false;
        out.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = dir + directory_header_bytes + i * directory_entry_bytes;
            out.push_back({rsrc.u32(at), rsrc.u32(at + 4)});
        }
        return true;
    };

    ResourceTable table;
    // One list per level: refilling ids or languages must not disturb the outer loop that is still
    // running over its own list.
    std::vector<Entry> types, ids, languages;
    if (!entries(0, types))
        return fail("resource root directory truncated");
    for (const Entry& t : types) {
        if (t.name & high_bit)
            continue;
        // A type has to lead to a subdirectory; the mark is cleared from the word before it serves
        // as an offset.
        if (!(t.target & high_bit) || !entries(t.target & ~high_bit, ids))
            return fail("bad type directory");
        for (const Entry& n : ids) {
            if (n.name & high_bit)
                continue;
            if (!(n.target & high_bit) || !entries(n.target & ~high_bit, languages))
                return fail("bad id directory");
            for (const Entry& l : languages) {
                if (l.target & high_bit)
                    return fail("language entry is not a leaf");
                if (!rsrc.has(l.target, 16))
                    return fail("data entry truncated");
                // Unlike the directory offsets, this is an address relative to the image, so the
                // bytes are looked up through the image and not in rsrc.
                const std::uint32_t data_rva = rsrc.u32(l.target);
                const std::uint32_t data_size = rsrc.u32(l.target + 4);
                const auto bytes = image->file_bytes(data_rva, data_size);
                if (!bytes)
                    return fail("resource data outside the file");
                table.resources_.push_back({static_cast<std::uint16_t>(t.name),
                                            static_cast<std::uint16_t>(n.name),
                                            static_cast<std::uint16_t>(l.name),
                                            {bytes->begin(), bytes->end()}});
            }
        }
    }
    error.clear();
    return table;
}

std::optional<ResourceTable> ResourceTable::load(const std::filesystem::path& file, std::string& error)
{
    const auto bytes = read_file_bytes(file);
    if (!bytes) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    return parse(*bytes, error);
}

// Linear search; if two leaves share type, id and language, the first in directory order wins.
const Resource* ResourceTable::find(std::uint16_t type, std::uint16_t id, std::uint16_t language) const
{
    for (const Resource& res : resources_) {
        if (res.type == type && res.id == id && res.language == language)
            return &res;
    }
    return nullptr;
}

const std::vector<std::uint8_t>* ResourceTable::bitmap(std::uint16_t id, std::uint16_t language) const
{
    const Resource* res = find(rt_bitmap, id, language);
    return res ? &res->data : nullptr;
}

// Matches on type alone, whatever the id or language of the block.
const std::vector<std::uint8_t>* ResourceTable::version() const
{
    for (const Resource& res : resources_) {
        if (res.type == rt_version)
            return &res.data;
    }
    return nullptr;
}

}  // namespace vindrel::host::pe

namespace vindrel::host::pe {

namespace {

constexpr std::uint32_t fixed_file_info_signature = 0xFEEF04BDu;
constexpr std::size_t fixed_file_info_bytes = 52;

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

// One node of the block: {length, value length, type, UTF-16 key, value,
// children}, each part aligned to 4 bytes. Keys and string values here are ASCII.
struct VersionNode {
    std::string key;
    // A view into the block being parsed, so the block must outlive the node.
    std::span<const std::uint8_t> value;
    bool text = false;
    std::vector<VersionNode> children;
};

// Reads the node at offset at, which must end by limit, and then its children by recursion, each
// limited to its parent's end. Offsets count from the start of the whole block, which is what the
// alignment refers to.
bool parse_node(const LittleEndian& r, std::size_t at, std::size_t limit, VersionNode& node, int depth)
{
    // The root has depth 0 and the strings of a string table depth 3; the cap bounds the recursion
    // on a malformed block.
    if (depth > 4 || !r.has(at, 6) || at + 6 > limit)
        return false;
    const std::size_t length = r.u16(at);
    const std::size_t value_length = r.u16(at + 2);
    node.text = r.u16(at + 4) == 1;
    const std::size_t end = at + length;
    // The length includes the six header bytes, so a smaller one is invalid. This minimum also
    // guarantees that the loop over the children moves forward.
    if (length < 6 || end > limit || !r.has(at, length))
        return false;
    std::size_t p = at + 6;
    for (; p + 2 <= end && r.u16(p) != 0; p += 2)
        node.key += static_cast<char>(r.u16(p));
    // Steps over the key's terminator, then aligns. The 15 characters of "VS_VERSION_INFO" start
    // at 6 and end at 36, so the value starts at align4(38) = 40.
    p = align4(p + 2);
    // A text value's length counts UTF-16 units, a binary one's counts bytes: four units take 8
    // bytes.
    const std::size_t value_bytes = node.text ? value_length * 2 : value_length;
    if (p + value_bytes > end)
        return false;
    node.value = r.bytes(p, value_bytes);
    for (p = align4(p + value_bytes); p + 6 <= end;) {
        VersionNode child;
        if (!parse_node(r, p, end, child, depth + 1))
            return false;
        // Reads the child's own length again to find its next sibling, which starts on a 4-byte
        // boundary.
        p = align4(p + r.u16(p));
        node.children.push_back(std::move(child));
    }
    return true;
}

// Stops at the first zero unit or at the end of the value; a unit outside ASCII becomes a question
// mark.
std::string utf16_text(std::span<const std::uint8_t> value)
{
    std::string text;
    const LittleEndian r(value);
    for (std::size_t i = 0; r.has(i, 2); i += 2) {
        const unsigned c = r.u16(i);
        if (c == 0)
            break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

}  // namespace

std::optional<VersionInfo> parse_version(std::span<const std::uint8_t> block, std::string& error)
{
    const LittleEndian r(block);
    VersionNode root;
    if (!parse_node(r, 0, block.size(), root, 0) || root.key != "VS_VERSION_INFO") {
        error = "the version block is malformed";
        return std::nullopt;
    }
    const LittleEndian fixed(root.value);
    // The size is compared first, so the reads at fixed offsets below stay inside the value.
    if (root.value.size() != fixed_file_info_bytes || fixed.u32(0) != fixed_file_info_signature) {
        error = "the version block has no fixed file information";
        return std::nullopt;
    }
    VersionInfo info;
    info.file_version[0] = fixed.u16(10);
    info.file_version[1] = fixed.u16(8);
    info.file_version[2] = fixed.u16(14);
    info.file_version[3] = fixed.u16(12);
    for (const VersionNode& child : root.children) {
        if (child.key != "StringFileInfo" || child.children.empty())
            continue;
        // Takes the first string table alone; if a key repeats, its last value stays.
        for (const VersionNode& entry : child.children.front().children)
            info.strings[entry.key] = utf16_text(entry.value);
    }
    return info;
}

}  // namespace vindrel::host::pe
