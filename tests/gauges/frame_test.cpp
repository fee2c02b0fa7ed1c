// The module frame: linkage, record invariants, the power rule, first-draw
// latches, the VFR timeout and the shared handler shapes.
#include <cmath>
#include <cstring>
#include <limits>

#include "common/clicks.h"
#include "common/float_arithmetic.h"
#include "module_fixture.h"
#include "tests/support/case_name.h"

namespace vindrel::test {
namespace {

// ---------------------------------------------------------------------------
// Linkage and records

struct GaugeRow {
    const char* name;
    // Counts the child records alone, without the parent in front and the two end records behind.
    std::size_t children;  // mouse rectangles
};

// Linkage order, with each gauge's number of mouse rectangles.
constexpr GaugeRow linkage_gauges[] = {
    {"Audio", 8}, {"AP", 11}, {"ADF", 6}, {"DME", 3}, {"NavCom1", 11}, {"NavCom2", 11}, {"OAT", 1}, {"XPNR", 8},
};

// The gauge list has no count of its own; a null pointer ends it. The walk checks each name
// against the table, and the count afterwards catches a list that ends too early.
TEST(Linkage, ListsTheEightGaugesInOrderAndEndsAtTheFirstNull)
{
    EXPECT_EQ(Linkage.module_id, 0x13u);
    EXPECT_EQ(Linkage.module_version, 0x800u);
    EXPECT_EQ(Linkage.reserved_a, 0u);
    EXPECT_EQ(Linkage.reserved_b, 0u);
    EXPECT_EQ(ImportTable.panel_services_id, 0x0Fu);
    EXPECT_EQ(ImportTable.end_id, 0u);
    EXPECT_EQ(ImportTable.end_pointer, nullptr);
    std::size_t count = 0;
    while (Linkage.gauges[count] != nullptr) {
        // Has to be fatal: a list longer than the table, or one without its null, would otherwise
        // index past linkage_gauges.
        ASSERT_LT(count, std::size(linkage_gauges));
        EXPECT_STREQ(Linkage.gauges[count]->name, linkage_gauges[count].name);
        ++count;
    }
    EXPECT_EQ(count, std::size(linkage_gauges));
}

TEST(Linkage, ModuleEntriesChangeNothing)
{
    // The flags start at 1 so that an entry that cleared them would be noticed. The stamp is
    // compared without being set here, so it has to be 0 when the test begins.
    ap_on = 1;
    oat_fahrenheit = 1;
    // Several rounds show that loading and unloading again has no effect either.
    for (int i = 0; i < 3; ++i) {
        Linkage.module_init();
        Linkage.module_deinit();
    }
    EXPECT_EQ(ap_on, 1);
    EXPECT_EQ(oat_fahrenheit, 1);
    EXPECT_EQ(xpndr_vfr_stamp, 0);
}

TEST(GaugeHeaders, CarryVersionWidthAndZeroedFields)
{
    for (const GaugeHeader* const* header = Linkage.gauges; *header != nullptr; ++header) {
        SCOPED_TRACE((*header)->name);
        const GaugeHeader& h = **header;
        // Decimal 800, a different number from the linkage's module_version, which is hexadecimal
        // 0x800, or 2048.
        EXPECT_EQ(h.version, 800u);
        EXPECT_EQ(h.width_mm, 100u);
        // The root is a pointer to a pointer, and the next check dereferences it, so a null here
        // has to stop the test.
        ASSERT_NE(h.root_element, nullptr);
        EXPECT_NE(*h.root_element, nullptr);
        EXPECT_NE(h.gauge_callback, nullptr);
        for (auto word : h.reserved_a)
            EXPECT_EQ(word, 0u);
        for (auto word : h.reserved_b)
            EXPECT_EQ(word, 0u);
        for (auto word : h.reserved_c)
            EXPECT_EQ(word, 0u);
    }
}

// A mouse map is a flat array without a length, so its end records are what stops a reader. The
// walk goes over the parent, counts the children and then expects both end records directly behind
// them.
TEST(MouseMaps, AreOneParentItsChildrenAndTheTwoEndRecords)
{
    for (std::size_t g = 0; g < std::size(linkage_gauges); ++g) {
        SCOPED_TRACE(linkage_gauges[g].name);
        const MouseRect* rect = Linkage.gauges[g]->mouse_map;
        EXPECT_EQ(rect->kind, MouseRectKind::parent);
        // The bitwise OR is 0 just when all four numbers are 0, so one check covers the whole box.
        EXPECT_EQ(rect->box.x | rect->box.y | rect->box.w | rect->box.h, 0);
        EXPECT_EQ(rect->cursor, cursor_none);
        std::size_t children = 0;
        // The increment in the loop's start steps over the parent. The loop stops at the first
        // record that is not a child, which leaves rect on what should be the end_of_parent
        // record.
        for (++rect; rect->kind == MouseRectKind::child; ++rect) {
            ++children;
            EXPECT_NE(rect->handler, nullptr);
            EXPECT_EQ(rect->help_id, 0u);
            EXPECT_EQ(rect->event_id, 0u);
            EXPECT_EQ(rect->extra, 0u);
            // Rectangles react either to a single left click or to a repeating one; other flag
            // values fail here.
            EXPECT_TRUE(rect->mouse_flags == mouse_left_single || rect->mouse_flags == mouse_left_repeat);
            EXPECT_TRUE(rect->cursor == cursor_hand || rect->cursor == cursor_up_arrow ||
                        rect->cursor == cursor_down_arrow);
        }
        EXPECT_EQ(children, linkage_gauges[g].children);
        EXPECT_EQ(rect[0].kind, MouseRectKind::end_of_parent);
        EXPECT_EQ(rect[1].kind, MouseRectKind::end_of_list);
    }
}

TEST(Elements, NameTheirGaugeAndCarryTheFixedFields)
{
    for (const GaugeHeader* const* header = Linkage.gauges; *header != nullptr; ++header) {
        int number = 0;
        // Elements form a linked list through next, ending in null. Each one also points back to
        // its gauge's header, which has to be the very header the walk started from.
        for (const ElementHeader* e = *(*header)->root_element; e != nullptr; e = e->next) {
            // The increment sits inside the message, and the check for the first element below
            // depends on it. Taking the message out would leave number at 0.
            SCOPED_TRACE(std::string((*header)->name) + " element " + std::to_string(++number));
            EXPECT_EQ(e->gauge, *header);
            EXPECT_EQ(e->image_flags, 0x83u);
            EXPECT_EQ(e->failure_list, nullptr);
            if (number == 1) {
                EXPECT_EQ(e->kind, ElementKind::static_image);
            }
            // The kind is tested before the cast, since the header alone does not have the fields
            // of an icon or a string.
            if (e->kind == ElementKind::icon) {
                const auto* icon = reinterpret_cast<const IconElement*>(e);
                EXPECT_EQ(icon->picture_count, 2u);
                EXPECT_EQ(icon->host_field, 3u);
                EXPECT_NE(icon->callback, nullptr);
            } else if (e->kind == ElementKind::string) {
                const auto* string = reinterpret_cast<const StringElement*>(e);
                EXPECT_STREQ(string->font_name, "Quartz");
                EXPECT_EQ(string->font_weight, 200u);
                EXPECT_EQ(string->charset, 1u);
                EXPECT_EQ(string->text_flags, 0x4240u);
                EXPECT_EQ(string->background, 0u);
                EXPECT_EQ(string->highlight, 0u);
                // A string element has three sources but uses at most the first; token 0 marks the
                // other two as empty.
                EXPECT_EQ(string->sources[1].token, 0u);
                EXPECT_EQ(string->sources[2].token, 0u);
                EXPECT_NE(string->callback, nullptr);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The power rule, applied at pre-update.

struct PowerRow {
    const char* name;
    const char* gauge;
    // Points at the module's own global, so one test body can set and check whichever flag a row
    // names.
    std::int32_t* flag;
    double power;
    std::int32_t before;
    std::int32_t after;
};

// Three comparisons are told apart here. Audio wants power equal to 1.0, which nan fails, so it
// goes off. OAT wants power not equal to 0.0, which nan meets, so it comes on. The rest go off
// when power equals 0.0, which -0.0 does and nan does not. Where before and after are equal, the
// row shows that the flag is left alone.
const PowerRow power_rows[] = {
    // Audio and OAT follow power both ways; Audio only for exactly 1.0, OAT for anything but 0.0.
    {"audio on at 1.0", "Audio", &audio_on, 1.0, 0, 1},
    {"audio off at 0.0", "Audio", &audio_on, 0.0, 1, 0},
    {"audio off at 0.5", "Audio", &audio_on, 0.5, 1, 0},
    {"audio off at 2.0", "Audio", &audio_on, 2.0, 1, 0},
    {"audio off at nan", "Audio", &audio_on, nan_value, 1, 0},
    {"oat off at 0.0", "OAT", &oat_on, 0.0, 1, 0},
    {"oat off at -0.0", "OAT", &oat_on, -0.0, 1, 0},
    {"oat on at 0.5", "OAT", &oat_on, 0.5, 0, 1},
    {"oat on at -3", "OAT", &oat_on, -3.0, 0, 1},
    {"oat on at nan", "OAT", &oat_on, nan_value, 0, 1},
    // Units with an ON button: switched off by exactly 0.0, never switched on.
    {"ap off at 0.0", "AP", &ap_on, 0.0, 1, 0},
    {"ap off at -0.0", "AP", &ap_on, -0.0, 1, 0},
    {"ap stays on at 1.0", "AP", &ap_on, 1.0, 1, 1},
    {"ap stays off at 1.0", "AP", &ap_on, 1.0, 0, 0},
    {"ap stays on at nan", "AP", &ap_on, nan_value, 1, 1},
    {"adf off at 0.0", "ADF", &adf_on, 0.0, 1, 0},
    {"adf stays on at 0.5", "ADF", &adf_on, 0.5, 1, 1},
    {"dme off at 0.0", "DME", &dme_on, 0.0, 1, 0},
    {"dme stays on at 1.0", "DME", &dme_on, 1.0, 1, 1},
    {"navcom1 off at 0.0", "NavCom1", &navcom1_on, 0.0, 1, 0},
    {"navcom1 stays on at 1.0", "NavCom1", &navcom1_on, 1.0, 1, 1},
    {"navcom2 off at 0.0", "NavCom2", &navcom2_on, 0.0, 1, 0},
    {"navcom2 stays off at 1.0", "NavCom2", &navcom2_on, 1.0, 0, 0},
    {"xpndr off at 0.0", "XPNR", &xpndr_on, 0.0, 1, 0},
    {"xpndr flash out at 0.0", "XPNR", &xpndr_vfr_flash, 0.0, 1, 0},
    {"xpndr flash kept at 1.0", "XPNR", &xpndr_vfr_flash, 1.0, 1, 1},
    // A power loss leaves the display modes alone.
    {"dme mode kept at 0.0", "DME", &dme_time_mode, 0.0, 1, 1},
    {"oat scale kept at 0.0", "OAT", &oat_fahrenheit, 0.0, 1, 1},
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const PowerRow& row, std::ostream* out)
{
    *out << row.name;
}

class PowerRule : public ModuleTest, public ::testing::WithParamInterface<PowerRow> {};

TEST_P(PowerRule, SetsTheFlagAtPreUpdate)
{
    const PowerRow& row = GetParam();
    set(power_token, row.power);
    set(tick_token, 1);  // away from the VFR timeout's count
    *row.flag = row.before;
    // The gauge is updated without being drawn, so the first-draw latch cannot be what set the
    // flag.
    update(row.gauge);
    EXPECT_EQ(*row.flag, row.after);
    EXPECT_EQ(trace(), std::vector<std::string>{}) << "pre-update sends no event";
}

// The last argument turns each row into a test name. GoogleTest requires these to be unique within
// the suite, so two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Frame, PowerRule, ::testing::ValuesIn(power_rows), RowName());

// Each pre-update refreshes the gauge's records, in a fixed order.
struct RefreshRow {
    const char* gauge;
    // The records that have to take the new value. The test looks up membership alone, so the
    // order within a row does not affect the result.
    std::vector<ModuleVar*> records;
};

TEST_F(ModuleTest, PreUpdateRefreshesEachGaugesRecords)
{
    const RefreshRow rows[] = {
        {"Audio", {&power_var}},
        {"AP", {&ap_master_var, &power_var}},
        {"ADF", {&adf_freq_ext_var, &power_var}},
        {"DME", {&dme_speed_var, &power_var, &dme_time_var}},
        {"NavCom1", {&power_var, &com1_sel_var, &nav1_act_var}},
        {"NavCom2", {&power_var, &com2_sel_var, &nav2_act_var}},
        {"OAT", {&power_var}},
        {"XPNR", {&power_var, &tick_var}},
    };
    const std::uint32_t all_tokens[] = {power_token,    ap_master_token, adf_freq_ext_token, dme_speed_token,
                                        dme_time_token, com1_sel_token,  nav1_act_token,     com2_sel_token,
                                        nav2_act_token, tick_token};
    for (const RefreshRow& row : rows) {
        SCOPED_TRACE(row.gauge);
        // Give every token a fresh value; only this gauge's records may take it.
        const double marker = 1000 + (&row - rows);
        // The marker differs for each gauge, from 1000 for the first row to 1007 for the last. A
        // record that an earlier gauge refreshed still holds an older marker and is not mistaken
        // for a fresh one.
        for (std::uint32_t token : all_tokens)
            set(token, marker);
        update(row.gauge);
        for (ModuleVar* record : {&power_var, &ap_master_var, &adf_freq_ext_var, &dme_speed_var, &dme_time_var,
                                  &com1_sel_var, &nav1_act_var, &com2_sel_var, &nav2_act_var, &tick_var}) {
            const bool refreshed = std::find(row.records.begin(), row.records.end(), record) != row.records.end();
            // Checks both directions: a listed record that kept its old value fails, and so does
            // an unlisted one that took the marker.
            EXPECT_EQ(var_f64(*record) == marker, refreshed) << "token " << record->token;
        }
    }
}

// ---------------------------------------------------------------------------
// First draw: the latch sets the initial state once per load.

struct FirstDrawRow {
    const char* gauge;
    // Each pair is a global and the value the first draw has to give it.
    std::vector<std::pair<std::int32_t*, std::int32_t>> initial;
};

// An icon whose record has token 0 never reads it: whatever the host leaves
// there (ours refreshes every icon's record, from token 0 for these) draws
// the same pictures. Every unit is on, so every callback reads what it can.
TEST_F(ModuleTest, IconsWithoutATokenIgnoreTheirRecord)
{
    int tokenless_icons = 0;
    // Adds 1 for each icon with token 0. The kind is tested first, so the cast is applied to icon
    // records alone.
    for (const host::GaugeInstance& g : panel_.gauges())
        for (const host::ElementInstance& element : g.elements)
            tokenless_icons += element.record->kind == ElementKind::icon &&
                               reinterpret_cast<const IconElement*>(element.record)->source.token == 0;
    // Without such icons the comparisons below would pass while proving nothing.
    ASSERT_GT(tokenless_icons, 0);

    set(power_token, 1.0);
    // Order matters: this cycle uses up the first-draw latches, which would otherwise switch the
    // units off again after the next line. Power is already 1.0, so the pre-updates do not switch
    // them off either.
    panel_.cycle();
    ap_on = adf_on = dme_on = navcom1_on = navcom2_on = xpndr_on = 1;
    panel_.cycle();
    // Drops what the first two cycles recorded. The next cycle runs with nothing changed since the
    // one before and becomes the reference.
    trace();
    panel_.cycle();
    const std::vector<std::string> reference = trace();
    for (const double value : {1.0, -1.0, 0.5, nan_value, infinity}) {
        set(0, value);
        // From one round to the next just the value of token 0 differs, so a difference in the
        // trace means that some icon read it.
        panel_.cycle();
        EXPECT_EQ(trace(), reference) << "token 0 at " << value;
    }
}

TEST_F(ModuleTest, FirstDrawSetsTheInitialStateOnce)
{
    const FirstDrawRow rows[] = {
        {"Audio", {{&audio_on, 1}}},
        {"AP", {{&ap_on, 0}}},
        {"ADF", {{&adf_on, 0}}},
        {"DME", {{&dme_on, 0}, {&dme_time_mode, 0}}},
        {"NavCom1", {{&navcom1_on, 0}}},
        {"NavCom2", {{&navcom2_on, 0}}},
        {"OAT", {{&oat_fahrenheit, 0}, {&oat_on, 1}}},
        {"XPNR", {{&xpndr_on, 0}, {&xpndr_vfr_flash, 0}, {&xpndr_vfr_stamp, 0}}},
    };
    for (const FirstDrawRow& row : rows) {
        SCOPED_TRACE(row.gauge);
        // Gives each flag the opposite of its expected value, 1 for an expected 0 and 0 for an
        // expected 1, so that the draw has to change it to pass.
        for (auto [flag, value] : row.initial)
            *flag = value == 0 ? 1 : 0;
        // Comes after the loop, so in the XPNR row the stamp enters the draw as 77 and has to be
        // put to 0.
        xpndr_vfr_stamp = 77;
        draw(row.gauge);
        for (auto [flag, value] : row.initial)
            EXPECT_EQ(*flag, value);
        // A second first draw (the gauge shown again) changes nothing.
        for (auto [flag, value] : row.initial)
            *flag = value == 0 ? 1 : 0;
        // The flags hold the wrong values again, and this time they have to stay wrong, because
        // the latch has already been used.
        draw(row.gauge);
        for (auto [flag, value] : row.initial)
            EXPECT_EQ(*flag, value == 0 ? 1 : 0);
        // The stamp is a global that outlives the row, so it is put back to 0 for whatever runs
        // next.
        xpndr_vfr_stamp = 0;
    }
}

TEST_F(ModuleTest, AudioIsOnAfterFirstDrawWhateverThePowerUntilTheNextUpdate)
{
    set(power_token, 0.0);
    update("Audio");
    EXPECT_EQ(audio_on, 0);
    // The first draw sets audio_on to 1 without looking at power, which is still 0.0. The
    // following update applies the power rule and clears it again.
    draw("Audio");
    EXPECT_EQ(audio_on, 1);
    update("Audio");
    EXPECT_EQ(audio_on, 0);
}

// ---------------------------------------------------------------------------
// VFR timeout: out at the pre-update whose count is exactly the stamp + 5.

struct TimeoutRow {
    const char* name;
    std::int32_t stamp;
    double tick;
    bool fires;
};

// The sum is made in 32 bits and wraps: 2147483647 + 5 becomes -2147483644. It is compared with
// the tick as it stands, without cutting off a fraction, so 105.5 does not match 105. Since the
// match has to be exact, a count that skips the value does not fire late.
const TimeoutRow timeout_rows[] = {
    {"one count early", 100, 104.0, false},
    {"exactly stamp plus five", 100, 105.0, true},
    {"a fraction past", 100, 105.5, false},
    {"one count late", 100, 106.0, false},
    {"negative stamp", -7, -2.0, true},
    {"expired stamp fires only at -95", -100, -95.0, true},
    {"expired stamp ignores 0", -100, 0.0, false},
    {"stamp plus five wraps at the top of the range", INT32_MAX, -2147483644.0, true},
    {"no overflowed sum", INT32_MAX, 2147483652.0, false},
    {"nan count", 100, nan_value, false},
};

void PrintTo(const TimeoutRow& row, std::ostream* out)
{
    *out << row.name;
}

class VfrTimeout : public ModuleTest, public ::testing::WithParamInterface<TimeoutRow> {};

TEST_P(VfrTimeout, PutsTheLightOutAndExpiresTheStamp)
{
    const TimeoutRow& row = GetParam();
    set(power_token, 1.0);
    set(tick_token, row.tick);
    // Power is 1.0 here because a pre-update at 0.0 puts the flash out by itself, which would hide
    // whether the timeout did.
    xpndr_vfr_flash = 1;
    xpndr_vfr_stamp = row.stamp;
    update("XPNR");
    EXPECT_EQ(xpndr_vfr_flash, row.fires ? 0 : 1);
    // A timeout leaves -100 in the stamp. The table shows that such a stamp matches again at -95
    // and not at 0.
    EXPECT_EQ(xpndr_vfr_stamp, row.fires ? -100 : row.stamp);
}

INSTANTIATE_TEST_SUITE_P(Frame, VfrTimeout, ::testing::ValuesIn(timeout_rows), RowName());

TEST_F(ModuleTest, VfrTimeoutRunsWithoutPowerToo)
{
    set(power_token, 0.0);
    set(tick_token, 105.0);
    xpndr_vfr_stamp = 100;
    update("XPNR");
    // The stamp is the proof here, not the flash: without power the flash goes out whether or not
    // the timeout runs.
    EXPECT_EQ(xpndr_vfr_stamp, -100);
}

// ---------------------------------------------------------------------------
// Handler shapes.

TEST(Toggle, MakesZeroOneAndAnythingElseZero)
{
    // The flag is tested for 0 and not inverted bit by bit, so 2, -1 and INT32_MIN all become 0,
    // and a second toggle would give 1.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{0, 1}, {1, 0}, {2, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (auto [before, after] : rows) {
        std::int32_t flag = before;
        toggle(flag);
        EXPECT_EQ(flag, after) << "from " << before;
    }
}

// Has to be a constant expression, since the handler templates take the event as a template
// argument. The traces expected below repeat it as text.
constexpr std::uint32_t test_event = 0x12345;

// The handler shapes called directly, not through a click: the host counts
// their events and sounds as sent outside any call of its own, so that place is excused.
class HandlerShapes : public ModuleTest {
protected:
    HandlerShapes() { excused_place_ = host::ModulePlace::no_call; }
};

TEST_F(HandlerShapes, GuardedEventSendsOnlyWhileTheFlagIsExactlyOne)
{
    const MousePoint point{0, 0};
    const std::pair<std::int32_t, bool> rows[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (auto [flag, sends] : rows) {
        SCOPED_TRACE(flag);
        ap_on = flag;
        // The handler gets the flag itself as a template argument, so it reads ap_on at the time
        // of the call. The extra parentheses keep the commas between the template arguments from
        // splitting the macro's arguments.
        EXPECT_EQ((guarded_event<ap_on, test_event, click4_wav>(&point, mouse_left_single)), 0);
        std::vector<std::string> expected;
        if (sends)
            expected.push_back(R"({"event": "0x12345", "value": 0})");
        // The sound is expected whatever the flag is, and after the event where there is one.
        expected.push_back(R"({"sound": "sound\\click4.wav", "flags": "0x20001"})");
        EXPECT_EQ(trace(), expected);
        EXPECT_EQ(ap_on, flag);
    }
}

TEST_F(HandlerShapes, ToggleEventAndSilentShapesSendInOrder)
{
    const MousePoint point{0, 0};
    // Starting from 2 shows that this handler toggles like toggle(): anything but 0 becomes 0.
    dme_time_mode = 2;
    EXPECT_EQ((toggle_with_sound<dme_time_mode, click2_wav>(&point, 0)), 0);
    EXPECT_EQ(dme_time_mode, 0);
    EXPECT_EQ((event_with_sound<test_event, click2_upper_wav>(&point, 0)), 0);
    EXPECT_EQ((silent_event<test_event>(&point, 0)), 0);
    // One trace covers all three calls in order: a sound alone, an event followed by its sound,
    // then an event alone. The two sound names differ just in letter case, so the comparison also
    // tells which constant was used.
    EXPECT_EQ(trace(), (std::vector<std::string>{
                           R"({"sound": "sound\\click2.wav", "flags": "0x20001"})",
                           R"({"event": "0x12345", "value": 0})",
                           R"({"sound": "sound\\CLICK2.WAV", "flags": "0x20001"})",
                           R"({"event": "0x12345", "value": 0})",
                       }));
}

}  // namespace
}  // namespace vindrel::test
