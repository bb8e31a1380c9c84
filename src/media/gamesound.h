// The game's sound set-up: the devices made at start-up and the id ranges
// they serve, the sound options and the music volume with their menu items,
// the music tracks and the per-frame choice of what music plays, the fight
// and catch cues, and the effect wrapper every part of the game plays
// through.
//
// Id ranges: 1000..1999 music (MIDI, or streamed digital music; 1001.. the
// tracks, 1100 the fish-fight cue), 3000..3999 effects, 4000..4999 streamed
// sounds (DirectSound only), 5000..5999 a second effect set (5100 + n the
// catch cues).
#pragma once

#include "media/dsoundstream.h"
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

// Sound ids the set-up works with.
inline constexpr u32 kMusicBase = 1000;
inline constexpr u32 kFirstMusicTrack = 1001;
inline constexpr u32 kFightCue = 1100;
inline constexpr u32 kEffectBase = 3000;
inline constexpr u32 kStreamBase = 4000;
inline constexpr u32 kSecondEffectBase = 5000;
inline constexpr u32 kCatchCueBase = 5100;
inline constexpr i32 kMaxMusicTracks = 100;

// Menu items of the sound options and the music volume.
inline constexpr u32 kMenuFightMusic = 51107;
inline constexpr u32 kMenuDigitalMusic = 51105;
inline constexpr u32 kMenuMusic = 51098;
inline constexpr u32 kMenuSoundEffects = 51102;
inline constexpr u32 kMenuFishingMusic = 51099;
inline constexpr u32 kMenuMenuMusic = 51100;
inline constexpr u32 kMenuFirstVolume = 51010;  // "1" .. "10" are 51010 .. 51019
// Positions: "&Sounds" in "&Options", "Music &Volume" in "&Sounds".
inline constexpr i32 kSoundsMenuPosition = 11;
inline constexpr i32 kMusicVolumeMenuPosition = 7;

// The digital music device: a streaming DirectSound device whose tracks are
// ADPCM files.
class StreamingMusicDevice : public GSSoundDeviceDirectStream {
public:
    StreamingMusicDevice(u32 base, u32 count) : GSSoundDeviceDirectStream(base, count) {}

    // "sx_%04d.gsw" for base < id <= base + count, else "sx_%04d.wav"
    // (valid until the next call).
    const char* GetName(u32 id) override;

private:
    char trackName_[300] = {};
};

// The state the set-up keeps.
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

// Creates the devices (once), mounts "Music.gsv", counts the tracks, preloads
// the interface sounds and, with a lake loaded, the lake's sounds.
void InitSoundSystem();
// Closes every device; sound is no longer set up.
void ShutdownSoundSystem();
// GSSound::Play with the same arguments while sound is set up and sound
// effects are on; otherwise 0.
i32 PlaySoundEffect(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency);
// Starts the looping fight cue (fight music and music on); true when it plays.
bool StartFightMusic();
// The catch cue 5100 + n at the music gain (music on); its play result.
i32 PlayCatchSound(i32 n);
// Clamped to 1..10: the volume, the gain, the playing music's volume and the
// menu's check marks.
void SetMusicVolume(i32 volume);
// Sets or clears one option bit with its menu items; the bit's previous state
// (false, changing nothing, for a bit that is no option).
bool SetSoundOption(u32 bit, bool on);
// The per-frame music decision.
void UpdateMusic();

// The tracks "sx_1001.gsw", "sx_1002.gsw", ... up to the first missing one
// (on disk or in a volume), at most 100.
i32 CountMusicTracks();

// Back to the start values; every device closed (tests).
void ResetGameSoundForTesting();
