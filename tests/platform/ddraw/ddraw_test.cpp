// The DirectDraw stand-in: the module, reference counts, co-operation and
// display modes, flip chains, locks, lost surfaces, blits, palettes, the
// visible image and the host's picture, the vertical blank, the driver's
// capabilities, video memory, mip-map chains and attached depth buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/gdi.h"
#include "platform/win/modules.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;
using Mode = host::Host::DisplayMode;

// An invented handle: no window is created for it, and the tests hand it on where a non-null
// window is needed. CooperativeLevelRules shows why it must not be null: the exclusive level is
// refused without a window.
HWND const kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1234});

// CountChange takes no arguments, so its tally has to live in a global. A test that uses it sets
// it to zero before it installs the hook, as the flip test does.
int g_changes = 0;
void CountChange() { ++g_changes; }

// Gives a test its own DirectDraw object in dd_ and judges its clean-up afterwards: TearDown fails
// a test that leaves a reference or an object behind, even if its own checks passed. A test that
// releases dd_ itself must set it to null, or TearDown would release it a second time.
class DirectDrawTest : public ::testing::Test {
protected:
    // The driver record, the pitch padding and the hook belong to the layer and not to dd_, so
    // they outlive a test. TearDown puts back neither the driver record nor the padding, and
    // several tests change them; these resets are what keeps one test's settings out of the next.
    void SetUp() override {
        host::Headless().ResetDisplay();
        layer::SetDirectDrawDriver(layer::DirectDrawDriver{});
        layer::SetDirectDrawPitchPadding(0);
        layer::SetPrimaryChangedHook(nullptr);
        // If this fails, the test framework skips the test's body but still runs TearDown, which
        // is why TearDown checks dd_ for null.
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
    }
    void TearDown() override {
        if (dd_) {
            // The interfaces of one object share a count, so an IDirectDraw2 or IDirectDraw4 that
            // a test forgot to release shows here as a result above zero.
            EXPECT_EQ(dd_->Release(), 0u);
        }
        // Counted after dd_ is gone on purpose: releasing DirectDraw leaves the surface objects
        // alive until their holders release them, so a forgotten surface is still counted at this
        // point.
        const layer::DirectDrawObjectCounts live = layer::LiveDirectDrawObjects();
        EXPECT_EQ(live.directDraws, 0);
        EXPECT_EQ(live.surfaces, 0);
        EXPECT_EQ(live.palettes, 0);
        EXPECT_EQ(live.clippers, 0);
        layer::SetPrimaryChangedHook(nullptr);
        host::Headless().ResetDisplay();
    }

    // Exclusive full screen at a mode, with a primary and its back buffers;
    // back_ is the first back buffer.
    void FullScreen(DWORD width, DWORD height, DWORD bits, DWORD backBuffers = 1) {
        // The order matters. SetDisplayMode is refused before the level is set, and a primary
        // belongs to the mode it was made in, so a mode switch after CreateSurface would lose the
        // new chain. A failed ASSERT leaves just this helper, not the calling test, and front_ and
        // back_ may then still be null.
        ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(dd_->SetDisplayMode(width, height, bits), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        // No width or height is given: the primary takes them from the display mode, as the flip
        // test reads back 320 x 240 after asking for that mode.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = backBuffers;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ASSERT_EQ(dd_->CreateSurface(&desc, &front_, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        // GetAttachedSurface adds a reference for the caller on top of the one the front holds, so
        // back_ needs a release of its own.
        ASSERT_EQ(front_->GetAttachedSurface(&caps, &back_), DD_OK);
    }
    // Drops the two references FullScreen took; the front's last release then takes the back
    // buffer with it. The null checks allow for a FullScreen that failed halfway, and clearing
    // both pointers lets a test call FullScreen again, as the loop over true colour modes does.
    void ReleaseChain() {
        if (back_) back_->Release();
        if (front_) front_->Release();
        back_ = front_ = nullptr;
    }

    // Returns a surface with one reference for the caller to release, or null on failure, with the
    // reason in result if asked for. A co-operative level must be set first. No pixel format is
    // named, so the surface takes the display's depth; with no memory named in extraCaps it goes
    // to video memory while there is room, else to system memory.
    IDirectDrawSurface* OffScreen(DWORD width, DWORD height, DWORD extraCaps = 0, HRESULT* result = nullptr) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | extraCaps;
        IDirectDrawSurface* surface = nullptr;
        const HRESULT made = dd_->CreateSurface(&desc, &surface, nullptr);
        if (result) *result = made;
        return surface;
    }

    // Locks the whole surface and fills every byte of its pixels with a value.
    static void Fill(IDirectDrawSurface* surface, u8 value) {
        // Lock checks dwSize before anything is handed out: a description of the wrong size gets
        // DDERR_INVALIDPARAMS, so it is set before the call.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Rows are stepped by lPitch and not by their width, because they may be padded. A row of
        // 13 pixels at 16 bits has 26 bytes of pixels but a pitch of 32; the memset covers the 26
        // and leaves the padding as it was.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memset(static_cast<u8*>(desc.lpSurface) + y * desc.lPitch, value,
                        desc.dwWidth * desc.ddpfPixelFormat.dwRGBBitCount / 8);
        ASSERT_EQ(surface->Unlock(desc.lpSurface), DD_OK);
    }
    // Reads the byte at the top left, enough to tell surfaces filled with different values apart.
    // It returns a value, so it can't use ASSERT; a failed lock is reported by EXPECT and gives 0.
    // The address in pixels outlives the lock and serves for comparing which memory a surface has,
    // not for access.
    static u8 FirstByte(IDirectDrawSurface* surface, void** pixels = nullptr) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        if (!desc.lpSurface) return 0;
        const u8 value = *static_cast<u8*>(desc.lpSurface);
        if (pixels) *pixels = desc.lpSurface;
        surface->Unlock(nullptr);
        return value;
    }

    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* front_ = nullptr;
    IDirectDrawSurface* back_ = nullptr;
};

// ---- the module ------------------------------------------------------------------------

struct Enumerated {
    // Both enumerations of the module test add to this count, while the other fields keep what the
    // latest call gave.
    int calls = 0;
    bool nullGuid = false;
    std::string description;
    std::string name;
};

// The description and name are copied into strings, so the test can look at them after the
// enumeration has ended. TRUE asks for the next driver, so a second driver would show up in calls.
BOOL OnDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
    auto* seen = static_cast<Enumerated*>(context);
    ++seen->calls;
    seen->nullGuid = guid == nullptr;
    seen->description = description;
    seen->name = name;
    return TRUE;
}
// Drops the monitor and shares OnDriver, so the plain and the extended enumeration are held to the
// same expectations.
BOOL OnDriverEx(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
    return OnDriver(guid, description, name, context);
}

TEST_F(DirectDrawTest, LoadedByNameFromDdrawDll) {
    layer::RegisterDirectDrawModule();
    layer::RegisterDirectDrawModule();  // again: no harm
    // The module is asked for in capitals here and unregistered in lower case at the end, so the
    // test also holds that the case of the name makes no difference.
    HMODULE module = LoadLibraryA("DDRAW.DLL");
    ASSERT_NE(module, nullptr);
    using Create = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);
    using Enumerate = HRESULT (*)(LPDDENUMCALLBACKA, LPVOID);
    using EnumerateEx = HRESULT (*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);
    // GetProcAddress gives an address without a type. The aliases above must match the signatures
    // of the exported functions, since the compiler can't check these casts.
    auto create = reinterpret_cast<Create>(GetProcAddress(module, "DirectDrawCreate"));
    auto enumerate = reinterpret_cast<Enumerate>(GetProcAddress(module, "DirectDrawEnumerateA"));
    auto enumerateEx = reinterpret_cast<EnumerateEx>(GetProcAddress(module, "DirectDrawEnumerateExA"));
    ASSERT_TRUE(create && enumerate && enumerateEx);

    IDirectDraw* second = nullptr;
    ASSERT_EQ(create(nullptr, &second, nullptr), DD_OK);
    // Zero although dd_ is still alive: a second create makes a separate object with a count of
    // its own, not another reference to the first.
    EXPECT_EQ(second->Release(), 0u);
    GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // second still holds the address of the object just released, so the null check that follows
    // proves that a failed create clears the caller's pointer.
    EXPECT_EQ(create(&other, &second, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(create(nullptr, &second, dd_), CLASS_E_NOAGGREGATION);

    Enumerated seen;
    EXPECT_EQ(enumerate(&OnDriver, &seen), DD_OK);
    EXPECT_EQ(enumerateEx(&OnDriverEx, &seen, DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                                   DDENUM_NONDISPLAYDEVICES),
              DD_OK);
    // One call from each enumeration: the flags that ask for secondary and non-display devices add
    // no driver. The null GUID is how DirectDraw names the primary display.
    EXPECT_EQ(seen.calls, 2);
    EXPECT_TRUE(seen.nullGuid);
    EXPECT_EQ(seen.description, "Primary Display Driver");
    EXPECT_EQ(seen.name, "display");
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_TRUE(layer::UnregisterModule("ddraw.dll"));  // leave the module table as it was
}

// ---- reference counts ------------------------------------------------------------------

TEST_F(DirectDrawTest, InterfacesShareOneReferenceCount) {
    // The count runs 1, 2 here, then 3 and 4 with the two queries below. The releases give 3, 2
    // and 1, whichever interface they go through, and leave the last reference to TearDown.
    EXPECT_EQ(dd_->AddRef(), 2u);
    IDirectDraw2* dd2 = nullptr;
    IDirectDraw4* dd4 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), S_OK);
    ASSERT_EQ(dd2->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
    // Starts non-null so that the check after the refused query shows the pointer was cleared and
    // not just left alone.
    void* none = &dd2;
    EXPECT_EQ(dd_->QueryInterface(IID_IDirectDrawSurface, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(dd4->Release(), 3u);
    EXPECT_EQ(dd2->Release(), 2u);
    EXPECT_EQ(dd_->Release(), 1u);
}

TEST_F(DirectDrawTest, ChainPaletteAndClipperReferences) {
    FullScreen(640, 480, 8);
    // The back buffer is held by the front: the caller's reference goes, it stays.
    EXPECT_EQ(back_->Release(), 1u);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    // Takes a new reference to the same back buffer in place of the one just given up. Without it,
    // the release near the end would drop the reference that belongs to the front.
    ASSERT_EQ(front_->GetAttachedSurface(&caps, &back_), DD_OK);
    IDirectDrawSurface4* front4 = nullptr;
    ASSERT_EQ(front_->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&front4)), S_OK);
    // Surfaces share one count between interfaces too: the query made it 2, and the release
    // through front4 leaves front_ with 1.
    EXPECT_EQ(front4->Release(), 1u);

    PALETTEENTRY entries[256] = {};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(front_->SetPalette(palette), DD_OK);
    EXPECT_EQ(palette->Release(), 1u);  // the surface holds it
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(front_->SetClipper(clipper), DD_OK);
    EXPECT_EQ(clipper->Release(), 1u);
    // The front and its back buffer. Palettes and clippers have counters of their own.
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 2);

    // The front's last release takes the back buffer, the palette and the clipper.
    back_->Release();
    EXPECT_EQ(front_->Release(), 0u);
    back_ = front_ = nullptr;
    const layer::DirectDrawObjectCounts live = layer::LiveDirectDrawObjects();
    EXPECT_EQ(live.surfaces, 0);
    EXPECT_EQ(live.palettes, 0);
    EXPECT_EQ(live.clippers, 0);
}

TEST_F(DirectDrawTest, ReleasingDirectDrawDestroysWhatItMade) {
    FullScreen(800, 600, 16);
    IDirectDrawSurface* plain = OffScreen(8, 8);
    ASSERT_NE(plain, nullptr);
    // The extra parentheses around Mode{...} are needed: without them the macro would take the
    // commas between the braces as separators of its own arguments.
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{800, 600, 16}));
    EXPECT_EQ(dd_->Release(), 0u);
    // Keeps TearDown from releasing the object again.
    dd_ = nullptr;
    // The display mode is back and the surfaces are gone, though their objects
    // stay until the caller's releases.
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{640, 480, 16}));
    layer::PrimaryImage image;
    EXPECT_FALSE(layer::CapturePrimarySurface(&image));
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // With their DirectDraw object gone the surfaces answer DDERR_INVALIDOBJECT and not
    // DDERR_SURFACELOST. The difference matters to a caller: a lost surface can be brought back
    // with Restore, these can't.
    for (IDirectDrawSurface* surface : {front_, back_, plain}) {
        EXPECT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DDERR_INVALIDOBJECT);
        EXPECT_EQ(surface->IsLost(), DDERR_INVALIDOBJECT);
        EXPECT_EQ(surface->Restore(), DDERR_INVALIDOBJECT);
    }
    EXPECT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DDERR_INVALIDOBJECT);
    // The front, its back buffer and the plain surface still count as live, since the test holds a
    // reference to each of them.
    EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 3);
    plain->Release();
    ReleaseChain();
}

// A released object stays an inert shell whose memory is never reused: its
// pointer is refused by its own methods and by every call it is handed to,
// even after newer objects of its kind are made.
TEST_F(DirectDrawTest, ReleasedObjectsAreRefusedAndNeverTakenForNewerOnes) {
    // The 8-bit mode is needed for the palette case: target takes the display's format, and a
    // 16-bit surface would refuse a palette with DDERR_NOTPALETTIZED.
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 8), DD_OK);
    IDirectDrawSurface* target = OffScreen(8, 8);
    ASSERT_NE(target, nullptr);
    IDirectDraw* dd = dd_;
    PALETTEENTRY entries[256] = {};

    // Objects of four kinds go through one loop as IUnknown. The casts back in call and pass are
    // unchecked, so the functions of one row must agree on the interface that make returns. make
    // hands its caller a single reference.
    struct Case {
        const char* name;
        std::function<IUnknown*()> make;
        std::function<HRESULT(IUnknown*)> call;  // one of its own methods
        std::function<HRESULT(IUnknown*)> pass;  // a call taking it as argument (null: none takes it)
    };
    const Case cases[] = {
        {"palette",
         [&] {
             IDirectDrawPalette* p = nullptr;
             EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &p, nullptr), DD_OK);
             return static_cast<IUnknown*>(p);
         },
         [](IUnknown* o) {
             DWORD caps = 0;
             return static_cast<IDirectDrawPalette*>(o)->GetCaps(&caps);
         },
         [&](IUnknown* o) {
             // The result is kept and the palette taken off again at once. If target went on
             // holding it, the object's release in the loop would not reach zero and it would
             // never become stale.
             const HRESULT result = target->SetPalette(static_cast<IDirectDrawPalette*>(o));
             target->SetPalette(nullptr);
             return result;
         }},
        {"clipper",
         [&] {
             IDirectDrawClipper* c = nullptr;
             EXPECT_EQ(dd->CreateClipper(0, &c, nullptr), DD_OK);
             return static_cast<IUnknown*>(c);
         },
         [](IUnknown* o) {
             HWND window = nullptr;
             return static_cast<IDirectDrawClipper*>(o)->GetHWnd(&window);
         },
         [&](IUnknown* o) {
             const HRESULT result = target->SetClipper(static_cast<IDirectDrawClipper*>(o));
             target->SetClipper(nullptr);
             return result;
         }},
        {"surface", [&] { return static_cast<IUnknown*>(OffScreen(8, 8)); },
         [](IUnknown* o) { return static_cast<IDirectDrawSurface*>(o)->IsLost(); },
         [&](IUnknown* o) {
             return target->Blt(nullptr, static_cast<IDirectDrawSurface*>(o), nullptr, DDBLT_WAIT, nullptr);
         }},
        {"DirectDraw object",
         [] {
             IDirectDraw* made = nullptr;
             EXPECT_EQ(DirectDrawCreate(nullptr, &made, nullptr), DD_OK);
             return static_cast<IUnknown*>(made);
         },
         [](IUnknown* o) {
             IDirectDrawClipper* c = nullptr;
             // CreateClipper is used because it works on an object with no co-operative level,
             // which is how make leaves it. The clipper is released at once so that the live
             // counts stay even.
             const HRESULT result = static_cast<IDirectDraw*>(o)->CreateClipper(0, &c, nullptr);
             if (c) c->Release();
             return result;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // target stays alive through the loop, so the counts are compared with those at the start
        // of the round and not with zero.
        const layer::DirectDrawObjectCounts before = layer::LiveDirectDrawObjects();
        IUnknown* stale = c.make();
        ASSERT_NE(stale, nullptr);
        EXPECT_EQ(c.call(stale), DD_OK);
        if (c.pass) {
            EXPECT_EQ(c.pass(stale), DD_OK);
        }
        ASSERT_EQ(stale->Release(), 0u);

        // Made while the stale pointer is still at hand: if released memory were given out again,
        // one of these would be likely to have the old address, and a call through the stale
        // pointer would then reach a live object.
        IUnknown* newer[3] = {};
        for (IUnknown*& o : newer) {
            o = c.make();
            ASSERT_NE(o, nullptr);
            EXPECT_NE(o, stale);
        }
        EXPECT_EQ(c.call(stale), DDERR_INVALIDOBJECT);
        if (c.pass) {
            EXPECT_EQ(c.pass(stale), DDERR_INVALIDOBJECT);
        }
        // AddRef answers 0 and does not bring the object back to life; the Release after it has
        // nothing to count down.
        EXPECT_EQ(stale->AddRef(), 0u);
        EXPECT_EQ(stale->Release(), 0u);
        void* again = &stale;
        EXPECT_EQ(stale->QueryInterface(IID_IUnknown, &again), DDERR_INVALIDOBJECT);
        EXPECT_EQ(again, nullptr);
        // The refusal is tied to the single released object: newer ones of its kind still work, on
        // their own and as arguments, after the calls on the stale one.
        for (IUnknown* o : newer) {
            EXPECT_EQ(c.call(o), DD_OK);
            if (c.pass) {
                EXPECT_EQ(c.pass(o), DD_OK);
            }
            EXPECT_EQ(o->Release(), 0u);
        }
        // Shows that the calls on the stale pointer, its extra Release among them, did not count
        // an object down twice.
        const layer::DirectDrawObjectCounts after = layer::LiveDirectDrawObjects();
        EXPECT_EQ(after.directDraws, before.directDraws);
        EXPECT_EQ(after.surfaces, before.surfaces);
        EXPECT_EQ(after.palettes, before.palettes);
        EXPECT_EQ(after.clippers, before.clippers);
    }
    target->Release();
}

// ---- co-operation and display modes --------------------------------------------------------

TEST_F(DirectDrawTest, CooperativeLevelRules) {
    struct Case {
        HWND window;
        DWORD flags;
        HRESULT result;
    };
    // The rules behind the rows: DDSCL_NORMAL stands alone and needs no window; DDSCL_FULLSCREEN
    // and DDSCL_EXCLUSIVE go together and need one; DDSCL_ALLOWREBOOT is an extra to that pair and
    // no level by itself; no flags at all is an error.
    const Case cases[] = {
        {kWindow, DDSCL_NORMAL, DD_OK},
        {nullptr, DDSCL_NORMAL, DD_OK},
        {kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DD_OK},
        {kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT, DD_OK},
        {nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {kWindow, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {kWindow, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
        {kWindow, DDSCL_NORMAL | DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {kWindow, 0, DDERR_INVALIDPARAMS},
        {kWindow, DDSCL_ALLOWREBOOT, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(dd_->SetCooperativeLevel(c.window, c.flags), c.result);
    }

    // Nothing is made before a level is set.
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* surface = nullptr;
    // The creates tried on this object are refused, here and further down, so surface stays null
    // and there is nothing to release.
    EXPECT_EQ(other->CreateSurface(&desc, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(other->SetDisplayMode(640, 480, 16), DDERR_NOCOOPERATIVELEVELSET);
    // Only one object holds the exclusive level; the other cannot change the mode.
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // The same window makes no difference: the exclusive level is held by a DirectDraw object.
    EXPECT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_EXCLUSIVEMODEALREADYSET);
    // Gives the other object a level that is not exclusive, so the refusals below are about the
    // missing exclusive level and no longer about having no level at all.
    ASSERT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(other->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
    // A flip chain on the primary needs the exclusive level.
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    EXPECT_EQ(other->CreateSurface(&desc, &surface, nullptr), DDERR_NOEXCLUSIVEMODE);
    // Given up, the level can be taken by the other object.
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    EXPECT_EQ(other->Release(), 0u);
}

// The context that the mode callbacks fill. The default of stopAfter lies far above the longest
// list here, 30 modes, so an enumeration runs to its end unless a test lowers it.
struct Listed {
    std::vector<Mode> modes;
    std::vector<DDPIXELFORMAT> formats;
    int stopAfter = 1000;
};

// Adds the mode first and then decides whether to go on. With stopAfter at 2, the first call
// leaves one mode, 1 < 2, and continues; the second leaves two and cancels, so exactly two are
// listed.
HRESULT OnMode(DDSURFACEDESC* desc, LPVOID context) {
    auto* listed = static_cast<Listed*>(context);
    listed->modes.push_back(Mode{static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight),
                                 static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount)});
    listed->formats.push_back(desc->ddpfPixelFormat);
    return static_cast<int>(listed->modes.size()) < listed->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

// The same for the fourth interface's description. It leaves formats empty, as the test compares
// just the modes.
HRESULT OnMode2(DDSURFACEDESC2* desc, LPVOID context) {
    auto* listed = static_cast<Listed*>(context);
    listed->modes.push_back(Mode{static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight),
                                 static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount)});
    return DDENUMRET_OK;
}

TEST_F(DirectDrawTest, EnumeratesTheHostsDisplayModes) {
    // The standard list: three depths of ten sizes each.
    Listed all;
    ASSERT_EQ(dd_->EnumDisplayModes(0, nullptr, &all, &OnMode), DD_OK);
    EXPECT_EQ(all.modes, host::StandardDisplayModes());
    ASSERT_EQ(all.modes.size(), 30u);
    EXPECT_EQ(all.modes.front(), (Mode{320, 240, 8}));
    EXPECT_EQ(all.modes.back(), (Mode{1280, 1024, 32}));

    // The list is changed after dd_ was created, so the enumeration below must ask the host at the
    // time of the call and not keep a list from its creation.
    host::Headless().SetDisplayModes({{640, 480, 8}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 32}});
    Listed listed;
    ASSERT_EQ(dd_->EnumDisplayModes(0, nullptr, &listed, &OnMode), DD_OK);
    ASSERT_EQ(listed.modes.size(), 4u);
    struct Expected {
        DWORD flags;
        DWORD red, green, blue;
    };
    // With the default driver record the 16-bit modes are 5-5-5: red in bits 10 to 14 (0x7C00),
    // green in 5 to 9 (0x3E0), blue in 0 to 4 (0x1F). The palettized mode has no masks.
    const Expected formats[] = {{DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 0, 0},
                                {DDPF_RGB, 0x7C00, 0x3E0, 0x1F},
                                {DDPF_RGB, 0x7C00, 0x3E0, 0x1F},
                                {DDPF_RGB, 0xFF0000, 0xFF00, 0xFF}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed.formats[i].dwSize, sizeof(DDPIXELFORMAT));
        EXPECT_EQ(listed.formats[i].dwFlags, formats[i].flags);
        EXPECT_EQ(listed.formats[i].dwRBitMask, formats[i].red);
        EXPECT_EQ(listed.formats[i].dwGBitMask, formats[i].green);
        EXPECT_EQ(listed.formats[i].dwBBitMask, formats[i].blue);
    }

    // A filter keeps the modes of its width, height or depth.
    DDSURFACEDESC filter{};
    filter.dwSize = sizeof filter;
    filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    filter.dwWidth = 640;
    filter.dwHeight = 480;
    Listed sized;
    ASSERT_EQ(dd_->EnumDisplayModes(0, &filter, &sized, &OnMode), DD_OK);
    EXPECT_EQ(sized.modes, (std::vector<Mode>{{640, 480, 8}, {640, 480, 16}}));
    // Replaces the flags instead of adding to them. 640 and 480 are still in the filter but no
    // longer count, which is why 800 x 600 at 16 bits is listed too.
    filter.dwFlags = DDSD_PIXELFORMAT;
    filter.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    filter.ddpfPixelFormat.dwRGBBitCount = 16;
    Listed deep;
    ASSERT_EQ(dd_->EnumDisplayModes(0, &filter, &deep, &OnMode), DD_OK);
    EXPECT_EQ(deep.modes, (std::vector<Mode>{{640, 480, 16}, {800, 600, 16}}));
    // DDENUMRET_CANCEL stops the enumeration.
    Listed two;
    two.stopAfter = 2;
    ASSERT_EQ(dd_->EnumDisplayModes(0, nullptr, &two, &OnMode), DD_OK);
    EXPECT_EQ(two.modes.size(), 2u);
    // The fourth interface enumerates the same modes.
    IDirectDraw4* dd4 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
    Listed fourth;
    ASSERT_EQ(dd4->EnumDisplayModes(0, nullptr, &fourth, &OnMode2), DD_OK);
    EXPECT_EQ(fourth.modes, listed.modes);
    dd4->Release();
    EXPECT_EQ(dd_->EnumDisplayModes(0, nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, SetAndRestoreDisplayMode) {
    host::Headless().SetDisplayMode(Mode{1024, 768, 32});  // the desktop
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // A size nobody offers, then an offered size at a depth that is not. Both are refused before
    // the display is touched, as the check of the current mode shows.
    EXPECT_EQ(dd_->SetDisplayMode(700, 500, 16), DDERR_INVALIDMODE);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 24), DDERR_INVALIDMODE);  // not offered
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{1024, 768, 32}));

    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 8), DD_OK);
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{640, 480, 8}));
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(dd_->GetDisplayMode(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, DDPF_RGB | DDPF_PALETTEINDEXED8);
    // The second interface takes a refresh rate; a second switch keeps the desktop to go back to.
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), S_OK);
    ASSERT_EQ(dd2->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{800, 600, 16}));
    dd2->Release();
    ASSERT_EQ(dd_->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{1024, 768, 32}));
    EXPECT_EQ(dd_->RestoreDisplayMode(), DD_OK);  // nothing to restore

    // The last release restores the mode too.
    ASSERT_EQ(dd_->SetDisplayMode(320, 240, 8), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(320, 240, 8), DD_OK);  // already there: the display is left alone
    EXPECT_EQ(dd_->Release(), 0u);
    dd_ = nullptr;
    EXPECT_EQ(host::Current().CurrentDisplayMode(), (Mode{1024, 768, 32}));
    // The display went through exactly these switches, refused modes and
    // empty restores making none.
    EXPECT_EQ(host::Headless().DisplayModeChanges(),
              (std::vector<Mode>{{1024, 768, 32}, {640, 480, 8}, {800, 600, 16}, {1024, 768, 32}, {320, 240, 8},
                                 {1024, 768, 32}}));
}

// ---- flip chains, locks and the visible image ---------------------------------------------------

TEST_F(DirectDrawTest, FlipSwapsTheMemoryOfFrontAndBack) {
    FullScreen(320, 240, 16);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(front_->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 320u);
    EXPECT_EQ(desc.dwHeight, 240u);
    EXPECT_EQ(desc.dwBackBufferCount, 1u);
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                     DDSCAPS_VISIBLE),
              DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VISIBLE);
    ASSERT_EQ(back_->GetSurfaceDesc(&desc), DD_OK);
    // The mask leaves out bits this test has no interest in, such as where the surface was placed.
    // Within a chain only the front carries DDSCAPS_PRIMARYSURFACE.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_PRIMARYSURFACE), DDSCAPS_BACKBUFFER);

    Fill(front_, 0x11);
    Fill(back_, 0x22);
    void* frontPixels = nullptr;
    void* backPixels = nullptr;
    EXPECT_EQ(FirstByte(front_, &frontPixels), 0x11);
    EXPECT_EQ(FirstByte(back_, &backPixels), 0x22);
    // The counter is cleared and the hook installed after the fills, so that what they count is
    // the flip alone.
    g_changes = 0;
    layer::SetPrimaryChangedHook(&CountChange);
    const DWORD before = layer::PrimarySurfaceChanges();
    ASSERT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(layer::PrimarySurfaceChanges(), before + 1);
    EXPECT_EQ(g_changes, 1);
    void* after = nullptr;
    // The contents and the addresses have both changed places, while front_ and back_ are still
    // the same objects. A pixel pointer kept from before a flip therefore belongs to the other
    // surface afterwards and must be fetched again with Lock.
    EXPECT_EQ(FirstByte(front_, &after), 0x22);
    EXPECT_EQ(after, backPixels);
    EXPECT_EQ(FirstByte(back_, &after), 0x11);
    EXPECT_EQ(after, frontPixels);
    // The host sees the front: 0x2222 is 5-5-5 red 8, green 17, blue 2, widened.
    layer::PrimaryImage image;
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    EXPECT_TRUE(image.exclusive);
    ASSERT_EQ(image.pixels.size(), 320u * 240u);
    // Five bits are shifted up by three and their top three bits repeated below: 8 gives 64 + 2 =
    // 0x42, 17 gives 136 + 4 = 0x8C, and 2 gives 16 + 0 = 0x10.
    EXPECT_EQ(image.pixels[0], 0x428C10u);

    // Flips go through the front only, and not while a surface of the chain is locked.
    EXPECT_EQ(back_->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    ASSERT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    ASSERT_EQ(back_->Unlock(desc.lpSurface), DD_OK);
    // FlipToGDISurface brings back the memory the chain started with.
    ASSERT_EQ(dd_->FlipToGDISurface(), DD_OK);
    EXPECT_EQ(FirstByte(front_, &after), 0x11);
    EXPECT_EQ(after, frontPixels);
    ReleaseChain();
    EXPECT_FALSE(layer::CapturePrimarySurface(&image));
}

TEST_F(DirectDrawTest, LongerChainsRotateAndFlipToATarget) {
    FullScreen(320, 240, 8, 2);
    // Just another name for back_, without a reference of its own: ReleaseChain releases it. third
    // does carry a reference and is released separately.
    IDirectDrawSurface* second = back_;
    IDirectDrawSurface* third = nullptr;
    DDSCAPS caps{DDSCAPS_FLIP};
    ASSERT_EQ(second->GetAttachedSurface(&caps, &third), DD_OK);
    EXPECT_NE(second, third);
    Fill(front_, 1);
    Fill(second, 2);
    Fill(third, 3);
    ASSERT_EQ(front_->Flip(nullptr, 0), DD_OK);
    // One step moves the memory round the ring: front, second and third held 1, 2, 3 and now hold
    // 2, 3, 1.
    EXPECT_EQ(FirstByte(front_), 2);
    EXPECT_EQ(FirstByte(second), 3);
    EXPECT_EQ(FirstByte(third), 1);
    ASSERT_EQ(front_->Flip(third, 0), DD_OK);  // until the third's pixels are in front
    // From 2, 3, 1 a single step would put 3 in front; it takes a second one to bring up the 1
    // that the third surface held.
    EXPECT_EQ(FirstByte(front_), 1);
    EXPECT_EQ(front_->Flip(front_, 0), DDERR_INVALIDPARAMS);
    third->Release();
    ReleaseChain();
}

TEST_F(DirectDrawTest, LockGivesPointerAndPitch) {
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    struct Case {
        DWORD width;
        DWORD padding;
        LONG pitch;
    };
    // 16 bits per pixel (the desktop's); rows padded to 8 bytes, then the layer's padding.
    const Case cases[] = {{13, 0, 32}, {16, 0, 32}, {13, 12, 44}, {1, 0, 8}};
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: width 13 with padding 12
        // reads 1312.
        SCOPED_TRACE(c.width * 100 + c.padding);
        layer::SetDirectDrawPitchPadding(c.padding);
        IDirectDrawSurface* surface = OffScreen(c.width, 5);
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC whole{};
        whole.dwSize = sizeof whole;
        ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
        // At two bytes a pixel, 13 pixels take 26 bytes, rounded up to 32, and with 12 bytes of
        // padding 44. 16 pixels fill 32 exactly, and a single pixel still gets 8.
        EXPECT_EQ(whole.lPitch, c.pitch);
        EXPECT_EQ(whole.dwWidth, c.width);
        EXPECT_EQ(whole.dwHeight, 5u);
        EXPECT_EQ(whole.ddpfPixelFormat.dwRGBBitCount, 16u);
        EXPECT_TRUE(whole.dwFlags & DDSD_LPSURFACE);
        ASSERT_NE(whole.lpSurface, nullptr);
        // Locked once at a time.
        DDSURFACEDESC again{};
        again.dwSize = sizeof again;
        EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        // A refused lock clears the pointer, so a caller can't go on writing through a stale one.
        EXPECT_EQ(again.lpSurface, nullptr);
        int other = 0;
        // An address that is not the locked one is refused and the lock stays in place, which the
        // proper unlock that follows relies on.
        EXPECT_EQ(surface->Unlock(&other), DDERR_INVALIDPARAMS);
        ASSERT_EQ(surface->Unlock(whole.lpSurface), DD_OK);
        EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
        // A rectangle's lock points at its top left corner.
        RECT rect{static_cast<LONG>(c.width) - 1, 2, static_cast<LONG>(c.width), 5};
        ASSERT_EQ(surface->Lock(&rect, &again, DDLOCK_WAIT, nullptr), DD_OK);
        // For width 13 and pitch 32 the corner is at (12, 2): 2 * 32 + 2 * 12 = 88 bytes from the
        // start. The start comes from the earlier, ended lock, so this also holds that an
        // off-screen surface keeps its memory between locks.
        EXPECT_EQ(static_cast<u8*>(again.lpSurface) - static_cast<u8*>(whole.lpSurface),
                  2 * c.pitch + 2 * static_cast<LONG>(c.width - 1));
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
        // One column past the right edge, a negative left edge, and a rectangle of no height.
        for (RECT bad : {RECT{0, 0, static_cast<LONG>(c.width) + 1, 1}, RECT{-1, 0, 1, 1}, RECT{0, 3, 1, 3}}) {
            EXPECT_EQ(surface->Lock(&bad, &again, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
        }
        surface->Release();
    }
    // A surface description of the wrong size.
    IDirectDrawSurface* surface = OffScreen(4, 4);
    DDSURFACEDESC wrong{};
    wrong.dwSize = sizeof wrong - 4;
    EXPECT_EQ(surface->Lock(nullptr, &wrong, 0, nullptr), DDERR_INVALIDPARAMS);
    wrong.dwSize = 108;  // the original's size is taken
    EXPECT_EQ(surface->Lock(nullptr, &wrong, 0, nullptr), DD_OK);
    surface->Unlock(nullptr);
    // The fourth interface unlocks by rectangle.
    IDirectDrawSurface4* surface4 = nullptr;
    ASSERT_EQ(surface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&surface4)), S_OK);
    DDSURFACEDESC2 desc2{};
    desc2.dwSize = sizeof desc2;
    RECT rect{1, 1, 3, 3};
    ASSERT_EQ(surface4->Lock(&rect, &desc2, DDLOCK_WAIT, nullptr), DD_OK);
    RECT other{0, 0, 3, 3};
    // The rectangle has to be the one given to Lock. A different one is refused and leaves the
    // lock standing, so the matching unlock still succeeds.
    EXPECT_EQ(surface4->Unlock(&other), DDERR_INVALIDRECT);
    EXPECT_EQ(surface4->Unlock(&rect), DD_OK);
    surface4->Release();
    surface->Release();
}

// ---- lost surfaces -------------------------------------------------------------------------------

TEST_F(DirectDrawTest, InjectedLossLastsUntilRestore) {
    FullScreen(640, 480, 16);
    // Outside the flip chain, so it shows that losing the chain does not spread to other surfaces.
    IDirectDrawSurface* plain = OffScreen(16, 16);
    Fill(back_, 0x33);
    const DWORD before = layer::PrimarySurfaceChanges();
    ASSERT_TRUE(layer::LoseDirectDrawSurface(back_));  // the whole chain
    EXPECT_GT(layer::PrimarySurfaceChanges(), before);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    for (IDirectDrawSurface* surface : {front_, back_}) {
        EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(desc.lpSurface, nullptr);
    }
    EXPECT_EQ(plain->IsLost(), DD_OK);
    EXPECT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    // A blit fails if either side is lost, so the two lines try the lost surface once as
    // destination and once as source.
    EXPECT_EQ(back_->Blt(nullptr, plain, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(plain->Blt(nullptr, back_, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    layer::PrimaryImage image;
    EXPECT_FALSE(layer::CapturePrimarySurface(&image));
    // Still lost on the next call; a back buffer is restored with its front.
    EXPECT_EQ(back_->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back_->Restore(), DDERR_IMPLICITLYCREATED);
    ASSERT_EQ(front_->Restore(), DD_OK);
    EXPECT_EQ(back_->IsLost(), DD_OK);
    EXPECT_EQ(front_->Restore(), DD_OK);  // not lost: nothing to do
    // Checks that the memory can be reached again, not what is in it: the 0x33 written before the
    // loss is not looked for.
    ASSERT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    back_->Unlock(nullptr);
    EXPECT_TRUE(layer::CapturePrimarySurface(&image));

    // The lock pattern of the frame buffers: lost, restore, lock once more.
    ASSERT_TRUE(layer::LoseDirectDrawSurface(plain));
    HRESULT locked = plain->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    // The right side of && restores only after a loss was reported, and the lock is tried again
    // only if the restore worked. There is one retry and no loop, so a surface that stays lost
    // ends in a failed check and not in a hang.
    if (locked == DDERR_SURFACELOST && plain->Restore() == DD_OK) locked = plain->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    EXPECT_EQ(locked, DD_OK);
    plain->Unlock(nullptr);
    plain->Release();
    ReleaseChain();
}

TEST_F(DirectDrawTest, ModeSwitchLosesVideoMemory) {
    FullScreen(640, 480, 16);
    // The two differ in where their memory is: the first names none and is placed in video memory,
    // which the caps check confirms, the second asks for system memory. Only the first is lost in
    // a mode switch.
    IDirectDrawSurface* video = OffScreen(8, 8);
    IDirectDrawSurface* system = OffScreen(8, 8, DDSCAPS_SYSTEMMEMORY);
    DDSCAPS caps{};
    ASSERT_EQ(video->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
    ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(front_->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    // An off-screen surface can be restored in the new mode, since its size does not depend on the
    // display.
    EXPECT_EQ(video->Restore(), DD_OK);
    // The primary belongs to the old mode.
    EXPECT_EQ(front_->Restore(), DDERR_WRONGMODE);
    // Back to the same size and depth the primary was made for, which is what its Restore needs.
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(front_->Restore(), DD_OK);
    layer::LoseAllDirectDrawSurfaces();
    EXPECT_EQ(front_->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    EXPECT_FALSE(layer::LoseDirectDrawSurface(static_cast<IDirectDrawSurface*>(nullptr)));
    video->Release();
    system->Release();
    ReleaseChain();
}

// ---- blits -----------------------------------------------------------------------------------

// The 16-bit pixel at (x, y).
WORD PixelAt(IDirectDrawSurface* surface, int x, int y) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Stays 0 if the lock failed. The pixel is copied bytewise, which asks nothing of the
    // address's alignment; the offset of two bytes a pixel means this helper suits 16-bit surfaces
    // only.
    WORD value = 0;
    if (desc.lpSurface)
        std::memcpy(&value, static_cast<u8*>(desc.lpSurface) + y * desc.lPitch + x * 2, 2);
    surface->Unlock(nullptr);
    return value;
}

// A null rectangle fills the whole surface. The colour is the raw pixel value in the surface's own
// format and not an RGB triple: at 5-5-5, 0x7C00 is red and 0x001F blue.
void Fill16(IDirectDrawSurface* surface, RECT* rect, DWORD colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

TEST_F(DirectDrawTest, BltFillsCopiesStretchesAndKeys) {
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* source = OffScreen(4, 4);
    IDirectDrawSurface* dest = OffScreen(8, 8);
    Fill16(dest, nullptr, 0x1111);
    RECT quarter{0, 0, 2, 2};
    Fill16(source, nullptr, 0x7C00);
    // The source is now red with a blue square in its top left 2 x 2 pixels. The checks below rely
    // on this to see which source pixel landed where.
    Fill16(source, &quarter, 0x001F);

    // A plain copy to a position.
    RECT at{4, 4, 8, 8};
    ASSERT_EQ(dest->Blt(&at, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // One pixel outside the target rectangle stays as it was. (4, 4) shows source pixel (0, 0),
    // which is blue, and (7, 7) shows (3, 3), which is red.
    EXPECT_EQ(PixelAt(dest, 3, 3), 0x1111);
    EXPECT_EQ(PixelAt(dest, 4, 4), 0x001F);
    EXPECT_EQ(PixelAt(dest, 7, 7), 0x7C00);
    // Stretched to the whole surface: each source pixel becomes 2 x 2.
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Halving the position gives the source pixel: (3, 3) comes from (1, 1), inside the blue
    // square, and (4, 3) from (2, 1), just right of it.
    EXPECT_EQ(PixelAt(dest, 3, 3), 0x001F);
    EXPECT_EQ(PixelAt(dest, 4, 3), 0x7C00);
    // With the source's colour key the keyed colour is left out.
    DDCOLORKEY key{0x001F, 0x001F};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Refilled so that the pixels the key leaves out show the old 0x1111 and not blue from the
    // blit before.
    Fill16(dest, nullptr, 0x1111);
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(PixelAt(dest, 0, 0), 0x1111);
    EXPECT_EQ(PixelAt(dest, 7, 7), 0x7C00);
    // Within one surface the source is read before it is written.
    for (LONG x = 0; x < 4; ++x) {
        RECT one{x, 0, x + 1, 1};
        Fill16(dest, &one, static_cast<DWORD>(x + 1));
    }
    RECT from{0, 0, 4, 1};
    RECT to{1, 0, 5, 1};
    // The row starts with 1, 2, 3, 4 and is moved one pixel to the right over itself, so pixel x
    // must then hold x. Copied in place from left to right, the first value would spread and the
    // pixels would read 1, 1, 1, 1.
    ASSERT_EQ(dest->Blt(&to, dest, &from, DDBLT_WAIT, nullptr), DD_OK);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(PixelAt(dest, x, 0), x);

    // Rectangles outside the surfaces, without a clipper, and mixed formats fail.
    RECT outside{6, 6, 10, 10};
    EXPECT_EQ(dest->Blt(&outside, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->Blt(nullptr, source, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    // Neither a source nor DDBLT_COLORFILL, so there is nothing to draw from.
    EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // This surface names its pixel format because without one it would get the display's 16 bits,
    // and the blit below needs two different formats to be refused.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    desc.ddpfPixelFormat.dwRGBBitCount = 8;
    IDirectDrawSurface* indexed = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&desc, &indexed, nullptr), DD_OK);
    EXPECT_EQ(dest->Blt(nullptr, indexed, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
    // With a clipper the blit is cut to the surface.
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, kWindow), DD_OK);
    ASSERT_EQ(dest->SetClipper(clipper), DD_OK);
    Fill16(dest, nullptr, 0x1111);
    ASSERT_EQ(dest->Blt(&outside, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(PixelAt(dest, 5, 5), 0x1111);
    // The source is cut along with the target, not squeezed into what is left of it: the rectangle
    // starts at (6, 6), so (7, 7) shows source pixel (1, 1), which is blue.
    EXPECT_EQ(PixelAt(dest, 7, 7), 0x001F);
    clipper->Release();
    indexed->Release();
    source->Release();
    dest->Release();
}

TEST_F(DirectDrawTest, DeviceContextDrawsIntoThePixels) {
    FullScreen(640, 480, 16);
    Fill(back_, 0);
    HDC dc = nullptr;
    ASSERT_EQ(back_->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // While the device context is out the surface counts as busy for Lock, Flip and a second
    // GetDC. Yet it is not a lock that Unlock could end: only ReleaseDC with the same handle does
    // that.
    EXPECT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_->Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    HDC second = nullptr;
    EXPECT_EQ(back_->GetDC(&second), DDERR_SURFACEBUSY);
    // Opaque text fills its cell with the background colour (white) first.
    ASSERT_TRUE(TextOutA(dc, 0, 0, "A", 1));
    EXPECT_EQ(back_->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(back_->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(back_->ReleaseDC(dc), DDERR_NODC);
    // White at 5-5-5 is fifteen set bits. The far corner keeps its 0, so the text touched no more
    // than its own place.
    EXPECT_EQ(PixelAt(back_, 0, 0), 0x7FFF);
    EXPECT_EQ(PixelAt(back_, 639, 479), 0);
    ASSERT_TRUE(layer::LoseDirectDrawSurface(back_));
    EXPECT_EQ(back_->GetDC(&dc), DDERR_SURFACELOST);
    // A failed GetDC clears the handle; dc still held the released one before the call.
    EXPECT_EQ(dc, nullptr);
    // The loss was injected through the back buffer, but an implicitly created surface can't
    // restore itself, so it goes through the front.
    ASSERT_EQ(front_->Restore(), DD_OK);

    // Depth buffers have no device context.
    DDSURFACEDESC depth{};
    depth.dwSize = sizeof depth;
    // In this older description a depth buffer is asked for by its bit depth and not by a pixel
    // format, as the fourth interface's test does.
    depth.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    depth.dwWidth = depth.dwHeight = 8;
    depth.dwZBufferBitDepth = 16;
    depth.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    IDirectDrawSurface* zbuffer = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&depth, &zbuffer, nullptr), DD_OK);
    EXPECT_EQ(zbuffer->GetDC(&dc), DDERR_CANTCREATEDC);
    zbuffer->Release();
    ReleaseChain();
}

// ---- palettes and the visible image ----------------------------------------------------------

// The host's picture asks only for an exclusive image: a windowed primary
// (shown through its windows) answers with its size and no pixels, and is
// converted for a caller that asks for it whatever its level.
TEST_F(DirectDrawTest, AWindowedPrimaryIsConvertedOnlyForACallerThatWantsItsPixels) {
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&desc, &primary, nullptr), DD_OK);
    Fill(primary, 0xFF);
    layer::PrimaryImage forTheHost;
    // The call still succeeds and reports the size, so the host can tell a windowed primary from
    // having none at all, which would be false.
    forTheHost.exclusiveOnly = true;
    ASSERT_TRUE(layer::CapturePrimarySurface(&forTheHost));
    EXPECT_FALSE(forTheHost.exclusive);
    EXPECT_GT(forTheHost.width, 0u);
    EXPECT_TRUE(forTheHost.pixels.empty());
    layer::PrimaryImage any;
    ASSERT_TRUE(layer::CapturePrimarySurface(&any));
    EXPECT_FALSE(any.exclusive);
    // The cast makes the product a std::size_t instead of a DWORD, the type the vector's size is
    // compared in.
    ASSERT_EQ(any.pixels.size(), static_cast<std::size_t>(any.width) * any.height);
    // The fill gives pixels of 0xFFFF. The top bit has no meaning at 5-5-5, and the three full
    // channels widen to white.
    EXPECT_EQ(any.pixels[0], 0xFFFFFFu);
    primary->Release();

    FullScreen(320, 240, 16);
    Fill(front_, 0xFF);
    layer::PrimaryImage exclusive;
    exclusive.exclusiveOnly = true;
    ASSERT_TRUE(layer::CapturePrimarySurface(&exclusive));
    EXPECT_TRUE(exclusive.exclusive);
    ASSERT_EQ(exclusive.pixels.size(), 320u * 240u);
    EXPECT_EQ(exclusive.pixels[0], 0xFFFFFFu);
    ReleaseChain();
}

TEST_F(DirectDrawTest, EightBitPrimaryShowsThroughItsPalette) {
    FullScreen(320, 240, 8);
    PALETTEENTRY entries[256] = {};
    entries[7] = PALETTEENTRY{10, 20, 30, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_INITIALIZE, entries, &palette, nullptr),
              DD_OK);
    ASSERT_EQ(front_->SetPalette(palette), DD_OK);
    Fill(front_, 7);
    layer::PrimaryImage image;
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    // Fill wrote index 7 into each byte, so the whole picture shows entry 7: 10, 20, 30 are 0x0A,
    // 0x14, 0x1E, with red in the high byte.
    EXPECT_EQ(image.pixels[0], 0x0A141Eu);
    EXPECT_EQ(image.pixels.back(), 0x0A141Eu);

    const DWORD before = layer::PrimarySurfaceChanges();
    PALETTEENTRY bright{255, 128, 1, 0};
    ASSERT_EQ(palette->SetEntries(0, 7, 1, &bright), DD_OK);
    // A palette attached to the primary changes what is seen without a pixel being written, so
    // setting entries counts as one change of the primary.
    EXPECT_EQ(layer::PrimarySurfaceChanges(), before + 1);
    ASSERT_TRUE(layer::CapturePrimarySurface(&image));
    EXPECT_EQ(image.pixels[0], 0xFF8001u);
    PALETTEENTRY read[2];
    ASSERT_EQ(palette->GetEntries(0, 6, 2, read), DD_OK);
    // The read began at entry 6, so read[1] is entry 7.
    EXPECT_EQ(read[1].peRed, 255);
    // Start and count are checked together: 255 + 2 runs past the 256 entries. On the next line
    // the start itself is one beyond the last.
    EXPECT_EQ(palette->GetEntries(0, 255, 2, read), DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->SetEntries(0, 256, 1, read), DDERR_INVALIDPARAMS);
    DWORD caps = 0;
    ASSERT_EQ(palette->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps & DDPCAPS_8BIT);

    // A 16-bit surface takes no palette.
    IDirectDrawSurface* deep = nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    // These 5-6-5 masks differ from the 5-5-5 of the 16-bit display modes on purpose:
    // GetPixelFormat below must give back the surface's own masks.
    desc.ddpfPixelFormat.dwRBitMask = 0xF800;
    desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
    desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    ASSERT_EQ(dd_->CreateSurface(&desc, &deep, nullptr), DD_OK);
    EXPECT_EQ(deep->SetPalette(palette), DDERR_NOTPALETTIZED);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    ASSERT_EQ(deep->GetPixelFormat(&format), DD_OK);
    EXPECT_EQ(format.dwRBitMask, 0xF800u);
    deep->Release();
    palette->Release();
    ReleaseChain();
}

// Index i of an 8-bit picture of width w: (x + 3y) % 5, rows top down.
u8 PatternIndex(DWORD x, DWORD y) { return static_cast<u8>((x + 3 * y) % 5); }

TEST_F(DirectDrawTest, EightBitFlipsAndPaletteChangesReachTheHostsPicture) {
    host::Install(nullptr);
    FullScreen(320, 240, 8);
    PALETTEENTRY entries[256] = {};
    const PALETTEENTRY first[5] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {12, 34, 56, 0}};
    std::copy(std::begin(first), std::end(first), entries);
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(front_->SetPalette(palette), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < 240; ++y)
        for (DWORD x = 0; x < 320; ++x) static_cast<u8*>(desc.lpSurface)[y * desc.lPitch + x] = PatternIndex(x, y);
    ASSERT_EQ(back_->Unlock(desc.lpSurface), DD_OK);

    // Works out the picture the host should get: the same pattern run through five colours, as
    // 0xRRGGBB values in rows without padding. The surface's pitch plays no part here, since the
    // host's frame has exactly 320 * 240 pixels.
    const auto expected = [](const PALETTEENTRY* colours) {
        std::vector<std::uint32_t> pixels;
        for (DWORD y = 0; y < 240; ++y)
            for (DWORD x = 0; x < 320; ++x) {
                const PALETTEENTRY& e = colours[PatternIndex(x, y)];
                pixels.push_back(static_cast<std::uint32_t>(e.peRed) << 16 | e.peGreen << 8 | e.peBlue);
            }
        return pixels;
    };
    // Drops the picture the host may already have. After this, a successful ReadPresented can only
    // come from the call being tested; the steps below do the same.
    host::Headless().ForgetPresented();
    ASSERT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    host::Frame shown;
    ASSERT_TRUE(host::Headless().ReadPresented(&shown)) << "the flip hands the picture to the host";
    EXPECT_EQ(shown.width, 320);
    EXPECT_EQ(shown.height, 240);
    EXPECT_EQ(shown.pixels, expected(first));

    // New entries show at once, with no flip.
    const PALETTEENTRY second[3] = {{1, 2, 3, 0}, {200, 100, 50, 0}, {9, 8, 7, 0}};
    host::Headless().ForgetPresented();
    // SetEntries takes a pointer to non-const, hence the cast on a constant array. Three entries
    // from index 2 on are replaced, so 0 and 1 keep their first colours, as the array now spells
    // out.
    ASSERT_EQ(palette->SetEntries(0, 2, 3, const_cast<PALETTEENTRY*>(second)), DD_OK);
    ASSERT_TRUE(host::Headless().ReadPresented(&shown));
    const PALETTEENTRY now[5] = {first[0], first[1], second[0], second[1], second[2]};
    EXPECT_EQ(shown.pixels, expected(now));

    // A palette that is not the primary's shows nothing new.
    IDirectDrawPalette* other = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &other, nullptr), DD_OK);
    host::Headless().ForgetPresented();
    ASSERT_EQ(other->SetEntries(0, 0, 3, const_cast<PALETTEENTRY*>(second)), DD_OK);
    // No surface uses this palette yet, so changing it gives the host no new picture.
    EXPECT_FALSE(host::Headless().ReadPresented(&shown));
    // Attached to the primary, its colours show.
    ASSERT_EQ(front_->SetPalette(other), DD_OK);
    ASSERT_TRUE(host::Headless().ReadPresented(&shown));
    // The second palette was made from entries, which the earlier SetEntries on the first palette
    // did not alter. With indices 0 to 2 replaced, 3 and 4 still have the first colours.
    const PALETTEENTRY attached[5] = {second[0], second[1], second[2], first[3], first[4]};
    EXPECT_EQ(shown.pixels, expected(attached));
    other->Release();
    palette->Release();
    ReleaseChain();
    host::Headless().ForgetPresented();
}

TEST_F(DirectDrawTest, WaitForVerticalBlankWaitsForTheHostsNextTick) {
    host::Install(nullptr);
    struct Case {
        DWORD flags;
        HRESULT result;
        std::uint32_t before, after;
    };
    // The times fit a blank every sixtieth of a second: from 40 the next is at 50, and from
    // exactly 50 the wait goes on to the following one, 66.7 rounded up to 67. An unsupported or
    // invalid request returns without letting time pass.
    const Case cases[] = {
        {DDWAITVB_BLOCKBEGIN, DD_OK, 40, 50},
        {DDWAITVB_BLOCKEND, DD_OK, 50, 67},
        {DDWAITVB_BLOCKBEGINEVENT, DDERR_UNSUPPORTED, 40, 40},
        {0, DDERR_INVALIDPARAMS, 40, 40},
        {DDWAITVB_BLOCKBEGIN | DDWAITVB_BLOCKEND, DDERR_INVALIDPARAMS, 40, 40},
    };
    host::HeadlessHost& h = host::Headless();
    // The clock's kind and time are kept and put back at the end by hand, since the fixture resets
    // the display and not the clock. With a virtual clock the test can set the starting time and
    // read an exact end time.
    const bool wasVirtual = h.IsVirtual();
    const std::uint32_t saved = h.Milliseconds();
    h.SetVirtual(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        h.SetTime(c.before);
        EXPECT_EQ(dd_->WaitForVerticalBlank(c.flags, nullptr), c.result);
        EXPECT_EQ(h.Milliseconds(), c.after);
    }
    h.SetTime(saved);
    h.SetVirtual(wasVirtual);
}

TEST_F(DirectDrawTest, VisibleImageOfTrueColourModes) {
    struct Case {
        DWORD bits;
        DWORD pixel;
        std::uint32_t shown;
    };
    // 0x4210 has 16 in each of its three channels: 16 widens to 128 + 4 = 0x84. A 32-bit pixel is
    // shown as it is.
    const Case cases[] = {{16, 0x7FFF, 0xFFFFFF}, {16, 0x4210, 0x848484}, {16, 0x001F, 0x0000FF},
                          {32, 0x123456, 0x123456}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        FullScreen(640, 480, c.bits);
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = c.pixel;
        ASSERT_EQ(back_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        ASSERT_EQ(front_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        layer::PrimaryImage image;
        ASSERT_TRUE(layer::CapturePrimarySurface(&image));
        // The last pixel is read, so a fill or conversion that stopped early would show.
        EXPECT_EQ(image.pixels[640 * 480 - 1], c.shown);
        // Ends this round's chain, so that the next FullScreen switches the mode and makes its
        // primary afresh.
        ReleaseChain();
    }
}

// ---- capabilities and memory -----------------------------------------------------------------------

TEST_F(DirectDrawTest, CapabilitiesAndVideoMemory) {
    layer::DirectDrawDriver driver;
    driver.videoMemory = 1u << 20;
    driver.surfaceCaps |= DDSCAPS_WRITEONLY;
    driver.vendorId = 0x121A;
    // The record is set after dd_ was created, and the checks below expect the new values: it is
    // read when asked for and not copied at creation.
    layer::SetDirectDrawDriver(driver);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), S_OK);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    DDCAPS emulation{};
    emulation.dwSize = sizeof emulation;
    ASSERT_EQ(dd2->GetCaps(&caps, &emulation), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_BLTSTRETCH);
    EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.ddsCaps.dwCaps & DDSCAPS_WRITEONLY);
    EXPECT_EQ(caps.dwVidMemTotal, 1u << 20);
    caps.dwSize = 200;
    EXPECT_EQ(dd2->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    IDirectDraw4* dd4 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
    DDDEVICEIDENTIFIER identifier{};
    ASSERT_EQ(dd4->GetDeviceIdentifier(&identifier, 0), DD_OK);
    EXPECT_EQ(identifier.dwVendorId, 0x121Au);
    EXPECT_STREQ(identifier.szDescription, "Primary Display Driver");

    // 256 x 256 x 16 bits is 128 KB: seven fit in video memory, the eighth asks in vain.
    ASSERT_EQ(dd_->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    std::vector<IDirectDrawSurface*> made;
    for (int i = 0; i < 7; ++i) {
        made.push_back(OffScreen(256, 256, DDSCAPS_VIDEOMEMORY));
        ASSERT_NE(made.back(), nullptr);
    }
    DWORD total = 0;
    DWORD free = 0;
    DDSCAPS video{DDSCAPS_VIDEOMEMORY};
    ASSERT_EQ(dd2->GetAvailableVidMem(&video, &total, &free), DD_OK);
    EXPECT_EQ(total, 1u << 20);
    // Seven surfaces of 128 KB take 896 KB of the 1024, which leaves room for one more of that
    // size. The next request is 512 x 256 at two bytes a pixel, 256 KB, and does not fit.
    EXPECT_EQ(free, 128u * 1024u);
    HRESULT result = DD_OK;
    made.push_back(OffScreen(512, 256, DDSCAPS_VIDEOMEMORY, &result));
    EXPECT_EQ(result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(made.back(), nullptr);
    // Takes the null of the failed request out again, as the loop below releases each entry
    // without a check.
    made.pop_back();
    // A surface that names no memory goes to system memory then.
    made.push_back(OffScreen(512, 256));
    DDSCAPS placed{};
    ASSERT_EQ(made.back()->GetCaps(&placed), DD_OK);
    EXPECT_EQ(placed.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY), DDSCAPS_SYSTEMMEMORY);
    for (IDirectDrawSurface* surface : made) surface->Release();
    ASSERT_EQ(dd2->GetAvailableVidMem(&video, &total, &free), DD_OK);
    // Releasing the surfaces gives their video memory back in full; the one placed in system
    // memory had taken none.
    EXPECT_EQ(free, 1u << 20);
    dd4->Release();
    dd2->Release();
}

// The three vectors run in step: index i is the i-th mode in each. The pixel formats are kept
// whole for the checks on flags and depth.
struct ModeCaps {
    std::vector<DWORD> caps;          // ddsCaps.dwCaps of each mode
    std::vector<DWORD> flags;         // dwFlags of each mode
    std::vector<DDPIXELFORMAT> formats;
};
HRESULT OnModeCaps(DDSURFACEDESC* desc, LPVOID context) {
    auto* seen = static_cast<ModeCaps*>(context);
    seen->caps.push_back(desc->ddsCaps.dwCaps);
    seen->flags.push_back(desc->dwFlags);
    seen->formats.push_back(desc->ddpfPixelFormat);
    return DDENUMRET_OK;
}
// The two description types share no base, so the fourth interface needs its own callback. It
// fills the same record, and one loop can then check both lists.
HRESULT OnModeCaps2(DDSURFACEDESC2* desc, LPVOID context) {
    auto* seen = static_cast<ModeCaps*>(context);
    seen->caps.push_back(desc->ddsCaps.dwCaps);
    seen->flags.push_back(desc->dwFlags);
    seen->formats.push_back(desc->ddpfPixelFormat);
    return DDENUMRET_OK;
}

TEST_F(DirectDrawTest, CapsAndModesReportTheDriversRecordExactly) {
    struct Case {
        const char* name;
        DWORD caps;         // of DDCAPS_3D | DDCAPS_BLTSTRETCH
        DWORD surfaceCaps;  // of DDSCAPS_WRITEONLY
    };
    const Case cases[] = {
        {"a plain card", 0, 0},
        {"3D only", DDCAPS_3D, 0},
        {"stretching only", DDCAPS_BLTSTRETCH, 0},
        {"write-only display memory", 0, DDSCAPS_WRITEONLY},
        {"all three", DDCAPS_3D | DDCAPS_BLTSTRETCH, DDSCAPS_WRITEONLY},
    };
    host::Headless().SetDisplayModes({{320, 240, 8}, {640, 480, 16}, {800, 600, 8}, {1024, 768, 32}});
    IDirectDraw4* dd4 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer::DirectDrawDriver driver;
        // The two bits under test are cleared and then set from the row; the other default
        // capabilities stay, so the exact comparison with driver.caps below covers them as well.
        driver.caps = (driver.caps & ~(DDCAPS_3D | DDCAPS_BLTSTRETCH)) | c.caps;
        driver.surfaceCaps = (driver.surfaceCaps & ~DDSCAPS_WRITEONLY) | c.surfaceCaps;
        layer::SetDirectDrawDriver(driver);
        DDCAPS hardware{};
        hardware.dwSize = sizeof hardware;
        ASSERT_EQ(dd4->GetCaps(&hardware, nullptr), DD_OK);
        EXPECT_EQ(hardware.dwCaps, driver.caps);
        EXPECT_EQ(hardware.dwCaps & (DDCAPS_3D | DDCAPS_BLTSTRETCH), c.caps);
        EXPECT_EQ(hardware.ddsCaps.dwCaps & DDSCAPS_WRITEONLY, c.surfaceCaps);

        ModeCaps first;
        ASSERT_EQ(dd_->EnumDisplayModes(0, nullptr, &first, &OnModeCaps), DD_OK);
        ModeCaps fourth;
        ASSERT_EQ(dd4->EnumDisplayModes(0, nullptr, &fourth, &OnModeCaps2), DD_OK);
        for (const ModeCaps* seen : {&first, &fourth}) {
            ASSERT_EQ(seen->caps.size(), 4u);
            for (std::size_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(seen->caps[i], c.surfaceCaps);
                // DDSD_CAPS is set only if there is something to report: with no surface
                // capabilities in the record the mode's description must not claim the field is
                // filled.
                EXPECT_EQ((seen->flags[i] & DDSD_CAPS) != 0, c.surfaceCaps != 0);
                // The positions of the 8-bit modes in the list given to the host above; of the
                // others, index 1 has 16 bits and index 3 has 32. A change to that list must be
                // followed here.
                const bool eight = i == 0 || i == 2;
                EXPECT_EQ(seen->formats[i].dwFlags, eight ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB);
                EXPECT_EQ(seen->formats[i].dwRGBBitCount, eight ? 8u : i == 1 ? 16u : 32u);
            }
        }
    }
    dd4->Release();
}

// ---- the fourth interfaces: mip-map chains and depth buffers ---------------------------------------------

TEST_F(DirectDrawTest, MipMapChainsAndAttachedDepthBuffers) {
    IDirectDraw4* dd4 = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), S_OK);
    ASSERT_EQ(dd4->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT;
    desc.dwWidth = 64;
    desc.dwHeight = 16;
    desc.dwMipMapCount = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface4* top = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&desc, &top, nullptr), DD_OK);
    const DWORD sizes[][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}};
    IDirectDrawSurface4* level = top;
    // The loop releases the level it leaves on each round. This extra reference is for the first
    // round, so that top still belongs to the test afterwards.
    level->AddRef();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        DDSURFACEDESC2 got{};
        got.dwSize = sizeof got;
        ASSERT_EQ(level->GetSurfaceDesc(&got), DD_OK);
        EXPECT_EQ(got.dwWidth, sizes[i][0]);
        EXPECT_EQ(got.dwHeight, sizes[i][1]);
        // Counts the levels from this one down, itself included: 4, 3, 2, 1.
        EXPECT_EQ(got.dwMipMapCount, static_cast<DWORD>(4 - i));
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface4* next = nullptr;
        // The next level is fetched before this one is released. The last level has none below it,
        // so the search ends in DDERR_NOTFOUND.
        const HRESULT found = level->GetAttachedSurface(&caps, &next);
        EXPECT_EQ(found, i < 3 ? DD_OK : DDERR_NOTFOUND);
        if (i > 0) {
            EXPECT_EQ(level->Restore(), DDERR_IMPLICITLYCREATED);
        }
        level->Release();
        level = next;
    }
    // A width of 64 can be halved down to 1 in seven levels: 64, 32, 16, 8, 4, 2, 1. An eighth has
    // no size left.
    desc.dwMipMapCount = 8;  // more levels than halving allows
    IDirectDrawSurface4* bad = nullptr;
    EXPECT_EQ(dd4->CreateSurface(&desc, &bad, nullptr), DDERR_INVALIDPARAMS);

    // Depth buffers of the same size attach (held) and detach.
    DDSURFACEDESC2 plain{};
    plain.dwSize = sizeof plain;
    plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    plain.dwWidth = 64;
    plain.dwHeight = 16;
    plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    IDirectDrawSurface4* target = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&plain, &target, nullptr), DD_OK);
    // Copied from the target's description so that the two sizes match, which attaching asks for.
    DDSURFACEDESC2 depth = plain;
    depth.dwFlags |= DDSD_PIXELFORMAT;
    depth.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    depth.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    depth.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    depth.ddpfPixelFormat.dwZBufferBitDepth = 16;
    depth.ddpfPixelFormat.dwZBitMask = 0xFFFF;
    IDirectDrawSurface4* zbuffer = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&depth, &zbuffer, nullptr), DD_OK);
    // The texture has the same 64 x 16 as the target, so it is refused for its kind and not for
    // its size.
    EXPECT_EQ(target->AddAttachedSurface(top), DDERR_CANNOTATTACHSURFACE);
    ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(zbuffer), DDERR_SURFACEALREADYATTACHED);
    EXPECT_EQ(zbuffer->Release(), 1u);  // held by the target
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface4* found = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&zcaps, &found), DD_OK);
    EXPECT_EQ(found, zbuffer);
    found->Release();
    // The test gave up its own reference above, and the target's is the only one left. Without
    // this AddRef, detaching would destroy the depth buffer, and the lines after it still use the
    // pointer.
    zbuffer->AddRef();
    ASSERT_EQ(target->DeleteAttachedSurface(0, zbuffer), DD_OK);
    EXPECT_EQ(target->DeleteAttachedSurface(0, zbuffer), DDERR_SURFACENOTATTACHED);
    EXPECT_EQ(zbuffer->Release(), 0u);
    target->Release();
    top->Release();
    dd4->Release();
}

}  // namespace
