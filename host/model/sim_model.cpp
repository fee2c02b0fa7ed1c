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

// An effect and the name docs/host-contract.md gives its rule under.
struct EffectKind {
    const char* name;
    void (*apply)(TokenTable& tokens, const EventRow& row);
};

// One row form for every event: the effect reads the fields it needs and
// the table leaves the others 0.
struct EventRow {
    std::uint32_t event;
    const char* name;
    const EffectKind* effect;
    std::uint32_t token;    // the token it changes
    std::uint32_t partner;  // the other token it reads or changes
    int amount;             // a step: +1 up, -1 down, or the step of a reference
    int shift;              // the digit's place in a BCD word
    double low, high;       // the limits of a reference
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

void apply_com_whole(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, com_band, true);
}
void apply_com_fraction(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, com_band, false);
}
void apply_nav_whole(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, nav_band, true);
}
void apply_nav_fraction(TokenTable& t, const EventRow& row)
{
    step_frequency(t, row, nav_band, false);
}

void apply_swap_words(TokenTable& t, const EventRow& row)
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

constexpr auto apply_adf_hundreds = adf_step<&AdfDigits::hundreds, adf_low_hundreds, adf_high_hundreds>;
constexpr auto apply_adf_tens = adf_step<&AdfDigits::tens, 0, 9>;
constexpr auto apply_adf_units = adf_step<&AdfDigits::units, 0, 9>;
constexpr auto apply_adf_tenths = adf_step<&AdfDigits::tenths, 0, 9>;

// Transponder digits are octal: 0 to 7, wrapping; a group above 7 steps to 0.
void apply_xpndr_digit(TokenTable& t, const EventRow& row)
{
    const std::uint32_t code = t.word(row.token) & 0xFFFF;
    const int now = static_cast<int>((code >> row.shift) & 0xF);
    const int next = now >= 7 ? 0 : now + 1;
    t.set_word(row.token, (code & ~group(0xF, row.shift)) | group(next, row.shift));
}

void apply_set_word_zero(TokenTable& t, const EventRow& row)
{
    t.set_word(row.token, 0);
}

// The mode knob turns between stops at OFF and ALT.
void apply_step_knob(TokenTable& t, const EventRow& row)
{
    const double now = t.value(row.token);
    const int position = now >= 0 && now < xpndr_mode_count ? static_cast<int>(now) : 0;
    t.set_value(row.token, std::clamp(position + row.amount, 0, xpndr_mode_count - 1));
}

// The DME follows receiver 1 or 2; anything else switches to 1.
void apply_dme_receiver(TokenTable& t, const EventRow& row)
{
    const std::int32_t now = static_cast<std::int32_t>(t.word(row.token));
    t.set_word(row.token, now == 1 ? 2u : 1u);
}

// A toggle makes 0 into 1 and anything else into 0.
void apply_toggle(TokenTable& t, const EventRow& row)
{
    t.set_value(row.token, t.value(row.token) == 0.0 ? 1.0 : 0.0);
}

// COM1 and COM2 on the audio panel: selecting one deselects the other.
void apply_toggle_exclusive(TokenTable& t, const EventRow& row)
{
    apply_toggle(t, row);
    if (t.value(row.token) == 1.0)
        t.set_value(row.partner, 0.0);
}

// A reference steps by its amount and stops at its limits; a value that is not
// a number starts again from 0.
void apply_step_reference(TokenTable& t, const EventRow& row)
{
    double now = t.value(row.token);
    if (std::isnan(now))
        now = 0;
    t.set_value(row.token, std::clamp(now + row.amount, row.low, row.high));
}

// What the units switch inside the simulator on their ON presses has no token
// the gauges show: the module's own ON flags light them.
void apply_none(TokenTable&, const EventRow&) {}

// The effects by name, in the order docs/host-contract.md describes them.
constexpr EffectKind com_whole = {"com_whole", apply_com_whole};
constexpr EffectKind com_fraction = {"com_fraction", apply_com_fraction};
constexpr EffectKind nav_whole = {"nav_whole", apply_nav_whole};
constexpr EffectKind nav_fraction = {"nav_fraction", apply_nav_fraction};
constexpr EffectKind swap_words = {"swap_words", apply_swap_words};
constexpr EffectKind adf_hundreds = {"adf_hundreds", apply_adf_hundreds};
constexpr EffectKind adf_tens = {"adf_tens", apply_adf_tens};
constexpr EffectKind adf_units = {"adf_units", apply_adf_units};
constexpr EffectKind adf_tenths = {"adf_tenths", apply_adf_tenths};
constexpr EffectKind xpndr_digit = {"xpndr_digit", apply_xpndr_digit};
constexpr EffectKind set_word_zero = {"set_word_zero", apply_set_word_zero};
constexpr EffectKind step_knob = {"step_knob", apply_step_knob};
constexpr EffectKind dme_receiver = {"dme_receiver", apply_dme_receiver};
constexpr EffectKind toggle = {"toggle", apply_toggle};
constexpr EffectKind toggle_exclusive = {"toggle_exclusive", apply_toggle_exclusive};
constexpr EffectKind step_reference = {"step_reference", apply_step_reference};
constexpr EffectKind none = {"none", apply_none};

constexpr double ap_altitude_min_ft = 0, ap_altitude_max_ft = 99999;
constexpr double ap_vertical_speed_min_fpm = -9999, ap_vertical_speed_max_fpm = 9999;
constexpr int ap_reference_step = 100;  // ft, and ft/min
constexpr std::uint32_t no_token = 0;

// Every event a gauge sends, grouped by the unit that sends it.
// clang-format off
const EventRow event_table[] = {
    // event                       name                      effect             token                    partner             amount              shift low                      high
    // NAV/COM 1: knob halves step the standby frequencies, STBY swaps.
    {com1_whole_up_event,          "COM1 whole up",          &com_whole,        com1_standby_token,      no_token,           +1,                 0,  0,                         0},
    {com1_whole_down_event,        "COM1 whole down",        &com_whole,        com1_standby_token,      no_token,           -1,                 0,  0,                         0},
    {com1_fraction_up_event,       "COM1 fraction up",       &com_fraction,     com1_standby_token,      no_token,           +1,                 0,  0,                         0},
    {com1_fraction_down_event,     "COM1 fraction down",     &com_fraction,     com1_standby_token,      no_token,           -1,                 0,  0,                         0},
    {com1_transfer_event,          "COM1 transfer",          &swap_words,       com1_active_token,       com1_standby_token, 0,                  0,  0,                         0},
    {nav1_whole_up_event,          "NAV1 whole up",          &nav_whole,        nav1_standby_token,      no_token,           +1,                 0,  0,                         0},
    {nav1_whole_down_event,        "NAV1 whole down",        &nav_whole,        nav1_standby_token,      no_token,           -1,                 0,  0,                         0},
    {nav1_fraction_up_event,       "NAV1 fraction up",       &nav_fraction,     nav1_standby_token,      no_token,           +1,                 0,  0,                         0},
    {nav1_fraction_down_event,     "NAV1 fraction down",     &nav_fraction,     nav1_standby_token,      no_token,           -1,                 0,  0,                         0},
    {nav1_transfer_event,          "NAV1 transfer",          &swap_words,       nav1_active_token,       nav1_standby_token, 0,                  0,  0,                         0},
    // NAV/COM 2
    {com2_whole_up_event,          "COM2 whole up",          &com_whole,        com2_standby_token,      no_token,           +1,                 0,  0,                         0},
    {com2_whole_down_event,        "COM2 whole down",        &com_whole,        com2_standby_token,      no_token,           -1,                 0,  0,                         0},
    {com2_fraction_up_event,       "COM2 fraction up",       &com_fraction,     com2_standby_token,      no_token,           +1,                 0,  0,                         0},
    {com2_fraction_down_event,     "COM2 fraction down",     &com_fraction,     com2_standby_token,      no_token,           -1,                 0,  0,                         0},
    {com2_transfer_event,          "COM2 transfer",          &swap_words,       com2_active_token,       com2_standby_token, 0,                  0,  0,                         0},
    {nav2_whole_up_event,          "NAV2 whole up",          &nav_whole,        nav2_standby_token,      no_token,           +1,                 0,  0,                         0},
    {nav2_whole_down_event,        "NAV2 whole down",        &nav_whole,        nav2_standby_token,      no_token,           -1,                 0,  0,                         0},
    {nav2_fraction_up_event,       "NAV2 fraction up",       &nav_fraction,     nav2_standby_token,      no_token,           +1,                 0,  0,                         0},
    {nav2_fraction_down_event,     "NAV2 fraction down",     &nav_fraction,     nav2_standby_token,      no_token,           -1,                 0,  0,                         0},
    {nav2_transfer_event,          "NAV2 transfer",          &swap_words,       nav2_active_token,       nav2_standby_token, 0,                  0,  0,                         0},
    // ADF: S1 to S3 step hundreds, tens and units; the knob steps tenths.
    {adf_hundreds_up_event,        "ADF hundreds up",        &adf_hundreds,     adf_main_token,          adf_ext_token,      +1,                 0,  0,                         0},
    {adf_tens_up_event,            "ADF tens up",            &adf_tens,         adf_main_token,          adf_ext_token,      +1,                 0,  0,                         0},
    {adf_units_up_event,           "ADF units up",           &adf_units,        adf_main_token,          adf_ext_token,      +1,                 0,  0,                         0},
    {adf_tenths_up_event,          "ADF tenths up",          &adf_tenths,       adf_main_token,          adf_ext_token,      +1,                 0,  0,                         0},
    {adf_tenths_down_event,        "ADF tenths down",        &adf_tenths,       adf_main_token,          adf_ext_token,      -1,                 0,  0,                         0},
    {adf_on_first_event,           "ADF on press (first)",   &none,             no_token,                no_token,           0,                  0,  0,                         0},
    {adf_on_second_event,          "ADF on press (second)",  &none,             no_token,                no_token,           0,                  0,  0,                         0},
    // Transponder
    {xpndr_thousands_up_event,     "XPNDR thousands up",     &xpndr_digit,      xpndr_code_token,        no_token,           0,                  12, 0,                         0},
    {xpndr_hundreds_up_event,      "XPNDR hundreds up",      &xpndr_digit,      xpndr_code_token,        no_token,           0,                  8,  0,                         0},
    {xpndr_tens_up_event,          "XPNDR tens up",          &xpndr_digit,      xpndr_code_token,        no_token,           0,                  4,  0,                         0},
    {xpndr_units_up_event,         "XPNDR units up",         &xpndr_digit,      xpndr_code_token,        no_token,           0,                  0,  0,                         0},
    {xpndr_code_zero_event,        "XPNDR code 0000",        &set_word_zero,    xpndr_code_token,        no_token,           0,                  0,  0,                         0},
    {xpndr_mode_up_event,          "XPNDR mode up",          &step_knob,        xpndr_mode_token,        no_token,           +1,                 0,  0,                         0},
    {xpndr_mode_down_event,        "XPNDR mode down",        &step_knob,        xpndr_mode_token,        no_token,           -1,                 0,  0,                         0},
    // DME
    {dme_receiver_switch_event,    "DME receiver switch",    &dme_receiver,     dme_receiver_token,      no_token,           0,                  0,  0,                         0},
    // Autopilot: modes toggle; the rockers step the references.
    {ap_master_event,              "AP master",              &toggle,           ap_master_token,         no_token,           0,                  0,  0,                         0},
    {ap_heading_hold_event,        "AP heading hold",        &toggle,           ap_heading_token,        no_token,           0,                  0,  0,                         0},
    {ap_nav_hold_event,            "AP nav hold",            &toggle,           ap_nav_token,            no_token,           0,                  0,  0,                         0},
    {ap_approach_event,            "AP approach",            &toggle,           ap_approach_token,       no_token,           0,                  0,  0,                         0},
    {ap_back_course_event,         "AP back course",         &toggle,           ap_back_course_token,    no_token,           0,                  0,  0,                         0},
    {ap_altitude_hold_event,       "AP altitude hold",       &toggle,           ap_altitude_hold_token,  no_token,           0,                  0,  0,                         0},
    {ap_altitude_up_event,         "AP altitude up",         &step_reference,   ap_altitude_token,       no_token,           +ap_reference_step, 0,  ap_altitude_min_ft,        ap_altitude_max_ft},
    {ap_altitude_down_event,       "AP altitude down",       &step_reference,   ap_altitude_token,       no_token,           -ap_reference_step, 0,  ap_altitude_min_ft,        ap_altitude_max_ft},
    {ap_vertical_speed_up_event,   "AP vertical speed up",   &step_reference,   ap_vertical_speed_token, no_token,           +ap_reference_step, 0,  ap_vertical_speed_min_fpm, ap_vertical_speed_max_fpm},
    {ap_vertical_speed_down_event, "AP vertical speed down", &step_reference,   ap_vertical_speed_token, no_token,           -ap_reference_step, 0,  ap_vertical_speed_min_fpm, ap_vertical_speed_max_fpm},
    {ap_on_first_event,            "AP on press (first)",    &none,             no_token,                no_token,           0,                  0,  0,                         0},
    {ap_on_second_event,           "AP on press (second)",   &none,             no_token,                no_token,           0,                  0,  0,                         0},
    // Audio panel
    {audio_com1_event,             "Audio COM1",             &toggle_exclusive, audio_com1_token,        audio_com2_token,   0,                  0,  0,                         0},
    {audio_com2_event,             "Audio COM2",             &toggle_exclusive, audio_com2_token,        audio_com1_token,   0,                  0,  0,                         0},
    {audio_com_both_event,         "Audio COM1/2",           &toggle,           audio_com_both_token,    no_token,           0,                  0,  0,                         0},
    {audio_nav1_event,             "Audio NAV1",             &toggle,           audio_nav1_token,        no_token,           0,                  0,  0,                         0},
    {audio_nav2_event,             "Audio NAV2",             &toggle,           audio_nav2_token,        no_token,           0,                  0,  0,                         0},
    {audio_marker_event,           "Audio MKR",              &toggle,           audio_marker_token,      no_token,           0,                  0,  0,                         0},
    {audio_dme_event,              "Audio DME",              &toggle,           audio_dme_token,         no_token,           0,                  0,  0,                         0},
    {audio_adf_event,              "Audio ADF",              &toggle,           audio_adf_token,         no_token,           0,                  0,  0,                         0},
};
// clang-format on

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
    row->effect->apply(tokens, *row);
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

std::vector<EventEffect> SimModel::event_effects()
{
    std::vector<EventEffect> rows;
    for (const EventRow& row : event_table) {
        rows.push_back(
            {row.event, row.name, row.effect->name, row.token, row.partner, row.amount, row.shift, row.low, row.high});
    }
    return rows;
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

StationReading read_station(const Station& station, double along_track_nm, double ground_speed_kt)
{
    StationReading reading;
    const double along_nm = along_track_nm - station.along_nm;
    reading.distance_nm = std::hypot(along_nm, station.abeam_nm);
    reading.in_range = reading.distance_nm <= station_range_nm;
    // The DME measures how fast the slant distance shrinks or grows.
    if (reading.distance_nm > 0)
        reading.closure_kt = ground_speed_kt * std::fabs(along_nm) / reading.distance_nm;
    reading.minutes = reading.closure_kt > 0 ? reading.distance_nm / reading.closure_kt * 60.0 : 0.0;
    return reading;
}

double SimModel::distance_nm() const
{
    return read_station(nav1_station, along_track_nm_, settings_.ground_speed_kt).distance_nm;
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
    const StationReading nav1 = read_station(nav1_station, along_track_nm_, settings_.ground_speed_kt);
    const StationReading nav2 = read_station(nav2_station, along_track_nm_, settings_.ground_speed_kt);
    tokens.set_value(nav1_signal_token, nav1.in_range ? 1.0 : 0.0);
    tokens.set_value(nav2_signal_token, nav2.in_range ? 1.0 : 0.0);
    // The DME reads the station of the receiver it follows; anything but 2 is receiver 1.
    const StationReading& dme = static_cast<std::int32_t>(tokens.word(dme_receiver_token)) == 2 ? nav2 : nav1;
    tokens.set_value(dme_distance_token, dme.in_range ? dme.distance_nm : 0.0);
    tokens.set_value(dme_speed_token, dme.in_range ? dme.closure_kt : 0.0);
    tokens.set_value(dme_time_token, dme.in_range ? dme.minutes : 0.0);
}

// The modes the autopilot drops when its power goes.
const std::uint32_t autopilot_mode_tokens[] = {
    ap_master_token, ap_heading_token, ap_nav_token, ap_approach_token, ap_back_course_token, ap_altitude_hold_token,
};

void SimModel::set_avionics_power(bool on, TokenTable& tokens)
{
    settings_.avionics_power = on;
    tokens.set_value(avionics_power_token, on ? 1.0 : 0.0);
    if (!on) {
        for (const std::uint32_t token : autopilot_mode_tokens)
            tokens.set_value(token, 0.0);
    }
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
        {com1_active_token, 0x1850},  {com1_standby_token, 0x2272}, {nav1_active_token, 0x1090},
        {nav1_standby_token, 0x1395}, {com2_active_token, 0x2180},  {com2_standby_token, 0x2445},
        {nav2_active_token, 0x1170},  {nav2_standby_token, 0x1730}, {adf_main_token, 0x0350},
        {adf_ext_token, 0x0005},      {xpndr_code_token, 0x7000},   {dme_receiver_token, 1},
    };
    for (const Tuned& t : tuned)
        tokens.set_word(t.token, t.word);
    tokens.set_value(audio_com1_token, 1.0);  // COM1 selected on the audio panel
    tokens.set_value(ap_altitude_token, 3000);
    tokens.set_value(ap_vertical_speed_token, 0);
    tokens.set_value(xpndr_mode_token, 1);  // STBY
    tokens.set_value(avionics_power_token, settings_.avionics_power ? 1.0 : 0.0);
    tokens.set_value(outside_air_token, settings_.outside_air_celsius / outside_air_celsius_per_unit);
    write_flight(tokens);
}

}  // namespace vindrel::host
