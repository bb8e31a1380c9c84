// One 640 x 480 frame through the Glide stand-in on the host's OpenGL (Mesa
// llvmpipe when headless): a clear, 2000 small textured triangles over eight
// 64 x 64 textures in the unit's memory, an LFB read of one pixel and a swap.
// Reports the time per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/glide/glide.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host.h"

namespace {

using namespace win;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTriangles = 2000;
constexpr int kTextures = 8;
constexpr FxU32 kTextureBytes = 64 * 64 * 2;
constexpr float kLeg = 10.0f;

struct Triangle {
    GrVertex v[3];
    int texture = 0;
};

GrVertex Vertex(float x, float y, float s, float t, float oow) {
    GrVertex v{};
    v.x = x;
    v.y = y;
    v.r = v.g = v.b = v.a = 255.0f;
    v.oow = oow;
    v.ooz = 65535.0f * (1.0f - oow);
    v.tmuvtx[0].sow = s * oow;
    v.tmuvtx[0].tow = t * oow;
    v.tmuvtx[0].oow = oow;
    return v;
}

// The same triangles every run (fixed seed), grouped by texture as a game
// draws them.
std::vector<Triangle> Scene() {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> x(0.0f, kWidth - kLeg), y(0.0f, kHeight - kLeg), w(0.1f, 1.0f);
    std::vector<Triangle> triangles;
    for (int i = 0; i < kTriangles; ++i) {
        const float x0 = x(random), y0 = y(random), oow = w(random);
        triangles.push_back(Triangle{{Vertex(x0, y0, 0, 0, oow), Vertex(x0 + kLeg, y0, 256, 0, oow),
                                      Vertex(x0, y0 + kLeg, 0, 256, oow)},
                                     i * kTextures / kTriangles});
    }
    return triangles;
}

GrTexInfo TextureInfo(void* data) { return GrTexInfo{GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, data}; }

bool OpenWindow() {
    host::Install(nullptr);
    if (!host::Current().HasGl()) return false;
    layer::ApplyGlideScenario(layer::DefaultGlideScenario());
    grGlideInit();
    if (!grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1))
        return false;
    std::vector<FxU16> texels(kTextureBytes / 2);
    for (int t = 0; t < kTextures; ++t) {
        for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<FxU16>(i * 37 + t * 4099);
        GrTexInfo info = TextureInfo(texels.data());
        grTexDownloadMipMap(GR_TMU0, static_cast<FxU32>(t) * kTextureBytes, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthMask(FXTRUE);
    return true;
}

void BM_GlideFrame(benchmark::State& state) {
    if (!OpenWindow()) {
        state.SkipWithError("the host makes no OpenGL contexts here");
        return;
    }
    const std::vector<Triangle> scene = Scene();
    FxU32 checksum = 0;
    for (auto _ : state) {
        grBufferClear(0x000040, 0, 0xFFFF);
        int current = -1;
        for (const Triangle& t : scene) {
            if (t.texture != current) {
                current = t.texture;
                GrTexInfo info = TextureInfo(nullptr);
                grTexSource(GR_TMU0, static_cast<FxU32>(current) * kTextureBytes, GR_MIPMAPLEVELMASK_BOTH, &info);
            }
            grDrawTriangle(&t.v[0], &t.v[1], &t.v[2]);
        }
        FxU16 pixel = 0;
        grLfbReadRegion(GR_BUFFER_BACKBUFFER, kWidth / 2, kHeight / 2, 1, 1, 2, &pixel);
        checksum += pixel;
        grBufferSwap(1);
        // The recorder keeps every call: a long run would otherwise grow it.
        layer::ClearRecordedGlideCalls();
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["triangles"] = kTriangles;
    // The last frame shows the triangles: a tenth of the screen or more is
    // not the clear colour (an empty frame fails the run).
    std::vector<FxU16> frame(static_cast<std::size_t>(kWidth) * kHeight);
    grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, kWidth, kHeight, kWidth * 2, frame.data());
    const FxU16 clear = 0x40 >> 3;  // the clear colour 0x000040 in 5-6-5
    const auto drawn = std::count_if(frame.begin(), frame.end(), [&](FxU16 p) { return p != clear; });
    state.counters["drawn_pixels"] = static_cast<double>(drawn);
    if (drawn < static_cast<std::ptrdiff_t>(frame.size() / 10)) state.SkipWithError("the frame shows no triangles");
    layer::RemoveGlide();
}
BENCHMARK(BM_GlideFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
