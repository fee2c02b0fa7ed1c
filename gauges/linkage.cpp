// The module's registration: Linkage lists the eight gauges, ImportTable
// receives the host's services table, and the entries do nothing.
#include "gauges/gauges.h"
#include "module/exports.h"

namespace vindrel {

namespace {

void VINDREL_CALL module_init() {}
void VINDREL_CALL module_deinit() {}

constexpr const PanelServices* no_services_yet = nullptr;

}  // namespace

}  // namespace vindrel

extern "C" {

// Written by the host after loading, before any gauge callback or handler runs.
constinit vindrel::ModuleImports ImportTable = {
    vindrel::import_panel_services_id,
    vindrel::no_services_yet,
    0,
    nullptr,
};

constinit vindrel::ModuleLinkage Linkage = {
    vindrel::linkage_module_id,
    vindrel::module_init,
    vindrel::module_deinit,
    0,
    0,
    vindrel::linkage_module_version,
    {
        &vindrel::audio_header,
        &vindrel::ap_header,
        &vindrel::adf_header,
        &vindrel::dme_header,
        &vindrel::navcom1_header,
        &vindrel::navcom2_header,
        &vindrel::oat_header,
        &vindrel::xpndr_header,
        nullptr,
    },
};

}  // extern "C"

#if defined(_WIN32)
#include <windows.h>

// The image's entry point itself: the link names it, and no C runtime start-up
// runs before it or after it. Nothing to set up or tear down for any reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
