// The current lake: entering and leaving it (volumes, record, terrain,
// scenery, walls, water, clock and light), the per-frame
// lake steps, the seasonal values, the lake's palettes and light, and the
// lake part of a saved game.
#pragma once

#include <string>

#include "app/gametime.h"
#include "base/hooktable.h"
#include "engine3d/gridblock.h"
#include "engine3d/light.h"
#include "platform/basetypes.h"
#include "world/lakeview.h"
#include "world/precipitation.h"
#include "world/sky.h"
#include "world/weather.h"

class GS3DBuffer;
class LakeData;
class StreamIO;

namespace world {

class KovraTerrain;

// Hour, minute, second and millisecond of the lake clock.
struct ClockTriple {
    i32 hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const ClockTriple&) const = default;
};

// What the lake calls of the layers above it (the player's waypoints). Every
// entry reports itself until installed.
struct LakeHooks {
    // The player's waypoints, (re)loaded from the player file.
    void (*LoadWaypoints)() = KV_HOOK_REQUIRED(LakeHooks, LoadWaypoints);
};
extern LakeHooks gLakeHooks;

// The lake world's own parts that entering and leaving the lake, the
// terrain's blocks and the seasons drive: the terrain, the scenery manager,
// the wall manager, the game camera, and the shell's palette and menu bar. The base
// class is the game's own answer; the lake drives the parts it was entered
// with (a test enters it with its own).
class LakeParts {
public:
    virtual ~LakeParts() = default;
    // The lake's terrain, made on entry before it loads its file; the lake
    // owns it. Never null.
    virtual KovraTerrain* MakeTerrain() const;
    // The scenery manager: made on the terrain (not null) at the water level,
    // loads "<name>.shp"; freed; one block's scenery cell loaded or unloaded;
    // the scatter pools freed, or rebuilt and refilled around the camera;
    // the scatter refilled around the camera (the cells whose ground was not
    // live before are filled then). Each does nothing without a manager
    // (scenery_manager.cpp).
    virtual void CreateScenery(KovraTerrain* terrain, f32 waterLevel) const;
    virtual void LoadScenery(const char* file) const;
    virtual void FreeScenery() const;
    virtual void LoadSceneryCell(GridPoint block) const;
    virtual void UnloadSceneryCell(GridPoint block) const;
    virtual void FreeScatterPools() const;
    virtual void RebuildScatterPools() const;
    virtual void RefillScatter() const;
    // The wall manager's cells as the terrain loads and releases its blocks
    // (the loaded block's corner in world units).
    virtual void LoadWallCell(const i32 cell[2]) const;
    virtual void ReleaseWallCell(GridPoint block) const;
    // The wall manager: made on the terrain, loads "<name>.wal" with a tree
    // name (without the file the lake has no walls); distances (visible, haze
    // start, haze end, metres); the tree name of a new season; one block
    // relit; freed. HasWalls: a wall manager exists (walls.cpp).
    virtual void CreateWalls(KovraTerrain* terrain) const;
    virtual void LoadWalls(const char* file, const char* treeName) const;
    virtual bool HasWalls() const;
    virtual void SetWallDistances(f32 visible, f32 hazeStart, f32 hazeEnd) const;
    virtual void SetWallTree(const char* treeName) const;
    virtual void RelightWallBlock(GridPoint block) const;
    virtual void FreeWalls() const;
    // The game camera's update (kovracamera.cpp) and its frame (false
    // without a camera), which the lake's fog, light and view reach follow.
    virtual void UpdateCamera() const;
    virtual bool GetCameraFrame(CameraFrame* out) const;
    // Hands the 3D buffer's palette to the program loop, or to the program
    // palette without a loop (null buffer or palette: nothing); repaints the
    // program's menu bar (shell_answers.cpp).
    virtual void SetLoopPalette(GS3DBuffer* buffer) const;
    virtual void RepaintMenuBar() const;
};
// The game's own parts.
const LakeParts& GameLakeParts();

// The lake palette table's entries (the water palettes by side and clarity).
inline constexpr i32 kLakePaletteCount = 6;
// A saved lake name keeps at most this many characters; the reader looks at
// most kLakeStateNameBound bytes (NUL included) for its end.
inline constexpr u32 kLakeStateNameKeep = 25;
inline constexpr u32 kLakeStateNameBound = 256;
inline constexpr u32 kLakeStateVersion = 1;

class Lake {
public:
    explicit Lake(const LakeParts& parts = GameLakeParts());
    ~Lake();
    Lake(const Lake&) = delete;
    Lake& operator=(const Lake&) = delete;

    KovraTerrain* terrain = nullptr;  // owned; null when ".ter" did not load
    Light light;
    Precipitation precipitation;
    std::string waterPaletteName = "AWater.ppl";
    GameTimer conditionsTimer{0, GAMETIMER_NO_LIMIT};
    GameTimer dayTimer{0, GAMETIMER_NO_LIMIT};
    f32 nextConditionsTime = 90.0f;  // seconds on conditionsTimer
    bool relightEveryBlock = false;  // the clock was set to another day: the next time step relights every block
    SunArc sunArcs[2];
    f32 bounds[4] = {};  // x0, y0, x1, y1, metres
    std::string name;    // file name without directory or extension
    f32 extentX = 16640.0f, extentY = 12680.0f;  // metres
    f32 waterLevel = 0;
    Weather weather;
    i32 season = 0;  // 0 spring, 1 summer, 2 fall, 3 winter
    LakeData* record = nullptr;  // owned
    bool lightSide = false;      // the side the light was last set for (true: above)
    bool lightInSet = false;     // the light is in the scene light set
    ClockTriple fishingStart, fishingEnd, sunrise, sunset;
    i32 conditionsDraw = 0;      // the 0..7 draw of the seasonal pick
    // Tournament and career days: the day's phase of the air temperature
    // (0 at night, pi in the middle of the sun's arc), set before each frame.
    f32 nightAngle = 0;

    // The parts the lake drives: those it was made with, then those of its
    // latest entry (EnterLake).
    const LakeParts& Parts() const { return *parts_; }

private:
    friend bool EnterLake(const char* path, bool rebuild, bool randomizeDate, const LakeParts& parts);
    const LakeParts* parts_;
};

// The current lake, or null.
extern Lake* gLake;
// The parts the current lake drives; without a lake the game's own.
const LakeParts& CurrentLakeParts();
// Distances of the view, metres: the visible distance, haze start and end,
// the limit the VisibleDist option sets (304.8 .. 609.6).
extern f32 gVisibleDistance, gHazeStart, gHazeEnd, gVisibleLimit;
inline constexpr f32 kMaxVisibleDistance = 609.6f;
inline constexpr f32 kMinVisibleDistance = 304.8f;
// Set while the navigation (overhead) view is current.
extern bool gOverheadView;
// The terrain's water edge is drawn translucent (camera above the water and
// the transparency setting on); set by UpdateLakeEnvironment.
extern bool gWaterEdgeTransparent;
// The snow temperature, degrees Fahrenheit ("SnowTemp", 35, clamped 20..100),
// read on the first entry of a lake in the run.
extern i32 gSnowTemperature;
// Reads "SnowTemp" of the settings into gSnowTemperature.
void ReadSnowTemperature();

// Builds or refreshes the current lake named by path (directory and
// extension optional): its files, water, clock, conditions and light; the
// fishing objects are the fishing layer's to make. A new name (letter case
// ignored) or rebuild frees the old lake first and loads the files; false
// when they fail (the lake is then left without terrain). The lake drives
// `parts` from then on: the game's own, or a test's stand-in.
bool EnterLake(const char* path, bool rebuild, bool randomizeDate, const LakeParts& parts = GameLakeParts());
// The first step of a lake just entered, once the objects on it are made:
// the clock, the water, the game objects and the camera.
void SettleEnteredLake();
// Unloads the lake's files and volumes, frees the lake; the lake's hooks go
// back to their defaults. Nothing without a lake.
void FreeCurrentLake();
// The current lake's name; null without a lake.
const char* LakeName();

// Water depth at a point, metres; 0 without a lake or terrain, or off its grid.
f32 GetDepthAt(f32 x, f32 y);
// Makes live every terrain block under the square of half side `half` around
// (x, y), and so the scenery of their cells, as a look at the ground there
// does, then refills the scatter around the camera on that ground; nothing
// without a lake or terrain.
void LoadGroundAround(f32 x, f32 y, f32 half);
// The level of the rain now falling on the lake, 0..1: 0 while dry or
// snowing (snow stirs no raindrop rings) and without a lake.
f32 LakeRainLevel();
// 0 clear .. 1 fogged, by the side of the water the camera is on; 0 in the
// overhead view or without a lake.
f32 GetFogFactor(f32 distance);
// The per-frame steps: time and weather (90-second conditions step), and
// before drawing the palette side, distances, sun, light and precipitation.
void UpdateLakeTime();
void UpdateLakeEnvironment();
// The conditions step on its own: both light maps of every block older than
// maxAgeMs game milliseconds are recomputed (of every block for 0).
void RelightLakeBlocks(u32 maxAgeMs);

void ApplyLakePalette();
// Loads (true) or frees the six water palettes of the table.
void ReloadLakePalettes(bool load);
// The data of a table entry by name (letter case ignored), or null.
const std::string* LakePaletteData(const char* name);
// Day light level 0..1 to the 3D device's palettes; -1 saves the bank first.
void SetLakeLightLevel(f32 level);
// A change of the light level smaller than step waits waitMs after the last
// one applied: finer and slower on hardware devices, slowest below 16 bits.
struct LightLevelPace {
    f32 step;
    u32 waitMs;
};
LightLevelPace LightLevelPaceFor(bool hardware, i32 bits);
void SetSeasonVolumes(i32 season);
// The current lake's water level by the day of the year.
void UpdateSeasonalLakeValues();
// "STree", "STree", "FTree", "WTree" by the lake's season ("STree" without a lake).
const char* SeasonTreeName();
void SetLakeLightSide(bool aboveWater);
// The playable rectangle from the record (negative: the terrain's edge).
void SetLakeBounds();
void PickSeasonalConditions();
// Weather type 0..7 from the record's rain and storm days by the day of year.
i32 PickWeatherType();
void InitLakeClock(bool keepTime);
// The season of a month 1..12: Jan-Mar 3, Apr-Jun 0, Jul-Sep 1, Oct-Dec 2.
i32 SeasonOfMonth(i32 month);

// The lake part of a saved game as read, before the lake is entered.
struct LakeStateFields {
    u32 version = 0;
    char name[kLakeStateNameKeep + 1] = {};
    f32 waterLevel = 0;
    ClockTriple fishingStart, sunset, fishingEnd, sunrise;
};
// Reads the part's fields; false for a closed or short stream, a version
// other than kLakeStateVersion, or a name without its NUL within
// kLakeStateNameBound bytes (longer names are cut to kLakeStateNameKeep).
bool ReadLakeStateFields(StreamIO* stream, LakeStateFields* out);
// Reads the part and checks its lake can be entered: 0 (the fields in
// *out), 1 stream not open (or a bad part), 2 the lake's ".gsv" missing or
// the name not a plain file name; with 2 the saved name goes to missing
// when given.
i32 ReadLakeState(StreamIO* stream, LakeStateFields* out, std::string* missing = nullptr);
// The part's water level (unless it is not a number) and clock values on
// the current lake; nothing without one.
void ApplyLakeState(const LakeStateFields& fields);
// False without a lake or for a stream that is not open.
bool WriteLakeState(StreamIO* stream);

}  // namespace world
