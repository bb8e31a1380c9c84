// The Direct3D surface's vertex batch and state cache over the stand-in:
// triangles wait until 80, other polygons go at once, the arrays never
// overflow, light-mapped drawing in two passes or one, and render and stage
// states that reach the device only when they change.
#include "gfx/direct3d/d3dsurface_fixture.h"

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"

namespace {

using namespace d3dtest;
using namespace win;
using Direct3D::Surface;

// Adds nothing to the shared fixture; it gives the batch and state tests a suite of their own.
class D3DBatchTest : public D3DSurfaceFixture {};

// Returns a snapshot by value. Draws made later do not show in it, so the tests call it again
// after each step and compare sizes.
std::vector<layer::RecordedDraw> Draws() { return layer::RecordedDirect3DDraws(); }

// ---- the batch ----

TEST_F(D3DBatchTest, TheEightiethTriangleFlushesOneListOf240Vertices) {
    MakeInScene();
    // Earlier draws stay in the record, so the tests count from here and not from zero.
    const size_t before = Draws().size();
    const u32 drawnBefore = gRenderStats.trianglesDrawn;  // the count runs on across tests
    // 79 triangles are 237 vertices, one triangle short of the flush.
    for (int i = 0; i < 79; ++i) Polygon(3);
    EXPECT_EQ(Draws().size(), before);
    EXPECT_EQ(s()->batchTriangles, 79);
    Polygon(3);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    EXPECT_EQ(draws.back().type, D3DPT_TRIANGLELIST);
    // 80 x 3 vertices, sent as one list.
    EXPECT_EQ(draws.back().count, 240u);
    EXPECT_EQ(draws.back().flags, 0x1Cu);
    EXPECT_EQ(draws.back().vertexFormat, 0x1C4u);
    // Both counters must return to zero together, as the vertex count is three times the triangle
    // count between polygons.
    EXPECT_EQ(s()->batchTriangles, 0);
    EXPECT_EQ(s()->vertexCount, 0);
    EXPECT_EQ(gRenderStats.trianglesDrawn - drawnBefore, 80u);
}

TEST_F(D3DBatchTest, AQuadGoesAtOnceAsAFanAndLeavesTheWaitingTriangles) {
    MakeInScene();
    Polygon(3);
    Polygon(3);
    const size_t before = Draws().size();
    // The quad starts at x = 30, so its first vertex can be told from those of the waiting
    // triangles.
    Polygon(4, 30.0f);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    EXPECT_EQ(draws.back().type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draws.back().count, 4u);
    EXPECT_EQ(VerticesOf(draws.back())[0].x, 30.0f);
    // The quad's four vertices are gone from the array again, leaving the two triangles and their
    // 6 vertices untouched.
    EXPECT_EQ(s()->batchTriangles, 2);
    EXPECT_EQ(s()->vertexCount, 6);
    // End3D sends them.
    table().End3D(s());
    EXPECT_EQ(Draws().back().type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(Draws().back().count, 6u);
    EXPECT_EQ(s()->vertexCount, 0);
}

TEST_F(D3DBatchTest, APolygonThatWouldNotFitFlushesTheWaitingTrianglesFirst) {
    struct Case {
        // Triangles left waiting before the polygon arrives, each taking three places in the
        // vertex array. All the values stay below 80, so that the triangles do not flush by
        // themselves.
        int triangles;
        int polygon;
        int lists;     // triangle lists drawn before the polygon's fan
        bool drawn;    // the polygon itself
    };
    // The array holds 256 vertices. Waiting triangles are flushed only when the polygon would pass
    // that: 3 x 79 + 19 = 256 still fits, 3 x 79 + 20 = 257 does not. A polygon of more than 256
    // vertices can never fit, so it is dropped, but the triangles waiting before it are still
    // drawn.
    const Case cases[] = {
        {79, 19, 0, true},   // 237 + 19 = 256 fits
        {79, 20, 1, true},   // the 256th vertex is the 257th: flush first
        {79, 40, 1, true},
        {10, 256, 1, true},  // the whole array for one polygon
        {0, 257, 0, false},  // larger than the array: dropped
        {5, 300, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.triangles << " + " << c.polygon);
        MakeInScene();
        for (int i = 0; i < c.triangles; ++i) Polygon(3);
        const size_t before = Draws().size();
        Polygon(c.polygon, 100.0f);
        const auto draws = Draws();
        // An exact count, so an extra flush fails as well as a missing one.
        ASSERT_EQ(draws.size(), before + static_cast<size_t>(c.lists) + (c.drawn ? 1 : 0));
        if (c.lists == 1) {
            EXPECT_EQ(draws[before].type, D3DPT_TRIANGLELIST);
            // The early flush holds whole triangles only; none of the polygon's vertices may slip
            // into it.
            EXPECT_EQ(draws[before].count, static_cast<DWORD>(3 * c.triangles));
        }
        if (c.drawn) {
            EXPECT_EQ(draws.back().type, D3DPT_TRIANGLEFAN);
            ASSERT_EQ(draws.back().count, static_cast<DWORD>(c.polygon));
            // The polygon's vertices in order, whatever moved.
            const auto v = VerticesOf(draws.back());
            // When the array overflows in mid-polygon, the vertices already added must survive the
            // flush. The x values run up by one from 100, so a 20-sided polygon ends at 119 and a
            // lost or repeated vertex would show.
            EXPECT_EQ(v.front().x, 100.0f);
            EXPECT_EQ(v.back().x, 100.0f + static_cast<float>(c.polygon - 1));
        }
        EXPECT_LE(s()->vertexCount, Surface::kMaxVertices);
        // Only whole waiting triangles may remain. After 79 + 19 that is 237 vertices for 79
        // triangles; after a flush it is 0 for 0.
        EXPECT_EQ(s()->vertexCount, 3 * s()->batchTriangles);
        // The batch goes on working.
        Polygon(4);
        EXPECT_EQ(Draws().back().count, 4u);
        // The surface goes before its driver is released and the drivers are stopped; the next
        // case builds everything again in MakeInScene.
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// A surface in texture mode 2 with a registered texture and light map.
class D3DLightMapTest : public D3DSurfaceFixture {
protected:
    // The settings have to be stored before MakeInScene, since the surface takes its stage count
    // from them: 1 with multiTextureInhibit set, 2 without. An ASSERT that fails in here leaves
    // only this helper, not the test.
    void MakeLightMapped(u8 multiPassInhibit, u8 multiTextureInhibit) {
        Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
        settings.multiPassInhibit = multiPassInhibit;
        settings.multiTextureInhibit = multiTextureInhibit;
        Direct3D::SetHardwareSettings(settings);
        MakeInScene();
        ASSERT_TRUE(s()->SetPalette(&palette, 0, 256, true));
        bitmap = GFXBitmap::Create(16, 16, 8);
        // Room for 81 samples, matching the width and height of 9 set below.
        lightMap = GFXAllocLightMap(s(), 9 * 9);
        ASSERT_NE(lightMap, nullptr);
        lightMap->width = lightMap->height = 9;
        lightMap->x = lightMap->y = 0;
        table().RegisterTexture(s(), 16, 1, 2, 16, 0, 0, 1, lightMap, bitmap, 0);
        // Looks the texture up by the same pair, 1 and 2, that it was registered under, and must
        // find it.
        ASSERT_TRUE(table().LookUpTexture(s(), 1, 2));
        table().SetTextureMode(s(), 2);
        // Forgets the calls made while setting up, so the tests see only those that drawing makes.
        layer::ClearRecordedDirect3DCalls();
    }
    // The surface was given the bitmap at registration, so it goes first. The base fixture cleans
    // up last.
    void TearDown() override {
        surface.reset();
        GFXBitmap::Destroy(bitmap);
        D3DSurfaceFixture::TearDown();
    }
    // Adds one textured triangle, which waits in the batch until End3D. Its second vertex has u =
    // 1, and that is the vertex the tests look at.
    void Triangle() {
        const TextureCoord tex[3] = {{0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 3; ++i) {
            const ProjectedVertex v{static_cast<float>(i), static_cast<float>(i), 0.5f};
            table().AddVertexTexColour(s(), &v, &tex[i], &Direct3D::kDefaultColour, 0);
        }
        table().EmitPolygon(s());
    }

    GFXPalette palette;
    GFXBitmap* bitmap = nullptr;
    LightMapRecord* lightMap = nullptr;
};

TEST_F(D3DLightMapTest, OneStageDrawsTwoPassesUnlessInhibited) {
    // The loop varies multiPassInhibit only. Multitexturing is inhibited in both passes, which
    // keeps the surface at one stage.
    for (u8 inhibit : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(inhibit));
        MakeLightMapped(inhibit, 1);
        ASSERT_EQ(s()->stageCount, 1);
        const size_t before = Draws().size();
        Triangle();
        table().End3D(s());
        const auto draws = Draws();
        // The same batch is drawn twice, or once when the second pass is inhibited.
        ASSERT_EQ(draws.size(), before + (inhibit ? 1u : 2u));
        for (size_t i = before; i < draws.size(); ++i) EXPECT_EQ(draws[i].type, D3DPT_TRIANGLELIST);
        if (!inhibit) {
            // The second pass multiplies the light map in, with its own
            // coordinates: (u x 8 / 16) / 16 + 0.5 / 16 for u = 1.
            EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_DESTBLEND), D3DBLEND_SRCCOLOR);
            // 0.5 + 0.03125 = 0.53125. The first pass, checked next, still has the texture's own u
            // of 1, so the coordinates were replaced between the passes.
            EXPECT_FLOAT_EQ(VerticesOf(draws.back())[1].u, 8.0f / 16.0f + 0.5f / 16.0f);
            EXPECT_FLOAT_EQ(VerticesOf(draws[before])[1].u, 1.0f);
        }
        // Haze mode 8: fog ends off.
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_FOGENABLE), 0u);
        surface.reset();
        GFXBitmap::Destroy(bitmap);
        // Cleared so that neither TearDown nor the next pass meets the destroyed bitmap.
        bitmap = nullptr;
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

// With two stages the texture and the light map go out in a single draw whose vertices carry both
// pairs of coordinates.
TEST_F(D3DLightMapTest, TwoStagesDrawOnceFromTheSecondArray) {
    MakeLightMapped(0, 0);
    ASSERT_EQ(s()->stageCount, 2);
    const size_t before = Draws().size();
    Triangle();
    table().End3D(s());
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    // Not the 0x1C4 of the ordinary batch: this vertex layout has a second coordinate pair.
    EXPECT_EQ(draws.back().vertexFormat, 0x2C4u);
    ASSERT_EQ(draws.back().vertices.size(), 3 * sizeof(Direct3D::Vertex2));
    Direct3D::Vertex2 v{};
    // Copies the second vertex, one vertex size into the recorded bytes. memcpy is used because
    // the record is raw bytes and not an array of Vertex2.
    std::memcpy(&v, draws.back().vertices.data() + sizeof v, sizeof v);
    EXPECT_FLOAT_EQ(v.u, 1.0f);
    // The same 0.53125 that the two-pass case sends as u, here in the second pair beside the
    // untouched u.
    EXPECT_FLOAT_EQ(v.u2, 8.0f / 16.0f + 0.5f / 16.0f);
    // Both stages got a texture.
    EXPECT_FALSE(CallsStartingWith("IDirect3DDevice3::SetTexture(1, texture#").empty());
    EXPECT_FALSE(CallsStartingWith("IDirect3DDevice3::SetTexture(0, texture#").empty());
}

// ---- the state cache ----

TEST_F(D3DBatchTest, AnUnchangedRenderStateSendsNothingAndDoesNotFlush) {
    MakeInScene();
    Polygon(3);
    // MakeInScene leaves the call record empty, so any call found below comes from the state
    // change.
    const size_t before = Draws().size();
    // Writes back the value already cached, so there is nothing to send and no reason to break up
    // the batch.
    s()->SetRenderState(D3DRENDERSTATE_SRCBLEND, s()->CachedRenderState(D3DRENDERSTATE_SRCBLEND));
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
    EXPECT_EQ(s()->batchTriangles, 1);

    // A new value: the waiting triangle is drawn first, then the state sent.
    s()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    // The waiting triangle was added under the old blend state and has to be drawn before the new
    // one takes effect.
    EXPECT_EQ(Draws().size(), before + 1);
    const auto calls = layer::RecordedDirect3DCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "IDirect3DDevice3::SetRenderState(19, 5)");
    // rfind from position 0 tests for a prefix: a triangle list (4) of 3 vertices is the last call
    // but one, just before the state.
    EXPECT_EQ(calls[calls.size() - 2].rfind("IDirect3DDevice3::DrawPrimitive(4, 0x1C4, 3", 0), 0u);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_SRCBLEND), D3DBLEND_SRCALPHA);

    // A state outside the cache is ignored.
    layer::ClearRecordedDirect3DCalls();
    s()->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE + 100, 1);
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
}

TEST_F(D3DBatchTest, AFailedStateCallIsNotCached) {
    MakeInScene();
    // Each fault makes one call fail, so the first attempt below fails and the repeat goes
    // through.
    layer::InjectDirect3DFault({"IDirect3DDevice3::SetRenderState", 1, 1, DDERR_GENERIC});
    layer::InjectDirect3DFault({"IDirect3DDevice3::SetTextureStageState", 1, 1, DDERR_GENERIC});
    const u32 oldBlend = s()->CachedRenderState(D3DRENDERSTATE_DESTBLEND);
    const u32 oldAddress = s()->CachedStageState(0, D3DTSS_ADDRESS);
    s()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
    s()->SetStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR);
    // Caching a value the device refused would make the repeat look unchanged, and it would never
    // be sent.
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_DESTBLEND), oldBlend);
    EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ADDRESS), oldAddress);
    // So the same values are sent again.
    s()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);
    s()->SetStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR);
    // Two entries, the failed call and the repeat, as the record keeps failed calls too.
    EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::SetRenderState(20, 3)").size(), 2u);
    EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::SetTextureStageState(0, 12, 2)").size(), 2u);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_DESTBLEND), D3DBLEND_SRCCOLOR);
}

// A reset sends values the cache may already hold, because it has to work whatever state the
// device is in. Reading back then fills in what the reset did not set.
TEST_F(D3DBatchTest, ResetsSendEveryValueAndReadBackTheStates) {
    MakeInScene();
    s()->ResetRenderStates();
    // Twenty states in the order they are sent. The two large values are 0xFFFFFFFF for state 60
    // and 0xFF000000 for state 34.
    const std::vector<std::string> expected = {
        "IDirect3DDevice3::SetRenderState(5, 0)",  "IDirect3DDevice3::SetRenderState(6, 0)",
        "IDirect3DDevice3::SetRenderState(8, 3)",  "IDirect3DDevice3::SetRenderState(9, 2)",
        "IDirect3DDevice3::SetRenderState(19, 2)", "IDirect3DDevice3::SetRenderState(20, 1)",
        "IDirect3DDevice3::SetRenderState(60, 4294967295)", "IDirect3DDevice3::SetRenderState(27, 0)",
        "IDirect3DDevice3::SetRenderState(15, 0)", "IDirect3DDevice3::SetRenderState(24, 0)",
        "IDirect3DDevice3::SetRenderState(25, 4)", "IDirect3DDevice3::SetRenderState(41, 0)",
        "IDirect3DDevice3::SetRenderState(28, 0)", "IDirect3DDevice3::SetRenderState(34, 4278190080)",
        "IDirect3DDevice3::SetRenderState(7, 1)",  "IDirect3DDevice3::SetRenderState(23, 8)",
        "IDirect3DDevice3::SetRenderState(14, 1)", "IDirect3DDevice3::SetRenderState(22, 3)",
        "IDirect3DDevice3::SetRenderState(4, 1)",  "IDirect3DDevice3::SetRenderState(26, 1)",
    };
    // Compares the whole record, so a skipped, extra or reordered call fails.
    EXPECT_EQ(layer::RecordedDirect3DCalls(), expected);
    // The reset does not set this state, so its cache entry stays unknown until it is read from
    // the device.
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZVISIBLE), Surface::kUnknownState);
    s()->ReadRenderStates();
    // The twenty states of the reset and ZVISIBLE.
    EXPECT_EQ(CallsStartingWith("IDirect3DDevice3::GetRenderState").size(), 21u);
    EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZVISIBLE), 0u);

    layer::ClearRecordedDirect3DCalls();
    s()->ResetStageStates();
    const auto stage = CallsStartingWith("IDirect3DDevice3::SetTextureStageState");
    // Stage 0: seven values and three filters; stage 1: three filters,
    // address, two operations and its coordinate index.
    ASSERT_EQ(stage.size(), 17u);
    EXPECT_EQ(stage[0], "IDirect3DDevice3::SetTextureStageState(0, 12, 3)");
    // Type 11 is the coordinate index: stage 1 takes the second coordinate pair of the vertex,
    // where the light map coordinates are.
    EXPECT_EQ(stage.back(), "IDirect3DDevice3::SetTextureStageState(1, 11, 1)");
    EXPECT_TRUE(s()->filtersDefault);
}

TEST_F(D3DBatchTest, StageStatesBeyondTheStageCountAreIgnored) {
    Direct3D::HardwareSettings settings = Direct3D::GetHardwareSettings();
    // Set before MakeInScene, so that the surface comes up with one stage and stage 1 lies beyond
    // its count.
    settings.multiTextureInhibit = 1;
    Direct3D::SetHardwareSettings(settings);
    MakeInScene();
    ASSERT_EQ(s()->stageCount, 1);
    s()->SetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s()->SetStageState(0, D3DTSS_TEXCOORDINDEX, 1);  // not a cached type
    EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
    Polygon(3);
    s()->SetStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // The one call that passes both checks: stage 0 exists and the colour operation is a cached
    // type.
    EXPECT_EQ(layer::RecordedDirect3DCalls(),
              std::vector<std::string>{"IDirect3DDevice3::SetTextureStageState(0, 1, 3)"});
    EXPECT_EQ(s()->batchTriangles, 1);  // stage states never flush
}

TEST_F(D3DBatchTest, DepthModesSetTestWriteAndFunction) {
    struct Case {
        u32 mode;
        u32 enable, write, func;
    };
    // The columns are mode, test enable, write enable and compare function. Function 4 passes at
    // less or equal depth, 8 passes always. Mode 2 tests without writing; modes 3 and 4 write
    // whatever the stored depth is.
    const Case cases[] = {{0, 0, 0, 8}, {1, 1, 1, 4}, {2, 1, 0, 4}, {3, 1, 1, 8}, {4, 1, 1, 8}};
    MakeInScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Going through modes 1 and 3 first means each mode is entered from a different one, so
        // values left by the previous case cannot pass for its own. Mode 3 itself is entered from
        // 1.
        s()->SetDepthMode(1);
        s()->SetDepthMode(3);
        s()->SetDepthMode(c.mode);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZENABLE), c.enable);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZWRITEENABLE), c.write);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ZFUNC), c.func);
        EXPECT_EQ(s()->depthMode, static_cast<i32>(c.mode));
    }
}

// With colour key support in the device, transparency uses the key and leaves blending off;
// without it, transparency is made by alpha blending. The two are never on together.
TEST_F(D3DBatchTest, TransparencyByColourKeyOrByAlpha) {
    for (bool keys : {false, true}) {
        SCOPED_TRACE(keys);
        scenario = layer::DefaultDirect3DScenario();
        // A reference into the fixture's scenario. It is changed before MakeInScene, which builds
        // the device from it.
        DWORD& caps = scenario.drivers[0].devices[0].hardware.dpcTriCaps.dwTextureCaps;
        caps = keys ? caps | D3DPTEXTURECAPS_TRANSPARENCY : caps & ~D3DPTEXTURECAPS_TRANSPARENCY;
        MakeInScene();
        // A mode other than 0, so that the return to 0 further down is a visible change.
        table().SetAlphaMode(s(), 2);
        table().SetTransparency(s(), 1);
        EXPECT_TRUE(s()->transparency);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_COLORKEYENABLE), keys ? 1u : 0u);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ALPHABLENDENABLE), keys ? 0u : 1u);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
        // Point sampling with colour keys, because filtering would mix the key colour into
        // neighbouring texels and they would no longer match it. With alpha the device's own
        // filter stays.
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_MAGFILTER), keys ? D3DTFG_POINT : s()->deviceRecord->magFilter);
        // Again: nothing.
        layer::ClearRecordedDirect3DCalls();
        table().SetTransparency(s(), 1);
        EXPECT_TRUE(layer::RecordedDirect3DCalls().empty());
        // Off: the filters come back and alpha mode 0 is installed afresh.
        table().SetTransparency(s(), 0);
        EXPECT_FALSE(s()->transparency);
        // Mode 2 from before is not brought back; a caller that wants it must set it again.
        EXPECT_EQ(s()->alphaMode, 0);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_COLORKEYENABLE), 0u);
        EXPECT_EQ(s()->CachedRenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_MAGFILTER), s()->deviceRecord->magFilter);
        EXPECT_EQ(s()->CachedStageState(0, D3DTSS_ALPHAOP), D3DTOP_DISABLE);
        // The next pass changes the device's capabilities, so the surface and the drivers have to
        // be made anew.
        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
    }
}

}  // namespace
