#include "host/model/sim_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vindrel::host {

// ---------------------------------------------------------------------------
// Packed BCD

namespace {

// A group above 9 reads as 9: the model never writes one, and a hand-set word
// still tunes to somewhere in the band.
int digit(std::uint32_t word, int shift)
{
    return std::min(static_cast<int>((word >> shift) & 0xF), 9);
}

std::uint32_t group(int value, int shift)
{
    return static_cast<std::uint32_t>(value) << shift;
}

}  // namespace

Frequency decode_navcom(std::uint32_t word)
{
    return {100 + 10 * digit(word, 12) + digit(word, 8), 10 * digit(word, 4) + digit(word, 0)};
}

std::uint32_t encode_navcom(Frequency f)
{
    const int whole = f.mhz - 100;
    return group(whole / 10, 12) | group(whole % 10, 8) | group(f.hundredths / 10, 4) | group(f.hundredths % 10, 0);
}

const char* xpndr_mode_name(double mode)
{
    static const char* const names[] = {"OFF", "STBY", "TEST", "ON", "ALT"};
    static_assert(std::size(names) == xpndr_mode_count);
    if (!(mode >= 0 && mode < xpndr_mode_count))
        return "?";
    return names[static_cast<int>(mode)];
}

// ---------------------------------------------------------------------------
// Effects of the events

namespace {

// A band of channels: whole MHz from low to high, and `channels` channels in
// each MHz. The four BCD digits hold hundredths, so a channel shows as the
// hundredths of its frequency cut after two decimals: COM's 25 kHz channels
// read .00 .02 .05 .07 ... .97 (118.025 shows as 118.02), NAV's 50 kHz ones
// .00 .05 ... .95.
struct Band {
    int low_mhz, high_mhz;
    int channels;
    int khz_per_channel;
};
constexpr Band com_band = {118, 136, 40, 25};
constexpr Band nav_band = {108, 117, 20, 50};

int channel_hundredths(const Band& band, int channel)
{
    return channel * band.khz_per_channel / 10;
}

// The channel a frequency lies on, or the one just below it.
int channel_of(const Band& band, int hundredths)
{
    int channel = 0;
    while (channel + 1 < band.channels && channel_hundredths(band, channel + 1) <= hundredths)
        ++channel;
    return channel;
}

int wrap(int value, int low, int high)
{
    const int span = high - low + 1;
    return low + ((value - low) % span + span) % span;
}

struct EventRow;
using Effect = void (*)(TokenTable& tokens, const EventRow& row);

struct EventRow {
    std::uint32_t event;
    const char* name;
    Effect effect;
    std::uint32_t token;        // the token it changes
    std::uint32_t partner = 0;  // the other token it reads or changes
    int amount = 0;             // a step: +1 up, -1 down, or the step of a reference
    int shift = 0;              // the digit's place in a BCD word
    double low = 0, high = 0;   // the limits of a reference
};

// A frequency outside the band (a fresh token reads 100.00) is first brought
// to the band's nearer edge; each knob half then wraps within its own part,
// whole MHz and channel alike, without carrying into the other.
void step_frequency(TokenTable& tokens, const EventRow& row, const Band& band, bool whole)
{
    Frequency f = decode_navcom(tokens.word(row.token));
    f.mhz = std::clamp(f.mhz, band.low_mhz, band.high_mhz);
    int channel = channel_of(band, f.hundredths);
    if (whole)
        f.mhz = wrap(f.mhz + row.amount, band.low_mhz, band.high_mhz);
    else
        channel = wrap(channel + row.amount, 0, band.channels - 1);
    f.hundredths = channel_hundredths(band, channel);
    tokens.set_word(row.token, encode_navcom(f));
}

void com_whole(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, com_band, true);
}
void com_fraction(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, com_band, false);
}
void nav_whole(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, nav_band, true);
}
void nav_fraction(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, nav_band, false);
}

void swap_words(TokenTable& t, const EventRow& row)
{
    const std::uint32_t active = t.word(row.token);
    t.set_word(row.token, t.word(row.partner));
    t.set_word(row.partner, active);
}

// ADF: token 16 holds hundreds, tens, units; token 18 thousands and tenths.
// The hundreds button steps the whole hundreds (2 to 17, so 200 to 1799 kHz)
// and wraps there; tens, units and the knob's tenths wrap 0 to 9 on their own.
constexpr int adf_low_hundreds = 2;
constexpr int adf_high_hundreds = 17;
constexpr std::uint32_t adf_main_token = 16;
constexpr std::uint32_t adf_ext_token = 18;

struct AdfDigits {
    int hundreds, tens, units, tenths;
};

AdfDigits read_adf(const TokenTable& t)
{
    const std::uint32_t main = t.word(adf_main_token), ext = t.word(adf_ext_token);
    return {std::clamp(10 * digit(ext, 8) + digit(main, 8), adf_low_hundreds, adf_high_hundreds), digit(main, 4),
            digit(main, 0), digit(ext, 0)};
}

void write_adf(TokenTable& t, const AdfDigits& d)
{
    t.set_word(adf_main_token, group(d.hundreds % 10, 8) | group(d.tens, 4) | group(d.units, 0));
    t.set_word(adf_ext_token, group(d.hundreds / 10, 8) | group(d.tenths, 0));
}

// One ADF digit stepped by the row's amount, wrapping within its range.
template <int AdfDigits::*digit_of, int low, int high>
void adf_step(TokenTable& t, const EventRow& row)
{
    AdfDigits d = read_adf(t);
    d.*digit_of = wrap(d.*digit_of + row.amount, low, high);
    write_adf(t, d);
}

constexpr auto adf_hundreds = adf_step<&AdfDigits::hundreds, adf_low_hundreds, adf_high_hundreds>;
constexpr auto adf_tens = adf_step<&AdfDigits::tens, 0, 9>;
constexpr auto adf_units = adf_step<&AdfDigits::units, 0, 9>;
constexpr auto adf_tenths = adf_step<&AdfDigits::tenths, 0, 9>;

// Transponder digits are octal: 0 to 7, wrapping; a group above 7 steps to 0.
void xpndr_digit(TokenTable& t, const EventRow& row)
{
    const std::uint32_t code = t.word(row.token) & 0xFFFF;
    const int now = static_cast<int>((code >> row.shift) & 0xF);
    const int next = now >= 7 ? 0 : now + 1;
    t.set_word(row.token, (code & ~group(0xF, row.shift)) | group(next, row.shift));
}

void set_word_zero(TokenTable& t, const EventRow& row)
{
    t.set_word(row.token, 0);
}

// The mode knob turns between stops at OFF and ALT.
void step_knob(TokenTable& t, const EventRow& row)
{
    const double now = t.value(row.token);
    const int position = now >= 0 && now < xpndr_mode_count ? static_cast<int>(now) : 0;
    t.set_value(row.token, std::clamp(position + row.amount, 0, xpndr_mode_count - 1));
}

// The DME follows receiver 1 or 2; anything else switches to 1.
void dme_receiver(TokenTable& t, const EventRow& row)
{
    const std::int32_t now = static_cast<std::int32_t>(t.word(row.token));
    t.set_word(row.token, now == 1 ? 2u : 1u);
}

// A toggle makes 0 into 1 and anything else into 0.
void toggle(TokenTable& t, const EventRow& row)
{
    t.set_value(row.token, t.value(row.token) == 0.0 ? 1.0 : 0.0);
}

// COM1 and COM2 on the audio panel: selecting one deselects the other.
void toggle_exclusive(TokenTable& t, const EventRow& row)
{
    toggle(t, row);
    if (t.value(row.token) == 1.0)
        t.set_value(row.partner, 0.0);
}

// A reference steps by its amount and stops at its limits; a value that is not
// a number starts again from 0.
void step_reference(TokenTable& t, const EventRow& row)
{
    double now = t.value(row.token);
    if (std::isnan(now))
        now = 0;
    t.set_value(row.token, std::clamp(now + row.amount, row.low, row.high));
}

// What the units switch inside the simulator on their ON presses has no token
// the gauges show: the module's own ON flags light them.
void no_token_effect(TokenTable&, const EventRow&) {}

constexpr double ap_altitude_low_ft = 0, ap_altitude_high_ft = 99999;
constexpr double ap_vertical_low_fpm = -9999, ap_vertical_high_fpm = 9999;
constexpr int ap_reference_step = 100;

// Every event a gauge sends, grouped by the unit that sends it.
const EventRow event_table[] = {
    // NAV/COM 1: knob halves step the standby frequencies, STBY swaps.
    {0x10065, "COM1 whole up", com_whole, 617, 0, +1},
    {0x10064, "COM1 whole down", com_whole, 617, 0, -1},
    {0x10067, "COM1 fraction up", com_fraction, 617, 0, +1},
    {0x10066, "COM1 fraction down", com_fraction, 617, 0, -1},
    {0x10344, "COM1 transfer", swap_words, 23, 617},
    {0x10069, "NAV1 whole up", nav_whole, 872, 0, +1},
    {0x10068, "NAV1 whole down", nav_whole, 872, 0, -1},
    {0x1006B, "NAV1 fraction up", nav_fraction, 872, 0, +1},
    {0x1006A, "NAV1 fraction down", nav_fraction, 872, 0, -1},
    {0x10390, "NAV1 transfer", swap_words, 24, 872},
    // NAV/COM 2
    {0x10385, "COM2 whole up", com_whole, 871, 0, +1},
    {0x10384, "COM2 whole down", com_whole, 871, 0, -1},
    {0x10388, "COM2 fraction up", com_fraction, 871, 0, +1},
    {0x10386, "COM2 fraction down", com_fraction, 871, 0, -1},
    {0x1038C, "COM2 transfer", swap_words, 870, 871},
    {0x1006D, "NAV2 whole up", nav_whole, 873, 0, +1},
    {0x1006C, "NAV2 whole down", nav_whole, 873, 0, -1},
    {0x1006F, "NAV2 fraction up", nav_fraction, 873, 0, +1},
    {0x1006E, "NAV2 fraction down", nav_fraction, 873, 0, -1},
    {0x10394, "NAV2 transfer", swap_words, 27, 873},
    // ADF: S1 to S3 step hundreds, tens and units; the knob steps tenths.
    {0x10070, "ADF hundreds up", adf_hundreds, adf_main_token, adf_ext_token, +1},
    {0x10071, "ADF tens up", adf_tens, adf_main_token, adf_ext_token, +1},
    {0x10072, "ADF units up", adf_units, adf_main_token, adf_ext_token, +1},
    {0x1039E, "ADF tenths up", adf_tenths, adf_main_token, adf_ext_token, +1},
    {0x1039D, "ADF tenths down", adf_tenths, adf_main_token, adf_ext_token, -1},
    {0x1024A, "ADF on press (first)", no_token_effect, 0},
    {0x1024B, "ADF on press (second)", no_token_effect, 0},
    // Transponder
    {.event = 0x10073, .name = "XPNDR thousands up", .effect = xpndr_digit, .token = 38, .shift = 12},
    {.event = 0x10074, .name = "XPNDR hundreds up", .effect = xpndr_digit, .token = 38, .shift = 8},
    {.event = 0x10075, .name = "XPNDR tens up", .effect = xpndr_digit, .token = 38, .shift = 4},
    {.event = 0x10076, .name = "XPNDR units up", .effect = xpndr_digit, .token = 38, .shift = 0},
    {0x100B3, "XPNDR code 0000", set_word_zero, 38},
    {0x1039C, "XPNDR mode up", step_knob, xpndr_mode_token, 0, +1},
    {0x1039B, "XPNDR mode down", step_knob, xpndr_mode_token, 0, -1},
    // DME
    {0x102EE, "DME receiver switch", dme_receiver, 355},
    // Autopilot: modes toggle; the rockers step the references.
    {0x1002C, "AP master", toggle, 103},
    {0x10106, "AP heading hold", toggle, 106},
    {0x100C1, "AP nav hold", toggle, 105},
    {0x100BC, "AP approach", toggle, 112},
    {0x100C0, "AP back course", toggle, 113},
    {0x10107, "AP altitude hold", toggle, 108},
    {.event = 0x10164,
     .name = "AP altitude up",
     .effect = step_reference,
     .token = 109,
     .amount = +ap_reference_step,
     .low = ap_altitude_low_ft,
     .high = ap_altitude_high_ft},
    {.event = 0x10165,
     .name = "AP altitude down",
     .effect = step_reference,
     .token = 109,
     .amount = -ap_reference_step,
     .low = ap_altitude_low_ft,
     .high = ap_altitude_high_ft},
    {.event = 0x10166,
     .name = "AP vertical speed up",
     .effect = step_reference,
     .token = 120,
     .amount = +ap_reference_step,
     .low = ap_vertical_low_fpm,
     .high = ap_vertical_high_fpm},
    {.event = 0x10167,
     .name = "AP vertical speed down",
     .effect = step_reference,
     .token = 120,
     .amount = -ap_reference_step,
     .low = ap_vertical_low_fpm,
     .high = ap_vertical_high_fpm},
    {0x1024C, "AP on press (first)", no_token_effect, 0},
    {0x101F4, "AP on press (second)", no_token_effect, 0},
    // Audio panel
    {0x1039F, "Audio COM1", toggle_exclusive, 874, 875},
    {0x103A0, "Audio COM2", toggle_exclusive, 875, 874},
    {0x103A1, "Audio COM1/2", toggle, 876},
    {0x10132, "Audio NAV1", toggle, 877},
    {0x10133, "Audio NAV2", toggle, 878},
    {0x103AD, "Audio MKR", toggle, 881},
    {0x10134, "Audio DME", toggle, 879},
    {0x10136, "Audio ADF", toggle, 880},
};

const EventRow* find_row(std::uint32_t event)
{
    for (const EventRow& row : event_table) {
        if (row.event == event)
            return &row;
    }
    return nullptr;
}

}  // namespace

bool SimModel::apply_event(std::uint32_t event, TokenTable& tokens)
{
    const EventRow* row = find_row(event);
    if (row == nullptr)
        return false;
    row->effect(tokens, *row);
    return true;
}

const char* SimModel::event_name(std::uint32_t event)
{
    const EventRow* row = find_row(event);
    return row != nullptr ? row->name : nullptr;
}

std::vector<std::uint32_t> SimModel::known_events()
{
    std::vector<std::uint32_t> events;
    for (const EventRow& row : event_table)
        events.push_back(row.event);
    return events;
}

int SimModel::apply_trace(const std::vector<TraceEntry>& trace, TokenTable& tokens)
{
    int unknown = 0;
    for (const TraceEntry& entry : trace) {
        if (const auto* sent = std::get_if<EventSent>(&entry))
            unknown += apply_event(sent->event, tokens) ? 0 : 1;
    }
    return unknown;
}

// ---------------------------------------------------------------------------
// Time, flight and settings

double SimModel::distance_nm() const
{
    return std::hypot(along_track_nm_, station_abeam_nm);
}

void SimModel::step(TokenTable& tokens)
{
    tokens.set_value(tick_token, tokens.value(tick_token) + 1);
    const double nm_per_step = settings_.ground_speed_kt / 3600.0 / ticks_per_second;
    along_track_nm_ += direction_ * nm_per_step;
    // Past the turning point the flight turns back towards the station.
    if (along_track_nm_ * direction_ >= turn_back_nm) {
        along_track_nm_ = direction_ * turn_back_nm;
        direction_ = -direction_;
    }
    write_flight(tokens);
}

void SimModel::write_flight(TokenTable& tokens) const
{
    tokens.set_value(ground_speed_token, settings_.ground_speed_kt / knots_per_mps);
    const double distance = distance_nm();
    const bool in_range = distance <= station_range_nm;
    // The DME measures how fast the slant distance shrinks or grows.
    const double closure_kt = settings_.ground_speed_kt * std::fabs(along_track_nm_) / distance;
    const double minutes = closure_kt > 0 ? distance / closure_kt * 60.0 : 0.0;
    tokens.set_value(dme_distance_token, in_range ? distance : 0.0);
    tokens.set_value(dme_speed_token, in_range ? closure_kt : 0.0);
    tokens.set_value(dme_time_token, in_range ? minutes : 0.0);
    tokens.set_value(nav1_signal_token, in_range ? 1.0 : 0.0);
    tokens.set_value(nav2_signal_token, in_range ? 1.0 : 0.0);
}

void SimModel::set_avionics_power(bool on, TokenTable& tokens)
{
    settings_.avionics_power = on;
    tokens.set_value(avionics_power_token, on ? 1.0 : 0.0);
}

void SimModel::set_outside_air(double celsius, TokenTable& tokens)
{
    settings_.outside_air_celsius = celsius;
    tokens.set_value(outside_air_token, celsius / outside_air_celsius_per_unit);
}

void SimModel::set_ground_speed(double knots, TokenTable& tokens)
{
    settings_.ground_speed_kt = knots;
    write_flight(tokens);
}

void SimModel::set_distance(double distance_nm, TokenTable& tokens)
{
    // Inbound on the course: the slant distance is measured from abeam the station.
    const double along = std::sqrt(std::max(distance_nm * distance_nm - station_abeam_nm * station_abeam_nm, 0.0));
    along_track_nm_ = -std::min(along, turn_back_nm);
    direction_ = 1;
    write_flight(tokens);
}

void SimModel::write_initial_tokens(TokenTable& tokens) const
{
    struct Tuned {
        std::uint32_t token;
        std::uint32_t word;
    };
    // NAV/COM 1 and 2, ADF 350.5 kHz, transponder 7000 (the host's choice of a
    // parked aircraft), DME on receiver 1.
    static const Tuned tuned[] = {
        {23, 0x1850}, {617, 0x2272}, {24, 0x1090}, {872, 0x1395}, {870, 0x2180}, {871, 0x2445},
        {27, 0x1170}, {873, 0x1730}, {16, 0x0350}, {18, 0x0005},  {38, 0x7000},  {355, 1},
    };
    for (const Tuned& t : tuned)
        tokens.set_word(t.token, t.word);
    tokens.set_value(874, 1.0);  // COM1 selected on the audio panel
    tokens.set_value(109, 3000);
    tokens.set_value(120, 0);
    tokens.set_value(xpndr_mode_token, 1);  // STBY
    tokens.set_value(avionics_power_token, settings_.avionics_power ? 1.0 : 0.0);
    tokens.set_value(outside_air_token, settings_.outside_air_celsius / outside_air_celsius_per_unit);
    write_flight(tokens);
}

}  // namespace vindrel::host
