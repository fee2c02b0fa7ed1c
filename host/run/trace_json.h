// The trace as JSON Lines: one object a line, in the order things happened.
#pragma once

#include <string>

#include "host/panel/panel.h"

namespace vindrel::host {

std::string to_json_line(const TraceEntry& entry);

// A double as JSON: the shortest text that reads back the same, or the
// strings "nan", "inf" and "-inf", which JSON numbers cannot hold.
std::string json_number(double value);
std::string json_string(const std::string& text);
std::string hex(std::uint32_t value);

}  // namespace vindrel::host
