// The panel system our host stands in for: it keeps the simulator's token
// values, builds the module's gauges from their headers, runs their update and
// draw cycle, hit-tests clicks, and records every event and sound in order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "host/panel/contract_checks.h"
#include "host/panel/module_loader.h"
#include "host/panel/tokens.h"

namespace vindrel::host {

// One thing the module did, in the order it did it.
struct EventSent {
    std::uint32_t event;
    std::uint32_t value;
};
struct SoundStarted {
    std::string sound;
    std::uint32_t flags;
};
// `instance` is 0 for a gauge the panel places once, else which of its
// placements drew (see GaugeInstance::instance).
struct PictureDrawn {
    std::string gauge;
    int element;  // counted along the chain from 1
    double picture;
    int instance = 0;
};
struct TextDrawn {
    std::string gauge;
    int element;
    std::string text;
    int instance = 0;
};
using TraceEntry = std::variant<EventSent, SoundStarted, PictureDrawn, TextDrawn>;

// One element of a built gauge, with what its callback last gave.
struct ElementInstance {
    ElementHeader* record = nullptr;
    int number = 0;
    std::unique_ptr<char[]> text;  // string elements: the buffer the host owns
    double picture = 0;            // icons: the last callback result
};

// One placed gauge. The module's records are single: every instance of a
// gauge shares its header, its element records and its flags, and owns only
// its text buffers and the results its callbacks last gave.
struct GaugeInstance {
    const GaugeHeader* header = nullptr;
    std::string name;
    // 0 where the panel places this gauge once; else 1, 2, ... in the order
    // of the panel's placements, as traces and scenarios name it.
    int instance = 0;
    std::vector<ElementInstance> elements;
    std::vector<const MouseRect*> rects;  // the mouse map's children, in list order
};

// Every text buffer has this many guard bytes past its capacity, and the whole
// buffer is filled with text_canary before each string callback, so a text
// that is left unterminated or runs long shows instead of passing unseen.
inline constexpr std::size_t text_guard_bytes = 32;
inline constexpr char text_canary = '\xA5';

// Told when the module starts and stops running: as each of its callbacks and
// handlers is entered and left, and the other way round around each host
// service it calls back, so only the module's own work lies in between.
struct ModuleTimeObserver {
    void (*module_entered)(void* context) = nullptr;
    void (*module_left)(void* context) = nullptr;
    void* context = nullptr;
};

class Panel {
public:
    // Takes a freshly loaded module: stores the services table in its
    // ImportTable, calls module init and builds all of its gauges. An observer
    // given here is told of module init and deinit too.
    explicit Panel(std::unique_ptr<LoadedModule> module, const ModuleTimeObserver* observer = nullptr);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    // Unloads the module if unload() has not.
    ~Panel();

    // Calls module deinit, once: what it sends, plays and breaks is traced and
    // counted like any call's, for the caller to take before the panel goes.
    // Nothing may call into the module after it.
    void unload();

    // The simulator's token values, which the module's variables read.
    TokenTable& tokens() { return tokens_; }
    const TokenTable& tokens() const { return tokens_; }

    // The placed gauges in the panel's order: at first every gauge of the
    // module once, in the order of its Linkage list.
    std::vector<GaugeInstance>& gauges() { return gauges_; }
    const std::vector<GaugeInstance>& gauges() const { return gauges_; }
    // The first instance of the gauge with this name, or null.
    GaugeInstance* find_gauge(const std::string& name);
    // Instance `instance` (1, 2, ...) of a gauge placed more than once, or
    // the only instance of one placed once where `instance` is 0 or 1.
    GaugeInstance* find_gauge(const std::string& name, int instance);

    // Builds the panel's instances afresh, one per name in this order, as a
    // panel file places them (names as the module's headers have them). The
    // gauges not named are not built. Pointers into gauges() from before are
    // no longer valid. False, with `error` naming it, for a name the module
    // does not have; the instances are then unchanged.
    bool place(const std::vector<std::string>& names, std::string& error);

    void update(GaugeInstance& gauge);
    void draw(GaugeInstance& gauge);
    // Every instance updated, then every instance drawn, each in the panel's
    // order: a gauge placed twice gets both services twice in a cycle.
    void cycle();

    // A left click at a gauge-relative point; `hold` is how many times the
    // host calls the handler while the button stays down, honoured only where
    // the rectangle repeats. Returns the rectangle hit, or null.
    const MouseRect* click(GaugeInstance& gauge, std::int32_t x, std::int32_t y, int hold = 1);
    static const MouseRect* hit_test(const GaugeInstance& gauge, std::int32_t x, std::int32_t y);

    // The trace since the last take.
    std::vector<TraceEntry> take_trace();
    // Whether draws add their pictures and texts to the trace (they do unless
    // told otherwise); events and sounds are always traced. A live panel that
    // only wants the events keeps its frames free of trace entries.
    void record_draws(bool on) { record_draws_ = on; }
    // Null stops the observing. The observer must outlive its use.
    void observe_module_time(const ModuleTimeObserver* observer) { observer_ = observer; }
    const ContractBreaches& breaches() const { return breaches_; }
    const LoadedModule& module() const { return *module_; }

private:
    static std::uint32_t VINDREL_CALL trigger_key_event(std::uint32_t event, std::uint32_t value);
    static void VINDREL_CALL lookup_var(ModuleVar* var);
    static void record_sound(const char* sound, std::uint32_t flags);
    // The panel a service call reaches, with the call counted where the
    // table of services refuses it; null when no panel is active.
    static Panel* serving(HostService service);
    void refresh(ModuleVar& var) const;
    // An element's callback, as draw() calls it for each element of the chain.
    void draw_icon(const GaugeInstance& gauge, ElementInstance& element);
    void draw_string(const GaugeInstance& gauge, ElementInstance& element);
    GaugeInstance build(const GaugeHeader& header);

    TokenTable tokens_;
    std::unique_ptr<LoadedModule> module_;
    std::vector<GaugeInstance> gauges_;
    std::vector<TraceEntry> trace_;
    ContractBreaches breaches_;
    bool record_draws_ = true;
    const ModuleTimeObserver* observer_ = nullptr;
    ModulePlace place_ = ModulePlace::no_call;  // where the module runs now
    bool unloaded_ = false;
    static Panel* active_;

    // A call into the module from `place`, for as long as it lives.
    class ModuleCall;
};

}  // namespace vindrel::host
