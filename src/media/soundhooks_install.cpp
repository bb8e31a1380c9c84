// The library's way to the sound devices, and the game's sound choices the
// shell and the fishing code ask for: the applib sound calls (buttons, list
// boxes, animations, the message pump) forward to the sound manager; the set-up,
// the music and its options, and the lake's sounds come from the game's sound
// set-up. The shell and the fishing code play, stop and pause sounds by plain
// calls into the sound library.
#include "media/gamesound.h"
#include "media/lakesound.h"
#include "media/soundhooks_install.h"
#include "sound/sound.h"

#include <cstdint>

#include "app/gamehooks.h"
#include "fishing/fishingmedia.h"
#include "applib/soundhooks.h"

namespace {

class ManagerHooks final : public GSSoundHooks {
public:
    void* Play(i32 id, i32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override {
        const i32 played = GSSound::Play(static_cast<u32>(id), static_cast<u32>(priority), flags, pan, volume, frequency);
        return played != 0 ? reinterpret_cast<void*>(static_cast<std::intptr_t>(played)) : nullptr;
    }
    void Stop(i32 id) override { GSSound::Stop(static_cast<u32>(id)); }
    void Load(i32 id) override { GSSound::Load(static_cast<u32>(id)); }
    i32 Pause(i32 id, i32 pause) override { return GSSound::Pause(static_cast<u32>(id), pause); }
};

ManagerHooks managerHooks;

}  // namespace

void InstallSoundHooks() {
    SetSoundHooks(&managerHooks);
    // The game's sound set-up, its options and music, and the remarks.
    gMediaHooks.InitSoundSystem = InitSoundSystem;
    gMediaHooks.UpdateMusic = UpdateMusic;
    gMediaHooks.SetSoundOption = [](u32 bit, bool on) { SetSoundOption(bit, on); };
    gMediaHooks.SetMusicVolume = SetMusicVolume;
    gMediaHooks.PickAmbientSound = PickAmbientSound;

    // The lake's ambient sounds and splashes the fishing code plays.
    fishing::FishingMediaHooks& fishing = fishing::gFishingMedia;
    fishing.LoadLakeSounds = LoadLakeSounds;
    fishing.PickAmbientSound = PickAmbientSound;
    fishing.PlayAmbientSound = PlayAmbientSound;
    fishing.AmbientSoundUpdate = AmbientSoundUpdate;
    fishing.PlayFishSplashSound = [](fishing::Fish* fish, i32 kind) { PlayFishSplashSound(fish, kind != 0); };
}
