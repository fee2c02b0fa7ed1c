// The module's only two exported symbols. On Windows the .def file exports them
// (with fixed ordinals); elsewhere default visibility does, everything else is hidden.
#pragma once

#include "module/host_contract.h"

#if defined(_WIN32)
#define VINDREL_EXPORT
#else
#define VINDREL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
VINDREL_EXPORT extern vindrel::ModuleLinkage Linkage;
VINDREL_EXPORT extern vindrel::ModuleImports ImportTable;
}
