// The OpenGL back end on the host's real OpenGL, read back as pixels: depth
// and culling against the software back end's winding, flat and paletted
// textured polygons, the tint of one flip, captures of odd widths, light maps
// with and without the SGIS stand-in, the device withdrawn without its
// library, and the whole device path from the manager to the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/opengl/llvmpipe_fixture.h"

namespace {

using glreal::Capture;
using glreal::ColourOf;
using glreal::Distance;
using glreal::Picture;
using glreal::RGB;
using swdev::V;

// The textures here are uploaded as 5-bit channels where the driver takes
// packed pixels, and filtered linearly; colours of 0 and 255 survive both,
// but a sample near a texel's edge mixes in its neighbour.
constexpr int kTexelTolerance = 8;

class RealGLPixelTest : public glreal::RealGLTest {};

TEST_F(RealGLPixelTest, NearerPolygonWinsAndBackFacesAreCulledAsInSoftware) {
    constexpr i32 kW = 64, kH = 48;
    constexpr u8 kBack = 10, kNear = 150, kFar = 60;
    // Screen y runs down: a polygon whose vertices run clockwise there faces
    // the viewer.
    const auto clockwise = [](u8 colour, f32 z) {
        return [=](GFXSurface* s) { glreal::Flat(s, colour, {{8, 8, z}, {56, 8, z}, {56, 40, z}, {8, 40, z}}); };
    };
    const auto anticlockwise = [](u8 colour, f32 z) {
        return [=](GFXSurface* s) { glreal::Flat(s, colour, {{8, 8, z}, {8, 40, z}, {56, 40, z}, {56, 8, z}}); };
    };
    using Draw = std::function<void(GFXSurface*)>;
    struct Case {
        const char* what;
        std::vector<Draw> draws;
        u8 centre;
    };
    const Case cases[] = {
        {"near drawn last", {clockwise(kFar, 0.2f), clockwise(kNear, 0.7f)}, kNear},
        {"near drawn first", {clockwise(kNear, 0.7f), clockwise(kFar, 0.2f)}, kNear},
        {"equal depth: the later one", {clockwise(kFar, 0.5f), clockwise(kNear, 0.5f)}, kNear},
        {"anticlockwise alone", {anticlockwise(kNear, 0.7f)}, kBack},
        {"anticlockwise in front of a clockwise one", {clockwise(kFar, 0.2f), anticlockwise(kNear, 0.7f)}, kFar},
    };
    ASSERT_NE(Open(kW, kH), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swdev::Canvas canvas(kW, kH, palette());
        for (GFXSurface* s : {static_cast<GFXSurface*>(canvas.s()), static_cast<GFXSurface*>(surface.get())}) {
            s->LockCounted(0);
            glreal::BeginFrame(s, kBack);
            for (const Draw& draw : c.draws) draw(s);
            s->rasterTable->End3D(s);
            s->UnlockCounted();
        }
        surface->Flip();
        EXPECT_EQ(canvas.At(32, 24), c.centre) << "software";
        const Picture gl = Capture(surface.get());
        EXPECT_EQ(gl.At(32, 24), ColourOf(*palette(), c.centre)) << "OpenGL";
        EXPECT_EQ(gl.At(2, 2), ColourOf(*palette(), kBack));
    }
}

TEST_F(RealGLPixelTest, FlatAndPalettedTexturedTriangles) {
    constexpr i32 kW = 100, kH = 70;
    // Colours of 0 and 255 only, so that 5-bit texels hold them exactly.
    GFXPalette* p = palette();
    const GFXPaletteEntry saved[4] = {p->sets[0].colors[1], p->sets[0].colors[2], p->sets[0].colors[3],
                                      p->sets[0].colors[4]};
    p->sets[0].colors[1] = GFXPaletteEntry{255, 0, 0, 0};
    p->sets[0].colors[2] = GFXPaletteEntry{0, 255, 0, 0};
    p->sets[0].colors[3] = GFXPaletteEntry{0, 0, 255, 0};
    p->sets[0].colors[4] = GFXPaletteEntry{255, 255, 255, 0};
    // 2 x 2 texels: 1 2 over 3 4.
    const swdev::BitmapPtr texture = swdev::MakeTexture(2, 2, 0, [](i32 x, i32 y) { return 1 + x + 2 * y; });
    ASSERT_NE(Open(kW, kH), nullptr);
    OpenGL::Surface* s = surface.get();
    s->LockCounted(0);
    glreal::BeginFrame(s, 0);
    // A flat triangle on the left, a textured rectangle (two triangles) on
    // the right whose texels are 25 x 33 pixels: a pixel's centre falls on
    // each texel's centre.
    glreal::Flat(s, 200, {{4, 4, 0.5f}, {44, 4, 0.5f}, {4, 66, 0.5f}});
    glreal::Textured(s, texture.get(), {{48, 0, 0.5f, 0, 0}, {98, 0, 0.5f, 1, 0}, {98, 66, 0.5f, 1, 1}});
    glreal::Textured(s, texture.get(), {{48, 0, 0.5f, 0, 0}, {98, 66, 0.5f, 1, 1}, {48, 66, 0.5f, 0, 1}});
    s->rasterTable->End3D(s);
    s->UnlockCounted();
    s->Flip();
    const Picture gl = Capture(s);
    for (int i = 0; i < 4; ++i) p->sets[0].colors[i + 1] = saved[i];

    EXPECT_EQ(gl.At(8, 8), ColourOf(*p, 200));
    EXPECT_EQ(gl.At(40, 60), ColourOf(*p, 0)) << "outside the flat triangle";
    const struct {
        i32 x, y;
        RGB colour;
    } texels[] = {{60, 16, {255, 0, 0}}, {85, 16, {0, 255, 0}}, {60, 49, {0, 0, 255}}, {85, 49, {255, 255, 255}}};
    for (const auto& t : texels) {
        EXPECT_LE(Distance(gl.At(t.x, t.y), t.colour), 2) << t.x << ", " << t.y;
    }
}

TEST_F(RealGLPixelTest, TintShowsAtItsFlipOnlyAndCapturesKeepWholeRows) {
    // 318 pixels of 3 bytes leave every row of the read-back two bytes short
    // of a multiple of four.
    constexpr i32 kW = 318, kH = 200;
    constexpr u8 kBack = 0, kEdge = 100, kBand = 30;
    ASSERT_NE(Open(kW, kH), nullptr);
    OpenGL::Surface* s = surface.get();
    GFXRasterTable* rt = s->rasterTable;
    const auto frame = [&] {
        s->LockCounted(0);
        rt->Clear(s, kBack);
        // The last column, and a band over the lower half but for that column.
        const GFXRect edge{kW - 1, 0, kW - 1, kH - 1}, band{0, kH / 2, kW - 2, kH - 1};
        rt->FillRect(s, &edge, 0.5f, kEdge);
        rt->FillRect(s, &band, 0.5f, kBand);
        s->UnlockCounted();
    };
    const RGB back = ColourOf(*palette(), kBack), edge = ColourOf(*palette(), kEdge);
    const RGB band = ColourOf(*palette(), kBand);

    frame();
    s->Flip();
    const Picture plain = Capture(s);
    ASSERT_EQ(plain.pixels.size(), static_cast<size_t>(kW * kH));
    int wrongRows = 0;
    for (i32 y = 0; y < kH; ++y) {
        const RGB& fill = y < kH / 2 ? back : band;
        const bool whole = plain.At(0, y) == fill && plain.At(kW - 2, y) == fill && plain.At(kW - 1, y) == edge;
        wrongRows += whole ? 0 : 1;
    }
    EXPECT_EQ(wrongRows, 0);

    // Half-way to white: every pixel moves half-way from its colour.
    const GFXColorF white{1, 1, 1};
    s->SetTint(&white, 0.5f);
    frame();
    s->Flip();
    const Picture tinted = Capture(s);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kW - 1, 0}, std::pair{5, kH - 1}}) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(tinted.At(x, y)[i], (plain.At(x, y)[i] + 255) / 2, 1) << x << ", " << y << " channel " << i;
        }
    }

    frame();
    s->Flip();
    EXPECT_EQ(Capture(s).pixels, plain.pixels) << "the tint is drawn once";
}

// Texture mode 2: a registered texture times its light map, bright on the
// left and dark on the right.
Picture LightMapped(OpenGL::Surface* s, GFXBitmap* texture) {
    GFXRasterTable* rt = s->rasterTable;
    LightMapRecord* light = rt->AllocLightMap(s, 64);
    if (light == nullptr) {
        ADD_FAILURE() << "no light map";
        return {};
    }
    light->width = 8;
    light->height = 8;
    light->x = 0;
    light->y = 0;
    for (int i = 0; i < 64; ++i) light->Samples()[i] = (i % 8) < 4 ? 0xFFF : 0x555;
    const GFXRect rect{0, 0, 8, 8};
    s->RegisterSubTexture(7, 9, 0, light, texture, 0, nullptr, &rect, 4);
    s->LockCounted(0);
    glreal::BeginFrame(s, 0);
    rt->SetTextureMode(s, 2);
    EXPECT_TRUE(rt->LookUpTexture(s, 7, 9));
    swdev::Polygon(s, {{0, 0, 0.5f, 0, 0}, {64, 0, 0.5f, 1, 0}, {64, 64, 0.5f, 1, 1}, {0, 64, 0.5f, 0, 1}}, true);
    rt->End3D(s);
    s->UnlockCounted();
    s->Flip();
    return Capture(s);
}

TEST_F(RealGLPixelTest, LightMapsDrawTheSameWithAndWithoutTheSgisStandIn) {
    const swdev::BitmapPtr texture = swdev::MakeTexture(16, 16, 0, [](i32 x, i32 y) { return 120 + (x + y) / 4; });
    std::vector<Picture> pictures;
    for (const bool sgis : {true, false}) {
        SCOPED_TRACE(sgis ? "SGIS stand-in" : "no multitexture");
        surface.reset();
        RestoreRealOpenGL(sgis);
        ASSERT_NE(Open(64, 64), nullptr);
        EXPECT_EQ(surface->glState->Multitexture(), sgis) << "one pass or two";
        pictures.push_back(LightMapped(surface.get(), texture.get()));
        ASSERT_EQ(pictures.back().pixels.size(), 64u * 64u);
        // The light map is there: full light on the left (texel 122), 0x5F of
        // 0xFF on the right (texel 125).
        const RGB lit = pictures.back().At(8, 32), dim = pictures.back().At(56, 32);
        EXPECT_LE(Distance(lit, ColourOf(*palette(), 122)), kTexelTolerance);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(dim[i], ColourOf(*palette(), 125)[i] * 0x5F / 255, kTexelTolerance) << i;
        }
    }
    int worst = 0;
    for (size_t i = 0; i < pictures[0].pixels.size(); ++i) {
        worst = std::max(worst, Distance(pictures[0].pixels[i], pictures[1].pixels[i]));
    }
    // One pass rounds the product once, two passes round the texture first.
    EXPECT_LE(worst, 2);
}

TEST_F(RealGLPixelTest, WithoutItsLibraryTheDeviceIsWithdrawn) {
    win::layer::SetOpenGlLibraries("", win::layer::kDefaultGluLibrary);
    OpenGL::ResetOpenGLForTesting();
    SetOpenGLOffered(1);
    const win::HWND window = Window(64, 48);
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(window);
    i32 count = 0;
    GFXDeviceDescriptor* records = nullptr;
    manager->EnumerateDevices(&count, &records);
    ASSERT_GE(count, 1);
    for (i32 i = 0; i < count; ++i) EXPECT_NE(records[i].type, GFXDevice::kTypeOpenGL) << records[i].name;
    // The manager still makes the device while OpenGL is offered; it cannot
    // open.
    GFXDevice* device = manager->CreateDevice(GFXDevice::kTypeOpenGL, 0, window, window);
    ASSERT_NE(device, nullptr);
    GFXSize size{64, 48};
    device->SetResolution(&size);
    EXPECT_FALSE(device->Enable(palette(), 0));
    EXPECT_EQ(device->GetSurface(), nullptr);
    manager->DestroyDevice(device);
    EXPECT_EQ(OpenGL::Surface::Create(window, 64, 48, false), nullptr);
    GFXDeviceManager::Release();
}

TEST_F(RealGLPixelTest, WholeDevicePathFromTheManagerToThePicture) {
    constexpr i32 kW = 160, kH = 120;
    SetOpenGLOffered(1);
    const win::HWND window = Window(kW, kH);
    GFXDeviceManager* manager = GFXDeviceManager::Acquire(window);
    i32 count = 0;
    GFXDeviceDescriptor* records = nullptr;
    manager->EnumerateDevices(&count, &records);
    const GFXDeviceDescriptor* record = nullptr;
    for (i32 i = 0; i < count; ++i) {
        if (records[i].type == GFXDevice::kTypeOpenGL) record = &records[i];
    }
    ASSERT_NE(record, nullptr) << "OpenGL listed";
    const std::string name = record->name;
    EXPECT_EQ(name, "OpenGL-" + std::string(record->description));

    GFXDevice* device = manager->CreateDevice(GFXDevice::kTypeOpenGL, 0, window, window);
    ASSERT_NE(device, nullptr);
    GFXSize size{kW, kH};
    EXPECT_FALSE(device->SetResolution(&size)) << "closed: the size is kept for Enable";
    ASSERT_TRUE(device->Enable(palette(), 0));
    GFXSurface* s = device->GetSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->kind, GFXSurface::kKindOpenGL);
    const char* renderer = static_cast<OpenGL::Surface*>(s)->renderer.get();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(name.rfind("OpenGL-" + std::string(renderer) + " @", 0), 0u) << name;
    std::printf("[ renderer ] %s\n", name.c_str());

    device->Lock(0);
    glreal::BeginFrame(s, 10);
    glreal::Flat(s, 150, {{20, 20, 0.5f}, {140, 20, 0.5f}, {140, 100, 0.5f}, {20, 100, 0.5f}});
    s->rasterTable->End3D(s);
    device->Unlock();
    device->Flip(nullptr);
    const Picture picture = Capture(s);
    EXPECT_EQ(picture.At(80, 60), ColourOf(*palette(), 150));
    EXPECT_EQ(picture.At(5, 5), ColourOf(*palette(), 10));
    // The host was shown the same frame.
    win::host::Frame shown;
    ASSERT_TRUE(win::host::Current().ReadPresented(&shown));
    ASSERT_EQ(shown.width, kW);
    const RGB centre = ColourOf(*palette(), 150);
    EXPECT_EQ(shown.pixels[static_cast<size_t>(60) * kW + 80],
              static_cast<u32>(centre[0] << 16 | centre[1] << 8 | centre[2]));

    device->Disable();
    EXPECT_EQ(device->GetSurface(), nullptr);
    EXPECT_EQ(OpenGL::Surface::Current(), nullptr);
    manager->DestroyDevice(device);
    GFXDeviceManager::Release();
    EXPECT_EQ(GFXDeviceManager::ReferenceCount(), 0);
}

}  // namespace
