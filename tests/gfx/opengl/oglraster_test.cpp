// The OpenGL raster routines over the recording proxy: the render state
// cache (each state sent once per frame, texture units selected only to
// send them something), the mode tables, vertex positions,
// line clipping and the haze queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/gfxbitmap.h"
#include "gfx/matfill.h"
#include "gfx/opengl/oglraster.h"
#include "gl_fixture.h"

namespace gltest {
namespace {

using OpenGL::gHazeQueue;
using OpenGL::HazeQueue;

// Fixture for the drawing routines: SetUp leaves a live surface and an empty haze queue, and T()
// gives the routines under test. The assertions read the list of OpenGL calls the proxy recorded,
// so a test clears that list just before the step it measures.
class GLRasterTest : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        // A fatal failure here makes gtest skip the test body, so the tests can use surface
        // without checking it for null.
        ASSERT_NE(Make(), nullptr);
        // The queue is a global that outlives the surface, so counts left by one test would show
        // up in the next. Zeroing the counts is enough, because they bound what is read from the
        // arrays.
        gHazeQueue.triangleVertices = gHazeQueue.fanVertices = gHazeQueue.fanCount = 0;
    }
    void TearDown() override {
        // KeyedFadeActive is a global too. Resetting it here rather than in the test that sets it
        // keeps a failed assertion from passing the fade on to later tests.
        KeyedFadeActive = 0;
        GLFixture::TearDown();
    }
    // A fresh frame: the cache unset, nothing recorded.
    void NewFrame() {
        // Flip ends the frame and unsets the state cache, but it records calls of its own, such as
        // glFinish and SwapBuffers. The list therefore has to be cleared after it, not before.
        surface->Flip();
        ClearCalls();
    }
    // A polygon of n vertices with depth, each with haze value 0.1 x (i + 1).
    void Polygon(int n) {
        // Vertex i lies at (i, 2i) with z 0.5. The x values differ, so a test can tell from x
        // alone which vertex it finds in the queue. With four vertices the haze values run 0.1,
        // 0.2, 0.3, 0.4.
        for (int i = 0; i < n; ++i) {
            const ProjectedVertex v{static_cast<f32>(i), static_cast<f32>(i * 2), 0.5f};
            const VertexColour c{0.1f * static_cast<f32>(i + 1), 1, 1, 1, 1};
            T().AddVertexColour(surface.get(), &v, &c, 0);
        }
        // Emitting uses up the gathered vertices: vertexCount is 0 afterwards, so calls of Polygon
        // can follow each other directly.
        T().EmitPolygon(surface.get());
    }
    // Returned by value, so that a list kept by a test survives the next ClearCalls.
    std::vector<std::string> Calls() const { return gProxy.calls; }
};

// Makes each request three times: in a fresh frame, where it must send something; again in the
// same frame, where it must send nothing; and after a flip, where it must send the same calls as
// at first.
TEST_F(GLRasterTest, EachCachedStateIsSentOncePerFrame) {
    GFXBitmap* bitmap = GFXBitmap::Create(8, 8, 8);
    T().SetTexture(surface.get(), bitmap);  // uploaded once; what follows binds it
    struct Case {
        const char* what;
        std::function<void()> request;
    };
    GFXSurface* s = surface.get();
    // The closures hold s and bitmap by reference, so the bitmap may be destroyed only after the
    // loop has run them all.
    const Case cases[] = {
        {"alpha mode", [&] { T().SetAlphaMode(s, 5); }},
        {"depth test", [&] { T().SetDepthTest(s, 2); }},
        {"transparency", [&] { T().SetTransparency(s, 1); }},
        {"haze mode (fog off)", [&] { T().SetHazeMode(s, 16); }},
        {"shade mode", [&] { T().SetShadeMode(s, 2); }},
        {"texture binding", [&] { T().SetTexture(s, bitmap); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFrame();
        c.request();
        const std::vector<std::string> first = Calls();
        EXPECT_FALSE(first.empty());
        ClearCalls();
        c.request();
        EXPECT_TRUE(Calls().empty());
        // The flip must forget the cached value. If it did not, the repeated request would be
        // taken for a duplicate and the list would stay empty.
        NewFrame();
        c.request();
        EXPECT_EQ(Calls(), first);
    }
    GFXBitmap::Destroy(bitmap);
}

// A texture unit is selected in OpenGL only to send it something (each
// selection makes OpenGL draw the vertices gathered so far): polygons that
// change no texture state select none, and the texture repeat still goes
// to the unit the state last addressed.
TEST_F(GLRasterTest, UnitsAreSelectedOnlyToSendThemSomething) {
    // The extension names are read while a surface is created, so the one from SetUp is replaced
    // after the string has changed. The leading space separates the new name from those already
    // there.
    gProxy.extensions += " GL_SGIS_multitexture";
    ASSERT_NE(Make(), nullptr);
    ASSERT_TRUE(surface->glState->Multitexture());
    // The first polygon sends whatever the new surface's cache does not hold yet. Only after that
    // can the next two be expected to select no unit.
    Polygon(3);
    ClearCalls();
    Polygon(3);
    Polygon(3);
    // rfind with position 0 gives 0 only if the call begins with that name, so this checks a
    // prefix without searching the rest of the string.
    for (const std::string& call : Calls()) EXPECT_NE(call.rfind("glSelectTextureSGIS", 0), 0u) << call;

    ClearCalls();
    surface->glState->SetTexturing(0, false);  // unit 1 was addressed last; unit 0 changes nothing
    EXPECT_TRUE(Calls().empty());
    // Addressing unit 0 above sent nothing, so the selection is still owed. The repeat has to send
    // it first, or its parameters would land on unit 1.
    T().SetTextureRepeat(surface.get(), 0);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], Call("glSelectTextureSGIS", win::GL_TEXTURE0_SGIS));
    EXPECT_EQ(calls[1].rfind("glTexParameteri", 0), 0u);
}

// Each row gives the blend call a mode must send and whether it also sets the environment to
// modulate. Mode 4 shares its blend with modes 1 to 3 but sends no environment, and mode 7 sends
// neither yet still resets the alpha.
TEST_F(GLRasterTest, AlphaModeSetsBlendAndEnvironmentAndResetsTheAlpha) {
    struct Case {
        u32 mode;
        std::string blend;  // empty: no blend call
        bool modulate;
    };
    const std::string modulate = Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const Case cases[] = {
        {0, Call("glBlendFunc", GL_ONE, GL_ZERO), false},
        {1, Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), true},
        {2, Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), true},
        {3, Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), true},
        {4, Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), false},
        {5, Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE), true},
        {6, Call("glBlendFunc", GL_ZERO, GL_ONE_MINUS_SRC_COLOR), true},
        {7, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NewFrame();
        // An alpha other than 1 is set first, so that the 1.0 found after the mode change can only
        // come from the mode itself.
        T().SetAlpha(surface.get(), 0.5f);
        T().SetAlphaMode(surface.get(), c.mode);
        EXPECT_EQ(surface->constantAlpha, 1.0f);
        // The prefix count limits the blend calls to one and the exact count below fixes its
        // arguments. Either alone would let a second or a wrong call through.
        EXPECT_EQ(CountPrefix("glBlendFunc"), c.blend.empty() ? 0 : 1);
        if (!c.blend.empty()) {
            EXPECT_EQ(Count(c.blend), 1);
        }
        // Without multitexture only unit 0's environment is sent.
        EXPECT_EQ(CountPrefix("glTexEnvi"), c.modulate ? 1 : 0);
        EXPECT_EQ(Count(modulate), c.modulate ? 1 : 0);
        T().SetAlpha(surface.get(), 0.5f);
        EXPECT_EQ(surface->constantAlpha, 0.5f) << "an alpha set after the mode stays";
    }
}

TEST_F(GLRasterTest, ShadeModeSetsEnvironmentAndVertexColourAndWhitensTheLight) {
    struct Case {
        u32 mode;
        int env;  // 0: none sent
        bool perVertex;
    };
    const Case cases[] = {{1, GL_REPLACE, false}, {2, GL_MODULATE, false}, {4, GL_MODULATE, true}, {3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 4 starts with the flag down and must raise it itself, while mode 3 starts with it
        // up and must not touch it.
        surface->perVertexColour = c.mode == 3;  // mode 3 only stores: the flag stays
        // The light is dimmed to 0.5 beforehand, so the later reading of 1.0 shows that the mode
        // change whitened it, in mode 3 as well.
        const GFXColorF dim{0.5f, 0.5f, 0.5f};
        T().SetLightColour(surface.get(), &dim);
        // The new frame comes after the light colour, so that the list holds nothing but what the
        // shade mode sends.
        NewFrame();
        T().SetShadeMode(surface.get(), c.mode);
        EXPECT_EQ(surface->shadeMode, static_cast<i32>(c.mode));
        EXPECT_EQ(surface->lightColour.red, 1.0f);
        EXPECT_EQ(surface->perVertexColour, c.perVertex);
        EXPECT_EQ(Calls(), c.env == 0 ? std::vector<std::string>{}
                                      : std::vector<std::string>{
                                            Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.env)});
    }
}

// Nearer vertices have the larger z: with a depth scale of 0.1, z 0.5 gives w 0.2 and z 0.25 gives
// w 0.4. That is why the comparison is GL_GEQUAL and the buffer is cleared to 0, the farthest
// value.
TEST_F(GLRasterTest, DepthTestModesKeepTheNearerFragmentWithGEqual) {
    struct Case {
        u32 mode;
        std::vector<std::string> calls;
    };
    const auto enable = Call("glEnable", GL_DEPTH_TEST);
    // Whole lists are compared, so the order counts too. Mode 0 sends the mask and the function
    // although it disables the test, modes 3 and 4 send the same calls, and mode 5 is ignored.
    const Case cases[] = {
        {0, {Call("glDisable", GL_DEPTH_TEST), Call("glDepthMask", 0), Call("glDepthFunc", GL_GEQUAL)}},
        {1, {enable, Call("glDepthMask", 1), Call("glDepthFunc", GL_GEQUAL)}},
        {2, {enable, Call("glDepthMask", 0), Call("glDepthFunc", GL_GEQUAL)}},
        {3, {enable, Call("glDepthMask", 1), Call("glDepthFunc", GL_ALWAYS)}},
        {4, {enable, Call("glDepthMask", 1), Call("glDepthFunc", GL_ALWAYS)}},
        {5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NewFrame();
        T().SetDepthTest(surface.get(), c.mode);
        EXPECT_EQ(Calls(), c.calls);
    }
    // The frame bracket: the same test for 3D, every fragment for the 2D overlay.
    NewFrame();
    T().Begin3D(surface.get());
    EXPECT_TRUE(InOrder({enable, Call("glDepthMask", 1), Call("glDepthFunc", GL_GEQUAL),
                         Call("glEnable", GL_CULL_FACE), Call("glFrontFace", GL_CW)}));
    ClearCalls();
    // End3D leaves the depth test enabled and only stops writes and passes every fragment. The
    // clear that follows therefore starts with writes off.
    T().End3D(surface.get());
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call("glDepthMask", 0), Call("glDepthFunc", GL_ALWAYS)}));
    // The depth buffer is cleared with writes on whatever the frame left.
    const std::vector<std::string> clear{Call("glClearDepth", 0), Call("glClear", GL_DEPTH_BUFFER_BIT)};
    ClearCalls();
    T().ClearDepth(surface.get());
    // glClear obeys the depth mask, so with writes off it would leave the depth buffer as it was.
    // The clear has to turn writes on first and then put the mask back.
    std::vector<std::string> bracketed{Call("glDepthMask", 1)};
    bracketed.insert(bracketed.end(), clear.begin(), clear.end());
    bracketed.push_back(Call("glDepthMask", 0));
    EXPECT_EQ(Calls(), bracketed);
    // Begin3D has already turned writes on, so now the cache drops both mask calls and only the
    // clear itself remains.
    T().Begin3D(surface.get());
    ClearCalls();
    T().ClearDepth(surface.get());
    EXPECT_EQ(Calls(), clear);
}

TEST_F(GLRasterTest, AlphaTestFollowsTheKeyedFade) {
    NewFrame();
    T().SetTransparency(surface.get(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call("glEnable", GL_ALPHA_TEST),
                                                 Call("glAlphaFunc", GL_GREATER, 0.65f)}));
    ClearCalls();
    // The request below is the same as before, but the fade lowers the reference from 0.65 to 0. A
    // cache that compared the request alone would skip it, and a texel faded to alpha 0.5 would
    // still be rejected.
    KeyedFadeActive = 1;
    T().SetTransparency(surface.get(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call("glEnable", GL_ALPHA_TEST), Call("glAlphaFunc", GL_GREATER, 0)}));
    ClearCalls();
    T().SetTransparency(surface.get(), 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GLRasterTest, VerticesBecomeHomogeneousPositions) {
    struct Case {
        f32 z;
        f32 expected[4];
    };
    // The first number is the scale that gives w as 0.1 / z, the second the w used when z is 0,
    // where that division is impossible.
    T().SetDepthScale(surface.get(), 0.1f, 1000.0f);
    const Case cases[] = {
        {0.0f, {10000.0f, 20000.0f, 0.0f, 1000.0f}},  // no depth: the flat w
        {0.5f, {2.0f, 4.0f, 0.0f, 0.2f}},             // w = 0.1 / z
        {0.25f, {4.0f, 8.0f, -0.2f, 0.4f}},           // z becomes (2z - 1) w
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const ProjectedVertex v{10.0f, 20.0f, c.z};
        T().AddVertex(surface.get(), &v, 0);
        // x and y are stored multiplied by w, so that OpenGL's own division restores the screen
        // position. For z 0.25, w is 0.4 and x is 10 x 0.4 = 4, and 4 / 0.4 gives 10 again.
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(surface->positions[0][k], c.expected[k]) << k;
        // Dropping the vertex puts the next case in slot 0 again, the one the check reads.
        surface->vertexCount = 0;
    }
}

TEST_F(GLRasterTest, LinesOutsideTheClipOnOneSideDrawNothing) {
    // The rectangle's right and bottom edges belong to it. The line from a to b stays at y 5 to 8,
    // above the top edge 10, and is rejected whole. The line from c to d runs from x 0 to 30 and
    // is cut to 10 to 20.
    surface->clipRect = GFXRect{10, 10, 20, 20};
    const GFXPoint a{0, 5}, b{30, 8}, c{0, 15}, d{30, 15};
    NewFrame();
    T().DrawLine(surface.get(), &a, &b, 1);
    EXPECT_TRUE(Calls().empty());
    T().DrawLine(surface.get(), &c, &d, 1);
    // The cut ends are drawn as a line at +0.5, then once more as single points at +0.45.
    EXPECT_TRUE(InOrder({Call("glBegin", GL_LINES), Call("glVertex2f", 10.5, 15.5), Call("glVertex2f", 20.5, 15.5),
                         "glEnd", Call("glBegin", GL_POINTS), Call("glVertex2f", 10.45, 15.45),
                         Call("glVertex2f", 20.45, 15.45)}));
}

TEST_F(GLRasterTest, BitmapQuadIsCutToTheClipWithItsTextureCoordinates) {
    GFXBitmap* bitmap = GFXBitmap::Create(16, 8, 8);
    bitmap->flags |= 1;  // colour-keyed
    // The clip includes its last column, so 4 to 11 is eight pixels and the quad ends at x 12. Of
    // 16 texels that leaves u from 4 / 16 = 0.25 to 12 / 16 = 0.75. All eight rows stay, so v runs
    // from 0 to 1.
    surface->clipRect = GFXRect{4, 0, 11, 7};
    struct Case {
        u32 flip;
        f32 u0, u1, v0, v1;
    };
    // Flip 1 exchanges the u values and flip 2 the v values. The corner positions stay where they
    // are.
    const Case cases[] = {{0, 0.25f, 0.75f, 0, 1}, {1, 0.75f, 0.25f, 0, 1}, {2, 0.25f, 0.75f, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        NewFrame();
        const GFXPoint at{0, 0};
        T().DrawBitmap(surface.get(), bitmap, &at, c.flip);
        EXPECT_TRUE(InOrder({Call("glEnable", GL_ALPHA_TEST), Call("glBlendFunc", GL_ONE, GL_ZERO),
                             Call("glColor4f", 1, 1, 1, 1), Call("glBegin", GL_TRIANGLE_FAN),
                             Call("glTexCoord2f", c.u0, c.v0), Call("glVertex2f", 4, 0),
                             Call("glTexCoord2f", c.u1, c.v0), Call("glVertex2f", 12, 0),
                             Call("glTexCoord2f", c.u1, c.v1), Call("glVertex2f", 12, 8),
                             Call("glTexCoord2f", c.u0, c.v1), Call("glVertex2f", 4, 8), "glEnd"}));
    }
    NewFrame();
    // Column 12 is the first one past the clip, so nothing of the bitmap is left and no primitive
    // may be started.
    const GFXPoint outside{12, 0};
    T().DrawBitmap(surface.get(), bitmap, &outside, 0);
    EXPECT_EQ(CountPrefix("glBegin"), 0);
    GFXBitmap::Destroy(bitmap);
}

// The batch is drawn twice over the same two vertices: first opaque in the line colour, then
// blended in the haze colour with each vertex's haze value as alpha, 0.25 and 0.75.
TEST_F(GLRasterTest, LineBatchDrawsTheSegmentThenItsHaze) {
    const GFXColorF haze{0.5f, 0.5f, 0.5f};
    T().SetHazeColour(surface.get(), &haze);
    T().SetHazeMode(surface.get(), 32);
    const ProjectedVertex a{0, 0, 0.5f}, b{10, 0, 0.5f};
    const VertexColour ca{0.25f, 1, 1, 1, 1}, cb{0.75f, 1, 1, 1, 1};
    T().AddVertexColour(surface.get(), &a, &ca, 0);
    T().AddVertexColour(surface.get(), &b, &cb, 0);
    // The frame changes after the vertices are added. The gathered vertices must survive that,
    // while the blend calls are sent anew and so appear in the list.
    NewFrame();
    surface->FlushLineBatch(1);
    EXPECT_TRUE(InOrder({Call("glBlendFunc", GL_ONE, GL_ZERO), Call("glColor4f", 1, 0, 0, 1),
                         Call("glBegin", GL_LINES), "glEnd", Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                         Call("glBegin", GL_LINES), Call("glColor4fv", 0.5, 0.5, 0.5, 0.25),
                         "glVertex4fv 0 0 0 0.2", Call("glColor4fv", 0.5, 0.5, 0.5, 0.75), "glVertex4fv 2 0 0 0.2",
                         "glEnd"}));
    EXPECT_EQ(surface->vertexCount, 0);
}

TEST_F(GLRasterTest, HazeQueueCountsByModeAndNothingBelowThreeVertices) {
    // Mode 16 queues separate triangles, (n - 2) x 3 vertices, so four vertices give 6. Mode 32
    // queues one fan of n vertices, except that a lone triangle joins the triangle list. Mode 8
    // queues nothing.
    struct Case {
        u32 mode;
        int vertices;
        u32 triangles, fanVertices, fans;
    };
    const Case cases[] = {
        {16, 4, 6, 0, 0}, {32, 4, 0, 4, 1}, {16, 3, 3, 0, 0}, {32, 3, 3, 0, 0},
        {16, 2, 0, 0, 0}, {32, 2, 0, 0, 0}, {32, 1, 0, 0, 0}, {8, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.vertices);
        T().SetHazeMode(surface.get(), c.mode);
        // Mode 16 takes this one value for the whole polygon; mode 32 takes the values of the
        // vertices instead, which is why its fourth entry is 0.4 and not 0.75.
        T().SetHazeValue(surface.get(), 0.75f);
        ClearCalls();
        Polygon(c.vertices);
        EXPECT_EQ(gHazeQueue.triangleVertices, c.triangles);
        EXPECT_EQ(gHazeQueue.fanVertices, c.fanVertices);
        EXPECT_EQ(gHazeQueue.fanCount, c.fans);
        EXPECT_EQ(surface->vertexCount, 0);
        if (c.vertices < 3) {
            EXPECT_EQ(CountPrefix("glBegin"), 0);
        }
        if (c.mode == 16 && c.vertices == 4) {
            // Two triangles of the fan, each at the surface's haze value.
            EXPECT_EQ(gHazeQueue.triangleHaze[5], 0.75f);
            // Slot 3 begins the second triangle, which must start again from the fan's first
            // vertex: 0, 1, 2 and then 0, 2, 3.
            EXPECT_EQ(gHazeQueue.trianglePositions[3][0], gHazeQueue.trianglePositions[0][0]);
        }
        if (c.mode == 32 && c.vertices == 4) {
            EXPECT_FLOAT_EQ(gHazeQueue.fanHaze[3], 0.4f);
        }
        // Empties the queue, so that the next case counts from zero.
        surface->FlushTranslucentPolys();
    }
}

TEST_F(GLRasterTest, QueueFlushesAtNineHundredVerticesNeverLater) {
    T().SetHazeMode(surface.get(), 16);
    ClearCalls();
    // 299 triangles make 897 vertices, one triangle short of the limit. The next brings the queue
    // to exactly 900, and it must be drawn at once, in a single glBegin with one colour per
    // vertex.
    for (int i = 0; i < 299; ++i) Polygon(3);
    EXPECT_EQ(gHazeQueue.triangleVertices, 897u);
    EXPECT_EQ(Count(Call("glBegin", GL_TRIANGLES)), 0);
    Polygon(3);
    EXPECT_EQ(gHazeQueue.triangleVertices, 0u);
    EXPECT_EQ(Count(Call("glBegin", GL_TRIANGLES)), 1);
    EXPECT_EQ(CountPrefix("glColor4fv"), 900);
}

TEST_F(GLRasterTest, QueueFlushesWhenItsFanEndsAreFull) {
    // A queue left with 255 one-vertex fans: the next fan fills the ends.
    for (u32 i = 0; i < 255; ++i) gHazeQueue.fanEnds[i] = static_cast<i32>(i + 1);
    // Each entry of fanEnds is the running vertex total at which that fan ends, so fan i holds
    // vertex i alone. Both counts must agree with it. The polygon adds fan 256 and triggers the
    // flush, which draws one GL_POLYGON for each fan.
    gHazeQueue.fanVertices = 255;
    gHazeQueue.fanCount = 255;
    T().SetHazeMode(surface.get(), 32);
    ClearCalls();
    Polygon(4);
    EXPECT_EQ(gHazeQueue.fanCount, 0u);
    EXPECT_EQ(gHazeQueue.fanVertices, 0u);
    EXPECT_EQ(Count(Call("glBegin", GL_POLYGON)), 256);
}

TEST_F(GLRasterTest, FanOnlyQueueIsDrawnBlendedInTheHazeColour) {
    const GFXColorF haze{0.25f, 0.5f, 1.0f};
    T().SetHazeColour(surface.get(), &haze);
    T().SetHazeMode(surface.get(), 32);
    T().Begin3D(surface.get());
    Polygon(4);
    // Drops the calls for drawing the polygon itself, so that what follows is the queue drawn by
    // End3D.
    ClearCalls();
    T().End3D(surface.get());
    // With no triangles queued no empty triangle batch may be started, but the blend function
    // still has to be set before the first fan.
    EXPECT_EQ(Count(Call("glBegin", GL_TRIANGLES)), 0);
    EXPECT_TRUE(InOrder({Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), Call("glBegin", GL_POLYGON),
                         Call("glColor4fv", 0.25, 0.5, 1, 0.1f), "glVertex4fv 0 0 0 0.2",
                         Call("glColor4fv", 0.25, 0.5, 1, 0.4f), "glEnd"}));
    EXPECT_EQ(gHazeQueue.fanCount, 0u);
}

}  // namespace
}  // namespace gltest
