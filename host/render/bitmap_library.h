// The module's bitmaps, by resource id, read through one loader: from the
// resource section of a PE module file (the real Vindrel.gau), or, for the
// Linux build, from the resource script and the bitmap files it names.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/pe/dib.h"

namespace vindrel::host {

class BitmapLibrary {
public:
    // The bitmaps of `module_file` when it is a PE file. Otherwise (the Linux
    // build) from `resources`: the resource section of a PE module file such
    // as the real Vindrel.gau, or a folder's bitmaps.rc and the files it names.
    static std::unique_ptr<BitmapLibrary> for_module(const std::string& module_file, const std::string& resources,
                                                     std::string& error);

    const DibImage* find(std::uint32_t id) const;

private:
    std::map<std::uint32_t, DibImage> bitmaps_;
};

// The bitmaps as stored, undecoded: each id's device-independent bitmap from
// its information header on, as a PE module's resource holds it (for the
// Linux build, its .bmp file past the 14-byte file header). The same two
// sources as BitmapLibrary::for_module.
using StoredBitmaps = std::map<std::uint32_t, std::vector<std::uint8_t>>;
std::optional<StoredBitmaps> stored_bitmaps(const std::string& module_file, const std::string& resource_dir,
                                            std::string& error);

// Where the Linux build finds its resource script: the source tree's resources/.
std::string default_resource_dir();

}  // namespace vindrel::host
