// The live panel of a panel.cfg, on the built Vindrel.so: the two-window
// fixture's windows side by side, presses mapped back through each instance's
// scale and acting on every instance, and the file read again as it changes
// on disk, keeping the simulator's state, and the last good layout while
// the file has errors.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "host/serve/live_panel.h"
#include "tests/host/panel_cfg/bmp_files.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;
using vindrel::test::ScratchFolder;

// Names the word that PanelFileEdit reads through LivePanel::word before and after an edit. The
// two readings are compared with each other, so no frequency is written into the test.
constexpr std::uint32_t com1_standby_token = 617;
constexpr int navcom1_on_light = 7;  // the element whose picture is NAV/COM 1's ON light

// The source fixture is only copied from, in SetUp; the edits go to the scratch copy, so one test
// cannot change what the next one starts from.
const std::filesystem::path fixture =
    std::filesystem::path(VINDREL_SOURCE_DIR) / "tests/host/panel_cfg/fixtures/two_windows";

std::string read_text(const std::filesystem::path& path)
{
    // Binary mode here and in write_text keeps the line endings as they are on disk, so an edit
    // changes nothing but the text it replaces.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the file and moves its time on by a second, so that a file system
// with coarse times cannot hide the change.
void write_text(const std::filesystem::path& path, const std::string& text)
{
    const bool existed = std::filesystem::exists(path);
    // The old time has to be taken before the write, which sets a new one. A file that did not
    // exist has no time to move on from, so a new file keeps the time the file system gives it.
    const auto before = existed ? std::filesystem::last_write_time(path) : std::filesystem::file_time_type{};
    // The stream is a temporary, closed at the end of this statement. The time set below therefore
    // comes after the last byte is flushed and is not overwritten by it.
    std::ofstream(path, std::ios::binary) << text;
    if (existed)
        std::filesystem::last_write_time(path, before + std::chrono::seconds(1));
}

// Replaces the first occurrence only, and the edits rely on that: "NavCom1, 5, 5" picks the radio
// stack's placement because the main panel's reads "NavCom1, 4, 4, 125".
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // A pattern the fixture no longer holds fails the test here, instead of leaving an edit that
    // silently changes nothing. EXPECT is used because ASSERT can only return from a void
    // function.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A message as a JSON string holds it: quotes and backslashes escaped.
std::string in_json(const std::string& text)
{
    std::string out;
    // Y "6O" becomes Y \"6O\", which is how the expected messages have to be spelled to be found
    // inside state_json().
    for (const char c : text)
        out += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
    return out;
}

// A tile of the map by its gauge's name: "x,y,w,h", or "none".
std::string tile_box(const std::string& map, const std::string& gauge)
{
    // The x must follow the gauge's name directly. A button's entry carries the same "gauge" key
    // but has "index" next, so it is never mistaken for the tile. The name goes into the pattern
    // as it is, so it must hold no regex characters.
    const std::regex tile("\"gauge\": \"" + gauge + "\", \"x\": (\\d+), \"y\": (\\d+), \"w\": (\\d+), \"h\": (\\d+)");
    std::smatch found;
    if (!std::regex_search(map, found, tile))
        return "none";
    return found[1].str() + "," + found[2].str() + "," + found[3].str() + "," + found[4].str();
}

// Opens a panel on a private copy of the fixture for each test, and for each row of the
// parameterised tests below, so lights, tokens and file edits never carry over.
class PanelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(fixture, folder_.path(), std::filesystem::copy_options::recursive);
        // Kept from before any edit. Tests build each new version of the file from this text, not
        // from what an earlier write left on disk.
        original_ = read_text(cfg());
        std::string error;
        live_ =
            LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error, cfg().string());
        ASSERT_NE(live_, nullptr) << error;
        live_->set_avionics_power(true);
    }
    std::filesystem::path cfg() const { return folder_ / "panel.cfg"; }
    // A full click on an instance, at a point counted in its tile's pixels. ASSERT_TRUE returns
    // from this helper alone: after a refused press the release is skipped but the calling test
    // goes on.
    void press(const std::string& gauge, int x, int y)
    {
        std::string error;
        ASSERT_TRUE(live_->press(gauge, x, y, error)) << error;
        live_->release();
    }
    // Both instances of NavCom1 lit, as the module's one flag says.
    bool navcom1_lit(const std::string& first, const std::string& second)
    {
        // True only when both instances show the light, so a false result can still mean that one
        // of them is lit. PanelFilePress therefore checks the two pictures separately after its
        // press.
        return live_->picture(first, navcom1_on_light) >= 1 && live_->picture(second, navcom1_on_light) >= 1;
    }

    ScratchFolder folder_{"serve-panel-file"};
    std::string original_;
    // Declared after folder_, and members are destroyed in reverse order, so the panel goes before
    // the folder its file lies in.
    std::unique_ptr<LivePanel> live_;
};

TEST_F(PanelFileTest, LaysTheWindowsSideBySideEachInstanceAtItsPlacedBox)
{
    const std::string map = live_->map_json();
    // Window00 is its 200x64 bitmap; Window01 (260x200) starts window_gap_units further on.
    EXPECT_NE(map.find("\"name\": \"Window00\", \"title\": \"Main Panel\", \"x\": 0, \"y\": 0, \"w\": 200, \"h\": 64"),
              std::string::npos)
        << map;
    // 216 is Window00's width of 200 plus a gap of 16. Tiles in this window carry the same offset:
    // NavCom1 at 5,5 in the window is at 221,5 on the page.
    EXPECT_NE(map.find("\"name\": \"Window01\", \"title\": \"Radio Stack\", \"x\": 216, \"y\": 0, \"w\": 260"),
              std::string::npos)
        << map;
    // 125 is half of the gauge's own 250, and half of 95 is 47.5, which the map gives as 48.
    EXPECT_EQ(tile_box(map, "NavCom1@1"), "4,4,125,48");  // W alone: the height follows its aspect
    EXPECT_EQ(tile_box(map, "NavCom1@2"), "221,5,250,95");
    EXPECT_EQ(tile_box(map, "ADF"), "221,105,170,44");  // stretched to W,H
    EXPECT_EQ(tile_box(map, "OAT"), "134,4,60,20");
    EXPECT_EQ(tile_box(map, "Clock"), "none");  // another file's gauge is part of its window's background
    // The half-size instance's ON button, halved with it: 7 across from its tile, 11 wide.
    EXPECT_NE(map.find("\"gauge\": \"NavCom1@1\", \"index\": 0, \"x\": 11, \"y\": 41, \"w\": 11, \"h\": 9"),
              std::string::npos)
        << map;
}

// One press and whether NAV/COM 1 must be lit after it. Since one flag in the module serves both
// instances, a single expected value holds for the two of them.
struct PressCase {
    const char* name;
    const char* gauge;
    int x, y;  // in the tile
    bool lights;
};

// NAV/COM 1's ON button is at (25, 82) of its own 250x95 pixels.
const PressCase press_cases[] = {
    {"half size instance at its halved button", "NavCom1@1", 12, 41, true},
    {"own size instance at the button", "NavCom1@2", 25, 82, true},
    {"half size instance at the unhalved point misses", "NavCom1@1", 25, 82, false},
};

class PanelFilePress : public PanelFileTest, public ::testing::WithParamInterface<PressCase> {};

// On the half size instance the press at 12,41 stands for about 24,82 in the gauge's own pixels,
// which is on the button. The last row's 25,82 would be the button at full size, but here y 82 is
// already below a tile 48 high.
TEST_P(PanelFilePress, MapsThePointThroughTheInstancesScaleAndActsOnEveryInstance)
{
    const PressCase& c = GetParam();
    // Starting unlit matters for both outcomes: a hit must turn the light on, and a miss must
    // leave it off.
    ASSERT_FALSE(navcom1_lit("NavCom1@1", "NavCom1@2"));
    press(c.gauge, c.x, c.y);
    // The pictures are read only after a cycle has run on the new state, here and in the edit
    // test.
    live_->cycle();
    EXPECT_EQ(live_->picture("NavCom1@1", navcom1_on_light) >= 1, c.lights);
    EXPECT_EQ(live_->picture("NavCom1@2", navcom1_on_light) >= 1, c.lights);
}

INSTANTIATE_TEST_SUITE_P(serve, PanelFilePress, ::testing::ValuesIn(press_cases), RowName());

TEST_F(PanelFileTest, RefusesANameThatIsNotAnInstance)
{
    // A gauge placed twice answers to @1 and @2 only, counted from one, and not to its bare name.
    // A gauge placed once answers to its bare name only, so "ADF@1" is refused. Audio is a gauge
    // of the module that this panel does not place.
    for (const char* name : {"NavCom1", "NavCom1@3", "NavCom1@0", "ADF@1", "NavCom1@x", "Audio"}) {
        std::string error;
        EXPECT_FALSE(live_->press(name, 25, 82, error)) << name;
        EXPECT_EQ(error, std::string("no gauge named ") + name);
    }
}

// An edit of the copied fixture, and what the page must show after it.
struct EditCase {
    const char* name;
    // Gets the folder rather than the file, so that a row can also change the bitmap or delete
    // panel.cfg. The original text is what the row edits.
    std::function<void(const std::filesystem::path& folder, const std::string& original)> edit;
    bool replaces;              // the layout read is the one shown
    // An empty string is a check of its own: the test then demands an empty message list, not just
    // the absence of some text.
    const char* message;        // a part of a message on the reading, or "" for none
    const char* gauge;          // a tile looked for after the edit
    const char* box;            // where it is
    // Names depend on how many placements the file holds, so an edit can rename the instance. The
    // test needs the name valid after the edit to look for its light.
    const char* second_navcom;  // NavCom1's instance in the radio stack window then
};

// Rows that replace the layout come first, then those that keep the last one. In the two rows that
// keep it while panel.cfg still exists, NavCom1 is moved to y 60 as well; its tile must stay at
// 221,5, which shows that nothing of a refused reading reaches the page.
const EditCase edit_cases[] = {
    {"a gauge moved",
     [](const auto& folder, const auto& text) {
         write_text(folder / "panel.cfg", replaced(text, "NavCom1, 5, 5", "NavCom1, 5, 60"));
     },
     true, "", "NavCom1@2", "221,60,250,95", "NavCom1@2"},
    {"the first placement removed renames the second",
     [](const auto& folder, const auto& text) {
         // With one placement left, the radio stack's instance loses its "@2". Its light must
         // still be on under the new name.
         write_text(folder / "panel.cfg", replaced(text, "gauge00=Vindrel!NavCom1, 4, 4, 125", "// gone"));
     },
     true, "", "NavCom1", "221,5,250,95", "NavCom1"},
    {"the background bitmap widened",
     [](const auto& folder, const auto&) {
         // Leaves panel.cfg alone, so the watch has to notice the bitmap as well. The wider
         // Window00 pushes the radio stack on: 300 + 16 + 5 = 321.
         vindrel::test::write_file(folder / "panel.bmp", vindrel::test::bmp({.width = 300, .height = 64}));
     },
     true, "", "NavCom1@2", "321,5,250,95", "NavCom1@2"},
    // Whatever the check says, a reading that can be laid out is the one shown.
    {"a number with a letter in it is read as the simulator reads it",
     [](const auto& folder, const auto& text) {
         // The last character is the letter O. The digits before it count, so Y is 6 and the tile
         // lands at 221,6, with a warning that gives the line and the text.
         write_text(folder / "panel.cfg", replaced(text, "NavCom1, 5, 5", "NavCom1, 5, 6O"));
     },
     true, ":21: warning: gauge00=Vindrel!NavCom1, 5, 6O: Y \"6O\" is read as 6", "NavCom1@2", "221,6,250,95",
     "NavCom1@2"},
    {"a gauge moved out of its window is shown where it is",
     [](const auto& folder, const auto& text) {
         // The window is 200 high, so y 500 is below it entirely. The tile is still placed there
         // and the reading still replaces the old one; only a message tells of it.
         write_text(folder / "panel.cfg", replaced(text, "NavCom1, 5, 5", "NavCom1, 5, 500"));
     },
     true, "lies wholly outside", "NavCom1@2", "221,500,250,95", "NavCom1@2"},
    {"a line that is no File!Gauge places nothing, the rest is shown",
     [](const auto& folder, const auto& text) {
         // Without the "!" the line places nothing, which leaves the main panel's NavCom1 as the
         // only one. That is why the bare name is now found at 4,4 and not in the radio stack.
         write_text(folder / "panel.cfg", replaced(text, "Vindrel!NavCom1, 5, 5", "VindrelNavCom1, 5, 5"));
     },
     true, ":21: error: gauge00=VindrelNavCom1, 5, 5: \"VindrelNavCom1\" is not File!Gauge", "NavCom1", "4,4,125,48",
     "NavCom1"},
    {"another file's gauge never freezes the page",
     [](const auto& folder, const auto& text) {
         // The other file's line is made unreadable and a gauge of ours is moved in the same edit.
         // The move must show and the message list must stay empty, so such lines are not even
         // reported.
         write_text(folder / "panel.cfg",
                    replaced(replaced(text, "Other!Clock, 134, 30, 40, 30", "Other!Clock, 1O, top, ,,day"),
                             "NavCom1, 5, 5", "NavCom1, 5, 60"));
     },
     true, "", "NavCom1@2", "221,60,250,95", "NavCom1@2"},
    {"a placeholder window added is listed as not drawn",
     [](const auto& folder, const auto& text) {
         // Adds both the title and the section, with the \r\n endings written out because
         // write_text translates nothing. The window takes no room on the page, so NavCom1@2 stays
         // at 221,5.
         write_text(folder / "panel.cfg",
                    replaced(replaced(text, "Window01=Radio Stack", "Window01=Radio Stack\r\nWindow02=FMC"),
                             "[Vcockpit01]", "[Window02]\r\nident=FMC\r\n[Vcockpit01]"));
     },
     true,
     "panel.cfg: [Window02] \"FMC\" is not drawn: it has neither a background bitmap nor size_mm=, and none of "
     "Vindrel's gauges",
     "NavCom1@2", "221,5,250,95", "NavCom1@2"},
    // Only a reading that cannot be laid out keeps the last layout.
    {"an unknown gauge keeps the last layout",
     [](const auto& folder, const auto& text) {
         write_text(folder / "panel.cfg", replaced(replaced(text, "NavCom1, 5, 5", "NavCom1, 5, 60"), "!ADF", "!ADG"));
     },
     false, "ADG", "NavCom1@2", "221,5,250,95", "NavCom1@2"},
    {"a window of ours without a size keeps the last layout",
     [](const auto& folder, const auto& text) {
         // The radio stack has no bitmap to fall back on here, so without size_mm= it has no
         // extent and the page cannot be laid out.
         write_text(folder / "panel.cfg",
                    replaced(replaced(text, "NavCom1, 5, 5", "NavCom1, 5, 60"), "size_mm=260,200", "// no size"));
     },
     false, "nothing says how large it is", "NavCom1@2", "221,5,250,95", "NavCom1@2"},
    {"the file gone keeps the last layout",
     [](const auto& folder, const auto&) { std::filesystem::remove(folder / "panel.cfg"); }, false, "cannot open",
     "NavCom1@2", "221,5,250,95", "NavCom1@2"},
};

class PanelFileEdit : public PanelFileTest, public ::testing::WithParamInterface<EditCase> {};

// For each row, sets up state in the module, edits the folder, has the change read once, then
// checks the layout, the messages and that the state came through.
TEST_P(PanelFileEdit, ReadsTheFileAgainKeepingTheSimulatorsState)
{
    const EditCase& c = GetParam();
    // State to keep: NAV/COM 1 on (a module flag) and COM 1's standby tuned (a token).
    press("NavCom1@2", 25, 82);
    // A second press, away from the ON button, changes a token rather than a module flag. The two
    // kinds of state are kept in different places and are checked separately at the end.
    press("NavCom1@2", 110, 56);
    const std::uint32_t tuned = live_->word(com1_standby_token);
    ASSERT_TRUE(navcom1_lit("NavCom1@1", "NavCom1@2"));
    EXPECT_FALSE(live_->watch_panel_file()) << "nothing changed yet";

    c.edit(folder_.path(), original_);
    // True means that a change was read, not that it was accepted: rows with a broken or deleted
    // file expect it too. The second call must then be false, so a file that stays broken is not
    // read again at each look.
    EXPECT_TRUE(live_->watch_panel_file());
    EXPECT_FALSE(live_->watch_panel_file()) << "a change is read once";
    live_->cycle();

    EXPECT_EQ(tile_box(live_->map_json(), c.gauge), c.box);
    const std::string state = live_->state_json();
    // The flag tells the page whether the layout it sees comes from the newest reading. It is
    // false exactly in the rows where the box above is the old one.
    EXPECT_NE(state.find(std::string("\"shows_last_reading\": ") + (c.replaces ? "true" : "false")), std::string::npos)
        << state;
    if (*c.message == '\0')
        EXPECT_NE(state.find("\"messages\": []"), std::string::npos) << state;
    else
        EXPECT_NE(state.find(in_json(c.message)), std::string::npos) << state;
    EXPECT_EQ(live_->word(com1_standby_token), tuned);
    EXPECT_GE(live_->picture(c.second_navcom, navcom1_on_light), 1) << "the module's flags are kept";
}

INSTANTIATE_TEST_SUITE_P(serve, PanelFileEdit, ::testing::ValuesIn(edit_cases), RowName());

// Goes from a good layout through a refused one to a good one, to show that a refusal does not
// block later readings.
TEST_F(PanelFileTest, AFixedFileComesBackAfterABrokenOne)
{
    write_text(cfg(), replaced(original_, "!ADF", "!ADG"));
    ASSERT_TRUE(live_->watch_panel_file());
    EXPECT_EQ(tile_box(live_->map_json(), "ADF"), "221,105,170,44");
    // The repaired file also moves ADF, so its tile tells the new layout from the kept one: 216 +
    // 60 = 276, where the kept one has 221.
    write_text(cfg(), replaced(original_, "ADF, 5, 105", "ADF, 60, 150"));
    ASSERT_TRUE(live_->watch_panel_file());
    EXPECT_EQ(tile_box(live_->map_json(), "ADF"), "276,150,170,44");
    const std::string state = live_->state_json();
    // The three readings are the one at open, the refused one and the repaired one, so a refused
    // reading counts too. The old messages must be gone as well.
    EXPECT_NE(state.find("\"readings\": 3, \"shows_last_reading\": true, \"messages\": []"), std::string::npos)
        << state;
}

TEST_F(PanelFileTest, APageIsPushedTheNewLayoutAndTheMessages)
{
    // The same view goes into every next_push call, and each push depends on what this page was
    // sent before. A fresh view for each call would not show the second push leaving the layout
    // out.
    PageView view;
    view.page = live_->open_page(1);
    view.scale = 1;
    ASSERT_NE(view.page, 0u);
    live_->cycle();
    std::string push;
    ASSERT_TRUE(live_->next_push(view, push));
    EXPECT_NE(push.find("\"layout\""), std::string::npos);
    write_text(cfg(), replaced(original_, "!ADF", "!ADG"));
    // After the first push the page has the good layout. The refused reading must reach it as a
    // panel_file message naming ADG, with no layout beside it.
    ASSERT_TRUE(live_->watch_panel_file());
    ASSERT_TRUE(live_->next_push(view, push));
    EXPECT_EQ(push.find("\"layout\""), std::string::npos) << "a broken file keeps the layout the page has";
    EXPECT_NE(push.find("\"panel_file\""), std::string::npos) << push.substr(0, 400);
    EXPECT_NE(push.find("ADG"), std::string::npos);
    write_text(cfg(), replaced(original_, "ADF, 5, 105", "ADF, 60, 150"));
    ASSERT_TRUE(live_->watch_panel_file());
    ASSERT_TRUE(live_->next_push(view, push));
    EXPECT_NE(push.find("\"gauge\": \"ADF\", \"x\": 276, \"y\": 150"), std::string::npos) << push.substr(0, 400);
    EXPECT_NE(push.find("\"tiles\": [{\"id\": 0"), std::string::npos) << "every tile of the new layout is sent";
    live_->close_page(view.page);
}

// A PNG's pixels as RGB, row by row.
std::vector<std::uint8_t> decode_rgb(const std::vector<std::uint8_t>& png, int& width, int& height)
{
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call. On failure the result is empty and width and height are left as the caller set them.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    // Set after the header is read and before PNG_IMAGE_SIZE, which computes the buffer from it:
    // three bytes a pixel, whatever the file itself holds. The row stride of 0 below asks for rows
    // packed without gaps, which the caller's steps of three rely on.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// Every gauge at its own size on a light background bitmap: where a gauge's
// art is transparent (pure black), the window's bitmap shows through, never
// the stack's panel grey a gauge alone is drawn on.
TEST(PanelFileFrame, AGaugesTransparentPixelsShowItsWindowsBackground)
{
    ScratchFolder folder("serve-panel-file-frame");
    std::vector<unsigned char> bitmap = vindrel::test::bmp({.width = 300, .height = 720});
    // 54 bytes are the bitmap's two headers, 14 and 40, which must stay intact for the file to be
    // readable.
    std::fill(bitmap.begin() + 54, bitmap.end(), 200);  // every pixel 200, 200, 200
    vindrel::test::write_file(folder / "light.bmp", bitmap);
    // Only X and Y are given, so each gauge takes its own size, and the Y values leave room
    // between them: ADF, 66 high, ends at 188 before DME begins at 193.
    write_text(folder / "panel.cfg", "[Window Titles]\nWindow00=Light\n[Window00]\nfile=light.bmp\n"
                                     "gauge00=Vindrel!Audio, 10, 0\ngauge01=Vindrel!AP, 10, 40\n"
                                     "gauge02=Vindrel!ADF, 10, 122\ngauge03=Vindrel!DME, 10, 193\n"
                                     "gauge04=Vindrel!NavCom1, 10, 275\ngauge05=Vindrel!NavCom2, 10, 375\n"
                                     "gauge06=Vindrel!OAT, 10, 475\ngauge07=Vindrel!XPNR, 10, 510\n");
    std::string error;
    auto live = LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error,
                                (folder / "panel.cfg").string());
    ASSERT_NE(live, nullptr) << error;
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(live->frame_png(1, png, error)) << error;
    // Zero is what decode_rgb leaves behind on a failed decode, so the size checks below catch
    // that before any pixel is counted.
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = decode_rgb(png, width, height);
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 720);
    int light = 0, panel_grey = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        light += rgb[i] == 200 && rgb[i + 1] == 200 && rgb[i + 2] == 200;
        panel_grey += rgb[i] == 44 && rgb[i + 1] == 46 && rgb[i + 2] == 50;
    }
    // The light count shows that the bitmap is drawn at all. The claim about the gauges rests on
    // the grey count, which a single pixel of that colour would break.
    EXPECT_GT(light, 0);
    EXPECT_EQ(panel_grey, 0);
}

// An airliner's panel: a placeholder window before ours, and the check's
// errors on other lines, never stop serve.
TEST(PanelFileOpen, APlaceholderWindowNeverStopsServe)
{
    ScratchFolder folder("serve-panel-file-placeholder");
    // Window00 holds nothing but another module's gauge and has no size. ADF at 250,150 runs to
    // 505,216 in a window of 300x200, and OAT is given no area.
    write_text(folder / "panel.cfg", "[Window Titles]\nWindow00=FMC\nWindow01=Radios\n[Window00]\nident=FMC\n"
                                     "gauge00=B757!FMC, 0, 0, 300,, CPT\n[Window01]\nsize_mm=300,200\n"
                                     "gauge00=Vindrel!NavCom1, 10, 10\ngauge01=Vindrel!OAT, 0, 0, 0, 0\n"
                                     "gauge02=Vindrel!ADF, 250, 150\n");
    std::string error;
    auto live = LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error,
                                (folder / "panel.cfg").string());
    ASSERT_NE(live, nullptr) << error;
    const std::string map = live->map_json();
    // The window list must begin with Window01 at x 0: the skipped window leaves neither an entry
    // nor a gap.
    EXPECT_NE(map.find("\"windows\": [{\"name\": \"Window01\", \"title\": \"Radios\", \"x\": 0, \"y\": 0, \"w\": 300"),
              std::string::npos)
        << "the placeholder is no window of the page\n"
        << map;
    EXPECT_EQ(tile_box(map, "NavCom1"), "10,10,250,95");
    EXPECT_EQ(tile_box(map, "OAT"), "none") << "an instance that draws nothing has no tile";
    const std::string state = live->state_json();
    for (const char* said : {"[Window00] \"FMC\" is not drawn", "gauge01 Vindrel!OAT is placed at 0x0",
                             "gauge02 Vindrel!ADF (250,150, 255x66) sticks out of [Window01]"})
        EXPECT_NE(state.find(in_json(said)), std::string::npos) << said << "\n" << state;
    EXPECT_NE(state.find("\"shows_last_reading\": true"), std::string::npos) << state;
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(live->frame_png(1, png, error)) << error;
}

// At open there is no earlier layout to keep, so readings that would only freeze a running page
// give no panel here, and the reason comes back in error.
TEST(PanelFileOpen, AFileThatCannotBeLaidOutIsRefusedWithTheCheckWords)
{
    ScratchFolder folder("serve-panel-file-open");
    // Each row fails for its own reason. In the last one either window fits alone, but side by
    // side they need 2000 + 16 + 2000 = 4016 across.
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=100,100\ngauge00=Vindrel!NavCon1, 0, 0\n",
         "panel.cfg:5: gauge00 Vindrel!NavCon1: Vindrel has no gauge \"NavCon1\"; the nearest is NavCom1"},
        {"[Window Titles]\nWindow00=A\n[Window00]\ngauge00=Vindrel!ADF, 0, 0\n", "nothing says how large it is"},
        {"[Window00]\nsize_mm=100,100\n", "reach no window"},
        {"[Window Titles]\nWindow00=FMC\n[Window00]\ngauge00=B757!FMC, 0, 0\n", "no window it opens can be drawn"},
        {"[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=100,100\ngauge00=Vindrel!ADF, 0, 0, 90000, 90000\n",
         "panel.cfg:5: ADF is too large to serve at 90000x90000"},
        {"[Window Titles]\nWindow00=A\n[Window00]\nsize_mm=90000,90000\n", "[Window00] is too large to serve"},
        {"[Window Titles]\nWindow00=A\nWindow01=B\n[Window00]\nsize_mm=2000,2000\n[Window01]\nsize_mm=2000,2000\n",
         "its windows side by side are too large to serve at 4016x2000"},
    };
    for (const auto& c : cases) {
        write_text(folder / "panel.cfg", c.text);
        // A new string for each row, so words left by an earlier refusal cannot satisfy the check.
        std::string error;
        EXPECT_EQ(LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error,
                                  (folder / "panel.cfg").string()),
                  nullptr);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error,
                              (folder / "missing.cfg").string()),
              nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace vindrel::host
