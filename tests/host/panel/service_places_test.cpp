// Which host service the module may call from where. A small module of the
// test's own calls one service from one place a case, for every service and
// every place the host calls the module from (and from no call at all): the
// host must serve the call wherever it comes from, trace what it sent or
// played, and count it under that service and place exactly when the table
// of services refuses it.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "common/elements.h"
#include "host/panel/panel.h"
#include "host/run/scenario.h"
#include "host/run/trace_json.h"
#include "module/platform.h"
#include "tests/support/case_name.h"

namespace vindrel::test {
namespace {

constexpr std::uint32_t stray_event = 0x11223;
constexpr const char* stray_sound = "sound\\stray.wav";
constexpr std::uint32_t stray_token = 4242;
constexpr double stray_value = 6.25;

// The case being run: the service the module calls, and from where.
host::HostService calling = host::HostService::lookup_var;
host::ModulePlace calling_from = host::ModulePlace::no_call;
ModuleImports stray_imports = {import_panel_services_id, nullptr, 0, nullptr};
ModuleVar stray_var = token_var(stray_token);

void call_service_if(host::ModulePlace place)
{
    if (place != calling_from)
        return;
    switch (calling) {
    case host::HostService::trigger_key_event:
        stray_imports.panel_services->trigger_key_event(stray_event, 0);
        break;
    case host::HostService::lookup_var:
        stray_imports.panel_services->lookup_var(&stray_var);
        break;
    case host::HostService::play_sound:
        PlaySoundA(stray_sound, nullptr, sound_filename_async);
        break;
    }
}

void VINDREL_CALL stray_init()
{
    call_service_if(host::ModulePlace::module_init);
}

void VINDREL_CALL stray_deinit()
{
    call_service_if(host::ModulePlace::module_deinit);
}

void VINDREL_CALL stray_gauge(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update)
        call_service_if(host::ModulePlace::pre_update);
    else if (service == service_pre_draw)
        call_service_if(host::ModulePlace::pre_draw);
}

double VINDREL_CALL stray_icon(IconElement*)
{
    call_service_if(host::ModulePlace::element_callback);
    return 0;
}

std::int32_t VINDREL_CALL stray_handler(const MousePoint*, std::uint32_t)
{
    call_service_if(host::ModulePlace::mouse_handler);
    return 0;
}

extern const GaugeHeader stray_header;
IconElement stray_icon_element = icon(stray_header, 1, 0, 0, no_token, stray_icon, end_of_chain);
ElementHeader* const stray_root = &stray_icon_element.header;
const MouseRect stray_rects[] = {
    mouse_parent,
    mouse_child({0, 0, 10, 10}, cursor_hand, mouse_left_single, stray_handler),
    mouse_end_of_parent,
    mouse_end_of_list,
};
const GaugeHeader stray_header = gauge_header("Stray", stray_root, stray_rects, stray_gauge);
const ModuleLinkage stray_linkage = {linkage_module_id,       stray_init, stray_deinit, 0, 0, linkage_module_version,
                                     {&stray_header, nullptr}};

struct PlaceCase {
    std::string name;
    host::HostService service;
    host::ModulePlace place;
};

std::vector<PlaceCase> every_service_in_every_place()
{
    std::vector<PlaceCase> cases;
    for (const host::ServiceRule& rule : host::service_rules) {
        for (const host::PlaceRow& place : host::module_places)
            cases.push_back({std::string(rule.name) + " " + place.name, rule.service, place.place});
    }
    return cases;
}

class ServicePlaces : public ::testing::TestWithParam<PlaceCase> {};

// The module's whole life, each place once: load (init), update, draw (pre-draw
// and the icon), a click, a call from outside any, and the unload (deinit).
TEST_P(ServicePlaces, EachCallIsServedTracedAndCountedWhereRefused)
{
    const PlaceCase& c = GetParam();
    calling = c.service;
    calling_from = c.place;
    stray_var = token_var(stray_token);
    const double unserved = -1;
    std::memcpy(stray_var.value, &unserved, sizeof unserved);
    host::Panel panel(host::LoadedModule::linked(stray_linkage, stray_imports));
    panel.tokens().set_value(stray_token, stray_value);
    host::GaugeInstance& gauge = *panel.find_gauge("Stray");
    panel.update(gauge);
    panel.draw(gauge);
    panel.click(gauge, 5, 5);
    call_service_if(host::ModulePlace::no_call);
    panel.unload();

    const bool refused = !host::service_allowed(c.service, c.place);
    EXPECT_EQ(panel.breaches().of(c.service, c.place), refused ? 1 : 0);
    EXPECT_EQ(panel.breaches().total(), refused ? 1 : 0) << "counted under another service or place";

    // The trace holds every event and sound, from wherever it came; draws aside.
    std::vector<std::string> sent;
    for (const host::TraceEntry& entry : panel.take_trace()) {
        if (!std::holds_alternative<host::PictureDrawn>(entry))
            sent.push_back(host::to_json_line(entry));
    }
    std::vector<std::string> expected;
    if (c.service == host::HostService::trigger_key_event)
        expected.push_back(host::to_json_line(host::EventSent{stray_event, 0}));
    if (c.service == host::HostService::play_sound)
        expected.push_back(host::to_json_line(host::SoundStarted{stray_sound, sound_filename_async}));
    EXPECT_EQ(sent, expected);
    // Module init runs before the token is set: its lookup reads 0.
    if (c.service == host::HostService::lookup_var) {
        EXPECT_EQ(var_f64(stray_var), c.place == host::ModulePlace::module_init ? 0.0 : stray_value)
            << "the lookup was not served";
    }
}

INSTANTIATE_TEST_SUITE_P(host, ServicePlaces, ::testing::ValuesIn(every_service_in_every_place()), RowName());

// A run's own load and unload belong to no line: module init's breaches come
// before line 1's, module deinit's after the last line's, and a reload's
// under the reload; their events are traced where they happen.
TEST(ServicePlaces, TheRunnerPutsInitAndDeinitWhereTheyRun)
{
    const std::string event = host::to_json_line(host::EventSent{stray_event, 0});
    const std::string draw = R"({"gauge": "Stray", "element": 1, "picture": 0})";
    const struct {
        host::ModulePlace place;
        const char* message;
        std::vector<int> lines;
        std::vector<std::string> trace;
    } rows[] = {
        {host::ModulePlace::module_init,
         "trigger_key_event was called in module init",
         {0, 2},
         {event, draw, event, draw}},
        {host::ModulePlace::module_deinit,
         "trigger_key_event was called in module deinit",
         {2, 0},
         {draw, event, draw, event}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        calling = host::HostService::trigger_key_event;
        calling_from = row.place;
        auto load = [](std::string&) {
            return std::make_unique<host::Panel>(host::LoadedModule::linked(stray_linkage, stray_imports));
        };
        std::string unused;
        std::ostringstream trace;
        host::ScenarioRunner runner(load(unused), load, trace);
        host::ScenarioError error;
        ASSERT_TRUE(runner.run_text("draw\nreload\ndraw\n", error)) << error.reason;
        runner.finish();
        std::vector<int> lines;
        for (const host::ScenarioBreach& breach : runner.breaches()) {
            EXPECT_EQ(breach.message, row.message);
            EXPECT_EQ(breach.count, 1);
            lines.push_back(breach.line);
        }
        EXPECT_EQ(lines, row.lines);
        std::vector<std::string> traced;
        std::istringstream text(trace.str());
        for (std::string line; std::getline(text, line);)
            traced.push_back(line);
        EXPECT_EQ(traced, row.trace);
    }
}

// The report names the service and the place, one line for each.
TEST(ServicePlaces, AMessageNamesTheServiceAndThePlace)
{
    const struct {
        host::HostService service;
        host::ModulePlace place;
        const char* message;
    } rows[] = {
        {host::HostService::lookup_var, host::ModulePlace::mouse_handler, "lookup_var was called in a mouse handler"},
        {host::HostService::trigger_key_event, host::ModulePlace::module_deinit,
         "trigger_key_event was called in module deinit"},
        {host::HostService::play_sound, host::ModulePlace::no_call,
         "PlaySoundA was called outside any call of the host"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        host::ContractBreaches breaches;
        breaches.count_service(row.service, row.place);
        std::vector<std::string> messages;
        for (std::size_t slot = 0; slot < host::breach_slots; ++slot) {
            if (breaches.counts[slot] != 0)
                messages.push_back(host::breach_message(slot));
        }
        EXPECT_EQ(messages, std::vector<std::string>{row.message});
    }
}

// A lookup given no record writes nothing and is a breach of its own, in the
// one place lookups are allowed.
TEST(ServicePlaces, ALookupWithoutARecordIsABreach)
{
    calling_from = host::ModulePlace::no_call;
    host::Panel panel(host::LoadedModule::linked(stray_linkage, stray_imports));
    struct NullLookup {
        static void VINDREL_CALL gauge(const GaugeHeader*, std::int32_t service, std::uintptr_t)
        {
            if (service == service_pre_update)
                stray_imports.panel_services->lookup_var(nullptr);
        }
    };
    GaugeHeader header = stray_header;
    header.gauge_callback = NullLookup::gauge;
    host::GaugeInstance& gauge = *panel.find_gauge("Stray");
    gauge.header = &header;
    panel.update(gauge);
    EXPECT_EQ(panel.breaches().of(host::BreachKind::lookup_without_record), 1);
    EXPECT_EQ(panel.breaches().total(), 1);
}

}  // namespace
}  // namespace vindrel::test
