// A live tile's picture for the page: a PNG written for speed (zlib level 1,
// no row filter: still lossless), and the base64 text a pushed message carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/canvas.h"

namespace vindrel::host {

// False with `error` set when libpng refuses.
bool encode_tile_png(const Canvas& canvas, std::vector<std::uint8_t>& png, std::string& error);

// Standard base64 with padding, as a data: URL or atob() reads it.
std::string base64(const std::vector<std::uint8_t>& bytes);

}  // namespace vindrel::host
