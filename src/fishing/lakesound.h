// Lake sounds: the set kept loaded while the player is on a lake, the
// angler's spoken remarks (gender-specific, never the same pick twice
// running), the ambient engine run every frame (rain, night insects, random
// critters and rarer special sounds, placed in the stereo field by the
// water depths around the angler) and the splashes of a fighting fish. All
// of it plays through PlaySoundEffect, so none of it sounds while sound
// effects are off.
#pragma once

#include "app/gametime.h"
#include "platform/basetypes.h"

namespace fishing {
class Fish;
class FishWater;
}

// The lake table: loaded and unloaded together.
inline constexpr i32 kLakeSoundCount = 42;
extern const u32 kLakeSoundIds[kLakeSoundCount];
inline constexpr u32 kRainSound = 3899;
inline constexpr u32 kInsectSound = 3898;

// Critter sets: first id and size.
inline constexpr u32 kCritterAnyTime = 3800;   // 6
inline constexpr u32 kCritterDaytime = 3850;   // 23
inline constexpr u32 kCritterNight = 3900;     // 6
// The special sounds 3940..3944.
inline constexpr u32 kFirstSpecialSound = 3940;

// The lake's text table and the ids of its "Y"/"N" switches of the optional
// groups 3920..3921, 3930..3931 and 3940..3944.
inline constexpr u32 kLakeTextFirstId = 150000;

struct CritterPair {
    u32 first;
    u32 second;
};
struct PanVolume {
    i32 pan;
    i32 volume;
};

struct LakeSoundState {
    bool loaded = false;
    // Per remark kind 0..2: the loaded cue (0 none), the index last picked
    // (-1 none) and whether the next pick chooses a new one.
    u32 cue[3] = {0, 0, 0};
    i32 lastIndex[3] = {-1, -1, -1};
    bool pickAgain[3] = {true, true, true};
    GameTimer critterTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer rainTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer insectTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer specialTimer{0, GAMETIMER_NO_LIMIT};
    u32 critterInterval = 0;  // ms
    u32 specialInterval = 0;  // ms
    bool rainPlaying = false;
    bool insectsPlaying = false;
    bool reset = true;

    // Back to the start of the run.
    void Reset() { *this = LakeSoundState{}; }
};
// The lake sounds' state for the whole run.
extern LakeSoundState gLakeSounds;
const LakeSoundState& LakeSound();

// Loads or unloads the lake's sounds, the remark cues and the optional
// groups the lake's "LakeData.gst" switches on; nothing when the state
// already matches.
void LoadLakeSounds(bool load);
void UnloadLakeSounds();
// When the kind's pick-again flag is set: a new remark cue, other than the
// kind's last pick, replaces the loaded one.
void PickAmbientSound(i32 kind);
// Plays the kind's cue and asks for a new pick next time.
void PlayAmbientSound(i32 kind);
// The per-frame ambient engine, on the current lake's water or on the water
// a test hands in (its depths at the boat and around the angler set the
// ambient sounds' volume and pan).
void AmbientSoundUpdate();
void AmbientSoundUpdate(const fishing::FishWater& water);
// A splash for a fish breaking the surface during a fight (fish not null).
void PlayFishSplashSound(const fishing::Fish* fish, bool small);
// Two different ids of a critter set (3800, 3850 or 3900).
CritterPair PickCritterPair(u32 set);
// Pan and volume of an ambient sound from the depths around the angler.
PanVolume ComputeCritterPanVolume(const fishing::FishWater& water);
