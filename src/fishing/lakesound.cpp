/*
 * Loads the lake's sound ids as one group and decides frame by frame which of them to start,
 * adjust or stop. The state sits in gLakeSounds: LoadLakeSounds fills it and picks the first
 * remark cues, and PlayAmbientSound then marks a cue as used so that the next PickAmbientSound
 * replaces it. AmbientSoundUpdate gathers weather, clock and sun times and hands them to the rain,
 * insect, critter and special steps, each with its own timer. A silent spell sets a reset flag,
 * and the first audible frame afterwards only restarts the timers and draws new intervals.
 */
#include "fishing/lakesound.h"

#include <algorithm>
#include <cmath>

#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "base/random.h"
#include "core/mathlib.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/gamecursor.h"
#include "world/kovracamera.h"
#include "world/lake.h"

// PlayFishSplashSound builds its ids 3110, 3111 and 3115 to 3118 by arithmetic, so they must stay
// in this table to be loaded.
const u32 kLakeSoundIds[kLakeSoundCount] = {
    3102, 3103, 3104, 3050, 3051, 3052, 3199, 3101, 3105, 3109, 3186, 3187, 3188, 3182,
    3183, 3184, 3180, 3181, 3185, 3107, 3106, 3190, 3191, 3192, 3193, 3194, 3195, 3196,
    3197, 3198, 3110, 3111, 3115, 3116, 3117, 3118, 3171, 3172, 3173, 3174, kRainSound, kInsectSound};

LakeSoundState gLakeSounds;

namespace {

constexpr f32 kPi = 3.14159265358979323846f;

LakeSoundState& g = gLakeSounds;

struct IdRange {
    u32 first;
    u32 count;
};
// The sizes must agree with those in PickCritterPair, or it would pick ids that were not loaded
// here.
constexpr IdRange kCritterSets[] = {{kCritterAnyTime, 6}, {kCritterDaytime, 23}, {kCritterNight, 6}};
// The optional groups and the text that switches each on.
constexpr IdRange kOptionalGroups[] = {{3920, 2}, {3930, 2}, {kFirstSpecialSound, 5}};

// Remark sets: male 3200, female 3250; kinds at +0, +20, +40.
constexpr u32 kMaleRemarks = 3200;
constexpr u32 kFemaleRemarks = 3250;
constexpr u32 kRemarkKindOffset[3] = {0, 20, 40};

// Being unsigned, Random() % n lies in 0..n-1 whatever the sign of the drawn number.
u32 Random() { return static_cast<u32>(GetRandom()); }

void LoadRange(IdRange r, bool load) {
    for (u32 id = r.first; id < r.first + r.count; ++id) {
        if (load)
            GSSound::Load(id);
        else
            GSSound::Unload(id);
    }
}

// The optional groups "LakeData.gst" switches on ("Y" or "y" first).
void LoadOptionalGroups(bool load) {
    // The text is read again when unloading, so the switches must read the same as at loading for
    // the groups to be released. Without the text, no optional group is touched.
    if (LoadText(kLakeTextFirstId, "LakeData.gst", 0) == nullptr) return;
    for (u32 k = 0; k < 3; ++k) {
        const char* s = GetText(kLakeTextFirstId + 2 + k);
        if (s != nullptr && (s[0] == 'Y' || s[0] == 'y')) LoadRange(kOptionalGroups[k], load);
    }
    UnloadText(kLakeTextFirstId);
}

i32 AnglerGender() { return fishing::gCaster != nullptr ? fishing::gCaster->gender : gShellSettings.gender; }

// Without a caster the outputs keep their values, so callers set them to 0 first.
bool Angler(f32* x, f32* y, f32* heading) {
    if (fishing::gCaster == nullptr) return false;
    *x = fishing::gCaster->position.x;
    *y = fishing::gCaster->position.y;
    *heading = fishing::gCaster->rotation.z;
    return true;
}

f32 DepthAtBoat(const fishing::FishWater& water) {
    const Point3F position = fishing::BoatPosition();
    return water.DepthAt(position.x, position.y);
}

// max(5000 + r % 2000, (r % spread) / 2 + (r % spread) / 2); a spread of 0
// adds nothing.
u32 NextInterval(i32 spread) {
    // The floor of 5000 to 6999 ms keeps sounds apart however small the spread. With a spread of
    // 20000, draws of 12000 and 6000 give 9000, which beats a floor of 6500.
    const u32 least = 5000 + Random() % 2000;
    const u32 s = spread > 0 ? static_cast<u32>(spread) : 0;
    const u32 a = s != 0 ? Random() % s : 0;
    const u32 b = s != 0 ? Random() % s : 0;
    return std::max(least, a / 2 + b / 2);
}

void RestartTimers() {
    for (GameTimer* t : {&g.critterTimer, &g.rainTimer, &g.insectTimer, &g.specialTimer}) t->Elapsed(true);
}

void UpdateRain(f32 intensity, i32 temperature) {
    // An intensity of exactly 0.1f neither starts nor stops the rain, as both comparisons are
    // strict. Below 32 degrees, rain is silent whatever the intensity.
    if (intensity > 0.1f && temperature >= 32 && !g.rainPlaying) {
        g.rainPlaying = true;
        g.rainTimer.Elapsed(true);
        // Pan and volume as the game has always passed them: the intensity
        // as the pan, full volume.
        PlaySoundEffect(kRainSound, 0, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying,
                        static_cast<i32>(intensity * 100.0f), 127, 0);
    } else if (intensity < 0.1f || temperature < 32) {
        if (GSSound::IsPlaying(kRainSound) != 0) GSSound::Stop(kRainSound);
        g.rainPlaying = false;
    } else if (g.rainPlaying && g.rainTimer.Elapsed(false) > 1000) {
        // Once a second, the volume follows the weather: an intensity of 0.5 sets 50.
        g.rainTimer.Elapsed(true);
        GSSound::SetVolume(kRainSound, static_cast<i32>(intensity * 100.0f));
    }
}

void UpdateInsects(const fishing::FishWater& water, f32 hour, i32 sunrise, i32 sunset, i32 temperature) {
    // With sunrise at 6 and sunset at 20, this holds from 5:00 to 19:00, so insects can be heard
    // after 19:00 and before 5:00.
    const bool daytime = static_cast<f32>(sunrise - 1) <= hour && hour <= static_cast<f32>(sunset - 1);
    if (daytime || g.rainPlaying || temperature < 62) {
        if (g.insectsPlaying) {
            GSSound::Stop(kInsectSound);
            g.insectsPlaying = false;
        }
    } else if (!g.insectsPlaying) {
        const f32 d = DepthAtBoat(water);
        // Shallower water makes the insects louder: 20 of depth gives 80 + 30 = 110, and 100 or
        // more leaves 30. The later updates use a flatter slope, which gives 100 at a depth of 20.
        PlaySoundEffect(kInsectSound, 0, SoundFlag::kLoop | SoundFlag::kNotWhilePlaying, -1,
                        static_cast<i32>(std::max(0.0f, 100.0f - d) + 30.0f), 0);
        g.insectsPlaying = true;
        g.insectTimer.Elapsed(true);
    } else if (g.insectTimer.Elapsed(false) > 1000) {
        g.insectTimer.Elapsed(true);
        const f32 d = DepthAtBoat(water);
        GSSound::SetVolume(kInsectSound, static_cast<i32>(std::max(0.0f, 80.0f - d * 0.5f) + 30.0f));
    }
}

void UpdateCritters(const fishing::FishWater& water, bool a, bool b) {
    // An interval of 0 means a sound is due at once.
    if (g.critterInterval != 0 && g.critterTimer.Elapsed(false) < g.critterInterval) return;
    g.critterInterval = NextInterval(CritterSoundsSpread);
    g.critterTimer.Elapsed(true);
    // The range grows with the sets allowed: 6 with neither flag, 12 with b, 29 with a and 35 with
    // both. Draws 0 to 6 stay with the any-time set. With both flags, 7 to 29 pick daytime and 30
    // to 34 night.
    const u32 n = 23 * (a ? 1u : 0u) + 6 * ((b ? 1u : 0u) + 1);
    const u32 r = Random() % n;
    u32 set = kCritterAnyTime;
    if (r > 6) {
        if (a && b)
            set = r >= 30 ? kCritterNight : kCritterDaytime;
        else if (a)
            set = kCritterDaytime;
        else if (b)
            set = kCritterNight;
    }
    const CritterPair pair = PickCritterPair(set);
    const PanVolume pv = ComputeCritterPanVolume(water);
    // A result of 0 counts as not played. The second id is tried only then, and if both fail the
    // next attempt comes after 100 ms instead of a full interval.
    if (PlaySoundEffect(pair.first, 0, 0, pv.pan, pv.volume, 0) == 0 &&
        PlaySoundEffect(pair.second, 0, 0, pv.pan, pv.volume, 0) == 0)
        g.critterInterval = 100;
}

void UpdateSpecial(const fishing::FishWater& water) {
    if (g.specialInterval != 0 && g.specialTimer.Elapsed(false) < g.specialInterval) return;
    // Must be read before the next line overwrites the interval that has just run out.
    const bool shortInterval = g.specialInterval < 2000;
    g.specialInterval = NextInterval(SpecialSoundsSpread);
    g.specialTimer.Elapsed(true);
    if (!shortInterval) return;
    const u32 id = kFirstSpecialSound + Random() % 5;
    const PanVolume pv = ComputeCritterPanVolume(water);
    // The pan is negated, which mirrors the side that the critters would get.
    PlaySoundEffect(id, 0, 0, -pv.pan, pv.volume, 0);
}

}  // namespace

const LakeSoundState& LakeSound() { return g; }

void LoadLakeSounds(bool load) {
    // Keeps loads and unloads paired when the same request comes twice.
    if (g.loaded == load) return;
    world::SetGameCursor(GSCURSOR_WAIT, 0);
    for (u32 id : kLakeSoundIds) {
        if (load)
            GSSound::Load(id);
        else
            GSSound::Unload(id);
    }
    for (IdRange set : kCritterSets) LoadRange(set, load);
    if (load) {
        for (i32 kind = 0; kind < 3; ++kind) PickAmbientSound(kind);
    } else {
        for (i32 kind = 0; kind < 3; ++kind) {
            if (g.cue[kind] != 0) GSSound::Unload(g.cue[kind]);
            // Clearing the cue and asking for a new pick lets the next load choose afresh.
            // lastIndex is kept, so the last remark isn't repeated on the next lake.
            g.cue[kind] = 0;
            g.pickAgain[kind] = true;
        }
    }
    LoadOptionalGroups(load);
    g.loaded = load;
    world::SetGameCursor(0, -1);
}

void UnloadLakeSounds() { LoadLakeSounds(false); }

void PickAmbientSound(i32 kind) {
    if (kind < 0 || kind > 2 || !g.pickAgain[kind]) return;
    const bool female = AnglerGender() == 1;
    const u32 base = female ? kFemaleRemarks : kMaleRemarks;
    const u32 n = kind == 0 ? 10 : kind == 1 ? (female ? 10 : 11) : 5;
    u32 i = Random() % n;
    // A repeated draw moves to the next index and wraps: with 5 remarks, a second 4 becomes 0. The
    // initial -1 matches no draw.
    if (static_cast<i32>(i) == g.lastIndex[kind]) i = (i + 1) % n;
    g.lastIndex[kind] = static_cast<i32>(i);
    if (g.cue[kind] != 0) GSSound::Unload(g.cue[kind]);
    g.pickAgain[kind] = false;
    // The female remark of kind 1 with index 3 is 3250 + 20 + 3 = 3273.
    g.cue[kind] = base + kRemarkKindOffset[kind] + i;
    GSSound::Load(g.cue[kind]);
}

void PlayAmbientSound(i32 kind) {
    if (kind < 0 || kind > 2) return;
    PlaySoundEffect(g.cue[kind], 0, 0, 0, -1, 0);
    // The used cue stays loaded, and plays again if PickAmbientSound isn't called in between.
    g.pickAgain[kind] = true;
}

CritterPair PickCritterPair(u32 set) {
    u32 n = 6, k = 3;
    if (set == kCritterDaytime) n = 23, k = 11;
    // For the three sets, the second index runs 5, 20 or 3 places ahead of the first, modulo n, so
    // the two ids differ. From 3802, 3805 % 6 = 1 gives 3801. A new set or size must keep (set +
    // k) % n away from 0.
    const u32 first = set + Random() % n;
    // The set's first id itself (not the index) enters the sum.
    return {first, set + (first + k) % n};
}

PanVolume ComputeCritterPanVolume(const fishing::FishWater& water) {
    const f32 boatDepth = DepthAtBoat(water);
    i32 volume = static_cast<i32>(
        std::min(100.0f, static_cast<f32>(Random() % 40) + std::max(0.0f, 60.0f - boatDepth) + 10.0f));
    f32 x = 0, y = 0, heading = 0;
    Angler(&x, &y, &heading);
    const auto depthAt = [&](f32 angle) {
        return water.DepthAt(x - 100.0f * std::cos(angle), y - 100.0f * std::sin(angle));
    };
    // Samples the water 100 units from the angler: dA ahead, dB behind, dC to the left and dD to
    // the right, as heading 0 looks along +y.
    const f32 dA = depthAt(heading - kPi / 2), dB = depthAt(heading + kPi / 2);
    const f32 dC = depthAt(heading), dD = depthAt(heading - kPi);
    i32 pan = 0;
    // The shallowest side is taken as the source. Ahead or behind stays near the centre, -25 to
    // 24, and behind is also quieter. Ties go to the left and right branch.
    if (std::min(dA, dB) < std::min(dC, dD)) {
        pan = static_cast<i32>(Random() % 50) - 25;
        if (dB < dA) volume = volume * static_cast<i32>(50 + Random() % 50) / 100;
    } else {
        const i32 s = dC < dD ? -1 : 1;
        // Draws of 30 and 40 give -92 for the left and 48 for the right.
        pan = s * static_cast<i32>(Random() % 75 + Random() % 75) - 22;
    }
    return {pan, volume};
}

void AmbientSoundUpdate() { AmbientSoundUpdate(fishing::LakeWater()); }

void AmbientSoundUpdate(const fishing::FishWater& water) {
    world::Lake* lake = world::gLake;
    f32 x = 0, y = 0, heading = 0;
    if (lake == nullptr || fishing::gBoat == nullptr || !Angler(&x, &y, &heading)) return;
    const bool cameraUnderWater = !gShellSettings.lureCamOff && world::gKovraCamera != nullptr &&
                                  world::gKovraCamera->position.z < lake->waterLevel;
    if (cameraUnderWater || (GameSound().options & SoundOption::kEffects) == 0) {
        g.reset = true;
        return;
    }
    if (g.reset) {
        g.reset = false;
        RestartTimers();
        // Zero to seven seconds, so the first critter after a silent spell may come on the next
        // frame.
        g.critterInterval = (Random() & 7) * 1000;
        g.specialInterval = g.critterInterval + (Random() & 3);
        return;
    }
    const Weather& weather = lake->weather;
    const i32 temperature = weather.airTemperature;
    // Rain goes first because UpdateInsects reads rainPlaying to fall silent in the same frame.
    UpdateRain(weather.precipitation, temperature);
    const f32 hour = weather.clock.hours;
    const i32 sunrise = lake->sunrise.hour, sunset = lake->sunset.hour;
    UpdateInsects(water, hour, sunrise, sunset, temperature);
    // The two flags overlap around sunrise and sunset: with 6 and 20, both hold from 5:00 to 6:00
    // and from 19:00 until 21:00, which lets UpdateCritters mix both sets.
    const bool a = static_cast<f32>(sunrise - 1) <= hour && hour < static_cast<f32>(sunset + 1);
    const bool b = (static_cast<f32>(sunset - 1) <= hour && hour < 23.9f) || hour <= static_cast<f32>(sunrise);
    UpdateCritters(water, a, b);
    UpdateSpecial(water);
}

void PlayFishSplashSound(const fishing::Fish* fish, bool small) {
    i32 pan = 0, volume = -1;
    f32 x = 0, y = 0, heading = 0;
    // Otherwise the splash keeps pan 0 and volume -1, the mark for a sound that isn't placed by
    // distance.
    if (gShellSettings.lureCamOff && Angler(&x, &y, &heading)) {
        const f32 dx = fish->position.x - x, dy = fish->position.y - y;
        // The volume falls by 1 for every 2 units of distance: 50 at 100 units, and 0 from 200 on.
        volume = 100 - std::min(100, static_cast<i32>(std::sqrt(dx * dx + dy * dy) * 0.5f));
        const f32 bearing = dx == 0 && dy == 0 ? 0.0f : std::atan2(-dx, dy) + kPi / 2;
        // Negative is left: a fish 0.2 radians to the left of the heading gets a pan of -28.
        pan = static_cast<i32>(-(bearing - (heading + kPi / 2)) * 2.8647888f * 50.0f);
    }
    if (small) {
        PlaySoundEffect(3110 + Random() % 2, 0, 0, pan, volume, 0);
        return;
    }
    // The weight classes in pounds (the fish keeps tenths).
    const f32 pounds = static_cast<f32>(fish->weight) * 0.1f;
    const i32 weightClass = pounds < 2.75f ? 0 : pounds < 6.0f ? 1 : 2;
    // Two times out of three, the class has its own sound, 3116 to 3118. Otherwise all classes
    // share 3115, and the volume tells them apart.
    if (Random() % 3 != 0) {
        PlaySoundEffect(3116 + static_cast<u32>(weightClass), 0, 0, pan, volume, 0);
        return;
    }
    constexpr f32 kScale[3] = {0.5f, 0.75f, 1.0f};
    // The -1 mark must skip the scaling, as -0.5 would be cut to 0. A volume of 80 becomes 40 for
    // the lightest class.
    if (volume != -1) volume = static_cast<i32>(static_cast<f32>(volume) * kScale[weightClass]);
    PlaySoundEffect(3115, 0, 0, pan, volume, 0);
}
