// The sample lake drawn headless: the sample game directory built into a
// temporary folder, the lake entered on a given 3D buffer in a fixed state
// (noon in June, clear sky, still water) and frames drawn from a fixed view.
// Header only, shared by the golden pictures and the frame benchmark.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/mainwindow.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "gfx/surface.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "support/sample_game.h"
#include "world/lake.h"
#include "world/laketerrain.h"
#include "world/lakeview.h"
#include "world/sceneframe.h"
#include "world/sky.h"
#include "world/view3d.h"
#include "world/water.h"
#include "world/waveywater.h"

namespace lakeframe {

// Where the camera stands (metres, z up) and where it looks.
struct View {
    Point3F eye;
    f32 heading;  // radians about z; 0 looks along +y
    f32 pitch;    // radians about x; negative looks down
    // The view window: its distance and size (metres); 0 keeps the camera's own.
    f32 nearPlane = 0, viewWidth = 0, viewHeight = 0;
    f32 waterLevel = 0;  // 0 keeps the sample's
};
// Three metres above the water south of the island, looking north over the
// lake toward the far shore and the sky ring.
inline constexpr View kShoreView{{512.0f, 330.0f, 33.0f}, 0.0f, -0.08f};
// The angler's view in play: on the water west of the island, looking
// south-east along the shore and its far end, through the game's narrower
// view window, on a day whose water lies a little low.
inline constexpr View kAnglerView{{434.8f, 242.3f, 32.83f}, -2.2124f, -0.1745f, 0.043456f, 0.036f, 0.027f, 29.722f};

// The sample game directory in a fresh folder, made the current directory.
class SampleGame {
public:
    bool Build(std::string* error) {
        dir = std::filesystem::temp_directory_path() / ("kv_lake_frame_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        if (!testsupport::CopySampleGame(dir.string(), error)) return false;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        return true;
    }
    ~SampleGame() {
        if (dir.empty()) return;
        std::error_code ec;
        if (!previous.empty()) std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir, previous;
};

// Enters the sample lake on the buffer (the main 3D buffer for the view host)
// and fixes what entry draws at random: the date and hour, the weather, the
// water level, still water. False when the lake cannot be entered.
inline bool EnterSampleLake(GS3DBuffer* buffer) {
    gMainWindow.mainBuffer = buffer;
    world::CurrentDetailOptions() = world::DetailOptions{};
    world::CurrentDetailOptions().waterAnim = 0;  // still water: the same picture every frame
    if (!MountVolume("Common.vol")) return false;
    // Entry draws from both generators (the weather roll, the terrain's
    // material spread): start them as a fresh process does, so that every
    // entry in a process makes the same lake.
    InitRandom();
    RuntimeSrand(1);
    // The water's wave phase and picture bookkeeping outlive a lake: another
    // lake entered earlier in this process would move the water's picture.
    world::ResetWaterStateForTesting();
    if (!world::EnterLake(mkdata::kSampleLakeName, true, false) || world::gLake == nullptr) return false;
    world::Lake& lake = *world::gLake;
    if (lake.terrain == nullptr) return false;
    lake.weather.clock.SetDate(15, 6, 1998, 1);
    lake.weather.clock.SetTimeOfDay(12.0f);
    lake.weather.SetType(0, false);
    lake.weather.SetWaterClarity(0);
    lake.weather.SetWindDirection(0.0f, 0.0f);
    lake.season = 1;
    lake.weather.season = 1;
    lake.waterLevel = mkdata::kSampleTerrainWaterLevel;
    world::SetLakeLightSide(false);
    world::SetLakeLightSide(true);
    if (world::gWater != nullptr) world::gWater->LoadTextures();
    if (world::gSky != nullptr) world::gSky->LoadMaterials();
    RuntimeSrand(1);
    return true;
}

inline void LeaveLake() {
    world::FreeCurrentLake();
    world::DestroySky();
    world::DestroyWater();
    // The water's wave phase and picture bookkeeping outlive the water: the
    // next lake entered in this process starts from where this one stopped.
    world::ResetWaterStateForTesting();
    world::ResetView3DForTesting();
    gMainWindow.mainBuffer = nullptr;
}

// Places the view's camera (and the water level it asks for).
inline void PoseCamera(const View& view) {
    if (GS3DCamera* camera = world::ViewCamera(); camera != nullptr && view.nearPlane > 0) {
        camera->nearPlane = view.nearPlane;
        camera->viewWidth = view.viewWidth;
        camera->viewHeight = view.viewHeight;
    }
    if (world::gLake != nullptr && view.waterLevel > 0) world::gLake->waterLevel = view.waterLevel;
    world::SetViewCameraPose(view.eye, view.heading, view.pitch);
}

// One frame from the view: the lake's environment step, then the scene
// (sky, terrain, water and the rest) into the cleared buffer. Like the view
// host's frame begin, it selects the depth-sorted drawing (depth test 1)
// for the frame: the software renderer's frame end goes back to drawing in
// submission order, which would let the water, drawn after the terrain,
// cover it in every frame after the first.
inline void DrawFrame(GS3DBuffer* buffer, const View& view, u8 clear) {
    PoseCamera(view);
    world::UpdateLakeEnvironment();
    if (world::gWater != nullptr) {
        world::gWater->Update();
        world::gWater->UpdateRipples();
    }
    buffer->BeginFrame();
    buffer->Surface()->rasterTable->Clear(buffer->Surface(), clear);
    buffer->Surface()->rasterTable->SetDepthTest(buffer->Surface(), 1);
    world::DrawScene(buffer);
    buffer->EndFrame();
}

}  // namespace lakeframe
