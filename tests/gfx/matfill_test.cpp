#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resmanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/matfill.h"
#include "gfx/surface.h"
#include "gfx/matfill_recorder.h"

using matfill_test::RasterRecorder;
using Log = std::vector<std::string>;

namespace {

// A surface of any kind over no pixels; its raster table is the recorder.
class RecordingSurface : public GFXSurface {
public:
    explicit RecordingSurface(GFXRasterTable* table) { rasterTable = table; }
    bool SetPalette(GFXPalette*, i32, i32, bool) override { return true; }
    void RefreshPalette() override {}
    void Lock(u32) override {}
    void Unlock() override {}
    void Flip() override {}
    void DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) override {}
};

// The vertex batch as the fill functions see it: a flags word and, per
// vertex, a flags word and a lit colour. Lighting stores the input's colour
// and logs the call into the recorder's log, so that the whole sequence of a
// face reads as one list.
struct FakeBatch {
    struct Vertex {
        u32 flags = 0;
        f32 lit[3] = {0.0f, 0.0f, 0.0f};
    };
    u32 flags = 0;
    std::vector<Vertex> vertices = std::vector<Vertex>(8);
};

FakeBatch* AsFake(VertexBatch* batch) { return reinterpret_cast<FakeBatch*>(batch); }

int gLightSetTag;
LightSet* const kLights = reinterpret_cast<LightSet*>(&gLightSetTag);
Point3F gNormals[256];

std::string F(f32 v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

const MeshDrawHooks kFakeHooks = {
    [](VertexBatch* b) { return &AsFake(b)->flags; },
    [](VertexBatch* b, u32 i) { return AsFake(b)->vertices.at(i).flags; },
    [](VertexBatch* b, u32 i, f32 out[3]) {
        for (int c = 0; c < 3; ++c) out[c] = AsFake(b)->vertices.at(i).lit[c];
    },
    [](VertexBatch*) { return kLights; },
    [](VertexBatch* b, u32 i, LightSet* lights, const LightingInput* in) {
        FakeBatch::Vertex& v = AsFake(b)->vertices.at(i);
        matfill_test::gRecorder->log.push_back("Light(" + std::to_string(i) + ": " + F(in->red) + " " + F(in->green) +
                                               " " + F(in->blue) + " n" + F(in->normal.x) + "," + F(in->normal.y) +
                                               "," + F(in->normal.z) + (lights == kLights ? ")" : " wrong set)"));
        v.lit[0] = in->red;
        v.lit[1] = in->green;
        v.lit[2] = in->blue;
        v.flags |= kBatchVertexLit;
    },
    [](VertexBatch* b, const MeshFace* face, u32 first) {
        matfill_test::gRecorder->log.push_back("Emit(" + std::to_string(face->material) + " at " +
                                               std::to_string(first) + ", flags " +
                                               std::to_string(AsFake(b)->flags) + ", fade " +
                                               std::to_string(KeyedFadeActive) + ")");
    },
    gNormals,
};

class MaterialFaces : public ::testing::Test {
protected:
    void SetUp() override {
        matfill_test::gRecorder = &recorder;
        for (Point3F& n : gNormals) n = {0.0f, 0.0f, 1.0f};
        gNormals[5] = {1.0f, 0.0f, 0.0f};
        gNormals[7] = {0.0f, 1.0f, 0.0f};
        SetMeshDrawHooks(&kFakeHooks);
        texture = GFXBitmap{};
        resource.object = &texture;
        recorder.names[&texture] = "tex";
        material.bitmap = &resource;
        material.colourIndex = 42;
        KeyedFadeActive = 0;
        BindContext();
    }
    void TearDown() override {
        SetMeshDrawHooks(nullptr);
        matfill_test::gRecorder = nullptr;
    }

    // The mesh's vertices 0, 1, 2 are batch vertices 2, 3, 4.
    void BindContext() {
        const f32 scale[3] = {0.01f, 0.01f, 0.01f};
        const f32 bias[3] = {0.0f, 0.0f, 0.0f};
        SetMeshDrawContext(colours, 2, scale, bias, &surface, reinterpret_cast<VertexBatch*>(&batch), &options);
    }

    // Draws the face with the fill function the type chooses.
    void Draw(u32 type) {
        material.type = type;
        material.fill = nullptr;
        ChooseMaterialFill(&material);
        ASSERT_NE(material.fill, nullptr) << std::hex << type;
        material.fill(&material, &face);
    }

    RasterRecorder recorder;
    GFXRasterTable table = matfill_test::MakeRecordingTable();
    RecordingSurface surface{&table};
    FakeBatch batch;
    DrawOptions options;
    GFXBitmap texture;
    ResourceObject resource;
    MeshMaterial material;
    // Red, green, blue, normal index for mesh vertices 0..3.
    u8 colours[16] = {10, 20, 30, 5, 100, 0, 0, 7, 0, 0, 50, 9, 200, 200, 200, 5};
    MeshFace face{{{0, 0}, {1, 1}, {2, 2}}, 11};
};

const std::string kLight0 = "Light(2: 0.1 0.2 0.3 n1,0,0)";
const std::string kLight1 = "Light(3: 1 0 0 n0,1,0)";
const std::string kLight2 = "Light(4: 0 0 0.5 n0,0,1)";

// Every material kind under the options, haze and surface kinds that change
// what it does. Each case runs twice, once with the batch flags all set and
// once with only the unrelated bit 4, so that both switching on and off show
// in the flags the batch has when the face is emitted.
TEST_F(MaterialFaces, CallSequencePerKind) {
    struct Case {
        const char* name;
        u32 type;
        DrawOptions options;
        u32 kind;
        u32 haze;
        f32 hazeValue;
        u32 textureFlags;
        bool withBitmap;
        Log expected;
    };
    const u32 mem = GFXSurface::kKindMemory;
    const u32 ogl = GFXSurface::kKindOpenGL;
    const DrawOptions plain{0, 0, 1.0f};
    const std::vector<Case> cases = {
        {"flat colour", 0x101, plain, mem, 8, 0.0f, 0, true,
         {"SetTextureMode(0)", "SetTransparency(0)", "SetShadeMode(2)", "SetLightIntensity(1)",
          "SetColourIndex(42, -1)", "SetAlphaMode(0)", "Emit(11 at 2, flags 4, fade 0)"}},
        {"flat colour, translucent", 0x102, {0, 1, 0.25f}, mem, 8, 0.0f, 0, true,
         {"SetTextureMode(0)", "SetTransparency(0)", "SetShadeMode(2)", "SetLightIntensity(1)",
          "SetColourIndex(42, -1)", "SetAlphaMode(1)", "SetAlpha(0.25)", "Emit(11 at 2, flags 4, fade 0)"}},
        {"lit colour", 0x201, plain, mem, 8, 0.0f, 0, true,
         {"SetTextureMode(0)", "SetTransparency(0)", kLight0, "SetShadeMode(2)", "SetLightIntensity(0.2288)",
          "SetColourIndex(42, -1)", "SetAlphaMode(0)", "Emit(11 at 2, flags 4, fade 0)"}},
        {"smooth colour, perspective asked", 0x402, {1, 0, 1.0f}, ogl, 16, 0.3f, 0, true,
         {"SetTextureMode(0)", "SetTransparency(0)", kLight0, kLight1, kLight2, "SetShadeMode(4)",
          "SetColourIndex(42, -1)", "SetAlphaMode(0)", "Emit(11 at 2, flags 6, fade 0)"}},
        {"flat texture", 0x103, plain, mem, 8, 0.0f, 0x30, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)", "SetShadeMode(2)",
          "SetLightIntensity(1)", "SetAlphaMode(0)", "SetTexture(tex)", "Emit(11 at 2, flags 5, fade 0)"}},
        {"flat texture, perspective, translucent", 0x103, {1, 1, 0.5f}, mem, 8, 0.0f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)", "SetShadeMode(2)",
          "SetLightIntensity(1)", "SetPerspectiveCorrection(1)", "SetAlphaMode(1)", "SetAlpha(0.5)",
          "SetTexture(tex)", "Emit(11 at 2, flags 5, fade 0)"}},
        {"flat texture without bitmap", 0x103, plain, mem, 8, 0.0f, 0, false,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)", "SetShadeMode(2)",
          "SetLightIntensity(1)", "SetAlphaMode(0)", "SetTexture(null)", "Emit(11 at 2, flags 5, fade 0)"}},
        {"lit texture, perspective", 0x203, {1, 0, 1.0f}, mem, 8, 0.0f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)", kLight0, "SetShadeMode(2)",
          "SetLightIntensity(0.2288)", "SetPerspectiveCorrection(1)", "SetAlphaMode(0)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 0)"}},
        {"smooth texture, translucent", 0x403, {0, 1, 0.75f}, ogl, 16, 0.3f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)", kLight0, kLight1, kLight2,
          "SetShadeMode(4)", "SetAlphaMode(1)", "SetAlpha(0.75)", "SetTexture(tex)",
          "Emit(11 at 2, flags 7, fade 0)"}},
        {"keyed flat, hazed, not OpenGL", 0x1103, {0, 1, 0.5f}, mem, 16, 0.3f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetShadeMode(2)", "SetLightIntensity(1)",
          "GetHazeMode()", "SetAlphaMode(1)", "SetAlpha(0.5)", "SetTransparency(1)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 0)", "SetHazeMode(16)"}},
        {"keyed flat, OpenGL without haze", 0x1103, plain, ogl, 8, 0.3f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetShadeMode(2)", "SetLightIntensity(1)",
          "GetHazeMode()", "SetAlphaMode(0)", "SetTransparency(1)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 0)", "SetHazeMode(8)"}},
        {"keyed lit, OpenGL haze 16 fades", 0x1203, {1, 1, 0.5f}, ogl, 16, 0.3f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", kLight0, "SetShadeMode(2)",
          "SetLightIntensity(0.2288)", "SetPerspectiveCorrection(1)", "GetHazeMode()", "SetAlphaMode(1)",
          "GetHazeValue()", "SetAlpha(0.7)", "SetHazeMode(8)", "SetTransparency(1)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 1)", "SetHazeMode(16)"}},
        {"keyed smooth, OpenGL per-vertex haze", 0x1403, {0, 1, 0.5f}, ogl, 32, 0.3f, 0, true,
         {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", kLight0, kLight1, kLight2, "SetShadeMode(4)",
          "GetHazeMode()", "SetAlphaMode(1)", "SetAlpha(0.5)", "SetTransparency(1)", "SetTexture(tex)",
          "Emit(11 at 2, flags 7, fade 0)", "SetHazeMode(32)"}},
        // On the software surfaces (mem) entry 43 is the sort mode, which a
        // face leaves as it found it; hardware ones (ogl) drop depth writes.
        {"alpha texture, no flags, haze 16", 0x2103, plain, mem, 16, 0.3f, 0, true,
         {"GetHazeMode()", "GetHazeValue()", "SetTextureMode(1)", "SetHazeMode(8)", "SetShadeMode(1)",
          "SetTransparency(0)", "SetAlphaMode(3)", "SetPerspectiveCorrection(0)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 0)", "SetHazeMode(16)", "SetHazeValue(0.3)"}},
        {"alpha texture 0x10, translucent, perspective, no haze", 0x2203, {1, 1, 0.4f}, mem, 8, 0.3f, 0x10, true,
         {"GetHazeMode()", "GetHazeValue()", "SetTextureMode(1)", "SetHazeMode(8)", "SetShadeMode(1)",
          "SetTransparency(0)", "SetAlphaMode(5)", "SetAlpha(0.4)", "SetPerspectiveCorrection(1)",
          "SetTexture(tex)", "Emit(11 at 2, flags 5, fade 0)"}},
        {"alpha texture 0x20, per-vertex haze", 0x2403, plain, ogl, 32, 0.3f, 0x20, true,
         {"GetHazeMode()", "GetHazeValue()", "SetTextureMode(1)", "SetHazeMode(8)", "SetShadeMode(1)",
          "SetTransparency(0)", "SetAlphaMode(6)", "SetPerspectiveCorrection(0)", "SetTexture(tex)",
          "SetDepthTest(2)", "Emit(11 at 2, flags 5, fade 0)", "SetDepthTest(1)", "SetHazeMode(32)"}},
        {"alpha texture 0x30 blends as 0x10", 0x2103, plain, mem, 8, 0.0f, 0x30, true,
         {"GetHazeMode()", "GetHazeValue()", "SetTextureMode(1)", "SetHazeMode(8)", "SetShadeMode(1)",
          "SetTransparency(0)", "SetAlphaMode(5)", "SetPerspectiveCorrection(0)", "SetTexture(tex)",
          "Emit(11 at 2, flags 5, fade 0)"}},
        // Mended: without a texture there are no flags to read; it blends as
        // a texture with neither flag.
        {"alpha texture without bitmap", 0x2103, plain, mem, 8, 0.0f, 0, false,
         {"GetHazeMode()", "GetHazeValue()", "SetTextureMode(1)", "SetHazeMode(8)", "SetShadeMode(1)",
          "SetTransparency(0)", "SetAlphaMode(3)", "SetPerspectiveCorrection(0)", "SetTexture(null)",
          "Emit(11 at 2, flags 5, fade 0)"}},
    };

    for (const Case& c : cases) {
        for (u32 startFlags : {7u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + (startFlags == 7 ? " (flags set)" : " (flags clear)"));
            batch = FakeBatch{};
            batch.flags = startFlags;
            options = c.options;
            surface.kind = c.kind;
            texture.flags = c.textureFlags;
            material.bitmap = c.withBitmap ? &resource : nullptr;
            recorder.log.clear();
            recorder.hazeMode = c.haze;
            recorder.hazeValue = c.hazeValue;

            Draw(c.type);

            EXPECT_EQ(recorder.log, c.expected);
            // The haze the face found is the haze it leaves, and the fade
            // mark is only up while the face is emitted.
            EXPECT_EQ(recorder.hazeMode, c.haze);
            EXPECT_EQ(KeyedFadeActive, 0);
        }
    }
}

// Entry 43 is the depth test on the hardware back ends, where an alpha
// texture is drawn without depth writes, but the sort mode on the software
// ones, where a face must not switch the frame into or out of the span buffer.
TEST_F(MaterialFaces, AlphaTextureTurnsDepthWritesOffOnHardwareSurfacesOnly) {
    const struct {
        u32 kind;
        bool hardware;
    } cases[] = {
        {GFXSurface::kKindDirectDraw, false}, {GFXSurface::kKindWindowDIB, false},
        {GFXSurface::kKindMemory, false},     {GFXSurface::kKindDirect3D, true},
        {GFXSurface::kKindGlide, true},       {GFXSurface::kKindOpenGL, true},
    };
    for (const auto& c : cases) {
        surface.kind = c.kind;
        batch = FakeBatch{};
        batch.flags = 4;
        recorder.log.clear();
        Draw(0x2103);
        Log depthCalls;
        for (const std::string& entry : recorder.log)
            if (entry.rfind("SetDepthTest", 0) == 0 || entry.rfind("Emit", 0) == 0) depthCalls.push_back(entry);
        const Log expected = c.hardware ? Log{"SetDepthTest(2)", "Emit(11 at 2, flags 5, fade 0)", "SetDepthTest(1)"}
                                        : Log{"Emit(11 at 2, flags 5, fade 0)"};
        EXPECT_EQ(depthCalls, expected) << "surface kind " << c.kind;
    }
}

TEST_F(MaterialFaces, ChooseMaterialFillByTypeWord) {
    struct Case {
        u32 type;
        MaterialFill expected;  // null: the fill it had stays
    };
    const Case cases[] = {
        {0x101, FillFlatColour},           {0x102, FillFlatColour},
        {0x103, FillFlatTexture},          {0x201, FillLitColour},
        {0x202, FillLitColour},            {0x203, FillLitTexture},
        {0x401, FillSmoothColour},         {0x402, FillSmoothColour},
        {0x403, FillSmoothTexture},        {0x1103, FillFlatKeyedTexture},
        {0x1203, FillLitKeyedTexture},     {0x1403, FillSmoothKeyedTexture},
        {0x2103, FillAlphaTexture},        {0x2203, FillAlphaTexture},
        {0x2403, FillAlphaTexture},        {0x07000103, FillFlatTexture},  // the width's logarithm on top
        {0xFF002403, FillAlphaTexture},    {0x301, nullptr},
        {0x104, nullptr},                  {0x103 | 0x1000000 | 0x3000, nullptr},
        {0x1101, nullptr},                 {0x2003, nullptr},
        {0x3, nullptr},                    {0, nullptr},
        {0x10103, nullptr},
    };
    const MaterialFill before = FillLitColour;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        material.type = c.type;
        material.fill = before;
        ChooseMaterialFill(&material);
        EXPECT_EQ(material.fill, c.expected != nullptr ? c.expected : before);
        material.fill = nullptr;
        ChooseMaterialFill(&material);
        EXPECT_EQ(material.fill, c.expected);
    }
}

// A vertex shared by faces is lit once; a vertex already lit this frame is
// never lit again, and its stored colour is what a lit-once face reads.
TEST_F(MaterialFaces, SharedVerticesAreLitOnce) {
    batch.vertices[4].flags = kBatchVertexLit;  // mesh vertex 2, lit earlier this frame
    batch.vertices[4].lit[2] = 1.0f;
    Draw(0x403);
    EXPECT_EQ(recorder.log[3], kLight0);
    EXPECT_EQ(recorder.log[4], kLight1);
    EXPECT_EQ(recorder.log[5], "SetShadeMode(4)");

    // A second face over mesh vertices 1, 3 and 2: only vertex 3 is new.
    recorder.log.clear();
    face = MeshFace{{{1, 0}, {3, 0}, {2, 0}}, 12};
    Draw(0x402);
    const Log expected = {"SetTextureMode(0)", "SetTransparency(0)", "Light(5: 2 2 2 n1,0,0)", "SetShadeMode(4)",
                          "SetColourIndex(42, -1)", "SetAlphaMode(0)", "Emit(12 at 2, flags 2, fade 0)"};
    EXPECT_EQ(recorder.log, expected);

    // A lit-once face whose first corner was lit earlier takes its colour.
    recorder.log.clear();
    recorder.floats.clear();
    face = MeshFace{{{2, 0}, {0, 0}, {1, 0}}, 13};
    Draw(0x203);
    EXPECT_EQ(recorder.log[3], "SetShadeMode(2)");
    EXPECT_EQ(recorder.log[4], "SetLightIntensity(0.587)");
}

// The grey level of a lit-once face weighs red, green and blue 0.299, 0.114
// and 0.587 in that order, clamps above 1.0 and not below.
TEST_F(MaterialFaces, LitOnceIntensity) {
    struct Case {
        f32 lit[3];
        f32 expected;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 0.299f},  {{0.0f, 1.0f, 0.0f}, 0.114f},   {{0.0f, 0.0f, 1.0f}, 0.587f},
        {{2.0f, 2.0f, 2.0f}, 1.0f},    {{0.0f, 0.0f, 1.8f}, 1.0f},     {{0.0f, 0.0f, 0.0f}, 0.0f},
        {{-1.0f, 0.0f, 0.0f}, -0.299f}, {{0.5f, 0.5f, 0.5f}, 0.5f},
    };
    for (u32 type : {0x201u, 0x202u, 0x203u, 0x1203u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << type << std::dec << " " << c.lit[0] << " " << c.lit[1]
                                              << " " << c.lit[2]);
            batch = FakeBatch{};
            batch.vertices[2].flags = kBatchVertexLit;
            for (int i = 0; i < 3; ++i) batch.vertices[2].lit[i] = c.lit[i];
            options = DrawOptions{};
            recorder.floats.clear();
            Draw(type);
            ASSERT_EQ(recorder.floats.size(), 1u);  // only the intensity is a float
            if (c.expected == 1.0f) {
                EXPECT_EQ(recorder.floats[0], 1.0f);
            } else {
                EXPECT_NEAR(recorder.floats[0], c.expected, 1e-6f);
            }
        }
    }
}

TEST_F(MaterialFaces, LightingInputFromColourBytes) {
    const u8 colour[4] = {255, 128, 0, 7};
    const f32 scale[3] = {0.5f, 0.25f, 2.0f};
    const f32 bias[3] = {0.125f, -1.0f, 3.0f};
    const LightingInput in = MakeLightingInput(colour, scale, bias);
    EXPECT_FLOAT_EQ(in.red, 127.625f);
    EXPECT_FLOAT_EQ(in.green, 31.0f);
    EXPECT_FLOAT_EQ(in.blue, 3.0f);
    EXPECT_EQ(in.normal.x, 0.0f);
    EXPECT_EQ(in.normal.y, 1.0f);
    EXPECT_EQ(in.normal.z, 0.0f);

    // Scale and bias are copied into the context: the caller's arrays may go.
    f32 scale2[3] = {0.0f, 0.0f, 1.0f};
    f32 bias2[3] = {0.5f, 0.5f, 0.5f};
    SetMeshDrawContext(colours, 2, scale2, bias2, &surface, reinterpret_cast<VertexBatch*>(&batch), &options);
    scale2[2] = 100.0f;
    bias2[0] = 100.0f;
    Draw(0x201);
    EXPECT_EQ(recorder.log[2], "Light(2: 0.5 0.5 30.5 n1,0,0)");
}

// Without hooks (no engine installed) the render state is still set and
// nothing else happens.
TEST_F(MaterialFaces, MissingHooksAreSkipped) {
    SetMeshDrawHooks(nullptr);
    Draw(0x403);
    const Log expected = {"SetTextureMode(1)", "SetPerspectiveCorrection(0)", "SetTransparency(0)",
                          "SetShadeMode(4)", "SetAlphaMode(0)", "SetTexture(tex)"};
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(batch.flags, 0u);
    EXPECT_EQ(batch.vertices[2].flags, 0u);
}

}  // namespace
