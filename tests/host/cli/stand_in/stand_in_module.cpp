// A stand-in module that breaks the host contract where only such a module
// can: one mouse handler looks a token up, which only pre-update may, and
// module deinit sends an event and plays a sound, which only a mouse handler
// may. The real module does neither, so this one shows that the host traces
// every event and sound, module deinit's too, and reports each out of place.
// Built for Linux and as a Windows DLL, run by both hosts on stray.scn.
#include "common/elements.h"
#include "module/platform.h"

#if defined(_WIN32)
#define STRAY_EXPORT __declspec(dllexport)
#else
#define STRAY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
STRAY_EXPORT extern vindrel::ModuleImports ImportTable;
STRAY_EXPORT extern vindrel::ModuleLinkage Linkage;
}

namespace stray {

using namespace vindrel;

constexpr std::uint32_t clicked_event = 0x11224;
constexpr std::uint32_t unloaded_event = 0x11223;
constexpr const char* unloaded_sound = "sound\\stray.wav";
constexpr std::uint32_t looked_up_token = 42;

ModuleVar looked_up = token_var(looked_up_token);

double VINDREL_CALL stray_text(StringElement* element)
{
    const char text[] = "stray";
    for (std::size_t i = 0; i < sizeof text; ++i)
        element->text[i] = text[i];
    return 0;
}

// Looks a token up from a mouse handler.
std::int32_t VINDREL_CALL stray_lookup_handler(const MousePoint*, std::uint32_t)
{
    ImportTable.panel_services->lookup_var(&looked_up);
    return 0;
}

// Sends an event, as a handler may.
std::int32_t VINDREL_CALL stray_event_handler(const MousePoint*, std::uint32_t)
{
    ImportTable.panel_services->trigger_key_event(clicked_event, 0);
    return 0;
}

void VINDREL_CALL stray_gauge(const GaugeHeader*, std::int32_t, std::uintptr_t) {}

// Sends an event and plays a sound as it is unloaded.
void VINDREL_CALL stray_deinit()
{
    ImportTable.panel_services->trigger_key_event(unloaded_event, 0);
    PlaySoundA(unloaded_sound, nullptr, sound_filename_async);
}

extern GaugeHeader header;

StringElement text = string_element(header, {0, 0, 20, 10}, no_token, 0, stray_text, end_of_chain);
ElementHeader* root = &text.header;

// clang-format off
MouseRect rects[] = {
    mouse_parent,
    //          box              cursor       flags              handler
    mouse_child({0, 0, 10, 10},  cursor_hand, mouse_left_single, stray_lookup_handler),
    mouse_child({10, 0, 10, 10}, cursor_hand, mouse_left_single, stray_event_handler),
    mouse_end_of_parent,
    mouse_end_of_list,
};
// clang-format on

GaugeHeader header = gauge_header("Stray", root, rects, stray_gauge);

}  // namespace stray

vindrel::ModuleImports ImportTable = {vindrel::import_panel_services_id, nullptr, 0, nullptr};

vindrel::ModuleLinkage Linkage = {
    vindrel::linkage_module_id, nullptr, stray::stray_deinit, 0, 0, vindrel::linkage_module_version,
    {&stray::header, nullptr},
};
