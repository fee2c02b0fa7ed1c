/*
 * Looks at a path, opens it only if it holds a regular file, and reads it piece by piece into a
 * byte vector. Two sets of small wrappers, one per platform, hide the system calls, so the code
 * after them is the same on both. RegularFile owns the descriptor from open to destruction;
 * read_file_bytes adds a size bound, and file_starts_with reads just a prefix. Failures go out
 * through a FileError the caller passes in, built while the system's error number is still known.
 */
#include "host/parse/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/parse/bytes.h"

namespace vindrel::host {

namespace {

// The system's calls, the same few on both: a look at a path or an open
// file, an open that never waits, a read, a close.
#if defined(_WIN32)
using Status = struct _stat64;
bool look(const std::filesystem::path& path, Status& status)
{
    return _wstat64(path.c_str(), &status) == 0;
}
bool look(int descriptor, Status& status)
{
    return _fstat64(descriptor, &status) == 0;
}
// Windows has no named pipes on a disk, and no open of a file waits.
int open_for_reading(const std::filesystem::path& path)
{
    // _O_BINARY keeps the bytes as stored: text mode would turn CRLF into LF and take a Ctrl-Z as
    // the end of the file. _O_NOINHERIT keeps child processes from holding the file open.
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
long read_some(int descriptor, std::uint8_t* into, std::size_t count)
{
    return _read(descriptor, into, static_cast<unsigned>(count));
}
void close_descriptor(int descriptor)
{
    _close(descriptor);
}
PathKind kind_of(const Status& status)
{
    switch (status.st_mode & _S_IFMT) {
    case _S_IFREG:
        return PathKind::regular;
    case _S_IFDIR:
        return PathKind::folder;
    case _S_IFIFO:
        return PathKind::pipe;
    case _S_IFCHR:
        return PathKind::device;  // CON, NUL, COM1 and the like
    default:
        return PathKind::other;
    }
}
#else
using Status = struct stat;
bool look(const std::filesystem::path& path, Status& status)
{
    return ::stat(path.c_str(), &status) == 0;
}
bool look(int descriptor, Status& status)
{
    return ::fstat(descriptor, &status) == 0;
}
// O_NONBLOCK: a named pipe's open would otherwise wait for a writer. It
// changes nothing for a regular file, which is all that is read.
int open_for_reading(const std::filesystem::path& path)
{
    // O_CLOEXEC closes the descriptor in a program started by exec, and O_NOCTTY keeps a terminal
    // at this path from becoming the process's controlling one.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
long read_some(int descriptor, std::uint8_t* into, std::size_t count)
{
    return static_cast<long>(::read(descriptor, into, count));
}
void close_descriptor(int descriptor)
{
    ::close(descriptor);
}
PathKind kind_of(const Status& status)
{
    if (S_ISREG(status.st_mode))
        return PathKind::regular;
    if (S_ISDIR(status.st_mode))
        return PathKind::folder;
    if (S_ISFIFO(status.st_mode))
        return PathKind::pipe;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return PathKind::device;
    if (S_ISSOCK(status.st_mode))
        return PathKind::socket;
    return PathKind::other;
}
#endif

std::string system_words(int number)
{
    return std::error_code(number, std::generic_category()).message();
}

// Starts from a fresh FileError, so nothing of an earlier failure stays in it. The number must be
// errno taken right after the failed call, as later calls, a close among them, may change it.
FileError failure(FileError::Why why, int number)
{
    FileError error;
    error.why = why;
    error.system = system_words(number);
    return error;
}

FileError not_regular(const Status& status)
{
    FileError error;
    error.why = FileError::Why::not_regular;
    error.kind = kind_of(status);
    return error;
}

// Reads are made in pieces of this many bytes, so a bound far above a
// file's real size never allocates the bound.
constexpr std::size_t read_piece_bytes = 64 * 1024;

}  // namespace

PathKind path_kind(const std::filesystem::path& path)
{
    Status status{};
    return look(path, status) ? kind_of(status) : PathKind::missing;
}

namespace {

struct PathKindWords {
    PathKind kind;
    const char* words;
};

// In the order of PathKind; the static_assert checks it.
constexpr PathKindWords path_kind_texts[] = {
    {PathKind::missing, "nothing"},          {PathKind::regular, "a file"},  {PathKind::folder, "a folder"},
    {PathKind::pipe, "a named pipe (FIFO)"}, {PathKind::device, "a device"}, {PathKind::socket, "a socket"},
    {PathKind::other, "no regular file"},
};

// Lets path_kind_words use the kind as an index. Each row's kind must equal its position, and the
// row count must be the value of PathKind::other plus one, here 6 + 1 = 7, so other has to stay
// the last enumerator.
constexpr bool kinds_in_order()
{
    for (std::size_t i = 0; i < std::size(path_kind_texts); ++i)
        if (static_cast<std::size_t>(path_kind_texts[i].kind) != i)
            return false;
    return std::size(path_kind_texts) == static_cast<std::size_t>(PathKind::other) + 1;
}
static_assert(kinds_in_order(), "path_kind_texts must name every PathKind in its order");

}  // namespace

const char* path_kind_words(PathKind kind)
{
    return path_kind_texts[static_cast<std::size_t>(kind)].words;
}

std::string FileError::clause() const
{
    switch (why) {
    case Why::not_regular:
        return std::string("it is ") + path_kind_words(kind) + ", not a file";
    case Why::too_large:
        return "it is larger than " + std::to_string(max_bytes) + " bytes";
    case Why::cannot_read:
        return "it cannot be read (" + system + ")";
    case Why::cannot_open:
        break;
    }
    return "it cannot be opened (" + system + ")";
}

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path, FileError& error)
{
    Status status{};
    if (!look(path, status)) {
        error = failure(FileError::Why::cannot_open, errno);
        return std::nullopt;
    }
    if (kind_of(status) != PathKind::regular) {
        error = not_regular(status);
        return std::nullopt;
    }
    const int descriptor = open_for_reading(path);
    if (descriptor < 0) {
        error = failure(FileError::Why::cannot_open, errno);
        return std::nullopt;
    }
    // This look goes through the descriptor, so the kind and the size kept are those of the file
    // really opened, whatever the path names by now. From here on each refusal must close the
    // descriptor, since no RegularFile owns it yet.
    if (!look(descriptor, status)) {
        error = failure(FileError::Why::cannot_open, errno);
        close_descriptor(descriptor);
        return std::nullopt;
    }
    if (kind_of(status) != PathKind::regular) {
        error = not_regular(status);
        close_descriptor(descriptor);
        return std::nullopt;
    }
    return RegularFile(descriptor, static_cast<std::uintmax_t>(status.st_size));
}

// The source is left with -1, which its destructor takes as nothing to close, so one object at a
// time owns the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0)
            close_descriptor(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (descriptor_ >= 0)
        close_descriptor(descriptor_);
}

bool RegularFile::read(std::size_t count, std::vector<std::uint8_t>& bytes, FileError& error)
{
    while (count > 0) {
        const std::size_t piece = std::min(count, read_piece_bytes);
        const std::size_t at = bytes.size();
        // The vector grows by a whole piece first and is cut back to what arrived. Asking for
        // 100000 bytes takes a piece of 65536 and then, if that came full, one of 34464.
        bytes.resize(at + piece);
        const long got = read_some(descriptor_, bytes.data() + at, piece);
        // Saved before the resize and the building of the error, which may change errno.
        const int number = errno;
        bytes.resize(at + static_cast<std::size_t>(std::max(got, 0L)));
        // A signal interrupted the read before any byte came: count is unchanged, so the same
        // piece is asked for again.
        if (got < 0 && number == EINTR)
            continue;
        if (got < 0) {
            error = failure(FileError::Why::cannot_read, number);
            return false;
        }
        if (got == 0)
            break;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_bytes,
                                                         FileError& error)
{
    auto file = RegularFile::open(path, error);
    if (!file)
        return std::nullopt;
    const auto too_large = [&](std::uintmax_t size) {
        error = FileError{};
        error.why = FileError::Why::too_large;
        error.size = size;
        error.max_bytes = max_bytes;
        return std::nullopt;
    };
    if (file->size() > max_bytes)
        return too_large(file->size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(file->size()));
    // One byte past the bound tells a file that grew past it while it was read.
    const std::uintmax_t wanted = max_bytes + 1;
    // With a bound of 1024 this asks for 1025 bytes: a file of 1024 gives 1024 and passes, one
    // that has grown gives 1025 and is refused below. The cap at SIZE_MAX matters where size_t is
    // narrower than uintmax_t.
    if (!file->read(static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, SIZE_MAX)), bytes, error))
        return std::nullopt;
    if (bytes.size() > max_bytes)
        return too_large(bytes.size());
    return bytes;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path)
{
    FileError ignored;
    return read_file_bytes(path, max_module_file_bytes, ignored);
}

bool file_starts_with(const std::filesystem::path& path, std::string_view mark)
{
    FileError ignored;
    auto file = RegularFile::open(path, ignored);
    std::vector<std::uint8_t> head;
    // The order counts: file is tested before it is used, and head is compared only after the read
    // has succeeded.
    return file && file->read(mark.size(), head, ignored) && starts_with_mark(head, mark);
}

}  // namespace vindrel::host
