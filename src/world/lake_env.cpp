// The lake's per-frame steps (time, conditions relighting, palette side,
// distances, sun, light and precipitation), its palettes and light level,
// and the seasonal values: conditions, clock, water level and volumes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/gridrenderer.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "platform/win/kernel.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/lakeview.h"
#include "world/laketerrain.h"
#include "world/mainbuffer.h"
#include "world/object.h"
#include "world/view3d.h"

namespace world {

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kConditionsStep = 90.0f;  // seconds of lake time between two relightings
constexpr u32 kConditionsAge = 90000;   // game milliseconds a block's light may age
constexpr f32 kOverheadDetail = 36.576f;
constexpr f32 kLakeDetail = 109.728f;
constexpr const char* kPaletteNames[kLakePaletteCount] = {"AWater.ppl",  "CWater.ppl", "PSWater.ppl",
                                                          "SWater.ppl",  "PMWater.ppl", "MWater.ppl"};
constexpr const char* kClarityPrefix[5] = {"C", "PS", "S", "PM", "M"};

struct PaletteEntry {
    std::string name;
    std::string data;  // the whole file; empty when not loaded
};
std::vector<PaletteEntry> gPaletteTable;

bool gCameraSide = true;  // the side the palette was chosen for
// The palette loaded whole (with its tables) when the lake was entered.
std::string gShadingPaletteName;
bool gPaletteDirty = false;
bool gPaletteApplied = false;
GS3DBuffer* gPaletteBuffer = nullptr;

// Light level state: the bank as saved, the level last applied and asked.
std::vector<GFXPaletteEntry> gSavedBank;
f32 gLastLevel = -2.0f;
f32 gWantedLevel = 1.0f;
f32 gLastBrightness = 1.0f;
GameTimer gLevelTimer{0, GAMETIMER_NO_LIMIT};

// The camera of the parts the lake was entered with.
bool LakeCameraFrame(CameraFrame* out) {
    return CurrentLakeParts().GetCameraFrame(out);
}

bool CameraAboveWater() {
    CameraFrame frame{};
    if (!LakeCameraFrame(&frame)) return true;
    return frame.position.z > GameLakeView().WaterLevel();
}

const FogInterpolator& SideRow(bool above) { return above ? gLake->weather.aboveWater : gLake->weather.belowWater; }

// The hours of the lake's dawn (its sunrise, not before 5:00) and dusk (its
// sunset, not after 22:00).
f32 HoursOf(const ClockTriple& t) { return static_cast<f32>(t.hour) + static_cast<f32>(t.minute) / 60.0f; }
f32 Dawn(const Lake& lake) { return std::max(5.0f, HoursOf(lake.sunrise)); }
f32 Dusk(const Lake& lake) { return std::min(22.0f, HoursOf(lake.sunset)); }

// The sun's angle over the day: 0 through the night, rising from an hour
// before dawn to pi an hour after dusk.
f32 SunAngle(const Lake& lake, f32 hours) {
    const f32 dawn = Dawn(lake), dusk = Dusk(lake);
    if (hours < dawn - 1.0f || hours > dusk + 1.0f) return 0.0f;
    return (hours - dawn + 1.0f) * kPi / (dusk - dawn + 2.0f);
}

// The sun's arcs run from the lake's dawn to its dusk.
void SetSunArcHours(Lake& lake) {
    for (SunArc& arc : lake.sunArcs) arc.SetHours(Dawn(lake), Dusk(lake));
}

// The day's light level at that hour: the sine of the sun's angle, at least
// 0.5, and 1.0 in a network game that is no free fishing.
f32 DayLightLevel(const Lake& lake, f32 hours) {
    if (gSession.network.inProgress && gSession.network.tournament != 0) return 1.0f;
    return std::max(0.5f, std::sin(SunAngle(lake, hours)));
}

// The day's phase of the air temperature: 0 through the night, pi at the
// middle of the sun's arc and back to 0 at its end, so that the sky's swing
// warms the morning and cools the evening.
f32 NightAngle(const Lake& lake, f32 hours) {
    const f32 sun = std::clamp(SunAngle(lake, hours), 0.0f, kPi);
    return kPi - std::fabs(2.0f * sun - kPi);
}

bool TimedFishingDay() { return gSession.GameMode() != 0; }

// The terrain measures its distances with the fast length, which reads up to
// this much long (a squared length just under an odd power of two).
constexpr f32 kFastLengthExcess = 1.0607f;
// The farthest the overhead view is let reach (corner rays that run nearly
// level).
constexpr f32 kMaxOverheadReach = 4.0f * kMaxVisibleDistance;

// How far the overhead view reaches: the longest of its four corner rays
// down to the lowest ground it can show (the water or the terrain's lowest
// point), as the terrain measures it. From the navigation screen's height
// the view's corners lie beyond the maximum visible distance over low
// ground, and the terrain cut off there left the water plane showing through
// the land near the corners. 0 without a camera, or when a corner ray does
// not run down to the ground.
f32 OverheadReach(const Lake& lake) {
    CameraFrame frame{};
    if (!LakeCameraFrame(&frame)) return 0.0f;
    f32 lowest = lake.waterLevel;
    if (lake.terrain != nullptr) {
        const GridFile* grid = lake.terrain->Grid();
        if (grid != nullptr && grid->minHeight <= grid->maxHeight) lowest = std::min(lowest, grid->minHeight);
    }
    const f32 drop = frame.position.z - lowest;
    if (!(drop > 0.0f)) return 0.0f;
    f32 reach = 0.0f;
    for (const f32 sx : {-1.0f, 1.0f}) {
        for (const f32 sy : {-1.0f, 1.0f}) {
            const Point3F ray{frame.forward.x + sx * frame.halfExtentRight * frame.right.x + sy * frame.halfExtentUp * frame.up.x,
                              frame.forward.y + sx * frame.halfExtentRight * frame.right.y + sy * frame.halfExtentUp * frame.up.y,
                              frame.forward.z + sx * frame.halfExtentRight * frame.right.z + sy * frame.halfExtentUp * frame.up.z};
            if (!(ray.z < 0.0f)) return 0.0f;
            const f32 length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
            reach = std::max(reach, drop / -ray.z * length);
        }
    }
    return std::min(reach * kFastLengthExcess, kMaxOverheadReach);
}

f32 SeasonBlend(i32 dayOfYear) {
    const i32 d = ((dayOfYear - 15) % 365 + 365) % 365;
    return (std::cos(2.0f * kPi * static_cast<f32>(d) / 365.0f + kPi) + 1.0f) * 0.5f;
}

}  // namespace

// ---- per-frame steps -----------------------------------------------------------------------

f32 GetFogFactor(f32 distance) {
    if (gOverheadView || gLake == nullptr) return 0.0f;
    return SideRow(CameraAboveWater()).FogFactor(distance);
}

void RelightLakeBlocks(u32 maxAgeMs) {
    if (gLake == nullptr || gLake->terrain == nullptr) return;
    KovraTerrain* terrain = gLake->terrain;
    const bool side = gLake->lightSide;
    const bool above = CameraAboveWater();
    for (BlockLightRecord& record : terrain->BlockRecords()) {
        if (record.aboveMap == nullptr && record.belowMap == nullptr) continue;
        if (maxAgeMs != 0 && FrameTime - record.preparedAt <= maxAgeMs) continue;
        SetLakeLightSide(false);
        terrain->ComputeLightMap(&record, false, Main3DBuffer());
        SetLakeLightSide(true);
        terrain->ComputeLightMap(&record, true, Main3DBuffer());
        record.preparedAt = FrameTime;
        gLake->Parts().RelightWallBlock(GridPoint{record.blockX, record.blockY});
        terrain->InstallLightMap(&record, above);
    }
    SetLakeLightSide(side);
}

void UpdateLakeTime() {
    if (gLake == nullptr) return;
    Lake& lake = *gLake;
    Weather& weather = lake.weather;
    const f32 t = static_cast<f32>(lake.conditionsTimer.Elapsed(false)) * 0.001f;
    const bool skyJumped = (weather.changeFlags & Weather::kTypeSetAtOnce) != 0;
    if (t > lake.nextConditionsTime || skyJumped || lake.relightEveryBlock) {
        // A sky set at once or a new day lights every block anew: a block
        // lit a moment before (Quick Fish sets its day and sky in the frame
        // the lake was entered in) would keep the old light beside blocks
        // loaded later, a patch of land a third brighter or darker than the
        // rest in the navigation view. The step every 90 s relights those
        // that aged.
        RelightLakeBlocks(skyJumped || lake.relightEveryBlock ? 0 : kConditionsAge);
        lake.relightEveryBlock = false;
        lake.nextConditionsTime = t + kConditionsStep;
    }
    // Tournament and career days are timed: their air temperature swings
    // with the sky through the day.
    gTimedFishingDay = TimedFishingDay();
    if (gTimedFishingDay) weather.dailyPhase = NightAngle(lake, weather.clock.hours);
    weather.Step(FrameDelta);
    // A season set on the weather (conditions screen, network) moves the
    // clock into a month of that season.
    const i32 season = std::clamp(weather.season, 0, 3);
    if ((weather.changeFlags & Weather::kSeasonChanged) != 0 && lake.Parts().HasWalls() &&
        season != SeasonOfMonth(weather.clock.month)) {
        const i32 month = ((season + 1) * 3 + GetRandom() % 3) % 12 + 1;
        if (month != weather.clock.month) {
            weather.clock.SetDate(0, month, 0, 0);
            weather.clock.RandomizeDate(true, false, false, 0);
            InitLakeClock(true);
            UpdateSeasonalLakeValues();
        }
        lake.season = SeasonOfMonth(weather.clock.month);
        SetSeasonVolumes(lake.season);
        lake.Parts().SetWallTree(SeasonTreeName());
    }
}

void UpdateLakeEnvironment() {
    if (gLake == nullptr) return;
    Lake& lake = *gLake;
    Weather& weather = lake.weather;
    const bool above = CameraAboveWater();
    if (above != gCameraSide || (weather.changeFlags & Weather::kClarityChanged) != 0) {
        const i32 clarity = std::clamp(weather.waterClarity, 0, 4);
        lake.waterPaletteName = above ? "AWater.ppl" : std::string(kClarityPrefix[clarity]) + "Water.ppl";
        gCameraSide = above;
        gPaletteDirty = true;
        gPaletteApplied = false;
        gPaletteBuffer = nullptr;
    }
    if (lake.terrain != nullptr && (!gPaletteApplied || Main3DBuffer() != gPaletteBuffer)) {
        ApplyLakePalette();
        gPaletteApplied = true;
        gPaletteBuffer = Main3DBuffer();
    }

    gVisibleLimit =
        (kMaxVisibleDistance - kMinVisibleDistance) * CurrentDetailOptions().visibleDist + kMinVisibleDistance;
    const f32* row = SideRow(above).values;
    gVisibleDistance = std::min({gVisibleLimit, row[kFogVisibility], row[kFogFar]});
    gHazeStart = row[kFogNear];
    gHazeEnd = row[kFogFar];
    f32 terrainVisible = gVisibleDistance, terrainHazeEnd = gHazeEnd;
    if (!above) {
        terrainHazeEnd = gVisibleDistance;
        terrainVisible = gVisibleDistance * 1.5f;
    }

    const f32 hours = weather.clock.hours;
    if (TimedFishingDay()) lake.nightAngle = NightAngle(lake, hours);
    SetSunArcHours(lake);
    SetLakeLightLevel(DayLightLevel(lake, hours));
    SetLakeLightSide(above);

    lake.precipitation.SetKind(weather.airTemperature < gSnowTemperature ? kPrecipitationSnow : kPrecipitationRain);
    if (gPaletteDirty && lake.terrain != nullptr) {
        for (BlockLightRecord& record : lake.terrain->BlockRecords()) lake.terrain->InstallLightMap(&record, above);
        // The device's cached terrain textures were lit with the other
        // side's maps (under water the bottom would keep the above-water
        // light, black below the shallows): they are made again.
        GS3DBuffer* buffer = Main3DBuffer();
        GFXSurface* surface = buffer != nullptr ? buffer->Surface() : nullptr;
        if (surface != nullptr && surface->rasterTable != nullptr) surface->rasterTable->FlushTextureCache(surface);
    }
    gPaletteDirty = false;
    // The field follows the weather's rain or snow as it comes and goes; the
    // spawning bursts fill it, so a new kind (emptied) fills again.
    lake.precipitation.SetIntensity(weather.precipitation, false);
    lake.precipitation.SetWind(weather.windDirection + weather.gustOffset, weather.windSpeed);

    f32 detailDistance = kLakeDetail;
    if (gOverheadView) {
        detailDistance = kOverheadDetail;
        // The whole view is drawn, without haze: as far as the maximum
        // visible distance, and farther where the view's corners reach.
        gVisibleDistance = terrainVisible = std::max(kMaxVisibleDistance, OverheadReach(lake));
        gHazeStart = gVisibleDistance + 100.0f;
        gHazeEnd = terrainHazeEnd = gVisibleDistance + 101.0f;
    }
    lake.Parts().SetWallDistances(gVisibleDistance, gHazeStart, gHazeEnd);
    if (lake.terrain != nullptr) {
        const f32 distances[5] = {terrainVisible, gHazeStart, terrainHazeEnd, terrainVisible, terrainHazeEnd};
        const f32 detail[2] = {15.24f, detailDistance};
        lake.terrain->SetVisibleDistances(distances);
        lake.terrain->SetDetail(detail);
    }
    gTerrainWater.waterLevel = lake.waterLevel;
    gWaterEdgeTransparent = above && IsWaterTransparencyOn();
    weather.changeFlags = 0;
}

// ---- light and palettes --------------------------------------------------------------------

void SetLakeLightSide(bool aboveWater) {
    if (gLake == nullptr || aboveWater == gLake->lightSide) return;
    Lake& lake = *gLake;
    const f32* row = SideRow(aboveWater).values;
    lake.light.red = lake.light.green = lake.light.blue = row[kFogLimitAHigh];
    if (LightSet* set = SceneLightSet()) set->ambient[0] = set->ambient[1] = set->ambient[2] = row[kFogLimitBHigh];
    lake.light.direction = aboveWater ? lake.sunArcs[0].GetLightDirection(lake.weather.clock.hours) : Point3F{0, 0, -1};
    lake.lightSide = aboveWater;
}

void ReloadLakePalettes(bool load) {
    // The palette handed to the buffer was the last lake's: the next lake's
    // first environment step applies its own, even on the same buffer.
    gPaletteApplied = false;
    gPaletteBuffer = nullptr;
    if (gPaletteTable.empty()) {
        for (const char* name : kPaletteNames) gPaletteTable.push_back({name, {}});
    }
    for (PaletteEntry& entry : gPaletteTable) {
        entry.data.clear();
        entry.data.shrink_to_fit();
        if (!load) continue;
        u32 size = 0;
        StreamIO* stream = OpenResourceFile(entry.name.c_str(), &size);
        if (stream == nullptr) continue;
        std::string bytes(size, '\0');
        if (size != 0 && stream->Read(size, bytes.data())) entry.data = std::move(bytes);
        delete stream;
    }
}

const std::string* LakePaletteData(const char* name) {
    for (const PaletteEntry& entry : gPaletteTable) {
        if (name != nullptr && strcasecmp(entry.name.c_str(), name) == 0 && !entry.data.empty()) return &entry.data;
    }
    return nullptr;
}

namespace {

// A palette of the lake's table read from its data; false when the table
// does not hold it.
bool ReadLakePalette(const std::string& name, GFXPalette* out) {
    const std::string* data = LakePaletteData(name.c_str());
    if (data == nullptr) return false;
    std::string copy = *data;
    MemRWStream stream(static_cast<u32>(copy.size()), copy.data());
    return out->Read(&stream);
}

}  // namespace

void ApplyLakePalette() {
    if (gLake == nullptr) return;
    GS3DBuffer* buffer = Main3DBuffer();
    GFXPalette read;
    if (buffer != nullptr && ReadLakePalette(gLake->waterPaletteName, &read)) {
        GFXPalette* bank = buffer->PaletteBank();
        // The palette the lake was entered with came whole, with its shade
        // and haze tables, only to the buffer of the device it was entered
        // on; the palettes applied after it bring their colours alone.
        // Another device's buffer (the software device's after a trip begun
        // on a hardware one) holds another palette's tables, or none: the
        // software device drew the lake black through them, and every device
        // takes its flat colours from them. It takes the lake's tables first,
        // and textures made through its old ones go.
        GFXPalette shading;
        const std::string& shadingName = gShadingPaletteName.empty() ? gLake->waterPaletteName : gShadingPaletteName;
        if (ReadLakePalette(shadingName, &shading) && !bank->ShadesAs(shading)) {
            *bank = std::move(shading);
            GFXSurface* surface = buffer->Surface();
            if (surface != nullptr && surface->rasterTable != nullptr) surface->rasterTable->FlushTextureCache(surface);
        }
        bank->SetEntries(read.sets[0].colors);
        // The hardware devices fog toward the palette's haze colour: a bank
        // that came from a 2D palette names entry 0 there (black fog over the
        // far shore and a dark band at the horizon).
        bank->hazeColorIndex = read.hazeColorIndex;
        buffer->SendPaletteBank();
    } else if (buffer != nullptr) {
        buffer->LoadPalette(gLake->waterPaletteName.c_str());
        gShadingPaletteName = gLake->waterPaletteName;
    }
    CurrentLakeParts().SetLoopPalette(buffer);
    SetLakeLightLevel(-1.0f);
}

LightLevelPace LightLevelPaceFor(bool hardware, i32 bits) {
    if (hardware) return {0.05f, 15000};
    return {0.25f, bits >= 16 ? 5000u : 30000u};
}

void SetLakeLightLevel(f32 level) {
    GS3DBuffer* buffer = Main3DBuffer();
    const u32 flags = gLake ? gLake->weather.changeFlags : 0;
    if (level == -1.0f || gSavedBank.empty()) {
        if (buffer != nullptr) {
            const GFXPalette* bank = buffer->PaletteBank();
            gSavedBank.clear();
            for (const GFXPaletteSet& set : bank->sets) {
                gSavedBank.insert(gSavedBank.end(), set.colors, set.colors + 256);
            }
        }
        gLastLevel = -2.0f;
    }
    const f32 brightness = gMainWindow.gamma;
    if (brightness != gLastBrightness) gLastLevel = -2.0f;
    gLastBrightness = brightness;
    if ((flags & (0x04 | Weather::kSeasonChanged)) != 0) gLastLevel = -2.0f;
    if (level != -1.0f) {
        gWantedLevel = level;
    } else if (gLake != nullptr) {
        // The palette applied anew is lit for the lake's hour now. The level
        // last asked for may be another trip's or another hour's (a trip is
        // entered at a random time before Quick Fish or a saved game sets
        // its own): applied here, it would be held for up to 30 s while the
        // day's level differs from it by less than a step.
        gWantedLevel = DayLightLevel(*gLake, gLake->weather.clock.hours);
    }
    level = gWantedLevel;
    if (level == gLastLevel) return;
    const bool hardware = gMainWindow.IsHardwareRendering();
    const i32 bits = gMainWindow.fullScreen != 0 ? 16 : gMainGlobals.desktopDepth;
    const LightLevelPace pace = LightLevelPaceFor(hardware, bits);
    if (gLastLevel >= 0 && std::fabs(level - gLastLevel) < pace.step && gLevelTimer.Elapsed(false) < pace.waitMs)
        return;
    gLevelTimer.Elapsed(true);
    gLastLevel = level;
    if (buffer == nullptr || gSavedBank.empty()) return;
    const f32 scale = gMainWindow.IsHardwareFullScreen() ? level * brightness : level;
    GFXPalette* bank = buffer->PaletteBank();
    for (i32 s = 0; s < GFXPalette::kMaxSets; ++s) {
        for (i32 i = 0; i < 256; ++i) {
            const GFXPaletteEntry& from = gSavedBank[static_cast<size_t>(s * 256 + i)];
            GFXPaletteEntry& to = bank->sets[s].colors[i];
            to.red = static_cast<u8>(std::min(255.0f, from.red * scale));
            to.green = static_cast<u8>(std::min(255.0f, from.green * scale));
            to.blue = static_cast<u8>(std::min(255.0f, from.blue * scale));
            to.flags = from.flags;
            if (i != 0 && to.red == 0 && to.green == 0 && to.blue == 0) to.red = 1;
        }
    }
    buffer->SendPaletteBank();
    GFXSurface* surface = buffer->Surface();
    if (hardware && surface != nullptr && surface->rasterTable != nullptr)
        surface->rasterTable->FlushTextureCache(surface);
    if (bits < 16 && gMainWindow.childWindow != nullptr) win::InvalidateRect(gMainWindow.childWindow, nullptr, false);
    // The loop keeps a copy of the palette it was last given and puts it on
    // the buffer at its next present: it takes the lit colours (and with them
    // the program palette), or the unlit ones handed over with the lake's
    // palette would come back on the next frame.
    CurrentLakeParts().SetLoopPalette(buffer);
}

// ---- seasons -----------------------------------------------------------------------------

i32 SeasonOfMonth(i32 month) { return (((month + 8) % 12 + 12) % 12) / 3; }

const char* SeasonTreeName() {
    static const char* const kNames[4] = {"STree", "STree", "FTree", "WTree"};
    return kNames[gLake ? std::clamp(gLake->season, 0, 3) : 0];
}

void SetSeasonVolumes(i32 season) {
    KovraTerrain* terrain = gLake ? gLake->terrain : nullptr;
    const LakeParts& parts = CurrentLakeParts();
    if (terrain != nullptr) {
        for (const BlockLightRecord& r : terrain->BlockRecords()) parts.UnloadSceneryCell({r.blockX, r.blockY});
    }
    parts.FreeScatterPools();
    UnmountVolume("Fall.vol");
    UnmountVolume("Winter.vol");
    if (ResourceManager* manager = GetResourceManager()) {
        manager->Purge(true);
        manager->Purge(true);
    }
    const char* volume = season == 2 ? "Fall.vol" : season == 3 ? "Winter.vol" : nullptr;
    if (volume != nullptr) {
        if (const char* found = FindFile(volume)) MountVolume(found);
    }
    if (terrain != nullptr) {
        for (const BlockLightRecord& r : terrain->BlockRecords()) parts.LoadSceneryCell({r.blockX, r.blockY});
    }
    parts.RebuildScatterPools();
}

void UpdateSeasonalLakeValues() {
    if (gLake == nullptr || gLake->record == nullptr) return;
    Lake& lake = *gLake;
    const LakeData& record = *lake.record;
    const WorldClock& clock = lake.weather.clock;
    i32 d = clock.dayOfYear - 15;
    if (d < 0) d += 365;
    const f32 c = std::cos(2.0f * kPi * static_cast<f32>(d) / 365.0f + kPi);
    const LakeSeasonRowB& summer = record.seasonRowsB[1];
    const LakeSeasonRowB& winter = record.seasonRowsB[3];
    const f32 summerRise = summer.levelPeriod == 0 ? summer.levelHigh - summer.levelLow : 0.0f;
    const f32 winterRise = winter.levelPeriod == 0 ? std::trunc(winter.levelHigh - winter.levelLow) : 0.0f;
    LakeSeasonRowB row = record.seasonRowsB[std::clamp(lake.season, 0, 3)];
    if (summer.levelPeriod != 0 && winter.levelPeriod != 0) {
        row.levelHigh = winter.levelHigh, row.levelLow = winter.levelLow, row.levelPeriod = winter.levelPeriod;
    }
    f32 level = record.baseWaterLevel + winterRise + (summerRise - winterRise) * (c + 1.0f) / 2.0f;
    const f32 p = row.levelPeriod;
    if (p > 2.0f) {
        const i32 n = static_cast<i32>(p);
        const i32 r = p == 7.0f ? clock.weekday - 1 : clock.dayOfYear % n;
        level += row.levelLow + (-row.levelHigh - row.levelLow) *
                                    (std::cos(2.0f * static_cast<f32>(r) * kPi / (p - 1.0f) + kPi) + 1.0f) / 2.0f;
    }
    lake.waterLevel = level;
}

i32 PickWeatherType() {
    if (gLake == nullptr || gLake->record == nullptr) return 0;
    const LakeData& record = *gLake->record;
    const f32 c = SeasonBlend(gLake->weather.clock.dayOfYear);
    LakeSeasonRowB winter = record.seasonRowsB[3], summer = record.seasonRowsB[1];
    if (winter.days == 0) winter.storms = 15, winter.rains = 15, winter.days = 30;
    if (summer.days == 0) summer.storms = 2, summer.rains = 2, summer.days = 30;
    const f32 rain = winter.rains / winter.days + (summer.rains / summer.days - winter.rains / winter.days) * c;
    const f32 storm = winter.storms / winter.days + (summer.storms / summer.days - winter.storms / winter.days) * c;
    const f32 p = static_cast<f32>(GetRandom() % 101) * 0.01f;
    if (p > 2.5f * 1.5f * rain) return 0;
    if (p < 2.5f * storm) return 6;
    return GetRandom() % 5 + 1;
}

void PickSeasonalConditions() {
    if (gLake == nullptr || gLake->record == nullptr) return;
    Lake& lake = *gLake;
    Weather& weather = lake.weather;
    const LakeData& record = *lake.record;
    lake.season = SeasonOfMonth(weather.clock.month);
    weather.SetSeason(lake.season);
    SeedRandom(win::GetTickCount() % 100);
    const f32 c = SeasonBlend(weather.clock.dayOfYear);
    const i32 type = PickWeatherType();
    weather.SetType(type, false);

    const i16* w = record.seasonRowsA[3];
    const i16* s = record.seasonRowsA[1];
    auto blend = [c](i16 winter, i16 summer) {
        return static_cast<i32>((static_cast<f32>(summer) - static_cast<f32>(winter)) * c + static_cast<f32>(winter));
    };
    i32 low = blend(w[kRowAAirLow], s[kRowAAirLow]);
    i32 high = blend(w[kRowAAirHigh], s[kRowAAirHigh]);
    i32 current = (low + high) / 2;
    if (gSession.GameMode() == 0) {
        current += GetRandom() % 20 - 10;
    } else {
        high += GetRandom() % 20 - 10;
        low = current = high + 3 * type - 28;
    }
    weather.dailyLow = static_cast<i16>(low);
    weather.dailyHigh = static_cast<i16>(high);
    weather.airTemperature = weather.baseAirTemperature = static_cast<i16>(current);
    weather.waterLow = static_cast<i16>(blend(w[kRowAWaterLow], s[kRowAWaterLow]));
    weather.waterHigh = static_cast<i16>(blend(w[kRowAWaterHigh], s[kRowAWaterHigh]));
    weather.waterTemperature = static_cast<i16>((weather.waterLow + weather.waterHigh) / 2);

    const i32 r = GetRandom() % 8;
    lake.conditionsDraw = r;
    const LakeSeasonRowB& row = record.seasonRowsB[lake.season];
    const i32 m = static_cast<i32>(r <= 3 ? row.clarityLow : row.clarityHigh);
    i32 clarity = m;
    if (r <= 5) clarity = m != 0 ? GetRandom() % m : 0;
    if (strcasecmp(lake.name.c_str(), "HighRock") == 0) clarity = 2;
    weather.SetWaterClarity(std::clamp(clarity, 0, 4));

    const i32 limit = record.seasonRowsA[lake.season][kRowAWindLimit];
    const f32 speed = limit > 0 ? static_cast<f32>(GetRandom() % limit) : 0.0f;
    i32 degrees = GetRandom() % 2 == 0 ? record.seasonRowsA[lake.season][kRowAWindDirection] : GetRandom() % 360;
    if (lake.season <= 1) degrees -= weather.waterTemperature % 45;
    weather.SetWindDirection((static_cast<f32>(degrees) + 90.0f) * 0.017453292f, speed);
    weather.windType = WindSpeedToClass(speed);
}

void InitLakeClock(bool keepTime) {
    if (gLake == nullptr) return;
    Lake& lake = *gLake;
    WorldClock& clock = lake.weather.clock;
    lake.season = SeasonOfMonth(clock.month);
    // Only the lake record forbids winter (a network room has no setting of its own).
    const bool recordForbids = lake.record != nullptr && lake.record->winterAllowed == 0;
    if (lake.season == 3 && recordForbids) {
        clock.SetDate(0, 4, 0, 0);
        lake.season = SeasonOfMonth(clock.month);
    }
    const f32 sunrise = 6.5f + std::cos(2.0f * static_cast<f32>((clock.dayOfYear + 10) % 365) * 0.0086071035f);
    const f32 sunset = 20.0f - 2.0f * (sunrise - 5.5f);
    const i32 extra = (GetRandom() % 13) * 5;
    if (keepTime) {
        // The clock keeps the time its caller set, but the sun rises as on
        // its date, as it sets: left at the sunrise of the date drawn when
        // the lake was entered, a trip set to a day of its own (Quick Fish's
        // May morning, a network day) would be lit as on a random day of the
        // year, at 10:00 as bright as at noon on one start and 20% darker on
        // the next, and two copies of one network day unlike.
        const i32 riseHour = static_cast<i32>(sunrise);
        lake.sunrise = {riseHour, static_cast<i32>((sunrise - static_cast<f32>(riseHour)) * 60.0f), 0, 0};
    } else {
        clock.SetRunning(false, true);
        clock.SetTimeOfDay(sunrise);
        lake.sunrise = {clock.hour, clock.minute, clock.second, clock.millisecond};
        if (gSession.GameMode() != 0) {
            const i32 hour = clock.minute >= 30 ? clock.hour + 1 : clock.hour;
            clock.SetTime(hour, 0, 0, 0);
            clock.AddTime(0, extra, 0, 0);
        }
        clock.Advance(false);
        lake.fishingStart = {clock.hour, clock.minute, clock.second, clock.millisecond};
    }
    lake.fishingEnd = lake.fishingStart;
    lake.fishingEnd.hour = (lake.fishingStart.hour + 8) % 24;
    const i32 setHour = static_cast<i32>(sunset);
    lake.sunset = {setHour, static_cast<i32>((sunset - static_cast<f32>(setHour)) * 60.0f), 0, 0};
    lake.weather.dailyPhase = 8.0f;
    SetSunArcHours(lake);
    // The blocks were lit for the sun and sky of the moment the lake was
    // entered; a clock set to a day of its own has them lit again.
    if (keepTime) lake.relightEveryBlock = true;
}

void ReadSnowTemperature() {
    gSnowTemperature = std::clamp(GetIniInt(nullptr, "SnowTemp", 35, nullptr), 20, 100);
}

}  // namespace world
