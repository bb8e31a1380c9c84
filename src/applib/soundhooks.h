// The library's way to the sound devices. Buttons, list boxes, animations
// and the message pump play, stop, preload and pause sound ids, but the sound
// devices live in the sound library above this one. The game installs its
// implementation here at start-up (forwarding to GSSound::Play, Stop,
// Load and Pause); until then, or after SetSoundHooks(nullptr), every call
// does nothing and Play returns null. Tests install fakes.
#pragma once

#include "platform/basetypes.h"

class GSSoundHooks {
public:
    GSSoundHooks() = default;
    GSSoundHooks(const GSSoundHooks&) = delete;
    GSSoundHooks& operator=(const GSSoundHooks&) = delete;
    virtual ~GSSoundHooks() = default;

    // Plays the id on the device registered for its id range with the five
    // words; the sound played, or null when no device holds the id.
    virtual void* Play(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) = 0;
    // Stops the id on its device; -1 stops every sound of every device.
    virtual void Stop(i32 id) = 0;
    // Preloads the id into its device.
    virtual void Load(i32 id) = 0;
    // pause 1 pauses, 0 resumes the device holding the id, or every device
    // for -1 (then 0 is returned).
    virtual i32 Pause(i32 id, i32 pause) = 0;
};

// Installs the hooks (null removes them; not owned) and returns the previous.
GSSoundHooks* SetSoundHooks(GSSoundHooks* hooks);
GSSoundHooks* GetSoundHooks();

// Calls through the installed hooks; without hooks nothing happens (Play
// gives null, Pause 0).
void* SoundPlay(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
void SoundStop(i32 id);
void SoundLoad(i32 id);
i32 SoundPause(i32 id, i32 pause);
