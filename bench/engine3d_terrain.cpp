// One 640 x 480 terrain frame, the sample terrain's four blocks tiled over
// a grid of 8 x 8 blocks (1024 units a side), from two cameras: /0 low over
// its southern part looking north across a basin and on over the grid, /1 back beyond its southern
// edge and high, the whole grid inside the picture; through the software
// device (8-bit memory surface) and through the OpenGL device on the host's
// OpenGL (Mesa llvmpipe when headless), side by side. Counters: milliseconds per frame (the
// benchmark's time) and triangles per frame (the renderer's trianglesSent).
// A frame is BeginFrame, Clear, the terrain, EndFrame and the device's
// flip (for OpenGL, which waits for the drawing and presents the picture).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/gridfile.h"
#include "engine3d/gs3dterrain.h"
#include "engine3d/light.h"
#include "engine3d/software_only.h"
#include "gfx/devicemanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/ogldevice.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software_opengl_devices.h"
#include "gfxpal/gfxpal_writer.h"
#include "mkdata/mkdata.h"
#include "platform/host/host.h"
#include "platform/win/user.h"
#include "platform/win/wgl_layer.h"
#include "terrain/terrain_writer.h"
#include "wiring/wiregame.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr i32 kBlocks = 8;
constexpr char kGridName[] = "Tiled.qtf";


// Writes the sample terrain's files, and a grid of 8 x 8 positions naming
// its four blocks in turn, into a fresh directory and makes it the current
// one (the resource manager searches it). False when it cannot.
bool WriteTerrain(std::string* error) {
    mkdata::Items items;
    if (!mkdata::TerrainFiles(&items, error)) return false;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_bench_terrain_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    terrain::Grid grid;
    grid.materialListName = mkdata::kTerrainMaterialListName;
    grid.blockCount = 4;
    grid.levelCount = 5;
    grid.squareShift = 3;
    grid.minHeight = 20.0f;
    grid.maxHeight = 36.0f;
    grid.blocksX = grid.blocksY = kBlocks;
    for (i32 y = 0; y < kBlocks; ++y)
        for (i32 x = 0; x < kBlocks; ++x) grid.blockMap.push_back(static_cast<u32>((y & 1) * 2 + (x & 1)));
    for (u32 id = 0; id < 4; ++id) grid.entries.push_back({id, "Tiled#" + std::to_string(id) + ".qtb"});
    items.push_back({kGridName, terrain::BuildGrid(grid)});
    for (const mkdata::Item& item : items) {
        std::string name = std::filesystem::path(item.name).filename().string();
        // The sample's blocks become the tiled grid's.
        if (name.rfind("Sample#", 0) == 0) name = "Tiled" + name.substr(6);
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(item.data.data()), static_cast<std::streamsize>(item.data.size()));
        if (!out) {
            *error = "cannot write " + (dir / name).string();
            return false;
        }
    }
    std::filesystem::current_path(dir);
    return true;
}

struct Scene {
    Scene() {
        std::string error;
        if (!WriteTerrain(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        std::vector<gfxpal::Colour> colours;
        for (const mkdata::Rgb& c : mkdata::SampleColours()) colours.push_back({c.red, c.green, c.blue});
        palette = gfxpal::BuildPalette(colours);
        terrain = std::make_unique<GS3DTerrain>();
        if (!terrain->Load(kGridName)) {
            std::fprintf(stderr, "the tiled terrain does not load\n");
            terrain.reset();
        }
        lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 1.0f;
    }
    std::unique_ptr<GFXPalette> palette;
    std::unique_ptr<GS3DTerrain> terrain;
    LightSet lights;
};

Scene& TheScene() {
    // The hook tables as the program fills them: the engine answers the
    // graphics layer's scene calls.
    static const bool wired = wiring::WireGame();
    (void)wired;
    static Scene scene;
    return scene;
}

struct View {
    Point3F eye;
    Point3F angles;
};
constexpr View kViews[] = {
    {{384.0f, 40.0f, 75.0f}, {-0.35f, 0.0f, 0.0f}},
    {{512.0f, -200.0f, 350.0f}, {-0.58f, 0.0f, 0.0f}},
};

// The colours of the buffer's last frame: the memory surface's through its
// palette, a device's as its front buffer captures.
std::set<u32> FrameColours(GS3DBuffer* buffer) {
    std::set<u32> colours;
    GFXSurface* s = buffer->Surface();
    if (s->kind == GFXSurface::kKindMemory) {
        buffer->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x) colours.insert(buffer->pixels[y * buffer->stride + x]);
        buffer->Unprepare(0);
        return colours;
    }
    GFXBitmap* bitmap = GFXBitmap::Create(kWidth, kHeight, 24);
    s->CaptureToBitmap(bitmap);
    for (i32 y = 0; y < kHeight; ++y) {
        const u8* row = bitmap->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->stride);
        for (i32 x = 0; x < kWidth; ++x) colours.insert(u32{row[3 * x]} << 16 | u32{row[3 * x + 1]} << 8 | row[3 * x + 2]);
    }
    GFXBitmap::Destroy(bitmap);
    return colours;
}

// A frame of the terrain shows it in several shades, triangles sent; the
// software device draws what it is given (a frame drawn without the
// engine's scene hooks has its polygons rejected and one colour).
bool FrameDrawn(benchmark::State& state, GS3DBuffer* buffer, i64 triangles) {
    const std::size_t colours = FrameColours(buffer).size();
    state.counters["colours"] = static_cast<double>(colours);
    std::string why;
    if (triangles == 0) why = "no triangles were sent";
    // Seen from high above the grid lies in a few shades of the palette; an
    // undrawn frame is one colour.
    if (colours < 4) why = "the frame has " + std::to_string(colours) + " colours";
    if (buffer->Surface()->kind == GFXSurface::kKindMemory &&
        (gRenderStats.polygonsDrawn == 0 || gRenderStats.polygonsRejected > gRenderStats.polygonsSubmitted / 2))
        why = "the software device rejected " + std::to_string(gRenderStats.polygonsRejected) + " of " +
              std::to_string(gRenderStats.polygonsSubmitted) + " polygons";
    if (why.empty()) return true;
    state.SkipWithError(why.c_str());
    return false;
}

// Draws frames into the buffer from the state's camera, counting its
// renderer's triangles.
void TimeFrames(benchmark::State& state, GS3DBuffer* buffer) {
    const View& view = kViews[state.range(0)];
    Scene& scene = TheScene();
    GFXSurface* s = buffer->Surface();
    s->SetPalette(scene.palette.get(), 0, 256, true);
    GS3DCamera camera(buffer);
    camera.position = view.eye;
    camera.rotation = view.angles;
    buffer->SetLightSet(&scene.lights);
    i64 frames = 0, triangles = 0;
    for (auto _ : state) {
        buffer->BeginFrame();
        s->rasterTable->Clear(s, 0);
        buffer->SetRenderFlags(RenderFlag::kShadeVertex, true);
        scene.terrain->Render(buffer);
        buffer->EndFrame();
        buffer->FlipDevice();
        ++frames;
        triangles += scene.terrain->renderer.trianglesSent;
    }
    const bool drawn = FrameDrawn(state, buffer, triangles);
    buffer->SetLightSet(nullptr);
    if (!drawn) return;
    // KV_BENCH_DUMP=<file> keeps the last software frame (raw palette indices).
    if (const char* dump = std::getenv("KV_BENCH_DUMP"); dump != nullptr && s->kind != GFXSurface::kKindOpenGL) {
        if (FILE* out = std::fopen((std::string(dump) + std::to_string(state.range(0))).c_str(), "wb")) {
            buffer->Prepare(0);
            for (i32 y = 0; y < kHeight; ++y) std::fwrite(buffer->pixels + y * buffer->stride, 1, kWidth, out);
            buffer->Unprepare(0);
            std::fclose(out);
        }
    }
    state.counters["triangles"] = frames > 0 ? static_cast<double>(triangles) / static_cast<double>(frames) : 0.0;
    state.counters["leaves"] = scene.terrain->renderer.leaves.Count();
}

void SoftwareFrames(benchmark::State& state) {
    if (TheScene().terrain == nullptr) {
        state.SkipWithError("no terrain");
        return;
    }
    UseSoftwareRasterTable();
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
    if (TheScene().terrain == nullptr) {
        state.SkipWithError("no terrain");
        return;
    }
    static win::HWND window = [] {
        win::layer::RegisterOpenGlModules();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "TerrainBench";
        win::RegisterClassA(&wc);
        return win::CreateWindowExA(0, "TerrainBench", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr, nullptr, nullptr);
    }();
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

BENCHMARK(SoftwareFrames)
    ->Name("Terrain/Software/640x480/8x8blocks")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenGLFrames)
    ->Name("Terrain/OpenGL/640x480/8x8blocks")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
