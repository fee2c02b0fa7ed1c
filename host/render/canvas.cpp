#include "host/render/canvas.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <png.h>

#include "host/parse/platform_text.h"

namespace vindrel::host {

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), opaque(fill))
{
}

void Canvas::set(int x, int y, Rgb color)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        pixels_[index(x, y)] = opaque(color);
}

void Canvas::fill_rect(int x, int y, int w, int h, Rgb color)
{
    const int left = std::max(x, 0), right = std::min(x + w, width_);
    const int top = std::max(y, 0), bottom = std::min(y + h, height_);
    if (left >= right || top >= bottom)
        return;
    // One row filled, the others copied from it: a copy runs many times
    // faster than a fill of four-byte pixels.
    std::fill(row(top) + left, row(top) + right, opaque(color));
    for (int r = top + 1; r < bottom; ++r)
        std::copy(row(top) + left, row(top) + right, row(r) + left);
}

// ---------------------------------------------------------------------------
// PNG

namespace {

png_image describe(const Canvas& canvas)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGB;
    return image;
}

// The canvas's rows as packed RGB: the pictures carry no alpha, and the PNG
// stays the one the host always wrote.
std::vector<std::uint8_t> rgb_rows(const Canvas& canvas)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(canvas.width()) * static_cast<std::size_t>(canvas.height()) * 3);
    for (int y = 0; y < canvas.height(); ++y) {
        const Rgba* row = canvas.row(y);
        for (int x = 0; x < canvas.width(); ++x)
            rgb.insert(rgb.end(), {row[x].r, row[x].g, row[x].b});
    }
    return rgb;
}

}  // namespace

// Encoded in memory, then written through a path made from the text, since
// libpng's own writer opens a narrow name (the ANSI code page on Windows).
bool write_png(const Canvas& canvas, const std::string& path, std::string& error)
{
    std::vector<std::uint8_t> png;
    if (!encode_png(canvas, png, error))
        return false;
    const std::filesystem::path file = path_from_utf8(path);
    std::ofstream out(file, std::ios::binary);
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return false;
    }
    return true;
}

bool encode_png(const Canvas& canvas, std::vector<std::uint8_t>& png, std::string& error)
{
    png_image image = describe(canvas);
    const std::vector<std::uint8_t> rgb = rgb_rows(canvas);
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        error = std::string("cannot encode PNG: ") + image.message;
        return false;
    }
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        error = std::string("cannot encode PNG: ") + image.message;
        return false;
    }
    png.resize(size);
    return true;
}

}  // namespace vindrel::host
