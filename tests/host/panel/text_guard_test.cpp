// The host's check on string callbacks: a text must end within the buffer's
// capacity and nothing may be written past it. A small module of its own,
// one gauge of one string a row, shows each breach counted where it happens,
// and a text that breaks both rules counted once, as written past the buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "common/elements.h"
#include "host/panel/panel.h"

namespace vindrel::test {
namespace {

double VINDREL_CALL fitting_text(StringElement* element)
{
    std::memset(element->text, 'x', string_text_capacity - 1);
    element->text[string_text_capacity - 1] = '\0';
    return 0;
}

double VINDREL_CALL unterminated_text(StringElement* element)
{
    std::memset(element->text, 'x', string_text_capacity);
    return 0;
}

double VINDREL_CALL overlong_text(StringElement* element)
{
    std::memset(element->text, 'x', string_text_capacity + 3);
    element->text[string_text_capacity + 3] = '\0';
    return 0;
}

// A short text, and then one byte far past the buffer, in the last guard byte.
double VINDREL_CALL stray_write_text(StringElement* element)
{
    element->text[0] = '\0';
    element->text[string_text_capacity + host::text_guard_bytes - 1] = 'x';
    return 0;
}

void VINDREL_CALL no_gauge_work(const GaugeHeader*, std::int32_t, std::uintptr_t) {}

struct GuardRow {
    const char* name;
    StringCallback callback;
    int unterminated, past_capacity;
};

const GuardRow guard_rows[] = {
    {"31 characters and the terminator fit", fitting_text, 0, 0},
    {"32 characters leave no terminator", unterminated_text, 1, 0},
    {"35 characters and the terminator run past the capacity", overlong_text, 0, 1},
    {"a terminated text and a byte written past the capacity", stray_write_text, 0, 1},
};

TEST(TextGuard, CountsEachStringCallbackThatBreaksTheBuffer)
{
    for (const GuardRow& row : guard_rows) {
        SCOPED_TRACE(row.name);
        static ElementHeader* root;
        static const MouseRect map[] = {mouse_parent, mouse_end_of_parent, mouse_end_of_list};
        static const GaugeHeader header = gauge_header("Guard", root, map, no_gauge_work);
        StringElement element = string_element(header, {0, 0, 10, 10}, 0, 0, row.callback, end_of_chain);
        root = &element.header;
        const ModuleLinkage linkage = {linkage_module_id,      nullptr,           nullptr, 0, 0,
                                       linkage_module_version, {&header, nullptr}};
        ModuleImports imports = {import_panel_services_id, nullptr, 0, nullptr};
        host::Panel panel(host::LoadedModule::linked(linkage, imports));
        panel.cycle();
        panel.cycle();
        EXPECT_EQ(panel.breaches().of(host::BreachKind::text_unterminated), 2 * row.unterminated);
        EXPECT_EQ(panel.breaches().of(host::BreachKind::text_past_buffer), 2 * row.past_capacity);
        EXPECT_EQ(panel.breaches().total(), 2 * (row.unterminated + row.past_capacity));
        // The host still shows a terminated text.
        EXPECT_LT(std::strlen(panel.gauges().at(0).elements.at(0).text.get()), string_text_capacity);
    }
}

}  // namespace
}  // namespace vindrel::test
