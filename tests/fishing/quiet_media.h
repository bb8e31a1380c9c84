// The fishing code's sounds, force feedback and joystick pointer doing
// nothing: a test derives from it to record the calls it looks at, and hands
// it in through fishing::gFishingMedia (MediaGuard puts the one before
// back).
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

// Hands the media in for its lifetime.
class MediaGuard {
public:
    explicit MediaGuard(const FishingMedia& media) : before_(gFishingMedia) { gFishingMedia = &media; }
    ~MediaGuard() { gFishingMedia = before_; }
    MediaGuard(const MediaGuard&) = delete;
    MediaGuard& operator=(const MediaGuard&) = delete;

private:
    const FishingMedia* before_;
};

}  // namespace fishing
