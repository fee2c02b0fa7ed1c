// Click sounds and the shapes of mouse handler that the gauges share. A handler
// sends or toggles first and clicks last; the sound plays whether or not an
// event went out.
#pragma once

#include "common/host_calls.h"

namespace vindrel {

// The four click literals. The first and third name one file on Windows, whose
// file system ignores case; they stay distinct as the panel files expect them.
inline constexpr char click2_wav[] = "sound\\click2.wav";
inline constexpr char click4_wav[] = "sound\\click4.wav";
inline constexpr char click2_upper_wav[] = "sound\\CLICK2.WAV";
inline constexpr char click3_wav[] = "sound\\click3.wav";

// Starts a click sound, asynchronously; the result is ignored.
void play_click(const char* sound);

// 0 becomes 1, any other value 0.
constexpr void toggle(std::int32_t& flag)
{
    flag = flag == 0 ? 1 : 0;
}

// Guarded event: sends only while the unit's ON flag is 1, clicks always.
template <const std::int32_t& on_flag, std::uint32_t event, const char* sound>
std::int32_t VINDREL_CALL guarded_event(const MousePoint*, std::uint32_t)
{
    if (on_flag == 1)
        send_event(event);
    play_click(sound);
    return 0;
}

// Toggle: flips a flag, clicks.
template <std::int32_t& flag, const char* sound>
std::int32_t VINDREL_CALL toggle_with_sound(const MousePoint*, std::uint32_t)
{
    toggle(flag);
    play_click(sound);
    return 0;
}

// Plain event with sound: sends regardless of any flag, clicks.
template <std::uint32_t event, const char* sound>
std::int32_t VINDREL_CALL event_with_sound(const MousePoint*, std::uint32_t)
{
    send_event(event);
    play_click(sound);
    return 0;
}

// Silent event: sends regardless of any flag, no sound.
template <std::uint32_t event>
std::int32_t VINDREL_CALL silent_event(const MousePoint*, std::uint32_t)
{
    send_event(event);
    return 0;
}

}  // namespace vindrel
