// The sample lake drawn headless: the sample game directory built into a
// temporary folder, the lake entered on a given 3D buffer in a fixed state
// (noon in June, clear sky, still water) and frames drawn from a fixed view.
// Header only, shared by the golden pictures and the frame benchmark.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/mainwindow.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/surface.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "support/sample_game.h"
#include "world/detailoptions.h"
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
// The folder keeps one name for the whole process and stays on disk until
// the process ends, as a player's game folder does: the resource manager
// remembers every folder it was shown and rescans them all whenever a new
// one comes, so a folder removed between two tests would be rescanned empty
// and, made again under the same name, never seen again (its volumes would
// no longer mount). Each Build puts back a fresh copy of the sample game.
class SampleGame {
public:
    bool Build(std::string* error) {
        dir = Folder().path;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (!testsupport::CopySampleGame(dir.string(), error)) return false;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        return true;
    }
    ~SampleGame() {
        std::error_code ec;
        if (!previous.empty()) std::filesystem::current_path(previous, ec);
    }
    std::filesystem::path dir, previous;

private:
    struct ProcessFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("kv_lake_frame_" + std::to_string(::getpid()));
        ~ProcessFolder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static ProcessFolder& Folder() {
        static ProcessFolder folder;
        return folder;
    }
};

// The day the lake is entered on: the hour and the weather type (0 clear).
struct Day {
    f32 hour = 12.0f;
    i32 weather = 0;
};

// What a lake without fishing objects gets on entry from the fishing
// layer's list: the lake palette and the sky.
inline void MakeWorldObjectsOnly() {
    world::ApplyLakePalette();
    world::CreateSky();
}

// Enters the sample lake on the buffer (the main 3D buffer for the view host)
// with the objects makeObjects makes, takes the lake's first step, and fixes
// what entry draws at random: the date and hour, the weather, the water
// level, still water. The view is seen through the camera the maker makes
// (unless the view has one): the plain perspective camera on the buffer's
// size, which PoseCamera places, or the game's. False when the lake cannot
// be entered.
inline bool EnterSampleLake(GS3DBuffer* buffer, Day day = {}, void (*makeObjects)() = MakeWorldObjectsOnly,
                            world::ViewCameraMaker& camera = world::PlainCameraMaker()) {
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
    world::Setup3DView(camera);
    if (!world::EnterLake(mkdata::kSampleLakeName, true, false, world::GameLakeParts()) || world::gLake == nullptr) return false;
    makeObjects();
    world::SettleEnteredLake();
    world::Lake& lake = *world::gLake;
    if (lake.terrain == nullptr) return false;
    lake.weather.clock.SetDate(15, 6, 1998, 1);
    lake.weather.clock.SetTimeOfDay(day.hour);
    lake.weather.SetType(day.weather, false);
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
// host's frame begin, it clears the depth buffer (a device's frames would
// otherwise be tested against the last frame's depths) and selects the
// depth-sorted drawing (depth test 1) for the frame: the software
// renderer's frame end goes back to drawing in submission order, which
// would let the water, drawn after the terrain, cover it in every frame
// after the first. The scene runs the given passes (the game's own unless
// a test hands in others).
inline void DrawFrame(GS3DBuffer* buffer, const View& view, u8 clear,
                      const world::ScenePasses& passes = world::GameScenePasses()) {
    PoseCamera(view);
    world::UpdateLakeEnvironment();
    if (world::gWater != nullptr) {
        world::gWater->Update();
        world::gWater->UpdateRipples();
    }
    buffer->BeginFrame();
    buffer->Surface()->rasterTable->ClearDepth(buffer->Surface());
    buffer->Surface()->rasterTable->Clear(buffer->Surface(), clear);
    buffer->Surface()->rasterTable->SetDepthTest(buffer->Surface(), 1);
    world::DrawScene(buffer, passes);
    buffer->EndFrame();
}

// A frame's colours (red, green, blue), rows top down.
using Colours = std::vector<std::array<int, 3>>;

// The frame a software (memory) buffer holds, through its surface's palette.
inline Colours SoftwareColours(GS3DBuffer* buffer) {
    Colours out;
    const GFXSurface* s = buffer->Surface();
    const GFXPalette* palette = s != nullptr ? s->palette : nullptr;
    buffer->Prepare(0);
    for (i32 y = 0; y < buffer->height; ++y) {
        for (i32 x = 0; x < buffer->width; ++x) {
            const u8 i = buffer->pixels[y * buffer->stride + x];
            const GFXPaletteEntry e = palette != nullptr ? palette->sets[0].colors[i] : GFXPaletteEntry{};
            out.push_back({e.red, e.green, e.blue});
        }
    }
    buffer->Unprepare(0);
    return out;
}

// A device surface's front buffer, as its capture hands it over (a 24-bit
// bitmap whose bytes run blue, green, red).
inline Colours DeviceColours(GFXSurface* surface) {
    Colours out;
    GFXBitmap* bitmap = GFXBitmap::Create(surface->width, surface->height, 24);
    if (bitmap == nullptr) return out;
    surface->CaptureToBitmap(bitmap);
    for (i32 y = 0; y < surface->height; ++y) {
        const u8* row = bitmap->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->stride);
        for (i32 x = 0; x < surface->width; ++x) out.push_back({row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    GFXBitmap::Destroy(bitmap);
    return out;
}

// A rectangle of a frame, [x0, x1) x [y0, y1).
struct Band {
    const char* name;
    i32 x0, y0, x1, y1;
};

// How close a device's frame comes to the software frame of the same moment
// over a band: the mean of the largest channel difference per pixel, and the
// pixels whose largest difference is at most kNear.
struct Agreement {
    double mean = 0;
    i32 close = 0;
    i32 area = 0;
};

// The tolerance the device tests hold a whole frame to: a mean under
// kMeanLimit (of 255) and at least kClosePercent of the pixels within kNear.
// The hardware devices filter their textures or keep them in 16-bit texels
// and draw into a 16-bit frame, where the software device picks the nearest
// texel through the 8-bit palette: single pixels along texture and polygon
// edges may differ a lot, the frame as a whole may not.
inline constexpr double kMeanLimit = 8.0;
inline constexpr int kNear = 40;
inline constexpr i32 kClosePercent = 97;

inline Agreement Compare(const Colours& soft, const Colours& device, i32 width, const Band& band) {
    Agreement a;
    double sum = 0;
    for (i32 y = band.y0; y < band.y1; ++y) {
        for (i32 x = band.x0; x < band.x1; ++x, ++a.area) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            int d = 0;
            for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(soft[at][c] - device[at][c]));
            sum += d;
            a.close += d <= kNear;
        }
    }
    a.mean = a.area > 0 ? sum / a.area : 0.0;
    return a;
}

// Whether the agreement is within the device tests' tolerance for a frame.
inline bool WithinTolerance(const Agreement& a) {
    return a.mean < kMeanLimit && static_cast<i64>(a.close) * 100 >= static_cast<i64>(a.area) * kClosePercent;
}

}  // namespace lakeframe
