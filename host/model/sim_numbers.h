// Every simulator number the host touches, each named once: the tokens it
// reads and writes and the events the gauges send it. The model's table, the
// initial tokens, the live state and the soak use these names. They are kept
// apart from the module's own names on purpose: the host is a second witness
// of the module, so a number mistyped on one side shows against the other.
#pragma once

#include <cstdint>

namespace vindrel::host {

// --- Tokens --------------------------------------------------------------

// The clock, counted by one each 1/18 s step.
inline constexpr std::uint32_t tick_token = 1;
// Token 2, which no gauge reads: the soak writes it too, and it must change nothing.
inline constexpr std::uint32_t unread_token = 2;

// NAV/COM words: packed BCD, 1ab.cd as 0xabcd.
inline constexpr std::uint32_t com1_active_token = 23;
inline constexpr std::uint32_t com1_standby_token = 617;
inline constexpr std::uint32_t nav1_active_token = 24;
inline constexpr std::uint32_t nav1_standby_token = 872;
inline constexpr std::uint32_t com2_active_token = 870;
inline constexpr std::uint32_t com2_standby_token = 871;
inline constexpr std::uint32_t nav2_active_token = 27;
inline constexpr std::uint32_t nav2_standby_token = 873;
inline constexpr std::uint32_t nav1_signal_token = 49;
inline constexpr std::uint32_t nav2_signal_token = 58;

// ADF words: hundreds, tens and units in one; thousands and tenths in the other.
inline constexpr std::uint32_t adf_main_token = 16;
inline constexpr std::uint32_t adf_ext_token = 18;

// Transponder: its code word, and the mode knob, a token of the host's own
// that no gauge reads: 0 OFF, 1 STBY, 2 TEST, 3 ON, 4 ALT, as a 64-bit float.
inline constexpr std::uint32_t xpndr_code_token = 38;
inline constexpr std::uint32_t xpndr_mode_token = 9038;

// DME: its receiver (1 or 2, a word), and its readings of the station.
inline constexpr std::uint32_t dme_receiver_token = 355;
inline constexpr std::uint32_t dme_distance_token = 372;
inline constexpr std::uint32_t dme_speed_token = 373;
inline constexpr std::uint32_t dme_time_token = 374;
inline constexpr std::uint32_t ground_speed_token = 832;  // m/s

// Settings of the simulator.
inline constexpr std::uint32_t avionics_power_token = 773;
inline constexpr std::uint32_t outside_air_token = 350;  // degrees Celsius / 256

// Autopilot modes (0 or 1) and references.
inline constexpr std::uint32_t ap_master_token = 103;
inline constexpr std::uint32_t ap_nav_token = 105;
inline constexpr std::uint32_t ap_heading_token = 106;
inline constexpr std::uint32_t ap_altitude_hold_token = 108;
inline constexpr std::uint32_t ap_altitude_token = 109;  // ft
inline constexpr std::uint32_t ap_approach_token = 112;
inline constexpr std::uint32_t ap_back_course_token = 113;
inline constexpr std::uint32_t ap_vertical_speed_token = 120;  // ft/min

// Audio panel selections (0 or 1).
inline constexpr std::uint32_t audio_com1_token = 874;
inline constexpr std::uint32_t audio_com2_token = 875;
inline constexpr std::uint32_t audio_com_both_token = 876;
inline constexpr std::uint32_t audio_nav1_token = 877;
inline constexpr std::uint32_t audio_nav2_token = 878;
inline constexpr std::uint32_t audio_dme_token = 879;
inline constexpr std::uint32_t audio_adf_token = 880;
inline constexpr std::uint32_t audio_marker_token = 881;

// --- Events --------------------------------------------------------------

// NAV/COM 1: the knobs' halves and the transfer buttons.
inline constexpr std::uint32_t com1_whole_up_event = 0x10065;
inline constexpr std::uint32_t com1_whole_down_event = 0x10064;
inline constexpr std::uint32_t com1_fraction_up_event = 0x10067;
inline constexpr std::uint32_t com1_fraction_down_event = 0x10066;
inline constexpr std::uint32_t com1_transfer_event = 0x10344;
inline constexpr std::uint32_t nav1_whole_up_event = 0x10069;
inline constexpr std::uint32_t nav1_whole_down_event = 0x10068;
inline constexpr std::uint32_t nav1_fraction_up_event = 0x1006B;
inline constexpr std::uint32_t nav1_fraction_down_event = 0x1006A;
inline constexpr std::uint32_t nav1_transfer_event = 0x10390;

// NAV/COM 2
inline constexpr std::uint32_t com2_whole_up_event = 0x10385;
inline constexpr std::uint32_t com2_whole_down_event = 0x10384;
inline constexpr std::uint32_t com2_fraction_up_event = 0x10388;
inline constexpr std::uint32_t com2_fraction_down_event = 0x10386;
inline constexpr std::uint32_t com2_transfer_event = 0x1038C;
inline constexpr std::uint32_t nav2_whole_up_event = 0x1006D;
inline constexpr std::uint32_t nav2_whole_down_event = 0x1006C;
inline constexpr std::uint32_t nav2_fraction_up_event = 0x1006F;
inline constexpr std::uint32_t nav2_fraction_down_event = 0x1006E;
inline constexpr std::uint32_t nav2_transfer_event = 0x10394;

// ADF: S1 to S3, the knob, and the two events of its ON button.
inline constexpr std::uint32_t adf_hundreds_up_event = 0x10070;
inline constexpr std::uint32_t adf_tens_up_event = 0x10071;
inline constexpr std::uint32_t adf_units_up_event = 0x10072;
inline constexpr std::uint32_t adf_tenths_up_event = 0x1039E;
inline constexpr std::uint32_t adf_tenths_down_event = 0x1039D;
inline constexpr std::uint32_t adf_on_first_event = 0x1024A;
inline constexpr std::uint32_t adf_on_second_event = 0x1024B;

// Transponder: the digit buttons, ON (code 0000) and the mode knob.
inline constexpr std::uint32_t xpndr_thousands_up_event = 0x10073;
inline constexpr std::uint32_t xpndr_hundreds_up_event = 0x10074;
inline constexpr std::uint32_t xpndr_tens_up_event = 0x10075;
inline constexpr std::uint32_t xpndr_units_up_event = 0x10076;
inline constexpr std::uint32_t xpndr_code_zero_event = 0x100B3;
inline constexpr std::uint32_t xpndr_mode_up_event = 0x1039C;
inline constexpr std::uint32_t xpndr_mode_down_event = 0x1039B;

// DME
inline constexpr std::uint32_t dme_receiver_switch_event = 0x102EE;

// Autopilot: the mode buttons, the rockers and the two events of its ON button.
inline constexpr std::uint32_t ap_master_event = 0x1002C;
inline constexpr std::uint32_t ap_heading_hold_event = 0x10106;
inline constexpr std::uint32_t ap_nav_hold_event = 0x100C1;
inline constexpr std::uint32_t ap_approach_event = 0x100BC;
inline constexpr std::uint32_t ap_back_course_event = 0x100C0;
inline constexpr std::uint32_t ap_altitude_hold_event = 0x10107;
inline constexpr std::uint32_t ap_altitude_up_event = 0x10164;
inline constexpr std::uint32_t ap_altitude_down_event = 0x10165;
inline constexpr std::uint32_t ap_vertical_speed_up_event = 0x10166;
inline constexpr std::uint32_t ap_vertical_speed_down_event = 0x10167;
inline constexpr std::uint32_t ap_on_first_event = 0x1024C;
inline constexpr std::uint32_t ap_on_second_event = 0x101F4;

// Audio panel buttons.
inline constexpr std::uint32_t audio_com1_event = 0x1039F;
inline constexpr std::uint32_t audio_com2_event = 0x103A0;
inline constexpr std::uint32_t audio_com_both_event = 0x103A1;
inline constexpr std::uint32_t audio_nav1_event = 0x10132;
inline constexpr std::uint32_t audio_nav2_event = 0x10133;
inline constexpr std::uint32_t audio_marker_event = 0x103AD;
inline constexpr std::uint32_t audio_dme_event = 0x10134;
inline constexpr std::uint32_t audio_adf_event = 0x10136;

}  // namespace vindrel::host
