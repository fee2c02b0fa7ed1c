// What the check finds in each committed fixture, as "LINE: error: message"
// lines: the check's own test compares its problems with these, and the
// command's test what `vindrel-host check` prints for them.
#pragma once

#include <ostream>

namespace vindrel::test {

// Holds one table that two parameterized suites walk. check_test.cpp checks the fixture in process
// and compares the joined problem lines with the row as a single string, while
// check_command_test.cpp puts the path before each line and counts errors and warnings itself. A
// row therefore needs the exact wording, the order in which the check reports, and a newline after
// each problem. A changed message has to be changed here for both suites.
struct FixtureProblems {
    const char* name;
    const char* fixture;  // under tests/host/panel_cfg/fixtures/
    // Empty for a clean fixture, which the command's test takes as status 0 and a "clean" verdict.
    // The line numbers are those of the fixture file, so adding a line to a fixture shifts every
    // number after it.
    const char* problems;
};

// Gives the path instead of the sentence in name, so a failing row points to the file to open.
inline void PrintTo(const FixtureProblems& c, std::ostream* out)
{
    *out << c.fixture;
}

inline constexpr FixtureProblems fixture_problems[] = {
    {"two windows with CRLF ends", "two_windows/panel.cfg", ""},
    {"odd spacing comments and letter case", "messy.cfg", ""},
    {"windows", "windows.cfg",
     "6: error: Window03=GPS has no [Window03] section\n"
     "7: error: Window05 is never opened: the simulator stops at the first missing number, Window04\n"
     "8: warning: Window6 is not read: the simulator asks for Window06\n"
     "11: error: [Window00] file=missing.bmp: no such file beside the panel.cfg, in any letter case\n"
     "16: error: [Window01] file=NOTES.BMP is not a BMP: it does not start with \"BM\"\n"
     "19: error: [Window02] has neither a background bitmap (file=) nor size_mm=: its gauges' coordinates have no "
     "units, so their places are not checked\n"
     "23: error: [Window05] is never opened: its title (line 7) comes after the first missing number, Window04\n"
     "26: error: [Window09] is never opened: [Window Titles] does not list it (it lists Window00 to Window03)\n"
     "29: error: [Window00] appears again (first at line 10): the simulator reads only one of them\n"},
    {"gauges", "gauges.cfg",
     "7: error: position=9: 9 is out of range (0 to 8)\n"
     "8: error: background_color=44,46: the form is R,G,B, each 0 to 255\n"
     "9: error: gauge00 Vindrel!NavCon1: Vindrel has no gauge \"NavCon1\"; the nearest is NavCom1\n"
     "10: warning: gauge01 Vindrel!navcom2: the gauge is named NavCom2, in another letter case; the simulator may "
     "not match it, so write Vindrel!NavCom2\n"
     "11: warning: gauge02=Vindrel!ADF, 1O, 210: X \"1O\" is read as 1: the simulator ignores \"O\"\n"
     "12: error: gauge03 Vindrel!DME (300,10, 250x77) sticks out of [Window00] (400x300): 150 past its right edge\n"
     "13: error: gauge03 is given twice in [Window00] (first at line 12): the simulator reads only one of them\n"
     "14: error: gauge04 Vindrel!XPNR (500,10, 250x78) lies wholly outside [Window00] (400x300)\n"
     // 250 / 150 against 250 / 77: 1.948 times as tall for its width.
     "15: error: gauge05 Vindrel!AP is stretched to 250x150: 95% taller for its width than its own 250x77, so its "
     "knobs and digits are drawn out of shape; give W alone, or H 77 for W 250\n"
     "18: error: gauge08 Vindrel.gau!NavCom1: the file is named without .gau (Vindrel!NavCom1)\n"
     "19: error: gauge09=Vindrel!ADF, 10: Y is missing: the simulator places the gauge at Y 0\n"
     "20: error: gauge10=VindrelADF, 10, 10: \"VindrelADF\" is not File!Gauge\n"
     "21: warning: gauge11 Vindrel!OAT is placed at 0x0: the simulator draws nothing of it, though its callbacks "
     "still run\n"
     "22: warning: gauge12 Vindrel!OAT: Vindrel's gauges take no parameter; \"1\" is left unused\n"
     "23: warning: gauge1 is not read: the simulator asks for gauge01\n"},
};

}  // namespace vindrel::test
