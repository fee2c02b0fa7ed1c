// Readout text of the packed-decimal words: worked examples, words with digit
// groups above 9, and every word against a plain C-library formulation, also
// with a comma-decimal locale set in the process.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

#include "common/frequency_format.h"
#include "module/host_contract.h"

namespace vindrel::test {
namespace {

// A host-sized buffer, filled with a marker so a missing terminator shows.
struct TextBuffer {
    char text[string_text_capacity];
    TextBuffer() { std::memset(text, '#', sizeof text); }
};

std::string navcom_text(std::uint32_t word)
{
    TextBuffer buffer;
    format_navcom_frequency(word, buffer.text);
    return buffer.text;
}

std::string adf_text(std::uint32_t hundreds_word, std::uint32_t thousands_tenths_word)
{
    TextBuffer buffer;
    format_adf_frequency(hundreds_word, thousands_tenths_word, buffer.text);
    return buffer.text;
}

std::string xpndr_text(std::uint32_t word)
{
    TextBuffer buffer;
    format_xpndr_code(word, buffer.text);
    return buffer.text;
}

// ---------------------------------------------------------------------------
// Tables. Good rows have digit groups of 0 to 9; bad rows say what is wrong
// with their word and where the expected text comes from.

struct WordRow {
    const char* name;
    std::uint32_t word;
    const char* expected;
};

struct BadWordRow {
    const char* name;
    std::uint32_t word;
    const char* expected;
    const char* why;
};

struct AdfRow {
    const char* name;
    std::uint32_t hundreds_word;          // token 16
    std::uint32_t thousands_tenths_word;  // token 18
    const char* expected;
};

struct BadAdfRow {
    const char* name;
    std::uint32_t hundreds_word;
    std::uint32_t thousands_tenths_word;
    const char* expected;
    const char* why;
};

const WordRow navcom_good[] = {
    {"worked 118.50", 0x1850, "118.50"},      {"worked 122.72", 0x2272, "122.72"},
    {"worked all zero", 0x0000, "100.00"},    {"worked all nine", 0x9999, "199.99"},
    {"lowest com channel", 0x1800, "118.00"}, {"nav 108.05", 0x0805, "108.05"},
    {"trailing zero kept", 0x3610, "136.10"},
};

const BadWordRow navcom_bad[] = {
    {"worked 1A50", 0x1A50, "1110.50", "group 10 prints as 10 and shifts the point"},
    {"worked FFFF", 0xFFFF, "11515.15", "every group 15: text 11515.1515, two decimals kept"},
    {"00A5 rounds up", 0x00A5, "100.11", "text 100.105; its nearest float is 100.10500336, above the half"},
    {"000F rounds down", 0x000F, "100.01", "text 100.015; its nearest float is 100.01499939, below the half"},
    {"bits 16-31 ignored", 0xABCD1850, "118.50", "only the low 16 bits are groups"},
    {"all 32 bits set", 0xFFFFFFFF, "11515.15", "high half ignored, low half as FFFF"},
};

const WordRow xpndr_good[] = {
    {"worked 1200", 0x1200, "1200"}, {"worked leading zero", 0x0123, "0123"},
    {"all zero", 0x0000, "0000"},    {"all seven", 0x7777, "7777"},
    {"all nine", 0x9999, "9999"},
};

const BadWordRow xpndr_bad[] = {
    {"worked 00A0", 0x00A0, "0100", "text 00100: the parse drops the zeros, %04.0f puts one back"},
    {"worked FFFF", 0xFFFF, "15151515", "text 15151515 fits a float exactly (below 2^24)"},
    {"F000", 0xF000, "15000", "five-digit text, no padding needed"},
    {"bits 16-31 ignored", 0x77771200, "1200", "only the low 16 bits are groups"},
};

const AdfRow adf_good[] = {
    {"worked 0350.5", 0x0350, 0x0005, "0350.5"},     {"worked 1350.0", 0x0350, 0x0100, "1350.0"},
    {"worked 1699.9", 0x0699, 0x0109, "1699.9"},     {"all zero", 0x0000, 0x0000, "0000.0"},
    {"exactly the bound", 0x0700, 0x0100, "1700.0"}, {"worked 1750.5 held", 0x0750, 0x0105, "1700.0"},
    {"1700.1 held", 0x0700, 0x0101, "1700.0"},       {"1799.9 held", 0x0799, 0x0109, "1700.0"},
    {"9999.9 held", 0x0999, 0x0909, "1700.0"},       {"lowest beacon", 0x0190, 0x0000, "0190.0"},
};

const BadAdfRow adf_bad[] = {
    {"worked thousands A", 0x0234, 0x0A00, "1700.0", "text 10234.0: group 10 in the thousands, held"},
    {"tenths F", 0x0000, 0x000F, "0000.2", "text 0000.15; its nearest float 0.15000001 rounds up"},
    {"units F", 0x000F, 0x0000, "0015.0", "text 00015.0 parses as 15"},
    {"all groups F", 0xFFFF, 0xFFFF, "1700.0", "text 1515151515.15, held"},
    {"token-16 bits 12-15 ignored", 0xF350, 0x0005, "0350.5", "not a group of token 16"},
    {"token-18 bits 4-7, 12-15 ignored", 0x0350, 0xF0F5, "0350.5", "not groups of token 18"},
    {"bits 16-31 ignored", 0xFFFF0350, 0xFFFF0005, "0350.5", "only the low 16 bits are read"},
};

TEST(NavComFrequency, GoodWordsPrintTheirDigits)
{
    for (const WordRow& row : navcom_good) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(navcom_text(row.word), row.expected);
    }
}

TEST(NavComFrequency, GroupsAboveNineAndStrayBitsFollowTheText)
{
    for (const BadWordRow& row : navcom_bad) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.why);
        EXPECT_EQ(navcom_text(row.word), row.expected);
    }
}

// Groups 12 and 5 in the low byte give a text ending .125, exactly halfway
// between two outputs; either neighbour is right.
TEST(NavComFrequency, HalfwayTextsPrintEitherNeighbour)
{
    const struct {
        const char* name;
        std::uint32_t word;
        const char* down;
        const char* up;
    } rows[] = {
        {"100.125", 0x00C5, "100.12", "100.13"},
        {"118.125", 0x18C5, "118.12", "118.13"},
        {"11515.125", 0xFFC5, "11515.12", "11515.13"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = navcom_text(row.word);
        EXPECT_TRUE(text == row.down || text == row.up) << text;
    }
}

TEST(XpndrCode, GoodWordsPrintTheirDigits)
{
    for (const WordRow& row : xpndr_good) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(xpndr_text(row.word), row.expected);
    }
}

TEST(XpndrCode, GroupsAboveNineAndStrayBitsFollowTheText)
{
    for (const BadWordRow& row : xpndr_bad) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.why);
        EXPECT_EQ(xpndr_text(row.word), row.expected);
    }
}

TEST(AdfFrequency, GoodPairsPrintSixCharactersHeldTo1700)
{
    for (const AdfRow& row : adf_good) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(adf_text(row.hundreds_word, row.thousands_tenths_word), row.expected);
    }
}

TEST(AdfFrequency, GroupsAboveNineAndStrayBitsFollowTheText)
{
    for (const BadAdfRow& row : adf_bad) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.why);
        EXPECT_EQ(adf_text(row.hundreds_word, row.thousands_tenths_word), row.expected);
    }
}

TEST(Formatting, LeavesTheRestOfTheBufferAlone)
{
    // The longest outputs are 8 characters and the terminator.
    TextBuffer buffer;
    format_navcom_frequency(0xFFFF, buffer.text);
    EXPECT_STREQ(buffer.text, "11515.15");
    for (std::size_t i = 9; i < sizeof buffer.text; ++i)
        EXPECT_EQ(buffer.text[i], '#') << "byte " << i;
    TextBuffer code;
    format_xpndr_code(0xFFFF, code.text);
    for (std::size_t i = 9; i < sizeof code.text; ++i)
        EXPECT_EQ(code.text[i], '#') << "byte " << i;
}

// ---------------------------------------------------------------------------
// Every word against the C library: snprintf for the groups, strtod, a float
// cast and snprintf for the final format, all in the "C" locale.

int group(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFu);
}

// The digits, written out by hand, that a word of groups 0 to 9 must show.
bool groups_are_digits(std::uint32_t word, int count)
{
    for (int i = 0; i < count; ++i)
        if (group(word, 4 * i) > 9)
            return false;
    return true;
}

char digit(std::uint32_t word, int shift)
{
    return static_cast<char>('0' + group(word, shift));
}

// True when the float's exact decimal value lies halfway between two texts
// with `decimals` decimals: the next digit is 5 and every one after it 0.
// glibc prints the exact binary value, so "%.60f" shows it in full.
bool is_halfway(double value, int decimals)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.60f", value);
    const char* fraction = std::strchr(text, '.') + 1;
    if (fraction[decimals] != '5')
        return false;
    for (const char* c = fraction + decimals + 1; *c != '\0'; ++c)
        if (*c != '0')
            return false;
    return true;
}

// For a halfway value, `text` is the C library's choice and `other` the
// neighbour a tie may also give: the text of the next double on the other side.
struct Reference {
    std::string text;
    bool halfway = false;
    std::string other;
};

Reference reference_of(double value, const char* format, int decimals)
{
    char out[32];
    std::snprintf(out, sizeof out, format, value);
    Reference ref{out, is_halfway(value, decimals), {}};
    if (ref.halfway) {
        char below[32], above[32];
        std::snprintf(below, sizeof below, format, std::nextafter(value, -1e300));
        std::snprintf(above, sizeof above, format, std::nextafter(value, 1e300));
        ref.other = ref.text == below ? above : below;
    }
    return ref;
}

Reference reference_navcom(std::uint32_t word)
{
    char intermediate[32];
    std::snprintf(intermediate, sizeof intermediate, "1%d%d.%d%d", group(word, 12), group(word, 8), group(word, 4),
                  group(word, 0));
    const double value = static_cast<float>(std::strtod(intermediate, nullptr));
    return reference_of(value, "%.2f", 2);
}

Reference reference_adf(std::uint32_t s, std::uint32_t t)
{
    char intermediate[32];
    std::snprintf(intermediate, sizeof intermediate, "%d%d%d%d.%d", group(t, 8), group(s, 8), group(s, 4), group(s, 0),
                  group(t, 0));
    float value = static_cast<float>(std::strtod(intermediate, nullptr));
    if (value > 1700.0f)
        value = 1700.0f;
    if (value < 0.0f)
        value = 0.0f;
    return reference_of(value, "%06.1f", 1);
}

Reference reference_xpndr(std::uint32_t word)
{
    char intermediate[32];
    std::snprintf(intermediate, sizeof intermediate, "%d%d%d%d", group(word, 12), group(word, 8), group(word, 4),
                  group(word, 0));
    const double value = static_cast<float>(std::strtod(intermediate, nullptr));
    return reference_of(value, "%04.0f", 0);
}

// Bits no routine may read, spread from the word so every word sees others.
std::uint32_t stray_high_bits(std::uint32_t word)
{
    return (word * 2654435761u) & 0xFFFF0000u;
}

// The ADF pair packed into the 20 bits the routine reads: token 16 bits 0-11,
// token 18 bits 0-3 and 8-11.
constexpr std::uint32_t adf_used_combinations = 1u << 20;

void adf_pair(std::uint32_t index, std::uint32_t& s, std::uint32_t& t)
{
    s = index & 0xFFFu;
    t = ((index >> 12) & 0xFu) | (((index >> 16) & 0xFu) << 8);
}

// Reference texts of every input, computed in the "C" locale before any test
// changes it.
struct ReferenceTables {
    std::vector<Reference> navcom, xpndr, adf;
};

const ReferenceTables& references()
{
    static const ReferenceTables tables = [] {
        ReferenceTables t;
        locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        const locale_t previous = uselocale(c_locale);
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            t.navcom.push_back(reference_navcom(w));
            t.xpndr.push_back(reference_xpndr(w));
        }
        for (std::uint32_t i = 0; i < adf_used_combinations; ++i) {
            std::uint32_t s, tt;
            adf_pair(i, s, tt);
            t.adf.push_back(reference_adf(s, tt));
        }
        uselocale(previous);
        freelocale(c_locale);
        return t;
    }();
    return tables;
}

struct Tally {
    int compared = 0;
    int halfway = 0;
    int halfway_same_as_reference = 0;
    int failures = 0;
};

// Checks one result against its reference: equal, or for a halfway value
// either neighbour.
void check_against(const std::string& actual, const Reference& expected, const char* what, std::uint32_t input,
                   Tally& tally)
{
    ++tally.compared;
    if (expected.halfway) {
        ++tally.halfway;
        if (actual == expected.text)
            ++tally.halfway_same_as_reference;
        if (actual != expected.text && actual != expected.other && tally.failures++ < 10)
            ADD_FAILURE() << what << " input 0x" << std::hex << input << ": " << actual << ", neither " << expected.text
                          << " nor " << expected.other << " (halfway)";
        return;
    }
    if (actual != expected.text && tally.failures++ < 10)
        ADD_FAILURE() << what << " input 0x" << std::hex << input << ": " << actual << ", reference " << expected.text;
}

void check_every_word()
{
    const ReferenceTables& ref = references();
    Tally navcom, xpndr, adf;
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const std::string nav = navcom_text(w);
        check_against(nav, ref.navcom[w], "navcom", w, navcom);
        EXPECT_EQ(navcom_text(w | stray_high_bits(w)), nav) << "navcom word 0x" << std::hex << w;
        const std::string code = xpndr_text(w);
        check_against(code, ref.xpndr[w], "xpndr", w, xpndr);
        EXPECT_EQ(xpndr_text(w | stray_high_bits(w)), code) << "xpndr word 0x" << std::hex << w;
        if (groups_are_digits(w, 4)) {
            const std::string own_frequency = {'1', digit(w, 12), digit(w, 8), '.', digit(w, 4), digit(w, 0)};
            EXPECT_EQ(nav, own_frequency);
            const std::string own_code = {digit(w, 12), digit(w, 8), digit(w, 4), digit(w, 0)};
            EXPECT_EQ(code, own_code);
        }
    }
    for (std::uint32_t i = 0; i < adf_used_combinations; ++i) {
        std::uint32_t s, t;
        adf_pair(i, s, t);
        const std::string text = adf_text(s, t);
        check_against(text, ref.adf[i], "adf", i, adf);
        // Ignored bits of each word, and bits 16-31, set from the pair itself.
        const std::uint32_t s_noise = (stray_high_bits(i) | (i << 12)) & 0xFFFFF000u;
        const std::uint32_t t_noise = (stray_high_bits(i * 7u) | ((i & 0xFFu) << 4)) & 0xFFFFF0F0u;
        if (i % 16 == 0) {  // a sixteenth of the pairs is plenty for the stray-bit check
            EXPECT_EQ(adf_text(s | s_noise, t | t_noise), text) << "adf pair 0x" << std::hex << i;
        }
        if (group(t, 8) <= 9 && group(t, 0) <= 9 && groups_are_digits(s, 3)) {
            const std::string own = {digit(t, 8), digit(s, 8), digit(s, 4), digit(s, 0), '.', digit(t, 0)};
            EXPECT_EQ(text, own <= std::string("1700.0") ? own : std::string("1700.0"));
            EXPECT_EQ(text.size(), 6u);
        }
    }
    EXPECT_EQ(navcom.failures + xpndr.failures + adf.failures, 0);
    EXPECT_EQ(navcom.compared, 65536);
    EXPECT_EQ(xpndr.compared, 65536);
    EXPECT_EQ(adf.compared, static_cast<int>(adf_used_combinations));
    // Only groups 12 and 5 in the low byte fall halfway: 16 x 16 NAV/COM words.
    EXPECT_EQ(navcom.halfway, 256);
    EXPECT_EQ(xpndr.halfway, 0);
    EXPECT_EQ(adf.halfway, 0);
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w)
        EXPECT_EQ(ref.navcom[w].halfway, (w & 0xFF) == 0xC5) << "word 0x" << std::hex << w;
    // glibc's printf and our formatter both take an exact tie to the even neighbour (100.12).
    ::testing::Test::RecordProperty("navcom_halfway_same_as_glibc", navcom.halfway_same_as_reference);
    std::printf("halfway NAV/COM words: %d, printed as glibc prints them: %d\n", navcom.halfway,
                navcom.halfway_same_as_reference);
}

// Words of decimal digits take a direct path; its text must be the literal
// path's for every word and every ADF pair the routines can tell apart, with
// the ignored bits set too, so the shortcut can never change what is shown.
TEST(EveryWord, TheDirectPathPrintsWhatTheLiteralPathPrints)
{
    int failures = 0;
    const auto compare = [&failures](const char* what, std::uint32_t input, const TextBuffer& direct,
                                     const TextBuffer& literal) {
        if (std::memcmp(direct.text, literal.text, sizeof direct.text) != 0 && failures++ < 10)
            ADD_FAILURE() << what << " input 0x" << std::hex << input << ": " << direct.text << ", literal path "
                          << literal.text;
    };
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        for (const std::uint32_t word : {w, w | stray_high_bits(w)}) {
            TextBuffer direct, by_literal;
            format_navcom_frequency(word, direct.text);
            literal::format_navcom_frequency(word, by_literal.text);
            compare("navcom", word, direct, by_literal);
            TextBuffer code, code_by_literal;
            format_xpndr_code(word, code.text);
            literal::format_xpndr_code(word, code_by_literal.text);
            compare("xpndr", word, code, code_by_literal);
        }
    }
    for (std::uint32_t i = 0; i < adf_used_combinations; ++i) {
        std::uint32_t s, t;
        adf_pair(i, s, t);
        // Every ignored bit of both words set, to the pair's own pattern.
        const std::uint32_t s_noise = (stray_high_bits(i) | (i << 12)) & 0xFFFFF000u;
        const std::uint32_t t_noise = (stray_high_bits(i * 7u) | ((i & 0xFFu) << 4)) & 0xFFFFF0F0u;
        for (const auto& [hundreds, thousands_tenths] : {std::pair{s, t}, std::pair{s | s_noise, t | t_noise}}) {
            TextBuffer direct, by_literal;
            format_adf_frequency(hundreds, thousands_tenths, direct.text);
            literal::format_adf_frequency(hundreds, thousands_tenths, by_literal.text);
            compare("adf", i, direct, by_literal);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(EveryWord, MatchesTheCLibraryInTheCLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    check_every_word();
}

// The module never consults the locale: a comma-decimal locale in the process
// changes nothing. The locale must exist (tools/setup.sh installs it).
TEST(EveryWord, MatchesTheCLibraryWithACommaDecimalLocale)
{
    references();  // computed in the "C" locale
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is missing: run tools/setup.sh";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 118.5);
    ASSERT_STREQ(probe, "118,50") << "the locale is not in effect, so this test would prove nothing";
    check_every_word();
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace vindrel::test
