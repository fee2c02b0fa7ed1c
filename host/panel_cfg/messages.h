// Every kind of message the panel.cfg reader and its check can give, once:
// its name (as the README lists it) and its severity. A message says only
// what the simulator will do otherwise than the panel's author meant; the
// text of each is built where it is found, its kind and severity come from here.
#pragma once

#include <cstddef>
#include <string>

namespace vindrel::host::panel_cfg {

enum class Severity { error, warning };

enum class Message {
    // The file's lines
    utf8_mark,
    header_unclosed,
    stray_line,
    key_before_section,
    key_twice,
    section_twice,
    // [Window Titles] and the windows it reaches
    title_past_gap,
    title_past_last,
    title_key_form,
    title_not_window,
    title_without_section,
    section_never_opened,
    // A window's keys with a meaning
    window_key_form,
    window_key_not_number,
    window_key_range,
    // gaugeNN lines, of any file
    gauge_key_form,
    gauge_not_file_gauge,
    gauge_number_range,
    // gaugeNN lines of our file: how the simulator reads their fields
    gauge_place_unread,
    gauge_number_rest,
    gauge_height_alone,
    // Our gauges judged against the module
    gauge_file_extension,
    gauge_bang_blanks,
    gauge_unknown,
    gauge_name_case,
    gauge_parameter,
    gauge_zero_size,
    gauge_stretched,
    gauge_outside,
    gauge_sticks_out,
    // A window's size
    window_no_units,
    background_missing,
    background_not_bmp,
};

struct MessageKind {
    Message kind;
    const char* name;  // as the README's list names it
    Severity severity;
};

// In the order of Message; message_kind() checks it.
inline constexpr MessageKind message_kinds[] = {
    {Message::utf8_mark, "utf8-mark", Severity::warning},
    {Message::header_unclosed, "header-unclosed", Severity::error},
    {Message::stray_line, "stray-line", Severity::warning},
    {Message::key_before_section, "key-before-section", Severity::warning},
    {Message::key_twice, "key-twice", Severity::error},
    {Message::section_twice, "section-twice", Severity::error},
    {Message::title_past_gap, "title-past-gap", Severity::error},
    {Message::title_past_last, "title-past-last", Severity::error},
    {Message::title_key_form, "title-key-form", Severity::warning},
    {Message::title_not_window, "title-not-window", Severity::warning},
    {Message::title_without_section, "title-without-section", Severity::error},
    {Message::section_never_opened, "section-never-opened", Severity::error},
    {Message::window_key_form, "window-key-form", Severity::error},
    {Message::window_key_not_number, "window-key-not-number", Severity::error},
    {Message::window_key_range, "window-key-range", Severity::error},
    {Message::gauge_key_form, "gauge-key-form", Severity::warning},
    {Message::gauge_not_file_gauge, "gauge-not-file-gauge", Severity::error},
    {Message::gauge_number_range, "gauge-number-range", Severity::error},
    {Message::gauge_place_unread, "gauge-place-unread", Severity::error},
    {Message::gauge_number_rest, "gauge-number-rest", Severity::warning},
    {Message::gauge_height_alone, "gauge-height-alone", Severity::warning},
    {Message::gauge_file_extension, "gauge-file-extension", Severity::error},
    {Message::gauge_bang_blanks, "gauge-bang-blanks", Severity::error},
    {Message::gauge_unknown, "gauge-unknown", Severity::error},
    {Message::gauge_name_case, "gauge-name-case", Severity::warning},
    {Message::gauge_parameter, "gauge-parameter", Severity::warning},
    {Message::gauge_zero_size, "gauge-zero-size", Severity::warning},
    {Message::gauge_stretched, "gauge-stretched", Severity::error},
    {Message::gauge_outside, "gauge-outside", Severity::error},
    {Message::gauge_sticks_out, "gauge-sticks-out", Severity::error},
    {Message::window_no_units, "window-no-units", Severity::error},
    {Message::background_missing, "background-missing", Severity::error},
    {Message::background_not_bmp, "background-not-bmp", Severity::error},
};

constexpr bool kinds_in_order()
{
    for (std::size_t i = 0; i < std::size(message_kinds); ++i)
        if (static_cast<std::size_t>(message_kinds[i].kind) != i)
            return false;
    return true;
}
static_assert(kinds_in_order(), "message_kinds must list every Message in its order");
static_assert(static_cast<std::size_t>(Message::background_not_bmp) + 1 == std::size(message_kinds),
              "message_kinds must end with the last Message");

constexpr const MessageKind& message_kind(Message kind)
{
    return message_kinds[static_cast<std::size_t>(kind)];
}

// Something a panel maker should fix. `line` counts from 1; 0 is the file as a whole.
struct Problem {
    int line = 0;
    Message kind = Message::stray_line;
    std::string message;  // in the file's own bytes (Windows ANSI), see ansi_to_utf8
    Severity severity() const { return message_kind(kind).severity; }
};

}  // namespace vindrel::host::panel_cfg
