/*
 * Passes the fishing code's sound, force feedback and joystick calls straight on to the game's own
 * functions, behind virtual methods.
 */
#include "fishing/fishingmedia.h"

#include "app/forcefeedback.h"
#include "app/joystick.h"
#include "fishing/lakesound.h"

namespace fishing {

// The leading :: is needed: without it the name finds this method, which would call itself without
// end.
void FishingMedia::LoadLakeSounds(bool load) const { ::LoadLakeSounds(load); }
void FishingMedia::PickAmbientSound(i32 kind) const { ::PickAmbientSound(kind); }
void FishingMedia::PlayAmbientSound(i32 kind) const { ::PlayAmbientSound(kind); }
void FishingMedia::AmbientSoundUpdate() const { ::AmbientSoundUpdate(); }
// Any nonzero kind arrives as true, so 1 and 2 act alike.
void FishingMedia::PlayFishSplashSound(Fish* fish, i32 kind) const { ::PlayFishSplashSound(fish, kind != 0); }
void FishingMedia::FFStartRampEffect() const { FF_StartRampEffect(); }
void FishingMedia::FFUpdateEngineEffect(i32 level, i32 steer, i32 flag) const {
    FF_UpdateEngineEffect(level, steer, flag != 0);
}
void FishingMedia::JoystickMoveCursor() const { TheJoystick().MoveCursor(); }

const FishingMedia& GameFishingMedia() {
    // Built on the first call, so globals may ask for it while they are being constructed.
    static const FishingMedia media;
    return media;
}

}  // namespace fishing
