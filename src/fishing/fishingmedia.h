// What the fishing code asks of the game's lake sounds and the controllers.
// The media layer installs these; the defaults do nothing (tests install
// fakes). Effects, stops and the fight cue are plain calls into the sound
// library (sound/sound.h, sound/soundstate.h).
#pragma once

#include "platform/basetypes.h"

namespace fishing {

class Fish;

struct FishingMediaHooks {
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
