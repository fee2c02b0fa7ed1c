/*
 * Runs a loaded instrument panel module beside a small simulator model and serves it to browser
 * pages as tiles, JSON and whole-frame PNGs. A cycle steps the model, repeats held presses, lets
 * the panel draw, applies the events in its trace to the tokens and publishes. Publishing redraws
 * tiles for the scales that pages show and raises a generation number; each page's view compares
 * its versions with the current ones to find what to send. Private helpers here expect mutex_ to
 * be held already, while JSON text and frame painting that can wait are done outside it.
 */
#include "host/serve/live_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <limits>
#include <random>

#include "host/panel_cfg/check_command.h"
#include "host/parse/json.h"
#include "host/parse/numbers.h"
#include "host/serve/click_sounds.h"
#include "host/serve/panel_layouts.h"
#include "host/serve/rect_purposes.h"
#include "host/serve/tile_png.h"

namespace vindrel::host {

namespace {

// Lights and buttons by name, as the page and its tests look for them: the
// gauge and the element (counted along its chain) whose picture shows it.
struct NamedLight {
    // The key this light gets in the "lights" object.
    const char* name;
    // Compared with the gauge's plain name, not an instance name such as "AP@2".
    const char* gauge;
    // Counted from 1, so lights_json reads elements[element - 1].
    int element;
};

// The order here is the order of the fields in the answer. A row whose gauge is not placed, or
// whose element lies past the end of the chain, gives no field and no error.
const NamedLight named_lights[] = {
    {"audio_com1", "Audio", 2},
    {"audio_com2", "Audio", 3},
    {"audio_com12", "Audio", 4},
    {"audio_nav1", "Audio", 5},
    {"audio_nav2", "Audio", 6},
    {"audio_mkr", "Audio", 7},
    {"audio_dme", "Audio", 8},
    {"audio_adf", "Audio", 9},
    {"ap_annunciator_ap", "AP", 4},
    {"ap_annunciator_hdg", "AP", 5},
    {"ap_annunciator_nav", "AP", 6},
    {"ap_annunciator_apr", "AP", 7},
    {"ap_annunciator_bc", "AP", 8},
    {"ap_annunciator_alt", "AP", 9},
    {"ap_button_ap", "AP", 10},
    {"ap_button_hdg", "AP", 11},
    {"ap_button_nav", "AP", 12},
    {"ap_button_apr", "AP", 13},
    {"ap_button_bc", "AP", 14},
    {"ap_button_alt", "AP", 15},
    {"ap_on", "AP", 16},
    {"adf_on", "ADF", 3},
    {"dme_on", "DME", 13},
    {"dme_minutes", "DME", 14},
    {"navcom1_on", "NavCom1", 7},
    {"navcom1_com_act", "NavCom1", 8},
    {"navcom1_nav_act", "NavCom1", 9},
    {"navcom2_on", "NavCom2", 6},
    {"navcom2_com_act", "NavCom2", 8},
    {"navcom2_nav_act", "NavCom2", 9},
    {"oat_fahrenheit", "OAT", 4},
    {"oat_lit", "OAT", 7},
    {"xpndr_vfr", "XPNR", 4},
    {"xpndr_on", "XPNR", 5},
};

// Values outside the three known cursors become "none", so the page gets a word it can handle
// whatever the module holds.
const char* cursor_name(std::int32_t cursor)
{
    switch (cursor) {
    case cursor_hand:
        return "hand";
    case cursor_up_arrow:
        return "up";
    case cursor_down_arrow:
        return "down";
    default:
        return "none";
    }
}

// The hundredths are padded to two digits: 118 MHz and 5 hundredths read "118.05", where an
// unpadded print would give "118.5", another frequency.
std::string navcom_text(std::uint32_t word)
{
    const Frequency f = decode_navcom(word);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", f.mhz, f.hundredths);
    return text;
}

// Each digit is one four-bit group. The thousands and the tenths come from `ext`, the three digits
// between them from `main`: main 0x0345 with ext 0x0102 reads "1345.2".
std::string adf_text(std::uint32_t main, std::uint32_t ext)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%u%u%u.%u", (ext >> 8) & 15, (main >> 8) & 15, (main >> 4) & 15, main & 15,
                  ext & 15);
    return text;
}

// Four digits of four bits each, highest first, so the word 0x1200 reads "1200". Leading zeros
// stay, because each group is printed on its own.
std::string code_text(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%u%u%u", (word >> 12) & 15, (word >> 8) & 15, (word >> 4) & 15, word & 15);
    return text;
}

// The name is quoted here but the value goes in as it stands, so it must be finished JSON: a text
// has to pass through json_string first.
std::string field(const char* name, const std::string& json)
{
    return json_string(name) + ": " + json;
}

// Takes members already written by field and joins them in the order given. An empty vector gives
// "{}", and a name given twice is written twice.
std::string object(const std::vector<std::string>& fields)
{
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? ", " : "") + fields[i];
    return out + "}";
}

std::string flag(bool on)
{
    return on ? "true" : "false";
}

// The items must be finished JSON values; an empty vector gives "[]".
std::string list(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// What the DME reads this cycle, which changes as the flight moves.
std::string dme_readings(const TokenTable& tokens)
{
    return field("distance_nm", json_number(tokens.value(dme_distance_token))) + ", " +
           field("speed_kt", json_number(tokens.value(dme_speed_token))) + ", " +
           field("time_min", json_number(tokens.value(dme_time_token)));
}

// What the simulator holds of the radios, as a pilot would read it; the
// DME's readings only `with_readings`.
std::string radios_json(const TokenTable& tokens, bool with_readings)
{
    auto pair = [&](std::uint32_t active, std::uint32_t standby) {
        return object({field("active", json_string(navcom_text(tokens.word(active)))),
                       field("standby", json_string(navcom_text(tokens.word(standby))))});
    };
    const std::string xpndr = object({field("code", json_string(code_text(tokens.word(xpndr_code_token)))),
                                      field("mode", json_string(xpndr_mode_name(tokens.value(xpndr_mode_token))))});
    // Read as signed, so a word of 0xFFFFFFFF is written as -1 and not as 4294967295.
    const std::int32_t receiver = static_cast<std::int32_t>(tokens.word(dme_receiver_token));
    std::vector<std::string> dme_fields = {field("receiver", std::to_string(receiver))};
    if (with_readings)
        dme_fields.push_back(dme_readings(tokens));
    const std::string dme = object(dme_fields);
    return object({field("com1", pair(com1_active_token, com1_standby_token)),
                   field("nav1", pair(nav1_active_token, nav1_standby_token)),
                   field("com2", pair(com2_active_token, com2_standby_token)),
                   field("nav2", pair(nav2_active_token, nav2_standby_token)),
                   field("adf", json_string(adf_text(tokens.word(adf_main_token), tokens.word(adf_ext_token)))),
                   field("xpndr", xpndr), field("dme", dme),
                   field("nav1_signal", json_number(tokens.value(nav1_signal_token))),
                   field("nav2_signal", json_number(tokens.value(nav2_signal_token)))});
}

// The autopilot's tokens, by their names in the state answer.
struct NamedToken {
    const char* name;
    std::uint32_t token;
};

// These are written through TokenTable::value as plain numbers, the on/off ones included, so the
// page sees numbers and not true or false.
const NamedToken autopilot_tokens[] = {
    {"master", ap_master_token},
    {"heading", ap_heading_token},
    {"nav", ap_nav_token},
    {"approach", ap_approach_token},
    {"back_course", ap_back_course_token},
    {"altitude_hold", ap_altitude_hold_token},
    {"altitude_ft", ap_altitude_token},
    {"vertical_speed_fpm", ap_vertical_speed_token},
};

std::string autopilot_json(const TokenTable& tokens)
{
    std::vector<std::string> fields;
    for (const NamedToken& named : autopilot_tokens)
        fields.push_back(field(named.name, json_number(tokens.value(named.token))));
    return object(fields);
}

// What the gauges drew at their last draw: every picture and text.
std::string drawn_json(const Panel& panel)
{
    std::vector<std::string> gauges;
    for (const GaugeInstance& gauge : panel.gauges()) {
        std::vector<std::string> elements;
        for (const ElementInstance& element : gauge.elements) {
            // The element's own number goes into its entry, because kinds other than icon and
            // string are left out and a position in the list would not identify it.
            const std::string number = field("element", std::to_string(element.number));
            if (element.record->kind == ElementKind::icon)
                elements.push_back(object({number, field("picture", json_number(element.picture))}));
            else if (element.record->kind == ElementKind::string)
                elements.push_back(object({number, field("text", json_string(element.text.get()))}));
        }
        gauges.push_back(field(instance_label(gauge).c_str(), list(elements)));
    }
    return object(gauges);
}

std::string lights_json(const Panel& panel)
{
    std::vector<std::string> lights;
    for (const NamedLight& light : named_lights) {
        // Every instance of a gauge shows the module's one state: the first says it.
        for (const GaugeInstance& gauge : panel.gauges()) {
            // The length is tested before elements[light.element - 1] is read, so a gauge with a
            // shorter chain than the table expects is passed over.
            if (gauge.name == light.gauge && light.element <= static_cast<int>(gauge.elements.size())) {
                lights.push_back(
                    field(light.name, std::to_string(picture_index(gauge.elements[light.element - 1].picture))));
                break;
            }
        }
    }
    return object(lights);
}

// What a gauge drew, pictures as the renderer picks them and texts: equal
// strings draw equal tiles, so only a changed one is drawn again.
void drawn_key(const GaugeInstance& gauge, std::string& key)
{
    // Emptied first, so a caller can use one string for gauge after gauge and keep its storage.
    key.clear();
    // An icon adds one character, a text its bytes and a closing NUL. Without the NUL the
    // neighbouring texts "12", "3" and "1", "23" would give the same key, and a changed tile would
    // not be drawn again.
    for (const ElementInstance& element : gauge.elements) {
        if (element.record->kind == ElementKind::icon)
            key += static_cast<char>('0' + picture_index(element.picture));
        else if (element.record->kind == ElementKind::string && element.text != nullptr)
            key.append(element.text.get()).push_back('\0');
    }
}

// A name the page tells one server run from the next by.
std::string new_instance()
{
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Two 32-bit draws fill the high and low halves, and the clock is mixed in, so two runs differ
    // even if the random source should repeat itself.
    const std::uint64_t id = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ now;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
    return text;
}

// What a page shows to claim its holds: 128 bits from the system's source of
// randomness, so no other client can guess it.
std::string new_token()
{
    std::random_device device;
    std::string token;
    char text[12];
    // Four draws of 32 bits, each padded to eight hex digits, give a text that is 32 characters
    // long whatever the values.
    for (int i = 0; i < 4; ++i) {
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
        token += text;
    }
    return token;
}

// The up/down partner of a rectangle: an up arrow's is the down arrow just
// below it and overlapping it by at least half the narrower width (the two
// halves of one knob side or one rocker), and the down arrow's that up arrow.
int partner_rect(const GaugeInstance& gauge, int index)
{
    // The largest space allowed between the two boxes, in the gauge's own pixels and so
    // independent of the scale the instance is shown at.
    constexpr int max_gap = 8;
    auto pairs = [](const MouseRect& up, const MouseRect& down) {
        if (up.cursor != cursor_up_arrow || down.cursor != cursor_down_arrow)
            return false;
        // With an up box at x 0, y 10, 20 wide and 12 high, and a down box at x 8, y 25, 16 wide,
        // the gap is 25 - 22 = 3 and the overlap 20 - 8 = 12. Twice 12 is at least the narrower
        // width of 16, so they pair.
        const int gap = down.box.y - (up.box.y + up.box.h);
        const int overlap = std::min(up.box.x + up.box.w, down.box.x + down.box.w) - std::max(up.box.x, down.box.x);
        // A negative gap means that the boxes overlap in height, which rules the pair out.
        // Doubling the overlap keeps the test for half the width in whole numbers.
        return gap >= 0 && gap <= max_gap && 2 * overlap >= std::min(up.box.w, down.box.w);
    };
    const MouseRect& rect = *gauge.rects[static_cast<std::size_t>(index)];
    // Both orders are tried, so the same search serves an up arrow and a down arrow. Where several
    // rectangles would fit, the first in the gauge's order is taken.
    for (std::size_t other = 0; other < gauge.rects.size(); ++other) {
        if (static_cast<int>(other) != index && (pairs(rect, *gauge.rects[other]) || pairs(*gauge.rects[other], rect)))
            return static_cast<int>(other);
    }
    // No partner: layout_json passes the -1 on as "pair".
    return -1;
}

// A tile's pixel back in its gauge's own pixels, or a gauge pixel out in the
// tile's: v * to / from, rounded down (`up`: rounded up).
int through(int v, int to, int from, bool up = false)
{
    // A missing source size would divide by zero, so the value is returned unscaled, as it is when
    // both sizes are equal.
    if (from <= 0 || to == from)
        return v;
    // Worked in double, so the product cannot overflow an int and the fraction is kept for the
    // rounding: 7 taken from 100 to 150 is 10.5, giving 10 or, with `up`, 11.
    const double scaled = static_cast<double>(v) * to / from;
    // floor and not a plain cast, because a cast would move a negative point towards zero: -0.5
    // has to become -1 to stay outside the box.
    return static_cast<int>(up ? std::ceil(scaled) : std::floor(scaled));
}

}  // namespace

LivePanel::~LivePanel() = default;

// Says whether a press held for this many cycles clicks again now. With a delay of 9, an interval
// of 3, a fast phase from 30 and a fast interval of 1, it clicks at 9, 12 and so on to 27, then at
// 30, 31, 32. Both intervals must be above zero, since they are divisors.
bool repeats_at(const RepeatSetting& setting, int held_cycles)
{
    if (held_cycles < setting.delay_cycles)
        return false;
    // A fast_after_cycles of 0 turns the fast phase off. The count starts afresh at its beginning,
    // so the first fast click falls exactly on fast_after_cycles, whatever the slow rhythm was.
    if (setting.fast_after_cycles > 0 && held_cycles >= setting.fast_after_cycles)
        return (held_cycles - setting.fast_after_cycles) % setting.fast_interval_cycles == 0;
    return (held_cycles - setting.delay_cycles) % setting.interval_cycles == 0;
}

// Builds a panel ready to serve, or returns null with `error` saying why. Bitmaps and fonts come
// before load, which needs the bitmaps for the layout and draws a first cycle; a half-built object
// is never handed out.
std::unique_ptr<LivePanel> LivePanel::open(const std::string& module_path, const std::string& resource_dir,
                                           std::string& error, const std::string& panel_file)
{
    std::unique_ptr<LivePanel> live(new LivePanel);
    live->module_path_ = module_path;
    live->panel_file_path_ = panel_file;
    live->instance_ = new_instance();
    live->bitmaps_ = BitmapLibrary::for_module(module_path, resource_dir, error);
    if (live->bitmaps_ == nullptr)
        return nullptr;
    live->font_ = SegmentFont::load(error);
    if (live->font_ == nullptr)
        return nullptr;
    // Frames get a font for each scale, apart from font_ which the tiles use under the lock. A
    // frame is painted without the lock, so sharing one font would let two threads use it at once.
    for (int scale = frame_scale_low; scale <= frame_scale_high; ++scale) {
        live->frame_fonts_[scale] = SegmentFont::load(error);
        if (live->frame_fonts_[scale] == nullptr)
            return nullptr;
    }
    // Nobody else has the object yet, but load is written to run with mutex_ held, as it does when
    // reset calls it.
    std::lock_guard lock(live->mutex_);
    if (!live->load(error))
        return nullptr;
    return live;
}

// Replaces the module and everything drawn from it; called by open and reset with mutex_ held. If
// the module cannot be loaded, panel_ stays null: cycle then does nothing, press finds no gauge
// and state_json answers with an error.
bool LivePanel::load(std::string& error)
{
    // The old module goes first: loading the same file while it is still
    // loaded would hand back the same library, its flags untouched.
    holds_.clear();
    // The scenes and renderers were made from the panel, so they are let go before it. A frame
    // being painted has its own reference to its scene, which therefore lasts until that paint
    // ends.
    for (auto& scene : frame_scenes_)
        scene.reset();
    for (ScaleImages& scale : images_) {
        scale.tiles.clear();
        scale.renderer.reset();
    }
    tiles_.clear();
    panel_.reset();
    auto module = LoadedModule::load(module_path_, error);
    if (module == nullptr)
        return false;
    panel_ = std::make_unique<Panel>(std::move(module));
    // The page reads pictures and texts from the elements; only events and
    // sounds need the trace, so the frames add nothing to it.
    panel_->record_draws(false);
    // Pages compare this count with the one in their view, and a difference makes compose_push
    // send the layout and the tiles again.
    ++loads_;
    // The settings outlive the module: they are saved, the model starts anew, and they are set
    // again on the new module's tokens. The distance is not among those set again, so it returns
    // to the new model's own start.
    const SimSettings settings = model_.settings();
    model_ = SimModel();
    TokenTable& tokens = panel_->tokens();
    model_.set_avionics_power(settings.avionics_power, tokens);
    model_.set_outside_air(settings.outside_air_celsius, tokens);
    model_.set_ground_speed(settings.ground_speed_kt, tokens);
    // Written before the first panel_cycle below, so the gauges' first draw already reads the
    // starting values.
    model_.write_initial_tokens(tokens);
    // The panel file is read once, against the module's every gauge; a reset keeps its reading.
    if (!panel_file_path_.empty() && panel_file_ == nullptr) {
        // Can only come after the module is loaded, because the file is read against the gauges
        // that module has.
        panel_file_ = PanelFileSource::open(panel_file_path_, panel_cfg::module_gauge_file(*panel_, *bitmaps_), error);
        if (panel_file_ == nullptr)
            return false;
    }
    // Runs on a reset too: the panel is a new object and knows nothing of the instances placed in
    // the one before.
    if (panel_file_ != nullptr && !panel_->place(panel_file_->layout().instance_names, error))
        return false;
    // Must come before panel_cycle, whose publish draws tiles from the list made here.
    lay_out();
    panel_cycle();  // the first draw sets every gauge's initial state
    return true;
}

// Makes the tile list and the panel's size anew, from the panel file if there is one and from the
// stack otherwise. Called with mutex_ held whenever the module or the placing of its instances has
// changed.
void LivePanel::lay_out()
{
    // load has cleared these already, since there the renderers must go before the panel. They are
    // cleared again for watch_panel_file, where the module stays but the instances, their
    // rectangles and their tiles are replaced.
    holds_.clear();
    for (auto& scene : frame_scenes_)
        scene.reset();
    for (ScaleImages& scale : images_) {
        scale.tiles.clear();
        scale.renderer.reset();
    }
    tiles_.clear();
    // Tells the pages that tile numbers and rectangles have changed even though no module was
    // loaded, which loads_ alone would not show.
    ++layouts_;
    if (panel_file_ != nullptr) {
        const PanelLayout& layout = panel_file_->layout();
        tiles_ = layout.tiles;
        width_ = layout.width;
        height_ = layout.height;
        return;
    }
    const StackLayout layout = stack_layout(*panel_, *bitmaps_);
    width_ = layout.width;
    height_ = layout.height;
    // The unnamed first tile is the background, as large as the whole stack. It has to stay in
    // front of the gauges in the list, because the list is in drawing order and a tile's index is
    // its id for the page.
    tiles_.push_back({"", 0, 0, layout.width, layout.height});
    for (const Placement& place : layout.placements) {
        // A placement whose gauge the panel does not have gets no tile. For the others the shown
        // size and the natural size are the same, so `through` leaves points in them unscaled.
        if (const GaugeInstance* gauge = panel_->find_gauge(place.gauge)) {
            const Size size = gauge_size(*gauge, *bitmaps_);
            tiles_.push_back({place.gauge, place.x, place.y, size.width, size.height, -1, size.width, size.height});
        }
    }
}

// Looks once for a change in the panel file and returns true when a new reading was taken. Without
// a panel file, or with nothing new to read, it returns false and publishes nothing.
bool LivePanel::watch_panel_file()
{
    // Set once, by open, before any other thread runs.
    if (panel_file_ == nullptr)
        return false;
    // Keeps two watchers from reading at the same time. It is taken before mutex_, and code that
    // needs both must keep that order or the two could block each other.
    std::lock_guard watching(watch_mutex_);
    // The file and its bitmaps are looked at, read and decoded away from the
    // module's lock, so the cycle and every request go on meanwhile; only
    // the reading's swap is made under it.
    auto reading = panel_file_->look();
    if (reading == nullptr)
        return false;
    std::lock_guard lock(mutex_);
    // True when the reading brings a new layout. Otherwise the old one stays in place, and what
    // the pages may need is the check's messages.
    const bool replaces = panel_file_->take(std::move(reading));
    if (panel_ == nullptr)
        return true;  // a reset that failed: the next load places the layout taken
    if (replaces) {
        std::string error;
        // The names were found in this module when the file was read, so the placing cannot fail.
        if (panel_->place(panel_file_->layout().instance_names, error))
            lay_out();
        panel_cycle();  // the new instances draw before any page sees them
    } else {
        // Nothing is drawn anew, but publishing raises the generation, so compose_push runs for
        // each page and sends "panel_file" when the number of readings has moved.
        publish();
    }
    return true;
}

// Turns a page's name for a gauge into an instance: "AP" asks for instance 0, "AP@2" for instance
// 2. Returns null without a module or for an unknown name. The pointer holds only while the
// placing lasts, so callers keep the name and look it up again.
GaugeInstance* LivePanel::find_instance(const std::string& name) const
{
    if (panel_ == nullptr)
        return nullptr;
    const std::size_t at = name.find('@');
    if (at == std::string::npos)
        return panel_->find_gauge(name, 0);
    // The number must be a decimal from 1 up, so "AP@0", "AP@" and "AP@x" find nothing.
    const auto instance = parse_integer(std::string_view(name).substr(at + 1), 1, std::numeric_limits<int>::max(),
                                        IntegerDigits::decimal);
    if (!instance)
        return nullptr;
    GaugeInstance* gauge = panel_->find_gauge(name.substr(0, at), static_cast<int>(*instance));
    // NAME@1 names nothing where NAME is placed once: one name for each instance.
    return gauge != nullptr && gauge->instance == *instance ? gauge : nullptr;
}

// Background tiles have an empty gauge name and are passed over, so an empty name finds no tile.
// The pointer goes into tiles_ and is good until the next layout.
const Tile* LivePanel::find_tile(const std::string& gauge) const
{
    for (const Tile& tile : tiles_) {
        if (!tile.gauge.empty() && tile.gauge == gauge)
            return &tile;
    }
    return nullptr;
}

// Empties the panel's trace: events are applied to the tokens, and sounds are queued under the
// page that caused them. It is called straight after each click or cycle, so that one page's
// sounds are not booked to another.
void LivePanel::take_trace(PageId page)
{
    TokenTable& tokens = panel_->tokens();
    for (const TraceEntry& entry : panel_->take_trace()) {
        if (const auto* sent = std::get_if<EventSent>(&entry)) {
            // An event the model does not know changes no token; it is only counted, and the count
            // is shown in the state.
            if (!SimModel::apply_event(sent->event, tokens))
                ++unknown_events_;
        } else if (const auto* sound = std::get_if<SoundStarted>(&entry)) {
            const std::string file = click_file_name(sound->sound);
            // A sound without a click file is dropped before it takes a number, so the numbers
            // count only what a page can play.
            if (file.empty())
                continue;
            // The number rises with each sound and does not start over on a reset, so a page can
            // tell sounds it has played from new ones although the list repeats older entries.
            sounds_.push_back({++sound_seq_, file, page});
            if (sounds_.size() > sounds_kept)
                sounds_.pop_front();
        }
    }
}

// One draw of the panel and what follows from it; needs mutex_ held and a loaded module. It does
// not advance the model or the holds, so a press or a changed setting can draw at once without
// moving time on.
void LivePanel::panel_cycle()
{
    panel_->cycle();
    // Page 0 stands for the panel itself, as no page caused these sounds.
    take_trace(0);
    // Counted before publish, so the pushes carry the number of the cycle they show.
    ++cycles_;
    publish();
}

// Each hold steps when the repeat setting says, and one whose lease ran out
// lets go first: a page that vanished steps no more.
void LivePanel::repeat_holds()
{
    // The lease is lowered before it is tested: with 2 left, a hold lasts two more cycles and goes
    // on the third. Expired holds are removed before the loop below, so they do not click a last
    // time.
    std::erase_if(holds_, [](Held& held) { return --held.lease_left < 0; });
    for (Held& held : holds_) {
        ++held.cycles;
        if (!repeats_at(live_repeat, held.cycles))
            continue;
        // Looked up by name at each repeat, since the hold has no pointer to the instance. The
        // point was already turned into the gauge's own pixels by press.
        if (GaugeInstance* gauge = find_instance(held.gauge))
            panel_->click(*gauge, held.x, held.y);
        // Taken for each hold by itself, so its sounds carry that hold's page.
        take_trace(held.page);
    }
}

// The regular beat of the panel. The model moves first, then held presses click, then the panel
// draws, so one cycle shows the effects of both.
void LivePanel::cycle()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return;
    TokenTable& tokens = panel_->tokens();
    // A pause stops only the model. Holds still repeat and the gauges still draw, so the knobs
    // keep working while the flight stands still.
    if (!paused_)
        model_.step(tokens);
    repeat_holds();
    panel_cycle();
}

// Clicks a point given in pixels of the gauge's tile and keeps a hold when the rectangle repeats.
// It returns false only for an unknown gauge; a point that hits no rectangle still returns true,
// and the panel is drawn.
bool LivePanel::press(const std::string& gauge_name, int tile_x, int tile_y, std::string& error, PageId page)
{
    std::lock_guard lock(mutex_);
    GaugeInstance* gauge = find_instance(gauge_name);
    const Tile* tile = find_tile(gauge_name);
    if (gauge == nullptr || tile == nullptr) {
        error = "no gauge named " + gauge_name;
        return false;
    }
    // The point in the tile, back through the instance's scale to the gauge's own pixels.
    const int x = through(tile_x, tile->natural_w, tile->w), y = through(tile_y, tile->natural_h, tile->h);
    // A page has at most one hold: a new press ends its earlier one even when the new point hits
    // nothing. Other pages' holds are left alone.
    std::erase_if(holds_, [page](const Held& held) { return held.page == page; });
    const MouseRect* rect = panel_->click(*gauge, x, y);
    take_trace(page);
    if (rect != nullptr && (rect->mouse_flags & mouse_repeat_while_held) != 0) {
        // The hold keeps the rectangle's index and not its address, because holds_json sends the
        // number and uses it to look up what the rectangle does.
        const auto found = std::find(gauge->rects.begin(), gauge->rects.end(), rect);
        holds_.push_back({page, gauge_name, x, y, static_cast<int>(found - gauge->rects.begin())});
    }
    // Drawn at once, so the answer and the next frame show the press.
    panel_cycle();
    return true;
}

// Ends the page's hold without drawing the panel. It publishes because "held" and "holds" are part
// of the state the pages show.
void LivePanel::release(PageId page)
{
    std::lock_guard lock(mutex_);
    std::erase_if(holds_, [page](const Held& held) { return held.page == page; });
    publish();
}

// Puts the page's lease back to its full length and returns whether it had a hold, so a caller can
// learn that the hold has already run out. The count of cycles held is not touched, so a renewal
// does not slow the repeat down.
bool LivePanel::renew(PageId page)
{
    std::lock_guard lock(mutex_);
    bool holds = false;
    for (Held& held : holds_) {
        if (held.page == page) {
            held.lease_left = press_lease_cycles;
            holds = true;
        }
    }
    return holds;
}

// Registers a page at one scale and returns its number, or 0 when it is refused: the panel is
// closing, there are max_pages already, or the scale is out of range.
PageId LivePanel::open_page(int scale)
{
    std::lock_guard lock(mutex_);
    if (closing_ || pages_open_ >= max_pages || scale < frame_scale_low || scale > frame_scale_high)
        return 0;
    ++pages_open_;
    // From now on publish draws this scale. Nothing is drawn here, so a scale no page showed
    // before gets its tiles at the next publish.
    ++images_[scale].pages;
    open_pages_.push_back({++last_page_, scale, new_token()});
    return last_page_;
}

// Closing a page twice, or one that was never open, leaves the counts as they are. The page's hold
// ends with it instead of waiting for its lease.
void LivePanel::close_page(PageId page)
{
    std::lock_guard lock(mutex_);
    const auto open =
        std::find_if(open_pages_.begin(), open_pages_.end(), [page](const OpenPage& p) { return p.page == page; });
    if (open != open_pages_.end()) {
        --pages_open_;
        --images_[open->scale].pages;  // a scale no page shows is drawn no more
        open_pages_.erase(open);
    }
    std::erase_if(holds_, [page](const Held& held) { return held.page == page; });
}

// Finds the open page that was given this token in its hello. An empty token matches no page, and
// a closed page's token stops matching because its entry is gone.
std::optional<PageId> LivePanel::page_of_token(const std::string& token)
{
    std::lock_guard lock(mutex_);
    for (const OpenPage& open : open_pages_) {
        if (!token.empty() && open.token == token)
            return open.page;
    }
    return std::nullopt;
}

// The listener is run by publish, on the thread that published and with mutex_ held. It has to be
// quick and must not call a method that takes mutex_, or it would wait for itself.
void LivePanel::on_publish(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    publish_listener_ = std::move(listener);
}

// Ends the serving of pages: those waiting in next_push wake and get false, and open_page refuses
// new ones. The module stays loaded.
void LivePanel::close()
{
    std::lock_guard lock(mutex_);
    closing_ = true;
    published_.notify_all();
}

// A panel file's tile drawn alone: a window's background, or an instance over
// the part of its window's background its box covers.
std::unique_ptr<StackRenderer> LivePanel::tile_renderer(const Tile& tile, int scale, SegmentFont& font,
                                                        std::string& error) const
{
    // Reached only with a panel file. A tile without a gauge is a window's background, found by
    // the tile's window number.
    if (tile.gauge.empty())
        return panel_file_->background(static_cast<std::size_t>(tile.window), *panel_, *bitmaps_, font, scale, error);
    const GaugeInstance* gauge = find_instance(tile.gauge);
    if (gauge == nullptr) {
        error = "no gauge named " + tile.gauge;
        return nullptr;
    }
    return panel_file_->instance(tile, *gauge, *panel_, *bitmaps_, font, scale, error);
}

// Keeps a tile's PNG when its pixels are those last encoded; true when it changed.
bool LivePanel::encode_tile(const Canvas& canvas, TileImage& image)
{
    const std::span<const std::uint8_t> bytes = canvas.bytes();
    // Without a PNG the tile is encoded whatever the pixels are. The comparison takes both ends of
    // both ranges, so a change of size counts as a difference and is not read past the end.
    if (image.png_base64 != nullptr && std::equal(bytes.begin(), bytes.end(), image.pixels.begin(), image.pixels.end()))
        return false;
    std::vector<std::uint8_t> png;
    std::string error;
    if (!encode_tile_png(canvas, png, error))
        return false;
    image.pixels.assign(bytes.begin(), bytes.end());
    // A new string each time, not a change to the old one: a push being written outside the lock
    // may still hold the old one and must be able to finish it.
    image.png_base64 = std::make_shared<const std::string>(base64(png));
    // This number, compared with the one in a page's view, is what makes compose_push send the
    // tile.
    ++image.version;
    return true;
}

// A panel file's tile drawn again when what its instance drew changed, and
// encoded when its pixels did; false when nothing new is to be sent.
bool LivePanel::refresh_tile(std::size_t index, int scale, TileImage& image)
{
    // Two tests keep the work down: an unchanged key skips the drawing, and encode_tile then skips
    // the encoding when a new key gave the same pixels.
    const Tile& tile = tiles_[index];
    std::string error;
    const GaugeInstance* gauge = tile.gauge.empty() ? nullptr : find_instance(tile.gauge);
    if (!tile.gauge.empty() && gauge == nullptr)
        return false;
    // Made at the first need and kept until the next layout or load. If it cannot be made, the
    // tile stays empty and the next publish tries again.
    if (image.renderer == nullptr) {
        image.renderer = tile_renderer(tile, scale, *font_, error);
        if (image.renderer == nullptr)
            return false;
    }
    if (gauge != nullptr) {
        std::string drawn;
        drawn_key(*gauge, drawn);
        if (drawn == image.drawn && image.png_base64 != nullptr)
            return false;
        image.drawn = std::move(drawn);
    } else if (image.png_base64 != nullptr) {
        return false;  // a window's background never changes
    }
    return encode_tile(image.renderer->draw(), image);
}

// The tiles of one scale brought up to date: a panel file's each alone; the
// stack's by drawing the stack again when what a gauge drew changed, and
// encoding each tile whose pixels did.
void LivePanel::refresh_tiles(int scale, ScaleImages& images)
{
    if (panel_file_ != nullptr) {
        // lay_out leaves the list empty, so the first refresh fills it with blank images; later
        // calls find the size right and keep what is there.
        images.tiles.resize(tiles_.size());
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            refresh_tile(i, scale, images.tiles[i]);
        return;
    }
    std::string error;
    if (images.renderer == nullptr) {
        images.renderer = StackRenderer::make(*panel_, "", *bitmaps_, *font_, scale, error);
        if (images.renderer == nullptr)
            return;
        // A new stack renderer means that the older pictures no longer count, so the images start
        // blank and each tile is encoded once.
        images.tiles.clear();
        images.tiles.resize(tiles_.size());
    }
    // The changed tiles are gathered before anything is drawn, so the stack is drawn at most once
    // per call, and not at all when no key has changed.
    std::vector<std::size_t> changed;
    std::string drawn;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        TileImage& image = images.tiles[i];
        const GaugeInstance* gauge = tiles_[i].gauge.empty() ? nullptr : panel_->find_gauge(tiles_[i].gauge);
        if (gauge != nullptr)
            drawn_key(*gauge, drawn);
        if (image.png_base64 != nullptr && (gauge == nullptr || drawn == image.drawn))
            continue;  // the panel behind the gauges is sent once a load
        if (gauge != nullptr)
            image.drawn = drawn;
        changed.push_back(i);
    }
    if (changed.empty())
        return;
    const Canvas& canvas = images.renderer->draw();
    for (const std::size_t i : changed) {
        const Tile& tile = tiles_[i];
        const int x = tile.x * scale, y = tile.y * scale;
        // Clipped to the canvas. At scale 2 a tile at x 90, 20 wide, starts at 180; on a canvas
        // 200 wide only 20 of its 40 columns are there to copy.
        const int w = std::min(tile.w * scale, canvas.width() - x), h = std::min(tile.h * scale, canvas.height() - y);
        if (w <= 0 || h <= 0)
            continue;
        // The encoder takes a whole canvas, so the tile's rows are copied into one of its own
        // size.
        Canvas cut(w, h, Rgb{});
        for (int row = 0; row < h; ++row)
            std::copy_n(canvas.row(y + row) + x, w, cut.row(row));
        encode_tile(cut, images.tiles[i]);
    }
}

// Brings tiles and state up to date and wakes the waiting pages; called with mutex_ held after
// something has changed.
void LivePanel::publish()
{
    // With no page open nothing is drawn or compared, and the generation stays. What changed
    // meanwhile is picked up by the first publish after a page opens.
    if (pages_open_ == 0)
        return;
    for (int scale = frame_scale_low; scale <= frame_scale_high; ++scale) {
        ScaleImages& images = images_[scale];
        if (images.pages > 0)
            refresh_tiles(scale, images);
    }
    std::string state = steady_state_json();
    // The state is compared as text, so its version rises only when something in it differs, and
    // pages are not sent the same state again.
    if (state != steady_state_) {
        steady_state_ = std::move(state);
        ++state_version_;
    }
    // Rises on each publish, even when no tile or state changed. It only means that there is
    // something to look at; compose_push decides whether anything is sent.
    ++generation_;
    published_.notify_all();
    if (publish_listener_)
        publish_listener_();
}

// Decides under the lock what this page has not seen yet. It writes the opening part of the
// message to `head` and gathers pointers to the changed tiles; write_push adds them and closes the
// message. Once a page is gone, the panel is closing or no module is loaded, the answer is
// Push::ended.
Push LivePanel::compose_push(PageView& view, std::string& head,
                             std::vector<std::pair<std::size_t, std::shared_ptr<const std::string>>>& tiles)
{
    if (closing_ || panel_ == nullptr)
        return Push::ended;
    const auto open = std::find_if(open_pages_.begin(), open_pages_.end(),
                                   [&view](const OpenPage& p) { return p.page == view.page; });
    if (open == open_pages_.end())
        return Push::ended;
    if (generation_ == view.generation)
        return Push::nothing;
    // Noted even when nothing is sent, so next_push waits for the next publish and does not look
    // at the same one over and over.
    view.generation = generation_;
    const bool reloaded = view.loads != loads_ || view.layouts != layouts_;
    const std::uint64_t readings = panel_file_ != nullptr ? panel_file_->readings() : 0;
    const bool reread = view.panel_readings != readings;
    const ScaleImages& images = images_[view.scale];
    // Version 0 for each tile of the new layout, so the pictures already drawn are all sent again.
    // The old versions belonged to tiles that may have had other indices.
    if (reloaded)
        view.tile_versions.assign(tiles_.size(), 0);
    tiles.clear();
    // Bounded by both lists, because the images of a scale can still be empty when no publish has
    // drawn it yet.
    for (std::size_t i = 0; i < images.tiles.size() && i < view.tile_versions.size(); ++i) {
        const TileImage& image = images.tiles[i];
        if (image.png_base64 != nullptr && image.version != view.tile_versions[i]) {
            // Only the pointer is copied under the lock; the PNG text itself is written later.
            tiles.emplace_back(i, image.png_base64);
            view.tile_versions[i] = image.version;
        }
    }
    const bool state_changed = view.state_version != state_version_;
    // With the last message at cycle 100 and a heartbeat of 20 cycles, a message goes out at cycle
    // 120 even if nothing changed, carrying the moving values. Until then those values alone do
    // not cause a push.
    const bool beat = cycles_ >= view.last_sent_cycle + heartbeat_cycles;
    if (view.greeted && !reloaded && !reread && !state_changed && tiles.empty() && !beat)
        return Push::nothing;
    head.clear();
    // Sent once, ahead of the first update, so the page knows its number and token before it shows
    // anything. The blank line ends the event.
    if (!view.greeted)
        head += "event: hello\ndata: " +
                object({field("instance", json_string(instance_)), field("page", std::to_string(view.page)),
                        field("token", json_string(open->token)), field("scale", std::to_string(view.scale))}) +
                "\n\n";
    // The JSON object is left open on purpose: write_push adds "tiles", the closing brace and the
    // blank line that ends the event.
    head += "event: update\ndata: {" + field("cycle", std::to_string(cycles_)) + ", " +
            field("loads", std::to_string(loads_)) + ", " + field("moving", moving_json());
    if (reloaded)
        head += ", " + field("layout", layout_json());
    if (reread || reloaded)
        head += ", " + field("panel_file", panel_file_json());
    if (state_changed)
        head += ", " + field("state", steady_state_);
    // The view is marked only when a message goes out. With Push::nothing the same differences
    // have been found absent, so there is nothing to mark.
    view.greeted = true;
    view.loads = loads_;
    view.layouts = layouts_;
    view.panel_readings = readings;
    view.state_version = state_version_;
    view.last_sent_cycle = cycles_;
    return Push::message;
}

namespace {

// A push's head and its tiles, written out outside the lock.
void write_push(const std::string& head,
                const std::vector<std::pair<std::size_t, std::shared_ptr<const std::string>>>& tiles, std::string& out)
{
    // Completes the object that compose_push left open. The id is the tile's index in the layout;
    // Base64 has no character that JSON must escape, so the picture goes in as it is.
    out = head + ", \"tiles\": [";
    for (std::size_t i = 0; i < tiles.size(); ++i)
        out += (i ? ", {\"id\": " : "{\"id\": ") + std::to_string(tiles[i].first) + ", \"png\": \"" + *tiles[i].second +
               "\"}";
    out += "]}\n\n";
}

}  // namespace

// Answers at once, for a caller that is told of new publishes and does not wait here. `out` is
// filled only for Push::message and is empty otherwise.
Push LivePanel::take_push(PageView& view, std::string& out)
{
    out.clear();
    std::vector<std::pair<std::size_t, std::shared_ptr<const std::string>>> tiles;
    std::string head;
    Push push;
    {
        // Held only while the parts are picked. The shared pointers keep the PNG texts alive once
        // the lock is gone, so joining them into one long string does not hold up the cycle.
        std::lock_guard lock(mutex_);
        push = compose_push(view, head, tiles);
    }
    if (push == Push::message)
        write_push(head, tiles, out);
    return push;
}

// Blocks until there is a message for the page, and returns false when its pushes have ended.
bool LivePanel::next_push(PageView& view, std::string& out)
{
    out.clear();
    std::vector<std::pair<std::size_t, std::shared_ptr<const std::string>>> tiles;
    std::string head;
    {
        std::unique_lock lock(mutex_);
        // Waking does not mean that there is something to send, so it looks and waits again. Since
        // close_page wakes nobody, the time limit is also what lets a page closed meanwhile be
        // noticed, within about a second.
        for (;;) {
            // A bounded wait: a page whose connection is gone is found out at its next write.
            published_.wait_for(lock, std::chrono::seconds(1),
                                [&] { return closing_ || generation_ != view.generation; });
            const Push push = compose_push(view, head, tiles);
            if (push == Push::ended)
                return false;
            if (push == Push::message)
                break;
        }
    }
    write_push(head, tiles, out);
    return true;
}

// Loads the module again. Open pages stay open with their tokens; their holds are dropped, and
// after a successful load they get the new layout and tiles with their next push.
bool LivePanel::reset(std::string& error)
{
    std::lock_guard lock(mutex_);
    return load(error);
}

// A setting of the simulator's, under the lock, and the panel drawn at once
// so the answer and the next frame show it.
template <class Value>
void LivePanel::change_setting(void (SimModel::*set)(Value, TokenTable&), Value value)
{
    std::lock_guard lock(mutex_);
    // Without a module the new value is dropped, not kept for a later load.
    if (panel_ == nullptr)
        return;
    (model_.*set)(value, panel_->tokens());
    panel_cycle();
}

void LivePanel::set_avionics_power(bool on)
{
    change_setting(&SimModel::set_avionics_power, on);
}

void LivePanel::set_outside_air(double celsius)
{
    change_setting(&SimModel::set_outside_air, celsius);
}

void LivePanel::set_ground_speed(double knots)
{
    change_setting(&SimModel::set_ground_speed, knots);
}

// Unlike the three settings above, the distance does not carry over a reset.
void LivePanel::set_distance(double nm)
{
    change_setting(&SimModel::set_distance, nm);
}

void LivePanel::set_paused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
    // "paused" is part of the steady state, so the pages hear of it now and not at the next cycle.
    publish();
}

// Moves the model on by `count` cycles whether paused or not, drawing and publishing each one.
// Held presses neither repeat nor lose lease time here, as only `cycle` runs them. The lock is
// kept throughout, so a large count holds up other calls; zero or less does nothing.
void LivePanel::step(int count)
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return;
    TokenTable& tokens = panel_->tokens();
    for (int i = 0; i < count; ++i) {
        model_.step(tokens);
        panel_cycle();
    }
}

std::uint64_t LivePanel::cycles()
{
    std::lock_guard lock(mutex_);
    return cycles_;
}

std::uint32_t LivePanel::word(std::uint32_t token)
{
    std::lock_guard lock(mutex_);
    // Without a module this gives 0, which a caller cannot tell from a token that holds 0.
    return panel_ != nullptr ? panel_->tokens().word(token) : 0;
}

double LivePanel::value(std::uint32_t token)
{
    std::lock_guard lock(mutex_);
    return panel_ != nullptr ? panel_->tokens().value(token) : 0;
}

// The value as the element holds it, not the index the renderer picks from it. Elements count from
// 1; an unknown gauge or a number out of range gives -1.
double LivePanel::picture(const std::string& gauge_name, int element)
{
    std::lock_guard lock(mutex_);
    const GaugeInstance* gauge = find_instance(gauge_name);
    if (gauge == nullptr || element < 1 || element > static_cast<int>(gauge->elements.size()))
        return -1;
    return gauge->elements[element - 1].picture;
}

// An unknown gauge, a number out of range and an element without a text all give an empty string.
std::string LivePanel::text(const std::string& gauge_name, int element)
{
    std::lock_guard lock(mutex_);
    const GaugeInstance* gauge = find_instance(gauge_name);
    if (gauge == nullptr || element < 1 || element > static_cast<int>(gauge->elements.size()) ||
        gauge->elements[element - 1].text == nullptr)
        return {};
    return gauge->elements[element - 1].text.get();
}

std::string LivePanel::holds_json() const
{
    std::vector<std::string> holds;
    for (const Held& held : holds_) {
        // The purposes are looked up by the gauge's plain name, so "AP@2" is cut to "AP". A name
        // without '@' is taken whole, because find then returns npos. A rectangle with no known
        // purpose gives an empty text.
        const char* does = rect_purpose(held.gauge.substr(0, held.gauge.find('@')), held.rect);
        holds.push_back(
            object({field("page", std::to_string(held.page)), field("gauge", json_string(held.gauge)),
                    field("rect", std::to_string(held.rect)), field("does", json_string(does ? does : ""))}));
    }
    return list(holds);
}

// The values that change as time runs, sent with each update so that they need not be in the
// steady state. Needs a loaded module and mutex_ held.
std::string LivePanel::moving_json() const
{
    const TokenTable& tokens = panel_->tokens();
    return object({field("cycle", std::to_string(cycles_)), field("tick", json_number(tokens.value(tick_token))),
                   field("distance_nm", json_number(model_.distance_nm())), field("inbound", flag(model_.inbound())),
                   field("dme", "{" + dme_readings(tokens) + "}")});
}

// Everything the page shows but what moves on every cycle: pushed to the
// pages whenever it changes.
std::string LivePanel::steady_state_json() const
{
    // publish compares this text with the last one, so a field added here that changes on each
    // cycle would make the whole state go out each time. That is why the tick, the distance and
    // the DME's readings are left out.
    const Panel& p = *panel_;
    const SimSettings& s = model_.settings();
    std::vector<std::string> heard;
    for (const HeardSound& sound : sounds_)
        heard.push_back(object({field("seq", std::to_string(sound.seq)), field("file", json_string(sound.file)),
                                field("page", std::to_string(sound.page))}));
    return object({field("instance", json_string(instance_)), field("paused", flag(paused_)),
                   field("loads", std::to_string(loads_)), field("unknown_events", std::to_string(unknown_events_)),
                   field("held", flag(!holds_.empty())), field("holds", holds_json()),
                   field("settings", object({field("avionics_power", flag(s.avionics_power)),
                                             field("outside_air_celsius", json_number(s.outside_air_celsius)),
                                             field("ground_speed_kt", json_number(s.ground_speed_kt))})),
                   field("radios", radios_json(p.tokens(), false)), field("autopilot", autopilot_json(p.tokens())),
                   field("lights", lights_json(p)), field("sound_seq", std::to_string(sound_seq_)),
                   field("sounds", list(heard))});
}

// The whole state for a single request, with the moving values and what each gauge drew. It is
// built afresh and not taken from steady_state_, which is kept up to date only while pages are
// open.
std::string LivePanel::state_json()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return object({field("error", json_string("no module is loaded"))});
    const Panel& p = *panel_;
    const SimSettings& s = model_.settings();
    std::vector<std::string> fields;
    fields.push_back(field("instance", json_string(instance_)));
    fields.push_back(field("cycle", std::to_string(cycles_)));
    fields.push_back(field("tick", json_number(p.tokens().value(tick_token))));
    fields.push_back(field("paused", flag(paused_)));
    fields.push_back(field("loads", std::to_string(loads_)));
    fields.push_back(field("unknown_events", std::to_string(unknown_events_)));
    fields.push_back(field("held", flag(!holds_.empty())));
    fields.push_back(field("holds", holds_json()));
    fields.push_back(field("settings", object({field("avionics_power", flag(s.avionics_power)),
                                               field("outside_air_celsius", json_number(s.outside_air_celsius)),
                                               field("ground_speed_kt", json_number(s.ground_speed_kt)),
                                               field("distance_nm", json_number(model_.distance_nm())),
                                               field("inbound", flag(model_.inbound()))})));
    fields.push_back(field("radios", radios_json(p.tokens(), true)));
    fields.push_back(field("autopilot", autopilot_json(p.tokens())));
    fields.push_back(field("gauges", drawn_json(p)));
    fields.push_back(field("lights", lights_json(p)));
    fields.push_back(field("panel_file", panel_file_json()));
    std::vector<std::string> heard;
    for (const HeardSound& sound : sounds_)
        heard.push_back(object({field("seq", std::to_string(sound.seq)), field("file", json_string(sound.file)),
                                field("page", std::to_string(sound.page))}));
    fields.push_back(field("sound_seq", std::to_string(sound_seq_)));
    fields.push_back(field("sounds", list(heard)));
    return object(fields);
}

// The tiles in drawing order, and each mouse rectangle in panel pixels with
// its cursor, whether it repeats, its up/down partner and what it does.
std::string LivePanel::layout_json() const
{
    // One pass over the tiles fills all three lists. Backgrounds appear only under "tiles", as
    // they have no gauge and no rectangles.
    std::vector<std::string> gauges, tiles, rects;
    // The id is the index in tiles_, the same number that write_push gives with a picture, so the
    // page can put each picture in its place.
    for (std::size_t id = 0; id < tiles_.size(); ++id) {
        const Tile& tile = tiles_[id];
        tiles.push_back(object({field("id", std::to_string(id)), field("gauge", json_string(tile.gauge)),
                                field("x", std::to_string(tile.x)), field("y", std::to_string(tile.y)),
                                field("w", std::to_string(tile.w)), field("h", std::to_string(tile.h))}));
        const GaugeInstance* gauge = tile.gauge.empty() ? nullptr : find_instance(tile.gauge);
        if (gauge == nullptr)
            continue;
        gauges.push_back(object({field("name", json_string(tile.gauge)), field("x", std::to_string(tile.x)),
                                 field("y", std::to_string(tile.y)), field("w", std::to_string(tile.w)),
                                 field("h", std::to_string(tile.h))}));
        for (std::size_t index = 0; index < gauge->rects.size(); ++index) {
            const MouseRect* rect = gauge->rects[index];
            const char* does = rect_purpose(gauge->name, static_cast<int>(index));
            // Out through the instance's scale: the least box of whole pixels that covers it.
            const auto& box = rect->box;
            const int left = through(box.x, tile.w, tile.natural_w), top = through(box.y, tile.h, tile.natural_h);
            // The far edge is scaled, not the width. For a gauge 100 wide shown at 150, a box at x
            // 7, 4 wide, runs from 10 to 16.5, rounded up to 17, so it is 7 wide; scaling the
            // width alone would give 6 and lose the last column.
            const int right = through(box.x + box.w, tile.w, tile.natural_w, true);
            const int bottom = through(box.y + box.h, tile.h, tile.natural_h, true);
            // "index" and "pair" both count within this gauge's own rectangles, so a pair has to
            // be looked up together with the gauge's name.
            rects.push_back(object({field("gauge", json_string(tile.gauge)), field("index", std::to_string(index)),
                                    field("x", std::to_string(tile.x + left)), field("y", std::to_string(tile.y + top)),
                                    field("w", std::to_string(right - left)), field("h", std::to_string(bottom - top)),
                                    field("cursor", json_string(cursor_name(rect->cursor))),
                                    field("repeat", flag((rect->mouse_flags & mouse_repeat_while_held) != 0)),
                                    field("pair", std::to_string(partner_rect(*gauge, static_cast<int>(index)))),
                                    field("does", json_string(does != nullptr ? does : tile.gauge + " control"))}));
        }
    }
    // Stays empty for the stack, which has no windows.
    std::vector<std::string> windows;
    if (panel_file_ != nullptr) {
        for (const LayoutWindow& window : panel_file_->layout().windows)
            windows.push_back(
                object({field("name", json_string(window.name)), field("title", json_string(window.title)),
                        field("x", std::to_string(window.x)), field("y", std::to_string(window.y)),
                        field("w", std::to_string(window.w)), field("h", std::to_string(window.h))}));
    }
    return object(
        {field("instance", json_string(instance_)), field("loads", std::to_string(loads_)),
         field("layouts", std::to_string(layouts_)), field("width", std::to_string(width_)),
         field("height", std::to_string(height_)), field("windows", list(windows)),
         field("ticks_per_second", std::to_string(ticks_per_second)),
         field("repeat", object({field("delay_cycles", std::to_string(live_repeat.delay_cycles)),
                                 field("interval_cycles", std::to_string(live_repeat.interval_cycles)),
                                 field("fast_after_cycles", std::to_string(live_repeat.fast_after_cycles)),
                                 field("fast_interval_cycles", std::to_string(live_repeat.fast_interval_cycles)),
                                 field("lease_cycles", std::to_string(press_lease_cycles))})),
         field("tiles", list(tiles)), field("gauges", list(gauges)), field("rects", list(rects))});
}

// The panel file the layout comes from and the check's messages on its last
// reading; null when the layout is the stack's.
std::string LivePanel::panel_file_json() const
{
    // The JSON word null, not a text, so it goes into the answer unquoted.
    if (panel_file_ == nullptr)
        return "null";
    std::vector<std::string> messages;
    for (const std::string& message : panel_file_->messages())
        messages.push_back(json_string(message));
    return object(
        {field("path", json_string(panel_file_->path())), field("readings", std::to_string(panel_file_->readings())),
         field("shows_last_reading", flag(panel_file_->shows_last_reading())), field("messages", list(messages))});
}

std::string LivePanel::map_json()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return object({field("error", json_string("no module is loaded"))});
    return layout_json();
}

// A frame's renderers at one scale: the stack's one, or a panel file's
// tiles composed in the layout's order onto the page's own dark grey between
// the windows. Painted by one render at a time, on its scale's thread.
struct LivePanel::FrameScene {
    // One renderer and where its picture goes on the canvas, in pixels already multiplied by the
    // scale.
    struct Part {
        std::unique_ptr<StackRenderer> renderer;
        int x = 0, y = 0;
    };
    std::vector<Part> parts;
    bool composed = false;  // a panel file's: parts onto `canvas`
    Canvas canvas{1, 1, Rgb{}};

    // Runs without mutex_, so it works from `drawn`, captured under the lock, and not from the
    // live gauges. `drawn` must have one entry for each part, in the same order.
    RenderResult paint(const std::vector<StackRenderer::Drawn>& drawn)
    {
        constexpr Rgb between_windows = {32, 35, 42};
        std::vector<std::uint8_t> png;
        std::string error;
        // The stack is a single part that fills the frame, so its canvas is encoded directly and
        // `canvas` is not used.
        if (!composed) {
            if (!encode_png(parts.front().renderer->draw(drawn.front()), png, error))
                return {nullptr, error};
            return {std::make_shared<const std::string>(png.begin(), png.end()), ""};
        }
        // The canvas is kept from one frame to the next, so it is filled again before each one;
        // otherwise old pixels would show wherever no part covers them.
        canvas.fill_rect(0, 0, canvas.width(), canvas.height(), between_windows);
        // Later parts cover earlier ones, which is why they keep the order of the layout's tiles.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Canvas& piece = parts[i].renderer->draw(drawn[i]);
            const int left = parts[i].x, top = parts[i].y;
            // Clipped to the canvas: a gauge may reach past its window's edge, the check says so.
            const int from = std::max(0, -left), to = std::min(piece.width(), canvas.width() - left);
            // A part at left -5, 20 wide, is copied from its column 5 onto the canvas's column 0;
            // rows above the top are skipped likewise. `from < to` stops a part that lies wholly
            // beside the canvas, whose range would otherwise run backwards.
            for (int y = std::max(0, -top); y < piece.height() && top + y < canvas.height() && from < to; ++y)
                std::copy(piece.row(y) + from, piece.row(y) + to, canvas.row(top + y) + left + from);
        }
        if (!encode_png(canvas, png, error))
            return {nullptr, error};
        return {std::make_shared<const std::string>(png.begin(), png.end()), ""};
    }
};

// Makes the renderers for whole frames at one scale, apart from those of the tiles because frames
// are painted outside the lock. The scale must already have been checked, as it indexes
// frame_fonts_.
std::shared_ptr<LivePanel::FrameScene> LivePanel::frame_scene(int scale, std::string& error) const
{
    auto scene = std::make_shared<FrameScene>();
    SegmentFont& font = *frame_fonts_[scale];
    if (panel_file_ == nullptr) {
        auto renderer = StackRenderer::make(*panel_, "", *bitmaps_, font, scale, error);
        if (renderer == nullptr)
            return nullptr;
        scene->parts.push_back({std::move(renderer), 0, 0});
        return scene;
    }
    for (const Tile& tile : tiles_) {
        auto renderer = tile_renderer(tile, scale, font, error);
        // One tile that cannot be made fails the whole scene, so a frame with a missing piece is
        // not served.
        if (renderer == nullptr)
            return nullptr;
        scene->parts.push_back({std::move(renderer), tile.x * scale, tile.y * scale});
    }
    scene->composed = true;
    scene->canvas = Canvas(width_ * scale, height_ * scale, Rgb{});
    return scene;
}

// The part of a frame that needs the live panel, so mutex_ must be held here. It captures what the
// gauges show and returns the slow part, a function that uses only the scene and that capture.
SharedRenders::Paint LivePanel::frame_paint(int scale)
{
    std::string error;
    if (panel_ == nullptr)
        error = "no module is loaded";
    else if (frame_scenes_[scale] == nullptr)
        frame_scenes_[scale] = frame_scene(scale, error);
    // This second reference keeps the scene alive while it is painted, even if a reset drops it
    // from frame_scenes_ in the meantime. After a failure the slot stays null, so the next request
    // tries again.
    std::shared_ptr<FrameScene> scene = frame_scenes_[scale];
    // The failure is returned as a paint that yields the error, so the asker gets it the same way
    // as a finished frame.
    if (scene == nullptr)
        return [error] { return RenderResult{nullptr, error}; };
    // A new set for each frame, so capturing the next one cannot write over what an earlier paint
    // is still reading.
    auto drawn = std::make_shared<std::vector<StackRenderer::Drawn>>(scene->parts.size());
    for (std::size_t i = 0; i < scene->parts.size(); ++i)
        scene->parts[i].renderer->capture((*drawn)[i]);
    return [scene, drawn] { return scene->paint(*drawn); };
}

std::optional<RenderResult> LivePanel::frame_png(int scale, SharedRenders::Done done)
{
    // Answered at once without calling `done`, and before the scale is used as an index.
    if (scale < frame_scale_low || scale > frame_scale_high)
        return RenderResult{nullptr, "no frame at scale " + std::to_string(scale)};
    std::lock_guard lock(mutex_);
    return frames_.ask(
        scale, cycles_, [this, scale] { return frame_paint(scale); }, std::move(done));
}

// The waiting form of the call above, built on it: it takes an immediate answer if there is one
// and otherwise waits for the callback. It must not be called with mutex_ held, since the inner
// call takes it.
bool LivePanel::frame_png(int scale, std::vector<std::uint8_t>& png, std::string& error)
{
    // A promise cannot be copied, so the callback shares it through a pointer, which also keeps it
    // alive for as long as the callback exists.
    auto promise = std::make_shared<std::promise<RenderResult>>();
    std::future<RenderResult> later = promise->get_future();
    std::optional<RenderResult> now =
        frame_png(scale, [promise](const RenderResult& result) { promise->set_value(result); });
    const RenderResult result = now ? *now : later.get();
    // No bytes means failure: `error` is set and `png` keeps what it had.
    if (result.bytes == nullptr) {
        error = result.error;
        return false;
    }
    png.assign(result.bytes->begin(), result.bytes->end());
    return true;
}

}  // namespace vindrel::host
