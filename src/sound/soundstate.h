// The sound set-up's state below the shell: whether the game's devices are
// set up, the sound options word, the music volume and what music plays.
// The effect wrapper every part of the game plays through reads it here, so
// that the shell and the fishing code play effects by a plain call; the
// game's set-up (app/gamesound) makes the devices and writes the rest.
#pragma once

#include "platform/basetypes.h"

// The bits of the sound options word (all set at start).
namespace SoundOption {
inline constexpr u32 kFightMusic = 1;
inline constexpr u32 kDigitalMusic = 2;
inline constexpr u32 kMusic = 4;
inline constexpr u32 kEffects = 8;
inline constexpr u32 kFishingMusic = 16;
inline constexpr u32 kMenuMusic = 32;
inline constexpr u32 kAll = 0x3F;
}  // namespace SoundOption

// The looping fish-fight cue, on the music device.
inline constexpr u32 kFightCue = 1100;

struct GameSoundState {
    bool initialised = false;
    u32 options = SoundOption::kAll;
    i32 musicVolume = 7;  // 1..10
    i32 musicGain = 70;   // the volume music and cues play at
    u32 currentMusic = 0;  // 0: none
    u32 lastTrack = 0;
    i32 trackCount = 0;   // 0..100
    bool digitalActive = false;  // the streaming device serves 1000..1999 (else MIDI)
    bool catchCueHeard = false;
};
const GameSoundState& GameSound();
// The same state for the set-up that writes it (app/gamesound).
GameSoundState& GameSoundForSetUp();

// GSSound::Play with the same arguments while sound is set up and sound
// effects are on; otherwise 0.
i32 PlaySoundEffect(u32 id, u32 priority = 0, i32 flags = 0, i32 pan = 0, i32 volume = -1, i32 frequency = 0);
// Starts the looping fight cue (fight music and music on); true when it plays.
bool StartFightMusic();
// Closes every device; sound is no longer set up.
void ShutdownSoundSystem();
