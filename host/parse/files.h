// The host's one reader of files into memory: modules, resources, bitmaps,
// panel.cfg and scenarios are all read this way before they are parsed, and
// its one look at how a file starts, to tell a PE module from others before
// loading it. Only regular files are read, each within a bound its caller
// gives: a named pipe, a device or a folder at a path is refused before it is
// opened, and the open itself never waits (a named pipe's open would wait for
// a writer for ever).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vindrel::host {

// What a path names now, following links.
enum class PathKind { missing, regular, folder, pipe, device, socket, other };

// What is at `path`: missing where nothing is, or it cannot be looked at.
PathKind path_kind(const std::filesystem::path& path);

// "a folder", "a named pipe (FIFO)", "a device", "a socket", "no regular
// file"; for missing and regular, "nothing" and "a file".
const char* path_kind_words(PathKind kind);

// Why a file was not read; the caller words the message.
struct FileError {
    enum class Why { cannot_open, not_regular, too_large, cannot_read };
    Why why = Why::cannot_open;
    PathKind kind = PathKind::missing;  // not_regular: what the path is
    std::uintmax_t size = 0;            // too_large: the file's size, at least
    std::uintmax_t max_bytes = 0;       // too_large: the bound it is past
    std::string system;                 // cannot_open, cannot_read: the system's reason
    // A clause for any message: "it cannot be opened (No such file or
    // directory)", "it is a folder, not a file", "it is larger than 1024 bytes".
    std::string clause() const;
};

// A regular file open for reading, closed when it goes.
class RegularFile {
public:
    // Opens `path` when it is a regular file: looked at before it is opened,
    // opened without waiting, and looked at again once open (the path may
    // have been replaced in between). Nothing, with `error`, otherwise.
    static std::optional<RegularFile> open(const std::filesystem::path& path, FileError& error);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // Its size when it was opened.
    std::uintmax_t size() const { return size_; }
    // Up to `count` more bytes, appended to `bytes`: fewer only at the end of
    // the file. False, with `error`, where the system cannot read it.
    bool read(std::size_t count, std::vector<std::uint8_t>& bytes, FileError& error);

private:
    RegularFile(int descriptor, std::uintmax_t size) : descriptor_(descriptor), size_(size) {}
    int descriptor_ = -1;
    std::uintmax_t size_ = 0;
};

// The whole of the regular file at `path`, at most `max_bytes` of it (a
// file that grows past the bound while it is read is refused too).
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_bytes,
                                                         FileError& error);

// No module or resource file a host loads is this large.
inline constexpr std::uintmax_t max_module_file_bytes = 256 * 1024 * 1024;

// A module's or resource's file: nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

// Whether the file starts with `mark` (bytes.h names them), reading no
// further; false when it cannot be opened or is shorter.
bool file_starts_with(const std::filesystem::path& path, std::string_view mark);

}  // namespace vindrel::host
