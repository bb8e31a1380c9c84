// The fishing loop: the order the fishing objects are made and destroyed in,
// the end-of-day test and the V key.
#include "fishing/fishingloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "fishing/caster.h"
#include "platform/win/user_layer.h"
#include "quiet_media.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "support/shell_media.h"
#include "support/sound_recorder.h"
#include "world/lake.h"
#include "world/lake_frame.h"
#include "world/object.h"
#include "world/sceneframe.h"

namespace fishing {
namespace {

struct LoopWorld {
    std::vector<std::string> log;
    bool casterExists = false, poleExists = false, markerExists = false, lureExists = false;
    bool lakeLoadedAtBoat = false;  // the lake had its terrain when the boat was made
    f32 boatLevel = -1;
};
LoopWorld gW;

void Log(const std::string& s) { gW.log.push_back(s); }

class LoggedMedia : public QuietMedia {
public:
    void LoadLakeSounds(bool load) const override { Log(load ? "load lake sounds" : "unload lake sounds"); }
};
const LoggedMedia kLoggedMedia;

// Fishing objects and media that only log what the loop asks of them.
class LoggedObjects : public FishingObjects {
public:
    LoggedObjects() : FishingObjects(kLoggedMedia) {}
    void CreateBoat() const override {
        gW.lakeLoadedAtBoat = world::gLake != nullptr && world::gLake->terrain != nullptr;
        Log("boat");
    }
    void PlaceBoat(f32 z) const override {
        gW.boatLevel = z;
        Log("place boat");
    }
    void ApplyLakePalette() const override { Log("palette"); }
    bool CasterExists() const override { return gW.casterExists; }
    void CreateCaster(i32 g, i32 v) const override { Log("caster " + std::to_string(g) + " " + std::to_string(v)); }
    bool PoleExists() const override { return gW.poleExists; }
    void CreatePole() const override { Log("rod"); }
    bool MarkerExists() const override { return gW.markerExists; }
    void CreateMarker() const override { Log("marker"); }
    bool LureExists() const override { return gW.lureExists; }
    void ReloadLureSettings() const override { Log("lure settings"); }
    void CreateFishManager() const override { Log("fish manager"); }
    void CreateFishingLine() const override { Log("line"); }
    void CreateSky() const override { Log("sky"); }
    void CreateWater() const override { Log("water"); }
    void RefreshCasterAndCamera() const override { Log("refresh"); }
    void ResetLureToRodTip() const override { Log("lure to rod tip"); }
    void DestroyCaster(bool motion) const override { Log(motion ? "-caster and motion" : "-caster"); }
    void UnlinkFishManager() const override { Log("unlink fish manager"); }
    void DestroyFishManager() const override { Log("-fish manager"); }
    void DestroyPole() const override { Log("-rod"); }
    void DestroyMarker() const override { Log("-marker"); }
    void DestroyFishingLine() const override { Log("-line"); }
    bool EnterLake(const char* name) const override {
        Log(std::string("enter ") + name);
        return true;
    }
};
const LoggedObjects kLogged;

class FishingLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        gW = LoopWorld{};
        sound_.emplace();
        sound_->onStop = [](i32 id) { Log("stop " + std::to_string(id)); };
        RunFreshTestMediaLoop();
        gFishingLoopHooks = FishingLoopHooks{};
        gFishingLoopHooks.OpenSimPanel = [] { Log("panel"); };
        gFishingLoopHooks.CloseFishingScreens = [](i32 mode) {
            Log("close screens " + std::to_string(mode) + (CurrentLoop == &gFishingLoop ? " over the water" : ""));
        };
        gAppScreenHooks = AppScreenHooks{};
        gAppScreenHooks.SelectLure = [](u32 command) { Log("lure " + std::to_string(command)); };
        gAppCareerHooks = AppCareerHooks{};
        gAppCareerHooks.SetCurrentScreen = [](i32 code) { Log("screen " + std::to_string(code)); };
        gAppFishingHooks = AppFishingHooks{};
        ViewKeyDown = false;
        ReopenDepthSounder = false;
        SkipNextPresent = false;
        SetViewAngle(0.0f);
        gInput.modifiers = 0;
    }
    void TearDown() override {
        world::gLake = nullptr;
        SkipNextPresent = false;
        CurrentLoop = &gMainProgramLoop;
        sound_.reset();
        gFishingLoopHooks = FishingLoopHooks{};
        gAppScreenHooks = AppScreenHooks{};
        gAppCareerHooks = AppCareerHooks{};
        gAppFishingHooks = AppFishingHooks{};
        win::layer::InjectKey('V', false);
        SetViewAngle(0.0f);
        gInput.modifiers = 0;
    }
    // A lake named "Sample" with its clock at the time, ending fishing at 17:00:00.
    void MakeLake(i32 hour, i32 minute, i32 second) {
        lake_ = std::make_unique<world::Lake>();
        lake_->name = "Sample";
        lake_->fishingEnd = world::ClockTriple{17, 0, 0, 0};
        lake_->weather.clock.hour = hour;
        lake_->weather.clock.minute = minute;
        lake_->weather.clock.second = second;
        world::gLake = lake_.get();
    }
    std::unique_ptr<world::Lake> lake_;
    std::optional<SoundRecorder> sound_;
    FreshState<SessionFacts> freshSession_{gSession};
};

TEST_F(FishingLoopTest, StopFishingDestroysInOrderPerMode) {
    struct Case {
        i32 mode;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {StopMode::kMenus,
         {"stop 1100", "unload lake sounds", "close screens 0 over the water", "lure to rod tip",
          "-caster and motion", "stop 3000", "-fish manager", "-rod", "-marker", "-line"}},
        {StopMode::kNavigationMap,
         {"close screens 1 over the water", "lure to rod tip", "-caster", "unlink fish manager", "-rod", "-marker",
          "-line"}},
        {StopMode::kFullScreenView,
         {"close screens 2 over the water", "lure to rod tip", "-caster", "unlink fish manager", "-rod", "-marker",
          "-line"}},
        {StopMode::kStandings,
         {"stop 1100", "close screens 4 over the water", "lure to rod tip", "-caster", "stop 3000", "-fish manager",
          "-rod", "-marker", "-line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gW.log.clear();
        CurrentLoop = &gFishingLoop;
        StopFishing(c.mode, kLogged);
        EXPECT_EQ(gW.log, c.log);
        EXPECT_EQ(CurrentLoop, &gMainProgramLoop);
    }
}

TEST_F(FishingLoopTest, StopFishingKeepsTheDepthSounderToReopenOnlyForViews) {
    // The depth sounder's control is up.
    GSHotspot sounder;
    sounder.id = static_cast<u32>(kDepthSounderInterface);
    sounder.width = sounder.height = 10;
    ASSERT_EQ(AddHotspot(&sounder), 1);
    StopFishing(StopMode::kNavigationMap, kLogged);
    EXPECT_TRUE(ReopenDepthSounder);
    StopFishing(StopMode::kMenus, kLogged);
    EXPECT_FALSE(ReopenDepthSounder);
    RemoveHotspots(sounder.id, 0);
}

TEST_F(FishingLoopTest, StartFishingOnTheCurrentLakeMakesTheMissingObjectsInOrder) {
    MakeLake(10, 0, 0);
    StartFishing("SAMPLE", false, kLogged);
    // The fishing view records itself as the screen open (a saved game
    // resumes there, the standings return there).
    const std::vector<std::string> all = {"boat",         "place boat", "palette", "caster 2 3", "rod",
                                          "marker",       "lure 63203", "panel",   "fish manager", "line",
                                          "sky",          "water",      "refresh", "load lake sounds", "screen 4"};
    EXPECT_EQ(gW.log, all);
    EXPECT_EQ(CurrentLoop, &gFishingLoop);

    gW.log.clear();
    gW.casterExists = gW.poleExists = gW.markerExists = gW.lureExists = true;
    StartFishing(nullptr, false, kLogged);
    const std::vector<std::string> kept = {"boat",  "place boat", "palette", "panel",   "fish manager",
                                           "line",  "sky",        "water",   "refresh", "load lake sounds",
                                           "screen 4"};
    EXPECT_EQ(gW.log, kept);

    // A saved game read into the lake made and filled every object as it
    // entered the lake: fishing there makes none again, only the control
    // panel (closed as the game resumed) opens.
    gW.log.clear();
    ResumeLoadedFishing(kLogged);
    const std::vector<std::string> resumed = {"panel", "refresh", "load lake sounds", "screen 4"};
    EXPECT_EQ(gW.log, resumed);
    EXPECT_EQ(CurrentLoop, &gFishingLoop);
}

// One list makes the objects on entering a lake and on starting to fish on
// it: entering takes a missing lure from the settings and leaves the water
// to the lake; starting selects the default lure and makes the water again.
TEST_F(FishingLoopTest, TheLakeObjectsOnEntryAndOnStart) {
    MakeLake(10, 0, 0);
    lake_->waterLevel = 3.5f;
    struct Case {
        LakeObjectsWhen when;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {LakeObjectsWhen::kEntering,
         {"boat", "place boat", "palette", "caster 2 3", "rod", "marker", "lure settings", "panel", "fish manager",
          "line", "sky"}},
        {LakeObjectsWhen::kStarting,
         {"boat", "place boat", "palette", "caster 2 3", "rod", "marker", "lure 63203", "panel", "fish manager",
          "line", "sky", "water"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.when));
        gW.log.clear();
        MakeLakeObjects(c.when, kLogged);
        EXPECT_EQ(gW.log, c.log);
        EXPECT_EQ(gW.boatLevel, 3.5f) << "the boat sits at the lake's water level";
    }
}

// The objects are made once the lake's files are in, and the frame after
// the entry is hidden; a lake whose files fail gets no object.
TEST_F(FishingLoopTest, EnteringALakeMakesItsObjectsOnTheLoadedLake) {
    lakeframe::SampleGame game;
    std::string error;
    ASSERT_TRUE(game.Build(&error)) << error;
    EXPECT_FALSE(EnterLake("Nowhere", true, false, kLogged));
    EXPECT_EQ(gW.log, std::vector<std::string>{});
    EXPECT_FALSE(SkipNextPresent);

    EXPECT_TRUE(EnterLake(mkdata::kSampleLakeName, true, false, kLogged));
    const std::vector<std::string> entry = {"boat", "place boat", "palette", "caster 2 3", "rod", "marker",
                                            "lure settings", "panel", "fish manager", "line", "sky"};
    EXPECT_EQ(gW.log, entry);
    EXPECT_TRUE(gW.lakeLoadedAtBoat);
    ASSERT_NE(world::gLake, nullptr);
    EXPECT_EQ(gW.boatLevel, world::gLake->waterLevel);
    EXPECT_TRUE(SkipNextPresent);
    world::FreeCurrentLake();
    world::DestroyWater();
}

TEST_F(FishingLoopTest, StartFishingEntersTheLakeWhenNewOrRebuilt) {
    struct Case {
        bool lake;
        const char* name;
        bool rebuild;
        const char* entered;
    };
    const Case cases[] = {{false, nullptr, false, "enter Champlain"},
                          {false, "Other", false, "enter Other"},
                          {true, "Other", false, "enter Other"},
                          {true, "sample", true, "enter sample"},
                          {true, nullptr, true, "enter Sample"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        world::gLake = nullptr;
        if (c.lake) MakeLake(10, 0, 0);
        gW.log.clear();
        StartFishing(c.name, c.rebuild, kLogged);
        ASSERT_GE(gW.log.size(), 2u);
        EXPECT_EQ(gW.log[0], c.entered);
        EXPECT_EQ(gW.log[1], "refresh");
    }
}

TEST_F(FishingLoopTest, FishingDayOverTable) {
    struct Case {
        bool network;
        i32 mode, format, day, days, divisor, hole;
        bool host;
        i32 hour, minute, second;
        bool over;
    };
    const Case cases[] = {
        // Single player: free fishing never ends; other modes end past 17:00:00.
        {false, 0, 0, 1, 1, 32, 0, true, 23, 0, 0, false},
        {false, 1, 0, 1, 1, 32, 0, true, 17, 0, 1, true},
        {false, 2, 0, 1, 1, 32, 0, true, 17, 0, 0, false},
        {false, 1, 0, 1, 1, 32, 0, true, 16, 59, 59, false},
        // Network Holes game on its last day: (480 / 32) / 5 = 3 holes, on the host.
        {true, 0, 1, 2, 2, 32, 3, true, 18, 0, 0, true},
        {true, 0, 1, 2, 2, 32, 2, true, 18, 0, 0, false},
        {true, 0, 1, 2, 2, 32, 3, false, 18, 0, 0, false},
        {true, 0, 1, 2, 2, 32, 3, true, 12, 0, 0, false},
        {true, 0, 1, 2, 2, 96, 1, true, 18, 0, 0, true},
        // A divisor at or below 0 is refused: no day ends by holes.
        {true, 0, 1, 2, 2, 0, 0, true, 18, 0, 0, false},
        {true, 0, 1, 2, 2, -4, 0, true, 18, 0, 0, false},
        {true, 1, 1, 2, 2, 0, 0, true, 18, 0, 0, false},
        // Not the last day: the plain rule.
        {true, 1, 1, 1, 2, 32, 0, true, 18, 0, 0, true},
        {true, 0, 1, 1, 2, 32, 3, true, 18, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "net " << c.network << " mode " << c.mode << " divisor " << c.divisor
                                        << " hole " << c.hole << " " << c.hour << ":" << c.minute);
        gSession.network.inProgress = c.network;
        gSession.network.tournament = c.network && c.mode == 1 ? 1 : 0;
        gSession.chosenMode = c.mode;
        gSession.tournamentSettings.format = c.format;
        gSession.tournament.day = static_cast<u32>(c.day);
        gSession.tournamentSettings.days = c.days;
        gSession.tournamentSettings.dayLength = c.divisor;
        gSession.tournament.holeMoves = static_cast<u32>(c.hole);
        gSession.network.host = c.host;
        MakeLake(c.hour, c.minute, c.second);
        EXPECT_EQ(IsFishingDayOver(), c.over);
    }
    world::gLake = nullptr;
    gSession.chosenMode = 1;
    gSession.network.inProgress = false;
    EXPECT_FALSE(IsFishingDayOver());  // no lake, no clock
}

// One frame of the fishing loop steps the scene (the frame clock first, the
// scenery manager, the objects, their count) and then moves the camera.
TEST_F(FishingLoopTest, AFrameStepsTheSceneBeforeTheCamera) {
    struct Logged : world::Object {
        Logged() : Object(nullptr) { InsertInList(&world::GameObjectList); }
        void Update() override { Log("object"); }
    };
    struct LoggedScenery : world::ScenePasses {
        i32 UpdateScenery(GS3DBuffer*) const override {
            Log("scenery at " + std::to_string(world::FrameTime));
            return 4;
        }
    } scenery;
    struct LoggedCamera : world::LakeParts {
        void UpdateCamera() const override { Log("camera"); }
    } camera;
    Logged object;
    world::gFishingTimer.accumulated = 2500;
    FishingLoop loop(scenery, camera, kLoggedMedia, gTestMedia);  // the music and joystick stay out of the log
    CurrentLoop = &loop;
    loop.Update();
    EXPECT_EQ(gW.log, (std::vector<std::string>{"scenery at 2500", "object", "camera"}));
    EXPECT_EQ(world::UpdatedObjectCount, 5);
    world::UpdatedObjectCount = 0;
    world::gFishingTimer.accumulated = 0;
}

TEST_F(FishingLoopTest, VKeyTogglesOncePerPress) {
    auto press = [](bool down) {
        win::layer::InjectKey('V', down);
        ReadViewKey(kLogged);
    };
    const i32 view = gCasterPrefs.view;
    gCasterPrefs.view = 0;
    press(true);
    press(true);  // held: no second toggle
    EXPECT_EQ(gW.log, std::vector<std::string>{"caster 2 1"});
    press(false);
    gCasterPrefs.view = 1;
    press(true);
    EXPECT_EQ(gW.log.back(), "caster 2 0");
    press(false);
    Caster holding;  // holding the fish goes to first person too
    holding.view = 1;
    holding.action = CasterAction::kHoldFish;
    gCaster = &holding;
    press(true);
    EXPECT_EQ(gW.log.back(), "caster 2 1");
    press(false);
    gCaster = nullptr;
    gCasterPrefs.view = view;

    // A view turned away is first turned back; the view stays.
    gW.log.clear();
    SetViewAngle(-0.1f);
    press(true);
    EXPECT_TRUE(gW.log.empty());
    EXPECT_FLOAT_EQ(GetViewAngle(), 0.0f);
    press(false);

    // A network game reads V only with bit 0 of the modifiers (Ctrl).
    gW.log.clear();
    gSession.network.inProgress = true;
    gInput.modifiers = GSMOD_SHIFT;
    press(true);
    EXPECT_TRUE(gW.log.empty());
    press(false);
    gInput.modifiers = GSMOD_CONTROL | GSMOD_SHIFT;
    press(true);
    EXPECT_EQ(gW.log, std::vector<std::string>{"caster 2 1"});
}

}  // namespace
}  // namespace fishing
