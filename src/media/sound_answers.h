// The library's way to the sound devices (its sound calls forward to the
// sound manager), and the lake's sounds the shell asks for.
#pragma once

#include "app/gamehooks.h"

class GSSoundHooks;

GSSoundHooks& SoundManagerHooks();

namespace app_media_hooks {
void ReloadLakeSounds();
}  // namespace app_media_hooks
