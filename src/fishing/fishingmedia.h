// The lake's sounds, force feedback and the joystick's pointer as the fishing
// code uses them. The base class is the game's own: the lake sounds
// (fishing/lakesound.h), the rod's force feedback (app/forcefeedback.h) and
// the joystick controller (app/joystick.h). Each object that plays through it
// is given one as it is made (the game's unless a test hands in its own).
// Effects, stops and the fight cue are plain calls into the sound library
// (sound/sound.h, sound/soundstate.h).
#pragma once

#include "platform/basetypes.h"

namespace fishing {

class Fish;

class FishingMedia {
public:
    virtual ~FishingMedia() = default;
    // Loads (true) or unloads the lake's ambient cues.
    virtual void LoadLakeSounds(bool load) const;
    // Ambient cue kinds 0..2: pick a new random one, play the loaded one.
    virtual void PickAmbientSound(i32 kind) const;
    virtual void PlayAmbientSound(i32 kind) const;
    // The ambient timers, once per fishing frame.
    virtual void AmbientSoundUpdate() const;
    // A splash for a fish breaking the surface (kind: small or not).
    virtual void PlayFishSplashSound(Fish* fish, i32 kind) const;
    // Force feedback: the rod's ramp, and the rumble level (off below 10).
    virtual void FFStartRampEffect() const;
    virtual void FFUpdateEngineEffect(i32 level, i32 steer, i32 flag) const;
    // Moves the pointer by the joystick's deflection.
    virtual void JoystickMoveCursor() const;
};
// The game's own.
const FishingMedia& GameFishingMedia();

}  // namespace fishing
