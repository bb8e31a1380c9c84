// Window buffers: their DIB sections, presentation to a window (read back
// through the layer's composed picture), the prepare count, palettes and the
// program's GDI palette.
#include "applib/winbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "applib/app_fixture.h"
#include "base/memory.h"
#include "applib/palette.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/gdi_objects.h"
#include "applib/report_log.h"

using namespace win;

namespace {

// Packs the channels as 0xRRGGBB, the form in which At returns a pixel of the composed picture, so
// Rgb(10, 20, 30) is 0x0A141E. Each channel must lie in 0 to 255, since a larger one would spill
// into its neighbour.
constexpr std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>((r << 16) | (g << 8) | b); }

// Tests write bytes straight into a buffer's pixels, present them with Update or Paint, and read
// the result back from the composed main window through Picture and At. The GDI palette is
// program-wide state, so it is reset before and after each test and no test starts with the
// palette of another.
class WinBufferTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ResetProgramGdiPalette();
        WNDCLASSA wc{};
        // The children get the system's default procedure, which knows nothing of buffers, so what
        // a test finds in them comes from its own Update or Paint call.
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WinBufferTest";
        RegisterClassA(&wc);
        main_ = MakeMain();
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        ResetProgramGdiPalette();
        AppTest::TearDown();
    }

    // A child of the main window with a client area of w x h at x, y.
    HWND Child(int x, int y, int w, int h) const {
        return CreateWindowExA(0, "WinBufferTest", "", WS_CHILD | WS_VISIBLE, x, y, w, h, main_, nullptr, nullptr,
                               nullptr);
    }
    // The composed main window, and a pixel of a child's client area in it.
    layer::ComposedImage Picture() const {
        layer::ComposedImage image;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed composition
        // is recorded and the test carries on with the image as it stands.
        EXPECT_TRUE(layer::ComposeWindow(main_, &image));
        return image;
    }
    // The composed picture starts at the outer corner of the main window, frame included. A client
    // point is therefore taken to screen coordinates first and then has the frame's left and top
    // subtracted, which works alike for main_ and for its children.
    std::uint32_t At(const layer::ComposedImage& image, HWND window, int x, int y) const {
        POINT p{x, y};
        ClientToScreen(window, &p);
        RECT frame{};
        GetWindowRect(main_, &frame);
        return image.At(p.x - frame.left, p.y - frame.top);
    }

    HWND main_ = nullptr;
};

GSPalette Palette(std::initializer_list<std::pair<int, GSPaletteEntry>> entries) {
    GSPalette p(nullptr, false);
    for (const auto& [index, entry] : entries) p.entries[index] = entry;
    // This has to follow the loop, so that the table is built with the changed entries in place.
    p.BuildTable16();
    return p;
}

TEST_F(WinBufferTest, WindowBufferTakesTheClientSizeAndTheDisplayDepth) {
    HWND child = Child(0, 0, 30, 20);
    GSWinBuffer buffer(child, 0, true);
    EXPECT_EQ(buffer.type, GSBuffer::kWindow);
    EXPECT_EQ(buffer.bytesPerPixel, 2);  // the display's 16 bits
    EXPECT_EQ(buffer.width, 30);
    EXPECT_EQ(buffer.height, 20);
    // DIB rows are padded to a multiple of four bytes. 30 pixels of 2 bytes make 60, which needs
    // no padding, while the 8-bit buffer below needs 30 and gets 32.
    EXPECT_EQ(buffer.stride, 60);
    EXPECT_EQ(buffer.clipWidth, 30);
    EXPECT_EQ(buffer.clipHeight, 20);
    EXPECT_NE(buffer.pixels, nullptr);
    EXPECT_EQ(buffer.palette, nullptr);
    EXPECT_EQ(buffer.GetWindow(), child);
    EXPECT_NE(buffer.GetDC(), nullptr);

    GSWinBuffer eight(child, 8, true);
    EXPECT_EQ(eight.stride, 32);
    EXPECT_NE(eight.palette, nullptr);

    kvtest::ReportLog log;
    // No window has this handle. The constructor must report it with the handle in the text and
    // leave the buffer without pixels.
    const auto bad = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4321));
    GSWinBuffer lost(bad, 0, true);
    ASSERT_FALSE(log.Texts().empty());
    char expected[80];
    std::snprintf(expected, sizeof expected, "GSWinBuffer : Invalid window handle specified! - %p",
                  static_cast<void*>(bad));
    EXPECT_EQ(log.Texts()[0], expected);
    EXPECT_EQ(lost.pixels, nullptr);
}

TEST_F(WinBufferTest, EightBitBufferShowsItsPaletteInTheWindow) {
    HWND child = Child(5, 5, 8, 2);
    GSWinBuffer buffer(child, 8, true);
    const GSPalette colours = Palette({{100, {10, 20, 30, 0}}, {101, {0, 0, 255, 0}}, {102, {255, 255, 255, 0}}});
    buffer.SetPalette(&colours);
    for (int x = 0; x < 8; ++x) {
        // Row 0 cycles through the indices 100, 101 and 102, so x = 0, 1 and 2 show the three
        // entries changed above. The next line fills row 1, one stride further on.
        buffer.pixels[x] = static_cast<u8>(100 + x % 3);
        buffer.pixels[buffer.stride + x] = 1;  // a static colour
    }
    const GSRect all{0, 0, 8, 2};
    buffer.Update(&all);
    const layer::ComposedImage image = Picture();
    EXPECT_EQ(At(image, child, 0, 0), Rgb(10, 20, 30));
    EXPECT_EQ(At(image, child, 1, 0), Rgb(0, 0, 254));    // nudged off the static blue
    EXPECT_EQ(At(image, child, 2, 0), Rgb(254, 255, 255));  // and off the static white
    EXPECT_EQ(At(image, child, 0, 1), Rgb(128, 0, 0));    // entry 1 of the system colours
}

TEST_F(WinBufferTest, UpdateClipsShiftsByTheOriginAndScales) {
    HWND child = Child(0, 0, 8, 6);
    GSWinBuffer buffer(child, 16, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Red holds x and green holds y in the 5-5-5 layout, so each colour tells which buffer
            // pixel it came from: (2, 1) is stored as 0x0820.
            const u16 v = static_cast<u16>((x << 10) | (y << 5));
            buffer.pixels[y * buffer.stride + 2 * x] = static_cast<u8>(v);
            buffer.pixels[y * buffer.stride + 2 * x + 1] = static_cast<u8>(v >> 8);
        }
    // Widens 5 bits to 8 by repeating the top bits at the bottom, as the presented picture does: 7
    // becomes 56 | 1 = 57, and a full 31 would become 255.
    auto colour = [](int x, int y) { return Rgb((x << 3) | (x >> 2), (y << 3) | (y >> 2), 0); };

    // A rectangle reaching past the buffer is cut to it; the origin moves the picture.
    buffer.SetOrigin(2, 1);
    const GSRect past{2, 1, 100, 100};
    buffer.Update(&past);
    layer::ComposedImage image = Picture();
    EXPECT_EQ(At(image, child, 0, 0), colour(2, 1));
    // With the origin at (2, 1), window pixel (5, 4) shows buffer pixel (7, 5), the last one.
    // Window column 6 would need buffer column 8, which does not exist.
    EXPECT_EQ(At(image, child, 5, 4), colour(7, 5));
    EXPECT_EQ(At(image, child, 6, 0), 0u);  // nothing of the buffer lands there

    // With GSBUF_SCALE a buffer half the window's size fills all of it.
    HWND big = Child(20, 0, 16, 12);
    GSWinBuffer half(8, 6, 16, true);
    half.SetWindow(big);
    half.SetFlags(GSBUF_SCALE);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            half.pixels[y * half.stride + 2 * x] = buffer.pixels[y * buffer.stride + 2 * x];
            half.pixels[y * half.stride + 2 * x + 1] = buffer.pixels[y * buffer.stride + 2 * x + 1];
        }
    const GSRect all{0, 0, 8, 6};
    half.Update(&all);
    image = Picture();
    // Each buffer pixel covers a 2 x 2 block, so window pixel (15, 11) comes from buffer pixel (7,
    // 5).
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(image, big, x, y), colour(x / 2, y / 2)) << x << "," << y;

    // Without a window the base Update runs: into the target buffer.
    GSWinBuffer loose(8, 6, 16, true);
    GSBuffer target(8, 6, 16, true);
    loose.target = &target;
    for (int i = 0; i < 8 * 6 * 2; ++i) loose.pixels[i] = 0x55;
    loose.Update(&all);
    EXPECT_EQ(target.pixels[0], 0x55);
}

TEST_F(WinBufferTest, PrepareTakesTheWindowDcOnceForNonZeroFlags) {
    HWND child = Child(0, 0, 4, 4);
    GSWinBuffer buffer(child, 8, true);
    // A call with zero flags neither takes the DC nor counts. The same holds for Unprepare(0)
    // further down, which must not use up one of the two real preparations.
    buffer.Prepare(0);
    EXPECT_EQ(buffer.prepareCount, 0);
    EXPECT_EQ(buffer.windowDC, nullptr);
    buffer.Prepare(1);
    const HDC dc = buffer.windowDC;
    ASSERT_NE(dc, nullptr);
    buffer.Prepare(1);
    EXPECT_EQ(buffer.windowDC, dc);
    EXPECT_EQ(buffer.prepareCount, 2);
    buffer.Unprepare(0);
    buffer.Unprepare(1);
    EXPECT_EQ(buffer.windowDC, dc);
    // The second counted Unprepare balances the second Prepare(1), and only at zero is the DC
    // released and the member cleared.
    buffer.Unprepare(1);
    EXPECT_EQ(buffer.prepareCount, 0);
    EXPECT_EQ(buffer.windowDC, nullptr);
    EXPECT_EQ(gdi::FindDc(dc), nullptr);  // given back
    // A newer DC takes the freed slot; the old handle still names nothing.
    const HDC newer = GetDC(main_);
    EXPECT_NE(newer, dc);
    EXPECT_EQ(gdi::FindDc(dc), nullptr);
    ReleaseDC(main_, newer);
}

TEST_F(WinBufferTest, PaintPresentsTheBufferOfThatWindowOnly) {
    HWND child = Child(0, 0, 4, 4);
    HWND other = Child(10, 0, 4, 4);
    GSWinBuffer buffer(child, 16, true);
    // Four rows of 4 pixels at 2 bytes each make 32 bytes. The step of 2 writes one little-endian
    // pixel, 0x001F, at a time.
    for (int i = 0; i < 4 * 8; i += 2) {
        buffer.pixels[i] = 0x1F;  // blue
        buffer.pixels[i + 1] = 0;
    }
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(other, &ps);
    buffer.Paint(other, dc);
    EndPaint(other, &ps);
    // Paint was given the DC of a window this buffer is not bound to, so nothing may be drawn
    // there.
    EXPECT_EQ(At(Picture(), other, 1, 1), 0u);
    dc = BeginPaint(child, &ps);
    buffer.Paint(child, dc);
    // Paint works with the DC it is handed and must not leave a preparation behind.
    EXPECT_EQ(buffer.prepareCount, 0);
    EXPECT_EQ(buffer.windowDC, nullptr);
    EndPaint(child, &ps);
    EXPECT_EQ(At(Picture(), child, 3, 3), Rgb(0, 0, 255));

    // The main window's WM_PAINT paints every buffer bound to it.
    GSWinBuffer onMain(main_, 16, true);
    // Only the high byte is written, giving 0x7C00, so the pure red expected below also relies on
    // the low bytes being zero from the start.
    for (int y = 0; y < onMain.height; ++y)
        for (int x = 0; x < onMain.width; ++x) onMain.pixels[y * onMain.stride + 2 * x + 1] = 0x7C;  // red
    InvalidateRect(main_, nullptr, FALSE);
    Drain();
    EXPECT_EQ(At(Picture(), main_, 200, 100), Rgb(255, 0, 0));
}

TEST_F(WinBufferTest, SetPaletteRebuildsTheColourTableOnlyForAnotherPalette) {
    HWND child = Child(0, 0, 4, 4);
    GSWinBuffer buffer(child, 8, true);
    // RGBQUAD lists blue first, so this is blue 200, green 100 and red 250.
    const RGBQUAD pink{200, 100, 250, 0};
    // Entry 100 is changed directly in the DIB, behind the buffer's back. It serves as a marker:
    // if SetPalette rebuilds the table the marker is lost, and if it skips the work red stays 250.
    ASSERT_EQ(SetDIBColorTable(buffer.memoryDC, 100, 1, &pink), 1u);
    const GSPalette same(*buffer.palette);
    buffer.SetPalette(&same);
    RGBQUAD got{};
    GetDIBColorTable(buffer.memoryDC, 100, 1, &got);
    EXPECT_EQ(got.rgbRed, 250);  // untouched
    buffer.SetPalette(nullptr);
    GetDIBColorTable(buffer.memoryDC, 100, 1, &got);
    EXPECT_EQ(got.rgbRed, 250);
    const GSPalette other = Palette({{100, {1, 2, 3, 0}}});
    // One differing entry is enough to make the palettes unequal, so the table is rebuilt and the
    // buffer's own palette takes the new colours.
    buffer.SetPalette(&other);
    GetDIBColorTable(buffer.memoryDC, 100, 1, &got);
    EXPECT_EQ(got.rgbRed, 1);
    EXPECT_EQ(got.rgbBlue, 3);
    EXPECT_EQ(buffer.palette->entries[100].green, 2);
}

TEST_F(WinBufferTest, BuildLogPaletteNudgesColoursOffTheUpperStaticColours) {
    const GSPalette p = Palette({{10, {0, 255, 0, 0}},
                                 {11, {0, 0, 255, 0}},
                                 {12, {255, 255, 255, 0}},
                                 {13, {160, 160, 164, 0}},
                                 {245, {10, 20, 30, 0}}});
    // The caller owns the returned block and frees it with MemFree below. A null palette yields
    // null.
    LOGPALETTE* log = BuildLogPalette(&p);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->palVersion, 0x300);
    EXPECT_EQ(log->palNumEntries, 256);
    struct Case {
        int index;
        BYTE r, g, b;
    };
    // Entries 10 to 13 repeat static colours, and each has one channel lowered by one: green 255
    // becomes 254, and grey 160 becomes 159 in red. Entry 245 matches no static colour and stays,
    // as do the static entries 1 and 255 themselves.
    for (const Case& c : {Case{10, 0, 254, 0}, Case{11, 0, 0, 254}, Case{12, 254, 255, 255}, Case{13, 159, 160, 164},
                          Case{245, 10, 20, 30}, Case{1, 128, 0, 0}, Case{255, 255, 255, 255}}) {
        const PALETTEENTRY& e = log->palPalEntry[c.index];
        EXPECT_EQ(e.peRed, c.r) << c.index;
        EXPECT_EQ(e.peGreen, c.g) << c.index;
        EXPECT_EQ(e.peBlue, c.b) << c.index;
    }
    EXPECT_EQ(log->palPalEntry[10].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(log->palPalEntry[245].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(log->palPalEntry[246].peFlags, 0);
    EXPECT_EQ(p.entries[10].green, 255);  // the palette itself is left alone
    MemFree(log);
    EXPECT_EQ(BuildLogPalette(nullptr), nullptr);
}

TEST_F(WinBufferTest, RealizeWindowPaletteMakesTheGdiPaletteOncePerPalette) {
    HWND child = Child(0, 0, 4, 4);
    HDC dc = GetDC(child);
    RECT all{0, 0, 4, 4};
    // The child is painted white beforehand, so that a black fill by a later RealizeWindowPalette
    // call would be visible in the last picture.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(child, dc);

    const GSPalette first = Palette({{50, {5, 6, 7, 0}}});
    RealizeWindowPalette(&first, 0);
    const HPALETTE made = ProgramGdiPalette();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gApp.palette, made);
    EXPECT_TRUE(ProgramGdiPaletteSource().Equals(first));
    PALETTEENTRY e{};
    GetPaletteEntries(made, 50, 1, &e);
    EXPECT_EQ(e.peBlue, 7);

    // An equal palette, whatever the flag, must keep the existing GDI object, so the handle is
    // compared rather than the colours.
    RealizeWindowPalette(&first, 0);
    RealizeWindowPalette(&first, 1);
    EXPECT_EQ(ProgramGdiPalette(), made);

    const GSPalette second = Palette({{50, {8, 9, 10, 0}}});
    RealizeWindowPalette(&second, 0);
    EXPECT_NE(ProgramGdiPalette(), nullptr);
    EXPECT_EQ(gdi::FindObject(made), nullptr);  // the old one is deleted
    // No palette on this display: the black fill (bit 1) is not done.
    RealizeWindowPalette(&first, 1 | 2);
    EXPECT_EQ(At(Picture(), child, 1, 1), Rgb(255, 255, 255));
    // Without a palette there is nothing to make, and the GDI palette already in place must
    // survive.
    RealizeWindowPalette(nullptr, 7);
    EXPECT_NE(ProgramGdiPalette(), nullptr);
}

TEST_F(WinBufferTest, FindWinBufferAndTheBitmapGoWithTheBuffer) {
    HWND a = Child(0, 0, 4, 4);
    HWND b = Child(10, 0, 4, 4);
    // This buffer lives on the heap so that it can be deleted halfway through, while its window a
    // still exists.
    auto* first = new GSWinBuffer(a, 8, true);
    GSWinBuffer second(b, 8, true);
    GSBuffer plain(4, 4, 8, true);
    EXPECT_EQ(FindWinBuffer(a), first);
    EXPECT_EQ(FindWinBuffer(b), &second);
    EXPECT_EQ(FindWinBuffer(nullptr), nullptr);
    EXPECT_EQ(FindWinBuffer(main_), nullptr);
    const HBITMAP bitmap = first->bitmap;
    const HDC memory = first->memoryDC;
    delete first;
    EXPECT_EQ(gdi::FindObject(bitmap), nullptr);
    EXPECT_EQ(gdi::FindDc(memory), nullptr);
    // Window a is still there, so a null result shows that the deleted buffer itself is no longer
    // found.
    EXPECT_EQ(FindWinBuffer(a), nullptr);
    // A newer buffer's bitmap and DC never take the old handles.
    GSWinBuffer third(a, 8, true);
    EXPECT_NE(third.bitmap, bitmap);
    EXPECT_NE(third.memoryDC, memory);
    EXPECT_EQ(gdi::FindObject(bitmap), nullptr);
    EXPECT_EQ(gdi::FindDc(memory), nullptr);
}

}  // namespace
