// Test helpers of the boats: the sample boat shapes registered in the
// resource manager, a small lake (1000 m square, water level 0, a fake
// bottom under the boat), the boat's hooks and surroundings recording what
// they are asked, and a virtual clock stepped frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "applib/sessionfacts.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/mpboat.h"
#include "mkdata/mkdata.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/scene_fixture.h"

namespace boattest {

inline void RegisterShape(const std::string& name, const std::vector<u8>& bytes) {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name.c_str()) != nullptr) return;
    std::vector<u8> copy = bytes;
    MemRWStream s(static_cast<u32>(copy.size()), copy.data());
    i32 status = -1;
    Persistent::Base* object = Persistent::Base::Load(&s, &status);
    auto* shape = dynamic_cast<VX::Shape*>(object);
    ASSERT_NE(shape, nullptr) << name;
    ASSERT_TRUE(manager->AddObject(name.c_str(), shape, false)) << name;
}

inline void RegisterBoatShapes() {
    for (const mkdata::Item& item : mkdata::SampleBoatItems()) RegisterShape(item.name, item.data);
}

// What the fake hooks saw and answer.
struct Seen {
    std::vector<std::pair<i32, i32>> played;  // id, volume
    std::vector<i32> stopped;
    std::set<i32> playing;
    std::set<u32> controls;
    i32 stops = 0;         // throttle lever resets (one per Boat::Stop)
    i32 panelStops = 0;
    bool boundary = false;
    i32 hole = 0;
    f32 shoalY = 1.0e9f;   // water 0.5 m deep from this y on, else 10 m
};
inline Seen gSeen;

// The fake bottom: gSeen.shoalY says where the shoal begins.
class ShoalWater : public fishing::BoatWater {
public:
    f32 DepthAt(f32, f32 y) const override { return y >= gSeen.shoalY ? 0.5f : 10.0f; }
};
inline const ShoalWater kShoalWater;

// The boat's sounds, controls and settings as gSeen holds them.
class SeenSurroundings : public fishing::BoatSurroundings {
public:
    bool SoundPlaying(i32 id) const override { return gSeen.playing.count(id) != 0; }
    void PlaySound(i32 id, i32, i32 volume) const override {
        gSeen.played.push_back({id, volume});
        gSeen.playing.insert(id);
    }
    void StopSound(i32 id) const override {
        gSeen.stopped.push_back(id);
        gSeen.playing.erase(id);
    }
    bool ControlExists(u32 id) const override { return gSeen.controls.count(id) != 0; }
    bool NavigationMapCurrent() const override { return gNavigationMap; }
    bool BoatDrift() const override { return false; }
    // The lake view shows the navigation map.
    static inline bool gNavigationMap = false;
};
inline const SeenSurroundings kSeenSurroundings;

inline void InstallFakeBoatHooks() {
    using fishing::gBoatHooks;
    gSeen = Seen{};
    SeenSurroundings::gNavigationMap = false;
    gBoatHooks = fishing::BoatHooks{};
    gAppCareerHooks.MarkGameChanged = [] {};
    gBoatHooks.TournamentBoundary = [] { return gSeen.boundary; };
    gBoatHooks.CurrentHole = [] { return gSeen.hole; };
    gBoatHooks.PanelStop = [] { ++gSeen.panelStops; };
    gBoatHooks.ResetThrottleLever = [] { ++gSeen.stops; };
}

// Puts the shell's hooks the fakes used back as they started.
inline void RemoveFakeBoatHooks() {
    fishing::gBoatHooks = fishing::BoatHooks{};
    gAppCareerHooks.MarkGameChanged = AppCareerHooks{}.MarkGameChanged;
}

class BoatTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RegisterBoatShapes();
        ResetHeadlessHost(now);
        ResetGameTime();
        // The camera far off: the water is flat at the level everywhere near the boat.
        scenetest::gLake.camera.position = {-1.0e6f, -1.0e6f, 0};
        InstallFakeBoatHooks();
        lake = new world::Lake();
        lake->bounds[0] = 0, lake->bounds[1] = 0, lake->bounds[2] = 1000, lake->bounds[3] = 1000;
        lake->record = new LakeData();
        lake->record->outboardClockRate = 60.0f;
        lake->record->startCount = 1;
        lake->record->starts[0] = {500, 400, 0};
        lake->record->holeCount = 2;
        lake->record->holes[0] = {200, 300, 0};
        lake->record->holes[1] = {700, 800, 90};
        world::gLake = lake;
        fishing::CreateBoat();
        ASSERT_NE(fishing::gBoat, nullptr);
        boat = fishing::gBoat;
        boat->water = &kShoalWater;
        boat->surroundings = &kSeenSurroundings;
        const Point3F start{500, 500, 0};
        boat->SetPosition(&start);
        boat->UpdateTransform();
        // Read every timer once so that the first frame's step is a real one.
        Tick(0);
    }
    void TearDown() override {
        fishing::DestroyBoatForTesting();
        world::gLake = nullptr;
        delete lake;
        RemoveFakeBoatHooks();
        SceneTest::TearDown();
    }
    // Advances the virtual clock without an update; every timer's next read sees it.
    void Tick(u32 ms) {
        now += ms;
        win::host::Headless().SetTime(now);
        world::FrameTime = now;
    }
    // One frame of the player's boat, ms milliseconds after the last.
    void Frame(u32 ms) {
        Tick(ms);
        boat->Update();
    }

    u32 now = 100000;
    world::Lake* lake = nullptr;
    fishing::Boat* boat = nullptr;
    FreshState<fishing::BoatModuleState> freshBoats{fishing::BoatState()};
    FreshState<SessionFacts> freshSession{gSession};
};

}  // namespace boattest
