/*
 * Holds what the tests expect of each bitmap in a fixed table and fetches the committed files to
 * compare with it. An id becomes a file name, the name a path under the resources folder, the file
 * a block of bytes and the bytes a decoded image. The table is the only state kept between calls,
 * and nothing changes it once it is built. Reading a file raises no error by itself: one that
 * cannot be opened simply gives no bytes.
 */
#include "catalogue.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace art_test {

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and callers may loop over it freely. A row gives id, width, height, bits per pixel and
// kind. Ids must be unique, and a row added or removed also changes the totals that the catalogue
// test expects. The two pictures of an element may differ in depth, as 0x165 and 0x166 do, or in
// size, as 0x315 and 0x316 do.
const std::vector<Entry>& catalogue()
{
    using enum Kind;
    // Read down like the artwork catalogue, gauge by gauge, picture 0 then 1.
    static const std::vector<Entry> table = {
        // Audio panel
        {0x100, 250, 35, 8, background},
        {0x110, 35, 22, 8, button_grey},
        {0x111, 35, 22, 8, button_green},
        {0x105, 31, 22, 8, button_grey},
        {0x106, 31, 22, 8, button_green},
        {0x115, 30, 22, 8, button_grey},
        {0x116, 30, 22, 8, button_green},
        {0x120, 31, 22, 8, button_grey},
        {0x121, 31, 22, 8, button_green},
        {0x125, 31, 22, 8, button_grey},
        {0x126, 31, 22, 8, button_green},
        {0x130, 31, 22, 8, button_grey},
        {0x131, 31, 22, 8, button_green},
        {0x135, 30, 22, 8, button_grey},
        {0x136, 30, 22, 8, button_green},
        {0x140, 32, 22, 8, button_grey},
        {0x141, 32, 22, 8, button_green},
        // Autopilot
        {0x150, 250, 77, 8, background},
        {0x155, 27, 13, 4, all_black},
        {0x156, 27, 13, 4, display_legend},
        {0x160, 23, 13, 8, all_black},
        {0x161, 23, 13, 8, display_legend},
        {0x175, 23, 13, 8, all_black},
        {0x176, 23, 13, 8, display_legend},
        {0x205, 23, 13, 8, all_black},
        {0x206, 23, 13, 8, display_legend},
        {0x210, 23, 13, 8, all_black},
        {0x211, 23, 13, 8, display_legend},
        {0x220, 23, 13, 8, all_black},
        {0x221, 23, 13, 8, display_legend},
        {0x165, 35, 24, 8, button_grey},
        {0x166, 35, 24, 24, button_red},
        {0x180, 31, 24, 8, button_grey},
        {0x181, 31, 24, 8, button_red},
        {0x200, 33, 24, 8, button_grey},
        {0x201, 33, 24, 8, button_red},
        {0x185, 30, 24, 8, button_grey},
        {0x186, 30, 24, 8, button_red},
        {0x190, 32, 24, 8, button_grey},
        {0x191, 32, 24, 8, button_red},
        {0x195, 33, 24, 8, button_grey},
        {0x196, 33, 24, 8, button_red},
        {0x170, 32, 24, 8, button_grey},
        {0x171, 32, 24, 8, button_red},
        {0x215, 163, 31, 8, unlit_glass},
        {0x216, 163, 31, 4, all_black},
        // ADF
        {0x225, 255, 66, 8, background},
        {0x230, 155, 22, 8, unlit_glass},
        {0x231, 155, 22, 4, all_black},
        {0x235, 39, 22, 8, button_grey},
        {0x236, 39, 22, 8, button_red},
        // DME
        {0x270, 250, 77, 8, background},
        {0x265, 17, 10, 8, display_legend},
        {0x300, 34, 10, 8, display_legend},
        {0x301, 34, 10, 8, display_legend},
        {0x315, 25, 10, 8, display_legend},
        {0x316, 22, 10, 8, display_legend},
        {0x290, 33, 23, 8, button_grey},
        {0x291, 33, 23, 8, button_grey},
        {0x275, 7, 10, 8, button_grey},
        {0x276, 7, 10, 24, button_red},
        {0x320, 7, 10, 8, button_grey},
        {0x321, 7, 10, 24, button_red},
        {0x295, 20, 9, 8, button_grey},
        {0x296, 20, 9, 24, button_red},
        {0x310, 18, 10, 8, button_grey},
        {0x311, 18, 10, 24, button_red},
        {0x305, 26, 22, 8, button_grey},
        {0x306, 26, 22, 8, button_grey},
        {0x280, 34, 22, 8, button_grey},
        {0x281, 34, 22, 24, button_red},
        {0x285, 193, 35, 8, unlit_glass},
        {0x286, 190, 28, 4, all_black},
        // NAV/COM 1
        {0x330, 250, 95, 8, background},
        {0x350, 234, 29, 8, navcom_cover},
        {0x351, 234, 29, 4, all_black},
        {0x335, 36, 23, 8, button_grey},
        {0x336, 36, 23, 8, button_red},
        {0x345, 12, 12, 8, dark_lamp},
        {0x346, 12, 12, 8, lit_lamp},
        // NAV/COM 2
        {0x360, 250, 95, 8, background},
        {0x375, 39, 22, 8, button_grey},
        {0x376, 39, 22, 8, button_red},
        {0x365, 234, 29, 8, navcom_cover},
        {0x366, 234, 29, 4, all_black},
        {0x370, 12, 12, 8, dark_lamp},
        {0x371, 12, 12, 8, lit_lamp},
        // Outside-air temperature
        {0x380, 91, 30, 8, background},
        {0x410, 15, 10, 8, segment_sign},
        {0x411, 15, 10, 8, segment_sign},
        {0x395, 11, 11, 8, button_grey},
        {0x396, 11, 11, 8, button_grey},
        {0x385, 8, 6, 8, button_grey},
        {0x386, 8, 6, 8, button_red},
        {0x400, 9, 8, 8, button_grey},
        {0x401, 9, 8, 8, button_red},
        {0x390, 73, 20, 24, unlit_glass},
        {0x391, 10, 10, 8, all_black},
        // Transponder
        {0x420, 250, 78, 8, background},
        {0x425, 12, 12, 8, dark_lamp},
        {0x440, 29, 20, 8, button_grey},
        {0x441, 29, 20, 24, button_red},
        {0x442, 29, 20, 8, button_grey},
        {0x435, 36, 25, 8, button_grey},
        {0x436, 36, 25, 24, button_red},
        {0x430, 141, 27, 8, unlit_glass},
        {0x431, 141, 26, 4, all_black},
    };
    return table;
}

// The folder is fixed when the tests are built, so they do not depend on the directory they are
// started from.
std::filesystem::path resources_dir()
{
    return VINDREL_RESOURCES_DIR;
}

// Pads to three lowercase hex digits, so 0x100 gives "0x100.bmp". The resource script and the
// files on disk must use the same spelling.
std::string bitmap_name(std::uint16_t id)
{
    // Even a four-digit id needs only 11 bytes with its terminating null.
    char name[16];
    std::snprintf(name, sizeof name, "0x%03x.bmp", static_cast<unsigned>(id));
    return name;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path)
{
    // Binary mode keeps line-end translation away from the bytes, which the tests compare one by
    // one.
    std::ifstream in(path, std::ios::binary);
    // The stream iterators copy every byte, whitespace included; a stream that failed to open is
    // at its end at once and gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

vindrel::host::DibImage load_bitmap(std::uint16_t id)
{
    std::string error;
    auto image = vindrel::host::decode_bmp_file(read_file(resources_dir() / "bitmaps" / bitmap_name(id)), error);
    // Records the failure but does not stop the caller, which goes on with the default image
    // returned below. Callers that address pixels by position should assert the size first.
    EXPECT_TRUE(image.has_value()) << bitmap_name(id) << ": " << error;
    return image.value_or(vindrel::host::DibImage{});
}

}  // namespace art_test
