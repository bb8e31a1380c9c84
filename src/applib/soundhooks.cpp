#include "applib/soundhooks.h"

namespace {

GSSoundHooks* installed = nullptr;

}  // namespace

GSSoundHooks* SetSoundHooks(GSSoundHooks* hooks) {
    GSSoundHooks* previous = installed;
    installed = hooks;
    return previous;
}

GSSoundHooks* GetSoundHooks() { return installed; }

void* SoundPlay(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    return installed != nullptr ? installed->Play(id, p1, p2, p3, p4, p5) : nullptr;
}

void SoundStop(i32 id) {
    if (installed != nullptr) installed->Stop(id);
}

void SoundLoad(i32 id) {
    if (installed != nullptr) installed->Load(id);
}

i32 SoundPause(i32 id, i32 pause) { return installed != nullptr ? installed->Pause(id, pause) : 0; }
