// The radio stack running live for the browser page: the loaded module, the
// simulator model behind it, held buttons, and the clicks heard. The module
// is single-threaded, so every call into it happens under the one mutex here.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/model/sim_model.h"

namespace vindrel::host {

// Limits of the simulator's controls, which the page's inputs share.
inline constexpr double outside_air_low_celsius = -60, outside_air_high_celsius = 60;
inline constexpr double ground_speed_high_kt = 400;
inline constexpr double distance_high_nm = 200;
inline constexpr int max_steps_at_once = 180;
inline constexpr int frame_scale_low = 1, frame_scale_high = 3;

// A held repeating rectangle calls its handler every cycle after a short
// delay, as the simulator repeats, and lets go by itself if the page never
// says so (a closed tab, a lost release).
inline constexpr int repeat_delay_cycles = 6;
inline constexpr int max_hold_cycles = 20 * ticks_per_second;
inline constexpr std::size_t sounds_kept = 32;

// A first visit finds the avionics master on, so the audio panel and the
// temperature are lit at once and every unit's ON button switches it on.
inline constexpr SimSettings live_start_settings{.avionics_power = true};

struct HeardSound {
    std::uint64_t seq;
    std::string file;  // "click2.wav", as served under /sound/
};

class LivePanel {
public:
    // Loads the module, its bitmaps and the font; null with `error` set on failure.
    static std::unique_ptr<LivePanel> open(const std::string& module_path, const std::string& resource_dir,
                                           std::string& error);
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    // One 1/18 s: simulated time (unless paused), a held button's repeat, and
    // the panel's update and draw of every gauge.
    void cycle();

    // A press at a gauge-relative point; false with `error` for an unknown gauge.
    // The rectangle's handler runs once; a repeating rectangle stays held
    // until release().
    bool press(const std::string& gauge, int x, int y, std::string& error);
    void release();

    // Unloads the module and loads it fresh, the tokens back to a parked aircraft.
    bool reset(std::string& error);

    void set_avionics_power(bool on);
    void set_outside_air(double celsius);
    void set_ground_speed(double knots);
    void set_distance(double nm);
    void set_paused(bool paused);
    // `count` steps of simulated time, each followed by a panel cycle.
    void step(int count);

    std::string state_json();
    std::string map_json();
    bool frame_png(int scale, std::vector<std::uint8_t>& png, std::string& error);

    std::uint64_t cycles();
    // What the simulator holds and what the gauges last drew, for tests.
    std::uint32_t word(std::uint32_t token);
    double value(std::uint32_t token);
    double picture(const std::string& gauge, int element);
    std::string text(const std::string& gauge, int element);

private:
    LivePanel() = default;
    bool load(std::string& error);
    void panel_cycle();  // under the lock
    template <class Value>
    void change_setting(void (SimModel::*set)(Value, TokenTable&), Value value);
    void take_trace();  // under the lock: events to the model, sounds to the log

    struct Held {
        std::string gauge;
        int x = 0, y = 0;
        int cycles = 0;
    };

    std::mutex mutex_;
    std::string module_path_;
    std::unique_ptr<BitmapLibrary> bitmaps_;
    std::unique_ptr<SegmentFont> font_;
    std::unique_ptr<Panel> panel_;
    SimModel model_{live_start_settings};
    bool paused_ = false;
    std::optional<Held> held_;
    std::deque<HeardSound> sounds_;
    std::uint64_t sound_seq_ = 0;
    std::uint64_t cycles_ = 0;
    std::uint64_t unknown_events_ = 0;
    std::uint64_t loads_ = 0;
    // Draws the frames; it points into the panel, so every load drops it,
    // and a frame at another scale makes a new one.
    std::unique_ptr<StackRenderer> renderer_;
    // The last frame, kept until the panel draws again.
    std::vector<std::uint8_t> frame_;
    std::uint64_t frame_cycle_ = ~0ull;
    int frame_scale_ = 0;
};

}  // namespace vindrel::host
