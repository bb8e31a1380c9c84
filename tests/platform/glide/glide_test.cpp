// The Glide stand-in: the module and its decorated exports, board queries per
// scenario, the window's 565 buffers through LFB locks, clears and swaps,
// pending swaps, texture memory as bytes, injected failures and the recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/glide/glide.h"
#include "platform/glide/glide_internal.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"

namespace {

using namespace win;
using layer::GlideBoardScenario;
using layer::GlideScenario;

class GlideTest : public ::testing::Test {
protected:
    void SetUp() override { layer::ApplyGlideScenario(layer::DefaultGlideScenario()); }
    void TearDown() override { layer::RemoveGlide(); }

    // Init and a window of the resolution, double-buffered with depth.
    void Open(GrScreenResolution_t resolution = GR_RESOLUTION_640x480) {
        // Initialisation has to come before the window is opened. A failed ASSERT below returns
        // only from this helper, so the calling test carries on.
        grGlideInit();
        ASSERT_EQ(grSstWinOpen(0, resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
    }
};

// Walks one library name through four situations: complete, with one export withheld, absent by
// scenario, and removed altogether. The module is freed before the scenario changes, so each load
// reflects the scenario then in force.
TEST_F(GlideTest, ModuleExportsDecoratedNamesAndHonoursTheScenario) {
    HMODULE module = LoadLibraryA("glide2x.dll");
    ASSERT_NE(module, nullptr);
    // Pins the size of the export table, so an export added or dropped has to be reflected here as
    // well.
    ASSERT_EQ(layer::GlideExportNames().size(), 106u);
    for (const std::string& name : layer::GlideExportNames()) EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    // The number after the @ is the stdcall argument size in bytes: three 4-byte pointers make 12
    // for grDrawTriangle, and six arguments make 24 for grLfbLock. The address must be that of the
    // very function the tests call directly.
    EXPECT_EQ(GetProcAddress(module, "_grDrawTriangle@12"), reinterpret_cast<FARPROC>(&grDrawTriangle));
    EXPECT_EQ(GetProcAddress(module, "_grLfbLock@24"), reinterpret_cast<FARPROC>(&grLfbLock));
    EXPECT_EQ(GetProcAddress(module, "_guTexAllocateMemory@60"), reinterpret_cast<FARPROC>(&guTexAllocateMemory));
    EXPECT_EQ(GetProcAddress(module, "grDrawTriangle"), nullptr);  // only the decorated name
    // The byte count is part of the name, so the right function with the wrong count is not found.
    EXPECT_EQ(GetProcAddress(module, "_grDrawTriangle@8"), nullptr);
    FreeLibrary(module);

    GlideScenario withheld = layer::DefaultGlideScenario();
    // A withheld function is given by its plain name although lookups use the decorated one. Its
    // neighbour grTexNCCTable still resolves, which shows that only the named export goes missing.
    withheld.withheld = {"grTexSource"};
    layer::ApplyGlideScenario(withheld);
    module = LoadLibraryA("glide2x.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "_grTexSource@16"), nullptr);
    EXPECT_NE(GetProcAddress(module, "_grTexNCCTable@8"), nullptr);
    FreeLibrary(module);

    GlideScenario absent = layer::DefaultGlideScenario();
    absent.libraryPresent = false;
    layer::ApplyGlideScenario(absent);
    EXPECT_EQ(LoadLibraryA("glide2x.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // Removing Glide must make the name unloadable too, not just a scenario that says so. TearDown
    // calls RemoveGlide once more after this, so a second removal has to be harmless.
    layer::RemoveGlide();
    EXPECT_EQ(LoadLibraryA("glide2x.dll"), nullptr);
}

TEST_F(GlideTest, BoardQueriesReportTheScenario) {
    // A default-constructed scenario has no boards, unlike DefaultGlideScenario, so the two boards
    // assigned below are the only ones reported.
    GlideScenario scenario;
    scenario.version = "2.46 test";
    GlideBoardScenario two;
    two.type = GR_SSTTYPE_Voodoo2;
    two.frameBufferMegabytes = 4;
    two.fbiRevision = 3;
    two.sli = true;
    two.units = {layer::GlideTexelUnit(4), layer::GlideTexelUnit(4), layer::GlideTexelUnit(2)};
    // An odd, non-zero start address on the middle unit makes it certain that the later query
    // reads this unit's own value and not a common zero.
    two.units[1].minAddress = 13;
    GlideBoardScenario small;
    small.type = GR_SSTTYPE_SST96;
    small.frameBufferMegabytes = 2;
    small.units = {layer::GlideTexelUnit(1)};
    scenario.boards = {two, small};
    layer::ApplyGlideScenario(scenario);

    GrHwConfiguration hw{};
    // The board count can be asked for before grGlideInit; the detailed hardware query follows it.
    EXPECT_EQ(grSstQueryBoards(&hw), FXTRUE);
    EXPECT_EQ(hw.num_sst, 2);
    grGlideInit();
    ASSERT_EQ(grSstQueryHardware(&hw), FXTRUE);
    EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_Voodoo2);
    const GrVoodooConfig_t& v = hw.SSTs[0].sstBoard.Voodoo2Config;
    EXPECT_EQ(v.fbRam, 4);
    EXPECT_EQ(v.fbiRev, 3);
    // The unit count is derived from the length of the units list, here three.
    EXPECT_EQ(v.nTexelfx, 3);
    EXPECT_EQ(v.sliDetect, FXTRUE);
    EXPECT_EQ(v.tmuConfig[0].tmuRam, 4);
    EXPECT_EQ(v.tmuConfig[2].tmuRam, 2);
    EXPECT_EQ(hw.SSTs[1].type, GR_SSTTYPE_SST96);
    // An SST96 board is described by a different member of the union, with one texture unit in
    // place of an array.
    EXPECT_EQ(hw.SSTs[1].sstBoard.SST96Config.fbRam, 2);
    EXPECT_EQ(hw.SSTs[1].sstBoard.SST96Config.tmuConfig.tmuRam, 1);

    char version[GR_VERSION_TEXT_BYTES];
    grGlideGetVersion(version);
    EXPECT_STREQ(version, "2.46 test");

    // The texture addresses are those of the selected board's units.
    EXPECT_EQ(grTexMinAddress(GR_TMU1), 13u);
    // The highest address is the start of the last 8-byte block, not the last byte: 4 MB is
    // 4194304, so the answer is 4194296.
    EXPECT_EQ(grTexMaxAddress(GR_TMU0), (4u << 20) - 8);
    EXPECT_EQ(grTexMaxAddress(GR_TMU2), (2u << 20) - 8);
    // Selecting a board redirects the address queries and the texture memory view to its units.
    // The second board has a single 1 MB unit, so asking for unit 1 now yields 0.
    grSstSelect(1);
    EXPECT_EQ(grTexMaxAddress(GR_TMU0), (1u << 20) - 8);
    EXPECT_EQ(grTexMaxAddress(GR_TMU1), 0u);
    EXPECT_EQ(layer::GlideTextureMemory(GR_TMU0).size(), 1u << 20);

    // With no boards the query must fail and also overwrite the count, which still holds 2 from
    // above. Initialising is still allowed, but no window opens.
    layer::ApplyGlideScenario(GlideScenario{});
    EXPECT_EQ(grSstQueryBoards(&hw), FXFALSE);
    EXPECT_EQ(hw.num_sst, 0);
    grGlideInit();
    EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXFALSE);
}

// The memory needed is width x height x 2 bytes x (colour + aux buffers). For 640x480 with two
// colour buffers and one aux buffer that is 1843200 bytes, which fits in 2 MB; 800x600 needs
// 2880000 and so opens only on the 4 MB board.
TEST_F(GlideTest, WindowsMustFitTheFrameBufferMemory) {
    struct Case {
        GrScreenResolution_t resolution;
        int colour;
        int aux;
        int megabytes;
        FxBool opens;
        FxU32 width;
        FxU32 height;
    };
    const Case cases[] = {
        {GR_RESOLUTION_640x480, 2, 1, 2, FXTRUE, 640, 480},    // 1.76 MB
        {GR_RESOLUTION_800x600, 2, 1, 2, FXFALSE, 0, 0},       // 2.75 MB
        {GR_RESOLUTION_800x600, 2, 1, 4, FXTRUE, 800, 600},
        {GR_RESOLUTION_1024x768, 3, 1, 4, FXFALSE, 0, 0},      // 6 MB
        {GR_RESOLUTION_512x384, 1, 0, 4, FXFALSE, 0, 0},       // one colour buffer
        {GR_RESOLUTION_400x300 + 1, 2, 0, 4, FXFALSE, 0, 0},  // no such resolution
    };
    for (const Case& c : cases) {
        GlideScenario scenario = layer::DefaultGlideScenario();
        scenario.boards[0].frameBufferMegabytes = c.megabytes;
        // Applying the scenario again for every case keeps an earlier window from showing through:
        // the second case expects width 0 straight after the first opened at 640.
        layer::ApplyGlideScenario(scenario);
        grGlideInit();
        EXPECT_EQ(grSstWinOpen(0, c.resolution, GR_REFRESH_72Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, c.colour,
                               c.aux),
                  c.opens)
            << c.resolution;
        EXPECT_EQ(grSstScreenWidth(), c.width);
        EXPECT_EQ(grSstScreenHeight(), c.height);
        // A refused window leaves the back buffer empty, since its width and height are 0.
        // Widening the width first does the multiplication in size_t.
        EXPECT_EQ(layer::GlideBackBuffer().size(), std::size_t{c.width} * c.height);
    }
}

// An open window drives the display at its resolution (16 bits, a mode a
// host shows full screen); closing it, or shutting Glide down with it open,
// gives the desktop's mode back. A display already in that mode is left alone.
TEST_F(GlideTest, TheOpenWindowTakesTheDisplayAndGivesItBack) {
    using Mode = host::Host::DisplayMode;
    const Mode desktop{1024, 768, 32};
    // Both ways of ending a window go through the same checks, first grSstWinClose and then
    // grGlideShutdown with the window still open. The trace tells which pass failed.
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown);
        host::Headless().ResetDisplay();
        host::Headless().SetDisplayMode(desktop);
        // Setting the desktop mode is itself a recorded change, so the log is cleared to leave
        // just what Glide causes.
        host::Headless().ClearDisplayModeChanges();
        Open();
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), (Mode{640, 480, 16}));
        if (shutDown)
            grGlideShutdown();
        else
            grSstWinClose();
        EXPECT_EQ(host::Headless().CurrentDisplayMode(), desktop);
        // Comparing the whole list also rules out extra switches in between: one change on
        // opening, one on closing.
        EXPECT_EQ(host::Headless().DisplayModeChanges(), (std::vector<Mode>{{640, 480, 16}, desktop}));
    }
    host::Headless().SetDisplayMode(Mode{640, 480, 16});
    host::Headless().ClearDisplayModeChanges();
    Open();
    grSstWinClose();
    EXPECT_TRUE(host::Headless().DisplayModeChanges().empty());
    // The headless host outlives this test, so its display is put back for the tests that follow.
    host::Headless().ResetDisplay();
}

TEST_F(GlideTest, LfbLockGivesTheWindowsBuffersAs565) {
    GrLfbInfo_t info{};
    // Glide callers state the structure's size before a lock.
    info.size = sizeof info;
    EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXFALSE);  // no window
    Open(GR_RESOLUTION_512x384);

    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    // The stride is in bytes while the pointer is used in 16-bit pixels: 512 pixels are 1024
    // bytes, so a row step is 512 elements.
    EXPECT_EQ(info.strideInBytes, 512u * 2);
    EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_565);
    FxU16* back = static_cast<FxU16*>(info.lfbPtr);
    back[0] = 0x1234;
    // Row 383, column 511 is index 196607, the last of 512 x 384 = 196608 pixels, so a buffer one
    // row or pixel short would show up here.
    back[383 * 512 + 511] = 0xF800;  // the last pixel is within the memory
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    const std::vector<FxU16> seen = layer::GlideBackBuffer();
    ASSERT_EQ(seen.size(), 512u * 384);
    EXPECT_EQ(seen[0], 0x1234);
    EXPECT_EQ(seen.back(), 0xF800);

    FxU16 corner[2] = {};
    // Two pixels from column 510 end exactly at the width of 512. Starting at 511 they would reach
    // 513, and the region is refused as a whole, not cut to fit.
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 510, 383, 2, 1, sizeof corner, corner), FXTRUE);
    EXPECT_EQ(corner[1], 0xF800);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 511, 383, 2, 1, sizeof corner, corner), FXFALSE);

    // The swap brings the back buffer to the front; the front lock sees it.
    grBufferSwap(1);
    ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    EXPECT_EQ(static_cast<const FxU16*>(info.lfbPtr)[0], 0x1234);
    EXPECT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_888, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXFALSE);
}

TEST_F(GlideTest, ClearFillsTheRenderBufferWithinTheClipWindow) {
    Open(GR_RESOLUTION_320x240);
    grClipWindow(10, 20, 30, 40);
    grDepthMask(FXTRUE);
    // The colour is ARGB, packed to 5, 6 and 5 bits: red FF gives 31, green 80 gives 32 and blue
    // gives 0, so 0xF800 | 0x0400 = 0xFC00.
    grBufferClear(0x00FF8000, 0, 0xABCD);  // orange: 565 0xFC00
    const std::vector<FxU16> back = layer::GlideBackBuffer();
    const std::vector<FxU16> depth = layer::GlideDepthBuffer();
    // The clip window includes its minimum and excludes its maximum. Columns 10 to 29 and rows 20
    // to 39 are filled, while column 30 and row 19 keep their zeros.
    EXPECT_EQ(back[20 * 320 + 10], 0xFC00);
    EXPECT_EQ(back[39 * 320 + 29], 0xFC00);
    EXPECT_EQ(back[39 * 320 + 30], 0);
    EXPECT_EQ(back[19 * 320 + 10], 0);
    EXPECT_EQ(depth[20 * 320 + 10], 0xABCD);
    // Clearing touches just the selected render buffer, at this point the back one.
    EXPECT_EQ(layer::GlideFrontBuffer()[20 * 320 + 10], 0);

    // The clip window is opened up first; otherwise pixel 0 would lie outside it and stay 0
    // whatever the colour mask did.
    grClipWindow(0, 0, 320, 240);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    // With colour writes off the clear must leave the front buffer alone. The same clear with them
    // on then writes pure blue, 0x001F.
    grColorMask(FXFALSE, FXFALSE);
    grBufferClear(0x0000FF, 0, 0);
    EXPECT_EQ(layer::GlideFrontBuffer()[0], 0);
    grColorMask(FXTRUE, FXFALSE);
    grBufferClear(0x0000FF, 0, 0);
    EXPECT_EQ(layer::GlideFrontBuffer()[0], 0x001F);
}

TEST_F(GlideTest, PendingSwapsDrainOnePerPollOrVerticalBlank) {
    Open();
    grBufferSwap(1);
    grBufferSwap(1);
    grBufferSwap(1);
    // The layer's count is a plain look that drains nothing, which is why grBufferNumPending can
    // still report 3 right after it.
    EXPECT_EQ(layer::GlidePendingSwaps(), 3);
    EXPECT_EQ(grBufferNumPending(), 3);
    // The poll above reported 3 and then retired one swap, so the status field holds 2. The order
    // of these checks matters, because polling changes what the next one sees.
    EXPECT_EQ(grSstStatus() & SST_SWAPBUFPENDING, 2u << SST_SWAPBUFPENDING_SHIFT);
    EXPECT_EQ(grSstIsBusy(), FXTRUE);
    layer::GlideVerticalBlank();
    EXPECT_EQ(grBufferNumPending(), 0);
    EXPECT_EQ(grSstStatus() & (SST_SWAPBUFPENDING | SST_BUSY), 0u);
    EXPECT_EQ(grSstIsBusy(), FXFALSE);
    // Ten swaps without a poll in between stop at 7, the largest value of the field, and do not
    // wrap round to 2.
    for (int i = 0; i < 10; ++i) grBufferSwap(1);
    EXPECT_EQ(grBufferNumPending(), 7);  // the count has three bits
}

// A chain's size is the sum of its levels times the bytes per texel, rounded up to 8. Levels 256
// to 1 hold 87381 texels, so 16-bit texels take 174762 bytes, rounded to 174768. The 1x4 chain
// sums to 21844 and becomes 21848.
TEST_F(GlideTest, TextureMemorySizesFollowLevelsAspectAndFormat) {
    struct Case {
        GrLOD_t small;
        GrLOD_t large;
        GrAspectRatio_t aspect;
        GrTextureFormat_t format;
        FxU32 bytes;
    };
    const Case cases[] = {
        {GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8, 65536},
        {GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, 131072},
        {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_AP_88, 174768},  // 174762 rounded up to 8
        {GR_LOD_4, GR_LOD_256, GR_ASPECT_1x4, GR_TEXFMT_P_8, 21848},     // 64x256 .. 1x4
        {GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_P_8, 8},
        {GR_LOD_2, GR_LOD_2, GR_ASPECT_8x1, GR_TEXFMT_ARGB_4444, 8},     // 2x1
        {GR_LOD_256, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_P_8, 0},         // small above large
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grTexCalcMemRequired(c.small, c.large, c.aspect, c.format), c.bytes) << c.small << " " << c.aspect;
        GrTexInfo info{c.small, c.large, c.aspect, c.format, nullptr};
        // Both size functions must agree when no level is masked out. The null data pointer is
        // fine here, as sizing needs only the description.
        EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info), c.bytes);
    }
    GrTexInfo chain{GR_LOD_64, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8, nullptr};
    // Even and odd go by the power of two of the level: 256 and 64 are even, giving 65536 + 4096,
    // and 128 is odd, giving 16384.
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_EVEN, &chain), 65536u + 4096u);
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_ODD, &chain), 16384u);
}

TEST_F(GlideTest, DownloadsLandInTheUnitsMemory) {
    grGlideInit();
    // Levels 4x4 (16 bytes), 2x2, 1x1 of 8-bit texels, numbered through.
    std::vector<FxU8> texels(21);
    // Numbering starts at 1 so that a written byte can be told from untouched memory, which reads
    // 0. The 4x4 level holds 1 to 16, the 2x2 level 17 to 20 and the 1x1 level 21.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<FxU8>(i + 1);
    GrTexInfo info{GR_LOD_1, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_P_8, texels.data()};
    grTexDownloadMipMap(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    std::vector<FxU8> memory = layer::GlideTextureMemory(GR_TMU0);
    EXPECT_EQ(memory[4095], 0);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), memory.begin() + 4096));
    EXPECT_EQ(memory[4096 + 21], 0);

    // Odd levels only: the 2x2 level, packed at the start.
    grTexDownloadMipMap(GR_TMU0, 8192, GR_MIPMAPLEVELMASK_ODD, &info);
    memory = layer::GlideTextureMemory(GR_TMU0);
    EXPECT_EQ(memory[8192], 17);
    EXPECT_EQ(memory[8195], 20);
    EXPECT_EQ(memory[8196], 0);

    // One level, and rows 1..2 of it, at their place after the larger levels.
    const FxU8 rows[8] = {91, 92, 93, 94, 95, 96, 97, 98};
    // The data pointer belongs to the first row sent, not to row 0. Rows 1 and 2 of four bytes
    // each land at offsets 4 to 11, and row 0 stays zero.
    grTexDownloadMipMapLevelPartial(GR_TMU0, 12288, GR_LOD_4, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_P_8,
                                    GR_MIPMAPLEVELMASK_BOTH, const_cast<FxU8*>(rows), 1, 2);
    // The start address is that of the full chain, so the 1x1 level goes to offset 16 + 4 = 20
    // even though the larger levels are not sent.
    grTexDownloadMipMapLevel(GR_TMU0, 12288, GR_LOD_1, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_P_8,
                             GR_MIPMAPLEVELMASK_BOTH, const_cast<FxU8*>(rows));
    memory = layer::GlideTextureMemory(GR_TMU0);
    EXPECT_EQ(memory[12288 + 3], 0);
    EXPECT_EQ(memory[12288 + 4], 91);
    EXPECT_EQ(memory[12288 + 11], 98);
    EXPECT_EQ(memory[12288 + 20], 91);

    // A download running past the end keeps to the memory.
    const FxU32 end = 2u << 20;
    // Only 8 of the 21 bytes fit before the end, so the last byte of memory is texel 8 and the
    // memory does not grow.
    grTexDownloadMipMap(GR_TMU0, end - 8, GR_MIPMAPLEVELMASK_BOTH, &info);
    memory = layer::GlideTextureMemory(GR_TMU0);
    EXPECT_EQ(memory[end - 1], 8);
    EXPECT_EQ(memory.size(), end);

    FxU32 palette[256];
    for (FxU32 i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
    EXPECT_EQ(layer::GlideTexturePalette(GR_TMU0)[200], 200u * 0x010101u);
    grTexSource(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(layer::GlideTextureSourceOf(GR_TMU0).address, 4096u);
    EXPECT_EQ(layer::GlideTextureSourceOf(GR_TMU0).info.largeLod, GR_LOD_4);
    // The source keeps the description but drops the caller's texel pointer, so nothing kept in it
    // depends on the vector living on.
    EXPECT_EQ(layer::GlideTextureSourceOf(GR_TMU0).info.data, nullptr);
}

TEST_F(GlideTest, RecorderAndInjectedFailures) {
    // The 2 picks the second call, which returns 4096 in place of the real result; the first and
    // third calls answer normally with 0.
    layer::InjectGlideFault({"grTexMinAddress", 2, 1, 4096});
    layer::InjectGlideFault({"grSstWinOpen", 1, 1, FXFALSE});
    grGlideInit();
    EXPECT_EQ(grTexMinAddress(GR_TMU0), 0u);
    EXPECT_EQ(grTexMinAddress(GR_TMU0), 4096u);
    EXPECT_EQ(grTexMinAddress(GR_TMU0), 0u);
    EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXFALSE);
    EXPECT_EQ(grSstScreenWidth(), 0u);  // the injected call opened nothing
    GrTexInfo info{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x4, GR_TEXFMT_P_8, nullptr};
    grTexSource(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    grConstantColorValue(0xFF0000);
    // Enumerations are recorded as numbers and a texture description as its levels, aspect and
    // format, without the data pointer. An injected call is still logged, marked as such in place
    // of its result, and calls returning nothing have no arrow.
    const std::vector<std::string> expected = {
        "grGlideInit()",
        "grTexMinAddress(0) -> 0",
        "grTexMinAddress(0) -> injected",
        "grTexMinAddress(0) -> 0",
        "grSstWinOpen(0, 7, 0, 0, 0, 2, 1) -> injected",
        "grSstScreenWidth() -> 0",
        "grTexSource(0, 4096, 3, {0, 0, 5, 5})",
        "grConstantColorValue(0xFF0000)",
    };
    EXPECT_EQ(layer::RecordedGlideCalls(), expected);
    layer::ClearRecordedGlideCalls();
    EXPECT_TRUE(layer::RecordedGlideCalls().empty());
}

// Reaching a limit keeps the record; it is the next entry that empties it and becomes the first of
// a new one. Draws and calls have limits of their own, so each is filled separately.
TEST_F(GlideTest, TheRecorderStartsAgainEmptyWhenFull) {
    Open();
    constexpr std::size_t kCalls = 5, kDraws = 3;
    layer::SetGlideRecorderLimits(kCalls, kDraws);
    // Open has already recorded its own calls, which would otherwise count towards the small
    // limit.
    layer::ClearRecordedGlideCalls();
    GrVertex v[3]{};
    v[1].x = 1;
    v[2].y = 1;
    for (std::size_t i = 0; i < kDraws; ++i) grDrawTriangle(&v[0], &v[1], &v[2]);
    EXPECT_EQ(layer::RecordedGlideDraws().size(), kDraws);
    grDrawTriangle(&v[0], &v[1], &v[2]);
    EXPECT_EQ(layer::RecordedGlideDraws().size(), 1u);

    layer::ClearRecordedGlideCalls();
    for (std::size_t i = 0; i < kCalls; ++i) grConstantColorValue(0xFF0000);
    EXPECT_EQ(layer::RecordedGlideCalls().size(), kCalls);
    // This query is the sixth call against a limit of five, so it alone is left in the record.
    EXPECT_EQ(grSstScreenWidth(), 640u);
    EXPECT_EQ(layer::RecordedGlideCalls(), std::vector<std::string>{"grSstScreenWidth() -> 640"});
}

TEST_F(GlideTest, DrawnPrimitivesAreRecordedWithTheirVertices) {
    GrVertex v[5]{};
    // Giving vertex i an x of 10 * i lets the checks below tell from x alone which vertex was
    // recorded.
    for (int i = 0; i < 5; ++i) v[i].x = static_cast<float>(10 * i);
    grDrawTriangle(&v[0], &v[1], &v[2]);  // no window: not drawn
    EXPECT_TRUE(layer::RecordedGlideDraws().empty());

    Open();
    grDrawTriangle(&v[0], &v[1], &v[2]);
    const int order[4] = {4, 0, 2, 3};
    // The polygon's vertices are stored in the order of the index list, not of the array: index 4
    // comes first with x 40 and index 3 last with x 30.
    grDrawPolygon(4, order, v);
    grAADrawLine(&v[1], &v[3]);
    grDrawPolygonVertexList(2, v);  // fewer than three: nothing
    const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].kind, layer::GlidePrimitive::kTriangle);
    EXPECT_EQ(draws[0].vertices[2].x, 20.0f);
    EXPECT_EQ(draws[1].kind, layer::GlidePrimitive::kPolygon);
    ASSERT_EQ(draws[1].vertices.size(), 4u);
    EXPECT_EQ(draws[1].vertices[0].x, 40.0f);
    EXPECT_EQ(draws[1].vertices[3].x, 30.0f);
    EXPECT_EQ(draws[2].kind, layer::GlidePrimitive::kLine);
    EXPECT_TRUE(draws[2].antialiased);
    FxU32 processed = 0, drawn = 0;
    grTriStats(&processed, &drawn);
    // A polygon of n vertices counts as n - 2 triangles, so the quad adds two to the single
    // triangle. The line adds none.
    EXPECT_EQ(processed, 3u);  // the triangle and the quad's two
}

TEST_F(GlideTest, SavedStateComesBackAndStateSettersKeepTheirValues) {
    grGlideInit();
    grCullMode(GR_CULL_NEGATIVE);
    // The two clamp directions get opposite values, so a mix-up of S and T on restoring would be
    // caught.
    grTexClampMode(GR_TMU1, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP);
    GrState saved{};
    grGlideGetState(&saved);
    grCullMode(GR_CULL_POSITIVE);
    grTexClampMode(GR_TMU1, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP);
    // This confirms that the setter took effect after the save; without it the restore below could
    // pass without doing anything.
    EXPECT_EQ(glide::TheState().render.cullMode, GR_CULL_POSITIVE);
    grGlideSetState(&saved);
    EXPECT_EQ(glide::TheState().render.cullMode, GR_CULL_NEGATIVE);
    EXPECT_EQ(glide::TheState().render.units[1].clampS, GR_TEXTURECLAMP_CLAMP);
    EXPECT_EQ(glide::TheState().render.units[1].clampT, GR_TEXTURECLAMP_WRAP);
    GrState unknown{};
    // GrState is an opaque block to the caller, so one that did not come from grGlideGetState has
    // to be recognised by its contents. The cull mode restored earlier must survive it.
    unknown.pad[0] = 99;
    grGlideSetState(&unknown);  // not a saved state: ignored
    EXPECT_EQ(glide::TheState().render.cullMode, GR_CULL_NEGATIVE);
}

}  // namespace
