// The host's check on results: a string callback and a mouse handler must
// return 0. A small module of its own, one string and one rectangle whose
// results each row plants, shows each wrong result counted, and the scenario
// runner putting each breach under the line it happened on.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "common/elements.h"
#include "host/run/scenario.h"

namespace vindrel::test {
namespace {

double planted_text_result = 0;
std::int32_t planted_handler_result = 0;

double VINDREL_CALL planted_text(StringElement* element)
{
    element->text[0] = '\0';
    return planted_text_result;
}

std::int32_t VINDREL_CALL planted_handler(const MousePoint*, std::uint32_t)
{
    return planted_handler_result;
}

void VINDREL_CALL no_gauge_work(const GaugeHeader*, std::int32_t, std::uintptr_t) {}

extern const GaugeHeader planted_header;
StringElement planted_string = string_element(planted_header, {0, 0, 10, 10}, no_token, 0, planted_text, end_of_chain);
ElementHeader* const planted_root = &planted_string.header;
const MouseRect planted_rects[] = {
    mouse_parent,
    mouse_child({0, 0, 10, 10}, cursor_hand, mouse_left_single, planted_handler),
    mouse_end_of_parent,
    mouse_end_of_list,
};
const GaugeHeader planted_header = gauge_header("Planted", planted_root, planted_rects, no_gauge_work);
const ModuleLinkage planted_linkage = {linkage_module_id,         nullptr, nullptr, 0, 0, linkage_module_version,
                                       {&planted_header, nullptr}};
ModuleImports planted_imports = {import_panel_services_id, nullptr, 0, nullptr};

std::unique_ptr<host::Panel> planted_panel()
{
    return std::make_unique<host::Panel>(host::LoadedModule::linked(planted_linkage, planted_imports));
}

struct ResultRow {
    const char* name;
    double text_result;
    std::int32_t handler_result;
    int string_breaches, handler_breaches;
};

void PrintTo(const ResultRow& row, std::ostream* out)
{
    *out << row.name;
}

const ResultRow good_results[] = {
    {"both_return_0", 0.0, 0, 0, 0},
    // Equal to 0 as a float: a host comparing the result with 0 sees no fault.
    {"string_returns_minus_0", -0.0, 0, 0, 0},
};

// Each is wrong because the contract's result is exactly 0.
const ResultRow bad_results[] = {
    {"string_returns_1", 1.0, 0, 1, 0},
    {"string_returns_nan", std::numeric_limits<double>::quiet_NaN(), 0, 1, 0},  // NaN equals nothing
    {"string_returns_the_smallest_double", 5e-324, 0, 1, 0},
    {"string_returns_minus_infinity", -std::numeric_limits<double>::infinity(), 0, 1, 0},
    {"handler_returns_1", 0.0, 1, 0, 1},
    {"handler_returns_minus_1", 0.0, -1, 0, 1},
    {"handler_returns_the_lowest_int", 0.0, std::numeric_limits<std::int32_t>::min(), 0, 1},
    {"both_return_1", 1.0, 1, 1, 1},
};

class ContractResults : public ::testing::TestWithParam<ResultRow> {};

// One draw and one click: each wrong result counts once, in its own counter,
// and in nothing else.
TEST_P(ContractResults, EachWrongResultIsCountedOnce)
{
    const ResultRow& row = GetParam();
    planted_text_result = row.text_result;
    planted_handler_result = row.handler_result;
    auto panel = planted_panel();
    host::GaugeInstance& gauge = *panel->find_gauge("Planted");
    panel->draw(gauge);
    panel->click(gauge, 5, 5);
    EXPECT_EQ(panel->breaches().of(host::BreachKind::string_result_not_zero), row.string_breaches);
    EXPECT_EQ(panel->breaches().of(host::BreachKind::handler_result_not_zero), row.handler_breaches);
    EXPECT_EQ(panel->breaches().total(), row.string_breaches + row.handler_breaches);
}

std::string row_name(const ::testing::TestParamInfo<ResultRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Good, ContractResults, ::testing::ValuesIn(good_results), row_name);
INSTANTIATE_TEST_SUITE_P(Bad, ContractResults, ::testing::ValuesIn(bad_results), row_name);

// Each breach goes under its line; a reload starts the count of the new load
// from 0, so the breaches of the line after it are neither lost nor doubled.
TEST(ContractResults, ScenarioPutsEachBreachUnderItsLine)
{
    planted_text_result = 1;
    planted_handler_result = 1;
    std::ostringstream trace;
    host::ScenarioRunner runner(
        planted_panel(), [](std::string&) { return planted_panel(); }, trace);
    host::ScenarioError error;
    ASSERT_TRUE(
        runner.run_text("draw\n# nothing here\nclick Planted 5 5\nclick Planted 50 50\ncycle 3\nreload\ndraw\n", error))
        << error.line << ": " << error.reason;
    const std::vector<host::ScenarioBreach>& breaches = runner.breaches();
    ASSERT_EQ(breaches.size(), 4u);
    const struct {
        int line;
        const char* description;
        int count;
    } expected[] = {
        {1, "a string callback returned other than 0", 1},
        {3, "a mouse handler returned other than 0", 1},
        {5, "a string callback returned other than 0", 3},
        {7, "a string callback returned other than 0", 1},
    };
    for (std::size_t i = 0; i < breaches.size(); ++i) {
        SCOPED_TRACE("breach " + std::to_string(i + 1));
        EXPECT_EQ(breaches[i].line, expected[i].line);
        EXPECT_EQ(breaches[i].message, expected[i].description);
        EXPECT_EQ(breaches[i].count, expected[i].count);
    }
}

}  // namespace
}  // namespace vindrel::test
