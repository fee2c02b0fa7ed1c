// The browser page's files, compiled into the host (host/web/ holds them).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace vindrel::host {

struct WebAsset {
    const char* name;  // "index.html"
    const char* content_type;
    std::string_view body;
};

extern const WebAsset web_assets[];
extern const std::size_t web_asset_count;

}  // namespace vindrel::host
