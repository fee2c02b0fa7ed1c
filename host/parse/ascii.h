// The host's one letter-case fold, in ASCII only: the names the simulator and
// Windows compare without case (gauge files, panel.cfg keys and sections,
// bitmap and sound file names) are ASCII here, and folding must not follow a
// locale. Bytes outside A to Z are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace vindrel::host {

char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
bool same_in_any_case(std::string_view a, std::string_view b);

}  // namespace vindrel::host
