// A gauge placed twice: the module has one set of records for it, and the
// host serves each instance from its own text buffers and results.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/panel/panel.h"
#include "module/exports.h"

namespace vindrel::test {
namespace {

constexpr std::uint32_t com1_active_token = 23;  // a packed BCD word
constexpr int com1_active_element = 2;

class InstancesTest : public ::testing::Test {
protected:
    InstancesTest() : panel_(host::LoadedModule::linked(Linkage, ImportTable)) {}

    void place(const std::vector<std::string>& names)
    {
        std::string error;
        ASSERT_TRUE(panel_.place(names, error)) << error;
    }
    const char* com1_text(const host::GaugeInstance& gauge) const
    {
        return gauge.elements[com1_active_element - 1].text.get();
    }

    host::Panel panel_;
};

// Each instance keeps the text its own draw wrote: the record's text field is
// pointed at the instance's buffer before its callback, not once for all.
TEST_F(InstancesTest, EachInstanceKeepsTheTextOfItsOwnDraw)
{
    place({"NavCom1", "NavCom1"});
    host::GaugeInstance& first = *panel_.find_gauge("NavCom1", 1);
    host::GaugeInstance& second = *panel_.find_gauge("NavCom1", 2);
    ASSERT_NE(&first, &second);
    panel_.tokens().set_word(com1_active_token, 0x1850);
    panel_.draw(first);
    panel_.tokens().set_word(com1_active_token, 0x2272);
    panel_.draw(second);
    EXPECT_STREQ(com1_text(first), "118.50");
    EXPECT_STREQ(com1_text(second), "122.72");
    const auto* record = reinterpret_cast<const StringElement*>(second.elements[com1_active_element - 1].record);
    EXPECT_EQ(record, reinterpret_cast<const StringElement*>(first.elements[com1_active_element - 1].record))
        << "one record serves both";
    EXPECT_EQ(record->text, com1_text(second)) << "the record points at the buffer drawn last";
    const std::vector<host::TraceEntry> trace = panel_.take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(std::get<host::TextDrawn>(trace.front()).instance, 1);
    ASSERT_TRUE(std::holds_alternative<host::PictureDrawn>(trace.back())) << "the chain ends in icons";
    EXPECT_EQ(std::get<host::PictureDrawn>(trace.back()).instance, 2);
}

TEST_F(InstancesTest, OnlyARepeatedGaugeIsNumbered)
{
    place({"OAT", "NavCom1", "ADF", "NavCom1", "NavCom1"});
    std::vector<std::pair<std::string, int>> built;
    for (const host::GaugeInstance& gauge : panel_.gauges())
        built.emplace_back(gauge.name, gauge.instance);
    EXPECT_EQ(built, (std::vector<std::pair<std::string, int>>{
                         {"OAT", 0}, {"NavCom1", 1}, {"ADF", 0}, {"NavCom1", 2}, {"NavCom1", 3}}));
    EXPECT_EQ(panel_.find_gauge("ADF", 1), panel_.find_gauge("ADF")) << "the only instance is the first";
    EXPECT_EQ(panel_.find_gauge("NavCom1", 4), nullptr);
    EXPECT_EQ(panel_.find_gauge("XPNR"), nullptr) << "a gauge not placed is not built";
}

TEST_F(InstancesTest, AnUnknownNameLeavesTheInstancesAsTheyWere)
{
    place({"NavCom1", "NavCom1"});
    std::string error;
    EXPECT_FALSE(panel_.place({"OAT", "NavCon1"}, error));
    EXPECT_EQ(error, "the module has no gauge \"NavCon1\"");
    ASSERT_EQ(panel_.gauges().size(), 2u);
    // The records still point at living buffers: a draw writes into the instance's own.
    panel_.tokens().set_word(com1_active_token, 0x1850);
    panel_.draw(panel_.gauges()[1]);
    EXPECT_STREQ(com1_text(panel_.gauges()[1]), "118.50");
}

}  // namespace
}  // namespace vindrel::test
