// The scenario language is the runner's tables: the command list at the top of
// host/run/scenario.h and the README's command table must name every row,
// in the table's order, as its usage writes it; every argument a usage names
// has its row in the table of arguments; and docs/host-contract.md gives the
// tables of arguments and of their forms as the runner declares them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/run/scenario.h"
#include "tests/support/doc_tables.h"

namespace vindrel::host {
namespace {

using vindrel::test::read_source;

std::vector<std::string> table_forms()
{
    std::vector<std::string> forms;
    for (const ScenarioCommand& command : scenario_commands())
        forms.push_back(command_form(command));
    return forms;
}

// The first cell of each row of the README table headed "| Command | Does |".
std::vector<std::string> readme_forms(const std::string& readme)
{
    std::vector<std::string> forms;
    std::istringstream lines(readme);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("| Command | Does |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("| `", 0) != 0)
            break;
        const auto end = line.find("` |");
        std::string form = end == std::string::npos ? line : line.substr(3, end - 3);
        // A table cell writes the usage's '|' as "\\|".
        for (auto bar = form.find("\\|"); bar != std::string::npos; bar = form.find("\\|", bar))
            form.erase(bar, 1);
        forms.push_back(form);
    }
    return forms;
}

// The commands of the comment at the top of the header: "//   FORM  what it does".
std::vector<std::string> header_forms(const std::string& header)
{
    std::vector<std::string> forms;
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line) && line.rfind("//", 0) == 0) {
        if (line.rfind("//   ", 0) != 0 || line.size() < 6 || line[5] == ' ')
            continue;
        // The form ends where two spaces start the description.
        const std::string rest = line.substr(5);
        const auto gap = rest.find("  ");
        forms.push_back(rest.substr(0, gap));
    }
    return forms;
}

TEST(ScenarioCommands, TheReadmeTableListsEveryRowInOrder)
{
    const std::string readme = read_source("README.md");
    ASSERT_FALSE(readme.empty()) << "cannot read README.md";
    EXPECT_EQ(readme_forms(readme), table_forms());
}

TEST(ScenarioCommands, TheHeaderCommentListsEveryRowInOrder)
{
    const std::string header = read_source("host/run/scenario.h");
    ASSERT_FALSE(header.empty()) << "cannot read host/run/scenario.h";
    EXPECT_EQ(header_forms(header), table_forms());
}

// "GAUGE X Y [HOLD]" names GAUGE, X, Y and HOLD; "[GAUGE ...]" names GAUGE.
std::vector<std::string> usage_arguments(const ScenarioCommand& command)
{
    std::vector<std::string> names;
    std::istringstream words(command.arguments);
    for (std::string word; words >> word;) {
        if (word.front() == '[')
            word.erase(0, 1);
        if (!word.empty() && word.back() == ']')
            word.pop_back();
        if (word != "..." && !word.empty())
            names.push_back(word);
    }
    return names;
}

TEST(ScenarioArguments, EveryArgumentOfAUsageHasItsRow)
{
    for (const ScenarioCommand& command : scenario_commands()) {
        for (const std::string& name : usage_arguments(command)) {
            SCOPED_TRACE(command_form(command));
            bool found = false;
            for (const ScenarioArgument& row : scenario_arguments())
                found = found || name == row.name;
            EXPECT_TRUE(found) << name << " has no row in the table of arguments";
        }
    }
}

std::string form_name(ArgumentForm form)
{
    for (const ArgumentFormRow& row : argument_forms()) {
        if (row.form == form)
            return row.name;
    }
    return "?";
}

// A whole number's range; the other forms have theirs in their rules.
std::string range_of(const ScenarioArgument& row)
{
    const bool whole = row.form == ArgumentForm::decimal || row.form == ArgumentForm::decimal_or_hex;
    return whole ? std::to_string(row.low) + " to " + std::to_string(row.high) : "";
}

TEST(ScenarioArguments, TheContractGivesTheTableOfArguments)
{
    std::vector<vindrel::test::TableRow> rows;
    for (const ScenarioArgument& row : scenario_arguments())
        rows.push_back({std::string("`") + row.name + "`", form_name(row.form), range_of(row), row.holds});
    const std::string table = vindrel::test::markdown_table({"Argument", "Form", "Range", "Holds"}, rows);
    const std::string contract = read_source("docs/host-contract.md");
    ASSERT_FALSE(contract.empty()) << "cannot read docs/host-contract.md";
    EXPECT_TRUE(vindrel::test::holds_table(contract, table)) << "docs/host-contract.md must hold:\n" << table;
}

TEST(ScenarioArguments, TheContractGivesTheTableOfForms)
{
    std::vector<vindrel::test::TableRow> rows;
    for (const ArgumentFormRow& row : argument_forms())
        rows.push_back({row.name, row.rules});
    const std::string table = vindrel::test::markdown_table({"Form", "Takes"}, rows);
    const std::string contract = read_source("docs/host-contract.md");
    ASSERT_FALSE(contract.empty()) << "cannot read docs/host-contract.md";
    EXPECT_TRUE(vindrel::test::holds_table(contract, table)) << "docs/host-contract.md must hold:\n" << table;
}

// A count outside a row's range is refused with the row's own usage, before
// its handler could act: the line changes nothing and traces nothing.
TEST(ScenarioCommands, AWrongCountIsRefusedWithTheRowsUsage)
{
    struct Row {
        const char* line;
        const char* reason;
    };
    const Row rows[] = {
        {"set 1", "set takes TOKEN VALUE"},
        {"word 1 2 3", "word takes TOKEN WORD"},
        {"click AP 1", "click takes GAUGE X Y [HOLD]"},
        {"cycle 1 2", "cycle takes [N]"},
        {"reload now", "reload takes no arguments"},
        {"model", "model takes on or off"},
        {"model on off", "model takes on or off"},
    };
    std::string error;
    auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    std::ostringstream trace;
    ScenarioRunner runner(std::make_unique<Panel>(std::move(module)), nullptr, trace);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::string reason;
        EXPECT_FALSE(runner.run_line(row.line, reason));
        EXPECT_EQ(reason, row.reason);
    }
    EXPECT_EQ(trace.str(), "");
}

}  // namespace
}  // namespace vindrel::host
