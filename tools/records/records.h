// Every record a host reads from a Vindrel module, field by field, as text:
// Linkage, ImportTable, each gauge header, each element of each chain, each
// mouse-map record, and each bitmap. The same text comes out of the real
// Vindrel.gau (read from the file, by the byte positions of
// docs/host-contract.md) and out of the Linux build (loaded, read with its own
// layout), so one committed text pins both.
//
// Pointers print as what they point to (a gauge, an element, a record), never
// as addresses. Functions print by name: the Linux build's symbol table names
// them, and the DLL, which carries no symbols, is named through the Linux build
// of the same sources, field by field (see pair_names).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vindrel::records {

using Address = std::uint64_t;

// A module's image as one build lays it out.
class Image {
public:
    virtual ~Image() = default;
    // The documented 32-bit positions, or the positions of this program's own
    // declarations (module/host_contract.h) for a module loaded into it.
    virtual bool documented_layout() const = 0;
    virtual std::size_t pointer_bytes() const = 0;
    // `size` bytes at `address`, or nothing if any lies outside the image.
    virtual std::optional<std::vector<std::uint8_t>> read(Address address, std::size_t size) const = 0;
};

// One field as printed; a function field keeps its address until named.
struct Value {
    std::string text;
    Address function = 0;
};

struct Field {
    std::string name;
    Value value;
};

struct Record {
    std::string label;  // "Linkage", "gauge AP", "AP element 3", "AP mouse 0"
    std::vector<Field> fields;
};

struct Bitmap {
    std::uint32_t id = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t bits_per_pixel = 0;
    std::size_t bytes = 0;
    std::uint64_t hash = 0;  // FNV-1a, 64 bits, of the stored DIB
};

struct Dump {
    std::vector<Record> records;
    std::vector<Bitmap> bitmaps;
};

// Walks the records from Linkage and ImportTable at their addresses in `image`.
std::optional<Dump> read_records(const Image& image, Address linkage, Address import_table, std::string& error);

// Each gauge as a panel maker sees it, from a dump of its records: its name,
// its background bitmap (its first element, which must be a static image) and
// its click areas (the mouse map's children), in the Linkage's order.
struct ClickArea {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool repeats = false;  // held, the handler repeats
};
struct GaugeSummary {
    std::string name;
    std::uint32_t background_bitmap = 0;
    std::vector<ClickArea> areas;
};
std::optional<std::vector<GaugeSummary>> gauge_summaries(const Dump& dump, std::string& error);

// The stored DIBs by id, as a module file's resources hold them (for the
// Linux build, its resource script's files); see host::stored_bitmaps.
std::optional<std::vector<Bitmap>> read_bitmaps(const std::string& module_file, const std::string& resource_dir,
                                                std::string& error);

// Function names by address.
using FunctionNames = std::map<Address, std::string>;

// Every function address of `dump`, once each.
std::vector<Address> functions_of(const Dump& dump);

// Names `dump`'s functions through `named`, a dump of a build of the same
// sources whose functions `names` names: the function in each field of `dump`
// takes the name of the function in the same field of `named`. The pairing
// must be one to one; a function paired with two names, or a name with two
// functions, means the builds differ in which fields share a function (one
// compiler folded two functions the other kept apart), and is an error.
std::optional<FunctionNames> pair_names(const Dump& dump, const Dump& named, const FunctionNames& names,
                                        std::string& error);

// The whole dump as text. A function `names` lacks prints as "(unnamed)".
std::string to_text(const Dump& dump, const FunctionNames& names);

// A function's name as the text shows it, from its mangled symbol: without
// the namespaces, the parameters and the return type, with unsigned template
// arguments (the events) in hexadecimal: "guarded_event<ap_on, 0x1002C, &click2_wav>".
std::string short_name(const std::string& mangled);

}  // namespace vindrel::records
