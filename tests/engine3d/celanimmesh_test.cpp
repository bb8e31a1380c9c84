// The cel-animated mesh: every stored version read from the writer's bytes and
// stored back as version 3, malformed files refused, edge flags, drawing
// (view and back-face culling, materials and the remap table, texture frames,
// box collection) and the queries on a two-face mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "common/bytes.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/normaltable.h"
#include "engine_fixture.h"
#include "gfxfont/gfxfont_writer.h"
#include "mesh/mesh_writer.h"

namespace {

using VX::CelAnimMesh;

// status starts at -1, which is neither the 0 of a good load nor the 3 of a refused one, so a
// loader that never writes it can't pass either check. The mesh is owned here and freed with the
// struct.
struct Loaded {
    std::unique_ptr<CelAnimMesh> mesh;
    i32 status = -1;
};

// Takes the bytes by value so that the stream has a writable buffer of its own, whatever the
// caller does with its copy. An object that loads but is not a CelAnimMesh is deleted here,
// because the smart pointer only takes over what the cast yields; on a failed load both pointers
// are null and the delete does nothing.
Loaded Load(std::vector<u8> bytes) {
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    Loaded out;
    Persistent::Base* object = Persistent::Base::Load(&s, &out.status);
    out.mesh.reset(dynamic_cast<CelAnimMesh*>(object));
    if (out.mesh == nullptr) delete object;
    return out;
}

// Uses EXPECT and not ASSERT, as googletest's fatal checks can only be used in functions returning
// void. A failed store is reported, but the bytes written so far are still returned.
std::vector<u8> Stored(CelAnimMesh& mesh) {
    gfxfont::VectorStream s;
    EXPECT_EQ(Persistent::Base::Store(&mesh, &s), 0);
    return s.bytes;
}

// Compares each axis by itself and counts the tolerance as inside, so a tolerance of 0 asks for
// equal coordinates. A NaN on any axis makes the result false.
bool Near(const Point3F& a, const Point3F& b, f32 tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

meshw::Face MakeFace(u32 a, u32 b, u32 c, i32 material, std::array<u32, 3> tex = {0, 0, 0}) {
    meshw::Face f;
    f.vertex = {a, b, c};
    f.texture = tex;
    f.material = material;
    return f;
}

// Two cels of four points, the second moved and stretched; two faces sharing
// the edge of points 0 and 2; six texture vertices in two texture frames.
meshw::Desc TwoCels() {
    // Faces number the points of one cel from 0, but a loaded frame holds two box corners before
    // its points. Point 0 is therefore vertex 2 in the mesh, and each frame has 2 + 4 = 6
    // vertices.
    meshw::Desc d;
    d.cels.push_back({{{10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 2}},
                      {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}}});
    d.cels.push_back({{{30, 4, 1}, {4, 4, 1}, {4, 24, 1}, {30, 24, 5}},
                      {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    d.texVertices = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0}, {1, 0.5f}, {0, 0.5f}};
    d.texVertsPerFrame = 3;
    // The second face gives its texture vertices in the opposite order and has another material,
    // so swapped faces or corners show up in the checks.
    d.faces = {MakeFace(0, 1, 2, 3, {0, 1, 2}), MakeFace(2, 3, 0, 7, {2, 1, 0})};
    d.word76 = 0xC0FFEE;
    return d;
}

// ---- every version converts ---------------------------------------------------------------

struct VersionCase {
    u32 version;
    bool sharedBox;  // versions 1 and 2 store one scale and origin for all frames
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes failures show the version instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "version " << c.version; }

class MeshVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(MeshVersionTest, ReadsIntoTheCurrentFormAndStoresItAsVersion3) {
    const VersionCase c = GetParam();
    const meshw::Desc desc = TwoCels();
    // The same quantised data serves twice: as the input written in the version under test and, at
    // the end, as the source of the expected version-3 bytes.
    const meshw::Raw raw = meshw::Quantise(desc, c.sharedBox);
    Loaded loaded = Load(meshw::Block(raw, c.version));
    ASSERT_EQ(loaded.status, 0);
    ASSERT_NE(loaded.mesh, nullptr);
    CelAnimMesh& mesh = *loaded.mesh;

    EXPECT_EQ(mesh.vertsPerFrame, 6u);
    // Version 1 keeps every texture vertex in one texture frame.
    EXPECT_EQ(mesh.texVertsPerFrame, c.version == 1 ? 6u : 3u);
    EXPECT_EQ(mesh.word76, 0xC0FFEEu);
    ASSERT_EQ(mesh.FrameCount(), 2);
    ASSERT_EQ(mesh.FaceCount(), 2);
    ASSERT_EQ(mesh.texVertices.Count(), 6);
    EXPECT_EQ(mesh.texVertices[4].u, 1.0f);
    EXPECT_EQ(mesh.texVertices[4].v, 0.5f);
    // Vertex indices are moved past the two box corners and texture indices are not: this corner
    // was given as point 2 and texture vertex 2, and loads as vertex 4 and texture vertex 2.
    EXPECT_EQ(mesh.faces[1].corners[0].vertex, 4u);
    EXPECT_EQ(mesh.faces[1].corners[0].texture, 2u);
    EXPECT_EQ(mesh.faces[1].material, 7);
    for (i32 f = 0; f < 2; ++f) {
        EXPECT_EQ(mesh.frames[f].firstVertex, static_cast<u32>(6 * f));
        const auto& cel = desc.cels[static_cast<std::size_t>(f)];
        Box3F box;
        ASSERT_TRUE(mesh.GetBox(f, &box));
        // Half a step of the widest range (26 units over 255 steps).
        const f32 step = 26.0f / 255.0f;
        // The tolerance is about 0.102. With one shared box the two cels together span 0 to 30 on
        // x, where rounding to 255 steps is off by at most about 0.059, so the same bound serves
        // all three versions.
        EXPECT_TRUE(Near(box.min, f == 0 ? Point3F{0, 0, 0} : Point3F{4, 4, 1}, step));
        EXPECT_TRUE(Near(box.max, f == 0 ? Point3F{10, 10, 2} : Point3F{30, 24, 5}, step));
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_TRUE(Near(mesh.Decode(f, i + 2), cel.points[i], step)) << "frame " << f << " point " << i;
            // Skips the frames before and then the two corners. Point 3 of frame 1 is at 6 + 2 + 3
            // = 11, the last of the 12 vertices.
            const u8 normal = mesh.vertices[static_cast<i32>(6 * f + 2 + i)].normal;
            // A normal is kept as one byte, an index into the normal table, so the test looks up
            // the nearest entry for the original vector instead of comparing directions.
            EXPECT_EQ(normal, VX::NearestNormalIndex(cel.normals[i]));
        }
    }
    if (c.sharedBox) {
        // Compared byte for byte, since both frames must have received the very same stored values
        // and not merely close ones.
        EXPECT_EQ(std::memcmp(&mesh.frames[0].scale, &mesh.frames[1].scale, sizeof(Point3F)), 0);
        EXPECT_EQ(std::memcmp(&mesh.frames[0].origin, &mesh.frames[1].origin, sizeof(Point3F)), 0);
    }

    // Stored back: the writer's version-3 bytes of the same mesh.
    meshw::Raw expected = raw;
    // For version 1 this turns 3 into 6, because that mesh came back with a single texture frame
    // and is stored that way. For versions 2 and 3 the count stays 3.
    expected.texVertsPerFrame = mesh.texVertsPerFrame;
    EXPECT_EQ(Stored(mesh), meshw::Block(expected, 3));
}

// The name generator gives names such as Version1, as googletest accepts only letters, digits and
// underscores in them, and each must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Versions, MeshVersionTest,
                         ::testing::Values(VersionCase{1, true}, VersionCase{2, true}, VersionCase{3, false}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST(MeshOldVersions, FrameOffsetsShareOneScaleAndOriginAndNoOffsetGivesOneFrame) {
    meshw::Raw raw;
    raw.vertsPerFrame = 2;
    raw.vertices = {{0, 0, 0, 0}, {255, 255, 255, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {1, 2, 3, 0},
                    {4, 5, 6, 0}};
    // The offsets are out of order on purpose. A loader that worked them out as frame number times
    // vertsPerFrame would give 0, 2, 4 and fail.
    raw.frames = {{4}, {0}, {2}};
    raw.sharedScale = {0.5f, 2.0f, 1.0f};
    raw.sharedOrigin = {-1.0f, 3.0f, 100.0f};
    for (u32 version : {1u, 2u}) {
        Loaded three = Load(meshw::Block(raw, version));
        ASSERT_NE(three.mesh, nullptr) << version;
        ASSERT_EQ(three.mesh->FrameCount(), 3);
        const u32 firsts[3] = {4, 0, 2};
        for (i32 f = 0; f < 3; ++f) {
            const CelAnimMesh::Frame& frame = three.mesh->frames[f];
            EXPECT_EQ(frame.firstVertex, firsts[f]);
            EXPECT_TRUE(Near(frame.scale, raw.sharedScale, 0) && Near(frame.origin, raw.sharedOrigin, 0));
        }
        // Frame 2 starts at vertex 2, which holds 10, 20, 30. Scaled and moved, that is 10 * 0.5 -
        // 1 = 4, 20 * 2 + 3 = 43 and 30 * 1 + 100 = 130.
        EXPECT_TRUE(Near(three.mesh->Decode(2, 0), Point3F{4.0f, 43.0f, 130.0f}, 1e-4f));

        // With no offsets stored, the loader still has to supply one frame that starts at vertex 0
        // and uses the shared scale and origin.
        meshw::Raw none = raw;
        none.frames.clear();
        Loaded one = Load(meshw::Block(none, version));
        ASSERT_NE(one.mesh, nullptr) << version;
        ASSERT_EQ(one.mesh->FrameCount(), 1);
        EXPECT_EQ(one.mesh->frames[0].firstVertex, 0u);
        EXPECT_TRUE(Near(one.mesh->frames[0].scale, raw.sharedScale, 0));
        // Vertex 1 holds 255 on each axis: 255 * 0.5 - 1 = 126.5, 255 * 2 + 3 = 513 and 255 + 100
        // = 355.
        EXPECT_TRUE(Near(one.mesh->Decode(0, 1), Point3F{126.5f, 513.0f, 355.0f}, 1e-3f));
    }
}

// ---- malformed files ------------------------------------------------------------------------

struct MalformedCase {
    const char* name;
    u32 version;
    // A plain function pointer, so the lambdas in the table can't capture anything. It changes the
    // mesh data before the block is written; null leaves the data as it is.
    void (*spoil)(meshw::Raw& raw);
    std::size_t cut;  // bytes cut off the block's end (0: none)
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MeshMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MeshMalformedTest, FailsWithStatus3AndNoMesh) {
    const MalformedCase& c = GetParam();
    meshw::Raw raw = meshw::Quantise(TwoCels(), c.version < 3);
    if (c.spoil != nullptr) c.spoil(raw);
    // An unknown version: a version-3 block with another number (bytes 26-29).
    const bool known = c.version >= 1 && c.version <= 3;
    std::vector<u8> bytes = meshw::Block(raw, known ? c.version : 3);
    if (!known) le::SetU32(bytes, 26, c.version);
    // Guards the subtraction on the next line: the sizes are unsigned, so a cut longer than the
    // block would wrap round and ask for a huge buffer.
    ASSERT_GT(bytes.size(), c.cut);
    bytes.resize(bytes.size() - c.cut);
    Loaded loaded = Load(bytes);
    EXPECT_EQ(loaded.status, 3);
    EXPECT_EQ(loaded.mesh, nullptr);
}

// The cuts are worked out from the block sizes. Cutting 226 of 266 bytes leaves 40, which ends 10
// bytes into the counts; cutting 188 leaves 78, which ends 20 bytes into the 48 of vertices. The
// bad indices are mostly the first ones out of range: vertex 6 of 6, texture vertex 3 of 3, and a
// frame at 7, which needs vertices up to 12 where the last is 11. The offset 0xFFFFFFFF tests for
// wrapping, as adding 6 to it in 32 bits gives 5.
INSTANTIATE_TEST_SUITE_P(
    Files, MeshMalformedTest,
    ::testing::Values(
        // The version-3 block is 266 bytes: 30 of framing, 28 of counts, then
        // the arrays; the version-2 one 242 (52 of counts and shared point).
        MalformedCase{"CutInTheCounts", 3, nullptr, 226},
        MalformedCase{"CutInTheVertices", 3, nullptr, 188},
        MalformedCase{"CutInTheLastFrame", 3, nullptr, 4},
        MalformedCase{"CutInTheSharedOrigin", 2, nullptr, 172},
        MalformedCase{"CutInTheFrameOffsets", 1, nullptr, 2},
        MalformedCase{"VertexCountBeyondTheData", 3, [](meshw::Raw& r) { r.vertexCount = 0x3FFFFFFF; }, 0},
        MalformedCase{"VertexBytesBeyond32Bits", 3, [](meshw::Raw& r) { r.vertexCount = 0xFFFFFFFF; }, 0},
        MalformedCase{"FaceCountBeyondTheData", 3, [](meshw::Raw& r) { r.faceCount = 0x10000000; }, 0},
        MalformedCase{"FrameCountBeyondTheData", 2, [](meshw::Raw& r) { r.frameCount = 0x10000000; }, 0},
        MalformedCase{"FaceVertexPastTheFrame", 3, [](meshw::Raw& r) { r.faces[1].vertex[2] = 6; }, 0},
        MalformedCase{"FaceTexturePastTheTextureFrame", 3, [](meshw::Raw& r) { r.faces[0].texture[1] = 3; }, 0},
        MalformedCase{"FramePastTheVertices", 3, [](meshw::Raw& r) { r.frames[1].firstVertex = 7; }, 0},
        MalformedCase{"FrameOffsetPastTheVertices", 1, [](meshw::Raw& r) { r.frames[0].firstVertex = 0xFFFFFFFF; }, 0},
        MalformedCase{"FrameWithoutItsBoxCorners", 3,
                      [](meshw::Raw& r) {
                          // One vertex per frame leaves no room for the two corners that a frame's
                          // box is read from.
                          r.vertsPerFrame = 1;
                          // The faces have to go as well, or their vertex indices would be out of
                          // range and the load could fail for that reason instead.
                          r.faces.clear();
                      },
                      0},
        MalformedCase{"VersionZero", 0, nullptr, 0}, MalformedCase{"VersionFour", 4, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- edge flags ---------------------------------------------------------------------------

struct EdgeFlagCase {
    const char* name;
    std::vector<std::array<u32, 3>> faces;
    // One byte per face. The bits 0x01, 0x02 and 0x04 mark corners 0, 1 and 2 as used by an
    // earlier face; 0x08, 0x10 and 0x20 mark the edges 0-1, 1-2 and 2-0. A face that repeats an
    // earlier one has all six, 0x3F.
    std::vector<u8> flags;
};
void PrintTo(const EdgeFlagCase& c, std::ostream* os) { *os << c.name; }

class MeshEdgeFlagTest : public ::testing::TestWithParam<EdgeFlagCase> {};

// Only the later of two faces is marked, so the first face in the list is expected to have 0. A
// drawer going through the faces in order can tell from this what an earlier face already covers.
TEST_P(MeshEdgeFlagTest, MarkCornersAndEdgesOfEarlierFaces) {
    const EdgeFlagCase& c = GetParam();
    // The raw form is filled in directly, without quantising, so the face indices in the cases are
    // mesh vertex indices as they stand, with no shift for the box corners.
    meshw::Raw raw;
    raw.vertsPerFrame = 8;
    // All eight vertices are alike, so sharing can only be told by index. If positions were
    // compared, NoFaceShares would find every corner shared.
    raw.vertices.resize(8);
    raw.frames.resize(1);
    for (const auto& f : c.faces) raw.faces.push_back(MakeFace(f[0], f[1], f[2], 0));
    Loaded loaded = Load(meshw::Block(raw, 3));
    ASSERT_NE(loaded.mesh, nullptr);
    ASSERT_EQ(loaded.mesh->edgeFlags.Count(), static_cast<i32>(c.flags.size()));
    for (std::size_t i = 0; i < c.flags.size(); ++i) {
        EXPECT_EQ(loaded.mesh->edgeFlags[static_cast<i32>(i)], c.flags[i]) << "face " << i;
    }
}

// In CornersFromTwoFaces the last face, 2-7-1, has vertex 2 from the first face and 7 from the
// second. That sets corner bits 0x01 and 0x02, but not the edge bit 0x08, because no single
// earlier face holds both ends.
INSTANTIATE_TEST_SUITE_P(
    Faces, MeshEdgeFlagTest,
    ::testing::Values(
        // The later face reaches its shared edge 2-0 through corners 0 and 2.
        EdgeFlagCase{"SharedEdge", {{2, 3, 4}, {4, 5, 2}}, {0x00, 0x01 | 0x04 | 0x20}},
        // The same edge walked the other way, as corners 0 and 1.
        EdgeFlagCase{"SharedEdgeReversed", {{2, 3, 4}, {3, 2, 6}}, {0x00, 0x01 | 0x02 | 0x08}},
        // Corners shared with two different faces make no edge.
        EdgeFlagCase{"CornersFromTwoFaces", {{2, 3, 4}, {5, 6, 7}, {2, 7, 1}}, {0x00, 0x00, 0x01 | 0x02}},
        EdgeFlagCase{"SameFaceTwice", {{2, 3, 4}, {2, 3, 4}}, {0x00, 0x3F}},
        EdgeFlagCase{"NoFaceShares", {{2, 3, 4}, {5, 6, 7}}, {0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- drawing ------------------------------------------------------------------------------

// What a recording face drawer saw.
struct DrawnFace {
    i32 face;
    i32 material;
    // Copied at the moment of the call, since the batch's mask is expected to be back at 0 once
    // the mesh is drawn.
    u32 clipMask;
    // Kept as an address and never read through, so that the tests can tell which block of the
    // mesh's texture vertices was in use.
    const TextureCoord* texCoords;
};
// The drawer gets only a material and a face, so the list it writes to and the mesh it counts from
// have to be globals. The fixture sets both in SetUp and clears them in TearDown.
std::vector<DrawnFace>* gDrawn = nullptr;
const CelAnimMesh* gDrawnMesh = nullptr;

struct TestMaterial : MeshMaterial {
    i32 id = 0;
};

// Works out the face number from its distance to the start of the mesh's face array, so gDrawnMesh
// must be the mesh being drawn. The cast holds only because each material in these tests is a
// TestMaterial. Nothing is added to the batch.
void RecordFace(MeshMaterial* material, const MeshFace* face) {
    VertexBatch* batch = gMeshDrawContext.batch;
    gDrawn->push_back(DrawnFace{static_cast<i32>(face - gDrawnMesh->faces.Data()),
                                static_cast<TestMaterial*>(material)->id, batch->clipMask, batch->texCoords});
}

// The camera looks along +y. Points 0-2 make a face at depth 10 that the
// camera sees with a non-negative winding; points 3-5 lie left of the view.
class MeshRenderTest : public enginetest::SceneTest {
protected:
    void SetUp() override {
        // Runs first, because the scene it builds is what the tests draw into.
        SceneTest::SetUp();
        meshw::Desc d;
        d.cels.push_back({{{0, 10, -1}, {0, 10, 0}, {1, 10, 0}, {-30, 10, 0}, {-30, 10, 1}, {-31, 10, 0}}, {}});
        d.texVertices = {{0, 0}, {1, 0}, {0, 1}, {2, 2}, {3, 2}, {2, 3}};
        d.texVertsPerFrame = 3;
        // The points of face 3 (1, 3 and 2) all lie on the line y = 10, z = 0, so it has no area.
        // The tests still expect it to be drawn, which means back-face culling has to let a zero
        // winding through.
        d.faces = {MakeFace(0, 1, 2, 0),   // 0 front
                   MakeFace(2, 1, 0, 0),   // 1 back
                   MakeFace(3, 4, 5, 0),   // 2 wholly left
                   MakeFace(1, 3, 2, 0),   // 3 crossing the left plane
                   MakeFace(0, 1, 2, -1),  // 4 no material
                   MakeFace(0, 1, 2, 5),   // 5 past the materials
                   MakeFace(0, 1, 2, 1)};  // 6 front, material 1
        Loaded loaded = Load(meshw::Block(meshw::Quantise(d, false), 3));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
        // mesh without checking it again. TearDown still runs.
        ASSERT_NE(loaded.mesh, nullptr);
        mesh = std::move(loaded.mesh);
        for (i32 i = 0; i < 3; ++i) {
            materials[i].id = i;
            materials[i].fill = RecordFace;
        }
        gDrawn = &drawn;
        gDrawnMesh = mesh.get();
    }
    void TearDown() override {
        gDrawn = nullptr;
        gDrawnMesh = nullptr;
        // Both are globals that outlive the test. Left at 1, the switch would make later tests
        // collect boxes instead of drawing.
        VX::gCollectMeshBoxes = 0;
        VX::gMeshBoxRecords.SetSize(0);
        SceneTest::TearDown();
    }
    // The 0 before materialFrame is the mesh frame, the only one this mesh has. Leaving out the
    // remap table passes null with a count of 0, which draws with the faces' own material numbers.
    void Draw(const VX::MeshMaterialView& view, i32 materialFrame = 0, const i32* remap = nullptr, i32 remapCount = 0) {
        mesh->Render(&context, nullptr, view, 0, materialFrame, remap, remapCount);
    }
    // Leaves out the third material, so only the faces with material 0 or 1 can be drawn.
    VX::MeshMaterialView TwoMaterials() { return VX::MeshMaterialView::Of(materials, 2, 0); }

    std::unique_ptr<CelAnimMesh> mesh;
    TestMaterial materials[3];
    std::vector<DrawnFace> drawn;
};

struct RemapCase {
    const char* name;
    std::vector<i32> remap;  // empty: no table
    i32 baseIndex;
    std::vector<std::array<i32, 3>> expected;  // face, material, clip mask
};
void PrintTo(const RemapCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from googletest's Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MeshRenderRemapTest : public MeshRenderTest, public ::testing::WithParamInterface<RemapCase> {};

// A face's material number goes through the remap table, if there is one, and the base index is
// added. With the table {1, 0}, face 0 (material 0) is drawn with material 1 and face 6 (material
// 1) with material 0. With {1, 3}, face 6 asks for material 3 of three and is left out. Face 5 is
// missing from all the expected lists, as its material 5 is past both the tables and the
// materials.
TEST_P(MeshRenderRemapTest, DrawsFrontAndClippedFacesThroughTheirMaterials) {
    const RemapCase& c = GetParam();
    const i32 planesBefore = camera.Camera()->planeMasks.Count();
    Draw(VX::MeshMaterialView::Of(materials, 3, c.baseIndex), 0, c.remap.empty() ? nullptr : c.remap.data(),
         static_cast<i32>(c.remap.size()));
    std::vector<std::array<i32, 3>> got;
    for (const DrawnFace& f : drawn) got.push_back({f.face, f.material, static_cast<i32>(f.clipMask)});
    EXPECT_EQ(got, c.expected);
    // Drawing may push clip plane masks on the camera, but has to take off as many as it put on,
    // or the next object would be clipped with the wrong ones.
    EXPECT_EQ(camera.Camera()->planeMasks.Count(), planesBefore);
    EXPECT_EQ(batch->clipMask, 0u);
}

// Back faces, faces wholly outside one plane and faces without a material are
// never drawn; a face crossing the left plane is drawn clipped against it. A
// material index outside the remap table or the materials draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Materials, MeshRenderRemapTest,
    ::testing::Values(RemapCase{"NoRemap", {}, 0, {{0, 0, 0}, {3, 0, 8}, {6, 1, 0}}},
                      RemapCase{"BaseIndex", {}, 1, {{0, 1, 0}, {3, 1, 8}, {6, 2, 0}}},
                      RemapCase{"Swapped", {1, 0}, 0, {{0, 1, 0}, {3, 1, 8}, {6, 0, 0}}},
                      RemapCase{"ShortTable", {2}, 0, {{0, 2, 0}, {3, 2, 8}}},
                      RemapCase{"PastTheMaterials", {1, 3}, 0, {{0, 1, 0}, {3, 1, 8}}},
                      RemapCase{"NegativeEntry", {-1, 1}, 0, {{6, 1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshRenderTest, TextureCoordinatesComeFromTheMaterialFramesBlock) {
    for (i32 frame : {0, 1, 2, -1}) {
        drawn.clear();
        Draw(TwoMaterials(), frame);
        ASSERT_FALSE(drawn.empty());
        // Each material frame starts 3 texture vertices after the one before, so frame 1 begins at
        // index 3. Frame 2 would begin at 6, past the end, and like -1 it gives null; the faces
        // are still drawn.
        const TextureCoord* expected = frame == 0 ? &mesh->texVertices[0] : frame == 1 ? &mesh->texVertices[3] : nullptr;
        for (const DrawnFace& f : drawn) EXPECT_EQ(f.texCoords, expected) << "material frame " << frame;
    }
    // The batch must not keep pointing into the mesh's texture vertices after drawing, as it can
    // outlive the mesh.
    EXPECT_EQ(batch->texCoords, nullptr);
}

TEST_F(MeshRenderTest, RealDrawersSendTheFrontFaceWholeAndTheCrossingFaceClipped) {
    for (TestMaterial& m : materials) {
        m.type = 0x101;
        m.fill = FillFlatColour;
    }
    Draw(TwoMaterials());
    // One polygon each for faces 0, 3 and 6, in face order, which makes polygons[1] the clipped
    // face.
    ASSERT_EQ(log.polygons.size(), 3u);
    // The front face lands at the screen centre, one unit = 0.6 / 0.25 ... 320
    // pixels over 12 units at depth 10.
    ASSERT_EQ(log.polygons[0].size(), 3u);
    for (const enginetest::SentVertex& v : log.polygons[0]) {
        EXPECT_GE(v.x, 319.0f);
        EXPECT_LE(v.x, 347.0f);
        EXPECT_NEAR(v.invW, 1.0f / 40.0f, 1e-4f);
    }
    // Clipping at x = 0 adds vertices on the screen's left edge.
    bool onLeftEdge = false;
    for (const enginetest::SentVertex& v : log.polygons[1]) onLeftEdge = onLeftEdge || std::fabs(v.x) < 0.01f;
    EXPECT_TRUE(onLeftEdge);
}

TEST_F(MeshRenderTest, NothingIsDrawnForABoxOutsideTheViewOrABadFrame) {
    TMat3F behind = VX::IdentityMatrix();
    // Moves the mesh from depth 10 to depth -30, behind a camera that looks along +y.
    behind.p = Point3F{0, -40, 0};
    behind.flags = TMat3F::kTranslation;
    const i32 planesBefore = camera.Camera()->planeMasks.Count();
    camera.Camera()->cameraStack.Push(behind);
    Draw(TwoMaterials());
    camera.Camera()->cameraStack.Pop();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(batch->Count(), 0);
    EXPECT_EQ(camera.Camera()->planeMasks.Count(), planesBefore);

    // The mesh has a single frame, so 1 is the first number past the end and -1 the one before the
    // start.
    mesh->Render(&context, nullptr, TwoMaterials(), 1, 0, nullptr, 0);
    mesh->Render(&context, nullptr, TwoMaterials(), -1, 0, nullptr, 0);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(MeshRenderTest, CollectingRecordsTheWorldBoxAndTheObjectNameInsteadOfDrawing) {
    TMat3F placed = VX::IdentityMatrix();
    placed.p = Point3F{100, 200, 300};
    placed.flags = TMat3F::kTranslation;
    camera.Camera()->worldStack.Push(placed);
    VX::gCollectMeshBoxes = 1;
    VX::gDrawnObjectName = 42;
    Draw(TwoMaterials());
    // Drawn twice to show that each draw appends a record instead of replacing the last one.
    Draw(TwoMaterials());
    camera.Camera()->worldStack.Pop();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(batch->Count(), 0);
    ASSERT_EQ(VX::gMeshBoxRecords.Count(), 2);
    const VX::MeshBoxRecord& r = VX::gMeshBoxRecords[1];
    EXPECT_EQ(r.name, 42);
    // The box covers all the points, drawn or not: x from -31 to 1, y at 10 and z from -1 to 1,
    // each moved by the placement at (100, 200, 300).
    EXPECT_TRUE(Near(r.min, Point3F{69, 210, 299}, 1e-3f));
    EXPECT_TRUE(Near(r.max, Point3F{101, 210, 301}, 1e-3f));
}

// ---- queries on a two-face mesh -----------------------------------------------------------

// The square 0..10 x 0..10 at z = 0 facing +z, as face 0 (material 3) and
// face 1 (material 7) on the diagonal from (10, 0) to (0, 10).
class MeshQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        meshw::Desc d;
        d.cels.push_back({{{10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}});
        // Seen from +z, both faces run clockwise: (10, 0), (0, 0), (0, 10) and (0, 10), (10, 10),
        // (10, 0). That is the side the queries treat as the front, so reversing the order would
        // turn the square to face -z.
        d.faces = {MakeFace(0, 1, 2, 3), MakeFace(2, 3, 0, 7)};
        Loaded loaded = Load(meshw::Block(meshw::Quantise(d, false), 3));
        ASSERT_NE(loaded.mesh, nullptr);
        mesh = std::move(loaded.mesh);
    }
    std::unique_ptr<CelAnimMesh> mesh;
};

struct SegmentCase {
    const char* name;
    Point3F start, end;
    // entry goes into hit.fraction before the call and is the furthest fraction at which a hit
    // still counts.
    f32 entry, minFraction;
    i32 face;  // -1: no hit
    f32 fraction;
};
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class MeshSegmentTest : public MeshQueryTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(MeshSegmentTest, HitsTheNearestFacingFaceWithinTheFractions) {
    const SegmentCase& c = GetParam();
    CelAnimMesh::Hit hit{};
    hit.fraction = c.entry;
    // A marker that no face number can match, so a miss that writes to the hit is noticed.
    hit.face = -99;
    const bool found = mesh->SegmentHitsFaces(0, c.start, c.end, &hit, c.minFraction);
    EXPECT_EQ(found, c.face >= 0);
    if (c.face < 0) {
        EXPECT_EQ(hit.face, -99);
        EXPECT_EQ(hit.fraction, c.entry);
        return;
    }
    EXPECT_EQ(hit.face, c.face);
    EXPECT_EQ(hit.material, c.face == 0 ? 3 : 7);
    EXPECT_NEAR(hit.fraction, c.fraction, 1e-5f);
    EXPECT_GT(hit.normal.z, 0.0f);
    EXPECT_NEAR(hit.normal.x, 0.0f, 1e-3f);
}

// DownOntoFace1 falls from z = 8 to -2 and meets the square after 8 of 10 units, at 0.8; its x + y
// of 15 puts it beyond the diagonal. The entry fraction itself still counts as a hit. The lower
// limit is nine tenths of the minimum: 0.6 gives 0.54, which refuses a hit at 0.5, and 0.55 gives
// 0.495, which lets it through.
INSTANTIATE_TEST_SUITE_P(
    Segments, MeshSegmentTest,
    ::testing::Values(SegmentCase{"DownOntoFace0", {2, 2, 5}, {2, 2, -5}, 1.0f, 0.0f, 0, 0.5f},
                      SegmentCase{"DownOntoFace1", {8, 7, 8}, {8, 7, -2}, 1.0f, 0.0f, 1, 0.8f},
                      SegmentCase{"FromBehind", {2, 2, -5}, {2, 2, 5}, 1.0f, 0.0f, -1, 0},
                      SegmentCase{"BesideTheSquare", {12, 2, 5}, {12, 2, -5}, 1.0f, 0.0f, -1, 0},
                      SegmentCase{"BeyondTheEntryFraction", {2, 2, 5}, {2, 2, -5}, 0.4f, 0.0f, -1, 0},
                      SegmentCase{"AtTheEntryFraction", {2, 2, 5}, {2, 2, -5}, 0.5f, 0.0f, 0, 0.5f},
                      SegmentCase{"BelowTheMinimumFraction", {2, 2, 5}, {2, 2, -5}, 1.0f, 0.6f, -1, 0},
                      SegmentCase{"AboveNineTenthsOfTheMinimum", {2, 2, 5}, {2, 2, -5}, 1.0f, 0.55f, 0, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct SweepCase {
    const char* name;
    Point3F start, end;
    f32 radius;
    i32 face;  // -1: no hit
    f32 fraction, tolerance;
    Point3F point;
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class MeshSweepTest : public MeshQueryTest, public ::testing::WithParamInterface<SweepCase> {};

// The fraction is where the sphere first touches, not where its centre arrives. Onto the face, the
// centre goes from z = 5 to z = 1, which is 4 of 10 units. At the corner it is half a unit off on
// both x and y, so contact comes at height sqrt(0.5), about 0.707, and fraction 0.4293. A sphere
// that already touches at the start gives 0.
TEST_P(MeshSweepTest, TheNearestContactOfFacesCornersAndEdges) {
    const SweepCase& c = GetParam();
    CelAnimMesh::Hit hit{};
    hit.fraction = 1.0f;
    const bool found = mesh->SweptSphereHitsFaces(0, c.start, c.end, c.radius, &hit);
    ASSERT_EQ(found, c.face >= 0);
    if (c.face < 0) return;
    EXPECT_EQ(hit.face, c.face);
    EXPECT_EQ(hit.material, c.face == 0 ? 3 : 7);
    EXPECT_NEAR(hit.fraction, c.fraction, c.tolerance);
    EXPECT_TRUE(Near(hit.point, c.point, 0.05f))
        << hit.point.x << ", " << hit.point.y << ", " << hit.point.z;
    // The normal is that of the face even when the sphere meets a corner or an edge, where the
    // direction to the centre would be slanted.
    EXPECT_TRUE(Near(hit.normal, Point3F{0, 0, 1}, 1e-4f));
}

// The square's points decode to within 1e-5 of whole numbers.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, MeshSweepTest,
    ::testing::Values(
        SweepCase{"OntoTheFace", {2, 2, 5}, {2, 2, -5}, 1.0f, 0, 0.4f, 1e-5f, {2, 2, 0}},
        SweepCase{"StartingTouching", {2, 2, 0.5f}, {2, 2, -5}, 1.0f, 0, 0.0f, 0, {2, 2, 0}},
        // Beside the corner (10, 10): the two edges' nearest points lie past it.
        SweepCase{"OntoACorner", {10.5f, 10.5f, 5}, {10.5f, 10.5f, -5}, 1.0f, 1, 0.4293f, 1e-3f, {10, 10, 0}},
        // Half a unit beyond the edge y = 10: first touch at height sqrt(0.75).
        SweepCase{"OntoAnEdge", {5, 10.5f, 5}, {5, 10.5f, -5}, 1.0f, 1, 0.4134f, 0.01f, {5, 10, 0}},
        SweepCase{"SidewaysIntoAnEdge", {-3, 5, 0.5f}, {7, 5, 0.5f}, 1.0f, 0, 0.2134f, 0.01f, {0, 5, 0}},
        SweepCase{"PastTheSquare", {12, 5, 5}, {12, 5, -5}, 1.0f, -1, 0, 0, {}},
        SweepCase{"FromBehind", {2, 2, -5}, {2, 2, 5}, 1.0f, -1, 0, 0, {}},
        SweepCase{"StoppingShort", {2, 2, 5}, {2, 2, 2}, 1.0f, -1, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshQueryTest, SweepKeepsAnEarlierHitAndTheEntryFraction) {
    CelAnimMesh::Hit hit{};
    // The sphere would touch at 0.4, later than the hit already held at 0.3, so the call must
    // report nothing and leave that hit alone.
    hit.fraction = 0.3f;
    hit.face = -5;
    EXPECT_FALSE(mesh->SweptSphereHitsFaces(0, {2, 2, 5}, {2, 2, -5}, 1.0f, &hit));
    EXPECT_EQ(hit.face, -5);
    EXPECT_EQ(hit.fraction, 0.3f);
}

struct SphereCase {
    const char* name;
    Point3F centre;
    f32 radius;
    std::vector<i32> faces;
    Point3F point;  // of the first contact
};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }

class MeshSphereTest : public MeshQueryTest, public ::testing::WithParamInterface<SphereCase> {};

// Contacts come in face order, one for each face touched, and unlike the sweep the query doesn't
// pick the nearest.
TEST_P(MeshSphereTest, AppendsAContactPerTouchingFace) {
    const SphereCase& c = GetParam();
    CelAnimMesh::ContactList contacts;
    EXPECT_EQ(mesh->SphereContacts(0, c.centre, c.radius, &contacts), !c.faces.empty());
    ASSERT_EQ(contacts.Count(), static_cast<i32>(c.faces.size()));
    for (i32 i = 0; i < contacts.Count(); ++i) {
        EXPECT_EQ(contacts[i].face, c.faces[static_cast<std::size_t>(i)]);
        EXPECT_EQ(contacts[i].material, contacts[i].face == 0 ? 3 : 7);
        EXPECT_TRUE(Near(contacts[i].normal, Point3F{0, 0, 1}, 1e-5f));
        // The distance is the centre's height above the face's plane, not its distance to the
        // contact point. Beyond the edge at (10.5, 5, 0.5) it is 0.5, though the contact at (10,
        // 5, 0) is about 0.707 away.
        EXPECT_NEAR(contacts[i].distance, c.centre.z, 1e-5f);
    }
    if (!c.faces.empty()) {
        EXPECT_TRUE(Near(contacts[0].point, c.point, 1e-4f));
    }
}

// TooFarBeyondAnEdge is 1 unit off sideways and 0.5 up, about 1.118 from the edge and so outside
// the radius. At a distance of exactly the radius the sphere doesn't count as touching.
INSTANTIATE_TEST_SUITE_P(
    Spheres, MeshSphereTest,
    ::testing::Values(SphereCase{"OverFace0", {2, 2, 0.5f}, 1.0f, {0}, {2, 2, 0}},
                      // On the shared diagonal the projected centre is on both faces' edge.
                      SphereCase{"OverTheSharedEdge", {5, 5, 0.5f}, 1.0f, {0, 1}, {5, 5, 0}},
                      SphereCase{"JustBeyondAnEdge", {10.5f, 5, 0.5f}, 1.0f, {1}, {10, 5, 0}},
                      SphereCase{"TooFarBeyondAnEdge", {11, 5, 0.5f}, 1.0f, {}, {}},
                      SphereCase{"Behind", {2, 2, -0.5f}, 1.0f, {}, {}},
                      SphereCase{"AtTheRadius", {2, 2, 1.0f}, 1.0f, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshContactList, GrowsInWholeKilobytes) {
    CelAnimMesh::ContactList list;
    EXPECT_EQ(list.CapacityBytes(), 0u);
    CelAnimMesh::Contact c{};
    for (i32 i = 0; i < 50; ++i) {
        c.face = i;
        ASSERT_TRUE(list.Append(c));
        EXPECT_EQ(list.CapacityBytes() % 1024, 0u);
        // A contact takes 44 bytes. Together the three checks allow just one size, the smallest
        // whole kilobyte count that fits: 23 contacts need 1012 bytes and fit in 1024, while the
        // 24th needs 1056 and takes the list to 2048.
        EXPECT_GE(list.CapacityBytes(), static_cast<u32>(44 * (i + 1)));
        EXPECT_LT(list.CapacityBytes(), static_cast<u32>(44 * (i + 1) + 1024));
    }
    // Read back only after all the growing, to show that the earlier contacts survive each move to
    // a larger block.
    for (i32 i = 0; i < 50; ++i) EXPECT_EQ(list[i].face, i);
}

TEST_F(MeshQueryTest, PlaneFindsTheDeepestPointAfterTheBoxCorners) {
    CelAnimMesh::Contact contact{};
    // Set to something other than 0 so that the check below proves the query clears it.
    contact.word = 0xFFFF;
    // Below x = 5 facing -x: the points at x = 10, the first of them (point 0) wins.
    ASSERT_TRUE(mesh->PlaneAgainstPoints(0, {-1, 0, 0}, -5, &contact));
    EXPECT_TRUE(Near(contact.point, Point3F{10, 0, 0}, 1e-4f));
    // The distance is a positive depth: the point's -10 along the plane's normal is 5 below the
    // plane's -5.
    EXPECT_NEAR(contact.distance, 5.0f, 1e-4f);
    // The normal reported is the point's own, read from the normal table, and not the plane's,
    // which is (-1, 0, 0).
    EXPECT_TRUE(Near(contact.normal, VX::kNormalTable[VX::NearestNormalIndex({1, 0, 0})], 0));
    EXPECT_EQ(contact.word, 0u);
    EXPECT_FALSE(mesh->PlaneAgainstPoints(0, {0, 0, 1}, -0.5f, &contact));
}

TEST(MeshPlane, TheBoxCornersAreNeverFound) {
    meshw::Raw raw;
    raw.vertsPerFrame = 2;
    raw.vertices = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    raw.frames.resize(1);
    Loaded cornersOnly = Load(meshw::Block(raw, 3));
    ASSERT_NE(cornersOnly.mesh, nullptr);
    CelAnimMesh::Contact contact{};
    // Both corners lie far below z = 1000, so a search that started at vertex 0 would find one.
    EXPECT_FALSE(cornersOnly.mesh->PlaneAgainstPoints(0, {0, 0, 1}, 1000.0f, &contact));

    // The corner at z = 0 lies below z = 64, the one point at z = 128 does not.
    raw.vertsPerFrame = 3;
    raw.vertices.push_back({128, 128, 128, 0});
    Loaded onePoint = Load(meshw::Block(raw, 3));
    ASSERT_NE(onePoint.mesh, nullptr);
    EXPECT_FALSE(onePoint.mesh->PlaneAgainstPoints(0, {0, 0, 1}, 64.0f, &contact));
    EXPECT_TRUE(onePoint.mesh->PlaneAgainstPoints(0, {0, 0, 1}, 200.0f, &contact));
    // The point decodes to z = 128, which is 200 - 128 = 72 below the plane.
    EXPECT_NEAR(contact.distance, 72.0f, 1e-4f);
}

TEST_F(MeshQueryTest, BoxQueriesUseTheFramesDecodedCorners) {
    EXPECT_EQ(mesh->PlaneAgainstBox(0, {1, 0, 0}, -1), 1);
    EXPECT_EQ(mesh->PlaneAgainstBox(0, {1, 0, 0}, 11), -1);
    // The box corner furthest along this normal is (10, 10), at 6 + 8 = 14. A plane at 13.9 still
    // cuts the box, giving 0, and one at 14.1 has it wholly behind, giving -1.
    EXPECT_EQ(mesh->PlaneAgainstBox(0, {0.6f, 0.8f, 0}, 13.9f), 0);
    EXPECT_EQ(mesh->PlaneAgainstBox(0, {0.6f, 0.8f, 0}, 14.1f), -1);
    f32 t = 0;
    EXPECT_TRUE(mesh->SegmentHitsBox(0, {5, 5, 10}, {5, 5, -10}, &t));
    EXPECT_FALSE(mesh->SegmentHitsBox(0, {11, 5, 10}, {11, 5, -10}, &t));
    // The same line as above misses the box by one unit, and a radius of 2 makes up for it.
    EXPECT_TRUE(mesh->SweptSphereHitsBox(0, {11, 5, 10}, {11, 5, -10}, 2.0f, &t));
    EXPECT_TRUE(mesh->SphereHitsBox(0, {12, 5, 0}, 2.5f));
    EXPECT_FALSE(mesh->SphereHitsBox(0, {12, 5, 0}, 1.5f));
    TMat3F m = VX::IdentityMatrix();
    // Places the 2-unit box at 9 to 11 on x and y and -1 to 1 on z, which overlaps the corner at
    // (10, 10). Moved to 11 it starts past the mesh's box and must miss.
    m.p = Point3F{9, 9, -1};
    m.flags = TMat3F::kTranslation;
    EXPECT_TRUE(mesh->PlacedBoxOverlaps(0, Box3F{{0, 0, 0}, {2, 2, 2}}, m));
    m.p = Point3F{11, 11, -1};
    EXPECT_FALSE(mesh->PlacedBoxOverlaps(0, Box3F{{0, 0, 0}, {2, 2, 2}}, m));
}

TEST_F(MeshQueryTest, AFrameOutsideTheFramesFindsNothing) {
    // 1 is the first frame past the end. 1 << 30 is large enough for the index times a frame's
    // size to overflow 32 bits, so the range has to be checked on the frame number itself.
    for (i32 frame : {1, -1, 1 << 30}) {
        CelAnimMesh::Hit hit{};
        hit.fraction = 1.0f;
        CelAnimMesh::Contact contact{};
        CelAnimMesh::ContactList contacts;
        Box3F box{{7, 7, 7}, {7, 7, 7}};
        f32 t = 0;
        EXPECT_FALSE(mesh->GetBox(frame, &box));
        EXPECT_EQ(box.min.x, 7.0f);
        EXPECT_FALSE(mesh->SegmentHitsBox(frame, {5, 5, 10}, {5, 5, -10}, &t));
        EXPECT_FALSE(mesh->SegmentHitsFaces(frame, {2, 2, 5}, {2, 2, -5}, &hit, 0));
        EXPECT_FALSE(mesh->SweptSphereHitsFaces(frame, {2, 2, 5}, {2, 2, -5}, 1, &hit));
        EXPECT_FALSE(mesh->SphereContacts(frame, {2, 2, 0.5f}, 1, &contacts));
        EXPECT_FALSE(mesh->PlaneAgainstPoints(frame, {-1, 0, 0}, -5, &contact));
        EXPECT_FALSE(mesh->SphereHitsBox(frame, {5, 5, 0}, 1));
        VX::CelAnimMesh::Geometry geometry;
        // Returns no result to check, so an empty point list is the sign that the frame was
        // refused.
        mesh->ExtractGeometry(frame, 0, nullptr, &geometry);
        EXPECT_EQ(geometry.points.Count(), 0);
    }
}

TEST_F(MeshQueryTest, ExtractGeometryAppendsWithIndicesMovedByThePointsBefore) {
    CelAnimMesh::Geometry geometry;
    mesh->ExtractGeometry(0, 0, nullptr, &geometry);
    TMat3F m = VX::IdentityMatrix();
    m.p = Point3F{0, 0, 100};
    m.flags = TMat3F::kTranslation;
    mesh->ExtractGeometry(0, 0, &m, &geometry);
    ASSERT_EQ(geometry.points.Count(), 12);
    ASSERT_EQ(geometry.faces.Count(), 4);
    // Each call appends all 6 vertices of the frame, box corners included. Index 8 is therefore
    // vertex 2 of the second copy, which is point 0 raised by 100.
    EXPECT_TRUE(Near(geometry.points[8], Point3F{10, 0, 100}, 1e-4f));
    EXPECT_EQ(geometry.faces[1].corners[1].vertex, 5u);
    // The second copy's faces are moved by the 6 points already there: vertex 5 in the first copy
    // becomes 11.
    EXPECT_EQ(geometry.faces[3].corners[1].vertex, 11u);
    EXPECT_EQ(geometry.faces[3].material, 7);
}

TEST(MeshAppendFrame, CopiesTheOtherFramesVerticesAndDecoding) {
    const meshw::Desc desc = TwoCels();
    Loaded a = Load(meshw::Block(meshw::Quantise(desc, false), 3));
    Loaded b = Load(meshw::Block(meshw::Quantise(desc, false), 3));
    ASSERT_NE(a.mesh, nullptr);
    ASSERT_NE(b.mesh, nullptr);
    // Returns the number of the new frame, which is 2 after the frames 0 and 1, and -1 when the
    // frame can't be taken.
    EXPECT_EQ(a.mesh->AppendFrame(*b.mesh, 1), 2);
    ASSERT_EQ(a.mesh->FrameCount(), 3);
    EXPECT_EQ(a.mesh->frames[2].firstVertex, 12u);
    // The tolerance is 0 because the stored bytes are copied along with the scale and origin they
    // were made with, so decoding gives the same numbers without a second rounding.
    for (u32 i = 0; i < 6; ++i) EXPECT_TRUE(Near(a.mesh->Decode(2, i), b.mesh->Decode(1, i), 0));
    EXPECT_EQ(a.mesh->AppendFrame(*b.mesh, 2), -1);

    // A mesh with another vertsPerFrame cannot lend its frames.
    meshw::Raw small;
    small.vertsPerFrame = 2;
    small.vertices = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    small.frames.resize(1);
    Loaded c = Load(meshw::Block(small, 3));
    ASSERT_NE(c.mesh, nullptr);
    EXPECT_EQ(a.mesh->AppendFrame(*c.mesh, 0), -1);
    EXPECT_EQ(a.mesh->FrameCount(), 3);
    // 12 vertices at first and 6 from the one good append; the two refused calls must not have
    // left any behind.
    EXPECT_EQ(a.mesh->vertices.Count(), 18);
}

}  // namespace
