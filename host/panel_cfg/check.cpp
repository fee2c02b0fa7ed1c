/*
 * Judges a read panel against one gauge file, collects problems and prints the result. check_panel
 * runs a Checker over the windows, then the virtual cockpits, adds what exceeds the host's limits,
 * and sorts the reader's, checker's and limit problems by line. Within a window the design size is
 * settled first, because each gauge's place is measured against it. The checked structures hold
 * pointers into the panel and the gauge file, so both must outlive the report and stay where they
 * are. print_check takes that report and writes the listing to one stream and the problems to
 * another.
 */
#include "host/panel_cfg/check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "host/panel_cfg/bitmap_file.h"
#include "host/parse/ascii.h"

namespace vindrel::host::panel_cfg {

namespace {

// Strips spaces and tabs from both ends and returns a view into the caller's text, so that text
// must outlive the result. A text of blanks alone gives an empty view; the early return also keeps
// npos out of substr, which would throw.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

std::string size_text(Extent e)
{
    return std::to_string(e.width) + "x" + std::to_string(e.height);
}

// A W or H of 0 (as system gauges that draw nothing are placed) gives no box:
// where the module knows the gauge's size, so does the simulator.
bool drawn_as_nothing(const CheckedGauge& gauge)
{
    // `known` is tested first because `placed` is filled in only for a known gauge. A gauge whose
    // natural size is 0 by 0 does not count here: its empty box may come from the missing size and
    // not from what the panel wrote.
    return gauge.known != nullptr && gauge.known->natural.width > 0 && gauge.known->natural.height > 0 &&
           (gauge.placed.width <= 0 || gauge.placed.height <= 0);
}

// Formats with std::to_chars, so the decimal point does not depend on the locale: 1.5 with 3
// decimals gives "1.500". A number too long for the buffer comes back as "?" and not cut short.
std::string fixed(double value, int decimals)
{
    char text[48];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string gauge_text(const GaugeLine& g)
{
    return numbered_name("gauge", g.number) + " " + g.file + "!" + g.gauge;
}

std::string place_text(const GaugeLine& g, Extent placed)
{
    // Appended piece by piece: GCC 12 at -O3 misreads "(" + std::string as an
    // overlapping copy (-Wrestrict).
    std::string text = "(";
    text += std::to_string(g.x);
    text += ",";
    text += std::to_string(g.y);
    text += ", ";
    text += size_text(placed);
    text += ")";
    return text;
}

// "12", "12 and 21", "13, 17 and 21"
std::string list_text(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    return text;
}

// Gathers problems over a whole panel: each call to window or vcockpit appends to the same list,
// so one Checker serves one check. What it returns points at the arguments and at the gauge file's
// entries, not at copies.
class Checker {
public:
    Checker(const GaugeFile& ours, const std::filesystem::path& folder) : ours_(ours), folder_(folder) {}

    // Grows in the order things are judged, which need not be line order; check_panel sorts
    // afterwards. window() also reads its growth to learn what was said about a bitmap.
    std::vector<Problem> problems;

    CheckedWindow window(const Window& w)
    {
        CheckedWindow checked;
        checked.window = &w;
        // The count before the call tells whether background() added a problem for this bitmap.
        // Without it, back() could pick up a message about an earlier window, or fail on an empty
        // list.
        const std::size_t before = problems.size();
        std::optional<Extent> bitmap = background(w, w.file);
        const std::string bitmap_said = problems.size() > before ? problems.back().message : std::string();
        // Called for its problems alone; the size it returns is dropped, as the design size comes
        // from `file` or size_mm. It must follow the copy into bitmap_said, or that text could be
        // about file_1024 instead.
        background(w, w.file_1024);
        if (bitmap) {
            checked.design = bitmap;
            checked.design_from = w.file->text;
        } else if (w.size_mm_width) {
            // A missing height becomes 0, the mark for "width alone" that judge_place, print_check
            // and the height computation below all test for.
            checked.design = Extent{*w.size_mm_width, w.size_mm_height.value_or(0)};
            checked.design_from = "size_mm";
        } else if (w.file) {
            checked.no_size = bitmap_said + ", so nothing says how large the window is";
        } else {
            checked.no_size =
                "[" + w.name + "] has neither a background bitmap nor size_mm=, so nothing says how large it is";
        }
        // Set by the file name alone, so a gauge of ours with an unknown name still counts and can
        // bring the warning about missing units.
        bool holds_ours = false;
        for (const GaugeLine& line : w.gauges) {
            CheckedGauge gauge = judge(line);
            holds_ours = holds_ours || gauge.ours;
            if (gauge.known != nullptr && checked.design && !drawn_as_nothing(gauge))
                judge_place(w, *checked.design, gauge);
            checked.gauges.push_back(gauge);
        }
        if (checked.design) {
            // size_mm= with a width alone: as tall as the lowest of its gauges reaches.
            long long height = checked.design->height;
            // A worked case: gauges at y 10 placed 200 high and at y 300 placed 100 high reach 210
            // and 400, so the window is drawn 400 high. With no known gauge, or all of them above
            // the top edge, the clamp gives 1, so a picture still has a row; the upper bound keeps
            // the cast back to int in range.
            if (height <= 0) {
                for (const CheckedGauge& gauge : checked.gauges)
                    if (gauge.known != nullptr)
                        height = std::max(height, static_cast<long long>(gauge.line->y) + gauge.placed.height);
                height = std::clamp(height, 1LL, static_cast<long long>(std::numeric_limits<int>::max()));
            }
            checked.drawn = Extent{checked.design->width, static_cast<int>(height)};
        }
        // A placeholder window, or one of other files' gauges alone, is theirs to size.
        if (!checked.design && !w.file && holds_ours)
            problem(w.line, Message::window_no_units,
                    "[" + w.name +
                        "] has neither a background bitmap (file=) nor size_mm=: its gauges' "
                        "coordinates have no units, so their places are not checked");
        return checked;
    }

    CheckedVcockpit vcockpit(const Vcockpit& v)
    {
        // Gauges here are judged by name, parameter and shape only: there is no design size to
        // compare with, so judge_place is not called.
        CheckedVcockpit checked;
        checked.vcockpit = &v;
        for (const GaugeLine& line : v.gauges)
            checked.gauges.push_back(judge(line));
        return checked;
    }

private:
    void problem(int line, Message kind, std::string message) { problems.push_back({line, kind, std::move(message)}); }

    // The bitmap's size, or nothing with a problem when it is missing, outside
    // the panel's folder or no BMP; a BMP the host cannot draw gives its size
    // and a problem all the same.
    std::optional<Extent> background(const Window& w, const std::optional<Value>& file)
    {
        if (!file)
            return std::nullopt;
        // The key is chosen by comparing addresses, so callers must pass the window's own `file`
        // or `file_1024` member. A copy of `file` would be reported as file_1024.
        const JudgedBitmap judged = judge_bitmap(folder_, w, &file == &w.file ? "file" : "file_1024", *file);
        if (judged.problem)
            problems.push_back(*judged.problem);
        // Tests the headers and not the problem: a bitmap can have both, and its size then still
        // serves as the design size.
        if (!judged.headers)
            return std::nullopt;
        return Extent{judged.headers->width, judged.headers->height};
    }

    CheckedGauge judge(const GaugeLine& line)
    {
        CheckedGauge gauge;
        gauge.line = &line;
        const std::string written = line.file + "!" + line.gauge;
        // Has to come before the test for our own name: "Vindrel.gau" does not equal "Vindrel", so
        // the line would otherwise pass silently as another file's gauge. `ours` stays false on
        // this return, and the reader's notes on the line are not added.
        if (same_in_any_case(line.file, ours_.name + ".gau")) {
            problem(line.line, Message::gauge_file_extension,
                    gauge_text(line) + ": the file is named without .gau (" + ours_.name + "!" + line.gauge + ")");
            return gauge;
        }
        // Names are taken as written, blanks and all: "Vindrel " is another file.
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        // Only blanks touching the ! start this check: the last character of the file name or the
        // first of the gauge name. The emptiness tests must come first, since back() and front()
        // need a character. Once it starts, both names are trimmed at both ends for the comparison
        // and the suggestion.
        const bool blank_at_bang =
            (!line.file.empty() && blank(line.file.back())) || (!line.gauge.empty() && blank(line.gauge.front()));
        if (blank_at_bang && same_in_any_case(trimmed(line.file), ours_.name)) {
            problem(line.line, Message::gauge_bang_blanks,
                    gauge_text(line) + ": blanks around the ! are part of the names, so the simulator looks for \"" +
                        line.file + ".gau\"; write " + ours_.name + "!" + std::string(trimmed(line.gauge)));
            return gauge;
        }
        gauge.ours = same_in_any_case(line.file, ours_.name);
        if (!gauge.ours)
            return gauge;
        // The reader's notes on a line become problems only here, once the gauge is known to be
        // ours, so other files' gauges bring none.
        problems.insert(problems.end(), line.notes.begin(), line.notes.end());
        // Exact spelling gets a full pass of its own before the looser one. In a single pass, a
        // gauge differing only in letter case could be taken ahead of the one that matches
        // exactly.
        for (const KnownGauge& known : ours_.gauges)
            if (known.name == line.gauge)
                gauge.known = &known;
        // The test for nullptr sits inside the loop, so the first match in another letter case
        // wins and just one problem is raised for the line. The gauge then counts as known and the
        // checks below go on with it.
        for (const KnownGauge& known : ours_.gauges)
            if (gauge.known == nullptr && same_in_any_case(known.name, line.gauge)) {
                gauge.known = &known;
                problem(line.line, Message::gauge_name_case,
                        gauge_text(line) + ": the gauge is named " + known.name +
                            ", in another letter case; "
                            "the simulator may not match it, so write " +
                            line.file + "!" + known.name);
            }
        if (gauge.known == nullptr) {
            problem(line.line, Message::gauge_unknown,
                    gauge_text(line) + ": " + ours_.name + " has no gauge \"" + line.gauge + "\"; the nearest is " +
                        nearest_name(line.gauge, ours_.gauges));
            return gauge;
        }
        // Needs the natural size, so it waits until the name is resolved; on the returns above,
        // `placed` keeps its default and must not be read as a size.
        gauge.placed = placed_extent(line, gauge.known->natural);
        if (!line.parameter.empty())
            problem(line.line, Message::gauge_parameter,
                    gauge_text(line) + ": " + ours_.name + "'s gauges take no parameter; \"" + line.parameter +
                        "\" is left unused");
        if (drawn_as_nothing(gauge))
            problem(line.line, Message::gauge_zero_size,
                    gauge_text(line) + " is placed at " + size_text(gauge.placed) +
                        ": the simulator draws nothing of it, though its callbacks still run");
        else
            judge_aspect(gauge);
        return gauge;
    }

    // W and H both given stretch the gauge; more than a few percent off its own
    // aspect, its round knobs and segment digits come out visibly out of shape.
    void judge_aspect(const CheckedGauge& gauge)
    {
        // Reads line.width without a test once a height is present, so it relies on a height being
        // given only together with a width. A line with no height, or a gauge with no natural
        // size, has no shape to compare.
        const GaugeLine& line = *gauge.line;
        const Extent natural = gauge.known->natural;
        if (!line.height || natural.width <= 0 || natural.height <= 0)
            return;
        // The height that keeps the shape, to the nearest whole unit: the best a
        // panel.cfg can write, and never judged.
        GaugeLine width_only;
        // Copying the width and leaving the height unset makes placed_extent work out the height
        // itself, by the same rule it uses for a line that gives W alone.
        width_only.width = line.width;
        const int keeps_shape = placed_extent(width_only, natural).height;
        if (*line.height == keeps_shape)
            return;
        // W/H against w/h as W*h against H*w, in whole numbers, so that exactly
        // the tolerance is within it.
        const long long across = static_cast<long long>(*line.width) * natural.height;
        const long long down = static_cast<long long>(*line.height) * natural.width;
        const bool wider = across > down;
        const long long more = std::max(across, down), less = std::min(across, down);
        if (100 * more <= (100 + aspect_tolerance_percent) * less)
            return;
        const double percent = (static_cast<double>(more) / static_cast<double>(less) - 1) * 100;
        // Whole percent, unless that would read as within the tolerance.
        const std::string shown = fixed(percent, std::round(percent) > aspect_tolerance_percent ? 0 : 1);
        problem(line.line, Message::gauge_stretched,
                gauge_text(line) + " is stretched to " + size_text(gauge.placed) + ": " + shown + "% " +
                    (wider ? "wider for its height" : "taller for its width") + " than its own " + size_text(natural) +
                    ", so its knobs and digits are drawn out of shape; give W alone, or H " +
                    std::to_string(keeps_shape) + " for W " + std::to_string(*line.width));
    }

    void judge_place(const Window& w, Extent design, const CheckedGauge& gauge)
    {
        const GaugeLine& line = *gauge.line;
        // Widened before adding, so a position near the int limit plus a width cannot overflow.
        const long long left = line.x, top = line.y;
        const long long right = left + gauge.placed.width, bottom = top + gauge.placed.height;
        // With a width alone there is no bottom edge, so the vertical tests are switched off, the
        // top edge among them.
        const bool across_only = design.height == 0;
        const std::string where = gauge_text(line) + " " + place_text(line, gauge.placed);
        const std::string window =
            "[" + w.name + "] (" + (across_only ? std::to_string(design.width) + " wide" : size_text(design)) + ")";
        // Edges that only touch count as outside: in a window 800 wide, a gauge at x 800, or one
        // whose right edge is at 0, shows no pixel. Returning here keeps such a gauge from also
        // being reported as sticking out.
        if (right <= 0 || left >= design.width || (!across_only && (bottom <= 0 || top >= design.height))) {
            problem(line.line, Message::gauge_outside, where + " lies wholly outside " + window);
            return;
        }
        struct Edge {
            const char* name;
            long long past;
        };
        // Each entry is how far the gauge goes beyond that edge, positive only when it does. In a
        // window 800 wide, x 700 with a width of 150 ends at 850, 50 past the right; x -10 gives
        // 10 past the left. One gauge can pass several edges, and the message lists them all.
        const Edge edges[] = {{"left", -left},
                              {"top", across_only ? 0 : -top},
                              {"right", right - design.width},
                              {"bottom", across_only ? 0 : bottom - design.height}};
        std::string out;
        for (const Edge& edge : edges)
            if (edge.past > 0)
                out += std::string(out.empty() ? "" : ", ") + std::to_string(edge.past) + " past its " + edge.name +
                       " edge";
        if (!out.empty())
            problem(line.line, Message::gauge_sticks_out, where + " sticks out of " + window + ": " + out);
    }

    // Held by reference, as is the folder, and CheckedGauge::known points at its entries. Changing
    // the gauge list while a report is in use would leave those pointers dangling.
    const GaugeFile& ours_;
    const std::filesystem::path& folder_;
};

// Counts the insertions, deletions and replacements that turn one name into the other, ignoring
// ASCII letter case. A single row of the usual table is kept and overwritten for each letter of
// `a`: "ab" against "AC" ends at 1, the one replacement.
std::size_t edits_between(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the value from the previous row, one column to the left, which the inner loop is
        // about to overwrite. It is why `above` is saved before row[j] changes.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Before the assignment row[j] still belongs to the previous row, while row[j - 1] is
            // already the new one. The three candidates are dropping a letter of `a`, adding one
            // of `b`, and matching or replacing.
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (ascii_lower(a[i - 1]) == ascii_lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Counts bytes, not characters, and leaves longer text whole, so an overlong entry shifts its line
// and loses nothing.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// One line a gauge, in columns.
void print_gauges(const std::vector<CheckedGauge>& gauges, std::ostream& out)
{
    // The widths need a pass of their own before anything is printed. Names are measured after
    // conversion to UTF-8, because that is the text padded below; the extra 1 in the place width
    // is the comma.
    std::size_t name_width = 0, place_width = 0;
    for (const CheckedGauge& g : gauges) {
        name_width = std::max(name_width, ansi_to_utf8(gauge_text(*g.line)).size());
        place_width = std::max(place_width, std::to_string(g.line->x).size() + std::to_string(g.line->y).size() + 1);
    }
    for (const CheckedGauge& g : gauges) {
        const GaugeLine& line = *g.line;
        out << "  " << padded(ansi_to_utf8(gauge_text(line)), name_width) << "  line "
            << padded(std::to_string(line.line), 4) << " at "
            << padded(std::to_string(line.x) + "," + std::to_string(line.y), place_width) << "  ";
        // The order of these tests matters: `known` must be set before its size is read, and a
        // natural size of 0 must be caught before the scale divides by it. A gauge 200 wide placed
        // 300 wide shows a scale of 1.500.
        if (!g.ours)
            out << "another file's gauge, not judged";
        else if (g.known == nullptr)
            out << "no such gauge";
        else if (g.known->natural.width <= 0 || g.known->natural.height <= 0)
            out << "natural size unknown";
        else
            out << "natural " << padded(size_text(g.known->natural), 7) << "  placed " << padded(size_text(g.placed), 7)
                << "  scale " << fixed(static_cast<double>(g.placed.width) / g.known->natural.width, 3) << " x "
                << fixed(static_cast<double>(g.placed.height) / g.known->natural.height, 3);
        out << "\n";
    }
}

}  // namespace

int CheckReport::count(Severity severity) const
{
    return static_cast<int>(
        std::count_if(problems.begin(), problems.end(), [&](const Problem& p) { return p.severity() == severity; }));
}

std::string nearest_name(std::string_view name, const std::vector<KnownGauge>& names)
{
    const KnownGauge* best = nullptr;
    std::size_t best_edits = 0;
    for (const KnownGauge& known : names) {
        const std::size_t edits = edits_between(name, known.name);
        // The strict comparison is what lets the earlier name win a tie.
        if (best == nullptr || edits < best_edits) {
            best = &known;
            best_edits = edits;
        }
    }
    return best == nullptr ? std::string() : best->name;
}

namespace {

// Sides below 0 count as 0, so two negative sides cannot multiply into a positive area. The
// product is taken in 64 bits: 50000x50000 is 2500000000, more than a 32-bit int holds.
long long area(Extent e)
{
    return static_cast<long long>(std::max(e.width, 0)) * std::max(e.height, 0);
}

// What the host cannot build or draw of the windows opened, at scale 1.
std::vector<Problem> host_limits(const CheckReport& report)
{
    std::vector<Problem> problems;
    // Both counters run across all the windows, not per window. Windows that are not reachable are
    // passed over, so their gauges use up none of the instance limit.
    int instances = 0, reached = 0;
    for (const CheckedWindow& checked : report.windows) {
        if (!checked.window->reachable)
            continue;
        ++reached;
        const std::vector<Problem> past = picture_limits(checked, 1);
        problems.insert(problems.end(), past.begin(), past.end());
        // Comparing for equality reports the limit once, at the first gauge beyond it, though
        // counting goes on. The test for `known` comes first, so gauges that are not known are not
        // counted.
        for (const CheckedGauge& gauge : checked.gauges)
            if (gauge.known != nullptr && ++instances == max_instances + 1)
                problems.push_back({gauge.line->line, Message::too_many_instances,
                                    gauge_text(*gauge.line) + " is instance " + std::to_string(instances) +
                                        " in the windows opened: the host builds at most " +
                                        std::to_string(max_instances) + ", and so draws none of this panel"});
    }
    if (reached == 0)
        problems.push_back(
            {0, Message::no_window, "[Window Titles] opens no window, so nothing of this panel is shown"});
    return problems;
}

}  // namespace

std::vector<Problem> picture_limits(const CheckedWindow& checked, int scale)
{
    std::vector<Problem> problems;
    const Window& w = *checked.window;
    // The scale applies to both sides, so pixels grow with its square: 800x600 is 480000 pixels at
    // scale 1 and 1920000 at scale 2.
    const long long square = static_cast<long long>(scale) * scale;
    const std::string times = scale > 1 ? " times " + std::to_string(scale) : "";
    const auto past = [&](long long pixels, const char* whose) {
        return times + " would be " + std::to_string(pixels) + " pixels" + whose + ", more than the " +
               std::to_string(max_picture_pixels) + " a picture may have";
    };
    if (checked.drawn && area(*checked.drawn) * square > max_picture_pixels)
        problems.push_back(
            {w.line, Message::window_too_large,
             "[" + w.name + "] at " + size_text(*checked.drawn) + past(area(*checked.drawn) * square, "")});
    long long together = 0;
    int instances = 0;
    // When one gauge alone is over the limit, the total is over it too; this flag keeps the same
    // cause from being reported twice.
    bool one_past = false;
    for (const CheckedGauge& gauge : checked.gauges) {
        if (gauge.known == nullptr)
            continue;
        const long long pixels = area(gauge.placed) * square;
        together += pixels;
        ++instances;
        if (pixels > max_picture_pixels) {
            one_past = true;
            problems.push_back({gauge.line->line, Message::gauge_too_large,
                                gauge_text(*gauge.line) + " placed at " + size_text(gauge.placed) + past(pixels, "")});
        }
    }
    // Each instance is drawn into pictures of its own: together they are bounded too.
    if (!one_past && together > max_picture_pixels)
        problems.push_back(
            {w.line, Message::gauges_too_large,
             "[" + w.name + "]'s " + std::to_string(instances) + " instances" + past(together, " together")});
    return problems;
}

CheckReport check_panel(const PanelFile& panel, const GaugeFile& ours, const std::filesystem::path& folder)
{
    Checker checker(ours, folder);
    CheckReport report;
    // Must iterate by reference, here and over the virtual cockpits: the checker stores the
    // address of each element, and a loop copy would be gone after its turn.
    for (const Window& w : panel.windows)
        report.windows.push_back(checker.window(w));
    for (const Vcockpit& v : panel.vcockpits)
        report.vcockpits.push_back(checker.vcockpit(v));
    report.problems = panel.problems;
    report.problems.insert(report.problems.end(), checker.problems.begin(), checker.problems.end());
    // Runs only after report.windows is filled, as it reads the checked gauges and drawn sizes
    // from there.
    const std::vector<Problem> limits = host_limits(report);
    report.problems.insert(report.problems.end(), limits.begin(), limits.end());
    // A stable sort, so problems on the same line keep the order of insertion: the reader's, then
    // the checker's, then the limits.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return report;
}

std::string problem_line(const Problem& problem, std::string_view label)
{
    std::string line(label);
    if (problem.line > 0)
        line += ":" + std::to_string(problem.line);
    line += problem.severity() == Severity::error ? ": error: " : ": warning: ";
    // Messages carry names as the panel wrote them and are converted only here, on output. The
    // label is passed through as given, so it should already be in the encoding wanted.
    return line + ansi_to_utf8(problem.message);
}

void print_check(const CheckReport& report, const GaugeFile& ours, std::string_view label, std::ostream& out,
                 std::ostream& err)
{
    out << label << ", judged against the gauges of " << ours.name << " (" << ours.path << "):\n ";
    // The last gauge is recognised by its address, so the loop variable has to stay a reference.
    // With no gauges the body does not run, and back() is not called on an empty list.
    for (const KnownGauge& g : ours.gauges)
        out << " " << g.name << " " << size_text(g.natural) << (&g == &ours.gauges.back() ? "" : ",");
    out << "\n";
    for (const CheckedWindow& checked : report.windows) {
        const Window& w = *checked.window;
        out << "\n[" << ansi_to_utf8(w.name) << "]";
        if (w.reachable)
            out << " \"" << ansi_to_utf8(w.title) << "\"";
        out << ", line " << w.line << (w.reachable ? "" : ", never opened") << ": ";
        if (!checked.design)
            out << "no design size";
        else if (checked.design->height == 0)
            out << checked.design->width << " wide, height not given, from size_mm";
        else
            out << size_text(*checked.design) << " from " << ansi_to_utf8(checked.design_from);
        out << "; " << checked.gauges.size() << (checked.gauges.size() == 1 ? " gauge" : " gauges") << "\n";
        print_gauges(checked.gauges, out);
    }
    for (const CheckedVcockpit& checked : report.vcockpits) {
        out << "\n[" << ansi_to_utf8(checked.vcockpit->name) << "], line " << checked.vcockpit->line
            << ", a virtual-cockpit texture; " << checked.gauges.size()
            << (checked.gauges.size() == 1 ? " gauge" : " gauges") << ", places not judged\n";
        print_gauges(checked.gauges, out);
    }

    // Every placement is an instance of its own, yet they share the module's flags.
    std::map<const KnownGauge*, std::vector<int>> placements;
    std::map<const KnownGauge*, bool> all_reached;  // then the order of the lines is that of the instances
    for (const CheckedWindow& checked : report.windows)
        for (const CheckedGauge& g : checked.gauges)
            if (g.known != nullptr) {
                placements[g.known].push_back(g.line->line);
                // Starts at true on the first placement and is cleared by one in a window that is
                // not opened, so it stays true only if every placement is in a reachable window.
                all_reached.try_emplace(g.known, true).first->second &= checked.window->reachable;
            }
    bool noted = false;
    // Walks the module's own list and not the map, whose order follows addresses and could differ
    // from run to run.
    for (const KnownGauge& known : ours.gauges) {
        const auto at = placements.find(&known);
        if (at == placements.end() || at->second.size() < 2)
            continue;
        out << (noted ? "" : "\n") << known.name << " is placed " << at->second.size() << " times (lines "
            << list_text(at->second) << "): every placement shows the same state, and a press on one acts on all";
        if (all_reached[&known])
            out << "; scenarios name them " << known.name << "@1 to " << known.name << "@" << at->second.size()
                << ", in this order";
        out << "\n";
        noted = true;
    }
    // Pushes the listing out before the first problem is written, so the two keep their order when
    // both streams lead to the same place.
    out.flush();

    for (const Problem& p : report.problems)
        err << problem_line(p, label) << "\n";
    const int errors = report.count(Severity::error), warnings = report.count(Severity::warning);
    if (errors + warnings == 0)
        out << "\n" << label << ": clean\n";
    else
        err << label << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
            << (warnings == 1 ? " warning" : " warnings") << "\n";
}

}  // namespace vindrel::host::panel_cfg
