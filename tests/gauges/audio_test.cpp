// Audio panel: the element chain and mouse map as the panel lays them out, the
// button lights through their callback, and what each click sends.
#include <cmath>
#include <limits>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

class AudioTest : public ModuleTest {
protected:
    // Past the first draw, so its latch no longer touches audio_on.
    AudioTest()
    {
        draw("Audio");
        trace();
    }

    const IconElement& button(int number)
    {
        return *reinterpret_cast<const IconElement*>(gauge("Audio").elements.at(number - 1).record);
    }

    // Powers the panel through the gauge callback, as the host does.
    void power(double value)
    {
        set(power_token, value);
        update("Audio");
    }
};

// The eight buttons along the strip, in chain order (elements 2 to 9).
struct ButtonRow {
    const char* name;
    int element;
    std::uint32_t bitmap;  // picture 0
    std::int32_t x, y;
    std::uint32_t token;
    MouseBox box;
    std::uint32_t event;
};

constexpr ButtonRow buttons[] = {
    {"COM1", 2, 0x110, 0, 13, 874, {7, 15, 23, 12}, 0x1039F},
    {"COM2", 3, 0x105, 35, 13, 875, {37, 14, 23, 13}, 0x103A0},
    {"COM1/2", 4, 0x115, 66, 13, 876, {68, 13, 24, 15}, 0x103A1},
    {"NAV1", 5, 0x120, 95, 13, 877, {99, 14, 21, 13}, 0x10132},
    {"NAV2", 6, 0x125, 127, 13, 878, {128, 14, 23, 12}, 0x10133},
    {"MKR", 7, 0x130, 157, 13, 881, {160, 14, 22, 14}, 0x103AD},
    {"DME", 8, 0x135, 188, 13, 879, {189, 13, 23, 15}, 0x10134},
    {"ADF", 9, 0x140, 218, 13, 880, {219, 13, 23, 15}, 0x10136},
};

TEST_F(AudioTest, ChainIsTheFaceThenTheEightButtons)
{
    host::GaugeInstance& audio = gauge("Audio");
    ASSERT_EQ(audio.elements.size(), 1 + std::size(buttons));
    const auto* face = reinterpret_cast<const StaticImageElement*>(audio.elements[0].record);
    EXPECT_EQ(face->header.kind, ElementKind::static_image);
    EXPECT_EQ(face->bitmap_id, 0x100u);
    EXPECT_EQ(face->header.x, 0);
    EXPECT_EQ(face->header.y, 0);
    for (const ButtonRow& row : buttons) {
        SCOPED_TRACE(row.name);
        const IconElement& icon = button(row.element);
        EXPECT_EQ(icon.header.kind, ElementKind::icon);
        EXPECT_EQ(icon.bitmap_id, row.bitmap);
        EXPECT_EQ(icon.header.x, row.x);
        EXPECT_EQ(icon.header.y, row.y);
        EXPECT_EQ(icon.source.token, row.token);
        // One light callback serves all eight.
        EXPECT_EQ(icon.callback, button(2).callback);
    }
}

TEST_F(AudioTest, EachButtonSendsItsEventThenClicksWhateverThePower)
{
    host::GaugeInstance& audio = gauge("Audio");
    ASSERT_EQ(audio.rects.size(), std::size(buttons));
    for (double power_value : {1.0, 0.0}) {
        power(power_value);
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            const ButtonRow& row = buttons[i];
            SCOPED_TRACE(std::string(row.name) + " at power " + std::to_string(power_value));
            const MouseRect& rect = *audio.rects[i];
            EXPECT_EQ(rect.box.x, row.box.x);
            EXPECT_EQ(rect.box.y, row.box.y);
            EXPECT_EQ(rect.box.w, row.box.w);
            EXPECT_EQ(rect.box.h, row.box.h);
            EXPECT_EQ(rect.cursor, cursor_hand);
            EXPECT_EQ(rect.mouse_flags, mouse_left_single);
            const std::int32_t audio_on_before = audio_on;
            click("Audio", row.box.x + row.box.w / 2, row.box.y + row.box.h / 2);
            EXPECT_EQ(trace(), (std::vector<std::string>{
                                   R"({"event": ")" + host::hex(row.event) + R"(", "value": 0})",
                                   R"({"sound": "sound\\click2.wav", "flags": "0x20001"})",
                               }));
            EXPECT_EQ(audio_on, audio_on_before) << "a click changes no flag";
        }
    }
}

// Each row sets one button's token and the powered flag, and expects the
// light of every button in turn.
struct LightRow {
    const char* name;
    std::int32_t powered;  // audio_on
    double token_value;
    double expected;
};

const LightRow lights[] = {
    {"selected, powered", 1, 1.0, 1.0},
    {"not selected, powered", 1, 0.0, 0.0},
    {"selected, unpowered", 0, 1.0, 0.0},
    // Values the simulator should not send pass through unchanged while powered.
    {"2 passes through", 1, 2.0, 2.0},
    {"0.5 passes through", 1, 0.5, 0.5},
    {"-1 passes through", 1, -1.0, -1.0},
    {"2 is dark unpowered", 0, 2.0, 0.0},
    // The test is "not 0", not "equal to 1".
    {"any powered flag but 0 lights", 2, 1.0, 1.0},
};

TEST_F(AudioTest, ButtonLightIsTheTokenWhilePoweredElseDark)
{
    for (const LightRow& row : lights) {
        for (const ButtonRow& b : buttons) {
            SCOPED_TRACE(std::string(row.name) + ", " + b.name);
            for (const ButtonRow& other : buttons)
                set(other.token, other.token == b.token ? row.token_value : 0.0);
            audio_on = row.powered;
            EXPECT_EQ(picture("Audio", b.element), row.expected);
            for (const ButtonRow& other : buttons) {
                if (other.token != b.token) {
                    EXPECT_EQ(gauge("Audio").elements.at(other.element - 1).picture, 0.0) << other.name;
                }
            }
        }
    }
}

TEST_F(AudioTest, NanTokenPassesThroughOnlyWhilePowered)
{
    set(874, nan_value);
    audio_on = 1;
    EXPECT_TRUE(std::isnan(picture("Audio", 2)));
    audio_on = 0;
    EXPECT_EQ(picture("Audio", 2), 0.0);
}

// The lights follow power both ways through the pre-update: only exactly 1.0 lights.
struct PowerLightRow {
    const char* name;
    double power;
    double expected;
};

const PowerLightRow power_lights[] = {
    {"power 1.0", 1.0, 1.0},
    {"power 0.0", 0.0, 0.0},
    {"power 0.5", 0.5, 0.0},
    {"power 2.0", 2.0, 0.0},
};

TEST_F(AudioTest, LightsFollowPowerAtEveryUpdate)
{
    for (const ButtonRow& b : buttons)
        set(b.token, 1.0);
    for (const PowerLightRow& row : power_lights) {
        SCOPED_TRACE(row.name);
        power(row.power);
        for (const ButtonRow& b : buttons)
            EXPECT_EQ(picture("Audio", b.element), row.expected) << b.name;
    }
}

}  // namespace
}  // namespace vindrel::test
