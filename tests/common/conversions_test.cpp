// The conversions C++ leaves undefined for host values, and that the module
// makes total: truncation of the tick count into the 32-bit VFR stamp, the
// stamp + 5 sum, and rounding to the nearest float.
//
// Two kinds of evidence that each mend is in place. Constant evaluation rejects
// undefined behaviour, so the static_asserts below stop compiling if a mend is
// taken out. The x86 hardware flags an out-of-range float-to-integer
// conversion as invalid and a double-to-float one past the largest float as an
// overflow, so a readout or handler fed such values must leave both flags clear:
// a bare cast at any call site would set one.
#include <cfenv>
#include <cmath>
#include <limits>

#include "common/conversions.h"
#include "common/float_arithmetic.h"
#include "module_fixture.h"

namespace vindrel::test {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();
constexpr float float_inf = std::numeric_limits<float>::infinity();
constexpr double largest_float = std::numeric_limits<float>::max();
// Halfway between the largest float and 2^128: the first value that rounds to infinity.
constexpr double float_overflow_threshold = 340282356779733661637539395458142568448.0;

// ---------------------------------------------------------------------------
// Compile-time rows: without the mend each is undefined, and not a constant.

static_assert(truncate_to_int32(nan_value) == 0);
static_assert(truncate_to_int32(inf_value) == INT32_MAX);
static_assert(truncate_to_int32(-inf_value) == INT32_MIN);
static_assert(truncate_to_int32(2147483648.0) == INT32_MAX);
static_assert(truncate_to_int32(-2147483649.0) == INT32_MIN);
static_assert(truncate_to_int32(1e12) == INT32_MAX);
static_assert(truncate_to_int32(-2147483648.9) == INT32_MIN);  // truncates to INT32_MIN itself: in range
static_assert(truncate_to_int32(2147483647.9) == INT32_MAX);
static_assert(add_wrapping(INT32_MAX, 5) == INT32_MIN + 4);
static_assert(add_wrapping(INT32_MIN, -1) == INT32_MAX);
static_assert(add_wrapping(-100, 5) == -95);
// The compilers here fold an overflowing double-to-float cast to infinity
// without complaint, so these rows pin the result only; the flag tests below
// are what fail without the mend.
static_assert(nearest_float(float_overflow_threshold) == float_inf);
static_assert(nearest_float(-1e300) == -float_inf);
static_assert(nearest_float(largest_float) == std::numeric_limits<float>::max());

// ---------------------------------------------------------------------------
// Hardware flags.

constexpr int conversion_faults = FE_INVALID | FE_OVERFLOW;

std::string raised(int flags)
{
    std::string names;
    if (flags & FE_INVALID)
        names += " invalid";
    if (flags & FE_OVERFLOW)
        names += " overflow";
    return names.empty() ? " none" : names;
}

// The flags are live on this machine: an overflowing product raises one.
TEST(MendFlags, AnOverflowingProductRaisesTheOverflowFlag)
{
    volatile double big = 1e300;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double product = big * big;
    EXPECT_TRUE(std::isinf(product));
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
}

struct TruncationRow {
    const char* name;
    double value;
    std::int32_t expected;
};

const TruncationRow truncation_rows[] = {
    {"nan", nan_value, 0},
    {"negative nan", -nan_value, 0},
    {"inf", inf_value, INT32_MAX},
    {"-inf", -inf_value, INT32_MIN},
    {"2^31", 2147483648.0, INT32_MAX},
    {"-2^31 - 1", -2147483649.0, INT32_MIN},
    {"1e12", 1e12, INT32_MAX},
    {"-1e12", -1e12, INT32_MIN},
    {"largest double", std::numeric_limits<double>::max(), INT32_MAX},
};

TEST(MendFlags, TruncationOutsideTheIntRangeRaisesNoInvalidFlag)
{
    for (const TruncationRow& row : truncation_rows) {
        SCOPED_TRACE(row.name);
        volatile double value = row.value;
        std::feclearexcept(FE_ALL_EXCEPT);
        const std::int32_t result = truncate_to_int32(value);
        const int flags = std::fetestexcept(conversion_faults);
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(flags, 0) << "raised" << raised(flags);
    }
}

TEST(MendFlags, RoundingPastTheLargestFloatRaisesNoOverflowFlag)
{
    const double rows[] = {float_overflow_threshold,
                           -float_overflow_threshold,
                           1e39,
                           -1e39,
                           1e300,
                           std::numeric_limits<double>::max(),
                           inf_value,
                           -inf_value};
    for (const double row : rows) {
        SCOPED_TRACE(row);
        volatile double value = row;
        std::feclearexcept(FE_ALL_EXCEPT);
        const float result = nearest_float(value);
        const int flags = std::fetestexcept(FE_OVERFLOW);
        EXPECT_EQ(result, row > 0 ? float_inf : -float_inf);
        EXPECT_EQ(flags, 0) << "raised" << raised(flags);
    }
}

// Just below the threshold the nearest float is the largest one, not infinity.
TEST(MendFlags, JustBelowTheThresholdRoundsToTheLargestFloat)
{
    volatile double value = std::nextafter(float_overflow_threshold, 0.0);
    EXPECT_EQ(nearest_float(value), std::numeric_limits<float>::max());
    EXPECT_EQ(nearest_float(-value), -std::numeric_limits<float>::max());
}

// ---------------------------------------------------------------------------
// Through the module: every readout, light and handler, with every token it
// reads at values far outside any scale. NaN is left out here: comparing it
// with a bound raises the invalid flag by design (the bounds let it through).

class ModuleMends : public ModuleTest {
protected:
    // Every token an element or global record reads.
    std::vector<std::uint32_t> tokens()
    {
        std::vector<std::uint32_t> found = {power_token,    ap_master_token, adf_freq_ext_token, dme_speed_token,
                                            dme_time_token, com1_sel_token,  nav1_act_token,     com2_sel_token,
                                            nav2_act_token, tick_token};
        for (const host::GaugeInstance& g : panel_.gauges()) {
            for (const host::ElementInstance& e : g.elements) {
                if (e.record->kind == ElementKind::icon)
                    found.push_back(reinterpret_cast<IconElement*>(e.record)->source.token);
                else if (e.record->kind == ElementKind::string)
                    found.push_back(reinterpret_cast<StringElement*>(e.record)->sources[0].token);
            }
        }
        return found;
    }

    // Every gauge updated and drawn, every rectangle clicked at its centre, then
    // all drawn again, so each callback reads the value at least once.
    void exercise_everything()
    {
        panel_.cycle();
        for (host::GaugeInstance& g : panel_.gauges()) {
            for (const MouseRect* rect : g.rects) {
                panel_.click(g, rect->box.x + rect->box.w / 2, rect->box.y + rect->box.h / 2);
                panel_.cycle();
            }
        }
        trace();
    }
};

// Past the int range: no float-to-integer conversion anywhere may raise invalid.
TEST_F(ModuleMends, ValuesPastTheIntRangeRaiseNoInvalidFlag)
{
    const double extremes[] = {inf_value,      -inf_value, 1e300, -1e300,       largest_float,
                               -largest_float, 1e12,       -1e12, 2147483648.0, -2147483649.0};
    for (const double value : extremes) {
        SCOPED_TRACE(value);
        for (const std::uint32_t token : tokens())
            set(token, value);
        set(power_token, 1.0);  // units stay switchable, so the guarded handlers run too
        std::feclearexcept(FE_ALL_EXCEPT);
        exercise_everything();
        const int flags = std::fetestexcept(FE_INVALID);
        EXPECT_EQ(flags, 0) << "raised" << raised(flags);
    }
}

// Past the float range: every readout's first step is the rounding to a float,
// which must give infinity without the overflow flag. (The largest float itself
// is left out: the OAT's Celsius product of it overflows in float arithmetic,
// which IEEE defines as infinity.)
TEST_F(ModuleMends, ValuesPastTheFloatRangeRaiseNoOverflowFlag)
{
    const double extremes[] = {1e300, -1e300, float_overflow_threshold,          -float_overflow_threshold,
                               1e39,  -1e39,  std::numeric_limits<double>::max()};
    for (const double value : extremes) {
        SCOPED_TRACE(value);
        for (const std::uint32_t token : tokens())
            set(token, value);
        set(power_token, 1.0);
        std::feclearexcept(FE_ALL_EXCEPT);
        exercise_everything();
        const int flags = std::fetestexcept(FE_OVERFLOW);
        EXPECT_EQ(flags, 0) << "raised" << raised(flags);
    }
}

// The VFR button truncates a NaN count to 0 without the invalid flag, and the
// timeout's exact comparison with NaN is a quiet one.
TEST_F(ModuleMends, VfrPressAtANanCountStampsZeroQuietly)
{
    set(power_token, 1.0);
    set(tick_token, nan_value);
    draw("XPNR");
    std::feclearexcept(FE_ALL_EXCEPT);
    update("XPNR");
    click("XPNR", 190, 60);  // VFR
    update("XPNR");
    const int flags = std::fetestexcept(conversion_faults);
    EXPECT_EQ(xpndr_vfr_stamp, 0);
    EXPECT_EQ(xpndr_vfr_flash, 1);
    EXPECT_EQ(flags, 0) << "raised" << raised(flags);
}

// Both stamp mends in one run: a press at a count past the int range holds the
// stamp at INT32_MAX, whose + 5 wraps to INT32_MIN + 4 = -2147483644; the
// light goes out when the count reads exactly that.
TEST_F(ModuleMends, StampHeldAtTheTopWrapsToItsTimeout)
{
    set(power_token, 1.0);
    set(tick_token, 1e12);
    draw("XPNR");
    update("XPNR");
    click("XPNR", 190, 60);  // VFR
    EXPECT_EQ(xpndr_vfr_stamp, INT32_MAX);
    EXPECT_EQ(xpndr_vfr_flash, 1);
    set(tick_token, 2147483652.0);  // the unwrapped sum: no timeout
    update("XPNR");
    EXPECT_EQ(xpndr_vfr_flash, 1);
    set(tick_token, -2147483644.0);
    update("XPNR");
    EXPECT_EQ(xpndr_vfr_flash, 0);
    EXPECT_EQ(xpndr_vfr_stamp, -100);
}

// ---------------------------------------------------------------------------
// Conversions of host values that C++ leaves undefined.

TEST(Conversions, TruncationToInt32IsTotal)
{
    const struct {
        double value;
        std::int32_t expected;
    } rows[] = {
        {100.7, 100},
        {-100.7, -100},
        {0.0, 0},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {1e300, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {-1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {nan_value, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(truncate_to_int32(row.value), row.expected);
    }
}

TEST(Conversions, NearestFloatRoundsPastTheLargestFloatToInfinity)
{
    constexpr double largest = std::numeric_limits<float>::max();
    EXPECT_EQ(nearest_float(largest), std::numeric_limits<float>::max());
    EXPECT_EQ(nearest_float(std::nextafter(340282356779733661637539395458142568448.0, 0.0)),
              std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isinf(nearest_float(340282356779733661637539395458142568448.0)));
    EXPECT_TRUE(std::isinf(nearest_float(1e300)));
    EXPECT_EQ(nearest_float(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(nearest_float(nan_value)));
    EXPECT_EQ(nearest_float(0.1), 0.1f);
}

}  // namespace
}  // namespace vindrel::test
