// The trace as JSON Lines: one object a line, in the order things happened.
#pragma once

#include <string>

#include "host/panel/panel.h"
#include "host/parse/json.h"

namespace vindrel::host {

std::string to_json_line(const TraceEntry& entry);

std::string hex(std::uint32_t value);

}  // namespace vindrel::host
