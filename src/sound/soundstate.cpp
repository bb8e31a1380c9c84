/*
 * Checks the shared sound state and its option bits before passing effects and the fight cue to
 * GSSound, and clears the state's set-up mark once the devices are closed.
 */
#include "sound/soundstate.h"

#include "sound/sound.h"

namespace {

constinit GameSoundState g;

bool Option(u32 bit) { return (g.options & bit) != 0; }

}  // namespace

const GameSoundState& GameSound() { return g; }

GameSoundState& GameSoundForSetUp() { return g; }

i32 PlaySoundEffect(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) {
    if (!g.initialised || !Option(SoundOption::kEffects)) return 0;
    return GSSound::Play(id, priority, flags, pan, volume, frequency);
}

bool StartFightMusic() {
    if (!g.initialised || !Option(SoundOption::kFightMusic) || !Option(SoundOption::kMusic)) return false;
    // A cue already sounding counts as success and is not restarted.
    if (GSSound::IsPlaying(kFightCue) != 0) return true;
    GSSound::Stop(g.currentMusic);
    return GSSound::Play(kFightCue, 0, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying, 0, g.musicGain, 0) != 0;
}

void ShutdownSoundSystem() {
    CloseSoundDevices();
    g.initialised = false;
}
