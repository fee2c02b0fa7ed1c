// A module of one gauge whose string callback and mouse handler return 1
// instead of the 0 the host contract asks for, so that a test can see the
// host report both, with the scenario lines they happened on.
#include "common/elements.h"
#include "module/exports.h"

namespace planted {

using namespace vindrel;

double VINDREL_CALL text_returning_one(StringElement* element)
{
    element->text[0] = '\0';
    return 1;
}

std::int32_t VINDREL_CALL handler_returning_one(const MousePoint*, std::uint32_t)
{
    return 1;
}

void VINDREL_CALL no_gauge_work(const GaugeHeader*, std::int32_t, std::uintptr_t) {}

extern GaugeHeader header;

StringElement text = string_element(header, {0, 0, 10, 10}, no_token, 0, text_returning_one, end_of_chain);
ElementHeader* root = &text.header;

MouseRect rects[] = {
    mouse_parent,
    mouse_child({0, 0, 10, 10}, cursor_hand, mouse_left_single, handler_returning_one),
    mouse_end_of_parent,
    mouse_end_of_list,
};

GaugeHeader header = gauge_header("Planted", root, rects, no_gauge_work);

}  // namespace planted

extern "C" {

vindrel::ModuleImports ImportTable = {vindrel::import_panel_services_id, nullptr, 0, nullptr};

vindrel::ModuleLinkage Linkage = {
    vindrel::linkage_module_id, nullptr, nullptr, 0, 0, vindrel::linkage_module_version, {&planted::header, nullptr},
};

}  // extern "C"
