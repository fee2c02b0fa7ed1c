// The simulator behind the panel: what each event the gauges send does to the
// tokens, in one table, plus the clock (token 1) and a simple flight past one
// station that feeds the DME, the ground speed and the NAV signal flags.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/model/sim_numbers.h"
#include "host/panel/panel.h"

namespace vindrel::host {

inline constexpr int xpndr_mode_count = 5;
const char* xpndr_mode_name(double mode);

inline constexpr int ticks_per_second = 18;
inline constexpr double outside_air_celsius_per_unit = 256;  // the OAT gauge shows 256 * token 350
inline constexpr double knots_per_mps = 3600.0 / 1852.0;

// The flight: a straight course that passes `station_abeam_nm` beside the
// station, flown inbound, on past the station to `turn_back_nm` beyond it,
// then back again, for as long as the host runs. Along-track distances are
// measured from abeam that station, negative before it.
inline constexpr double station_abeam_nm = 1.0;
inline constexpr double turn_back_nm = 60.0;
inline constexpr double station_range_nm = 40.0;       // NAV signal and DME readings within this slant range
inline constexpr double start_along_track_nm = -30.0;  // where a new model's flight starts, inbound

// Where each NAV receiver's station stands: receiver 1's on the course, the
// one the flight passes; receiver 2's off to one side further along, so the
// two receivers and the DME on each read differently.
struct Station {
    double along_nm = 0;  // abeam this point of the course
    double abeam_nm = 0;  // that far beside it
};
inline constexpr Station nav1_station{0.0, station_abeam_nm};
inline constexpr Station nav2_station{25.0, 15.0};

// What a receiver reads of its station from a point of the course.
struct StationReading {
    double distance_nm = 0;  // slant distance
    double closure_kt = 0;   // how fast that distance shrinks or grows
    double minutes = 0;      // to the station at that closure; 0 when not closing
    bool in_range = false;
};
StationReading read_station(const Station& station, double along_track_nm, double ground_speed_kt);

struct SimSettings {
    bool avionics_power = false;
    double outside_air_celsius = 15;
    double ground_speed_kt = 120;
};

// Decoded NAV/COM words: 1ab.cd from the word whose groups are a, b, c, d.
struct Frequency {
    int mhz = 0;         // 100 to 199
    int hundredths = 0;  // 0 to 99
};
Frequency decode_navcom(std::uint32_t word);
std::uint32_t encode_navcom(Frequency frequency);

// One row of the model's event table: the event, the effect's name (its
// rule is in docs/host-contract.md, "The simulator model") and what the
// effect reads of the row: the token it changes, another it reads or
// changes, a step, a digit's place and the limits of a reference.
struct EventEffect {
    std::uint32_t event;
    const char* name;
    const char* effect;
    std::uint32_t token;
    std::uint32_t partner;
    int amount;
    int shift;
    double low, high;
};

class SimModel {
public:
    SimModel() = default;
    explicit SimModel(const SimSettings& settings) : settings_(settings) {}

    // Applies one event to the tokens. False for an event the model does not
    // know, which changes nothing.
    static bool apply_event(std::uint32_t event, TokenTable& tokens);
    // A short name of a known event ("COM1 whole up"), or null.
    static const char* event_name(std::uint32_t event);
    // Every event the table knows, in table order.
    static std::vector<std::uint32_t> known_events();
    // The table itself, row by row, as docs/host-contract.md gives it.
    static std::vector<EventEffect> event_effects();

    // Applies the events of a trace in order; returns how many were unknown.
    static int apply_trace(const std::vector<TraceEntry>& trace, TokenTable& tokens);

    // One 1/18 s of simulated time: the clock counts one, the flight moves on.
    void step(TokenTable& tokens);

    // The simulator's own controls; each writes its token at once. Losing
    // the avionics power disengages every autopilot mode, as the servos drop out.
    void set_avionics_power(bool on, TokenTable& tokens);
    void set_outside_air(double celsius, TokenTable& tokens);
    void set_ground_speed(double knots, TokenTable& tokens);
    // Puts the flight `distance_nm` from the station, inbound.
    void set_distance(double distance_nm, TokenTable& tokens);

    const SimSettings& settings() const { return settings_; }
    double along_track_nm() const { return along_track_nm_; }  // negative before the station
    bool inbound() const { return direction_ > 0 ? along_track_nm_ < 0 : along_track_nm_ > 0; }
    double distance_nm() const;  // to receiver 1's station

    // A parked aircraft with its radios tuned: frequencies, codes, receiver,
    // the settings' power and temperature, and the flight's readings.
    void write_initial_tokens(TokenTable& tokens) const;

private:
    void write_flight(TokenTable& tokens) const;

    SimSettings settings_;
    double along_track_nm_ = start_along_track_nm;
    int direction_ = 1;  // +1 while along_track grows
};

}  // namespace vindrel::host
