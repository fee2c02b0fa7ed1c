// What real panel makers write, case by case: each a small panel.cfg of the
// forms shipped aircraft use, what `vindrel-host check` says of it and its
// exit status, and what `render --panel` draws of it and says on standard
// error. Every window is magenta, so a box of the picture that holds nothing
// but magenta has nothing drawn in it.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/panel_cfg/panel_cfg.h"
#include "tests/host/panel_cfg/bmp_files.h"
#include "tests/host/panel_cfg/host_run.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::HostRun;
using vindrel::test::run_host;

// The UTF-16 forms are written with their byte order mark, the ANSI form as it stands.
enum class Encoding { ansi, utf16_little_endian, utf16_big_endian };

// A box of the picture, in pixels, and whether anything is drawn in it.
struct Probe {
    int x, y, w, h;
    // True asks for at least one pixel that is not magenta, not for a filled box.
    bool drawn;
};

// The cases fill these fields by position, so a field added or moved here shifts the values of
// each case below. One case drives both commands on the same panel.cfg.
struct PanelCase {
    std::string name;
    std::string text;  // panel.cfg as the author saved it, in ANSI
    Encoding encoding = Encoding::ansi;
    int check_status = 0;
    std::string check_err;    // all of it; "" when the check has nothing to say
    std::string render_args;  // after `render --panel panel.cfg --out picture.png`
    int render_status = 0;
    // Compared whole, like check_err, so a case with an empty string demands silence.
    std::string render_err;
    Extent picture;  // where render_status is 0
    std::vector<Probe> probes;
};

// GoogleTest finds this through the type's namespace and prints the case's name in failures;
// without it the struct would be shown as raw bytes.
void PrintTo(const PanelCase& c, std::ostream* out)
{
    *out << c.name;
}

// Turns the ANSI text into the bytes put on disk. "A" (0x41) becomes 41 00 in little endian and 00
// 41 in big endian, after the mark FF FE or FE FF.
std::string encoded(const std::string& ansi, Encoding encoding)
{
    if (encoding == Encoding::ansi)
        return ansi;
    const bool little = encoding == Encoding::utf16_little_endian;
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ansi) {
        // The test's texts are ASCII and Latin-1: each byte is its own code point.
        const auto unit = static_cast<unsigned char>(c);
        // The braces build a string of two characters, zero byte included; a literal passed as a C
        // string would end at that zero.
        out += little ? std::string{static_cast<char>(unit), '\0'} : std::string{'\0', static_cast<char>(unit)};
    }
    return out;
}

// Runs before encoded, so that the carriage return and the line feed each become a UTF-16 unit of
// their own. The text must have bare line feeds, as an existing CRLF would gain a second carriage
// return.
std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Must stay the same colour as background_color=255,0,255 in the texts, since drawn_in takes any
// other colour for something drawn.
constexpr std::uint8_t magenta[3] = {255, 0, 255};
const std::string main_window = "[Window Titles]\nWindow00=Main Panel\n[Window00]\nsize_mm=300,200\n"
                                "background_color=255,0,255\n";

// NavCom1 is 250x95, OAT 91x30, ADF 255x66; a gauge of another file with W alone is W square.
const Probe navcom1_at_10_10 = {10, 10, 250, 95, true};

// Titles and sections from Window00 to Window64, our gauge in Window00.
std::string sixty_five_windows()
{
    std::string titles = "[Window Titles]\n", sections;
    // The bound is included on purpose: it adds the one window past the last that can be opened.
    for (int i = 0; i <= max_windows; ++i) {
        titles += numbered_name("Window", i) + "=W" + std::to_string(i) + "\n";
        sections += "[" + numbered_name("Window", i) + "]\nsize_mm=300,200\nbackground_color=255,0,255\n";
        if (i == 0)
            sections += "gauge00=Vindrel!NavCom1, 10, 10\n";
    }
    return titles + sections;
}

// The list as render prints it when a window is out of reach: Window00 to Window63, parted by
// commas, without Window64.
std::string windows_reached()
{
    std::string list;
    for (int i = 0; i < max_windows; ++i)
        list += (i ? ", " : "") + numbered_name("Window", i);
    return list;
}

// Every case needs a titled [Window00], because the test looks for it in what the check prints,
// whichever window is rendered.
std::vector<PanelCase> panel_cases()
{
    std::vector<PanelCase> cases;
    cases.push_back({"system gauges at 0,0,0,0 are listed, not judged",
                     main_window + "gauge00=Sound!Sound, 0,0,0,0, .\\gauges\\sound.ini\ngauge01=Logic!Helper, 0,0,0,0\n"
                                   "gauge02=Vindrel!NavCom1, 10, 10\n",
                     Encoding::ansi,
                     0,
                     "",
                     "",
                     0,
                     "",
                     {300, 200},
                     {navcom1_at_10_10, {0, 0, 10, 10, false}}});
    // A warning alone makes the check's exit status 1, while render still succeeds and only
    // mentions the gauge. The empty box ends exactly where the OAT's begins, at 100,100.
    cases.push_back({"a gauge of ours at 0,0,0,0 runs, draws nothing, and both say so",
                     main_window + "gauge00=Vindrel!Audio, 0,0,0,0\ngauge01=Vindrel!OAT, 100, 100\n",
                     Encoding::ansi,
                     1,
                     "panel.cfg:6: warning: gauge00 Vindrel!Audio is placed at 0x0: the simulator draws nothing of it, "
                     "though its callbacks still run\npanel.cfg: 0 errors, 1 warning\n",
                     "",
                     0,
                     "vindrel-host: panel.cfg: line 6, drawn as nothing: gauge00 Vindrel!Audio is placed at 0x0\n",
                     {300, 200},
                     {{0, 0, 100, 100, false}, {100, 100, 91, 30, true}}});
    // Were the first commented-out gauge read, NavCom2 would start at x=5, inside the strip of
    // columns 0 to 9 that must stay empty. The same commented line given twice must not count as a
    // repeated key.
    cases.push_back({"semicolon comments and commented-out lines, some given twice",
                     "; Radio stack for my Cessna\n" + main_window +
                         ";gauge00=Vindrel!NavCom2, 5,5\n;htmlgauge00=Cessna/Radio.html, 0,0,10,10\n"
                         ";htmlgauge00=Cessna/Radio.html, 0,0,10,10\n  ; indented\ngauge00=Vindrel!NavCom1, 10, 10\n",
                     Encoding::ansi,
                     0,
                     "",
                     "",
                     0,
                     "",
                     {300, 200},
                     {navcom1_at_10_10, {0, 0, 10, 200, false}}});
    cases.push_back({"a section header with a trailing comment",
                     "[Window Titles] ; every window\nWindow00=Main Panel\n[Window00] ; the stack\nsize_mm=300,200\n"
                     "background_color=255,0,255\ngauge00=Vindrel!NavCom1, 10, 10\n",
                     Encoding::ansi,
                     0,
                     "",
                     "",
                     0,
                     "",
                     {300, 200},
                     {navcom1_at_10_10}});
    // The empty field between 221 and FO is accepted without a word. The line without a "!" is an
    // error to the check, yet render leaves out just that gauge and draws the rest, so the box at
    // its place stays magenta.
    cases.push_back({"empty fields, parameters and a comment after the numbers; a line that places nothing is said",
                     "[Window Titles]\nWindow00=Main Panel\n[Window00]\nsize_mm=300,300\nbackground_color=255,0,255\n"
                     "gauge00=B757!EFIS, 5,5,221,,FO\ngauge01=B757!EFIS, 5,5,221,,CPT\n"
                     "gauge02=Vindrel!NavCom2, 5,100,250,95 ; second radio\ngauge03=VindrelADF, 10, 250\n",
                     Encoding::ansi,
                     1,
                     "panel.cfg:9: error: gauge03=VindrelADF, 10, 250: \"VindrelADF\" is not File!Gauge\n"
                     "panel.cfg: 1 error, 0 warnings\n",
                     "",
                     0,
                     "vindrel-host: panel.cfg: line 9, not drawn: gauge03=VindrelADF, 10, 250: \"VindrelADF\" is not "
                     "File!Gauge\n",
                     {300, 300},
                     {{5, 100, 250, 95, true}, {10, 250, 255, 40, false}}});
    // The single value must neither raise a message nor change the picture, which keeps the
    // 300x200 of size_mm.
    cases.push_back({"window_size with one value",
                     main_window + "window_size= 0.500\ngauge00=Vindrel!NavCom1, 10, 10\n",
                     Encoding::ansi,
                     0,
                     "",
                     "",
                     0,
                     "",
                     {300, 200},
                     {navcom1_at_10_10}});
    for (const Encoding encoding : {Encoding::utf16_little_endian, Encoding::utf16_big_endian})
        cases.push_back({encoding == Encoding::utf16_little_endian ? "UTF-16LE with its mark, CRLF"
                                                                   : "UTF-16BE with its mark, CRLF",
                         crlf("; saved by the simulator's tool\n[Window Titles]\nWindow00=Caf\xE9 Panel\n[Window00]\n"
                              "size_mm=300,200\nbackground_color=255,0,255\ngauge00=Vindrel!NavCom1, 10, 10\n"
                              "gauge01=Vindrel!Audio, 0, 0, 500\n"),
                         encoding,
                         1,
                         "panel.cfg:8: error: gauge01 Vindrel!Audio (0,0, 500x70) sticks out of [Window00] (300x200): "
                         "200 past its right edge\npanel.cfg: 1 error, 0 warnings\n",
                         "",
                         0,
                         "",
                         {300, 200},
                         {navcom1_at_10_10}});
    // The title and the section are each reported on their own line, so one window too many makes
    // two errors. Render refuses the window and leaves no picture, hence the empty size and
    // probes.
    cases.push_back(
        {"no window past Window63",
         sixty_five_windows(),
         Encoding::ansi,
         1,
         "panel.cfg:66: error: Window64 is never opened: the simulator opens Window00 to Window63 at most\n"
         "panel.cfg:260: error: [Window64] is never opened: the simulator opens Window00 to Window63 at "
         "most\npanel.cfg: 2 errors, 0 warnings\n",
         "--window 64",
         1,
         "vindrel-host: panel.cfg: the window titles do not reach Window64 (they reach " + windows_reached() + ")\n",
         {},
         {}});
    // Window01 has no gauge at all and Window02 only one of another file; neither has size_mm or a
    // background. The two cases below share the text.
    const std::string placeholder = "[Window Titles]\nWindow00=Main Panel\nWindow01=FMC\nWindow02=EICAS\n[Window00]\n"
                                    "size_mm=300,200\nbackground_color=255,0,255\ngauge00=Vindrel!NavCom1, 10, 10\n"
                                    "[Window01]\nident=FMC_PANEL\n[Window02]\ngauge00=B757!EICAS, 0, 0\n";
    cases.push_back({"a placeholder window and a window of other files' gauges need no units",
                     placeholder,
                     Encoding::ansi,
                     0,
                     "",
                     "",
                     0,
                     "",
                     {300, 200},
                     {navcom1_at_10_10}});
    // The check passes this panel, but asking render for Window01 itself fails, because a picture
    // needs a size.
    cases.push_back({"a placeholder window is no picture",
                     placeholder,
                     Encoding::ansi,
                     0,
                     "",
                     "--window 1",
                     1,
                     "vindrel-host: panel.cfg: [Window01] has neither a background bitmap nor size_mm=, so nothing "
                     "says how large it is\n",
                     {},
                     {}});
    return cases;
}

// A PNG's size and its pixels as RGB, row by row.
std::vector<std::uint8_t> decode_rgb(const std::filesystem::path& path, Extent& size)
{
    const std::string bytes = vindrel::test::slurp(path);
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // Has to come between the two read calls: the first fills in the picture's own format, and
    // this asks for a conversion to three bytes a pixel. PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which the index in drawn_in relies on.
    // On failure the result is empty and size is left as it was.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    size = {static_cast<int>(image.width), static_cast<int>(image.height)};
    return pixels;
}

// The box is cut off at the picture's right and bottom edges, so one wholly beyond them counts as
// empty. Its x and y must not be negative.
bool drawn_in(const std::vector<std::uint8_t>& rgb, Extent size, const Probe& box)
{
    for (int y = box.y; y < box.y + box.h && y < size.height; ++y)
        for (int x = box.x; x < box.x + box.w && x < size.width; ++x) {
            // Three bytes a pixel, row by row: in a picture 300 wide, pixel 10,10 starts at (10 *
            // 300 + 10) * 3 = 9030.
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)) * 3;
            if (rgb[at] != magenta[0] || rgb[at + 1] != magenta[1] || rgb[at + 2] != magenta[2])
                return true;
        }
    return false;
}

class PanelCaseTest : public ::testing::TestWithParam<PanelCase> {};

// Writes the case's panel.cfg into a folder of its own, then runs the check and render on it in
// turn. The commands get bare file names, which is why the expected messages begin with
// "panel.cfg" and no path.
TEST_P(PanelCaseTest, CheckSaysAndRenderDraws)
{
    const PanelCase& c = GetParam();
    const vindrel::test::ScratchFolder scratch("panel_case");
    // The bytes are copied by iterators, so the zero bytes of UTF-16 reach the file.
    vindrel::test::write_file(scratch / "panel.cfg", [&] {
        const std::string bytes = encoded(c.text, c.encoding);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }());
    const HostRun check = run_host("check panel.cfg", scratch.path().string());
    EXPECT_EQ(check.status, c.check_status);
    EXPECT_EQ(check.err, c.check_err);
    EXPECT_NE(check.out.find("[Window00] \""), std::string::npos) << "the windows are listed\n" << check.out;

    const HostRun render =
        run_host("render --panel panel.cfg --out picture.png " + c.render_args, scratch.path().string());
    EXPECT_EQ(render.status, c.render_status);
    EXPECT_EQ(render.err, c.render_err);
    // A failed render must not leave a picture behind, and there is then nothing to decode or
    // probe.
    if (c.render_status != 0) {
        EXPECT_FALSE(std::filesystem::exists(scratch / "picture.png"));
        return;
    }
    Extent size;
    const std::vector<std::uint8_t> rgb = decode_rgb(scratch / "picture.png", size);
    // Fatal, because the probes below would have no pixels to look at.
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(size, c.picture);
    for (const Probe& box : c.probes)
        EXPECT_EQ(drawn_in(rgb, size, box), box.drawn)
            << box.x << "," << box.y << " " << box.w << "x" << box.h << (box.drawn ? " drawn" : " empty");
}

// GoogleTest takes only letters, digits and underscores in these names and refuses duplicates, so
// the cases' free wording goes through case_name and must still differ afterwards.
INSTANTIATE_TEST_SUITE_P(panel_cases, PanelCaseTest, ::testing::ValuesIn(panel_cases()),
                         [](const ::testing::TestParamInfo<PanelCase>& info) {
                             return vindrel::test::case_name(info.param.name);
                         });

}  // namespace
}  // namespace vindrel::host::panel_cfg
