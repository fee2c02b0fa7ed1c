// The display font: FreeType faces from fonts-dseg standing in for the
// panel's "Quartz", and the glyphs they have made, kept for the next text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/render/canvas.h"

namespace vindrel::host {

// Seven-segment digits, fourteen-segment where a text has letters. Glyphs are
// kept per face, pixel size and character once FreeType has made them, so a
// text whose characters were drawn at that size before costs no FreeType call
// and no allocation.
class SegmentFont {
public:
    static std::unique_ptr<SegmentFont> load(std::string& error);
    SegmentFont(const SegmentFont&) = delete;
    SegmentFont& operator=(const SegmentFont&) = delete;
    ~SegmentFont();

    // Draws `text` left aligned in the area (x, y, w, h) of the canvas, as tall
    // as fits, centred in height, with the unlit segments faintly behind.
    void draw(Canvas& canvas, std::string_view text, int x, int y, int w, int h, Rgb color);

private:
    SegmentFont() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
};

}  // namespace vindrel::host
