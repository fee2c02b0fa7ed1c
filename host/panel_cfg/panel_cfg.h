// An aircraft's panel.cfg, read as the simulator reads it: [Section] headers
// (whatever follows the `]` ignored) and key=value lines, names in any letter
// case, `//` comments to the end of a line and lines starting with `;`, CRLF
// or LF, bytes in the Windows ANSI code page (or UTF-16 with its byte-order
// mark, decoded to it). The windows are those [Window Titles] reaches from
// Window00 upwards, up to Window63; each [WindowNN] and [VcockpitNN] section
// keeps its keys and its gaugeNN placements with the line each came from.
// Reading never fails: whatever the simulator would skip or misread is kept
// as a problem on its line.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_cfg/messages.h"

namespace vindrel::host::panel_cfg {

// Width and height, in the units of wherever they stand: a window's design
// units, a gauge's pixels.
struct Extent {
    int width = 0, height = 0;
    friend bool operator==(Extent, Extent) = default;
};

// A key's value as written: comment cut off, spaces and tabs trimmed.
struct Value {
    std::string text;
    int line = 0;
};

// gaugeNN=File!Gauge, X, Y[, W[, H]][, parameter], its numbers as the
// simulator reads them: an empty field is an absent one, a number followed by
// other text is the number, and an X or Y that is absent or no number is 0.
struct GaugeLine {
    int line = 0;
    int number = 0;    // the NN
    std::string file;  // the gauge file without .gau, as written
    std::string gauge;
    int x = 0, y = 0;  // the top left corner, in the window's design units
    std::optional<int> width, height;
    std::string parameter;  // the trailing field, empty when there is none
    // Where the simulator reads the fields otherwise than they are written;
    // the check says so of our gauges only (another file's are its author's).
    std::vector<Problem> notes;
};

// The size a gauge is drawn at: its natural size; with W alone, W wide and as
// tall as its own aspect makes it (to the nearest unit); with W and H, that
// box. An H without a W is not read. A W or H of 0 draws nothing.
Extent placed_extent(const GaugeLine& gauge, Extent natural);

// Keys both kinds of section have: the gauges, and every key by its name in
// lower case, the first of each name (the simulator reads only one of them).
struct Section {
    std::string name;  // as the header writes it, without the brackets
    int number = 0;
    int line = 0;  // the header's
    std::map<std::string, Value> keys;
    std::vector<GaugeLine> gauges;  // by number
    // The gaugeNN lines the simulator places nothing for (not File!Gauge, a
    // number out of range, a key given twice or not in its NN form): the
    // problem each gave.
    std::vector<Problem> dropped;
    const Value* key(std::string_view lower_case_name) const;
};

struct WindowPlace {
    double x = 0, y = 0;  // fractions of the screen
};

// A [WindowNN] section with its title and the keys the simulator gives a
// meaning to; a key left out is empty. Malformed values are left out too,
// with a problem on their line.
struct Window : Section {
    bool reachable = false;  // [Window Titles] reaches its number
    std::string title;
    int title_line = 0;              // 0 when no title names it
    std::optional<Value> file;       // the background bitmap, beside panel.cfg
    std::optional<Value> file_1024;  // its version for high resolutions
    std::optional<int> size_mm_width, size_mm_height;
    std::optional<double> window_size_ratio;
    std::optional<int> position;  // 0 to 8, the screen anchor
    std::optional<WindowPlace> window_pos;
    std::optional<double> window_size_width, window_size_height;  // the height may be left out
    std::optional<int> visible;
    std::optional<std::string> ident;
    std::optional<std::array<int, 3>> background_color;
    std::optional<int> pixel_size_width, pixel_size_height;
};

// A [VcockpitNN] section: gauges on a virtual-cockpit texture.
struct Vcockpit : Section {};

struct PanelFile {
    // The windows the titles reach, in their order, then every other
    // [WindowNN] section by number (never opened by the simulator).
    std::vector<Window> windows;
    std::vector<Vcockpit> vcockpits;  // by number
    std::vector<Problem> problems;    // in line order
    const Window* window(int number) const;
};

// A panel.cfg this large is no panel.cfg; read_panel_cfg_file refuses it.
inline constexpr std::size_t max_file_bytes = 16 * 1024 * 1024;
// Coordinates and sizes beyond this are typing slips, and would overflow sums.
inline constexpr int max_coordinate = 100000;
// The simulator opens Window00 to Window63 at most.
inline constexpr int max_windows = 64;

// `bytes` as the file holds them.
PanelFile read_panel_cfg(std::string_view bytes);

// The file's bytes, or nothing with `error` saying why it cannot be read.
std::optional<std::string> read_panel_cfg_bytes(const std::string& path, std::string& error);

// Text from the file's code page (Windows-1252) for a UTF-8 terminal or page;
// control characters show as \xNN so a file cannot drive the terminal.
std::string ansi_to_utf8(std::string_view ansi);

// UTF-16 text (`little_endian` or big), without its byte-order mark, as the
// Windows-1252 bytes it holds; a character the code page lacks becomes '?'.
std::string utf16_to_ansi(std::string_view bytes, bool little_endian);

// The key or section name for a number as the simulator asks for it:
// numbered_name("Window", 3) is "Window03", numbered_name("gauge", 112) "gauge112".
std::string numbered_name(std::string_view stem, int number);

}  // namespace vindrel::host::panel_cfg
