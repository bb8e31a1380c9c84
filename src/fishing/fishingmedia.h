// What the fishing code asks of sound, music and the controllers. The media
// layer installs these; the defaults do nothing (tests install fakes).
#pragma once

#include "platform/basetypes.h"

namespace fishing {

class Fish;

struct FishingMediaHooks {
    // Plays a sound of the game's set with its five play parameters
    // (priority, flags, pan, volume, frequency) when effects are on.
    void (*PlaySoundEffect)(i32 id, i32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) =
        [](i32, i32, i32, i32, i32, i32) {};
    // Stops a sound on every device (-1: all).
    void (*StopSound)(i32 id) = [](i32) {};
    bool (*IsSoundPlaying)(i32 id) = [](i32) { return false; };
    // The fish-fight music cue 1100.
    void (*StartFightMusic)() = [] {};
    // Loads (true) or unloads the lake's ambient cues.
    void (*LoadLakeSounds)(bool load) = [](bool) {};
    // Ambient cue kinds 0..2: pick a new random one, play the loaded one.
    void (*PickAmbientSound)(i32 kind) = [](i32) {};
    void (*PlayAmbientSound)(i32 kind) = [](i32) {};
    // The ambient timers, once per fishing frame.
    void (*AmbientSoundUpdate)() = [] {};
    // A splash for a fish breaking the surface (kind: small or not).
    void (*PlayFishSplashSound)(Fish* fish, i32 kind) = [](Fish*, i32) {};
    // Force feedback: the rod's ramp, and the rumble level (off below 10).
    void (*FFStartRampEffect)() = [] {};
    void (*FFUpdateEngineEffect)(i32 level, i32 steer, i32 flag) = [](i32, i32, i32) {};
    // Moves the pointer by the joystick's deflection.
    void (*JoystickMoveCursor)() = [] {};
};
inline FishingMediaHooks gFishingMedia;

}  // namespace fishing
