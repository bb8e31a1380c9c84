// The sample lake fished headless: the sample game directory, the lake
// entered on a 640 x 480 software buffer, the hooks the game installs at
// start-up, the fishing objects made as the fishing loop makes them, and
// frames stepped on the virtual clock through the loop's object passes.
// Header only, shared by the trip test and the fishing-frame benchmark (no
// test framework here).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "applib/input.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "core/resmanager.h"
#include "engine3d/software_only.h"
#include "fishing/boat.h"
#include "fishing/castanim.h"
#include "fishing/caster.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "gfx/gfxpalette.h"
#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "support/fnv.h"
#include "support/headless.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake_frame.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "world/walls.h"
#include "world/shell_answers.h"
#include "wiring/answers.h"

namespace sampletrip {

inline constexpr i32 kWidth = 640;
inline constexpr i32 kHeight = 480;
inline constexpr u32 kFrameMs = 50;  // 20 frames a second

// The hook tables the start-up fills, kept as they were and put back.
struct SavedHooks {
    world::LakeHooks lake = world::gLakeHooks;
    world::SceneFrameHooks sceneFrame = world::gSceneFrameHooks;
    world::SceneryHooks scenery = world::gSceneryHooks;
    world::ViewHostHooks viewHost = world::gViewHostHooks;
    world::CameraHooks camera = world::gCameraHooks;
    world::CollisionHooks collision = world::gCollisionHooks;
    AppWorldHooks appWorld = gAppWorldHooks;
    AppFishingHooks appFishing = gAppFishingHooks;
    AppScreenHooks appScreens = gAppScreenHooks;
    fishing::FishHooks fish = fishing::gFishHooks;
    fishing::FishingLoopHooks loop = fishing::gFishingLoopHooks;
    fishing::RodHooks rod = fishing::gRodHooks;
    fishing::PoleHooks pole = fishing::gPoleHooks;
    fishing::PoleSettings poleSettings = fishing::gPoleSettings;
    fishing::FightHooks fight = fishing::gFightHooks;
    fishing::LureHooks lure = fishing::gLureHooks;
    fishing::CasterHooks caster = fishing::gCasterHooks;
    fishing::BoatHooks boat = fishing::gBoatHooks;

    void Restore() const {
        world::gLakeHooks = lake;
        world::gSceneFrameHooks = sceneFrame;
        world::gSceneryHooks = scenery;
        world::gViewHostHooks = viewHost;
        world::gCameraHooks = camera;
        world::gCollisionHooks = collision;
        gAppWorldHooks = appWorld;
        gAppFishingHooks = appFishing;
        gAppScreenHooks = appScreens;
        fishing::gFishHooks = fish;
        fishing::gFishingLoopHooks = loop;
        fishing::gRodHooks = rod;
        fishing::gPoleHooks = pole;
        fishing::gPoleSettings = poleSettings;
        fishing::gFightHooks = fight;
        fishing::gLureHooks = lure;
        fishing::gCasterHooks = caster;
        fishing::gBoatHooks = boat;
    }
};

// The installers the game's start-up runs for the lake and the fishing.
inline void InstallGameHooks() {
    wiring::WireAppFromWorld();
    wiring::WireEngine3dFromWorld();
    wiring::WireAppFromFishing();
    wiring::WireWorldFromFishing();
}

// What the trip's entry makes of the fishing objects: the boat on the water,
// the lake palette, the panel (when its hook is installed), the fish manager
// and the sky, the next frame hidden. The angler, rod, marker, lure and line
// come when fishing starts.
class EntryObjects : public fishing::FishingObjects {
public:
    bool CasterExists() const override { return true; }
    bool PoleExists() const override { return true; }
    bool MarkerExists() const override { return true; }
    bool LureExists() const override { return true; }
    void CreateFishingLine() const override {}
};
inline void MakeEntryObjects() {
    static const EntryObjects objects;
    fishing::MakeLakeObjects(fishing::LakeObjectsWhen::kEntering, objects);
    fishing::SkipNextPresent = true;
}

// Moves the virtual clock on.
inline void AdvanceClock(u32 ms) { win::host::Headless().SetTime(win::timeGetTime() + ms); }

// The fish in the fish list, in list order.
inline std::vector<fishing::Fish*> FishInList() {
    std::vector<fishing::Fish*> out;
    for (world::Object* o = world::FishList.next; o != nullptr; o = o->next)
        if (auto* fish = dynamic_cast<fishing::Fish*>(o)) out.push_back(fish);
    return out;
}

inline i32 CountList(const world::Object& head) {
    i32 n = 0;
    for (const world::Object* o = head.next; o != nullptr; o = o->next) ++n;
    return n;
}

// A day of free fishing on the sample lake: the boat at the lake's first
// start point, noon in June, clear and still, every generator seeded.
class Trip {
public:
    // False with a message when any step fails. The trip draws into a 640 x
    // 480 software buffer of its own, or into the caller's 3D buffer (a
    // device's, set up and kept by the caller) when one is given.
    bool Start(std::string* error, GS3DBuffer* buffer = nullptr) {
        if (buffer == nullptr) {
            ResetHeadlessHost(100000);
        } else {
            // The caller's host and windows stay; its clock goes virtual.
            win::host::Headless().SetVirtual(true);
            win::host::Headless().SetTime(100000);
        }
        ResetGameTime();
        world::ResetSceneObjectsForTesting();
        // Nothing an earlier test left in the fishing's process-wide state,
        // nor the scenery's culling, which adapts to the frame rate over
        // the whole process (a long trip before this one culls more).
        fishing::ResetFishingStateForTesting();
        world::gSceneryState.Reset();
        gInput = InputState{};
        // A new player's rod and line: the line test, drag and reel speed
        // decide whether the fish is landed and how far the rod bends.
        fishing::gPoleSettings = fishing::PoleSettings{};
        if (!game_.Build(error)) return false;
        if (buffer != nullptr) {
            buffer_ = buffer;
        } else {
            softwareonly::StartDevices();
            started_ = true;
            buffer_ = new GS3DBuffer(kWidth, kHeight, 8, false);
            if (!buffer_->SelectDevice(false, 0, 0, kWidth, kHeight, true) || buffer_->Surface() == nullptr)
                return Fail(error, "no software device");
        }
        InstallGameHooks();
        if (!MountVolume("Shapes.vol")) return Fail(error, "Shapes.vol does not mount");
        if (!lakeframe::EnterSampleLake(buffer_, {}, MakeEntryObjects, world::GameCameraMaker()))
            return Fail(error, "the sample lake cannot be entered");
        entered_ = true;
        if (!StartAtLakeStart(error)) return false;
        // The first fishing frame builds the population, as in the game; the
        // trips pinned by their pictures start from one frame later.
        fishing::gFishPopulation.firstUpdateSkip = true;
        Seed(1);
        return true;
    }

    // Back to the menus and out on the water again, as the main menu and the
    // lake selection take a player there: fishing stops, the lake is freed,
    // entered afresh, and fishing starts from its first start point. Nothing
    // of the process-wide state is put back in between.
    bool FishAgain(std::string* error) {
        fishing::StopFishing(fishing::StopMode::kMenus);
        world::FreeCurrentLake();
        if (!lakeframe::EnterSampleLake(buffer_, {}, MakeEntryObjects, world::GameCameraMaker()))
            return Fail(error, "the sample lake cannot be entered again");
        return StartAtLakeStart(error);
    }

    // Every generator the frame draws from, from the seed.
    void Seed(i32 seed) {
        InitRandom();
        RuntimeSrand(static_cast<u32>(seed));
        fishing::gFishRandom.state = 12345 + seed;
        if (fishing::gFishManager != nullptr) fishing::gFishManager->random.state = 54321 + seed;
        fishing::gCasterPrefs.random.state = 777 + seed;
        fishing::gDuckRandom.state = 999 + seed;
    }

    // One frame of the fishing loop's update after kFrameMs of game time.
    void Frame() {
        AdvanceClock(kFrameMs);
        world::UpdateScene(buffer_, world::GameScenePasses());
        if (world::gWater != nullptr) world::gWater->Update();
    }

    // Draws the scene from the view into the buffer.
    void Draw(const lakeframe::View& view) { lakeframe::DrawFrame(buffer_, view, 0); }
    // Two frames from the game camera where its update left it, each begun
    // and ended by the view host as the fishing loop's present does: the
    // first frame's end leaves the device as every later frame finds it.
    void DrawInPlay() {
        for (i32 frame = 0; frame < 2; ++frame) {
            world::UpdateLakeEnvironment();
            world::Begin3DFrame(true);
            buffer_->Surface()->rasterTable->Clear(buffer_->Surface(), 0);
            world::DrawScene(buffer_, world::GameScenePasses());
            world::End3DFrame();
        }
    }

    // The view from above the boat toward a point, looking down at it.
    lakeframe::View ViewToward(const Point3F& target, f32 height = 3.0f) const {
        const Point3F eye{fishing::gBoat->position.x, fishing::gBoat->position.y,
                          world::gLake->waterLevel + height};
        const f32 dx = target.x - eye.x, dy = target.y - eye.y;
        const f32 level = std::sqrt(dx * dx + dy * dy);
        lakeframe::View view{eye, std::atan2(-dx, dy), -std::atan2(eye.z - target.z, std::max(level, 0.5f))};
        return view;
    }

    // FNV-1a of the last frame's palette indices.
    std::uint64_t Hash() {
        std::vector<u8> pixels = Pixels();
        return Fnv1a(pixels);
    }
    std::vector<u8> Pixels() {
        std::vector<u8> pixels;
        buffer_->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            pixels.insert(pixels.end(), buffer_->pixels + y * buffer_->stride,
                          buffer_->pixels + y * buffer_->stride + kWidth);
        buffer_->Unprepare(0);
        return pixels;
    }
    GFXPaletteEntry Colour(u8 index) const {
        const GFXPalette* palette = buffer_->Surface()->palette;
        return palette != nullptr ? palette->sets[0].colors[index] : GFXPaletteEntry{};
    }

    ~Trip() {
        gInput = InputState{};
        if (entered_) {
            fishing::StopFishing(fishing::StopMode::kMenus);
            delete fishing::gLure;
            fishing::gLure = nullptr;
            fishing::DestroyBoatForTesting();
            lakeframe::LeaveLake();
        }
        while (world::GameObjectList.next != nullptr) delete world::GameObjectList.next;
        if (started_) {
            delete buffer_;
            GS3DBufferManager::CleanupAtExit();
            softwareonly::StopDevices();
        }
        saved_.Restore();
        fishing::ResetFishingStateForTesting();
        world::gSceneryState.Reset();
        world::ResetSceneObjectsForTesting();
        // The angler's pose shapes outlive the angler: they go before the
        // resources they were made from.
        fishing::FreeCasterShapesForTesting();
        ResetResourceManagerForTesting();
    }

    GS3DBuffer* buffer() { return buffer_; }

private:
    // Fishing started on the entered lake with the default lure, the boat at
    // the lake's first start point.
    bool StartAtLakeStart(std::string* error) {
        fishing::StartFishing(nullptr, false);
        if (fishing::gBoat == nullptr || fishing::gPole == nullptr || fishing::gCaster == nullptr ||
            fishing::gMarker == nullptr || fishing::gFishManager == nullptr)
            return Fail(error, "the fishing objects were not all made");
        fishing::Lure::Build(fishing::kDefaultLureCommand);
        if (fishing::gLure == nullptr) return Fail(error, "the default lure was not built");
        const LakeData* record = world::gLake->record;
        if (record == nullptr || record->startCount == 0) return Fail(error, "the sample lake has no start point");
        Point3F at{static_cast<f32>(record->starts[0].x), static_cast<f32>(record->starts[0].y),
                   world::gLake->waterLevel};
        fishing::gBoat->position = at;
        fishing::gBoat->rotation.z = static_cast<f32>(record->starts[0].heading);
        fishing::gBoat->SetPosition(&fishing::gBoat->position);
        return true;
    }
    static bool Fail(std::string* error, const char* what) {
        if (error != nullptr) *error = what;
        return false;
    }
    SavedHooks saved_;
    lakeframe::SampleGame game_;
    GS3DBuffer* buffer_ = nullptr;
    bool started_ = false;
    bool entered_ = false;
};

}  // namespace sampletrip
