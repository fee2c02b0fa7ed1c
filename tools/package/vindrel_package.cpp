// Lays out the files of the package a panel maker downloads, from the built
// DLL itself: its version from its version block, each gauge's name, natural
// size (its background bitmap) and click areas (its mouse map) from its
// records, and the words from docs/package/; beside them the Windows host
// and what it needs from the DLL's build folder, and the scripts. Every text
// is written with CRLF line ends, as Windows editors of the simulator's day
// expect.
//   vindrel-package DLL SOURCE_DIR OUT_DIR
// writes the files into OUT_DIR and prints "version V", then "file NAME" for
// each file written. tools/package.sh adds the sums and zips it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/parse/numbers.h"
#include "host/pe/dib.h"
#include "host/pe/pe_resources.h"
#include "images.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;
using vindrel::host::pe::ResourceTable;
using vindrel::records::ClickArea;

struct Gauge {
    std::string name;
    int width = 0, height = 0;
    std::vector<ClickArea> areas;
};

// What docs/package/gauges.txt says of one gauge.
struct GaugeWords {
    std::string name;
    std::string unit;
    std::string note;  // may be empty
    std::vector<std::string> areas;
};

// The package's files besides the gauge file and the read-me, from the DLL's
// build folder or the source tree: programs and faces byte for byte, texts
// with CRLF ends.
enum class From { build, source };
struct PackageFile {
    From from;
    const char* path;  // in the build folder or the source tree
    const char* name;  // in the package
    bool text;
};
const PackageFile package_files[] = {
    {From::build, "vindrel-host.exe", "vindrel-host.exe", false},
    {From::build, VINDREL_SEVEN_SEGMENT_FACE, VINDREL_SEVEN_SEGMENT_FACE, false},
    {From::build, VINDREL_FOURTEEN_SEGMENT_FACE, VINDREL_FOURTEEN_SEGMENT_FACE, false},
    {From::build, VINDREL_SHIPPED_FONT_LICENSE, VINDREL_SHIPPED_FONT_LICENSE, true},
    {From::source, "tools/package/check-panel.cmd", "Check panel.cmd", true},
    {From::source, "docs/panel.cfg.sample", "panel.cfg.sample", true},
    {From::source, "LICENSE", "LICENSE.txt", true},
};

// Every step says what went wrong in `error` and returns nothing (or false).

std::optional<std::string> read_file(const fs::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// `text` with CRLF line ends; refuses anything but printable ASCII, which
// every code page of the simulator's Windows shows alike.
std::optional<std::string> crlf_text(const std::string& name, const std::string& text, std::string& error)
{
    std::string out;
    for (const std::string& line : lines_of(text)) {
        for (const unsigned char c : line) {
            if (c < 0x20 || c > 0x7E) {
                error = name + " would hold a character outside printable ASCII: " + line;
                return std::nullopt;
            }
        }
        out += line + "\r\n";
    }
    return out;
}

bool write_file(const fs::path& path, const std::string& bytes, std::string& error)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Each gauge's name, click areas and natural size (its background bitmap's),
// read from the DLL's records by the record dump's one reader.
std::optional<std::vector<Gauge>> gauges_of(const vindrel::records::PeFileImage& image, const ResourceTable& resources,
                                            std::string& error)
{
    const auto dump = vindrel::records::read_records(image, image.linkage(), image.import_table(), error);
    const auto summaries = dump ? vindrel::records::gauge_summaries(*dump, error) : std::nullopt;
    if (!summaries)
        return std::nullopt;
    std::vector<Gauge> gauges;
    for (const vindrel::records::GaugeSummary& summary : *summaries) {
        const std::vector<std::uint8_t>* dib = resources.bitmap(static_cast<std::uint16_t>(summary.background_bitmap));
        std::string why;
        const auto picture = dib ? vindrel::host::decode_dib(*dib, why) : std::nullopt;
        if (!picture) {
            error = summary.name + "'s background bitmap cannot be read: " + why;
            return std::nullopt;
        }
        gauges.push_back({summary.name, picture->width, picture->height, summary.areas});
    }
    return gauges;
}

// "1.0" from a version block that says 1.0.0.0 in its fixed part as well.
std::optional<std::string> version_of(const ResourceTable& resources, std::string& error)
{
    std::string why;
    const auto* block = resources.version();
    const auto info = block ? vindrel::host::pe::parse_version(*block, why) : std::nullopt;
    if (!info) {
        error = "the DLL has no readable version block" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    const auto found = info->strings.find("FileVersion");
    if (found == info->strings.end() || found->second.empty()) {
        error = "the DLL's version block has no FileVersion string";
        return std::nullopt;
    }
    const std::string& text = found->second;
    std::vector<int> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, '.');) {
        const auto number = vindrel::host::parse_integer(part, 0, 99999);
        if (!number || part.find_first_not_of("0123456789") != std::string::npos) {
            error = "the DLL's FileVersion \"" + text + "\" is not a dotted number";
            return std::nullopt;
        }
        parts.push_back(static_cast<int>(*number));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const int expected = i < parts.size() ? parts[i] : 0;
        if (parts.size() > 4 || info->file_version[i] != expected) {
            error = "the DLL's FileVersion \"" + text + "\" disagrees with its fixed file version " +
                    std::to_string(info->file_version[0]) + "." + std::to_string(info->file_version[1]) + "." +
                    std::to_string(info->file_version[2]) + "." + std::to_string(info->file_version[3]);
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::vector<GaugeWords>> read_gauge_words(const fs::path& path, std::string& error)
{
    const std::optional<std::string> text = read_file(path, error);
    if (!text)
        return std::nullopt;
    std::vector<GaugeWords> words;
    int number = 0;
    for (const std::string& line : lines_of(*text)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        if (line.rfind("gauge ", 0) == 0) {
            const auto bar = line.find(" | ");
            if (bar == std::string::npos) {
                error = where + "expected \"gauge NAME | what it is\"";
                return std::nullopt;
            }
            const auto second_bar = line.find(" | ", bar + 3);
            const std::string unit =
                line.substr(bar + 3, second_bar == std::string::npos ? std::string::npos : second_bar - bar - 3);
            const std::string note = second_bar == std::string::npos ? "" : line.substr(second_bar + 3);
            words.push_back({line.substr(6, bar - 6), unit, note, {}});
        } else if (line.rfind("  ", 0) == 0 && !words.empty()) {
            words.back().areas.push_back(line.substr(2));
        } else {
            error = where + "expected a gauge line or an indented click area";
            return std::nullopt;
        }
    }
    return words;
}

// The words must describe the DLL's gauges, in its order, area for area.
bool words_match(const fs::path& path, const std::vector<GaugeWords>& words, const std::vector<Gauge>& gauges,
                 std::string& error)
{
    if (words.size() != gauges.size()) {
        error = path.string() + " describes " + std::to_string(words.size()) + " gauges, the DLL has " +
                std::to_string(gauges.size());
        return false;
    }
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (words[i].name != gauges[i].name) {
            error = path.string() + " describes " + words[i].name + " where the DLL's gauge " + std::to_string(i + 1) +
                    " is " + gauges[i].name;
            return false;
        }
        if (words[i].areas.size() != gauges[i].areas.size()) {
            error = path.string() + " describes " + std::to_string(words[i].areas.size()) + " click areas of " +
                    gauges[i].name + ", the DLL has " + std::to_string(gauges[i].areas.size());
            return false;
        }
    }
    return true;
}

std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string gauge_table(const std::vector<Gauge>& gauges, const std::vector<GaugeWords>& words)
{
    std::string out = "  " + padded("NAME", 16) + padded("UNIT", 26) + "WIDTH, HEIGHT\n";
    for (std::size_t i = 0; i < gauges.size(); ++i)
        out += "  " + padded("Vindrel!" + gauges[i].name, 16) + padded(words[i].unit, 26) +
               std::to_string(gauges[i].width) + ", " + std::to_string(gauges[i].height) + "\n";
    out.pop_back();
    return out;
}

std::string click_areas(const std::vector<Gauge>& gauges, const std::vector<GaugeWords>& words)
{
    std::string out;
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        out += (i == 0 ? "" : "\n") + gauges[i].name + " (" + words[i].unit + ")\n";
        if (!words[i].note.empty())
            out += "  " + words[i].note + "\n";
        for (std::size_t a = 0; a < gauges[i].areas.size(); ++a) {
            const ClickArea& area = gauges[i].areas[a];
            const std::string place = std::to_string(area.x) + ", " + std::to_string(area.y) + ", " +
                                      std::to_string(area.w) + ", " + std::to_string(area.h);
            out += "  " + padded(place, 18) + (area.repeats ? "held  " : "      ") + words[i].areas[a] + "\n";
        }
    }
    out.pop_back();
    return out;
}

// The notes of every version in docs/package/changes.txt, which must have the DLL's.
std::optional<std::string> version_notes(const fs::path& path, const std::string& version, std::string& error)
{
    const std::optional<std::string> text = read_file(path, error);
    if (!text)
        return std::nullopt;
    std::string out;
    bool found = false;
    for (const std::string& line : lines_of(*text)) {
        if (!line.empty() && line[0] == '#')
            continue;
        if (line == "Version " + version)
            found = true;
        if (line.rfind("Version ", 0) == 0 && !out.empty())
            out += "\n";
        out += line + "\n";
    }
    if (!found) {
        error = path.string() + " has no notes for \"Version " + version + "\", the DLL's version";
        return std::nullopt;
    }
    out.pop_back();
    return out;
}

// Sizes in the same proportion, rounded to whole pixels.
std::string scale_example(const Gauge& gauge)
{
    const auto scaled = [](int size, int numerator, int denominator) {
        return std::to_string((size * numerator * 2 + denominator) / (denominator * 2));
    };
    const std::string name = "Vindrel!" + gauge.name;
    return "  " + padded(name + " at three quarters:", 40) + scaled(gauge.width, 3, 4) + ", " +
           scaled(gauge.height, 3, 4) + "\n  " + padded(name + " at one and a half times:", 40) +
           scaled(gauge.width, 3, 2) + ", " + scaled(gauge.height, 3, 2);
}

// The read-me template with each placeholder filled in.
bool fill(std::string& text, const std::vector<std::pair<const char*, std::string>>& values, std::string& error)
{
    for (const auto& [placeholder, value] : values) {
        const auto at = text.find(placeholder);
        if (at == std::string::npos) {
            error = std::string("the read-me template has no ") + placeholder;
            return false;
        }
        text.replace(at, std::string_view(placeholder).size(), value);
    }
    return true;
}

// The texts of the package, from the DLL's records and version and the words
// of docs/package/; nothing on disk is written until all of them are made.
bool make_package(const fs::path& dll, const fs::path& source, const fs::path& out, std::string& error)
{
    const auto image = vindrel::records::PeFileImage::load(dll.string(), error);
    if (!image)
        return false;
    const auto resources = ResourceTable::load(dll, error);
    if (!resources) {
        error = dll.string() + ": " + error;
        return false;
    }
    const std::optional<std::string> version = version_of(*resources, error);
    const auto gauges = version ? gauges_of(*image, *resources, error) : std::nullopt;
    if (!gauges)
        return false;
    if (gauges->empty()) {
        error = "the DLL lists no gauges";
        return false;
    }
    const fs::path words_path = source / "docs/package/gauges.txt";
    const auto words = read_gauge_words(words_path, error);
    if (!words || !words_match(words_path, *words, *gauges, error))
        return false;
    std::optional<std::string> readme = read_file(source / "docs/package/README.txt", error);
    const auto notes = readme ? version_notes(source / "docs/package/changes.txt", *version, error) : std::nullopt;
    if (!notes)
        return false;
    // The title holds the version, and its underline is as long as the title.
    if (!fill(*readme, {{"@VERSION@", *version}}, error))
        return false;
    const std::string underline(readme->find('\n'), '=');
    if (!fill(*readme,
              {{"@UNDERLINE@", underline},
               {"@GAUGES@", gauge_table(*gauges, *words)},
               {"@CLICK_AREAS@", click_areas(*gauges, *words)},
               {"@SCALE_EXAMPLE@", scale_example(gauges->front())},
               {"@CHANGES@", *notes}},
              error))
        return false;

    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    const std::optional<std::string> gauge_file = read_file(dll, error);
    const std::optional<std::string> readme_text = gauge_file ? crlf_text("README.txt", *readme, error) : std::nullopt;
    if (!readme_text)
        return false;
    files.emplace_back("Vindrel.gau", *gauge_file);
    files.emplace_back("README.txt", *readme_text);
    for (const PackageFile& file : package_files) {
        const fs::path from = (file.from == From::build ? dll.parent_path() : source) / file.path;
        std::optional<std::string> bytes = read_file(from, error);
        if (bytes && file.text)
            bytes = crlf_text(file.name, *bytes, error);
        if (!bytes)
            return false;
        files.emplace_back(file.name, *bytes);
    }

    std::error_code failed;
    fs::create_directories(out, failed);
    if (failed) {
        error = "cannot make " + out.string() + ": " + failed.message();
        return false;
    }
    for (const auto& [name, bytes] : files)
        if (!write_file(out / name, bytes, error))
            return false;
    std::printf("version %s\n", version->c_str());
    for (const auto& file : files)
        std::printf("file %s\n", file.first.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vindrel-package DLL SOURCE_DIR OUT_DIR\n");
        return 64;
    }
    std::string error;
    if (!make_package(argv[1], argv[2], argv[3], error)) {
        std::fprintf(stderr, "vindrel-package: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
