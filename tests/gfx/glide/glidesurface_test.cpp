// The Glide surface and raster routines over the Glide stand-in: the probe's
// mode table, creation's resolution codes, Flip's pacing and its bound, the
// tint, capture, and the call sequences the raster routines send (read back
// from the stand-in's recorder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/glide/glidebackend.h"
#include "gfx/glide/glideraster.h"
#include "gfx/glide/glidesurface.h"
#include "gfx/glide/glidetexmem.h"
#include "gfx/renderstats.h"
#include "platform/glide/glide.h"
#include "platform/glide/glide_layer.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "support/headless.h"

namespace {

using namespace win;
using Calls = std::vector<std::string>;

// Lets unique_ptr release bitmaps through GFXBitmap::Destroy, the counterpart of
// GFXBitmap::Create, instead of a plain delete.
struct BitmapDeleter {
    void operator()(GFXBitmap* b) const { GFXBitmap::Destroy(b); }
};
using BitmapPtr = std::unique_ptr<GFXBitmap, BitmapDeleter>;

// Starts from the default scenario and changes only its first board, so everything else about the
// machine stays as in the other tests. The number of texture units decides between one-pass and
// two-pass light mapping further down.
layer::GlideScenario Board(GrSstType type, int megabytes, bool sli, int units = 1) {
    layer::GlideScenario scenario = layer::DefaultGlideScenario();
    scenario.boards[0].type = type;
    scenario.boards[0].frameBufferMegabytes = megabytes;
    scenario.boards[0].sli = sli;
    scenario.boards[0].units.assign(static_cast<std::size_t>(units), layer::GlideTexelUnit(2));
    return scenario;
}

// Whether `wanted` appears in `calls` in order (not necessarily adjacent),
// each wanted text matching the start of a recorded call.
::testing::AssertionResult InOrder(const Calls& calls, const Calls& wanted) {
    // One pass with a single index into the wanted list: each recorded call can satisfy at most
    // one wanted text, and a text listed twice needs two separate calls. For wanted A, B and
    // recorded A, X, B the index ends at 2, which is success. On failure it stands at the first
    // text that was not found after its predecessors, and that text is what the message names.
    std::size_t at = 0;
    for (const std::string& call : calls) {
        if (at < wanted.size() && call.rfind(wanted[at], 0) == 0) ++at;
    }
    if (at == wanted.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& call : calls) all += "\n  " + call;
    return ::testing::AssertionFailure() << "missing from here on: " << wanted[at] << "\nrecorded:" << all;
}

// Counts by the start of the text, so a bare function name counts every call of it, and also those
// of a function whose name merely begins the same way. Adding the bracket or first arguments
// narrows the count.
std::size_t Count(const Calls& calls, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class GlideSurfaceTest : public ::testing::Test {
protected:
    // The probe keeps its result between calls, so a test that did not forget it would see the
    // board of the test before.
    void SetUp() override {
        ResetHeadlessHost(1000);
        Glide::ForgetProbe();
        Glide::SetServices(&Glide::RealServices());
    }
    // The surface goes first, while the Glide layer it was opened on is still installed. The swap
    // interval source is detached because a test points it at a local variable, which is gone by
    // now, and the probe is forgotten so that the next test asks its own board.
    void TearDown() override {
        surface.reset();
        Glide::SetSwapIntervalSource(nullptr);
        Glide::ForgetProbe();
        layer::RemoveGlide();
    }

    // Applies the board, probes it and opens a full-screen surface.
    void Open(const layer::GlideScenario& scenario = layer::DefaultGlideScenario(), i32 width = 640,
              i32 height = 480) {
        // The order matters: the board must be in place before the probe, and the modes are listed
        // before a surface is created.
        layer::ApplyGlideScenario(scenario);
        Vector<GFXDisplayMode> modes{4};
        u8 flag = 9;
        ASSERT_TRUE(Glide::ListModes(&modes, &flag));
        surface.reset(Glide::Surface::Create(nullptr, width, height, 1));
        ASSERT_NE(surface, nullptr);
        // The clip rectangle includes its right and bottom edges, hence width - 1 and height - 1:
        // a 640 by 480 surface is clipped to 0..639 and 0..479.
        surface->clipRect = GFXRect{0, 0, width - 1, height - 1};
        // Clearing last removes the calls of the probe and of the creation, so a test sees only
        // what it causes itself.
        layer::ClearRecordedGlideCalls();
    }
    GFXRasterTable& T() { return *surface->rasterTable; }
    GFXSurface* S() { return surface.get(); }

    std::unique_ptr<Glide::Surface> surface;
};

// Each case gives the memory word and the list of widths for one board. 640 appears twice because
// 640 x 400 and 640 x 480 are separate modes. Linking two boards counts like doubling the memory:
// 2 MB with SLI gives the same word and widths as 4 MB without. The AT3D board gets the smallest
// list even with 8 MB, so the type matters as well as the size.
TEST_F(GlideSurfaceTest, ModesFollowTheFrameBufferMemoryAndSli) {
    struct Case {
        GrSstType type;
        int megabytes;
        bool sli;
        u32 word;
        std::vector<u32> widths;
    };
    const Case cases[] = {
        {GR_SSTTYPE_VOODOO, 2, false, 0, {512, 640, 640}},
        {GR_SSTTYPE_VOODOO, 4, false, 1, {512, 640, 640, 800}},
        {GR_SSTTYPE_VOODOO, 8, false, 3, {512, 640, 640, 800, 1024}},
        {GR_SSTTYPE_VOODOO, 2, true, 1, {512, 640, 640, 800}},
        {GR_SSTTYPE_VOODOO, 4, true, 3, {512, 640, 640, 800, 1024}},
        {GR_SSTTYPE_SST96, 4, false, 1, {512, 640, 640, 800}},
        {GR_SSTTYPE_AT3D, 8, false, 0, {512, 640, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.megabytes << " MB, sli " << c.sli);
        Glide::ForgetProbe();
        layer::ApplyGlideScenario(Board(c.type, c.megabytes, c.sli));
        Vector<GFXDisplayMode> modes{4};
        // Set to a value other than the expected 0, so that the check below proves that the
        // listing writes it.
        u8 flag = 7;
        ASSERT_TRUE(Glide::ListModes(&modes, &flag));
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(Glide::MemorySizeWord(), c.word);
        std::vector<u32> widths;
        for (i32 i = 0; i < modes.Count(); ++i) widths.push_back(modes[i].width);
        EXPECT_EQ(widths, c.widths);
    }
    // The probe runs once: a second listing asks the board nothing.
    layer::ClearRecordedGlideCalls();
    Vector<GFXDisplayMode> modes{4};
    u8 flag = 0;
    EXPECT_TRUE(Glide::ListModes(&modes, &flag));
    EXPECT_TRUE(layer::RecordedGlideCalls().empty());
    // No library, or no board: nothing offered, through the back end as well.
    Glide::ForgetProbe();
    layer::RemoveGlide();
    EXPECT_FALSE(Glide::ListModes(&modes, &flag));
    layer::GlideScenario none = layer::DefaultGlideScenario();
    none.boards.clear();
    layer::ApplyGlideScenario(none);
    // This goes through Detect instead of ListModes, to show that the failure is passed on and the
    // list ends up empty.
    EXPECT_FALSE(Glide::Detect(&modes, &flag));
    EXPECT_EQ(modes.Count(), 0);
}

// The second number of the recorded open is Glide's resolution code, for example 3 for 512 x 384
// and 12 for 1024 x 768. A size without a code, such as 800 x 480, must fail before the board is
// opened. The board has 8 MB so that memory does not rule out the largest mode.
TEST_F(GlideSurfaceTest, CreationOpensTheResolutionOfTheSize) {
    layer::ApplyGlideScenario(Board(GR_SSTTYPE_VOODOO, 8, false));
    Vector<GFXDisplayMode> modes{4};
    u8 flag = 0;
    ASSERT_TRUE(Glide::ListModes(&modes, &flag));
    struct Case {
        i32 width, height;
        const char* open;  // the recorded grSstWinOpen, null when creation fails before it
    };
    const Case cases[] = {
        {512, 384, "grSstWinOpen(0, 3, 0, 0, 0, 2, 1) -> 1"},  {640, 400, "grSstWinOpen(0, 6, 0, 0, 0, 2, 1) -> 1"},
        {640, 480, "grSstWinOpen(0, 7, 0, 0, 0, 2, 1) -> 1"},  {800, 600, "grSstWinOpen(0, 8, 0, 0, 0, 2, 1) -> 1"},
        {1024, 768, "grSstWinOpen(0, 12, 0, 0, 0, 2, 1) -> 1"}, {800, 480, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        layer::ClearRecordedGlideCalls();
        std::unique_ptr<Glide::Surface> s(Glide::Surface::Create(nullptr, c.width, c.height, 1));
        const Calls calls = layer::RecordedGlideCalls();
        if (c.open == nullptr) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(Count(calls, "grSstWinOpen"), 0u);
            // A failed creation must not leave a half-made surface counted as live.
            EXPECT_EQ(Glide::Surface::LiveCount(), 0);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, GFXSurface::kKindGlide);
        // The pitch is 2048 at each size and does not follow the width: 512 pixels of two bytes
        // would give only 1024. Code that walks the rows has to use the pitch.
        EXPECT_EQ(s->pitch, 2048);
        EXPECT_EQ(s->GetAccelerationLevel(), 3u);
        EXPECT_TRUE(InOrder(calls, {"grGlideInit()", "grSstSelect(0)", c.open, "grCullMode(1)",
                                    "grTexFilterMode(0, 1, 1)", "grTexMipMapMode(0, 1, 0)", "grDepthBufferMode(2)"}));
        EXPECT_EQ(Glide::Surface::LiveCount(), 1);
        s.reset();
        EXPECT_EQ(Glide::Surface::LiveCount(), 0);
        // The texture cache hangs off the shared drawing state and not off the surface alone, so
        // destroying the surface has to clear that pointer; otherwise the next surface would find
        // a stale one.
        EXPECT_EQ(Glide::gDraw.textures, nullptr);
    }
    // Windowed: any size, drawn into the window's client area.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GlideSurfaceTest";
    RegisterClassA(&wc);
    // A popup window has no border or caption, so its client area is the full 300 x 200, the size
    // expected of the back buffer below.
    HWND window = CreateWindowExA(0, "GlideSurfaceTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    layer::ClearRecordedGlideCalls();
    std::unique_ptr<Glide::Surface> windowed(Glide::Surface::Create(window, 300, 200, 0));
    ASSERT_NE(windowed, nullptr);
    // The recorder writes the window handle as a decimal number, and its value is known only at
    // run time, so the expected text is put together here. The resolution code is 255, meaning
    // that the size comes from the window.
    const std::string open = "grSstWinOpen(" +
                             std::to_string(static_cast<long long>(reinterpret_cast<std::uintptr_t>(window))) +
                             ", 255, 0, 0, 0, 2, 1) -> 1";
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {open}));
    EXPECT_EQ(layer::GlideBackBuffer().size(), 300u * 200u);
    // The surface is closed before the window it draws into is destroyed.
    windowed.reset();
    DestroyWindow(window);
}

TEST_F(GlideSurfaceTest, FlipWaitsWhileMoreThanOneSwapIsPendingAndNoLonger) {
    Open();
    // Three swaps pending: the stand-in completes one per status poll.
    grBufferSwap(1);
    grBufferSwap(1);
    grBufferSwap(1);
    layer::ClearRecordedGlideCalls();
    DWORD before = GetTickCount();
    surface->Flip();
    Calls calls = layer::RecordedGlideCalls();
    // The three polls see 3, 2 and then 1 swap pending. Only the first two are above the limit of
    // one, so there are two waits of 10 ms, which gives the 20 ms checked next.
    EXPECT_EQ(Count(calls, "grSstStatus"), 3u);
    EXPECT_EQ(GetTickCount() - before, 20u);
    EXPECT_TRUE(InOrder(calls, {"grSstStatus()", "grSstIdle()", "grBufferSwap(1)"}));
    EXPECT_EQ(Count(calls, "grDraw"), 0u);  // no tint, no overlay

    // A board whose swaps never drain: the wait ends at its bound and the
    // frame is still presented.
    layer::InjectGlideFault({"grSstStatus", 1, 1000, 7u << SST_SWAPBUFPENDING_SHIFT});
    layer::ClearRecordedGlideCalls();
    before = GetTickCount();
    surface->Flip();
    calls = layer::RecordedGlideCalls();
    EXPECT_EQ(Count(calls, "grSstStatus"), static_cast<std::size_t>(Glide::kMaxSwapWaits));
    // Each poll up to the bound is followed by one wait, so the longest delay of a flip is the
    // product of the two constants.
    EXPECT_EQ(GetTickCount() - before, Glide::kMaxSwapWaits * Glide::kSwapWaitMilliseconds);
    EXPECT_EQ(calls.back(), "grBufferSwap(1)");
    // The fault has to go before the next flip, which would otherwise wait up to the bound again.
    layer::ClearGlideFaults();

    // The swap interval byte: anything but 1 swaps without waiting for the retrace.
    u8 interval = 0;
    // The source is a pointer that is read at flip time, so the variable must outlive its use. The
    // flips above ran with no source and swapped with interval 1, which is therefore the default.
    Glide::SetSwapIntervalSource(&interval);
    layer::ClearRecordedGlideCalls();
    surface->Flip();
    EXPECT_EQ(layer::RecordedGlideCalls().back(), "grBufferSwap(0)");
}

// The tint is kept by the surface and drawn by Flip as one four-cornered polygon just before the
// swap. Its colour and amount are packed as alpha, red, green, blue, each multiplied by 255 and
// cut to a whole number: 0.25 gives 63 or 3F, 1.0 gives FF, 0.5 gives 127 or 7F, and 0 gives 00,
// together 0x3FFF7F00.
TEST_F(GlideSurfaceTest, TintIsDrawnOverTheWholeFrameAtEachFlip) {
    Open();
    const GFXColorF colour{1.0f, 0.5f, 0.0f};
    surface->SetTint(&colour, 0.25f);
    surface->Flip();
    std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    // The corners run round the frame from the upper left. The far edges are 640 and 480, not 639
    // and 479, so the last column and row are covered too. Each coordinate carries the snap bias,
    // as other float vertices do.
    const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[0].vertices[static_cast<std::size_t>(i)].x, xs[i] + Glide::kSnapBias);
        EXPECT_EQ(draws[0].vertices[static_cast<std::size_t>(i)].y, ys[i] + Glide::kSnapBias);
        EXPECT_EQ(draws[0].vertices[static_cast<std::size_t>(i)].oow, 1.0f);
    }
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(),
                        {"grAlphaBlendFunction(1, 5, 4, 4)", "grConstantColorValue(0x3FFF7F00)",
                         "grDrawPolygonVertexList(4, ptr)", "grBufferSwap(1)"}));
    // It stays for later flips; amount 0 takes it away.
    layer::ClearRecordedGlideCalls();
    surface->Flip();
    EXPECT_EQ(layer::RecordedGlideDraws().size(), 1u);
    surface->SetTint(&colour, 0.0f);
    layer::ClearRecordedGlideCalls();
    surface->Flip();
    EXPECT_TRUE(layer::RecordedGlideDraws().empty());
}

// Capture is checked on the last row, which must come out as the last row of the bitmap: neither a
// flip nor a wrong stride would pass. The five source bits of red and blue move up by three and
// the six of green by two, with zeros filling the low bits. So white 0xFFFF becomes F8 FC F8 and
// not FF FF FF, and 0x8410 becomes 80 80 80.
TEST_F(GlideSurfaceTest, CaptureTurnsThe565FrontBufferIntoBgrBytes) {
    Open(layer::DefaultGlideScenario(), 512, 384);
    const std::vector<FxU16> pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410};
    GrLfbInfo_t info{};
    // The size member has to be filled in before the lock, as Glide uses it to identify the
    // structure.
    info.size = sizeof info;
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXTRUE);
    // The stride is in bytes while the pointer steps in 16-bit pixels, so it is halved. Using the
    // width in its place would miss the row, as the stride may be larger than 512 pixels.
    FxU16* row = static_cast<FxU16*>(info.lfbPtr) + 383 * (info.strideInBytes / 2);  // the last row
    std::copy(pixels.begin(), pixels.end(), row);
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);

    BitmapPtr bitmap(GFXBitmap::Create(512, 384, 24));
    ASSERT_NE(bitmap, nullptr);
    surface->CaptureToBitmap(bitmap.get());
    const u8* out = bitmap->pixels + 383 * bitmap->stride;
    const std::vector<u8> expected = {0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0xF8, 0xFC, 0xF8, 0x80, 0x80, 0x80};
    EXPECT_EQ(std::vector<u8>(out, out + expected.size()), expected);
    // The first number is the lock type. The test's own lock above was for writing and is recorded
    // with 1, so only the capture's read lock, with 0, can match here.
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {"grLfbLock(0, 0, 0, 0, 1, ptr) -> 1", "grLfbUnlock(0, 0) -> 1"}));

    // A bitmap of another size or depth is left alone.
    for (auto [w, h, d] : {std::array<i32, 3>{512, 383, 24}, std::array<i32, 3>{512, 384, 8}}) {
        BitmapPtr other(GFXBitmap::Create(w, h, d));
        std::fill(other->pixels, other->pixels + other->imageSize, u8{0x5A});
        layer::ClearRecordedGlideCalls();
        surface->CaptureToBitmap(other.get());
        EXPECT_TRUE(layer::RecordedGlideCalls().empty());
        EXPECT_EQ(other->pixels[0], 0x5A);
    }
}

TEST_F(GlideSurfaceTest, PaletteIsSentAndItsHazeColourSet) {
    Open();
    // A null palette is accepted and reported as success, but sends nothing.
    EXPECT_TRUE(surface->SetPalette(nullptr, 0, 256, true));
    EXPECT_TRUE(layer::RecordedGlideCalls().empty());
    GFXPalette palette;
    palette.sets[0].colors[3] = GFXPaletteEntry{0x12, 0x34, 0x56, 0};
    palette.sets[0].colors[200] = GFXPaletteEntry{0xAB, 0xCD, 0xEF, 0};
    palette.hazeColorIndex = 3;
    const u32 changes = gRenderStats.paletteChanges;
    // Colour tables built from the old palette are forgotten.
    gGlideTmus[0].tablePalette = -1;
    gGlideTmus[0].downloadedPalette = 7;
    EXPECT_TRUE(surface->SetPalette(&palette, 0, 256, true));
    EXPECT_EQ(gGlideTmus[0].tablePalette, GlideTmuRing::kNoPalette);
    EXPECT_EQ(gGlideTmus[0].downloadedPalette, GlideTmuRing::kNoPalette);
    EXPECT_EQ(surface->palette, &palette);
    EXPECT_EQ(gRenderStats.paletteChanges, changes + 1);
    // The haze colour is the palette entry at hazeColorIndex, here entry 3, packed as red, green,
    // blue into 0x123456. The whole table follows in the same call.
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {"grFogColorValue(0x123456)", "grTexDownloadTable(0, 2, ptr)"}));
    EXPECT_EQ(layer::GlideTexturePalette(GR_TMU0)[200], 0xABCDEFu);
}

// The vertex entries do not share one encoding. The entry with a colour cuts positions to
// sixteenths toward zero, 10.3 to 10.25, while the plain one adds the snap bias and lets float
// rounding do it, 10.3 to 10.3125. Depth is scaled by 65535 and colours by 255. Anyone changing
// one path must not assume that the other follows.
TEST_F(GlideSurfaceTest, VertexEncodingsAndThePolygonLimit) {
    Open();
    T().SetShadeMode(S(), 4);
    T().SetHazeMode(S(), 32);
    const ProjectedVertex p{10.3f, 20.96f, 0.5f};
    const TextureCoord tex{0.5f, 1.0f};
    const VertexColour colour{0.5f, 1.0f, 0.0f, 0.25f, 1.0f};
    T().AddVertexColour(S(), &p, &colour, 0);
    // Entries 13 and 14 pass no colour record: shade mode 1 and haze mode 8.
    T().SetShadeMode(S(), 1);
    T().SetHazeMode(S(), 8);
    T().AddVertexTex(S(), &p, &tex, 0);
    T().AddVertex(S(), &p, 0);
    const win::GrVertex* v = Glide::gDraw.vertices;
    EXPECT_EQ(v[0].x, 10.25f);  // cut to 1/16 toward zero
    EXPECT_EQ(v[0].y, 20.9375f);
    EXPECT_EQ(v[0].ooz, 0.5f * 65535.0f);
    EXPECT_EQ(v[0].r, 255.0f);
    EXPECT_EQ(v[0].b, 0.25f * 255.0f);
    EXPECT_EQ(v[0].a, 0.5f * 255.0f);  // the haze rides in the alpha
    // Texture coordinates are scaled to 255 with a half added, then multiplied by the vertex's 0.5
    // because Glide wants s and t divided by w: s is (127.5 + 0.5) x 0.5 = 64, and t is 255.5 x
    // 0.5 = 127.75.
    EXPECT_EQ(v[1].tmuvtx[0].sow, (0.5f * 255.0f + 0.5f) * 0.5f);
    EXPECT_EQ(v[1].tmuvtx[0].tow, (255.0f + 0.5f) * 0.5f);
    EXPECT_EQ(v[2].x, 10.3f + Glide::kSnapBias);  // four fractional bits kept: 786442.3125
    EXPECT_EQ(v[2].x - Glide::kSnapBias, 10.3125f);
    T().EmitPolygon(S());
    EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grDrawPolygonVertexList(3"), 1u);

    // More vertices than the buffer holds: the polygon is rejected whole and
    // the next one is drawn as usual.
    layer::ClearRecordedGlideCalls();
    for (int i = 0; i < Glide::kMaxVertices + 5; ++i) T().AddVertex(S(), &p, 0);
    // The count stops at the capacity, so the extra five vertices are not written past the end of
    // the buffer. The overflow is remembered until EmitPolygon, which sends nothing and clears it
    // along with the queue.
    EXPECT_EQ(Glide::gDraw.vertexCount, Glide::kMaxVertices);
    T().EmitPolygon(S());
    EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grDrawPolygonVertexList"), 0u);
    for (int i = 0; i < 3; ++i) T().AddVertex(S(), &p, 0);
    T().EmitPolygon(S());
    EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grDrawPolygonVertexList(3"), 1u);
}

// Entries 14 and 16 may come without a texture coordinate: the vertex is
// made as for the origin, in every texture mode.
TEST_F(GlideSurfaceTest, VerticesWithoutATextureCoordinateTakeTheOrigin) {
    Open();
    const ProjectedVertex p{10.3f, 20.96f, 0.5f};
    const TextureCoord origin{0.0f, 0.0f};
    const VertexColour colour{0.5f, 1.0f, 0.0f, 0.25f, 1.0f};
    for (const u32 mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "texture mode " << mode);
        T().SetTextureMode(S(), mode);
        // The vertices are queued in pairs, without and then with an explicit origin, so slots 0
        // and 1 must be equal, as must slots 2 and 3.
        T().AddVertexTex(S(), &p, nullptr, 0);
        T().AddVertexTex(S(), &p, &origin, 0);
        T().AddVertexTexColour(S(), &p, nullptr, &colour, 0);
        T().AddVertexTexColour(S(), &p, &origin, &colour, 0);
        ASSERT_EQ(Glide::gDraw.vertexCount, 4);
        const win::GrVertex* v = Glide::gDraw.vertices;
        // The comparison covers the whole structure byte by byte, so a coordinate member that only
        // one of the two paths writes would show up as well.
        EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof v[0]), 0);
        EXPECT_EQ(std::memcmp(&v[2], &v[3], sizeof v[0]), 0);
        // Emitting empties the queue, so that the next mode starts at slot 0 again and the count
        // of 4 holds.
        T().EmitPolygon(S());
    }
}

// Line ends wait in the same vertex buffer as polygons until FlushLineBatch sends them two at a
// time: vertices 0 and 1 make the first line, 2 and 3 the second. The flush replaces the alpha of
// each vertex with the constant alpha, so the queued colour does not matter.
TEST_F(GlideSurfaceTest, QueuedLinesAreDrawnAsPairsInTheLineColour) {
    Open();
    const ProjectedVertex ends[5] = {{10, 20, 0.5f}, {30, 40, 0.5f}, {50, 60, 0.25f}, {70, 80, 0.25f}, {5, 5, 1}};
    const TextureCoord tex{0, 0};
    const VertexColour colour{1, 1, 1, 1, 0};
    for (const ProjectedVertex& p : ends) T().AddVertexTexColour(S(), &p, &tex, &colour, 0);
    Glide::FlushLineBatch(S(), 7);
    const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 2u);  // the odd fifth vertex is dropped
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].kind, layer::GlidePrimitive::kLine);
        ASSERT_EQ(draws[i].vertices.size(), 2u);
        for (std::size_t e = 0; e < 2; ++e) {
            // The coordinates are whole numbers, which the bias leaves exact, so taking it off
            // again gives back the input and a strict comparison is possible.
            EXPECT_EQ(draws[i].vertices[e].x - Glide::kSnapBias, ends[i * 2 + e].x);
            EXPECT_EQ(draws[i].vertices[e].y - Glide::kSnapBias, ends[i * 2 + e].y);
            EXPECT_EQ(draws[i].vertices[e].a, Glide::gDraw.constantAlpha);
        }
    }
    // The flat colour set-up of the line routine comes before the lines.
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {"grColorCombine(3, 8, 1, 2, 0)", "grDrawLine(ptr, ptr)"}));
    EXPECT_EQ(Glide::gDraw.vertexCount, 0);

    // An empty queue, and one that overflowed, draw nothing and leave it empty.
    layer::ClearRecordedGlideCalls();
    Glide::FlushLineBatch(S(), 7);
    // Two more than the buffer holds, an even number, so it is the overflow and not an odd end
    // that keeps the lines from being drawn. As with polygons the whole batch is dropped.
    for (int i = 0; i < Glide::kMaxVertices + 2; ++i) T().AddVertexTexColour(S(), &ends[0], &tex, &colour, 0);
    Glide::FlushLineBatch(S(), 7);
    EXPECT_TRUE(layer::RecordedGlideDraws().empty());
    EXPECT_EQ(Glide::gDraw.vertexCount, 0);
}

TEST_F(GlideSurfaceTest, ModeChangesSendTheirCombines) {
    Open();
    struct Case {
        u32 mode;
        Calls calls;
    };
    // Mode 1 is set first so that the opening case, mode 0, is a real change whatever mode a new
    // surface starts in.
    T().SetAlphaMode(S(), 1);
    // In Glide's numbering the blend factors 4 and 0 are one and zero, and 1 and 5 are source
    // alpha and its complement. Mode 0 thus overwrites the frame, modes 1 to 3 mix by alpha and
    // differ in where that alpha comes from, and mode 5 adds the scaled source to the frame.
    const Case alphaModes[] = {
        {0, {"grConstantColorValue(0xFF000000)", "grAlphaBlendFunction(4, 0, 4, 0)"}},
        {1, {"grAlphaBlendFunction(1, 5, 4, 4)", "grAlphaCombine(1, 0, 1, 2, 0)"}},
        {2, {"grConstantColorValue(0xFF000000)", "grAlphaBlendFunction(1, 5, 4, 4)", "grAlphaCombine(1, 0, 0, 2, 0)"}},
        {3, {"grAlphaBlendFunction(1, 5, 4, 4)", "grAlphaCombine(3, 1, 1, 1, 0)"}},
        {5, {"grAlphaBlendFunction(1, 4, 4, 4)", "grAlphaCombine(1, 0, 1, 2, 0)"}},
        {6, {"grColorCombine(3, 3, 1, 1, 0)", "grAlphaBlendFunction(0, 6, 4, 4)", "grAlphaCombine(1, 0, 1, 2, 0)"}},
    };
    for (const Case& c : alphaModes) {
        SCOPED_TRACE(testing::Message() << "alpha mode " << c.mode);
        layer::ClearRecordedGlideCalls();
        T().SetAlphaMode(S(), c.mode);
        EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), c.calls));
        // Exactly one blend setting a change: a mode that first went back to a neutral state would
        // send two.
        EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grAlphaBlendFunction"), 1u);
    }
    // Function 7 lets every pixel pass and 3 passes nearer or equal ones; the mask says whether
    // depth is written. Mode 0 therefore neither tests nor writes, 1 does both, 2 only tests, and
    // 3 and 4 write without testing. The list is compared as a whole, so an additional call would
    // fail.
    const Case depthModes[] = {
        {0, {"grDepthBufferFunction(7)", "grDepthMask(0)"}}, {1, {"grDepthBufferFunction(3)", "grDepthMask(1)"}},
        {2, {"grDepthBufferFunction(3)", "grDepthMask(0)"}}, {3, {"grDepthBufferFunction(7)", "grDepthMask(1)"}},
        {4, {"grDepthBufferFunction(7)", "grDepthMask(1)"}},
    };
    for (const Case& c : depthModes) {
        SCOPED_TRACE(testing::Message() << "depth mode " << c.mode);
        layer::ClearRecordedGlideCalls();
        T().SetDepthTest(S(), c.mode);
        EXPECT_EQ(layer::RecordedGlideCalls(), c.calls);
    }

    // A texture mode set again does nothing, unless a point came between.
    T().SetTextureMode(S(), 1);
    layer::ClearRecordedGlideCalls();
    T().SetTextureMode(S(), 1);
    EXPECT_TRUE(layer::RecordedGlideCalls().empty());
    const GFXPoint at{5, 5};
    // Drawing a point sets up its own flat colour and so overwrites the combine state. The
    // remembered texture mode is no longer what the board holds, and setting the same mode must
    // send it again.
    T().DrawPoint(S(), &at, 1.0f, 0);
    layer::ClearRecordedGlideCalls();
    T().SetTextureMode(S(), 1);
    EXPECT_EQ(layer::RecordedGlideCalls(), (Calls{"grColorCombine(3, 1, 0, 1, 0)", "guTexCombineFunction(0, 1)"}));
    // Haze modes: the fog follows, unchanged modes send nothing.
    layer::ClearRecordedGlideCalls();
    T().SetHazeMode(S(), 16);
    T().SetHazeMode(S(), 16);
    T().SetHazeMode(S(), 8);
    // Three settings give two calls: 16 switches the fog on, the repeated 16 is skipped, and 8
    // switches it off.
    EXPECT_EQ(layer::RecordedGlideCalls(), (Calls{"grFogMode(1)", "grFogMode(0)"}));
}

// A surface made after another one opens a board in Glide's initial state:
// the modes the last surface left are sent to it again when set, not taken
// as already there (a second Glide session drew without its fog).
TEST_F(GlideSurfaceTest, ANewSurfaceSendsItsModesAgain) {
    Open();
    T().SetHazeMode(S(), 16);
    T().SetTextureMode(S(), 1);
    // The separate reset is needed. In the next line Create runs before unique_ptr lets go of its
    // old pointer, so without it the second surface would be opened while the first was still
    // alive.
    surface.reset();
    surface.reset(Glide::Surface::Create(nullptr, 640, 480, 1));
    ASSERT_NE(surface, nullptr);
    layer::ClearRecordedGlideCalls();
    T().SetHazeMode(S(), 16);
    T().SetTextureMode(S(), 1);
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {"grFogMode(1)", "grColorCombine(3, 1, 0, 1, 0)"}));
}

// With two texture units, mode 2 loads the texture and the light map together, and the first unit
// multiplies its own texture with the output of the second. Both lists are compared whole, so the
// order of the calls counts.
TEST_F(GlideSurfaceTest, TwoUnitBoardsCombineTextureAndLightMapInOnePass) {
    Open(Board(GR_SSTTYPE_VOODOO, 4, false, 2));
    EXPECT_EQ(surface->tmuCount, 2);
    T().SetTextureMode(S(), 0);
    layer::ClearRecordedGlideCalls();
    T().SetTextureMode(S(), 2);
    EXPECT_EQ(layer::RecordedGlideCalls(),
              (Calls{"grFogColorValue(0x0)", "grHints(0, 0x10)", "grTexClampMode(1, 1, 1)", "grColorCombine(3, 1, 0, 1, 0)",
                     "grTexCombine(0, 3, 1, 3, 1, 0, 0)", "grTexCombine(1, 1, 0, 1, 0, 0, 0)"}));
    layer::ClearRecordedGlideCalls();
    // Going back to mode 1 has to undo the hint that the second unit has coordinates of its own,
    // and to let unit 0 pass its texture alone. Unit 1's combine needs no change, since unit 0 no
    // longer reads it.
    T().SetTextureMode(S(), 1);
    EXPECT_EQ(layer::RecordedGlideCalls(),
              (Calls{"grHints(0, 0x0)", "grColorCombine(3, 1, 0, 1, 0)", "grTexCombine(0, 1, 0, 1, 0, 0, 0)"}));
}

// A light map of w x h samples from the shared pool, every sample bright.
LightMapRecord* LightMap(u8 w, u8 h, u8 x = 0, u8 y = 0) {
    // The pool is asked for w x h samples, and null is handed on when it has none. Samples are 16
    // bits wide and set to all ones; x and y shift the map against the texture and go into the
    // light offsets.
    LightMapRecord* lm = GFXAllocLightMap(nullptr, w * h);
    if (lm == nullptr) return nullptr;
    lm->width = w;
    lm->height = h;
    lm->x = x;
    lm->y = y;
    for (int i = 0; i < w * h; ++i) lm->Samples()[i] = 0xFFFF;
    return lm;
}

TEST_F(GlideSurfaceTest, LightMapsAreDoubledUpToGlidesAspectLimit) {
    Open();
    BitmapPtr bitmap(GFXBitmap::Create(64, 64, 8));
    struct Case {
        u8 w, h;
        i32 pw, ph;
    };
    // Each side first goes up to a power of two, 3 x 5 to 4 x 8. Then the shorter side is doubled
    // until the sides are at most 8 to 1, the narrowest shape Glide takes: 2 x 32 would be 16 to 1
    // and becomes 4 x 32, and 32 x 1 goes through 2 to 4.
    const Case cases[] = {{2, 32, 4, 32}, {1, 16, 2, 16}, {32, 1, 32, 4}, {4, 4, 4, 4}, {3, 5, 4, 8}, {2, 2, 2, 2}};
    u32 key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.w} << "x" << int{c.h});
        // Each case uses a new key, so the look-up cannot return the entry of an earlier case.
        // LookUpTexture also makes the entry it finds the current one, which is what Current()
        // reads.
        T().RegisterTexture(S(), 64, key, 0, 64, 0, 0, 0, LightMap(c.w, c.h), bitmap.get(), 0);
        ASSERT_TRUE(T().LookUpTexture(S(), key, 0));
        const GlideTextureCacheEntry* e = Glide::gDraw.textures->Current();
        EXPECT_EQ(e->lightWidth, c.pw);
        EXPECT_EQ(e->lightHeight, c.ph);
        ++key;
    }
    // Scales and offsets of a sub-rectangle with a shifted light map: with L
    // the bitmap's longer side and M the larger light-map side.
    T().RegisterTexture(S(), 32, 99, 0, 16, 16, 8, 2, LightMap(9, 5, 1, 2), bitmap.get(), 0);
    ASSERT_TRUE(T().LookUpTexture(S(), 99, 0));
    const GlideTextureCacheEntry* e = Glide::gDraw.textures->Current();
    EXPECT_EQ(e->scaleU, 128.0f);   // 32 x 256 / 64
    EXPECT_EQ(e->scaleV, 64.0f);
    EXPECT_EQ(e->offsetU, 64.0f);   // 16 x 256 / 64
    EXPECT_EQ(e->offsetV, 32.0f);
    EXPECT_EQ(e->lightScaleU, 8.0f * 256.0f / 16.0f);  // (32 >> 2) x 256 / M, M = 16
    EXPECT_EQ(e->lightScaleV, 4.0f * 256.0f / 16.0f);
    // The first term moves the map by its own x of 1, turned from texels into light map units: 128
    // / 32 = 4. The 8 is half a sample, since 256 units span 16 samples, and it puts the look-up
    // at sample centres. The result is 12.
    EXPECT_EQ(e->lightOffsetU, 1.0f * 128.0f / 32.0f + 8.0f);
    EXPECT_EQ(e->lightOffsetV, 2.0f * 64.0f / 16.0f + 8.0f);
    EXPECT_EQ(e->clamped, 0);
    // The whole bitmap with a light map that exactly covers it is clamped.
    T().RegisterTexture(S(), 64, 100, 0, 64, 0, 0, 3, LightMap(9, 9), bitmap.get(), 0);
    ASSERT_TRUE(T().LookUpTexture(S(), 100, 0));
    EXPECT_EQ(Glide::gDraw.textures->Current()->clamped, 1);
}

// A board with one unit draws the polygon twice: first the light map, replacing what is in the
// frame, then the texture with blend factors 0 and 2, which multiply the frame by the source
// colour. Fog is off in the second pass. Afterwards the clamp, fog colour and plain blend are put
// back, so that the next polygon starts from the expected state.
TEST_F(GlideSurfaceTest, OneUnitLightMappedPolygonsDrawInTwoPasses) {
    Open();
    BitmapPtr bitmap(GFXBitmap::Create(16, 16, 8));
    T().RegisterTexture(S(), 16, 7, 8, 16, 0, 0, 0, LightMap(4, 4), bitmap.get(), 0);
    ASSERT_TRUE(T().LookUpTexture(S(), 7, 8));
    T().SetHazeMode(S(), 8);
    T().SetTextureMode(S(), 2);
    const u32 polygons = gRenderStats.polygonsDrawn;
    const ProjectedVertex p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    const TextureCoord t[3] = {{0, 0}, {1, 0}, {0, 1}};
    const VertexColour c{0, 1, 1, 1, 1};
    // The record is cleared after the modes are set, so everything checked below comes from
    // queuing and emitting the polygon. The texture memory is filled at that point and not at
    // registration.
    layer::ClearRecordedGlideCalls();
    for (int i = 0; i < 3; ++i) T().AddVertexTexColour(S(), &p[i], &t[i], &c, 0);
    T().EmitPolygon(S());
    const Calls calls = layer::RecordedGlideCalls();
    EXPECT_TRUE(InOrder(calls, {"grTexClampMode(0, 1, 1)", "grFogColorValue(0xFFFFFFFF)", "grTexDownloadMipMap(0",
                                "grAlphaBlendFunction(4, 0, 4, 0)", "grDrawPolygonVertexList(3, ptr)",
                                "grTexClampMode(0, 0, 0)", "grAlphaTestFunction(7)", "grColorCombine(3, 8, 1, 1, 0)",
                                "guTexCombineFunction(0, 1)", "grAlphaCombine(3, 8, 1, 2, 0)",
                                "grAlphaBlendFunction(0, 2, 4, 0)", "grFogMode(0)", "grFogColorValue(0x0)",
                                "grDrawPolygonVertexList(3, ptr)", "grFogColorValue(0x0)",
                                "grAlphaBlendFunction(4, 0, 4, 0)", "grTexClampMode(0, 1, 1)"}));
    EXPECT_EQ(Count(calls, "grTexDownloadMipMap(0"), 2u);  // the light map, then the texture
    // The statistic counts polygons and not passes, so two draws add one.
    EXPECT_EQ(gRenderStats.polygonsDrawn, polygons + 1);
    // The first pass reads the light map, the second the texture, each by
    // its own scale: s of the second vertex is 256 for the texture.
    const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The coordinates are rewritten between the passes: s of 1 times the texture's own scale, 16 x
    // 256 / 16, is 256.
    EXPECT_EQ(draws[1].vertices[1].tmuvtx[0].sow, 256.0f);

    // A second polygon finds the light map resident: one download fewer.
    layer::ClearRecordedGlideCalls();
    for (int i = 0; i < 3; ++i) T().AddVertexTexColour(S(), &p[i], &t[i], &c, 0);
    T().EmitPolygon(S());
    // No download at all is expected, so the texture of the first polygon is still resident as
    // well.
    EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grTexDownloadMipMap"), 0u);
}

// The fill routine of the filled-texture test: counts its calls and keeps
// the last size it was asked for.
int gFills = 0;
i32 gFillSide = 0;
// Writes the first key into every pixel and ignores the second. It takes the size from the target,
// which is how the test learns what size the surface asked for.
void FillTile(GFXBitmap* target, u32 key0, u32) {
    ++gFills;
    gFillSide = target->width;
    std::fill(target->pixels, target->pixels + target->imageSize, static_cast<u8>(key0));
}

// A filled texture has no bitmap; it is registered with a routine that makes its pixels when they
// are first needed for drawing. The test follows the counter of that routine together with the
// number of downloads, since a rebuild without a download, or the reverse, would leave the wrong
// picture on the board.
TEST_F(GlideSurfaceTest, FilledTexturesAreBuiltOnceUntilTheirSizeChanges) {
    Open();
    gFills = 0;
    T().RegisterLightMap(S(), FillTile, 5, 6, 16, 0, 0, LightMap(5, 3));
    ASSERT_TRUE(T().LookUpTexture(S(), 5, 6));
    const GlideTextureCacheEntry* e = Glide::gDraw.textures->Current();
    // The map is 5 samples wide, padded to 8. Four steps of the eight are used, so the scale is
    // 128, and half a sample is 16.
    EXPECT_EQ(e->lightScaleU, 4.0f / 8.0f * 256.0f);  // (5 - 1) / 8 x 256
    EXPECT_EQ(e->lightOffsetU, 128.0f / 8.0f);
    EXPECT_EQ(e->clamped, 1);
    T().SetTextureMode(S(), 2);
    const ProjectedVertex p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    const TextureCoord t[3] = {{0, 0}, {1, 0}, {0, 1}};
    const VertexColour c{0, 1, 1, 1, 1};
    // Draws the same triangle each time and returns how many textures had to be sent for it.
    const auto polygon = [&] {
        layer::ClearRecordedGlideCalls();
        for (int i = 0; i < 3; ++i) T().AddVertexTexColour(S(), &p[i], &t[i], &c, 0);
        T().EmitPolygon(S());
        return Count(layer::RecordedGlideCalls(), "grTexDownloadMipMap");
    };
    const u32 built = gRenderStats.litTexturesBuilt;
    EXPECT_EQ(polygon(), 2u);  // the light map and the built texture
    // Only now has the routine run, once; registration and look-up alone do not call it.
    EXPECT_EQ(gFills, 1);
    EXPECT_EQ(gFillSide, 16);
    EXPECT_EQ(gRenderStats.litTexturesBuilt, built + 1);
    EXPECT_EQ(polygon(), 0u);  // both resident now
    EXPECT_EQ(gFills, 1);
    // The same size again changes nothing; a new size builds it anew.
    T().SetFillTextureSize(S(), 16);
    EXPECT_EQ(polygon(), 0u);
    T().SetFillTextureSize(S(), 32);
    // Only the built texture is sent again. The light map does not depend on the fill size and
    // stays resident.
    EXPECT_EQ(polygon(), 1u);
    EXPECT_EQ(gFills, 2);
    EXPECT_EQ(gFillSide, 32);
    // Flushing the cache forgets the entry and what is resident.
    T().FlushTextureCache(S());
    EXPECT_FALSE(T().LookUpTexture(S(), 5, 6));
}

// Mode 2 asks for a light map, but this entry has none. The polygon must then fall back to a
// single pass with the texture's own coordinates, with one download, and not multiply by a missing
// map.
TEST_F(GlideSurfaceTest, TexturesRegisteredWithoutALightMapDrawTheirTextureAlone) {
    Open();
    BitmapPtr bitmap(GFXBitmap::Create(16, 16, 8));
    T().RegisterTexture(S(), 16, 1, 2, 16, 0, 0, 0, nullptr, bitmap.get(), 0);
    ASSERT_TRUE(T().LookUpTexture(S(), 1, 2));
    EXPECT_EQ(T().GetLightMap(S()), nullptr);
    T().SetTextureMode(S(), 2);
    const ProjectedVertex p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    const TextureCoord t[3] = {{0, 0}, {1, 0}, {0, 1}};
    const VertexColour c{0, 1, 1, 1, 1};
    layer::ClearRecordedGlideCalls();
    for (int i = 0; i < 3; ++i) T().AddVertexTexColour(S(), &p[i], &t[i], &c, 0);
    T().EmitPolygon(S());
    const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[1].tmuvtx[0].sow, 256.0f);
    EXPECT_EQ(Count(layer::RecordedGlideCalls(), "grTexDownloadMipMap"), 1u);
}

TEST_F(GlideSurfaceTest, BitmapsAreDrawnAsClippedTexturedQuads) {
    Open();
    BitmapPtr bitmap(GFXBitmap::Create(32, 16, 8));
    const GFXPoint at{10, 20};
    // s, t in Glide's units: 256 across the 32 texels of the longer side.
    const auto quad = [&](u32 flags) {
        layer::ClearRecordedGlideCalls();
        T().DrawBitmap(S(), bitmap.get(), &at, flags);
        const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
        return draws.empty() ? std::vector<win::GrVertex>{} : draws[0].vertices;
    };
    // The quad runs from the point to the point plus the size, 10 + 32 = 42 and 20 + 16 = 36. Both
    // directions share the scale of the longer side, 8 units a texel, so the 16 rows reach only
    // 128.
    std::vector<win::GrVertex> v = quad(0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[2].x, 42.0f);
    EXPECT_EQ(v[2].y, 36.0f);
    EXPECT_EQ(v[0].tmuvtx[0].sow, 0.0f);
    EXPECT_EQ(v[2].tmuvtx[0].sow, 256.0f);
    EXPECT_EQ(v[2].tmuvtx[0].tow, 128.0f);
    // The braces hold the texture description: the 32-texel level twice, since there is just one
    // level, the 2 to 1 shape and the 8-bit palette format.
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(), {"grTexDownloadMipMap(0, 0, 3, {3, 3, 2, 5})",
                                                      "grColorCombine(3, 8, 1, 1, 0)", "guTexCombineFunction(0, 1)",
                                                      "grDrawPolygonVertexList(4, ptr)"}));
    // Mirrored left to right and upside down: the texture coordinates swap.
    v = quad(3);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].tmuvtx[0].sow, 256.0f);
    EXPECT_EQ(v[0].tmuvtx[0].tow, 128.0f);
    // Cut by the clip rectangle: the visible part of the texture only.
    surface->clipRect = GFXRect{20, 0, 639, 479};
    v = quad(0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 20.0f);
    EXPECT_EQ(v[0].tmuvtx[0].sow, 80.0f);  // 10 texels in
    surface->clipRect = GFXRect{100, 100, 639, 479};
    EXPECT_TRUE(quad(0).empty());
    // The full clip is put back, because the draws below need a visible quad.
    surface->clipRect = GFXRect{0, 0, 639, 479};

    // A transparent bitmap is keyed and point-sampled for its draw only; an
    // alpha bitmap goes down with its alpha and is blended.
    bitmap->flags = GFXBitmap::kOwnsPixels | 1;  // transparent
    quad(0);
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(),
                        {"grTexFilterMode(0, 0, 0)", "grChromakeyValue(0x0)", "grChromakeyMode(1)",
                         "grDrawPolygonVertexList(4, ptr)", "grChromakeyMode(0)", "grTexFilterMode(0, 1, 1)"}));
    bitmap->flags = GFXBitmap::kOwnsPixels | 4;  // with alpha
    // The copy on the board is still in the plain index format. A change of the flags alone does
    // not replace it, so the bitmap has to be dropped from the cache explicitly.
    T().RefreshBitmapTexture(S(), bitmap.get(), 0);  // dropped: the next draw downloads it again
    quad(0);
    EXPECT_TRUE(InOrder(layer::RecordedGlideCalls(),
                        {"grTexDownloadMipMap(0, ", "grAlphaBlendFunction(1, 5, 4, 4)", "grAlphaCombine(3, 1, 1, 1, 0)",
                         "grDrawPolygonVertexList(4, ptr)", "grAlphaBlendFunction(4, 0, 4, 0)"}));
    const Calls calls = layer::RecordedGlideCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) {
                                return c.rfind("grTexDownloadMipMap", 0) == 0 && c.find("{3, 3, 2, 14}") != std::string::npos;
                            }),
              1)
        << "downloaded as alpha and index (format 14)";
}

TEST_F(GlideSurfaceTest, PointsAndRectanglesKeepToTheClipRectangle) {
    Open();
    surface->clipRect = GFXRect{10, 20, 30, 40};
    struct Case {
        i32 x, y;
        bool drawn;
    };
    // Both edges of the clip belong to it: 30,40 and 10,20 are drawn, while one step further, 31
    // or 41 or 9, is not.
    const Case points[] = {{30, 40, true}, {10, 20, true}, {31, 40, false}, {30, 41, false}, {9, 25, false}};
    for (const Case& c : points) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        layer::ClearRecordedGlideCalls();
        const GFXPoint at{c.x, c.y};
        T().DrawPoint(S(), &at, 0.5f, 0);
        const std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
        ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            // Points are placed at pixel centres, half a pixel in, and the depth argument goes
            // straight into 1/w.
            EXPECT_EQ(draws[0].vertices[0].x, c.x + 0.5f);
            EXPECT_EQ(draws[0].vertices[0].oow, 0.5f);
        }
    }
    // A one-pixel rectangle is two triangles over exactly that pixel; one
    // reaching past the clip is cut to it.
    layer::ClearRecordedGlideCalls();
    // Rectangles include their last pixel, so left 12 and right 12 is one pixel wide. The far edge
    // is therefore one past it: 12.5 to 13.5 across and down to 23.5.
    const GFXRect one{12, 22, 12, 22};
    T().FillRect(S(), &one, 1.0f, 0);
    std::vector<layer::GlideDrawRecord> draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices[0].x, 12.5f);
    EXPECT_EQ(draws[0].vertices[1].x, 13.5f);
    EXPECT_EQ(draws[0].vertices[2].y, 23.5f);
    layer::ClearRecordedGlideCalls();
    const GFXRect wide{0, 0, 100, 100};
    T().FillRect(S(), &wide, 1.0f, 0);
    draws = layer::RecordedGlideDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices[0].x, 10.5f);
    // The right edge is cut to 30 and then moved one on, 30 + 1 + 0.5 = 31.5; the bottom gives
    // 41.5 from 40 in the same way.
    EXPECT_EQ(draws[0].vertices[2].x, 31.5f);
    EXPECT_EQ(draws[0].vertices[2].y, 41.5f);
    // A line wholly outside draws nothing; one crossing is cut, both ends lit.
    layer::ClearRecordedGlideCalls();
    const GFXPoint a{0, 0}, b{5, 5}, c{0, 30}, d{100, 30};
    T().DrawLine(S(), &a, &b, 0);
    EXPECT_TRUE(layer::RecordedGlideDraws().empty());
    T().DrawLine(S(), &c, &d, 0);
    draws = layer::RecordedGlideDraws();
    // The end pixels are drawn as points of their own in addition to the line. Unlike the
    // rectangle, the line stops at the centre of the last pixel inside the clip, 30.5, with no
    // step beyond it.
    ASSERT_EQ(draws.size(), 3u);  // the line and its two end points
    EXPECT_EQ(draws[0].vertices[0].x, 10.5f);
    EXPECT_EQ(draws[0].vertices[1].x, 30.5f);
}

}  // namespace
