// Problems as text, one "LINE: error: message" a line, so a test compares a
// whole list at once and a failure shows every difference.
#pragma once

#include <string>
#include <vector>

#include "host/panel_cfg/panel_cfg.h"

namespace vindrel::host::panel_cfg {

inline std::string problem_lines(const std::vector<Problem>& problems)
{
    std::string text;
    for (const Problem& p : problems)
        text +=
            std::to_string(p.line) + (p.severity() == Severity::error ? ": error: " : ": warning: ") + p.message + "\n";
    return text;
}

}  // namespace vindrel::host::panel_cfg
