// The README's list of the check's messages held to the code: a row for
// every kind of message_kinds and none else, each with the kind's severity,
// and its example exactly what the check prints for a panel.cfg that shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/panel_cfg/check_command.h"

namespace vindrel::host::panel_cfg {
namespace {

// The severity is kept as the cell's plain text and the example without its backquotes, so the
// test can compare both directly with strings it builds from the code.
struct ReadmeRow {
    std::string severity, example;
};

// The rows "| `kind` | severity | `example` |" of the README's section on the check.
std::map<std::string, ReadmeRow> readme_rows(std::string& error)
{
    // A README that cannot be opened adds nothing to error: the loop does not run, the map stays
    // empty, and the test then reports the kinds as missing from the README.
    std::ifstream in(std::string(VINDREL_SOURCE_DIR) + "/README.md");
    std::map<std::string, ReadmeRow> rows;
    bool in_section = false;
    for (std::string line; std::getline(in, line);) {
        // Each level-two heading sets the flag anew, so the section ends at the next one. A "### "
        // heading does not match, as its third character is no blank, and leaves the flag alone.
        if (line.rfind("## ", 0) == 0)
            in_section = line == "## Check your panel.cfg";
        // The opening backquote tells the rows of kinds from a table's heading and its line of
        // dashes.
        if (!in_section || line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        // Dropping the first bar keeps getline from giving an empty cell before the kind, and the
        // last bar ends the third cell without starting a fourth. The substr below then takes one
        // blank off each side, so " error " becomes "error". A bar inside an example would split
        // it into more cells, and the row is reported below.
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(cell.substr(1, cell.size() - 2));
        // Gives the text between the backquotes, or an empty string for a cell that is not quoted
        // or has nothing between them; the caller takes empty to mean malformed.
        const auto code = [](const std::string& cell) {
            return cell.size() > 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2)
                                                                                : std::string();
        };
        // Bad rows are gathered in error rather than ending the read, so one run of the test names
        // them all.
        if (cells.size() != 3 || code(cells[0]).empty() || code(cells[2]).empty()) {
            error += "not a row of kind, severity and example: " + line + "\n";
            continue;
        }
        // try_emplace keeps the first row of a kind and leaves it unchanged by a second, which is
        // only reported.
        if (!rows.try_emplace(code(cells[0]), ReadmeRow{cells[1], code(cells[2])}).second)
            error += "listed twice: " + cells[0] + "\n";
    }
    return rows;
}

// A panel.cfg for each kind of message, judged against the built module in
// the fixtures' folder (where notes.bmp is a text file and panel.bmp missing).
const std::string titled = "[Window Titles]\nWindow00=Main Panel\n[Window00]\n";
const std::string sized = titled + "size_mm=300,200\n";

// One text for each kind; it may show other kinds too, since the test picks out the messages of
// the kind it is on. Small details carry the fault: gauge_number_rest has a letter O in "1O". The
// ADF is 255 wide, so at x=100 it reaches 355 and sticks out of the 300 wide window, while at
// x=400 it lies wholly outside.
const std::map<Message, std::string> showing = {
    {Message::utf8_mark, "\xEF\xBB\xBF" + sized},
    {Message::header_unclosed, sized + "[Window01\n"},
    {Message::stray_line, sized + "gauge00 Vindrel!ADF, 10, 10\n"},
    {Message::key_before_section, "size_mm=300,200\n" + sized},
    {Message::key_twice, sized + "size_mm=376,561\n"},
    {Message::section_twice, sized + "[Window00]\n"},
    {Message::title_past_gap, "[Window Titles]\nWindow00=Main Panel\nWindow02=GPS\n[Window00]\n"},
    {Message::title_past_last, "[Window Titles]\nWindow00=Main Panel\nWindow70=Overhead\n[Window00]\n"},
    {Message::title_key_form, "[Window Titles]\nWindow00=Main Panel\nWindow1=Radio Stack\n[Window00]\n"},
    {Message::title_not_window, "[Window Titles]\nWindow00=Main Panel\nRadios=Radio Stack\n[Window00]\n"},
    {Message::title_without_section, "[Window Titles]\nWindow00=Main Panel\nWindow01=Radio Stack\n[Window00]\n"},
    {Message::section_never_opened, sized + "[Window05]\nsize_mm=100,100\n"},
    {Message::window_key_form, sized + "background_color=44,46\n"},
    {Message::window_key_not_number, titled + "size_mm=376x561\n"},
    {Message::window_key_range, sized + "position=9\n"},
    {Message::gauge_key_form, sized + "gauge1=Vindrel!ADF, 10, 10\n"},
    {Message::gauge_not_file_gauge, sized + "gauge00=VindrelADF, 10, 10\n"},
    {Message::gauge_number_range, sized + "gauge00=Vindrel!ADF, 10, 10, -50\n"},
    {Message::gauge_place_unread, sized + "gauge00=Vindrel!ADF, 10\n"},
    {Message::gauge_number_rest, sized + "gauge00=Vindrel!ADF, 1O, 10\n"},
    {Message::gauge_height_alone, sized + "gauge00=Vindrel!ADF, 10, 10, , 40\n"},
    {Message::gauge_file_extension, sized + "gauge00=Vindrel.gau!ADF, 10, 10\n"},
    {Message::gauge_bang_blanks, sized + "gauge00=Vindrel ! ADF, 10, 10\n"},
    {Message::gauge_unknown, sized + "gauge00=Vindrel!NavCon1, 10, 10\n"},
    {Message::gauge_name_case, sized + "gauge00=Vindrel!adf, 10, 10\n"},
    {Message::gauge_parameter, sized + "gauge00=Vindrel!ADF, 10, 10, 255, 66, 1\n"},
    {Message::gauge_zero_size, sized + "gauge00=Vindrel!ADF, 0,0,0,0\n"},
    {Message::gauge_stretched, sized + "gauge00=Vindrel!AP, 10, 10, 250, 150\n"},
    {Message::gauge_outside, sized + "gauge00=Vindrel!ADF, 400, 10\n"},
    {Message::gauge_sticks_out, sized + "gauge00=Vindrel!ADF, 100, 10\n"},
    {Message::window_no_units, titled + "gauge00=Vindrel!ADF, 10, 10\n"},
    {Message::background_missing, titled + "file=panel.bmp\n"},
    {Message::background_not_bmp, titled + "file=notes.bmp\n"},
};

// Gives an empty GaugeFile when loading fails. GoogleTest's ASSERT macros need a function
// returning void, so this one uses EXPECT and returns early, and the caller's ASSERT on the gauges
// stops the test.
GaugeFile loaded_gauge_file()
{
    std::string error;
    auto module = vindrel::host::LoadedModule::load(VINDREL_MODULE_PATH, error);
    // The bitmaps are tried only once the module has loaded, so error still holds the module's own
    // failure when that came first.
    auto bitmaps = module ? vindrel::host::BitmapLibrary::for_module(
                                VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error)
                          : nullptr;
    EXPECT_NE(bitmaps, nullptr) << error;
    if (bitmaps == nullptr)
        return {};
    // The panel takes over the module, and both it and the bitmaps end with this function, so the
    // GaugeFile returned must not refer to them.
    const vindrel::host::Panel panel(std::move(module));
    return module_gauge_file(panel, *bitmaps);
}

// Goes both ways: from the code's kinds to the README's rows, then from the rows back to the
// kinds. A kind without a text here ends the test, while one without a row is noted and the loop
// goes on.
TEST(CheckMessages, TheReadmeListsEveryKindWithItsSeverityAndWhatTheCheckPrints)
{
    std::string error;
    const std::map<std::string, ReadmeRow> rows = readme_rows(error);
    EXPECT_EQ(error, "");
    const GaugeFile ours = loaded_gauge_file();
    ASSERT_FALSE(ours.gauges.empty());
    std::size_t listed = 0;
    for (const MessageKind& kind : message_kinds) {
        SCOPED_TRACE(kind.name);
        const auto input = showing.find(kind.kind);
        ASSERT_NE(input, showing.end()) << "no panel.cfg here shows it";
        const PanelFile panel = read_panel_cfg(input->second);
        const CheckReport report = check_panel(panel, ours, VINDREL_FIXTURES);
        // Messages of this kind are joined by line breaks. A README row is a single line, so a
        // text must make its kind appear exactly once to match.
        std::string printed;
        for (const Problem& problem : report.problems)
            if (problem.kind == kind.kind)
                printed += (printed.empty() ? "" : "\n") + problem_line(problem, "panel.cfg");
        ASSERT_NE(printed, "") << "the panel.cfg does not show it";
        const auto row = rows.find(kind.name);
        if (row == rows.end()) {
            // The failure carries the printed message, which is just what the missing row's
            // example has to hold.
            ADD_FAILURE() << "the README lists no `" << kind.name << "`; the check prints:\n" << printed;
            continue;
        }
        ++listed;
        EXPECT_EQ(row->second.severity, kind.severity == Severity::error ? "error" : "warning");
        EXPECT_EQ(row->second.example, printed);
    }
    for (const auto& [name, row] : rows) {
        bool known = false;
        for (const MessageKind& kind : message_kinds)
            known = known || name == kind.name;
        EXPECT_TRUE(known) << "the README lists `" << name << "`, which the check never prints";
    }
    // The loops already catch a kind without a row and a row without a kind. The count also
    // catches two kinds sharing one name, which would find the same row twice.
    EXPECT_EQ(listed, rows.size());
}

}  // namespace
}  // namespace vindrel::host::panel_cfg
