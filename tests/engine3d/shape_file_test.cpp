// Tests of the stored shape: every stored version read into the current model
// and written back as version 8, malformed files, the meshes and material
// list it hands to the persistence registry, and the ".qvx" resource type.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "core/persist.h"
#include "core/stream.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "engine_fixture.h"
#include "gfxfont/gfxfont_writer.h"
#include "mesh/mesh_writer.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"

namespace {

using VX::Shape;
using qvx::Bytes;

// A stand-in mesh: its body is a box and the status its Read returns.
class BoxMesh : public VX::CelAnimMesh {
public:
    // MeshBlock writes its blocks under this same version number, 1.
    u32 GetVersion() override { return 1; }
    // Takes the six corners and then the status from the stream, and returns that stored status as
    // its own result. A block can therefore be well formed and still make its mesh fail with a
    // chosen number; a stream that runs short gives 3.
    i32 Read(StreamIO* s, u32, i32) override {
        for (f32& v : corners)
            if (!s->ReadValue(&v)) return 3;
        return s->ReadValue(&status) ? status : 3;
    }
    // Mirrors Read field by field, so a loaded mesh stores back to the same bytes. The stored
    // status is written as data and does not become the result, which is 0, or 4 when the stream
    // refuses a value.
    i32 Write(StreamIO* s, u32, i32) override {
        for (f32 v : corners)
            if (!s->WriteValue(v)) return 4;
        return s->WriteValue(status) ? 0 : 4;
    }
    // Answers with the same box for whatever frame is asked and notes the frame, so that a test
    // can tell which mesh the shape consulted for its bounds.
    bool GetBox(i32 frame, Box3F* out) const override {
        lastFrame = frame;
        *out = {{corners[0], corners[1], corners[2]}, {corners[3], corners[4], corners[5]}};
        return true;
    }
    f32 corners[6] = {};
    i32 status = 0;
    // Stays -1 until GetBox is called; mutable because GetBox is const.
    mutable i32 lastFrame = -1;
};

// Builds the block that BoxMesh::Read expects: six floats as little-endian bit patterns, then the
// status, 28 bytes in total. Callers must pass exactly six corners, since the count is not
// checked. Another className makes a block whose body is good but whose class is not registered.
Bytes MeshBlock(std::initializer_list<f32> corners, i32 status = 0, const char* className = "Test::BoxMesh") {
    Bytes body;
    for (f32 v : corners) le::PutU32(body, std::bit_cast<u32>(v));
    le::PutU32(body, static_cast<u32>(status));
    return qvx::PersistentBlock(className, 1, body);
}

// A version-4 material list of one palette colour whose word1 is `word`.
Bytes ListBlock(u32 word) {
    qmt::Record r;
    r.flags = 0x101;
    r.word1 = word;
    r.colourIndex = 9;
    return qmt::Build(qmt::List{4, 1, 1, {r}});
}

// Packs the rotation as four 16-bit integers, with 32767 standing for 1.0, so (0, 0, 0, 32767) is
// no turn.
qvx::Transform MakeTransform(i16 x, i16 y, i16 z, i16 w, f32 tx, f32 ty, f32 tz) {
    qvx::Transform t;
    const i16 r[4] = {x, y, z, w};
    std::memcpy(t.rotation, r, sizeof r);
    t.translation[0] = tx;
    t.translation[1] = ty;
    t.translation[2] = tz;
    return t;
}

// Three nodes (root, arm, hand), two sequences, node, object and material
// runs, two objects on two meshes, two detail levels, a transition, a mark, a
// material list, a remap table of 4 and an always-drawn node.
qvx::ShapeDesc RichShape() {
    qvx::ShapeDesc d;
    d.radius = 5.0f;
    // The centre and radius give the box 1 - 5 = -4 to 1 + 5 = 6 on each axis, the same as the
    // stored bounds below. Both differ from either mesh's box, so a test can tell where the bounds
    // came from.
    d.centre[0] = d.centre[1] = d.centre[2] = 1.0f;
    d.boundsMin[0] = d.boundsMin[1] = d.boundsMin[2] = -4.0f;
    d.boundsMax[0] = d.boundsMax[1] = d.boundsMax[2] = 6.0f;
    d.names = {"Root", "Arm", "Hand"};
    // Four transforms for three nodes: the nodes take 0 to 2 as their defaults, and index 3 is
    // reached through keyframe 1. An index of 4 is the first one out of range.
    d.transforms = {MakeTransform(0, 0, 0, 32767, 0, 0, 0), MakeTransform(100, -200, 300, 32000, 1, 2, 3),
                    MakeTransform(-32767, 0, 5, 7, -1, 0.5f, 8), MakeTransform(0, 23170, 0, 23170, 0, 0, 9)};
    d.nodes = {{0, -1, 2, 0, 0}, {1, 0, 1, 2, 1}, {2, 1, 0, 0, 2}};
    d.sequences = {{7, 1, 2.0f, 3, 1, 0, 1, 4}, {8, 0, 0.5f, 1, 0, 0, 0, 0}};
    // The five runs are shared out without overlap: 0 and 1 belong to node 0, 2 to node 1, 3 to
    // object 0 and 4 to the material run of sequence 0. Each entry is a sequence, a keyframe count
    // and a first keyframe, so {0, 2, 3} covers keyframes 3 and 4, and the last run ends exactly
    // at the eighth keyframe.
    d.subSequences = {{0, 2, 0}, {1, 1, 2}, {0, 2, 3}, {0, 2, 5}, {0, 1, 7}};
    d.keyframes = {{0.0f, 0, 0xD000}, {0.5f, 3, 0x1000}, {0.0f, 1, 0xC000}, {0.0f, 1, 0},
                   {1.0f, 2, 0x1000}, {0.0f, 0, 0x5000}, {0.5f, 1, 0xF005}, {0.0f, 2, 0x0003}};
    // Object 0 stands on node 0 with mesh 1, and object 1 on node 2 with mesh 0. The crossed
    // numbering shows up code that takes an object's index for its mesh's.
    d.objects = {{1, 1, 1, 0, {1, 2, 3}, 1, 3}, {2, 0, 0, 2, {0, 0, -1}, 0, 0}};
    d.details = {{0, 100.0f}, {1, 20.0f}};
    qvx::Transition t;
    t.startSequence = 0;
    t.endSequence = 1;
    t.startPosition = 0.25f;
    t.endPosition = 0.75f;
    t.duration = 0.5f;
    t.transform = MakeTransform(1, 2, 3, 32700, 4, 5, 6);
    d.transitions = {t};
    d.marks = {{{11, 22}}};
    // Keyframe 7, the one in the material run, names slot 3 in its flags, which is the last slot
    // of a table of 4.
    d.materialSlotCount = 4;
    d.alwaysNode = 2;
    d.meshes = {MeshBlock({-1, -1, -1, 1, 1, 1}), MeshBlock({-2, -3, -4, 5, 6, 7})};
    d.hasMaterialList = true;
    d.materialList = ListBlock(0xFEEDu);
    return d;
}

// What a file of `version` written from d holds once read into the model.
qvx::ShapeDesc AsRead(qvx::ShapeDesc d, u32 version) {
    if (version < 2) d.transitions.clear();
    if (version < 3) {
        // The two top bits survive, 0x1000 is forced on and the rest is dropped: 0xF005 becomes
        // 0xD000, and 0x0003 becomes 0x1000.
        for (qvx::Keyframe& k : d.keyframes) k.flags = static_cast<u16>(0x1000 | (k.flags & 0xC000));
    }
    if (version < 4) {
        d.marks.clear();
        // The runs must be emptied together with the marks, or sequence 0 would still claim a mark
        // that is gone.
        for (qvx::Sequence& q : d.sequences) q.markCount = q.firstMark = 0;
    }
    if (version < 5) {
        // Sub-sequence 4 and its keyframe stay in the arrays, but no sequence refers to them any
        // more. That is why, in versions 3 and 4, keyframe 7 may keep slot 3 although the table
        // has shrunk to 0.
        for (qvx::Sequence& q : d.sequences) q.materialSubSequenceCount = q.firstMaterialSubSequence = 0;
        d.materialSlotCount = 0;
    }
    if (version < 6) d.alwaysNode = -1;
    if (version < 8) {
        // The box of the mesh of the first object on node 0 (object 0, mesh 1).
        const f32 lo[3] = {-2, -3, -4}, hi[3] = {5, 6, 7};
        std::memcpy(d.boundsMin, lo, sizeof lo);
        std::memcpy(d.boundsMax, hi, sizeof hi);
    }
    return d;
}

// Loads and stores whole persistent blocks. The mesh class is a member, so it is registered before
// a test body runs and meshes named "Test::BoxMesh" can be built by the registry while the shape
// is being read.
class ShapeFile : public ::testing::Test {
protected:
    // Loads the bytes as one persistent object; status into *status.
    static Shape* Load(Bytes bytes, i32* status) {
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        Persistent::Base* object = Persistent::Base::Load(&s, status);
        Shape* shape = dynamic_cast<Shape*>(object);
        // An object of another class loads well but is not a Shape, so it is freed here and the
        // caller gets null. Deleting null after a failed load does nothing.
        if (shape == nullptr) delete object;
        return shape;
    }
    static Bytes Stored(Shape* shape) {
        gfxfont::VectorStream out;
        EXPECT_EQ(Persistent::Base::Store(shape, &out), 0);
        return out.bytes;
    }

    // Registered for each test only, so that no stand-in outlives it.
    Persistent::TaggedClass<BoxMesh> meshClass{"Test::BoxMesh", Persistent::TAG_PERS};
};

// The expected bytes come from the writer library applied to AsRead's result, so a field lost in
// reading and a field misplaced in writing both show as a difference. The status starts at -1 so
// that a load that does not set it cannot pass.
TEST_F(ShapeFile, EveryVersionReadsIntoTheCurrentModelAndWritesBackAsVersion8) {
    const qvx::ShapeDesc desc = RichShape();
    for (u32 version = 1; version <= 8; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        i32 status = -1;
        Shape* shape = Load(qvx::ShapeBytes(desc, version), &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(Stored(shape), qvx::ShapeBytes(AsRead(desc, version), 8));
        delete shape;
    }
}

TEST_F(ShapeFile, Version1LoadsWithTheDefaultsOfLaterFields) {
    i32 status = -1;
    Shape* shape = Load(qvx::ShapeBytes(RichShape(), 1), &status);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->transitions.Count(), 0);
    EXPECT_EQ(shape->sequenceMarks.Count(), 0);
    EXPECT_EQ(shape->materialSlotCount, 0);
    EXPECT_EQ(shape->alwaysNode, -1);
    ASSERT_EQ(shape->keyframes.Count(), 8);
    // Keyframe 7 is the telling one: it is stored as 0x0003, without this flag, and gains it on
    // loading.
    for (const Shape::Keyframe& k : shape->keyframes) EXPECT_NE(k.flags & Shape::kKeySetsFrame, 0) << k.index;
    EXPECT_EQ(shape->keyframes[0].flags, 0xD000);
    EXPECT_EQ(shape->keyframes[5].flags, 0x5000);
    EXPECT_EQ(shape->keyframes[7].flags, 0x1000);
    // Rotations stored as floats come back packed.
    EXPECT_EQ(shape->transforms[1].x, 100);
    EXPECT_EQ(shape->transforms[1].y, -200);
    EXPECT_EQ(shape->transforms[2].x, -32767);
    // Objects keep only the translation of the stored matrix.
    EXPECT_FLOAT_EQ(shape->objects[0].offset.z, 3.0f);
    EXPECT_EQ(shape->objects[0].subSequenceCount, 1);
    EXPECT_EQ(shape->objects[0].firstSubSequence, 3);
    delete shape;
}

TEST_F(ShapeFile, OldVersionsConvertFloatRotationsTowardZero) {
    qvx::ShapeDesc desc = RichShape();
    qvx::Transform& t = desc.transforms[2];
    t.hasFloatRotation = true;
    const f32 rotation[4] = {0.5f, -0.5f, 0.99999f, -1.0f};
    std::memcpy(t.floatRotation, rotation, sizeof rotation);
    for (u32 version : {1u, 6u}) {
        i32 status = -1;
        Shape* shape = Load(qvx::ShapeBytes(desc, version), &status);
        ASSERT_NE(shape, nullptr) << version;
        const Shape::Transform& r = shape->transforms[2];
        EXPECT_EQ(r.x, 16383);
        EXPECT_EQ(r.y, -16383);
        EXPECT_EQ(r.z, 32766);
        EXPECT_EQ(r.w, -32767);
        delete shape;
    }
}

TEST_F(ShapeFile, BoundsOfOldVersionsComeFromTheMeshOnNode0) {
    // The first object on node 0 is the second one, on mesh 0.
    qvx::ShapeDesc desc = RichShape();
    desc.objects[0].node = 1;
    desc.objects[1].node = 0;
    i32 status = -1;
    Shape* shape = Load(qvx::ShapeBytes(desc, 7), &status);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->bounds.min.x, -1.0f);
    EXPECT_FLOAT_EQ(shape->bounds.max.z, 1.0f);
    // Frame 0 of mesh 0 was asked for its box, and mesh 1 was not asked at all.
    EXPECT_EQ(static_cast<BoxMesh*>(shape->meshes[0])->lastFrame, 0);
    EXPECT_EQ(static_cast<BoxMesh*>(shape->meshes[1])->lastFrame, -1);
    delete shape;

    // No object on node 0: the box around the bounding sphere stays.
    desc.objects[1].node = 2;
    shape = Load(qvx::ShapeBytes(desc, 7), &status);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->bounds.min.x, -4.0f);
    EXPECT_FLOAT_EQ(shape->bounds.max.y, 6.0f);
    delete shape;
}

TEST_F(ShapeFile, MeshesAndMaterialListAreHandedToTheirClasses) {
    i32 status = -1;
    Shape* shape = Load(qvx::ShapeBytes(RichShape(), 8), &status);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->meshes.Count(), 2);
    auto* second = dynamic_cast<BoxMesh*>(shape->meshes[1]);
    ASSERT_NE(second, nullptr);
    // The last corner of the second block: a read that went out of step between the two meshes
    // would not find 7 here.
    EXPECT_FLOAT_EQ(second->corners[5], 7.0f);
    ASSERT_NE(shape->materialList, nullptr);
    ASSERT_EQ(shape->materialList->Count(), 1);
    EXPECT_EQ(shape->materialList->materials[0].word1, 0xFEEDu);
    delete shape;

    // Without a material list.
    qvx::ShapeDesc bare = RichShape();
    bare.hasMaterialList = false;
    shape = Load(qvx::ShapeBytes(bare, 8), &status);
    ASSERT_NE(shape, nullptr);
    // A null list is a legal state of a loaded shape, so code that uses materialList has to check
    // it.
    EXPECT_EQ(shape->materialList, nullptr);
    EXPECT_EQ(Stored(shape), qvx::ShapeBytes(bare, 8));
    delete shape;
}

// ---- malformed files ----------------------------------------------------------------------

TEST_F(ShapeFile, EveryTruncationFails) {
    // Old layouts are cut as well as the current one, because each has its own fields and so its
    // own places where the data can end.
    for (u32 version : {1u, 3u, 8u}) {
        const Bytes whole = qvx::ShapeBytes(RichShape(), version);
        for (std::size_t n = 0; n < whole.size() - 1; ++n) {
            i32 status = 0;
            Shape* shape = Load(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), &status);
            EXPECT_EQ(shape, nullptr) << "version " << version << " cut at " << n;
            // The status starts at 0 here, so a cut that leaves it untouched is caught. For cuts
            // below 8 bytes the missing shape is enough.
            if (n >= 8) {
                EXPECT_NE(status, 0) << "version " << version << " cut at " << n;
            }
            delete shape;
        }
    }
}

// Overwrites one by one the eleven 32-bit counts at the start of the shape's body and leaves the
// data behind them alone.
TEST_F(ShapeFile, CountsBeyondTheDataFail) {
    const Bytes whole = qvx::ShapeBytes(RichShape(), 8);
    for (u32 count = 0; count < 11; ++count) {
        // Read as signed numbers these are -1, the largest positive value, whose product with an
        // element size overflows 32 bits, and 65536, which multiplies without overflow for small
        // elements but is far more than the data holds.
        for (u32 value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u}) {
            Bytes bytes = whole;
            le::SetU32(bytes, qvx::kShapeBodyOffset + 4 * count, value);
            i32 status = 0;
            Shape* shape = Load(bytes, &status);
            EXPECT_EQ(shape, nullptr) << "count " << count << " = " << value;
            // Extra meshes read what follows as blocks: the status is then
            // that of the failed load (here, a class not registered).
            if (count == 8 && value != 0xFFFFFFFFu) {
                EXPECT_NE(status, 0) << "count " << count << " = " << value;
            } else {
                EXPECT_EQ(status, 3) << "count " << count << " = " << value;
            }
            delete shape;
        }
    }
}

// One way to spoil the rich shape, with the status the load must then report.
struct Malformed {
    const char* what;
    std::function<void(qvx::ShapeDesc&)> edit;
    i32 status;
};

// Status 3 stands for data that breaks the shape's own rules, 2 for a class the registry does not
// know; a mesh's own failure status is passed on unchanged.
TEST_F(ShapeFile, MalformedFilesFail) {
    // Many rows sit one step past a limit of RichShape: a node run from 4 with 2 entries needs six
    // sub-sequences where there are five, a keyframe run from 7 with 2 needs nine keyframes of
    // eight, and slot 4 misses a table of 4. Parents must come before their children, and -1 is
    // the one negative parent allowed.
    const Malformed cases[] = {
        {"node name beyond the names", [](qvx::ShapeDesc& d) { d.nodes[1].name = 3; }, 3},
        {"negative node name", [](qvx::ShapeDesc& d) { d.nodes[1].name = -1; }, 3},
        {"node its own parent", [](qvx::ShapeDesc& d) { d.nodes[1].parent = 1; }, 3},
        {"parent after the child", [](qvx::ShapeDesc& d) { d.nodes[1].parent = 2; }, 3},
        {"parent -2", [](qvx::ShapeDesc& d) { d.nodes[1].parent = -2; }, 3},
        {"default transform beyond", [](qvx::ShapeDesc& d) { d.nodes[2].defaultTransform = 4; }, 3},
        {"node run beyond", [](qvx::ShapeDesc& d) { d.nodes[1].firstSubSequence = 4; d.nodes[1].subSequenceCount = 2; }, 3},
        {"negative node run", [](qvx::ShapeDesc& d) { d.nodes[1].subSequenceCount = -1; }, 3},
        {"subsequence of no sequence", [](qvx::ShapeDesc& d) { d.subSequences[2].sequence = 2; }, 3},
        {"subsequence without keyframes", [](qvx::ShapeDesc& d) { d.subSequences[1].keyframeCount = 0; }, 3},
        {"keyframe run beyond", [](qvx::ShapeDesc& d) { d.subSequences[4].firstKeyframe = 7; d.subSequences[4].keyframeCount = 2; }, 3},
        {"node keyframe names no transform", [](qvx::ShapeDesc& d) { d.keyframes[1].index = 4; }, 3},
        {"object on no mesh", [](qvx::ShapeDesc& d) { d.objects[1].mesh = 2; }, 3},
        {"object mesh -1", [](qvx::ShapeDesc& d) { d.objects[1].mesh = -1; }, 3},
        {"object on no node", [](qvx::ShapeDesc& d) { d.objects[1].node = 3; }, 3},
        {"object run beyond", [](qvx::ShapeDesc& d) { d.objects[0].firstSubSequence = 5; }, 3},
        {"detail on no node", [](qvx::ShapeDesc& d) { d.details[1].node = 3; }, 3},
        {"transition from no sequence", [](qvx::ShapeDesc& d) { d.transitions[0].startSequence = 2; }, 3},
        {"transition to no sequence", [](qvx::ShapeDesc& d) { d.transitions[0].endSequence = -1; }, 3},
        {"material run beyond", [](qvx::ShapeDesc& d) { d.sequences[0].firstMaterialSubSequence = 5; }, 3},
        {"remap slot beyond the table", [](qvx::ShapeDesc& d) { d.keyframes[7].flags = 4; }, 3},
        {"negative remap table", [](qvx::ShapeDesc& d) { d.materialSlotCount = -1; }, 3},
        {"remap table too large", [](qvx::ShapeDesc& d) { d.materialSlotCount = 4097; }, 3},
        {"always node beyond", [](qvx::ShapeDesc& d) { d.alwaysNode = 3; }, 3},
        {"name without terminator", [](qvx::ShapeDesc& d) { d.names[2] = std::string(24, 'x'); }, 3},
        {"mesh of the wrong class", [](qvx::ShapeDesc& d) { d.meshes[1] = ListBlock(1); }, 3},
        {"mesh of an unknown class", [](qvx::ShapeDesc& d) { d.meshes[0] = MeshBlock({0, 0, 0, 0, 0, 0}, 0, "Nobody"); }, 2},
        // A failed mesh fails the shape even when a material list loads after
        // it: its empty entry would be drawn through.
        {"mesh that fails to read", [](qvx::ShapeDesc& d) { d.meshes[0] = MeshBlock({0, 0, 0, 0, 0, 0}, 3); }, 3},
        {"mesh that fails with its own status", [](qvx::ShapeDesc& d) { d.meshes[1] = MeshBlock({0, 0, 0, 0, 0, 0}, 6); }, 6},
        {"material list of the wrong class", [](qvx::ShapeDesc& d) { d.materialList = MeshBlock({0, 0, 0, 0, 0, 0}); }, 3},
        {"material list missing", [](qvx::ShapeDesc& d) { d.materialList.clear(); }, 3},
    };
    for (const Malformed& c : cases) {
        // A fresh description for each row, so that edits do not add up.
        qvx::ShapeDesc desc = RichShape();
        c.edit(desc);
        i32 status = 0;
        Shape* shape = Load(qvx::ShapeBytes(desc, 8), &status);
        EXPECT_EQ(shape, nullptr) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        delete shape;
    }
    // The unedited shape loads, so every row above fails by its one edit.
    i32 status = -1;
    Shape* shape = Load(qvx::ShapeBytes(RichShape(), 8), &status);
    EXPECT_NE(shape, nullptr);
    delete shape;
}

TEST_F(ShapeFile, UnknownVersionsFail) {
    for (u32 version : {0u, 9u, 0xFFFFFFFFu}) {
        i32 status = 0;
        // The body is a good version 8 body, so the version number is the one thing wrong.
        // 0xFFFFFFFF would pass a signed test for "at most 8".
        Shape* shape = Load(qvx::PersistentBlock("VX::Shape", version, qvx::ShapeBody(RichShape(), 8)), &status);
        EXPECT_EQ(shape, nullptr) << version;
        EXPECT_EQ(status, 3) << version;
        delete shape;
    }
}

// ---- writing ---------------------------------------------------------------------------------

// A memory stream that fails every write reaching past `limit` bytes.
class ShortSink : public gfxfont::VectorStream {
public:
    explicit ShortSink(u32 n) : limit(n) {}
    bool Write(u32 size, const void* data) override {
        // A write that would cross the limit is refused whole, and one that ends exactly on it
        // succeeds: at position 8 with limit 10, two bytes fit and four do not. The sum is made in
        // 64 bits so that a huge size cannot wrap round and slip under the limit.
        if (GetPosition() + static_cast<u64>(size) > limit) {
            status = STRM_IO_ERROR;
            return false;
        }
        return VectorStream::Write(size, data);
    }
    u32 limit;
};

TEST_F(ShapeFile, AFailedWriteReports4) {
    i32 status = -1;
    Shape* shape = Load(qvx::ShapeBytes(RichShape(), 8), &status);
    ASSERT_NE(shape, nullptr);
    // Write is called directly and not through Store, so the length to cut is that of the body
    // without the block around it.
    const u32 size = static_cast<u32>(qvx::ShapeBody(RichShape(), 8).size());
    // Cut inside the counts, the arrays, a mesh, the flag and the material list.
    const u32 list = static_cast<u32>(ListBlock(0xFEEDu).size());
    // The material list is the last thing in the body and starts at size - list. Two bytes before
    // that lies in the flag, six bytes before in the last mesh, and the later cuts fall within the
    // list itself.
    for (u32 cut : {0u, 10u, 200u, size - list - 6, size - list - 2, size - list / 2, size - 4, size - 1}) {
        ShortSink sink(cut);
        EXPECT_EQ(shape->Write(&sink, 8, 0), 4) << cut;
    }
    // The same shape writes completely after the failed attempts, so a failed write leaves it
    // usable.
    ShortSink enough(size);
    EXPECT_EQ(shape->Write(&enough, 8, 0), 0);
    delete shape;
}

// ---- the resource type --------------------------------------------------------------------------

TEST_F(ShapeFile, ResourceTypeBuildsShapesOnly) {
    // The upper-case name must find the same type, so the case of the extension does not matter.
    ASSERT_EQ(FindResourceType(ResourceType::PackExtension("tree.QVX")), &VX::resourceTypeQVX);
    Bytes good = qvx::ShapeBytes(RichShape(), 8);
    MemRWStream in(static_cast<u32>(good.size()), good.data());
    void* shape = VX::resourceTypeQVX.Construct(&in, static_cast<u32>(good.size()));
    ASSERT_NE(shape, nullptr);
    // Construct returns a bare pointer, and the cast is right only because this type builds
    // nothing but shapes; the second half of the test checks that.
    EXPECT_EQ(static_cast<Shape*>(shape)->nodes.Count(), 3);
    VX::resourceTypeQVX.Destroy(shape);

    // A sound block of a registered class that is not a shape: it loads, and Construct must still
    // give null.
    Bytes other = ListBlock(5);
    MemRWStream wrong(static_cast<u32>(other.size()), other.data());
    EXPECT_EQ(VX::resourceTypeQVX.Construct(&wrong, static_cast<u32>(other.size())), nullptr);
}

// ---- a shape of real blocks ------------------------------------------------------------------------

std::vector<u32>* gColourIndices = nullptr;
// The raster table holds plain function pointers, which cannot carry the fixture along, so the
// indices go through a global pointer.
void RecordColourIndex(GFXSurface*, u32 index, i32) { gColourIndices->push_back(index); }

// A recording scene that also notes the colour index of what is drawn, so a test can tell which
// material a polygon came from.
class ShapeOfRealBlocks : public enginetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Done after the base class has set itself up, so that its set-up cannot replace the
        // recording entry.
        gColourIndices = &colourIndices;
        table.SetColourIndex = RecordColourIndex;
    }
    void TearDown() override {
        // From here on a call of RecordColourIndex would go through a null pointer, so nothing may
        // draw during the rest of the tear-down.
        gColourIndices = nullptr;
        SceneTest::TearDown();
    }
    std::vector<u32> colourIndices;
};

// One mesh (a triangle facing the camera 10 units ahead, drawn three times
// through three materials) and a material list of a palette colour, a texture
// that cannot be had and an unlisted flags word: the shape loads both, writes
// them back unchanged, and draws only the face whose material has a drawer.
TEST_F(ShapeOfRealBlocks, LoadsTheMeshAndMaterialListAndDrawsThroughThem) {
    meshw::Desc mesh;
    mesh.cels.push_back({{{0, 10, -1}, {0, 10, 0}, {1, 10, 0}}, {}});
    mesh.texVertices = {{0, 0}, {1, 0}, {0, 1}};
    // The faces share their corners and differ in material alone, so the number of polygons drawn
    // counts the materials that could draw.
    for (i32 material : {0, 1, 2}) {
        meshw::Face f;
        f.vertex = {0, 1, 2};
        f.texture = {0, 1, 2};
        f.material = material;
        mesh.faces.push_back(f);
    }
    qmt::Record colour, texture, unlisted;
    colour.flags = 0x101;
    colour.colourIndex = 42;
    texture.flags = 0x103;
    texture.name = "absent.bmp";
    unlisted.flags = 0x104;
    unlisted.colourIndex = 7;

    qvx::ShapeDesc d;
    d.names = {"Root"};
    d.transforms = {MakeTransform(0, 0, 0, 32767, 0, 0, 0)};
    d.nodes = {{0, -1, 0, 0, 0}};
    d.objects = {{0, 0, 0, 0, {0, 0, 0}, 0, 0}};
    d.details = {{0, 0.0f}};
    d.meshes = {meshw::Block(meshw::Quantise(mesh, false), 3)};
    d.hasMaterialList = true;
    d.materialList = qmt::Build(qmt::List{4, 3, 1, {colour, texture, unlisted}});

    // Before version 8 the bounds come from the mesh's box of frame 0.
    for (u32 version : {7u, 8u}) {
        SCOPED_TRACE("version " + std::to_string(version));
        Bytes bytes = qvx::ShapeBytes(d, version);
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        // The smart pointer owns the object; the Shape pointer below merely looks at it and must
        // not be deleted.
        std::unique_ptr<Persistent::Base> loaded(Persistent::Base::Load(&in, &status));
        ASSERT_EQ(status, 0);
        auto* shape = dynamic_cast<Shape*>(loaded.get());
        ASSERT_NE(shape, nullptr);
        ASSERT_EQ(shape->meshes.Count(), 1);
        Shape::Mesh* m = shape->meshes[0];
        ASSERT_NE(m->AsCelAnimMesh(), nullptr);
        EXPECT_EQ(m->AsCelAnimMesh()->FaceCount(), 3);
        Box3F box;
        ASSERT_TRUE(m->GetBox(0, &box));
        // The mesh has a single cel, so frame 1 does not exist and GetBox must refuse it.
        EXPECT_FALSE(m->GetBox(1, &box));
        // Version 8 keeps its stored bounds (-1..1); the triangle's box
        // reaches y = 10.
        EXPECT_NEAR(box.max.y, 10.0f, 1e-4f);
        EXPECT_NEAR(shape->bounds.max.y, version == 8 ? 1.0f : 10.0f, 1e-4f);
        EXPECT_NEAR(shape->bounds.min.x, version == 8 ? -1.0f : 0.0f, 1e-4f);
        // Needs no split by version: the stored bounds and the triangle's box both reach down to z
        // = -1.
        EXPECT_NEAR(shape->bounds.min.z, -1.0f, 1e-4f);
        // A version 7 file is written back as version 8, so its bytes could not match.
        if (version == 8) {
            gfxfont::VectorStream out;
            ASSERT_EQ(Persistent::Base::Store(shape, &out), 0);
            EXPECT_EQ(out.bytes, bytes);
        }

        VX::MaterialList* list = shape->materialList;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 3);
        // Loaded before drawing, with a texture among the materials that cannot be found; the
        // colour material must draw all the same.
        list->Load(nullptr);
        // Both records are emptied for each version, or the second pass would still hold the
        // polygon and colour of the first.
        log = {};
        colourIndices.clear();
        m->Render(&context, nullptr,
                  VX::MeshMaterialView::Of(list->materials.Data(), list->materials.Count(), list->baseIndex), 0, 0,
                  nullptr, 0);
        ASSERT_EQ(log.polygons.size(), 1u);
        ASSERT_EQ(log.polygons[0].size(), 3u);
        // The three corners stand at the same distance, y = 10, so they must share one value.
        for (const enginetest::SentVertex& v : log.polygons[0]) EXPECT_NEAR(v.invW, 1.0f / 40.0f, 1e-4f);
        // 42 is the colour of the first material; a 7 here would mean that the record with the
        // unlisted flags had been drawn.
        EXPECT_EQ(colourIndices, std::vector<u32>{42});
    }
}

}  // namespace
