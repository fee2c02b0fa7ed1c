/*
 * Turns the bytes of a panel.cfg into windows, vcockpits, placed gauges and a list of problems.
 * UTF-16 is first brought to ANSI, lines become raw sections, the first section of each known name
 * is kept, and the titles then decide which windows are reachable. One Reader carries the problem
 * list through these stages, and keys_into has to run on a section before its gauges or numeric
 * keys are read. Problems are sorted by line at the end, while notes on a gauge that is still
 * placed stay with that gauge.
 */
#include "host/panel_cfg/panel_cfg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <set>

#include "host/parse/ascii.h"
#include "host/parse/files.h"
#include "host/parse/numbers.h"
#include "host/parse/platform_text.h"

namespace vindrel::host::panel_cfg {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips spaces and tabs only; a carriage return is not a blank here, which is why the line reader
// removes it first. The result is a view into the same text and lives no longer than that text.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The result has at least one field, even for empty text, so callers may use fields[0] without a
// test. Empty fields are kept: "a,,b" gives "a", "" and "b", and a trailing comma adds an empty
// last field.
std::vector<std::string_view> split_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = text.find(',');
        fields.push_back(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        text.remove_prefix(comma + 1);
    }
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The NN of a name such as "Window05" or "gauge12": `stem` in any case, then
// up to four digits. `canonical` tells whether it is written as the simulator
// asks for that number (numbered_name).
struct Numbered {
    int number = 0;
    bool canonical = false;
};
constexpr std::size_t max_number_digits = 4;

// Gives nothing when the name is the stem alone, has another stem, or goes on with something other
// than digits. "Window1" gives number 1 but is not canonical, because numbered_name writes
// "Window01"; "WINDOW01" is canonical, since case is ignored.
std::optional<Numbered> numbered(std::string_view name, std::string_view stem)
{
    if (name.size() <= stem.size() || ascii_lower(name.substr(0, stem.size())) != ascii_lower(stem))
        return std::nullopt;
    const std::string_view digits = name.substr(stem.size());
    // Testing for digits before parsing keeps out signs and blanks, and the length limit is what
    // keeps "Window Titles" and long digit runs from counting as numbered names.
    if (digits.size() > max_number_digits || !std::all_of(digits.begin(), digits.end(), is_digit))
        return std::nullopt;
    const auto read = parse_integer(digits, 0, std::numeric_limits<int>::max());
    if (!read)
        return std::nullopt;
    const int number = static_cast<int>(*read);
    return Numbered{number, ascii_lower(name) == ascii_lower(numbered_name(stem, number))};
}

// ---------------------------------------------------------------------------
// Lines into sections

struct RawKey {
    std::string name;  // as written
    std::string value;
    int line = 0;
};
// Keys stay in file order with repeats included. The later passes need the repeats to report them,
// so they are not folded together here.
struct RawSection {
    std::string name;
    int line = 0;
    std::vector<RawKey> keys;
};

// Collects problems across the passes over one file. The passes share this list: gauges_into
// searches it for what keys_into reported, so one Reader must serve the whole file.
class Reader {
public:
    std::vector<Problem> problems;

    void problem(int line, Message kind, std::string message) { problems.push_back({line, kind, std::move(message)}); }

    // Splits the text into sections without judging their names. Lines are counted from 1, blank
    // and comment lines included, so the numbers match what an editor shows.
    std::vector<RawSection> sections(std::string_view text)
    {
        constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
        if (text.substr(0, utf8_mark.size()) == utf8_mark) {
            problem(1, Message::utf8_mark,
                    "the file starts with a UTF-8 byte-order mark: the simulator reads panel.cfg in the Windows "
                    "ANSI code page, so save it in that encoding");
            text.remove_prefix(utf8_mark.size());
        }
        std::vector<RawSection> found;
        int number = 0;
        while (!text.empty()) {
            ++number;
            // The last line may lack a newline: find then gives npos, which is cut back to the
            // text's size. The second min keeps the step past the newline from running beyond the
            // end, so the loop ends on an empty text.
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // A // cuts the line wherever it stands, even inside a value, whereas a ; counts as a
            // comment here only at the start of the line. A ; further on stays in the value, and
            // gauges_into looks at it again.
            line = trim(line.substr(0, line.find("//")));
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                // What follows the closing ] is no part of the header.
                const std::size_t close = line.find(']');
                if (close == std::string_view::npos) {
                    problem(number, Message::header_unclosed,
                            "a section header needs its closing ]: the simulator skips "
                            "this line and reads the keys below into the section above");
                    continue;
                }
                // For "[Window00]" the closing bracket is at index 9, so 8 characters are taken
                // after the opening one. An empty name is accepted here and matches no section
                // that is read later.
                found.push_back({std::string(trim(line.substr(1, close - 1))), number, {}});
                continue;
            }
            // The first = divides the line, so a value may contain further ones: "a=b=c" is key
            // "a" with value "b=c". An empty value is kept, while an empty key name makes a stray
            // line.
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos || trim(line.substr(0, equals)).empty()) {
                problem(number, Message::stray_line,
                        quoted(line) + " is neither a [section] nor a key=value line: "
                                       "the simulator skips it");
                continue;
            }
            if (found.empty()) {
                problem(number, Message::key_before_section, "a key before any [section]: the simulator skips it");
                continue;
            }
            found.back().keys.push_back(
                {std::string(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1))), number});
        }
        return found;
    }

    // The keys of a section we read, the first of each name kept.
    void keys_into(const RawSection& raw, Section& section)
    {
        section.name = raw.name;
        section.line = raw.line;
        for (const RawKey& key : raw.keys) {
            // Names are stored in lower case, which is what Section::key relies on. try_emplace
            // leaves an existing entry alone, so `at` still shows the first value and its line
            // when a repeat is reported.
            const auto [at, fresh] = section.keys.try_emplace(ascii_lower(key.name), Value{key.value, key.line});
            if (!fresh)
                problem(key.line, Message::key_twice,
                        key.name + " is given twice in [" + raw.name + "] (first at line " +
                            std::to_string(at->second.line) + "): the simulator reads only one of them");
        }
    }

    void gauges_into(const RawSection& raw, Section& section);
    void window_keys_into(Window& window);
    int titles_into(const RawSection* titles, Section& title_keys);

private:
    // A problem that also leaves a gaugeNN line unplaced.
    void drop(Section& section, int line, Message kind, std::string message)
    {
        // The message is copied rather than moved, and the problem just added is then copied from
        // the back of the list, so the file's list and the section's own list hold the same text.
        problem(line, kind, message);
        section.dropped.push_back(problems.back());
    }
};

// ---------------------------------------------------------------------------
// Numbers

struct WholeNumber {
    std::optional<int> value;
    std::string why_not;
};

WholeNumber whole_number(std::string_view text, int low, int high)
{
    const WholeNumberReading reading = parse_whole_number(text, low, high);
    if (reading.value)
        return {static_cast<int>(*reading.value), {}};
    if (!reading.out_of_range)
        return {std::nullopt, quoted(text) + " is not a whole number"};
    return {std::nullopt,
            std::string(text) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")"};
}

// The shortest text that reads back as `value`.
std::string shortest(double value)
{
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the range up to `end`. The
    // buffer has room for the shortest form of a finite double.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// ---------------------------------------------------------------------------
// gaugeNN=File!Gauge, X, Y[, W[, H]][, parameter]

// The whole number a field starts with, as the simulator reads it, and the
// text after it, trimmed.
LeadingNumberReading leading_number(std::string_view field, long long low, long long high)
{
    LeadingNumberReading n = parse_leading_number(field, low, high);
    // Fields arrive already trimmed, so the trimmed rest still ends where the field ends.
    // gauges_into depends on that when it subtracts the rest's length to get back the number as
    // written.
    n.rest = trim(n.rest);
    return n;
}

// Only the lower bound differs between the fields; the upper bound is max_coordinate for each of
// them.
struct GaugeField {
    const char* name;
    int low;
};
// In field order after the name: X and Y anywhere, W and H 0 or more.
constexpr GaugeField gauge_fields[] = {{"X", -max_coordinate}, {"Y", -max_coordinate}, {"W", 0}, {"H", 0}};
constexpr std::size_t place_fields = 2;  // X and Y; W and H may be left out

// Reads the gaugeNN lines of a section, which keys_into must have read already. A line either
// becomes a GaugeLine, with notes on whatever is read otherwise than written, or it is left out
// and its problem is copied into section.dropped. Keys of other names are passed over.
void Reader::gauges_into(const RawSection& raw, Section& section)
{
    std::set<std::string> seen;
    for (const RawKey& key : raw.keys) {
        const auto gauge_number = numbered(key.name, "gauge");
        if (!gauge_number)
            continue;
        // Repeats are recognised by the written name, not the number: "gauge5" and "gauge05" are
        // different names, so the first does not take the place of the second. The problem is
        // looked up by line and kind to avoid reporting it again.
        if (!seen.insert(ascii_lower(key.name)).second) {
            // keys_into has said so; the simulator places the first alone.
            for (const Problem& said : problems)
                if (said.line == key.line && said.kind == Message::key_twice)
                    section.dropped.push_back(said);
            continue;
        }
        if (!gauge_number->canonical) {
            drop(section, key.line, Message::gauge_key_form,
                 key.name + " is not read: the simulator asks for " + numbered_name("gauge", gauge_number->number));
            continue;
        }
        const std::string where = key.name + "=" + key.value + ": ";
        const std::vector<std::string_view> fields = split_fields(key.value);
        const std::size_t bang = fields[0].find('!');
        // Both sides of the ! must have text, so "File", "!Gauge" and "File!" are dropped. The
        // first ! divides the field, and blanks beside it remain in the two names.
        if (bang == std::string_view::npos || bang == 0 || bang + 1 == fields[0].size()) {
            drop(section, key.line, Message::gauge_not_file_gauge, where + quoted(fields[0]) + " is not File!Gauge");
            continue;
        }
        GaugeLine gauge;
        gauge.line = key.line;
        gauge.number = gauge_number->number;
        gauge.file = std::string(fields[0].substr(0, bang));
        gauge.gauge = std::string(fields[0].substr(bang + 1));
        // Notes go into the gauge and not into the reader's problems, because the gauge is still
        // placed. The lambda refers to `gauge`, so it must not be called after the gauge has been
        // moved into the section.
        const auto note = [&](Message kind, const std::string& text) {
            gauge.notes.push_back({key.line, kind, where + text});
        };
        std::optional<int> numbers[std::size(gauge_fields)];
        std::size_t at = 1;      // the field read next
        bool commented = false;  // a `;` after a number ends the line
        bool in_range = true;
        // i walks the four number fields and `at` the fields of the line, one ahead because of
        // File!Gauge. A break skips the increment, so after one `at` still points at the field
        // that stopped the loop; the parameter is found that way.
        for (std::size_t i = 0; i < std::size(gauge_fields) && at < fields.size() && !commented && in_range;
             ++i, ++at) {
            const GaugeField& is = gauge_fields[i];
            const std::string_view field = fields[at];
            const LeadingNumberReading n = leading_number(field, is.low, max_coordinate);
            // X and Y are never taken for a parameter, but text in the place of W or H starts it.
            // In "F!G,10,20,abc" the loop stops with i at 2 and `at` at 3, leaving W and H unset
            // and "abc" as the parameter. An empty field does not start it.
            if (i >= place_fields && !field.empty() && !n.found)
                break;  // the parameter starts here
            // An out-of-range number costs the whole line, and not just that field: the break
            // leaves this loop, and the test after it skips the gauge.
            in_range = n.in_range;
            if (!in_range) {
                drop(section, key.line, Message::gauge_number_range,
                     where + is.name + " " + std::string(field.substr(0, field.size() - n.rest.size())) +
                         " is out of range (" + std::to_string(is.low) + " to " + std::to_string(max_coordinate) + ")");
                break;
            }
            // In "10 ;note, 20" the comma inside the comment has already split the line, so this
            // flag stops the later pieces from being read as numbers or as a parameter.
            commented = n.found && !n.rest.empty() && n.rest.front() == ';';
            if (n.found) {
                numbers[i] = static_cast<int>(n.value);
                if (!n.rest.empty() && !commented)
                    note(Message::gauge_number_rest, std::string(is.name) + " " + quoted(field) + " is read as " +
                                                         std::to_string(n.value) + ": the simulator ignores " +
                                                         quoted(n.rest));
            } else if (!field.empty()) {
                note(Message::gauge_place_unread, std::string(is.name) + " " + quoted(field) +
                                                      " is no number: the simulator places the gauge at " + is.name +
                                                      " 0");
            }
        }
        if (!in_range)
            continue;
        for (std::size_t i = 0; i < place_fields; ++i)
            if (!numbers[i] && (1 + i >= at || fields[1 + i].empty()))
                note(Message::gauge_place_unread, std::string(gauge_fields[i].name) +
                                                      " is missing: the simulator places the gauge at " +
                                                      gauge_fields[i].name + " 0");
        gauge.x = numbers[0].value_or(0);
        gauge.y = numbers[1].value_or(0);
        gauge.width = numbers[2];
        gauge.height = numbers[3];
        // An empty W followed by a number, as in "10,20,,50", ends up here. Clearing the height
        // leaves placed_extent with neither size given, so it falls back to the natural one.
        if (gauge.height && !gauge.width) {
            note(Message::gauge_height_alone,
                 "H " + std::to_string(*gauge.height) + " is not read without a W: the gauge is drawn at its own size");
            gauge.height.reset();
        }
        // The parameter is the rest of the line as written, commas and all.
        if (at < fields.size() && !commented) {
            std::string_view rest = key.value;
            // Removes the File!Gauge part and the fields already read, one comma each: for
            // "F!G,10,20,a,b" `at` is 3, and three steps leave "a,b". Since `at` is below the
            // field count, the commas are there to be found.
            for (std::size_t comma = 0; comma < at; ++comma)
                rest.remove_prefix(rest.find(',') + 1);
            gauge.parameter = std::string(trim(rest));
        }
        section.gauges.push_back(std::move(gauge));
    }
    // Numbers cannot repeat here, because repeats and names that are not canonical were left out
    // above, so an unstable sort still gives one definite order.
    std::sort(section.gauges.begin(), section.gauges.end(),
              [](const GaugeLine& a, const GaugeLine& b) { return a.number < b.number; });
}

// ---------------------------------------------------------------------------
// A window's keys with a meaning

struct NumberKey {
    const char* name;
    const char* form;  // as a message shows it
    std::size_t min_count, max_count;
    bool whole;
    double low;
    bool low_allowed;
    double high;
    void (*store)(Window& window, const std::vector<double>& numbers);
};

constexpr double any = std::numeric_limits<double>::infinity();

// Names are in lower case because Window::key looks them up as they stand. Rows whose max_count
// exceeds min_count test the size before they store the optional second number.
const NumberKey window_number_keys[] = {
    {"size_mm", "W[,H] in whole numbers", 1, 2, true, 1, true, max_coordinate,
     [](Window& w, const std::vector<double>& n) {
         w.size_mm_width = static_cast<int>(n[0]);
         if (n.size() > 1)
             w.size_mm_height = static_cast<int>(n[1]);
     }},
    {"window_size_ratio", "a number above 0", 1, 1, false, 0, false, any,
     [](Window& w, const std::vector<double>& n) { w.window_size_ratio = n[0]; }},
    {"position", "a whole number, 0 to 8", 1, 1, true, 0, true, 8,
     [](Window& w, const std::vector<double>& n) { w.position = static_cast<int>(n[0]); }},
    {"window_pos", "X,Y as fractions of the screen, 0 to 1", 2, 2, false, 0, true, 1,
     [](Window& w, const std::vector<double>& n) {
         w.window_pos = WindowPlace{n[0], n[1]};
     }},
    // Often written with the width alone, copied from a default window.
    {"window_size", "W[,H] as fractions of the screen, above 0 to 1", 1, 2, false, 0, false, 1,
     [](Window& w, const std::vector<double>& n) {
         w.window_size_width = n[0];
         if (n.size() > 1)
             w.window_size_height = n[1];
     }},
    {"visible", "0 or 1", 1, 1, true, 0, true, 1,
     [](Window& w, const std::vector<double>& n) { w.visible = static_cast<int>(n[0]); }},
    {"background_color", "R,G,B, each 0 to 255", 3, 3, true, 0, true, 255,
     [](Window& w, const std::vector<double>& n) {
         w.background_color = {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])};
     }},
    {"pixel_size", "W[,H] in whole numbers", 1, 2, true, 1, true, max_coordinate,
     [](Window& w, const std::vector<double>& n) {
         w.pixel_size_width = static_cast<int>(n[0]);
         if (n.size() > 1)
             w.pixel_size_height = static_cast<int>(n[1]);
     }},
};

// Builds the range from the same row that judged the number, so text and test cannot drift apart:
// "(above 0 to 1)" for window_size, "(0 to 8)" for position and "(above 0)" for window_size_ratio,
// whose upper bound is infinite.
std::string range_text(const NumberKey& key)
{
    std::string text = "(";
    if (!key.low_allowed)
        text += "above ";
    const auto shown = [&](double v) { return key.whole ? std::to_string(static_cast<long long>(v)) : shortest(v); };
    text += shown(key.low);
    if (!std::isinf(key.high))
        text += " to " + shown(key.high);
    return text + ")";
}

// Works from the keys that keys_into stored, so repeats are gone by now. A key that is absent or
// faulty leaves the window's members as they were, and a faulty one gives a single problem, for
// its first bad field.
void Reader::window_keys_into(Window& window)
{
    for (const NumberKey& row : window_number_keys) {
        const Value* value = window.key(row.name);
        if (value == nullptr)
            continue;
        const std::vector<std::string_view> fields = split_fields(value->text);
        const std::string where = std::string(row.name) + "=" + value->text + ": ";
        if (fields.size() < row.min_count || fields.size() > row.max_count) {
            problem(value->line, Message::window_key_form, where + "the form is " + row.form);
            continue;
        }
        std::vector<double> numbers;
        for (std::string_view field : fields) {
            std::optional<double> number;
            if (row.whole) {
                // Parsing allows the full int range on purpose, so that a number such as 9 for
                // position gets through and is reported below with the key's own range.
                const WholeNumber n =
                    whole_number(field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                if (n.value)
                    number = *n.value;
            } else {
                number = parse_decimal(field, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            }
            if (!number) {
                problem(value->line, Message::window_key_not_number,
                        where + quoted(field) + (row.whole ? " is not a whole number" : " is not a number") +
                            ": the form is " + row.form);
                break;
            }
            if (*number < row.low || (*number == row.low && !row.low_allowed) || *number > row.high) {
                problem(value->line, Message::window_key_range,
                        where + std::string(field) + " is out of range " + range_text(row));
                break;
            }
            numbers.push_back(*number);
        }
        // The loop above stops at a bad field, which leaves fewer numbers than fields. Nothing is
        // stored then: "255,300,0" for background_color does not set even the first component.
        if (numbers.size() == fields.size())
            row.store(window, numbers);
    }
    if (const Value* v = window.key("file"); v != nullptr)
        window.file = *v;
    if (const Value* v = window.key("file_1024"); v != nullptr)
        window.file_1024 = *v;
    if (const Value* v = window.key("ident"); v != nullptr)
        window.ident = v->text;
}

// The first and last title numbers written, for a message.
std::string titles_reached(int count)
{
    if (count == 0)
        return "none";
    if (count == 1)
        return numbered_name("Window", 0);
    return numbered_name("Window", 0) + " to " + numbered_name("Window", count - 1);
}

std::string the_last_window()
{
    return "the simulator opens " + titles_reached(max_windows) + " at most";
}

// The titles' keys, and how many windows they reach: from Window00 up to the
// first number missing, or up to Window63.
int Reader::titles_into(const RawSection* titles, Section& title_keys)
{
    // A missing section reaches no windows and leaves title_keys empty, so the caller needs no
    // separate case for it.
    if (titles == nullptr)
        return 0;
    keys_into(*titles, title_keys);
    int reached = 0;
    // Counts up from 0 and stops at the first absent title. With Window00, Window01 and Window03
    // listed the result is 2, and Window03 is reported below as lying past the gap.
    while (reached < max_windows && title_keys.key(ascii_lower(numbered_name("Window", reached))) != nullptr)
        ++reached;
    for (const RawKey& key : titles->keys) {
        const auto n = numbered(key.name, "Window");
        // The lookup cannot fail, because keys_into stored each of these names. A later line with
        // the same name differs in line number, and as keys_into has reported it, the two
        // never-opened messages are held back.
        const bool first_of_its_name = title_keys.key(ascii_lower(key.name))->line == key.line;
        // The limit is tested before the gap, since a number past the last window is also past
        // whatever was reached, and closing the gap would not get it opened.
        if (n && n->canonical && n->number >= max_windows && first_of_its_name)
            problem(key.line, Message::title_past_last, key.name + " is never opened: " + the_last_window());
        else if (n && n->canonical && n->number >= reached && first_of_its_name)
            problem(key.line, Message::title_past_gap,
                    key.name + " is never opened: the simulator stops at the first missing number, " +
                        numbered_name("Window", reached));
        else if (n && !n->canonical)
            problem(key.line, Message::title_key_form,
                    key.name + " is not read: the simulator asks for " + numbered_name("Window", n->number));
        else if (!n)
            problem(key.line, Message::title_not_window,
                    key.name + " is not a WindowNN title: the simulator does not read it");
    }
    return reached;
}

// Expects a section that is not opened, that is, one not canonical or not below `reached`. Causes
// are tried from the most final on: past the limit, no titles at all, a title after a gap, then no
// title. The spelling remark is added to whichever applies.
std::string never_opened_because(const RawSection& section, Numbered n, bool have_titles, const Section& title_keys,
                                 int reached)
{
    std::string why;
    if (n.number >= max_windows)
        why = the_last_window();
    else if (!have_titles)
        why = "there is no [Window Titles] section to list it";
    else if (const Value* title = n.canonical ? title_keys.key(ascii_lower(section.name)) : nullptr)
        why = "its title (line " + std::to_string(title->line) + ") comes after the first missing number, " +
              numbered_name("Window", reached);
    else
        why = "[Window Titles] does not list it (it lists " + titles_reached(reached) + ")";
    if (!n.canonical)
        why += "; the simulator asks for [" + numbered_name("Window", n.number) + "]";
    return why;
}

}  // namespace

// ---------------------------------------------------------------------------

Extent placed_extent(const GaugeLine& gauge, Extent natural)
{
    if (!gauge.width)
        return natural;
    if (gauge.height)
        return {*gauge.width, *gauge.height};
    // A natural width of 0 has no proportion to keep and would be a division by zero, so the
    // natural height is used unscaled.
    if (natural.width <= 0)
        return {*gauge.width, natural.height};
    // Nearest whole unit, halves up: W * h / w in integers, exactly.
    const long long twice = 2LL * *gauge.width * natural.height / natural.width;
    // `twice` is double the scaled height, rounded down. For W 50 and a natural size of 100 by 75
    // it is 75, and (75 + 1) / 2 gives 38 for the exact 37.5. The products are formed as long long
    // so that large sizes do not overflow an int.
    return {*gauge.width, static_cast<int>((twice + 1) / 2)};
}

// The caller must pass the name in lower case, since the lookup does not fold it. The pointer
// leads into this section's own keys and is null when the name is absent.
const Value* Section::key(std::string_view lower_case_name) const
{
    const auto at = keys.find(std::string(lower_case_name));
    return at == keys.end() ? nullptr : &at->second;
}

// Unreachable windows are passed over even when their number matches, so null can also mean that
// the file has such a section which is never opened.
const Window* PanelFile::window(int number) const
{
    for (const Window& w : windows)
        if (w.number == number && w.reachable)
            return &w;
    return nullptr;
}

// Pads to two digits and no further: 5 gives "05", 12 gives "12" and 100 gives "100". numbered()
// compares names with this result, so a change here changes which names count as canonical.
std::string numbered_name(std::string_view stem, int number)
{
    return std::string(stem) + (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}

// Longer than most on purpose: one pass over the lines, as the simulator reads
// the file; the section, the titles and the keys seen so far are the loop's
// own state, which pieces of it would have to hand each other.
PanelFile read_panel_cfg(std::string_view bytes)
{
    // Later simulators' tools save panel.cfg as UTF-16 with its mark; the text it holds is ANSI.
    std::string decoded;
    // A view of either the caller's bytes or `decoded`, so `decoded` is declared outside the loop
    // to outlive it. The loop tests `bytes`, not `text`, and so never converts twice.
    std::string_view text = bytes;
    for (const bool little_endian : {true, false}) {
        const std::string_view mark = little_endian ? "\xFF\xFE" : "\xFE\xFF";
        if (bytes.substr(0, mark.size()) == mark) {
            decoded = utf16_to_ansi(bytes.substr(mark.size()), little_endian);
            text = decoded;
        }
    }
    Reader reader;
    const std::vector<RawSection> raw = reader.sections(text);

    // The sections we read, the first of each name.
    std::map<std::string, const RawSection*> by_name;
    const RawSection* titles = nullptr;
    // These hold pointers into `raw`, which must stay unchanged while they are in use; it is const
    // for that reason as well.
    std::vector<const RawSection*> window_sections, vcockpit_sections;
    for (const RawSection& section : raw) {
        const std::string name = ascii_lower(section.name);
        const bool ours = name == "window titles" || numbered(name, "window") || numbered(name, "vcockpit");
        if (!ours)
            continue;
        // Sections are matched by lower-case name, so [WINDOW00] repeats [Window00], but [Window0]
        // is a name of its own. A repeated section is left out whole, and its keys are not
        // examined.
        const auto [at, fresh] = by_name.try_emplace(name, &section);
        if (!fresh) {
            reader.problem(section.line, Message::section_twice,
                           "[" + section.name + "] appears again (first at line " + std::to_string(at->second->line) +
                               "): the simulator reads only one of them");
            continue;
        }
        if (name == "window titles")
            titles = &section;
        else if (numbered(name, "window"))
            window_sections.push_back(&section);
        else
            vcockpit_sections.push_back(&section);
    }

    PanelFile panel;

    Section title_keys;
    // The titles come before the window sections, wherever they stand in the file, because
    // `reached` decides whether a window is opened.
    const int reached = reader.titles_into(titles, title_keys);

    // One slot for each reached number, so windows end up in number order whatever their order in
    // the file. The flags tell a filled slot from a default one.
    std::vector<Window> reachable(static_cast<std::size_t>(reached));
    std::vector<bool> has_section(static_cast<std::size_t>(reached), false);
    std::vector<Window> others;
    for (const RawSection* section : window_sections) {
        // The optional can be read without a test, as only names that numbered() accepted were put
        // in this list.
        const Numbered n = *numbered(section->name, "window");
        Window window;
        window.number = n.number;
        // keys_into goes first: gauges_into looks for the repeats it reported, and
        // window_keys_into reads the keys it stored.
        reader.keys_into(*section, window);
        reader.gauges_into(*section, window);
        reader.window_keys_into(window);
        // A canonical number below `reached` has a title for certain, since that is how `reached`
        // was counted, so `title` is not tested for null.
        if (n.canonical && n.number < reached) {
            const Value* title = title_keys.key(ascii_lower(numbered_name("Window", n.number)));
            window.reachable = true;
            window.title = title->text;
            window.title_line = title->line;
            has_section[static_cast<std::size_t>(n.number)] = true;
            reachable[static_cast<std::size_t>(n.number)] = std::move(window);
            continue;
        }
        const std::string why = never_opened_because(*section, n, titles != nullptr, title_keys, reached);
        reader.problem(section->line, Message::section_never_opened, "[" + section->name + "] is never opened: " + why);
        others.push_back(std::move(window));
    }
    // A title without a section gives a problem and no window, so an index into panel.windows is
    // not a window number.
    for (int i = 0; i < reached; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (has_section[at]) {
            panel.windows.push_back(std::move(reachable[at]));
            continue;
        }
        const Value* title = title_keys.key(ascii_lower(numbered_name("Window", i)));
        reader.problem(title->line, Message::title_without_section,
                       numbered_name("Window", i) + "=" + title->text + " has no [" + numbered_name("Window", i) +
                           "] section");
    }
    // Two of these may share a number, as [Window5] and [Window005] do, and a stable sort keeps
    // them in file order. They follow the reachable windows in the result.
    std::stable_sort(others.begin(), others.end(),
                     [](const Window& a, const Window& b) { return a.number < b.number; });
    for (Window& window : others)
        panel.windows.push_back(std::move(window));

    // There are no titles for these sections, so none is judged unreachable, and a spelling that
    // is not canonical passes without a problem.
    for (const RawSection* section : vcockpit_sections) {
        Vcockpit vcockpit;
        vcockpit.number = numbered(section->name, "vcockpit")->number;
        reader.keys_into(*section, vcockpit);
        reader.gauges_into(*section, vcockpit);
        panel.vcockpits.push_back(std::move(vcockpit));
    }
    std::stable_sort(panel.vcockpits.begin(), panel.vcockpits.end(),
                     [](const Vcockpit& a, const Vcockpit& b) { return a.number < b.number; });

    panel.problems = std::move(reader.problems);
    // Problems were found pass by pass, not in file order. The stable sort brings them into line
    // order and keeps those on one line in the order they were found.
    std::stable_sort(panel.problems.begin(), panel.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return panel;
}

// Takes a UTF-8 path and gives the bytes undecoded, as read_panel_cfg expects them. On failure the
// result is empty and `error` says why; on success `error` is not touched.
std::optional<std::string> read_panel_cfg_bytes(const std::string& path, std::string& error)
{
    FileError failed;
    const auto bytes = read_file_bytes(path_from_utf8(path), max_file_bytes, failed);
    if (bytes)
        return std::string(bytes->begin(), bytes->end());
    switch (failed.why) {
    case FileError::Why::not_regular:
        error = path + " is " + path_kind_words(failed.kind) + ", not a panel.cfg";
        break;
    case FileError::Why::too_large:
        error = path + " is larger than " + std::to_string(max_file_bytes / (1024 * 1024)) +
                " MiB: no panel.cfg is that large";
        break;
    case FileError::Why::cannot_read:
        error = "cannot read " + path + ": " + failed.system;
        break;
    case FileError::Why::cannot_open:
        error = "cannot open " + path + ": " + failed.system;
        break;
    }
    return std::nullopt;
}

namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where it has no character. Above, it is Latin-1.
constexpr char16_t high_controls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Expects the bytes after the byte-order mark. A character the code page lacks becomes '?', and an
// odd last byte is ignored because the loop asks for two bytes at a time.
std::string utf16_to_ansi(std::string_view bytes, bool little_endian)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit_at = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and
        // spoiling the other half. AC 20 in little-endian order gives 0x20AC.
        return static_cast<char16_t>(little_endian ? first | second << 8 : first << 8 | second);
    };
    const auto low_surrogate = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = unit_at(at);
        char byte = '?';
        // In these two ranges the code page has the same values as Unicode, so the unit is the
        // byte. Units 0x80 to 0x9F are left out and become '?', since those bytes stand for other
        // characters.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            // The bounds test comes before the second unit is read. A surrogate without its
            // partner falls through to the search, matches nothing and gives one '?' of its own.
            byte = static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size() && low_surrogate(unit_at(at + 2))) {
            at += 2;  // a character past the first 65536, never in the code page: one '?' for the pair
        } else {
            // The position in the table gives the byte: 0x20AC is at index 0 and becomes 0x80,
            // 0x2019 is at index 18 and becomes 0x92. The test against 0 keeps the table's gaps
            // from matching.
            for (std::size_t i = 0; i < std::size(high_controls); ++i)
                if (high_controls[i] == unit && unit != 0)
                    byte = static_cast<char>(0x80 + i);
        }
        out += byte;
    }
    return out;
}

// Makes text from the file fit to print as UTF-8. Control bytes other than tab, and bytes without
// a character, come out as a visible escape, so that they cannot disturb the output: 0x81 is shown
// as \x81.
std::string ansi_to_utf8(std::string_view ansi)
{
    std::string out;
    for (const char c : ansi) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        if (byte >= 0x80 && byte < 0xA0)
            code = high_controls[byte - 0x80];
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F || code == 0) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Two bytes carry 11 bits, six of them in the second: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Three bytes are enough here, as the table's values are 16 bits wide and the other
            // bytes stay below 0x100. Byte 0x80 maps to 0x20AC and becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace vindrel::host::panel_cfg
