// The library's way to the sound devices (its sound calls forward to the
// sound manager), and the lake's sounds the shell asks for.
#pragma once

#include "app/gamehooks.h"

// The sound manager's answers to the library's sound table (GSSoundHooks).
namespace sound_hooks {
void* Play(i32 id, i32 priority, i32 flags, i32 pan, i32 volume, i32 frequency);
void Stop(i32 id);
void Load(i32 id);
i32 Pause(i32 id, i32 pause);
}  // namespace sound_hooks

namespace app_media_hooks {
void ReloadLakeSounds();
}  // namespace app_media_hooks
