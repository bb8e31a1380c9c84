// The lake: entry and exit order against logging fakes on the sample game
// directory, re-entry, the palette side, view distances, the seasonal water
// level and clock, the conditions relighting and the saved lake part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "mkdata/mkdata.h"
#include "applib/settings.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "support/sample_game.h"
#include "support/tempdir.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/lakeview.h"
#include "world/laketerrain.h"
#include "world/object.h"
#include "world/sceneframe.h"
#include "world/sky.h"
#include "world/water.h"

using namespace world;

namespace {

std::vector<std::string> gLog;
bool gTerrainLoads = true;
i32 gTerrainLoadCount = 0;
f32 gCameraZ = 100.0f;

void Log(const std::string& entry) { gLog.push_back(entry); }
std::string Cell(GridPoint b) { return std::to_string(b.x) + "," + std::to_string(b.y); }

// A terrain that loads without a file and logs its load and its end.
class FakeTerrain : public KovraTerrain {
public:
    bool Load(const char* path) override {
        ++gTerrainLoadCount;
        Log(std::string("ter:") + path);
        return gTerrainLoads;
    }
    ~FakeTerrain() override { Log("~terrain"); }
};

void InstallLoggingHooks() {
    LakeHooks h;
    h.LoadWaypoints = [] { Log("waypoints"); };
    gLakeHooks = h;
}

// The lake world's parts, logged, on a logging terrain; the scenery cells,
// scatter pools and wall trees are logged when asked for, and walls exist as
// `walls` says.
class LoggingParts : public LakeParts {
public:
    KovraTerrain* MakeTerrain() const override { return new FakeTerrain(); }
    void CreateScenery(KovraTerrain* terrain, f32) const override {
        Log(terrain ? "scenery" : "scenery without terrain");
    }
    void LoadScenery(const char* file) const override { Log(std::string("shp:") + file); }
    void FreeScenery() const override { Log("free scenery"); }
    void LoadSceneryCell(GridPoint b) const override {
        if (logCells) Log("load " + Cell(b));
    }
    void UnloadSceneryCell(GridPoint b) const override {
        if (logCells) Log("unload " + Cell(b));
    }
    void FreeScatterPools() const override {
        if (logCells) Log("free pools");
    }
    void RebuildScatterPools() const override {
        if (logCells) Log("pools");
    }
    void LoadWallCell(const i32*) const override {}
    void ReleaseWallCell(GridPoint) const override {}
    void CreateWalls(KovraTerrain*) const override { Log("walls"); }
    void LoadWalls(const char* file, const char* tree) const override {
        Log(std::string("wal:") + file + ":" + tree);
    }
    bool HasWalls() const override { return walls; }
    void SetWallDistances(f32, f32, f32) const override {}
    void SetWallTree(const char* tree) const override {
        if (logCells) Log(std::string("trees ") + tree);
    }
    void RelightWallBlock(GridPoint b) const override { Log("relight " + Cell(b)); }
    void FreeWalls() const override { Log("free walls"); }
    void UpdateCamera() const override { Log("camera"); }
    // The camera at (100, 100, gCameraZ).
    bool GetCameraFrame(CameraFrame* out) const override {
        *out = CameraFrame{};
        out->position = Point3F{100, 100, gCameraZ};
        return true;
    }
    void SetLoopPalette(GS3DBuffer*) const override { Log("palette"); }
    void RepaintMenuBar() const override { Log("menubar"); }

    bool logCells = false;
    bool walls = false;
};

class LakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        game = new TempDir(false);
        std::string error;
        ASSERT_TRUE(testsupport::CopySampleGame(game->Host("game"), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(win::SetCurrentDirectoryA(game->Program("game").c_str()));
        ResetGameTime();
        gLog.clear();
        gTerrainLoads = true;
        gTerrainLoadCount = 0;
        gCameraZ = 100.0f;
        CurrentDetailOptions() = DetailOptions{};
        gOverheadView = false;
        InstallLoggingHooks();
        savedFrameTime = FrameTime;
    }
    void TearDown() override {
        FrameTime = savedFrameTime;
        FreeCurrentLake();
        DestroySky();
        DestroyWater();
        gLakeHooks = LakeHooks{};
        CloseVolume(100);
        ResetResourceManagerForTesting();
        (void)win::SetCurrentDirectoryA(game->Program().c_str());
    }

    LoggingParts parts;
    u32 savedFrameTime = 0;  // the frame clock, which some cases set

    // The log from the first entry equal to `from` on.
    static std::vector<std::string> LogFrom(const std::string& from) {
        for (size_t i = 0; i < gLog.size(); ++i) {
            if (gLog[i] == from) return {gLog.begin() + static_cast<long>(i), gLog.end()};
        }
        return {};
    }

    static TempDir* game;
};
TempDir* LakeTest::game = nullptr;

TEST_F(LakeTest, EntryAndExitOrderLogs) {
    ASSERT_TRUE(EnterLake("Sample", true, true, parts));
    const std::vector<std::string> entry = {"menubar", "palette", "ter:Sample.ter", "scenery", "shp:Sample.shp",
                                            "walls",   "wal:Sample.wal:STree", "waypoints"};
    EXPECT_EQ(gLog, entry);
    ASSERT_NE(gLake, nullptr);
    EXPECT_EQ(gLake->name, "Sample");
    EXPECT_EQ(CurrentLakeData(), gLake->record);
    EXPECT_STREQ(gLake->record->displayName, "Kovra Sample Pond");
    ASSERT_NE(gWater, nullptr);
    EXPECT_NE(gWater->belowWaterRipples, 0) << "the under-water ripple overlay is allowed on entry";
    // The rest of the world now asks the lake.
    EXPECT_EQ(GameLakeView().WaterLevel(), gLake->waterLevel);
    EXPECT_STREQ(gAppWorldHooks.LakeName(), "Sample");
    gLake->waterLevel = 12.5f;
    EXPECT_EQ(CurrentTerrainLake().WaterLevel(), 12.5f);
    EXPECT_EQ(CurrentTerrainLake().CameraHeight(), 100.0f);
    EXPECT_TRUE(FileExists("Sample.LAK", false));
    EXPECT_EQ(GetDepthAt(10, 10), 0.0f) << "a terrain without a grid knows no bottom";
    // Once the objects are made, the lake's first step ends with the camera.
    gLog.clear();
    SettleEnteredLake();
    EXPECT_EQ(gLog, (std::vector<std::string>{"camera"}));

    gLog.clear();
    FreeCurrentLake();
    EXPECT_EQ(gLog, (std::vector<std::string>{"~terrain", "free scenery", "free walls"}));
    EXPECT_EQ(gLake, nullptr);
    EXPECT_EQ(CurrentLakeData(), nullptr);
    EXPECT_EQ(gAppWorldHooks.LakeName(), nullptr);
    EXPECT_EQ(GameLakeView().WaterLevel(), 0.0f);
    EXPECT_FALSE(FileExists("Sample.LAK", false)) << "the lake's library volume stays open";
}

TEST_F(LakeTest, FailedFilesLeaveTheLakeWithoutTerrain) {
    struct Case {
        const char* lake;
        bool terrainLoads;
    };
    for (const Case& c : {Case{"Sample", false}, Case{"Nowhere", true}}) {
        SCOPED_TRACE(c.lake);
        gLog.clear();
        gTerrainLoads = c.terrainLoads;
        EXPECT_FALSE(EnterLake(c.lake, true, false, parts));
        ASSERT_NE(gLake, nullptr);
        EXPECT_EQ(gLake->terrain, nullptr);
        EXPECT_EQ(GetDepthAt(10, 10), 0.0f);
        FreeCurrentLake();
    }
    EXPECT_EQ(GetDepthAt(10, 10), 0.0f);
}

TEST_F(LakeTest, ReenteringTheSameLakeKeepsItsTerrain) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    KovraTerrain* terrain = gLake->terrain;
    gLog.clear();
    ASSERT_TRUE(EnterLake("SAMPLE", false, false, parts));
    EXPECT_EQ(gLake->terrain, terrain);
    EXPECT_EQ(gTerrainLoadCount, 1);
    EXPECT_EQ(gLog, std::vector<std::string>{}) << "no file is loaded again";
    // A rebuild loads everything again.
    ASSERT_TRUE(EnterLake("sample", true, false, parts));
    EXPECT_EQ(gTerrainLoadCount, 2);
    const std::vector<std::string> after = LogFrom("~terrain");
    EXPECT_NE(std::find(after.begin(), after.end(), "ter:sample.ter"), after.end());
}

// The parts are those of the latest entry: re-entered with the game's own,
// the lake no longer drives the stand-in it was first entered with.
TEST_F(LakeTest, ReenteringWithTheGamesOwnPartsDropsTheStandIn) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    ASSERT_TRUE(EnterLake("Sample", false, false));
    EXPECT_EQ(&gLake->Parts(), &GameLakeParts());
    gLog.clear();
    FreeCurrentLake();
    for (const char* call : {"free scenery", "free walls"})
        EXPECT_EQ(std::find(gLog.begin(), gLog.end(), call), gLog.end()) << call;
}

TEST_F(LakeTest, PaletteSwitchesOnceOnCrossingTheWater) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    gLake->weather.SetWaterClarity(2);
    UpdateLakeEnvironment();
    struct Step {
        f32 cameraZ;  // above the water level
        const char* palette;
        size_t applied;  // palettes handed on over four frames
    };
    const f32 level = gLake->waterLevel;
    for (const Step& s : {Step{5, "AWater.ppl", 0}, Step{-1, "SWater.ppl", 1}, Step{-2, "SWater.ppl", 0},
                          Step{1, "AWater.ppl", 1}}) {
        SCOPED_TRACE(s.cameraZ);
        gCameraZ = level + s.cameraZ;
        gLog.clear();
        for (i32 frame = 0; frame < 4; ++frame) UpdateLakeEnvironment();
        EXPECT_EQ(gLake->waterPaletteName, s.palette);
        EXPECT_EQ(gLog.size(), s.applied);
        EXPECT_EQ(gLake->lightSide, s.cameraZ > 0);
    }
}

// Leaving a lake and entering the next on the same buffer, from the same
// side of the water, hands the new lake's palette on at its first step.
TEST_F(LakeTest, TheNextLakeEnteredHasItsPaletteApplied) {
    for (i32 entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(EnterLake("Sample", true, false, parts));
        gLog.clear();
        UpdateLakeEnvironment();
        UpdateLakeEnvironment();
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "palette"), 1);
        FreeCurrentLake();
    }
}

TEST_F(LakeTest, VisibleDistanceFollowsTheOptionWithinTheFogRow) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    // The view flag and the detail option are the player's: given back as found.
    struct Restore {
        f32 option = CurrentDetailOptions().visibleDist;
        bool overhead = gOverheadView;
        ~Restore() {
            CurrentDetailOptions().visibleDist = option;
            gOverheadView = overhead;
        }
    } restore;
    struct Case {
        f32 option, rowFar;
        bool overhead;
        f32 expected;
    };
    const Case cases[] = {{0.0f, 1000.0f, false, 304.8f}, {1.0f, 1000.0f, false, 609.6f},
                          {0.5f, 1000.0f, false, 457.2f}, {1.0f, 500.0f, false, 500.0f},
                          {0.0f, 200.0f, false, 200.0f},  {0.0f, 200.0f, true, 609.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + c.rowFar + (c.overhead ? 1.0f : 0.0f));
        CurrentDetailOptions().visibleDist = c.option;
        gOverheadView = c.overhead;
        gLake->weather.aboveWater.values[kFogVisibility] = c.rowFar;
        gLake->weather.aboveWater.values[kFogFar] = c.rowFar;
        UpdateLakeEnvironment();
        EXPECT_NEAR(gVisibleDistance, c.expected, 1e-3);
        EXPECT_NEAR(GameLakeView().VisibleDistance(), c.expected, 1e-3);
        EXPECT_NEAR(gLake->terrain->visibleDistance[0], c.expected, 1e-3);
    }
    // No fog at all in the overhead view.
    gLake->weather.aboveWater.values[kFogNear] = 0.0f;
    gOverheadView = false;
    EXPECT_GT(GetFogFactor(150.0f), 0.0f);
    gOverheadView = true;
    EXPECT_EQ(GetFogFactor(150.0f), 0.0f);
    EXPECT_EQ(GameLakeView().FogFactor(150.0f), 0.0f);
}

TEST_F(LakeTest, WaterLevelFollowsTheDayOfTheYear) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    LakeData& record = *gLake->record;
    record.baseWaterLevel = 30.0f;
    // Summer rises 2 m; winter falls 2.5 m, kept as a whole 2 m.
    LakeSeasonRowB& summer = record.seasonRowsB[1];
    LakeSeasonRowB& winter = record.seasonRowsB[3];
    summer.levelHigh = 32.0f, summer.levelLow = 30.0f, summer.levelPeriod = 0;
    winter.levelHigh = 27.5f, winter.levelLow = 30.0f, winter.levelPeriod = 0;
    struct Case {
        i32 day;
        f32 level;
    };
    for (const Case& c : {Case{15, 28.0f}, Case{197, 32.0f}, Case{106, 30.0f}}) {
        SCOPED_TRACE(c.day);
        gLake->season = 1;
        gLake->weather.clock.dayOfYear = c.day;
        UpdateSeasonalLakeValues();
        EXPECT_NEAR(gLake->waterLevel, c.level, 0.1f);
    }
    gLake->weather.clock.dayOfYear = 197;
    UpdateSeasonalLakeValues();
    EXPECT_NEAR(gLake->waterLevel, 32.0f, 1e-3f);
}

// The sample lake's own rows: its level swings a little under the base
// level all year, and every start point stays in water a metre deep or more.
TEST_F(LakeTest, SampleLakeLevelKeepsTheStartPointsInWater) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    const LakeData& record = *gLake->record;
    ASSERT_EQ(record.baseWaterLevel, mkdata::kSampleTerrainWaterLevel);
    ASSERT_GT(record.startCount, 0u);
    f32 lowest = 1e9f, highest = -1e9f;
    for (i32 season = 0; season < 4; ++season) {
        for (i32 day = 0; day < 365; day += 3) {
            gLake->season = season;
            gLake->weather.clock.dayOfYear = day;
            gLake->weather.clock.weekday = day % 7 + 1;
            UpdateSeasonalLakeValues();
            lowest = std::min(lowest, gLake->waterLevel);
            highest = std::max(highest, gLake->waterLevel);
        }
    }
    EXPECT_NEAR(lowest, 29.2f, 0.05f);
    EXPECT_NEAR(highest, 29.8f, 0.05f);
    for (u32 i = 0; i < record.startCount; ++i) {
        const LakePoint& start = record.starts[i];
        EXPECT_LT(mkdata::SampleLakeHeight(start.x, start.y), lowest - 1.0) << start.x << "," << start.y;
    }
}

TEST_F(LakeTest, WinterForbiddenMovesTheClockToApril) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    struct Case {
        u32 winterAllowed;
        i32 month;
        bool networkGame;
        i32 expectedMonth;
    };
    // A network game keeps winter where the lake record allows it.
    const Case cases[] = {{0, 1, false, 4}, {1, 1, false, 1}, {0, 7, false, 7}, {1, 2, true, 2}, {0, 2, true, 4},
                          {0, 12, false, 12}};
    const FreshState<SessionFacts> fresh(gSession);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        gLake->record->winterAllowed = c.winterAllowed;
        gSession.network.inProgress = c.networkGame;
        gLake->weather.clock.SetDate(10, c.month, 2001, 0);
        InitLakeClock(false);
        EXPECT_EQ(gLake->weather.clock.month, c.expectedMonth);
        EXPECT_EQ(gLake->weather.clock.day, 10);
        EXPECT_EQ(gLake->season, SeasonOfMonth(c.expectedMonth));
        // The fishing day lasts eight hours from its start.
        EXPECT_EQ((gLake->fishingEnd.hour - gLake->fishingStart.hour + 24) % 24, 8);
    }
    EXPECT_EQ(SeasonOfMonth(12), 2);
    EXPECT_EQ(SeasonOfMonth(3), 3);
}

// One lake frame of `seconds` game time: the time step, the environment step
// and the particles' own update around the camera.
void RunLakeFrame(f32 seconds) {
    win::host::Headless().SetTime(win::timeGetTime() + static_cast<u32>(seconds * 1000.0f));
    FrameDelta = seconds;
    UpdateLakeTime();
    UpdateLakeEnvironment();
    CameraFrame camera{};
    gLake->Parts().GetCameraFrame(&camera);
    gLake->precipitation.Update(seconds, camera);
}

TEST_F(LakeTest, PrecipitationFollowsTheWeatherThroughAnHourOfRainThenSnow) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    Lake& lake = *gLake;
    Weather& weather = lake.weather;
    // Storms: wet all the time, a new intensity between 0.3 and 1.0 every 5 to 15 s.
    if (weather.type == 6) weather.SetType(0, false);
    weather.SetType(6, false);
    struct Phase {
        const char* name;
        i16 air;  // degrees F; snow below 35
        i32 kind;
        f32 scale;  // density per intensity
        size_t fieldSizes;  // at least this many different field sizes in the half hour
    };
    const Phase phases[] = {{"rain", 70, kPrecipitationRain, 1.25f, 200}, {"snow", 20, kPrecipitationSnow, 2.0f, 100}};
    constexpr f32 kStep = 0.25f;
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        weather.airTemperature = weather.baseAirTemperature = p.air;
        std::set<i32> wanted;
        u32 mostAlive = 0;
        for (i32 frame = 0; frame < static_cast<i32>(1800.0f / kStep); ++frame) {
            RunLakeFrame(kStep);
            const Precipitation& field = lake.precipitation;
            ASSERT_EQ(field.kind, p.kind) << frame;
            ASSERT_GT(weather.precipitation, 0.0f) << frame;
            ASSERT_FLOAT_EQ(field.density, std::min(1.0f, weather.precipitation * p.scale)) << frame;
            // A new kind starts from an empty field, which fills again at once.
            if (frame >= 2) {
                ASSERT_GT(field.live, 0u) << frame;
            }
            wanted.insert(field.wanted);
            mostAlive = std::max(mostAlive, field.live);
        }
        EXPECT_GE(wanted.size(), p.fieldSizes);
        // Heavy spells fill the field past half the array (the bursts
        // catch up with what falls away below the water).
        EXPECT_GT(mostAlive, kPrecipitationParticles / 2);
    }
}

TEST_F(LakeTest, TimedDaysSwingTheAirTemperatureWithTheSun) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    Lake& lake = *gLake;
    Weather& weather = lake.weather;
    // The clock's set-up leaves the day's phase at 8 until a timed day sets it.
    EXPECT_EQ(weather.dailyPhase, 8.0f);
    if (weather.type == 0) weather.SetType(1, false);
    weather.SetType(0, false);  // clear all day: the swing of 30 degrees
    weather.clock.SetRunning(false, true);
    lake.sunrise = {6, 0, 0, 0};
    lake.sunset = {20, 0, 0, 0};  // the sun's arc runs from 5 h to 21 h
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    struct Case {
        i32 mode;  // 0 free fishing, 1 tournament, 2 career
        f32 hours;
        f32 phase;
        i16 air;
    };
    const Case cases[] = {
        {1, 3.0f, 0.0f, 50},   {1, 5.0f, 0.0f, 50},      {1, 9.0f, kPi / 2, 65}, {1, 13.0f, kPi, 80},
        {2, 17.0f, kPi / 2, 65}, {2, 21.0f, 0.0f, 50},   {2, 23.0f, 0.0f, 50},   {0, 13.0f, -1.0f, 50},
    };
    const FreshState<SessionFacts> fresh(gSession);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.hours);
        gSession.chosenMode = c.mode;
        weather.baseAirTemperature = weather.airTemperature = 50;
        weather.dailyPhase = lake.nightAngle = -1.0f;
        weather.clock.SetTimeOfDay(c.hours);
        UpdateLakeTime();
        UpdateLakeEnvironment();
        EXPECT_EQ(gTimedFishingDay, c.mode != 0);
        EXPECT_NEAR(weather.dailyPhase, c.phase, 1e-4f);
        EXPECT_NEAR(lake.nightAngle, c.phase, 1e-4f);
        EXPECT_EQ(weather.skySet, 0);
        EXPECT_EQ(weather.airTemperature, c.air);
    }
    gTimedFishingDay = false;
}

TEST(SnowTemperatureTest, ReadFromTheSettingsWithinItsLimits) {
    TempDir dir(true);
    ASSERT_TRUE(dir.Valid());
    dir.MakeFile("Game.exe", "program");
    win::layer::SetModuleFileName(dir.Host("Game.exe"));
    ResetIniPath();
    const i32 before = gSnowTemperature;
    struct Case {
        const char* value;  // null: no key
        i32 degrees;
    };
    for (const Case& c : {Case{nullptr, 35}, Case{"28", 28}, Case{"5", 20}, Case{"150", 100}, Case{"100", 100}}) {
        ASSERT_TRUE(PutIniString(nullptr, "SnowTemp", c.value, nullptr));
        ReadSnowTemperature();
        EXPECT_EQ(gSnowTemperature, c.degrees) << (c.value ? c.value : "none");
    }
    gSnowTemperature = before;
    ResetIniPath();
    win::layer::SetModuleFileName("");
}

// A clock set to a day of its own (Quick Fish's 15 May at 10:00, a network
// day) keeps its time, and the sun rises as on that day whatever date the
// lake was entered on: the sunrise of the entry's random date lit 10:00 as
// noon on one start and a fifth darker on the next.
TEST_F(LakeTest, AClockSetToADayOfItsOwnHasThatDaysSunrise) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    WorldClock& clock = gLake->weather.clock;
    clock.SetDate(15, 5, 2001, 0);
    InitLakeClock(false);
    const ClockTriple mayRise = gLake->sunrise, maySet = gLake->sunset;
    for (const i32 entered : {12, 6, 3}) {
        SCOPED_TRACE(entered);
        clock.SetDate(21, entered, 2001, 0);
        InitLakeClock(false);
        clock.SetDate(15, 5, 0, 0);
        clock.SetTime(10, 0, 0, 0);
        InitLakeClock(true);
        EXPECT_EQ(gLake->sunrise.hour, mayRise.hour);
        EXPECT_EQ(gLake->sunrise.minute, mayRise.minute);
        EXPECT_EQ(gLake->sunset, maySet);
        EXPECT_EQ(clock.hour, 10) << "the clock keeps its time";
        EXPECT_EQ(clock.minute, 0);
    }
}

TEST_F(LakeTest, ConditionsStepRelightsOldBlocksAndEveryBlockForANewSkyOrDay) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    u16 map[4] = {};
    std::vector<BlockLightRecord>& records = gLake->terrain->BlockRecords();
    records.clear();
    records.push_back({1, 2, nullptr, map, map, map, 1000});     // old
    records.push_back({3, 4, nullptr, map, map, map, 199000});   // recent
    records.push_back({5, 6, nullptr, nullptr, nullptr, nullptr, 0});  // no height data
    FrameTime = 200000;
    SetLakeLightSide(true);
    gLog.clear();
    RelightLakeBlocks(90000);
    EXPECT_EQ(gLog, (std::vector<std::string>{"relight 1,2"}));
    EXPECT_EQ(records[0].preparedAt, 200000u);
    EXPECT_EQ(records[1].preparedAt, 199000u);
    EXPECT_TRUE(gLake->lightSide) << "the light side is restored";

    // The time step runs it every 90 s of lake time for the blocks that
    // aged; a sky set at once, or the clock set to a day of its caller's
    // (Quick Fish's, a network day's), lights every block anew, also one
    // lit a moment before.
    records[0].preparedAt = 0;
    FrameDelta = 0.0f;
    gLake->weather.changeFlags = 0;
    gLog.clear();
    UpdateLakeTime();
    EXPECT_TRUE(gLog.empty());
    const std::vector<std::string> both = {"relight 1,2", "relight 3,4"};
    gLake->weather.changeFlags |= Weather::kTypeSetAtOnce;
    UpdateLakeTime();
    EXPECT_EQ(gLog, both) << "a sky set at once";
    EXPECT_GE(gLake->nextConditionsTime, 90.0f);
    gLake->weather.changeFlags = 0;
    gLog.clear();
    UpdateLakeTime();
    EXPECT_TRUE(gLog.empty());
    gLake->weather.clock.SetDate(15, 5, 0, 0);
    gLake->weather.clock.SetTime(10, 0, 0, 0);
    InitLakeClock(true);
    EXPECT_TRUE(gLog.empty()) << "the blocks are lit at the next step, once the day is set";
    UpdateLakeTime();
    EXPECT_EQ(gLog, both) << "a day of its own";
    gLog.clear();
    UpdateLakeTime();
    EXPECT_TRUE(gLog.empty()) << "once";
    records.clear();
}

TEST_F(LakeTest, NewSeasonReloadsEveryBlocksSceneryAndNamesItsTrees) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    std::vector<BlockLightRecord>& records = gLake->terrain->BlockRecords();
    records.clear();
    records.push_back({0, 1, nullptr, nullptr, nullptr, nullptr, 0});
    records.push_back({2, 3, nullptr, nullptr, nullptr, nullptr, 0});
    parts.logCells = true;
    gLog.clear();
    SetSeasonVolumes(2);  // no "Fall.vol" in the sample: skipped
    const std::vector<std::string> order = {"unload 0,1", "unload 2,3", "free pools", "load 0,1", "load 2,3", "pools"};
    EXPECT_EQ(gLog, order);
    records.clear();

    // A season set on the weather moves the clock into one of its months
    // (only with walls, whose trees follow the season).
    for (bool walls : {false, true}) {
        SCOPED_TRACE(walls);
        parts.walls = walls;
        gLake->weather.clock.SetDate(15, 7, 2001, 0);
        gLake->season = gLake->weather.season = 1;
        gLake->weather.changeFlags = 0;
        gLake->weather.SetSeason(2);
        gLog.clear();
        FrameDelta = 0.0f;
        UpdateLakeTime();
        if (!walls) {
            EXPECT_EQ(gLake->weather.clock.month, 7);
            EXPECT_TRUE(gLog.empty());
            continue;
        }
        EXPECT_GE(gLake->weather.clock.month, 10);
        EXPECT_EQ(gLake->season, 2);
        ASSERT_FALSE(gLog.empty());
        EXPECT_EQ(gLog.back(), "trees FTree");
    }
    const char* trees[4] = {"STree", "STree", "FTree", "WTree"};
    for (i32 season = 0; season < 4; ++season) {
        gLake->season = season;
        EXPECT_STREQ(SeasonTreeName(), trees[season]);
    }
}

class LakeStateTest : public LakeTest {
protected:
    // A part as the writer lays it out, with any name.
    static std::vector<u8> Part(u32 version, const std::string& name, f32 level) {
        std::vector<u8> out;
        auto put = [&out](const void* p, size_t n) {
            const u8* b = static_cast<const u8*>(p);
            out.insert(out.end(), b, b + n);
        };
        put(&version, 4);
        put(name.c_str(), name.size() + 1);
        put(&level, 4);
        for (u32 v = 1; v <= 16; ++v) put(&v, 4);
        return out;
    }
};

TEST_F(LakeStateTest, RoundTripKeepsTheStoredValues) {
    ASSERT_TRUE(EnterLake("Sample", true, false, parts));
    gLake->waterLevel = 27.25f;
    gLake->fishingStart = {6, 30, 1, 2};
    gLake->sunset = {19, 45, 3, 4};
    gLake->fishingEnd = {14, 30, 5, 6};
    gLake->sunrise = {5, 50, 7, 8};
    u8 buffer[256] = {};
    MemRWStream out(sizeof buffer, buffer);
    ASSERT_TRUE(WriteLakeState(&out));
    EXPECT_EQ(out.GetPosition(), 4u + 7u + 4u + 64u);
    FreeCurrentLake();
    gLog.clear();

    MemRWStream in(sizeof buffer, buffer);
    LakeStateFields fields;
    ASSERT_EQ(ReadLakeState(&in, &fields), 0);
    EXPECT_EQ(gLake, nullptr) << "reading the part enters no lake";
    EXPECT_STREQ(fields.name, "Sample");
    ApplyLakeState(fields);
    EXPECT_EQ(gLake, nullptr);
    ASSERT_TRUE(EnterLake(fields.name, true, true, parts));
    ApplyLakeState(fields);
    EXPECT_EQ(gLake->name, "Sample");
    EXPECT_EQ(gLake->waterLevel, 27.25f);
    EXPECT_EQ(gLake->fishingStart, (ClockTriple{6, 30, 1, 2}));
    EXPECT_EQ(gLake->sunset, (ClockTriple{19, 45, 3, 4}));
    EXPECT_EQ(gLake->fishingEnd, (ClockTriple{14, 30, 5, 6}));
    EXPECT_EQ(gLake->sunrise, (ClockTriple{5, 50, 7, 8}));
    EXPECT_FALSE(WriteLakeState(nullptr));
}

TEST_F(LakeStateTest, ALevelThatIsNoNumberLeavesTheLakesOwn) {
    for (f32 stored : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                       -std::numeric_limits<f32>::infinity()}) {
        SCOPED_TRACE(stored);
        std::vector<u8> bytes = Part(1, "Sample", stored);
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        LakeStateFields fields;
        ASSERT_EQ(ReadLakeState(&in, &fields), 0);
        ASSERT_TRUE(EnterLake(fields.name, true, false, parts));
        ApplyLakeState(fields);
        EXPECT_TRUE(std::isfinite(gLake->waterLevel));
        EXPECT_EQ(gLake->fishingStart, (ClockTriple{1, 2, 3, 4})) << "the rest of the part still applies";
        FreeCurrentLake();
    }
}

TEST_F(LakeStateTest, NameIsBoundedAndTheFieldsStayAligned) {
    struct Case {
        std::string name;
        bool read;
        const char* kept;
    };
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const Case cases[] = {{"Sample", true, "Sample"},
                          {thirty.substr(0, 25), true, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
                          {thirty, true, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
                          {std::string(255, 'n'), true, "nnnnnnnnnnnnnnnnnnnnnnnnn"},
                          {std::string(256, 'n'), false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        std::vector<u8> bytes = Part(1, c.name, 31.5f);
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        LakeStateFields f;
        ASSERT_EQ(ReadLakeStateFields(&in, &f), c.read);
        if (!c.read) continue;
        EXPECT_STREQ(f.name, c.kept);
        EXPECT_EQ(f.waterLevel, 31.5f);
        EXPECT_EQ(f.fishingStart, (ClockTriple{1, 2, 3, 4}));
        EXPECT_EQ(f.sunrise, (ClockTriple{13, 14, 15, 16}));
    }
}

TEST_F(LakeStateTest, RefusedParts) {
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        i32 result;
        const char* missing;  // the name reported missing
    };
    std::vector<u8> shortPart = Part(1, "Sample", 1.0f);
    shortPart.resize(shortPart.size() - 1);
    const Case cases[] = {{"version 2", Part(2, "Sample", 1.0f), 1, "unset"},
                          {"cut short", shortPart, 1, "unset"},
                          {"no such lake", Part(1, "Nowhere", 1.0f), 2, "Nowhere"},
                          {"a path", Part(1, "../game/Sample", 1.0f), 2, "../game/Sample"},
                          {"empty name", Part(1, "", 1.0f), 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bytes = c.bytes;
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        LakeStateFields fields;
        std::string missing = "unset";
        EXPECT_EQ(ReadLakeState(&in, &fields, &missing), c.result);
        EXPECT_EQ(missing, c.missing);
        EXPECT_EQ(gLake, nullptr);
    }
    LakeStateFields fields;
    EXPECT_EQ(ReadLakeState(nullptr, &fields), 1);
}

}  // namespace
