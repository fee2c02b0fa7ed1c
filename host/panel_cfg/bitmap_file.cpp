/*
 * Finds the bitmap files a panel.cfg names, judges them and reads them. find_beside turns a
 * written name into a path, one part at a time, and refuses names that lead out of the folder.
 * judge_bitmap builds on it and reads just the headers, so a bad entry becomes a Problem with its
 * line without loading pixels. read_bitmap takes a path, checks the headers the same way, then
 * reads the rest of the picture and decodes it. Both start from open_head.
 */
#include "host/panel_cfg/bitmap_file.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include "host/parse/ascii.h"
#include "host/parse/bytes.h"
#include "host/parse/files.h"
#include "host/parse/platform_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vindrel::host::panel_cfg {

namespace {

// Absolute on the simulator's Windows or on this machine: a leading slash or
// backslash, or a drive letter.
bool absolute_name(std::string_view name)
{
    // The colon test also takes drive-relative names such as C:day.bmp, which Windows resolves
    // against that drive's current folder.
    return (!name.empty() && (name.front() == '/' || name.front() == '\\')) || (name.size() >= 2 && name[1] == ':');
}

// `path` is `root` or below it, both made canonical.
bool within(const std::filesystem::path& root, const std::filesystem::path& path)
{
    // Compares whole path components, not characters: /a/bc is not within /a/b, though its text
    // begins the same. The root is contained when all its components were matched.
    const auto [end, at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return end == root.end();
}

// A name as panel.cfg writes it, in the ANSI code page: on Windows the
// machine's own, as the simulator's narrow file calls read it; elsewhere
// Windows-1252, the code page the files are written in.
std::filesystem::path path_from_ansi(std::string_view name)
{
#if defined(_WIN32)
    // MultiByteToWideChar reports an error for a length of zero, so an empty name is answered
    // here.
    if (name.empty())
        return {};
    const int length = static_cast<int>(name.size());
    // The first call only measures, the second fills. As the length is passed explicitly, no
    // terminator is needed in the name or counted in the result.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide.data(), static_cast<int>(wide.size()));
    return std::filesystem::path(wide);
#else
    return path_from_utf8(ansi_to_utf8(name));
#endif
}

}  // namespace

// Each part must exist when it is reached, even if a later .. leaves it. With DAY.BMP in the
// folder, Textures\..\Day.bmp enters Textures, climbs back and finds DAY.BMP;
// Textures\..\..\Day.bmp climbs once too often and is outside.
FoundFile find_beside(const std::filesystem::path& folder, std::string_view name)
{
    const FoundFile outside{FoundFile::Where::outside, {}};
    if (absolute_name(name))
        return outside;
    std::error_code code;
    const std::filesystem::path start = folder.empty() ? std::filesystem::path(".") : folder;
    // Canonical, because link targets are compared with it in that form further down.
    const std::filesystem::path root = std::filesystem::weakly_canonical(start, code);
    if (code)
        return {FoundFile::Where::missing, {}};
    // Climbing and descending by name, never past the folder itself.
    std::vector<std::filesystem::path> parts;
    std::filesystem::path at = root;
    bool named = false;
    while (!name.empty()) {
        const std::size_t slash = std::min(name.find_first_of("\\/"), name.size());
        const std::string_view part = name.substr(0, slash);
        // The last part has no slash after it, so the count is held to what remains; removing more
        // than the view holds is undefined.
        name.remove_prefix(std::min(slash + 1, name.size()));
        if (part.empty() || part == ".")
            continue;
        named = true;
        if (part == "..") {
            if (parts.empty())
                return outside;
            parts.pop_back();
            // Climbs to the path recorded before, not to the parent of a link's target, so ..
            // undoes exactly one named part.
            at = parts.empty() ? root : parts.back();
            continue;
        }
        const std::filesystem::path wanted = path_from_ansi(part);
        std::filesystem::path next = at / wanted;
        // An exact match wins over one that differs in case. symlink_status looks at the link
        // itself, so a link with no target still counts as an entry here.
        if (!std::filesystem::exists(std::filesystem::symlink_status(next, code))) {
            const std::string wanted_text = utf8_of(wanted);
            std::optional<std::filesystem::path> match;
            for (const auto& entry : std::filesystem::directory_iterator(at, code))
                if (same_in_any_case(utf8_of(entry.path().filename()), wanted_text)) {
                    match = entry.path();
                    break;
                }
            if (!match)
                return {FoundFile::Where::missing, {}};
            next = *match;
        }
        // A link is followed only where it stays inside.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(next, code))) {
            // Resolves the whole chain of links; a target that cannot be resolved is refused like
            // one outside.
            const std::filesystem::path target = std::filesystem::weakly_canonical(next, code);
            if (code || !within(root, target))
                return outside;
        }
        at = next;
        parts.push_back(at);
    }
    // A name of only dots and slashes, such as ./, picks nothing and is missing. This exists
    // follows links, so a dangling one ends here too.
    if (!named || !std::filesystem::exists(at, code))
        return {FoundFile::Where::missing, {}};
    return {FoundFile::Where::inside, at};
}

namespace {

// The first bytes of a file, and its size.
std::optional<RegularFile> open_head(const std::filesystem::path& path, std::vector<std::uint8_t>& head,
                                     std::string& error)
{
    FileError failed;
    auto file = RegularFile::open(path, failed);
    if (!file || !file->read(bmp_headers_bytes, head, failed)) {
        error = failed.clause();
        return std::nullopt;
    }
    return file;
}

}  // namespace

JudgedBitmap judge_bitmap(const std::filesystem::path& folder, const Window& window, std::string_view key,
                          const Value& file)
{
    JudgedBitmap judged;
    const std::string where = "[" + window.name + "] " + std::string(key) + "=" + file.text;
    // Fills in the problem and returns a copy of judged as it stands, so what was found before the
    // failure, such as the path, goes with it.
    const auto problem = [&](Message kind, std::string message) {
        judged.problem = Problem{file.line, kind, std::move(message)};
        return judged;
    };
    const FoundFile found = find_beside(folder, file.text);
    if (found.where == FoundFile::Where::outside)
        return problem(Message::background_outside,
                       where + ": the host reads bitmaps only from the panel.cfg's own folder and the folders in it");
    if (found.where == FoundFile::Where::missing)
        return problem(Message::background_missing, where + ": no such file beside the panel.cfg, in any letter case");
    judged.path = found.path;
    std::vector<std::uint8_t> head;
    std::string error;
    const auto opened = open_head(found.path, head, error);
    // If opening failed, headers stays empty and error already holds the reason, so one check
    // below covers both failures.
    if (opened)
        judged.headers = read_bmp_headers(head, opened->size(), error);
    if (!judged.headers)
        return problem(Message::background_not_bmp, where + " is not a BMP: " + error);
    if (!judged.headers->undrawable.empty())
        return problem(Message::background_not_drawn,
                       where + " is left out of render and serve: " + judged.headers->undrawable);
    return judged;
}

std::optional<DibImage> read_bitmap(const std::filesystem::path& path, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    auto file = open_head(path, bytes, error);
    if (!file)
        return std::nullopt;
    const auto headers = read_bmp_headers(bytes, file->size(), error);
    if (!headers)
        return std::nullopt;
    // Tested here as well, since this function takes a bare path and does not depend on
    // judge_bitmap having passed it.
    if (!headers->undrawable.empty()) {
        error = headers->undrawable;
        return std::nullopt;
    }
    // The pixels the headers promise, and nothing past them.
    FileError failed;
    // Asks only for the bytes still lacking: with 100 read and 1000 promised, 900 more.
    if (bytes.size() < headers->picture_bytes &&
        !file->read(static_cast<std::size_t>(headers->picture_bytes - bytes.size()), bytes, failed)) {
        error = failed.clause();
        return std::nullopt;
    }
    // For a tiny picture the first read may already run past its end; the minimum trims that and
    // never pads a short buffer with zeros.
    bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(headers->picture_bytes)));
    return decode_bmp_file(bytes, error);
}

}  // namespace vindrel::host::panel_cfg
