// Tests of shape instances on shapes written by the shape, mesh and material
// writers: thread order, sequences and transitions, root motion, object
// keyframes, the remap table, detail selection and drawing, and the object queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/drawstate.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "engine3d/shapeinstance.h"
#include "engine_fixture.h"
#include "mesh/mesh_writer.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"

namespace {

using VX::Shape;
using VX::ShapeInstance;
using Thread = VX::ShapeInstance::Thread;

qvx::Transform Moved(f32 x, f32 y, f32 z, i16 rz = 0, i16 rw = 32767) {
    qvx::Transform t;
    t.rotation[2] = rz;
    t.rotation[3] = rw;
    t.translation[0] = x;
    t.translation[1] = y;
    t.translation[2] = z;
    return t;
}

// A mesh of `faces` copies of one triangle (object space, y = 0 plane,
// facing -y) in `frames` identical cels; material 0.
qvx::Bytes TriangleMesh(i32 faces, i32 frames = 1) {
    meshw::Desc d;
    for (i32 i = 0; i < frames; ++i) d.cels.push_back({{{-2, 0, -2}, {-2, 0, 2}, {2, 0, 0}}, {}});
    for (i32 i = 0; i < faces; ++i) {
        meshw::Face f;
        f.vertex = {0, 1, 2};
        f.material = 0;
        d.faces.push_back(f);
    }
    return meshw::Block(meshw::Quantise(d, false), 3);
}

// One palette colour drawn flat.
qvx::Bytes OneColourList() {
    qmt::Record r;
    r.flags = 0x101;
    r.colourIndex = 9;
    return qmt::Build(qmt::List{4, 1, 1, {r}});
}

// Node 0 (root) plays sequence 0: y from 0 at 0 to 10 at 1. Node 1 (arm,
// child of 0) holds y 30 in sequence 1 (cyclic, priority 5), 40 in 2
// (non-cyclic, duration 2, priority 1) and 50 in 3 (priority 0). Objects 0
// (starts hidden) and 1 hang on the arm and have keyframes in sequence 1, as
// has a material run over a remap table of 2. Transition 0 leads from
// sequence 1 at 0.5 into sequence 2 at 0.25 over 0.5. One detail level: the arm.
qvx::ShapeDesc AnimShape() {
    qvx::ShapeDesc d;
    d.names = {"root", "arm"};
    d.transforms = {Moved(0, 0, 0), Moved(0, 10, 0), Moved(0, 30, 0), Moved(0, 40, 0), Moved(0, 50, 0)};
    d.nodes = {{0, -1, 1, 0, 0}, {1, 0, 3, 1, 0}};
    d.sequences = {{0, 1, 1.0f, 0}, {0, 1, 1.0f, 5, 0, 0, 1, 6}, {0, 0, 2.0f, 1}, {0, 1, 1.0f, 0}};
    d.subSequences = {{0, 2, 0}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {1, 4, 5}, {1, 2, 9}, {1, 2, 11}};
    d.keyframes = {{0.0f, 0, 0x8000}, {1.0f, 1, 0x8000},  // root motion
                   {0.0f, 2, 0x8000}, {0.0f, 3, 0x8000}, {0.0f, 4, 0x8000},  // arm
                   {0.0f, 0, 0x0000}, {0.25f, 2, 0x1000}, {0.5f, 0, 0xC000}, {0.75f, 0, 0x2005},  // object 0
                   {0.0f, 0, 0x4000}, {0.5f, 0, 0xC000},  // object 1
                   {0.0f, 7, 0x0001}, {0.5f, 9, 0x0000}};  // material run: slot 1 <- 7, slot 0 <- 9
    qvx::Object hidden;
    hidden.flags = 1;
    hidden.node = 1;
    hidden.subSequenceCount = 1;
    hidden.firstSubSequence = 4;
    qvx::Object shown;
    shown.node = 1;
    shown.subSequenceCount = 1;
    shown.firstSubSequence = 5;
    d.objects = {hidden, shown};
    d.details = {{1, 0.0f}};
    qvx::Transition t;
    t.startSequence = 1;
    t.endSequence = 2;
    t.startPosition = 0.5f;
    t.endPosition = 0.25f;
    t.duration = 0.5f;
    d.transitions = {t};
    d.materialSlotCount = 2;
    d.meshes = {TriangleMesh(1, 3)};
    return d;
}

// Levels 0-3 on nodes 1-4 (children of the root, 20 units ahead of the
// camera) with meshes of 4, 3, 2 and 1 faces; node 5 is always drawn, with 1
// face. A bounding sphere of radius 3 at depth 20 measures 40 pixels.
qvx::ShapeDesc LevelShape() {
    qvx::ShapeDesc d;
    d.radius = 3.0f;
    d.centre[1] = 20.0f;
    d.names = {"root", "l0", "l1", "l2", "l3", "always"};
    d.transforms = {Moved(0, 0, 0), Moved(0, 20, 0)};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}, {3, 0, 0, 0, 1}, {4, 0, 0, 0, 1},
               {5, 0, 0, 0, 1}};
    for (i32 i = 0; i < 5; ++i) {
        qvx::Object o;
        o.node = static_cast<i16>(i + 1);
        o.mesh = i;
        d.objects.push_back(o);
        d.meshes.push_back(TriangleMesh(i < 4 ? 4 - i : 1));
    }
    d.details = {{1, 30.0f}, {2, 20.0f}, {3, 10.0f}, {4, 0.0f}};
    d.alwaysNode = 5;
    d.hasMaterialList = true;
    d.materialList = OneColourList();
    return d;
}

// A shape written, loaded as a resource of its own manager and instanced.
class Placed {
public:
    explicit Placed(const qvx::ShapeDesc& desc) {
        qvx::Bytes bytes = qvx::ShapeBytes(desc, 8);
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        Persistent::Base* object = Persistent::Base::Load(&s, &status);
        shape = dynamic_cast<Shape*>(object);
        EXPECT_EQ(status, 0);
        if (shape == nullptr) {
            delete object;
            return;
        }
        EXPECT_TRUE(manager.AddObject("rig.qvx", shape, false));
        entry = manager.Lock("rig.qvx");
        instance = std::make_unique<ShapeInstance>(entry, &manager);
    }
    ~Placed() {
        instance.reset();
        manager.Unlock(entry);
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;

    void Update() {
        instance->UpdateRoot();
        instance->UpdateTree();
    }
    f32 ArmY() const { return instance->nodeMatrices[1].p.y; }

    ResourceManager manager;
    ResourceObject* entry = nullptr;
    Shape* shape = nullptr;
    std::unique_ptr<ShapeInstance> instance;
};

// ---- building ---------------------------------------------------------------------------

TEST(ShapeInstanceBuild, TreeMembersAndRemapTableFollowTheShape) {
    Placed p(LevelShape());
    ShapeInstance& s = *p.instance;
    ASSERT_EQ(s.nodes.size(), 6u);
    // Children go in at the front: reverse index order.
    std::vector<i32> children;
    for (auto* n = s.nodes[0]->firstChild; n != nullptr; n = n->nextSibling) children.push_back(p.shape->NodeIndex(n->node));
    EXPECT_EQ(children, (std::vector<i32>{5, 4, 3, 2, 1}));
    EXPECT_EQ(s.alwaysNode, s.nodes[5].get());
    EXPECT_EQ(s.nodes[1]->parentMatrix, &s.nodeMatrices[0]);

    Placed a(AnimShape());
    EXPECT_EQ(a.instance->SequenceMembers(0), (std::vector<i32>{0}));
    EXPECT_EQ(a.instance->SequenceMembers(1), (std::vector<i32>{1, 65536, 65537}));
    EXPECT_EQ(a.instance->remapTable, (std::vector<i32>{0, 1}));
    // The initial tree update put the arm at its default place.
    EXPECT_FLOAT_EQ(a.ArmY(), 0.0f);
}

TEST(ShapeInstanceBuild, ShapesWithoutNodesOrSequencesGiveAnEmptyInstance) {
    qvx::ShapeDesc bare;
    Placed p(bare);
    ASSERT_NE(p.instance, nullptr);
    EXPECT_EQ(p.instance->CreateThread(), nullptr);
    EXPECT_EQ(p.instance->GetDetailRoot(0), nullptr);

    // No nodes, but a sequence to play: threads run, nothing reads node 0.
    qvx::ShapeDesc played;
    played.sequences = {{0, 1, 1.0f, 0}};
    Placed q(played);
    Thread* t = q.instance->CreateThread();
    ASSERT_NE(t, nullptr);
    t->Advance(2.5f, true);
    EXPECT_FLOAT_EQ(t->position, 0.5f);
    q.Update();
    EXPECT_EQ(q.instance->nodes.size(), 0u);
    EXPECT_EQ(q.instance->GetDetailRoot(0), nullptr);
}

// ---- threads ----------------------------------------------------------------------------

TEST(ShapeInstanceThreads, TheLowestPriorityNumberDrivesAndChangesResort) {
    Placed p(AnimShape());
    Thread* a = p.instance->CreateThread();
    Thread* b = p.instance->CreateThread();
    ASSERT_TRUE(a->SetSequence(1, 0.0f, true));  // priority 5
    ASSERT_TRUE(b->SetSequence(2, 0.0f, true));  // priority 1
    p.Update();
    EXPECT_FLOAT_EQ(p.ArmY(), 40.0f);
    EXPECT_EQ(p.instance->ThreadAt(0), b);
    EXPECT_EQ(p.instance->nodes[1]->thread, b);

    ASSERT_TRUE(a->SetSequence(3, 0.0f, false));  // priority 0
    p.Update();
    EXPECT_FLOAT_EQ(p.ArmY(), 50.0f);
    EXPECT_EQ(p.instance->ThreadAt(0), a);

    p.instance->DestroyThread(a);
    p.Update();
    EXPECT_FLOAT_EQ(p.ArmY(), 40.0f);
    EXPECT_FALSE(b->SetSequence(4, 0.0f, false));
    EXPECT_EQ(b->SequenceIndex(), 2);
}

TEST(ShapeInstanceThreads, TransitionsCarryTheRestOfTheStepAcross) {
    Placed p(AnimShape());
    Thread* t = p.instance->CreateThread();
    const Shape::Transition* transition = &p.shape->transitions[0];

    // Forward: 0.25 short of the start, then 0.25 x (1 / 0.5) into the transition.
    t->SetSequence(1, 0.25f, true);
    t->SetTransitions(transition, nullptr);
    t->Advance(0.5f, true);
    EXPECT_EQ(t->state, 3);
    EXPECT_FLOAT_EQ(t->position, 0.5f);
    EXPECT_EQ(t->members, (std::vector<i32>{1, 65536, 65537}));
    // Passing 1: the rest, 0.25 x 0.5 / 2, is played in the end sequence from 0.25.
    t->Advance(0.75f, true);
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(t->SequenceIndex(), 2);
    EXPECT_FLOAT_EQ(t->position, 0.3125f);
    ASSERT_GE(t->samples.size(), 2u);
    EXPECT_EQ(t->samples[1].transition, transition);
    EXPECT_FLOAT_EQ(t->samples[1].position, 1.0f);

    // Backward from the end sequence: reaching 0.25 enters the transition at
    // 1; passing 0 returns to the start sequence at 0.5 with the rest.
    t->SetSequence(2, 1.0f, true);  // position 0.5
    t->SetTransitions(nullptr, transition);
    t->Advance(-0.6f, true);  // 0.25 to the end position, 0.35 x 2 / 0.5 = 1.4 in the transition
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(t->SequenceIndex(), 1);
    EXPECT_NEAR(t->position, 0.3f, 1e-5f);  // 0.5 - 0.4 x 0.5 / 1
}

TEST(ShapeInstanceThreads, AZeroDurationCarriesNoRest) {
    qvx::ShapeDesc d = AnimShape();
    d.sequences[2].duration = 0.0f;
    Placed p(d);
    Thread* t = p.instance->CreateThread();
    ASSERT_TRUE(t->SetSequence(2, 5.0f, true));
    EXPECT_EQ(t->position, 0.0f);

    // Into the transition at 0.5, then out of it with a whole 1.0 to spare,
    // which a zero-length end sequence cannot take.
    t->SetSequence(1, 0.25f, true);
    t->SetTransitions(&p.shape->transitions[0], nullptr);
    t->Advance(0.5f, true);
    EXPECT_EQ(t->state, 3);
    t->Advance(1.5f, true);
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(t->SequenceIndex(), 2);
    EXPECT_FLOAT_EQ(t->position, 0.25f);

    t->timeScale = 0.0f;
    t->SetPosition(0.75f);  // no step can reach it
    EXPECT_FLOAT_EQ(t->position, 0.25f);
}

struct RootCase {
    f32 start;
    f32 step;
    f32 moved;  // along y; one cycle moves 10
};

TEST(ShapeInstanceThreads, RootMotionReplaysEveryWrapOfAStep) {
    const RootCase cases[] = {
        {0.25f, 0.5f, 5.0f}, {0.75f, 0.5f, 5.0f},   {0.5f, 2.0f, 20.0f},
        {0.5f, -2.0f, -20.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 3.0f, 30.0f},
    };
    for (const RootCase& c : cases) {
        Placed p(AnimShape());
        Thread* t = p.instance->CreateThread();
        t->SetSequence(0, c.start, true);
        p.Update();
        const f32 before = p.instance->transform.p.y;
        t->Advance(c.step, true);
        p.Update();
        EXPECT_NEAR(p.instance->transform.p.y - before, c.moved, 1e-3f) << c.start << " + " << c.step;
        EXPECT_FLOAT_EQ(p.instance->previousTransform.p.y, before);
    }
    // A step of very many cycles ends, with every cycle counted.
    Placed p(AnimShape());
    Thread* t = p.instance->CreateThread();
    t->Advance(1e6f, true);
    p.Update();
    EXPECT_NEAR(p.instance->transform.p.y, 1e7f, 1e3f);
}

TEST(ShapeInstanceThreads, ObjectKeyframesSetFrameVisibilityAndMaterialFrame) {
    struct Case {
        f32 position;
        i32 frame, materialFrame;
        u8 hiddenShown;  // object 0, which starts hidden
        u8 shownShown;   // object 1, hidden by a keyframe until 0.5
    } const cases[] = {
        {0.1f, 0, 0, 0, 0}, {0.3f, 2, 0, 0, 0}, {0.6f, 0, 0, 1, 1}, {0.8f, 0, 5, 0, 1},
    };
    Placed p(AnimShape());
    Thread* t = p.instance->CreateThread();
    for (const Case& c : cases) {
        t->SetSequence(1, c.position, true);
        p.Update();
        auto* o0 = p.instance->ObjectAt(0);
        auto* o1 = p.instance->ObjectAt(1);
        ASSERT_NE(o0, nullptr);
        ASSERT_NE(o1, nullptr);
        EXPECT_EQ(o0->frame, c.frame) << c.position;
        EXPECT_EQ(o0->materialFrame, c.materialFrame) << c.position;
        EXPECT_EQ(o0->visible, c.hiddenShown) << c.position;
        EXPECT_EQ(o1->visible, c.shownShown) << c.position;
        EXPECT_EQ(o0->thread, t);
    }
    // Without a thread the objects fall back to their flags.
    p.instance->DestroyThread(t);
    p.Update();
    EXPECT_EQ(p.instance->ObjectAt(0)->visible, 0);
    EXPECT_EQ(p.instance->ObjectAt(1)->visible, 1);
}

TEST(ShapeInstanceThreads, MaterialRunsWriteTheRemapTableAndIgnoreSlotsPastIt) {
    Placed p(AnimShape());
    Thread* t = p.instance->CreateThread();
    t->SetSequence(1, 0.1f, true);
    t->Advance(0.0f, true);
    EXPECT_EQ(p.instance->remapTable, (std::vector<i32>{0, 7}));
    t->Advance(0.5f, true);
    EXPECT_EQ(p.instance->remapTable, (std::vector<i32>{9, 7}));

    // A slot beyond the table (here the largest a keyframe can name) is dropped.
    p.shape->keyframes[11].flags = 0x0FFF;
    p.shape->keyframes[12].flags = 0x0002;
    for (f32 at : {0.0f, 0.5f}) {
        t->SetSequence(1, at, true);
        t->Advance(0.0f, true);
        EXPECT_EQ(p.instance->remapTable, (std::vector<i32>{9, 7})) << at;
    }
}

// ---- details and drawing ----------------------------------------------------------------

class ShapeInstanceScene : public enginetest::SceneTest {};

TEST_F(ShapeInstanceScene, SelectDetailFollowsTheTableAndItsBounds) {
    struct Case {
        const char* name;
        i32 levels;  // of LevelShape's four, the first n
        f32 scale;   // 1.0: 40 pixels
        i32 minDetail, maxDetail;
        i32 detail;
    } const cases[] = {
        {"none", 0, 1.0f, -1, -1, -1},
        {"one level, large", 1, 1.0f, -1, -1, 0},
        {"one level, tiny", 1, 0.0f, -1, -1, 0},
        {"40 px", 4, 1.0f, -1, -1, 0},
        {"25 px", 4, 0.625f, -1, -1, 1},
        {"15 px", 4, 0.375f, -1, -1, 2},
        {"5 px", 4, 0.125f, -1, -1, 3},
        {"0 px", 4, 0.0f, -1, -1, -1},
        {"min 2", 4, 1.0f, 2, 3, 2},
        {"max 3", 4, 0.125f, 2, 3, 3},
        {"min 2, none selected", 4, 0.0f, 2, 3, -1},
        {"min beyond the levels", 4, 1.0f, 6, 9, 3},
    };
    for (const Case& c : cases) {
        qvx::ShapeDesc d = LevelShape();
        d.details.resize(static_cast<std::size_t>(c.levels));
        Placed p(d);
        p.instance->detailScale = c.scale;
        p.instance->SelectDetail(&context, c.minDetail, c.maxDetail);
        EXPECT_EQ(p.instance->detail, c.detail) << c.name;
    }
}

TEST_F(ShapeInstanceScene, BlendingIsActiveWhenTheRestOfTheWidthIsBelowTheSize) {
    struct Case {
        f32 fraction;
        f32 scale;  // 13: 520 pixels; 11: 440
        u8 enabled, active;
    } const cases[] = {
        {0.25f, 13.0f, 1, 1}, {0.25f, 11.0f, 1, 0}, {0.0f, 13.0f, 0, 0}, {-0.5f, 13.0f, 1, 0},
    };
    for (const Case& c : cases) {
        Placed p(LevelShape());
        p.instance->SetDetailBlend(c.fraction);
        p.instance->detailScale = c.scale;
        p.instance->SelectDetail(&context, -1, -1);
        EXPECT_EQ(p.instance->blendEnabled, c.enabled) << c.fraction << " " << c.scale;
        // A negative fraction counts as 0: the whole width, 640, is above 520.
        EXPECT_EQ(p.instance->blendActive, c.active) << c.fraction << " " << c.scale;
    }
}

TEST(ShapeInstanceDetail, DetailRootsComeFromTheTableOrTheSiblingChain) {
    Placed p(LevelShape());
    ShapeInstance& s = *p.instance;
    EXPECT_EQ(s.GetDetailRoot(-1), nullptr);
    EXPECT_EQ(s.GetDetailRoot(2), s.nodes[3].get());
    EXPECT_EQ(s.GetDetailRoot(4), nullptr);
    s.useDetailTable = 0;
    EXPECT_EQ(s.GetDetailRoot(0), s.nodes[1].get());
    // Node 1 went in first, so it ends its parent's child list.
    EXPECT_EQ(s.GetDetailRoot(1), nullptr);

    qvx::ShapeDesc d = LevelShape();
    d.details.clear();
    Placed q(d);
    EXPECT_EQ(q.instance->GetDetailRoot(0), q.instance->nodes[1].get());
    qvx::ShapeDesc single;
    single.names = {"only"};
    single.transforms = {Moved(0, 0, 0)};
    single.nodes = {{0, -1, 0, 0, 0}};
    Placed r(single);
    EXPECT_EQ(r.instance->GetDetailRoot(0), nullptr);
}

TEST_F(ShapeInstanceScene, RenderDrawsTheSelectedLevelAndTheAlwaysNode) {
    struct Case {
        f32 scale;
        std::size_t faces;  // the level's faces + 1 of the always node
    } const cases[] = {{1.0f, 5}, {0.625f, 4}, {0.375f, 3}, {0.125f, 2}, {0.0f, 0}};
    for (const Case& c : cases) {
        log.polygons.clear();
        Placed p(LevelShape());
        p.instance->detailScale = c.scale;
        p.instance->SelectDetail(&context, -1, -1);
        p.instance->UpdateTree();
        const i32 stacks = camera.Camera()->worldStack.Count();
        p.instance->Render(&context);
        EXPECT_EQ(log.polygons.size(), c.faces) << "scale " << c.scale;
        EXPECT_EQ(camera.Camera()->worldStack.Count(), stacks);
    }
}

// A level whose root holds more children than a walk of the tree keeps
// waiting on the stack (64), the rest of them on the heap: each child's
// object is drawn once (probe mode names the nodes drawn), and the camera's
// stacks come back as they were.
TEST_F(ShapeInstanceScene, RenderDrawsEveryNodeOfAWideLevelOnce) {
    for (const i16 children : {i16{63}, i16{64}, i16{65}, i16{200}}) {
        qvx::ShapeDesc d;
        d.radius = 3.0f;
        d.centre[1] = 20.0f;
        d.names = {"root"};
        d.transforms = {Moved(0, 0, 0), Moved(0, 20, 0)};
        d.nodes = {{0, -1, 0, 0, 0}};
        for (i16 i = 1; i <= children; ++i) {
            d.names.push_back("child" + std::to_string(i));
            d.nodes.push_back({i, 0, 0, 0, 1});
            qvx::Object o;
            o.node = i;
            d.objects.push_back(o);
        }
        d.meshes = {TriangleMesh(1)};
        d.details = {{0, 0.0f}};
        d.hasMaterialList = true;
        d.materialList = OneColourList();
        Placed p(d);
        p.instance->SelectDetail(&context, -1, -1);
        p.instance->UpdateTree();
        const i32 stacks = camera.Camera()->worldStack.Count();
        VX::gShapeProbe = VX::ShapeProbe{};
        VX::gShapeProbe.active = true;
        p.instance->Render(&context);
        VX::gShapeProbe.active = false;
        std::vector<i32> drawn;
        for (const VX::ProbeBox& box : VX::gShapeProbe.boxes) drawn.push_back(box.node);
        std::sort(drawn.begin(), drawn.end());
        std::vector<i32> every(static_cast<std::size_t>(children));
        std::iota(every.begin(), every.end(), 1);
        EXPECT_EQ(drawn, every) << children << " children";
        EXPECT_EQ(camera.Camera()->worldStack.Count(), stacks);
        VX::gShapeProbe = VX::ShapeProbe{};
    }
}

TEST_F(ShapeInstanceScene, ProbeModeRecordsTheWorldBoxOfEachDrawnNodeInsteadOfDrawing) {
    Placed p(LevelShape());
    p.instance->SelectDetail(&context, -1, -1);
    p.instance->UpdateTree();
    // The shape placed 100 units along x in the world.
    TMat3F moved = VX::IdentityMatrix();
    moved.p = Point3F{100, 0, 0};
    moved.flags = TMat3F::kTranslation;
    camera.Camera()->worldStack.Push(moved);
    log.polygons.clear();
    VX::gShapeProbe = VX::ShapeProbe{};
    VX::gShapeProbe.active = true;
    p.instance->Render(&context);
    VX::gShapeProbe.active = false;
    EXPECT_TRUE(log.polygons.empty());
    // Level 0 is node 1, then the always-drawn node 5; each triangle spans
    // x -2..2, z -2..2 in the plane 20 ahead.
    ASSERT_EQ(VX::gShapeProbe.boxes.size(), 2u);
    const i32 nodes[2] = {1, 5};
    for (std::size_t i = 0; i < 2; ++i) {
        const Box3F& b = VX::gShapeProbe.boxes[i].box;
        EXPECT_EQ(VX::gShapeProbe.boxes[i].node, nodes[i]);
        EXPECT_NEAR(b.min.x, 98.0f, 0.1f);
        EXPECT_NEAR(b.max.x, 102.0f, 0.1f);
        EXPECT_NEAR(b.min.y, 20.0f, 0.1f);
        EXPECT_NEAR(b.max.y, 20.0f, 0.1f);
        EXPECT_NEAR(b.min.z, -2.0f, 0.1f);
        EXPECT_NEAR(b.max.z, 2.0f, 0.1f);
    }
    // Out of probe mode the same draw draws again.
    p.instance->Render(&context);
    EXPECT_EQ(log.polygons.size(), 5u);
    EXPECT_EQ(VX::gShapeProbe.boxes.size(), 2u);
    camera.Camera()->worldStack.Pop();
    VX::gShapeProbe = VX::ShapeProbe{};
}

// ---- object queries ---------------------------------------------------------------------

// One object on a node turned a quarter about z and moved to x 5, offset 1 up:
// object (x, y, z) lies at (y + 5, -x, z + 1). Its triangle (object y = 0,
// facing -y) becomes a face in the plane x = 5 facing -x.
qvx::ShapeDesc TurnedShape() {
    qvx::ShapeDesc d;
    d.names = {"root", "turned"};
    d.transforms = {Moved(0, 0, 0), Moved(5, 0, 0, 23170, 23170)};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 1}};
    qvx::Object o;
    o.node = 1;
    o.offset[2] = 1.0f;
    d.objects = {o};
    d.details = {{1, 0.0f}};
    d.meshes = {TriangleMesh(1)};
    d.hasMaterialList = true;
    d.materialList = OneColourList();
    return d;
}

void ExpectPoint(const Point3F& got, f32 x, f32 y, f32 z, const char* what) {
    EXPECT_NEAR(got.x, x, 2e-3f) << what;
    EXPECT_NEAR(got.y, y, 2e-3f) << what;
    EXPECT_NEAR(got.z, z, 2e-3f) << what;
}

TEST(ShapeInstanceQueries, SegmentSphereAndPlaneComeBackInTheCallersSpace) {
    Placed p(TurnedShape());
    auto* object = p.instance->ObjectAt(0);
    ASSERT_NE(object, nullptr);

    VX::ObjectQuery q;
    ASSERT_TRUE(object->PrepareSegment({0, 0.5f, 1.5f}, {10, 0.5f, 1.5f}, &q));
    VX::ObjectHit hit;
    ASSERT_TRUE(object->SegmentHitsFaces(q, &hit, 0.0f));
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-4f);
    ExpectPoint(hit.point, 5, 0.5f, 1.5f, "segment point");
    EXPECT_LT(hit.normal.x, 0.0f);
    EXPECT_NEAR(hit.normal.y, 0.0f, 1e-3f);
    EXPECT_EQ(hit.material, p.shape->materialList->At(0));
    EXPECT_EQ(hit.face, 0);
    EXPECT_EQ(hit.object, 0);
    // Outside the triangle's reach the box already refuses.
    EXPECT_FALSE(object->PrepareSegment({0, 5, 1.5f}, {10, 5, 1.5f}, &q));

    ASSERT_TRUE(object->PrepareSphere({4, 0.5f, 1.5f}, 2.0f, &q));
    Shape::Mesh::ContactList contacts;
    ASSERT_TRUE(object->SphereContacts(q, &contacts));
    ASSERT_EQ(contacts.Count(), 1);
    ExpectPoint(contacts[0].point, 5, 0.5f, 1.5f, "sphere contact");
    ExpectPoint(contacts[0].normal, -1, 0, 0, "sphere normal");
    EXPECT_NEAR(contacts[0].distance, 1.0f, 1e-3f);

    ASSERT_TRUE(object->PrepareSweptSphere({0, 0.5f, 1.5f}, {10, 0.5f, 1.5f}, 1.0f, &q));
    VX::ObjectHit swept;
    ASSERT_TRUE(object->SweptSphereHitsFaces(q, &swept));
    EXPECT_NEAR(swept.fraction, 0.4f, 1e-3f);
    ExpectPoint(swept.point, 5, 0.5f, 1.5f, "sweep contact");
    ExpectPoint(swept.normal, -1, 0, 0, "sweep normal");

    // The flat box lies in x = 5: above the plane x = 4, below x = 5.5,
    // where every point lies 0.5 deep.
    EXPECT_EQ(object->PreparePlane({1, 0, 0}, 4.0f, &q), 1);
    ASSERT_EQ(object->PreparePlane({1, 0, 0}, 5.5f, &q), -1);
    Shape::Mesh::Contact deepest{};
    ASSERT_TRUE(object->PlaneAgainstPoints(q, &deepest));
    EXPECT_NEAR(deepest.distance, 0.5f, 1e-3f);
    EXPECT_NEAR(deepest.point.x, 5.0f, 1e-3f);
    EXPECT_EQ(deepest.object, 0u);
}

TEST(ShapeInstanceQueries, PlacedObjectListsFindOverlapsThroughEachPlacement) {
    Placed p(TurnedShape());
    auto* object = p.instance->ObjectAt(0);
    const TMat3F& node = p.instance->nodeMatrices[1];
    TMat3F far = VX::IdentityMatrix();
    far.p = Point3F{100, 0, 0};
    far.flags = TMat3F::kTranslation;

    Vector<VX::PlacedObject> list;
    object->AppendPlaced(node, &list);
    object->AppendPlaced(far, &list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].object, object);
    ExpectPoint(list[0].placement.p, 5, 0, 1, "placement");

    Vector<VX::ObjectOverlap> overlaps;
    EXPECT_TRUE(object->FrameBoxAgainstList(list, &overlaps));
    ASSERT_EQ(overlaps.Count(), 1);
    EXPECT_EQ(overlaps[0].record, &list[0]);

    // The box given in the caller's space: at the object, and far from it.
    const Box3F unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    TMat3F at = VX::IdentityMatrix();
    at.p = Point3F{5, 0, 1};
    EXPECT_TRUE(object->PlacedBoxOverlapsCaller(unit, at));
    EXPECT_FALSE(object->PlacedBoxOverlapsCaller(unit, far));

    object->visible = 0;
    object->AppendPlaced(node, &list);
    EXPECT_EQ(list.Count(), 2);
}

}  // namespace
