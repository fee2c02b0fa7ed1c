/*
 * Hands a sound file's name to the Windows PlaySoundA call.
 */
#include "common/clicks.h"

#include "module/platform.h"

namespace vindrel {

void play_click(const char* sound)
{
    PlaySoundA(sound, nullptr, sound_filename_async);
}

}  // namespace vindrel
