// Lays out the files of the package a panel maker downloads, from the built
// DLL itself: its version from its version block, each gauge's name, natural
// size (its background bitmap) and click areas (its mouse map) from its
// records, and the words from docs/package/. Every text is written with CRLF
// line ends, as Windows editors of the simulator's day expect.
//   vindrel-package DLL SOURCE_DIR OUT_DIR
// writes Vindrel.gau, README.txt, panel.cfg.sample and LICENSE.txt into
// OUT_DIR and prints "version V". tools/package.sh adds the sums and zips it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/pe/dib.h"
#include "host/pe/pe_image.h"
#include "host/pe/pe_resources.h"

namespace {

namespace fs = std::filesystem;
using vindrel::host::pe::Image;
using vindrel::host::pe::ResourceTable;

// Positions in the records the package reads, as docs/host-contract.md gives them.
constexpr std::uint32_t linkage_gauges_at = 24;
constexpr std::uint32_t linkage_gauge_slots = 8;
constexpr std::uint32_t header_name_at = 4;
constexpr std::uint32_t header_root_at = 8;
constexpr std::uint32_t header_mouse_map_at = 80;
constexpr std::uint32_t element_kind_static_image = 1;
constexpr std::uint32_t static_image_bitmap_at = 28;
constexpr std::uint32_t mouse_rect_bytes = 44;
constexpr std::uint32_t mouse_kind_child = 2;
constexpr std::uint32_t mouse_kind_end_of_list = 0;
constexpr std::uint32_t mouse_flags_at = 28;
constexpr std::uint32_t mouse_repeat_while_held = 0x00200000;
constexpr int max_mouse_rects = 64;

struct ClickArea {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool repeats = false;
};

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

struct Failure {
    std::string why;
};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{"cannot read " + path.string()};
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

// Writes `text` with CRLF line ends; refuses anything but printable ASCII,
// which every code page of the simulator's Windows shows alike.
void write_crlf(const fs::path& path, const std::string& text)
{
    std::string out;
    for (const std::string& line : lines_of(text)) {
        for (const unsigned char c : line) {
            if (c < 0x20 || c > 0x7E)
                throw Failure{path.filename().string() + " would hold a character outside printable ASCII: " + line};
        }
        out += line + "\r\n";
    }
    std::ofstream file(path, std::ios::binary);
    file << out;
    if (!file)
        throw Failure{"cannot write " + path.string()};
}

std::uint32_t word(const Image& image, std::uint32_t rva)
{
    const auto value = image.word(rva);
    if (!value)
        throw Failure{"the DLL's records run outside its image"};
    return *value;
}

std::uint32_t rva_of(const Image& image, std::uint32_t address)
{
    const auto rva = image.target(address);
    if (!rva)
        throw Failure{"a record of the DLL points outside its image"};
    return *rva;
}

std::vector<Gauge> gauges_of(const Image& image, const ResourceTable& resources)
{
    const auto linkage = image.export_rva("Linkage");
    if (!linkage)
        throw Failure{"the DLL exports no Linkage"};
    std::vector<Gauge> gauges;
    for (std::uint32_t slot = 0; slot < linkage_gauge_slots; ++slot) {
        const std::uint32_t header_address = word(image, *linkage + linkage_gauges_at + 4 * slot);
        if (header_address == 0)
            break;
        const std::uint32_t header = rva_of(image, header_address);
        Gauge gauge;
        gauge.name = image.string(rva_of(image, word(image, header + header_name_at))).value_or("");
        // The first element is the gauge's background: its size is the gauge's.
        const std::uint32_t root = rva_of(image, word(image, rva_of(image, word(image, header + header_root_at))));
        if (word(image, root) != element_kind_static_image)
            throw Failure{gauge.name + "'s first element is not its background picture"};
        const auto id = static_cast<std::uint16_t>(word(image, root + static_image_bitmap_at));
        const std::vector<std::uint8_t>* dib = resources.bitmap(id);
        std::string error;
        const auto picture = dib ? vindrel::host::decode_dib(*dib, error) : std::nullopt;
        if (!picture)
            throw Failure{gauge.name + "'s background bitmap cannot be read: " + error};
        gauge.width = picture->width;
        gauge.height = picture->height;
        std::uint32_t rect = rva_of(image, word(image, header + header_mouse_map_at));
        for (int n = 0; word(image, rect) != mouse_kind_end_of_list; ++n, rect += mouse_rect_bytes) {
            if (n == max_mouse_rects)
                throw Failure{gauge.name + "'s mouse map has no end"};
            if (word(image, rect) != mouse_kind_child)
                continue;
            gauge.areas.push_back(
                {static_cast<std::int32_t>(word(image, rect + 4)), static_cast<std::int32_t>(word(image, rect + 8)),
                 static_cast<std::int32_t>(word(image, rect + 12)), static_cast<std::int32_t>(word(image, rect + 16)),
                 (word(image, rect + mouse_flags_at) & mouse_repeat_while_held) != 0});
        }
        gauges.push_back(gauge);
    }
    return gauges;
}

// "1.0" from a version block that says 1.0.0.0 in its fixed part as well.
std::string version_of(const ResourceTable& resources)
{
    std::string error;
    const auto* block = resources.version();
    const auto info = block ? vindrel::host::pe::parse_version(*block, error) : std::nullopt;
    if (!info)
        throw Failure{"the DLL has no readable version block" + (error.empty() ? "" : ": " + error)};
    const auto found = info->strings.find("FileVersion");
    if (found == info->strings.end() || found->second.empty())
        throw Failure{"the DLL's version block has no FileVersion string"};
    const std::string& text = found->second;
    std::vector<int> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, '.');) {
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            throw Failure{"the DLL's FileVersion \"" + text + "\" is not a dotted number"};
        parts.push_back(std::stoi(part));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const int expected = i < parts.size() ? parts[i] : 0;
        if (parts.size() > 4 || info->file_version[i] != expected)
            throw Failure{"the DLL's FileVersion \"" + text + "\" disagrees with its fixed file version " +
                          std::to_string(info->file_version[0]) + "." + std::to_string(info->file_version[1]) + "." +
                          std::to_string(info->file_version[2]) + "." + std::to_string(info->file_version[3])};
    }
    return text;
}

std::vector<GaugeWords> read_gauge_words(const fs::path& path)
{
    std::vector<GaugeWords> words;
    int number = 0;
    for (const std::string& line : lines_of(read_file(path))) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("gauge ", 0) == 0) {
            const auto bar = line.find(" | ");
            if (bar == std::string::npos)
                throw Failure{path.string() + ":" + std::to_string(number) + ": expected \"gauge NAME | what it is\""};
            const auto second_bar = line.find(" | ", bar + 3);
            const std::string unit =
                line.substr(bar + 3, second_bar == std::string::npos ? std::string::npos : second_bar - bar - 3);
            const std::string note = second_bar == std::string::npos ? "" : line.substr(second_bar + 3);
            words.push_back({line.substr(6, bar - 6), unit, note, {}});
        } else if (line.rfind("  ", 0) == 0 && !words.empty()) {
            words.back().areas.push_back(line.substr(2));
        } else {
            throw Failure{path.string() + ":" + std::to_string(number) +
                          ": expected a gauge line or an indented click area"};
        }
    }
    return words;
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
std::string version_notes(const fs::path& path, const std::string& version)
{
    std::string out;
    bool found = false;
    for (const std::string& line : lines_of(read_file(path))) {
        if (!line.empty() && line[0] == '#')
            continue;
        if (line == "Version " + version)
            found = true;
        if (line.rfind("Version ", 0) == 0 && !out.empty())
            out += "\n";
        out += line + "\n";
    }
    if (!found)
        throw Failure{path.string() + " has no notes for \"Version " + version + "\", the DLL's version"};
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

void replace(std::string& text, const std::string& placeholder, const std::string& value)
{
    const auto at = text.find(placeholder);
    if (at == std::string::npos)
        throw Failure{"the read-me template has no " + placeholder};
    text.replace(at, placeholder.size(), value);
}

void make_package(const fs::path& dll, const fs::path& source, const fs::path& out)
{
    std::string error;
    const auto image = Image::load(dll, error);
    if (!image)
        throw Failure{error};
    const auto resources = ResourceTable::load(dll, error);
    if (!resources)
        throw Failure{dll.string() + ": " + error};
    const std::string version = version_of(*resources);
    const std::vector<Gauge> gauges = gauges_of(*image, *resources);
    if (gauges.empty())
        throw Failure{"the DLL lists no gauges"};
    const fs::path words_path = source / "docs/package/gauges.txt";
    const std::vector<GaugeWords> words = read_gauge_words(words_path);
    if (words.size() != gauges.size())
        throw Failure{words_path.string() + " describes " + std::to_string(words.size()) + " gauges, the DLL has " +
                      std::to_string(gauges.size())};
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (words[i].name != gauges[i].name)
            throw Failure{words_path.string() + " describes " + words[i].name + " where the DLL's gauge " +
                          std::to_string(i + 1) + " is " + gauges[i].name};
        if (words[i].areas.size() != gauges[i].areas.size())
            throw Failure{words_path.string() + " describes " + std::to_string(words[i].areas.size()) +
                          " click areas of " + gauges[i].name + ", the DLL has " +
                          std::to_string(gauges[i].areas.size())};
    }

    std::string readme = read_file(source / "docs/package/README.txt");
    replace(readme, "@VERSION@", version);
    replace(readme, "@UNDERLINE@", std::string(readme.find('\n'), '='));  // as long as the title
    replace(readme, "@GAUGES@", gauge_table(gauges, words));
    replace(readme, "@CLICK_AREAS@", click_areas(gauges, words));
    replace(readme, "@SCALE_EXAMPLE@", scale_example(gauges.front()));
    replace(readme, "@CHANGES@", version_notes(source / "docs/package/changes.txt", version));

    fs::create_directories(out);
    fs::copy_file(dll, out / "Vindrel.gau", fs::copy_options::overwrite_existing);
    write_crlf(out / "README.txt", readme);
    write_crlf(out / "panel.cfg.sample", read_file(source / "docs/panel.cfg.sample"));
    write_crlf(out / "LICENSE.txt", read_file(source / "LICENSE"));
    std::printf("version %s\n", version.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vindrel-package DLL SOURCE_DIR OUT_DIR\n");
        return 64;
    }
    try {
        make_package(argv[1], argv[2], argv[3]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "vindrel-package: %s\n", failure.why.c_str());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "vindrel-package: %s\n", e.what());
        return 1;
    }
    return 0;
}
