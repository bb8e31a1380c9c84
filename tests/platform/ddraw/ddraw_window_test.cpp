// A windowed program's DirectDraw primary: what its blits and locked
// rectangles write reaches the windows under them, and the host's picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/compose.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/user.h"
#include "support/headless.h"

namespace {

using namespace win;

constexpr std::uint32_t kBlue = 0x0000FFu;     // the client area as GDI painted it
constexpr POINT kMainAt{40, 30};                // the main window's top left on the screen
constexpr LONG kClientWidth = 200, kClientHeight = 150;

class WindowedPrimaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(0);
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WindowedPrimary";
        RegisterClassA(&wc);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
        RECT outer{0, 0, kClientWidth, kClientHeight};
        AdjustWindowRect(&outer, style, FALSE);
        main_ = CreateWindowExA(0, "WindowedPrimary", "Lake", style, kMainAt.x, kMainAt.y, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        PaintClient(main_, RGB(0, 0, 255));
        client_ = POINT{0, 0};
        ClientToScreen(main_, &client_);
        ASSERT_GT(client_.x, kMainAt.x) << "a frame lies around the client area";
    }
    void TearDown() override {
        ReleaseAll();
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        host::Headless().ResetDisplay();
        layer::ResetWindowManager();
    }

    // Releases what Windowed made; nothing of DirectDraw is left alive.
    void ReleaseAll() {
        for (IUnknown** object : {reinterpret_cast<IUnknown**>(&back_), reinterpret_cast<IUnknown**>(&primary_),
                                  reinterpret_cast<IUnknown**>(&clipper_)}) {
            if (*object) (*object)->Release();
            *object = nullptr;
        }
        if (dd_) {
            EXPECT_EQ(dd_->Release(), 0u);
        }
        dd_ = nullptr;
        const layer::DirectDrawObjectCounts live = layer::LiveDirectDrawObjects();
        EXPECT_EQ(live.surfaces, 0);
        EXPECT_EQ(live.clippers, 0);
    }

    // A pop-up owned by the main window (so that the main window stays the
    // one the host shows), its client area green.
    HWND OwnedPopup(LONG x, LONG y, LONG width, LONG height) {
        HWND popup = CreateWindowExA(0, "WindowedPrimary", "", WS_POPUP | WS_VISIBLE, x, y, width, height, main_,
                                     nullptr, nullptr, nullptr);
        if (popup) PaintClient(popup, RGB(0, 255, 0));
        return popup;
    }

    static void PaintClient(HWND window, COLORREF colour) {
        HDC dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        RECT all{};
        GetClientRect(window, &all);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }

    // DDSCL_NORMAL on the main window at a display depth, a primary, and a
    // 64 x 48 back buffer of the primary's format; with a clipper on `clipTo`
    // unless null.
    void Windowed(DWORD bits, HWND clipTo) {
        host::Headless().SetDisplayMode(host::Host::DisplayMode{640, 480, static_cast<int>(bits)});
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
        ASSERT_EQ(dd_->SetCooperativeLevel(main_, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd_->CreateSurface(&desc, &primary_, nullptr), DD_OK);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = 64;
        desc.dwHeight = 48;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        ASSERT_EQ(dd_->CreateSurface(&desc, &back_, nullptr), DD_OK);
        if (!clipTo) return;
        ASSERT_EQ(dd_->CreateClipper(0, &clipper_, nullptr), DD_OK);
        ASSERT_EQ(clipper_->SetHWnd(0, clipTo), DD_OK);
        ASSERT_EQ(primary_->SetClipper(clipper_), DD_OK);
    }

    // Every pixel of a surface (locked whole) set to one value of its depth.
    static void FillPixels(IDirectDrawSurface* surface, std::uint32_t value) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                std::memcpy(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, &value, bytes);
        ASSERT_EQ(surface->Unlock(desc.lpSurface), DD_OK);
    }

    // A screen rectangle of the back buffer's size whose top left is at
    // (x, y) of the main window's client area.
    RECT OnClient(LONG x, LONG y) const {
        return RECT{client_.x + x, client_.y + y, client_.x + x + 64, client_.y + y + 48};
    }

    // The host's picture (the main window's client area), 0xRRGGBB at a
    // client position.
    static std::uint32_t Shown(LONG x, LONG y) {
        host::Frame frame;
        if (!layer::ComposeFrame(&frame) || x < 0 || y < 0 || x >= frame.width || y >= frame.height)
            return 0xDEADBEEFu;
        return frame.pixels[static_cast<std::size_t>(y) * frame.width + x] & 0xFFFFFFu;
    }
    // A top-level window's picture, 0xRRGGBB at a screen position.
    static std::uint32_t WindowPixel(HWND window, LONG screenX, LONG screenY) {
        layer::ComposedImage image;
        RECT r{};
        if (!layer::ComposeWindow(window, &image) || !GetWindowRect(window, &r)) return 0xDEADBEEFu;
        const LONG x = screenX - r.left, y = screenY - r.top;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xDEADBEEFu;
        return image.At(x, y) & 0xFFFFFFu;
    }

    HWND main_ = nullptr;
    POINT client_{};
    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* primary_ = nullptr;
    IDirectDrawSurface* back_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
};

// Each depth converted the way the primary's pixels are read: 8 bits through
// the primary's palette, 16 bits as 5-5-5 or 5-6-5 with each channel widened
// by repeating its bits, 32 bits as they are.
TEST_F(WindowedPrimaryTest, BltThroughAClipperShowsInTheClientAreaAtItsPlace) {
    struct Case {
        const char* name;
        DWORD bits;
        bool rgb565;
        std::uint32_t value;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {"8-bit, palette entry 7", 8, false, 7, 0x123456},
        {"5-5-5", 16, false, (0x1Fu << 10) | (0x10u << 5) | 0x01u, 0xFF8408},
        {"5-6-5", 16, true, (0x10u << 11) | (0x20u << 5) | 0x1Fu, 0x8482FF},
        {"32-bit", 32, false, 0x00A1B2C3, 0xA1B2C3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintClient(main_, RGB(0, 0, 255));
        layer::DirectDrawDriver driver;
        driver.rgb565 = c.rgb565;
        layer::SetDirectDrawDriver(driver);
        Windowed(c.bits, main_);
        IDirectDrawPalette* palette = nullptr;
        if (c.bits == 8) {
            PALETTEENTRY entries[256] = {};
            entries[7] = PALETTEENTRY{0x12, 0x34, 0x56, 0};
            ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
            ASSERT_EQ(primary_->SetPalette(palette), DD_OK);
        }
        FillPixels(back_, c.value);
        RECT to = OnClient(10, 20);
        ASSERT_EQ(primary_->Blt(&to, back_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(Shown(10, 20), c.shown) << "top left";
        EXPECT_EQ(Shown(73, 67), c.shown) << "bottom right";
        EXPECT_EQ(Shown(9, 20), kBlue) << "left of it";
        EXPECT_EQ(Shown(74, 67), kBlue) << "right of it";
        EXPECT_EQ(Shown(10, 19), kBlue) << "above it";
        EXPECT_EQ(Shown(73, 68), kBlue) << "below it";
        if (palette) palette->Release();
        ReleaseAll();
    }
}

// Through the clipper the pixels go to its window's client area only: not
// onto the frame, not into another window the rectangle also covers, and a
// rectangle partly off the screen keeps the part on it. With the clipper's
// window gone nothing is drawn.
TEST_F(WindowedPrimaryTest, TheClippersClientAreaBoundsWhatShows) {
    RECT frame{};
    GetWindowRect(main_, &frame);
    HWND beside = OwnedPopup(frame.right, frame.top, 100, 100);
    ASSERT_NE(beside, nullptr);
    Windowed(16, main_);
    FillPixels(back_, 0x7C00);  // red
    const std::uint32_t frameColour = WindowPixel(main_, frame.right - 1, client_.y + 5);
    ASSERT_NE(frameColour, 0xFF0000u);

    // Over the right edge of the client area, the frame and into `beside`.
    RECT wide{client_.x + kClientWidth - 10, client_.y + 5, frame.right + 40, client_.y + 25};
    ASSERT_EQ(primary_->Blt(&wide, back_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Shown(kClientWidth - 10, 5), 0xFF0000u);
    EXPECT_EQ(Shown(kClientWidth - 1, 24), 0xFF0000u);
    EXPECT_EQ(Shown(kClientWidth - 11, 5), kBlue);
    EXPECT_EQ(WindowPixel(main_, frame.right - 1, client_.y + 5), frameColour) << "the frame is not drawn on";
    EXPECT_EQ(WindowPixel(beside, frame.right + 5, client_.y + 5), 0x00FF00u) << "nor is another window";

    // Off the screen's top left: the window moved there first.
    ASSERT_TRUE(SetWindowPos(main_, nullptr, -30, -40, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    PaintClient(main_, RGB(0, 0, 255));
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    ASSERT_LT(origin.x, 0);
    ASSERT_LT(origin.y, 0);
    RECT corner{origin.x, origin.y, origin.x + 64, origin.y + 48};
    ASSERT_EQ(primary_->Blt(&corner, back_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Shown(-origin.x, -origin.y), 0xFF0000u) << "the part on the screen";
    EXPECT_EQ(Shown(63, 47), 0xFF0000u);
    EXPECT_EQ(Shown(0, 0), kBlue) << "off the screen: nothing was written there";
    EXPECT_EQ(Shown(64, 47), kBlue);

    DestroyWindow(beside);
    HWND gone = OwnedPopup(0, 0, 50, 50);
    ASSERT_EQ(clipper_->SetHWnd(0, gone), DD_OK);
    DestroyWindow(gone);
    RECT anywhere{0, 0, 640, 480};
    EXPECT_EQ(primary_->Blt(&anywhere, back_, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Shown(-origin.x + 70, -origin.y + 50), kBlue);
}

// Without a clipper the primary is the whole screen: a write shows in every
// visible top-level window it covers, frames included, and in no other.
TEST_F(WindowedPrimaryTest, WithoutAClipperEveryWindowUnderTheWriteShowsIt) {
    HWND other = OwnedPopup(400, 300, 100, 100);
    HWND far = OwnedPopup(550, 10, 50, 50);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(far, nullptr);
    Windowed(32, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x00FF00FF;
    RECT span{kMainAt.x, kMainAt.y, 450, 350};  // the main window's top left to the middle of `other`
    ASSERT_EQ(primary_->Blt(&span, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(WindowPixel(main_, kMainAt.x, kMainAt.y), 0xFF00FFu) << "the frame too";
    EXPECT_EQ(Shown(kClientWidth - 1, kClientHeight - 1), 0xFF00FFu);
    EXPECT_EQ(WindowPixel(other, 449, 349), 0xFF00FFu);
    EXPECT_EQ(WindowPixel(other, 450, 349), 0x00FF00u);
    EXPECT_EQ(WindowPixel(other, 449, 350), 0x00FF00u);
    EXPECT_EQ(WindowPixel(far, 560, 20), 0x00FF00u);
}

// A locked rectangle shows when unlocked; a whole-surface lock and a
// read-only lock show nothing (the primary's memory is no copy of what
// windows show); neither does anything on an exclusive primary.
TEST_F(WindowedPrimaryTest, LockedRectanglesShowOnUnlock) {
    Windowed(16, main_);
    FillPixels(primary_, 0x7C00);  // whole: memory red, the window still blue
    EXPECT_EQ(Shown(0, 0), kBlue);
    RECT part = OnClient(20, 30);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(primary_->Lock(&part, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(primary_->Unlock(desc.lpSurface), DD_OK);
    EXPECT_EQ(Shown(20, 30), kBlue) << "read only";
    ASSERT_EQ(primary_->Lock(&part, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    static_cast<std::uint16_t*>(desc.lpSurface)[0] = 0x03E0;  // green at the rectangle's top left
    ASSERT_EQ(primary_->Unlock(desc.lpSurface), DD_OK);
    EXPECT_EQ(Shown(20, 30), 0x00FF00u);
    EXPECT_EQ(Shown(21, 30), 0xFF0000u);
    EXPECT_EQ(Shown(83, 77), 0xFF0000u);
    EXPECT_EQ(Shown(84, 77), kBlue);
    EXPECT_EQ(Shown(19, 30), kBlue);

    // Full screen the primary is the picture itself, and no window is drawn on.
    back_->Release();
    primary_->Release();
    back_ = primary_ = nullptr;
    ASSERT_EQ(dd_->SetCooperativeLevel(main_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    DDSURFACEDESC make{};
    make.dwSize = sizeof make;
    make.dwFlags = DDSD_CAPS;
    make.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd_->CreateSurface(&make, &primary_, nullptr), DD_OK);
    ASSERT_EQ(primary_->SetClipper(clipper_), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x03E0;  // green
    RECT all{0, 0, 640, 480};
    ASSERT_EQ(primary_->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(WindowPixel(main_, client_.x + 100, client_.y + 100), kBlue);
}

}  // namespace
