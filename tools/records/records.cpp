/*
 * Reads a module's records out of an image and turns them into labelled text. Field tables give
 * each field's position in the 32-bit layout and in this program's own, so one Walker serves both.
 * It first finds and labels the gauges, elements and mouse records, then prints their fields, with
 * pointers shown as labels and function addresses kept aside. functions_of collects those
 * addresses, pair_names carries names from one build's dump to another's by label and field, and
 * to_text puts them in. read_bitmaps fills the remaining part of a dump separately.
 */
#include "records.h"

#include <cxxabi.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <span>
#include <string_view>

#include "host/render/bitmap_library.h"
#include "module/host_contract.h"

namespace vindrel::records {

namespace {

// How a field is read and printed.
enum class Kind {
    number,         // 32-bit unsigned, decimal
    signed_number,  // 32-bit signed, decimal
    hex,            // 32-bit, hexadecimal
    color,          // a COLORREF, six hexadecimal digits
    element_kind,   // 32-bit, with the element kind's name
    rect_kind,      // 32-bit, with the mouse-map record kind's name
    word,           // a pointer-sized integer, decimal
    pointer,        // a pointer the module leaves 0 for the host: 0 or not
    text,           // a pointer to a zero-terminated string
    gauge,          // a pointer to a gauge header
    element,        // a pointer to an element
    root,           // a pointer to a variable that holds an element's address
    rect,           // a pointer to a mouse-map record
    function,       // a pointer to a function of the module
    module_var,     // a module-variable record, in place
};

// One field at its documented 32-bit position and at its position in this
// program's declarations, which the Linux build of the module shares.
struct FieldPlace {
    const char* name;
    Kind kind;
    std::size_t at32;
    std::size_t at_native;
    // Above 1, the field is an array whose entries follow each other without gaps, each as long as
    // size_of gives for the kind.
    int count = 1;
};

constexpr std::size_t module_var_bytes = 28;  // the same in every layout

// The gauge list is printed in full, while the walk over it stops at the first 0. find_records
// takes the length of the list from this row too.
const FieldPlace linkage_fields[] = {
    {"module_id", Kind::hex, 0, offsetof(ModuleLinkage, module_id)},
    {"module_init", Kind::function, 4, offsetof(ModuleLinkage, module_init)},
    {"module_deinit", Kind::function, 8, offsetof(ModuleLinkage, module_deinit)},
    {"reserved_a", Kind::number, 12, offsetof(ModuleLinkage, reserved_a)},
    {"reserved_b", Kind::number, 16, offsetof(ModuleLinkage, reserved_b)},
    {"module_version", Kind::hex, 20, offsetof(ModuleLinkage, module_version)},
    {"gauges", Kind::gauge, 24, offsetof(ModuleLinkage, gauges), linkage_gauge_slots + 1},
};

const FieldPlace import_fields[] = {
    {"panel_services_id", Kind::hex, 0, offsetof(ModuleImports, panel_services_id)},
    {"panel_services", Kind::pointer, 4, offsetof(ModuleImports, panel_services)},
    {"end_id", Kind::number, 8, offsetof(ModuleImports, end_id)},
    {"end_pointer", Kind::pointer, 12, offsetof(ModuleImports, end_pointer)},
};

// The 32-bit positions must allow for the arrays: reserved_a starts at 12 and holds 8 numbers of 4
// bytes, so width_mm follows at 12 + 32 = 44.
const FieldPlace header_fields[] = {
    {"version", Kind::number, 0, offsetof(GaugeHeader, version)},
    {"name", Kind::text, 4, offsetof(GaugeHeader, name)},
    {"root_element", Kind::root, 8, offsetof(GaugeHeader, root_element)},
    {"reserved_a", Kind::number, 12, offsetof(GaugeHeader, reserved_a), 8},
    {"width_mm", Kind::number, 44, offsetof(GaugeHeader, width_mm)},
    {"reserved_b", Kind::number, 48, offsetof(GaugeHeader, reserved_b), 8},
    {"mouse_map", Kind::rect, 80, offsetof(GaugeHeader, mouse_map)},
    {"gauge_callback", Kind::function, 84, offsetof(GaugeHeader, gauge_callback)},
    {"reserved_c", Kind::number, 88, offsetof(GaugeHeader, reserved_c), 8},
};

// Every element kind begins with these, at the start of its record.
const FieldPlace element_header_fields[] = {
    {"kind", Kind::element_kind, 0, offsetof(ElementHeader, kind)},
    {"gauge", Kind::gauge, 4, offsetof(ElementHeader, gauge)},
    {"next", Kind::element, 8, offsetof(ElementHeader, next)},
    {"failure_list", Kind::pointer, 12, offsetof(ElementHeader, failure_list)},
    {"image_flags", Kind::hex, 16, offsetof(ElementHeader, image_flags)},
    {"x", Kind::signed_number, 20, offsetof(ElementHeader, x)},
    {"y", Kind::signed_number, 24, offsetof(ElementHeader, y)},
};

// A kind's own fields start at 28 in the 32-bit layout, where the seven common fields of 4 bytes
// end.
const FieldPlace static_image_fields[] = {
    {"bitmap_id", Kind::hex, 28, offsetof(StaticImageElement, bitmap_id)},
};

// source takes 28 bytes in place, which puts callback at 40 + 28 = 68.
const FieldPlace icon_fields[] = {
    {"bitmap_id", Kind::hex, 28, offsetof(IconElement, bitmap_id)},
    {"picture_count", Kind::number, 32, offsetof(IconElement, picture_count)},
    {"host_field", Kind::number, 36, offsetof(IconElement, host_field)},
    {"source", Kind::module_var, 40, offsetof(IconElement, source)},
    {"callback", Kind::function, 68, offsetof(IconElement, callback)},
};

// The three sources take 3 * 28 = 84 bytes from 36 on, so foreground lies at 120.
const FieldPlace string_fields[] = {
    {"width", Kind::signed_number, 28, offsetof(StringElement, width)},
    {"height", Kind::signed_number, 32, offsetof(StringElement, height)},
    {"sources", Kind::module_var, 36, offsetof(StringElement, sources), 3},
    {"foreground", Kind::color, 120, offsetof(StringElement, foreground)},
    {"background", Kind::color, 124, offsetof(StringElement, background)},
    {"highlight", Kind::color, 128, offsetof(StringElement, highlight)},
    {"font_name", Kind::text, 132, offsetof(StringElement, font_name)},
    {"font_weight", Kind::number, 136, offsetof(StringElement, font_weight)},
    {"charset", Kind::number, 140, offsetof(StringElement, charset)},
    {"text_flags", Kind::hex, 144, offsetof(StringElement, text_flags)},
    {"text", Kind::pointer, 148, offsetof(StringElement, text)},
    {"callback", Kind::function, 152, offsetof(StringElement, callback)},
};

const FieldPlace rect_fields[] = {
    {"kind", Kind::rect_kind, 0, offsetof(MouseRect, kind)},
    {"box", Kind::signed_number, 4, offsetof(MouseRect, box), 4},
    {"cursor", Kind::signed_number, 20, offsetof(MouseRect, cursor)},
    {"help_id", Kind::number, 24, offsetof(MouseRect, help_id)},
    {"mouse_flags", Kind::hex, 28, offsetof(MouseRect, mouse_flags)},
    {"event_id", Kind::number, 32, offsetof(MouseRect, event_id)},
    {"extra", Kind::word, 36, offsetof(MouseRect, extra)},
    {"handler", Kind::function, 40, offsetof(MouseRect, handler)},
};

// The distance between mouse records in a DLL: handler, the last field, starts at 40 and takes 4
// bytes. It must change along with the table above.
constexpr std::size_t rect_bytes32 = 44;

// The element kinds, each with the fields that follow the common header.
struct ElementKindRow {
    std::uint32_t kind;
    const char* name;
    std::span<const FieldPlace> fields;
};

// A kind without a row here is still walked and printed, but only with the common header fields.
// Both the printed kind name and the choice of extra fields come from this table.
const ElementKindRow element_kinds[] = {
    {static_cast<std::uint32_t>(ElementKind::static_image), "static_image", static_image_fields},
    {static_cast<std::uint32_t>(ElementKind::icon), "icon", icon_fields},
    {static_cast<std::uint32_t>(ElementKind::string), "string", string_fields},
};

struct RectKindRow {
    std::uint32_t kind;
    const char* name;
};

const RectKindRow rect_kinds[] = {
    {static_cast<std::uint32_t>(MouseRectKind::end_of_list), "end_of_list"},
    {static_cast<std::uint32_t>(MouseRectKind::parent), "parent"},
    {static_cast<std::uint32_t>(MouseRectKind::child), "child"},
    {static_cast<std::uint32_t>(MouseRectKind::end_of_parent), "end_of_parent"},
};

// The field of a table by name, for the fields the walk itself follows.
const FieldPlace& field_named(std::span<const FieldPlace> fields, std::string_view name)
{
    // The returned reference stays valid because the tables are static; the span is only a view of
    // them.
    for (const FieldPlace& field : fields) {
        if (name == field.name)
            return field;
    }
    std::abort();  // a name missing from the tables above is a slip in this file
}

// A walk that does not end within this many records is a broken chain or map.
constexpr int longest_walk = 64;
// The terminator counts too: a text of 255 characters is read, one of 256 is refused.
constexpr std::size_t longest_text = 256;

// digits is the least number of digits, not a limit: hex(5, 2) gives 0x05 and hex(0x123, 2) gives
// 0x123. The longest result, 0x and 16 digits, fits the buffer with its terminator.
std::string hex(std::uint64_t value, int digits = 1)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Goes from the last byte down, so the highest byte is shifted furthest: the bytes 34 12 give
// 0x12, then 0x1234. The caller must make sure that at + size lies within bytes, which is not
// tested here, and that size is at most 8.
std::uint64_t little_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i)
        value = (value << 8) | bytes[at + i - 1];
    return value;
}

// Keeps the output printable ASCII on one line. A byte of 0xE9 becomes \xE9: hex gives "0xE9" and
// substr drops the "0x". Quotes and backslashes are escaped so that the text can be told from its
// delimiters.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x" + hex(c, 2).substr(2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Works in two passes, because a field may point to a record that comes later, as an element's
// next does: every label must exist before any field is printed. The maps are filled during run
// and not cleared, so a Walker serves for one run.
class Walker {
public:
    explicit Walker(const Image& image) : image_(image) {}

    std::optional<Dump> run(Address linkage, Address import_table, std::string& error);

private:
    std::size_t at(const FieldPlace& field) const { return image_.documented_layout() ? field.at32 : field.at_native; }
    std::size_t size_of(Kind kind) const;
    std::optional<std::uint64_t> read_number(Address address, std::size_t size);
    std::optional<Address> read_pointer(Address address) { return read_number(address, image_.pointer_bytes()); }
    std::optional<std::string> read_text(Address address);
    std::string label_of(const std::map<Address, std::string>& labels, Address address, const char* missing) const;
    bool find_records(Address linkage, std::string& error);
    bool add_fields(Record& record, Address base, std::span<const FieldPlace> fields, std::string& error);
    std::optional<std::string> value_text(Kind kind, Address address, Value& value);

    // Held by reference, so the image must outlive the walker.
    const Image& image_;
    // Every record the walk found, by address, with its label.
    std::map<Address, std::string> gauge_names_;
    // An address met again keeps the label it got first, since emplace does not replace an entry.
    std::map<Address, std::string> elements_;
    std::map<Address, std::string> rects_;
    // Keeps the records in the order of the walk, which the maps above lose by sorting on address.
    struct GaugeRecords {
        Address header;
        std::string name;
        std::vector<Address> elements;
        std::vector<Address> rects;
    };
    std::vector<GaugeRecords> gauges_;
};

// The result is both the number of bytes to read for one value and the step between array entries.
// Kinds that hold an address follow the image's pointer size; a new kind of that sort must be
// listed here or it would be read as 4 bytes.
std::size_t Walker::size_of(Kind kind) const
{
    switch (kind) {
    case Kind::word:
    case Kind::pointer:
    case Kind::text:
    case Kind::gauge:
    case Kind::element:
    case Kind::root:
    case Kind::rect:
    case Kind::function:
        return image_.pointer_bytes();
    case Kind::module_var:
        return module_var_bytes;
    default:
        return 4;
    }
}

std::optional<std::uint64_t> Walker::read_number(Address address, std::size_t size)
{
    const auto bytes = image_.read(address, size);
    if (!bytes)
        return std::nullopt;
    return little_endian(*bytes, 0, size);
}

// Reads one byte at a time, so a short text close to the end of the image is still found; a single
// read of the longest length would be refused there.
std::optional<std::string> Walker::read_text(Address address)
{
    std::string text;
    for (std::size_t i = 0; i < longest_text; ++i) {
        const auto byte = image_.read(address + i, 1);
        if (!byte)
            return std::nullopt;
        if ((*byte)[0] == 0)
            return text;
        text += static_cast<char>((*byte)[0]);
    }
    return std::nullopt;
}

// A null pointer prints as 0. missing is for an address that is set but belongs to no record the
// walk found.
std::string Walker::label_of(const std::map<Address, std::string>& labels, Address address, const char* missing) const
{
    if (address == 0)
        return "0";
    const auto found = labels.find(address);
    return found == labels.end() ? missing : found->second;
}

// The first pass: follows the gauge list, each gauge's element chain and its mouse map, and gives
// every record its label. It stops with an error where the next record cannot be reached.
bool Walker::find_records(Address linkage, std::string& error)
{
    const FieldPlace& slots = field_named(linkage_fields, "gauges");
    for (int slot = 0; slot < slots.count; ++slot) {
        // In the 32-bit layout the gauge list starts at 24, so slot 2 is read at 24 + 2 * 4 = 32.
        const auto header = read_pointer(linkage + at(slots) + slot * image_.pointer_bytes());
        if (!header) {
            error = "Linkage's gauge list lies outside the image";
            return false;
        }
        if (*header == 0)
            break;
        GaugeRecords gauge{*header, "", {}, {}};
        const auto name_at = read_pointer(*header + at(field_named(header_fields, "name")));
        const auto name = name_at ? read_text(*name_at) : std::nullopt;
        // An unreadable name does not end the walk; the gauge gets its place in the list instead,
        // #1 for the first.
        gauge.name = name ? *name : "#" + std::to_string(slot + 1);
        gauge_names_.emplace(*header, gauge.name);

        const auto root = read_pointer(*header + at(field_named(header_fields, "root_element")));
        // Two reads are needed: the header holds the address of a variable, and that variable
        // holds the address of the first element. A variable that holds 0 gives an empty chain.
        auto element = root ? read_pointer(*root) : std::nullopt;
        if (!element) {
            error = "gauge " + gauge.name + ": its root element variable lies outside the image";
            return false;
        }
        while (*element != 0) {
            // Tested before the element is added, so 64 elements pass and a 65th is an error. This
            // is also what ends a chain that loops back on itself.
            if (gauge.elements.size() == longest_walk) {
                error = "gauge " + gauge.name + ": the element chain does not end within " +
                        std::to_string(longest_walk) + " elements";
                return false;
            }
            gauge.elements.push_back(*element);
            // The size is taken after the push, so the first element is number 1. Mouse records
            // below take it before the push and start at 0. gauge_summaries looks records up by
            // these exact labels.
            elements_.emplace(*element, gauge.name + " element " + std::to_string(gauge.elements.size()));
            element = read_pointer(*element + at(field_named(element_header_fields, "next")));
            if (!element) {
                error = "gauge " + gauge.name + ": element " + std::to_string(gauge.elements.size()) +
                        " lies outside the image";
                return false;
            }
        }

        const auto map = read_pointer(*header + at(field_named(header_fields, "mouse_map")));
        if (!map) {
            error = "gauge " + gauge.name + ": its header lies outside the image";
            return false;
        }
        // A mouse map is an array, not a chain, so the step must be the full record size of the
        // layout in use.
        const std::size_t stride = image_.documented_layout() ? rect_bytes32 : sizeof(MouseRect);
        for (Address rect = *map;; rect += stride) {
            if (gauge.rects.size() == longest_walk) {
                error = "gauge " + gauge.name + ": the mouse map does not end within " + std::to_string(longest_walk) +
                        " records";
                return false;
            }
            // The kind is 4 bytes in both layouts, unlike the pointer fields, so the size is given
            // outright.
            const auto kind = read_number(rect + at(field_named(rect_fields, "kind")), 4);
            if (!kind) {
                error = "gauge " + gauge.name + ": the mouse map lies outside the image";
                return false;
            }
            rects_.emplace(rect, gauge.name + " mouse " + std::to_string(gauge.rects.size()));
            gauge.rects.push_back(rect);
            // The end record is already stored at this point, so it appears in the dump too. The
            // end of a parent does not stop the walk.
            if (*kind == static_cast<std::uint32_t>(MouseRectKind::end_of_list))
                break;
        }
        gauges_.push_back(std::move(gauge));
    }
    return true;
}

// Returns nothing only if the field itself cannot be read. A pointer to something that was not
// found still gives text, in parentheses, so one odd pointer does not stop the dump.
std::optional<std::string> Walker::value_text(Kind kind, Address address, Value& value)
{
    if (kind == Kind::module_var) {
        // Read as packed bytes rather than as a structure, since the 8-byte value starts at 12,
        // where a compiler would normally pad: 4 + 4 + 4 + 8 + 8 = 28.
        const auto bytes = image_.read(address, module_var_bytes);
        if (!bytes)
            return std::nullopt;
        return "token " + std::to_string(little_endian(*bytes, 0, 4)) + " host_word_a " +
               std::to_string(little_endian(*bytes, 4, 4)) + " host_word_b " +
               std::to_string(little_endian(*bytes, 8, 4)) + " value " + hex(little_endian(*bytes, 12, 8), 16) +
               " host_extra " + hex(little_endian(*bytes, 20, 8), 16);
    }
    const auto number = read_number(address, size_of(kind));
    if (!number)
        return std::nullopt;
    switch (kind) {
    case Kind::number:
    case Kind::word:
        return std::to_string(*number);
    case Kind::signed_number:
        // The number was read without a sign, so it is cut to 32 bits and then reinterpreted:
        // 0xFFFFFFFF prints as -1, not 4294967295.
        return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(*number)));
    case Kind::hex:
        return hex(*number);
    case Kind::color:
        return hex(*number, 6);
    case Kind::element_kind:
        for (const ElementKindRow& row : element_kinds) {
            if (row.kind == *number)
                return std::to_string(*number) + " " + row.name;
        }
        return std::to_string(*number) + " (no element kind)";
    case Kind::rect_kind:
        for (const RectKindRow& row : rect_kinds) {
            if (row.kind == *number)
                return std::to_string(*number) + " " + row.name;
        }
        return std::to_string(*number) + " (no mouse-map kind)";
    case Kind::pointer:
        // The address itself is not printed, since it depends on where the module is loaded.
        return *number == 0 ? "0" : "(an address)";
    case Kind::text: {
        if (*number == 0)
            return std::string("0");
        const auto text = read_text(*number);
        return text ? quoted(*text) : "(no text in the image)";
    }
    case Kind::gauge:
        return label_of(gauge_names_, *number, "(no gauge header)");
    case Kind::element:
        return label_of(elements_, *number, "(no element of a chain)");
    case Kind::root: {
        if (*number == 0)
            return std::string("0");
        // Follows the variable to its content, so the line names the first element of the chain
        // rather than the variable.
        const auto root = read_pointer(*number);
        return root ? "variable holding " + label_of(elements_, *root, "(no element of a chain)")
                    : "(no variable in the image)";
    }
    case Kind::rect:
        return label_of(rects_, *number, "(no mouse-map record)");
    case Kind::function:
        // The address goes into the value and the text stays empty; to_text prints a name in its
        // place. An address of 0 keeps the text "0", as there is nothing to name.
        value.function = *number;
        return *number == 0 ? "0" : "";
    default:
        return std::nullopt;
    }
}

// Appends one printed field per table row, with three shapes: a single value as it is, an array of
// module variables as separate fields name[0], name[1] and so on, and any other array as one field
// with its values joined by spaces. On failure the record is left partly filled, and run drops it.
bool Walker::add_fields(Record& record, Address base, std::span<const FieldPlace> fields, std::string& error)
{
    for (const FieldPlace& field : fields) {
        const std::size_t stride = size_of(field.kind);
        std::string joined;
        for (int i = 0; i < field.count; ++i) {
            Value value;
            const auto text = value_text(field.kind, base + at(field) + i * stride, value);
            if (!text) {
                error = record.label + ": field " + field.name + " lies outside the image";
                return false;
            }
            if (field.kind == Kind::module_var && field.count > 1) {
                value.text = *text;
                record.fields.push_back({std::string(field.name) + "[" + std::to_string(i) + "]", value});
            } else if (field.count > 1) {
                // A box of four numbers becomes one text such as "10 20 30 40", the form
                // gauge_summaries reads it back from.
                joined += (i == 0 ? "" : " ") + *text;
            } else {
                value.text = *text;
                record.fields.push_back({field.name, value});
            }
        }
        // A joined array carries no function address, so functions in an array would go unnamed.
        // The tables have none.
        if (field.count > 1 && field.kind != Kind::module_var)
            record.fields.push_back({field.name, Value{joined, 0}});
    }
    return true;
}

// The second pass. Records come out in a fixed order: Linkage, ImportTable, then each gauge's
// header followed by its elements and its mouse records. The bitmaps are left empty for the caller
// to fill in.
std::optional<Dump> Walker::run(Address linkage, Address import_table, std::string& error)
{
    // This must come first: value_text looks pointers up in the maps it fills.
    if (!find_records(linkage, error))
        return std::nullopt;
    Dump dump;
    Record record{"Linkage", {}};
    if (!add_fields(record, linkage, linkage_fields, error))
        return std::nullopt;
    dump.records.push_back(record);
    record = {"ImportTable", {}};
    if (!add_fields(record, import_table, import_fields, error))
        return std::nullopt;
    dump.records.push_back(record);
    for (const GaugeRecords& gauge : gauges_) {
        record = {"gauge " + gauge.name, {}};
        if (!add_fields(record, gauge.header, header_fields, error))
            return std::nullopt;
        dump.records.push_back(record);
        for (const Address element : gauge.elements) {
            record = {elements_.at(element), {}};
            if (!add_fields(record, element, element_header_fields, error))
                return std::nullopt;
            // Only the kind tells which fields follow the common header. If no row matches,
            // nothing past the header is read, as the length of the record is then unknown.
            const auto kind = read_number(element + at(field_named(element_header_fields, "kind")), 4);
            for (const ElementKindRow& row : element_kinds) {
                if (kind && row.kind == *kind && !add_fields(record, element, row.fields, error))
                    return std::nullopt;
            }
            dump.records.push_back(record);
        }
        for (const Address rect : gauge.rects) {
            record = {rects_.at(rect), {}};
            if (!add_fields(record, rect, rect_fields, error))
                return std::nullopt;
            dump.records.push_back(record);
        }
    }
    return dump;
}

// FNV-1a, 64 bits.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    // The starting value and the multiplier are the fixed ones of the 64-bit form. Each byte is
    // mixed in before the multiplication, which is what sets FNV-1a apart from FNV-1, and the
    // product wraps at 64 bits.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001B3ull;
    return hash;
}

// The size of a BITMAPINFOHEADER, which a stored bitmap starts with.
constexpr std::size_t dib_header_bytes = 40;

}  // namespace

std::optional<Dump> read_records(const Image& image, Address linkage, Address import_table, std::string& error)
{
    return Walker(image).run(linkage, import_table, error);
}

// Only the size, depth and a hash of each bitmap are kept, not its pixels. One bitmap that is too
// short fails the whole call.
std::optional<std::vector<Bitmap>> read_bitmaps(const std::string& module_file, const std::string& resource_dir,
                                                std::string& error)
{
    const auto stored = host::stored_bitmaps(module_file, resource_dir, error);
    if (!stored)
        return std::nullopt;
    std::vector<Bitmap> bitmaps;
    for (const auto& [id, dib] : *stored) {
        // little_endian does not test its range, so this must come before the reads below, which
        // reach up to byte 16.
        if (dib.size() < dib_header_bytes) {
            error = "bitmap " + hex(id) + " is shorter than its information header";
            return std::nullopt;
        }
        Bitmap bitmap;
        bitmap.id = id;
        bitmap.width = static_cast<std::int32_t>(little_endian(dib, 4, 4));
        // The height is signed because a DIB stored from the top row down has a negative one; it
        // is printed with its sign.
        bitmap.height = static_cast<std::int32_t>(little_endian(dib, 8, 4));
        bitmap.bits_per_pixel = static_cast<std::uint16_t>(little_endian(dib, 14, 2));
        bitmap.bytes = dib.size();
        // Covers all stored bytes, the header included, so two bitmaps with equal pixels but
        // different headers hash differently.
        bitmap.hash = fnv1a(dib);
        bitmaps.push_back(bitmap);
    }
    return bitmaps;
}

// The set drops repeats, so a function used by many records is looked up once. The result is in
// address order and leaves out 0.
std::vector<Address> functions_of(const Dump& dump)
{
    std::set<Address> found;
    for (const Record& record : dump.records) {
        for (const Field& field : record.fields) {
            if (field.value.function != 0)
                found.insert(field.value.function);
        }
    }
    return {found.begin(), found.end()};
}

// Matches the two builds by place: if the handler of "NAME mouse 1" is at one address here and at
// another in the named build, both are taken to be the same function. Names and addresses must
// pair one to one, or the call fails.
std::optional<FunctionNames> pair_names(const Dump& dump, const Dump& named, const FunctionNames& names,
                                        std::string& error)
{
    // Keyed by record label and field name, the only things the two builds have in common; their
    // addresses do not compare.
    std::map<std::pair<std::string, std::string>, Address> named_fields;
    for (const Record& record : named.records) {
        for (const Field& field : record.fields) {
            if (field.value.function != 0)
                named_fields[{record.label, field.name}] = field.value.function;
        }
    }
    FunctionNames paired;
    std::map<std::string, std::pair<Address, std::string>> first_use;  // a name's function and where it was met
    for (const Record& record : dump.records) {
        for (const Field& field : record.fields) {
            if (field.value.function == 0)
                continue;
            const std::string where = record.label + " " + field.name;
            const auto other = named_fields.find({record.label, field.name});
            const auto name = other == named_fields.end() ? names.end() : names.find(other->second);
            // A field that has no counterpart, or whose counterpart has no name, is passed over
            // without an error. Its function prints as "(unnamed)" unless another field names it.
            if (name == names.end())
                continue;
            const auto known = paired.find(field.value.function);
            // One address here with two names there, as when a linker merges functions with
            // identical code. The printed name would depend on which field came first.
            if (known != paired.end() && known->second != name->second) {
                error = where + ": one function here stands for " + known->second + " and " + name->second +
                        " in the other build";
                return std::nullopt;
            }
            const auto met = first_use.find(name->second);
            // The opposite case: one name there, but two addresses here, so printing the same name
            // for both would hide that they differ.
            if (met != first_use.end() && met->second.first != field.value.function) {
                error = where + ": " + name->second + " is one function in the other build but two here (see " +
                        met->second.second + ")";
                return std::nullopt;
            }
            paired[field.value.function] = name->second;
            // emplace keeps the first place a name was met, for use in the message above.
            first_use.emplace(name->second, std::make_pair(field.value.function, where));
        }
    }
    return paired;
}

// Prints no raw addresses, so dumps of two builds can be compared line by line.
std::string to_text(const Dump& dump, const FunctionNames& names)
{
    std::string text = "# Every record a host reads from the module, field by field, then its bitmaps.\n"
                       "# Written by vindrel-records; functions by name, pointers by what they point to.\n";
    for (const Record& record : dump.records) {
        text += "\n" + record.label + "\n";
        for (const Field& field : record.fields) {
            std::string shown = field.value.text;
            // For a function the field's own text is empty, so either its name or "(unnamed)" has
            // to take its place.
            if (field.value.function != 0) {
                const auto name = names.find(field.value.function);
                shown = name == names.end() ? "(unnamed)" : name->second;
            }
            text += "    " + field.name + " " + shown + "\n";
        }
    }
    text += "\nbitmaps\n";
    for (const Bitmap& bitmap : dump.bitmaps) {
        text += "    " + hex(bitmap.id) + " " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height) +
                " " + std::to_string(bitmap.bits_per_pixel) + " bits, " + std::to_string(bitmap.bytes) +
                " bytes, fnv1a " + hex(bitmap.hash, 16) + "\n";
    }
    return text;
}

// Cuts a symbol down to the name shown in the dump. "void vindrel::send<256u>(int)" loses its
// parameters, then its return type, then the namespace, giving "send<256u>", and finally becomes
// "send<0x100>". names compares these short forms when symbols share an address.
std::string short_name(const std::string& mangled)
{
    int status = 0;
    // The demangler allocates the result, so it is freed once copied. A symbol that is not a
    // mangled C++ name gives a nonzero status and is used as it stands.
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);

    // The parameter list: the last top-level parenthesis group.
    if (!name.empty() && name.back() == ')') {
        // Counts from the end, so the group is closed only at its matching parenthesis: "f(void
        // (*)(int))" goes 1, 2, 1, 2, 1, 0 and is cut right after f, not at the inner "(int)".
        int depth = 0;
        for (std::size_t i = name.size(); i > 0; --i) {
            const char c = name[i - 1];
            depth += c == ')' ? 1 : c == '(' ? -1 : 0;
            if (depth == 0) {
                name.erase(i - 1);
                break;
            }
        }
    }
    // The return type of a template function: everything before the first
    // space outside brackets ("(anonymous namespace)" keeps its space).
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        depth += c == '<' || c == '(' ? 1 : c == '>' || c == ')' ? -1 : 0;
        if (c == ' ' && depth == 0) {
            name.erase(0, i + 1);
            break;
        }
    }
    // Each prefix is removed wherever it occurs, so names inside template arguments are shortened
    // as well.
    for (const char* prefix : {"(anonymous namespace)::", "vindrel::"}) {
        for (std::size_t at; (at = name.find(prefix)) != std::string::npos;)
            name.erase(at, std::strlen(prefix));
    }
    // Unsigned template arguments are events: hexadecimal, as every table writes them.
    static const std::regex unsigned_argument(R"(\b(\d+)u\b)");
    std::string out;
    // Marks the end of the part already copied. name must not change during the loop, since this
    // iterator and the matches point into it.
    auto last = name.cbegin();
    for (std::sregex_iterator it(name.begin(), name.end(), unsigned_argument), end; it != end; ++it) {
        out.append(last, name.cbegin() + it->position());
        out += hex(std::stoull((*it)[1].str()));
        last = name.cbegin() + it->position() + it->length();
    }
    // Copies what follows the last match, or the whole name if there was none.
    out.append(last, name.cend());
    return out;
}

}  // namespace vindrel::records
