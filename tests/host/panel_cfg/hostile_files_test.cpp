// Hostile panel files, case by case, as every command that reads them meets
// them: `check`, `render --panel`, the scenario command `panel` (through
// `run`) and `serve --panel` at its start. Each answers at once (a timeout
// bounds every run, so a command that waits on a pipe fails the test rather
// than hanging it) with its exit status and the same words for the same fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/panel_cfg/panel_cfg.h"
#include "tests/host/panel_cfg/bmp_files.h"
#include "tests/host/panel_cfg/host_run.h"
#include "tests/host/panel_cfg/scratch.h"
#include "tests/support/case_name.h"

namespace vindrel::host::panel_cfg {
namespace {

using vindrel::test::bmp;
using vindrel::test::BmpShape;
using vindrel::test::HostRun;
using vindrel::test::write_file;

// Longer than any of these commands takes on a good file; a command that
// waits on a pipe or reads gigabytes is stopped here and fails.
constexpr int command_seconds = 20;
constexpr int timed_out = 124;  // timeout's own exit status

// The names in these commands are relative: the test runs them in the folder that the case's make
// has filled.
const std::string check_command = "check panel.cfg";
const std::string render_command = "render --panel panel.cfg --out picture.png";
// The test body writes panel.scn with that one line, so faults in the panel are reported against
// panel.scn:1.
const std::string run_command = "run panel.scn";  // `panel panel.cfg`
// Port 0 lets the system pick a free port, so the test depends on no fixed one. Every row with
// this command expects the start to be refused with status 1.
const std::string serve_command = "serve --panel panel.cfg --port 0";

struct Said {
    std::string command;
    // Differs by command for the same fault: a panel.cfg that is a pipe gives 2 from check and run
    // but 1 from render and serve.
    int status;
    // An empty list means that stderr must be empty. Otherwise further lines are allowed beside
    // those given.
    std::vector<std::string> lines;  // each a whole line of standard error
};

struct HostileCase {
    std::string name;
    // Called with a folder that exists and already holds panel.scn. It runs within the test, long
    // after the table is built, so whatever it needs must be captured by value.
    std::function<void(const std::filesystem::path& folder)> make;
    // Run in this order in one folder, so a later command also sees what an earlier one left
    // there, such as picture.png.
    std::vector<Said> said;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Writes the bytes as given, with no newline added, so the empty panel.cfg case really gets a file
// of no bytes.
void text(const std::filesystem::path& path, const std::string& bytes)
{
    write_file(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void fifo(const std::filesystem::path& path)
{
    // A fatal assertion leaves only this function. The case goes on without the pipe, with the
    // failure already recorded.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

const std::string titles = "[Window Titles]\nWindow00=Main Panel\n[Window00]\n";
// Line 4 gives the window's size, line 5 places the temperature (91x30) in it.
const std::string sized_by_bitmap = titles + "file=panel.bmp\ngauge00=Vindrel!OAT, 0, 0\n";
const std::string sized_by_mm = titles + "size_mm=300,200\nfile=panel.bmp\ngauge00=Vindrel!OAT, 0, 0\n";

// A window sized by a bitmap of this shape, which the host does not draw:
// the check warns with the decoder's reason, render draws without it.
HostileCase undrawn(const std::string& name, const BmpShape& shape, const std::string& why)
{
    const std::string said = "[Window00] file=panel.bmp is left out of render and serve: " + why;
    // The same sentence is expected from both commands, but check exits 1 for a mere warning while
    // render exits 0, since it did produce a picture. The window still takes its size from the
    // bitmap's header. The lambda copies shape because it is called after this function has
    // returned.
    return {name,
            [=](const auto& folder) {
                text(folder / "panel.cfg", sized_by_bitmap);
                write_file(folder / "panel.bmp", bmp(shape));
            },
            {{check_command, 1, {"panel.cfg:4: warning: " + said, "panel.cfg: 0 errors, 1 warning"}},
             {render_command, 0, {"vindrel-host: panel.cfg: line 4, drawn without its bitmap: " + said}}}};
}

// Builds the table without touching the disk: each case's files are made by its make, in a folder
// of their own. Most cases put one fault before several commands and share its wording through a
// string, so that a command that words it differently fails.
std::vector<HostileCase> hostile_cases()
{
    std::vector<HostileCase> cases;
    for (const auto& [what, words, make] :
         std::vector<std::tuple<std::string, std::string, std::function<void(const std::filesystem::path&)>>>{
             {"a named pipe", "a named pipe (FIFO)", fifo},
             {"a folder", "a folder", [](const auto& path) { std::filesystem::create_directory(path); }},
             {"a device", "a device", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
         }) {
        // The part every command must share; what stands before it, vindrel-host: or panel.scn:1:,
        // is the command's own.
        const std::string said = "panel.cfg is " + words + ", not a panel.cfg";
        // make is copied into the lambda by name, since the tuple it comes from is gone once the
        // loop ends.
        cases.push_back({"panel.cfg is " + what,
                         [make = make](const auto& folder) { make(folder / "panel.cfg"); },
                         {{check_command, 2, {"vindrel-host: " + said}},
                          {render_command, 1, {"vindrel-host: " + said}},
                          {run_command, 2, {"panel.scn:1: " + said}},
                          {serve_command, 1, {"vindrel-host: " + said}}}});
    }
    cases.push_back(
        {"panel.cfg of 17 MiB",
         [](const auto& folder) {
             // The file begins as a good panel, so its size is the only fault to find.
             text(folder / "panel.cfg", sized_by_mm);
             // 17 << 20 is 17825792 bytes, one MiB over the limit; resize_file fills the added
             // part with zero bytes.
             std::filesystem::resize_file(folder / "panel.cfg", 17 << 20);
         },
         {{check_command, 2, {"vindrel-host: panel.cfg is larger than 16 MiB: no panel.cfg is that large"}},
          {serve_command, 1, {"vindrel-host: panel.cfg is larger than 16 MiB: no panel.cfg is that large"}}}});
    // An empty file has no line to point to, so check reports this without a line number, as
    // "panel.cfg: error:".
    const std::string no_window = "[Window Titles] opens no window, so nothing of this panel is shown";
    cases.push_back({"an empty panel.cfg",
                     [](const auto& folder) { text(folder / "panel.cfg", ""); },
                     {{check_command, 1, {"panel.cfg: error: " + no_window}},
                      {render_command, 1, {"vindrel-host: panel.cfg: " + no_window}},
                      {run_command, 2, {"panel.scn:1: panel.cfg: " + no_window}},
                      {serve_command, 1, {"vindrel-host: panel.cfg: " + no_window}}}});

    // Bitmaps of another kind than a file.
    const std::string pipe_bitmap = "[Window00] file=panel.bmp is not a BMP: it is a named pipe (FIFO), not a file";
    // Nothing else sizes this window, so render and serve must refuse. The run passes in silence,
    // because panel.scn does no more than name the panel.
    cases.push_back({"the bitmap that sizes the window is a named pipe",
                     [](const auto& folder) {
                         text(folder / "panel.cfg", sized_by_bitmap);
                         fifo(folder / "panel.bmp");
                     },
                     {{check_command, 1, {"panel.cfg:4: error: " + pipe_bitmap}},
                      {render_command,
                       1,
                       {"vindrel-host: panel.cfg: " + pipe_bitmap + ", so nothing says how large the window is"}},
                      {run_command, 0, {}},
                      {serve_command,
                       1,
                       {"vindrel-host: panel.cfg: " + pipe_bitmap + ", so nothing says how large the window is"}}}});
    // The same pipe, but size_mm still gives the window its size, so the fault costs render only
    // the background and its status stays 0.
    cases.push_back(
        {"a bitmap that is a named pipe in a window of size_mm",
         [](const auto& folder) {
             text(folder / "panel.cfg", sized_by_mm);
             fifo(folder / "panel.bmp");
         },
         {{check_command, 1, {"panel.cfg:5: error: " + pipe_bitmap}},
          {render_command, 0, {"vindrel-host: panel.cfg: line 5, drawn without its bitmap: " + pipe_bitmap}}}});
    cases.push_back(
        {"3 GB behind a 64 by 48 header",
         [](const auto& folder) {
             text(folder / "panel.cfg", sized_by_bitmap);
             // A complete 24-bit picture: 64 * 3 = 192 bytes a row, 48 rows, 9216 bytes of pixels
             // and 54 of headers make the 9270 in the message.
             write_file(folder / "panel.bmp", bmp({.width = 64, .height = 48}));
             // Sets the length without writing three gigabytes of data. The suffix matters: 3 <<
             // 30 does not fit in an int.
             std::filesystem::resize_file(folder / "panel.bmp", 3ULL << 30);
         },
         // 64 rows of 192 bytes and 54 of headers.
         {{check_command,
           1,
           {"panel.cfg:4: warning: [Window00] file=panel.bmp is left out of render and serve: it is 3221225472 bytes, "
            "more than the 9270 its picture needs"}},
          {render_command,
           0,
           {"vindrel-host: panel.cfg: line 4, drawn without its bitmap: [Window00] file=panel.bmp is left out of "
            "render "
            "and serve: it is 3221225472 bytes, more than the 9270 its picture needs"}}}});

    // What the renderer cannot draw, the check says, in the renderer's words.
    cases.push_back(undrawn("a 1-bit bitmap", {.width = 100, .height = 40, .depth = 1},
                            "it has 1 bit a pixel; the host draws 4, 8 and 24"));
    cases.push_back(undrawn("a 16-bit bitmap", {.width = 100, .height = 40, .depth = 16},
                            "it has 16 bits a pixel; the host draws 4, 8 and 24"));
    cases.push_back(undrawn("a 32-bit bitmap", {.width = 100, .height = 40, .depth = 32},
                            "it has 32 bits a pixel; the host draws 4, 8 and 24"));
    // At 8 bits 100 by 40 is 4000 bytes, so taking 3000 away leaves 1000. Compressed data is
    // normally shorter than the picture, and the reason given must be the compression and not a
    // file cut short.
    cases.push_back(undrawn("a run-length bitmap",
                            {.width = 100, .height = 40, .depth = 8, .compression = 1, .pixel_bytes_short = 3000},
                            "it is compressed (RLE8); the host draws uncompressed BMPs"));
    // 8 bits can tell 2^8 = 256 colors apart, so a palette of 300 cannot belong to this picture.
    cases.push_back(undrawn("a palette of 300 colors", {.width = 100, .height = 40, .depth = 8, .colors_used = 300},
                            "its palette has 300 colors, more than 8 bits a pixel can name"));
    cases.push_back(
        {"a run-length picture claiming 32768 by 32768",
         [](const auto& folder) {
             text(folder / "panel.cfg", sized_by_bitmap);
             write_file(folder / "panel.bmp", bmp({.width = 32768,
                                                   .height = 32768,
                                                   .depth = 8,
                                                   .compression = 1,
                                                   .pixel_bytes_short = 32768LL * 32768}));
         },
         {{check_command,
           1,
           {"panel.cfg:3: error: [Window00] at 32768x32768 would be 1073741824 pixels, more than the 67108864 a "
            "picture may have",
            "panel.cfg:4: warning: [Window00] file=panel.bmp is left out of render and serve: its 32768 by 32768 "
            "pixels are more than the 16777216 the host draws"}},
          {render_command,
           1,
           {"vindrel-host: panel.cfg:3: [Window00] at 32768x32768 would be 1073741824 pixels, more than the 67108864 a "
            "picture may have"}},
          {serve_command,
           1,
           {"vindrel-host: panel.cfg:3: [Window00] at 32768x32768 times 3 would be 9663676416 pixels, more than the "
            "67108864 a picture may have"}}}});

    // Names that lead out of the panel's folder: one message, whatever is there.
    for (const std::string name : {"../../../../etc/shadow", "/etc/passwd", "..\\outside.bmp"}) {
        // The name is repeated as the panel spells it, with a backslash as a separator too.
        const std::string said = "[Window00] file=" + name +
                                 ": the host reads bitmaps only from the panel.cfg's own folder and the folders in it";
        cases.push_back(
            {"file=" + name,
             [=](const auto& folder) {
                 text(folder / "panel.cfg", titles + "size_mm=300,200\nfile=" + name + "\ngauge00=Vindrel!OAT, 0, 0\n");
                 // A good bitmap of just the window's size, placed beside the panel's folder. For
                 // ..\outside.bmp the refusal must therefore come from the path and not from a
                 // missing or bad file.
                 write_file(folder / ".." / "outside.bmp", bmp({.width = 300, .height = 200}));
             },
             {{check_command, 1, {"panel.cfg:5: error: " + said}},
              {render_command, 0, {"vindrel-host: panel.cfg: line 5, drawn without its bitmap: " + said}}}});
    }

    // Numbers that would allocate more than a picture may have.
    cases.push_back(
        {"a gauge placed at 100000 by 100000",
         [](const auto& folder) {
             // 100000 * 100000 = 10^10 does not fit in 32 bits, so a count kept in an int would
             // wrap and could slip under the limit. For serve it is 300000 squared, 9 * 10^10.
             text(folder / "panel.cfg", titles + "size_mm=300,200\ngauge00=Vindrel!NavCom1, 0, 0, 100000, 100000\n");
         },
         {{check_command,
           1,
           {"panel.cfg:5: error: gauge00 Vindrel!NavCom1 placed at 100000x100000 would be 10000000000 pixels, more "
            "than the 67108864 a picture may have"}},
          {render_command,
           1,
           {"vindrel-host: panel.cfg:5: gauge00 Vindrel!NavCom1 placed at 100000x100000 would be 10000000000 pixels, "
            "more than the 67108864 a picture may have"}},
          {run_command, 0, {}},
          {serve_command,
           1,
           {"vindrel-host: panel.cfg:5: gauge00 Vindrel!NavCom1 placed at 100000x100000 times 3 would be "
            "90000000000 pixels, more than the 67108864 a picture may have"}}}});
    // No gauge here is too large by itself: W 2500 gives H 95 * 2500 / 250 = 950, or 2375000
    // pixels. Only the sum over 40 instances, 95000000, passes 67108864, and serve counts nine
    // times that, 855000000.
    cases.push_back(
        {"a window's gauges too large together",
         [](const auto& folder) {
             std::string cfg = titles + "size_mm=3000,2000\n";
             for (int number = 0; number < 40; ++number)
                 cfg += numbered_name("gauge", number) + "=Vindrel!NavCom1, 0, 0, 2500\n";
             text(folder / "panel.cfg", cfg);
         },
         // 40 times 2500 by 950.
         {{check_command,
           1,
           {"panel.cfg:3: error: [Window00]'s 40 instances would be 95000000 pixels together, more than the 67108864 "
            "a picture may have"}},
          {render_command,
           1,
           {"vindrel-host: panel.cfg:3: [Window00]'s 40 instances would be 95000000 pixels together, more than the "
            "67108864 a picture may have"}},
          {serve_command,
           1,
           {"vindrel-host: panel.cfg:3: [Window00]'s 40 instances times 3 would be 855000000 pixels together, more "
            "than the 67108864 a picture may have"}}}});
    const std::string too_many = "gauge1024 Vindrel!OAT is instance 1025 in the windows opened: the host builds at "
                                 "most 1024, and so draws none of this panel";
    cases.push_back({"1025 instances",
                     [](const auto& folder) {
                         std::string cfg = titles + "size_mm=300,200\n";
                         // The bound is inclusive, giving 1025 gauges, one more than allowed.
                         // Together they are 1025 * 91 * 30 = 2798250 pixels, far below the pixel
                         // limit, so the count alone is at fault.
                         for (int number = 0; number <= 1024; ++number)
                             cfg += numbered_name("gauge", number) + "=Vindrel!OAT, 0, 0\n";
                         text(folder / "panel.cfg", cfg);
                     },
                     {{check_command, 1, {"panel.cfg:1029: error: " + too_many}},
                      {render_command, 1, {"vindrel-host: panel.cfg:1029: " + too_many}},
                      {run_command, 2, {"panel.scn:1: panel.cfg:1029: " + too_many}},
                      {serve_command, 1, {"vindrel-host: panel.cfg:1029: " + too_many}}}});

    // Scenarios of another kind than a file.
    for (const auto& [what, words, make] :
         std::vector<std::tuple<std::string, std::string, std::function<void(const std::filesystem::path&)>>>{
             {"a named pipe", "a named pipe (FIFO)", fifo},
             {"a folder", "a folder", [](const auto& path) { std::filesystem::create_directory(path); }},
         }) {
        const std::string said = "vindrel-host: cannot open scenario given.scn: it is " + words + ", not a file";
        cases.push_back({"the scenario is " + what,
                         [make = make](const auto& folder) {
                             // A good panel, so that the command which takes both a panel and a
                             // scenario can fail on the scenario alone. The missing panel.bmp does
                             // not stop it, as size_mm gives the size.
                             text(folder / "panel.cfg", sized_by_mm);
                             make(folder / "given.scn");
                         },
                         {{"run given.scn", 1, {said}},
                          {"render --scenario given.scn --out picture.png", 1, {said}},
                          {render_command + " --scenario given.scn", 1, {said}}}});
    }
    return cases;
}

// Splits at newlines, so that an expected message must match a whole line and not just a part of
// one. A last line without a newline counts as well.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, EveryCommandAnswersAtOnceInTheSameWords)
{
    const vindrel::test::ScratchFolder scratch("hostile_file");
    // One level below the scratch folder, so that a case writing to the parent folder still stays
    // inside what this test owns.
    const std::filesystem::path folder = scratch / "panel";
    std::filesystem::create_directory(folder);
    // Written before make runs, so that a case finds a scenario naming its panel whatever kind of
    // thing panel.cfg turns out to be.
    text(folder / "panel.scn", "panel panel.cfg\n");
    GetParam().make(folder);
    for (const Said& said : GetParam().said) {
        SCOPED_TRACE(said.command);
        const HostRun run = vindrel::test::run_host(said.command, folder.string(), command_seconds);
        // Tested before the expected status, so that a command that hangs is reported as such and
        // not as a wrong status. Being fatal, it also skips the case's remaining commands, which
        // could each wait as long.
        ASSERT_NE(run.status, timed_out) << "still running after " << command_seconds << " s";
        EXPECT_EQ(run.status, said.status) << run.err;
        const std::vector<std::string> err = lines_of(run.err);
        // Checks that each expected line is present, in any order; a command may say more than the
        // row lists.
        for (const std::string& line : said.lines)
            EXPECT_NE(std::find(err.begin(), err.end(), line), err.end()) << line << "\nnot a line of:\n" << run.err;
        // Without this a row expecting silence, such as the run with a pipe for a bitmap, would
        // pass whatever was printed.
        if (said.lines.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(panel_cfg, HostileFile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test's
                             // name, while these cases are named by sentences and file paths.
                             return vindrel::test::case_name(info.param.name);
                         });

}  // namespace
}  // namespace vindrel::host::panel_cfg
