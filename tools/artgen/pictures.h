// The radio stack's 107 bitmaps: one row per resource id, naming the function
// that draws it and the depth it is stored at.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "canvas.h"

namespace artgen {

struct Picture {
    std::uint16_t id;
    int width;
    int height;
    int bits_per_pixel;  // 4, 8 or 24
    std::function<Canvas()> draw;
};

// In resource id order.
const std::vector<Picture>& pictures();

}  // namespace artgen
