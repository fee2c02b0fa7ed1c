// The reader of request targets: escapes decoded in the path and the query,
// '+' a space in the query only, pairs in their order, malformed escapes refused.
#include "host/parse/query.h"

#include <gtest/gtest.h>

namespace vindrel::host {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    const char* text;
    bool plus_is_space;
    // A std::string, so that it can hold a NUL: "a\0b"s has three bytes, where a plain C string
    // would end after the a.
    std::string expected;
};

// The escaped plus pins the order of work: a '+' that comes out of "%2B" must not then be turned
// into a space, so pluses cannot be replaced after decoding.
const DecodeCase decodes[] = {
    {"plain text unchanged", "/state", false, "/state"}, {"an escape in either case", "%2e%2E%41", false, "..A"},
    {"plus kept in a path", "/a+b", false, "/a+b"},      {"plus a space in a query", "a+b", true, "a b"},
    {"an escaped plus stays a plus", "%2B", true, "+"},  {"an encoded NUL is a NUL byte", "a%00b", false, "a\0b"s},
    {"a byte above ASCII", "%C3%BC", false, "\xC3\xBC"},
};

TEST(PercentDecode, DecodesEachEscapeAsItsByte)
{
    for (const DecodeCase& c : decodes) {
        SCOPED_TRACE(c.name);
        const auto decoded = percent_decode(c.text, c.plus_is_space);
        // A failure here ends the whole test, so the rows after it do not run; the trace names the
        // row that stopped it.
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.expected);
    }
}

struct BadCase {
    const char* text;
    const char* why;
};

// "%-1" matters because a general number reader such as strtol would take "-1" as a number; both
// characters after the percent sign must be hex digits.
const BadCase bad[] = {
    {"%", "an escape with no digits"},
    {"a%4", "an escape cut short"},
    {"%zz", "not hex"},
    {"%-1", "a sign is not a digit"},
};

// Each bad text is tried alone, as a value and as a name. "a%4" thus becomes "a=a%4" and "a%4=1",
// so one malformed escape on either side refuses the whole query.
TEST(PercentDecode, RefusesMalformedEscapes)
{
    for (const BadCase& c : bad) {
        EXPECT_EQ(percent_decode(c.text, false), std::nullopt) << c.why;
        // Both calls below share this vector, and its contents are not checked, so the test
        // promises nothing about what a refused query leaves in it.
        std::vector<QueryParameter> parameters;
        EXPECT_FALSE(read_query(std::string("a=") + c.text, parameters)) << c.why << ", in a value";
        EXPECT_FALSE(read_query(std::string(c.text) + "=1", parameters)) << c.why << ", in a name";
    }
}

struct QueryCase {
    const char* name;
    const char* query;
    // A list of pairs and not a map, since the order and repeated names count: "n=1&n=2" must give
    // two entries.
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST(ReadQuery, SplitsPairsInTheirOrderEachDecoded)
{
    // A piece splits at its first equals sign, so "a=b=c" is a with "b=c". "a" and "b=" both give
    // an empty value and cannot be told apart afterwards.
    const QueryCase cases[] = {
        {"empty", "", {}},
        {"one pair", "scale=2", {{"scale", "2"}}},
        {"several, in order", "gauge=NavCom1&x=25&y=82", {{"gauge", "NavCom1"}, {"x", "25"}, {"y", "82"}}},
        {"a name twice is kept twice", "n=1&n=2", {{"n", "1"}, {"n", "2"}}},
        {"no value, and an empty one", "a&b=", {{"a", ""}, {"b", ""}}},
        {"empty pieces skipped", "&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        {"escapes and pluses decoded", "file=..%2f..%2fx&t=a+b", {{"file", "../../x"}, {"t", "a b"}}},
        {"an equals sign in a value", "a=b=c", {{"a", "b=c"}}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QueryParameter> parameters;
        ASSERT_TRUE(read_query(c.query, parameters));
        // The sizes must match before the loop, which indexes expected by the length of
        // parameters.
        ASSERT_EQ(parameters.size(), c.expected.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            EXPECT_EQ(parameters[i].name, c.expected[i].first);
            EXPECT_EQ(parameters[i].value, c.expected[i].second);
        }
    }
}

}  // namespace
}  // namespace vindrel::host
