// The Direct3D surface over the stand-in: the switches a device's
// capabilities give it, display-mode setting, creation with a failure at
// each step unwound, lost and busy surfaces, capture, palettes, clears and
// the texel-space probe.
#include "gfx/direct3d/d3dsurface_fixture.h"

#include <functional>

#include "gfx/devicedescriptor.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"

namespace {

using namespace d3dtest;
using namespace win;
using Direct3D::Surface;

// Each test shapes a scenario, brings up driver 0 and a surface through Start or Make, and then
// reads back the surface's fields, the recorded calls and the live object counts. The scenario has
// to be edited before Start, because that is where it is applied. Tests that loop over cases tear
// down inside the loop in a fixed order: the surface, then the driver, then the driver list.
// TearDown repeats that order for whatever the last case left and expects the live counts to be
// back at zero.
class D3DSurfaceTest : public D3DSurfaceFixture {};

// ---- capabilities ----

TEST_F(D3DSurfaceTest, CapabilitiesGiveStagesColourKeysInvertedAlphaAndDepthBuffer) {
    // The fields down to zBufferless shape the device description and the settings; the last four
    // are what the surface must then show.
    struct Case {
        const char* what;
        WORD simultaneousTextures;
        u8 multiTextureInhibit;
        DWORD extraTextureCaps;
        bool invertedBlend;
        bool zBufferless;
        i32 stages;
        bool colourKeys;
        bool inverted;
        bool depthBuffer;
    };
    // The first two rows differ only in the inhibit setting: a device reporting two textures gets
    // 2 stages with it at 0, but 1 stage with it at 1.
    const Case cases[] = {
        {"two textures", 2, 0, 0, false, false, 2, false, false, true},
        {"two textures, inhibited", 2, 1, 0, false, false, 1, false, false, true},
        {"one texture", 1, 0, 0, false, false, 1, false, false, true},
        {"colour keys", 2, 0, D3DPTEXTURECAPS_TRANSPARENCY, false, false, 2, true, false, true},
        {"inverted alpha", 1, 0, 0, true, false, 1, false, true, true},
        {"no depth buffer needed", 1, 0, 0, false, true, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario = layer::DefaultDirect3DScenario();
        D3DDEVICEDESC& hw = scenario.drivers[0].devices[0].hardware;
        hw.wMaxSimultaneousTextures = c.simultaneousTextures;
        // The transparency bit is cleared before the case's own caps are added, so colour keys
        // depend on the row alone and not on what the default scenario reports.
        hw.dpcTriCaps.dwTextureCaps = (hw.dpcTriCaps.dwTextureCaps & ~D3DPTEXTURECAPS_TRANSPARENCY) | c.extraTextureCaps;
        if (c.invertedBlend) {
            // The source caps are replaced outright while the destination caps lose one bit and
            // gain another. The device can then blend only with the source and destination alpha
            // factors swapped, which is the condition for invertTextureAlpha.
            hw.dpcTriCaps.dwSrcBlendCaps = D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_ZERO;
            hw.dpcTriCaps.dwDestBlendCaps |= D3DPBLENDCAPS_SRCALPHA;
            hw.dpcTriCaps.dwDestBlendCaps &= ~D3DPBLENDCAPS_INVSRCALPHA;
        }
        // A device that removes hidden surfaces without a z-buffer gets no depth surface, so
        // depthBuffer is expected to stay null.
        if (c.zBufferless) hw.dpcTriCaps.dwRasterCaps |= D3DPRASTERCAPS_ZBUFFERLESSHSR;
        // The current settings are read, changed and written back so that the texelSpace of 2 from
        // SetUp survives and creation runs no probe. The inhibit value is written for each row, so
        // the 1 of the second row does not leak into the third.
        Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
        settings.multiTextureInhibit = c.multiTextureInhibit;
        Direct3D::SetHardwareSettings(settings);
        Make();
        EXPECT_EQ(s()->stageCount, c.stages);
        // The raster table is global and outlives the surface, so its entry must be set again for
        // each new one. Going from the first row to the second, a two-stage entry left in place
        // would fail here.
        EXPECT_EQ(Direct3D::gDirect3DRasterTable.SetTextureMode,
                  c.stages == 2 ? Direct3D::SetTextureModeTwoStage : Direct3D::SetTextureModeOneStage);
        EXPECT_EQ(s()->ColourKeys(), c.colourKeys);
        EXPECT_EQ(s()->invertTextureAlpha, c.inverted);
        EXPECT_EQ(s()->depthBuffer != nullptr, c.depthBuffer);
        // The next case applies a new scenario and starts the drivers again, so everything built
        // on the old ones has to be gone first.
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// ---- display modes ----

TEST_F(D3DSurfaceTest, SetModeFollowsWindowingVendorAndFailures) {
    // The defaults describe a windowed request that succeeds with one cooperative-level call and
    // no display-mode call. A row therefore spells out its fields only as far as the last one that
    // differs.
    struct Case {
        const char* what;
        bool fullScreen;
        bool canRenderWindowed = true;
        DWORD vendor = 0;
        bool onlyTheMode = false;  // the driver offers 640x480x16 alone
        int width = 640;
        const char* fault = nullptr;
        int faultCall = 1;
        bool result = true;
        u8 slotFullScreen = 0;
        int displayModeSets = 0;
        int cooperativeSets = 1;
    };
    // A driver that cannot render windowed turns a windowed request into full screen, so
    // slotFullScreen is 1 although fullScreen is false. The two full-screen requests that fail, at
    // width 700 and on a refused display mode, make a second cooperative-level call; the windowed
    // failures make just one.
    const Case cases[] = {
        {"windowed", false},
        {"full screen", true, true, 0, false, 640, nullptr, 1, true, 1, 1, 1},
        {"cannot render windowed", false, false, 0, false, 640, nullptr, 1, true, 1, 1, 1},
        {"vendor 0x121A goes through another mode", true, true, 0x121A, false, 640, nullptr, 1, true, 1, 2, 1},
        {"vendor 0x121A without another mode", true, true, 0x121A, true, 640, nullptr, 1, true, 1, 2, 1},
        {"no such mode", true, true, 0, false, 700, nullptr, 1, false, 0, 0, 2},
        {"cooperative level refused", false, true, 0, false, 640, "IDirectDraw::SetCooperativeLevel", 1, false, 0,
         0, 1},
        {"display mode refused", true, true, 0, false, 640, "IDirectDraw::SetDisplayMode", 1, false, 0, 1, 2},
        {"desktop unreadable", false, true, 0, false, 640, "IDirectDraw::GetDisplayMode", 1, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario = layer::DefaultDirect3DScenario();
        layer::Direct3DDriverScenario& d = scenario.drivers[0];
        // The capability is taken away by clearing its bit, so the other caps2 bits of the default
        // scenario still apply.
        if (!c.canRenderWindowed) d.caps2 &= ~DDCAPS2_CANRENDERWINDOWED;
        d.vendorId = c.vendor;
        if (c.onlyTheMode) {
            d.modes = {{640, 480, 16}};
        } else if (c.vendor != 0) {
            // The alternative is the first other mode: 800 x 600, not the desktop.
            d.modes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
            scenario.desktop = {1024, 768, 16};
        }
        layer::ApplyDirect3DScenario(scenario);
        ASSERT_TRUE(Direct3D::StartDrivers(window));
        // Guards the case itself: with a second mode in the list, the vendor path would switch to
        // that one and the row would no longer test what its name says.
        if (c.onlyTheMode) {
            ASSERT_EQ(Direct3D::StartedDriverList()->Driver(0)->modes.Count(), 1);
        }
        // Starting the drivers may reach the host and the recorder too. Both are cleared here so
        // that the counts below belong to SetMode alone.
        host::Headless().ClearDisplayModeChanges();
        layer::ClearRecordedDirect3DCalls();
        // The fault names a method, the first call it hits, how many calls it lasts and the result
        // they return.
        if (c.fault != nullptr) layer::InjectDirect3DFault({c.fault, c.faultCall, 1, DDERR_GENERIC});
        EXPECT_EQ(Direct3D::SetMode(0, c.width, 480, 16, c.fullScreen), c.result);
        const Direct3D::DriverSlot* slot = Direct3D::SlotOf(0);
        EXPECT_EQ(slot->fullScreen, c.slotFullScreen);
        // The slot holds a mode exactly when SetMode succeeded; after a failure it must be null,
        // and slotFullScreen is 0 in those rows.
        EXPECT_EQ(slot->mode != nullptr, c.result);
        // The recorder counts refused calls as well, while the host's list below has only the
        // changes that took effect. For vendor 0x121A without another mode that means two calls
        // here but one change there.
        EXPECT_EQ(CallsStartingWith("IDirectDraw::SetDisplayMode").size(), static_cast<size_t>(c.displayModeSets));
        EXPECT_EQ(CallsStartingWith("IDirectDraw::SetCooperativeLevel").size(),
                  static_cast<size_t>(c.cooperativeSets));
        const std::vector<host::Host::DisplayMode> changes = host::Headless().DisplayModeChanges();
        // The row that asked for a window and was given full screen is left out by the fullScreen
        // test; its calls have been counted above.
        if (c.result && c.fullScreen) {
            // 512 x 384 is not offered: only the alternative mode shows.
            ASSERT_EQ(changes.size(), c.vendor != 0 && !c.onlyTheMode ? 2u : 1u);
            if (changes.size() == 2) {
                EXPECT_EQ(changes.front(), (host::Host::DisplayMode{800, 600, 16}));
            }
            EXPECT_EQ(changes.back().width, 640);
        }
        layer::ClearDirect3DFaults();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// With the default desktop the flags are 3, and with an unlisted 720 x 400 desktop they are 1, so
// the bit of value 2 is the windowed one. No mode is set in this test, which is why the drivers
// are stopped without a ReleaseDriver before the second scenario is applied.
TEST_F(D3DSurfaceTest, DescribeDriverListsSixteenBitModesAndWindowedFlag) {
    layer::ApplyDirect3DScenario(scenario);
    ASSERT_TRUE(Direct3D::StartDrivers(window));
    GFXDeviceDescriptor record{};
    ASSERT_TRUE(Direct3D::DescribeDriver(0, &record));
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.type, 2u);
    ASSERT_EQ(record.modeCount, 3);
    EXPECT_EQ(record.modes[0].width, 640u);
    EXPECT_EQ(record.modes[2].width, 1024u);
    // An index without a driver must be reported as a failure.
    EXPECT_FALSE(Direct3D::DescribeDriver(1, &record));
    Direct3D::StopDrivers();

    // A desktop the driver does not list loses the windowed flag.
    scenario.desktop = {720, 400, 16};
    layer::ApplyDirect3DScenario(scenario);
    ASSERT_TRUE(Direct3D::StartDrivers(window));
    ASSERT_TRUE(Direct3D::DescribeDriver(0, &record));
    EXPECT_EQ(record.flags, 1u);
}

// ---- creation ----

TEST_F(D3DSurfaceTest, CreationMakesTheObjectsInOrderAndInstallsTheDefaults) {
    // The steps of Make are written out because Make clears the recorder after creation, and the
    // creation calls are what this test reads.
    layer::ApplyDirect3DScenario(scenario);
    ASSERT_TRUE(Direct3D::StartDrivers(window));
    ASSERT_TRUE(Direct3D::SetMode(0, 640, 480, 16, false));
    layer::ClearRecordedDirect3DCalls();
    surface.reset(Surface::Create(window, 0));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(s()->kind, GFXSurface::kKindDirect3D);
    // A windowed surface takes its size from the 64 x 48 window and not from the 640 x 480 passed
    // to SetMode.
    EXPECT_EQ(s()->width, kWidth);
    EXPECT_EQ(s()->height, kHeight);
    EXPECT_EQ(s()->depth, 16);
    // The rectangle is in screen coordinates: the window sits at (10, 20), so left is 10 and
    // bottom is 20 + 48 = 68.
    EXPECT_EQ(s()->windowRect.left, 10);
    EXPECT_EQ(s()->windowRect.bottom, 20 + kHeight);
    EXPECT_EQ(Direct3D::SlotOf(0)->surface, s());
    EXPECT_EQ(s()->colourOp, 2u);
    EXPECT_EQ(s()->textureMode, 0);
    EXPECT_EQ(s()->shadeMode, 1);
    EXPECT_EQ(s()->alphaMode, 0);
    EXPECT_EQ(s()->hazeMode, 8);
    // The clip rectangle includes its last pixel, so a width of 64 gives a right edge of 63.
    EXPECT_EQ(s()->clipRect.right, kWidth - 1);
    EXPECT_NE(s()->textureCache, nullptr);
    EXPECT_NE(s()->textureRegistry, nullptr);

    // The recorded order of the steps that reach the stand-in.
    std::vector<std::string> steps;
    // Keeps only the calls that start with a listed name and folds neighbouring repeats into one,
    // so the three CreateSurface calls become a single step. A method that came back after a
    // different listed one would appear again and break the comparison.
    for (const std::string& call : layer::RecordedDirect3DCalls()) {
        for (const char* step : {"IDirectDraw::GetDeviceIdentifier", "IDirectDraw::CreateSurface",
                                 "IDirectDraw::GetDisplayMode", "IDirect3D3::CreateDevice",
                                 "IDirect3D3::CreateViewport", "IDirect3DDevice3::AddViewport",
                                 "IDirect3DViewport3::SetViewport2", "IDirect3DDevice3::SetCurrentViewport",
                                 "IDirect3DViewport3::Clear2"})
            if (call.rfind(step, 0) == 0 && (steps.empty() || steps.back() != step)) steps.push_back(step);
    }
    const std::vector<std::string> expected = {
        "IDirectDraw::GetDeviceIdentifier", "IDirectDraw::CreateSurface",        "IDirectDraw::GetDisplayMode",
        "IDirect3D3::CreateDevice",         "IDirect3D3::CreateViewport",        "IDirect3DDevice3::AddViewport",
        "IDirect3DViewport3::SetViewport2", "IDirect3DDevice3::SetCurrentViewport", "IDirect3DViewport3::Clear2"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(CallsStartingWith("IDirectDraw::CreateSurface").size(), 3u);  // primary, back buffer, depth
    // The first four numbers are the viewport in pixels and the next four the clip rectangle,
    // which is the same 64 x 48; the last two are the depth range from 0 to 1.
    EXPECT_EQ(CallsStartingWith("IDirect3DViewport3::SetViewport2"),
              std::vector<std::string>{"IDirect3DViewport3::SetViewport2(0, 0, 64, 48, 0, 0, 64, 48, 0, 1)"});

    // A second surface on the same driver is refused.
    EXPECT_EQ(Surface::Create(window, 0), nullptr);
    // The refused creation must leave the first surface registered in the slot; only destroying
    // that surface empties it.
    EXPECT_EQ(Direct3D::SlotOf(0)->surface, s());
    surface.reset();
    EXPECT_EQ(Direct3D::SlotOf(0)->surface, nullptr);
}

// In full screen the size comes from the 640 x 480 mode instead of the window, and presenting goes
// through the DirectDraw Flip call where a windowed surface blits.
TEST_F(D3DSurfaceTest, FullScreenCreationTakesTheModeAndAFlipChain) {
    Make(true);
    EXPECT_TRUE(s()->fullScreen);
    EXPECT_EQ(s()->width, 640);
    EXPECT_EQ(s()->height, 480);
    EXPECT_EQ(s()->clientRect.right, 640);
    s()->Flip();
    EXPECT_EQ(CallsStartingWith("IDirectDrawSurface::Flip").size(), 1u);
}

// Each case makes one call fail and then checks three things: which calls follow the failure, that
// the object counts are back where they were, and that the slot accepts a new surface.
TEST_F(D3DSurfaceTest, AFailureAtEachCreationStepUnwindsEverything) {
    struct Case {
        const char* method;
        int call;
        std::vector<std::string> teardown;  // recorded after the failure, in order
    };
    // The three CreateSurface rows hit the primary, the back buffer and the depth buffer in turn.
    // DeleteViewport is expected only once AddViewport has succeeded; when AddViewport itself
    // fails, the list is empty although a viewport object existed, and the counts below show that
    // it was released.
    const Case cases[] = {
        {"IDirectDraw::GetDeviceIdentifier", 1, {}},
        {"IDirectDraw::CreateSurface", 1, {}},
        {"IDirectDraw::CreateSurface", 2, {}},
        {"IDirectDraw::CreateSurface", 3, {}},
        {"IDirectDraw::GetDisplayMode", 1, {}},
        {"IDirect3D3::CreateDevice", 1, {}},
        {"IDirect3D3::CreateViewport", 1, {}},
        {"IDirect3DDevice3::AddViewport", 1, {}},
        {"IDirect3DViewport3::SetViewport2", 1, {"IDirect3DDevice3::DeleteViewport(viewport#1)"}},
        {"IDirect3DDevice3::SetCurrentViewport", 1, {"IDirect3DDevice3::DeleteViewport(viewport#1)"}},
        // Without texture formats the caches cannot be made: the viewport
        // is still set up first.
        {"IDirect3DDevice3::EnumTextureFormats",
         1,
         {"IDirect3D3::CreateViewport()", "IDirect3DDevice3::AddViewport(viewport#1)",
          "IDirect3DViewport3::SetViewport2(0, 0, 64, 48, 0, 0, 64, 48, 0, 1)",
          "IDirect3DDevice3::SetCurrentViewport(viewport#1)", "IDirect3DDevice3::DeleteViewport(viewport#1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " #" + std::to_string(c.call));
        Start();
        // Surfaces and clippers are compared with the counts after Start and not with zero, so
        // anything the started driver holds by itself does not matter.
        const auto before = layer::LiveDirectDrawObjects();
        layer::InjectDirect3DFault({c.method, c.call, 1, DDERR_GENERIC});
        EXPECT_EQ(Surface::Create(window, 0), nullptr);
        const std::vector<std::string> calls = layer::RecordedDirect3DCalls();
        // A failed call is recorded with " -> " and its result at the end. The scan keeps the last
        // such entry, since the list still holds the calls from Start, and the starting value of
        // calls.size() means that none was found.
        size_t failed = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].find(" -> ") != std::string::npos) failed = i;
        ASSERT_LT(failed, calls.size());
        // The + 1 skips the failed call itself, so the comparison covers just what creation did
        // afterwards. A failure in SetViewport2, for example, must leave one DeleteViewport and
        // nothing else.
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(failed) + 1, calls.end()), c.teardown);
        EXPECT_EQ(layer::LiveDirect3DObjects().devices, 0);
        EXPECT_EQ(layer::LiveDirect3DObjects().viewports, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, before.surfaces);
        EXPECT_EQ(layer::LiveDirectDrawObjects().clippers, before.clippers);
        EXPECT_EQ(Direct3D::SlotOf(0)->surface, nullptr);
        // The slot is free again: the next creation succeeds.
        layer::ClearDirect3DFaults();
        // This would fail if the unwinding had left the slot pointing at the dead surface, because
        // a driver takes one surface at a time.
        surface.reset(Surface::Create(window, 0));
        EXPECT_NE(surface, nullptr);
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// No fault is injected here. The desktop depth is read after all three surfaces exist, so creation
// stops between GetDisplayMode and CreateDevice and has to undo the surfaces.
TEST_F(D3DSurfaceTest, AnEightBitDesktopFailsAtTheDeviceStep) {
    Start();
    // The desktop drops to 8 bits between the mode setting and creation.
    host::Headless().SetDisplayMode({800, 600, 8});
    // Setting a windowed mode reads the desktop as well; without the clear, that earlier
    // GetDisplayMode would be counted below.
    layer::ClearRecordedDirect3DCalls();
    EXPECT_EQ(Surface::Create(window, 0), nullptr);
    EXPECT_EQ(CallsStartingWith("IDirectDraw::GetDisplayMode").size(), 1u);
    EXPECT_EQ(CallsStartingWith("IDirectDraw::CreateSurface").size(), 3u);
    EXPECT_TRUE(CallsStartingWith("IDirect3D3::CreateDevice").empty());
    EXPECT_EQ(Direct3D::SlotOf(0)->surface, nullptr);
}

// ---- lost and busy ----

TEST_F(D3DSurfaceTest, LostSurfacesAreRestoredAndEmptyBothCaches) {
    // The present function is the call that first runs into the lost surface, and failing is the
    // method whose error reveals the loss.
    struct Case {
        const char* what;
        bool fullScreen;
        std::function<void(Surface*)> present;
        const char* failing;
    };
    const Case cases[] = {
        {"flip", true, [](Surface* s) { s->Flip(); }, "IDirectDrawSurface::Flip"},
        {"blit", false, [](Surface* s) { s->FlipWithOption(nullptr); }, "IDirectDrawSurface::Blt"},
        {"begin scene", false,
         [](Surface* s) {
             s->LockCounted(0);
             s->UnlockCounted();
         },
         "IDirect3DDevice3::BeginScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.fullScreen);
        GFXBitmap* bitmap = GFXBitmap::Create(8, 8, 8);
        // Puts one texture in the registry so that its emptying can be seen: InUseCount must go
        // from 1 to 0 when the surfaces are restored.
        table().RegisterTexture(s(), 8, 5, 6, 8, 0, 0, 0, nullptr, bitmap, 0);
        ASSERT_EQ(s()->textureRegistry->InUseCount(), 1);
        // Both surfaces are lost after creation, so each way of presenting meets the loss in its
        // own first DirectDraw or Direct3D call.
        ASSERT_TRUE(layer::LoseDirectDrawSurface(s()->primary));
        ASSERT_TRUE(layer::LoseDirectDrawSurface(s()->backBuffer));
        layer::ClearRecordedDirect3DCalls();
        c.present(s());
        const std::vector<std::string> failed = CallsStartingWith(c.failing);
        ASSERT_FALSE(failed.empty());
        EXPECT_FALSE(CallsStartingWith("IDirectDrawSurface::Restore").empty());
        // IsLost answers DD_OK when the surface is not lost, so equality here means the restore
        // worked.
        EXPECT_EQ(s()->primary->IsLost(), DD_OK);
        EXPECT_EQ(s()->textureRegistry->InUseCount(), 0);
        // The other two cases only need one failing call to be present. Here the whole list is
        // compared: the first BeginScene carries the lost-surface error and the second succeeds.
        if (std::string(c.what) == "begin scene") {
            // Tried once more after the restore, and the scene was closed.
            EXPECT_EQ(failed, (std::vector<std::string>{"IDirect3DDevice3::BeginScene() -> 0x887601C2",
                                                        "IDirect3DDevice3::BeginScene()"}));
            // Only the BeginScene that succeeded opened a scene, so UnlockCounted must close
            // exactly one.
            EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::EndScene"),
                      std::vector<std::string>{"IDirect3DDevice3::EndScene()"});
        }
        GFXBitmap::Destroy(bitmap);
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

TEST_F(D3DSurfaceTest, UpdateBlitsTheAreaToItsScreenPlace) {
    Make();
    // The area is relative to the window, and the window's origin (10, 20) is added to it: left 4
    // + 10 = 14, top 6 + 20 = 26, right 20 + 10 = 30, bottom 30 + 20 = 50.
    const GFXRect area{4, 6, 20, 30};
    s()->FlipWithOption(&area);
    EXPECT_EQ(s()->windowRect.left, 14);
    EXPECT_EQ(s()->windowRect.top, 26);
    EXPECT_EQ(s()->windowRect.right, 30);
    EXPECT_EQ(s()->windowRect.bottom, 50);
    // Without an area the rectangle goes back to the whole window, so the partial one from the
    // call before must not stick.
    s()->FlipWithOption(nullptr);
    EXPECT_EQ(s()->windowRect.right, 10 + kWidth);
    EXPECT_EQ(CallsStartingWith("IDirectDrawSurface::Blt").size(), 2u);
}

// ---- capture ----

// Writes a pixel into a locked 16-bit surface.
void Poke16(IDirectDrawSurface4* surface, int x, int y, u16 value) {
    DDSURFACEDESC2 desc{};
    // DirectDraw requires the structure size to be filled in before Lock.
    desc.dwSize = sizeof desc;
    // A failed assertion returns from this helper only; the test that called it runs on with the
    // failure recorded.
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The pitch is in bytes and may be wider than the visible row, so y is scaled by it and x by
    // the two bytes of a pixel: (3, 2) lies at 2 * lPitch + 6.
    std::memcpy(static_cast<u8*>(desc.lpSurface) + desc.lPitch * y + x * 2, &value, 2);
    surface->Unlock(nullptr);
}

TEST_F(D3DSurfaceTest, CaptureFillsOnlyA24BitBitmapOfTheSurfaceSize) {
    struct Case {
        bool rgb565;
        u16 pixel;
        u8 blue, green, red;
    };
    // Each channel is moved to the top of its byte with the low bits left at zero. Five bits of 31
    // give 31 * 8 = 0xF8 and six bits of 63 give 63 * 4 = 0xFC, while 0x4210 holds 16 in all three
    // channels and gives 0x80.
    const Case cases[] = {
        {true, 0xF800, 0, 0, 0xF8},
        {true, 0x07E0, 0, 0xFC, 0},
        {true, 0x001F, 0xF8, 0, 0},
        {false, 0x7C00, 0, 0, 0xF8},
        {false, 0x03E0, 0, 0xF8, 0},
        {false, 0x4210, 0x80, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        scenario = layer::DefaultDirect3DScenario();
        scenario.drivers[0].rgb565 = c.rgb565;
        Make();
        // The primary of a windowed surface is the whole display.
        Poke16(s()->primary, 3, 2, c.pixel);
        // The clear and the fault come after Poke16 because that helper locks the primary too. The
        // three locks counted below are then two busy answers and the one that succeeds.
        layer::ClearRecordedDirect3DCalls();
        // Busy twice before the lock goes through.
        layer::InjectDirect3DFault({"IDirectDrawSurface::Lock", 1, 2, DDERR_SURFACEBUSY});
        GFXBitmap* bitmap = GFXBitmap::Create(kWidth, kHeight, 24);
        // The fill tells pixels that were written from those left alone; a black pixel comes out
        // as 0 and not as 0x55.
        std::memset(bitmap->pixels, 0x55, static_cast<size_t>(bitmap->stride) * kHeight);
        s()->CaptureToBitmap(bitmap);
        // Row 2, pixel 3 at three bytes each, with the bytes in the order blue, green, red. The
        // row is counted from the start of the bitmap's memory, the same way up as the surface.
        const u8* p = bitmap->pixels + bitmap->stride * 2 + 3 * 3;
        EXPECT_EQ(p[0], c.blue);
        EXPECT_EQ(p[1], c.green);
        EXPECT_EQ(p[2], c.red);
        EXPECT_EQ(bitmap->pixels[0], 0);  // a black pixel, written too
        EXPECT_EQ(CallsStartingWith("IDirectDrawSurface::Lock").size(), 3u);
        GFXBitmap::Destroy(bitmap);

        // Other bitmaps stay as they were.
        for (const auto& [w, h, d] : {std::tuple{kWidth, kHeight, 8}, std::tuple{kWidth + 1, kHeight, 24},
                                      std::tuple{kWidth, kHeight - 1, 24}}) {
            // Each of these misses by one property: the depth, one column too many, or one row too
            // few.
            GFXBitmap* other = GFXBitmap::Create(w, h, d);
            std::memset(other->pixels, 0x55, static_cast<size_t>(other->stride) * h);
            s()->CaptureToBitmap(other);
            // This is the offset where the poked pixel landed in the matching bitmap, so a capture
            // that went ahead anyway would show here.
            EXPECT_EQ(other->pixels[other->stride * 2 + 9], 0x55);
            EXPECT_EQ(other->pixels[0], 0x55);
            GFXBitmap::Destroy(other);
        }
        // A lock that fails otherwise leaves the bitmap alone.
        layer::ClearDirect3DFaults();
        // The fault lasts for one call only. A capture that tried again, as it does when busy,
        // would get the lock the second time and overwrite the fill.
        layer::InjectDirect3DFault({"IDirectDrawSurface::Lock", 1, 1, DDERR_GENERIC});
        GFXBitmap* refused = GFXBitmap::Create(kWidth, kHeight, 24);
        std::memset(refused->pixels, 0x55, static_cast<size_t>(refused->stride) * kHeight);
        s()->CaptureToBitmap(refused);
        EXPECT_EQ(refused->pixels[0], 0x55);
        GFXBitmap::Destroy(refused);
        layer::ClearDirect3DFaults();
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// ---- palettes and clears ----

TEST_F(D3DSurfaceTest, PalettesMakeOneDirectDrawPalettePerSetAndSetTheHaze) {
    Make();
    GFXPalette palette;
    palette.setCount = 3;
    for (u32 i = 0; i < 3; ++i) palette.sets[i].id = static_cast<i32>(10 + i);
    // Entry 7 of the first set is the one hazeColorIndex points at; its components pack to
    // 0x102030, the value expected for both the haze and the clear colour.
    palette.sets[0].colors[7] = GFXPaletteEntry{0x10, 0x20, 0x30, 0};
    palette.hazeColorIndex = 7;
    // A null palette is accepted as a success and makes no palette set.
    EXPECT_TRUE(s()->SetPalette(nullptr, 0, 256, true));
    EXPECT_EQ(s()->paletteSet, nullptr);
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    EXPECT_EQ(layer::LiveDirectDrawObjects().palettes, 3);
    EXPECT_EQ(s()->palette, &palette);
    EXPECT_EQ(s()->hazeColour, 0x102030u);
    // The haze colour must also reach the fog colour render state, not just the surface's own
    // field.
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_FOGCOLOR), 0x102030u);
    // Sets are found by id and not by index: id 11 belongs to the second set. An id that matches
    // nothing, such as 99, falls back to the first set.
    EXPECT_EQ(s()->PaletteFor(11), s()->paletteSet->sets[1]);
    EXPECT_EQ(s()->PaletteFor(99), s()->paletteSet->sets[0]);

    // Fewer sets release the rest.
    palette.setCount = 1;
    ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
    EXPECT_EQ(layer::LiveDirectDrawObjects().palettes, 1);

    // Registered palettes and their stamps.
    EXPECT_EQ(s()->GetPaletteStamp(nullptr, -1000), 0u);
    s()->RegisterPalette(nullptr, -1000, palette.sets[0].colors, 41);
    EXPECT_EQ(s()->GetPaletteStamp(nullptr, -1000), 41u);
    // Setting a stamp returns the one it replaces, so 41 comes back while 42 is stored.
    EXPECT_EQ(s()->SetPaletteStamp(nullptr, -1000, 42), 41u);
    EXPECT_EQ(s()->GetPaletteStamp(nullptr, -1000), 42u);
    // An id that was not registered gives 0 and creates no entry, as the count of live palettes
    // below confirms.
    EXPECT_EQ(s()->SetPaletteStamp(nullptr, -999, 5), 0u);
    EXPECT_EQ(s()->PaletteFor(-1000), s()->paletteSet->registered[0]);
    // One palette for the single remaining set and one for the registered id.
    EXPECT_EQ(layer::LiveDirectDrawObjects().palettes, 2);

    // Clears take the palette's colour.
    layer::ClearRecordedDirect3DCalls();
    // ClearToColour takes a palette index and clears colour and depth together (flags 0x3), while
    // ClearDepth clears depth alone (0x2). Both fill the depth with 1, the far end of the
    // viewport's range.
    s()->ClearToColour(7);
    s()->ClearDepth();
    EXPECT_EQ(CallsStartingWith("IDirect3DViewport3::Clear2"),
              (std::vector<std::string>{"IDirect3DViewport3::Clear2(1, {0, 0, 64, 48}, 0x3, 0x102030, 1, 0)",
                                        "IDirect3DViewport3::Clear2(1, {0, 0, 64, 48}, 0x2, 0x0, 1, 0)"}));
    // The surface keeps a pointer to the local palette, so it is destroyed here, before the
    // palette goes out of scope; TearDown would come too late.
    surface.reset();
}

// ---- the texel-space probe ----

TEST_F(D3DSurfaceTest, TheProbeReadsTheFirstTwoPixelsOfEachPass) {
    struct Case {
        const char* what;
        u16 pixel0, pixel1;
        const char* lockFault;
        HRESULT lockResult;
        i32 result;
    };
    // Pixel 0 is looked at before pixel 1, so both lit gives the same 2 as pixel 0 alone. The
    // value 0x0800 has a single bit set, which shows that a pixel counts as lit without being
    // white.
    const Case cases[] = {
        {"pixel 0 lit", 0xFFFF, 0, nullptr, 0, 2},
        {"both lit", 0x0800, 0x0800, nullptr, 0, 2},
        // Pass 1 gives 1; pass 2 again sees pixel 1 first: 0.
        {"pixel 1 lit", 0, 0xFFFF, nullptr, 0, 0},
        {"neither", 0, 0, nullptr, 0, 0},
        {"busy locks are waited for", 0xFFFF, 0, "IDirectDrawSurface::Lock", DDERR_SURFACEBUSY, 2},
        {"a refused lock ends the probe", 0xFFFF, 0, "IDirectDrawSurface::Lock", DDERR_GENERIC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        // A value of 1 matches none of the expected results, so the check after the probe can tell
        // that the surface's own setting was kept and not replaced by the answer.
        s()->texelSpace = 1;
        // The pixels are poked before any fault is set, because Poke16 needs the lock that some
        // cases refuse.
        Poke16(s()->backBuffer, 0, 0, c.pixel0);
        Poke16(s()->backBuffer, 1, 0, c.pixel1);
        // The stand-in neither clears nor draws for the probe: the pixels
        // poked are what it reads.
        layer::InjectDirect3DFault({"IDirect3DViewport3::Clear2", 1, 100, DDERR_GENERIC});
        layer::InjectDirect3DFault({"IDirect3DDevice3::DrawPrimitive", 1, 100, DDERR_GENERIC});
        // The fault covers three locks. Busy answers are waited out and the probe still reaches 2,
        // while the generic error ends it at the first lock with 0.
        if (c.lockFault != nullptr) layer::InjectDirect3DFault({c.lockFault, 1, 3, c.lockResult});
        EXPECT_EQ(s()->ProbeTexelSpace(), c.result);
        EXPECT_EQ(s()->texelSpace, 1);
        // Each pass drew the quad as one fan.
        const auto draws = CallsStartingWith("IDirect3DDevice3::DrawPrimitive");
        // The number of passes depends on the case, as a refused lock stops the probe early, so
        // only the first draw is certain.
        ASSERT_GE(draws.size(), 1u);
        // Only the start of the entry is compared, since the injected failure adds its result to
        // the end of the recorded call.
        EXPECT_EQ(draws[0].rfind("IDirect3DDevice3::DrawPrimitive(6, 0x1C4, 4, 0x1C)", 0), 0u);
        layer::ClearDirect3DFaults();
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

TEST_F(D3DSurfaceTest, CreationProbesOnlyWhenTheSettingIsZero) {
    // The third argument is the texel-space setting, where 0 asks for the probe, and the fourth
    // selects the offset: 1 gives +0.5 and 0, used further down, gives -0.5.
    Direct3D::SetHardwareSettings(Direct3D::HardwareSettingsFrom(0, 0, 0, 1));
    EXPECT_EQ(Direct3D::GetHardwareSettings().texelOffset, 0.5f);
    // Start is used in place of Make, which would clear the recorded locks that show whether the
    // probe ran.
    Start();
    surface.reset(Surface::Create(window, 0));
    ASSERT_NE(surface, nullptr);
    // The probe's two passes lock the back buffer; the stand-in draws nothing.
    EXPECT_EQ(CallsStartingWith("IDirectDrawSurface::Lock").size(), 2u);
    EXPECT_EQ(s()->texelSpace, 0);
    surface.reset();
    Direct3D::ReleaseDriver(0);
    Direct3D::StopDrivers();

    // The second half repeats creation with the setting at 2: the value must be taken over as it
    // is, with no lock of the back buffer.
    Direct3D::SetHardwareSettings(Direct3D::HardwareSettingsFrom(0, 0, 2, 0));
    EXPECT_EQ(Direct3D::GetHardwareSettings().texelOffset, -0.5f);
    Start();
    surface.reset(Surface::Create(window, 0));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(CallsStartingWith("IDirectDrawSurface::Lock").empty());
    EXPECT_EQ(s()->texelSpace, 2);
}

TEST_F(D3DSurfaceTest, CommandsFlushTheCachesAndToggleLightMaps) {
    Make();
    GFXBitmap* bitmap = GFXBitmap::Create(8, 8, 8);
    table().RegisterTexture(s(), 8, 5, 6, 8, 0, 0, 0, nullptr, bitmap, 0);
    const char* const flush[] = {"flushCache"};
    const char* const lights[] = {"lightMaps"};
    const char* const other[] = {"bilinear"};
    // A command the surface does not act on must leave the registered texture in place, which also
    // shows that the later drop to 0 comes from flushCache.
    s()->Command(1, other);
    EXPECT_EQ(s()->textureRegistry->InUseCount(), 1);
    s()->Command(1, flush);
    EXPECT_EQ(s()->textureRegistry->InUseCount(), 0);
    const bool before = s()->lightMapsOn;
    // The command flips the current state, so the result is compared with the value read just
    // before and not with a fixed one.
    s()->Command(1, lights);
    EXPECT_NE(s()->lightMapsOn, before);
    GFXBitmap::Destroy(bitmap);
}

}  // namespace
