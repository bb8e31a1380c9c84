// Tests of the placed shape: its stored form, loading through the global
// resource manager, animation time and phase, sequence choice, moves, scale
// and a draw through a 3D buffer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "buffer_fixture.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/camera.h"
#include "engine3d/gs3dshape.h"
#include "gs3dshape/gs3dshape_writer.h"
#include "mesh/mesh_writer.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"

namespace {

// Builds a small shape in memory, registers it with the global resource manager, and checks placed
// shapes that load it by name. Two routes lead to a placed shape: decoding stored placement bytes
// through the persistent loader, or constructing one directly and calling LoadShape. Both need the
// marked shape registered first, so tests get its name through MarkedName, which restores the
// registration when it is gone. The expected durations, phases, sizes and polygon counts all
// derive from that one description, so changing its marks, box or face changes results across the
// tests.
qvx::Mark MarkAt(f32 t) { return qvx::Mark{{std::bit_cast<u32>(t), 0}}; }

// One node 20 ahead holding a one-face object; box (-1, -2, -3)..(1, 2, 3),
// radius 4. Sequence 0 has marks at 0, 0, 0.5, 0.75; sequence 1 at 0, 0.4, 0.8.
qvx::ShapeDesc MarkedShape() {
    qvx::ShapeDesc d;
    d.radius = 4.0f;
    // The extents are 2, 4 and 6, all different, so the scaling test can tell which one
    // ScaleToSize picks. The box is symmetric about the origin, so its centre lies on the shape's
    // position when the shape is unturned.
    const f32 lo[3] = {-1, -2, -3}, hi[3] = {1, 2, 3};
    std::copy(lo, lo + 3, d.boundsMin);
    std::copy(hi, hi + 3, d.boundsMax);
    d.names = {"root"};
    qvx::Transform ahead;
    ahead.translation[1] = 20.0f;
    d.transforms = {ahead};
    d.nodes = {{0, -1, 0, 0, 0}};
    // Both sequences share one mark array: the last two numbers are the mark count and the first
    // index, so sequence 0 takes marks 0 to 3 and sequence 1 takes marks 4 to 6.
    d.sequences = {{0, 1, 1.0f, 0, 4, 0}, {0, 1, 1.0f, 0, 3, 4}};
    d.marks = {MarkAt(0), MarkAt(0), MarkAt(0.5f), MarkAt(0.75f), MarkAt(0), MarkAt(0.4f), MarkAt(0.8f)};
    d.objects = {qvx::Object{}};
    d.details = {{0, 0.0f}};
    meshw::Desc mesh;
    mesh.cels.push_back({{{-2, 0, -2}, {-2, 0, 2}, {2, 0, 0}}, {}});
    meshw::Face f;
    f.vertex = {0, 1, 2};
    f.material = 0;
    mesh.faces = {f};
    d.meshes = {meshw::Block(meshw::Quantise(mesh, false), 3)};
    qmt::Record r;
    r.flags = 0x101;
    r.colourIndex = 3;
    d.hasMaterialList = true;
    d.materialList = qmt::Build(qmt::List{4, 1, 1, {r}});
    return d;
}

// Registers a shape under a name of its own in the global manager.
std::string AddShape(const std::string& name, const qvx::ShapeDesc& desc) {
    // The stream reads from this buffer, so the buffer has to outlive the load below.
    qvx::Bytes bytes = qvx::ShapeBytes(desc, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    Persistent::Base* object = Persistent::Base::Load(&s, &status);
    auto* shape = dynamic_cast<VX::Shape*>(object);
    EXPECT_NE(shape, nullptr);
    // The cast also fails when an object of another type was loaded. That object has not been
    // handed to the manager, so it is deleted here; deleting null does nothing.
    if (shape == nullptr) {
        delete object;
        return name;
    }
    EXPECT_TRUE(GetResourceManager()->AddObject(name.c_str(), shape, false)) << name;
    return name;
}

// Registered again whenever another test has purged or reset the manager.
const std::string& MarkedName() {
    static const std::string name = "gs3dshape_marked.qvx";
    // An entry can remain while its object is gone, so both are checked before the shape is built
    // and added again.
    const ResourceObject* entry = GetResourceManager()->Find(name.c_str());
    if (entry == nullptr || entry->object == nullptr) AddShape(name, MarkedShape());
    return name;
}

// Runs a stored block through the persistent loader, as a saved scene object would be read. The
// caller owns the result, which is null when nothing loads or the object is not a GS3DShape. The
// bytes are copied because the input is const while the stream takes a writable buffer.
GS3DShape* ReadStored(const std::vector<u8>& bytes, i32* status) {
    std::vector<u8> copy = bytes;
    MemRWStream s(static_cast<u32>(copy.size()), copy.data());
    Persistent::Base* object = Persistent::Base::Load(&s, status);
    auto* shape = dynamic_cast<GS3DShape*>(object);
    if (shape == nullptr) delete object;
    return shape;
}

TEST(GS3DShapeRead, TheStoredPlacementLoadsTheShape) {
    gs3dw::Placement p;
    p.name = MarkedName();
    p.position[0] = 5;
    p.position[2] = -1;
    p.rotation[2] = 0.5f;
    i32 status = -1;
    std::unique_ptr<GS3DShape> shape(ReadStored(gs3dw::Block(p), &status));
    EXPECT_EQ(status, 0);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->instance, nullptr);
    EXPECT_STREQ(shape->name, MarkedName().c_str());
    EXPECT_FLOAT_EQ(shape->transform.p.x, 5.0f);
    EXPECT_FLOAT_EQ(shape->transform.p.z, -1.0f);
    EXPECT_FLOAT_EQ(shape->radius, 4.0f);
    EXPECT_EQ(shape->GetSequenceCount(), 2);

    // An unknown name reads, without an instance.
    p.name = "gs3dshape_missing.qvx";
    shape.reset(ReadStored(gs3dw::Block(p), &status));
    // A missing resource is not a read error: the placement still decodes with status 0, and only
    // the instance stays null.
    EXPECT_EQ(status, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->instance, nullptr);
    EXPECT_EQ(shape->GetSequenceCount(), 0);
}

TEST(GS3DShapeRead, StoredNamesLeadingOutOfTheGameDirectoriesAreNotResolved) {
    // Each would resolve to the registered shape after adding its directory
    // (a parent, the root, a drive) to the search path.
    const std::string bare = MarkedName();
    // MarkedName has just made sure the shape is registered, so a null instance below comes from
    // the form of the name and not from a missing resource. In "x/../../" one step goes down and
    // two go up, ending one directory above the start. The last two names put the parent step in
    // one part of a list separated by bars.
    const std::string names[] = {"../" + bare, "x/../../" + bare, "..\\" + bare, "c:" + bare,
                                 "/" + bare,   "\\" + bare,      "..|" + bare,   "v.vol|../" + bare};
    for (const std::string& name : names) {
        gs3dw::Placement p;
        p.name = name;
        i32 status = -1;
        std::unique_ptr<GS3DShape> shape(ReadStored(gs3dw::Block(p), &status));
        EXPECT_EQ(status, 0) << name;
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_EQ(shape->instance, nullptr) << name;
    }
    // A name below the game directories still loads.
    gs3dw::Placement p;
    // The counterpart to the refused names: a directory prefix alone does not stop a name from
    // resolving.
    p.name = "./" + bare;
    i32 status = -1;
    std::unique_ptr<GS3DShape> shape(ReadStored(gs3dw::Block(p), &status));
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->instance, nullptr);
}

TEST(GS3DShapeRead, MalformedPlacementsFailWithStatus3) {
    struct Case {
        const char* name;
        gs3dw::Placement placement;
        std::size_t cut;  // bytes dropped from the end of the block
    };
    gs3dw::Placement empty;
    empty.nameLength = 0;
    gs3dw::Placement longName;
    longName.name = std::string(300, 'a');
    gs3dw::Placement lyingLength;
    lyingLength.name = "x.qvx";
    lyingLength.nameLength = 257;
    gs3dw::Placement unterminated;
    unterminated.name = "x.qvx";
    unterminated.terminate = false;
    gs3dw::Placement shortPlacement;
    shortPlacement.name = "x.qvx";
    const Case cases[] = {
        {"length 0", empty, 0},          {"name of 301 bytes", longName, 0},
        {"length 257", lyingLength, 0},  {"no terminator", unterminated, 0},
        {"placement cut short", shortPlacement, 4},
    };
    for (const Case& c : cases) {
        // Uses the body without the block around it and calls Read directly, so the checked value
        // is Read's own return code and not a status passed on by the loader.
        std::vector<u8> bytes = gs3dw::Body(c.placement);
        bytes.resize(bytes.size() - c.cut);
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        GS3DShape shape;
        EXPECT_EQ(shape.Read(&s, 1, 0), 3) << c.name;
        EXPECT_EQ(shape.instance, nullptr) << c.name;
    }
    // Writing is refused.
    GS3DShape shape;
    std::vector<u8> out(64);
    MemRWStream s(static_cast<u32>(out.size()), out.data());
    EXPECT_NE(shape.Write(&s, 1, 0), 0);
}

// Looping and non-looping shapes both wrap 7.5 over a duration of 3 to 1.5. They differ at exactly
// the duration, where a looping shape returns to 0 and a non-looping one stays at 3. Negative time
// wraps upwards, -1 to 2, and a zero duration leaves the time unchanged.
TEST(GS3DShapeTime, SetAnimTimeWrapsByTheDuration) {
    struct Case {
        u32 flags;
        f32 duration, t, time;
    } const cases[] = {
        {GS3DShape::kLoop, 3, 7.5f, 1.5f}, {GS3DShape::kLoop, 3, -1, 2},  {0, 3, 3, 3},
        {0, 3, 7.5f, 1.5f},                 {GS3DShape::kLoop, 3, 3, 0},  {GS3DShape::kLoop, 0, 7.5f, 7.5f},
    };
    for (const Case& c : cases) {
        GS3DShape shape;
        shape.flags = c.flags;
        shape.duration = c.duration;
        EXPECT_FLOAT_EQ(shape.SetAnimTime(c.t), c.time) << c.flags << " " << c.duration << " " << c.t;
        EXPECT_FLOAT_EQ(shape.time, c.time);
    }
}

TEST(GS3DShapeTime, SetSequenceCountsMarksAndKeepsTheOldPastTheEnd) {
    GS3DShape shape;
    shape.flags = GS3DShape::kLoop;
    ASSERT_TRUE(shape.LoadShape(MarkedName().c_str()));
    EXPECT_FLOAT_EQ(shape.duration, 3.0f);  // four marks, the second at 0
    // Sequence 1 has three marks and no repeated start, so it also lasts 3. An index outside the
    // sequences, negative included, returns 0 and leaves both sequence and duration as they were.
    EXPECT_FLOAT_EQ(shape.SetSequence(1), 3.0f);
    EXPECT_EQ(shape.sequence, 1);
    EXPECT_FLOAT_EQ(shape.SetSequence(2), 0.0f);
    EXPECT_EQ(shape.sequence, 1);
    EXPECT_FLOAT_EQ(shape.duration, 3.0f);
    EXPECT_FLOAT_EQ(shape.SetSequence(-1), 0.0f);
    EXPECT_EQ(shape.sequence, 1);
}

// A looping shape uses the whole part of its time to pick a mark, without blending. In sequence 0
// the repeated first mark is skipped, so time 1.5 gives step 1, which is mark 2 at 0.5. A
// non-looping shape divides time by duration, 1 / 4 = 0.25, and gives 0 for a zero duration.
TEST(GS3DShapeTime, GetAnimPhaseReadsTheSequenceMarks) {
    struct Case {
        u32 flags;
        i32 sequence;
        f32 duration;  // < 0: as the sequence gives it
        f32 time;
        f32 phase;
    } const cases[] = {
        {GS3DShape::kLoop, 0, -1, 0.0f, 0.0f},  {GS3DShape::kLoop, 0, -1, 1.5f, 0.5f},
        {GS3DShape::kLoop, 0, -1, 2.9f, 0.75f}, {GS3DShape::kLoop, 1, -1, 1.2f, 0.4f},
        {GS3DShape::kLoop, 1, -1, 2.5f, 0.8f},
        // Out of the run's reach: held to its last mark.
        {GS3DShape::kLoop, 0, 20, 15.0f, 0.75f},
        {0, 0, 4, 1.0f, 0.25f},                  {0, 0, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        GS3DShape shape;
        shape.flags = c.flags;
        ASSERT_TRUE(shape.LoadShape(MarkedName().c_str()));
        shape.SetSequence(c.sequence);
        if (c.duration >= 0) shape.duration = c.duration;
        shape.time = c.time;
        EXPECT_FLOAT_EQ(shape.GetAnimPhase(), c.phase) << c.flags << " " << c.sequence << " " << c.time;
    }
}

TEST(GS3DShapePlace, MoveGoesAlongTheShapesOwnAxesInWorldUnits) {
    struct Case {
        f32 scale;
        f32 turn;  // about z
        // When set, the scale multiplies the distance, so a move of 2 at scale 2 covers 4. When
        // clear, the move covers 2 whatever the scale, and a scale of 0 must not spoil the result.
        bool unscaled;
        Point3F expected;
    } const cases[] = {
        {2, 0, false, {2, 0, 0}},
        {2, 0, true, {4, 0, 0}},
        {0, 0, false, {2, 0, 0}},
        {0, 1.5707964f, false, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        GS3DShape shape;
        shape.scaleX = shape.scaleY = shape.scaleZ = c.scale;
        shape.rotation.z = c.turn;
        shape.Move({2, 0, 0}, c.unscaled);
        EXPECT_NEAR(shape.position.x, c.expected.x, 1e-5f) << c.scale << " " << c.turn << " " << c.unscaled;
        EXPECT_NEAR(shape.position.y, c.expected.y, 1e-5f) << c.scale << " " << c.turn << " " << c.unscaled;
        EXPECT_NEAR(shape.position.z, c.expected.z, 1e-5f);
        // A zero move must leave the position alone, even at scale 0.
        shape.Move({0, 0, 0}, false);
        EXPECT_NEAR(shape.position.x, c.expected.x, 1e-5f);
    }
}

TEST(GS3DShapePlace, RotateScaleAndCentreFollowTheBox) {
    GS3DShape shape;
    ASSERT_TRUE(shape.LoadShape(MarkedName().c_str()));
    shape.Rotate({0, 0, 0.25f});
    shape.Rotate({0, 0, 0.25f});
    EXPECT_NEAR(shape.rotation.z, 0.5f, 1e-5f);

    shape.rotation = {0, 0, 0};
    shape.position = {5, 0, 0};
    Point3F centre{};
    // At scale 1 the return value is the shape's stored radius; once scaled, it comes from the box
    // instead.
    EXPECT_FLOAT_EQ(shape.GetWorldCenter(&centre), 4.0f);
    EXPECT_NEAR(centre.x, 5.0f, 1e-5f);

    shape.ScaleToSize(12.0f);  // the largest extent is 6
    EXPECT_FLOAT_EQ(shape.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(shape.scaleZ, 2.0f);
    // Scaled: the length of the scaled box size (4, 8, 12).
    EXPECT_NEAR(shape.GetWorldCenter(&centre), std::sqrt(224.0f), 1e-4f);
    // A negative size is ignored and the earlier scale of 2 stays.
    shape.ScaleToSize(-1.0f);
    EXPECT_FLOAT_EQ(shape.scaleX, 2.0f);

    // A failed load keeps the instance that was already there.
    EXPECT_FALSE(shape.LoadShape("gs3dshape_missing.qvx"));
    EXPECT_NE(shape.instance, nullptr);
}

class GS3DShapeDraw : public buffertest::BufferTest {};

TEST_F(GS3DShapeDraw, RenderDrawsTheInstanceAndStartsItsAnimation) {
    GS3DBuffer* b = MakePrimary();
    {
        GS3DCamera camera(b);
        GS3DShape shape;
        shape.flags = GS3DShape::kLoop;
        ASSERT_TRUE(shape.LoadShape(MarkedName().c_str()));
        shape.SetAnimTime(1.5f);
        VX::Camera* engine = camera.Camera();
        b->BeginFrame();
        // Taken after BeginFrame and compared before EndFrame, so that only what Render itself
        // leaves on the camera's stack and point list would show as a difference.
        const i32 stacks = engine->worldStack.Count();
        const i32 points = engine->points.Count();
        shape.Render(b);
        EXPECT_EQ(engine->worldStack.Count(), stacks);
        EXPECT_EQ(engine->points.Count(), points);
        b->EndFrame();
        EXPECT_EQ(log.polygons.size(), 1u);
        ASSERT_NE(shape.thread, nullptr);
        EXPECT_FLOAT_EQ(shape.thread->position, 0.5f);  // the phase of mark 2
        EXPECT_NE(b->renderFlags & RenderFlag::kResend, 0u);

        // Moved behind the camera: nothing is drawn.
        log.polygons.clear();
        // The mesh sits 20 ahead of the shape's origin, so -60 puts it at -40, well behind the
        // camera.
        shape.position = {0, -60, 0};
        b->BeginFrame();
        shape.Render(b);
        b->EndFrame();
        EXPECT_TRUE(log.polygons.empty());
    }
    delete b;
}

}  // namespace
