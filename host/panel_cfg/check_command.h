// `vindrel-host check PANEL.CFG`: the module's gauges, their names from the
// loaded module's headers and their natural sizes from its bitmaps, and the
// panel.cfg judged against them.
#pragma once

#include <ostream>
#include <string>

#include "host/render/bitmap_library.h"
#include "host/panel/panel.h"
#include "host/panel_cfg/check.h"

namespace vindrel::host::panel_cfg {

// Exit statuses of the check.
inline constexpr int check_clean = 0;
inline constexpr int check_found_problems = 1;
inline constexpr int check_could_not_run = 2;  // the file cannot be read, or the module loaded

// The gauge file as a panel.cfg names it: the module file's name without its
// extension, and each gauge of the panel built from it.
GaugeFile module_gauge_file(const vindrel::host::Panel& panel, const vindrel::host::BitmapLibrary& bitmaps);

int check_command(const std::string& module_path, const std::string& resource_dir, const std::string& file,
                  std::ostream& out, std::ostream& err);

}  // namespace vindrel::host::panel_cfg
