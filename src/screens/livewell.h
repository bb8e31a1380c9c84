// The live well: the fish the player keeps for the weigh-in, at most five,
// heaviest first, in the caught-fish list. A sixth fish sends the lightest
// back with a message. During a tournament or a career day kept fish weaken
// and may die; the list is stored in saved games.
#pragma once

#include <string>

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

// What the live well shows and makes beyond its own list: the texts, the
// release message's box, the panel's pop-up, the empty notice and the fish
// a saved record brings back. The class answers as the game does; a test
// hands in a stand-in where the real one would need the game's files or run
// a modal box.
class LiveWellParts {
public:
    virtual ~LiveWellParts() = default;
    // The generic text (9: the release message with one "%"; 10: the empty notice).
    virtual const char* GenericText(i32 id) const;
    // The release message, in a box with OK.
    virtual void ShowMessage(const char* text) const;
    // A fish of the species with the weight, in the lake (loading); null when
    // the lake has no slot for the species.
    virtual fishing::Fish* SpawnKeptFish(i32 species, i32 weight) const;
    // Opens the panel's pop-up; false when it cannot.
    virtual bool OpenPanel() const;
    // The timed notice for an empty live well.
    virtual void ShowEmptyNotice(const char* text) const;
};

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

void LiveWellAddFish(fishing::Fish* fish, const LiveWellParts& parts = LiveWellParts());
void KeepFish(fishing::Fish* fish, GSAnim* pictures, const LiveWellParts& parts = LiveWellParts());
void ReleaseFish(fishing::Fish* fish);
void ReleaseLightestFish(fishing::Fish* newFish, const LiveWellParts& parts = LiveWellParts());
void LiveWellClear();
void LiveWellTick();
void ShowPendingLiveWellMessage(const LiveWellParts& parts = LiveWellParts());
// The panel's Release button: releases the selected fish; true while fish remain.
bool ReleaseSelectedFish();

// The panel: 1 show, 0 hide, -1 toggle; whether it is shown afterwards.
// An empty live well shows the notice (generic text 10) instead.
bool ToggleLiveWell(i32 mode, const LiveWellParts& parts = LiveWellParts());
bool LiveWellShown();

bool SaveLiveWell(StreamIO* stream);
bool LoadLiveWell(StreamIO* stream, const LiveWellParts& parts = LiveWellParts());

}  // namespace screens
