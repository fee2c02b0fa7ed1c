#include "host/parse/files.h"

#include <fstream>
#include <iterator>

namespace vindrel::host {

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace vindrel::host
