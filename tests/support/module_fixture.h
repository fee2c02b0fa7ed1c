// The module linked into the test program, driven through the panel host, so
// a test can set the module's flags directly and watch what the gauges do.
// Each test runs in a process of its own (ctest), so state starts as at load.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/module_vars.h"
#include "gauges/gauges.h"
#include "host/panel/panel.h"
#include "host/run/trace_json.h"
#include "module/exports.h"

namespace vindrel::test {

// The tokens of the gauges' own records, numbered here as the simulator numbers
// them rather than taken from the gauge files, so a record bound to another
// token fails the tests that set these.
inline constexpr std::uint32_t ap_master_token = 103;
inline constexpr std::uint32_t adf_freq_ext_token = 18;
inline constexpr std::uint32_t dme_speed_token = 373;
inline constexpr std::uint32_t dme_time_token = 374;
inline constexpr std::uint32_t nav1_act_token = 49;
inline constexpr std::uint32_t nav2_act_token = 58;
inline constexpr std::uint32_t tick_token = 1;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A good table and a bad one, run through the same test body.
template <class Row>
using Tables = std::initializer_list<std::span<const Row>>;

// Trace lines as the host writes them, for the traces tests expect.
inline std::string event_line(std::uint32_t event)
{
    return host::to_json_line(host::EventSent{event, 0});
}

inline std::string sound_line(const char* sound)
{
    return host::to_json_line(host::SoundStarted{sound, 0x20001});
}

inline const std::string click2 = sound_line("sound\\click2.wav");
inline const std::string click4 = sound_line("sound\\click4.wav");
inline const std::string click2_upper = sound_line("sound\\CLICK2.WAV");
inline const std::string click3 = sound_line("sound\\click3.wav");

using Trace = std::vector<std::string>;

class ModuleTest : public ::testing::Test {
protected:
    ModuleTest() : panel_(host::LoadedModule::linked(Linkage, ImportTable)) {}

    // Every test of the module also holds it to the host contract: no text
    // past its buffer, no result other than 0, no service out of place.
    void TearDown() override
    {
        for (std::size_t slot = 0; slot < host::breach_slots; ++slot) {
            const host::BreachSite site = host::breach_site(slot);
            const bool excused =
                excused_place_ && site.kind == host::BreachKind::service_out_of_place && site.place == *excused_place_;
            if (!excused) {
                EXPECT_EQ(panel_.breaches().counts[slot], 0) << host::breach_message(slot);
            }
        }
    }

    // The one place whose service calls a test may excuse, saying why.
    std::optional<host::ModulePlace> excused_place_;

    host::GaugeInstance& gauge(const std::string& name)
    {
        host::GaugeInstance* found = panel_.find_gauge(name);
        if (found == nullptr)
            ADD_FAILURE() << "no gauge " << name;
        return *found;
    }
    void update(const std::string& name) { panel_.update(gauge(name)); }
    void draw(const std::string& name) { panel_.draw(gauge(name)); }
    void click(const std::string& name, int x, int y, int hold = 1) { panel_.click(gauge(name), x, y, hold); }
    void set(std::uint32_t token, double value) { panel_.tokens().set_value(token, value); }
    void set_word(std::uint32_t token, std::uint32_t word) { panel_.tokens().set_word(token, word); }

    // What the module did since the last call, as trace lines.
    std::vector<std::string> trace()
    {
        std::vector<std::string> lines;
        for (const host::TraceEntry& entry : panel_.take_trace())
            lines.push_back(host::to_json_line(entry));
        return lines;
    }

    // Draws a gauge and returns element `number`'s picture or text.
    double picture(const std::string& name, int number)
    {
        draw(name);
        trace();
        return gauge(name).elements.at(number - 1).picture;
    }
    std::string text(const std::string& name, int number)
    {
        draw(name);
        trace();
        return gauge(name).elements.at(number - 1).text.get();
    }

    host::Panel panel_;
};

}  // namespace vindrel::test
