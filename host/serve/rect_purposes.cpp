/*
 * Keeps a constant table that pairs a gauge's name and a rectangle index with a short English
 * phrase, and gives two ways to read it. One hands out the whole table for a caller to walk; the
 * other scans it for a single pair. Both read the same rows and neither changes them, so there is
 * no setup and no order of calls to keep. The phrases are string literals, so a pointer handed out
 * stays valid for the life of the program.
 */
#include "host/serve/rect_purposes.h"

#include <iterator>

namespace vindrel::host {

namespace {

// clang-format off
const RectPurpose purposes[] = {
    {"Audio",   0,  "Audio panel: listen to COM1"},
    {"Audio",   1,  "Audio panel: listen to COM2"},
    {"Audio",   2,  "Audio panel: listen to COM 1 and 2"},
    {"Audio",   3,  "Audio panel: listen to NAV1"},
    {"Audio",   4,  "Audio panel: listen to NAV2"},
    {"Audio",   5,  "Audio panel: marker beacons"},
    {"Audio",   6,  "Audio panel: listen to the DME"},
    {"Audio",   7,  "Audio panel: listen to the ADF"},
    {"NavCom1", 0,  "NAV/COM 1: switch on or off"},
    {"NavCom1", 1,  "COM1: swap active and standby"},
    {"NavCom1", 2,  "COM1 standby: whole MHz up"},
    {"NavCom1", 3,  "COM1 standby: whole MHz down"},
    {"NavCom1", 4,  "COM1 standby: channel up"},
    {"NavCom1", 5,  "COM1 standby: channel down"},
    {"NavCom1", 6,  "NAV1 standby: channel up"},
    {"NavCom1", 7,  "NAV1 standby: channel down"},
    {"NavCom1", 8,  "NAV1: swap active and standby"},
    {"NavCom1", 9,  "NAV1 standby: whole MHz up"},
    {"NavCom1", 10, "NAV1 standby: whole MHz down"},
    {"NavCom2", 0,  "NAV/COM 2: switch on or off"},
    {"NavCom2", 1,  "COM2: swap active and standby"},
    {"NavCom2", 2,  "COM2 standby: whole MHz up"},
    {"NavCom2", 3,  "COM2 standby: whole MHz down"},
    {"NavCom2", 4,  "COM2 standby: channel up"},
    {"NavCom2", 5,  "COM2 standby: channel down"},
    {"NavCom2", 6,  "NAV2 standby: channel up"},
    {"NavCom2", 7,  "NAV2 standby: channel down"},
    {"NavCom2", 8,  "NAV2: swap active and standby"},
    {"NavCom2", 9,  "NAV2 standby: whole MHz up"},
    {"NavCom2", 10, "NAV2 standby: whole MHz down"},
    {"ADF",     0,  "ADF: hundreds of kHz up"},
    {"ADF",     1,  "ADF: tens of kHz up"},
    {"ADF",     2,  "ADF: units of kHz up"},
    {"ADF",     3,  "ADF: switch on or off"},
    {"ADF",     4,  "ADF: tenths of kHz up"},
    {"ADF",     5,  "ADF: tenths of kHz down"},
    {"DME",     0,  "DME: switch between receivers 1 and 2"},
    {"DME",     1,  "DME: switch on or off"},
    {"DME",     2,  "DME: speed in knots or time in minutes"},
    {"XPNR",    0,  "Transponder: first digit up"},
    {"XPNR",    1,  "Transponder: second digit up"},
    {"XPNR",    2,  "Transponder: third digit up"},
    {"XPNR",    3,  "Transponder: fourth digit up"},
    {"XPNR",    4,  "Transponder: VFR code 1200"},
    {"XPNR",    5,  "Transponder: switch on (code 0000) or off"},
    {"XPNR",    6,  "Transponder mode: next"},
    {"XPNR",    7,  "Transponder mode: previous"},
    {"AP",      0,  "Autopilot altitude: 100 ft down"},
    {"AP",      1,  "Autopilot altitude: 100 ft up"},
    {"AP",      2,  "Autopilot vertical speed: up"},
    {"AP",      3,  "Autopilot vertical speed: down"},
    {"AP",      4,  "Autopilot: engage or release AP"},
    {"AP",      5,  "Autopilot: heading hold"},
    {"AP",      6,  "Autopilot: NAV hold"},
    {"AP",      7,  "Autopilot: approach"},
    {"AP",      8,  "Autopilot: back course"},
    {"AP",      9,  "Autopilot: altitude hold"},
    {"AP",      10, "Autopilot: switch the unit on or off"},
    {"OAT",     0,  "Outside air: Celsius or Fahrenheit"},
};
// clang-format on

}  // namespace

// The span views the static array itself, with no copy, and gives the rows in table order.
std::span<const RectPurpose> rect_purposes()
{
    // The span takes its length from the array's type, so an added row is included with no count
    // to update.
    return purposes;
}

// The name must match exactly, case included: "ADF" with 3 gives "ADF: switch on or off", while
// "adf" or a numbered label such as "ADF@2" matches no row.
const char* rect_purpose(std::string_view gauge, int index)
{
    // Both fields must match, since indexes start again at 0 for each gauge. Were a pair listed
    // twice, the earlier row would win.
    for (const RectPurpose& row : purposes) {
        if (gauge == row.gauge && index == row.index)
            return row.does;
    }
    // Reached for an unknown gauge, a negative index or one past the gauge's last row, such as
    // "DME" with 3, so callers must test for null before using the text.
    return nullptr;
}

}  // namespace vindrel::host
