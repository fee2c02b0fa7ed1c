/*
 * Checks one panel.cfg against one loaded gauge module and turns the outcome into an exit status.
 * The file's bytes are read first, so an unreadable file ends the run before a module is loaded.
 * The module's gauges are then measured through its bitmaps, and the parsed file is judged against
 * them.
 */
#include "host/panel_cfg/check_command.h"

#include <filesystem>

#include "host/parse/platform_text.h"
#include "host/render/render.h"

namespace vindrel::host::panel_cfg {

GaugeFile module_gauge_file(const vindrel::host::Panel& panel, const vindrel::host::BitmapLibrary& bitmaps)
{
    GaugeFile file;
    file.path = panel.module().path();
    file.name = utf8_of(path_from_utf8(file.path).stem());
    for (const vindrel::host::GaugeInstance& gauge : panel.gauges()) {
        const vindrel::host::Size size = vindrel::host::gauge_size(gauge, bitmaps);
        file.gauges.push_back({gauge.name, {size.width, size.height}});
    }
    return file;
}

int check_command(const std::string& module_path, const std::string& resource_dir, const std::string& file,
                  std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto bytes = read_panel_cfg_bytes(file, error);
    if (!bytes) {
        err << "vindrel-host: " << error << "\n";
        return check_could_not_run;
    }
    auto module = vindrel::host::LoadedModule::load(module_path, error);
    // Bitmaps are looked up only once the module has loaded, so one null test covers both failures
    // and the message printed is that of the step that failed.
    auto bitmaps = module ? vindrel::host::BitmapLibrary::for_module(module_path, resource_dir, error) : nullptr;
    if (bitmaps == nullptr) {
        err << "vindrel-host: " << error << "\n";
        return check_could_not_run;
    }
    const vindrel::host::Panel panel(std::move(module));
    const GaugeFile ours = module_gauge_file(panel, *bitmaps);
    const PanelFile read = read_panel_cfg(*bytes);
    const CheckReport report = check_panel(read, ours, path_from_utf8(file).parent_path());
    print_check(report, ours, file, out, err);
    return report.problems.empty() ? check_clean : check_found_problems;
}

}  // namespace vindrel::host::panel_cfg
