// The one reader of a request target's text: percent escapes decoded, and a
// query (or a form body) split into its name=value pairs in their order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vindrel::host {

// Each %XX (two hex digits, either case) as its byte; in a query or a form,
// '+' is a space too. Nothing when an escape is cut short or not hex.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

struct QueryParameter {
    std::string name, value;
};

// "a=1&b=&c" as {a, 1}, {b, ""}, {c, ""}, each decoded; empty pieces ("a=1&&b=2")
// are skipped. False, with the pairs read so far, at a malformed escape.
bool read_query(std::string_view query, std::vector<QueryParameter>& parameters);

}  // namespace vindrel::host
