// One 640 x 480 scene (a full-screen textured background and 2000 textured
// triangles of 50 pixels at random depths) drawn frame after frame by the
// software back end into an 8-bit memory surface and by the OpenGL back end
// on the host's OpenGL (Mesa llvmpipe when headless), in frames per second.
//
// llvmpipe reads LP_NUM_THREADS when its first context is made, so the
// program runs itself again for each thread count: run plainly, it measures
// the software back end, then starts itself with --llvmpipe_threads=1 and
// with --llvmpipe_threads=default (one thread per processor, llvmpipe's own
// choice), and ends with the three rates side by side.
// Either flag given by hand measures OpenGL alone with that count. Other
// arguments (--benchmark_filter, --benchmark_min_time, ...) go to every run.
// The OpenGL frame is Lock, Clear, ClearDepth, the polygons, Unlock and
// Flip, which waits for the drawing (glFinish) and presents the picture to
// the headless host as the game's window would.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/parity.h"
#include "gfx/rastertable.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swraster.h"
#include "gfxpal/gfxpal_writer.h"
#include "platform/host/host.h"
#include "platform/win/user.h"
#include "platform/win/wgl_layer.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr i32 kTriangles = 2000;
constexpr f32 kLeg = 10.0f;  // right triangles of 50 pixels

// Where each run leaves its rate for the summary: a child writes it to the
// descriptor named by this variable.
constexpr const char* kRateFd = "KV_BENCH_RATE_FD";

struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

struct Triangle {
    ProjectedVertex p[3];
    TextureCoord t[3];
};

struct Scene {
    Scene() {
        std::vector<gfxpal::Colour> colours(256);
        for (int i = 0; i < 256; ++i) {
            colours[static_cast<size_t>(i)] =
                gfxpal::Colour{static_cast<u8>(i), static_cast<u8>(i * 5), static_cast<u8>(255 - i)};
        }
        palette = gfxpal::BuildPalette(colours);
        std::mt19937 rng(1);
        background.reset(GFXBitmap::Create(128, 128, 8));
        texture.reset(GFXBitmap::Create(64, 64, 8));
        for (GFXBitmap* b : {background.get(), texture.get()}) {
            for (i32 y = 0; y < b->height; ++y)
                for (i32 x = 0; x < b->width; ++x) b->pixels[y * b->stride + x] = static_cast<u8>(rng());
            b->paletteIndex = 0;
        }
        std::uniform_real_distribution<f32> xs(0, kWidth - kLeg), ys(0, kHeight - kLeg), zs(0.1f, 0.95f), uv(0, 0.75f);
        for (i32 i = 0; i < kTriangles; ++i) {
            const f32 x = xs(rng), y = ys(rng), z = zs(rng), u = uv(rng), v = uv(rng);
            // Clockwise on the screen: the side both back ends draw.
            triangles.push_back(Triangle{{{x, y, z}, {x + kLeg, y, z}, {x, y + kLeg, z}},
                                         {{u, v}, {u + 0.25f, v}, {u, v + 0.25f}}});
        }
    }

    void Draw(GFXSurface* s) const {
        GFXRasterTable* rt = s->rasterTable;
        parity::BeginFrame(s, 0);
        rt->SetTextureMode(s, 1);
        rt->SetTexture(s, background.get());
        const f32 w = kWidth, h = kHeight, z = 0.05f;
        const ProjectedVertex corners[4] = {{0, 0, z}, {w, 0, z}, {w, h, z}, {0, h, z}};
        const TextureCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i : {0, 1, 2, 0, 2, 3}) {
            rt->AddVertexTex(s, &corners[i], &uv[i], 0);
            if (i == 2 || i == 3) rt->EmitPolygon(s);
        }
        rt->SetTexture(s, texture.get());
        for (const Triangle& t : triangles) {
            for (int i = 0; i < 3; ++i) rt->AddVertexTex(s, &t.p[i], &t.t[i], 0);
            rt->EmitPolygon(s);
        }
        rt->End3D(s);
    }

    std::unique_ptr<GFXPalette> palette;
    BitmapPtr background, texture;
    std::vector<Triangle> triangles;
};

double gLastRate = 0.0;  // frames per second of the last timed run

// Runs the frames, counts them as items and keeps the rate.
template <typename Frame>
void TimeFrames(benchmark::State& state, Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    i64 frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    if (seconds > 0.0) gLastRate = static_cast<double>(frames) / seconds;
}

// The last frame shows the textures' many colours (an empty frame, the
// clear colour alone, fails the run); a device surface is read back through
// its capture.
bool FrameDrawn(benchmark::State& state, GFXSurface* surface) {
    std::vector<bool> seen(1 << 24);
    i32 colours = 0;
    const auto see = [&](u32 colour) {
        if (!seen[colour]) colours += 1;
        seen[colour] = true;
    };
    if (surface->kind == GFXSurface::kKindMemory) {
        surface->LockCounted(0);
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x) see(surface->pixels[y * surface->pitch + x]);
        surface->UnlockCounted();
    } else {
        BitmapPtr bitmap(GFXBitmap::Create(kWidth, kHeight, 24));
        surface->CaptureToBitmap(bitmap.get());
        for (i32 y = 0; y < kHeight; ++y) {
            const u8* row = bitmap->pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap->stride);
            for (i32 x = 0; x < kWidth; ++x) see(u32{row[3 * x]} << 16 | u32{row[3 * x + 1]} << 8 | row[3 * x + 2]);
        }
    }
    state.counters["colours"] = colours;
    if (colours >= 64) return true;
    state.SkipWithError(("the frame has " + std::to_string(colours) + " colours").c_str());
    gLastRate = 0.0;
    return false;
}

void SoftwareFrames(benchmark::State& state) {
    static const Scene scene;
    UseSoftwareRasterTable();
    GFXMemSurface* surface = GFXMemSurface::CreateSized(kWidth, kHeight, 8);
    surface->SetPalette(scene.palette.get(), 0, 256, true);
    TimeFrames(state, [&] {
        surface->LockCounted(0);
        scene.Draw(surface);
        surface->UnlockCounted();
        benchmark::DoNotOptimize(surface->pixels[0]);
    });
    FrameDrawn(state, surface);
    delete surface;
}

void OpenGLFrames(benchmark::State& state) {
    static const Scene scene;
    static win::HWND window = [] {
        win::layer::RegisterOpenGlModules();
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.lpszClassName = "SceneBench";
        win::RegisterClassA(&wc);
        return win::CreateWindowExA(0, "SceneBench", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr, nullptr, nullptr);
    }();
    std::unique_ptr<OpenGL::Surface> surface(OpenGL::Surface::Create(window, kWidth, kHeight, false));
    if (surface == nullptr) {
        state.SkipWithError("no OpenGL surface (no OpenGL on this host?)");
        return;
    }
    surface->SetPalette(scene.palette.get(), 0, 256, true);
    state.SetLabel(surface->renderer != nullptr ? surface->renderer.get() : "?");
    TimeFrames(state, [&] {
        surface->LockCounted(0);
        scene.Draw(surface.get());
        surface->UnlockCounted();
        surface->Flip();
    });
    FrameDrawn(state, surface.get());
}

// Runs this program again with the thread count; its rate comes back
// through a pipe (0 when it gave none).
double RunChild(const std::vector<std::string>& args, const std::string& threads) {
    int fds[2];
    if (pipe(fds) != 0) return 0.0;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv(kRateFd, std::to_string(fds[1]).c_str(), 1);
        std::vector<std::string> childArgs = args;
        childArgs.push_back("--llvmpipe_threads=" + threads);
        std::vector<char*> argv;
        for (std::string& a : childArgs) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(fds[1]);
    char text[64] = {};
    const ssize_t n = pid > 0 ? read(fds[0], text, sizeof text - 1) : 0;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return n > 0 ? std::atof(text) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string threads;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--llvmpipe_threads=", 0) == 0) {
            threads = a.substr(std::strlen("--llvmpipe_threads="));
        } else {
            args.push_back(a);
        }
    }
    std::vector<char*> rest;
    for (std::string& a : args) rest.push_back(a.data());
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    if (!threads.empty()) {
        // Before the first context: llvmpipe reads it once.
        if (threads == "default") {
            // llvmpipe's own choice, one thread per processor; with the
            // variable unset the host would choose its own count (one).
            setenv("LP_NUM_THREADS", std::to_string(std::thread::hardware_concurrency()).c_str(), 1);
        } else {
            setenv("LP_NUM_THREADS", threads.c_str(), 1);
        }
        benchmark::RegisterBenchmark(("OpenGL/640x480/llvmpipe_threads:" + threads).c_str(), OpenGLFrames)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (const char* fd = std::getenv(kRateFd)) {
            const std::string rate = std::to_string(gLastRate);
            const ssize_t written = write(std::atoi(fd), rate.data(), rate.size());
            (void)written;
        }
        return 0;
    }

    benchmark::RegisterBenchmark("Software/640x480", SoftwareFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    const double software = gLastRate;
    const double one = RunChild(args, "1");
    const double all = RunChild(args, "default");
    benchmark::Shutdown();
    std::printf("\nFrames per second, 640x480, %d textured triangles of 50 pixels and a textured background:\n",
                kTriangles);
    std::printf("  software (8-bit memory surface)         %8.1f\n", software);
    std::printf("  OpenGL, llvmpipe, 1 thread              %8.1f\n", one);
    std::printf("  OpenGL, llvmpipe, default threads (%2u)  %8.1f\n", std::thread::hardware_concurrency(), all);
    return 0;
}
