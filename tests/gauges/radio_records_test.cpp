// The radios NavCom1, NavCom2, ADF and XPNR: their records row by row against
// the gauge tables, and what each rectangle sends with the unit off and on,
// one table for the four (each unit's own behaviour is in its own file).
#include <cmath>
#include <limits>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

// ---------------------------------------------------------------------------
// Element chains, as the gauge tables give them.

struct ElementRow {
    ElementKind kind;
    std::uint32_t bitmap;  // icons and static images; 0 for strings
    std::int32_t x, y;
    // For a string this is compared with the token of its first source, sources[0], and for an
    // icon with its single source. The test does not compare it for a static image, so the 0 in
    // those rows is filler.
    std::uint32_t token;
    std::int32_t w, h;  // strings only
};

constexpr ElementKind still = ElementKind::static_image;
constexpr ElementKind icon_kind = ElementKind::icon;
// Serves the table rows below. Inside a TEST_F body the fixture's own text() member hides this
// constant, so the name cannot be used there for the element kind.
constexpr ElementKind text = ElementKind::string;

// One gauge's expected chain. Position matters: row i is compared with element i of the gauge, so
// reordering rows changes what is tested.
struct ChainRow {
    const char* gauge;
    std::vector<ElementRow> elements;
};

// The four text boxes of a NAV/COM overlap, since each runs from its own x to 252: 10 + 242, 71 +
// 181, 129 + 123 and 189 + 63. A width therefore has to change together with its x if the right
// edge is to stay put.
const ChainRow chains[] = {
    {"NavCom1",
     {
         {still, 0x330, 0, 0, 0, 0, 0},
         {text, 0, 10, 16, 23, 242, 23},
         {text, 0, 71, 16, 617, 181, 23},
         {text, 0, 129, 16, 24, 123, 23},
         {text, 0, 189, 16, 872, 63, 23},
         {icon_kind, 0x350, 8, 10, 0, 0, 0},    // cover, then
         {icon_kind, 0x335, 1, 71, 0, 0, 0},    // ON button
         {icon_kind, 0x345, 15, 56, 0, 0, 0},   // COM ACT
         {icon_kind, 0x345, 135, 56, 0, 0, 0},  // NAV ACT
     }},
    {"NavCom2",
     {
         {still, 0x360, 0, 0, 0, 0, 0},
         {text, 0, 10, 16, 870, 242, 23},
         {text, 0, 71, 16, 871, 181, 23},
         {text, 0, 129, 16, 27, 123, 23},
         {text, 0, 189, 16, 873, 63, 23},
         {icon_kind, 0x375, 0, 72, 0, 0, 0},  // ON button first: NavCom2's own order
         {icon_kind, 0x365, 8, 10, 0, 0, 0},  // cover
         {icon_kind, 0x370, 15, 56, 0, 0, 0},
         {icon_kind, 0x370, 135, 56, 0, 0, 0},
     }},
    {"ADF",
     {
         {still, 0x225, 0, 0, 0, 0, 0},
         {text, 0, 65, 13, 16, 192, 28},
         {icon_kind, 0x235, 204, 44, 0, 0, 0},
         {icon_kind, 0x230, 13, 12, 0, 0, 0},
     }},
    {"XPNR",
     {
         {still, 0x420, 0, 0, 0, 0, 0},
         {still, 0x425, 8, 37, 0, 0, 0},
         {text, 0, 90, 14, 38, 162, 29},
         {icon_kind, 0x440, 184, 57, 0, 0, 0},
         {icon_kind, 0x435, 213, 52, 0, 0, 0},
         {icon_kind, 0x430, 32, 11, 0, 0, 0},
     }},
};

TEST_F(ModuleTest, ElementChainsFollowTheGaugeTables)
{
    for (const ChainRow& chain : chains) {
        const std::vector<host::ElementInstance>& elements = gauge(chain.gauge).elements;
        // ASSERT rather than EXPECT, because the loop indexes chain.elements by the gauge's own
        // count and would run past the table if the gauge had more elements. A mismatch ends the
        // whole test, so later gauges go unchecked.
        ASSERT_EQ(elements.size(), chain.elements.size()) << chain.gauge;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Element numbers in messages start at 1, as do those passed to picture() and text().
            SCOPED_TRACE(std::string(chain.gauge) + " element " + std::to_string(i + 1));
            const ElementRow& row = chain.elements[i];
            const ElementHeader* e = elements[i].record;
            EXPECT_EQ(e->kind, row.kind);
            EXPECT_EQ(e->x, row.x);
            EXPECT_EQ(e->y, row.y);
            // The cast is chosen by the record's actual kind, not by the row's. After a kind
            // mismatch, which EXPECT_EQ reports without stopping, the record is still read as the
            // type it really is.
            if (e->kind == still) {
                EXPECT_EQ(reinterpret_cast<const StaticImageElement*>(e)->bitmap_id, row.bitmap);
            } else if (e->kind == icon_kind) {
                const auto* icon = reinterpret_cast<const IconElement*>(e);
                EXPECT_EQ(icon->bitmap_id, row.bitmap);
                EXPECT_EQ(icon->source.token, row.token);
            } else {
                const auto* string = reinterpret_cast<const StringElement*>(e);
                EXPECT_EQ(string->sources[0].token, row.token);
                EXPECT_EQ(string->width, row.w);
                EXPECT_EQ(string->height, row.h);
                // The colour has no column in the table because all strings of the four radios
                // share it.
                EXPECT_EQ(string->foreground, 0x0080FFu);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse maps: each rectangle's box, cursor and click flags, and what a click
// at its centre does with the unit off (flag 0) and on (flag 1).

struct RectRow {
    const char* name;
    MouseBox box;
    std::int32_t cursor;
    std::uint32_t flags;
    // The complete expected log of one click, in order. It is compared as a whole, so a missing,
    // extra or swapped line fails the row.
    Trace while_off;
    Trace while_on;
};

// Ties a gauge to the global flag that holds its on state. The test writes through this pointer,
// so it can force either state without clicking the unit's ON button.
struct MapRow {
    const char* gauge;
    std::int32_t* on;
    std::vector<RectRow> rects;
};

constexpr std::int32_t up = cursor_up_arrow;
constexpr std::int32_t down = cursor_down_arrow;
constexpr std::int32_t hand = cursor_hand;
constexpr std::uint32_t single = mouse_left_single;
constexpr std::uint32_t repeat = mouse_left_repeat;

// Silent rectangles send the same either way; only ON clicks on a NAV/COM.
std::vector<RectRow> navcom_rects(const std::uint32_t (&events)[10])
{
    // These four arrays and the events parameter run in parallel: index i describes one rectangle
    // in all of them. For NavCom1, index 0 joins COM STBY, the box at 53, 56, the hand cursor, a
    // single click and event 0x10344.
    const char* names[] = {"COM STBY",        "COM upper left",  "COM lower left", "COM upper right", "COM lower right",
                           "NAV upper right", "NAV lower right", "NAV STBY",       "NAV upper left",  "NAV lower left"};
    const MouseBox boxes[] = {{53, 56, 24, 20},  {82, 47, 17, 19},  {82, 68, 17, 21},  {101, 47, 19, 19},
                              {101, 68, 19, 21}, {225, 45, 21, 20}, {225, 69, 23, 21}, {176, 56, 23, 19},
                              {202, 47, 20, 18}, {201, 68, 20, 23}};
    const std::int32_t cursors[] = {hand, up, down, up, down, up, down, hand, up, down};
    const std::uint32_t flags[] = {single, repeat, repeat, repeat, repeat, repeat, repeat, single, repeat, repeat};
    // ON goes first, ahead of the ten event rectangles, so events[i] ends up in row i + 1. The
    // tests match rows to the gauge's rectangles by position and depend on that order.
    std::vector<RectRow> rows = {{"ON", {15, 75, 20, 15}, hand, single, {click2}, {click2}}};
    for (int i = 0; i < 10; ++i)
        rows.push_back({names[i], boxes[i], cursors[i], flags[i], {event_line(events[i])}, {event_line(events[i])}});
    return rows;
}

// The ADF's S1 to S3 and the XPNR's digits send their event only while the unit is on, but sound
// click4 either way. VFR differs in order: its sound comes before its events, which repeat digit
// 1's event once and digit 2's twice.
const MapRow maps[] = {
    {"NavCom1", &navcom1_on,
     navcom_rects({0x10344, 0x10065, 0x10064, 0x10067, 0x10066, 0x1006B, 0x1006A, 0x10390, 0x10069, 0x10068})},
    {"NavCom2", &navcom2_on,
     navcom_rects({0x1038C, 0x10385, 0x10384, 0x10388, 0x10386, 0x1006F, 0x1006E, 0x10394, 0x1006D, 0x1006C})},
    {"ADF",
     &adf_on,
     {
         {"S1", {71, 42, 23, 16}, up, single, {click4}, {event_line(0x10070), click4}},
         {"S2", {98, 41, 25, 17}, up, single, {click4}, {event_line(0x10071), click4}},
         {"S3", {128, 43, 26, 16}, up, single, {click4}, {event_line(0x10072), click4}},
         {"ON",
          {209, 46, 20, 16},
          hand,
          single,
          {event_line(0x1024A), event_line(0x1024B), click2_upper},
          {event_line(0x1024A), event_line(0x1024B), click2_upper}},
         {"knob up", {217, 8, 19, 15}, up, single, {event_line(0x1039E)}, {event_line(0x1039E)}},
         {"knob down", {216, 27, 20, 12}, down, single, {event_line(0x1039D)}, {event_line(0x1039D)}},
     }},
    {"XPNR",
     &xpndr_on,
     {
         {"digit 1", {26, 54, 19, 16}, up, single, {click4}, {event_line(0x10073), click4}},
         {"digit 2", {47, 58, 20, 12}, up, single, {click4}, {event_line(0x10074), click4}},
         {"digit 3", {72, 59, 17, 11}, up, single, {click4}, {event_line(0x10075), click4}},
         {"digit 4", {93, 58, 17, 11}, up, single, {click4}, {event_line(0x10076), click4}},
         {"VFR",
          {182, 55, 25, 15},
          hand,
          single,
          {click3, event_line(0x100B3), event_line(0x10073), event_line(0x10074), event_line(0x10074)},
          {click3, event_line(0x100B3), event_line(0x10073), event_line(0x10074), event_line(0x10074)}},
         {"ON",
          {216, 54, 22, 16},
          hand,
          single,
          {event_line(0x100B3), click2_upper},
          {event_line(0x100B3), click2_upper}},
         {"knob up", {219, 23, 17, 13}, up, repeat, {event_line(0x1039C)}, {event_line(0x1039C)}},
         {"knob down", {218, 39, 18, 10}, down, repeat, {event_line(0x1039B)}, {event_line(0x1039B)}},
     }},
};

TEST_F(ModuleTest, MouseRectanglesFollowTheGaugeTables)
{
    for (const MapRow& map : maps) {
        host::GaugeInstance& g = gauge(map.gauge);
        // Guards g.rects[i] in the loop below, which is bounded by the table's size.
        ASSERT_EQ(g.rects.size(), map.rects.size()) << map.gauge;
        for (std::size_t i = 0; i < map.rects.size(); ++i) {
            const RectRow& row = map.rects[i];
            SCOPED_TRACE(std::string(map.gauge) + " " + row.name);
            const MouseRect& rect = *g.rects[i];
            EXPECT_EQ(rect.box.x, row.box.x);
            EXPECT_EQ(rect.box.y, row.box.y);
            EXPECT_EQ(rect.box.w, row.box.w);
            EXPECT_EQ(rect.box.h, row.box.h);
            EXPECT_EQ(rect.cursor, row.cursor);
            EXPECT_EQ(rect.mouse_flags, row.flags);
        }
    }
}

TEST_F(ModuleTest, EachRectangleSendsItsEventsWithTheUnitOffAndOn)
{
    set(power_token, 1.0);
    for (const MapRow& map : maps) {
        host::GaugeInstance& g = gauge(map.gauge);
        // Bounded by both sizes, since this test does not check that they agree;
        // MouseRectanglesFollowTheGaugeTables does.
        for (std::size_t i = 0; i < map.rects.size() && i < g.rects.size(); ++i) {
            const RectRow& row = map.rects[i];
            SCOPED_TRACE(std::string(map.gauge) + " " + row.name);
            // Integer division rounds the half size down. The NAV/COM ON box 15, 75, 20, 15 gives
            // 25, 82.
            const std::int32_t cx = row.box.x + row.box.w / 2;
            const std::int32_t cy = row.box.y + row.box.h / 2;
            // Without this check, a click landing in another rectangle would be reported as wrong
            // events for this row.
            ASSERT_EQ(host::Panel::hit_test(g, cx, cy), g.rects[i]) << "the centre lies in an earlier rectangle";
            // The flag is set afresh before each click because a click on ON may itself change it.
            for (const std::int32_t state : {0, 1}) {
                *map.on = state;
                // Discards what was logged before, so the next trace() holds this click alone.
                trace();
                click(map.gauge, cx, cy);
                EXPECT_EQ(trace(), state == 0 ? row.while_off : row.while_on) << "unit flag " << state;
            }
            *map.on = 0;
        }
    }
    // Checked once after all the clicks, so a failure here does not tell which rectangle caused
    // it.
    EXPECT_EQ(panel_.breaches().of(host::BreachKind::service_out_of_place), 0);
}

// The painted-only buttons have no rectangle: clicks there do nothing.
TEST_F(ModuleTest, PaintedOnlyButtonsHaveNoRectangle)
{
    const struct {
        const char* name;
        const char* gauge;
        std::int32_t x, y;
    } rows[] = {
        // Points on the painted buttons, between the rectangles around them.
        {"ADF button", "ADF", 22, 50}, {"BFO button", "ADF", 53, 50}, {"IDT button", "XPNR", 12, 20},
        {"digit 0", "XPNR", 12, 62},   {"digit 5", "XPNR", 120, 62},  {"digit 6", "XPNR", 145, 62},
        {"digit 7", "XPNR", 167, 62},
    };
    // Both units are on, so the silence expected below cannot be put down to a unit being off.
    adf_on = 1;
    xpndr_on = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host::Panel::hit_test(gauge(row.gauge), row.x, row.y), nullptr);
        click(row.gauge, row.x, row.y);
        // Nothing empties the trace before the loop, so anything logged earlier in this test would
        // fail the first row.
        EXPECT_EQ(trace(), Trace{});
    }
}

}  // namespace
}  // namespace vindrel::test
