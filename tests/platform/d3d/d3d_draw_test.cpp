// The Direct3D stand-in drawing for real on the headless host's OpenGL: what
// a device draws into its render target, read back through Lock, under the
// render and texture stage states the program sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"

namespace {

using namespace win;

HWND const kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
constexpr int kSize = 16;
constexpr WORD kRed = 0xF800;
constexpr WORD kGreen = 0x07E0;
constexpr WORD kBlue = 0x001F;
constexpr WORD kWhite = 0xFFFF;

template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

DDSURFACEDESC2 Describe(DWORD flags, DWORD caps, DWORD width, DWORD height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
}

D3DTLVERTEX V(float x, float y, D3DCOLOR diffuse = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0.5f,
              D3DCOLOR specular = 0xFF000000) {
    return {x, y, z, 1.0f, diffuse, specular, u, v};
}

// A rectangle as a fan, clockwise on screen, texture coordinates 0..1.
std::vector<D3DTLVERTEX> Quad(float x0, float y0, float x1, float y1, D3DCOLOR diffuse = 0xFFFFFFFF,
                              float z = 0.5f, D3DCOLOR specular = 0xFF000000) {
    return {V(x0, y0, diffuse, 0, 0, z, specular), V(x1, y0, diffuse, 1, 0, z, specular),
            V(x1, y1, diffuse, 1, 1, z, specular), V(x0, y1, diffuse, 0, 1, z, specular)};
}

// A 16x16 off-screen render target of the pixel format, optionally with a
// depth buffer, a device drawing into it and a viewport over all of it.
class Direct3DDrawTest : public ::testing::Test {
public:
    void SetUp() override {
        host::Install(nullptr);
        if (!host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        host::Headless().ResetDisplay();
        layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
    }
    void TearDown() override {
        Release(viewport_);
        Release(device_);
        Release(d3d_);
        Release(zbuffer_);
        Release(target_);
        Release(dd4_);
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
    }

    void Open(DDPIXELFORMAT format = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F), bool depth = true,
              bool halfPixelCentres = false) {
        layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].halfPixelCentres = halfPixelCentres;
        layer::ApplyDirect3DScenario(scenario);
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4_)), S_OK);
        dd->Release();
        ASSERT_EQ(dd4_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kSize, kSize);
        desc.ddpfPixelFormat = format;
        ASSERT_EQ(dd4_->CreateSurface(&desc, &target_, nullptr), DD_OK);
        if (depth) {
            DDSURFACEDESC2 z = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_ZBUFFER,
                                        kSize, kSize);
            z.ddpfPixelFormat = layer::DepthFormat(16);
            ASSERT_EQ(dd4_->CreateSurface(&z, &zbuffer_, nullptr), DD_OK);
            ASSERT_EQ(target_->AddAttachedSurface(zbuffer_), DD_OK);
        }
        MakeDevice();
        Clear(0, 1.0f);
    }
    // A device drawing into the target, with a viewport over all of it.
    void MakeDevice() {
        ASSERT_EQ(dd4_->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d_)), S_OK);
        ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_, &device_, nullptr), D3D_OK);
        ASSERT_EQ(d3d_->CreateViewport(&viewport_, nullptr), D3D_OK);
        ASSERT_EQ(device_->AddViewport(viewport_), D3D_OK);
        D3DVIEWPORT2 data{sizeof(D3DVIEWPORT2), 0, 0, kSize, kSize, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
        ASSERT_EQ(viewport_->SetViewport2(&data), D3D_OK);
        ASSERT_EQ(device_->SetCurrentViewport(viewport_), D3D_OK);
    }

    void Clear(D3DCOLOR colour, float z) {
        D3DRECT whole{0, 0, kSize, kSize};
        ASSERT_EQ(viewport_->Clear2(1, &whole, D3DCLEAR_TARGET | (zbuffer_ ? D3DCLEAR_ZBUFFER : 0), colour, z, 0),
                  D3D_OK);
    }

    // Runs `body` between BeginScene and EndScene.
    void Scene(const std::function<void()>& body) {
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        body();
        ASSERT_EQ(device_->EndScene(), D3D_OK);
    }
    void Fan(const std::vector<D3DTLVERTEX>& vs) {
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, const_cast<D3DTLVERTEX*>(vs.data()),
                                         static_cast<DWORD>(vs.size()), 0),
                  D3D_OK);
    }
    void DrawFrame(const std::vector<D3DTLVERTEX>& vs) {
        Scene([&] { Fan(vs); });
    }

    // A 16-bit surface's pixels through Lock (the target's by default).
    std::vector<WORD> Pixels(IDirectDrawSurface4* surface = nullptr) {
        if (!surface) surface = target_;
        std::vector<WORD> out;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        if (!desc.lpSurface) return out;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                out.push_back(reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) +
                                                            y * desc.lPitch)[x]);
        surface->Unlock(nullptr);
        return out;
    }
    WORD Pixel(int x, int y, IDirectDrawSurface4* surface = nullptr) {
        if (!surface) surface = target_;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        if (surface->GetSurfaceDesc(&desc) != DD_OK) return 0xDEAD;
        const std::vector<WORD> all = Pixels(surface);
        return all.empty() ? 0xDEAD : all[static_cast<std::size_t>(y) * desc.dwWidth + x];
    }
    // Writes one 16-bit pixel through a lock of the rectangle around it.
    static void Write(IDirectDrawSurface4* surface, LONG x, LONG y, WORD value) {
        RECT at{x, y, x + 1, y + 1};
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(surface->Lock(&at, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        std::memcpy(desc.lpSurface, &value, 2);
        ASSERT_EQ(surface->Unlock(&at), DD_OK);
    }

    // A w x h texture of the format holding the raw texel values, as a
    // texture interface (held by the fixture) on stage `stage`.
    IDirectDrawSurface4* MakeTexture(DDPIXELFORMAT format, DWORD w, DWORD h, const std::vector<DWORD>& texels) {
        DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE, w, h);
        desc.ddpfPixelFormat = format;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(dd4_->CreateSurface(&desc, &surface, nullptr), DD_OK);
        if (!surface) return nullptr;
        Fill(surface, texels);
        surfaces_.push_back(surface);
        return surface;
    }
    static void Fill(IDirectDrawSurface4* surface, const std::vector<DWORD>& texels) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                BYTE* at = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes;
                const DWORD value = texels[y * desc.dwWidth + x];
                std::memcpy(at, &value, bytes);
            }
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }
    void Use(DWORD stage, IDirectDrawSurface4* surface) {
        IDirect3DTexture2* texture = nullptr;
        ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), S_OK);
        ASSERT_EQ(device_->SetTexture(stage, texture), D3D_OK);
        texture->Release();
    }
    void Stage(DWORD stage, std::initializer_list<std::pair<DWORD, DWORD>> states) {
        for (const auto& [type, value] : states) ASSERT_EQ(device_->SetTextureStageState(stage, type, value), D3D_OK);
    }
    void States(std::initializer_list<std::pair<DWORD, DWORD>> states) {
        for (const auto& [type, value] : states) ASSERT_EQ(device_->SetRenderState(type, value), D3D_OK);
    }
    // Drops the textures so the device lets their surfaces go.
    void DropTextures() {
        for (DWORD stage = 0; stage < 2; ++stage) device_->SetTexture(stage, nullptr);
        for (IDirectDrawSurface4*& surface : surfaces_) Release(surface);
        surfaces_.clear();
    }

    IDirectDraw4* dd4_ = nullptr;
    IDirectDrawSurface4* target_ = nullptr;
    IDirectDrawSurface4* zbuffer_ = nullptr;
    IDirect3D3* d3d_ = nullptr;
    IDirect3DDevice3* device_ = nullptr;
    IDirect3DViewport3* viewport_ = nullptr;
    std::vector<IDirectDrawSurface4*> surfaces_;
};

const DDPIXELFORMAT k565 = layer::RgbFormat(16, 0xF800, 0x7E0, 0x1F);
const DDPIXELFORMAT k555 = layer::RgbFormat(16, 0x7C00, 0x3E0, 0x1F);

// A polygon from x 0.5 to 7.5 on row 0 lights pixels 1..7 under integer
// centres, 0..6 under half-integer ones, in either 16-bit target format.
TEST_F(Direct3DDrawTest, PixelCentresAndTargetFormatsDecideThePixels) {
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        bool half;
        int first;
        int last;
        WORD red;
    } const cases[] = {
        {"5-6-5, integer", k565, false, 1, 7, 0xF800},
        {"5-6-5, half", k565, true, 0, 6, 0xF800},
        {"5-5-5, integer", k555, false, 1, 7, 0x7C00},
        {"5-5-5, half", k555, true, 0, 6, 0x7C00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.format, false, c.half);
        DrawFrame({V(0.5f, 0, 0xFFFF0000), V(7.5f, 0, 0xFFFF0000), V(7.5f, 2.5f, 0xFFFF0000),
                   V(0.5f, 2.5f, 0xFFFF0000)});
        const std::vector<WORD> pixels = Pixels();
        for (int x = 0; x < kSize; ++x) EXPECT_EQ(pixels[x], x >= c.first && x <= c.last ? c.red : 0) << x;
        TearDown();
    }
}

// With D3DRENDERSTATE_DITHERENABLE the 16-bit target's pixels are
// dithered: a grey between two 6-bit greens spreads over both across a
// 4 x 4 block, keeping its mean; without it the block is the nearer step.
TEST_F(Direct3DDrawTest, TheDitherStateSpreadsAColourBetweenStepsOverThem) {
    Open();
    for (const DWORD dither : {1u, 0u}) {
        SCOPED_TRACE(dither);
        States({{D3DRENDERSTATE_DITHERENABLE, dither}});
        DrawFrame({V(0, 0, 0xFF262626), V(16, 0, 0xFF262626), V(16, 16, 0xFF262626), V(0, 16, 0xFF262626)});
        double green = 0;
        for (int y = 4; y < 8; ++y)
            for (int x = 4; x < 8; ++x) green += (Pixel(x, y) >> 5) & 0x3F;
        if (dither != 0) {
            EXPECT_NEAR(green / 16, 38.0 * 63 / 255, 0.25);
        } else {
            EXPECT_EQ(green, 16 * 9);
        }
    }
}

TEST_F(Direct3DDrawTest, FlatShadingTakesTheFirstVertexAndGouraudBlends) {
    Open();
    const std::vector<D3DTLVERTEX> triangle = {V(0, 0, 0xFFFF0000), V(16, 0, 0xFF0000FF), V(0, 16, 0xFF0000FF)};
    auto list = [&] {
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX,
                                         const_cast<D3DTLVERTEX*>(triangle.data()), 3, 0),
                  D3D_OK);
    };
    States({{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}});
    Scene(list);
    EXPECT_EQ(Pixel(6, 6), kRed);
    EXPECT_EQ(Pixel(0, 14), kRed);
    States({{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}});
    Scene(list);
    EXPECT_EQ(Pixel(0, 0), kRed);
    const WORD middle = Pixel(4, 4);  // half way along each edge from the red corner
    EXPECT_NEAR(middle >> 11, 15, 1);
    EXPECT_NEAR(middle & 0x1F, 15, 1);
}

// A 2x2 texture 5-6-5 of red, green, blue, white over the target, sampled
// at points (half-integer centres keep samples off texel edges);
// coordinates -1..1 show how the outer part is addressed.
TEST_F(Direct3DDrawTest, TexturesModulateAndAddressExactTexels) {
    constexpr WORD kHalfRed = 0x8000;   // 16 of 31
    constexpr WORD kHalfGreen = 0x0400;  // 32 of 63
    struct Case {
        DWORD address;
        WORD far;   // pixel (1, 9): u -0.8125
        WORD near;  // pixel (5, 9): u -0.3125
    } const cases[] = {{D3DTADDRESS_WRAP, kHalfRed, kHalfGreen},
                       {D3DTADDRESS_CLAMP, kHalfRed, kHalfRed},
                       {D3DTADDRESS_MIRROR, kHalfGreen, kHalfRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Open(k565, false, true);
        Use(0, MakeTexture(k565, 2, 2, {kRed, kGreen, kBlue, kWhite}));
        Stage(0, {{D3DTSS_ADDRESS, c.address}});
        // The grey diffuse halves each texel (0x80 of 0xFF).
        std::vector<D3DTLVERTEX> vs = Quad(0, 0, 16, 16, 0xFF808080);
        for (D3DTLVERTEX& v : vs) {
            v.tu = v.tu * 2 - 1;
            v.tv = v.tv * 2 - 1;
        }
        DrawFrame(vs);
        EXPECT_EQ(Pixel(9, 9), kHalfRed);
        EXPECT_EQ(Pixel(13, 9), kHalfGreen);
        EXPECT_EQ(Pixel(9, 13), 0x0010);  // blue
        EXPECT_EQ(Pixel(13, 13), 0x8410);
        EXPECT_EQ(Pixel(1, 9), c.far);
        EXPECT_EQ(Pixel(5, 9), c.near);
        DropTextures();
        TearDown();
    }
}

// Each texture format the device offers, read through its masks or palette;
// texels of alpha 0 fail an alpha test against 0.
TEST_F(Direct3DDrawTest, EveryTextureFormatIsReadThroughItsMasksOrPalette) {
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        DWORD opaqueBlue;   // a texel of pure blue, opaque
        DWORD clearGreen;   // a texel of pure green, alpha 0 where the format has alpha
        bool hasAlpha;
    } const cases[] = {
        {"5-6-5", k565, 0x001F, 0x07E0, false},
        {"5-5-5", k555, 0x001F, 0x03E0, false},
        {"1-5-5-5", layer::RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000), 0x801F, 0x03E0, true},
        {"4-4-4-4", layer::RgbFormat(16, 0xF00, 0xF0, 0xF, 0xF000), 0xF00F, 0x00F0, true},
        {"8-8-8-8", layer::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0xFF0000FF, 0x0000FF00, true},
        {"8-bit palettised", layer::PalettisedFormat(), 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(k565, false);
        IDirectDrawSurface4* texture = MakeTexture(c.format, 2, 1, {c.opaqueBlue, c.clearGreen});
        ASSERT_NE(texture, nullptr);
        IDirectDrawPalette* palette = nullptr;
        if (c.format.dwFlags & DDPF_PALETTEINDEXED8) {
            PALETTEENTRY entries[256] = {};
            entries[1] = {0, 0, 0xFF, 0};
            entries[2] = {0, 0xFF, 0, 0};
            ASSERT_EQ(dd4_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
            ASSERT_EQ(texture->SetPalette(palette), DD_OK);
        }
        Use(0, texture);
        Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}});
        States({{D3DRENDERSTATE_ALPHATESTENABLE, 1}, {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER},
                {D3DRENDERSTATE_ALPHAREF, 0}});
        Clear(0xFFFF0000, 1.0f);
        DrawFrame(Quad(0, 0, 16, 16));
        EXPECT_EQ(Pixel(3, 3), kBlue);
        EXPECT_EQ(Pixel(12, 3), c.hasAlpha ? kRed : kGreen);
        DropTextures();
        Release(palette);
        TearDown();
    }
}

// Texels in the source colour key's range are not drawn while the key is on.
TEST_F(Direct3DDrawTest, ColourKeyedTexelsAreNotDrawn) {
    for (bool keying : {false, true}) {
        SCOPED_TRACE(keying);
        Open(k565, false, true);
        IDirectDrawSurface4* texture = MakeTexture(k565, 4, 1, {kGreen, 0x0010, 0x0012, 0x0013});
        DDCOLORKEY key{0x0010, 0x0012};
        ASSERT_EQ(texture->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
        Use(0, texture);
        States({{D3DRENDERSTATE_COLORKEYENABLE, keying ? 1u : 0u}});
        Clear(0xFFFF0000, 1.0f);
        DrawFrame(Quad(0, 0, 16, 16));
        EXPECT_EQ(Pixel(1, 1), kGreen);
        EXPECT_EQ(Pixel(5, 1), keying ? kRed : 0x0010);
        EXPECT_EQ(Pixel(9, 1), keying ? kRed : 0x0012);
        EXPECT_EQ(Pixel(13, 1), 0x0013);
        DropTextures();
        TearDown();
    }
}

// Half-transparent green over red: blending, the alpha test and fog.
TEST_F(Direct3DDrawTest, BlendingAlphaTestAndFogFollowTheirStates) {
    struct Case {
        const char* what;
        std::vector<std::pair<DWORD, DWORD>> states;
        D3DCOLOR specular;
        WORD expected;
    } const cases[] = {
        {"no blending", {}, 0xFF000000, kGreen},
        {"source alpha, inverse source alpha",
         {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
          {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
          {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}},
         0xFF000000, 0x7800 | 0x0400},  // red 15 of 31, green 32 of 63
        {"one, one", {{D3DRENDERSTATE_ALPHABLENDENABLE, 1}, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE}},
         0xFF000000, 0xFFE0},
        {"alpha test passing", {{D3DRENDERSTATE_ALPHATESTENABLE, 1}, {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL},
                                {D3DRENDERSTATE_ALPHAREF, 0x80}},
         0xFF000000, kGreen},
        {"alpha test failing", {{D3DRENDERSTATE_ALPHATESTENABLE, 1}, {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER},
                                {D3DRENDERSTATE_ALPHAREF, 0x80}},
         0xFF000000, kRed},
        {"full fog", {{D3DRENDERSTATE_FOGENABLE, 1}, {D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF}}, 0x00000000, kBlue},
        {"no fog where specular alpha is 255", {{D3DRENDERSTATE_FOGENABLE, 1}, {D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF}},
         0xFF000000, kGreen},
        {"fog off", {{D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF}}, 0x00000000, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(k565, false);
        Clear(0xFFFF0000, 1.0f);
        // Alpha from the diffuse colour: no texture, and the alpha taken from it.
        Stage(0, {{D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}});
        for (const auto& [type, value] : c.states) ASSERT_EQ(device_->SetRenderState(type, value), D3D_OK);
        DrawFrame(Quad(0, 0, 16, 16, 0x8000FF00, 0.5f, c.specular));
        EXPECT_EQ(Pixel(8, 8), c.expected);
        TearDown();
    }
}

// Red near, then green far: the far one is hidden only where a depth buffer
// is attached and the z states ask for it.
TEST_F(Direct3DDrawTest, DepthNeedsAnAttachedDepthBuffer) {
    struct Case {
        const char* what;
        bool depthBuffer;
        std::vector<std::pair<DWORD, DWORD>> states;
        WORD expected;
    } const cases[] = {
        {"depth buffer", true, {}, kRed},
        {"no depth buffer", false, {}, kGreen},
        {"z off", true, {{D3DRENDERSTATE_ZENABLE, 0}}, kGreen},
        {"no z writes", true, {{D3DRENDERSTATE_ZWRITEENABLE, 0}}, kGreen},
        {"z always", true, {{D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS}}, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(k565, c.depthBuffer);
        for (const auto& [type, value] : c.states) ASSERT_EQ(device_->SetRenderState(type, value), D3D_OK);
        Scene([&] {
            Fan(Quad(0, 0, 16, 16, 0xFFFF0000, 0.2f));
            Fan(Quad(0, 0, 16, 16, 0xFF00FF00, 0.8f));
        });
        EXPECT_EQ(Pixel(8, 8), c.expected);
        TearDown();
    }
}

// The device culls counter-clockwise triangles (as seen on screen) unless told otherwise.
TEST_F(Direct3DDrawTest, CullingFollowsTheWindingOnScreen) {
    const std::vector<D3DTLVERTEX> clockwise = {V(0, 0), V(8, 0), V(0, 8)};
    const std::vector<D3DTLVERTEX> counterWound = {V(8, 8), V(8, 16), V(16, 8)};
    struct Case {
        DWORD cull;  // 0: the device's initial state
        bool clockwiseDrawn;
        bool counterDrawn;
    } const cases[] = {{0, true, false}, {D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true},
                       {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        Open(k565, false);
        if (c.cull) States({{D3DRENDERSTATE_CULLMODE, c.cull}});
        Scene([&] {
            EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX,
                                             const_cast<D3DTLVERTEX*>(clockwise.data()), 3, 0),
                      D3D_OK);
            EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX,
                                             const_cast<D3DTLVERTEX*>(counterWound.data()), 3, 0),
                      D3D_OK);
        });
        EXPECT_EQ(Pixel(1, 1), c.clockwiseDrawn ? kWhite : 0);
        EXPECT_EQ(Pixel(9, 9), c.counterDrawn ? kWhite : 0);
        TearDown();
    }
}

// The stage cascade: a second stage modulating the first's result, the
// texture factor as an argument, a missing texture reading white, and a
// disabled stage ending the cascade.
TEST_F(Direct3DDrawTest, TextureStagesCascade) {
    struct Case {
        const char* what;
        std::function<void(Direct3DDrawTest&)> setUp;
        bool twoCoordinates;
        WORD expected;
    } const cases[] = {
        {"stage 1 modulates the current colour with its texture",
         [](Direct3DDrawTest& t) {
             t.Use(0, t.MakeTexture(k565, 1, 1, {0xFFFF}));  // white, times the diffuse grey
             t.Use(1, t.MakeTexture(k565, 1, 1, {0xF81F}));  // magenta, read at the second pair
             t.Stage(1, {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                         {D3DTSS_COLORARG2, D3DTA_CURRENT}, {D3DTSS_TEXCOORDINDEX, 1}});
         },
         true, 0x8010},
        {"stage 1 disabled ends the cascade",
         [](Direct3DDrawTest& t) {
             t.Use(0, t.MakeTexture(k565, 1, 1, {0x07E0}));
             t.Use(1, t.MakeTexture(k565, 1, 1, {0xF800}));
             t.Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}});
             t.Stage(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}});
         },
         false, kGreen},
        {"texture factor selected",
         [](Direct3DDrawTest& t) {
             t.States({{D3DRENDERSTATE_TEXTUREFACTOR, 0xFF0000FF}});
             t.Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TFACTOR}});
         },
         false, kBlue},
        {"no texture reads white",
         [](Direct3DDrawTest& t) { t.Stage(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE}}); }, false, 0x8410},
        {"complemented diffuse",
         [](Direct3DDrawTest& t) {
             t.Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT}});
         },
         false, 0x7BEF},
        {"added factor", [](Direct3DDrawTest& t) {
             t.States({{D3DRENDERSTATE_TEXTUREFACTOR, 0xFF800000}});
             t.Stage(0, {{D3DTSS_COLOROP, D3DTOP_ADD}, {D3DTSS_COLORARG1, D3DTA_TFACTOR},
                         {D3DTSS_COLORARG2, D3DTA_DIFFUSE}});
         },
         false, 0xFC10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(k565, false);
        c.setUp(*this);
        // Half-grey diffuse; the second coordinate pair (when there is one) is 0.
        const std::vector<D3DTLVERTEX> quad = Quad(0, 0, 16, 16, 0xFF808080);
        if (c.twoCoordinates) {
            std::vector<float> two;
            for (const D3DTLVERTEX& v : quad) {
                const float* f = reinterpret_cast<const float*>(&v);
                two.insert(two.end(), f, f + 8);
                two.push_back(0);
                two.push_back(0);
            }
            Scene([&] {
                EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0x2C4, two.data(), 4, 0), D3D_OK);
            });
        } else {
            DrawFrame(quad);
        }
        EXPECT_EQ(Pixel(8, 8), c.expected);
        DropTextures();
        TearDown();
    }
}

// Clear2 outside a scene reaches memory at once; inside one, at EndScene.
TEST_F(Direct3DDrawTest, ClearsReachTheTargetsMemory) {
    Open();
    D3DRECT rects[] = {{0, 0, 4, 4}, {12, 12, 20, 20}};
    ASSERT_EQ(viewport_->Clear2(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(3, 3), kGreen);
    EXPECT_EQ(Pixel(15, 15), kGreen);
    EXPECT_EQ(Pixel(4, 4), 0);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    D3DRECT middle{4, 4, 8, 8};
    ASSERT_EQ(viewport_->Clear2(1, &middle, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(Pixel(4, 4), kBlue);
    EXPECT_EQ(Pixel(3, 3), kGreen);
    EXPECT_EQ(Pixel(8, 8), 0);
    // A depth clear to 0 outside a scene hides what is drawn at 0.5.
    ASSERT_EQ(viewport_->Clear2(1, &middle, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
    DrawFrame(Quad(0, 0, 16, 16, 0xFFFF0000));
    EXPECT_EQ(Pixel(5, 5), kBlue);
    EXPECT_EQ(Pixel(9, 9), kRed);
}

// A texture changed after its first use is drawn with its new texels; so is
// one whose palette changed.
TEST_F(Direct3DDrawTest, ChangedTexturesAreUploadedAgain) {
    Open(k565, false);
    IDirectDrawSurface4* texture = MakeTexture(k565, 1, 1, {kRed});
    Use(0, texture);
    Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}});
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kRed);
    Fill(texture, {kBlue});
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kBlue);
    // Through a blit, too.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = kGreen;
    ASSERT_EQ(texture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kGreen);

    IDirectDrawSurface4* indexed = MakeTexture(layer::PalettisedFormat(), 1, 1, {7});
    PALETTEENTRY entries[256] = {};
    entries[7] = {0xFF, 0, 0, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd4_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(indexed->SetPalette(palette), DD_OK);
    Use(0, indexed);
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kRed);
    entries[7] = {0, 0, 0xFF, 0};
    ASSERT_EQ(palette->SetEntries(0, 7, 1, &entries[7]), DD_OK);
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kBlue);
    DropTextures();
    Release(palette);
}

// The program's texture cache releases texture surfaces and makes new ones
// all through play: the texture a device made in OpenGL for a surface goes
// at the first scene after the surface is released, so that the device
// holds the textures of its live surfaces only, however many came and went;
// a live one stays, and draws as before.
TEST_F(Direct3DDrawTest, TexturesOfReleasedSurfacesGoAtTheNextScene) {
    Open(k565, false);
    Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}});
    IDirectDrawSurface4* kept = MakeTexture(k565, 1, 1, {kRed});
    Use(0, kept);
    DrawFrame(Quad(0, 0, 16, 16));
    for (int i = 0; i < 8; ++i) {
        IDirectDrawSurface4* passing = MakeTexture(k565, 2, 2, {kBlue, kBlue, kBlue, kBlue});
        surfaces_.pop_back();
        Use(0, passing);
        DrawFrame(Quad(0, 0, 16, 16));
        EXPECT_EQ(Pixel(8, 8), kBlue);
        EXPECT_EQ(layer::Direct3DDrawCountsNow().texturesHeld, 2) << "the kept texture and the one drawn with";
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
        Release(passing);
    }
    Use(0, kept);
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(Pixel(8, 8), kRed);
    EXPECT_EQ(layer::Direct3DDrawCountsNow().texturesHeld, 1);
    DropTextures();
    DrawFrame(Quad(0, 0, 16, 16));
    EXPECT_EQ(layer::Direct3DDrawCountsNow().texturesHeld, 0);
}

// A palettised texture with a mip chain takes its palette on the top level
// only (as the program sets it): every level reads through that palette, so
// a polygon small enough to sample the last level shows the texture's
// colour, not black.
TEST_F(Direct3DDrawTest, MipLevelsReadThroughTheTopLevelsPalette) {
    Open(k565, false);
    DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT,
                                   DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 4, 4);
    desc.ddpfPixelFormat = layer::PalettisedFormat();
    desc.dwMipMapCount = 3;
    IDirectDrawSurface4* texture = nullptr;
    ASSERT_EQ(dd4_->CreateSurface(&desc, &texture, nullptr), DD_OK);
    surfaces_.push_back(texture);
    // Index 7 on every level: 4x4, 2x2, 1x1.
    IDirectDrawSurface4* level = texture;
    level->AddRef();
    for (DWORD side = 4; side >= 1; side /= 2) {
        Fill(level, std::vector<DWORD>(side * side, 7));
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        const HRESULT found = level->GetAttachedSurface(&caps, &next);
        Release(level);
        if (side > 1) {
            ASSERT_EQ(found, DD_OK) << "level below " << side;
        }
        level = next;
    }
    Release(level);
    PALETTEENTRY entries[256] = {};
    entries[7] = {0xFF, 0, 0, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd4_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(texture->SetPalette(palette), DD_OK);
    Use(0, texture);
    Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1},
              {D3DTSS_MAGFILTER, D3DTFG_POINT},
              {D3DTSS_MINFILTER, D3DTFN_POINT},
              {D3DTSS_MIPFILTER, D3DTFP_POINT}});
    // The whole target over the texture reads the top level; one pixel over
    // it the last.
    for (float side : {16.0f, 1.0f}) {
        SCOPED_TRACE(side);
        Clear(0, 1.0f);
        DrawFrame(Quad(0, 0, side, side));
        EXPECT_EQ(Pixel(0, 0), kRed);
    }
    DropTextures();
    Release(palette);
}

// The drawn picture stays with the device between scenes: whatever reads
// the target (a lock, a blit from it) sees what was drawn, and whatever
// writes it between scenes (a lock, a colour fill) is drawn over, not lost.
TEST_F(Direct3DDrawTest, ReadsOfTheTargetSeeTheDrawingAndTheDrawingSeesWritesToIt) {
    Open(k565, false);
    DrawFrame(Quad(0, 0, 8, 16, 0xFFFF0000));
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(Pixel(12, 4), 0);
    // A scene after the read draws on the picture read.
    DrawFrame(Quad(8, 0, 16, 8, 0xFF0000FF));
    IDirectDrawSurface4* copy = MakeTexture(k565, kSize, kSize, std::vector<DWORD>(kSize * kSize, kWhite));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Blt(nullptr, target_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(4, 4, copy), kRed);
    EXPECT_EQ(Pixel(12, 4, copy), kBlue);
    EXPECT_EQ(Pixel(12, 12, copy), 0);

    // Written through a lock, then drawn over in part with no clear.
    Write(target_, 1, 1, kGreen);
    DrawFrame(Quad(8, 8, 16, 16, 0xFF00FF00));
    EXPECT_EQ(Pixel(1, 1), kGreen);
    EXPECT_EQ(Pixel(2, 2), kRed);
    EXPECT_EQ(Pixel(12, 4), kBlue);
    EXPECT_EQ(Pixel(12, 12), kGreen);
    // Written by a colour fill and by a blit into it.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = kWhite;
    RECT fill{0, 12, 4, 16};
    ASSERT_EQ(target_->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    RECT from{0, 0, 2, 2};
    RECT into{14, 0, 16, 2};
    ASSERT_EQ(target_->Blt(&into, copy, &from, DDBLT_WAIT, nullptr), DD_OK);
    DrawFrame(Quad(4, 12, 8, 16, 0xFF0000FF));
    EXPECT_EQ(Pixel(2, 14), kWhite);
    EXPECT_EQ(Pixel(6, 14), kBlue);
    EXPECT_EQ(Pixel(15, 1), kRed);
    EXPECT_EQ(Pixel(1, 1), kGreen);
    DropTextures();
}

// In a flipping chain the pictures go round with the flips: the front shows
// what was drawn into the back, and the next scene draws on the picture the
// back holds after the flip.
TEST_F(Direct3DDrawTest, FlipsShowTheDrawingAndTheBackTakesTheOldFront) {
    constexpr DWORD kWidth = 64;
    constexpr DWORD kHeight = 48;
    layer::ApplyDirect3DScenario(layer::DefaultDirect3DScenario());
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4_)), S_OK);
    dd->Release();
    ASSERT_EQ(dd4_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd4_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 desc = Describe(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                                   DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE, 0, 0);
    desc.dwBackBufferCount = 1;
    IDirectDrawSurface4* front = nullptr;
    ASSERT_EQ(dd4_->CreateSurface(&desc, &front, nullptr), DD_OK);
    surfaces_.push_back(front);
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &target_), DD_OK);
    ASSERT_EQ(dd4_->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d_)), S_OK);
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_, &device_, nullptr), D3D_OK);
    ASSERT_EQ(d3d_->CreateViewport(&viewport_, nullptr), D3D_OK);
    ASSERT_EQ(device_->AddViewport(viewport_), D3D_OK);
    D3DVIEWPORT2 data{sizeof(D3DVIEWPORT2), 0, 0, 640, 480, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    ASSERT_EQ(viewport_->SetViewport2(&data), D3D_OK);
    ASSERT_EQ(device_->SetCurrentViewport(viewport_), D3D_OK);

    DrawFrame(Quad(0, 0, kWidth, kHeight, 0xFFFF0000));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    layer::PrimaryImage image;
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    ASSERT_EQ(image.pixels.size(), 640u * 480u);
    EXPECT_EQ(image.pixels[10 * 640 + 10], 0xFF0000u);
    EXPECT_EQ(image.pixels[10 * 640 + kWidth], 0u);
    // The back now holds the first front (black): a scene drawing a corner
    // leaves the rest of it black, and the flip shows that.
    DrawFrame(Quad(0, 0, 8, 8, 0xFF0000FF));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Pixel(2, 2, front), kBlue);
    EXPECT_EQ(Pixel(10, 10, front), 0);
    EXPECT_EQ(Pixel(10, 10), kRed);
    DropTextures();  // the front
}

// A device's picture blitted onto a windowed primary reaches the window as
// the target's 16-bit format shows it, read straight from OpenGL: the
// target's memory is not read back for it (only once something reads the
// target itself), and the primary's memory holds the copy.
TEST_F(Direct3DDrawTest, APictureBlittedToAWindowIsReadStraightFromTheDevice) {
    struct Case {
        const char* name;
        bool rgb565;
        DDPIXELFORMAT format;
        WORD stored;         // grey 0x80 in the format
        std::uint32_t shown;  // and widened again
    };
    const Case cases[] = {{"5-6-5", true, k565, 0x8410, 0x848284}, {"5-5-5", false, k555, 0x4210, 0x848484}};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Direct3DWindowed";
    RegisterClassA(&wc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer::Direct3DScenario scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].rgb565 = c.rgb565;
        layer::ApplyDirect3DScenario(scenario);
        host::Headless().SetDisplayMode(host::Host::DisplayMode{640, 480, 16});
        const HWND window = CreateWindowExA(0, "Direct3DWindowed", "", WS_POPUP | WS_VISIBLE, 100, 60, kSize, kSize,
                                            nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4_)), S_OK);
        dd->Release();
        ASSERT_EQ(dd4_->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 desc = Describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE, 0, 0);
        IDirectDrawSurface4* primary = nullptr;
        ASSERT_EQ(dd4_->CreateSurface(&desc, &primary, nullptr), DD_OK);
        IDirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(dd4_->CreateClipper(0, &clipper, nullptr), DD_OK);
        ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
        ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
        desc = Describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kSize, kSize);
        desc.ddpfPixelFormat = c.format;
        ASSERT_EQ(dd4_->CreateSurface(&desc, &target_, nullptr), DD_OK);
        MakeDevice();
        DrawFrame(Quad(0, 0, kSize, kSize, 0xFF808080));

        const layer::Direct3DDrawCounters before = layer::Direct3DDrawCountsNow();
        RECT to{100, 60, 100 + kSize, 60 + kSize};
        ASSERT_EQ(primary->Blt(&to, target_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        layer::Direct3DDrawCounters now = layer::Direct3DDrawCountsNow();
        EXPECT_EQ(now.picturesReadStraight - before.picturesReadStraight, 1);
        EXPECT_EQ(now.targetReadBacks - before.targetReadBacks, 0);
        host::Frame frame;
        ASSERT_TRUE(layer::ComposeFrame(&frame));
        ASSERT_EQ(frame.width, kSize);
        EXPECT_EQ(frame.pixels[3 * kSize + 5] & 0xFFFFFFu, c.shown);
        EXPECT_EQ(frame.pixels[kSize * kSize - 1] & 0xFFFFFFu, c.shown);
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        RECT spot{105, 63, 106, 64};
        ASSERT_EQ(primary->Lock(&spot, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        WORD stored = 0;
        std::memcpy(&stored, locked.lpSurface, 2);
        primary->Unlock(&spot);
        EXPECT_EQ(stored, c.stored);
        // The target read itself takes the picture back into its memory.
        EXPECT_EQ(Pixel(5, 3), c.stored);
        EXPECT_EQ(layer::Direct3DDrawCountsNow().targetReadBacks - now.targetReadBacks, 1);

        Release(viewport_);
        Release(device_);
        Release(d3d_);
        Release(target_);
        clipper->Release();
        primary->Release();
        Release(dd4_);
        DestroyWindow(window);
    }
}

}  // namespace
