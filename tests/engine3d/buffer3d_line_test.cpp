// The fogged 3D line drawn through the real software device: each end's
// pixels take the haze row of the fog its distance from the camera gives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/vertexbatch.h"
#include "gfx/devicemanager.h"
#include "gfx/gfxpalette.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swdevice_fixture.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "software_only.h"

namespace {

constexpr i32 kWidth = 96, kHeight = 72;
constexpr u8 kClear = 12, kColour = 120;

class SoftwareLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSoftRasterForTesting();
        UseSoftwareRasterTable();
        gRenderStats = GFXRenderStats{};
        gSurfaceCache.Flush();
        SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        palette = swdev::MakePalette();
        // No fog up to 10 units, full fog beyond: the two ends fall in the
        // first and the last haze row whatever the length's approximation.
        gBuffer3DHooks.fogFactor = [](f32 distance) { return distance < 10.0f ? 0.0f : 1.0f; };
    }
    void TearDown() override {
        GS3DBufferManager::CleanupAtExit();
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(nullptr);
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        SetRenderContextHooks(nullptr);
        ResetSoftRasterForTesting();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
    }

    // Draws one line from near the camera on the left to far ahead in
    // frames of the primary buffer on the software device, fogged or not by
    // `fogged`; for each frame the colours of the pixels it set, left to
    // right along the line. The first frame draws through the span buffer;
    // its end leaves the renderer drawing at once, as later frames do.
    std::vector<std::vector<u8>> DrawLines(std::initializer_list<bool> fogged) {
        std::vector<std::vector<u8>> frames;
        auto buffer = std::make_unique<GS3DBuffer>(kWidth, kHeight, 8, false);
        EXPECT_TRUE(buffer->SelectDevice(false, 0, 0, kWidth, kHeight, true));
        GFXSurface* s = buffer->Surface();
        if (s == nullptr || s->width != kWidth) return frames;
        s->SetPalette(palette.get(), 0, 256, true);
        GS3DCamera camera(buffer.get());
        for (const bool fog : fogged) {
            buffer->BeginFrame();
            s->rasterTable->Clear(s, kClear);
            buffer->DrawLine3D(Point3F{-1.0f, 2.0f, 0.0f}, Point3F{1.0f, 60.0f, 0.0f}, kColour, fog);
            buffer->EndFrame();
            std::vector<u8>& drawn = frames.emplace_back();
            buffer->Prepare(0);
            for (i32 x = 0; x < kWidth; ++x) {
                for (i32 y = 0; y < kHeight; ++y) {
                    const u8 p = buffer->pixels[y * buffer->stride + x];
                    if (p != kClear) {
                        drawn.push_back(p);
                        break;
                    }
                }
            }
            buffer->Unprepare(0);
        }
        buffer->SetCamera(nullptr);
        return frames;
    }

    std::unique_ptr<GFXPalette> palette;
};

TEST_F(SoftwareLineTest, FogFollowsTheDistanceOfEachEndInEveryFrame) {
    const std::vector<std::vector<u8>> frames = DrawLines({true, false, true});
    ASSERT_EQ(frames.size(), 3u);
    const std::vector<u8>& fogged = frames[0];
    const std::vector<u8>& plain = frames[1];
    ASSERT_GE(plain.size(), 10u);
    for (const u8 p : plain) EXPECT_EQ(p, kColour);

    ASSERT_EQ(fogged.size(), plain.size());
    const u8* haze = palette->sets[0].hazeTable;
    ASSERT_NE(haze, nullptr);
    const u32 lastRow = palette->shadeLevels - 1;
    const u8 clearAir = haze[kColour];
    const u8 fullFog = haze[lastRow * 256 + kColour];
    const u8 nearlyFull = haze[(lastRow - 1) * 256 + kColour];
    ASSERT_NE(clearAir, fullFog);
    EXPECT_EQ(fogged.front(), clearAir);  // 2.2 units away
    // 60 units away; the fog rises along the line, so the last stepped pixel
    // may stand one row short of the end's.
    EXPECT_TRUE(fogged.back() == fullFog || fogged.back() == nearlyFull) << int(fogged.back());

    // Drawn at once in a later frame, the line is the same.
    EXPECT_EQ(frames[2], fogged);
}

}  // namespace
