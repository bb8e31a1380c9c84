// The live well: the fish the player keeps for the weigh-in, at most five,
// heaviest first, in the caught-fish list. A sixth fish sends the lightest
// back with a message. During a tournament or a career day kept fish weaken
// and may die; the list is stored in saved games.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "platform/basetypes.h"

class StreamIO;
class GSAnim;
namespace fishing {
class Fish;
}

namespace screens {

inline constexpr i32 kLiveWellCapacity = 5;
// A deathChance of 100 or more is a dead fish; dying sets this one.
inline constexpr f32 kDeadFishChance = 100.9f;
inline constexpr u32 kLiveWellVersion = 1;
inline constexpr u16 kLiveWellEmptyMarker = 0xFFFF;
// A saved record never holds more than this many fish (one over the
// capacity: the sixth is culled by the keeping rule).
inline constexpr u32 kLiveWellMaxRecords = 6;
inline constexpr u32 kPendingMessageBytes = 101;

// What the live well reads of the game; tests install fakes.
struct LiveWellEnv {
    // Water temperature of the lake, degrees Fahrenheit.
    i32 (*WaterTemperature)() = KV_HOOK_REQUIRED(LiveWellEnv, WaterTemperature, [] { return 60; });
    // The current lure's model index (-1 without a lure).
    i32 (*LureModel)() = KV_HOOK_REQUIRED(LiveWellEnv, LureModel, [] { return -1; });
    // Hour, minute, second of the lake clock; and its time scale.
    void (*LakeTime)(i32* hms) = KV_HOOK_REQUIRED(LiveWellEnv, LakeTime,
                                                  [](i32* hms) { hms[0] = hms[1] = hms[2] = 0; });
    f32 (*LakeTimeScale)() = KV_HOOK_REQUIRED(LiveWellEnv, LakeTimeScale, [] { return 1.0f; });
    // The generic text (9: the release message with one "%"; 10: the empty notice).
    const char* (*GenericText)(i32 id) = KV_HOOK_REQUIRED(LiveWellEnv, GenericText);
    void (*ShowMessage)(const char* text) = KV_HOOK_REQUIRED(LiveWellEnv, ShowMessage);
    void (*MarkGameChanged)() = KV_HOOK_REQUIRED(LiveWellEnv, MarkGameChanged);
    // A fish of the species with the weight, in the lake (loading); null when
    // the lake has no slot for the species.
    fishing::Fish* (*SpawnKeptFish)(i32 species, i32 weight) = KV_HOOK_REQUIRED(LiveWellEnv, SpawnKeptFish);
    // Puts a living released fish back into the lake's fish list.
    void (*ReturnToLake)(fishing::Fish* fish) = KV_HOOK_REQUIRED(LiveWellEnv, ReturnToLake);
    // Refreshes the open panel (rows, detail, picture).
    void (*RefreshPanel)() = KV_HOOK_REQUIRED(LiveWellEnv, RefreshPanel);
    // The panel's pop-up: opening it (false when it cannot), closing it.
    bool (*OpenPanel)() = KV_HOOK_REQUIRED(LiveWellEnv, OpenPanel);
    void (*ClosePanel)() = KV_HOOK_REQUIRED(LiveWellEnv, ClosePanel);
    // The timed notice for an empty live well.
    void (*ShowEmptyNotice)(const char* text) = KV_HOOK_REQUIRED(LiveWellEnv, ShowEmptyNotice);
};
extern LiveWellEnv gLiveWellEnv;

// "%d lbs. %d oz." of a weight in tenths of a pound.
std::string WeightText(i32 tenths);
// The total of the shown rows: pounds and ounces summed, 16 oz. carried.
std::string TotalWeightText(const i32* tenths, i32 count);

// The death-chance parts of a kept fish.
f32 TemperatureRisk(i32 degrees);
f32 StaminaRisk(f32 ratio);
f32 LureRisk(i32 model);
// Whether a fish of the stamina ratio, (h, m) after its catch, is at risk.
bool FishAtRisk(f32 ratio, i32 hours, i32 minutes);

// The list, heaviest first (null past the end).
i32 LiveWellCount();
fishing::Fish* LiveWellFish(i32 index);
f32 LiveWellDeathChance(const fishing::Fish* fish);
void SetLiveWellDeathChance(fishing::Fish* fish, f32 chance);

fishing::Fish* SelectedLiveWellFish();
void SelectLiveWellFish(fishing::Fish* fish);
i32 KeptWeightTotal();
const char* PendingLiveWellMessage();

void LiveWellAddFish(fishing::Fish* fish);
void KeepFish(fishing::Fish* fish, GSAnim* pictures);
void ReleaseFish(fishing::Fish* fish);
void ReleaseLightestFish(fishing::Fish* newFish);
void LiveWellClear();
void LiveWellTick();
void ShowPendingLiveWellMessage();
// The panel's Release button: releases the selected fish; true while fish remain.
bool ReleaseSelectedFish();

// The panel: 1 show, 0 hide, -1 toggle; whether it is shown afterwards.
// An empty live well shows the notice (generic text 10) instead.
bool ToggleLiveWell(i32 mode);
bool LiveWellShown();

bool SaveLiveWell(StreamIO* stream);
bool LoadLiveWell(StreamIO* stream);

// The ageing clock back to its start state (tests).
void ResetLiveWellClock();

}  // namespace screens
