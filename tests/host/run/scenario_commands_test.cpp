// The scenario language is the runner's table: the command list at the top of
// host/run/scenario.h and the README's command table must name every row,
// in the table's order, as its usage writes it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/run/scenario.h"

namespace vindrel::host {
namespace {

std::string read_source(const std::string& name)
{
    std::ifstream in(std::string(VINDREL_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
        {"word 1 2 3", "word takes TOKEN VALUE"},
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
