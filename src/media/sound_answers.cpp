// The library's way to the sound devices, and the lake's sounds the shell
// asks for: the applib sound calls (buttons, list boxes, animations, the
// message pump) forward to the sound manager; the angler's remarks and the
// lake's sounds come from the fishing layer. The shell's sound set-up, music
// and options are its own (app/shellmedia.h); the shell and the fishing code
// play, stop and pause sounds by plain calls into the sound library, and the
// fishing code plays the lake's sounds itself (fishing/fishingmedia.h).
#include "fishing/lakesound.h"
#include "media/sound_answers.h"
#include "sound/sound.h"
#include "world/lake.h"

#include <cstdint>

#include "app/gamehooks.h"

namespace sound_hooks {

void* Play(i32 id, i32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) {
    const i32 played = GSSound::Play(static_cast<u32>(id), static_cast<u32>(priority), flags, pan, volume, frequency);
    return played != 0 ? reinterpret_cast<void*>(static_cast<std::intptr_t>(played)) : nullptr;
}
void Stop(i32 id) { GSSound::Stop(static_cast<u32>(id)); }
void Load(i32 id) { GSSound::Load(static_cast<u32>(id)); }
i32 Pause(i32 id, i32 pause) { return GSSound::Pause(static_cast<u32>(id), pause); }

}  // namespace sound_hooks

namespace app_media_hooks {

// The lake's sounds at the end of the shell's sound set-up.
void ReloadLakeSounds() {
    if (world::gLake != nullptr) LoadLakeSounds(true);
}

}  // namespace app_media_hooks
