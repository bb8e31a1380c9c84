// The same small scene drawn by the software back end and by the Direct3D
// back end on the stand-in that draws: after the palette the two pictures
// agree within a stated tolerance, and where they do not, it is at an edge.
#include <gtest/gtest.h>

#include "d3dpixels_fixture.h"
#include "gfx/gfxbitmap.h"
#include "gfx/parity.h"
#include "gfx/rastertable.h"
#include "gfx/renderstats.h"
#include "gfx/software/swdevice_fixture.h"

namespace {

using namespace d3dtest;

// Per channel, after the palette. The Direct3D target holds 5-6-5 pixels
// (rounding moves a channel by up to 4); the software back end shades in 64
// steps and hazes in 64 rows, each cut towards black (up to 4 more), and
// matches every shaded, hazed or blended colour to the nearest entry of a
// ramp whose steps are 4 apart (2 more). The textures step by one ramp level
// (4) from texel to texel, which the driver's linear filter may mix where the
// software back end takes the nearest texel. Flat colours agree to within
// the 5-6-5 rounding.
constexpr int kChannelTolerance = 12;
// Along an edge a line of pixels may fall to the other side: the software
// back end and the driver place pixel centres alike, but the rectangle fill
// takes its right and bottom edges in where the driver's quad leaves them
// out, and the 8 x 8 sprite's pattern is all edges. Up to 3% of the 19200
// pixels may differ (about 0.3% do), and only where a neighbour shows
// another colour.
constexpr double kEdgeShare = 0.03;

constexpr i32 kW = 160, kH = 120;

u8 Grey(int level) { return static_cast<u8>(ramp::kGrey + level); }
u8 Red(int level) { return static_cast<u8>(ramp::kRed + level); }
u8 Green(int level) { return static_cast<u8>(ramp::kGreen + level); }
u8 Blue(int level) { return static_cast<u8>(ramp::kBlue + level); }

struct Scene {
    // A palettised texture (red ramp) and a colour-keyed bitmap (index 0
    // keyed out) for the bitmap quad.
    swdev::BitmapPtr ground = swdev::MakeTexture(16, 16, 0, [](i32 x, i32 y) { return Red(20 + x + y); });
    swdev::BitmapPtr sprite = swdev::MakeTexture(8, 8, 0, [](i32 x, i32 y) {
        return (x + y) % 3 == 0 ? u8{0} : Green(30 + 3 * x);
    });
    Scene() { sprite->flags |= 1; }

    void Draw(GFXSurface* s) const {
        GFXRasterTable* rt = s->rasterTable;
        s->LockCounted(0);
        parity::BeginFrame(s, Grey(20));

        // Textured, between the outer texels' centres.
        constexpr f32 a0 = 0.5f / 16, a1 = 15.5f / 16;
        rt->SetTextureMode(s, 1);
        rt->SetTexture(s, ground.get());
        swdev::Polygon(s, {{4, 4, 0.3f, a0, a0}, {76, 4, 0.3f, a1, a0}, {76, 56, 0.3f, a1, a1}, {4, 56, 0.3f, a0, a1}},
                       true);
        rt->SetTextureMode(s, 0);

        // Flat.
        rt->SetColourIndex(s, Green(40), 0);
        swdev::Polygon(s, {{84, 4, 0.5f}, {156, 10, 0.5f}, {100, 56, 0.5f}});

        // Gouraud: a near-white grey lit from full to a fifth.
        rt->SetShadeMode(s, 4);
        rt->SetColourIndex(s, Grey(60), 0);
        swdev::Polygon(s, {{4, 64, 0.5f, 0, 0, 1.0f, 1.0f, 1.0f}, {76, 64, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f},
                           {40, 116, 0.5f, 0, 0, 0.2f, 0.2f, 0.2f}},
                       false, true);
        rt->SetShadeMode(s, 1);

        // Fogged half way towards the haze colour (black).
        rt->SetHazeMode(s, 16);
        rt->SetHazeValue(s, 0.5f);
        rt->SetColourIndex(s, Green(60), 0);
        swdev::Polygon(s, {{84, 64, 0.5f}, {120, 64, 0.5f}, {120, 84, 0.5f}, {84, 84, 0.5f}});
        rt->SetHazeMode(s, 8);

        // Half-transparent grey over the grey background: the mean of the
        // two, which the ramp holds exactly.
        rt->SetAlphaMode(s, 4);
        rt->SetColourIndex(s, Grey(40), 1);
        swdev::Polygon(s, {{84, 90, 0.8f}, {124, 92, 0.8f}, {90, 116, 0.8f}});
        rt->SetAlphaMode(s, 0);
        rt->End3D(s);

        const GFXRect rect{124, 64, 155, 83};
        rt->FillRect(s, &rect, 0.5f, Blue(30));
        const GFXPoint at{130, 96};
        rt->DrawBitmap(s, sprite.get(), &at, 0);
        rt->End3D(s);
        s->UnlockCounted();
    }
};

class D3DParityTest : public D3DPixelFixture {
protected:
    void SetUp() override {
        D3DPixelFixture::SetUp();
        if (IsSkipped()) return;
        ResetSoftRasterForTesting();
        UseSoftwareRasterTable();
        gRenderStats = GFXRenderStats{};
        gSurfaceCache.Flush();
        ClearCacheNoise();
    }
    void TearDown() override {
        ResetSoftRasterForTesting();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        D3DPixelFixture::TearDown();
    }
};

TEST_F(D3DParityTest, SoftwareAndDirect3DDrawTheSameScene) {
    const Scene scene;
    const Picture soft = parity::SoftwarePicture(kW, kH, palette(), [&](GFXSurface* target) { scene.Draw(target); });

    const HWND big = CreateWindowExA(0, "D3DSurfaceTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                     nullptr, nullptr);
    ASSERT_NE(big, nullptr);
    Start();
    surface.reset(Direct3D::Surface::Create(big, 0));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(s()->width, kW);
    ASSERT_TRUE(s()->SetPalette(palette(), 0, 256, true));
    scene.Draw(s());
    const Picture d3d = Read(s()->backBuffer, kW, kH);
    ASSERT_EQ(d3d.pixels.size(), soft.pixels.size());

    // Inside each part of the scene, both show what it should.
    const struct {
        const char* what;
        i32 x, y;
        Rgb colour;
    } probes[] = {
        {"background", 150, 110, ramp::ColourOf(*palette(), Grey(20))},
        {"flat", 110, 20, ramp::ColourOf(*palette(), Green(40))},
        {"translucent", 95, 97, ramp::ColourOf(*palette(), Grey(30))},
        {"fogged", 100, 74, ramp::ColourOf(*palette(), Green(30))},
        {"filled", 140, 74, ramp::ColourOf(*palette(), Blue(30))},
        {"keyed out", 130, 96, ramp::ColourOf(*palette(), Grey(20))},
        {"sprite", 131, 96, ramp::ColourOf(*palette(), Green(33))},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_LE(Distance(soft.At(probe.x, probe.y), probe.colour), kChannelTolerance);
        EXPECT_LE(Distance(d3d.At(probe.x, probe.y), probe.colour), kChannelTolerance);
    }

    EXPECT_EQ(parity::Disagreement(soft, d3d, kChannelTolerance, kEdgeShare), "");
}

}  // namespace
