// Builders for the element and mouse-map records, so each gauge's tables read
// one row per element or rectangle. Everything here runs at compile time.
#pragma once

#include "common/module_vars.h"

namespace vindrel {

inline constexpr std::uint32_t no_token = 0;

constexpr ElementHeader element_header(ElementKind kind, const GaugeHeader& gauge, ElementHeader* next, std::int32_t x,
                                       std::int32_t y)
{
    return ElementHeader{kind, &gauge, next, nullptr, element_image_flags, x, y};
}

constexpr StaticImageElement static_image(const GaugeHeader& gauge, std::uint32_t bitmap_id, std::int32_t x,
                                          std::int32_t y, ElementHeader* next)
{
    return StaticImageElement{element_header(ElementKind::static_image, gauge, next, x, y), bitmap_id};
}

constexpr IconElement icon(const GaugeHeader& gauge, std::uint32_t bitmap_id, std::int32_t x, std::int32_t y,
                           std::uint32_t token, IconCallback callback, ElementHeader* next)
{
    return IconElement{element_header(ElementKind::icon, gauge, next, x, y),
                       bitmap_id,
                       icon_picture_count,
                       icon_host_field,
                       token_var(token),
                       callback};
}

struct TextBox {
    std::int32_t x, y, w, h;
};

constexpr StringElement string_element(const GaugeHeader& gauge, TextBox box, std::uint32_t token, ColorRef color,
                                       StringCallback callback, ElementHeader* next)
{
    return StringElement{element_header(ElementKind::string, gauge, next, box.x, box.y),
                         box.w,
                         box.h,
                         {token_var(token), token_var(no_token), token_var(no_token)},
                         color,
                         0,
                         0,
                         string_font_name,
                         string_font_weight,
                         string_charset,
                         string_text_flags,
                         nullptr,
                         callback};
}

// The chain's last element has no successor.
inline constexpr ElementHeader* end_of_chain = nullptr;

// Mouse-map rows. Every map is a parent with an empty box, its children, the
// end of the parent and the end of the list.
inline constexpr MouseRect mouse_parent = {MouseRectKind::parent, {0, 0, 0, 0}, cursor_none, 0, 0, 0, 0, nullptr};
inline constexpr MouseRect mouse_end_of_parent = {MouseRectKind::end_of_parent, {0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr};
inline constexpr MouseRect mouse_end_of_list = {MouseRectKind::end_of_list, {0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr};

constexpr MouseRect mouse_child(MouseBox box, std::int32_t cursor, std::uint32_t flags, MouseHandler handler)
{
    return MouseRect{MouseRectKind::child, box, cursor, 0, flags, 0, 0, handler};
}

// The gauge header: all eight differ only in name, chain, map and callback.
constexpr GaugeHeader gauge_header(const char* name, ElementHeader* const& root, const MouseRect* mouse_map,
                                   GaugeCallback callback)
{
    return GaugeHeader{gauge_header_version, name, &root, {}, gauge_width_mm, {}, mouse_map, callback, {}};
}

// Callbacks that show a flag as the picture index.
template <const std::int32_t& flag>
double VINDREL_CALL flag_picture(IconElement*)
{
    return flag;
}

}  // namespace vindrel
