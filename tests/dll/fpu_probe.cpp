// A one-gauge module for the Windows host's --fpu option: its readouts show
// the x87 control word the module finds, in an element callback and in the
// gauge callback just after a host service has returned to it. Vindrel's own
// readouts must not depend on that word, so they cannot show that the host
// set it; this module can.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "common/elements.h"
#include "module/host_contract.h"

namespace {

using namespace vindrel;

std::uint16_t control_word()
{
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

std::uint16_t word_after_service = 0;

void write_hex(char* text, std::uint16_t word)
{
    const char digits[] = "0123456789ABCDEF";
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < 4; ++i)
        text[2 + i] = digits[(word >> (12 - 4 * i)) & 0xF];
    text[6] = '\0';
}

ModuleVar probe_var = token_var(1);

}  // namespace

extern "C" {
__declspec(dllexport) ModuleImports ImportTable = {import_panel_services_id, nullptr, 0, nullptr};
}

namespace {

void VINDREL_CALL probe_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service != service_pre_update)
        return;
    ImportTable.panel_services->lookup_var(&probe_var);
    word_after_service = control_word();
}

double VINDREL_CALL probe_word_text(StringElement* element)
{
    write_hex(element->text, control_word());
    return 0;
}

double VINDREL_CALL probe_word_after_service_text(StringElement* element)
{
    write_hex(element->text, word_after_service);
    return 0;
}

extern const GaugeHeader probe_header;

struct ProbeElements {
    StringElement in_callback;
    StringElement after_service;
};

extern ProbeElements probe_elements;
ProbeElements probe_elements = {
    string_element(probe_header, {0, 0, 60, 20}, no_token, 0, probe_word_text, &probe_elements.after_service.header),
    string_element(probe_header, {0, 20, 60, 20}, no_token, 0, probe_word_after_service_text, end_of_chain),
};
ElementHeader* probe_root = &probe_elements.in_callback.header;

// Never clicked: the host redirects the PlaySoundA import of every module it loads.
std::int32_t VINDREL_CALL probe_click(const MousePoint*, std::uint32_t)
{
    PlaySoundA("probe.wav", nullptr, 0x20001);
    return 0;
}

MouseRect probe_mouse_rects[] = {
    mouse_parent,
    mouse_child({0, 0, 1, 1}, cursor_hand, mouse_left_single, probe_click),
    mouse_end_of_parent,
    mouse_end_of_list,
};

const GaugeHeader probe_header = gauge_header("Probe", probe_root, probe_mouse_rects, probe_gauge_callback);

}  // namespace

extern "C" {
__declspec(dllexport) ModuleLinkage Linkage = {linkage_module_id,       nullptr, nullptr, 0, 0, linkage_module_version,
                                               {&probe_header, nullptr}};
}
