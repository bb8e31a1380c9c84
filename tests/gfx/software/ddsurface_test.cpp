// The full-screen DirectDraw surface: DirectDraw's start and stop, creation
// and its failures, full- and half-size frames on the visible image, lost
// surfaces, the tint and gamma of the DirectDraw palette, the copy into the
// ring, and the software device opening full screen on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/software/ddsurface.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;
using Mode = host::Host::DisplayMode;

// A made-up handle. No window is created for it here; it is passed to DirectDraw and compared.
HWND const kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x4321});

// Entry i: red i, green 3i, blue 255 - i (every red differs).
std::unique_ptr<GFXPalette> Ramp() {
    // Green wraps at a byte: entry 200 has 600 - 512 = 88, entry 255 has 765 - 512 = 253. Distinct
    // reds mean that a wrong index shows as a wrong colour.
    auto p = std::make_unique<GFXPalette>();
    for (int i = 0; i < 256; ++i)
        p->sets[0].colors[i] = GFXPaletteEntry{static_cast<u8>(i), static_cast<u8>(i * 3), static_cast<u8>(255 - i), 0};
    return p;
}

u32 Rgb(u8 r, u8 g, u8 b) { return (u32{r} << 16) | (u32{g} << 8) | b; }
u32 Rgb(const GFXPaletteEntry& e) { return Rgb(e.red, e.green, e.blue); }

using Pattern = std::function<u8(i32 x, i32 y)>;

// At namespace scope because the callback installed in SetUp is a lambda without captures.
int gPaletteChanges = 0;

// Each test starts with DirectDraw running for kWindow. The surface under test belongs to
// surface_, so TearDown can destroy it before DirectDraw is stopped, even when a fatal assertion
// ended the test early.
class DDSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless().ResetDisplay();
        // Read before any surface exists, so tests can check that destroying or failing to create
        // one brings this mode back.
        start_ = host::Headless().CurrentDisplayMode();
        // The driver comes before StartDirectDraw because the module records the driver's
        // capabilities when it starts.
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        layer::SetDirectDrawPitchPadding(0);
        layer::RegisterDirectDrawModule();
        UseSoftwareRasterTable();
        gPaletteChanges = 0;
        g_softwarePaletteChanged = [] { ++gPaletteChanges; };
        ASSERT_TRUE(GFXDDSurface::StartDirectDraw(kWindow));
    }
    void TearDown() override {
        // From the user down to what it uses: the surface, the device, DirectDraw, and then the
        // module it was loaded from.
        surface_.reset();
        SoftwareDeviceShutdown();
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        GFXDDSurface::StopDirectDraw();
        layer::UnregisterModule("ddraw.dll");
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        layer::SetDirectDrawPitchPadding(0);
        host::Headless().ResetDisplay();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        // Counted last, when everything should have been released, so any test that leaks a
        // DirectDraw object, surface or palette fails here.
        const layer::DirectDrawObjectCounts live = layer::LiveDirectDrawObjects();
        EXPECT_EQ(live.directDraws, 0);
        EXPECT_EQ(live.surfaces, 0);
        EXPECT_EQ(live.palettes, 0);
    }

    // DirectDraw started again with the driver.
    static void Restart(const layer::DirectDrawDriver& driver) {
        // The stop is needed: starting while DirectDraw already runs succeeds but changes nothing,
        // so the new driver's capabilities would not be read. Any surface must be gone before this
        // is called.
        GFXDDSurface::StopDirectDraw();
        layer::SetDirectDrawDriver(driver);
        ASSERT_TRUE(GFXDDSurface::StartDirectDraw(kWindow));
    }

    GFXDDSurface* Make(i32 w, i32 h) {
        GFXSurface* s = nullptr;
        // The new surface is made before surface_ lets go of the old one. As a surface holds the
        // display exclusively, tests that make several reset surface_ first.
        const bool made = GFXDDSurface::Create(&s, w, h);
        EXPECT_EQ(made, s != nullptr);
        surface_.reset(s);
        return static_cast<GFXDDSurface*>(s);
    }

    // Draws the pattern into the buffer of the selector through the lock.
    void Draw(u32 selector, const Pattern& f) {
        // Selector 0 is the full-size buffer and 1 the half-size one. The loops read width, height
        // and pitch after the lock because it sets them to the chosen buffer's: 320 x 240 for
        // selector 1 on a 640 x 480 surface.
        surface_->LockCounted(selector);
        for (i32 y = 0; y < surface_->height; ++y)
            for (i32 x = 0; x < surface_->width; ++x) surface_->pixels[y * surface_->pitch + x] = f(x, y);
        surface_->UnlockCounted();
    }

    // "" when the visible image is w x h and shows the pattern through the
    // palette; else where it first differs.
    static std::string Shows(i32 w, i32 h, const GFXPalette& palette, const Pattern& f) {
        // Returning text instead of asserting lets the caller's EXPECT_EQ with "" print the first
        // wrong pixel, rather than one failure for each of 307200.
        layer::PrimaryImage image;
        if (!layer::CapturePrimarySurface(&image)) return "no visible image";
        std::ostringstream out;
        if (image.width != static_cast<DWORD>(w) || image.height != static_cast<DWORD>(h)) {
            out << "size " << image.width << " x " << image.height;
            return out.str();
        }
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                // The wanted colour comes straight from the palette object, so this comparison
                // fits a surface with neutral gamma and no tint.
                const u32 want = Rgb(palette.sets[0].colors[f(x, y)]);
                // The captured image has w pixels to a row with no padding, whatever pitch the
                // surface itself has.
                const u32 got = image.pixels[static_cast<size_t>(y) * w + x];
                if (got != want) {
                    out << "(" << x << ", " << y << ") shows " << std::hex << got << " not " << want;
                    return out.str();
                }
            }
        return "";
    }

    // The DirectDraw palette's entries.
    static std::vector<GFXPaletteEntry> Entries(GFXDDSurface* s) {
        PALETTEENTRY raw[256] = {};
        // Asks the DirectDraw palette and not the surface's GFXPalette, so gamma and tint are
        // included in what comes back.
        EXPECT_EQ(s->ddPalette->GetEntries(0, 0, 256, raw), DD_OK);
        std::vector<GFXPaletteEntry> out;
        for (const PALETTEENTRY& e : raw) out.push_back(GFXPaletteEntry{e.peRed, e.peGreen, e.peBlue, e.peFlags});
        return out;
    }
    // Overwrites the DirectDraw palette without the surface knowing. If (1, 2, 3) is still there
    // after a flip, that flip did not rewrite the palette.
    static void Scribble(GFXDDSurface* s) {
        PALETTEENTRY junk[256];
        for (PALETTEENTRY& e : junk) e = PALETTEENTRY{1, 2, 3, 0};
        ASSERT_EQ(s->ddPalette->SetEntries(0, 0, 256, junk), DD_OK);
    }

    // Whether another DirectDraw object can take the exclusive level now.
    static bool ExclusiveFree() {
        IDirectDraw* other = nullptr;
        if (DirectDrawCreate(nullptr, &other, nullptr) != DD_OK) return false;
        // The level is refused while another object holds it. The answer is stored before Release,
        // which also gives up the level if it was granted, so the probe leaves nothing behind.
        const bool free = other->SetCooperativeLevel(kWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) == DD_OK;
        other->Release();
        return free;
    }

    Mode start_{};
    std::unique_ptr<GFXSurface> surface_;
};

// Values wrap at 256: (17, 100) gives 119 + 1300 = 1419, which is 139. Both directions matter, so
// a shifted row or column is noticed.
const Pattern kDiagonal = [](i32 x, i32 y) { return static_cast<u8>(x * 7 + y * 13); };
// Unlike kDiagonal at the points the tests compare: (17, 100) gives 17 + 300 + 1 = 318, which is
// 62 and not 139, so a stale frame cannot pass for a new one.
const Pattern kBands = [](i32 x, i32 y) { return static_cast<u8>(x + 3 * y + 1); };

// ---- DirectDraw for the program ---------------------------------------------------------------

TEST_F(DDSurfaceTest, StartsTheProgramsDirectDrawOnceAndStopsIt) {
    const GFXDirectDrawModule& m = GFXDDSurface::Module();
    EXPECT_NE(m.module, nullptr);
    ASSERT_NE(m.first, nullptr);
    ASSERT_NE(m.second, nullptr);
    EXPECT_EQ(m.window, kWindow);
    EXPECT_EQ(m.driverCaps.dwSize, 380u);
    EXPECT_NE(m.driverCaps.dwCaps & DDCAPS_BLTSTRETCH, 0u);
    EXPECT_EQ(m.hardwareStretch, 1);
    EXPECT_EQ(m.writeOnly, 0);
    // Both first and second are set, yet they count as one DirectDraw object.
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 1);

    // A second start reports success but keeps the running object, and the window stays the one
    // given first.
    EXPECT_TRUE(GFXDDSurface::StartDirectDraw(reinterpret_cast<HWND>(std::uintptr_t{0x99})));
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 1);
    EXPECT_EQ(GFXDDSurface::Module().window, kWindow);

    GFXDDSurface::StopDirectDraw();
    EXPECT_EQ(GFXDDSurface::Module().first, nullptr);
    EXPECT_EQ(GFXDDSurface::Module().second, nullptr);
    EXPECT_EQ(GFXDDSurface::Module().module, nullptr);
    EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);

    // Without DDRAW.DLL there is nothing to start.
    ASSERT_TRUE(layer::UnregisterModule("ddraw.dll"));
    // The failed start must leave the module record empty, so that a later start does not take it
    // for running.
    EXPECT_FALSE(GFXDDSurface::StartDirectDraw(kWindow));
    EXPECT_EQ(GFXDDSurface::Module().first, nullptr);
    EXPECT_EQ(GFXDDSurface::Module().module, nullptr);
}

// ---- creation ---------------------------------------------------------------------------------

TEST_F(DDSurfaceTest, CreateTakesOverTheDisplayWithBothBuffers) {
    const struct {
        i32 w, h, halfW, halfH;
        bool halfSize;
    } cases[] = {{640, 480, 320, 240, true}, {512, 384, 256, 192, false}, {800, 600, 400, 300, true}};
    // The half-size buffer is made for each of these sizes, but CanDrawHalfSize still says no at
    // 512 x 384. Callers have to ask it rather than look at halfBuffer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        GFXDDSurface* s = Make(c.w, c.h);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, GFXSurface::kKindDirectDraw);
        EXPECT_EQ(s->rasterTable, &gSoftwareRasterTable);
        EXPECT_EQ(s->width, c.w);
        EXPECT_EQ(s->height, c.h);
        EXPECT_EQ(s->depth, 8);
        EXPECT_EQ(s->flags, GFXSurface::kFlagClip | GFXSurface::kFlagFlipChain);
        // Inclusive, so 639 and 479 for 640 x 480.
        EXPECT_EQ(s->clipRect.right, c.w - 1);
        EXPECT_EQ(s->clipRect.bottom, c.h - 1);
        EXPECT_EQ(s->ownsPrimary, 1u);
        EXPECT_NE(s->backBuffer, nullptr);
        EXPECT_NE(s->ddPalette, nullptr);
        EXPECT_NE(s->stretchBuffer, nullptr);
        ASSERT_NE(s->fullBuffer, nullptr);
        ASSERT_NE(s->halfBuffer, nullptr);
        EXPECT_EQ(s->fullBuffer->width, c.w);
        EXPECT_EQ(s->halfBuffer->width, c.halfW);
        EXPECT_EQ(s->halfBuffer->height, c.halfH);
        EXPECT_EQ(s->CanDrawHalfSize(), c.halfSize);
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{c.w, c.h, 8}));
        // While the surface lives it holds the exclusive level, so a second DirectDraw object
        // cannot take it. Destroying the surface must give back both the level and the display
        // mode.
        EXPECT_FALSE(ExclusiveFree());

        surface_.reset();
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), start_);
        EXPECT_TRUE(ExclusiveFree());
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().palettes, 0);
    }
}

TEST_F(DDSurfaceTest, DriverCapabilitiesDecideWriteOnlyAndTheStretchBuffer) {
    // Builds a variant of the default driver; a videoMemory of 0 means that the default amount
    // stays.
    const auto driver = [](DWORD addSurfaceCaps, bool stretch, DWORD videoMemory) {
        layer::DirectDrawDriver d;
        d.surfaceCaps |= addSurfaceCaps;
        if (!stretch) d.caps &= ~DDCAPS_BLTSTRETCH;
        if (videoMemory != 0) d.videoMemory = videoMemory;
        return d;
    };
    const struct {
        const char* name;
        layer::DirectDrawDriver driver;
        bool writeOnly, stretchBuffer;
    } cases[] = {
        {"plain", driver(0, true, 0), false, true},
        {"write-only", driver(DDSCAPS_WRITEONLY, true, 0), true, true},
        {"no stretching", driver(0, false, 0), false, false},
        // Room for the flip chain only: the stretch buffer is not an error.
        {"no room", driver(0, true, 640 * 480 * 2), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.driver);
        EXPECT_EQ(GFXDDSurface::Module().writeOnly, c.writeOnly ? 1 : 0);
        GFXDDSurface* s = Make(640, 480);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((s->flags & GFXSurface::kFlagWriteOnly) != 0, c.writeOnly);
        EXPECT_EQ(s->stretchBuffer != nullptr, c.stretchBuffer);
        // Released inside the loop, because the next case stops and restarts DirectDraw.
        surface_.reset();
    }
}

TEST_F(DDSurfaceTest, AFailingStepNullsTheSlotAndGivesBackTheDisplay) {
    // Shared by the two lambdas of the "primary taken" case: one fills them, the other releases
    // them.
    IDirectDraw* other = nullptr;
    IDirectDrawSurface* otherPrimary = nullptr;
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
    } cases[] = {
        {"DirectDraw stopped", [] { GFXDDSurface::StopDirectDraw(); },
         [] { ASSERT_TRUE(GFXDDSurface::StartDirectDraw(kWindow)); }},
        {"mode not offered", [] { host::Headless().SetDisplayModes({{800, 600, 8}, {640, 480, 16}}); },
         [] { host::Headless().ResetDisplay(); }},
        // The mode is set, then the primary cannot be made.
        {"primary taken",
         [&] {
             ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
             // At the normal level this object leaves the exclusive one free, so the surface gets
             // as far as setting the mode and fails only at the primary.
             ASSERT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
             DDSURFACEDESC desc{};
             desc.dwSize = sizeof desc;
             desc.dwFlags = DDSD_CAPS;
             desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
             ASSERT_EQ(other->CreateSurface(&desc, &otherPrimary, nullptr), DD_OK);
         },
         [&] {
             otherPrimary->Release();
             other->Release();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        int somewhere = 0;
        // Something other than null, and never dereferenced, so that the null checked below must
        // have been written by Create.
        GFXSurface* slot = reinterpret_cast<GFXSurface*>(&somewhere);
        EXPECT_FALSE(GFXDDSurface::Create(&slot, 640, 480));
        EXPECT_EQ(slot, nullptr);
        // In the "primary taken" case the mode had already been changed, so this checks that the
        // failure path undoes the earlier steps too.
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), start_);
        EXPECT_TRUE(ExclusiveFree());
        c.after();
        // Counted after c.after(), because the primary held by the other object is a live surface
        // until then.
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        // Nothing was left behind that keeps the next surface from being made.
        EXPECT_NE(Make(640, 480), nullptr);
        surface_.reset();
    }
}

// ---- frames ------------------------------------------------------------------------------------

TEST_F(DDSurfaceTest, FullSizeFramesReachTheScreenThroughThePalette) {
    auto palette = Ramp();
    // With padding the back buffer's rows are longer than those of the system-memory bitmap, so
    // one block copy of the whole frame would skew the picture; rows have to be copied singly.
    for (DWORD padding : {0u, 24u}) {
        SCOPED_TRACE(padding);
        // Set before Make, as the pitch of the buffers is settled when they are created.
        layer::SetDirectDrawPitchPadding(padding);
        GFXDDSurface* s = Make(640, 480);
        ASSERT_NE(s, nullptr);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(s->backBuffer->GetSurfaceDesc(&desc), DD_OK);
        // Checks the setup itself: the two pitches agree without padding and differ with it, so
        // both copying cases are really exercised.
        EXPECT_EQ(desc.lPitch == s->fullBuffer->bitmap->stride, padding == 0);
        ASSERT_TRUE(s->SetPalette(palette.get(), 0, 256, true));
        EXPECT_EQ(s->palette, palette.get());

        // Two frames: the second one lands in what was the front before.
        for (const Pattern* f : {&kDiagonal, &kBands}) {
            Draw(0, *f);
            EXPECT_EQ(s->width, 640);
            s->Flip();
            EXPECT_EQ(Shows(640, 480, *palette, *f), "");
        }
        surface_.reset();
    }
}

TEST_F(DDSurfaceTest, HalfSizeFrameIsDoubledTheSameInSoftwareAndThroughTheStretchBuffer) {
    auto palette = Ramp();
    layer::DirectDrawDriver noStretch;
    noStretch.caps &= ~DDCAPS_BLTSTRETCH;
    layer::DirectDrawDriver noRoom;
    noRoom.videoMemory = 640 * 480 * 2;
    const struct {
        const char* name;
        layer::DirectDrawDriver driver;
        DWORD padding;
        bool stretchBuffer;
    } cases[] = {
        {"software", noStretch, 0, false},
        {"software, padded", noStretch, 24, false},
        {"stretch", layer::DirectDrawDriver{}, 0, true},
        {"stretch, padded", layer::DirectDrawDriver{}, 24, true},
        {"stretch without room", noRoom, 0, false},
    };
    const Pattern half = [](i32 x, i32 y) { return static_cast<u8>(x * 5 + y * 3); };
    // Each source pixel covers a 2 x 2 block: (101, 51) shows half(50, 25) = 250 + 75 = 325, which
    // is 69 as a byte.
    const Pattern doubled = [&](i32 x, i32 y) { return half(x / 2, y / 2); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.driver);
        layer::SetDirectDrawPitchPadding(c.padding);
        GFXDDSurface* s = Make(640, 480);
        ASSERT_NE(s, nullptr);
        // Shows which path the case takes: with a stretch buffer the driver enlarges the frame,
        // without one the software does. Both must give the same picture.
        EXPECT_EQ(s->stretchBuffer != nullptr, c.stretchBuffer);
        s->SetPalette(palette.get(), 0, 256, true);
        // A full-size frame first, so that anything not overwritten shows.
        Draw(0, [](i32, i32) { return u8{9}; });
        s->Flip();

        s->LockCounted(1);
        EXPECT_EQ(s->lockedBuffer, s->halfBuffer);
        EXPECT_EQ(s->width, 320);
        EXPECT_EQ(s->height, 240);
        // The pitch follows the locked buffer. Code that kept the full-size pitch across this lock
        // would write to the wrong rows.
        EXPECT_EQ(s->pitch, s->halfBuffer->bitmap->stride);
        s->UnlockCounted();
        // Unlocking puts the full size back, so width and height describe the half-size buffer
        // only while it is locked.
        EXPECT_EQ(s->width, 640);
        EXPECT_EQ(s->height, 480);
        EXPECT_EQ(s->pixels, nullptr);
        EXPECT_EQ(s->halfBuffer->lockCount, 0u);

        Draw(1, half);
        s->Flip();
        EXPECT_EQ(Shows(640, 480, *palette, doubled), "");
        surface_.reset();
        layer::SetDirectDrawPitchPadding(0);
    }
}

TEST_F(DDSurfaceTest, ALostPrimaryIsRestoredAndTheNextFrameShows) {
    auto palette = Ramp();
    layer::DirectDrawDriver noStretch;
    noStretch.caps &= ~DDCAPS_BLTSTRETCH;
    const struct {
        const char* name;
        layer::DirectDrawDriver driver;
        u32 selector;
        bool loseAll;  // else the primary only
    } cases[] = {
        {"full size", layer::DirectDrawDriver{}, 0, false},
        {"half size in software", noStretch, 1, false},
        {"half size stretched, all lost", layer::DirectDrawDriver{}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.driver);
        GFXDDSurface* s = Make(640, 480);
        ASSERT_NE(s, nullptr);
        s->SetPalette(palette.get(), 0, 256, true);
        // One flat value looks the same at full size and doubled, so the first check needs no case
        // of its own for the selector.
        const Pattern first = [](i32, i32) { return u8{40}; };
        const Pattern second = [](i32 x, i32 y) { return static_cast<u8>(x ^ y); };
        // What the second frame looks like on the screen: as drawn for selector 0, each pixel
        // doubled for selector 1.
        const Pattern shown = [&](i32 x, i32 y) { return c.selector == 0 ? second(x, y) : second(x / 2, y / 2); };
        Draw(c.selector, first);
        s->Flip();
        ASSERT_EQ(Shows(640, 480, *palette, first), "");

        if (c.loseAll) {
            // This takes the stretch buffer as well as the flip chain, so restoring the primary
            // alone would not be enough to show a stretched frame.
            layer::LoseAllDirectDrawSurfaces();
            ASSERT_EQ(s->stretchBuffer->IsLost(), DDERR_SURFACELOST);
        } else {
            ASSERT_TRUE(layer::LoseDirectDrawSurface(s->primary));
        }
        ASSERT_EQ(s->primary->IsLost(), DDERR_SURFACELOST);
        // Drawing goes on while the primary is lost; the frame is kept in the surface's own buffer
        // until the flip.
        Draw(c.selector, second);
        s->Flip();
        // A single Flip has to restore the surface and also show the frame, without the caller
        // drawing it again.
        EXPECT_EQ(s->primary->IsLost(), DD_OK);
        EXPECT_EQ(Shows(640, 480, *palette, shown), "");
        surface_.reset();
    }
}

TEST_F(DDSurfaceTest, UpdateFlipsAndCopiesIntoTheRingWhileCopiesArePending) {
    GFXDDSurface* s = Make(320, 240);
    ASSERT_NE(s, nullptr);
    std::unique_ptr<GFXMemSurface> target(GFXMemSurface::CreateSized(320, 240, 8));
    ASSERT_NE(target, nullptr);
    // Update copies the frame into the surface that ringNext points at. The target has the same
    // size and depth, so pixels can be compared one to one.
    s->ringNext = target.get();
    const auto targetAt = [&](i32 x, i32 y) { return target->bitmap->pixels[y * target->bitmap->stride + x]; };

    s->pendingCopies = 1;
    Draw(0, kDiagonal);
    const DWORD changes = layer::PrimarySurfaceChanges();
    s->Update();
    // The visible image changed too, so the copy comes in addition to the flip and not in its
    // place.
    EXPECT_GT(layer::PrimarySurfaceChanges(), changes);
    EXPECT_EQ(s->pendingCopies, 0);
    // Both surfaces are locked for the copy if at all, and neither may be left locked after it.
    EXPECT_EQ(s->lockCount, 0u);
    EXPECT_EQ(target->lockCount, 0u);
    // Three corners and an inner point, enough to notice a copy that misses the last column or
    // row.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{17, 100}, std::pair{319, 239}})
        EXPECT_EQ(targetAt(x, y), kDiagonal(x, y)) << x << ", " << y;

    // No copies left, or no flip chain: the target keeps what it has.
    Draw(0, kBands);
    s->Update();
    // pendingCopies has reached 0, so the new frame stays out of the target, which still holds 139
    // at this point and not the 62 of kBands.
    EXPECT_EQ(targetAt(17, 100), kDiagonal(17, 100));
    s->pendingCopies = 1;
    s->flags &= ~GFXSurface::kFlagFlipChain;
    s->Update();
    // Without kFlagFlipChain the pending copy is neither made nor used up.
    EXPECT_EQ(s->pendingCopies, 1);
    EXPECT_EQ(targetAt(17, 100), kDiagonal(17, 100));
    // target is destroyed at the end of this test, before TearDown destroys the surface, so the
    // ring is closed on s again and no pointer to the target remains.
    s->ringNext = s;
}

// ---- palette, tint and gamma -----------------------------------------------------------------

TEST_F(DDSurfaceTest, GammaCorrectEntryTable) {
    // NaN fails every ordered comparison, so a test for "gamma <= 0" would let it through; it has
    // to be treated as not above 0.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct {
        u8 in;
        f32 gamma;
        u8 out;
    } cases[] = {
        {64, 1.0f, 64},   {200, 1.0f, 200}, {64, 2.0f, 128}, {0, 2.0f, 0},     {255, 2.0f, 255},
        {128, 0.5f, 64},  // trunc((128 / 255)^2 x 255 + 0.5) = trunc(64.75)
        // Not above 0: as 1.0.
        {200, 0.0f, 200}, {200, -2.0f, 200}, {0, -2.0f, 0},  {200, nan, 200},
    };
    for (const auto& c : cases) {
        const GFXPaletteEntry out = GammaCorrectEntry(GFXPaletteEntry{c.in, c.in, c.in, 0x5A}, c.gamma);
        EXPECT_EQ(out.red, c.out) << int{c.in} << " at " << c.gamma;
        EXPECT_EQ(out.green, c.out);
        EXPECT_EQ(out.blue, c.out);
        // The flags byte passes through untouched, whatever happens to the colours.
        EXPECT_EQ(out.flags, 0x5A);
    }
}

TEST_F(DDSurfaceTest, SetPaletteSendsGammaCorrectedEntriesAndRefreshRereadsThem) {
    GFXDDSurface* s = Make(320, 240);
    ASSERT_NE(s, nullptr);
    auto palette = Ramp();
    // A flag that must not reach the DirectDraw palette: the entry read back has 0, while the
    // palette object keeps 0x44.
    palette->sets[0].colors[64].flags = 0x44;
    // Counting starts here, so calls to the callback made during creation do not matter.
    gPaletteChanges = 0;
    EXPECT_TRUE(s->SetPalette(palette.get(), 5, 1, false));  // first and count play no part
    EXPECT_EQ(gPaletteChanges, 1);
    std::vector<GFXPaletteEntry> e = Entries(s);
    // Entry 64 was sent although the range asked for was entry 5 alone; green is 3 * 64 = 192 and
    // blue 255 - 64 = 191.
    EXPECT_EQ(Rgb(e[64]), Rgb(64, 192, 191));
    EXPECT_EQ(e[64].flags, 0);
    EXPECT_EQ(Rgb(e[255]), Rgb(255, 253, 0));

    // A null palette: told to the rasteriser, nothing else.
    EXPECT_TRUE(s->SetPalette(nullptr, 0, 256, true));
    EXPECT_EQ(gPaletteChanges, 2);
    // The null did not detach the palette set before, and RefreshPalette below still works from
    // it.
    EXPECT_EQ(s->palette, palette.get());

    const struct {
        // At gamma 2.0, 64 becomes 128, while 192 gives 221.3 and 191 gives 220.7, so both round
        // to 221. At 0 or below the colours stay as they are.
        f32 gamma;
        u32 entry64;
    } cases[] = {{2.0f, Rgb(128, 221, 221)}, {0.0f, Rgb(64, 192, 191)}, {-1.0f, Rgb(64, 192, 191)}};
    for (const auto& c : cases) {
        s->gamma = c.gamma;
        // Assigning gamma does not touch the DirectDraw palette by itself; the refresh sends the
        // entries again with the new value.
        s->RefreshPalette();
        EXPECT_EQ(Rgb(Entries(s)[64]), c.entry64) << c.gamma;
    }
    // The palette's own entries are never changed.
    EXPECT_EQ(Rgb(palette->sets[0].colors[64]), Rgb(64, 192, 191));
    EXPECT_EQ(palette->sets[0].colors[64].flags, 0x44);
}

TEST_F(DDSurfaceTest, TintRewritesThePaletteOnlyWhenItChanges) {
    GFXDDSurface* s = Make(320, 240);
    ASSERT_NE(s, nullptr);
    auto palette = Ramp();
    s->SetPalette(palette.get(), 0, 256, true);
    // Kept for comparison, to show that removing the tint brings back these very entries.
    const std::vector<GFXPaletteEntry> plain = Entries(s);

    const GFXColorF red{1.0f, 0.0f, 0.0f};
    s->SetTint(&red, 1.0f);
    EXPECT_EQ(Rgb(Entries(s)[10]), Rgb(10, 30, 245));  // not before the flip
    s->Flip();
    // At amount 1 nothing of the old colour is left, so the whole table is the tint colour.
    for (const GFXPaletteEntry& e : Entries(s)) ASSERT_EQ(Rgb(e), Rgb(255, 0, 0));
    Scribble(s);
    s->Flip();  // the same tint: left alone
    EXPECT_EQ(Rgb(Entries(s)[10]), Rgb(1, 2, 3));

    // Amount 0 after a tint: the plain colours once, then left alone.
    s->SetTint(&red, 0.0f);
    s->Flip();
    const std::vector<GFXPaletteEntry> untinted = Entries(s);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Rgb(untinted[i]), Rgb(plain[i])) << i;
    Scribble(s);
    s->Flip();
    EXPECT_EQ(Rgb(Entries(s)[10]), Rgb(1, 2, 3));

    // FlipWithOption applies a tint too.
    const GFXColorF blue{0.0f, 0.0f, 1.0f};
    s->SetTint(&blue, 1.0f);
    const GFXRect area{0, 0, 3, 3};
    // Blue and then red are used so that each of the two calls, with an area and with null, has a
    // change of tint to apply.
    s->FlipWithOption(&area);
    EXPECT_EQ(Rgb(Entries(s)[10]), Rgb(0, 0, 255));
    s->SetTint(&red, 1.0f);
    s->FlipWithOption(nullptr);
    EXPECT_EQ(Rgb(Entries(s)[10]), Rgb(255, 0, 0));

    // Without a palette there is nothing to tint.
    surface_.reset();
    // A new surface has no palette set, so the tint has no colours to start from and entry 10
    // stays 0.
    s = Make(320, 240);
    ASSERT_NE(s, nullptr);
    s->SetTint(&red, 1.0f);
    s->Flip();
    EXPECT_EQ(Rgb(Entries(s)[10]), 0u);
}

TEST_F(DDSurfaceTest, TintedChannelsStayWithinAByteAndGoThroughTheGamma) {
    auto palette = Ramp();  // entry 10: 10, 30, 245; entry 200: 200, 88, 55; entry 128: 128, 128, 127
    // A channel becomes old * (1 - amount) + colour * 255 * amount, and the result is held to
    // 0..255. Amount 1.5 to black turns 200 into -100, so 0. Amount -1 to white turns entry 10
    // into -235, -195 and 235, so 0, 0, 235: the amount itself is not clamped.
    const struct {
        GFXColorF colour;
        f32 amount, gamma;
        int entry;
        u32 want;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 200, Rgb(255, 0, 0)},
        // Amount or colour out of 0..1: clamped, never wrapped.
        {{0.0f, 0.0f, 0.0f}, 1.5f, 1.0f, 200, Rgb(0, 0, 0)},
        {{-1.0f, 0.0f, 2.0f}, 1.0f, 1.0f, 10, Rgb(0, 0, 255)},
        {{1.0f, 1.0f, 1.0f}, -1.0f, 1.0f, 10, Rgb(0, 0, 235)},
        // Half the colour, then gamma 2.0: 64 becomes 128.
        {{0.0f, 0.0f, 0.0f}, 0.5f, 2.0f, 128, Rgb(128, 128, 127)},
        // A gamma at or below 0 leaves the tinted colour as it is.
        {{0.0f, 0.0f, 0.0f}, 0.5f, 0.0f, 200, Rgb(100, 44, 27)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        GFXDDSurface* s = Make(320, 240);
        ASSERT_NE(s, nullptr);
        // Gamma acts after the tint: at 0.5 to black, 128 is first halved to 64 and then raised to
        // 128. With gamma 0 the tinted values are just truncated, as 55 * 0.5 = 27.5 gives 27.
        s->gamma = c.gamma;
        s->SetPalette(palette.get(), 0, 256, true);
        s->SetTint(&c.colour, c.amount);
        s->Flip();
        EXPECT_EQ(Rgb(Entries(s)[c.entry]), c.want);
        surface_.reset();
    }
}

// ---- the software device ----------------------------------------------------------------------

TEST_F(DDSurfaceTest, SoftwareDeviceOpensAFlaggedModeAtTwiceItsSizeOnThisSurface) {
    SetSoftwareSurfaceCreators(nullptr, nullptr);  // the default creators
    SoftwareDeviceStartup(kWindow);
    // The device works with the DirectDraw object started in SetUp and does not create a second
    // one.
    ASSERT_EQ(SoftwareDirectDraw(), GFXDDSurface::Module().first);
    auto palette = Ramp();
    GFXSoftwareDevice device(kWindow, kWindow);
    bool flagged = false;
    for (GFXDisplayMode& m : device.modes) {
        if (m.width == 320 && m.height == 240) {
            // The flag makes the device open this mode at double size: 320 x 240 is asked for, and
            // a 640 x 480 surface is made.
            m.flag = 1;
            flagged = true;
        }
    }
    // Without a 320 x 240 mode in the list the rest would test an ordinary full-screen surface, so
    // the test stops here.
    ASSERT_TRUE(flagged);
    ASSERT_TRUE(device.SetFullScreen(true));
    ASSERT_TRUE(device.Enable(palette.get(), 1));
    GFXSize size{320, 240};
    ASSERT_TRUE(device.SetResolution(&size));
    // The caller's size stays the one it asked for and draws in; the doubling shows only in the
    // surface and the display mode.
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(device.GetModeFlag(), 1);
    GFXSurface* s = device.GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, GFXSurface::kKindDirectDraw);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 480);
    EXPECT_TRUE(s->CanDrawHalfSize());
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 8}));

    // The device draws the half size; it reaches the screen doubled.
    device.Lock(1);
    // Fatal because the loops below write 320 x 240 pixels and rely on Lock(1) having selected the
    // half-size buffer.
    ASSERT_EQ(s->width, 320);
    for (i32 y = 0; y < 240; ++y)
        for (i32 x = 0; x < 320; ++x) s->pixels[y * s->pitch + x] = kDiagonal(x, y);
    device.Unlock();
    device.Flip(nullptr);
    EXPECT_EQ(Shows(640, 480, *palette, [](i32 x, i32 y) { return kDiagonal(x / 2, y / 2); }), "");

    // Disabling the device gives the display back; it need not wait for the device to be
    // destroyed.
    device.Disable();
    EXPECT_EQ(host::Headless().CurrentDisplayMode(), start_);
}

}  // namespace
