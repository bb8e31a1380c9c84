// The software rasteriser's span fills at 640 x 480: pixels per second of each
// fill family over the whole screen (two triangles through setup, installer
// and edge walker; tilted, and flat where affine and perspective sample the
// same texels), triangles per second for small (about 50-pixel) triangles,
// the span buffer's scan and draw of a frame of small triangles, and memcpy
// of the same bytes as the limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/software/edgescan.h"
#include "gfx/software/polysetup.h"
#include "gfx/software/spanfill.h"
#include "gfx/software/spanstate.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr i32 kTextureSize = 256;
constexpr i32 kShadeLevels = 32;

struct Vertex {
    f32 x, y, z, u, v, level;
};

struct Scene {
    Scene()
        : screen(static_cast<std::size_t>(kWidth) * kHeight, 0),
          copy(screen.size(), 0),
          textureBytes(static_cast<std::size_t>(kTextureSize) * (kTextureSize + 2)),
          shade(static_cast<std::size_t>(kShadeLevels) * 256),
          blend(65536) {
        std::mt19937 rng(1);
        for (u8& t : textureBytes) t = static_cast<u8>(rng());
        for (std::size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<u8>(i * 7);
        for (std::size_t i = 0; i < blend.size(); ++i) blend[i] = static_cast<u8>((i >> 8) / 2 + (i & 0xFF) / 2);
    }

    void Bind(u32 mode) {
        gSpanState.destRow = screen.data();
        gSpanState.pitch = kWidth;
        gSpanState.texels = textureBytes.data() + kTextureSize;
        gSpanState.textureWidth = kTextureSize;
        gSpanState.textureHeight = kTextureSize;
        gSpanState.colourIndex = 77;
        gSpanState.shadeScale = static_cast<f32>(kShadeLevels * 65536 - 256);
        gSpanState.lookupTable = (mode & 32) ? blend.data() : shade.data();
    }

    std::vector<u8> screen;
    std::vector<u8> copy;
    std::vector<u8> textureBytes;
    std::vector<u8> shade;
    std::vector<u8> blend;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void SetTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    gPolygonVertices.Clear();
    for (const Vertex* v : {&a, &b, &c}) {
        const ProjectedVertex p{v->x, v->y, v->z};
        const TextureCoord t{v->u, v->v};
        const VertexColour colour{v->level, v->level, v->level, v->level, 1.0f};
        gPolygonVertices.Add(p, &t, &colour, 0);
    }
}

// What a benchmark drew: the share of the screen's pixels it wrote (the
// screen is cleared before it starts). Less than `least` fails it.
void Cleared() { std::fill(TheScene().screen.begin(), TheScene().screen.end(), u8{0}); }
void Written(benchmark::State& state, double least) {
    const std::vector<u8>& screen = TheScene().screen;
    const double share =
        static_cast<double>(std::count_if(screen.begin(), screen.end(), [](u8 p) { return p != 0; })) / screen.size();
    state.counters["written"] = share;
    if (share < least) state.SkipWithError("the spans wrote too little of the screen");
}

bool Draw(u32 mode) {
    if (TriangleSetupFor(mode)(&gSpanState.gradients) == 0) return false;
    FillInstallerFor(mode)();
    RasterizePolygon();
    return true;
}

// The whole screen as two triangles with the given corners (top left, top
// right, bottom right, bottom left), drawn in the state's mode.
void DrawScreen(benchmark::State& state, const Vertex& tl, const Vertex& tr, const Vertex& br, const Vertex& bl) {
    const u32 mode = static_cast<u32>(state.range(0));
    Scene& scene = TheScene();
    scene.Bind(mode);
    Cleared();
    for (auto _ : state) {
        SetTriangle(tl, tr, br);
        Draw(mode);
        SetTriangle(tl, br, bl);
        Draw(mode);
        benchmark::DoNotOptimize(scene.screen.data());
        benchmark::ClobberMemory();
    }
    const f64 pixels = static_cast<f64>(state.iterations()) * kWidth * kHeight;
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<i64>(pixels));
    // The whole screen, bar the odd texel or shade of index 0.
    Written(state, 0.9);
}

// Modes: 0 flat, 1 shaded colour, 2 affine, 6 perspective, 32 translucent
// colour, 34 translucent affine, 7 shaded perspective.
void FullScreen(benchmark::State& state) {
    const f32 w = kWidth, h = kHeight;
    DrawScreen(state, Vertex{0, 0, 1.0f, 0.01f, 0.01f, 0.1f}, Vertex{w, 0, 0.4f, 0.99f, 0.01f, 0.9f},
               Vertex{w, h, 0.3f, 0.99f, 0.99f, 0.5f}, Vertex{0, h, 0.8f, 0.01f, 0.99f, 0.2f});
}
BENCHMARK(FullScreen)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(6)->Arg(7)->Arg(32)->Arg(34);

// The whole screen at one depth: affine (2, 3) and perspective (6, 7) then
// sample the same texels in the same order, so the ratio of their times is
// the perspective routine's own cost, apart from the texture's cache lines
// that a tilted plane walks differently.
void FlatScreen(benchmark::State& state) {
    const f32 w = kWidth, h = kHeight;
    DrawScreen(state, Vertex{0, 0, 0.5f, 0.01f, 0.01f, 0.1f}, Vertex{w, 0, 0.5f, 0.99f, 0.05f, 0.9f},
               Vertex{w, h, 0.5f, 0.95f, 0.99f, 0.5f}, Vertex{0, h, 0.5f, 0.01f, 0.95f, 0.2f});
}
BENCHMARK(FlatScreen)->ArgName("mode")->Arg(2)->Arg(6)->Arg(3)->Arg(7)->Arg(34)->Arg(38);

void MemcpyScreen(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        std::memcpy(scene.copy.data(), scene.screen.data(), scene.screen.size());
        benchmark::DoNotOptimize(scene.copy.data());
        benchmark::ClobberMemory();
    }
    const f64 pixels = static_cast<f64>(state.iterations()) * kWidth * kHeight;
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<i64>(pixels));
}
BENCHMARK(MemcpyScreen);

// Right triangles with legs of 10 pixels (50 pixels each) spread over the
// screen.
std::vector<Vertex> SmallTriangles(i32 count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> x(0.0f, kWidth - 11.0f), y(0.0f, kHeight - 11.0f), t(0.05f, 0.9f);
    std::vector<Vertex> out;
    for (i32 i = 0; i < count; ++i) {
        const f32 x0 = x(rng), y0 = y(rng), u = t(rng), v = t(rng);
        out.push_back({x0, y0, 0.5f, u, v, 0.2f});
        out.push_back({x0 + 10.0f, y0, 0.6f, u + 0.04f, v, 0.7f});
        out.push_back({x0, y0 + 10.0f, 0.4f, u, v + 0.04f, 0.5f});
    }
    return out;
}

void SmallTriangleRate(benchmark::State& state) {
    const u32 mode = static_cast<u32>(state.range(0));
    Scene& scene = TheScene();
    scene.Bind(mode);
    const std::vector<Vertex> triangles = SmallTriangles(2000);
    Cleared();
    for (auto _ : state) {
        for (std::size_t i = 0; i < triangles.size(); i += 3) {
            SetTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            Draw(mode);
        }
        benchmark::DoNotOptimize(scene.screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<f64>(state.iterations()) * 2000, benchmark::Counter::kIsRate);
    // 666 triangles of 50 pixels, overlapping here and there.
    Written(state, 0.05);
}
BENCHMARK(SmallTriangleRate)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(6)->Arg(34);

// A frame of small triangles through the span buffer: edges entered, the
// screen scanned, every triangle's spans drawn.
void SpanBufferFrame(benchmark::State& state) {
    const u32 mode = 2;
    Scene& scene = TheScene();
    scene.Bind(mode);
    const std::vector<Vertex> triangles = SmallTriangles(2000);
    std::vector<SpanPolygon> records(2000);
    gEdgeScan.EnsureSpanWordsForPolygons(2000);
    Cleared();
    for (auto _ : state) {
        gEdgeScan.Reset();
        i32 used = 0;
        for (std::size_t i = 0; i < triangles.size(); i += 3) {
            SetTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            SpanPolygon& rec = records[static_cast<std::size_t>(used)];
            rec = SpanPolygon{};
            if (TriangleSetupFor(mode)(&rec.gradients) == 0) continue;
            rec.fill = FillInstallerFor(mode);
            gEdgeScan.StartSpanRange(&rec);
            AddPolygonEdges(&rec);
            ++used;
        }
        ScanEdgesFlagged(kHeight);
        for (i32 i = 0; i < used; ++i) {
            const SpanPolygon& rec = records[static_cast<std::size_t>(i)];
            if (rec.spanFirst == rec.spanWrite) continue;
            gSpanState.gradients = rec.gradients;
            rec.fill();
            DrawSpanList(gEdgeScan.spans.data(), rec.spanFirst, rec.spanWrite);
        }
        benchmark::DoNotOptimize(scene.screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<f64>(state.iterations()) * 2000, benchmark::Counter::kIsRate);
    Written(state, 0.05);
}
BENCHMARK(SpanBufferFrame);

}  // namespace
