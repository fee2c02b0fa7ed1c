// The records and calls shared by the module and any panel host that loads it.
// Every record here is plain static data of the module; the host reads them and
// writes only the fields marked "host". docs/host-contract.md describes them in full.
// The module defines each one writable and constinit: a host that writes into
// a record it is handed finds ordinary data, and the compiler proves that no
// record needs start-up code, of which the module has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Calling convention of every call across the module boundary: the Windows
// standard convention on 32-bit Windows, the platform default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define VINDREL_CALL __stdcall
#else
#define VINDREL_CALL
#endif

namespace vindrel {

struct GaugeHeader;
struct ModuleVar;
struct IconElement;
struct StringElement;

// ---------------------------------------------------------------------------
// Host services: the table whose address the host stores in ImportTable.

using TriggerKeyEventFn = std::uint32_t(VINDREL_CALL*)(std::uint32_t event_id, std::uint32_t value);
using LookupVarFn = void(VINDREL_CALL*)(ModuleVar* var);

struct PanelServices {
    TriggerKeyEventFn trigger_key_event;  // result ignored by the module
    LookupVarFn lookup_var;               // writes the token's current value into var
};

inline constexpr std::uint32_t import_panel_services_id = 0x0F;

struct ModuleImports {
    std::uint32_t panel_services_id;      // 0x0F
    const PanelServices* panel_services;  // host: stored after loading
    std::uint32_t end_id;                 // 0
    const void* end_pointer;              // 0
};

// ---------------------------------------------------------------------------
// Module-variable record: one token and its current value.

struct ModuleVar {
    std::uint32_t token;
    std::uint32_t host_word_a;    // host
    std::uint32_t host_word_b;    // host
    unsigned char value[8];       // host: a 64-bit float, or a 32-bit word in bytes 0-3
    unsigned char host_extra[8];  // host
};

// The value is a byte array so the record keeps its 28-byte packing on every
// target; these read it without aliasing tricks.
inline double var_f64(const ModuleVar& var)
{
    double v;
    std::memcpy(&v, var.value, sizeof v);
    return v;
}

inline std::uint32_t var_u32(const ModuleVar& var)
{
    std::uint32_t v;
    std::memcpy(&v, var.value, sizeof v);
    return v;
}

inline std::int32_t var_s32(const ModuleVar& var)
{
    std::int32_t v;
    std::memcpy(&v, var.value, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------
// Callbacks the host calls.

inline constexpr std::int32_t service_pre_update = 6;
inline constexpr std::int32_t service_pre_draw = 10;

struct MousePoint {
    std::int32_t x;
    std::int32_t y;
};

using GaugeCallback = void(VINDREL_CALL*)(const GaugeHeader* gauge, std::int32_t service, std::uintptr_t extra);
using IconCallback = double(VINDREL_CALL*)(IconElement* element);
using StringCallback = double(VINDREL_CALL*)(StringElement* element);
using MouseHandler = std::int32_t(VINDREL_CALL*)(const MousePoint* point, std::uint32_t mouse_flags);
using ModuleEntry = void(VINDREL_CALL*)();

// ---------------------------------------------------------------------------
// Linkage and gauge headers.

inline constexpr std::uint32_t linkage_module_id = 0x13;
inline constexpr std::uint32_t linkage_module_version = 0x800;
inline constexpr std::size_t linkage_gauge_slots = 8;

struct ModuleLinkage {
    std::uint32_t module_id;  // 0x13
    ModuleEntry module_init;
    ModuleEntry module_deinit;
    std::uint32_t reserved_a;                            // 0
    std::uint32_t reserved_b;                            // 0
    std::uint32_t module_version;                        // 0x800
    const GaugeHeader* gauges[linkage_gauge_slots + 1];  // ends at the first null
};

struct ElementHeader;

inline constexpr std::uint32_t gauge_header_version = 800;
inline constexpr std::uint32_t gauge_width_mm = 100;

struct GaugeHeader {
    std::uint32_t version;  // 800
    const char* name;
    ElementHeader* const* root_element;  // a variable holding the root element's address
    std::uint32_t reserved_a[8];         // 0
    std::uint32_t width_mm;              // 100
    std::uint32_t reserved_b[8];         // 0
    const struct MouseRect* mouse_map;   // first record of the mouse map
    GaugeCallback gauge_callback;
    std::uint32_t reserved_c[8];  // 0
};

// ---------------------------------------------------------------------------
// Elements. Each starts with ElementHeader; `kind` tells the host which record it is.

enum class ElementKind : std::uint32_t {
    static_image = 1,
    icon = 2,
    string = 3,
};

inline constexpr std::uint32_t element_image_flags = 0x83;  // pure black is transparent
inline constexpr std::uint32_t icon_picture_count = 2;
inline constexpr std::uint32_t icon_host_field = 3;

struct ElementHeader {
    ElementKind kind;
    const GaugeHeader* gauge;
    ElementHeader* next;        // successor in the chain, or null
    const void* failure_list;   // always empty: null
    std::uint32_t image_flags;  // 0x83
    std::int32_t x;             // position in panel pixels
    std::int32_t y;
};

struct StaticImageElement {
    ElementHeader header;
    std::uint32_t bitmap_id;
};

struct IconElement {
    ElementHeader header;
    std::uint32_t bitmap_id;      // picture 0; picture 1 is bitmap_id + 1
    std::uint32_t picture_count;  // 2
    std::uint32_t host_field;     // 3
    ModuleVar source;             // token 0 when the icon has none; host refreshes
    IconCallback callback;
};

// Capacity of every text buffer the host gives a string element, terminator included.
inline constexpr std::size_t string_text_capacity = 32;

inline constexpr std::uint32_t string_font_weight = 200;
inline constexpr std::uint32_t string_charset = 1;
inline constexpr std::uint32_t string_text_flags = 0x4240;
inline constexpr const char* string_font_name = "Quartz";

// A COLORREF: 0x00BBGGRR.
using ColorRef = std::uint32_t;

struct StringElement {
    ElementHeader header;
    std::int32_t width;  // text box
    std::int32_t height;
    ModuleVar sources[3];  // only sources[0] is used; host refreshes
    ColorRef foreground;
    ColorRef background;        // 0
    ColorRef highlight;         // 0
    const char* font_name;      // "Quartz"
    std::uint32_t font_weight;  // 200
    std::uint32_t charset;      // 1
    std::uint32_t text_flags;   // 0x4240
    char* text;                 // host: a buffer of string_text_capacity bytes
    StringCallback callback;
};

// ---------------------------------------------------------------------------
// Mouse map: one parent, its children, end of parent, end of list.

enum class MouseRectKind : std::uint32_t {
    end_of_list = 0,
    parent = 1,
    child = 2,
    end_of_parent = 3,
};

inline constexpr std::int32_t cursor_none = -1;
inline constexpr std::int32_t cursor_up_arrow = 1;
inline constexpr std::int32_t cursor_down_arrow = 2;
inline constexpr std::int32_t cursor_hand = 5;

inline constexpr std::uint32_t mouse_left_single = 0x20000000;
inline constexpr std::uint32_t mouse_repeat_while_held = 0x00200000;
inline constexpr std::uint32_t mouse_left_repeat = mouse_left_single | mouse_repeat_while_held;

struct MouseBox {
    std::int32_t x, y, w, h;
};

struct MouseRect {
    MouseRectKind kind;
    MouseBox box;
    std::int32_t cursor;
    std::uint32_t help_id;  // 0
    std::uint32_t mouse_flags;
    std::uint32_t event_id;  // 0
    std::uintptr_t extra;    // 0
    MouseHandler handler;    // children only
};

// ---------------------------------------------------------------------------
// Byte positions the host relies on, checked where addresses are 32-bit.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ModuleImports) == 16 && offsetof(ModuleImports, panel_services) == 4);
static_assert(offsetof(ModuleLinkage, module_init) == 4 && offsetof(ModuleLinkage, module_deinit) == 8);
static_assert(offsetof(ModuleLinkage, module_version) == 20 && offsetof(ModuleLinkage, gauges) == 24);
static_assert(sizeof(ModuleLinkage) == 60);  // eight headers at 24 to 52, the end word at 56
static_assert(offsetof(GaugeHeader, name) == 4 && offsetof(GaugeHeader, root_element) == 8);
static_assert(offsetof(GaugeHeader, reserved_a) == 12 && offsetof(GaugeHeader, width_mm) == 44);
static_assert(offsetof(GaugeHeader, reserved_b) == 48 && offsetof(GaugeHeader, mouse_map) == 80);
static_assert(offsetof(GaugeHeader, gauge_callback) == 84 && offsetof(GaugeHeader, reserved_c) == 88);
// Element and mouse-map positions, as docs/host-contract.md gives them.
static_assert(sizeof(ElementHeader) == 28 && offsetof(ElementHeader, x) == 20);
static_assert(sizeof(StaticImageElement) == 32);
static_assert(offsetof(IconElement, source) == 40 && offsetof(IconElement, callback) == 68 &&
              sizeof(IconElement) == 72);
static_assert(offsetof(StringElement, sources) == 36 && offsetof(StringElement, foreground) == 120);
static_assert(offsetof(StringElement, text) == 148 && sizeof(StringElement) == 156);
static_assert(offsetof(MouseRect, cursor) == 20 && offsetof(MouseRect, handler) == 40 && sizeof(MouseRect) == 44);
static_assert(sizeof(GaugeHeader) == 120);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// The Linux build on x86-64: every address and pointer-sized word takes 8
// bytes at a multiple of 8, and a record rounds up to a multiple of its
// widest field. docs/host-contract.md gives these positions.
static_assert(sizeof(ModuleImports) == 32 && offsetof(ModuleImports, panel_services) == 8);
static_assert(offsetof(ModuleImports, end_id) == 16 && offsetof(ModuleImports, end_pointer) == 24);
static_assert(sizeof(PanelServices) == 16 && offsetof(PanelServices, lookup_var) == 8);
static_assert(offsetof(ModuleLinkage, module_init) == 8 && offsetof(ModuleLinkage, module_deinit) == 16);
static_assert(offsetof(ModuleLinkage, reserved_a) == 24 && offsetof(ModuleLinkage, module_version) == 32);
static_assert(offsetof(ModuleLinkage, gauges) == 40 && sizeof(ModuleLinkage) == 112);
static_assert(offsetof(GaugeHeader, name) == 8 && offsetof(GaugeHeader, root_element) == 16);
static_assert(offsetof(GaugeHeader, reserved_a) == 24 && offsetof(GaugeHeader, width_mm) == 56);
static_assert(offsetof(GaugeHeader, reserved_b) == 60 && offsetof(GaugeHeader, mouse_map) == 96);
static_assert(offsetof(GaugeHeader, gauge_callback) == 104 && offsetof(GaugeHeader, reserved_c) == 112);
static_assert(sizeof(GaugeHeader) == 144);
static_assert(offsetof(ElementHeader, gauge) == 8 && offsetof(ElementHeader, next) == 16);
static_assert(offsetof(ElementHeader, failure_list) == 24 && offsetof(ElementHeader, image_flags) == 32);
static_assert(offsetof(ElementHeader, x) == 36 && offsetof(ElementHeader, y) == 40 && sizeof(ElementHeader) == 48);
static_assert(offsetof(StaticImageElement, bitmap_id) == 48 && sizeof(StaticImageElement) == 56);
static_assert(offsetof(IconElement, bitmap_id) == 48 && offsetof(IconElement, picture_count) == 52);
static_assert(offsetof(IconElement, host_field) == 56 && offsetof(IconElement, source) == 60);
static_assert(offsetof(IconElement, callback) == 88 && sizeof(IconElement) == 96);
static_assert(offsetof(StringElement, width) == 48 && offsetof(StringElement, sources) == 56);
static_assert(offsetof(StringElement, foreground) == 140 && offsetof(StringElement, font_name) == 152);
static_assert(offsetof(StringElement, font_weight) == 160 && offsetof(StringElement, text_flags) == 168);
static_assert(offsetof(StringElement, text) == 176 && offsetof(StringElement, callback) == 184);
static_assert(sizeof(StringElement) == 192);
static_assert(offsetof(MouseRect, box) == 4 && offsetof(MouseRect, cursor) == 20);
static_assert(offsetof(MouseRect, mouse_flags) == 28 && offsetof(MouseRect, event_id) == 32);
static_assert(offsetof(MouseRect, extra) == 40 && offsetof(MouseRect, handler) == 48 && sizeof(MouseRect) == 56);
#endif
// The same on every target: 32-bit words only, and the value's bytes need no
// alignment, so it sits at byte 12 and the record packs to 28 bytes.
static_assert(sizeof(ModuleVar) == 28 && offsetof(ModuleVar, value) == 12 && alignof(ModuleVar) == 4);
static_assert(sizeof(MousePoint) == 8 && offsetof(MousePoint, y) == 4);

}  // namespace vindrel
