// vindrel-records: writes every record a host reads from a Vindrel module,
// field by field, and its bitmaps, as text (see records.h).
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/render/bitmap_library.h"
#include "images.h"

namespace {

using namespace vindrel::records;

// Wrong arguments get this status; a module that cannot be read or written out gets exit_failure.
constexpr int exit_usage = 64;
constexpr int exit_failure = 1;

const char usage[] =
    "usage: vindrel-records [--names-from LIBRARY] [--resources DIR] MODULE\n"
    "  Writes every record a host reads from MODULE, field by field, then its bitmaps.\n"
    "  MODULE is the real Vindrel.gau, read from the file, or the Linux build, loaded.\n"
    "  --names-from  the Linux build of the same sources, whose symbol table names the\n"
    "                functions of a DLL, which carries none (needed for a DLL)\n"
    "  --resources   where the Linux build's bitmaps.rc lies (default: the source tree's resources/)\n";

// A file shorter than two bytes, or one that cannot be opened, gives false and so goes on to the
// library loader, which reports the failure.
bool is_pe_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The Linux build loaded, its records read and its functions named.
struct Named {
    std::unique_ptr<LoadedImage> image;
    Dump dump;
    FunctionNames names;
};

// The names can only be looked up once the records are read, because functions_of collects the
// addresses to name from the dump.
std::optional<Named> read_loaded(const std::string& file, std::string& error)
{
    Named named;
    named.image = LoadedImage::load(file, error);
    if (named.image == nullptr)
        return std::nullopt;
    auto dump = read_records(*named.image, named.image->linkage(), named.image->import_table(), error);
    if (!dump) {
        // read_records does not know the file, so its message gets the name here. The errors of
        // load and names are passed on as they are.
        error = file + ": " + error;
        return std::nullopt;
    }
    auto names = named.image->names(functions_of(*dump), error);
    if (!names)
        return std::nullopt;
    named.dump = std::move(*dump);
    named.names = std::move(*names);
    return named;
}

// A DLL is dumped from its own bytes, and the library given with --names-from is loaded only to
// supply names. A library is both dumped and named from itself. Both routes end with the same dump
// and names, and share the bitmap and output steps.
int write_records(const std::string& module, const std::string& names_from, const std::string& resources)
{
    std::string error;
    Dump dump;
    FunctionNames names;
    if (is_pe_file(module)) {
        if (names_from.empty()) {
            std::cerr << "vindrel-records: " << module << " carries no symbols; name its functions with\n"
                      << "  --names-from the Linux build of the same sources (build/linux/Vindrel.so)\n";
            return exit_usage;
        }
        const auto pe = PeFileImage::load(module, error);
        // Each step of this chain runs only if the one before gave a result, so error still holds
        // the message of the first failure when paired is tested.
        auto read = pe ? read_records(*pe, pe->linkage(), pe->import_table(), error) : std::nullopt;
        // Only a failed walk needs the file name added; a failed load has already put it in the
        // message.
        if (pe != nullptr && !read)
            error = module + ": " + error;
        const auto named = read ? read_loaded(names_from, error) : std::nullopt;
        const auto paired = named ? pair_names(*read, named->dump, named->names, error) : std::nullopt;
        if (!paired) {
            std::cerr << "vindrel-records: " << error << "\n";
            return exit_failure;
        }
        dump = std::move(*read);
        names = *paired;
    } else {
        auto named = read_loaded(module, error);
        if (!named) {
            std::cerr << "vindrel-records: " << error << "\n";
            return exit_failure;
        }
        dump = std::move(named->dump);
        names = std::move(named->names);
    }
    // The bitmaps are always those of MODULE, even when the names come from another library.
    auto bitmaps = read_bitmaps(module, resources, error);
    if (!bitmaps) {
        std::cerr << "vindrel-records: " << error << "\n";
        return exit_failure;
    }
    dump.bitmaps = std::move(*bitmaps);
    std::cout << to_text(dump, names);
    // Output is buffered, so a failed write, as on a full disk, may show only at the flush. It
    // must not end with status 0.
    return std::cout.flush() ? 0 : exit_failure;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string names_from, resources = vindrel::host::default_resource_dir(), module;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option in last place has no value, so it fails this test and falls through to the
        // "unexpected" branch. Whatever follows an option is taken as its value, even if it begins
        // with dashes.
        if ((arg == "--names-from" || arg == "--resources") && i + 1 < args.size()) {
            (arg == "--names-from" ? names_from : resources) = args[++i];
        } else if (arg == "--help") {
            std::cout << usage;
            return 0;
        } else if (arg.rfind("--", 0) == 0 || !module.empty()) {
            std::cerr << "vindrel-records: unexpected " << arg << "\n" << usage;
            return exit_usage;
        } else {
            module = arg;
        }
    }
    if (module.empty()) {
        std::cerr << usage;
        return exit_usage;
    }
    return write_records(module, names_from, resources);
}
