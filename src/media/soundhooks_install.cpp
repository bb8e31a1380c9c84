// The library's and the shell's way to the sound devices: the applib sound
// calls (buttons, list boxes, animations, the message pump) and the shell's
// media hooks forward to the sound manager.
#include "media/gamesound.h"
#include "media/lakesound.h"
#include "media/sound.h"
#include "media/soundhooks_install.h"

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
    gMediaHooks.SoundUpdateAll = [] { GSSound::UpdateAll(); };
    gMediaHooks.CloseSoundDevices = [] { CloseSoundDevices(); };
    gMediaHooks.StopSound = [](i32 id) { GSSound::Stop(static_cast<u32>(id)); };
    gMediaHooks.PauseSound = [](i32 device, bool pause) { GSSound::Pause(static_cast<u32>(device), pause ? 1 : 0); };
    // The game's sound set-up, its options and music, and the remarks.
    gMediaHooks.InitSoundSystem = InitSoundSystem;
    gMediaHooks.ShutdownSoundSystem = ShutdownSoundSystem;
    gMediaHooks.UpdateMusic = UpdateMusic;
    gMediaHooks.PlaySoundEffect = [](i32 id) { PlaySoundEffect(static_cast<u32>(id), 0, 0, 0, -1, 0); };
    gMediaHooks.SoundOptions = [] { return GameSound().options; };
    gMediaHooks.SetSoundOption = [](u32 bit, bool on) { SetSoundOption(bit, on); };
    gMediaHooks.MusicVolume = [] { return GameSound().musicVolume; };
    gMediaHooks.SetMusicVolume = SetMusicVolume;
    gMediaHooks.PickAmbientSound = PickAmbientSound;

    // What the fishing code plays: effects, the fight cue and the lake's
    // ambient sounds.
    fishing::FishingMediaHooks& fishing = fishing::gFishingMedia;
    fishing.PlaySoundEffect = [](i32 id, i32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) {
        PlaySoundEffect(static_cast<u32>(id), static_cast<u32>(priority), flags, pan, volume, frequency);
    };
    fishing.StopSound = [](i32 id) { GSSound::Stop(static_cast<u32>(id)); };
    fishing.IsSoundPlaying = [](i32 id) { return GSSound::IsPlaying(static_cast<u32>(id)) != 0; };
    fishing.StartFightMusic = [] { StartFightMusic(); };
    fishing.LoadLakeSounds = LoadLakeSounds;
    fishing.PickAmbientSound = PickAmbientSound;
    fishing.PlayAmbientSound = PlayAmbientSound;
    fishing.AmbientSoundUpdate = AmbientSoundUpdate;
    fishing.PlayFishSplashSound = [](fishing::Fish* fish, i32 kind) { PlayFishSplashSound(fish, kind != 0); };
}
