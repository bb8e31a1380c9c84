// The software raster table's entries and the rasteriser state they set: the
// entries installed at start and switched by the sort mode, the mode word,
// the split flag, the colour map, the current colour, the texture and palette
// set selection, and what a palette change forgets.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/gfxfont.h"
#include "gfx/software/sw2d.h"
#include "gfx/software/swdevice_fixture.h"

using namespace swdev;

namespace {

using Entry = void (*)();
// Casts a routine of whatever signature to the one Entry type, so that routines with different
// parameters can sit in one array and be compared. The result is only compared here; calling
// through it would be undefined, because the signature no longer matches.
template <typename F>
Entry E(F f) {
    return reinterpret_cast<Entry>(f);
}
// Reads the table as a flat array of function pointers, so an index is an entry's position in the
// struct's declaration order. Adding, removing or moving a member shifts the index of those after
// it, and the list in the first test must follow. The index must stay below kEntryCount.
Entry At(const GFXRasterTable& t, int index) { return reinterpret_cast<const Entry*>(&t)[index]; }

class SoftStateTest : public SoftTest {};

// Pins both the order of the table and the routine in each listed slot. Slots that hold
// GFXEmptyRoutine are told apart only by their argument types, so 12 and 44 expect the very same
// instantiation, as do 21 and 23.
TEST_F(SoftStateTest, TableHoldsTheSoftwareRoutines) {
    const GFXRasterTable& t = gSoftwareRasterTable;
    const struct {
        int index;
        Entry routine;
    } expected[] = {
        {0, E(SoftClear)},
        {1, E(SoftDrawPoint)},
        {2, E(SoftDrawLine)},
        {3, E(SoftDrawRect)},
        {4, E(SoftFillRect)},
        {5, E(SoftDrawBitmap)},
        {6, E(SoftDrawBitmapRect)},
        {7, E(SoftStretchBitmap)},
        {8, E(SoftDrawSurfaceAt)},
        {9, E(DrawTextAt)},
        {10, E(DrawTextInRect)},
        {11, E(SoftBegin3D)},
        {12, E(GFXEmptyRoutine<GFXSurface*>)},
        {13, E(SoftAddVertex)},
        {14, E(SoftAddVertexTex)},
        {15, E(SoftAddVertexColour)},
        {16, E(SoftAddVertexTexColour)},
        {17, E(SoftEmitPolygonNow)},
        {18, E(SoftSetShadeMode)},
        {19, E(SoftSetHazeMode)},
        {20, E(SoftSetAlphaMode)},
        {21, E(GFXEmptyRoutine<GFXSurface*, const GFXColorF*>)},
        {22, E(SoftSetColourIndex)},
        {23, E(GFXEmptyRoutine<GFXSurface*, const GFXColorF*>)},
        {24, E(GFXEmptyRoutine<GFXSurface*, u32>)},
        {25, E(SoftSetLightColour)},
        {26, E(SoftSetLightIntensity)},
        {27, E(SoftSetHazeValue)},
        {28, E(GFXEmptyRoutine<GFXSurface*, f32>)},
        {29, E(SoftSetTransparency)},
        {30, E(SoftSetTexture)},
        {31, E(SoftSetTextureMode)},
        {32, E(SoftSetPerspectiveCorrection)},
        {36, E(GFXAllocLightMap)},
        {43, E(SoftSetDepthTest)},
        {44, E(GFXEmptyRoutine<GFXSurface*>)},
        {45, E(SoftSetTextureRepeat)},
        {46, E(GFXEmptyRoutine<GFXSurface*, GFXBitmap*, u8>)},
        {47, E(SoftAllowPerspectiveCorrection)},
        {48, E(GFXEmptyRoutine<GFXSurface*, f32, f32>)},
        {49, E(SoftGetHazeMode)},
        {50, E(SoftGetHazeValue)},
    };
    for (const auto& e : expected) EXPECT_EQ(At(t, e.index), e.routine) << "entry " << e.index;
    // Covers the slots that the list leaves out, 33 to 35 and 37 to 42: they must hold some
    // routine, but which one is not fixed here.
    for (int i = 0; i < GFXRasterTable::kEntryCount; ++i) EXPECT_NE(At(t, i), nullptr) << "entry " << i;

    // New memory surfaces take the table once it is installed.
    std::unique_ptr<GFXMemSurface> s(GFXMemSurface::CreateSized(4, 4, 8));
    // Compares addresses: the surface refers to the one global table and has no copy of its own,
    // so entries that a sort mode swaps later are seen through this surface too.
    EXPECT_EQ(s->rasterTable, &gSoftwareRasterTable);
    EXPECT_EQ(gRenderOptions.option0, 0);
    EXPECT_EQ(gRenderOptions.option1, 0);
    EXPECT_EQ(gRenderOptions.swapInterval, 1);
}

// Modes 1 to 4 install the recording set of entries and mode 0 the immediate set. Mode 0 stands
// last in the list so that the loop leaves the immediate entries in place for the exact checks
// after it.
TEST_F(SoftStateTest, SortModeSwitchesTheFrameEndEmitterPointAndRectangle) {
    GFXRasterTable& t = gSoftwareRasterTable;
    Canvas c(8, 8, palette());
    struct Case {
        u32 mode;
        bool span;
        // Expected only for the recording modes: 0 for modes 1 and 2, 1 for modes 3 and 4. The
        // value in the mode 0 row is a filler that is not compared.
        u32 keyFlags;
    } cases[] = {{1, true, 0}, {2, true, 0}, {3, true, 1}, {4, true, 1}, {0, false, 0}};
    for (const Case& k : cases) {
        t.SetDepthTest(c.s(), k.mode);
        EXPECT_EQ(gSoftRaster.sortMode, k.mode);
        // Comparing the equality with a bool tests both directions: for mode 0 the entry must
        // differ from the recording routine, not merely be something valid.
        EXPECT_EQ(t.End3D == SoftEnd3D, k.span) << k.mode;
        EXPECT_EQ(t.EmitPolygon == SoftEmitPolygonSpan, k.span) << k.mode;
        EXPECT_EQ(t.DrawPoint == SoftPointRecord, k.span) << k.mode;
        EXPECT_EQ(t.FillRect == SoftRectRecord, k.span) << k.mode;
        if (k.span) {
            EXPECT_EQ(gSoftRaster.keyFlags, k.keyFlags) << k.mode;
        }
    }
    EXPECT_EQ(t.End3D, GFXEmptyRoutine<GFXSurface*>);
    EXPECT_EQ(t.EmitPolygon, SoftEmitPolygonNow);
    EXPECT_EQ(t.DrawPoint, SoftDrawPoint);
    EXPECT_EQ(t.FillRect, SoftFillRect);

    // A value beyond 4 is stored and changes nothing else.
    t.SetDepthTest(c.s(), 3);
    // Mode 3 is set first so that the recording entries are in place. Had 7 been treated as mode
    // 0, the emitter would now be SoftEmitPolygonNow.
    t.SetDepthTest(c.s(), 7);
    EXPECT_EQ(gSoftRaster.sortMode, 7u);
    EXPECT_EQ(t.EmitPolygon, SoftEmitPolygonSpan);

    // -1 keeps the stored mode, re-installs frame begin and the mode's entries.
    t.SetDepthTest(c.s(), 2);
    // Both entries are spoiled by hand first; otherwise a call that installed nothing would pass
    // the checks below.
    t.Begin3D = GFXEmptyRoutine<GFXSurface*>;
    t.EmitPolygon = SoftEmitPolygonNow;
    t.SetDepthTest(c.s(), 0xFFFFFFFFu);
    EXPECT_EQ(gSoftRaster.sortMode, 2u);
    EXPECT_EQ(t.Begin3D, SoftBegin3D);
    EXPECT_EQ(t.EmitPolygon, SoftEmitPolygonSpan);

    // End3D returns to sort mode 0.
    t.Begin3D(c.s());
    // Called through the entry that mode 2 installed, and the call itself swaps the table's
    // entries back. A caller that keeps a copied entry across End3D would therefore hold the
    // recording routine.
    t.End3D(c.s());
    EXPECT_EQ(gSoftRaster.sortMode, 0u);
    EXPECT_EQ(t.EmitPolygon, SoftEmitPolygonNow);
}

// The mode word after a sequence of state calls.
TEST_F(SoftStateTest, ModeWordFollowsTheState) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    // The steps are cumulative: each starts from the state the one before it left, so inserting or
    // moving a step changes what the later ones must expect. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers.
    struct Step {
        const char* what;
        void (*apply)(GFXSurface*, GFXRasterTable*);
        // In these steps 2 stands for texturing, 4 perspective, 64 transparency, 128 repeat and 32
        // alpha mode 1 or 6. Transparency and perspective are remembered while untextured and show
        // up once a texture mode is set, hence 2 | 4 | 64 right after "texture mode 1". The
        // numbers in brackets are shade plus haze: 2 + 32 = 34 and 1 + 8 = 9 both give no haze
        // bit, while 1 + 32 gives 8.
        u32 mode;
    } steps[] = {
        {"start", [](GFXSurface*, GFXRasterTable*) {}, 0},
        {"shade 4", [](GFXSurface* s, GFXRasterTable* t) { t->SetShadeMode(s, 4); }, 1},
        {"shade 4 haze 16", [](GFXSurface* s, GFXRasterTable* t) { t->SetHazeMode(s, 16); }, 1},
        {"shade 2 haze 16", [](GFXSurface* s, GFXRasterTable* t) { t->SetShadeMode(s, 2); }, 16},
        {"shade 1 haze 16", [](GFXSurface* s, GFXRasterTable* t) { t->SetShadeMode(s, 1); }, 16},
        {"shade 1 haze 32", [](GFXSurface* s, GFXRasterTable* t) { t->SetHazeMode(s, 32); }, 8},
        {"shade 2 haze 32 (34)", [](GFXSurface* s, GFXRasterTable* t) { t->SetShadeMode(s, 2); }, 0},
        {"shade 2 haze 8", [](GFXSurface* s, GFXRasterTable* t) { t->SetHazeMode(s, 8); }, 16},
        {"shade 1 haze 8 (9)", [](GFXSurface* s, GFXRasterTable* t) { t->SetShadeMode(s, 1); }, 0},
        {"transparency, untextured", [](GFXSurface* s, GFXRasterTable* t) { t->SetTransparency(s, 1); }, 0},
        {"perspective, untextured", [](GFXSurface* s, GFXRasterTable* t) { t->SetPerspectiveCorrection(s, 1); }, 0},
        {"texture mode 1", [](GFXSurface* s, GFXRasterTable* t) { t->SetTextureMode(s, 1); }, 2 | 4 | 64},
        {"texture mode 0", [](GFXSurface* s, GFXRasterTable* t) { t->SetTextureMode(s, 0); }, 0},
        {"texture mode 2", [](GFXSurface* s, GFXRasterTable* t) { t->SetTextureMode(s, 2); }, 2 | 4 | 64},
        {"no transparency", [](GFXSurface* s, GFXRasterTable* t) { t->SetTransparency(s, 0); }, 2 | 4},
        {"no perspective", [](GFXSurface* s, GFXRasterTable* t) { t->SetPerspectiveCorrection(s, 0); }, 2},
        {"repeat", [](GFXSurface* s, GFXRasterTable* t) { t->SetTextureRepeat(s, 1); }, 2 | 128},
        {"alpha 1", [](GFXSurface* s, GFXRasterTable* t) { t->SetAlphaMode(s, 1); }, 2 | 32 | 128},
        {"alpha 2", [](GFXSurface* s, GFXRasterTable* t) { t->SetAlphaMode(s, 2); }, 2 | 128},
        {"alpha 6", [](GFXSurface* s, GFXRasterTable* t) { t->SetAlphaMode(s, 6); }, 2 | 32 | 128},
        {"alpha 0, no repeat", [](GFXSurface* s, GFXRasterTable* t) { t->SetAlphaMode(s, 0); t->SetTextureRepeat(s, 0); }, 2},
        {"perspective not allowed",
         [](GFXSurface* s, GFXRasterTable* t) {
             // Permission is withdrawn before the request, so the request must leave bit 4 clear.
             // The next step asks again after allowing it, so nothing here relies on a refused
             // request being remembered.
             t->AllowPerspectiveCorrection(s, 0);
             t->SetPerspectiveCorrection(s, 1);
         },
         2},
        {"allowed again", [](GFXSurface* s, GFXRasterTable* t) { t->AllowPerspectiveCorrection(s, 1); t->SetPerspectiveCorrection(s, 1); }, 2 | 4},
    };
    for (const Step& step : steps) {
        step.apply(c.s(), rt);
        EXPECT_EQ(gSoftDispatch.mode, step.mode) << step.what;
    }
    EXPECT_EQ(gSoftRaster.perspective, 1);
}

// The flag is expected when shade is 4, when haze is 32, or when a texture is on without
// perspective. So {1, 8, 1, 0} gives 1 and {1, 8, 1, 1} gives 0, yet {4, 8, 1, 1} is 1 again
// because shade 4 is enough by itself.
TEST_F(SoftStateTest, SplitFlagIsOnForPerVertexShadingHazeAndAffineTexturing) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    struct Case {
        u32 shade, haze, texture, perspective;
        u8 split;
    } cases[] = {
        {1, 8, 0, 0, 0}, {2, 16, 0, 0, 0}, {4, 8, 0, 0, 1}, {1, 32, 0, 0, 1}, {1, 8, 1, 0, 1},
        {1, 8, 1, 1, 0}, {2, 8, 2, 1, 0},  {4, 8, 1, 1, 1}, {2, 32, 1, 1, 1},
    };
    // All four settings are made for each case, so none carries over from the case before; only
    // the flag after the last call counts.
    for (const Case& k : cases) {
        rt->SetTextureMode(c.s(), k.texture);
        rt->SetPerspectiveCorrection(c.s(), k.perspective);
        rt->SetShadeMode(c.s(), k.shade);
        rt->SetHazeMode(c.s(), k.haze);
        EXPECT_EQ(gSoftRaster.split, k.split) << k.shade << " " << k.haze << " " << k.texture << " " << k.perspective;
    }
}

TEST_F(SoftStateTest, ColourMapFollowsShadeAndHazeModes) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    rt->SetColourIndex(c.s(), 5, 0);  // selects set 0
    ASSERT_EQ(gSoftRaster.paletteSet, &shaded());
    rt->SetLightIntensity(c.s(), 0.5f);  // row trunc(15 x 0.5) = 7
    rt->SetHazeValue(c.s(), 0.7f);       // haze row trunc(15 x 0.7) = 10, block trunc(3 x 0.7) = 2
    // Offsets are in bytes, with 256 to a row: 7 x 256 = 1792 and 10 x 256 = 2560. A haze block is
    // 16 such rows, so block 2 begins at 2 x 4096 = 8192.
    EXPECT_EQ(gSoftRaster.shadeRow, 7u * 256);
    EXPECT_EQ(gSoftRaster.hazeShadeRow, 10u * 256);
    EXPECT_EQ(gSoftRaster.hazeBlock, 2u * 16 * 256);

    const u8* S = shaded().shadeTable;
    const u8* H = shaded().hazeTable;
    // The order of these cases matters, since two of them expect a map that an earlier call left.
    // {1, 8} keeps H from {1, 32} just before it. {2, 16} adds both offsets, 8192 + 1792 = 9984,
    // while {4, 16} uses the block offset alone.
    struct Case {
        u32 shade, haze;
        const u8* map;
    } cases[] = {
        {2, 8, S + 7 * 256},  {4, 8, S},        {1, 16, H + 10 * 256}, {2, 16, S + 2 * 16 * 256 + 7 * 256},
        {4, 16, S + 8192},    {1, 32, H},       {1, 8, H},  // 9: unchanged
        {2, 32, S + 7 * 256},  // 34: unchanged from 10 on the way
    };
    for (const Case& k : cases) {
        // Shade must be set before haze. In the last case haze is still 8 when shade becomes 2,
        // which selects S + 7 * 256, and haze 32 then leaves that map alone.
        rt->SetShadeMode(c.s(), k.shade);
        rt->SetHazeMode(c.s(), k.haze);
        EXPECT_EQ(gSoftRaster.colourMap, k.map) << k.shade << " " << k.haze;
    }
    // The value is 1048320, which over 65536 is about 15.996: just short of 16, the number of rows
    // in a block.
    EXPECT_FLOAT_EQ(gSpanState.shadeScale, 16 * 65536.0f - 256.0f);

    // Alpha mode 4 makes the set's translucency table the colour map.
    rt->SetColourIndex(c.s(), 5, 1);
    rt->SetAlphaMode(c.s(), 4);
    EXPECT_EQ(gSoftRaster.colourMap, translucent().translucencyTable);
}

TEST_F(SoftStateTest, LightIntensityIsClampedAndLightColourWeighted) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    rt->SetColourIndex(c.s(), 5, 0);
    // In shade mode 2 the colour map includes the light row, so each intensity change below shows
    // in the map at once, with no further mode call.
    rt->SetShadeMode(c.s(), 2);
    rt->SetLightIntensity(c.s(), 1.5f);
    EXPECT_EQ(gSoftRaster.shade, 1.0f);
    EXPECT_EQ(gSoftRaster.colourMap, shaded().shadeTable + 15 * 256);
    rt->SetLightIntensity(c.s(), -0.5f);
    EXPECT_EQ(gSoftRaster.shade, 0.0f);
    EXPECT_EQ(gSoftRaster.colourMap, shaded().shadeTable);

    const GFXColorF green{0.0f, 1.0f, 0.0f};
    rt->SetLightColour(c.s(), &green);
    // Green alone weighs 0.67, and the row follows as trunc(15 x 0.67) = trunc(10.05) = 10.
    EXPECT_FLOAT_EQ(gSoftRaster.shade, 0.67f);
    EXPECT_EQ(gSoftRaster.shadeRow, 10u * 256);
    // Red and blue together make up the remaining 0.33; this checks their sum, not the share of
    // each.
    const GFXColorF mixed{1.0f, 0.0f, 1.0f};
    rt->SetLightColour(c.s(), &mixed);
    EXPECT_FLOAT_EQ(gSoftRaster.shade, 0.33f);

    // The haze mode and value read back exactly as set, unclamped.
    rt->SetHazeMode(c.s(), 16);
    rt->SetHazeValue(c.s(), 1.25f);
    EXPECT_EQ(rt->GetHazeMode(c.s()), 16u);
    EXPECT_EQ(rt->GetHazeValue(c.s()), 1.25f);
    // Its offsets stay inside the tables.
    EXPECT_EQ(gSoftRaster.hazeShadeRow, 15u * 256);
    // trunc(3 x 1.25) is 3 with or without a limit, so it is the row above that shows the clamp:
    // trunc(15 x 1.25) would be 18, beyond row 15.
    EXPECT_EQ(gSoftRaster.hazeBlock, 3u * 16 * 256);
}

TEST_F(SoftStateTest, ColourIndexByModeAndSet) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    const u8* S = shaded().shadeTable;
    // Half intensity puts the light on row 7, so a colour looked up through the lit row differs in
    // offset from the full-brightness one on row 15: byte 1869 against byte 3917 for index 77.
    rt->SetLightIntensity(c.s(), 0.5f);

    // Flat shading: the colour map's byte.
    rt->SetShadeMode(c.s(), 2);
    rt->SetColourIndex(c.s(), 77, 0);
    EXPECT_EQ(gSoftRaster.colour, S[7 * 256 + 77]);
    // Unlit with a set id: the index at full brightness.
    rt->SetShadeMode(c.s(), 1);
    rt->SetColourIndex(c.s(), 77, 0);
    EXPECT_EQ(gSoftRaster.colour, S[15 * 256 + 77]);
    // Set id -1, or alpha mode 4: the index itself.
    rt->SetColourIndex(c.s(), 77, -1);
    EXPECT_EQ(gSoftRaster.colour, 77u);
    rt->SetAlphaMode(c.s(), 4);
    // A new index, 78, is used so that the 77 stored by the previous call cannot satisfy the
    // check.
    rt->SetColourIndex(c.s(), 78, 1);
    EXPECT_EQ(gSoftRaster.colour, 78u);
    EXPECT_EQ(gSoftRaster.colourMap, translucent().translucencyTable);
    rt->SetAlphaMode(c.s(), 0);
    // Makes set 0 current again, so that the next call really changes the set to one without a
    // shade table.
    rt->SetColourIndex(c.s(), 77, 0);

    // The translucent set has no shade table: the index itself, never a
    // null table.
    rt->SetColourIndex(c.s(), 79, 1);
    EXPECT_EQ(gSoftRaster.paletteSet, &translucent());
    EXPECT_EQ(gSoftRaster.colour, 79u);
    rt->SetShadeMode(c.s(), 2);
    rt->SetColourIndex(c.s(), 80, 1);
    EXPECT_EQ(gSoftRaster.colourMap, nullptr);
    EXPECT_EQ(gSoftRaster.colour, 80u);
    // A flat polygon through the missing table draws its colour; a textured
    // one, which would read the table, draws nothing.
    c.Fill(0);
    // The pixel (2, 2) lies well inside this triangle, away from edges where fill rules would
    // decide.
    Polygon(c.s(), {{1, 1}, {7, 1}, {1, 7}});
    EXPECT_EQ(c.At(2, 2), 80);
    auto texture = MakeTexture(4, 4, 1, [](i32, i32) { return 9; });
    c.Fill(0);
    rt->SetTextureMode(c.s(), 1);
    rt->SetPerspectiveCorrection(c.s(), 1);
    rt->SetTexture(c.s(), texture.get());
    Polygon(c.s(), {{1, 1, 0.5f, 0, 0}, {7, 1, 0.5f, 1, 0}, {1, 7, 0.5f, 0, 1}}, true);
    // All 64 pixels of the 8 x 8 canvas are still 0. The count of one below is the earlier flat
    // polygon; the skipped textured one is not added.
    EXPECT_EQ(c.Count(0), 64);
    EXPECT_EQ(gRenderStats.polygonsDrawn, 1u);
}

// The third MakeTexture argument is the set id. Id 9 matches no set and -1 names none, and both
// fall back to the first set. The second texture is selected before each of these checks, so that
// ending on the first set is a real change.
TEST_F(SoftStateTest, TextureSelectsThePaletteSetOfItsBitmap) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    auto first = MakeTexture(8, 4, 0, [](i32 x, i32) { return x; });
    auto second = MakeTexture(8, 4, 1, [](i32 x, i32) { return x; });
    auto unknown = MakeTexture(8, 4, 9, [](i32 x, i32) { return x; });
    auto none = MakeTexture(8, 4, -1, [](i32 x, i32) { return x; });

    rt->SetTexture(c.s(), second.get());
    EXPECT_EQ(gSoftRaster.paletteSet, &translucent());
    EXPECT_EQ(gSoftRaster.texels, second->pixels);
    EXPECT_EQ(gSoftRaster.textureStride, second->stride);
    EXPECT_EQ(gSoftRaster.textureHeight, 4);
    rt->SetTexture(c.s(), first.get());
    EXPECT_EQ(gSoftRaster.paletteSet, &shaded());
    rt->SetTexture(c.s(), second.get());
    rt->SetTexture(c.s(), unknown.get());
    EXPECT_EQ(gSoftRaster.paletteSet, &shaded());
    rt->SetTexture(c.s(), second.get());
    rt->SetTexture(c.s(), none.get());
    EXPECT_EQ(gSoftRaster.paletteSet, &shaded());

    // Alpha modes 3, 5 and 6 blend through the set's translucency table.
    for (u32 alpha : {3u, 5u, 6u}) {
        // The alpha mode has to be in force before SetTexture, because it is that call which is
        // expected to leave the translucency table as the colour map.
        rt->SetAlphaMode(c.s(), alpha);
        rt->SetTexture(c.s(), second.get());
        EXPECT_EQ(gSoftRaster.colourMap, translucent().translucencyTable) << alpha;
        rt->SetAlphaMode(c.s(), 0);
        // Passing through shade mode 4 takes the colour map off the translucency table, so the
        // next round cannot pass on a map left over from this one.
        rt->SetShadeMode(c.s(), 4);
        rt->SetShadeMode(c.s(), 1);
        rt->SetTexture(c.s(), first.get());
    }

    // Texture mode 2 makes the first set current.
    rt->SetTexture(c.s(), second.get());
    // The second texture is still the one last set; the mode change alone moves the current set
    // from the second to the first.
    rt->SetTextureMode(c.s(), 2);
    EXPECT_EQ(gSoftRaster.paletteSet, &shaded());
}

TEST_F(SoftStateTest, PaletteChangeForgetsTheSetAndTheTexture) {
    Canvas c(8, 8, palette());
    GFXRasterTable* rt = c.rt();
    auto texture = MakeTexture(8, 8, 0, [](i32 x, i32 y) { return 20 + ((x + y) & 7); });
    rt->SetShadeMode(c.s(), 2);
    rt->SetLightIntensity(c.s(), 1.0f);
    rt->SetTexture(c.s(), texture.get());
    // These must hold beforehand, or the null checks after the palette change would prove nothing.
    ASSERT_NE(gSoftRaster.paletteSet, nullptr);
    ASSERT_NE(gSoftRaster.colourMap, nullptr);

    // The raster state will point into this palette's sets, so it has to stay alive until the last
    // polygon is drawn.
    auto other = MakePalette();
    c.s()->SetPalette(other.get(), 0, 256, true);
    EXPECT_EQ(gSoftRaster.paletteSet, nullptr);
    EXPECT_EQ(gSoftRaster.colourMap, nullptr);
    EXPECT_EQ(gSoftRaster.texels, nullptr);

    // A textured polygon before SetTexture is not drawn.
    rt->SetTextureMode(c.s(), 1);
    rt->SetPerspectiveCorrection(c.s(), 1);
    c.Fill(0);
    // The quad covers the whole canvas, so had it been drawn, the count of untouched pixels would
    // fall from 64.
    Polygon(c.s(), {{0, 0, 0.5f, 0, 0}, {8, 0, 0.5f, 1, 0}, {8, 8, 0.5f, 1, 1}, {0, 8, 0.5f, 0, 1}}, true);
    EXPECT_EQ(c.Count(0), 64);

    // The next SetTexture selects the set again, from the new palette, even
    // with the same id as before.
    rt->SetTexture(c.s(), texture.get());
    EXPECT_EQ(gSoftRaster.paletteSet, &other->sets[0]);
    EXPECT_EQ(gSoftRaster.colourMap, other->sets[0].shadeTable + 15 * 256);
    Polygon(c.s(), {{0, 0, 0.5f, 0, 0}, {8, 0, 0.5f, 1, 0}, {8, 8, 0.5f, 1, 1}, {0, 8, 0.5f, 0, 1}}, true);
    // No pixel is left at 0, so the same quad that was skipped before now fills all 64. This
    // relies on row 15 of the shade table giving non-zero bytes for the texels 20 to 27.
    EXPECT_EQ(c.Count(0), 0);
}

}  // namespace
