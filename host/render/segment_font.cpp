#include "host/render/segment_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "host/parse/files.h"
#include "host/parse/platform_text.h"

namespace vindrel::host {

namespace {

// The faces' files, named by the build, which ships them beside the Windows
// host; the Linux build reads them where fonts-dseg installs them.
constexpr const char* seven_segment_file = VINDREL_SEVEN_SEGMENT_FACE;
constexpr const char* fourteen_segment_file = VINDREL_FOURTEEN_SEGMENT_FACE;

std::filesystem::path font_folder()
{
#if defined(VINDREL_FONT_DIR)
    return path_from_utf8(VINDREL_FONT_DIR);
#else
    return program_folder();
#endif
}

#if defined(VINDREL_FONT_DIR)
constexpr const char* font_advice = "install fonts-dseg with tools/setup.sh";
#else
constexpr const char* font_advice = "the fonts ship beside vindrel-host.exe: keep the package's files together";
#endif

// The digits fill this share of the box's height.
constexpr double text_height_share = 0.7;
constexpr int min_pixel_height = 4;
// Each size tried keeps its glyphs, so a text box as tall as a panel.cfg's
// numbers allow (a gauge placed a thousand times its height) would try, and
// keep, a hundred thousand sizes. No display's digits are taller than this.
constexpr int max_pixel_height = 1024;
constexpr int margin = 3;
constexpr int unlit_segment_alpha = 22;
constexpr int full_alpha = 255;

// ASCII classes, whatever the process's locale.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// One character at one pixel size, as FreeType gave it. The advance is read
// twice because the fitting measures with a plain load and the drawing
// advances by the rendering load; each is kept as its own load returned it.
struct Glyph {
    bool measured = false;
    int measured_advance = 0;  // 0 where the load failed
    bool rendered = false;
    int advance = 0;  // 0, and no coverage, where the load failed
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<std::uint8_t> coverage;  // rows of `width` bytes
};

struct GlyphSize {
    Glyph glyphs[256];  // by character byte
};

struct Face {
    std::vector<std::uint8_t> file;  // FreeType reads the face from here for as long as it is open
    FT_Face face = nullptr;
    int set_height = 0;                             // the pixel size the face was last set to
    std::vector<std::unique_ptr<GlyphSize>> sizes;  // by pixel height, made on first use

    Glyph& slot(int pixel_height, char c)
    {
        const auto at = static_cast<std::size_t>(pixel_height);
        if (sizes.size() <= at)
            sizes.resize(at + 1);
        if (sizes[at] == nullptr)
            sizes[at] = std::make_unique<GlyphSize>();
        return sizes[at]->glyphs[static_cast<unsigned char>(c)];
    }

    void set_size(int pixel_height)
    {
        if (set_height != pixel_height) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height));
            set_height = pixel_height;
        }
    }

    int measured_advance(int pixel_height, char c)
    {
        Glyph& g = slot(pixel_height, c);
        if (!g.measured) {
            set_size(pixel_height);
            if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0)
                g.measured_advance = static_cast<int>(face->glyph->advance.x >> 6);
            g.measured = true;
        }
        return g.measured_advance;
    }

    const Glyph& rendered(int pixel_height, char c)
    {
        Glyph& g = slot(pixel_height, c);
        if (!g.rendered) {
            set_size(pixel_height);
            if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) == 0) {
                const FT_GlyphSlot glyph = face->glyph;
                const FT_Bitmap& bitmap = glyph->bitmap;
                g.advance = static_cast<int>(glyph->advance.x >> 6);
                g.left = glyph->bitmap_left;
                g.top = glyph->bitmap_top;
                g.width = static_cast<int>(bitmap.width);
                g.rows = static_cast<int>(bitmap.rows);
                g.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    std::copy_n(bitmap.buffer + row * static_cast<unsigned>(bitmap.pitch), bitmap.width,
                                g.coverage.begin() + static_cast<std::ptrdiff_t>(row * bitmap.width));
            }
            g.rendered = true;
        }
        return g;
    }
};

// A glyph with its pen at (pen_x, baseline), its coverage scaled by
// alpha_scale / 255; returns the advance.
int draw_glyph(Canvas& canvas, const Glyph& glyph, int pen_x, int baseline, Rgb color, int alpha_scale)
{
    const int left = pen_x + glyph.left;
    const int top = baseline - glyph.top;
    const int first_column = std::max(0, -left), end_column = std::min(glyph.width, canvas.width() - left);
    const int first_row = std::max(0, -top), end_row = std::min(glyph.rows, canvas.height() - top);
    for (int row = first_row; row < end_row; ++row) {
        const std::uint8_t* coverage = glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width;
        Rgba* out = canvas.row(top + row);
        for (int column = first_column; column < end_column; ++column) {
            const int alpha = coverage[column] * alpha_scale / full_alpha;
            if (alpha <= 0)
                continue;
            Rgba& p = out[left + column];
            if (alpha == full_alpha) {
                p = opaque(color);  // what the blend below gives at full coverage, exactly
                continue;
            }
            auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
                return static_cast<std::uint8_t>((under * (full_alpha - alpha) + over * alpha + 127) / full_alpha);
            };
            p = {mix(p.r, color.r), mix(p.g, color.g), mix(p.b, color.b), 255};
        }
    }
    return glyph.advance;
}

// DSEG draws a blank cell for '!', the width of a digit.
char cell_character(char c)
{
    return c == ' ' ? '!' : c;
}

}  // namespace

struct SegmentFont::Faces {
    FT_Library library = nullptr;
    Face seven;
    Face fourteen;
};

std::unique_ptr<SegmentFont> SegmentFont::load(std::string& error)
{
    std::unique_ptr<SegmentFont> font(new SegmentFont);
    font->faces_ = std::make_unique<Faces>();
    Faces& f = *font->faces_;
    if (FT_Init_FreeType(&f.library) != 0) {
        error = "cannot start FreeType";
        return nullptr;
    }
    // Read through a path of our own, as FreeType's own opening of a narrow
    // name would go through the ANSI code page on Windows.
    const struct {
        Face& face;
        const char* file;
    } faces[] = {{f.seven, seven_segment_file}, {f.fourteen, fourteen_segment_file}};
    for (const auto& [face, file] : faces) {
        const std::filesystem::path path = font_folder() / file;
        auto bytes = read_file_bytes(path);
        if (!bytes) {
            error = "cannot open the segment font " + utf8_of(path) + "; " + font_advice;
            return nullptr;
        }
        face.file = std::move(*bytes);
        if (FT_New_Memory_Face(f.library, face.file.data(), static_cast<FT_Long>(face.file.size()), 0, &face.face) !=
            0) {
            error = "the segment font " + utf8_of(path) + " is not a face FreeType can read";
            return nullptr;
        }
    }
    return font;
}

SegmentFont::~SegmentFont()
{
    if (!faces_)
        return;
    if (faces_->seven.face != nullptr)
        FT_Done_Face(faces_->seven.face);
    if (faces_->fourteen.face != nullptr)
        FT_Done_Face(faces_->fourteen.face);
    if (faces_->library != nullptr)
        FT_Done_FreeType(faces_->library);
}

void SegmentFont::draw(Canvas& canvas, std::string_view text, int x, int y, int w, int h, Rgb color)
{
    const bool letters = std::any_of(text.begin(), text.end(), [](char c) { return is_letter(c) && c != 'e'; });
    Face& face = letters ? faces_->fourteen : faces_->seven;
    // As large as the area's height allows, then smaller until the text fits its width.
    int pixel_height =
        std::clamp(static_cast<int>(std::lround(h * text_height_share)), min_pixel_height, max_pixel_height);
    for (; pixel_height > min_pixel_height; --pixel_height) {
        int width = 0;
        for (const char c : text)
            width += face.measured_advance(pixel_height, cell_character(c));
        if (width <= w - margin)
            break;
    }
    const int baseline = y + (h + pixel_height) / 2;
    int pen = x + margin / 2;
    for (const char c : text) {
        // The unlit segments of a display: every digit cell shows a faint 8.
        const bool digit_cell = is_digit(c) || c == ' ' || c == '-';
        if (digit_cell && !letters)
            draw_glyph(canvas, face.rendered(pixel_height, '8'), pen, baseline, color, unlit_segment_alpha);
        pen += draw_glyph(canvas, face.rendered(pixel_height, cell_character(c)), pen, baseline, color, full_alpha);
    }
}

}  // namespace vindrel::host
