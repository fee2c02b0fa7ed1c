// The host's one writer of JSON values from text and numbers: the trace's
// JSON Lines and the live panel's answers both quote through it.
#pragma once

#include <string>

namespace vindrel::host {

// A string as JSON: quoted, with '"' and '\' escaped and every byte below 0x20
// or from 0x7F up written as \u00XX, so the text is ASCII whatever it held.
std::string json_string(const std::string& text);

// A double as JSON: the shortest text that reads back the same, or the
// strings "nan", "inf" and "-inf", which JSON numbers cannot hold.
std::string json_number(double value);

}  // namespace vindrel::host
