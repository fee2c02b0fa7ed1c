/*
 * Breach counts live in one flat array: a run of places for each service comes first, then one
 * slot for each other kind. Counting turns a service and place, or a kind, into a slot; reporting
 * goes back from the slot to its site and fills in that kind's message. The two directions must
 * stay inverse, or a count would be reported under another breach's text.
 */
#include "host/panel/contract_checks.h"

namespace vindrel::host {

namespace {

std::size_t service_slot(HostService service, ModulePlace place)
{
    // Row by service, column by place: lookup_var (1) in a mouse handler (4) gets slot 1 * 7 + 4 =
    // 11.
    return static_cast<std::size_t>(service) * place_count + static_cast<std::size_t>(place);
}

// The other kinds follow the services' slots, in the order of breach_rows
// after its first row.
std::size_t kind_slot(BreachKind kind)
{
    // Taking off 1 skips service_out_of_place: lookup_without_record gets slot 21 and
    // handler_result_not_zero 25, the last. Passing service_out_of_place itself would give 20,
    // which belongs to a service.
    return service_slots + static_cast<std::size_t>(kind) - 1;
}

void replace(std::string& text, const std::string& mark, const std::string& by)
{
    const auto at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), by);
}

}  // namespace

static_assert(static_cast<std::size_t>(BreachKind::service_out_of_place) == 0,
              "the services' counts come first, then one for each other kind");

BreachSite breach_site(std::size_t slot)
{
    if (slot < service_slots)
        return {BreachKind::service_out_of_place, static_cast<HostService>(slot / place_count),
                static_cast<ModulePlace>(slot % place_count)};
    // The service and place are only fillers here; the kind says not to read them.
    return {static_cast<BreachKind>(slot - service_slots + 1), HostService{}, ModulePlace{}};
}

std::string breach_message(std::size_t slot)
{
    const BreachSite site = breach_site(slot);
    std::string message = breach_rows[static_cast<std::size_t>(site.kind)].message;
    if (site.kind == BreachKind::service_out_of_place) {
        replace(message, "SERVICE", service_rules[static_cast<std::size_t>(site.service)].name);
        replace(message, "PLACE", module_places[static_cast<std::size_t>(site.place)].phrase);
    }
    return message;
}

void ContractBreaches::count_service(HostService service, ModulePlace place)
{
    ++counts[service_slot(service, place)];
}

void ContractBreaches::count(BreachKind kind)
{
    ++counts[kind_slot(kind)];
}

int ContractBreaches::of(BreachKind kind) const
{
    if (kind != BreachKind::service_out_of_place)
        return counts[kind_slot(kind)];
    int sum = 0;
    for (std::size_t slot = 0; slot < service_slots; ++slot)
        sum += counts[slot];
    return sum;
}

int ContractBreaches::of(HostService service, ModulePlace place) const
{
    return counts[service_slot(service, place)];
}

int ContractBreaches::total() const
{
    int sum = 0;
    for (const int count : counts)
        sum += count;
    return sum;
}

void ContractBreaches::add(const ContractBreaches& more)
{
    for (std::size_t slot = 0; slot < breach_slots; ++slot)
        counts[slot] += more.counts[slot];
}

}  // namespace vindrel::host
