// The library's sound table and its calls through it.
#include "applib/soundhooks.h"

#include "base/hooktable.h"

GSSoundHooks gSoundHooks;
KV_HOOK_TABLE(GSSoundHooks, gSoundHooks, play, stop, load, pause);

void* SoundPlay(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    return gSoundHooks.play != nullptr ? gSoundHooks.play(id, p1, p2, p3, p4, p5) : nullptr;
}

void SoundStop(i32 id) {
    if (gSoundHooks.stop != nullptr) gSoundHooks.stop(id);
}

void SoundLoad(i32 id) {
    if (gSoundHooks.load != nullptr) gSoundHooks.load(id);
}

i32 SoundPause(i32 id, i32 pause) { return gSoundHooks.pause != nullptr ? gSoundHooks.pause(id, pause) : 0; }
