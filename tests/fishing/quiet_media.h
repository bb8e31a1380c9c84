// The fishing code's sounds, force feedback and joystick pointer doing
// nothing: a test derives from it to record the calls it looks at, and hands
// it to the objects it makes.
#pragma once

#include "fishing/fishingmedia.h"

namespace fishing {

class QuietMedia : public FishingMedia {
public:
    void LoadLakeSounds(bool) const override {}
    void PickAmbientSound(i32) const override {}
    void PlayAmbientSound(i32) const override {}
    void AmbientSoundUpdate() const override {}
    void PlayFishSplashSound(Fish*, i32) const override {}
    void FFStartRampEffect() const override {}
    void FFUpdateEngineEffect(i32, i32, i32) const override {}
    void JoystickMoveCursor() const override {}
};

}  // namespace fishing
