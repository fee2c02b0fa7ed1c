// The ADF: its text from token 18 and its ON button.
#include <cmath>
#include <limits>

#include "module_fixture.h"

namespace vindrel::test {
namespace {

// ADF readout: token 16 from the element, token 18 from the global record as
// the ADF's pre-update left it.

TEST_F(ModuleTest, AdfTextTakesToken18FromTheLastPreUpdate)
{
    set_word(16, 0x0350);
    set_word(18, 0x0005);
    update("ADF");
    EXPECT_EQ(text("ADF", 2), "0350.5");
    set_word(18, 0x0100);
    EXPECT_EQ(text("ADF", 2), "0350.5") << "token 18 is not refreshed by the draw";
    update("ADF");
    EXPECT_EQ(text("ADF", 2), "1350.0");
}

TEST_F(ModuleTest, AdfOnTogglesAndSendsBothEventsEveryTime)
{
    const std::int32_t rows[][2] = {{0, 1}, {1, 0}, {2, 0}};  // before, after
    for (auto [before, after] : rows) {
        SCOPED_TRACE(before);
        adf_on = before;
        click("ADF", 219, 54);
        EXPECT_EQ(adf_on, after);
        EXPECT_EQ(trace(), (Trace{event_line(0x1024A), event_line(0x1024B), click2_upper}));
    }
}

}  // namespace
}  // namespace vindrel::test
