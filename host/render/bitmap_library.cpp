/*
 * Gathers the module's bitmaps from one of two sources and decodes them into a lookup by id. File
 * content settles the source: a PE file gives up its bitmap resources, otherwise a folder's script
 * is read line by line. Both ways end in the same map of undecoded bitmaps, which
 * BitmapLibrary::for_module then runs through decode_dib. A step that fails leaves its text in the
 * error argument and hands back an empty optional or a null pointer, not part of a set.
 */
#include "host/render/bitmap_library.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/parse/bytes.h"
#include "host/parse/files.h"
#include "host/parse/numbers.h"
#include "host/parse/platform_text.h"
#include "host/pe/pe_resources.h"

#ifndef VINDREL_RESOURCE_DIR
#define VINDREL_RESOURCE_DIR "resources"
#endif

namespace vindrel::host {

namespace {

// A .bmp file's own header, which a bitmap resource does not carry.
constexpr std::size_t bmp_file_header_bytes = 14;

}  // namespace

std::string default_resource_dir()
{
    return VINDREL_RESOURCE_DIR;
}

namespace {

// The PE file the bitmaps come from: the module itself when it is one, else
// a PE file given as the resources; empty for a resource folder.
std::string pe_source(const std::string& module_file, const std::string& resources)
{
    // The file's first bytes decide, not its name, so a PE module counts under whatever extension
    // it has.
    const auto is_pe_file = [](const std::string& path) {
        return file_starts_with(path_from_utf8(path), pe_image_mark);
    };
    // The module wins when both are PE files; the resources are looked at only when it is not one.
    return is_pe_file(module_file) ? module_file : is_pe_file(resources) ? resources : "";
}

// The bitmap resources of a PE file.
std::optional<StoredBitmaps> pe_bitmaps(const std::string& pe_file, std::string& error)
{
    StoredBitmaps stored;
    auto table = pe::ResourceTable::load(path_from_utf8(pe_file), error);
    if (!table) {
        error = pe_file + ": " + error;
        return std::nullopt;
    }
    for (const pe::Resource& resource : table->resources()) {
        // Resources of another type or language are passed over, and emplace keeps the first entry
        // should an id come twice.
        if (resource.type == pe::rt_bitmap && resource.language == pe::language_en_us)
            stored.emplace(resource.id, resource.data);
    }
    if (stored.empty()) {
        error = pe_file + " holds no bitmaps";
        return std::nullopt;
    }
    return stored;
}

// The bitmaps a folder's resource script names, each file past its header.
std::optional<StoredBitmaps> script_bitmaps(const std::string& resource_dir, std::string& error)
{
    StoredBitmaps stored;
    // Lines of the form: 0x100 BITMAP "bitmaps/0x100.bmp"
    const std::string script = resource_dir + "/bitmaps.rc";
    std::ifstream in(path_from_utf8(script));
    if (!in) {
        error = "cannot open " + script;
        return std::nullopt;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string id_text, kind, file;
        // Blank lines and lines whose second word is not BITMAP are skipped without an error. From
        // here on, a flaw in the line ends the whole read.
        if (!(words >> id_text >> kind) || kind != "BITMAP")
            continue;
        // The rest of the line is taken whole, so a file name may hold spaces. The blanks before
        // it must go first, or the opening quote would not be the first character.
        words >> std::ws;
        std::getline(words, file);
        // The length is tested first: front and back need a non-empty string, and a lone quote
        // would pass as both ends.
        if (file.size() < 2 || file.front() != '"' || file.back() != '"') {
            error = script + ":" + std::to_string(number) + ": bitmap file name is not quoted";
            return std::nullopt;
        }
        file = file.substr(1, file.size() - 2);
        constexpr long long largest_id = 0xFFFF;
        const auto id = parse_integer(id_text, 0, largest_id, IntegerDigits::decimal_or_hex);
        if (!id) {
            error = script + ":" + std::to_string(number) + ": bad bitmap id " + id_text;
            return std::nullopt;
        }
        const auto read = read_file_bytes(path_from_utf8(resource_dir + "/" + file));
        if (!read) {
            error = "cannot read " + resource_dir + "/" + file;
            return std::nullopt;
        }
        const std::vector<std::uint8_t>& bytes = *read;
        // At least 14 bytes must be there, or the copy below would start past the end of the data.
        if (bytes.size() < bmp_file_header_bytes || !starts_with_mark(bytes, bmp_file_mark)) {
            error = resource_dir + "/" + file + ": no BM file header";
            return std::nullopt;
        }
        stored.emplace(static_cast<std::uint32_t>(*id),
                       std::vector<std::uint8_t>(bytes.begin() + bmp_file_header_bytes, bytes.end()));
    }
    return stored;
}

}  // namespace

std::optional<StoredBitmaps> stored_bitmaps(const std::string& module_file, const std::string& resources,
                                            std::string& error)
{
    const std::string pe_file = pe_source(module_file, resources);
    // The Windows host names no resource folder: its module holds the bitmaps.
    if (pe_file.empty() && resources.empty()) {
        error = "cannot read the bitmaps of " + module_file + ": it is no PE module file that can be read";
        return std::nullopt;
    }
    return pe_file.empty() ? script_bitmaps(resources, error) : pe_bitmaps(pe_file, error);
}

std::unique_ptr<BitmapLibrary> BitmapLibrary::for_module(const std::string& module_file,
                                                         const std::string& resource_dir, std::string& error)
{
    const auto stored = stored_bitmaps(module_file, resource_dir, error);
    if (!stored)
        return nullptr;
    auto library = std::make_unique<BitmapLibrary>();
    // Worked out again only so that an error can name the file the bitmap came from.
    const std::string pe_file = pe_source(module_file, resource_dir);
    const std::string source = !pe_file.empty() ? pe_file : resource_dir + "/bitmaps.rc";
    for (const auto& [id, dib] : *stored) {
        // One bitmap that cannot be decoded fails the whole library, so a caller never gets one
        // with gaps.
        auto image = decode_dib(dib, error);
        if (!image) {
            error = "bitmap " + std::to_string(id) + " of " + source + ": " + error;
            return nullptr;
        }
        library->bitmaps_.emplace(id, std::move(*image));
    }
    return library;
}

// The pointer leads into the library's own map and is good only while the library lives. Null
// means there is no such id.
const DibImage* BitmapLibrary::find(std::uint32_t id) const
{
    const auto found = bitmaps_.find(id);
    return found == bitmaps_.end() ? nullptr : &found->second;
}

}  // namespace vindrel::host
