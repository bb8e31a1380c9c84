// The 3D buffer: the primary buffer's default choices and device selection
// with failing devices, the device table, render-flag transitions, locks and
// frames, texture tiles and the palette remap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "engine3d/buffer_fixture.h"
#include "engine3d/camera.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "platform/win/kernel.h"

using namespace buffertest;


namespace {

// The log of a successful open of device 0/0 in a window. The order matters to the tests below:
// the closing "flip" comes only when every step was accepted, so a log without it marks a failed
// selection.
const Calls kOpenSoftware{"create 0/0", "fullscreen 0", "enable", "resolution 640x480", "depth 1", "flushcache",
                          "flip"};

// ---- primary buffer and device selection ------------------------------------------------

TEST_F(BufferTest, FirstBufferIsPrimaryAndOpensTheSoftwareDevice) {
    // Each case gives the fake manager another device list. With several records the full-screen
    // default is the second one, while the window default stays type 0 in both cases.
    struct Case {
        std::vector<Listed> listed;
        i32 fullScreenType;  // the default full-screen choice
    };
    const Case cases[] = {
        {{{0, 0, 3, 0}, {2, 0, 1, 0}, {5, 0, 3, 0}}, 2},  // record 1
        {{{0, 0, 3, 0}}, 0},                              // the only record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullScreenType);
        manager.listed = c.listed;
        // Being primary depends on being the first buffer made since this reset. Without it the
        // second case would build an ordinary buffer that opens nothing.
        GS3DBufferManager::ResetForTesting();
        calls.clear();
        auto* primary = new GS3DBuffer(320, 200, 8, true);
        // Making the surface then hands the new palette to the open device.
        Calls expected = kOpenSoftware;
        // This second run has no "create" and no "flip": the device opened by the constructor's
        // first steps is used again. The size stays 640x480 although the buffer was asked for at
        // 320x200.
        expected.insert(expected.end(), {"enable", "resolution 640x480", "depth 1", "flushcache"});
        EXPECT_EQ(Take(), expected);
        EXPECT_EQ(primary->primary, 1u);
        EXPECT_EQ(primary->fullScreenChoice.type, c.fullScreenType);
        EXPECT_EQ(primary->fullScreenWidth, 640);
        EXPECT_EQ(primary->fullScreenHeight, 480);
        EXPECT_EQ(primary->windowChoice.type, 0);
        EXPECT_EQ(primary->openDevice.type, 0);
        // The buffer takes the device surface's size, not the one it was made with.
        ASSERT_NE(primary->Surface(), nullptr);
        EXPECT_EQ(primary->width, 640);
        EXPECT_EQ(primary->context.surface, primary->Surface());

        // Later buffers are never primary and cannot select devices.
        auto* second = new GS3DBuffer(32, 32, 8, false);
        // Type -1 stands for no choice. The selection below names the very device the primary
        // buffer has open and is still refused, because the buffer asking is not primary.
        EXPECT_EQ(second->primary, 0u);
        EXPECT_EQ(second->fullScreenChoice.type, -1);
        EXPECT_FALSE(second->SelectDevice(false, 0, 0, 640, 480, true));
        EXPECT_EQ(GS3DBufferManager::BuffersMade(), 2);
        delete second;
        delete primary;
        // Deleting the primary buffer must both destroy the device and release the manager, so
        // that the next case starts from nothing.
        EXPECT_EQ(manager.live, 0);
        EXPECT_EQ(manager.acquired, 0);
    }
}

// 3D buffers in the ring of buffers.
i32 Live3DBuffers() {
    // The buffers are linked in a ring that may also hold other kinds, hence the test of the type.
    // The walk starts by counting the first buffer and stops on coming back to it, or at a null
    // link; an empty ring gives 0.
    GSBuffer* first = GSBuffer::GetDefault();
    if (first == nullptr) return 0;
    i32 n = 0;
    GSBuffer* b = first;
    do {
        n += b->type == GSBuffer::k3D ? 1 : 0;
        b = b->next;
    } while (b != nullptr && b != first);
    return n;
}

// The program's first 3D buffer sees to it that the buffers still alive when
// the process ends are deleted: their devices closed and the manager let go.
// (A process of its own, started afresh, so that the first buffer is its.)
FakeManager* gExitingManager = nullptr;
// The handler is a lambda without captures, so it reaches the fixture's manager through the global
// pointer. Both buffers are left undeleted on purpose, since their deletion at exit is what is
// tested. The child's exit code tells the outcome: 0 all gone, 3 something left over, 4 the
// buffers were not set up as expected.
TEST_F(BufferTest, TheBuffersStillAliveWhenTheProcessEndsAreDeleted) {
    gExitingManager = &manager;
    EXPECT_EXIT(
        {
            // Registered before the first buffer, so it runs after the deletion.
            win::AtProcessExit([] {
                // _Exit ends the process from inside the handler without running further handlers,
                // so this verdict becomes the exit code.
                const bool clean = Live3DBuffers() == 0 && gExitingManager->live == 0 && gExitingManager->acquired == 0;
                std::_Exit(clean ? 0 : 3);
            });
            new GS3DBuffer(320, 200, 8, true);
            new GS3DBuffer(32, 32, 8, false);
            if (Live3DBuffers() != 2 || manager.live != 1) std::_Exit(4);
            win::ExitProcess(0);
        },
        testing::ExitedWithCode(0), "");
}

// The old device is closed before the new one is created, so a refused creation leaves the buffer
// with none instead of falling back to the old one. A later selection must work from that empty
// state.
TEST_F(BufferTest, AFailedDeviceLeavesNoDeviceAndTheNextOneIsTaken) {
    manager.refused = {GFXDevice::kTypeDirect3D};
    GS3DBuffer* b = MakePrimary();
    EXPECT_FALSE(b->SelectDevice(true, 2, 0, 800, 600, true));
    EXPECT_EQ(Take(), (Calls{"disable", "destroy 0", "create 2/0"}));
    // The old device and its surface are gone: nothing may point at them.
    EXPECT_EQ(b->device, nullptr);
    EXPECT_EQ(b->Surface(), nullptr);
    EXPECT_EQ(b->context.surface, nullptr);
    EXPECT_EQ(b->openDevice.type, -1);
    // Without a surface the lock fails with 0, and the unlock that follows must be harmless.
    EXPECT_EQ(b->Prepare(0), 0);
    b->Unprepare(0);

    EXPECT_TRUE(b->SelectDevice(true, 5, 0, 800, 600, true));
    // There is no "disable" or "destroy" this time, since no device was open.
    EXPECT_EQ(Take(), (Calls{"create 5/0", "fullscreen 1", "enable", "resolution 800x600", "depth 1", "flushcache",
                             "flip"}));
    EXPECT_EQ(b->openDevice.type, 5);
    EXPECT_EQ(b->fullScreen, 1u);
    ASSERT_NE(b->Surface(), nullptr);
    EXPECT_EQ(b->width, 800);
    EXPECT_EQ(b->height, 600);
}

// The constructor tries only its window choice, 0/0, and does not go on to the other records. Each
// later selection likewise tries just the device it names.
TEST_F(BufferTest, WhenEveryDeviceFailsThePrimaryBufferStaysWithout) {
    manager.refused = {0, 2, 5};
    auto* b = new GS3DBuffer(640, 480, 8, true);
    EXPECT_EQ(Take(), (Calls{"create 0/0"}));
    EXPECT_EQ(b->device, nullptr);
    EXPECT_EQ(b->Surface(), nullptr);
    for (const i32 type : {0, 2, 5}) {
        EXPECT_FALSE(b->SelectDevice(true, type, 0, 640, 480, true)) << type;
    }
    // The mode flag changes only on success: full screen was asked for three times and the flag is
    // still 0.
    EXPECT_EQ(b->fullScreen, 0u);
    // Frames and flags on a buffer without a surface do nothing.
    b->BeginFrame();
    b->SetRenderFlags(RenderFlag::kTextured, true);
    b->EndFrame();
    b->FlipDevice();
    // The three creations come from the selections above. The frame, the flag change and the flip
    // add nothing to the log.
    EXPECT_EQ(Take(), (Calls{"create 0/0", "create 2/0", "create 5/0"}));
}

// The three script values say whether the palette, the resolution and the surface are accepted. A
// refused palette or resolution is remembered while the steps run on to "flushcache"; a refused
// surface ends the sequence right after "resolution". In each case the result is false and the
// flip is left out.
TEST_F(BufferTest, ARefusedPaletteResolutionOrSurfaceFailsAfterTheRemainingSteps) {
    struct Case {
        const char* name;
        DeviceScript script;
        Calls calls;
    };
    const Case cases[] = {
        {"palette", {false, true, true},
         {"disable", "destroy 0", "create 5/0", "fullscreen 1", "enable", "resolution 1024x768", "depth 1", "flushcache"}},
        {"resolution", {true, false, true},
         {"disable", "destroy 0", "create 5/0", "fullscreen 1", "enable", "resolution 1024x768", "depth 1", "flushcache"}},
        {"surface", {true, true, false}, {"disable", "destroy 0", "create 5/0", "fullscreen 1", "enable", "resolution 1024x768"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GS3DBufferManager::ResetForTesting();
        // Only type 5 is scripted to fail, so the primary buffer still opens its type 0 device
        // normally first.
        manager.scripts[5] = c.script;
        GS3DBuffer* b = MakePrimary();
        // A value other than kNothingApplied is planted here, so the check below proves that the
        // failed selection reset it. The flags sent to the old device say nothing about the next
        // one.
        b->lastApplied = 0;
        EXPECT_FALSE(b->SelectDevice(true, 5, 0, 1024, 768, true));
        EXPECT_EQ(Take(), c.calls);  // no flip
        EXPECT_EQ(b->fullScreen, 0u);
        EXPECT_EQ(b->lastApplied, GS3DBuffer::kNothingApplied);
        delete b;
    }
}

// The last argument of SelectDevice decides between opening the device and just storing the
// choice. Asking for what is already open succeeds without touching the device.
TEST_F(BufferTest, ChoicesAreStoredWithoutOpeningAndTheSameChoiceReturnsAtOnce) {
    GS3DBuffer* b = MakePrimary();
    EXPECT_TRUE(b->SelectDevice(false, 0, 0, 640, 480, true));
    EXPECT_TRUE(Take().empty());

    EXPECT_TRUE(b->SelectDevice(true, 5, 0, 1024, 768, false));
    // Type and driver must both match a listed record, even when nothing is to be opened. A
    // refused choice leaves the stored one alone, as the checks for type 5 and 1024x768 show.
    EXPECT_FALSE(b->SelectDevice(true, 7, 0, 800, 600, false));  // no such record
    EXPECT_FALSE(b->SelectDevice(true, 2, 1, 800, 600, false));  // no such driver
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(b->fullScreenChoice.type, 5);
    EXPECT_EQ(b->fullScreenWidth, 1024);
    EXPECT_EQ(b->fullScreenHeight, 768);

    // Type -1 opens the stored choice; a zero size keeps it.
    EXPECT_TRUE(b->SelectDevice(true, -1, 0, 0, 0, true));
    EXPECT_EQ(Take(), (Calls{"disable", "destroy 0", "create 5/0", "fullscreen 1", "enable", "resolution 1024x768",
                             "depth 1", "flushcache", "flip"}));
}

// A change of mode keeps the device: there is no "destroy" or "create", but it is disabled and
// enabled again around the "fullscreen" call.
TEST_F(BufferTest, SwitchingModeOnTheSameDeviceResizesAndReopensIt) {
    GS3DBuffer* b = MakePrimary();
    EXPECT_TRUE(b->SelectDevice(true, 0, 0, 800, 600, true));
    EXPECT_EQ(Take(), (Calls{"resolution 800x600", "disable", "fullscreen 1", "enable", "resolution 800x600", "depth 1",
                             "flushcache", "flip"}));
    EXPECT_EQ(b->fullScreen, 1u);
    // Back to the window choice, which keeps its own size.
    EXPECT_TRUE(b->SelectDevice(false, 0, 0, 0, 0, true));
    // The resolution set before "disable" is still the full-screen 800x600. The one set after
    // "enable" is the window's 640x480, kept because the size passed was zero.
    EXPECT_EQ(Take(), (Calls{"resolution 800x600", "disable", "fullscreen 0", "enable", "resolution 640x480",
                             "depth 1", "flushcache", "flip"}));
    EXPECT_EQ(b->fullScreen, 0u);
}

// The third value of a record decides whether the device can run in a window: 3 allows it here and
// 1 does not. The fourth is the texture memory that the query returns.
TEST_F(BufferTest, DeviceTableQueries) {
    manager.listed = {{0, 0, 3, 0}, {2, 0, 1, 4u << 20}, {2, 0xFF, 3, 2u << 20}};
    GS3DBuffer* b = MakePrimary();
    (void)b;
    struct Case {
        i32 type;
        u32 driver;
        i32 index;
        u32 memory;
        bool window;
    };
    // In the fourth case 0x1FF is cut to its low byte 0xFF, which is -1 as a signed byte and so
    // equals the driver of record 2. The last two cases each match only half or none of a record
    // and give index -1, memory 0 and no window.
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {2, 0, 1, 4u << 20, false},
        {2, 0xFF, 2, 2u << 20, true},
        {2, 0x1FF, 2, 2u << 20, true},  // compared as signed bytes
        {2, 1, -1, 0, false},
        {5, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + static_cast<i32>(c.driver));
        // The odd starting value shows that a failed search leaves the output untouched, while a
        // found record writes its mode count of 0.
        i32 modes = -5;
        EXPECT_EQ(GS3DBufferManager::FindDevice(c.type, c.driver, nullptr, nullptr, &modes), c.index);
        EXPECT_EQ(modes, c.index >= 0 ? 0 : -5);
        EXPECT_EQ(GS3DBufferManager::GetDeviceTextureMemory(c.type, c.driver), c.memory);
        EXPECT_EQ(GS3DBufferManager::CanDeviceRunInWindow(c.type, c.driver), c.window);
    }
    const char* name = nullptr;
    EXPECT_EQ(GS3DBufferManager::GetDevice(1, &name, nullptr, nullptr).type, 2);
    EXPECT_STREQ(name, "fake");
    name = nullptr;
    // Index 3 is one past the last of the three records. The result is type -1 with driver 0, and
    // the name pointer is not written.
    const DisplayDeviceId none = GS3DBufferManager::GetDevice(3, &name, nullptr, nullptr);
    EXPECT_EQ(none.type, -1);
    EXPECT_EQ(none.driver, 0u);
    EXPECT_EQ(name, nullptr);
}

// With no records the first buffer is still primary but has nothing to open, so no creation is
// tried. Selecting type -1 then falls back on a stored choice that is itself -1, and fails.
TEST_F(BufferTest, AnEmptyTableGivesNoChoicesAndFindsNothing) {
    manager.listed.clear();
    auto* b = new GS3DBuffer(640, 480, 8, true);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(b->primary, 1u);
    EXPECT_EQ(b->windowChoice.type, -1);
    EXPECT_EQ(GS3DBufferManager::FindDevice(0, 0), -1);
    EXPECT_FALSE(b->SelectDevice(false, -1, 0, 0, 0, true));
}

// ---- render flags ---------------------------------------------------------------------------

class RenderFlagsTest : public BufferTest {
protected:
    // The primary buffer is made and deleted first so that the layer is not the first buffer and
    // does not open a device. The log is cleared last, which leaves only the calls a test causes
    // itself.
    void SetUp() override {
        BufferTest::SetUp();
        delete MakePrimary();
        layer = new GS3DBuffer(64, 32, 8, true);
        camera = std::make_unique<GS3DCamera>(layer);
        calls.clear();
    }
    void TearDown() override {
        delete layer;
        camera.reset();
        BufferTest::TearDown();
    }
    GS3DBuffer* layer = nullptr;
    std::unique_ptr<GS3DCamera> camera;
};

// One entry for each group of render state, in the order they are sent, with the values of a fresh
// layer. Flags of 0x004 alone give the same list.
const Calls kEverything{"transparent 0", "alpha 0", "shade 2", "light 1", "haze 8", "perspective 0", "texture 0", "wrap 0"};

// The second application finds the flags equal to those last applied and sends nothing.
TEST_F(RenderFlagsTest, TheFirstApplicationSendsEverything) {
    layer->ApplyRenderFlags();
    EXPECT_EQ(Take(), kEverything);
    layer->ApplyRenderFlags();
    EXPECT_TRUE(Take().empty());
}

// The starting flags are applied first, then the new bits are added, and only the groups whose
// effective value differs may be sent. Effective means after masking and precedence, so added bits
// can cause no call at all.
TEST_F(RenderFlagsTest, ApplyingSendsOnlyTheGroupsThatChanged) {
    struct Case {
        const char* name;
        u32 before;  // applied first
        u32 set;
        Calls calls;
    };
    // With 0x10C applied, adding 0x002 makes the shade bits 0x00C and the wrap bit 0x100 count as
    // clear: shade drops to 1 and wrap to 0. In the other order the same bits are already masked
    // and nothing is sent. When both haze bits of 0x030 are set, 0x020 wins and the value is 32,
    // not 16.
    const Case cases[] = {
        {"vertex shading wins", 0x004, 0x008, {"shade 4"}},
        {"vertex haze wins", 0x000, 0x030, {"haze 32"}},
        {"constant haze", 0x000, 0x010, {"haze 16"}},
        {"translucency masks shade and wrap", 0x10C, 0x002, {"alpha 3", "shade 1", "wrap 0"}},
        {"masked bits change nothing", 0x002, 0x10C, {}},
        {"transparent texels", 0x000, 0x001, {"transparent 1"}},
        {"perspective", 0x080, 0x040, {"perspective 1"}},
        {"texture mapping", 0x000, 0x080, {"texture 1"}},
        {"marker bits send nothing", 0x000, 0x600, {}},
        {"resend", 0x004, 0x800,
         {"transparent 0", "alpha 0", "shade 2", "light 1", "haze 8", "perspective 0", "texture 0", "wrap 0"}},
        {"resend again", 0x804, 0x001,
         {"transparent 1", "alpha 0", "shade 2", "light 1", "haze 8", "perspective 0", "texture 0", "wrap 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->renderFlags = c.before;
        // This makes the first application send everything, so the device state matches the
        // starting flags whatever the case before left behind.
        layer->lastApplied = GS3DBuffer::kNothingApplied;
        layer->ApplyRenderFlags();
        calls.clear();
        layer->SetRenderFlags(c.set, true);
        EXPECT_EQ(Take(), c.calls);
        // The resend bit stays in renderFlags but is never recorded as applied. That is why the
        // case starting from 0x804 sends all groups again when one more bit is added.
        EXPECT_EQ(layer->lastApplied & RenderFlag::kResend, 0u);
    }
}

// Applying the flags also updates the vertex batch, which has its own bits for texturing and for
// colours at the vertices.
TEST_F(RenderFlagsTest, TheBatchFollowsTheShadeAndTextureBits) {
    ASSERT_NE(layer->batch, nullptr);
    layer->renderFlags = RenderFlag::kShadeVertex | RenderFlag::kTextured;
    layer->ApplyRenderFlags();
    EXPECT_EQ(layer->batch->flags & (VertexBatch::kTextured | VertexBatch::kVertexColours),
              VertexBatch::kTextured | VertexBatch::kVertexColours);
    // Translucency takes the vertex colours away although kShadeVertex is still set in
    // renderFlags; the next line clears texturing itself.
    layer->SetRenderFlags(RenderFlag::kTranslucent, true);  // shading counts as clear
    layer->ClearRenderFlags(RenderFlag::kTextured, true);
    EXPECT_EQ(layer->batch->flags & (VertexBatch::kTextured | VertexBatch::kVertexColours), 0u);
}

// The return value is the old state of the masked bits only: 0x0A4 & 0x0C0 is 0x080, and 0x0A4 |
// 0x0C0 leaves 0x0E4. Clearing 0x1C0 then returns 0x0C0 and leaves 0x024.
TEST_F(RenderFlagsTest, SetAndClearReturnThePreviousBitsAndRefuseHighMasks) {
    layer->renderFlags = 0x0A4;
    EXPECT_EQ(layer->SetRenderFlags(0x0C0, false), 0x080u);
    EXPECT_EQ(layer->renderFlags, 0x0E4u);
    EXPECT_EQ(layer->ClearRenderFlags(0x1C0, false), 0x0C0u);
    EXPECT_EQ(layer->renderFlags, 0x024u);
    // One bit from 0x1000 up refuses the whole mask, so the low bit of 0x1001 is not applied
    // either. The answer is then the full flags, not a masked part, and nothing is sent even
    // though applying was asked for.
    for (const u32 mask : {0x1000u, 0x1001u, 0x80000000u}) {
        EXPECT_EQ(layer->SetRenderFlags(mask, true), 0x024u) << mask;
        EXPECT_EQ(layer->ClearRenderFlags(mask, true), 0x024u) << mask;
        EXPECT_EQ(layer->renderFlags, 0x024u) << mask;
    }
    EXPECT_TRUE(Take().empty());
}

// ---- locks and frames ---------------------------------------------------------------------------

TEST_F(RenderFlagsTest, LocksAreCountedAndFramesClearTheMarker) {
    GFXSurface* s = layer->Surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(layer->Prepare(0), 1);
    EXPECT_EQ(layer->Prepare(1), 1);
    EXPECT_EQ(s->lockCount, 1u);
    EXPECT_NE(layer->pixels, nullptr);
    layer->Unprepare(1);
    EXPECT_NE(layer->pixels, nullptr);
    layer->Unprepare(0);
    EXPECT_EQ(s->lockCount, 0u);
    EXPECT_EQ(layer->pixels, nullptr);
    layer->Unprepare(0);  // one too many changes nothing
    EXPECT_EQ(layer->lockCount, 0);

    // The marker is set by hand before the start and again before the end of the frame, because
    // each of the two must clear it.
    layer->renderFlags |= RenderFlag::kFrameMarker;
    layer->BeginFrame();
    EXPECT_EQ(s->in3DFrame, 1);
    EXPECT_TRUE(layer->context.active);
    EXPECT_EQ(layer->renderFlags & RenderFlag::kFrameMarker, 0u);
    layer->renderFlags |= RenderFlag::kFrameMarker;
    layer->EndFrame();
    EXPECT_EQ(s->in3DFrame, 0);
    EXPECT_FALSE(layer->context.active);
    EXPECT_EQ(layer->renderFlags & RenderFlag::kFrameMarker, 0u);
    // An ordinary buffer's frame has no device lock around it, unlike the primary buffer's.
    EXPECT_EQ(Take(), (Calls{"begin3d", "end3d"}));
}

// The device lock encloses the whole frame: it is taken before "begin3d" and let go after "end3d".
// Deleting the buffer closes the device, releases the manager and leaves no current batch, even
// though the camera is still alive.
TEST_F(BufferTest, ThePrimaryBufferLocksItsDeviceAroundAFrameAndDestroysItAtTheEnd) {
    GS3DBuffer* b = MakePrimary();
    GS3DCamera camera(b);
    EXPECT_EQ(GS3DBufferManager::CurrentBatch(), b->batch);
    b->BeginFrame();
    b->EndFrame();
    EXPECT_EQ(Take(), (Calls{"lock", "begin3d", "end3d", "unlock"}));
    delete b;
    EXPECT_EQ(Take(), (Calls{"disable", "destroy 0"}));
    EXPECT_EQ(manager.acquired, 0);
    EXPECT_EQ(GS3DBufferManager::Manager(), nullptr);
    EXPECT_EQ(GS3DBufferManager::CurrentBatch(), nullptr);
}

// ---- tiles and the palette remap --------------------------------------------------------------------

TEST_F(BufferTest, TilesArePowersOfTwoCoveringTheBuffer) {
    // Tiles are refused to the primary buffer, so that role is used up before the layers are made.
    delete MakePrimary();
    struct Case {
        i32 width, height, askedWidth, askedHeight;
        i32 tileWidth, tileHeight, across, down;
    };
    const Case cases[] = {
        {640, 480, 100, 60, 128, 64, 5, 8},
        {300, 100, 128, 128, 128, 128, 3, 1},
        {10, 10, 16, 1, 16, 1, 1, 10},
        {10, 10, 0, -3, 1, 1, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.askedWidth);
        GS3DBuffer layer(c.width, c.height, 8, true);
        ASSERT_TRUE(layer.AllocateTiles(c.askedWidth, c.askedHeight));
        EXPECT_EQ(layer.tileWidth, c.tileWidth);
        EXPECT_EQ(layer.tileHeight, c.tileHeight);
        EXPECT_EQ(layer.tilesAcross, c.across);
        EXPECT_EQ(layer.tilesDown, c.down);
        EXPECT_EQ(layer.paletteTag, -1);
        GFXBitmap* last = layer.Tile(c.across - 1, c.down - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->width, c.tileWidth);
        EXPECT_EQ(last->flags & 1u, 1u);
        // Tile indices run up to the count less one; the first column past the end gives null.
        EXPECT_EQ(layer.Tile(c.across, 0), nullptr);
        // The same request keeps the tiles.
        EXPECT_TRUE(layer.AllocateTiles(c.askedWidth, c.askedHeight));
        // The same bitmap comes back, so a repeated request does not replace tiles that are
        // already there.
        EXPECT_EQ(layer.Tile(c.across - 1, c.down - 1), last);
    }
}

// Both sides of the buffer must be above zero, so 0x10 is refused as well as the primary buffer. A
// refusal for an impossible tile size also drops the tiles the layer already had.
TEST_F(BufferTest, TilesAreRefusedToThePrimaryAndEmptyBuffersAndForImpossibleSizes) {
    GS3DBuffer* primary = MakePrimary();
    EXPECT_FALSE(primary->AllocateTiles(64, 64));
    GS3DBuffer empty(0, 10, 8, false);
    EXPECT_FALSE(empty.AllocateTiles(64, 64));
    GS3DBuffer layer(64, 64, 8, true);
    ASSERT_TRUE(layer.AllocateTiles(32, 32));
    // A tile side beyond 2^30 has no power of two in range: no tiles, and no endless search.
    EXPECT_FALSE(layer.AllocateTiles((1 << 30) + 1, 32));
    EXPECT_EQ(layer.Tile(0, 0), nullptr);
    EXPECT_EQ(layer.tilesAcross, 0);
}

// A palette of grey ramps: entry i is (i, i, i).
GSPalette GreyPalette() {
    // With greys the nearest colour is simply the entry with the nearest number, which makes every
    // expected remap easy to work out.
    GSPalette p;
    for (int i = 0; i < 256; ++i) p.entries[i] = GSPaletteEntry{static_cast<u8>(i), static_cast<u8>(i), static_cast<u8>(i), 0};
    p.BuildTable16();
    return p;
}

class TileTest : public BufferTest {
protected:
    // The remap is made against the program's palette, which is shared by the whole process. It is
    // therefore saved here, replaced by the grey one, and put back in TearDown once the layer is
    // gone.
    void SetUp() override {
        BufferTest::SetUp();
        savedProgram.Copy(ProgramPalette());
        ProgramPalette().Copy(GreyPalette());
        delete MakePrimary();
        layer = std::make_unique<GS3DBuffer>(40, 20, 8, true);
    }
    void TearDown() override {
        layer.reset();
        ProgramPalette().Copy(savedProgram);
        BufferTest::TearDown();
    }
    // Fills the layer's pixels with value(x, y).
    template <typename F>
    void Paint(F value) {
        // The pixel pointer is valid only between Prepare and Unprepare. Painting changes the
        // buffer alone; the tiles show it after an update.
        layer->Prepare(0);
        for (i32 y = 0; y < layer->height; ++y)
            for (i32 x = 0; x < layer->width; ++x) layer->pixels[y * layer->stride + x] = static_cast<u8>(value(x, y));
        layer->Unprepare(0);
    }
    // Reads the tile pixel that shows buffer position (x, y). With 16x16 tiles, (17, 3) is found
    // in tile (1, 0) at (1, 3). The tiles must have been allocated and the position must lie
    // within them.
    u8 TilePixel(i32 x, i32 y) const {
        const GFXBitmap* t = layer->Tile(x / layer->tileWidth, y / layer->tileHeight);
        return t->pixels[(y % layer->tileHeight) * t->stride + x % layer->tileWidth];
    }

    GSPalette savedProgram;
    std::unique_ptr<GS3DBuffer> layer;
};

TEST_F(TileTest, OnlyEntries10To245DecideWhetherThePaletteMatches) {
    GSPalette own = GreyPalette();
    // These entries lie just outside the compared range at both ends, 9 and 246 among them, and
    // are clearly not grey. The palettes must still count as matching.
    for (int i : {0, 5, 9, 246, 255}) own.entries[i] = GSPaletteEntry{200, 0, 0, 0};
    layer->SetPalette(&own);
    ASSERT_TRUE(layer->AllocateTiles(16, 16));
    EXPECT_EQ(layer->paletteMatches, 1u);

    // One entry inside the range is enough to end the match. Entry 100 now holds grey 60, so its
    // pixels go to index 60, while unchanged entries such as 120 map to themselves.
    own.entries[100] = GSPaletteEntry{60, 60, 60, 0};
    layer->SetPalette(&own);
    EXPECT_EQ(layer->paletteMatches, 0u);
    EXPECT_EQ(layer->remap[100], 60);  // the nearest grey
    EXPECT_EQ(layer->remap[120], 120);
}

// A tile is redrawn whole when the rectangle touches any of it, and its change count goes up by
// one. The 40x20 layer needs 3 tiles across and 2 down, so the last column and row reach past the
// buffer's edge.
TEST_F(TileTest, UpdateCopiesTheTouchedTilesThroughTheRemap) {
    const GSPalette grey = GreyPalette();
    layer->SetPalette(&grey);
    ASSERT_TRUE(layer->AllocateTiles(16, 16));  // 3 x 2 tiles
    Paint([](i32 x, i32 y) { return 20 + x + y; });
    const GSRect corner{17, 3, 4, 4};  // inside tile (1, 0) only
    layer->Update(&corner);
    EXPECT_EQ(layer->TileChanges(0, 0), 0);
    EXPECT_EQ(layer->TileChanges(1, 0), 1);
    EXPECT_EQ(layer->TileChanges(1, 1), 0);
    // The painted value is 20 + 17 + 3 = 40. At (31, 15), far from the rectangle but in the same
    // tile, it is 20 + 31 + 15 = 66.
    EXPECT_EQ(TilePixel(17, 3), 40);
    EXPECT_EQ(TilePixel(31, 15), 66);  // the whole tile is drawn

    // A buffer palette that differs remaps the pixels on the way.
    GSPalette own = GreyPalette();
    // The painted values run from 20 to 78, so each one falls in the changed entries and comes out
    // 30 higher: 20 becomes 50 at (0, 0), and 78 becomes 108 at (39, 19).
    for (int i = 20; i < 90; ++i) own.entries[i] = GSPaletteEntry{static_cast<u8>(i + 30), static_cast<u8>(i + 30), static_cast<u8>(i + 30), 0};
    layer->SetPalette(&own);  // rebuilds the remap and redraws every tile
    EXPECT_EQ(layer->paletteMatches, 0u);
    EXPECT_EQ(TilePixel(0, 0), 50);
    EXPECT_EQ(TilePixel(39, 19), 108);
    // Tile (1, 0) was drawn by the update and again by the palette change; tile (2, 1) only by the
    // latter.
    EXPECT_EQ(layer->TileChanges(1, 0), 2);
    EXPECT_EQ(layer->TileChanges(2, 1), 1);

    // An empty or outside rectangle touches nothing.
    const GSRect outside{40, 0, 5, 5};
    layer->Update(&outside);
    const GSRect empty{3, 3, 0, 4};
    layer->Update(&empty);
    // Tile (2, 0) spans columns 32 to 47, so the rectangle at column 40 lies over it but outside
    // the 40 columns of the buffer. Its count stays at the 1 left by the palette change.
    EXPECT_EQ(layer->TileChanges(2, 0), 1);
}

}  // namespace
