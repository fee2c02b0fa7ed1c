#include "host/panel/panel.h"

#include <cstring>

namespace vindrel::host {

Panel* Panel::active_ = nullptr;

namespace {

// Tells the observer, if any, that the module starts or stops running for the
// scope and the opposite at its end: a call into the module, or a host service
// the module called back, in which the module's time stops.
template <bool module_runs>
class ModuleTimeScope {
public:
    explicit ModuleTimeScope(const ModuleTimeObserver* observer) : observer_(observer) { tell(module_runs); }
    ModuleTimeScope(const ModuleTimeScope&) = delete;
    ModuleTimeScope& operator=(const ModuleTimeScope&) = delete;
    ~ModuleTimeScope() { tell(!module_runs); }

private:
    void tell(bool entered) const
    {
        if (observer_ != nullptr)
            (entered ? observer_->module_entered : observer_->module_left)(observer_->context);
    }
    const ModuleTimeObserver* observer_;
};

using InHostService = ModuleTimeScope<false>;

}  // namespace

// The module's time and the place it runs from, for one call into it; the
// place before is back when the call returns.
class Panel::ModuleCall {
public:
    ModuleCall(Panel& panel, ModulePlace place) : panel_(panel), before_(panel.place_), time_(panel.observer_)
    {
        panel_.place_ = place;
    }
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;
    ~ModuleCall() { panel_.place_ = before_; }

private:
    Panel& panel_;
    ModulePlace before_;
    ModuleTimeScope<true> time_;
};

Panel::Panel(std::unique_ptr<LoadedModule> module, const ModuleTimeObserver* observer)
    : module_(std::move(module)), observer_(observer)
{
    static const PanelServices services = {&Panel::trigger_key_event, &Panel::lookup_var};
    active_ = this;
    set_sound_recorder(&Panel::record_sound);
    module_->imports().panel_services = &services;
    if (module_->linkage().module_init != nullptr) {
        ModuleCall call(*this, ModulePlace::module_init);
        module_->linkage().module_init();
    }
    for (const GaugeHeader* const* header = module_->linkage().gauges; *header != nullptr; ++header)
        gauges_.push_back(build(**header));
}

Panel::~Panel()
{
    unload();
    if (active_ == this) {
        active_ = nullptr;
        set_sound_recorder(nullptr);
    }
}

void Panel::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (module_->linkage().module_deinit != nullptr) {
        ModuleCall call(*this, ModulePlace::module_deinit);
        module_->linkage().module_deinit();
    }
}

// A string record points at the last built instance's buffer until a draw
// points it at the instance being drawn, so it never points at freed memory.
GaugeInstance Panel::build(const GaugeHeader& header)
{
    GaugeInstance gauge;
    gauge.header = &header;
    gauge.name = header.name;
    int number = 0;
    for (ElementHeader* element = *header.root_element; element != nullptr; element = element->next) {
        ElementInstance instance;
        instance.record = element;
        instance.number = ++number;
        if (element->kind == ElementKind::string) {
            instance.text = std::make_unique<char[]>(string_text_capacity + text_guard_bytes);
            reinterpret_cast<StringElement*>(element)->text = instance.text.get();
        }
        gauge.elements.push_back(std::move(instance));
    }
    for (const MouseRect* rect = header.mouse_map; rect->kind != MouseRectKind::end_of_list; ++rect) {
        if (rect->kind == MouseRectKind::child)
            gauge.rects.push_back(rect);
    }
    return gauge;
}

bool Panel::place(const std::vector<std::string>& names, std::string& error)
{
    // Every name is found before anything is built, so a refused list leaves
    // the records pointing at the current instances' buffers.
    std::vector<const GaugeHeader*> headers;
    for (const std::string& name : names) {
        const GaugeHeader* found = nullptr;
        for (const GaugeHeader* const* header = module_->linkage().gauges; *header != nullptr; ++header) {
            if (name == (*header)->name)
                found = *header;
        }
        if (found == nullptr) {
            error = "the module has no gauge \"" + name + "\"";
            return false;
        }
        headers.push_back(found);
    }
    std::vector<GaugeInstance> placed;
    std::map<std::string, int> count;
    for (const GaugeHeader* header : headers) {
        placed.push_back(build(*header));
        placed.back().instance = ++count[placed.back().name];
    }
    // A gauge placed once keeps the name it has alone, so its traces read as they always have.
    for (GaugeInstance& gauge : placed) {
        if (count[gauge.name] == 1)
            gauge.instance = 0;
    }
    gauges_ = std::move(placed);
    return true;
}

void Panel::refresh(ModuleVar& var) const
{
    const std::uint64_t raw = tokens_.bytes(var.token);
    std::memcpy(var.value, &raw, sizeof raw);
}

GaugeInstance* Panel::find_gauge(const std::string& name)
{
    for (GaugeInstance& gauge : gauges_) {
        if (gauge.name == name)
            return &gauge;
    }
    return nullptr;
}

GaugeInstance* Panel::find_gauge(const std::string& name, int instance)
{
    for (GaugeInstance& gauge : gauges_) {
        if (gauge.name == name && (gauge.instance == instance || (gauge.instance == 0 && instance == 1)))
            return &gauge;
    }
    return nullptr;
}

void Panel::update(GaugeInstance& gauge)
{
    ModuleCall call(*this, ModulePlace::pre_update);
    gauge.header->gauge_callback(gauge.header, service_pre_update, 0);
}

void Panel::draw(GaugeInstance& gauge)
{
    {
        ModuleCall call(*this, ModulePlace::pre_draw);
        gauge.header->gauge_callback(gauge.header, service_pre_draw, 0);
    }
    for (ElementInstance& element : gauge.elements) {
        if (element.record->kind == ElementKind::icon)
            draw_icon(gauge, element);
        else if (element.record->kind == ElementKind::string)
            draw_string(gauge, element);
    }
}

void Panel::draw_icon(const GaugeInstance& gauge, ElementInstance& element)
{
    auto* icon = reinterpret_cast<IconElement*>(element.record);
    refresh(icon->source);
    if (icon->callback == nullptr)
        return;
    {
        ModuleCall call(*this, ModulePlace::element_callback);
        element.picture = icon->callback(icon);
    }
    if (record_draws_)
        trace_.push_back(PictureDrawn{gauge.name, element.number, element.picture, gauge.instance});
}

// The element record is shared by every instance of its gauge, so its text
// field is pointed at this instance's buffer just before the callback, as a
// host serving several instances must. The buffer is filled with the canary
// first, so a text left unterminated or written past its capacity shows as a
// breach: one of the two at most, a write past the buffer before a missing
// terminator.
void Panel::draw_string(const GaugeInstance& gauge, ElementInstance& element)
{
    auto* string = reinterpret_cast<StringElement*>(element.record);
    string->text = element.text.get();
    for (ModuleVar& source : string->sources) {
        if (source.token != 0)
            refresh(source);
    }
    if (string->callback == nullptr)
        return;
    char* const text = element.text.get();
    std::memset(text, text_canary, string_text_capacity + text_guard_bytes);
    double result;
    {
        ModuleCall call(*this, ModulePlace::element_callback);
        result = string->callback(string);
    }
    if (result != 0.0)
        breaches_.count(BreachKind::string_result_not_zero);
    bool past = false;
    for (std::size_t i = string_text_capacity; i < string_text_capacity + text_guard_bytes; ++i)
        past = past || text[i] != text_canary;
    if (past)
        breaches_.count(BreachKind::text_past_buffer);
    else if (std::memchr(text, '\0', string_text_capacity) == nullptr)
        breaches_.count(BreachKind::text_unterminated);
    text[string_text_capacity - 1] = '\0';
    if (record_draws_)
        trace_.push_back(TextDrawn{gauge.name, element.number, element.text.get(), gauge.instance});
}

void Panel::cycle()
{
    for (GaugeInstance& gauge : gauges_)
        update(gauge);
    for (GaugeInstance& gauge : gauges_)
        draw(gauge);
}

const MouseRect* Panel::hit_test(const GaugeInstance& gauge, std::int32_t x, std::int32_t y)
{
    for (const MouseRect* rect : gauge.rects) {
        const MouseBox& box = rect->box;
        // Widened so boxes near the ends of the int range cannot overflow.
        const std::int64_t right = std::int64_t{box.x} + box.w;
        const std::int64_t bottom = std::int64_t{box.y} + box.h;
        if (box.x <= x && x < right && box.y <= y && y < bottom)
            return rect;
    }
    return nullptr;
}

const MouseRect* Panel::click(GaugeInstance& gauge, std::int32_t x, std::int32_t y, int hold)
{
    const MouseRect* rect = hit_test(gauge, x, y);
    if (rect == nullptr || rect->handler == nullptr)
        return rect;
    const int calls = (rect->mouse_flags & mouse_repeat_while_held) != 0 && hold > 1 ? hold : 1;
    const MousePoint point{x, y};
    for (int i = 0; i < calls; ++i) {
        std::int32_t result;
        {
            ModuleCall call(*this, ModulePlace::mouse_handler);
            result = rect->handler(&point, mouse_left_single);
        }
        if (result != 0)
            breaches_.count(BreachKind::handler_result_not_zero);
    }
    return rect;
}

std::vector<TraceEntry> Panel::take_trace()
{
    std::vector<TraceEntry> taken;
    taken.swap(trace_);
    return taken;
}

Panel* Panel::serving(HostService service)
{
    Panel* panel = active_;
    if (panel != nullptr && !service_allowed(service, panel->place_))
        panel->breaches_.count_service(service, panel->place_);
    return panel;
}

std::uint32_t VINDREL_CALL Panel::trigger_key_event(std::uint32_t event, std::uint32_t value)
{
    Panel* panel = serving(HostService::trigger_key_event);
    if (panel == nullptr)
        return 0;
    InHostService in_host(panel->observer_);
    panel->trace_.push_back(EventSent{event, value});
    return 1;
}

void VINDREL_CALL Panel::lookup_var(ModuleVar* var)
{
    Panel* panel = serving(HostService::lookup_var);
    if (panel == nullptr)
        return;
    InHostService in_host(panel->observer_);
    if (var == nullptr) {
        panel->breaches_.count(BreachKind::lookup_without_record);
        return;
    }
    panel->refresh(*var);
}

void Panel::record_sound(const char* sound, std::uint32_t flags)
{
    Panel* panel = serving(HostService::play_sound);
    if (panel == nullptr)
        return;
    InHostService in_host(panel->observer_);
    panel->trace_.push_back(SoundStarted{sound != nullptr ? sound : "", flags});
}

}  // namespace vindrel::host
