#include "host/serve/live_panel.h"

#include <cstdio>
#include <iterator>

#include "host/serve/click_sounds.h"
#include "host/run/trace_json.h"

namespace vindrel::host {

namespace {

// Lights and buttons by name, as the page and its tests look for them: the
// gauge and the element (counted along its chain) whose picture shows it.
struct NamedLight {
    const char* name;
    const char* gauge;
    int element;
};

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

std::string navcom_text(std::uint32_t word)
{
    const Frequency f = decode_navcom(word);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", f.mhz, f.hundredths);
    return text;
}

std::string adf_text(std::uint32_t main, std::uint32_t ext)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%u%u%u.%u", (ext >> 8) & 15, (main >> 8) & 15, (main >> 4) & 15, main & 15,
                  ext & 15);
    return text;
}

std::string code_text(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%u%u%u", (word >> 12) & 15, (word >> 8) & 15, (word >> 4) & 15, word & 15);
    return text;
}

std::string field(const char* name, const std::string& json)
{
    return json_string(name) + ": " + json;
}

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

std::string list(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// What the simulator holds of the radios, as a pilot would read it.
std::string radios_json(const TokenTable& tokens)
{
    auto pair = [&](std::uint32_t active, std::uint32_t standby) {
        return object({field("active", json_string(navcom_text(tokens.word(active)))),
                       field("standby", json_string(navcom_text(tokens.word(standby))))});
    };
    const std::string xpndr = object({field("code", json_string(code_text(tokens.word(xpndr_code_token)))),
                                      field("mode", json_string(xpndr_mode_name(tokens.value(xpndr_mode_token))))});
    const std::int32_t receiver = static_cast<std::int32_t>(tokens.word(dme_receiver_token));
    const std::string dme = object({field("receiver", std::to_string(receiver)),
                                    field("distance_nm", json_number(tokens.value(dme_distance_token))),
                                    field("speed_kt", json_number(tokens.value(dme_speed_token))),
                                    field("time_min", json_number(tokens.value(dme_time_token)))});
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
            const std::string number = field("element", std::to_string(element.number));
            if (element.record->kind == ElementKind::icon)
                elements.push_back(object({number, field("picture", json_number(element.picture))}));
            else if (element.record->kind == ElementKind::string)
                elements.push_back(object({number, field("text", json_string(element.text.get()))}));
        }
        gauges.push_back(field(gauge.name.c_str(), list(elements)));
    }
    return object(gauges);
}

std::string lights_json(const Panel& panel)
{
    std::vector<std::string> lights;
    for (const NamedLight& light : named_lights) {
        for (const GaugeInstance& gauge : panel.gauges()) {
            if (gauge.name == light.gauge && light.element <= static_cast<int>(gauge.elements.size()))
                lights.push_back(
                    field(light.name, std::to_string(picture_index(gauge.elements[light.element - 1].picture))));
        }
    }
    return object(lights);
}

}  // namespace

std::unique_ptr<LivePanel> LivePanel::open(const std::string& module_path, const std::string& resource_dir,
                                           std::string& error)
{
    std::unique_ptr<LivePanel> live(new LivePanel);
    live->module_path_ = module_path;
    live->bitmaps_ = BitmapLibrary::for_module(module_path, resource_dir, error);
    if (live->bitmaps_ == nullptr)
        return nullptr;
    live->font_ = SegmentFont::load(error);
    if (live->font_ == nullptr)
        return nullptr;
    std::lock_guard lock(live->mutex_);
    if (!live->load(error))
        return nullptr;
    return live;
}

bool LivePanel::load(std::string& error)
{
    // The old module goes first: loading the same file while it is still
    // loaded would hand back the same library, its flags untouched.
    held_.reset();
    renderer_.reset();
    panel_.reset();
    auto module = LoadedModule::load(module_path_, error);
    if (module == nullptr)
        return false;
    panel_ = std::make_unique<Panel>(std::move(module));
    // The page reads pictures and texts from the elements; only events and
    // sounds need the trace, so the frames add nothing to it.
    panel_->record_draws(false);
    ++loads_;
    const SimSettings settings = model_.settings();
    model_ = SimModel();
    TokenTable& tokens = panel_->tokens();
    model_.set_avionics_power(settings.avionics_power, tokens);
    model_.set_outside_air(settings.outside_air_celsius, tokens);
    model_.set_ground_speed(settings.ground_speed_kt, tokens);
    model_.write_initial_tokens(tokens);
    panel_cycle();  // the first draw sets every gauge's initial state
    return true;
}

void LivePanel::take_trace()
{
    TokenTable& tokens = panel_->tokens();
    for (const TraceEntry& entry : panel_->take_trace()) {
        if (const auto* sent = std::get_if<EventSent>(&entry)) {
            if (!SimModel::apply_event(sent->event, tokens))
                ++unknown_events_;
        } else if (const auto* sound = std::get_if<SoundStarted>(&entry)) {
            const std::string file = click_file_name(sound->sound);
            if (file.empty())
                continue;
            sounds_.push_back({++sound_seq_, file});
            if (sounds_.size() > sounds_kept)
                sounds_.pop_front();
        }
    }
}

void LivePanel::panel_cycle()
{
    panel_->cycle();
    take_trace();
    ++cycles_;
}

void LivePanel::cycle()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return;
    TokenTable& tokens = panel_->tokens();
    if (!paused_)
        model_.step(tokens);
    if (held_) {
        ++held_->cycles;
        if (held_->cycles > max_hold_cycles) {
            held_.reset();
        } else if (held_->cycles > repeat_delay_cycles) {
            if (GaugeInstance* gauge = panel_->find_gauge(held_->gauge))
                panel_->click(*gauge, held_->x, held_->y);
            take_trace();
        }
    }
    panel_cycle();
}

bool LivePanel::press(const std::string& gauge_name, int x, int y, std::string& error)
{
    std::lock_guard lock(mutex_);
    GaugeInstance* gauge = panel_ != nullptr ? panel_->find_gauge(gauge_name) : nullptr;
    if (gauge == nullptr) {
        error = "no gauge named " + gauge_name;
        return false;
    }
    held_.reset();
    const MouseRect* rect = panel_->click(*gauge, x, y);
    take_trace();
    if (rect != nullptr && (rect->mouse_flags & mouse_repeat_while_held) != 0)
        held_ = Held{gauge_name, x, y, 0};
    // Drawn at once, so the answer and the next frame show the press.
    panel_cycle();
    return true;
}

void LivePanel::release()
{
    std::lock_guard lock(mutex_);
    held_.reset();
}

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

void LivePanel::set_distance(double nm)
{
    change_setting(&SimModel::set_distance, nm);
}

void LivePanel::set_paused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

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
    return panel_ != nullptr ? panel_->tokens().word(token) : 0;
}

double LivePanel::value(std::uint32_t token)
{
    std::lock_guard lock(mutex_);
    return panel_ != nullptr ? panel_->tokens().value(token) : 0;
}

double LivePanel::picture(const std::string& gauge_name, int element)
{
    std::lock_guard lock(mutex_);
    const GaugeInstance* gauge = panel_ != nullptr ? panel_->find_gauge(gauge_name) : nullptr;
    if (gauge == nullptr || element < 1 || element > static_cast<int>(gauge->elements.size()))
        return -1;
    return gauge->elements[element - 1].picture;
}

std::string LivePanel::text(const std::string& gauge_name, int element)
{
    std::lock_guard lock(mutex_);
    const GaugeInstance* gauge = panel_ != nullptr ? panel_->find_gauge(gauge_name) : nullptr;
    if (gauge == nullptr || element < 1 || element > static_cast<int>(gauge->elements.size()) ||
        gauge->elements[element - 1].text == nullptr)
        return {};
    return gauge->elements[element - 1].text.get();
}

std::string LivePanel::state_json()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return object({field("error", json_string("no module is loaded"))});
    const Panel& p = *panel_;
    const SimSettings& s = model_.settings();
    std::vector<std::string> fields;
    fields.push_back(field("cycle", std::to_string(cycles_)));
    fields.push_back(field("tick", json_number(p.tokens().value(tick_token))));
    fields.push_back(field("paused", flag(paused_)));
    fields.push_back(field("loads", std::to_string(loads_)));
    fields.push_back(field("unknown_events", std::to_string(unknown_events_)));
    fields.push_back(field("held", flag(held_.has_value())));
    fields.push_back(field("settings", object({field("avionics_power", flag(s.avionics_power)),
                                               field("outside_air_celsius", json_number(s.outside_air_celsius)),
                                               field("ground_speed_kt", json_number(s.ground_speed_kt)),
                                               field("distance_nm", json_number(model_.distance_nm())),
                                               field("inbound", flag(model_.inbound()))})));
    fields.push_back(field("radios", radios_json(p.tokens())));
    fields.push_back(field("autopilot", autopilot_json(p.tokens())));
    fields.push_back(field("gauges", drawn_json(p)));
    fields.push_back(field("lights", lights_json(p)));
    std::string heard = "[";
    for (const HeardSound& sound : sounds_)
        heard += (heard.size() > 1 ? ", " : "") +
                 object({field("seq", std::to_string(sound.seq)), field("file", json_string(sound.file))});
    fields.push_back(field("sound_seq", std::to_string(sound_seq_)));
    fields.push_back(field("sounds", heard + "]"));
    return object(fields);
}

std::string LivePanel::map_json()
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr)
        return object({field("error", json_string("no module is loaded"))});
    const StackLayout layout = stack_layout(*panel_, *bitmaps_);
    std::vector<std::string> gauges;
    std::string rects = "[";
    for (const Placement& place : layout.placements) {
        const GaugeInstance* gauge = panel_->find_gauge(place.gauge);
        if (gauge == nullptr)
            continue;
        const Size size = gauge_size(*gauge, *bitmaps_);
        gauges.push_back(object({field("name", json_string(place.gauge)), field("x", std::to_string(place.x)),
                                 field("y", std::to_string(place.y)), field("w", std::to_string(size.width)),
                                 field("h", std::to_string(size.height))}));
        int index = 0;
        for (const MouseRect* rect : gauge->rects) {
            rects += (rects.size() > 1 ? ", " : "") +
                     object({field("gauge", json_string(place.gauge)), field("index", std::to_string(index++)),
                             field("x", std::to_string(place.x + rect->box.x)),
                             field("y", std::to_string(place.y + rect->box.y)), field("w", std::to_string(rect->box.w)),
                             field("h", std::to_string(rect->box.h)),
                             field("cursor", json_string(cursor_name(rect->cursor))),
                             field("repeat", flag((rect->mouse_flags & mouse_repeat_while_held) != 0))});
        }
    }
    std::string gauge_list = "[";
    for (std::size_t i = 0; i < gauges.size(); ++i)
        gauge_list += (i ? ", " : "") + gauges[i];
    return object({field("width", std::to_string(layout.width)), field("height", std::to_string(layout.height)),
                   field("ticks_per_second", std::to_string(ticks_per_second)), field("gauges", gauge_list + "]"),
                   field("rects", rects + "]")});
}

bool LivePanel::frame_png(int scale, std::vector<std::uint8_t>& png, std::string& error)
{
    std::lock_guard lock(mutex_);
    if (panel_ == nullptr) {
        error = "no module is loaded";
        return false;
    }
    if (frame_cycle_ != cycles_ || frame_scale_ != scale) {
        if (renderer_ == nullptr || renderer_->scale() != scale) {
            renderer_ = StackRenderer::make(*panel_, "", *bitmaps_, *font_, scale, error);
            if (renderer_ == nullptr)
                return false;
        }
        if (!encode_png(renderer_->draw(), frame_, error))
            return false;
        frame_cycle_ = cycles_;
        frame_scale_ = scale;
    }
    png = frame_;
    return true;
}

}  // namespace vindrel::host
