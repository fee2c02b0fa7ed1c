// The radio stack's bitmap catalogue as the tests know it, independent of the
// generator's own table: id, size, depth and what kind of picture it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/pe/dib.h"

namespace art_test {

enum class Kind {
    background,      // a gauge face: black only at its four corner pixels
    button_grey,     // button or legend on the face, unlit: no colored light, black only at corners
    button_red,      // the same lit red
    button_green,    // the same lit green (audio panel)
    all_black,       // shows nothing
    display_legend,  // yellow lettering on pure black
    unlit_glass,     // display cover picture 0: no black at all
    navcom_cover,    // unlit glass with the black gap at columns 114 to 118
    dark_lamp,       // circular lamp, black corners
    lit_lamp,        // green glow on black
    segment_sign,    // red segments on display glass, no black
};

struct Entry {
    std::uint16_t id;
    int width;
    int height;
    int depth;
    Kind kind;
};

const std::vector<Entry>& catalogue();

std::string bitmap_name(std::uint16_t id);  // "0x100.bmp"
inline void PrintTo(const Entry& e, std::ostream* os)
{
    *os << bitmap_name(e.id);
}  // names failing rows

std::filesystem::path resources_dir();
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
vindrel::host::DibImage load_bitmap(std::uint16_t id);  // decodes resources/bitmaps/<id>; fails the test on error

}  // namespace art_test
