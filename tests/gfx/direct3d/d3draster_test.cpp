// The Direct3D raster table over the stand-in: vertex colours per shade,
// alpha and haze mode, the alpha and texture modes' states, texture
// registration's coordinates, bitmap quads with clipping, points and lines,
// rectangles and the haze value.
#include "gfx/direct3d/d3dsurface_fixture.h"

#include <cmath>
#include <cstring>

#include "gfx/direct3d/d3dtexglue.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"

namespace {

using namespace d3dtest;
using namespace win;
using Direct3D::Surface;

// Fixture for tests that read what the raster table sends to the device. It adds a palette with
// one known entry and a helper that submits a quad and hands back one of its recorded vertices;
// the tests set modes through table() and then compare the recorded draws, the recorded calls or
// the surface's cached states.
class D3DRasterTest : public D3DSurfaceFixture {
protected:
    void SetUp() override {
        D3DSurfaceFixture::SetUp();
        // Three different bytes, so that swapped channels would show: index 9 must come out as
        // 0x112233. The palette reaches the surface only in tests that call SetPalette.
        palette.sets[0].colors[9] = GFXPaletteEntry{0x11, 0x22, 0x33, 0x80};
    }
    // The vertex a quad of colour-record vertices gets, through entry 15.
    Direct3D::Vertex1 ColouredVertex(const VertexColour& colour) {
        // The four vertices differ only in x (0 to 3), so the one returned below, index 1, has x 1
        // and y 2 before any texel offset. The helper depends on a quad being drawn by EmitPolygon
        // itself, without End3D; a lone triangle would stay in the batch and the last recorded
        // draw would be an older one.
        for (int i = 0; i < 4; ++i) {
            const ProjectedVertex v{static_cast<float>(i), 2.0f, 0.25f};
            table().AddVertexColour(s(), &v, &colour, 0);
        }
        table().EmitPolygon(s());
        const auto draws = layer::RecordedDirect3DDraws();
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. The blank vertex on the next line keeps back() from being called on an empty
        // list.
        EXPECT_FALSE(draws.empty());
        return draws.empty() ? Direct3D::Vertex1{} : VerticesOf(draws.back())[1];
    }
    GFXPalette palette;
};

// Each case sets the modes on a new surface and checks the packed colours of one vertex. Channels
// are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F. Products are cut as well, so 0x33 through a
// constant of 0x7F is 51 * 127 / 255 = 25, or 0x19.
TEST_F(D3DRasterTest, VertexColoursFollowShadeAlphaAndHazeModes) {
    // The expected values show the order of the fields: 0.5 is the haze, then red 0.2, green 0.4
    // and blue 1.0 (0x3366FF), and last the alpha 0.25 (0x3F).
    const VertexColour record{0.5f, 0.2f, 0.4f, 1.0f, 0.25f};
    const GFXColorF constant{0.5f, 1.0f, 0.0f};
    const GFXColorF light{0.5f, 0.5f, 0.5f};
    struct Case {
        const char* what;
        u32 textureMode, shade, alpha, haze;
        f32 hazeValue, constantAlpha;
        u32 diffuse, specular;
    };
    // The top byte of specular is what haze leaves over: 255 means none, a haze value of 0.25
    // gives 255 - 63 = 0xC0, and the vertex's own 0.5 gives 255 - 127 = 0x80. Rows with texture
    // mode 1 leave the constant colour out of the vertex.
    const Case cases[] = {
        // Texture mode 0 puts the constant colour into the vertex.
        {"constant", 0, 1, 0, 8, 0, 1, 0xFF7FFF00, 0xFF000000},
        {"white when textured", 1, 1, 0, 8, 0, 1, 0xFFFFFFFF, 0xFF000000},
        {"lit: constant x light", 0, 2, 0, 8, 0, 1, 0xFF3F7F00, 0xFF000000},
        {"light alone when textured", 1, 2, 0, 8, 0, 1, 0xFF7F7F7F, 0xFF000000},
        {"per vertex x constant", 0, 4, 0, 8, 0, 1, 0xFF196600, 0xFF000000},
        {"per vertex", 1, 4, 0, 8, 0, 1, 0xFF3366FF, 0xFF000000},
        {"constant alpha", 1, 1, 1, 8, 0, 0.5f, 0x7FFFFFFF, 0xFF000000},
        {"vertex alpha", 1, 1, 2, 8, 0, 1, 0x3FFFFFFF, 0xFF000000},
        {"alpha mode 3 is opaque", 1, 1, 3, 8, 0, 1, 0xFFFFFFFF, 0xFF000000},
        {"haze value", 1, 1, 0, 16, 0.25f, 1, 0xFFFFFFFF, 0xC0000000},
        {"vertex haze", 1, 1, 0, 32, 0, 1, 0xFFFFFFFF, 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeInScene();
        table().SetColour(s(), &constant);
        table().SetLightColour(s(), &light);
        table().SetTextureMode(s(), c.textureMode);
        table().SetShadeMode(s(), c.shade);
        table().SetAlphaMode(s(), c.alpha);
        table().SetAlpha(s(), c.constantAlpha);
        table().SetHazeMode(s(), c.haze);
        table().SetHazeValue(s(), c.hazeValue);
        const Direct3D::Vertex1 v = ColouredVertex(record);
        EXPECT_EQ(v.diffuse, c.diffuse) << std::hex << v.diffuse;
        EXPECT_EQ(v.specular, c.specular) << std::hex << v.specular;
        // Depth is turned round, 1 - 0.25 = 0.75, while the submitted value itself goes into rhw.
        EXPECT_FLOAT_EQ(v.z, 0.75f);
        EXPECT_FLOAT_EQ(v.rhw, 0.25f);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_FOGENABLE), c.haze == 8 ? 0u : 1u);
        // The surface goes first, then the driver it was made on, so that the next case's
        // MakeInScene starts from nothing and no cached state carries over.
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// Haze is kept as a byte, so 0.5 is stored as 127 and read back as 127/255, not as 0.5. The vertex
// then gets 255 - 127 = 0x80 in the top byte of specular.
TEST_F(D3DRasterTest, HazeValueAndTexelOffset) {
    MakeInScene();
    table().SetHazeValue(s(), 0.5f);
    EXPECT_FLOAT_EQ(table().GetHazeValue(s()), 127.0f / 255.0f);
    table().SetHazeMode(s(), 16);
    EXPECT_EQ(table().GetHazeMode(s()), 16u);
    EXPECT_EQ(ColouredVertex(Direct3D::kDefaultColour).specular, 0x80000000u);

    // Texel-space mode 1 moves every vertex by the offset.
    s()->texelSpace = 1;
    // Vertex 1 was submitted at (1, 2) and arrives at (0.5, 1.5), an offset of -0.5 on both axes.
    // Setting the field by hand replaces the mode found when the surface was made.
    const Direct3D::Vertex1 moved = ColouredVertex(Direct3D::kDefaultColour);
    EXPECT_FLOAT_EQ(moved.x, 0.5f);
    EXPECT_FLOAT_EQ(moved.y, 1.5f);
}

// Checks the blend factors and the alpha operation of stage 0 for each alpha mode, on a device
// with the usual blend capabilities and, for modes 1 to 3, on one that makes the surface invert
// texture alpha.
TEST_F(D3DRasterTest, AlphaModesSetBlendAndStageZero) {
    struct Case {
        u32 mode;
        bool invert;
        u32 src, dest, blend;
        u32 alphaOp, arg1, arg2;  // kUnknownState: not expected to be set
    };
    // Serves two ends: written into the state cache it makes a state unknown, and as an expected
    // value it says that the mode must not have touched that state.
    constexpr u32 kAny = Surface::kUnknownState;
    // The values are Direct3D's own: blend factors 5 and 6 are source alpha and its inverse, and
    // alpha operations 1 to 4 are disable, select argument 1, select argument 2 and modulate. An
    // inverted row differs from its plain one only by the complement bit 0x10 on the alpha
    // arguments; the blend factors stay the same.
    const Case cases[] = {
        {1, false, 5, 6, 1, 2, 0, 3},
        {1, true, 5, 6, 1, 2, 0x10, 0x13},
        {4, false, 5, 6, 1, 2, 0, 3},
        {2, false, 5, 6, 1, 3, kAny, 0},
        {2, true, 5, 6, 1, 3, kAny, 0x10},
        {3, false, 5, 6, 1, 4, 2, 0},
        {3, true, 5, 6, 1, 4, 0x12, 0x10},
        {5, false, 5, 2, 1, 2, 0, 3},
        {6, false, 1, 4, 1, 2, 0, 3},
        {0, false, 2, 1, 0, 1, 2, kAny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " invert " << c.invert);
        scenario = layer::DefaultDirect3DScenario();
        if (c.invert) {
            // Takes plain source alpha away from the source factors and inverse source alpha from
            // the destination factors, leaving only the opposite pair. This has to be in the
            // scenario before MakeInScene, and the ASSERT after it confirms that the surface took
            // the inverted path.
            D3DPRIMCAPS& tri = scenario.drivers[0].devices[0].hardware.dpcTriCaps;
            tri.dwSrcBlendCaps = D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_ZERO;
            tri.dwDestBlendCaps = (tri.dwDestBlendCaps | D3DPBLENDCAPS_SRCALPHA) & ~D3DPBLENDCAPS_INVSRCALPHA;
        }
        MakeInScene();
        ASSERT_EQ(s()->invertTextureAlpha, c.invert);
        table().SetAlphaMode(s(), 2);  // away from 0 first, so that 0 is a change
        // Mode 2 is already set by the line above, and setting the current mode sends nothing, so
        // this case has to pass through 0 to make the later call a real change.
        if (c.mode == 2) table().SetAlphaMode(s(), 0);
        // Forget stage 0's alpha states: what the mode sets shows, the rest stays unknown.
        s()->stageStates[0][3] = s()->stageStates[0][4] = s()->stageStates[0][5] = kAny;
        table().SetAlphaMode(s(), c.mode);
        EXPECT_EQ(s()->alphaMode, static_cast<i32>(c.mode));
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_SRCBLEND), c.src);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_DESTBLEND), c.dest);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ALPHABLENDENABLE), c.blend);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), c.alphaOp);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAARG1), c.arg1);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAARG2), c.arg2);
        if (c.mode == 6) {
            // Mode 6 also changes the colour side: 0x23 is the texture factor (3) with the flag
            // that copies its alpha into the colour channels (0x20).
            EXPECT_EQ(s()->CachedStageState(0, D3DTSS_COLORARG2), 0x23u);
        }
        // The same mode again sends nothing.
        layer::ClearRecordedDirect3DCalls();
        table().SetAlphaMode(s(), c.mode);
        EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

TEST_F(D3DRasterTest, AlphaModeZeroLeavesBlendingAloneWhileTransparent) {
    // Without this capability, transparency that is switched on relies on alpha blending. Mode 0
    // then turns off the alpha operation of stage 0 but must keep the blend factors and the
    // blending that mode 1 set; in the table of the test above, mode 0 resets them to 2, 1 and
    // off.
    scenario.drivers[0].devices[0].hardware.dpcTriCaps.dwTextureCaps &= ~D3DPTEXTURECAPS_TRANSPARENCY;
    MakeInScene();
    table().SetTransparency(s(), 1);
    table().SetAlphaMode(s(), 1);
    table().SetAlphaMode(s(), 0);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), D3DTOP_DISABLE);

    // Leaving alpha mode 1 with a constant alpha below 1 puts it back to 1.
    table().SetAlphaMode(s(), 1);
    table().SetAlpha(s(), 0.5f);
    // The constant alpha travels in the top byte of the texture factor, so 0.5 shows up there as
    // 127.
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_TEXTUREFACTOR) >> 24, 127u);
    table().SetAlphaMode(s(), 2);
    EXPECT_EQ(s()->constantAlpha, 255);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_TEXTUREFACTOR) >> 24, 255u);
}

// A texture mode sets the colour stages and also replaces the table's EmitPolygon entry, so later
// polygons take the routine for that mode. Mode 2 has two variants: two passes on a device held to
// one stage, one pass over two stages otherwise.
TEST_F(D3DRasterTest, TextureModesPerVariant) {
    struct Case {
        u8 multiTextureInhibit;
        u32 mode;
        void (*emit)(GFXSurface*);
        u32 colourOp0, colourArg1, colourArg2, colourOp1;
        bool lightingInColour;
    };
    constexpr u32 kAny = Surface::kUnknownState;
    // On one stage the state of stage 1 is expected to stay unknown; with two stages it is 1
    // (disabled) except in mode 2, where it modulates. Only the untextured mode puts lighting into
    // the constant colour.
    const Case cases[] = {
        {1, 0, Direct3D::EmitUntextured, 2, 0, 3, kAny, true},
        {1, 1, Direct3D::EmitTextured, 4, 2, 0, kAny, false},
        {1, 2, Direct3D::EmitLightMappedTwoPass, 2, 2, 0, kAny, false},
        {0, 0, Direct3D::EmitUntextured, 2, 0, 3, 1, true},
        {0, 1, Direct3D::EmitTextured, 4, 2, 0, 1, false},
        {0, 2, Direct3D::EmitLightMappedTwoStage, 4, 2, 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stages " << (c.multiTextureInhibit ? 1 : 2) << " mode " << c.mode);
        // The inhibit flag is read when the surface is made, so the settings have to be in place
        // before MakeInScene.
        Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
        settings.multiTextureInhibit = c.multiTextureInhibit;
        Direct3D::SetHardwareSettings(settings);
        MakeInScene();
        // Starts from some other mode, 2 for the mode 1 cases and 1 for the rest, so that the call
        // under test is a change. The polygon in between leaves one triangle waiting, which the
        // change must draw under the old states.
        table().SetTextureMode(s(), c.mode == 1 ? 2 : 1);
        Polygon(3);
        table().SetTextureMode(s(), c.mode);
        EXPECT_EQ(s()->batchTriangles, 0);  // a change flushes first
        EXPECT_EQ(s()->textureMode, static_cast<i32>(c.mode));
        EXPECT_EQ(table().EmitPolygon, c.emit);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_COLOROP), c.colourOp0);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_COLORARG1), c.colourArg1);
        // In the two-pass variant stage 0 only selects its first argument, so the second one does
        // not matter and is not checked.
        if (c.mode != 2 || c.multiTextureInhibit == 0) {
            EXPECT_EQ(s()->CachedStageState(0, D3DTSS_COLORARG2), c.colourArg2);
        }
        EXPECT_EQ(s()->CachedStageState(1, D3DTSS_COLOROP), c.colourOp1);
        EXPECT_EQ(s()->lightingInColour, c.lightingInColour);
        // Unchanged: nothing is sent and nothing waits on it.
        Polygon(3);
        layer::ClearRecordedDirect3DCalls();
        table().SetTextureMode(s(), c.mode);
        EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
        EXPECT_EQ(s()->batchTriangles, 1);
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// On one stage, light mapping takes over the alpha operation of stage 0 while alphaMode still says
// 3. Setting mode 3 again would be skipped as no change, so leaving texture mode 2 has to put the
// operation back itself: select argument 1 becomes modulate again.
TEST_F(D3DRasterTest, LeavingLightMapsOnOneStageReappliesTheAlphaMode) {
    Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
    settings.multiTextureInhibit = 1;
    Direct3D::SetHardwareSettings(settings);
    MakeInScene();
    table().SetAlphaMode(s(), 3);
    table().SetTextureMode(s(), 2);
    EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    table().SetTextureMode(s(), 1);
    EXPECT_EQ(s()->alphaMode, 3);
    EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), D3DTOP_MODULATE);
}

TEST_F(D3DRasterTest, TextureRepeatWrapsOnlyForOneAndPerspectiveIsOnlyCached) {
    MakeInScene();
    // 2 stands for a value that is neither off nor on and must clamp like 0; the closing 1 shows
    // that wrapping comes back after clamping.
    for (u32 value : {1u, 0u, 2u, 1u}) {
        table().SetTextureRepeat(s(), value);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ADDRESS), value == 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    }
    layer::ClearRecordedDirect3DCalls();
    table().SetPerspectiveCorrection(s(), 0x100);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE), 0u);
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
    table().SetDepthScale(s(), 0.5f, 200.0f);
    EXPECT_FLOAT_EQ(s()->depthScale, 0.5f);
    EXPECT_FLOAT_EQ(s()->flatScale, 200.0f);
}

// Registers a 32 x 16 bitmap whole, in part and with light maps, and checks the scale and offset
// kept in the record, then that a submitted vertex goes through them.
TEST_F(D3DRasterTest, RegisteredTexturesScaleOffsetAndClamp) {
    struct Case {
        const char* what;
        i32 w, h, x, y, mip;
        bool lightMap;
        u8 lmWidth, lmHeight, lmX, lmY;
        f32 scaleU, offsetU, lightScaleU, lightOffsetU;
        u8 clamped;
    };
    // Light-map widths are rounded up to a power of two before dividing: 17 becomes 32, so 16
    // light texels give a scale of 0.5, while 9 becomes 16 and gives 1.0. The offset is half a
    // light texel, 0.5 / 32 or 0.5 / 16, plus the map's own x. Clamping needs the whole bitmap
    // and, if there is a light map, one at 0 with the full 17 samples.
    const Case cases[] = {
        {"whole bitmap", 32, 16, 0, 0, 0, false, 0, 0, 0, 0, 1.0f, 0.0f, 0, 0, 1},
        {"part of it", 16, 16, 8, 0, 0, false, 0, 0, 0, 0, 0.5f, 4.0f, 0, 0, 0},
        // 32 / 2 = 16 light texels over a 32-wide power of two.
        {"whole with fitting light map", 32, 16, 0, 0, 1, true, 17, 9, 0, 0, 1.0f, 0.0f, 0.5f, 0.5f / 32, 1},
        {"light map not at 0", 32, 16, 0, 0, 1, true, 17, 9, 2, 0, 1.0f, 0.0f, 0.5f, 2 * 0.5f / 32 + 0.5f / 32, 0},
        {"light map too small", 32, 16, 0, 0, 1, true, 9, 9, 0, 0, 1.0f, 0.0f, 1.0f, 0.5f / 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeInScene();
        GFXBitmap* bitmap = GFXBitmap::Create(32, 16, 8);
        LightMapRecord* lm = nullptr;
        if (c.lightMap) {
            lm = GFXAllocLightMap(s(), c.lmWidth * c.lmHeight);
            ASSERT_NE(lm, nullptr);
            lm->width = c.lmWidth;
            lm->height = c.lmHeight;
            lm->x = c.lmX;
            lm->y = c.lmY;
        }
        table().RegisterTexture(s(), c.w, 7, 8, c.h, c.x, c.y, c.mip, lm, bitmap, 0);
        // The lookup by the same two ids makes the record current; the checks below and the
        // textured vertex both read that current record.
        ASSERT_TRUE(table().LookUpTexture(s(), 7, 8));
        const Direct3D::TextureRecord* r = s()->textureRegistry->current;
        EXPECT_FLOAT_EQ(r->textureScaleU, c.scaleU);
        EXPECT_FLOAT_EQ(r->textureOffsetU, c.offsetU);
        EXPECT_FLOAT_EQ(r->textureScaleV, static_cast<f32>(c.h) / 16.0f);
        if (c.lightMap) {
            EXPECT_FLOAT_EQ(r->lightMapScaleU, c.lightScaleU);
            EXPECT_FLOAT_EQ(r->lightMapOffsetU, c.lightOffsetU);
            EXPECT_EQ(r->lightMapWidth, Direct3D::RoundTextureSize(c.lmWidth));
        }
        EXPECT_EQ(r->clamped, c.clamped);
        // Textured vertices go through the record's scale and offset.
        table().SetTextureMode(s(), 1);
        const TextureCoord tex{0.5f, 1.0f};
        const ProjectedVertex v{1, 1, 1};
        table().AddVertexTexColour(s(), &v, &tex, &Direct3D::kDefaultColour, 0);
        EXPECT_FLOAT_EQ(s()->vertices[s()->vertexCount - 1].u, 0.5f * c.scaleU + c.offsetU);
        // Drops the vertex again, as no polygon is emitted from it.
        --s()->vertexCount;
        // The surface was given the bitmap by pointer, so it is released before the bitmap is
        // destroyed.
        surface.reset();
        GFXBitmap::Destroy(bitmap);
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
    // Zero comes out as the top bit, not as 0 or 1, so an empty size must not be passed in the
    // hope of a small texture. A power of two is kept and anything above it goes up to the next,
    // 65 to 128.
    EXPECT_EQ(Direct3D::RoundTextureSize(0), 0x80000000u);
    EXPECT_EQ(Direct3D::RoundTextureSize(64), 64u);
    EXPECT_EQ(Direct3D::RoundTextureSize(65), 128u);
}

TEST_F(D3DRasterTest, RegisteredLightMapTexturesAndFillSizes) {
    MakeInScene();
    LightMapRecord* lm = GFXAllocLightMap(s(), 17 * 17);
    ASSERT_NE(lm, nullptr);
    lm->width = lm->height = 17;
    // An empty callback will do, since the test only registers and looks up and no texture is
    // filled.
    auto fill = [](GFXBitmap*, u32, u32) {};
    table().RegisterLightMap(s(), fill, 3, 4, 64, 0, 0, lm);
    ASSERT_TRUE(table().LookUpTexture(s(), 3, 4));
    Direct3D::TextureRecord* r = s()->textureRegistry->current;
    EXPECT_EQ(r->clamped, 1);
    EXPECT_FLOAT_EQ(r->textureScaleU, 1.0f);
    EXPECT_FLOAT_EQ(r->lightMapScaleU, 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(r->lightMapOffsetV, 0.5f / 32.0f);
    // The source is what tells one generated picture from another. Setting the size that is
    // already in force, 64, must leave it alone; a new size, 32, has to give the record a new one,
    // here four further on.
    const std::uintptr_t serial = r->source;
    table().SetFillTextureSize(s(), 64);
    EXPECT_EQ(r->source, serial);
    table().SetFillTextureSize(s(), 32);
    EXPECT_EQ(r->fillSize, 32u);
    EXPECT_EQ(r->source, serial + 4);
}

// A generated texture (a far terrain tile, filled by its callback) and a
// bitmap whose serial is the same number are two textures: the registry's
// serials and the bitmaps' are counted apart and meet, and the tile took the
// bitmap's picture (the far shore drawn black) or the bitmap the tile's.
TEST_F(D3DRasterTest, AGeneratedTextureAndABitmapOfTheSameSerialAreTwoTextures) {
    MakeInScene();
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    // Fills the tile with index 9, so the palette must be set before the texture is made.
    auto fill = [](GFXBitmap* b, u32, u32) { std::memset(b->pixels, 9, static_cast<size_t>(b->stride * b->height)); };
    table().RegisterLightMap(s(), fill, 3, 4, 16, 0, 0, nullptr);
    ASSERT_TRUE(table().LookUpTexture(s(), 3, 4));
    GFXBitmap* bitmap = GFXBitmap::Create(16, 16, 8);
    ASSERT_NE(bitmap, nullptr);
    for (const bool tileFirst : {true, false}) {
        SCOPED_TRACE(tileFirst ? "the tile first" : "the bitmap first");
        // Each order starts with an empty cache; otherwise the second round would find the entries
        // of the first and prove nothing.
        s()->textureCache->Flush();
        ASSERT_TRUE(table().LookUpTexture(s(), 3, 4));
        // Forces the clash by giving the bitmap the number the tile's record has at this moment.
        bitmap->serial = static_cast<u32>(s()->textureRegistry->current->source);
        const Direct3D::VideoTextureEntry* tile = nullptr;
        const Direct3D::VideoTextureEntry* picture = nullptr;
        for (i32 pass = 0; pass < 2; ++pass) {
            // With tileFirst the tile is made in pass 0 and the bitmap in pass 1; without it the
            // comparison turns round and the bitmap comes first. Both orders matter, because
            // whichever came second would be handed the other's entry.
            if ((pass == 0) == tileFirst) {
                ASSERT_TRUE(Direct3D::MakeRecordTextureCurrent(s(), 0, Direct3D::TextureForm::kPlain));
                tile = s()->textureCache->current;
            } else {
                ASSERT_TRUE(Direct3D::MakeBitmapTextureCurrent(s(), bitmap, Direct3D::TextureForm::kPlain));
                picture = s()->textureCache->current;
            }
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_NE(tile, picture);
    }
    GFXBitmap::Destroy(bitmap);
}

// Setting a, b and a again must leave two records, not three: a known bitmap is found again and
// made current. Its record is keyed by the bitmap's address, so the bitmaps have to outlive their
// records.
TEST_F(D3DRasterTest, SetTextureRegistersABitmapOnceAndLooksItUpAfter) {
    MakeInScene();
    GFXBitmap* a = GFXBitmap::Create(16, 16, 8);
    GFXBitmap* b = GFXBitmap::Create(8, 8, 8);
    table().SetTexture(s(), a);
    EXPECT_EQ(s()->textureRegistry->InUseCount(), 1);
    table().SetTexture(s(), b);
    table().SetTexture(s(), a);
    EXPECT_EQ(s()->textureRegistry->InUseCount(), 2);
    EXPECT_EQ(s()->textureRegistry->current->source, reinterpret_cast<std::uintptr_t>(a));
    EXPECT_EQ(s()->textureRegistry->current->clamped, 1);
    // A change of texture draws the waiting triangles first.
    Polygon(3);
    // The waiting triangle was submitted with a, so it must be drawn before b becomes current.
    table().SetTexture(s(), b);
    EXPECT_EQ(s()->batchTriangles, 0);
    table().FlushTextureCache(s());
    EXPECT_EQ(s()->textureRegistry->InUseCount(), 0);
    surface.reset();
    GFXBitmap::Destroy(a);
    GFXBitmap::Destroy(b);
}

// ---- 2D ----

TEST_F(D3DRasterTest, BitmapQuadsAreClippedAndWhollyOutsideAddNothing) {
    struct Case {
        const char* what;
        GFXPoint at;
        bool drawn;
        f32 x0, x1, u0, u1;
    };
    // A 16 x 8 bitmap (texture 16 x 8) against the clip rectangle 0..63.
    const Case cases[] = {
        {"inside", {10, 10}, true, 10, 26, 0, 1},
        {"left half outside", {-8, 10}, true, 0, 8, 0.5f, 1},
        {"right part outside", {60, 10}, true, 60, 64, 0, 0.25f},
        {"wholly left", {-16, 10}, false, 0, 0, 0, 0},
        {"wholly below", {10, 48}, false, 0, 0, 0, 0},
    };
    // The clip rectangle's last column is 63, so the right edge is cut at x 64. At x 60 that
    // leaves 4 of 16 texels, u 0 to 0.25; at x -8 the first 8 are cut and u starts at 0.5. The
    // bitmap at -16 ends exactly on the edge and must add no draw.
    MakeInScene();
    GFXBitmap* bitmap = GFXBitmap::Create(16, 8, 8);
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = layer::RecordedDirect3DDraws().size();
        table().DrawBitmap(s(), bitmap, &c.at, 0);
        // A bitmap quad leaves no vertices behind, whether drawn or clipped away, so it cannot mix
        // with a polygon being built.
        EXPECT_EQ(s()->vertexCount, 0);
        const auto draws = layer::RecordedDirect3DDraws();
        ASSERT_EQ(draws.size(), before + (c.drawn ? 1 : 0));
        if (!c.drawn) continue;
        EXPECT_EQ(draws.back().type, D3DPT_TRIANGLEFAN);
        const auto v = VerticesOf(draws.back());
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, c.x0);
        EXPECT_FLOAT_EQ(v[1].x, c.x1);
        EXPECT_FLOAT_EQ(v[0].u, c.u0);
        EXPECT_FLOAT_EQ(v[1].u, c.u1);
        // White diffuse and a full top byte in specular leave the bitmap's own colours unlit and
        // free of haze.
        EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(v[0].specular, 0xFF000000u);
        EXPECT_FLOAT_EQ(v[2].z, 1.0f);
    }
    // Point filtering for the quad, the driver's filters after it.
    EXPECT_FALSE(CallsStartingWith("IDirect3DDevice3::SetTextureStageState(0, 16, 1)").empty());
    EXPECT_EQ(s()->CachedStageState(0, D3DTSS_MAGFILTER), s()->deviceRecord->magFilter);
    // A non-power-of-two source area: a sub-rectangle and a stretch.
    GFXBitmap* odd = GFXBitmap::Create(12, 8, 8);
    // Source rectangles include their last texel: 2 to 5 is 4 texels, so the quad ends at x 4. The
    // 12-wide bitmap lies in a 16-wide texture, hence u from 2/16 to 6/16, and the whole bitmap,
    // as in the stretch below, ends at 12/16 rather than 1.
    const GFXRect source{2, 0, 5, 7};
    const GFXPoint at{0, 0};
    table().DrawBitmapSub(s(), odd, &source, &at, 0);
    auto v = VerticesOf(layer::RecordedDirect3DDraws().back());
    EXPECT_FLOAT_EQ(v[1].x, 4.0f);
    EXPECT_FLOAT_EQ(v[0].u, 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(v[1].u, 6.0f / 16.0f);
    const GFXSize size{24, 16};
    table().DrawBitmapStretch(s(), odd, &at, &size, 0);
    v = VerticesOf(layer::RecordedDirect3DDraws().back());
    EXPECT_FLOAT_EQ(v[2].y, 16.0f);
    EXPECT_FLOAT_EQ(v[1].u, 12.0f / 16.0f);
    surface.reset();
    GFXBitmap::Destroy(bitmap);
    GFXBitmap::Destroy(odd);
}

TEST_F(D3DRasterTest, PointsAndLinesAreNeverBatchedOrTextured) {
    MakeInScene();
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    table().SetTextureMode(s(), 1);
    // Leaves one triangle in the batch, so that the end of the test can show that points and lines
    // go round it.
    Polygon(3);
    layer::ClearRecordedDirect3DCalls();
    const size_t before = layer::RecordedDirect3DDraws().size();
    const GFXPoint a{3, 4}, b{9, 4};
    table().DrawPoint(s(), &a, 0.25f, 9);
    table().DrawLine(s(), &a, &b, 9);
    const auto draws = layer::RecordedDirect3DDraws();
    ASSERT_EQ(draws.size(), before + 2);
    EXPECT_EQ(draws[before].type, D3DPT_POINTLIST);
    EXPECT_EQ(draws[before].count, 1u);
    const auto point = VerticesOf(draws[before]);
    EXPECT_EQ(point[0].diffuse, 0xFF112233u);
    EXPECT_EQ(point[0].specular, 0xFF112233u);
    EXPECT_FLOAT_EQ(point[0].z, 0.75f);
    EXPECT_FLOAT_EQ(point[0].rhw, 0.25f);
    EXPECT_EQ(draws[before + 1].type, D3DPT_LINELIST);
    EXPECT_EQ(VerticesOf(draws[before + 1])[1].x, 9.0f);
    // The prefix also matches SetTextureStageState, so this exact list shows that the point and
    // the line each unbind the texture of stage 0 and change no stage state.
    EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::SetTexture"),
              (std::vector<std::string>{"IDirect3DDevice3::SetTexture(0, null)", "IDirect3DDevice3::SetTexture(0, null)"}));
    // The waiting triangle is untouched.
    EXPECT_EQ(s()->batchTriangles, 1);
    EXPECT_EQ(s()->vertexCount, 3);

    // A rectangle's outline is four lines.
    const GFXRect r{1, 2, 5, 6};
    table().DrawRect(s(), &r, 9);
    // Two draws from the point and the line, plus four sides.
    EXPECT_EQ(layer::RecordedDirect3DDraws().size(), before + 6);
}

TEST_F(D3DRasterTest, FillRectDrawsAnUntexturedFanWithoutDepthTest) {
    MakeInScene();
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    // Depth testing is on beforehand so that the checks at the end can tell restoring it from
    // leaving it off.
    table().SetDepthTest(s(), 1);
    // Unlike a bitmap's source rectangle, the far edges are used as they stand: the fan ends at x
    // 12 and y 13, not one further.
    const GFXRect r{2, 3, 12, 13};
    table().FillRect(s(), &r, 0.25f, 9);
    const auto draw = layer::RecordedDirect3DDraws().back();
    EXPECT_EQ(draw.type, D3DPT_TRIANGLEFAN);
    const auto v = VerticesOf(draw);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[1].x, 12.0f);
    EXPECT_FLOAT_EQ(v[2].y, 13.0f);
    EXPECT_FLOAT_EQ(v[0].z, 0.75f);
    EXPECT_EQ(v[0].diffuse, 0xFF112233u);
    // Depth off around the draw, then back to mode 1.
    EXPECT_FALSE(CallsStartingWith("IDirect3DDevice3::SetRenderState(7, 0)").empty());
    EXPECT_EQ(s()->depthMode, 1);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZENABLE), 1u);
    EXPECT_EQ(s()->textureMode, 0);
}

TEST_F(D3DRasterTest, ColourIndexUsesTheSetOfTheIdAndAlphaModeFour) {
    MakeInScene();
    // The second set is found by its id, 77, not by its position. Its entry 9 has 0x40 in the
    // fourth byte, which matters only in alpha mode 4.
    palette.setCount = 2;
    palette.sets[1].id = 77;
    palette.sets[1].colors[9] = GFXPaletteEntry{0xFF, 0, 0, 0x40};
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    table().SetColourIndex(s(), 9, 77);
    EXPECT_EQ(s()->constantColour, 0xFF0000u);
    // Outside alpha mode 4 the entry's fourth byte is ignored and the factor stays opaque, 0xFF;
    // in mode 4 the same call below takes 0x40 as the constant alpha.
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_TEXTUREFACTOR), 0xFFFF0000u);
    table().SetColourIndex(s(), 9, 5);  // unknown id: the first set
    EXPECT_EQ(s()->constantColour, 0x112233u);
    table().SetAlphaMode(s(), 4);
    table().SetColourIndex(s(), 9, 77);
    EXPECT_EQ(s()->constantAlpha, 0x40);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_TEXTUREFACTOR), 0x40FF0000u);
    // The light intensity is a grey light colour.
    table().SetLightIntensity(s(), 0.5f);
    EXPECT_EQ(s()->lightColour, 0xFF7F7F7Fu);
    // The lit colour is the constant colour times the light, channel by channel: 0xFF0000 under
    // 0x7F7F7F gives 0x7F0000, worked out again when the light changes.
    EXPECT_EQ(s()->litColour, 0xFF7F0000u);
}

}  // namespace
