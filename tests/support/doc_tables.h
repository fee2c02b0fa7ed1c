// Tables the documents must hold as the code declares them: a test builds the
// Markdown table from the code's rows, and the document must contain it line
// for line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vindrel::test {

// A file of the source tree, whole; empty when it cannot be read.
inline std::string read_source(const std::string& name)
{
    std::ifstream in(std::string(VINDREL_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using TableRow = std::vector<std::string>;

// "| a | b |" rows under "|---|---|", a '|' inside a cell written "\|".
inline std::string markdown_table(const TableRow& header, const std::vector<TableRow>& rows)
{
    auto line = [](const TableRow& cells) {
        std::string text = "|";
        for (const std::string& cell : cells) {
            text += ' ';
            for (const char c : cell)
                text += c == '|' ? std::string("\\|") : std::string(1, c);
            text += " |";
        }
        return text + "\n";
    };
    std::string table = line(header) + "|";
    for (std::size_t i = 0; i < header.size(); ++i)
        table += "---|";
    table += "\n";
    for (const TableRow& row : rows)
        table += line(row);
    return table;
}

// Whether `document` holds `table` as whole lines.
inline bool holds_table(const std::string& document, const std::string& table)
{
    for (auto at = document.find(table); at != std::string::npos; at = document.find(table, at + 1)) {
        if (at == 0 || document[at - 1] == '\n')
            return true;
    }
    return false;
}

}  // namespace vindrel::test
