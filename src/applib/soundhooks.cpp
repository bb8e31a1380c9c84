// The library's sound table and its calls through it.
#include "applib/soundhooks.h"

#include "base/hooktable.h"

// Forwards sound calls by id through a shared table of function pointers. The pointer is tested at
// call time, so entries may be installed later, and a call through an empty one is harmless.
GSSoundHooks gGSSoundHooks;
KV_HOOK_TABLE(GSSoundHooks, gGSSoundHooks, play, stop, load, pause);

void* SoundPlay(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    return gGSSoundHooks.play != nullptr ? gGSSoundHooks.play(id, p1, p2, p3, p4, p5) : nullptr;
}

void SoundStop(i32 id) {
    if (gGSSoundHooks.stop != nullptr) gGSSoundHooks.stop(id);
}

void SoundLoad(i32 id) {
    if (gGSSoundHooks.load != nullptr) gGSSoundHooks.load(id);
}

i32 SoundPause(i32 id, i32 pause) { return gGSSoundHooks.pause != nullptr ? gGSSoundHooks.pause(id, pause) : 0; }
