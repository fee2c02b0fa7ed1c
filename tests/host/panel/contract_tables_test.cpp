// docs/host-contract.md gives the table of services and places and the list
// of breaches exactly as host/panel/contract_checks.h declares them, so a
// host written from the document holds a module to what ours does.
#include <gtest/gtest.h>

#include "host/panel/contract_checks.h"
#include "tests/support/doc_tables.h"

namespace vindrel::test {
namespace {

const char* const contract = "docs/host-contract.md";

std::string code(const char* name)
{
    return std::string("`") + name + "`";
}

TEST(ContractTables, TheDocumentGivesTheTableOfServicesAndPlaces)
{
    TableRow header = {"Service"};
    for (const host::PlaceRow& place : host::module_places)
        header.push_back(place.name);
    std::vector<TableRow> rows;
    for (const host::ServiceRule& rule : host::service_rules) {
        TableRow row = {code(rule.name)};
        for (const bool allowed : rule.allowed_in)
            row.push_back(allowed ? "allowed" : "breach");
        rows.push_back(row);
    }
    const std::string table = markdown_table(header, rows);
    const std::string document = read_source(contract);
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    EXPECT_TRUE(holds_table(document, table)) << contract << " must hold this table:\n" << table;
}

TEST(ContractTables, TheDocumentListsEveryBreachWithItsMessage)
{
    std::vector<TableRow> rows;
    for (const host::BreachRow& kind : host::breach_rows)
        rows.push_back({code(kind.name), kind.message, kind.when});
    const std::string table = markdown_table({"Kind", "Message", "Counted when"}, rows);
    const std::string document = read_source(contract);
    ASSERT_FALSE(document.empty()) << "cannot read " << contract;
    EXPECT_TRUE(holds_table(document, table)) << contract << " must hold this table:\n" << table;
}

}  // namespace
}  // namespace vindrel::test
