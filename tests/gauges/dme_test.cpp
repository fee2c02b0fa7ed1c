// DME: the element chain and mouse map, the three readouts, the receiver and
// mode lights, and what each button does.
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

// A test writes one of these tokens and reads the element at once, because the host refreshes an
// element's own record at each draw. The speed and time tokens go through speed_or_time() instead,
// since that readout also needs an update.
constexpr std::uint32_t ground_speed_token = 832;
constexpr std::uint32_t distance_token = 372;
// The receiver number is taken as a 32-bit integer, so the light tests store it with set_word(). A
// plain set() stores a floating-point value, whose first four bytes are a different number.
constexpr std::uint32_t receiver_token = 355;

// Elements along the chain, counted from 1.
constexpr int ground_speed_element = 3;
constexpr int distance_element = 4;
constexpr int speed_or_time_element = 5;
constexpr int knt_min_legend_element = 6;
constexpr int dme_button_element = 7;
constexpr int receiver_legend_element = 8;
constexpr int label_1_element = 9;
constexpr int label_2_element = 10;
constexpr int label_knt_element = 11;
constexpr int label_min_element = 12;
constexpr int on_button_element = 13;
constexpr int spd_button_element = 14;
constexpr int cover_element = 15;

// The tests drive the gauge through two module globals, dme_on and dme_time_mode, written directly
// before a check rather than by clicking. This works because the draw in the constructor has used
// up the latch that would set both back to 0.
class DmeTest : public ModuleTest {
protected:
    // Past the first draw, which would reset both flags.
    DmeTest()
    {
        draw("DME");
        // Reading the trace also empties it, so a later comparison does not see what the first
        // draw recorded.
        trace();
    }

    // Numbers count from 1 and the vector from 0, so element 3 is elements.at(2). A number outside
    // the chain makes at() throw instead of reading past the end.
    const ElementHeader& element(int number) { return *gauge("DME").elements.at(number - 1).record; }

    // The speed-or-time readout shows the global records, which only the
    // gauge callback refreshes.
    std::string speed_or_time(double speed, double time, std::int32_t time_mode)
    {
        set(dme_speed_token, speed);
        set(dme_time_token, time);
        // The update has to stand between the two set() calls and text(): it copies the tokens
        // into the global records. Without it the readout would show the values of the previous
        // call.
        update("DME");
        dme_time_mode = time_mode;
        return text("DME", speed_or_time_element);
    }
};

// ---------------------------------------------------------------------------
// Records

struct ElementRow {
    const char* name;
    ElementKind kind;
    std::uint32_t bitmap;  // picture 0; 0 for a string
    std::int32_t x, y;
    // Compared for icons and strings. For a static image the 0 is just a filler that the chain
    // test does not look at, while for an icon it means the record has no token.
    std::uint32_t token;
};

// The position of a row is its element number less one, so "distance" at index 3 has to agree with
// distance_element = 4. Moving a row means moving the constants above with it.
constexpr ElementRow chain[] = {
    {"background", ElementKind::static_image, 0x270, 0, 0, 0},
    {"GS legend", ElementKind::static_image, 0x265, 35, 17, 0},
    {"ground speed", ElementKind::string, 0, 31, 27, 832},
    {"distance", ElementKind::string, 0, 88, 27, 372},
    {"speed or time", ElementKind::string, 0, 167, 27, 373},
    {"KNT/MIN legend", ElementKind::icon, 0x315, 168, 17, 0},
    {"DME button", ElementKind::icon, 0x290, 70, 53, 355},
    {"DME1/DME2 legend", ElementKind::icon, 0x300, 93, 17, 355},
    {"label 1", ElementKind::icon, 0x275, 64, 57, 355},
    {"label 2", ElementKind::icon, 0x320, 104, 57, 355},
    {"label KNT", ElementKind::icon, 0x295, 132, 57, 0},
    {"label MIN", ElementKind::icon, 0x310, 177, 57, 0},
    {"ON button", ElementKind::icon, 0x280, 215, 54, 0},
    {"SPD button", ElementKind::icon, 0x305, 152, 54, 0},
    {"display cover", ElementKind::icon, 0x285, 15, 13, 0},
};

TEST_F(DmeTest, ChainHasTheFifteenElementsInOrder)
{
    // Stops the test on a wrong count, because the loop indexes the chain by the table's size.
    ASSERT_EQ(gauge("DME").elements.size(), std::size(chain));
    for (std::size_t i = 0; i < std::size(chain); ++i) {
        const ElementRow& row = chain[i];
        SCOPED_TRACE(row.name);
        const ElementHeader& e = element(static_cast<int>(i + 1));
        // Has to be fatal: the kind decides which record type the header is cast to below, and a
        // cast chosen from the wrong kind would read unrelated memory.
        ASSERT_EQ(e.kind, row.kind);
        EXPECT_EQ(e.x, row.x);
        EXPECT_EQ(e.y, row.y);
        if (row.kind == ElementKind::static_image) {
            EXPECT_EQ(reinterpret_cast<const StaticImageElement&>(e).bitmap_id, row.bitmap);
        } else if (row.kind == ElementKind::icon) {
            const auto& icon = reinterpret_cast<const IconElement&>(e);
            EXPECT_EQ(icon.bitmap_id, row.bitmap);
            EXPECT_EQ(icon.source.token, row.token);
        } else {
            const auto& string = reinterpret_cast<const StringElement&>(e);
            // Just the first source is compared here. The frame tests check that the other two
            // carry token 0.
            EXPECT_EQ(string.sources[0].token, row.token);
            EXPECT_EQ(string.foreground, 0x0080FFu);
        }
    }
}

TEST_F(DmeTest, ReadoutBoxesAllEndAtTheSameRightEdge)
{
    const struct {
        int element;
        std::int32_t w, h;
    } boxes[] = {{ground_speed_element, 221, 27}, {distance_element, 164, 27}, {speed_or_time_element, 85, 27}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.element);
        const auto& string = reinterpret_cast<const StringElement&>(element(box.element));
        EXPECT_EQ(string.width, box.w);
        EXPECT_EQ(string.height, box.h);
        // The text boxes differ in x and width but share one right edge: 31 + 221, 88 + 164 and
        // 167 + 85 all give 252. A change to one x therefore needs the opposite change to its
        // width.
        EXPECT_EQ(string.header.x + string.width, 252);
    }
}

// ---------------------------------------------------------------------------
// Buttons

struct ButtonRow {
    const char* name;
    MouseBox box;
    // Both flags are set before the click and both are compared after it, so a button that touches
    // the other flag fails its row.
    std::int32_t dme_on_before, time_mode_before;
    std::vector<std::string> trace;
    std::int32_t dme_on_after, time_mode_after;
};

// Keep this above button_rows. Namespace-scope objects in one source file are initialized in order
// of definition, and the rows copy this string.
const std::string receiver_switch = R"({"event": "0x102EE", "value": 0})";

// The buttons work whether the unit is on or off, and ON and SPD each flip their own flag alone.
// "ON switches off" starts at 1, 1 and ends at 0, 1, so the chosen mode survives switching off.
const ButtonRow button_rows[] = {
    {"DME button while off", {76, 51, 22, 18}, 0, 0, {receiver_switch, click2_upper}, 0, 0},
    {"DME button while on", {76, 51, 22, 18}, 1, 1, {receiver_switch, click2_upper}, 1, 1},
    {"ON switches on", {218, 51, 23, 19}, 0, 0, {click2_upper}, 1, 0},
    {"ON switches off", {218, 51, 23, 19}, 1, 1, {click2_upper}, 0, 1},
    {"SPD while off", {154, 52, 20, 16}, 0, 0, {click2}, 0, 1},
    {"SPD back to speed while on", {154, 52, 20, 16}, 1, 1, {click2}, 1, 0},
};

TEST_F(DmeTest, ButtonsSendOrToggleThenClick)
{
    host::GaugeInstance& dme = gauge("DME");
    ASSERT_EQ(dme.rects.size(), 3u);
    for (const ButtonRow& row : button_rows) {
        SCOPED_TRACE(row.name);
        // The hit test uses the middle of the box, for the first row 76 + 11 = 87 and 51 + 9 = 60.
        // The click further down uses the top left corner, which shows that the corner belongs to
        // the box too.
        const MouseRect* rect = host::Panel::hit_test(dme, row.box.x + row.box.w / 2, row.box.y + row.box.h / 2);
        // Fatal because the pointer is dereferenced in the checks that follow.
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->box.x, row.box.x);
        EXPECT_EQ(rect->box.y, row.box.y);
        EXPECT_EQ(rect->box.w, row.box.w);
        EXPECT_EQ(rect->box.h, row.box.h);
        EXPECT_EQ(rect->cursor, cursor_hand);
        EXPECT_EQ(rect->mouse_flags, mouse_left_single);
        dme_on = row.dme_on_before;
        dme_time_mode = row.time_mode_before;
        click("DME", row.box.x, row.box.y);
        // Compares the complete list, so an extra event, a missing sound or a swapped order fails.
        // It also empties the trace for the next row.
        EXPECT_EQ(trace(), row.trace);
        EXPECT_EQ(dme_on, row.dme_on_after);
        EXPECT_EQ(dme_time_mode, row.time_mode_after);
    }
}

// ---------------------------------------------------------------------------
// Readouts

struct ReadoutRow {
    const char* name;
    double value;
    const char* expected;
};

// The value is multiplied by 1.9438, held to 0 to 999 and printed as three digits. 100 gives
// 194.38 and prints 194; 600 gives 1166.28 and is held. 513.9 gives about 998.92, so its 999 comes
// from rounding and not from the bound.
const ReadoutRow ground_speeds[] = {
    // The gauge's own worked examples, in metres per second.
    {"100 m/s", 100, "194"},
    {"600 m/s held", 600, "999"},
    {"-5 m/s held", -5, "000"},
    // 100.57618713378906 m/s (a float) x 1.9438 is 195.4999925... in double;
    // rounded to a float first it is 195.5, which prints 196 under either tie rule.
    {"product rounded to a float before printing", 100.57618713378906, "196"},
    {"513.9 m/s is 998.9 knots", 513.9, "999"},
};

// 3e38 still fits a float, but times 1.9438 it is about 5.8e38, beyond the float limit of about
// 3.4e38, so it becomes infinity and is then held. A comparison with nan is false, so neither
// bound replaces it.
const ReadoutRow bad_ground_speeds[] = {
    {"inf held", infinity, "999"},
    {"-inf held", -infinity, "000"},
    {"float overflow of the product held", 3e38, "999"},
    {"1e300 held", 1e300, "999"},
    {"nan passes the bounds", nan_value, "nan"},
};

// The text is zero-padded to five characters with one decimal. 999.04 and 998.96 both print 999.0,
// the first held by the bound and the second rounded up by the printing.
const ReadoutRow distances[] = {
    {"12.34", 12.34, "012.3"},
    {"1234.5 held", 1234.5, "999.0"},
    {"-1 held", -1, "000.0"},
    {"999.04 held", 999.04, "999.0"},
    {"998.96 rounds up", 998.96, "999.0"},
    // Held to 0 by the lower bound, so no sign shows.
    {"-0.04 held", -0.04, "000.0"},
};

// Zero padding does not apply to nan, so the five-character width is filled with two spaces.
const ReadoutRow bad_distances[] = {
    {"inf held", infinity, "999.0"},
    {"-inf held", -infinity, "000.0"},
    {"nan passes the bounds", nan_value, "  nan"},
};

TEST_F(DmeTest, GroundSpeedIsKnotsHeldTo999)
{
    // Tables lets arrays of different lengths run through one loop, so ordinary and extreme values
    // meet the same check.
    for (std::span<const ReadoutRow> table : Tables<ReadoutRow>{ground_speeds, bad_ground_speeds}) {
        for (const ReadoutRow& row : table) {
            SCOPED_TRACE(row.name);
            set(ground_speed_token, row.value);
            // No update is needed before this, unlike the speed-or-time readout: drawing refreshes
            // the record that this element reads.
            EXPECT_EQ(text("DME", ground_speed_element), row.expected);
        }
    }
}

TEST_F(DmeTest, DistanceHasOneDecimalHeldTo999)
{
    for (std::span<const ReadoutRow> table : Tables<ReadoutRow>{distances, bad_distances}) {
        for (const ReadoutRow& row : table) {
            SCOPED_TRACE(row.name);
            set(distance_token, row.value);
            EXPECT_EQ(text("DME", distance_element), row.expected);
        }
    }
}

struct SpeedOrTimeRow {
    const char* name;
    // Both values are given in each row and would print different texts, so picking the wrong one
    // shows up.
    double speed, time;
    std::int32_t time_mode;
    const char* expected;
};

// The two values share the bounds 0 to 999 and the rounding to three digits: 7.6 prints 008, -3
// prints 000 and 1500 prints 999.
const SpeedOrTimeRow speeds_or_times[] = {
    {"speed 250", 250, 7.6, 0, "250"},
    {"time 7.6", 250, 7.6, 1, "008"},
    {"speed held", 1500, 7.6, 0, "999"},
    {"time held", 250, -3, 1, "000"},
    // Only exactly 1 selects the time.
    {"mode 2 shows speed", 250, 7.6, 2, "250"},
    {"speed nan", nan_value, 7.6, 0, "nan"},
    {"time inf", 250, infinity, 1, "999"},
};

TEST_F(DmeTest, SpeedOrTimeFollowsTheMode)
{
    for (const SpeedOrTimeRow& row : speeds_or_times) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(speed_or_time(row.speed, row.time, row.time_mode), row.expected);
    }
}

TEST_F(DmeTest, SpeedOrTimeShowsTheGlobalRecordsNotItsOwnToken)
{
    EXPECT_EQ(speed_or_time(250, 7.6, 0), "250");
    // The host refreshes the element's own record of 373 at every draw; the
    // readout still shows the value the last pre-update read.
    set(dme_speed_token, 111);
    EXPECT_EQ(text("DME", speed_or_time_element), "250");
    // The mode is still 0 from the speed_or_time() call above, so once the update has copied 111
    // into the global record the speed readout shows it.
    update("DME");
    EXPECT_EQ(text("DME", speed_or_time_element), "111");
}

// Without bounds a huge value would fill the buffer; with them no text is
// longer than five characters ("999.0", "  nan").
TEST_F(DmeTest, EveryReadoutTextFitsTheHostsBuffer)
{
    constexpr std::size_t longest_text = 5;
    // Strictly less, which leaves room for the terminating null after the longest text.
    static_assert(longest_text < string_text_capacity);
    // 3.4e38 lies just inside the float range and 1e300 far outside it, so overflow is tried both
    // in the multiplication by 1.9438 and in the conversion to float.
    const double extremes[] = {infinity, -infinity, nan_value, 1e300, -1e300, 3.4e38, -3.4e38, 1e10, -1e10, 0.0, -0.0};
    for (double value : extremes) {
        SCOPED_TRACE(value);
        set(ground_speed_token, value);
        set(distance_token, value);
        EXPECT_LE(text("DME", ground_speed_element).size(), 3u);
        EXPECT_LE(text("DME", distance_element).size(), longest_text);
        EXPECT_LE(speed_or_time(value, value, 0).size(), 3u);
        EXPECT_LE(speed_or_time(value, value, 1).size(), 3u);
    }
}

// ---------------------------------------------------------------------------
// Lights

// Receiver word n in token 355: button and legend show n - 1, labels light for
// 1 and 2 while on.
struct ReceiverRow {
    const char* name;
    // The bits are taken as a signed number: 0xFFFFFFFF is -1, which gives picture -2.
    std::uint32_t word;
    std::int32_t on;  // dme_on
    double picture;   // button and legend
    double label_1, label_2;
};

// The button and the legend follow the receiver even while the unit is off, so receiver 2 shows
// picture 1 in both states. The labels also need dme_on to be exactly 1.
const ReceiverRow receivers[] = {
    {"receiver 1, on", 1, 1, 0, 1, 0},
    {"receiver 2, on", 2, 1, 1, 0, 1},
    {"receiver 1, off", 1, 0, 0, 0, 0},
    {"receiver 2, off", 2, 0, 1, 0, 0},
};

// Words other than 1 and 2: n - 1 passes through, both labels stay dark.
const ReceiverRow bad_receivers[] = {
    {"0", 0, 1, -1, 0, 0},
    {"-1", 0xFFFFFFFF, 1, -2, 0, 0},
    {"3", 3, 1, 2, 0, 0},
    // In 32 bits INT32_MIN - 1 would overflow; the picture is its exact predecessor.
    {"INT32_MIN", 0x80000000, 1, -2147483649.0, 0, 0},
    {"INT32_MAX", 0x7FFFFFFF, 1, 2147483646.0, 0, 0},
    {"1 with dme_on 2 is not on", 1, 2, 0, 0, 0},
};

TEST_F(DmeTest, ReceiverPicturesAndLabels)
{
    for (std::span<const ReceiverRow> table : Tables<ReceiverRow>{receivers, bad_receivers}) {
        for (const ReceiverRow& row : table) {
            SCOPED_TRACE(row.name);
            set_word(receiver_token, row.word);
            dme_on = row.on;
            EXPECT_EQ(picture("DME", dme_button_element), row.picture);
            EXPECT_EQ(picture("DME", receiver_legend_element), row.picture);
            EXPECT_EQ(picture("DME", label_1_element), row.label_1);
            EXPECT_EQ(picture("DME", label_2_element), row.label_2);
        }
    }
}

TEST_F(DmeTest, ReceiverIsReadAsAWordNeverAsAFloat)
{
    // The float 1.0 has zeros in its first four bytes: receiver 0, not 1.
    set(receiver_token, 1.0);
    // With the unit on, a dark label 1 can be blamed on the receiver number alone: the word is 0,
    // so the picture is 0 - 1 = -1.
    dme_on = 1;
    EXPECT_EQ(picture("DME", dme_button_element), -1.0);
    EXPECT_EQ(picture("DME", label_1_element), 0.0);
}

// Flag icons: the KNT/MIN labels need the unit on, the rest show a flag as it stands.
struct FlagRow {
    const char* name;
    std::int32_t on, time_mode;
    // Icons that show the same flag share a column: legend_and_spd is dme_time_mode, on_and_cover
    // is dme_on.
    double knt, min, legend_and_spd, on_and_cover;
};

// KNT needs dme_on 1 with mode 0, MIN needs dme_on 1 with mode 1. Mode 2 therefore leaves both
// dark while the legend and the SPD button show 2.
const FlagRow flag_rows[] = {
    {"off, speed", 0, 0, 0, 0, 0, 0},
    {"off, time", 0, 1, 0, 0, 1, 0},
    {"on, speed", 1, 0, 1, 0, 0, 1},
    {"on, time", 1, 1, 0, 1, 1, 1},
    // Flags other than 0 and 1 light no label and pass through the rest.
    {"on, mode 2", 1, 2, 0, 0, 2, 1},
    {"on 2, speed", 2, 0, 0, 0, 0, 2},
};

TEST_F(DmeTest, FlagIcons)
{
    for (const FlagRow& row : flag_rows) {
        SCOPED_TRACE(row.name);
        // The flags are set with no update before the pictures are read, because a pre-update at
        // power 0.0 would clear dme_on.
        dme_on = row.on;
        dme_time_mode = row.time_mode;
        EXPECT_EQ(picture("DME", label_knt_element), row.knt);
        EXPECT_EQ(picture("DME", label_min_element), row.min);
        EXPECT_EQ(picture("DME", knt_min_legend_element), row.legend_and_spd);
        EXPECT_EQ(picture("DME", spd_button_element), row.legend_and_spd);
        EXPECT_EQ(picture("DME", on_button_element), row.on_and_cover);
        EXPECT_EQ(picture("DME", cover_element), row.on_and_cover);
    }
}

}  // namespace
}  // namespace vindrel::test
