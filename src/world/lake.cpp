// Entering and leaving the lake: its volumes, record, terrain, scenery and
// walls, the water, clock and light, and the answers the rest of the world
// asks of the lake.
#include "world/lake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/gamehooks.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "base/random.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "platform/win/kernel.h"
#include "world/detailoptions.h"
#include "world/lakedata.h"
#include "world/lakeview.h"
#include "world/laketerrain.h"
#include "world/mainbuffer.h"
#include "world/object.h"
#include "world/sceneframe.h"
#include "world/view3d.h"
#include "world/water.h"
#include "world/waveywater.h"
#include "world/shell_answers.h"

namespace world {

// Builds, holds and takes down the single current lake that gLake points to. Loading runs from
// volumes and record through palette and terrain to scenery and walls, because later steps use
// what earlier ones opened. Entering then sets up water, clock, conditions and sunlight, and
// entering the same lake again can skip the loading and do only this part. The answer functions at
// the end serve the view, the terrain and the render passes, and most of them fall back on a plain
// value or do nothing while gLake is null.
LakeHooks gLakeHooks;
KV_HOOK_TABLE(LakeHooks, gLakeHooks, LoadWaypoints);
const LakeParts& GameLakeParts() {
    static const LakeParts parts;
    return parts;
}
Lake* gLake = nullptr;
const LakeParts& CurrentLakeParts() { return gLake != nullptr ? gLake->Parts() : GameLakeParts(); }
// LoadLakeFiles replaces the first three with the lake's fog values; gVisibleLimit caps the first.
f32 gVisibleDistance = 22860.0f, gHazeStart = 24384.0f, gHazeEnd = 30175.2f, gVisibleLimit = 457.2f;
bool gOverheadView = false;
i32 gSnowTemperature = 35;
bool gWaterEdgeTransparent = false;

namespace {

constexpr u32 kLakeVolumePriority = 100;
constexpr i32 kPatchVolumes = 9;
// The terrain's detail pair (metres): near detail, detail distance.
constexpr f32 kTerrainDetail[2] = {15.24f, 109.728f};

// The two default sun arcs: (yaw half-range, top elevation, hours).
SunArc DefaultArc(f32 yawDegrees, f32 elevationDegrees) {
    SunArc arc;
    arc.Init(yawDegrees * 0.017453292f, elevationDegrees * 0.017453292f, 5.0f, 21.0f);
    return arc;
}

// Turns "lakes/Big.One.ter" into "Big.One". A path that leaves nothing, such as one ending in a
// slash, is returned whole.
std::string BaseName(const char* path) {
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\|");
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) file.resize(dot);
    return file.empty() ? p : file;
}

std::string WithExtension(const char* path, const char* extension) {
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\|");
    const size_t dot = p.find_last_of('.');
    // A dot in a folder name is no extension: "a.b/lake" with ".ter" becomes "a.b/lake.ter".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    return p + extension;
}

void OpenLakeVolumes(const char* path, const std::string& name) {
    OpenVolume(WithExtension(path, ".gsv").c_str(), kLakeVolumePriority);
    // Each number is looked up by itself, so a gap in the series does not hide later patches. All
    // share the main volume's priority, the number UnloadLakeFiles closes them by.
    for (i32 n = 1; n <= kPatchVolumes; ++n) {
        char patch[300];
        std::snprintf(patch, sizeof patch, "%s%d.gsv", name.c_str(), n);
        if (FindFile(patch) != nullptr) OpenVolume(patch, kLakeVolumePriority);
    }
}

// Engine volumes are mounted only when found, so a lake without one loads.
void MountIfFound(const std::string& name) {
    if (const char* found = FindFile(name.c_str())) MountVolume(found);
}
// Looks the name up in the same way as mounting did, so that both work on the found path.
void UnmountIfMounted(const std::string& name) {
    if (const char* found = FindFile(name.c_str())) UnmountVolume(found);
}

// ---- the lake's answers ------------------------------------------------------------------

f32 LakeWaterLevel() { return gLake ? gLake->waterLevel : 0.0f; }

// False off the grid or without terrain. GetSurfaceInfo takes the point into
// terrain space through the terrain's transform.
bool TerrainHeightAt(f32 x, f32 y, f32* height) {
    KovraTerrain* terrain = gLake ? gLake->terrain : nullptr;
    SurfaceInfo info;
    // On failure the caller's height is left untouched, so each caller can choose its own
    // fallback.
    if (terrain == nullptr || !terrain->GetSurfaceInfo(GridPointF{x, y}, &info)) return false;
    *height = info.height;
    return true;
}

void HandDistancesToTerrain(f32 visible, f32 hazeStart, f32 hazeEnd, f32 detailDistance) {
    if (gLake == nullptr || gLake->terrain == nullptr) return;
    const f32 distances[5] = {visible, hazeStart, hazeEnd, visible, hazeEnd};
    const f32 detail[2] = {kTerrainDetail[0], detailDistance};
    gLake->terrain->SetVisibleDistances(distances);
    gLake->terrain->SetDetail(detail);
}

// Needs gLake to be set. It returns false when the record or the terrain cannot be read, and the
// steps after that point are then not run.
bool LoadLakeFiles(const char* path) {
    Lake& lake = *gLake;
    lake.name = BaseName(path);
    OpenLakeVolumes(path, lake.name);

    // Starting values: the record replaces the water level below, and the terrain replaces the
    // extents if it knows its size.
    lake.waterLevel = 0;
    lake.season = 1;
    lake.weather.SetWaterClarity(0);
    lake.weather.clock.SetTimeOfDay(8.0f);
    lake.extentX = 16640.0f, lake.extentY = 12680.0f;
    if (lake.record == nullptr) lake.record = new LakeData();
    if (!lake.record->Read(lake.name.c_str())) return false;
    SetCurrentLakeData(lake.record);
    lake.waterLevel = lake.record->baseWaterLevel;

    lake.Parts().RepaintMenuBar();
    lake.waterPaletteName = "AWater.ppl";
    // Mounted ahead of the palette and terrain, whose files may lie in these volumes. The record
    // has to be read first, since it names one of them.
    if (lake.record->volumeName[0] != '\0') MountIfFound(std::string(lake.record->volumeName) + ".vol");
    MountIfFound(WithExtension(path, ".vol"));
    ApplyLakePalette();

    lake.terrain = lake.Parts().MakeTerrain();
    if (!lake.terrain->Load(WithExtension(path, ".ter").c_str())) {
        // Cleared as well as deleted, because the answer functions take a null terrain to mean
        // there is no ground.
        delete lake.terrain;
        lake.terrain = nullptr;
        return false;
    }
    const f32* row = lake.weather.aboveWater.values;
    // A row value of 1000 with the limit at 457.2 gives 457.2; the haze distances are taken as
    // they stand.
    gVisibleDistance = std::min(row[kFogVisibility], gVisibleLimit);
    gHazeStart = row[kFogNear];
    gHazeEnd = row[kFogFar];
    // The terrain's extent is preferred, then its world size; with both zero the starting extents
    // stay.
    if (lake.terrain->worldExtent[0] != 0) {
        lake.extentX = static_cast<f32>(lake.terrain->worldExtent[0]);
        lake.extentY = static_cast<f32>(lake.terrain->worldExtent[1]);
    } else if (lake.terrain->worldSizeX != 0) {
        lake.extentX = static_cast<f32>(lake.terrain->worldSizeX);
        lake.extentY = static_cast<f32>(lake.terrain->worldSizeY);
    }
    // Must follow the choice of extents, which stand in for bounds the record leaves out.
    SetLakeBounds();
    HandDistancesToTerrain(gVisibleDistance, gHazeStart, gHazeEnd, kTerrainDetail[1]);
    lake.terrain->SetTransform(Point3F{0, 0, 0}, Point3F{0, 0, 0});

    const LakeParts& parts = lake.Parts();
    // Scenery and walls are both made on the terrain, so it must be loaded and placed by now.
    parts.CreateScenery(lake.terrain, lake.waterLevel);
    parts.LoadScenery((lake.name + ".shp").c_str());
    parts.CreateWalls(lake.terrain);
    parts.LoadWalls((lake.name + ".wal").c_str(), SeasonTreeName());
    parts.SetWallDistances(gVisibleDistance, gHazeStart, gHazeEnd);

    lake.weather.aboveWater.SetTable(kAboveWaterFog, static_cast<i32>(kFogRowCount));
    lake.weather.belowWater.SetTable(kBelowWaterFog, static_cast<i32>(kFogRowCount));
    gLakeHooks.LoadWaypoints();
    ReloadLakePalettes(true);
    return true;
}

void UnloadLakeFiles() {
    Lake& lake = *gLake;
    // The light set was given the address of a member of the lake, so the light has to come out
    // before the lake is deleted.
    if (lake.lightInSet && SceneLightSet() != nullptr) SceneLightSet()->Remove(&lake.light);
    lake.lightInSet = false;
    delete lake.terrain;
    lake.terrain = nullptr;
    lake.Parts().FreeScenery();
    lake.Parts().FreeWalls();
    if (gWater != nullptr) gWater->FreeFrames();
    // Name and record are still needed here to find the volumes to unmount, which is why the
    // record is deleted further down.
    if (!lake.name.empty()) {
        UnmountIfMounted(lake.name + ".vol");
        if (lake.record != nullptr && lake.record->volumeName[0] != '\0')
            UnmountIfMounted(std::string(lake.record->volumeName) + ".vol");
        CloseVolume(kLakeVolumePriority);
    }
    // Withdraws the shared pointer before its record is deleted, but leaves it alone if it points
    // to another record.
    if (CurrentLakeData() == lake.record) SetCurrentLakeData(nullptr);
    delete lake.record;
    lake.record = nullptr;
    if (ResourceManager* manager = GetResourceManager()) {
        manager->Purge(true);
        manager->Purge(true);
    }
}

}  // namespace

KovraTerrain* LakeParts::MakeTerrain() const { return new KovraTerrain(); }

// Only the address is kept, so the parts must outlive the lake.
Lake::Lake(const LakeParts& parts) : parts_(&parts) {
    sunArcs[0] = DefaultArc(60.0f, 10.0f);
    sunArcs[1] = DefaultArc(0.0f, 45.0f);
}

// After UnloadLakeFiles both pointers are null and these deletes do nothing.
Lake::~Lake() {
    delete terrain;
    delete record;
}

bool EnterLake(const char* path, bool rebuild, bool randomizeDate, const LakeParts& parts) {
    const std::string name = BaseName(path);
    // Only the base name counts, in either case: the same file name in another folder is taken for
    // the lake already loaded. The null test comes first and shields the name comparison.
    rebuild = rebuild || gLake == nullptr || strcasecmp(gLake->name.c_str(), name.c_str()) != 0;
    // Runs before the new parts are stored, so the old lake is freed through the parts it was
    // using.
    if (rebuild) FreeCurrentLake();
    // The static initialiser makes the read happen once in the program's life, on the first entry.
    static const bool snowTemperatureRead = (ReadSnowTemperature(), true);
    (void)snowTemperatureRead;
    Setup3DView();
    if (gLake == nullptr) gLake = new Lake(parts);
    Lake& lake = *gLake;
    lake.parts_ = &parts;
    if (rebuild && !LoadLakeFiles(path)) return false;

    // The seed is one of 0 to 99 and is set before the random date and time are drawn.
    SeedRandom(win::GetTickCount() % 100);
    CreateWater();
    // The ripples are overlaid on the near shore from under water wherever the
    // device can blend; the overlay itself checks the device each frame.
    gWater->belowWaterRipples = 1;
    if (randomizeDate) lake.weather.clock.RandomizeDate(true, true, false, 0);
    lake.weather.clock.RandomizeTime(true, true, true, true);
    InitLakeClock(false);
    PickSeasonalConditions();
    UpdateSeasonalLakeValues();

    lake.conditionsTimer.Start(GAMETIMER_NO_LIMIT);
    lake.conditionsTimer.Elapsed(true);
    lake.dayTimer.Start(GAMETIMER_NO_LIMIT);
    lake.dayTimer.Elapsed(true);
    lake.sunArcs[0] = DefaultArc(60.0f, 10.0f);
    lake.sunArcs[1] = DefaultArc(0.0f, 45.0f);

    lake.light.SetType(Light::kDirectional);
    lake.light.SelectFunctions();
    lake.light.red = lake.light.green = lake.light.blue = 1.0f;
    // Depends on the hour, so it must come after the clock has been randomised.
    lake.light.direction = lake.sunArcs[0].GetLightDirection(lake.weather.clock.hours);
    if (SceneLightSet() != nullptr) {
        SceneLightSet()->Add(&lake.light);
        lake.lightInSet = true;
    }
    lake.nextConditionsTime = 90.0f;
    // Forces the side to be set afresh whatever it was before.
    lake.lightSide = false;
    SetLakeLightSide(true);
    return true;
}

// The camera goes last because it reads the water and the positions of the objects updated before
// it.
void SettleEnteredLake() {
    UpdateLakeTime();
    if (gWater != nullptr) gWater->Update();
    UpdateObjectList(&GameObjectList);
    CurrentLakeParts().UpdateCamera();
}

void FreeCurrentLake() {
    if (gLake == nullptr) return;
    // Unloading and the palette reload run while gLake is still set, since unloading works through
    // it.
    UnloadLakeFiles();
    ReloadLakePalettes(false);
    delete gLake;
    gLake = nullptr;
}

f32 GetDepthAt(f32 x, f32 y) {
    // Off the grid nothing is known of the bottom: no depth.
    f32 height = 0;
    if (gLake == nullptr || !TerrainHeightAt(x, y, &height)) return 0.0f;
    // Ground above the water gives a negative depth: level 100 and ground at 103 make -3. Zero off
    // the grid also keeps the camera's lure view from running there, as that asks for 0.6096.
    return gLake->waterLevel - height;
}

void LoadGroundAround(f32 x, f32 y, f32 half) {
    if (gLake == nullptr || gLake->terrain == nullptr) return;
    gLake->terrain->LoadBlocksAround(x, y, half);
    // The scatter waits for the ground it stands on.
    gLake->Parts().RefillScatter();
}

f32 LakeRainLevel() {
    if (gLake == nullptr || gLake->precipitation.kind != kPrecipitationRain) return 0.0f;
    return gLake->precipitation.density;
}

void SetLakeBounds() {
    if (gLake == nullptr) return;
    Lake& lake = *gLake;
    const f32 edge[4] = {0.0f, 0.0f, lake.extentX - 1.0f, lake.extentY - 1.0f};
    for (i32 i = 0; i < 4; ++i) {
        // A negative bound means it is not given: with an extent of 16640, the upper x bound
        // becomes 16639. Without a record, all four edges come from the extents.
        const f32 value = lake.record ? lake.record->bounds[i] : -1.0f;
        lake.bounds[i] = value < 0 ? edge[i] : value;
    }
}

// ---- the lake's answers to the lake view (the plain ones without a lake) -------------------

f32 LakeView::WaterLevel() const { return LakeWaterLevel(); }
f32 LakeView::TerrainHeight(f32 x, f32 y, bool) const {
    f32 height = 0;
    // Where the ground is unknown this answers -10, while DepthAt answers 0 for the same point, so
    // the two do not add up to the water level there.
    return TerrainHeightAt(x, y, &height) ? height : -10.0f;
}
f32 LakeView::DepthAt(f32 x, f32 y) const { return GetDepthAt(x, y); }
void LakeView::LoadGroundAround(f32 x, f32 y, f32 half) const { ::world::LoadGroundAround(x, y, half); }
f32 LakeView::FogFactor(f32 distance) const { return gLake ? GetFogFactor(distance) : 0.0f; }
f32 LakeView::VisibleDistance() const { return gLake ? gVisibleDistance : 250.0f; }
bool LakeView::WaterTransparent() const { return gLake && IsWaterTransparencyOn(); }
// Transparency must be switched on first; then the water itself decides by the main buffer's
// surface, or by null if there is no buffer. Without a water object the answer is yes.
bool LakeView::WaterSeeThrough() const {
    if (!WaterTransparent()) return false;
    GS3DBuffer* buffer = Main3DBuffer();
    return gWater == nullptr || gWater->SeeThrough(buffer != nullptr ? buffer->Surface() : nullptr);
}
f32 LakeView::WaterPhase() const { return gLake ? WaterWavePhase() : 0.0f; }
void LakeView::WaterHeightRange(f32* lowest, f32* highest) const {
    // Without a lake both ends of the range are the plain water level, so callers get a flat
    // surface.
    if (gLake) Water::GetHeightRange(lowest, highest);
    else *lowest = *highest = WaterLevel();
}
bool LakeView::RainDetailOn() const { return gLake == nullptr || CurrentDetailOptions().rain != 0; }
void LakeView::SetPrecipitationIntensity(f32 intensity, bool adjust) const {
    if (gLake) gLake->precipitation.SetIntensity(intensity, adjust);
}

bool LakeParts::GetCameraFrame(CameraFrame* out) const { return GameLakeView().GetCameraFrame(out); }

f32 TerrainLake::WaterLevel() const { return LakeWaterLevel(); }
f32 TerrainLake::CameraHeight() const {
    CameraFrame frame{};
    // Zero stands both for no lake and for no camera frame.
    if (!gLake || !gLake->Parts().GetCameraFrame(&frame)) return 0.0f;
    return frame.position.z;
}
void TerrainLake::SetLightSide(bool aboveWater) const {
    if (gLake) SetLakeLightSide(aboveWater);
}
// Cell loads and unloads go to the parts the lake was last entered with, and are dropped when
// there is no lake.
void TerrainLake::LoadSceneryCell(GridPoint block) const {
    if (gLake) gLake->Parts().LoadSceneryCell(block);
}
void TerrainLake::UnloadSceneryCell(GridPoint block) const {
    if (gLake) gLake->Parts().UnloadSceneryCell(block);
}
void TerrainLake::LoadWallCell(const i32 cell[2]) const {
    if (gLake) gLake->Parts().LoadWallCell(cell);
}
void TerrainLake::ReleaseWallCell(GridPoint block) const {
    if (gLake) gLake->Parts().ReleaseWallCell(block);
}
bool TerrainLake::HasWalls() const { return gLake && gLake->Parts().HasWalls(); }
GS3DBuffer* TerrainLake::RenderBuffer() const { return Main3DBuffer(); }
u32 TerrainLake::GameTime() const { return FrameTime; }

const TerrainLake& CurrentTerrainLake() {
    static const TerrainLake lake;
    return lake;
}

void ScenePasses::RenderSky(GS3DBuffer* buffer) const {
    if (gLake) RenderSkyHook(buffer);
}
void ScenePasses::RenderTerrain(GS3DBuffer* buffer) const {
    if (gLake && gLake->terrain && buffer) gLake->terrain->Render(buffer);
}

// The text belongs to the lake, so the pointer must not be kept past FreeCurrentLake or a change
// of name.
const char* LakeName() { return gLake ? gLake->name.c_str() : nullptr; }

}  // namespace world
