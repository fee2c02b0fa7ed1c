// What each mouse rectangle of the stack does, in a panel user's words: the
// page's tooltips and the names a screen reader speaks. One row a rectangle,
// in each gauge's mouse-map order; a test holds the table to the module's maps.
#pragma once

#include <span>
#include <string_view>

namespace vindrel::host {

struct RectPurpose {
    const char* gauge;
    int index;  // in the gauge's mouse map, from 0
    const char* does;
};

std::span<const RectPurpose> rect_purposes();

// The row's words, or null where the table has no row.
const char* rect_purpose(std::string_view gauge, int index);

}  // namespace vindrel::host
