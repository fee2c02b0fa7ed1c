#include "host/parse/files.h"

#include <fstream>
#include <iterator>

#include "host/parse/bytes.h"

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

bool file_starts_with(const std::filesystem::path& path, std::string_view mark)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> head(mark.size());
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return starts_with_mark(head, mark);
}

}  // namespace vindrel::host
