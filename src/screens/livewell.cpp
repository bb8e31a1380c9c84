/*
 * Holds caught fish in a linked list, heaviest first, and works out which of them die as lake time
 * passes. KeepFish inserts a fish, gives it a starting death chance and, when the well is over
 * capacity, pushes out the lightest through ReleaseLightestFish, which leaves a message for
 * ShowPendingLiveWellMessage to show later. LiveWellTick then raises the chances every half hour
 * on the well's own clock. The list, the side table of chances and catch times, the selection and
 * the weight total must change together, so removals go through ReleaseFish or LiveWellClear.
 * Loading feeds saved fish back through KeepFish.
 */
#include "screens/livewell.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/programmenu.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "base/random.h"
#include "core/stream.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/species.h"
#include "platform/win/user.h"
#include "screens/livewell_screen.h"
#include "sound/soundstate.h"
#include "world/object.h"
#include "world/weather.h"

namespace screens {

using fishing::Fish;

namespace {

// What the live well keeps beside each of its fish: the death chance and
// the lake-clock time it was put in.
struct KeptInfo {
    // In percent, set against a roll of 0 to 99; from 100 up the fish counts as dead. It can start
    // below zero for a fit fish in cool water.
    f32 deathChance = 1.0f;
    i32 caught[3] = {0, 0, 0};
};

// Keyed by address, so an entry has to go before its fish is deleted; otherwise a later fish
// allocated at the same address would inherit it.
std::unordered_map<const Fish*, KeptInfo> gKept;
Fish* gSelected = nullptr;
// Sum of fish weights in tenths of a pound: KeepFish adds, ReleaseFish subtracts, LiveWellClear
// zeroes. LiveWellTick uses it as a measure of crowding.
i32 gKeptTotal = 0;
// An empty string means that no message is waiting.
char gPending[kPendingMessageBytes] = {};
// Counts up to half an hour between risk checks and is separate from the lake clock, which
// supplies the catch times.
WorldClock gWellClock{true, 1.0f};
GSAnim* gPictures = nullptr;
bool gShown = false;

// The head is a sentinel and not a fish; the first fish is its next.
world::Object& Head() { return world::CaughtFishList; }

// Unchecked cast: only Fish objects may be linked into this list.
Fish* AsFish(world::Object* object) { return static_cast<Fish*>(object); }

bool IsDead(const Fish* fish) { return LiveWellDeathChance(fish) >= 100.0f; }

// Links the object right after `after` (the head or a member) in the head's list.
void LinkAfter(world::Object* after, world::Object* object) {
    // The object's old links are overwritten, so it must already be unlinked from any other list.
    object->prev = after;
    object->next = after->next;
    if (after->next != nullptr) after->next->prev = object;
    after->next = object;
    object->list = &Head();
}

void ForgetFish(const Fish* fish) {
    gKept.erase(fish);
    if (gSelected == fish) gSelected = nullptr;
}

// The lake's water temperature in degrees Fahrenheit, 60 without weather.
i32 WaterTemperature() { return gWeather != nullptr ? static_cast<i32>(gWeather->waterTemperature) : 60; }

// The current lure's model index, -1 without a lure.
i32 LureModel() { return fishing::gLure != nullptr ? fishing::gLure->model : -1; }

// Hour, minute, second of the lake clock (zeros without weather).
void LakeTime(i32* hms) {
    hms[0] = hms[1] = hms[2] = 0;
    if (gWeather == nullptr) return;
    hms[0] = gWeather->clock.hour;
    hms[1] = gWeather->clock.minute;
    hms[2] = gWeather->clock.second;
}

f32 LakeTimeScale() { return gWeather != nullptr ? gWeather->clock.scale : 1.0f; }

}  // namespace

// Both parts are cut down, not rounded: 57 tenths gives 5 lbs. and 7 * 1.6 = 11.2, so 11 oz.
std::string WeightText(i32 tenths) {
    const i32 pounds = static_cast<i32>(tenths * 0.1);
    const i32 ounces = static_cast<i32>((tenths - 10 * pounds) * 1.6);
    char text[40];
    std::snprintf(text, sizeof text, "%d lbs. %d oz.", pounds, ounces);
    return text;
}

// Ounces are cut down per fish before they are added, so the total matches the sum of the single
// weights as displayed. Two fish of 11 tenths give 2 lbs. 2 oz., while WeightText(22) gives 2 lbs.
// 3 oz.
std::string TotalWeightText(const i32* tenths, i32 count) {
    i32 pounds = 0, ounces = 0;
    for (i32 i = 0; i < count; ++i) {
        const i32 p = static_cast<i32>(tenths[i] * 0.1);
        pounds += p;
        ounces += static_cast<i32>((tenths[i] - 10 * p) * 1.6);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%d lbs. %d oz.", pounds + ounces / 16, ounces % 16);
    return text;
}

// Each band starts from the value the band below reached, with a steeper slope: 84 degrees gives 5
// * 0.4 - wait-free sum 5 * 0.3 + 1.5 = 3.0, and 85 gives 3.4.
f32 TemperatureRisk(i32 t) {
    if (t >= 95) return (t - 94) * 0.6f + 7.5f;
    if (t >= 90) return (t - 89) * 0.5f + 5.0f;
    if (t >= 85) return (t - 84) * 0.4f + 3.0f;
    if (t >= 80) return (t - 79) * 0.3f + 1.5f;
    if (t >= 75) return (t - 74) * 0.2f + 0.5f;
    if (t >= 70) return (t - 69) * 0.1f;
    return 0.0f;
}

// Runs without a jump from 5 at no stamina through 0 at a quarter to -5 at half, so a fit fish
// lowers its death chance. A ratio of 0.4 gives -3.
f32 StaminaRisk(f32 r) {
    if (r >= 0.5f) return -5.0f;
    if (r >= 0.25f) return (r - 0.25f) * -20.0f;
    return 5.0f - 20.0f * r;
}

f32 LureRisk(i32 model) {
    if (model == 2) return 1.0f;
    if (model == 3) return 3.0f;
    return 0.0f;
}

// The fitter the fish, the longer it is spared: with a ratio of 0.6 the rolls start once three
// full hours have passed, while below 0.09 they start at once.
bool FishAtRisk(f32 r, i32 h, i32 m) {
    if (r >= 0.75f) return h > 3;
    if (r >= 0.5f) return h > 2;
    if (r >= 0.25f && r < 0.49f) return h > 1;
    if (r >= 0.1f && r < 0.25f) return m > 30;
    return r < 0.09f;
}

i32 LiveWellCount() { return Head().CountInList(0); }

Fish* LiveWellFish(i32 index) {
    world::Object* o = Head().next;
    for (i32 i = 0; o != nullptr && i < index; ++i) o = o->next;
    return o != nullptr ? AsFish(o) : nullptr;
}

// A fish without an entry reads as 0, which also means not dead.
f32 LiveWellDeathChance(const Fish* fish) {
    auto it = gKept.find(fish);
    return it != gKept.end() ? it->second.deathChance : 0.0f;
}

void SetLiveWellDeathChance(Fish* fish, f32 chance) { gKept[fish].deathChance = chance; }

Fish* SelectedLiveWellFish() { return gSelected; }
void SelectLiveWellFish(Fish* fish) { gSelected = fish; }
i32 KeptWeightTotal() { return gKeptTotal; }
const char* PendingLiveWellMessage() { return gPending; }

void LiveWellAddFish(Fish* fish, const LiveWellParts& parts) {
    if (fish == nullptr) return;
    gAppCareerHooks.MarkGameChanged();
    // The fish may still be in another list, and LinkAfter does not detach it.
    fish->Unlink();
    if (fish->shadow != nullptr) fish->shadow->objectFlags |= 0x1000000u;
    KeptInfo& info = gKept[fish];
    LakeTime(info.caught);
    // Before the first fish that is not heavier: a tie puts the newcomer first.
    world::Object* after = &Head();
    while (after->next != nullptr && after->next->GetWeight() > fish->GetWeight()) after = after->next;
    LinkAfter(after, fish);
    const i32 mode = gSession.GameMode();
    // In a network game the surplus fish goes here already; otherwise any surplus is left for
    // KeepFish to trim.
    if (gSession.network.inProgress && mode != 0) {
        if (LiveWellCount() > kLiveWellCapacity) ReleaseLightestFish(fish, parts);
        RefreshLiveWellPanel();
    }
}

void KeepFish(Fish* fish, GSAnim* pictures, const LiveWellParts& parts) {
    if (fish == nullptr) return;
    if (pictures != nullptr) gPictures = pictures;
    LiveWellAddFish(fish, parts);
    // Without a positive initial stamina the ratio is 0, which counts as exhausted and adds the
    // full 5.
    const f32 ratio = fish->initialStamina > 0 ? fish->stamina / fish->initialStamina : 0.0f;
    // Water at 82 degrees, a ratio of 0.4 and lure model 3 give 1 + 2.4 - 3 + 3 = 3.4 percent.
    const f32 chance = 1.0f + TemperatureRisk(WaterTemperature()) + StaminaRisk(ratio) + LureRisk(LureModel());
    gKept[fish].deathChance = chance;
    gKeptTotal += fish->weight;
    // The well holds one fish too many for a moment, so the newcomer is weighed against the others
    // and may itself be the one to go.
    if (LiveWellCount() >= kLiveWellCapacity + 1)
        ReleaseLightestFish(fish, parts);
    else
        gSelected = fish;
    RefreshLiveWellPanel();
}

void ReleaseLightestFish(Fish* newFish, const LiveWellParts& parts) {
    world::Object* last = Head().next;
    if (last == nullptr) return;
    while (last->next != nullptr) last = last->next;
    Fish* lightest = AsFish(last);
    // The newcomer becomes the selection unless it is the one leaving; in that case the earlier
    // selection stays.
    if (lightest != newFish) gSelected = newFish;
    const char* text = parts.GenericText(9);
    const char* percent = text != nullptr ? std::strchr(text, '%') : nullptr;
    if (percent == nullptr) {
        std::snprintf(gPending, sizeof gPending, "%s", "Error: -Generic.gsv needs to be reloaded.");
    } else {
        // The generic text is split at its first percent sign and the weight and species go in
        // between. It is passed as an argument, never as the format itself.
        const std::string prefix(text, percent);
        const i32 w = lightest->weight;
        const i32 pounds = static_cast<i32>(w * 0.1);
        const i32 ounces = static_cast<i32>((w - 10 * pounds) * 1.6);
        const char* name = fishing::SpeciesName(lightest->species);
        std::snprintf(gPending, sizeof gPending, "%s%d lbs. %d oz. %s %s", prefix.c_str(), pounds, ounces,
                      name != nullptr ? name : "", percent + 1);
    }
    ReleaseFish(lightest);
}

// A dead fish is deleted here and a live one goes back to the lake's list, so callers must not use
// the pointer afterwards without knowing which happened.
void ReleaseFish(Fish* fish) {
    if (fish == nullptr) return;
    gKeptTotal -= fish->weight;
    gAppCareerHooks.MarkGameChanged();
    // Asked before ForgetFish erases the entry; after that the chance would read 0 and a dead fish
    // would swim off.
    const bool dead = IsDead(fish);
    fish->Unlink();
    ForgetFish(fish);
    if (dead) {
        delete fish;
        return;
    }
    fish->objectFlags &= ~0x1000000u;
    if (fish->shadow != nullptr) fish->shadow->objectFlags &= ~0x1000000u;
    // Speed factor 1, stamina at least half, cruising away.
    fish->ReleaseCaught();
    fish->InsertInList(&world::FishList);
}

bool ReleaseSelectedFish() {
    if (gSelected != nullptr) ReleaseFish(gSelected);
    // Moves on to the heaviest remaining fish, or to null when the well is empty.
    gSelected = LiveWellFish(0);
    RefreshLiveWellPanel();
    return gSelected != nullptr;
}

void LiveWellClear() {
    // Unlinking moves the head's next along, which ends the loop. Fish are deleted here whether
    // dead or alive.
    while (Head().next != nullptr) {
        Fish* fish = AsFish(Head().next);
        fish->Unlink();
        ForgetFish(fish);
        delete fish;
    }
    gKept.clear();
    gSelected = nullptr;
    gKeptTotal = 0;
}

void LiveWellTick() {
    const i32 mode = gSession.GameMode();
    if (gSession.network.inProgress && gSession.player.skillLevel == 0) return;
    if (mode == 0) return;
    // While the well is empty its clock is held at zero, so the first half hour counts from about
    // when a fish goes in. The lake's time scale is also picked up here.
    if (Head().next == nullptr) {
        gWellClock.SetTime(0, 0, 0, 0);
        gWellClock.scale = LakeTimeScale();
        gWellClock.SetRunning(true, true);
        return;
    }
    gWellClock.Advance(true);
    if (gWellClock.hours < 0.5f) return;
    gWellClock.SetTime(0, 0, 0, 0);
    i32 now[3] = {0, 0, 0};
    LakeTime(now);
    for (world::Object* o = Head().next; o != nullptr; o = o->next) {
        Fish* fish = AsFish(o);
        KeptInfo& info = gKept[fish];
        const f32 ratio = fish->initialStamina > 0 ? fish->stamina / fish->initialStamina : 0.0f;
        const ClockTime since = SubtractClockTime(now, info.caught);
        if (!FishAtRisk(ratio, since.hour, since.minute)) continue;
        const i32 p = GetRandom() % 100;
        // Weight over 200 tenths adds risk and weight under it takes some away. A total of 400 and
        // a chance of 3.5 give 4 + 3.5 = 7.5, so rolls 0 to 7 kill. A survivor's chance grows by
        // 0.5 for the next check, and a dead fish stays in the well until released.
        if (p < (gKeptTotal - 200) * 0.02f + info.deathChance)
            info.deathChance = kDeadFishChance;
        else
            info.deathChance += 0.5f;
    }
}

void ShowPendingLiveWellMessage(const LiveWellParts& parts) {
    if (gPending[0] == '\0') return;
    // Emptied first: the box runs its own frames, which may keep another fish.
    char text[kPendingMessageBytes];
    std::memcpy(text, gPending, sizeof text);
    gPending[0] = '\0';
    parts.ShowMessage(text);
}

bool LiveWellShown() { return gShown; }

namespace {

void CheckLiveWellMenuItem(bool checked) { CheckCommandItem(CommandId::kLiveWell, checked); }

}  // namespace

// Mode -1 flips the state, 1 opens and 0 closes; asking for the current state does nothing. The
// result is the state afterwards, still false if the well is empty or the panel fails to open.
bool ToggleLiveWell(i32 mode, const LiveWellParts& parts) {
    if (mode == -1) mode = gShown ? 0 : 1;
    if (mode == 1 && !gShown) {
        if (Head().next == nullptr) {
            const char* notice = parts.GenericText(10);
            parts.ShowEmptyNotice(notice != nullptr ? notice : "");
        } else if (parts.OpenPanel()) {
            gPending[0] = '\0';
            if (gSelected == nullptr) gSelected = LiveWellFish(0);
            gShown = true;
            CheckLiveWellMenuItem(true);
            PlaySoundEffect(3171);
        }
    } else if (mode == 0 && gShown) {
        CloseLiveWellPanel();
        gShown = false;
        CheckLiveWellMenuItem(false);
        PlaySoundEffect(3172);
    }
    return gShown;
}

// Field order and widths must match LoadLiveWell. Death chances and catch times are not written;
// loading works them out afresh. The first failed write stops the rest.
bool SaveLiveWell(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    const i32 count = LiveWellCount();
    bool ok = stream->WriteValue(kLiveWellVersion) && stream->WriteValue(static_cast<u16>(count));
    for (world::Object* o = Head().next; o != nullptr && ok; o = o->next) {
        const Fish* fish = AsFish(o);
        ok = stream->WriteValue(static_cast<u16>(fish->fishType)) &&
             stream->WriteValue(static_cast<u16>(fish->species)) &&
             stream->WriteValue(static_cast<u16>(fish->weight)) &&
             stream->WriteValue(static_cast<u16>(fish->preferredModel)) &&
             stream->WriteValue(static_cast<u16>(fish->preferredColour)) &&
             stream->WriteValue(static_cast<u32>(fish->alertness)) &&
             stream->WriteValue(static_cast<u32>(fish->spare)) && stream->WriteValue(fish->stamina);
    }
    return ok;
}

bool LoadLiveWell(StreamIO* stream, const LiveWellParts& parts) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    // The old fish go before anything is read, so a failed load leaves the well empty or partly
    // filled.
    LiveWellClear();
    u32 version = 0;
    u16 count = 0;
    if (!stream->ReadValue(&version) || !stream->ReadValue(&count)) return false;
    // Every counted record is read, so the records after this one stay in
    // step; only the first six are kept.
    for (u32 i = 0; i < count; ++i) {
        u16 marker = 0;
        if (!stream->ReadValue(&marker)) return false;
        // An empty slot consists of the marker alone, with no fields after it to read.
        if (marker == kLiveWellEmptyMarker) continue;
        u16 species = 0, weight = 0, word3 = 0, word4 = 0;
        u32 alertness = 0, dword2 = 0;
        f32 stamina = 0;
        if (!stream->ReadValue(&species) || !stream->ReadValue(&weight) || !stream->ReadValue(&word3) ||
            !stream->ReadValue(&word4) || !stream->ReadValue(&alertness) || !stream->ReadValue(&dword2) ||
            !stream->ReadValue(&stamina))
            return false;
        if (i >= kLiveWellMaxRecords) continue;
        if (species >= fishing::kSpeciesCount) continue;
        Fish* fish = parts.SpawnKeptFish(species, weight);
        if (fish == nullptr) continue;
        fish->fishType = marker;
        fish->weight = weight;
        fish->preferredModel = word3;
        fish->preferredColour = word4;
        fish->alertness = static_cast<i32>(alertness);
        fish->spare = static_cast<i32>(dword2);
        // A NaN or infinite stamina would spread into the risk sums, so it becomes 0.
        fish->stamina = std::isfinite(stamina) ? stamina : 0.0f;
        // Comes after the fields are filled in, since KeepFish uses weight and stamina. The catch
        // time becomes the current lake time, and the chance follows the present water and lure.
        KeepFish(fish, nullptr, parts);
    }
    return true;
}

}  // namespace screens
