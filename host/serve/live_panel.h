// The radio stack running live for the browser page: the loaded module, the
// simulator model behind it, held buttons, and the clicks heard. The module
// is single-threaded, so every call into it happens under the one mutex here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/model/sim_model.h"
#include "host/serve/shared_renders.h"

namespace vindrel::host {

// Limits of the simulator's controls, which the page's inputs share.
inline constexpr double outside_air_low_celsius = -60, outside_air_high_celsius = 60;
inline constexpr double ground_speed_high_kt = 400;
inline constexpr double distance_high_nm = 200;
inline constexpr int max_steps_at_once = 180;
inline constexpr int frame_scale_low = 1, frame_scale_high = 3;

// How a held knob or rocker repeats, the host's setting: the press steps at
// once; held past `delay_cycles` it steps every `interval_cycles`, and held
// past `fast_after_cycles` every `fast_interval_cycles`, as the simulator
// itself repeats, once a frame. At 18 cycles a second: a step, 0.39 s of
// rest, 9 steps a second, and from 1.4 s held 18 a second.
struct RepeatSetting {
    int delay_cycles;
    int interval_cycles;
    int fast_after_cycles;  // 0: never faster
    int fast_interval_cycles;
};
inline constexpr RepeatSetting live_repeat{
    .delay_cycles = 7, .interval_cycles = 2, .fast_after_cycles = 25, .fast_interval_cycles = 1};
// Whether a hold held for `held_cycles` steps in that cycle.
bool repeats_at(const RepeatSetting& setting, int held_cycles);

// A hold is a lease: the page renews it while the button is down, and a
// hold not renewed for this many cycles (half a second) lets go by itself,
// whatever became of the page.
inline constexpr int press_lease_cycles = 9;
inline constexpr std::size_t sounds_kept = 32;

// The pages a server pushes to at once; one more is refused until one closes.
inline constexpr int max_pages = 24;
// A page with nothing new hears from the server once a second.
inline constexpr int heartbeat_cycles = ticks_per_second;

// Who pressed: a page the server pushes to, or 0, a caller with no page (a
// script). A page's number is public (the state names it beside its holds
// and sounds); what a page shows to claim a hold is its token, which only
// its own stream is told.
using PageId = std::uint64_t;

// What a push connection has for its page now.
enum class Push {
    message,  // written out
    nothing,  // nothing new yet: ask again after the next publish
    ended,    // the panel is closing, or the page is gone
};

// A first visit finds the avionics master on, so the audio panel and the
// temperature are lit at once and every unit's ON button switches it on.
inline constexpr SimSettings live_start_settings{.avionics_power = true};

struct HeardSound {
    std::uint64_t seq;
    std::string file;  // "click2.wav", as served under /sound/
    PageId page;       // whose press made it: only that page plays it
};

// One gauge, or the panel behind them (gauge empty), placed in the page at
// x, y in panel pixels; the page draws the tiles in the layout's order. A
// panel.cfg's tiles name their window (its background is the tile of no
// gauge); an instance of a panel.cfg is drawn into its placed w by h, and a
// press in it is mapped back to the gauge's own natural_w by natural_h pixels.
struct Tile {
    std::string gauge;
    int x = 0, y = 0, w = 0, h = 0;
    int window = -1;
    int natural_w = 0, natural_h = 0;
};

class PanelFileSource;

// What one page has been sent, kept by whoever pushes to it (one at a time).
struct PageView {
    PageId page = 0;
    int scale = 0;
    bool greeted = false;
    std::uint64_t generation = 0;
    std::uint64_t loads = 0;
    std::uint64_t layouts = 0;
    std::uint64_t panel_readings = 0;
    std::uint64_t state_version = 0;
    std::uint64_t last_sent_cycle = 0;
    std::vector<std::uint64_t> tile_versions;
};

class LivePanel {
public:
    // Loads the module, its bitmaps and the font; null with `error` set on
    // failure. With `panel_file`, the layout is that panel.cfg's windows,
    // every placement an instance (see PanelFileSource), instead of the stack.
    static std::unique_ptr<LivePanel> open(const std::string& module_path, const std::string& resource_dir,
                                           std::string& error, const std::string& panel_file = "");
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;
    ~LivePanel();

    // Looks whether the panel.cfg or its bitmaps changed on disk and, if so,
    // reads it again: a reading that can be laid out is placed at once (the
    // module, its flags and the tokens kept, the instances built anew) and
    // every page gets the new layout; the check's messages go to the pages
    // either way. The files are read without the lock every other call
    // takes, so call it from a thread of its own: the cycle never waits on a
    // file. True when it read the file. Nothing to do without a panel file.
    bool watch_panel_file();

    // One 1/18 s: simulated time (unless paused), a held button's repeat, and
    // the panel's update and draw of every gauge.
    void cycle();

    // A press at a gauge-relative point; false with `error` for an unknown gauge.
    // The rectangle's handler runs once; a repeating rectangle stays held,
    // for as long as `page` renews it, until that page releases. A page's
    // new press ends its own old hold, never another page's.
    bool press(const std::string& gauge, int x, int y, std::string& error, PageId page = 0);
    void release(PageId page = 0);
    // Renews the page's hold for another lease; false when it holds nothing.
    bool renew(PageId page);

    // A page's push connection: opened at a scale (0 when max_pages are
    // open), and closed, which also ends its hold.
    PageId open_page(int scale);
    void close_page(PageId page);
    // The page an open page's token names; nothing for a token no open page has.
    std::optional<PageId> page_of_token(const std::string& token);
    // What is new for the page since its last message (at most one message a
    // cycle, a heartbeat after heartbeat_cycles of nothing), as Server-Sent
    // Events into `out`; the first is a hello with the page's number and token.
    Push take_push(PageView& view, std::string& out);
    // The same, waiting for the next cycle that has something. False once the panel closes.
    bool next_push(PageView& view, std::string& out);
    // Called, under the lock, whenever a cycle or a change published
    // something for the pages: a server that does not wait in next_push asks
    // take_push then. It must not call into the panel.
    void on_publish(std::function<void()> listener);
    // Wakes every waiting page and lets none wait again: the server is stopping.
    void close();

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
    // The picture of the panel at `scale` as drawn at the last cycle: at once
    // when that cycle's picture was drawn already, else handed to `done`
    // later, from a render thread. The render runs outside the lock, from a
    // capture of what the gauges drew, and every asker at one scale while it
    // runs shares it.
    std::optional<RenderResult> frame_png(int scale, SharedRenders::Done done);
    // The same, waiting for it.
    bool frame_png(int scale, std::vector<std::uint8_t>& png, std::string& error);
    // How many frames were drawn, for tests of their sharing.
    std::uint64_t frames_drawn() const { return frames_.renders(); }

    std::uint64_t cycles();
    const std::string& instance() const { return instance_; }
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
    void take_trace(PageId page);  // under the lock: events to the model, sounds to the log
    void repeat_holds();           // under the lock
    void publish();                // under the lock: tiles and state for the pages, then wake them
    std::string steady_state_json() const;
    std::string moving_json() const;
    std::string holds_json() const;
    std::string layout_json() const;
    std::string panel_file_json() const;
    void lay_out();  // under the lock: the tiles of the stack or the panel file, for the panel's instances
    // An instance by its tile's name: NAME, or NAME@N where it is placed more than once.
    GaugeInstance* find_instance(const std::string& name) const;
    const Tile* find_tile(const std::string& gauge) const;

    struct Held {
        PageId page = 0;
        std::string gauge;
        int x = 0, y = 0;
        int rect = -1;  // in the gauge's mouse map
        int cycles = 0;
        int lease_left = press_lease_cycles;
    };
    // A tile as last pushed at one scale: what its gauge drew (its pictures
    // and texts), its pixels, and its PNG as base64.
    struct TileImage {
        std::unique_ptr<StackRenderer> renderer;  // a panel file's tile, drawn alone
        std::string drawn;
        std::vector<std::uint8_t> pixels;
        std::shared_ptr<const std::string> png_base64;
        std::uint64_t version = 0;
    };
    // The stack's tiles are cut from one picture of the whole stack, so the
    // page puts together exactly the picture the host draws, transparency and
    // all; a panel file's tiles are each drawn alone, an instance over its
    // part of its window's background.
    struct ScaleImages {
        int pages = 0;
        std::unique_ptr<StackRenderer> renderer;
        std::vector<TileImage> tiles;  // in tiles_ order; empty until a page asks for the scale
    };
    void refresh_tiles(int scale, ScaleImages& images);
    bool refresh_tile(std::size_t index, int scale, TileImage& image);
    static bool encode_tile(const Canvas& canvas, TileImage& image);
    std::unique_ptr<StackRenderer> tile_renderer(const Tile& tile, int scale, SegmentFont& font,
                                                 std::string& error) const;
    struct FrameScene;
    // Under the lock: the frame's renderers at `scale` and a capture of what
    // the gauges drew, as the work to do outside it.
    SharedRenders::Paint frame_paint(int scale);
    std::shared_ptr<FrameScene> frame_scene(int scale, std::string& error) const;
    struct OpenPage {
        PageId page = 0;
        int scale = 0;
        std::string token;
    };
    // Under the lock: the pushes' common part; the tiles to send are put into `tiles`.
    Push compose_push(PageView& view, std::string& head,
                      std::vector<std::pair<std::size_t, std::shared_ptr<const std::string>>>& tiles);

    std::mutex mutex_;
    std::mutex watch_mutex_;  // one look at the panel file at a time, never under mutex_
    std::string module_path_;
    std::unique_ptr<BitmapLibrary> bitmaps_;
    std::unique_ptr<SegmentFont> font_;
    std::unique_ptr<Panel> panel_;
    SimModel model_{live_start_settings};
    bool paused_ = false;
    std::string instance_;
    std::vector<Held> holds_;
    std::vector<Tile> tiles_;
    int width_ = 0, height_ = 0;
    std::string panel_file_path_;
    std::unique_ptr<PanelFileSource> panel_file_;
    std::uint64_t layouts_ = 0;  // how often the tiles were laid out
    ScaleImages images_[frame_scale_high + 1];
    std::condition_variable published_;
    std::uint64_t generation_ = 0;
    std::string steady_state_;
    std::uint64_t state_version_ = 0;
    PageId last_page_ = 0;
    int pages_open_ = 0;
    std::vector<OpenPage> open_pages_;
    std::function<void()> publish_listener_;
    bool closing_ = false;
    std::deque<HeardSound> sounds_;
    std::uint64_t sound_seq_ = 0;
    std::uint64_t cycles_ = 0;
    std::uint64_t unknown_events_ = 0;
    std::uint64_t loads_ = 0;
    // The frames' renderers by scale, each with a font of its own, since a
    // frame is painted on its scale's thread while the cycle draws the tiles
    // with font_. They point into the panel, so every load and layout drops
    // them; a render running then keeps its own until it ends.
    std::unique_ptr<SegmentFont> frame_fonts_[frame_scale_high + 1];
    std::shared_ptr<FrameScene> frame_scenes_[frame_scale_high + 1];
    // Last: its threads stop before what they paint with goes.
    SharedRenders frames_{frame_scale_high + 1};
};

}  // namespace vindrel::host
