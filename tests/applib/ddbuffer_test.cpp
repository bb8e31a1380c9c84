// DirectDraw buffers over the layer's DirectDraw: the primary and off-screen
// surfaces, the display mode, counted locks, lost surfaces, flips, palettes
// and the release of DirectDraw.
#include "applib/ddbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "applib/app_fixture.h"
#include "applib/palette.h"
#include "applib/winbuffer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/win_layer.h"
#include "applib/report_log.h"

using namespace win;
using Mode = host::Host::DisplayMode;

namespace {

// Runs each test on a clean headless display with a main window, and afterwards checks that
// nothing of DirectDraw is left. A test makes GSDDBuffer objects, then compares three views of the
// result: the buffer's own fields, the shared DirectDrawState(), and what the layer and the host
// report. The state and the logs outlive a single test, so they are reset on both sides of it.
// Buffers have to be gone by the end of the test body, because TearDown counts the live objects.
class DDBufferTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        layer::RegisterDirectDrawModule();
        host::Headless().ResetDisplay();
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        layer::ClearMessageBoxLog();
        ResetProgramGdiPalette();
        // Setting up DirectDraw takes exclusive use of the main window, so without one the buffers
        // could not be made; a failed assertion here keeps the test body from running.
        ASSERT_NE(MakeMain(), nullptr);
    }
    void TearDown() override {
        // The leak checks come before the resets below, so that they see the state as the test
        // left it.
        EXPECT_EQ(DirectDrawState().object, nullptr) << "a test left DirectDraw behind";
        const layer::DirectDrawObjectCounts live = layer::LiveDirectDrawObjects();
        EXPECT_EQ(live.directDraws, 0);
        EXPECT_EQ(live.surfaces, 0);
        EXPECT_EQ(live.palettes, 0);
        DirectDrawState().releaseOnEveryDestroy = false;
        ResetProgramGdiPalette();
        layer::ClearMessageBoxLog();
        host::Headless().ResetDisplay();
        AppTest::TearDown();
    }

    // The match is exact, including the newline that ends the text. The whole log is searched,
    // which works because SetUp emptied it.
    static bool Boxed(const std::string& text) {
        for (const auto& box : layer::MessageBoxLog())
            if (box.text == text && box.caption == "DirectDraw initialization error") return true;
        return false;
    }
    // Whether a surface is locked now (a second lock is refused).
    static bool Locked(IDirectDrawSurface* surface) {
        // DirectDraw reads dwSize to recognise the structure, so it must be set before the call.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        const HRESULT r = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
        // A trial lock that succeeds is undone at once, so asking does not change the answer for
        // the next caller. Errors other than "busy", such as a lost surface, count as not locked.
        if (r == DD_OK) surface->Unlock(desc.lpSurface);
        return r == DDERR_SURFACEBUSY;
    }
};

// The inner scope destroys the buffers in reverse order, the off-screen one first and the primary
// last, so the checks after it see the state once both are gone.
TEST_F(DDBufferTest, FirstBufferMakesThePrimaryAndLaterOnesAreOffScreen) {
    {
        GSDDBuffer first(640, 480, 8, true);
        EXPECT_EQ(first.type, GSBuffer::kDirectDraw);
        ASSERT_NE(first.surface, nullptr);
        EXPECT_EQ(first.primary, 1);
        EXPECT_TRUE(DirectDrawState().primaryMade);
        EXPECT_EQ(DirectDrawState().displayBytesPerPixel, 1);
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 8}));
        EXPECT_NE(first.palette, nullptr);

        GSDDBuffer second(100, 50, 8, true);
        ASSERT_NE(second.surface, nullptr);
        EXPECT_EQ(second.primary, 0);
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 8}));
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        second.surface->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.dwWidth, 100u);
        // Masking leaves the one capability bit of interest, so other bits the surface may carry
        // do not matter.
        EXPECT_EQ(desc.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN, DDSCAPS_OFFSCREENPLAIN);

        second.Flip();  // not the primary: nothing
        // The count is read right before the primary flips. Only an increase is required, not an
        // exact step.
        const DWORD before = layer::PrimarySurfaceChanges();
        first.Flip();
        EXPECT_GT(layer::PrimarySurfaceChanges(), before);
    }
    // The primary's end releases DirectDraw and gives the display its mode back.
    EXPECT_EQ(DirectDrawState().object, nullptr);
    EXPECT_FALSE(DirectDrawState().primaryMade);
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
}

// The lock count goes 0, 1, 2, 1, 0 here. Only the first step up locks the surface and only the
// last step down unlocks it.
TEST_F(DDBufferTest, NestedPreparesLockOnceAndTheLastUnprepareUnlocks) {
    GSDDBuffer buffer(320, 240, 8, true);
    ASSERT_NE(buffer.surface, nullptr);
    EXPECT_EQ(buffer.pixels, nullptr);
    EXPECT_EQ(buffer.Prepare(0), 0);
    u8* const pixels = buffer.pixels;
    ASSERT_NE(pixels, nullptr);
    // The surface chooses its pitch, which may exceed the 320 bytes of a row, so pixels are
    // addressed through stride and not through the width.
    EXPECT_GE(buffer.stride, 320);
    EXPECT_EQ(buffer.Prepare(1), 0);
    EXPECT_EQ(buffer.lockCount, 2);
    EXPECT_EQ(buffer.pixels, pixels);
    buffer.Unprepare(1);
    EXPECT_TRUE(Locked(buffer.surface));
    buffer.Unprepare(0);
    EXPECT_EQ(buffer.lockCount, 0);
    EXPECT_FALSE(Locked(buffer.surface));

    // Drawing brackets itself with Prepare/Unprepare.
    buffer.SetColor(7);
    buffer.SetFlags(GSBUF_FILLED);
    const GSRect r{0, 0, 4, 4};
    buffer.DrawRect(&r);
    buffer.Prepare(0);
    // The 4 x 4 rectangle covers columns and rows 0 to 3, so (3,3) is its last corner. At 8 bits a
    // pixel is one byte, at 3 * stride + 3.
    EXPECT_EQ(buffer.pixels[3 * buffer.stride + 3], 7);
    buffer.Unprepare(0);
}

TEST_F(DDBufferTest, LostSurfaceIsRestoredOnceAndAFailedLockDrawsNothing) {
    GSDDBuffer buffer(320, 240, 8, true);
    ASSERT_NE(buffer.surface, nullptr);
    ASSERT_TRUE(layer::LoseDirectDrawSurface(buffer.surface));
    EXPECT_EQ(buffer.Prepare(0), 0);
    EXPECT_NE(buffer.pixels, nullptr);
    buffer.Unprepare(0);

    // A primary cannot be restored while the display is in another mode.
    host::Headless().SetDisplayMode(Mode{640, 480, 16});
    ASSERT_TRUE(layer::LoseDirectDrawSurface(buffer.surface));
    // Opened only now, so that the log holds the reports of the failing lock.
    kvtest::ReportLog log;
    EXPECT_NE(buffer.Prepare(0), 0);
    EXPECT_EQ(buffer.pixels, nullptr);
    // A failed Prepare still counts, so the caller owes it an Unprepare just as after a successful
    // one.
    EXPECT_EQ(buffer.lockCount, 1);
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_EQ(log.Texts().back(), "GSDDBuffer::Prepare : pSurface->Lock failed!");
    buffer.Unprepare(0);
    const GSRect r{0, 0, 4, 4};
    buffer.SetFlags(GSBUF_FILLED);
    buffer.DrawRect(&r);  // nothing to draw into, nothing happens
    EXPECT_EQ(buffer.lockCount, 0);
}

TEST_F(DDBufferTest, AllocatingAgainReplacesTheSurface) {
    GSDDBuffer primary(320, 240, 8, true);
    GSDDBuffer buffer(64, 64, 8, true);
    IDirectDrawSurface* const old = buffer.surface;
    ASSERT_NE(old, nullptr);
    // Taken with both surfaces alive; an equal count after each new allocation shows that the old
    // surface was released.
    const int surfaces = layer::LiveDirectDrawObjects().surfaces;
    kvtest::ReportLog log;
    buffer.Prepare(0);  // even while locked
    EXPECT_EQ(buffer.AllocateImage(), DD_OK);
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_EQ(log.Texts()[0], "GSDDBuffer::AllocateImage : pSurface has already been allocated!");
    EXPECT_NE(buffer.surface, nullptr);
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, surfaces);  // the old one went
    EXPECT_EQ(buffer.pixels, nullptr);                              // its pixels with it
    // Pairs with the Prepare made on the old surface. The next Prepare must then lock the new
    // surface and deliver fresh pixels.
    buffer.Unprepare(0);
    EXPECT_EQ(buffer.Prepare(0), 0);
    EXPECT_NE(buffer.pixels, nullptr);
    buffer.Unprepare(0);

    // The primary made again keeps the one primary of the display.
    EXPECT_EQ(primary.AllocateImage(), DD_OK);
    EXPECT_EQ(primary.primary, 1);
    EXPECT_TRUE(DirectDrawState().primaryMade);
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, surfaces);
}

TEST_F(DDBufferTest, AFailedModeChangeFailsTheAllocation) {
    kvtest::ReportLog log;
    // Passing false leaves the surface unmade, so the test can call AllocateImage itself and see
    // its result. DirectDraw already exists at this point.
    GSDDBuffer odd(333, 222, 8, false);
    ASSERT_NE(DirectDrawState().object, nullptr);
    EXPECT_NE(odd.AllocateImage(), DD_OK);
    EXPECT_TRUE(Boxed("SetDisplayMode failed.\n"));
    EXPECT_EQ(odd.surface, nullptr);
    // The failed attempt must not claim the primary, or the buffer made below would become an
    // off-screen one.
    EXPECT_EQ(odd.primary, 0);
    EXPECT_FALSE(DirectDrawState().primaryMade);
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
    // The next buffer still makes the primary.
    {
        GSDDBuffer good(800, 600, 16, true);
        EXPECT_EQ(good.primary, 1);
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{800, 600, 16}));
    }
}

TEST_F(DDBufferTest, AModeSwitchedWithoutAPrimaryGoesBackWithTheBuffer) {
    // Software full screen: a 1 x 1 buffer without a surface holds
    // DirectDraw while the display runs in another mode.
    auto* holder = new GSDDBuffer(1, 1, 16, false);
    ASSERT_EQ(GSDDBuffer::SetDisplayMode(800, 600, 16), 1);
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{800, 600, 16}));
    // The holder is on the heap so that its end can be placed before the checks.
    delete holder;
    EXPECT_EQ(DirectDrawState().object, nullptr);
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
    // The next one switches and gives back the same way.
    holder = new GSDDBuffer(1, 1, 16, false);
    ASSERT_EQ(GSDDBuffer::SetDisplayMode(800, 600, 16), 1);
    delete holder;
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
}

TEST_F(DDBufferTest, SetUpFailuresAreBoxedAndLeaveNoDirectDraw) {
    gApp.mainWindow = nullptr;  // exclusive use needs a window
    {
        // Opened before the buffer, since the report comes from its constructor.
        kvtest::ReportLog log;
        GSDDBuffer buffer(320, 240, 8, true);
        EXPECT_TRUE(Boxed("SetCooperativeLevel failed.\n"));
        EXPECT_EQ(DirectDrawState().object, nullptr);
        EXPECT_EQ(buffer.surface, nullptr);
        ASSERT_FALSE(log.Texts().empty());
        EXPECT_EQ(log.Texts()[0], "GSDDBuffer::AllocateImage : DirectDraw has not been initialized!");
        EXPECT_EQ(GSDDBuffer::SetDisplayMode(320, 240, 8), 0);
    }
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
}

TEST_F(DDBufferTest, PaletteShowsOnThePrimaryOfAnEightBitDisplay) {
    GSDDBuffer buffer(320, 240, 8, true);
    buffer.palette->entries[20] = GSPaletteEntry{200, 10, 20, 0};
    // Red drops from 255 to 254, so the captured pixel is 0xFEFFFF.
    buffer.palette->entries[21] = GSPaletteEntry{255, 255, 255, 0};  // a static colour: nudged
    buffer.Prepare(0);
    buffer.pixels[0] = 20;
    buffer.pixels[1] = 21;
    buffer.pixels[2] = 1;
    buffer.Unprepare(0);
    buffer.RealizePalette(0);
    ASSERT_NE(DirectDrawState().palette, nullptr);
    ASSERT_NE(ProgramGdiPalette(), nullptr);
    EXPECT_EQ(gApp.palette, ProgramGdiPalette());
    layer::PrimaryImage image;
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    // Entry 20 is 200, 10, 20, in hex C8, 0A, 14, read as 0xRRGGBB.
    EXPECT_EQ(image.pixels[0], 0xC80A14u);
    EXPECT_EQ(image.pixels[1], 0xFEFFFFu);
    EXPECT_EQ(image.pixels[2], 0x800000u);  // entries 0-9 are the system's

    // Later changes go to the same DirectDraw palette.
    IDirectDrawPalette* const made = DirectDrawState().palette;
    // The pixel keeps index 20 and is not drawn again; the new colour reaches the screen through
    // the palette alone.
    buffer.palette->entries[20] = GSPaletteEntry{1, 2, 3, 0};
    buffer.RealizePalette(0);
    EXPECT_EQ(DirectDrawState().palette, made);
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    EXPECT_EQ(image.pixels[0], 0x010203u);
}

TEST_F(DDBufferTest, UpdateCopiesIntoItsOwnTargetAndGetDcDrawsOnTheSurface) {
    GSDDBuffer primary(320, 240, 16, true);
    GSDDBuffer buffer(8, 8, 16, true);
    GSBuffer target(8, 8, 16, true);
    const GSRect all{0, 0, 8, 8};
    buffer.target = &target;  // the base field plays no part
    buffer.SetColor(GSCOLOR_RGB | 0x7C00);
    buffer.SetFlags(GSBUF_FILLED);
    buffer.DrawRect(&all);
    std::fill(target.pixels, target.pixels + 8 * target.stride, u8{0});
    buffer.Update(&all);
    // The high byte is checked because 0x7C00 has a low byte of 0, which would look the same
    // copied or not.
    EXPECT_EQ(target.pixels[1], 0);
    buffer.copyTarget = &target;
    buffer.Update(&all);
    EXPECT_EQ(target.pixels[0] | (target.pixels[1] << 8), 0x7C00);
    EXPECT_EQ(buffer.lockCount, 0);

    HDC dc = buffer.GetDC();
    ASSERT_NE(dc, nullptr);
    RECT one{0, 0, 1, 1};
    FillRect(dc, &one, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The DC is given back before Prepare, since DirectDraw keeps a surface locked while its DC is
    // out.
    buffer.ReleaseDC(dc);
    buffer.Prepare(0);
    // White in 5-5-5 is 0x7FFF, put together from two bytes, low byte first.
    EXPECT_EQ(buffer.pixels[0] | (buffer.pixels[1] << 8), 0x7FFF);
    buffer.Unprepare(0);
}

}  // namespace
