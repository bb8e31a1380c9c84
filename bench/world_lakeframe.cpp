// One frame of the sample lake (sky ring, terrain, scenery, walls, water and
// rain) at 640 x 480 from the view over the water, through the software
// device on a memory surface
// and through the OpenGL, Direct3D and Glide devices (llvmpipe where no GPU
// is; the Direct3D and Glide stand-ins as the program finds them), side by
// side. Run with LP_NUM_THREADS=1 and without, and under taskset, to compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine3d/buffer3d.h"
#include "engine3d/software_only.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software_opengl_devices.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/glide/glide_layer.h"
#include "platform/win/user.h"
#include "platform/win/wgl_layer.h"
#include "world/lake_frame.h"
#include "world/scenery.h"
#include "world/walls.h"
#include "world/worldhooks_install.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;

// The sample game directory, built once for the whole run.
lakeframe::SampleGame* Game() {
    static lakeframe::SampleGame* game = [] {
        auto* g = new lakeframe::SampleGame();
        std::string error;
        if (!g->Build(&error)) {
            std::fprintf(stderr, "sample game: %s\n", error.c_str());
            delete g;
            return static_cast<lakeframe::SampleGame*>(nullptr);
        }
        return g;
    }();
    return game;
}

// The lake's own answers to the scene's hooks, as the program's wiring
// installs them: the sky and terrain (the camera's frame, the scenery and the
// walls are the lake's own parts), the precipitation.
void InstallLakeScene() {
    world::InstallLakeAnswers();
    world::InstallWorldShellHooks();
}

// Steady rain for the whole run.
void StartRain() {
    auto& weather = world::gLake->weather;
    weather.precipitation = weather.targetPrecipitation = 0.8f;
    weather.precipitationRate = 0.0f;
    weather.nextPrecipitationChange = 1.0e9f;
}

void TimeFrames(benchmark::State& state, GS3DBuffer* buffer) {
    InstallLakeScene();
    if (!lakeframe::EnterSampleLake(buffer)) {
        state.SkipWithError("the sample lake cannot be entered");
        lakeframe::LeaveLake();
        return;
    }
    StartRain();
    lakeframe::DrawFrame(buffer, lakeframe::kShoreView, 0);  // blocks prepared and lit before timing
    for (auto _ : state) {
        lakeframe::DrawFrame(buffer, lakeframe::kShoreView, 0);
        if (buffer->Surface()->kind != GFXSurface::kKindMemory) buffer->FlipDevice();
    }
    state.counters["rain"] = world::LakeRainLevel();
    lakeframe::LeaveLake();
}

void SoftwareFrames(benchmark::State& state) {
    if (Game() == nullptr) {
        state.SkipWithError("no sample game");
        return;
    }
    InstallSoftwareRasterTable();
    SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(&SoftwareAndOpenGLDevices::Source());
    {
        GS3DBuffer buffer(kWidth, kHeight, 8, false);
        if (!buffer.SelectDevice(false, GFXDevice::kTypeSoftware, 0, kWidth, kHeight, true)) {
            state.SkipWithError("no software device");
        } else {
            TimeFrames(state, &buffer);
        }
    }
    GS3DBufferManager::CleanupAtExit();
}

void OpenGLFrames(benchmark::State& state) {
    if (Game() == nullptr) {
        state.SkipWithError("no sample game");
        return;
    }
    static win::HWND window = [] {
        win::layer::RegisterOpenGlModules();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "LakeBench";
        win::RegisterClassA(&wc);
        return win::CreateWindowExA(0, "LakeBench", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr, nullptr, nullptr);
    }();
    if (window == nullptr) {
        state.SkipWithError("no window for OpenGL");
        return;
    }
    InstallSoftwareRasterTable();
    SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(&SoftwareAndOpenGLDevices::Source());
    {
        GS3DBuffer buffer(window, 16, false);
        GFXSurface* s = buffer.SelectDevice(false, GFXDevice::kTypeOpenGL, 0, kWidth, kHeight, true) ? buffer.Surface()
                                                                                                      : nullptr;
        if (s == nullptr || s->kind != GFXSurface::kKindOpenGL) {
            state.SkipWithError("no OpenGL device (no OpenGL on this host?)");
        } else {
            const char* renderer = static_cast<OpenGL::Surface*>(s)->renderer.get();
            state.SetLabel(renderer != nullptr ? renderer : "?");
            TimeFrames(state, &buffer);
        }
    }
    GS3DBufferManager::CleanupAtExit();
}

// The Direct3D (in a window) or Glide (full screen) device of the graphics
// layer's manager, with the cards the program finds.
void StandInFrames(benchmark::State& state, u32 type, bool fullScreen) {
    if (Game() == nullptr) {
        state.SkipWithError("no sample game");
        return;
    }
    static win::HWND window = [] {
        win::layer::RegisterDirectDrawModule();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "LakeBenchCards";
        win::RegisterClassA(&wc);
        return win::CreateWindowExA(0, "LakeBenchCards", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr, nullptr, nullptr);
    }();
    win::layer::ApplyPresentCards();
    InstallSoftwareRasterTable();
    SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(nullptr);
    {
        GS3DBuffer buffer(window, 16, false);
        GFXSurface* s = buffer.SelectDevice(fullScreen, static_cast<i32>(type), 0, kWidth, kHeight, true)
                            ? buffer.Surface()
                            : nullptr;
        if (s == nullptr || s->kind < GFXSurface::kKindDirect3D) {
            state.SkipWithError("the device did not open (no OpenGL on this host?)");
        } else {
            TimeFrames(state, &buffer);
        }
    }
    GS3DBufferManager::CleanupAtExit();
    win::layer::RemoveGlide();
    win::layer::ResetDirect3D();
}

void Direct3DFrames(benchmark::State& state) { StandInFrames(state, GFXDevice::kTypeDirect3D, false); }
void GlideFrames(benchmark::State& state) { StandInFrames(state, GFXDevice::kTypeGlide, true); }

BENCHMARK(SoftwareFrames)->Name("LakeFrame/Software/640x480")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenGLFrames)->Name("LakeFrame/OpenGL/640x480")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(Direct3DFrames)->Name("LakeFrame/Direct3D/640x480")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GlideFrames)->Name("LakeFrame/Glide/640x480")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
