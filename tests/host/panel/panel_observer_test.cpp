// What the host tells a measuring tool about the module's time, and the trace
// a live panel keeps: a callgrind run toggles its counting on these calls, so
// one call out of step would count the host as module work, or the reverse.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "common/elements.h"
#include "common/module_vars.h"
#include "host/panel/panel.h"
#include "tests/support/module_fixture.h"

namespace vindrel::test {
namespace {

// Follows the observer's calls and counts any out of step.
struct TimeLog {
    bool in_module = false;
    int entries = 0;
    int leaves = 0;
    int out_of_step = 0;

    static void entered(void* context)
    {
        auto& log = *static_cast<TimeLog*>(context);
        log.out_of_step += log.in_module;
        log.in_module = true;
        ++log.entries;
    }
    static void left(void* context)
    {
        auto& log = *static_cast<TimeLog*>(context);
        log.out_of_step += !log.in_module;
        log.in_module = false;
        ++log.leaves;
    }
};

class PanelObserverTest : public ModuleTest {};

TEST_F(PanelObserverTest, EveryModuleCallIsBracketedInStepOverAFrameAndAClick)
{
    TimeLog log;
    const host::ModuleTimeObserver observer = {TimeLog::entered, TimeLog::left, &log};
    panel_.observe_module_time(&observer);
    set(power_token, 1);
    panel_.cycle();
    click("NavCom1", 25, 80);  // a handler that sends an event and plays a sound
    panel_.cycle();
    panel_.observe_module_time(nullptr);
    panel_.cycle();

    EXPECT_EQ(log.out_of_step, 0);
    EXPECT_FALSE(log.in_module);
    EXPECT_EQ(log.entries, log.leaves);
    // At least one entry per gauge update, gauge draw and element callback of two frames.
    int callbacks = 0;
    for (const host::GaugeInstance& g : panel_.gauges())
        callbacks += 2 + static_cast<int>(g.elements.size());
    EXPECT_GE(log.entries, 2 * callbacks);
    const int entries = log.entries;
    panel_.cycle();
    EXPECT_EQ(log.entries, entries) << "a removed observer is not called";
}

// A gauge of our own whose callback calls a host service and notes whether the
// module's time was stopped around it.
TimeLog* service_log = nullptr;
ModuleImports service_imports = {import_panel_services_id, nullptr, 0, nullptr};
int leaves_during_service = -1;
bool in_module_after_service = false;

void VINDREL_CALL gauge_calling_a_service(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service != service_pre_update)
        return;
    ModuleVar var = token_var(power_token);
    const int before = service_log->leaves;
    service_imports.panel_services->lookup_var(&var);
    leaves_during_service = service_log->leaves - before;
    in_module_after_service = service_log->in_module;
}

TEST(PanelObserver, AHostServiceStopsTheModulesTime)
{
    static ElementHeader* root = nullptr;
    static const MouseRect map[] = {mouse_parent, mouse_end_of_parent, mouse_end_of_list};
    static const GaugeHeader header = gauge_header("Service", root, map, gauge_calling_a_service);
    const ModuleLinkage linkage = {linkage_module_id,      nullptr,           nullptr, 0, 0,
                                   linkage_module_version, {&header, nullptr}};
    host::Panel panel(host::LoadedModule::linked(linkage, service_imports));
    TimeLog log;
    service_log = &log;
    const host::ModuleTimeObserver observer = {TimeLog::entered, TimeLog::left, &log};
    panel.observe_module_time(&observer);
    panel.update(*panel.find_gauge("Service"));
    EXPECT_EQ(leaves_during_service, 1);
    EXPECT_TRUE(in_module_after_service);
    EXPECT_EQ(log.out_of_step, 0);
    EXPECT_FALSE(log.in_module);
}

// Module init and deinit are calls into the module too: an observer given
// with the module sees both, each inside an entry.
TimeLog* entry_log = nullptr;
int entries_in_module = 0;

void VINDREL_CALL module_entry_noting_time()
{
    entries_in_module += entry_log->in_module ? 1 : 0;
}

TEST(PanelObserver, AnObserverGivenWithTheModuleSeesItsInitAndDeinit)
{
    static ElementHeader* root = nullptr;
    static const MouseRect map[] = {mouse_parent, mouse_end_of_parent, mouse_end_of_list};
    static const GaugeHeader header = gauge_header("Entries", root, map, gauge_calling_a_service);
    const ModuleLinkage linkage = {linkage_module_id,      module_entry_noting_time, module_entry_noting_time, 0, 0,
                                   linkage_module_version, {&header, nullptr}};
    TimeLog log;
    entry_log = &log;
    entries_in_module = 0;
    const host::ModuleTimeObserver observer = {TimeLog::entered, TimeLog::left, &log};
    {
        host::Panel panel(host::LoadedModule::linked(linkage, service_imports), &observer);
        EXPECT_EQ(entries_in_module, 1) << "module init ran outside the module's time";
        EXPECT_EQ(log.entries, 1);
    }
    EXPECT_EQ(entries_in_module, 2) << "module deinit ran outside the module's time";
    EXPECT_EQ(log.entries, 2);
    EXPECT_EQ(log.out_of_step, 0);
    EXPECT_FALSE(log.in_module);
}

class DrawRecordingTest : public ModuleTest {};

TEST_F(DrawRecordingTest, UnrecordedDrawsLeaveOnlyEventsAndSounds)
{
    set(power_token, 1);
    set_word(23, 0x1850);  // COM 1 active frequency
    panel_.cycle();
    trace();
    panel_.record_draws(false);
    click("NavCom1", 25, 80);
    panel_.cycle();
    const auto entries = panel_.take_trace();
    int events = 0, sounds = 0, draws = 0;
    for (const host::TraceEntry& entry : entries) {
        events += std::holds_alternative<host::EventSent>(entry);
        sounds += std::holds_alternative<host::SoundStarted>(entry);
        draws += std::holds_alternative<host::PictureDrawn>(entry) || std::holds_alternative<host::TextDrawn>(entry);
    }
    EXPECT_EQ(draws, 0);
    EXPECT_GT(events + sounds, 0) << "the click's event or sound still shows";
    // The texts are still drawn, only not traced.
    bool frequency_shown = false;
    for (const host::ElementInstance& element : gauge("NavCom1").elements)
        frequency_shown |= element.text && std::string(element.text.get()) == "118.50";
    EXPECT_TRUE(frequency_shown);
    panel_.record_draws(true);
    panel_.cycle();
    int draws_again = 0;
    for (const host::TraceEntry& entry : panel_.take_trace())
        draws_again += std::holds_alternative<host::TextDrawn>(entry);
    EXPECT_GT(draws_again, 0);
}

}  // namespace
}  // namespace vindrel::test
