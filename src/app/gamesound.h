// The game's sound set-up: the devices made at start-up and the id ranges
// they serve, the sound options and the music volume with their menu items,
// the music tracks and the per-frame choice of what music plays, and the
// catch cues. The state it keeps, the effect wrapper every part of the game
// plays through and the fight cue are the sound library's (sound/soundstate.h).
//
// Id ranges: 1000..1999 music (MIDI, or streamed digital music; 1001.. the
// tracks, 1100 the fish-fight cue), 3000..3999 effects, 4000..4999 streamed
// sounds (DirectSound only), 5000..5999 a second effect set (5100 + n the
// catch cues).
#pragma once

#include "platform/basetypes.h"
#include "sound/dsoundstream.h"
#include "sound/soundstate.h"

// Sound ids the set-up works with.
inline constexpr u32 kMusicBase = 1000;
inline constexpr u32 kFirstMusicTrack = 1001;
inline constexpr u32 kEffectBase = 3000;
inline constexpr u32 kStreamBase = 4000;
inline constexpr u32 kSecondEffectBase = 5000;
inline constexpr u32 kCatchCueBase = 5100;
inline constexpr i32 kMaxMusicTracks = 100;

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

// Creates the devices (once), mounts "Music.gsv", counts the tracks, preloads
// the interface sounds and, with a lake loaded, the lake's sounds (through
// AppMediaHooks::ReloadLakeSounds).
void InitSoundSystem();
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
