// What the server's live panel does between requests, driven cycle by cycle
// against the built Vindrel.so: held repeats and their limits, the clock held
// and stepped, the clicks heard, reset; and the click sounds it serves.
#include <gtest/gtest.h>

#include <cstring>

#include "host/serve/click_sounds.h"
#include "host/serve/live_panel.h"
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

    std::unique_ptr<LivePanel> live_;
};

// COM channels are 25 kHz: .72 .75 .77 .80 .82 ... (the hundredths cut after two decimals).
struct HoldCase {
    const char* name;
    Spot spot;
    int cycles_held;
    std::uint32_t expect_standby;
    std::uint32_t expect_active;
};

const HoldCase hold_cases[] = {
    // The press steps once; repeats start after the delay, one a cycle.
    {"tap_steps_once", com1_fraction_up, 0, 0x2275, 0x1850},
    {"held_through_the_delay_steps_once", com1_fraction_up, repeat_delay_cycles, 0x2275, 0x1850},
    {"held_3_past_the_delay_steps_4_times", com1_fraction_up, repeat_delay_cycles + 3, 0x2282, 0x1850},
    // STBY does not repeat: one swap however long it is held.
    {"stby_held_swaps_once", com1_stby, 30, 0x1850, 0x2272},
    {"between_rectangles_nothing", nowhere, 30, start_standby, 0x1850},
};

void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.name << " (held " << c.cycles_held << " cycles)";
}

class Holding : public LivePanelTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(Holding, RepeatsOnlyRepeatingRectanglesAfterTheDelay)
{
    const HoldCase& c = GetParam();
    ASSERT_EQ(live_->word(com1_standby_token), start_standby);
    press(c.spot);
    cycles(c.cycles_held);
    live_->release();
    cycles(10);  // released: no more repeats
    EXPECT_EQ(live_->word(com1_standby_token), c.expect_standby) << std::hex << live_->word(com1_standby_token);
    EXPECT_EQ(live_->word(com1_active_token), c.expect_active);
}

INSTANTIATE_TEST_SUITE_P(serve, Holding, ::testing::ValuesIn(hold_cases), RowName());

TEST_F(LivePanelTest, HoldLetsGoByItselfAfterItsLimit)
{
    press(com1_fraction_up);
    cycles(max_hold_cycles + 50);
    // 40 channels wrap within the MHz, so count the steps through the channel index.
    const int steps = 1 + (max_hold_cycles - repeat_delay_cycles);
    const int start_channel = 29;  // .72 is channel 29 (29 * 25 kHz = 725 kHz)
    const int channel = (start_channel + steps) % 40;
    const std::uint32_t hundredths = static_cast<std::uint32_t>(channel * 25 / 10);
    EXPECT_EQ(live_->word(com1_standby_token), 0x2200u | (hundredths / 10) << 4 | hundredths % 10);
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
