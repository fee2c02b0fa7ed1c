// The host's simulator model: each event's effect on the tokens as a row of
// {event, tokens before, tokens after}, the clock and the flight stepped count
// by count, the settings, and a check against the linked module that every
// event its mouse maps send is one the model knows.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "host/model/sim_model.h"
#include "host/run/trace_json.h"
#include "module_fixture.h"
#include "tests/support/case_name.h"

namespace vindrel::test {
namespace {

using host::SimModel;
using host::TokenTable;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// One token's 8 raw bytes, as a word or as a 64-bit float.
struct Token {
    std::uint32_t token;
    std::uint64_t raw;
};
Token word(std::uint32_t token, std::uint32_t w)
{
    return {token, w};
}
Token value(std::uint32_t token, double v)
{
    std::uint64_t raw;
    std::memcpy(&raw, &v, sizeof raw);
    return {token, raw};
}

std::string describe(std::uint64_t raw)
{
    double v;
    std::memcpy(&v, &raw, sizeof v);
    char text[64];
    std::snprintf(text, sizeof text, "word 0x%llX / value %g", static_cast<unsigned long long>(raw), v);
    return text;
}

struct EventCase {
    const char* name;
    std::uint32_t event;
    std::vector<Token> before;
    std::vector<Token> after;  // only the tokens that change; every other token must keep its bytes
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << c.name;
}

// Frequencies are the words the module reads: 1ab.cd arrives as 0xabcd.
// COM channels are 25 kHz apart, shown cut to two decimals (.00 .02 .05 .07).
const EventCase radio_cases[] = {
    {"com1_whole_up", 0x10065, {word(617, 0x2272)}, {word(617, 0x2372)}},
    {"com1_whole_up_wraps_to_118", 0x10065, {word(617, 0x3697)}, {word(617, 0x1897)}},
    {"com1_whole_down_wraps_to_136", 0x10064, {word(617, 0x1800)}, {word(617, 0x3600)}},
    {"com1_fraction_up_one_channel", 0x10067, {word(617, 0x1850)}, {word(617, 0x1852)}},
    {"com1_fraction_up_02_to_05", 0x10067, {word(617, 0x1802)}, {word(617, 0x1805)}},
    {"com1_fraction_up_wraps_without_carry", 0x10067, {word(617, 0x1897)}, {word(617, 0x1800)}},
    {"com1_fraction_down_wraps_to_97", 0x10066, {word(617, 0x1800)}, {word(617, 0x1897)}},
    {"com1_fraction_down_07_to_05", 0x10066, {word(617, 0x2207)}, {word(617, 0x2205)}},
    // 118.03 lies on no channel: it steps from the one below it, 118.02.
    {"com1_fraction_up_from_between_channels", 0x10067, {word(617, 0x1803)}, {word(617, 0x1805)}},
    // An unset token reads 100.00: brought to 118.00 first, then stepped.
    {"com1_whole_up_from_unset_token", 0x10065, {}, {word(617, 0x1900)}},
    // 0x2AF0 reads as 129.90, a channel (36 * 25 kHz): one MHz down is 128.90.
    {"com1_digits_above_9_read_as_9", 0x10064, {word(617, 0x2AF0)}, {word(617, 0x2890)}},
    {"com1_transfer_swaps", 0x10344, {word(23, 0x1850), word(617, 0x2272)}, {word(23, 0x2272), word(617, 0x1850)}},
    {"nav1_whole_up", 0x10069, {word(872, 0x1395)}, {word(872, 0x1495)}},
    {"nav1_whole_up_wraps_to_108", 0x10069, {word(872, 0x1795)}, {word(872, 0x0895)}},
    {"nav1_whole_down_wraps_to_117", 0x10068, {word(872, 0x0800)}, {word(872, 0x1700)}},
    {"nav1_fraction_up", 0x1006B, {word(872, 0x1090)}, {word(872, 0x1095)}},
    {"nav1_fraction_up_wraps_without_carry", 0x1006B, {word(872, 0x1395)}, {word(872, 0x1300)}},
    {"nav1_fraction_down_wraps_to_95", 0x1006A, {word(872, 0x1000)}, {word(872, 0x1095)}},
    {"nav1_fraction_from_between_channels", 0x1006A, {word(872, 0x1097)}, {word(872, 0x1090)}},
    {"nav1_transfer_swaps", 0x10390, {word(24, 0x1090), word(872, 0x1395)}, {word(24, 0x1395), word(872, 0x1090)}},
    {"com2_whole_up", 0x10385, {word(871, 0x2445)}, {word(871, 0x2545)}},
    {"com2_whole_down", 0x10384, {word(871, 0x2445)}, {word(871, 0x2345)}},
    {"com2_fraction_up", 0x10388, {word(871, 0x2445)}, {word(871, 0x2447)}},
    {"com2_fraction_down", 0x10386, {word(871, 0x2445)}, {word(871, 0x2442)}},
    {"com2_transfer_swaps", 0x1038C, {word(870, 0x2180), word(871, 0x2445)}, {word(870, 0x2445), word(871, 0x2180)}},
    {"com1_events_leave_com2_alone", 0x10065, {word(617, 0x2272), word(871, 0x2445)}, {word(617, 0x2372)}},
    {"nav2_whole_up", 0x1006D, {word(873, 0x1730)}, {word(873, 0x0830)}},
    {"nav2_whole_down", 0x1006C, {word(873, 0x1730)}, {word(873, 0x1630)}},
    {"nav2_fraction_up", 0x1006F, {word(873, 0x1730)}, {word(873, 0x1735)}},
    {"nav2_fraction_down", 0x1006E, {word(873, 0x1730)}, {word(873, 0x1725)}},
    {"nav2_transfer_swaps", 0x10394, {word(27, 0x1170), word(873, 0x1730)}, {word(27, 0x1730), word(873, 0x1170)}},
};

// ADF: token 16 holds hundreds, tens, units; token 18 thousands and tenths.
const EventCase adf_cases[] = {
    {"hundreds_up", 0x10070, {word(16, 0x0350), word(18, 0x0005)}, {word(16, 0x0450)}},
    {"hundreds_up_into_the_thousands",
     0x10070,
     {word(16, 0x0950), word(18, 0x0000)},
     {word(16, 0x0050), word(18, 0x0100)}},
    {"hundreds_up_wraps_1799_9_to_299_9",
     0x10070,
     {word(16, 0x0799), word(18, 0x0109)},
     {word(16, 0x0299), word(18, 0x0009)}},
    // 0000.0 lies below the band: brought to 200.0 first, then stepped.
    {"hundreds_up_from_unset_tokens", 0x10070, {}, {word(16, 0x0300)}},
    {"tens_up", 0x10071, {word(16, 0x0350), word(18, 0x0005)}, {word(16, 0x0360)}},
    {"tens_up_wraps_without_carry", 0x10071, {word(16, 0x0395), word(18, 0x0005)}, {word(16, 0x0305)}},
    {"units_up", 0x10072, {word(16, 0x0350), word(18, 0x0005)}, {word(16, 0x0351)}},
    {"units_up_wraps_without_carry", 0x10072, {word(16, 0x0359), word(18, 0x0005)}, {word(16, 0x0350)}},
    {"knob_up_steps_tenths", 0x1039E, {word(16, 0x0350), word(18, 0x0005)}, {word(18, 0x0006)}},
    {"knob_up_wraps_tenths", 0x1039E, {word(16, 0x0350), word(18, 0x0109)}, {word(18, 0x0100)}},
    {"knob_down_wraps_tenths", 0x1039D, {word(16, 0x0350), word(18, 0x0100)}, {word(18, 0x0109)}},
    {"on_press_first_changes_nothing", 0x1024A, {word(16, 0x0350), word(18, 0x0005)}, {}},
    {"on_press_second_changes_nothing", 0x1024B, {word(16, 0x0350), word(18, 0x0005)}, {}},
};

const EventCase xpndr_cases[] = {
    {"thousands_up", 0x10073, {word(38, 0x1200)}, {word(38, 0x2200)}},
    {"thousands_up_wraps_7_to_0", 0x10073, {word(38, 0x7200)}, {word(38, 0x0200)}},
    {"hundreds_up", 0x10074, {word(38, 0x1200)}, {word(38, 0x1300)}},
    {"tens_up_wraps", 0x10075, {word(38, 0x1270)}, {word(38, 0x1200)}},
    {"units_up", 0x10076, {word(38, 0x1206)}, {word(38, 0x1207)}},
    {"units_up_wraps", 0x10076, {word(38, 0x1207)}, {word(38, 0x1200)}},
    {"digit_above_7_steps_to_0", 0x10075, {word(38, 0x1290)}, {word(38, 0x1200)}},
    {"bits_above_the_code_are_dropped", 0x10073, {word(38, 0x00011200)}, {word(38, 0x2200)}},
    {"vfr_sequence_first_event_clears", 0x100B3, {word(38, 0x4567)}, {word(38, 0x0000)}},
    {"mode_up_stby_to_test", 0x1039C, {value(host::xpndr_mode_token, 1)}, {value(host::xpndr_mode_token, 2)}},
    {"mode_up_stops_at_alt", 0x1039C, {value(host::xpndr_mode_token, 4)}, {}},
    {"mode_down_on_to_test", 0x1039B, {value(host::xpndr_mode_token, 3)}, {value(host::xpndr_mode_token, 2)}},
    {"mode_down_stops_at_off", 0x1039B, {value(host::xpndr_mode_token, 0)}, {}},
    {"mode_up_from_unset_token", 0x1039C, {}, {value(host::xpndr_mode_token, 1)}},
    {"mode_not_a_number_counts_as_off",
     0x1039C,
     {value(host::xpndr_mode_token, nan_value)},
     {value(host::xpndr_mode_token, 1)}},
};

const EventCase dme_cases[] = {
    {"receiver_1_to_2", 0x102EE, {word(355, 1)}, {word(355, 2)}},
    {"receiver_2_to_1", 0x102EE, {word(355, 2)}, {word(355, 1)}},
    {"receiver_0_to_1", 0x102EE, {word(355, 0)}, {word(355, 1)}},
    {"receiver_minus_1_to_1", 0x102EE, {word(355, 0xFFFFFFFF)}, {word(355, 1)}},
};

// Modes toggle: 0 becomes 1, anything else 0. References step by 100 between their limits.
const EventCase ap_cases[] = {
    {"master_on", 0x1002C, {value(103, 0)}, {value(103, 1)}},
    {"master_off", 0x1002C, {value(103, 1)}, {value(103, 0)}},
    {"master_half_counts_as_on", 0x1002C, {value(103, 0.5)}, {value(103, 0)}},
    {"heading_on", 0x10106, {value(106, 0)}, {value(106, 1)}},
    {"heading_on_leaves_master", 0x10106, {value(103, 1), value(106, 0)}, {value(106, 1)}},
    {"nav_on", 0x100C1, {}, {value(105, 1)}},
    {"approach_on", 0x100BC, {}, {value(112, 1)}},
    {"back_course_off", 0x100C0, {value(113, 1)}, {value(113, 0)}},
    {"altitude_hold_on", 0x10107, {}, {value(108, 1)}},
    {"altitude_up", 0x10164, {value(109, 3000)}, {value(109, 3100)}},
    {"altitude_up_stops_at_99999", 0x10164, {value(109, 99950)}, {value(109, 99999)}},
    {"altitude_down", 0x10165, {value(109, 3000)}, {value(109, 2900)}},
    {"altitude_down_stops_at_0", 0x10165, {value(109, 50)}, {value(109, 0)}},
    {"altitude_not_a_number_starts_from_0", 0x10164, {value(109, nan_value)}, {value(109, 100)}},
    {"vertical_speed_up", 0x10166, {value(120, 500)}, {value(120, 600)}},
    {"vertical_speed_up_stops_at_9999", 0x10166, {value(120, 9950)}, {value(120, 9999)}},
    {"vertical_speed_down_below_0", 0x10167, {value(120, 0)}, {value(120, -100)}},
    {"vertical_speed_down_stops_at_minus_9999", 0x10167, {value(120, -9950)}, {value(120, -9999)}},
    {"on_press_first_changes_nothing", 0x1024C, {value(103, 1)}, {}},
    {"on_press_second_changes_nothing", 0x101F4, {value(103, 1)}, {}},
};

// COM1 and COM2 are exclusive; the others toggle on their own.
const EventCase audio_cases[] = {
    {"com1_selects_and_deselects_com2", 0x1039F, {value(874, 0), value(875, 1)}, {value(874, 1), value(875, 0)}},
    {"com1_again_deselects_com1", 0x1039F, {value(874, 1), value(875, 0)}, {value(874, 0)}},
    {"com2_selects_and_deselects_com1", 0x103A0, {value(874, 1), value(875, 0)}, {value(874, 0), value(875, 1)}},
    {"com2_off_leaves_com1_off", 0x103A0, {value(874, 0), value(875, 1)}, {value(875, 0)}},
    {"com12_toggles_alone", 0x103A1, {value(874, 1), value(876, 0)}, {value(876, 1)}},
    {"nav1_off", 0x10132, {value(877, 1)}, {value(877, 0)}},
    {"nav2_on", 0x10133, {value(878, 0)}, {value(878, 1)}},
    {"mkr_on", 0x103AD, {}, {value(881, 1)}},
    {"dme_on", 0x10134, {value(879, 0)}, {value(879, 1)}},
    {"adf_on", 0x10136, {value(880, 0), value(877, 1)}, {value(880, 1)}},
};

class EventEffect : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventEffect, ChangesItsTokensAndNoOthers)
{
    const EventCase& c = GetParam();
    TokenTable tokens;
    std::map<std::uint32_t, std::uint64_t> expected;
    for (const Token& t : c.before) {
        double v;
        std::memcpy(&v, &t.raw, sizeof v);
        tokens.set_value(t.token, v);
        expected[t.token] = t.raw;
    }
    for (const Token& t : c.after)
        expected[t.token] = t.raw;

    ASSERT_TRUE(SimModel::apply_event(c.event, tokens)) << c.name;

    // Unset tokens read 0, so compare over every token either side names.
    std::set<std::uint32_t> named;
    for (const auto& [token, raw] : expected)
        named.insert(token);
    for (const auto& [token, raw] : tokens.raw())
        named.insert(token);
    for (const std::uint32_t token : named) {
        const auto want = expected.count(token) ? expected.at(token) : 0;
        const auto got = tokens.raw().count(token) ? tokens.raw().at(token) : 0;
        EXPECT_EQ(got, want) << c.name << ": token " << token << " is " << describe(got) << ", expected "
                             << describe(want);
    }
}

INSTANTIATE_TEST_SUITE_P(model_radios, EventEffect, ::testing::ValuesIn(radio_cases), RowName());
INSTANTIATE_TEST_SUITE_P(model_adf, EventEffect, ::testing::ValuesIn(adf_cases), RowName());
INSTANTIATE_TEST_SUITE_P(model_xpndr, EventEffect, ::testing::ValuesIn(xpndr_cases), RowName());
INSTANTIATE_TEST_SUITE_P(model_dme, EventEffect, ::testing::ValuesIn(dme_cases), RowName());
INSTANTIATE_TEST_SUITE_P(model_ap, EventEffect, ::testing::ValuesIn(ap_cases), RowName());
INSTANTIATE_TEST_SUITE_P(model_audio, EventEffect, ::testing::ValuesIn(audio_cases), RowName());

// ---------------------------------------------------------------------------
// Events the model does not know: refused, nothing written.

struct UnknownCase {
    const char* name;
    std::uint32_t event;
    const char* why;
};

const UnknownCase unknown_cases[] = {
    {"zero", 0, "no gauge sends event 0"},
    {"below_the_range", 0xFFFF, "below every event the gauges use"},
    {"neighbour_of_a_knob", 0x10063, "next to COM1 whole down, but no rectangle sends it"},
    {"all_bits", 0xFFFFFFFF, "not an event"},
};

void PrintTo(const UnknownCase& c, std::ostream* out)
{
    *out << c.name << " (" << host::hex(c.event) << ")";
}

class UnknownEvent : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownEvent, IsRefusedAndChangesNothing)
{
    const UnknownCase& c = GetParam();
    TokenTable tokens;
    tokens.set_word(617, 0x2272);
    tokens.set_value(103, 1);
    const auto before = tokens.raw();
    EXPECT_FALSE(SimModel::apply_event(c.event, tokens)) << c.why;
    EXPECT_EQ(SimModel::event_name(c.event), nullptr) << c.why;
    EXPECT_EQ(tokens.raw(), before) << c.why;
}

INSTANTIATE_TEST_SUITE_P(model, UnknownEvent, ::testing::ValuesIn(unknown_cases), RowName());

// A trace applies its events in order, and counts those it does not know.
struct RepeatCase {
    const char* name;
    int repeats;
};

void PrintTo(const RepeatCase& c, std::ostream* out)
{
    *out << c.name;
}

const RepeatCase trace_repeats[] = {{"once", 1}, {"twice", 2}};

class TraceOnTheModel : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(TraceOnTheModel, AppliesEventsInOrderAndCountsUnknownOnes)
{
    // VFR's four events, as the transponder sends them: 0000, 1000, 1100, 1200.
    const std::vector<host::TraceEntry> trace = {
        host::SoundStarted{"sound\\click3.wav", 0x20001},
        host::EventSent{0x100B3, 0},
        host::EventSent{0x10073, 0},
        host::EventSent{0x10074, 0},
        host::EventSent{0x12345, 0},
        host::EventSent{0x10074, 0},
    };
    TokenTable tokens;
    tokens.set_word(38, 0x4567);
    const int repeats = GetParam().repeats;
    int unknown = 0;
    for (int i = 0; i < repeats; ++i)
        unknown += SimModel::apply_trace(trace, tokens);
    EXPECT_EQ(tokens.word(38), 0x1200u);
    EXPECT_EQ(unknown, repeats);
}

INSTANTIATE_TEST_SUITE_P(model, TraceOnTheModel, ::testing::ValuesIn(trace_repeats), RowName());

// ---------------------------------------------------------------------------
// The table itself: one row an event, each named.

class EventTable : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(EventTable, HasOneNamedRowForTheEvent)
{
    const std::uint32_t event = GetParam();
    const auto events = SimModel::known_events();
    EXPECT_EQ(std::count(events.begin(), events.end(), event), 1) << std::hex << event;
    ASSERT_NE(SimModel::event_name(event), nullptr);
    EXPECT_GT(std::strlen(SimModel::event_name(event)), 0u);
}

// Named by the event and its row's name: "0x10065_COM1_whole_up".
std::string event_case_name(const ::testing::TestParamInfo<std::uint32_t>& info)
{
    const char* name = SimModel::event_name(info.param);
    return case_name(host::hex(info.param) + " " + (name != nullptr ? name : "unnamed"));
}

INSTANTIATE_TEST_SUITE_P(model, EventTable, ::testing::ValuesIn(SimModel::known_events()), event_case_name);

// ---------------------------------------------------------------------------
// Clock and flight, stepped count by count.

struct FlightCase {
    const char* name;
    double ground_speed_kt;
    double start_along_nm;  // before the station, inbound
    int steps;
    double expect_along_nm;
    bool expect_inbound;
    bool expect_signal;       // receiver 1's station, on the course
    bool expect_nav2_signal;  // receiver 2's: 25 nm along the course and 15 nm beside it
};

// At 360 kt the flight covers 0.1 nm a second, 1/180 nm a step; at 3600 kt 1 nm a second.
// Receiver 2's station is in range within 40 nm: from -12.0 to 62.0 nm along
// (hypot(37.0, 15) is 39.9); 30 nm before the first station it is 57 nm away.
const FlightCase flight_cases[] = {
    {"stands_still_at_0_kt", 0, 30, 18, -30, true, true, false},
    {"inbound_1_nm_in_10_s", 360, 30, 180, -29, true, true, false},
    {"out_of_range_at_50_nm", 360, 50, 1, -50 + 1.0 / 180, true, false, false},
    {"signal_comes_inside_40_nm", 360, 40.5, 180, -39.5, true, true, false},
    {"passes_the_station_and_flies_on", 360, 0.5, 180, 0.5, false, true, true},
    {"signal_goes_beyond_40_nm", 3600, 0, 41 * 18, 41, false, false, true},
    // 60 nm out in 60 s, turns, and 10 s later is 50 nm out, inbound again.
    {"turns_back_60_nm_beyond", 3600, 0, 70 * 18, 50, true, false, true},
    {"back_in_range_after_turning", 3600, 0, 85 * 18, 35, true, true, true},
};

void PrintTo(const FlightCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.ground_speed_kt << " kt from " << c.start_along_nm << " nm, " << c.steps << " steps)";
}

class Flight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(Flight, MovesAlongTheCourseAndFeedsTheReceivers)
{
    const FlightCase& c = GetParam();
    constexpr double start_tick = 100;
    SimModel model;
    TokenTable tokens;
    tokens.set_value(host::tick_token, start_tick);
    model.set_ground_speed(c.ground_speed_kt, tokens);
    model.set_distance(std::hypot(c.start_along_nm, host::station_abeam_nm), tokens);
    EXPECT_NEAR(model.along_track_nm(), -c.start_along_nm, 1e-9);
    for (int i = 0; i < c.steps; ++i)
        model.step(tokens);

    EXPECT_EQ(tokens.value(host::tick_token), start_tick + c.steps) << "the clock counts one a step";
    EXPECT_NEAR(model.along_track_nm(), c.expect_along_nm, 1e-6);
    EXPECT_EQ(model.inbound(), c.expect_inbound);
    const double signal = c.expect_signal ? 1.0 : 0.0;
    EXPECT_EQ(tokens.value(host::nav1_signal_token), signal);
    EXPECT_EQ(tokens.value(host::nav2_signal_token), c.expect_nav2_signal ? 1.0 : 0.0);
    // 1852 m to the nm, 3600 s to the hour.
    EXPECT_NEAR(tokens.value(host::ground_speed_token), c.ground_speed_kt * 1852 / 3600, 1e-9);

    // Slant distance from the point abeam the station; closure along the line of sight.
    const double distance = std::hypot(c.expect_along_nm, host::station_abeam_nm);
    const double closure = c.ground_speed_kt * std::fabs(c.expect_along_nm) / distance;
    const double minutes = closure > 0 ? distance / closure * 60 : 0;
    EXPECT_NEAR(tokens.value(host::dme_distance_token), c.expect_signal ? distance : 0, 1e-6);
    EXPECT_NEAR(tokens.value(host::dme_speed_token), c.expect_signal ? closure : 0, 1e-6);
    EXPECT_NEAR(tokens.value(host::dme_time_token), c.expect_signal ? minutes : 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(model, Flight, ::testing::ValuesIn(flight_cases), RowName());

// Worked example: 120 kt, 12 nm along, 1 nm abeam: slant 12.042 nm; closure
// 120 * 12 / 12.042 = 119.58 kt; time 12.042 / 119.58 * 60 = 6.042 min.
TEST(model_flight, DmeReadingsOfAWorkedExample)
{
    SimModel model;
    TokenTable tokens;
    model.set_ground_speed(120, tokens);
    model.set_distance(std::hypot(12.0, 1.0), tokens);
    EXPECT_NEAR(tokens.value(host::dme_distance_token), 12.0416, 1e-4);
    EXPECT_NEAR(tokens.value(host::dme_speed_token), 119.585, 1e-3);
    EXPECT_NEAR(tokens.value(host::dme_time_token), 6.0417, 1e-4);
    EXPECT_NEAR(tokens.value(host::ground_speed_token), 61.733, 1e-3);
}

// Worked example for receiver 2: 12 nm before the first station the second is
// 37 nm along and 15 nm beside: slant hypot(37, 15) = 39.925 nm, closure
// 120 * 37 / 39.925 = 111.209 kt, time 39.925 / 111.209 * 60 = 21.540 min. On
// receiver 1 the DME reads the first station's 12.042 nm instead; each
// receiver keeps its own station whichever the DME follows.
TEST(model_flight, DmeOnReceiver2ReadsItsOwnStation)
{
    struct Case {
        const char* name;
        std::uint32_t receiver;
        double expect_distance_nm;
        double expect_speed_kt;
        double expect_minutes;
    };
    const Case cases[] = {
        {"receiver_1", 1, 12.0416, 119.585, 6.0417},
        {"receiver_2", 2, 39.9249, 111.2087, 21.5405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimModel model;
        TokenTable tokens;
        tokens.set_word(host::dme_receiver_token, c.receiver);
        model.set_ground_speed(120, tokens);
        model.set_distance(std::hypot(12.0, 1.0), tokens);
        EXPECT_NEAR(tokens.value(host::dme_distance_token), c.expect_distance_nm, 1e-4);
        EXPECT_NEAR(tokens.value(host::dme_speed_token), c.expect_speed_kt, 1e-3);
        EXPECT_NEAR(tokens.value(host::dme_time_token), c.expect_minutes, 1e-4);
        EXPECT_EQ(tokens.value(host::nav1_signal_token), 1.0);
        EXPECT_EQ(tokens.value(host::nav2_signal_token), 1.0);
    }
}

// The VFR light lasts five counts of token 1: stepping the model counts them.
struct StepCase {
    const char* name;
    int steps;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.steps << " steps)";
}

const StepCase step_cases[] = {
    {"no_step", 0},
    {"one_step", 1},
    {"five_steps", 5},
    {"one_second", host::ticks_per_second},
};

class ClockSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ClockSteps, CountOnePerStepFromWhereverTheTokenStands)
{
    const int steps = GetParam().steps;
    SimModel model;
    TokenTable tokens;
    tokens.set_value(host::tick_token, 37.0);
    for (int i = 0; i < steps; ++i)
        model.step(tokens);
    EXPECT_EQ(tokens.value(host::tick_token), 37.0 + steps);
}

INSTANTIATE_TEST_SUITE_P(model, ClockSteps, ::testing::ValuesIn(step_cases), RowName());

// ---------------------------------------------------------------------------
// Settings write their tokens at once.

struct SettingCase {
    const char* name;
    bool power;
    double celsius;
    double expect_power;
    double expect_oat;  // 256 * token 350 is the temperature in degrees Celsius
};

const SettingCase setting_cases[] = {
    {"power_on_15_c", true, 15, 1.0, 15.0 / 256},
    {"power_off_minus_40_c", false, -40, 0.0, -40.0 / 256},
    {"power_on_0_c", true, 0, 1.0, 0.0},
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Settings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(Settings, WritePowerAndTemperatureTokens)
{
    const SettingCase& c = GetParam();
    SimModel model;
    TokenTable tokens;
    model.set_avionics_power(c.power, tokens);
    model.set_outside_air(c.celsius, tokens);
    EXPECT_EQ(tokens.value(host::avionics_power_token), c.expect_power);
    EXPECT_EQ(tokens.value(host::outside_air_token), c.expect_oat);
    EXPECT_EQ(model.settings().avionics_power, c.power);
}

INSTANTIATE_TEST_SUITE_P(model, Settings, ::testing::ValuesIn(setting_cases), RowName());

// An avionics power loss drops every engaged autopilot mode, and leaves the
// references (altitude, vertical speed) where they were; power coming back
// engages nothing.
TEST(model_settings, PowerLossDisengagesTheAutopilot)
{
    const std::uint32_t modes[] = {host::ap_master_token,   host::ap_heading_token,     host::ap_nav_token,
                                   host::ap_approach_token, host::ap_back_course_token, host::ap_altitude_hold_token};
    SimModel model;
    TokenTable tokens;
    model.set_avionics_power(true, tokens);
    for (const std::uint32_t token : modes)
        tokens.set_value(token, 1.0);
    tokens.set_value(host::ap_altitude_token, 4500);
    tokens.set_value(host::ap_vertical_speed_token, -500);

    model.set_avionics_power(true, tokens);
    for (const std::uint32_t token : modes)
        EXPECT_EQ(tokens.value(token), 1.0) << "power staying on keeps mode token " << token;

    model.set_avionics_power(false, tokens);
    for (const std::uint32_t token : modes)
        EXPECT_EQ(tokens.value(token), 0.0) << "power loss drops mode token " << token;
    EXPECT_EQ(tokens.value(host::ap_altitude_token), 4500);
    EXPECT_EQ(tokens.value(host::ap_vertical_speed_token), -500);

    model.set_avionics_power(true, tokens);
    for (const std::uint32_t token : modes)
        EXPECT_EQ(tokens.value(token), 0.0) << "power back engages nothing: token " << token;
}

// ---------------------------------------------------------------------------
// Against the linked module: a click on the middle of every rectangle, with
// every unit switched on before each click, sends only events the model
// knows; and between them the gauges send every event the model knows, so
// its table holds no row that no gauge sends.

const char* const every_gauge[] = {"Audio", "AP", "ADF", "DME", "NavCom1", "NavCom2", "OAT", "XPNR"};

class ModelAndModule : public ModuleTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Each rectangle clicked once with the power and every unit on; the events sent, in order.
    std::vector<std::uint32_t> click_every_rectangle(const std::string& name)
    {
        std::vector<std::uint32_t> sent;
        for (const MouseRect* rect : gauge(name).rects) {
            set(host::avionics_power_token, 1);
            ap_on = adf_on = dme_on = navcom1_on = navcom2_on = xpndr_on = 1;
            click(name, rect->box.x + rect->box.w / 2, rect->box.y + rect->box.h / 2);
            for (const host::TraceEntry& entry : panel_.take_trace()) {
                if (const auto* event = std::get_if<host::EventSent>(&entry))
                    sent.push_back(event->event);
            }
        }
        return sent;
    }
};

TEST_P(ModelAndModule, EveryEventTheGaugeSendsIsKnown)
{
    const std::string name = GetParam();
    const std::vector<std::uint32_t> sent = click_every_rectangle(name);
    for (const std::uint32_t event : sent)
        EXPECT_NE(SimModel::event_name(event), nullptr) << name << " sends " << std::hex << event;
    // Every gauge but OAT sends events.
    if (name != "OAT") {
        EXPECT_GT(sent.size(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(model, ModelAndModule, ::testing::ValuesIn(every_gauge),
                         [](const auto& info) { return case_name(info.param); });

class EveryGaugeAndModel : public ModelAndModule {};

TEST_F(EveryGaugeAndModel, TheGaugesSendEveryEventTheModelKnows)
{
    std::set<std::uint32_t> sent;
    for (const char* name : every_gauge) {
        for (const std::uint32_t event : click_every_rectangle(name))
            sent.insert(event);
    }
    for (const std::uint32_t event : SimModel::known_events())
        EXPECT_TRUE(sent.count(event)) << "no rectangle sends " << SimModel::event_name(event) << std::hex << " 0x"
                                       << event;
}

}  // namespace
}  // namespace vindrel::test
