// What the server's live panel does between requests, driven cycle by cycle
// against the built Vindrel.so: held repeats, their leases and whose they
// are, the pushes to the pages, the clock held and stepped, the clicks
// heard, reset; the mouse map's pairs and words; and the click sounds it serves.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "host/serve/click_sounds.h"
#include "host/serve/live_panel.h"
#include "host/serve/rect_purposes.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::case_name;
using vindrel::test::RowName;

// Rectangles by their gauge-relative middle points (the gauges' mouse maps).
struct Spot {
    const char* gauge;
    int x, y;
};
constexpr Spot navcom1_on = {"NavCom1", 25, 82};
constexpr Spot com1_stby = {"NavCom1", 65, 66};
constexpr Spot com1_fraction_up = {"NavCom1", 110, 56};  // repeats
constexpr Spot xpndr_on = {"XPNR", 227, 62};
constexpr Spot xpndr_vfr = {"XPNR", 194, 62};
constexpr Spot ap_on = {"AP", 230, 61};
constexpr Spot ap_hdg = {"AP", 54, 61};
constexpr Spot nowhere = {"NavCom1", 150, 85};

constexpr std::uint32_t com1_standby_token = 617, com1_active_token = 23;
constexpr std::uint32_t start_standby = 0x2272;  // 122.72, the parked aircraft's tuning

class LivePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        live_ = LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error);
        ASSERT_NE(live_, nullptr) << error;
        live_->set_avionics_power(true);
    }

    void press(const Spot& spot)
    {
        std::string error;
        ASSERT_TRUE(live_->press(spot.gauge, spot.x, spot.y, error)) << error;
    }
    void click(const Spot& spot)
    {
        press(spot);
        live_->release();
    }
    void cycles(int count)
    {
        for (int i = 0; i < count; ++i)
            live_->cycle();
    }

    // Holds a press for `count` cycles, renewing its lease each cycle as the page does.
    void hold_for(int count, PageId page = 0)
    {
        for (int i = 0; i < count; ++i) {
            live_->renew(page);
            live_->cycle();
        }
    }

    std::unique_ptr<LivePanel> live_;
};

// COM channels are 25 kHz: .72 .75 .77 .80 .82 ... (the hundredths cut after
// two decimals); 40 channels wrap within the MHz, and .72 is channel 29.
std::uint32_t com1_standby_after(int steps)
{
    const int channel = (29 + steps) % 40;
    const auto hundredths = static_cast<std::uint32_t>(channel * 25 / 10);
    return 0x2200u | (hundredths / 10) << 4 | hundredths % 10;
}

struct HoldCase {
    const char* name;
    Spot spot;
    int cycles_held;
    int expect_steps;  // of the COM1 standby channel
    std::uint32_t expect_active;
};

// With live_repeat (a step at the press, then at held cycles 7, 9, ... 23,
// then every cycle from 25): held 30 cycles is 1 + 9 + 6 = 16 steps.
const HoldCase hold_cases[] = {
    {"tap_steps_once", com1_fraction_up, 0, 1, 0x1850},
    {"held_short_of_the_delay_steps_once", com1_fraction_up, live_repeat.delay_cycles - 1, 1, 0x1850},
    {"held_to_the_delay_steps_twice", com1_fraction_up, live_repeat.delay_cycles, 2, 0x1850},
    {"held_10_steps_at_7_and_9", com1_fraction_up, 10, 3, 0x1850},
    {"held_30_speeds_up_from_25", com1_fraction_up, 30, 16, 0x1850},
    // STBY does not repeat: one swap however long it is held.
    {"stby_held_swaps_once", com1_stby, 30, -1, 0x2272},
    {"between_rectangles_nothing", nowhere, 30, 0, 0x1850},
};

void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.name << " (held " << c.cycles_held << " cycles)";
}

class Holding : public LivePanelTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(Holding, RepeatsOnlyRepeatingRectanglesAsTheSettingSays)
{
    const HoldCase& c = GetParam();
    ASSERT_EQ(live_->word(com1_standby_token), start_standby);
    press(c.spot);
    hold_for(c.cycles_held);
    live_->release();
    cycles(10);  // released: not one step more
    const std::uint32_t expect = c.expect_steps < 0 ? 0x1850 : com1_standby_after(c.expect_steps);
    EXPECT_EQ(live_->word(com1_standby_token), expect) << std::hex << live_->word(com1_standby_token);
    EXPECT_EQ(live_->word(com1_active_token), c.expect_active);
}

INSTANTIATE_TEST_SUITE_P(serve, Holding, ::testing::ValuesIn(hold_cases), RowName());

// Steps of the setting at each held cycle, counted: the worked rows above
// follow from these, and the rate is 9 a second, then 18.
TEST(serve_repeat, SettingStepsAtTheDelayThenEveryOtherCycleThenEveryCycle)
{
    std::vector<int> steps;
    for (int held = 0; held <= 28; ++held) {
        if (repeats_at(live_repeat, held))
            steps.push_back(held);
    }
    EXPECT_EQ(steps, (std::vector<int>{7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 26, 27, 28}));
    const RepeatSetting never_faster{
        .delay_cycles = 3, .interval_cycles = 4, .fast_after_cycles = 0, .fast_interval_cycles = 1};
    EXPECT_FALSE(repeats_at(never_faster, 2));
    EXPECT_TRUE(repeats_at(never_faster, 3));
    EXPECT_FALSE(repeats_at(never_faster, 4));
    EXPECT_TRUE(repeats_at(never_faster, 7));
    EXPECT_TRUE(repeats_at(never_faster, 1003));
}

// A page that stops renewing (closed, hidden, its connection gone) lets go
// within the lease: the repeats at held cycles 7 and 9 and none after.
TEST_F(LivePanelTest, HoldNotRenewedLetsGoWhenItsLeaseRunsOut)
{
    press(com1_fraction_up);
    cycles(press_lease_cycles + 30);
    EXPECT_EQ(live_->word(com1_standby_token), com1_standby_after(3)) << std::hex << live_->word(com1_standby_token);
    EXPECT_NE(live_->state_json().find("\"held\": false"), std::string::npos);
}

// Each page's hold is its own: another page's press leaves it, the page's
// own release ends only its own, and a page whose push connection closes
// lets go at once.
TEST_F(LivePanelTest, EachPageHoldsItsOwnPress)
{
    const PageId first = live_->open_page(1), second = live_->open_page(1);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    std::string error;
    ASSERT_TRUE(live_->press(com1_fraction_up.gauge, com1_fraction_up.x, com1_fraction_up.y, error, first));
    ASSERT_TRUE(live_->press(xpndr_on.gauge, xpndr_on.x, xpndr_on.y, error, second));
    live_->release(second);
    EXPECT_TRUE(live_->renew(first)) << "the second page's press and release left the first's hold";
    EXPECT_FALSE(live_->renew(second));
    const std::string state = live_->state_json();
    EXPECT_NE(state.find("\"holds\": [{\"page\": " + std::to_string(first) +
                         ", \"gauge\": \"NavCom1\", \"rect\": 4, \"does\": \"COM1 standby: channel up\"}]"),
              std::string::npos)
        << state;
    live_->close_page(first);
    EXPECT_FALSE(live_->renew(first));
    const std::uint32_t after_close = live_->word(com1_standby_token);
    hold_for(20, first);
    EXPECT_EQ(live_->word(com1_standby_token), after_close) << "no step once the page is gone";
    live_->close_page(second);
}

// ---------------------------------------------------------------------------
// Pushes to a page

int tiles_in(const std::string& message)
{
    const auto at = message.rfind("\"tiles\": [");  // the update's own, after the layout's
    if (at == std::string::npos)
        return -1;
    int count = 0;
    for (auto id = message.find("{\"id\": ", at); id != std::string::npos; id = message.find("{\"id\": ", id + 1))
        ++count;
    return count;
}

TEST_F(LivePanelTest, APagesFirstPushHasEveryTileThenOnlyWhatChanged)
{
    const PageId page = live_->open_page(1);
    PageView view;
    view.page = page;
    view.scale = 1;
    std::string message;
    cycles(1);
    ASSERT_TRUE(live_->next_push(view, message));
    EXPECT_EQ(message.rfind("event: hello\ndata: {\"instance\": \"" + live_->instance() + "\"", 0), 0u)
        << message.substr(0, 200);
    EXPECT_NE(message.find("\"layout\": {"), std::string::npos);
    EXPECT_NE(message.find("\"state\": {"), std::string::npos);
    EXPECT_EQ(tiles_in(message), 9) << "the panel behind and the eight gauges";

    // Nothing the picture shows changes (the DME's texts move under its
    // cover): only the heartbeat, once its time has come.
    cycles(heartbeat_cycles);
    ASSERT_TRUE(live_->next_push(view, message));
    EXPECT_EQ(message.find("event: hello"), std::string::npos);
    EXPECT_EQ(message.find("\"state\""), std::string::npos) << message;
    EXPECT_EQ(tiles_in(message), 0) << message;
    EXPECT_LT(message.size(), 400u) << "a heartbeat is small";

    // A tuning redraws one tile, NavCom1's (tile 2, after the panel and Audio).
    click(navcom1_on);
    cycles(1);
    ASSERT_TRUE(live_->next_push(view, message));
    EXPECT_EQ(tiles_in(message), 1) << message.substr(0, 300);
    EXPECT_NE(message.find("{\"id\": 2, \"png\": \"iVBORw0KGgo"), std::string::npos) << "a PNG, in base64";
    EXPECT_NE(message.find("\"state\": {"), std::string::npos) << "the light's change is in the state";

    live_->close();
    EXPECT_FALSE(live_->next_push(view, message)) << "a closing panel ends every stream";
    live_->close_page(page);
}

TEST_F(LivePanelTest, PagesBeyondTheLimitAndUnknownScalesAreRefused)
{
    EXPECT_EQ(live_->open_page(0), 0u);
    EXPECT_EQ(live_->open_page(frame_scale_high + 1), 0u);
    std::vector<PageId> pages;
    for (int i = 0; i < max_pages; ++i)
        pages.push_back(live_->open_page(1 + i % frame_scale_high));
    EXPECT_EQ(std::set<PageId>(pages.begin(), pages.end()).size(), pages.size());
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 0u), 0);
    EXPECT_EQ(live_->open_page(1), 0u) << "one page more than the limit";
    live_->close_page(pages.back());
    live_->close_page(pages.back());  // twice, or a page never opened: no room made
    live_->close_page(987654);
    EXPECT_NE(live_->open_page(1), 0u) << "a closed page makes room";
    EXPECT_EQ(live_->open_page(1), 0u) << "and only one";
}

// ---------------------------------------------------------------------------
// The mouse map as the page gets it

struct MapRect {
    std::string gauge, cursor, does;
    int index = 0, pair = 0;
};

std::vector<MapRect> map_rects(const std::string& map)
{
    static const std::regex rect(
        R"re(\{"gauge": "(\w+)", "index": (\d+), [^}]*"cursor": "(\w+)", [^}]*"pair": (-?\d+), "does": "([^"]*)"\})re");
    std::vector<MapRect> rects;
    for (auto it = std::sregex_iterator(map.begin(), map.end(), rect); it != std::sregex_iterator(); ++it)
        rects.push_back({(*it)[1], (*it)[3], (*it)[5], std::stoi((*it)[2]), std::stoi((*it)[4])});
    return rects;
}

// The up/down pairs the wheel and the arrow keys use, found in the mouse map
// by place: the halves of each knob side and each rocker, and nothing else.
TEST_F(LivePanelTest, UpDownPairsAreTheTwoHalvesOfEachKnobAndRocker)
{
    const std::set<std::tuple<std::string, int, int>> expect = {
        {"NavCom1", 2, 3}, {"NavCom1", 4, 5}, {"NavCom1", 6, 7}, {"NavCom1", 9, 10},
        {"NavCom2", 2, 3}, {"NavCom2", 4, 5}, {"NavCom2", 6, 7}, {"NavCom2", 9, 10},
        {"ADF", 4, 5},     {"XPNR", 6, 7},    {"AP", 1, 0},      {"AP", 2, 3},
    };
    std::set<std::tuple<std::string, int, int>> found;
    const std::vector<MapRect> rects = map_rects(live_->map_json());
    ASSERT_FALSE(rects.empty());
    for (const MapRect& rect : rects) {
        if (rect.pair >= 0 && rect.cursor == "up")
            found.insert({rect.gauge, rect.index, rect.pair});
        if (rect.pair >= 0) {
            EXPECT_NE(rect.cursor, "hand") << rect.gauge << " " << rect.index;
        }
    }
    EXPECT_EQ(found, expect);
}

// Every rectangle has its words, once, and the two halves of a pair name
// the same thing, one up and one down.
TEST_F(LivePanelTest, EveryRectangleSaysWhatItDoes)
{
    const std::vector<MapRect> rects = map_rects(live_->map_json());
    EXPECT_EQ(rects.size(), rect_purposes().size()) << "one row a rectangle, none left over";
    for (const MapRect& rect : rects) {
        const char* does = rect_purpose(rect.gauge, rect.index);
        ASSERT_NE(does, nullptr) << rect.gauge << " rectangle " << rect.index << " has no words";
        EXPECT_EQ(rect.does, does);
        if (rect.pair < 0)
            continue;
        const std::string partner = rect_purpose(rect.gauge, rect.pair);
        EXPECT_NE(rect.does, partner);
        EXPECT_EQ(rect.does.substr(0, rect.does.find(':')), partner.substr(0, partner.find(':')))
            << rect.does << " / " << partner;
    }
    std::set<std::pair<std::string, int>> rows;
    for (const RectPurpose& row : rect_purposes())
        EXPECT_TRUE(rows.insert({row.gauge, row.index}).second) << row.gauge << " " << row.index << " twice";
}

TEST_F(LivePanelTest, StbyShowsTheNewActiveFrequencyOnTheNextDraw)
{
    click(navcom1_on);
    click(com1_fraction_up);
    click(com1_stby);
    EXPECT_EQ(live_->text("NavCom1", 2), "122.75");
    EXPECT_EQ(live_->text("NavCom1", 3), "118.50");
    EXPECT_EQ(live_->picture("NavCom1", 7), 1.0);
}

// The VFR light lasts five counts of token 1; with the clock held, cycles do
// not count, and each step counts one.
TEST_F(LivePanelTest, VfrLightGoesOutAtTheFifthCount)
{
    click(xpndr_on);
    live_->set_paused(true);
    const double tick = live_->value(1);
    click(xpndr_vfr);
    EXPECT_EQ(live_->text("XPNR", 3), "1200");
    for (int count = 1; count <= 5; ++count) {
        cycles(20);
        EXPECT_EQ(live_->value(1), tick + count - 1) << "held clock";
        EXPECT_EQ(live_->picture("XPNR", 4), 1.0) << "before count " << count;
        live_->step(1);
    }
    EXPECT_EQ(live_->value(1), tick + 5);
    EXPECT_EQ(live_->picture("XPNR", 4), 0.0);
}

TEST_F(LivePanelTest, AutopilotOnThenHdgLightsTheAnnunciatorAndTheButton)
{
    click(ap_on);
    click(ap_hdg);
    EXPECT_EQ(live_->value(106), 1.0);
    EXPECT_EQ(live_->picture("AP", 5), 1.0);   // HDG annunciator
    EXPECT_EQ(live_->picture("AP", 11), 1.0);  // HDG button
    const std::string state = live_->state_json();
    EXPECT_NE(state.find("\"ap_button_hdg\": 1"), std::string::npos);
    // ON clicks CLICK2.WAV, HDG click2.wav, in that order.
    const auto on = state.find("\"file\": \"CLICK2.WAV\"");
    const auto hdg = state.find("\"file\": \"click2.wav\"");
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(hdg, std::string::npos);
    EXPECT_LT(on, hdg);
}

// Without any control touched: the power is on, the units that follow it are
// lit, and an ON button lights its unit at the first press.
TEST(LivePanelStart, OpensWithTheAvionicsPowerOn)
{
    std::string error;
    auto live = LivePanel::open(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error);
    ASSERT_NE(live, nullptr) << error;
    EXPECT_EQ(live->value(avionics_power_token), 1.0);
    live->cycle();
    EXPECT_EQ(live->picture("OAT", 7), 1.0) << "the temperature display is lit";
    EXPECT_NE(live->state_json().find("\"avionics_power\": true"), std::string::npos);
    ASSERT_TRUE(live->press(navcom1_on.gauge, navcom1_on.x, navcom1_on.y, error)) << error;
    live->release();
    EXPECT_EQ(live->picture("NavCom1", 7), 1.0) << "NAV/COM 1 switches on at once";
}

TEST_F(LivePanelTest, PowerOffSwitchesTheUnitsOffOnTheNextCycle)
{
    click(navcom1_on);
    EXPECT_EQ(live_->picture("NavCom1", 7), 1.0);
    live_->set_avionics_power(false);
    EXPECT_EQ(live_->picture("NavCom1", 7), 0.0);
}

TEST_F(LivePanelTest, ResetReloadsTheModuleAndTheTuning)
{
    click(navcom1_on);
    click(com1_fraction_up);
    std::string error;
    ASSERT_TRUE(live_->reset(error)) << error;
    EXPECT_EQ(live_->picture("NavCom1", 7), 0.0) << "the module's ON flag starts at 0 again";
    EXPECT_EQ(live_->word(com1_standby_token), start_standby);
    EXPECT_EQ(live_->value(773), 1.0) << "the power switch keeps its setting";
    EXPECT_NE(live_->state_json().find("\"loads\": 2"), std::string::npos);
}

TEST_F(LivePanelTest, UnknownGaugeIsRefused)
{
    std::string error;
    EXPECT_FALSE(live_->press("Radar", 1, 1, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(LivePanelTest, FramesAreStackPngsAtTheAskedScale)
{
    for (const int scale : {1, 2, 3}) {
        std::vector<std::uint8_t> png;
        std::string error;
        ASSERT_TRUE(live_->frame_png(scale, png, error)) << error;
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
        const auto width = png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19];
        EXPECT_EQ(width % scale, 0);
        if (scale == 1) {
            EXPECT_NE(live_->map_json().find("\"width\": " + std::to_string(width)), std::string::npos);
        }
    }
}

// Many askers at one scale within one cycle cost one render; a new cycle one
// more; and a frame shows the cycle it was asked in.
TEST_F(LivePanelTest, FramesAskedTogetherAreOneRenderSharedByEveryAsker)
{
    constexpr int askers = 12;
    std::vector<std::uint8_t> first;
    std::string error;
    ASSERT_TRUE(live_->frame_png(2, first, error)) << error;
    const std::uint64_t drawn = live_->frames_drawn();
    std::vector<std::vector<std::uint8_t>> frames(askers);
    std::vector<std::thread> threads;
    for (auto& frame : frames)
        threads.emplace_back([this, &frame] {
            std::string why;
            EXPECT_TRUE(live_->frame_png(2, frame, why)) << why;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(live_->frames_drawn(), drawn) << "the cycle's frame was drawn already";
    for (const auto& frame : frames)
        EXPECT_EQ(frame, first);

    click(navcom1_on);  // draws a cycle: the next frame is a new render
    std::vector<std::uint8_t> lit;
    ASSERT_TRUE(live_->frame_png(2, lit, error)) << error;
    EXPECT_EQ(live_->frames_drawn(), drawn + 1);
    EXPECT_NE(lit, first) << "the press shows in the new frame";
}

// A page's token is told only in its hello, names only that page, and names
// nothing once the page closes; a page number or a guess names nothing.
TEST_F(LivePanelTest, APagesTokenNamesItUntilItCloses)
{
    const auto token_of = [this](PageId page) {
        PageView view;
        view.page = page;
        view.scale = 1;
        std::string message;
        cycles(1);
        EXPECT_EQ(live_->take_push(view, message), Push::message);
        std::smatch found;
        const bool has = std::regex_search(message, found, std::regex("\"token\": \"([0-9a-f]{32})\""));
        EXPECT_TRUE(has) << message.substr(0, 200);
        EXPECT_EQ(live_->take_push(view, message), Push::nothing) << "nothing new within the cycle";
        return has ? found[1].str() : std::string();
    };
    const PageId first = live_->open_page(1), second = live_->open_page(2);
    const std::string first_token = token_of(first), second_token = token_of(second);
    EXPECT_NE(first_token, second_token);
    EXPECT_EQ(live_->page_of_token(first_token), first);
    EXPECT_EQ(live_->page_of_token(second_token), second);
    for (const std::string& guess : {std::string(), std::to_string(first), std::string(32, '0'), first_token + "0"})
        EXPECT_EQ(live_->page_of_token(guess), std::nullopt) << guess;
    live_->close_page(first);
    EXPECT_EQ(live_->page_of_token(first_token), std::nullopt) << "a closed page's token";
    EXPECT_EQ(live_->page_of_token(second_token), second);
    live_->close_page(second);
}

// ---------------------------------------------------------------------------
// Click sounds

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct WavCase {
    const char* file;
    double duration_ms;
};

const WavCase wav_cases[] = {
    {"click2.wav", 40},
    {"CLICK2.WAV", 40},
    {"click3.wav", 70},
    {"click4.wav", 25},
};

void PrintTo(const WavCase& c, std::ostream* out)
{
    *out << c.file;
}

class ClickWav : public ::testing::TestWithParam<WavCase> {};

TEST_P(ClickWav, IsAShortMono16BitPcmThatDiesAway)
{
    const WavCase& c = GetParam();
    const std::vector<std::uint8_t> wav = click_wav(c.file);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 24), static_cast<std::uint32_t>(click_sample_rate_hz));
    EXPECT_EQ(wav[22], 1);   // mono
    EXPECT_EQ(wav[34], 16);  // bits
    const std::uint32_t samples = le32(wav, 40) / 2;
    EXPECT_EQ(samples, static_cast<std::uint32_t>(c.duration_ms * click_sample_rate_hz / 1000));
    // Loud at the start, near silence at the end, never clipped.
    auto level = [&](std::uint32_t i) {
        return std::abs(static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8));
    };
    int early = 0, late = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        EXPECT_LT(level(i), 32767);
        (i < samples / 8 ? early : late) = std::max(i < samples / 8 ? early : late, level(i));
    }
    EXPECT_GT(early, 8000);
    EXPECT_LT(late, early);
}

INSTANTIATE_TEST_SUITE_P(serve, ClickWav, ::testing::ValuesIn(wav_cases),
                         [](const auto& info) { return case_name(info.param.file); });

TEST(serve_sounds, OneFileTwoSpellingsOtherClicksDiffer)
{
    EXPECT_EQ(click_wav("click2.wav"), click_wav("CLICK2.WAV"));
    EXPECT_NE(click_wav("click2.wav"), click_wav("click3.wav"));
    EXPECT_NE(click_wav("click2.wav"), click_wav("click4.wav"));
}

struct BadSound {
    const char* name;
    const char* why;
};

const BadSound bad_sounds[] = {
    {"click5.wav", "no such click"},
    {"Click2.wav", "neither of the module's two spellings"},
    {"../click2.wav", "a path, not a name"},
    {"", "empty"},
};

TEST(serve_sounds, RefusesNamesThatAreNoneOfTheFour)
{
    for (const BadSound& bad : bad_sounds)
        EXPECT_TRUE(click_wav(bad.name).empty()) << bad.name << ": " << bad.why;
}

TEST(serve_sounds, FileNamesOfTheModulesSounds)
{
    const struct {
        const char* sound;
        const char* file;
    } rows[] = {
        {"sound\\click2.wav", "click2.wav"}, {"sound\\CLICK2.WAV", "CLICK2.WAV"}, {"sound\\click3.wav", "click3.wav"},
        {"sound\\click4.wav", "click4.wav"}, {"sound\\click9.wav", ""},           {"click2.wav", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(click_file_name(row.sound), row.file) << row.sound;
}

}  // namespace
}  // namespace vindrel::host
