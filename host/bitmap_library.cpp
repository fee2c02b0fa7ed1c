/*
 * Builds a table of decoded images keyed by bitmap id, from either the resources of a PE module or
 * a folder with a bitmaps.rc script. for_module picks the source, decodes every image up front and
 * returns the filled library; find then only looks ids up. The first image that cannot be read or
 * decoded stops the load: the caller gets null and a message in error that names the file, never a
 * partly filled library.
 */
#include "host/bitmap_library.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/pe_resources.h"

#ifndef VINDREL_RESOURCE_DIR
// A relative path, so it resolves against the working directory unless the build defines its own.
#define VINDREL_RESOURCE_DIR "resources"
#endif

namespace vindrel::host {

namespace {

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Only the two leading bytes are tested; a missing, unreadable or shorter file counts as not PE.
bool is_pe_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

std::string default_resource_dir()
{
    return VINDREL_RESOURCE_DIR;
}

std::unique_ptr<BitmapLibrary> BitmapLibrary::for_module(const std::string& module_file,
                                                         const std::string& resources, std::string& error)
{
    auto library = std::make_unique<BitmapLibrary>();
    // The module's own bitmaps win over resources; when neither path is a PE file, resources is
    // read as a folder.
    const std::string pe_file = is_pe_file(module_file) ? module_file : is_pe_file(resources) ? resources : "";
    if (!pe_file.empty()) {
        auto table = pe::ResourceTable::load(pe_file, error);
        if (!table) {
            error = pe_file + ": " + error;
            return nullptr;
        }
        for (const pe::Resource& resource : table->resources()) {
            if (resource.type != pe::rt_bitmap || resource.language != pe::language_en_us)
                continue;
            auto image = decode_dib(resource.data, error);
            if (!image) {
                error = "bitmap " + std::to_string(resource.id) + " of " + pe_file + ": " + error;
                return nullptr;
            }
            library->bitmaps_.emplace(resource.id, std::move(*image));
        }
        if (library->bitmaps_.empty()) {
            error = pe_file + " holds no bitmaps";
            return nullptr;
        }
        return library;
    }
    const std::string& resource_dir = resources;

    // Lines of the form: 0x100 BITMAP "bitmaps/0x100.bmp"
    const std::string script = resource_dir + "/bitmaps.rc";
    std::ifstream in(script);
    if (!in) {
        error = "cannot open " + script;
        return nullptr;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so the number in an error matches the script.
        ++number;
        std::istringstream words(line);
        std::string id_text, kind, file;
        if (!(words >> id_text >> kind) || kind != "BITMAP")
            continue;
        // The rest of the line is taken whole, so a file name may contain spaces.
        words >> std::ws;
        std::getline(words, file);
        if (file.size() < 2 || file.front() != '"' || file.back() != '"') {
            error = script + ":" + std::to_string(number) + ": bitmap file name is not quoted";
            return nullptr;
        }
        file = file.substr(1, file.size() - 2);
        std::size_t used = 0;
        unsigned long id = 0;
        try {
            // Base 0 takes the prefix into account: 0x100 gives 256 with used at 5, the whole
            // text. For 12x used stops at 2 of 3 characters, and the id is refused below.
            id = std::stoul(id_text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != id_text.size() || id > 0xFFFF) {
            error = script + ":" + std::to_string(number) + ": bad bitmap id " + id_text;
            return nullptr;
        }
        std::vector<std::uint8_t> bytes;
        if (!read_file(resource_dir + "/" + file, bytes)) {
            error = "cannot read " + resource_dir + "/" + file;
            return nullptr;
        }
        auto image = decode_bmp_file(bytes, error);
        if (!image) {
            error = resource_dir + "/" + file + ": " + error;
            return nullptr;
        }
        library->bitmaps_.emplace(static_cast<std::uint32_t>(id), std::move(*image));
    }
    return library;
}

// The pointer refers into the library, so it must not outlive it; null means the id is absent.
const DibImage* BitmapLibrary::find(std::uint32_t id) const
{
    const auto found = bitmaps_.find(id);
    return found == bitmaps_.end() ? nullptr : &found->second;
}

}  // namespace vindrel::host
