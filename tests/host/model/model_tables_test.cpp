// docs/host-contract.md gives the model as the host runs it: the event table
// row for row as host/model/sim_model.cpp declares it, a rule for every
// effect the table names, the constants of each step, and exactly the
// tokens a step writes.
#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <sstream>

#include "host/model/sim_model.h"
#include "host/run/trace_json.h"
#include "tests/support/doc_tables.h"

namespace vindrel::test {
namespace {

using host::SimModel;

const char* const contract = "docs/host-contract.md";

// Gives the shortest text that reads back as the same double, whatever the locale: 0.5 is "0.5"
// and 100.0 is "100". The document must therefore carry a constant's full digits, not a rounded
// figure.
std::string number(double value)
{
    char digits[32];
    // The longest such text has 24 characters, so the buffer cannot run short. to_chars writes no
    // terminating null, which is why the string is built up to the returned end.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string signed_step(int amount)
{
    // to_string brings its own minus sign but no plus: 100 gives "+100", -1 gives "-1" and 0 stays
    // "0".
    return amount > 0 ? "+" + std::to_string(amount) : std::to_string(amount);
}

TEST(ModelTables, TheContractGivesTheEventTable)
{
    std::vector<TableRow> rows;
    for (const host::EventEffect& row : SimModel::event_effects()) {
        rows.push_back({host::hex(row.event), row.name, std::string("`") + row.effect + "`", std::to_string(row.token),
                        std::to_string(row.partner), signed_step(row.amount), std::to_string(row.shift),
                        number(row.low), number(row.high)});
    }
    const std::string table =
        markdown_table({"Event", "Name", "Effect", "Token", "Partner", "Amount", "Shift", "Low", "High"}, rows);
    const std::string document = read_source(contract);
    // Stops here when the document cannot be read, so that this is not reported as a missing
    // table.
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    EXPECT_TRUE(holds_table(document, table)) << contract << " must hold this table:\n" << table;
}

TEST(ModelTables, TheContractGivesTheRuleOfEveryEffect)
{
    const std::string document = read_source(contract);
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    // Several events share an effect, so the set asks for each rule once.
    std::set<std::string> effects;
    for (const host::EventEffect& row : SimModel::event_effects())
        effects.insert(row.effect);
    for (const std::string& effect : effects) {
        // "- `com_whole`: ..." alone, or among others: "- `nav_whole`, `nav_fraction`: ...".
        const bool listed = document.find("- `" + effect + "`: ") != std::string::npos ||
                            document.find("- `" + effect + "`, ") != std::string::npos ||
                            document.find(", `" + effect + "`: ") != std::string::npos ||
                            document.find(", `" + effect + "`, ") != std::string::npos;
        // The searches need "- " or ", " before the quoted name, so the event table's own Effect
        // cells, which follow a "|", do not count as a rule.
        EXPECT_TRUE(listed) << contract << " gives no rule for the effect " << effect;
    }
}

TEST(ModelTables, TheContractGivesTheConstantsOfAStep)
{
    const auto station = [](const host::Station& s) {
        return number(s.along_nm) + " along, " + number(s.abeam_nm) + " abeam (nm)";
    };
    // Speed and starting point come from default-constructed objects, so the document states the
    // defaults. The "(3600 / 1852)" is fixed text that does not follow the constant.
    const std::vector<TableRow> rows = {
        {"`ticks_per_second`", number(host::ticks_per_second)},
        {"`ground_speed_kt`", number(host::SimSettings{}.ground_speed_kt)},
        {"`knots_per_mps`", number(host::knots_per_mps) + " (3600 / 1852)"},
        {"`start_along_track_nm`", number(SimModel().along_track_nm())},
        {"`turn_back_nm`", number(host::turn_back_nm)},
        {"`station_range_nm`", number(host::station_range_nm)},
        {"NAV 1's station", station(host::nav1_station)},
        {"NAV 2's station", station(host::nav2_station)},
    };
    const std::string table = markdown_table({"Constant", "Value"}, rows);
    const std::string document = read_source(contract);
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    EXPECT_TRUE(holds_table(document, table)) << contract << " must hold this table:\n" << table;
}

// The tokens of the table headed "| Token | After each step |".
std::set<std::uint32_t> documented_step_tokens(const std::string& document)
{
    std::set<std::uint32_t> tokens;
    std::istringstream lines(document);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line == "| Token | After each step |") {
            in_table = true;
            continue;
        }
        // The separator row must be skipped before the next check, since "|---" does not start
        // with "| " and would end the table before its first row.
        if (!in_table || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("| ", 0) != 0)
            break;
        // stoul stops at the first character that is no digit, so "| 42 | ..." gives 42. Each row
        // must start with one token number; a cell starting with other text throws and fails the
        // test.
        tokens.insert(static_cast<std::uint32_t>(std::stoul(line.substr(2))));
    }
    // Without the heading the set is empty, which cannot equal the tokens of a step that at least
    // counts the clock.
    return tokens;
}

// A step on tokens never written: the ones it writes are the table's.
TEST(ModelTables, TheContractListsEveryTokenAStepWrites)
{
    host::TokenTable tokens;
    SimModel model;
    model.step(tokens);
    std::set<std::uint32_t> written;
    for (const auto& [token, raw] : tokens.raw())
        written.insert(token);
    const std::string document = read_source(contract);
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    // Equal sets check both ways: a written token the table leaves out fails, and so does a listed
    // token the step does not write.
    EXPECT_EQ(documented_step_tokens(document), written);
}

}  // namespace
}  // namespace vindrel::test
