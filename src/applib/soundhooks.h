// The library's way to the sound devices. Buttons, list boxes, animations
// and the message pump play, stop, preload and pause sound ids, but the sound
// devices live in the sound library above this one: the program's wiring
// puts the sound manager's answers in the table. Until then every call does
// nothing and Play returns null.
#pragma once

#include "platform/basetypes.h"

struct GSSoundHooks {
    // Plays the id on the device registered for its id range with the five
    // words; the sound played, or null when no device holds the id.
    void* (*play)(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) = nullptr;
    // Stops the id on its device; -1 stops every sound of every device.
    void (*stop)(i32 id) = nullptr;
    // Preloads the id into its device.
    void (*load)(i32 id) = nullptr;
    // pause 1 pauses, 0 resumes the device holding the id, or every device
    // for -1 (then 0 is returned).
    i32 (*pause)(i32 id, i32 pause) = nullptr;
};
extern GSSoundHooks gGSSoundHooks;

// Calls through the table; an entry not installed does nothing (Play gives
// null, Pause 0).
void* SoundPlay(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
void SoundStop(i32 id);
void SoundLoad(i32 id);
i32 SoundPause(i32 id, i32 pause);
