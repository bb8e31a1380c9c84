// The windowed DIB surface: creation over a window, its colour table following
// the palette (partial changes, gamma, tint), presenting into the window (read
// back through the layer's composed picture), re-attaching, and the software
// device opening a window through it.
#include "gfx/software/cdssurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "gfx/gfxpalette.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

using namespace win;

namespace {

// Packs to 0xRRGGBB, the layout of the composed picture: Rgb(128, 0, 0) is 0x800000.
constexpr std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>((r << 16) | (g << 8) | b); }

// Entry i: red i, green 255 - i, blue i / 2.
std::unique_ptr<GFXPalette> Ramp(int shift = 0) {
    auto p = std::make_unique<GFXPalette>();
    for (int i = 0; i < 256; ++i) {
        // The mask wraps the shifted ramp. With shift 1, entry 10 becomes red 11, green 244, blue
        // 5, and entry 255 has red 0.
        const int v = (i + shift) & 255;
        p->sets[0].colors[i] = GFXPaletteEntry{static_cast<u8>(v), static_cast<u8>(255 - v), static_cast<u8>(v / 2), 0};
    }
    return p;
}

class CDSSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(nullptr);
        host::Headless().ResetDisplay();
        layer::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "CDSTest";
        RegisterClassA(&wc);
        window_ = MakeWindow(0, 0, 20, 10);
    }
    void TearDown() override { layer::ResetWindowManager(); }

    static HWND MakeWindow(int x, int y, int w, int h) {
        // A popup without a border has no frame, so its client area is the whole w x h and window
        // coordinates can be used directly in the picture read back.
        return CreateWindowExA(0, "CDSTest", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    }
    static std::unique_ptr<GFXCDSSurface> Make(HWND window, i32 w, i32 h, i32 depth, u32 attach = 1,
                                               const GFXPoint* origin = nullptr) {
        GFXSurface* made = nullptr;
        EXPECT_TRUE(GFXCDSSurface::Create(&made, attach, w, h, window, origin, depth));
        // Create hands out the base type; the cast holds because GFXCDSSurface::Create made the
        // object. After a failed creation the EXPECT reports it and the caller gets an empty
        // pointer.
        return std::unique_ptr<GFXCDSSurface>(static_cast<GFXCDSSurface*>(made));
    }
    static std::uint32_t Shown(HWND window, int x, int y) {
        layer::ComposedImage image;
        EXPECT_TRUE(layer::ComposeWindow(window, &image));
        return image.At(x, y);
    }
    static RGBQUAD Table(const GFXCDSSurface& s, UINT index) {
        RGBQUAD q{};
        // Reads the table of the DIB selected in the memory DC, which is what a present draws
        // with, and not the surface's palette object. The surface must be attached, as an
        // unattached one has no memory DC.
        EXPECT_EQ(GetDIBColorTable(s.memoryDC, index, 1, &q), 1u);
        return q;
    }
    static void Put(GFXCDSSurface& s, i32 x, i32 y, u8 value) {
        // The pixel pointer is valid only between lock and unlock. The index counts one byte per
        // pixel, so this helper is for 8-bit surfaces.
        s.LockCounted(0);
        s.pixels[y * s.pitch + x] = value;
        s.UnlockCounted();
    }

    HWND window_ = nullptr;
};

TEST_F(CDSSurfaceTest, CreationMakesAnAttachedDibWithTheSystemColours) {
    const GFXPoint origin{3, 2};
    auto s = Make(window_, 10, 5, 8, 1, &origin);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, GFXSurface::kKindWindowDIB);
    EXPECT_EQ(s->attached, 1u);
    EXPECT_EQ(s->rasterTable, g_softwareSurfaceTable);
    // The clip rectangle is inclusive: 10 x 5 gives right 9 and bottom 4.
    EXPECT_EQ(s->clipRect.right, 9);
    EXPECT_EQ(s->clipRect.bottom, 4);
    EXPECT_NE(s->windowDC, nullptr);
    EXPECT_NE(s->memoryDC, nullptr);
    s->LockCounted(0);
    // DIB rows are padded to a multiple of 4 bytes, so 10 pixels of one byte take 12.
    EXPECT_EQ(s->pitch, 12);
    EXPECT_EQ(s->pixels, s->dibPixels);
    s->pixels[0] = 1;
    // The last pixel, (9, 4), at byte 12 * 4 + 9 = 57. With the origin at (3, 2) it shows up at
    // (12, 6) in the window.
    s->pixels[s->pitch * 4 + 9] = 255;
    s->UnlockCounted();
    EXPECT_EQ(s->pixels, nullptr);
    EXPECT_EQ(Table(*s, 1).rgbBlue, 0);
    EXPECT_EQ(Table(*s, 1).rgbRed, 128);
    s->Update();
    EXPECT_EQ(Shown(window_, 3, 2), Rgb(128, 0, 0));        // system colour 1, at the origin
    EXPECT_EQ(Shown(window_, 12, 6), Rgb(255, 255, 255));  // system colour 255
    EXPECT_EQ(Shown(window_, 2, 2), 0u);

    // Starts as a live pointer so that the null afterwards shows that a failing Create clears the
    // slot. It is a copy, and s still owns the surface.
    GFXSurface* none = s.get();
    EXPECT_FALSE(GFXCDSSurface::Create(&none, 1, 4, 4, reinterpret_cast<HWND>(&none), nullptr, 8));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(GFXCDSSurface::Create(&none, 1, 4, 4, window_, nullptr, 4));  // no such DIB
}

TEST_F(CDSSurfaceTest, PaletteChangesOnlyTheirEntries) {
    auto s = Make(window_, 4, 1, 8);
    auto whole = Ramp();
    EXPECT_TRUE(s->SetPalette(whole.get(), 0, 256, true));
    // With no palette set before, the surface takes the caller's object itself and not a copy, so
    // later partial changes write into whole.
    EXPECT_EQ(s->palette, whole.get());
    EXPECT_EQ(whole->sets[0].colors[7].flags, PC_RESERVED);
    EXPECT_EQ(Table(*s, 100).rgbRed, 100);
    EXPECT_EQ(Table(*s, 100).rgbBlue, 50);

    auto other = Ramp(1);
    // First entry and count: 11 entries from 10 are 10 to 20. The neighbours 9 and 21 are checked
    // below for an error of one at either end.
    EXPECT_TRUE(s->SetPalette(other.get(), 10, 11, false));
    EXPECT_EQ(s->palette, whole.get());  // entries copied into the surface's own
    for (int i : {9, 21}) {
        EXPECT_EQ(whole->sets[0].colors[i].red, i) << i;
        EXPECT_EQ(Table(*s, static_cast<UINT>(i)).rgbRed, i) << i;
    }
    for (int i : {10, 15, 20}) {
        EXPECT_EQ(whole->sets[0].colors[i].red, i + 1) << i;
        EXPECT_EQ(Table(*s, static_cast<UINT>(i)).rgbRed, i + 1) << i;
    }
    // The last argument of SetPalette decides the flag: PC_RESERVED after true, PC_NOCOLLAPSE
    // after false. Entry 0 lies outside 10 to 20, so the marking is not limited to the changed
    // range.
    EXPECT_EQ(whole->sets[0].colors[0].flags, PC_NOCOLLAPSE);

    Put(*s, 0, 0, 15);
    s->Update();
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(16, 239, 8));
    EXPECT_EQ(CDSSharedPalette(), nullptr);  // a true-colour display: no GDI palette
}

TEST_F(CDSSurfaceTest, PaletteRangesAreKeptWithinTheTable) {
    auto s = Make(window_, 4, 1, 8);
    auto own = Ramp();
    s->SetPalette(own.get(), 0, 256, false);
    // The pointer as a fresh palette has it. Each case below must leave it as it was, even when
    // the range asked for runs past entry 255.
    u8* const afterColours = own->sets[0].shadeTable;
    auto other = Ramp(1);
    struct Case {
        i32 first, count, changedFirst, changedLast;
    };
    // The range is cut to 0..255: 250 with 20 would reach 269 and changes 250 to 255; -5 with 10
    // covers -5 to 4 and changes 0 to 4, not 0 to 9; 300 changes nothing, which -1, -1 expresses.
    for (const Case& c : {Case{250, 20, 250, 255}, Case{-5, 10, 0, 4}, Case{300, 4, -1, -1}}) {
        own = Ramp();
        s->SetPalette(own.get(), 0, 256, false);
        s->SetPalette(other.get(), c.first, c.count, false);
        for (int i = 0; i < 256; ++i) {
            const bool changed = i >= c.changedFirst && i <= c.changedLast;
            ASSERT_EQ(own->sets[0].colors[i].red, changed ? (i + 1) & 255 : i) << c.first << " " << i;
            ASSERT_EQ(Table(*s, static_cast<UINT>(i)).rgbRed, changed ? (i + 1) & 255 : i) << c.first << " " << i;
        }
        EXPECT_EQ(own->sets[0].shadeTable, afterColours);
    }
}

TEST_F(CDSSurfaceTest, GammaCorrectsTheColourTable) {
    struct Case {
        u8 in;
        f32 gamma;
        u8 out;
    };
    // The channel is raised to 1 / gamma and rounded: 64 at 2.0 is sqrt(64 / 255) * 255 = 127.7,
    // so 128; 200 at 0.5 is (200 / 255)^2 * 255 = 156.9, so 157. The ends 0 and 255 stay put.
    for (const Case& c : {Case{0, 2.0f, 0}, Case{255, 2.0f, 255}, Case{64, 2.0f, 128}, Case{64, 1.0f, 64},
                          Case{200, 0.5f, 157}, Case{1, 1.0f, 1},
                          // A gamma not above 0 leaves the colour alone instead of dividing by it.
                          Case{64, 0.0f, 64}, Case{64, -2.0f, 64}}) {
        const RGBQUAD q = GammaCorrect(RGBQUAD{c.in, c.in, c.in, 9}, c.gamma);
        EXPECT_EQ(q.rgbRed, c.out) << int(c.in) << " " << c.gamma;
        EXPECT_EQ(q.rgbBlue, c.out);
        // The 9 passed in the reserved byte does not survive; it comes back as 0.
        EXPECT_EQ(q.rgbReserved, 0);
    }
    auto s = Make(window_, 4, 1, 8);
    s->gamma = 2.0f;
    auto p = Ramp();
    s->SetPalette(p.get(), 0, 256, false);
    EXPECT_EQ(Table(*s, 64).rgbRed, 128);
    EXPECT_EQ(p->sets[0].colors[64].red, 64);  // the palette keeps its colours
}

TEST_F(CDSSurfaceTest, TintIsAppliedOnceAtTheNextPresent) {
    auto s = Make(window_, 4, 1, 8);
    auto p = Ramp();
    s->SetPalette(p.get(), 0, 256, false);
    Put(*s, 0, 0, 100);
    const GFXColorF red{1.0f, 0.0f, 0.0f};
    s->SetTint(&red, 0.5f);
    EXPECT_EQ(Table(*s, 100).rgbRed, 100);  // nothing before the present
    s->Update();
    // red 100 x 0.5 + 127.5, green 155 x 0.5, blue 50 x 0.5, truncated
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(177, 77, 25));

    // Back to no tint: the plain colours once, then no more rebuilding.
    s->SetTint(&red, 0.0f);
    s->Update();
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(100, 155, 50));
    // A colour written straight into the table behind the surface's back. If the next present
    // rebuilt the table the mark would be lost, so seeing it proves that nothing was rebuilt.
    // RGBQUAD is ordered blue, green, red, hence Rgb(3, 2, 1).
    const RGBQUAD marked{1, 2, 3, 0};
    SetDIBColorTable(s->memoryDC, 100, 1, &marked);
    s->Update();
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(3, 2, 1));
    // The same tint again rebuilds nothing either.
    s->SetTint(&red, 0.5f);
    s->Update();
    // The mark goes in after the present that applied the new tint, since that one does rebuild
    // the table.
    SetDIBColorTable(s->memoryDC, 100, 1, &marked);
    s->Update();
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(3, 2, 1));
}

TEST_F(CDSSurfaceTest, SixteenBitSurfaceIsFiveFiveFiveAndKeepsThePaletteFlags) {
    auto s = Make(window_, 2, 1, 16);
    auto p = Ramp();
    s->SetPalette(p.get(), 0, 256, true);
    EXPECT_EQ(p->sets[0].colors[3].flags, 0);  // stops before the colour table
    s->LockCounted(0);
    EXPECT_EQ(s->pitch, 4);
    // Little-endian words: 00 7C is 0x7C00, the five red bits, and 1F in the next word is the five
    // blue bits. A full 31 is shown as 255.
    s->pixels[0] = 0x00;
    s->pixels[1] = 0x7C;
    s->pixels[2] = 0x1F;
    s->UnlockCounted();
    s->Update();
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Shown(window_, 1, 0), Rgb(0, 0, 255));
}

TEST_F(CDSSurfaceTest, AttachingMovesThePresentToAnotherWindow) {
    HWND other = MakeWindow(50, 0, 20, 10);
    auto s = Make(window_, 4, 2, 8);
    // Drawn while attached to the first window and presented in the second, so the pixels have to
    // survive the change of window.
    Put(*s, 1, 1, 1);
    s->AttachWindow(other);
    EXPECT_EQ(s->window, other);
    s->Update();
    EXPECT_EQ(Shown(other, 1, 1), Rgb(128, 0, 0));
    EXPECT_EQ(Shown(window_, 1, 1), 0u);
    const GFXRect area{0, 0, 1, 1};  // left, top, then right - left by bottom - top
    Put(*s, 0, 0, 1);
    s->AttachWindow(window_);
    // The area is one pixel wide and high, so (0, 0) is presented but (1, 1) is not, although the
    // surface holds colour 1 there as well.
    s->FlipWithOption(&area);
    EXPECT_EQ(Shown(window_, 0, 0), Rgb(128, 0, 0));
    EXPECT_EQ(Shown(window_, 1, 1), 0u);
    s->AttachWindow(nullptr);
    EXPECT_EQ(s->attached, 0u);
    EXPECT_EQ(s->memoryDC, nullptr);
    s->Update();  // nothing to present to

    // A surface made without attaching keeps no DCs.
    auto loose = Make(window_, 4, 2, 8, 0);
    EXPECT_EQ(loose->memoryDC, nullptr);
    EXPECT_EQ(loose->windowDC, nullptr);
    auto p = Ramp();
    // SetPalette succeeds without a memory DC, though there is no colour table to write to.
    EXPECT_TRUE(loose->SetPalette(p.get(), 0, 256, true));
    EXPECT_EQ(p->sets[0].colors[0].flags, 0);  // alone and unattached: step 4 ends it
}

TEST_F(CDSSurfaceTest, SoftwareDeviceOpensAWindowThroughTheCreator) {
    layer::RegisterDirectDrawModule();
    SoftwareDeviceStartup(window_);
    SetSoftwareSurfaceCreators(&GFXCDSSurface::Create, nullptr);
    {
        // The inner scope destroys the device before the creators and the global table it relies
        // on are taken away below.
        std::unique_ptr<GFXSoftwareDevice> device(CreateSoftwareDevice(window_, window_));
        ASSERT_NE(device, nullptr);
        GFXSize size{16, 8};
        auto p = Ramp();
        ASSERT_TRUE(device->Enable(p.get(), 1));
        device->SetResolution(&size);
        GFXSurface* surface = device->GetSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->kind, GFXSurface::kKindWindowDIB);
        EXPECT_EQ(surface->depth, 8);
        EXPECT_EQ(surface->palette, p.get());
        surface->LockCounted(0);
        surface->pixels[0] = 200;
        surface->UnlockCounted();
        device->Flip(nullptr);
        // Index 200 through the ramp: red 200, green 255 - 200 = 55, blue 100.
        EXPECT_EQ(Shown(window_, 0, 0), Rgb(200, 55, 100));
        // Disabled while the palette is still alive: p is declared after device and is therefore
        // destroyed before it.
        device->Disable();
    }
    SetSoftwareSurfaceCreators(nullptr, nullptr);
    SoftwareDeviceShutdown();
    // These globals outlive the test, so they are cleared to keep the next one from starting with
    // them set.
    g_softwareSurfaceTable = nullptr;
    g_softwarePaletteChanged = nullptr;
}

}  // namespace
