// The bitmaps a panel.cfg names, found as the simulator on Windows finds them
// (beside panel.cfg, names in any letter case, `\` between folders) but only
// inside the panel's own folder tree, and judged once for every reader: the
// check takes a window's size from the headers and says what the host cannot
// draw, and render and serve draw what it can.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/panel_cfg/panel_cfg.h"
#include "host/pe/dib.h"

namespace vindrel::host::panel_cfg {

// Where a name written in a panel.cfg leads.
struct FoundFile {
    enum class Where { inside, missing, outside };
    Where where = Where::missing;
    std::filesystem::path path;  // where inside
};

// The file `name` in `folder` or a folder below it, each part matched in any
// letter case when nothing has exactly that name. A name that is absolute
// (`/`, `\` or a drive letter first), climbs out with `..`, or passes through
// a link that leads out is outside, whatever is there: nothing outside the
// folder is looked at, so nothing says whether it exists.
FoundFile find_beside(const std::filesystem::path& folder, std::string_view name);

// A window's bitmap as every reader judges it.
struct JudgedBitmap {
    std::optional<std::filesystem::path> path;  // found inside the panel's folder
    std::optional<BmpHeaders> headers;          // where its headers are a BMP's
    // Why it gives the window no size (missing, outside, no BMP), or why the
    // host leaves it out of the pictures though its size counts; nothing
    // where it is drawn.
    std::optional<Problem> problem;
};

// The bitmap `file` of [window] (`key` is file or file_1024), found in
// `folder`'s tree and its headers read; its pixels are not read.
JudgedBitmap judge_bitmap(const std::filesystem::path& folder, const Window& window, std::string_view key,
                          const Value& file);

// The picture of a bitmap judge_bitmap found drawable, read only as far as
// its headers say it reaches, and judged again as it is read (the file may
// have changed since). Nothing, with `error` in a clause, otherwise.
std::optional<DibImage> read_bitmap(const std::filesystem::path& path, std::string& error);

}  // namespace vindrel::host::panel_cfg
