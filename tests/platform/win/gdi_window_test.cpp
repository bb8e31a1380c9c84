// GDI over windows: DIB sections and blits into window images, the display's
// capabilities, palettes on a true-colour display, window regions and the
// composed picture of a top-level window.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/gdi_objects.h"
#include "support/tempdir.h"
#include "platform/user_fixture.h"

using namespace win;

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// A memory DC holding a DIB section; both go with it.
class Dib {
public:
    // 8 bits with a colour table of `colours` entries, or 16 bits (5-5-5 with
    // bit-field masks), top-down unless bottomUp.
    Dib(LONG width, LONG height, int depth, const std::vector<RGBQUAD>& colours = {}, bool bottomUp = false) {
        std::vector<std::uint8_t> raw(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* info = reinterpret_cast<BITMAPINFO*>(raw.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biHeight = bottomUp ? height : -height;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(depth);
        if (depth == 16) {
            info->bmiHeader.biCompression = BI_BITFIELDS;
            const DWORD masks[3] = {0x7C00, 0x3E0, 0x1F};
            std::memcpy(info->bmiColors, masks, sizeof masks);
        } else {
            info->bmiHeader.biClrUsed = static_cast<DWORD>(colours.size());
            std::copy(colours.begin(), colours.end(), info->bmiColors);
        }
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap_, nullptr);
        bits_ = static_cast<std::uint8_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        stride_ = ((width * depth / 8) + 3) & ~3;
        height_ = height;
        bottomUp_ = bottomUp;
    }
    ~Dib() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::uint8_t* Row(LONG y) const { return bits_ + (bottomUp_ ? height_ - 1 - y : y) * stride_; }
    void Set16(LONG x, LONG y, std::uint16_t v) const {
        Row(y)[2 * x] = static_cast<std::uint8_t>(v);
        Row(y)[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    LONG stride_ = 0;
    LONG height_ = 0;
    bool bottomUp_ = false;
};

// Entry i: red i, green 255 - i, blue (i * 7) & 255.
std::vector<RGBQUAD> Ramp() {
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = RGBQUAD{static_cast<BYTE>((i * 7) & 255), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
    return colours;
}
std::uint32_t RampColour(int i) { return Rgb(i, 255 - i, (i * 7) & 255); }

layer::ComposedImage Compose(HWND window) {
    layer::ComposedImage image;
    EXPECT_TRUE(layer::ComposeWindow(window, &image));
    return image;
}

class GdiWindowTest : public usertest::UserTest {
protected:
    // Fills a window's client area through a DC of its own.
    static void Paint(HWND window, COLORREF colour) {
        HDC dc = GetDC(window);
        RECT r{};
        GetClientRect(window, &r);
        HBRUSH brush = CreateSolidBrush(colour);
        EXPECT_EQ(FillRect(dc, &r, brush), 1);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
};

// ---- DIB sections to the screen ------------------------------------------------------------------

TEST_F(GdiWindowTest, EightBitDibShowsItsColourTableOnTheScreen) {
    HWND window = Popup(10, 20, 64, 8);
    for (bool bottomUp : {false, true}) {
        Dib dib(32, 4, 8, Ramp(), bottomUp);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 32; ++x) dib.Row(y)[x] = static_cast<std::uint8_t>(y * 64 + x * 2);
        HDC dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(BitBlt(dc, 16, 2, 32, 4, dib.dc(), 0, 0, SRCCOPY));
        EXPECT_EQ(ReleaseDC(window, dc), 1);
        const layer::ComposedImage image = Compose(window);
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 8);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 32; ++x)
                ASSERT_EQ(image.At(16 + x, 2 + y), RampColour(y * 64 + x * 2)) << bottomUp << " " << x << "," << y;
        EXPECT_EQ(image.At(15, 2), 0u);  // nothing drawn there
        EXPECT_EQ(image.At(16, 6), 0u);
    }

    // A new colour table shows at the next blit.
    Dib dib(2, 1, 8, Ramp());
    dib.Row(0)[0] = 3;
    const RGBQUAD pink{200, 100, 250, 0};
    EXPECT_EQ(SetDIBColorTable(dib.dc(), 3, 1, &pink), 1u);
    RGBQUAD back{};
    EXPECT_EQ(GetDIBColorTable(dib.dc(), 3, 1, &back), 1u);
    EXPECT_EQ(back.rgbRed, 250);
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 1, 1, dib.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    EXPECT_EQ(Compose(window).At(0, 0), Rgb(250, 100, 200));
}

TEST_F(GdiWindowTest, SixteenBitDibIsFiveFiveFiveOnTheScreen) {
    HWND window = Popup(0, 0, 4, 1);
    Dib dib(4, 1, 16);
    const std::uint16_t values[4] = {0x7C00, 0x03E0, 0x001F, 0x4210};  // red, green, blue, (16, 16, 16)
    for (int x = 0; x < 4; ++x) dib.Set16(x, 0, values[x]);
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 4, 1, dib.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    const layer::ComposedImage image = Compose(window);
    EXPECT_EQ(image.At(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(1, 0), Rgb(0, 255, 0));
    EXPECT_EQ(image.At(2, 0), Rgb(0, 0, 255));
    EXPECT_EQ(image.At(3, 0), Rgb(132, 132, 132));  // 5 bits widened by repeating the top bits
}

TEST_F(GdiWindowTest, BlitsBetweenDibsKeepOrMapIndices) {
    std::vector<RGBQUAD> other = Ramp();
    std::reverse(other.begin(), other.end());  // entry i of `other` is entry 255 - i of the ramp
    Dib source(3, 1, 8, Ramp());
    Dib same(3, 1, 8, Ramp());
    Dib reversed(3, 1, 8, other);
    Dib wide(3, 1, 16);
    for (int x = 0; x < 3; ++x) source.Row(0)[x] = static_cast<std::uint8_t>(10 + x);
    BitBlt(same.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
    BitBlt(reversed.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
    BitBlt(wide.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(same.Row(0)[x], 10 + x);
        EXPECT_EQ(reversed.Row(0)[x], 245 - x);  // the same colour, found in the other table
        const std::uint32_t c = RampColour(10 + x);
        const std::uint16_t expect =
            static_cast<std::uint16_t>((((c >> 16) & 0xF8) << 7) | (((c >> 8) & 0xF8) << 2) | ((c & 0xFF) >> 3));
        EXPECT_EQ(wide.Row(0)[2 * x] | (wide.Row(0)[2 * x + 1] << 8), expect);
    }
}

TEST_F(GdiWindowTest, DibSectionsRefuseWhatTheyCannotHold) {
    struct Case {
        const char* what;
        WORD bits;
        DWORD compression;
        DWORD masks[3];
        UINT usage;
        LONG width;
    };
    const Case cases[] = {
        {"4 bits", 4, BI_RGB, {}, DIB_RGB_COLORS, 8},
        {"5-6-5 masks", 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, DIB_RGB_COLORS, 8},
        {"bit fields on 8 bits", 8, BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}, DIB_RGB_COLORS, 8},
        {"palette indices", 8, BI_RGB, {}, DIB_PAL_COLORS, 8},
        {"no width", 8, BI_RGB, {}, DIB_RGB_COLORS, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> raw(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* info = reinterpret_cast<BITMAPINFO*>(raw.data());
        info->bmiHeader = BITMAPINFOHEADER{40, c.width, -4, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        std::memcpy(info->bmiColors, c.masks, sizeof c.masks);
        void* bits = &raw;
        EXPECT_EQ(CreateDIBSection(nullptr, info, c.usage, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    // The colour table is 256 entries whatever biClrUsed says; ranges are cut to it.
    Dib dib(2, 2, 8, std::vector<RGBQUAD>(16, RGBQUAD{1, 2, 3, 0}));
    RGBQUAD table[256];
    EXPECT_EQ(GetDIBColorTable(dib.dc(), 250, 20, table), 6u);
    EXPECT_EQ(SetDIBColorTable(dib.dc(), 256, 1, table), 0u);
    EXPECT_EQ(GetDIBColorTable(dib.dc(), 0, 17, table), 17u);
    EXPECT_EQ(table[15].rgbRed, 3);
    EXPECT_EQ(table[16].rgbRed, 0);
}

// ---- stretching and clipping ----------------------------------------------------------------------

TEST_F(GdiWindowTest, StretchBltTakesTheSourcePixelUnderEachCentre) {
    struct Case {
        int sourceWidth, sourceHeight, width, height;
    };
    const Case cases[] = {{4, 3, 8, 6}, {8, 6, 4, 3}, {3, 2, 5, 7}, {5, 5, 5, 5}, {7, 1, 2, 1}};
    Dib source(10, 10, 8, Ramp());
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x) source.Row(y)[x] = static_cast<std::uint8_t>(y * 16 + x);
    for (const Case& c : cases) {
        Dib dest(8, 8, 8, Ramp());
        EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, c.width, c.height, source.dc(), 1, 1, c.sourceWidth, c.sourceHeight,
                               SRCCOPY));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int sx = 1 + (2 * x + 1) * c.sourceWidth / (2 * c.width);
                const int sy = 1 + (2 * y + 1) * c.sourceHeight / (2 * c.height);
                ASSERT_EQ(dest.Row(y)[x], sy * 16 + sx) << c.width << "x" << c.height << " at " << x << "," << y;
            }
        EXPECT_EQ(dest.Row(c.height - 1)[c.width], 0) << "nothing right of the block";
    }
    Dib dest(2, 2, 8, Ramp());
    EXPECT_FALSE(StretchBlt(dest.dc(), 0, 0, -2, 2, source.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dest.dc(), 0, 0, 2, 2, source.dc(), 0, 0, 2, 2, 0x00EE0086));  // SRCPAINT
}

// One-to-one copies between DIBs of one depth move whole rows: values kept,
// a 32-bit pixel's top byte cleared, the columns past the source's right
// edge left alone, bottom-up and top-down rows alike.
TEST_F(GdiWindowTest, OneToOneCopiesKeepEveryDepthsValues) {
    struct Case {
        int depth;
        bool bottomUp;
    };
    const Case cases[] = {{8, false}, {16, true}, {24, false}, {32, true}, {32, false}};
    for (const Case& c : cases) {
        const int bytes = c.depth / 8;
        Dib source(9, 3, c.depth, c.depth == 8 ? Ramp() : std::vector<RGBQUAD>{}, c.bottomUp);
        Dib dest(12, 3, c.depth, c.depth == 8 ? Ramp() : std::vector<RGBQUAD>{});
        for (LONG y = 0; y < 3; ++y)
            for (int i = 0; i < 9 * bytes; ++i) source.Row(y)[i] = static_cast<std::uint8_t>(0x81 + y * 40 + i);
        // From column 1: the ninth destination column has no source pixel.
        EXPECT_TRUE(BitBlt(dest.dc(), 2, 0, 9, 3, source.dc(), 1, 0, SRCCOPY));
        for (LONG y = 0; y < 3; ++y) {
            for (int i = 0; i < 8 * bytes; ++i) {
                const int sourceByte = bytes + i;
                const bool top = c.depth == 32 && sourceByte % 4 == 3;
                const int want = top ? 0 : static_cast<std::uint8_t>(0x81 + y * 40 + sourceByte);
                ASSERT_EQ(dest.Row(y)[2 * bytes + i], want) << c.depth << " row " << y << " byte " << i;
            }
            for (int i = 0; i < bytes; ++i) {
                EXPECT_EQ(dest.Row(y)[bytes + i], 0) << c.depth << " left of the block";
                EXPECT_EQ(dest.Row(y)[10 * bytes + i], 0) << c.depth << " past the source";
            }
        }
    }
}

TEST_F(GdiWindowTest, BlitsAreClippedToBothSurfaces) {
    Dib source(4, 4, 8, Ramp());
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) source.Row(y)[x] = static_cast<std::uint8_t>(1 + y * 4 + x);
    Dib dest(4, 4, 8, Ramp());
    // Two left and one above the destination, and one row past the source's bottom.
    EXPECT_TRUE(BitBlt(dest.dc(), -2, -1, 4, 5, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Row(0)[0], 1 + 1 * 4 + 2);
    EXPECT_EQ(dest.Row(0)[1], 1 + 1 * 4 + 3);
    EXPECT_EQ(dest.Row(2)[1], 1 + 3 * 4 + 3);
    EXPECT_EQ(dest.Row(3)[0], 0);  // the source has no fifth row
    EXPECT_EQ(dest.Row(0)[2], 0);
    // Within one surface the block reads what was there before the copy.
    EXPECT_TRUE(BitBlt(source.dc(), 1, 0, 3, 1, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(source.Row(0)[1], 1);
    EXPECT_EQ(source.Row(0)[3], 3);
    // BLACKNESS needs no source; the screen DC takes blits and keeps nothing.
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(dest.Row(0)[0], 0);  // index 0, whatever its colour
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(dest.Row(0)[0], 255);
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(BitBlt(screen, 0, 0, 4, 4, source.dc(), 0, 0, SRCCOPY));
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiWindowTest, WindowDcsDrawOnlyIntoTheirOwnArea) {
    HWND parent = Popup(0, 0, 40, 30);
    HWND child = Child(parent, 10, 10, 10, 10);
    Paint(parent, RGB(0, 0, 255));
    Dib red(30, 30, 16);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 30; ++x) red.Set16(x, y, 0x7C00);
    HDC dc = GetDC(child);
    EXPECT_TRUE(BitBlt(dc, -5, -5, 30, 30, red.dc(), 0, 0, SRCCOPY));  // far beyond the child
    ReleaseDC(child, dc);
    layer::ComposedImage image = Compose(parent);
    EXPECT_EQ(image.At(9, 9), Rgb(0, 0, 255));
    EXPECT_EQ(image.At(10, 10), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(19, 19), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(20, 20), Rgb(0, 0, 255));
    // The parent drawing again does not cover its child.
    Paint(parent, RGB(0, 255, 0));
    image = Compose(parent);
    EXPECT_EQ(image.At(12, 12), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(25, 25), Rgb(0, 255, 0));
    // A child is shown only within its parent's client area.
    MoveWindow(child, 35, 25, 10, 10, FALSE);
    image = Compose(parent);
    EXPECT_EQ(image.At(37, 27), Rgb(255, 0, 0));
    EXPECT_EQ(image.width, 40);
}

TEST_F(GdiWindowTest, ClientDcStartsInsideTheFrameAndTheFrameIsPainted) {
    HWND window = CreateWindowExA(0, "Logging", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 5, 5, 100, 80, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Paint(window, RGB(10, 20, 30));
    RECT client{};
    GetClientRect(window, &client);
    const layer::ComposedImage image = Compose(window);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(image.client.left, frame);
    EXPECT_EQ(image.client.top, frame + caption);
    EXPECT_EQ(image.client.right - image.client.left, client.right);
    EXPECT_EQ(image.At(frame, frame + caption), Rgb(10, 20, 30));
    EXPECT_EQ(image.At(frame + client.right - 1, frame + caption + client.bottom - 1), Rgb(10, 20, 30));
    EXPECT_EQ(image.At(0, 0), 0u);  // the outline
    const COLORREF bar = GetSysColor(COLOR_ACTIVECAPTION);
    EXPECT_EQ(image.At(image.width - frame - 2, frame + 1), Rgb(GetRValue(bar), GetGValue(bar), GetBValue(bar)));
    // A whole-window DC reaches the frame.
    HDC whole = GetWindowDC(window);
    RECT corner{0, 0, 2, 2};
    FillRect(whole, &corner, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, whole);
    EXPECT_EQ(Compose(window).At(1, 1), Rgb(255, 255, 255));
}

TEST_F(GdiWindowTest, PaintingErasesWithTheClassBrushAndDrawsThroughBeginPaint) {
    static HBRUSH brush = nullptr;
    brush = CreateSolidBrush(RGB(1, 2, 3));
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r{0, 0, 2, 2};
            FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    };
    wc.hbrBackground = brush;
    wc.lpszClassName = "Brushed";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = Popup(0, 0, 8, 8, WS_VISIBLE, nullptr, "Brushed");
    UpdateWindow(window);
    const layer::ComposedImage image = Compose(window);
    EXPECT_EQ(image.At(7, 7), Rgb(1, 2, 3));
    EXPECT_EQ(image.At(1, 1), Rgb(0, 0, 128));  // COLOR_HIGHLIGHT
    DestroyWindow(window);
    UnregisterClassA("Brushed", nullptr);
    DeleteObject(brush);
}

TEST_F(GdiWindowTest, ImageFollowsTheWindowSizeAndGoesWithIt) {
    HWND window = Popup(0, 0, 10, 10);
    Paint(window, RGB(9, 9, 9));
    MoveWindow(window, 0, 0, 20, 5, FALSE);
    layer::ComposedImage image = Compose(window);
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.At(9, 4), Rgb(9, 9, 9));  // the old top left stays
    EXPECT_EQ(image.At(10, 0), 0u);
    HDC dc = GetDC(window);
    DestroyWindow(window);
    EXPECT_FALSE(layer::ComposeWindow(window, &image));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));  // the DC outlives its window harmlessly
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// ---- the display ---------------------------------------------------------------------------------------

TEST_F(GdiWindowTest, DeviceCapsDescribeASixteenBitTrueColourDisplay) {
    HWND window = Popup(0, 0, 10, 10);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(nullptr);
    for (HDC each : {dc, memory}) {
        EXPECT_EQ(GetDeviceCaps(each, BITSPIXEL), 16);
        EXPECT_EQ(GetDeviceCaps(each, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(each, SIZEPALETTE), 0);
        EXPECT_EQ(GetDeviceCaps(each, RASTERCAPS) & RC_PALETTE, 0);
        EXPECT_NE(GetDeviceCaps(each, RASTERCAPS) & RC_STRETCHBLT, 0);
        EXPECT_EQ(GetDeviceCaps(each, HORZRES), 640);
        EXPECT_EQ(GetDeviceCaps(each, VERTRES), 480);
    }
    host::Headless().SetDisplayMode(host::Host::DisplayMode{800, 600, 8});
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(&window), BITSPIXEL), 0);
    ReleaseDC(window, dc);
    DeleteDC(memory);
}

TEST_F(GdiWindowTest, PalettesSelectAndRealizeWithoutChangingColours) {
    std::vector<std::uint8_t> raw(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY), 0);
    auto* log = reinterpret_cast<LOGPALETTE*>(raw.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        log->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, static_cast<BYTE>(i < 128 ? PC_RESERVED : 0)};
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, nullptr);
    HWND window = Popup(0, 0, 4, 4);
    Paint(window, RGB(7, 8, 9));
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_TRUE(UpdateColors(dc));
    EXPECT_EQ(SelectPalette(dc, old, FALSE), palette);
    ReleaseDC(window, dc);
    EXPECT_EQ(Compose(window).At(1, 1), Rgb(7, 8, 9));

    // AnimatePalette changes only reserved entries.
    const PALETTEENTRY blue[2] = {{0, 0, 255, PC_RESERVED}, {0, 0, 255, PC_RESERVED}};
    EXPECT_TRUE(AnimatePalette(palette, 127, 2, blue));
    PALETTEENTRY got[2];
    EXPECT_EQ(GetPaletteEntries(palette, 127, 2, got), 2u);
    EXPECT_EQ(got[0].peBlue, 255);
    EXPECT_EQ(got[1].peBlue, 0);
    EXPECT_EQ(SetPaletteEntries(palette, 255, 2, blue), 1u);

    // A palette deleted while selected lives until its DC lets it go.
    HDC memory = CreateCompatibleDC(nullptr);
    SelectPalette(memory, palette, FALSE);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_NE(gdi::FindObject(palette), nullptr);
    EXPECT_EQ(SelectPalette(memory, palette, FALSE), nullptr);
    DeleteDC(memory);
    EXPECT_EQ(gdi::FindObject(palette), nullptr);
    // A newer palette takes the freed slot; the old handle still names nothing.
    HPALETTE newer = CreatePalette(log);
    EXPECT_NE(newer, palette);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, got), 0u);
    EXPECT_TRUE(DeleteObject(newer));

    log->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(log), nullptr);
    log->palNumEntries = 4;
    log->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(log), nullptr);
}

// ---- the composed picture -----------------------------------------------------------------------------

TEST_F(GdiWindowTest, ComposeFollowsTheZOrderOfChildrenAndPopups) {
    HWND main = Popup(100, 100, 30, 30);
    HWND a = Child(main, 0, 0, 20, 20, 1);
    HWND b = Child(main, 10, 10, 20, 20, 2);
    HWND hidden = Child(main, 0, 0, 30, 30, 3, 0);
    HWND popup = Popup(120, 120, 20, 20, WS_VISIBLE, main);  // owned: shown with main
    HWND stranger = Popup(100, 100, 5, 5);                   // another top-level window: not part of it
    Paint(main, RGB(1, 1, 1));
    Paint(a, RGB(2, 2, 2));
    Paint(b, RGB(3, 3, 3));
    Paint(hidden, RGB(4, 4, 4));
    Paint(popup, RGB(5, 5, 5));
    Paint(stranger, RGB(6, 6, 6));
    // A new child goes below its older siblings: a over b; the pop-up over both.
    layer::ComposedImage image = Compose(main);
    EXPECT_EQ(image.At(2, 2), Rgb(2, 2, 2));
    EXPECT_EQ(image.At(15, 15), Rgb(2, 2, 2));
    EXPECT_EQ(image.At(25, 15), Rgb(3, 3, 3));
    EXPECT_EQ(image.At(25, 25), Rgb(5, 5, 5));
    EXPECT_EQ(image.At(25, 5), Rgb(1, 1, 1));
    BringWindowToTop(b);
    image = Compose(main);
    EXPECT_EQ(image.At(15, 15), Rgb(3, 3, 3));
    EXPECT_EQ(image.At(25, 25), Rgb(5, 5, 5));
    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(Compose(main).At(2, 2), Rgb(2, 2, 2));  // shown at the bottom
    BringWindowToTop(hidden);
    EXPECT_EQ(Compose(main).At(2, 2), Rgb(4, 4, 4));
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(Compose(main).At(25, 25), Rgb(4, 4, 4));
    EXPECT_FALSE(layer::ComposeWindow(a, &image));  // children are composed with their top-level window
}

TEST_F(GdiWindowTest, WindowRegionsShapeThePictureAndTheMouse) {
    HWND main = Popup(0, 0, 20, 20);
    HWND shaped = Child(main, 0, 0, 20, 20);
    Paint(main, RGB(0, 0, 200));
    Paint(shaped, RGB(200, 0, 0));
    // The triangle (0, 0), (20, 0), (0, 20): pixels whose centre lies above the diagonal.
    const POINT triangle[3] = {{0, 0}, {20, 0}, {0, 20}};
    HRGN region = CreatePolygonRgn(triangle, 3, WINDING);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(SetWindowRgn(shaped, region, TRUE), 1);
    EXPECT_EQ(gdi::FindObject(region), nullptr);  // the window owns it now
    layer::ComposedImage image = Compose(main);
    EXPECT_EQ(image.At(2, 2), Rgb(200, 0, 0));
    EXPECT_EQ(image.At(18, 0), Rgb(200, 0, 0));
    EXPECT_EQ(image.At(18, 18), Rgb(0, 0, 200));
    EXPECT_EQ(image.At(10, 10), Rgb(0, 0, 200));  // centre (10.5, 10.5) lies below the diagonal
    EXPECT_EQ(WindowFromPoint(POINT{2, 2}), shaped);
    EXPECT_EQ(WindowFromPoint(POINT{18, 18}), main);
    // Fill rules differ on a self-overlapping outline: a square wound twice.
    const POINT twice[8] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        int mode;
        std::uint32_t inside;
    };
    for (const Case& c : {Case{WINDING, Rgb(200, 0, 0)}, Case{ALTERNATE, Rgb(0, 0, 200)}}) {
        EXPECT_EQ(SetWindowRgn(shaped, CreatePolygonRgn(twice, 8, c.mode), FALSE), 1);
        EXPECT_EQ(Compose(main).At(5, 5), c.inside) << c.mode;
    }
    EXPECT_EQ(SetWindowRgn(shaped, nullptr, FALSE), 1);
    EXPECT_EQ(Compose(main).At(18, 18), Rgb(200, 0, 0));
    EXPECT_EQ(CreatePolygonRgn(triangle, 2, WINDING), nullptr);
    EXPECT_EQ(SetWindowRgn(shaped, reinterpret_cast<HRGN>(GetStockObject(BLACK_BRUSH)), FALSE), 0);
}

TEST_F(GdiWindowTest, BmpFilesRoundTrip) {
    HWND window = Popup(0, 0, 3, 2);
    Dib dib(3, 2, 8, Ramp());
    for (int i = 0; i < 6; ++i) dib.Row(i / 3)[i % 3] = static_cast<std::uint8_t>(40 * i);
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 3, 2, dib.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    const layer::ComposedImage image = Compose(window);
    const std::vector<std::uint8_t> bytes = layer::EncodeBmp(image);
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[28], 24);
    // Bottom row first, blue-green-red.
    EXPECT_EQ(bytes[54], (120 * 7) & 255);
    EXPECT_EQ(bytes[55], 255 - 120);
    EXPECT_EQ(bytes[56], 120);
    layer::ComposedImage back;
    ASSERT_TRUE(layer::DecodeBmp(bytes, &back));
    EXPECT_EQ(back.pixels, image.pixels);

    TempDir dir;
    ASSERT_TRUE(layer::WriteBmp(dir.Host("shot.bmp"), image));
    EXPECT_EQ(ReadHostFile(dir.Host("shot.bmp")), bytes);
    EXPECT_FALSE(layer::WriteBmp(dir.Host("missing/shot.bmp"), image));
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(layer::DecodeBmp(cut, &back));
}

}  // namespace

namespace {

std::uint32_t SysRgb(int index) {
    const COLORREF c = GetSysColor(index);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// How many pixels of the rectangle (client coordinates) have the colour.
int CountIn(const layer::ComposedImage& image, RECT r, std::uint32_t colour) {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) n += image.At(image.client.left + x, image.client.top + y) == colour;
    return n;
}

}  // namespace

// The dialog controls draw themselves: a push button its face, frame and
// text; a check box its box and, once checked, its mark; a static its text;
// an edit its frame and text (a password as stars) on the window colour.
TEST_F(GdiWindowTest, DialogControlsDrawTheirFramesAndTexts) {
    HWND parent = CreateWindowExA(0, "Logging", "Dialog", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    auto child = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr, nullptr,
                                 nullptr);
        EXPECT_NE(c, nullptr) << cls;
        return c;
    };
    child("Button", "OK", BS_DEFPUSHBUTTON, 10, 10, 80, 24);
    HWND check = child("Button", "Walls", BS_AUTOCHECKBOX, 10, 40, 100, 20);
    child("STATIC", "Red:", 0, 10, 70, 60, 20);
    child("Edit", "12", WS_BORDER, 10, 100, 60, 20);
    child("Edit", "secret", WS_BORDER | ES_PASSWORD, 100, 100, 60, 20);
    Drain();
    layer::ComposedImage image = Compose(parent);
    const std::uint32_t face = SysRgb(COLOR_BTNFACE), text = SysRgb(COLOR_BTNTEXT), window = SysRgb(COLOR_WINDOW);
    // The button: its face, its dark default frame, light and shadow edges, a text.
    EXPECT_GT(CountIn(image, RECT{12, 12, 88, 32}, face), 800);
    EXPECT_EQ(image.At(image.client.left + 10, image.client.top + 10), SysRgb(COLOR_WINDOWFRAME));
    EXPECT_EQ(image.At(image.client.left + 11, image.client.top + 11), SysRgb(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(image.At(image.client.left + 88, image.client.top + 32), SysRgb(COLOR_BTNSHADOW));
    EXPECT_GT(CountIn(image, RECT{30, 12, 70, 32}, text), 10);
    // The check box: an empty box, then its mark; its label beside it.
    const RECT box{13, 46, 20, 53};  // inside the box's frame
    EXPECT_EQ(CountIn(image, box, window), 49);
    EXPECT_GT(CountIn(image, RECT{27, 40, 110, 60}, text), 10);
    SendMessageA(check, BM_CLICK, 0, 0);
    Drain();
    image = Compose(parent);
    EXPECT_EQ(CountIn(image, box, window), 0);
    // The static's text, the edits' window colour, frame and texts.
    EXPECT_GT(CountIn(image, RECT{10, 70, 70, 90}, SysRgb(COLOR_WINDOWTEXT)), 10);
    EXPECT_GT(CountIn(image, RECT{12, 102, 68, 118}, window), 300);
    // Inside the border the window gives it, the edit's own sunken edge.
    EXPECT_EQ(image.At(image.client.left + 11, image.client.top + 101), SysRgb(COLOR_BTNSHADOW));
    const int digits = CountIn(image, RECT{12, 102, 68, 118}, SysRgb(COLOR_WINDOWTEXT));
    const int stars = CountIn(image, RECT{102, 102, 158, 118}, SysRgb(COLOR_WINDOWTEXT));
    EXPECT_GT(digits, 5);
    EXPECT_GT(stars, 5);
    DestroyWindow(parent);
}

// An edit with the focus draws the caret where typing goes: a line of the
// text colour after the text, at the left edge once the caret moves home, and
// none without the focus.
TEST_F(GdiWindowTest, AnEditDrawsItsCaretWhileItHasTheFocus) {
    HWND parent = CreateWindowExA(0, "Logging", "Dialog", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND edit = CreateWindowExA(0, "Edit", "12", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 100, 60, 20, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    const std::uint32_t ink = SysRgb(COLOR_WINDOWTEXT);
    // The columns of the edit's inside where the shot differs from the one
    // without the focus, and how many of its pixels differ there.
    auto caretColumns = [&](const layer::ComposedImage& plain, const layer::ComposedImage& shot) {
        std::vector<std::pair<LONG, int>> columns;
        for (LONG x = 12; x < 68; ++x) {
            int n = 0;
            for (LONG y = 102; y < 118; ++y) {
                const std::uint32_t p = shot.At(shot.client.left + x, shot.client.top + y);
                n += p != plain.At(plain.client.left + x, plain.client.top + y) && p == ink;
            }
            if (n > 0) columns.emplace_back(x, n);
        }
        return columns;
    };
    SetFocus(parent);
    Drain();
    const layer::ComposedImage plain = Compose(parent);
    LONG textRight = 0;  // the text's last column
    for (LONG x = 12; x < 68; ++x)
        if (CountIn(plain, RECT{x, 102, x + 1, 118}, ink) > 0) textRight = x;
    ASSERT_GT(textRight, 12);

    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 2, 2);  // after the "2"
    Drain();
    auto columns = caretColumns(plain, Compose(parent));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_GT(columns[0].first, textRight);
    EXPECT_GE(columns[0].second, 8);  // a text line high
    SendMessageA(edit, EM_SETSEL, 0, 0);
    Drain();
    columns = caretColumns(plain, Compose(parent));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_LT(columns[0].first, 15);
    SetFocus(parent);
    Drain();
    EXPECT_TRUE(caretColumns(plain, Compose(parent)).empty());
    DestroyWindow(parent);
}

// An owner-drawn button asks its parent to draw it, with its id, its
// rectangle and a DC on it; what the parent draws is shown.
TEST_F(GdiWindowTest, AnOwnerDrawnButtonIsDrawnByItsParent) {
    HWND parent = CreateWindowExA(0, "Logging", "Dialog", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    static UINT askedId = 0;
    static RECT askedRect{};
    askedId = 0;
    usertest::React() = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_DRAWITEM) return false;
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        askedId = item->CtlID;
        askedRect = item->rcItem;
        HBRUSH brush = CreateSolidBrush(RGB(0, 128, 128));
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        result = TRUE;
        return true;
    };
    HWND swatch = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 20, 20, parent,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(721)), nullptr, nullptr);
    ASSERT_NE(swatch, nullptr);
    Drain();
    EXPECT_EQ(askedId, 721u);
    EXPECT_EQ(askedRect.right, 20);
    EXPECT_EQ(askedRect.bottom, 20);
    const layer::ComposedImage image = Compose(parent);
    EXPECT_EQ(CountIn(image, RECT{10, 10, 30, 30}, Rgb(0, 128, 128)), 400);
    usertest::React() = nullptr;
    DestroyWindow(parent);
}
