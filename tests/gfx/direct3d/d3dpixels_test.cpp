// The Direct3D surface and device with real pixels: the texel-space probe on
// drivers that place pixel centres differently, capture of a drawn frame, the
// light-map switch, and the whole device path from the manager to the host's
// presented picture, through a lost surface.
#include <gtest/gtest.h>

#include "d3dpixels_fixture.h"
#include "gfx/devicemanager.h"
#include "gfx/direct3d/d3ddevice.h"
#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"
#include "platform/win/compose.h"

namespace {

using namespace d3dtest;
using Direct3D::Surface;

class D3DPixelTest : public D3DPixelFixture {
protected:
    // A flat quad of the constant colour, drawn and read back.
    void FlatQuad(float x0, float y0, float x1, float y1) {
        s()->LockCounted(0);
        const ProjectedVertex corners[4] = {{x0, y0, 0.5f}, {x1, y0, 0.5f}, {x1, y1, 0.5f}, {x0, y1, 0.5f}};
        for (const ProjectedVertex& v : corners) table().AddVertex(s(), &v, 0);
        table().EmitPolygon(s());
        table().End3D(s());
        s()->UnlockCounted();
    }
};

// The probe draws a quad from x 0.5 to 7.5 and looks where it starts. Under
// integer centres pixel 1 comes first, so mode 1 is tried, whose offset
// moves the quad: by -0.5 it then starts at pixel 0 (mode 1 kept), by +0.5 at
// pixel 1 (0). Under half-integer centres pixel 0 comes first (2). With the
// mode measured, the same quad lights the pixels the table says.
TEST_F(D3DPixelTest, TheProbeMeasuresWherePixelCentresFall) {
    struct Case {
        bool halfPixelCentres;
        i32 texelOffsetPos;
        i32 mode;
        int first, last;  // of row 1 lit by a quad from (0.5, 0.5) to (7.5, 2.5)
    };
    const Case cases[] = {
        {false, 0, 1, 0, 6},
        {false, 1, 0, 1, 7},
        {true, 0, 2, 0, 6},
        {true, 1, 2, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "half " << c.halfPixelCentres << ", offset sign " << c.texelOffsetPos);
        Direct3D::SetHardwareSettings(Direct3D::HardwareSettingsFrom(0, 0, 0, c.texelOffsetPos));
        scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].halfPixelCentres = c.halfPixelCentres;
        Make();
        EXPECT_EQ(s()->texelSpace, c.mode);
        // The probe leaves a cleared target behind.
        const Picture after = Read(s()->backBuffer, kWidth, kHeight);
        ASSERT_FALSE(after.pixels.empty());
        EXPECT_EQ(after.At(1, 0), (Rgb{0, 0, 0}));
        EXPECT_EQ(after.At(0, 0), (Rgb{0, 0, 0}));

        FlatQuad(0.5f, 0.5f, 7.5f, 2.5f);
        const Picture p = Read(s()->backBuffer, kWidth, kHeight);
        ASSERT_FALSE(p.pixels.empty());
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(p.At(x, 1)[0], x >= c.first && x <= c.last ? 255 : 0) << x;
        Restart();
    }
}

// A frame drawn full screen, flipped, and captured: each channel narrowed to
// the mode's bits and widened back by a shift, as the capture takes it.
TEST_F(D3DPixelTest, CaptureHandsOverTheFlippedFrame) {
    for (const bool rgb565 : {true, false}) {
        SCOPED_TRACE(rgb565 ? "5-6-5" : "5-5-5");
        scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].rgb565 = rgb565;
        Make(true);
        const i32 w = s()->width, h = s()->height;
        ASSERT_TRUE(s()->SetPalette(palette(), 0, 256, true));
        const u8 background = ramp::kGrey + 20, colour = ramp::kGreen + 45;
        s()->LockCounted(0);
        table().Clear(s(), background);
        table().SetColourIndex(s(), colour, 0);
        for (const ProjectedVertex& v : {ProjectedVertex{100, 50, 0.5f}, ProjectedVertex{300, 50, 0.5f},
                                         ProjectedVertex{300, 200, 0.5f}, ProjectedVertex{100, 200, 0.5f}})
            table().AddVertex(s(), &v, 0);
        table().EmitPolygon(s());
        table().End3D(s());
        s()->UnlockCounted();
        s()->Flip();

        GFXBitmap* bitmap = GFXBitmap::Create(w, h, 24);
        s()->CaptureToBitmap(bitmap);
        const auto captured = [&](int x, int y) {
            const u8* p = bitmap->pixels + static_cast<size_t>(bitmap->stride) * y + x * 3;
            return Rgb{p[2], p[1], p[0]};
        };
        const auto expected = [&](u8 index) {
            Rgb out = ramp::ColourOf(*palette(), index);
            for (int i = 0; i < 3; ++i) {
                const int bits = i == 1 && rgb565 ? 6 : 5;
                out[i] = ((out[i] * ((1 << bits) - 1) + 127) / 255) << (8 - bits);
            }
            return out;
        };
        EXPECT_EQ(captured(200, 100), expected(colour));
        EXPECT_EQ(captured(100, 50), expected(colour));
        EXPECT_EQ(captured(299, 199), expected(colour));
        EXPECT_EQ(captured(300, 100), expected(background));
        EXPECT_EQ(captured(5, 5), expected(background));
        EXPECT_EQ(captured(w - 1, h - 1), expected(background));
        GFXBitmap::Destroy(bitmap);
        Restart();
    }
}

// A texture lit by a light map that is dark everywhere: black while light
// maps are on (the default), the texture's own colour once the command
// turns them off, and black again when it turns them back on.
TEST_F(D3DPixelTest, TheLightMapsCommandSwitchesTheLightMapPass) {
    for (const u8 multiTextureInhibit : {u8{1}, u8{0}}) {
        SCOPED_TRACE(multiTextureInhibit ? "one stage" : "two stages");
        Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
        settings.multiTextureInhibit = multiTextureInhibit;
        Direct3D::SetHardwareSettings(settings);
        Make();
        ASSERT_EQ(s()->stageCount, multiTextureInhibit ? 1 : 2);
        ASSERT_TRUE(s()->SetPalette(palette(), 0, 256, true));
        const u8 red = ramp::kRed + 63;
        GFXBitmap* bitmap = GFXBitmap::Create(16, 16, 8);
        std::memset(bitmap->pixels, red, static_cast<size_t>(bitmap->stride) * 16);
        LightMapRecord* lightMap = GFXAllocLightMap(s(), 9 * 9);
        ASSERT_NE(lightMap, nullptr);
        lightMap->width = lightMap->height = 9;
        lightMap->x = lightMap->y = 0;
        for (int i = 0; i < 81; ++i) lightMap->Samples()[i] = 0;
        table().RegisterTexture(s(), 16, 1, 2, 16, 0, 0, 1, lightMap, bitmap, 0);

        const auto draw = [&] {
            layer::ClearRecordedDirect3DCalls();
            s()->LockCounted(0);
            table().Clear(s(), ramp::kGrey + 30);
            EXPECT_TRUE(table().LookUpTexture(s(), 1, 2));
            table().SetTextureMode(s(), 2);
            const ProjectedVertex vs[4] = {{8, 8, 0.5f}, {40, 8, 0.5f}, {40, 40, 0.5f}, {8, 40, 0.5f}};
            const TextureCoord tex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i) table().AddVertexTexColour(s(), &vs[i], &tex[i], &Direct3D::kDefaultColour, 0);
            table().EmitPolygon(s());
            table().End3D(s());
            s()->UnlockCounted();
            return Read(s()->backBuffer, kWidth, kHeight).At(24, 24);
        };
        const char* const command[] = {"lightMaps"};
        const size_t passes = multiTextureInhibit ? 2 : 1;

        EXPECT_TRUE(s()->lightMapsOn);
        EXPECT_EQ(draw(), (Rgb{0, 0, 0}));
        EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::DrawPrimitive").size(), passes);

        s()->Command(1, command);
        EXPECT_EQ(draw(), (Rgb{255, 0, 0}));
        EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::DrawPrimitive").size(), 1u);
        if (!multiTextureInhibit) {
            EXPECT_EQ(s()->CachedStageState(1, win::D3DTSS_COLOROP), win::D3DTOP_DISABLE);
            EXPECT_TRUE(CallsStartingWith("IDirect3DDevice3::SetTexture(1, texture#").empty());
        }

        s()->Command(1, command);
        EXPECT_EQ(draw(), (Rgb{0, 0, 0}));
        EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::DrawPrimitive").size(), passes);

        surface.reset();
        GFXBitmap::Destroy(bitmap);
        Restart();
    }
}

// Triangles already waiting when the switch comes are drawn as submitted.
TEST_F(D3DPixelTest, TheLightMapsCommandDrawsWaitingTrianglesFirst) {
    Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
    settings.multiTextureInhibit = 1;
    Direct3D::SetHardwareSettings(settings);
    Make();
    GFXBitmap* bitmap = GFXBitmap::Create(16, 16, 8);
    LightMapRecord* lightMap = GFXAllocLightMap(s(), 9 * 9);
    ASSERT_NE(lightMap, nullptr);
    lightMap->width = lightMap->height = 9;
    lightMap->x = lightMap->y = 0;
    table().RegisterTexture(s(), 16, 1, 2, 16, 0, 0, 1, lightMap, bitmap, 0);
    s()->LockCounted(0);
    ASSERT_TRUE(table().LookUpTexture(s(), 1, 2));
    table().SetTextureMode(s(), 2);
    layer::ClearRecordedDirect3DCalls();
    const TextureCoord tex{0, 0};
    for (int i = 0; i < 3; ++i) {
        const ProjectedVertex v{static_cast<float>(i * 8), static_cast<float>(i * 4), 0.5f};
        table().AddVertexTexColour(s(), &v, &tex, &Direct3D::kDefaultColour, 0);
    }
    table().EmitPolygon(s());
    EXPECT_EQ(s()->batchTriangles, 1);
    const char* const command[] = {"lightMaps"};
    s()->Command(1, command);
    EXPECT_EQ(s()->batchTriangles, 0);
    EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::DrawPrimitive").size(), 2u);
    s()->UnlockCounted();
    surface.reset();
    GFXBitmap::Destroy(bitmap);
}

// ---- the whole device ---------------------------------------------------------------------------

class D3DDevicePathTest : public D3DPixelFixture {
protected:
    void TearDown() override {
        while (GFXDeviceManager::ReferenceCount() > 0) GFXDeviceManager::Release();
        gDisplayModeChanged = 0;
        D3DPixelFixture::TearDown();
    }

    // A frame: cleared to the background, a flat quad of the colour over
    // (16, 12) .. (48, 36) of the surface.
    static void DrawFrame(GFXDevice* device, u8 background, u8 colour) {
        GFXSurface* s = device->GetSurface();
        device->Lock(0);
        s->rasterTable->Clear(s, background);
        s->rasterTable->SetColourIndex(s, colour, 0);
        for (const ProjectedVertex& v : {ProjectedVertex{16, 12, 0.5f}, ProjectedVertex{48, 12, 0.5f},
                                         ProjectedVertex{48, 36, 0.5f}, ProjectedVertex{16, 36, 0.5f}})
            s->rasterTable->AddVertex(s, &v, 0);
        s->rasterTable->EmitPolygon(s);
        s->rasterTable->End3D(s);
        device->Unlock();
        device->Flip(nullptr);
    }
    // The presented picture's pixel, 0xRRGGBB.
    static u32 Shown(int x, int y) {
        host::Frame frame;
        if (!host::Current().ReadPresented(&frame) || x >= frame.width || y >= frame.height) return 0xDEADBEEFu;
        return frame.pixels[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFFu;
    }
};

TEST_F(D3DDevicePathTest, TheManagerOffersTheDriverAndItsDevicePresentsFrames) {
    layer::ApplyDirect3DScenario(scenario);
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(window);
    i32 count = 0;
    GFXDeviceDescriptor* records = nullptr;
    manager->EnumerateDevices(&count, &records);
    const GFXDeviceDescriptor* record = nullptr;
    for (i32 i = 0; i < count; ++i)
        if (records[i].type == GFXDevice::kTypeDirect3D) record = &records[i];
    ASSERT_NE(record, nullptr) << "Direct3D listed";
    EXPECT_STREQ(record->name, "Direct3D-Primary-Display-Driver");
    EXPECT_EQ(record->flags, 3u) << "full screen and windowed";

    GFXDevice* device = manager->CreateDevice(GFXDevice::kTypeDirect3D, record->driverIndex, window, window);
    ASSERT_NE(device, nullptr);
    const u8 background = ramp::kBlue + 30, colour = ramp::kRed + 50, other = ramp::kGreen + 20;

    const auto shown = [](int x, int y) {
        const u32 w = Shown(x, y);
        return Rgb{static_cast<int>(w >> 16 & 0xFF), static_cast<int>(w >> 8 & 0xFF), static_cast<int>(w & 0xFF)};
    };

    // Windowed: Update blits the frame to the window's place on the screen
    // (the primary), the client area at (10, 20), and so into the window:
    // the host's picture is the client area.
    ASSERT_TRUE(device->Enable(palette(), 0));
    auto* d3ds = static_cast<Surface*>(device->GetSurface());
    ASSERT_NE(d3ds, nullptr);
    EXPECT_EQ(d3ds->kind, GFXSurface::kKindDirect3D);
    DrawFrame(device, background, colour);
    const Picture screen = Read(d3ds->primary, 10 + kWidth, 20 + kHeight);
    ASSERT_FALSE(screen.pixels.empty());
    EXPECT_LE(Distance(screen.At(10 + 32, 20 + 24), ramp::ColourOf(*palette(), colour)), 4);
    EXPECT_LE(Distance(screen.At(10 + 2, 20 + 2), ramp::ColourOf(*palette(), background)), 4);
    ASSERT_TRUE(layer::PresentToHost());
    EXPECT_LE(Distance(shown(32, 24), ramp::ColourOf(*palette(), colour)), 4);
    EXPECT_LE(Distance(shown(2, 2), ramp::ColourOf(*palette(), background)), 4);

    // A lost surface in the middle of a frame: that frame is lost, the next
    // restores the surfaces and is drawn.
    ASSERT_TRUE(layer::LoseDirectDrawSurface(d3ds->primary));
    ASSERT_TRUE(layer::LoseDirectDrawSurface(d3ds->backBuffer));
    DrawFrame(device, background, other);
    DrawFrame(device, background, other);
    EXPECT_EQ(d3ds->backBuffer->IsLost(), DD_OK);
    EXPECT_EQ(d3ds->primary->IsLost(), DD_OK);
    EXPECT_LE(Distance(Read(d3ds->primary, 10 + kWidth, 20 + kHeight).At(10 + 32, 20 + 24),
                       ramp::ColourOf(*palette(), other)),
              4);

    // Full screen: the flip hands the picture to the host.
    device->Disable();
    ASSERT_TRUE(device->SetFullScreen(true));
    ASSERT_TRUE(device->Enable(palette(), 0));
    ASSERT_EQ(device->GetSurface()->width, 640);
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (host::Host::DisplayMode{640, 480, 16}));
    host::Headless().ForgetPresented();
    DrawFrame(device, background, colour);
    EXPECT_LE(Distance(shown(32, 24), ramp::ColourOf(*palette(), colour)), 4);
    EXPECT_LE(Distance(shown(600, 400), ramp::ColourOf(*palette(), background)), 4);
    // Lost in the middle of the full-screen run too.
    ASSERT_TRUE(layer::LoseDirectDrawSurface(static_cast<Surface*>(device->GetSurface())->primary));
    DrawFrame(device, background, other);
    DrawFrame(device, background, other);
    EXPECT_LE(Distance(shown(32, 24), ramp::ColourOf(*palette(), other)), 4);

    manager->DestroyDevice(device);
    EXPECT_EQ(host::Current().CurrentDisplayMode(), scenario.desktop) << "the desktop mode is back";
    GFXDeviceManager::Release();
}

}  // namespace
