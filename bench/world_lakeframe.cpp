// One frame of the sample lake in play at 640 x 480, through the software
// device on a memory surface and through the OpenGL, Direct3D (in a window)
// and Glide (full screen) devices: llvmpipe where no GPU is, the Direct3D
// and Glide stand-ins as the program finds them. The hook tables are filled
// by the game's own wiring; fishing starts on the lake (the boat at its
// first start point, the fish population and the ducks about it) under
// steady rain, and each frame runs the scene's update (the boat, angler,
// fish, ducks, scenery and rain) after 50 ms of game time and draws the
// scene from above the boat along the shore, the depth buffer cleared and
// the frame flipped as the view host does.
//
// Before it times anything, each device draws the same moment of the trip
// and checks its frame: at least kMinColours colours; the software device
// drawing the polygons it is given (setup rejects those facing away, not
// the frame); and each other device's frame within the device tests'
// tolerance of the software device's. A device that fails reports an error
// and the program exits 1.
//
// Each benchmark's CPU time is the whole process's (llvmpipe's threads
// included) per frame, beside the wall time; its counters "draws" and
// "triangles" are the polygon draws and their triangles the device was
// handed for the checked frame. Run with LP_NUM_THREADS=1 and with
// llvmpipe's own thread count, and under taskset, to compare.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fishing/sample_trip.h"
#include "gfx/devicemanager.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/renderstats.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software_opengl_devices.h"
#include "platform/cards/present_cards.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/glide/glide_layer.h"
#include "platform/win/user.h"
#include "platform/win/wgl_layer.h"
#include "wiring/wiregame.h"

#include "checked_bench.h"

namespace {

using sampletrip::kHeight;
using sampletrip::kWidth;

// Frames stepped before the checked one: the population is built and the
// rain is falling.
constexpr i32 kSettleFrames = 20;
// The checked frame shows sky, shore, scenery and water in their shades.
constexpr std::size_t kMinColours = 32;
// Of the polygons the scene gives the software device, setup drops those
// facing away; a frame drawn without the engine's scene hooks drops
// nearly all.
constexpr double kMostRejected = 0.5;

using checkedbench::Fail;

// The hook tables as the program fills them before WinMain.
void Wire() {
    static const bool wired = wiring::WireGame();
    (void)wired;
}

// Steady rain for the whole run.
void StartRain() {
    auto& weather = world::gLake->weather;
    weather.precipitation = weather.targetPrecipitation = 0.8f;
    weather.precipitationRate = 0.0f;
    weather.nextPrecipitationChange = 1.0e9f;
}

// From three metres above the boat, south-east along the shore toward its
// far end, the water and the lily pads in front.
lakeframe::View ViewFromTheBoat(const sampletrip::Trip& trip) {
    const Point3F boat = fishing::gBoat->position;
    return trip.ViewToward(Point3F{boat.x + 120.0f, boat.y - 160.0f, world::gLake->waterLevel}, 3.0f);
}

// One frame in play: the scene's update after a frame of game time, the
// scene drawn from the view, the device's flip.
void Frame(GS3DBuffer* buffer, const lakeframe::View& view) {
    sampletrip::AdvanceClock(sampletrip::kFrameMs);
    world::UpdateScene(buffer, world::GameScenePasses());
    lakeframe::DrawFrame(buffer, view, 0);
    if (buffer->Surface()->kind != GFXSurface::kKindMemory) buffer->FlipDevice();
}

// The checked moment as a device drew it.
struct Checked {
    lakeframe::Colours picture;
    GFXRenderStats stats{};
    std::string error;
};

// The trip started on the buffer, seeded, rain falling, kSettleFrames frames
// on: the frame drawn then and what the renderer counted for it.
Checked SettleAndDraw(sampletrip::Trip& trip, GS3DBuffer* buffer) {
    Checked out;
    if (!trip.Start(&out.error, buffer)) return out;
    StartRain();
    trip.Seed(1);
    const lakeframe::View view = ViewFromTheBoat(trip);
    for (i32 i = 0; i < kSettleFrames; ++i) Frame(buffer, view);
    out.stats = gRenderStats;
    out.picture = buffer->Surface()->kind == GFXSurface::kKindMemory ? lakeframe::SoftwareColours(buffer)
                                                                      : lakeframe::DeviceColours(buffer->Surface());
    return out;
}

// KV_BENCH_DUMP=<folder> keeps each device's checked frame there as a PPM
// picture (<name>.ppm).
void Dump(const std::string& name, const lakeframe::Colours& picture) {
    const char* folder = std::getenv("KV_BENCH_DUMP");
    if (folder == nullptr || picture.size() != static_cast<std::size_t>(kWidth * kHeight)) return;
    if (FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb")) {
        std::fprintf(out, "P6 %d %d 255\n", kWidth, kHeight);
        for (const std::array<int, 3>& c : picture) {
            const u8 rgb[3] = {static_cast<u8>(c[0]), static_cast<u8>(c[1]), static_cast<u8>(c[2])};
            std::fwrite(rgb, 1, 3, out);
        }
        std::fclose(out);
    }
}

// Whether the checked frame passes: enough colours, the software device
// drawing what it is given, the other devices agreeing with it. Reports
// what it found as counters.
bool Check(benchmark::State& state, const Checked& drawn, const Checked* reference) {
    std::set<std::array<int, 3>> colours(drawn.picture.begin(), drawn.picture.end());
    state.counters["colours"] = static_cast<double>(colours.size());
    state.counters["draws"] = drawn.stats.primitiveDraws;
    state.counters["triangles"] = drawn.stats.primitiveTriangles;
    if (drawn.picture.size() != static_cast<std::size_t>(kWidth * kHeight)) {
        Fail(state, "no picture was read back");
        return false;
    }
    if (colours.size() < kMinColours) {
        Fail(state, "the frame has " + std::to_string(colours.size()) + " colours, fewer than " +
                        std::to_string(kMinColours));
        return false;
    }
    if (reference == nullptr) {
        const GFXRenderStats& s = drawn.stats;
        state.counters["polygons"] = s.polygonsSubmitted;
        state.counters["rejected"] = s.polygonsRejected;
        if (s.polygonsSubmitted == 0 || s.polygonsRejected > s.polygonsSubmitted * kMostRejected) {
            Fail(state, "the software device rejected " + std::to_string(s.polygonsRejected) + " of " +
                            std::to_string(s.polygonsSubmitted) + " polygons");
            return false;
        }
        return true;
    }
    const lakeframe::Agreement a =
        lakeframe::Compare(reference->picture, drawn.picture, kWidth, {"frame", 0, 0, kWidth, kHeight});
    state.counters["mean_distance"] = a.mean;
    if (!lakeframe::WithinTolerance(a)) {
        char text[160];
        std::snprintf(text, sizeof text, "the frame differs from the software frame: mean %.2f, %d of %d within %d",
                      a.mean, a.close, a.area, lakeframe::kNear);
        Fail(state, text);
        return false;
    }
    return true;
}

// The 3D buffers made from here on take the software device on memory
// surfaces.
void UseSoftwareDevice() {
    UseSoftwareRasterTable();
    SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(&SoftwareAndOpenGLDevices::Source());
}

// Whether the buffer opened the software device at the frame's size.
bool OpenSoftware(GS3DBuffer* buffer) {
    return buffer->SelectDevice(false, GFXDevice::kTypeSoftware, 0, kWidth, kHeight, true) &&
           buffer->Surface() != nullptr;
}

// The software device's frame of the checked moment, drawn once.
const Checked& SoftwareReference() {
    static const Checked reference = [] {
        Checked out;
        UseSoftwareDevice();
        {
            GS3DBuffer buffer(kWidth, kHeight, 8, false);
            if (!OpenSoftware(&buffer)) {
                out.error = "no software device";
            } else {
                sampletrip::Trip trip;
                out = SettleAndDraw(trip, &buffer);
                Dump("reference", out.picture);
            }
        }
        GS3DBufferManager::CleanupAtExit();
        return out;
    }();
    return reference;
}

// Checks the device's frame of the checked moment, then times frames on.
void TimeFrames(benchmark::State& state, GS3DBuffer* buffer, const char* device, bool hardware) {
    const Checked* reference = nullptr;
    if (hardware) {
        reference = &SoftwareReference();
        if (!reference->error.empty()) {
            Fail(state, "the software frame: " + reference->error);
            return;
        }
        // As the game draws through a device: its buffer is the main 3D
        // buffer, and the water takes its hardware pass.
        gMainWindow.hardware = 1;
        gMainWindow.deviceBuffer = buffer;
    }
    {
        sampletrip::Trip trip;
        const Checked drawn = SettleAndDraw(trip, buffer);
        Dump(device, drawn.picture);
        if (!drawn.error.empty()) {
            Fail(state, drawn.error);
        } else if (Check(state, drawn, reference)) {
            const lakeframe::View view = ViewFromTheBoat(trip);
            for (auto _ : state) Frame(buffer, view);
            state.counters["fish"] = static_cast<double>(sampletrip::FishInList().size());
            state.counters["ducks"] = sampletrip::CountList(world::DuckList);
            state.counters["rain"] = world::LakeRainLevel();
        }
    }
    gMainWindow.deviceBuffer = nullptr;
    gMainWindow.hardware = 0;
}

void SoftwareFrames(benchmark::State& state) {
    Wire();
    UseSoftwareDevice();
    {
        GS3DBuffer buffer(kWidth, kHeight, 8, false);
        if (!OpenSoftware(&buffer)) {
            Fail(state, "no software device");
        } else {
            TimeFrames(state, &buffer, "software", false);
        }
    }
    GS3DBufferManager::CleanupAtExit();
}

win::HWND Window(const char* className) {
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = className;
    win::RegisterClassA(&wc);
    return win::CreateWindowExA(0, className, "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
}

// The device of the graphics layer's manager, with the cards the program
// finds and OpenGL offered, on a window of the frame's size (Glide takes
// the display).
void DeviceFrames(benchmark::State& state, const char* device, u32 type, bool fullScreen) {
    Wire();
    (void)SoftwareReference();
    win::layer::RegisterOpenGlModules();
    static win::HWND window = Window("LakeBench");
    if (window == nullptr) {
        Fail(state, "no window");
        return;
    }
    win::layer::ApplyPresentCards();
    SetOpenGLOffered(1);
    SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(nullptr);
    {
        GS3DBuffer buffer(window, 16, false);
        GFXSurface* s = buffer.SelectDevice(fullScreen, static_cast<i32>(type), 0, kWidth, kHeight, true)
                            ? buffer.Surface()
                            : nullptr;
        if (s == nullptr || s->kind < GFXSurface::kKindDirect3D) {
            Fail(state, "the device did not open (no OpenGL on this host?)");
        } else {
            if (s->kind == GFXSurface::kKindOpenGL) {
                const char* renderer = static_cast<OpenGL::Surface*>(s)->renderer.get();
                state.SetLabel(renderer != nullptr ? renderer : "?");
            }
            TimeFrames(state, &buffer, device, true);
        }
    }
    GS3DBufferManager::CleanupAtExit();
    win::layer::RemoveGlide();
    win::layer::ResetDirect3D();
}

void OpenGLFrames(benchmark::State& state) { DeviceFrames(state, "opengl", GFXDevice::kTypeOpenGL, false); }
void Direct3DFrames(benchmark::State& state) { DeviceFrames(state, "direct3d", GFXDevice::kTypeDirect3D, false); }
void GlideFrames(benchmark::State& state) { DeviceFrames(state, "glide", GFXDevice::kTypeGlide, true); }

BENCHMARK(SoftwareFrames)->Name("LakeFrame/Software/640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(OpenGLFrames)->Name("LakeFrame/OpenGL/640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Direct3DFrames)->Name("LakeFrame/Direct3D/640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(GlideFrames)->Name("LakeFrame/Glide/640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

// The benchmarks' own main: a device whose frame fails its check makes the
// run fail.
int main(int argc, char** argv) { return checkedbench::Run(argc, argv); }
