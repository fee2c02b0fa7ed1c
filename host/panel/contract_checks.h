// What the host holds the module to, as tables: the places the module runs
// from (each kind of call the host makes into it), which host service it may
// call back from each, and every kind of breach with its message. The panel
// counts by these rows and every report is built from them;
// docs/host-contract.md gives the same tables and a test holds the two together.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>

namespace vindrel::host {

// Where the module is running when it calls a service: inside one of the
// host's calls into it, or inside none (a thread of the module's own, or a
// test calling a handler directly).
enum class ModulePlace {
    module_init,
    pre_update,
    pre_draw,
    element_callback,
    mouse_handler,
    module_deinit,
    no_call,
};

struct PlaceRow {
    ModulePlace place;
    const char* name;    // a column of the table of services
    const char* phrase;  // how a breach's message says where
};

// In the order of the enumeration, which indexes them.
inline constexpr PlaceRow module_places[] = {
    {ModulePlace::module_init, "module init", "in module init"},
    {ModulePlace::pre_update, "pre-update", "in pre-update"},
    {ModulePlace::pre_draw, "pre-draw", "in pre-draw"},
    {ModulePlace::element_callback, "element callback", "in an element callback"},
    {ModulePlace::mouse_handler, "mouse handler", "in a mouse handler"},
    {ModulePlace::module_deinit, "module deinit", "in module deinit"},
    {ModulePlace::no_call, "no call", "outside any call of the host"},
};
inline constexpr std::size_t place_count = std::size(module_places);

enum class HostService {
    trigger_key_event,
    lookup_var,
    play_sound,
};

inline constexpr bool call_allowed = true;
inline constexpr bool call_refused = false;

struct ServiceRule {
    HostService service;
    const char* name;
    bool allowed_in[place_count];  // in the order of module_places
};

// The module reads the simulator once a cycle, in pre-update, and acts on it
// only when clicked: a lookup anywhere else, or an event or a sound from
// anywhere but a mouse handler, means it has changed how it meets the
// simulator. The host still serves every call; it reports the refused ones.
// In the order of the enumeration, which indexes them.
// A table of columns, one a place, wider than the usual line.
// clang-format off
inline constexpr ServiceRule service_rules[] = {
    //                                                   init          pre-update    pre-draw      element       mouse         deinit        no call
    {HostService::trigger_key_event, "trigger_key_event", {call_refused, call_refused, call_refused, call_refused, call_allowed, call_refused, call_refused}},
    {HostService::lookup_var,        "lookup_var",        {call_refused, call_allowed, call_refused, call_refused, call_refused, call_refused, call_refused}},
    {HostService::play_sound,        "PlaySoundA",        {call_refused, call_refused, call_refused, call_refused, call_allowed, call_refused, call_refused}},
};
// clang-format on
inline constexpr std::size_t service_count = std::size(service_rules);

constexpr bool rows_in_enum_order()
{
    for (std::size_t i = 0; i < place_count; ++i) {
        if (static_cast<std::size_t>(module_places[i].place) != i)
            return false;
    }
    for (std::size_t i = 0; i < service_count; ++i) {
        if (static_cast<std::size_t>(service_rules[i].service) != i)
            return false;
    }
    return true;
}
static_assert(rows_in_enum_order(), "module_places and service_rules are indexed by their enumerations");

constexpr bool service_allowed(HostService service, ModulePlace place)
{
    return service_rules[static_cast<std::size_t>(service)].allowed_in[static_cast<std::size_t>(place)];
}

enum class BreachKind {
    service_out_of_place,
    lookup_without_record,
    text_past_buffer,
    text_unterminated,
    string_result_not_zero,
    handler_result_not_zero,
};

// Every kind of breach: its name in summaries, its message in reports, and
// when the host counts it. A service's message names the service and the
// place: "lookup_var was called in a mouse handler".
struct BreachRow {
    BreachKind kind;
    const char* name;
    const char* message;
    const char* when;
};

// In the order of the enumeration, which indexes them.
inline constexpr BreachRow breach_rows[] = {
    {BreachKind::service_out_of_place, "service_out_of_place", "SERVICE was called PLACE",
     "a service is called where the table of services refuses it; one count per service and place"},
    {BreachKind::lookup_without_record, "lookup_without_record", "lookup_var was called without a record",
     "`lookup_var` is given the address 0; the host writes nothing"},
    {BreachKind::text_past_buffer, "text_past_buffer", "a string callback wrote past its text buffer",
     "a string callback changes any of the 32 bytes the host keeps past the buffer, whether or not its text ends "
     "within the buffer"},
    {BreachKind::text_unterminated, "text_unterminated", "a string callback left its text without a terminator",
     "a string callback writes nothing past the buffer but leaves no 0 byte in its 32 bytes"},
    {BreachKind::string_result_not_zero, "string_result_not_zero", "a string callback returned other than 0",
     "a string callback's result is not equal to 0 as a double compares: 1, 5e-324, NaN, an infinity (-0 equals 0)"},
    {BreachKind::handler_result_not_zero, "handler_result_not_zero", "a mouse handler returned other than 0",
     "a mouse handler returns any 32-bit value but 0"},
};
inline constexpr std::size_t breach_kind_count = std::size(breach_rows);

// One count for each service in each place, then one for each other kind.
inline constexpr std::size_t service_slots = service_count * place_count;
inline constexpr std::size_t breach_slots = service_slots + breach_kind_count - 1;

// What a count stands for: a service and a place, or another kind.
struct BreachSite {
    BreachKind kind;
    HostService service;  // for service_out_of_place only
    ModulePlace place;    // likewise
};
BreachSite breach_site(std::size_t slot);
// The report's text for a count: "lookup_var was called in a mouse handler".
std::string breach_message(std::size_t slot);

// How often the module broke its contract, kind by kind.
struct ContractBreaches {
    std::array<int, breach_slots> counts{};

    void count_service(HostService service, ModulePlace place);
    void count(BreachKind kind);  // any kind but service_out_of_place
    // A kind's count; service_out_of_place sums every service and place.
    int of(BreachKind kind) const;
    int of(HostService service, ModulePlace place) const;
    int total() const;
    void add(const ContractBreaches& more);
};

}  // namespace vindrel::host
