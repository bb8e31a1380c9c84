// Tests of object collision on small box and plate shapes: the static and
// swept tests against the wet scenery, the bisection back to a free point,
// soft and hidden obstacles, the boat's collision part and the scenery masks,
// the lure against the boat's hull, the triangle test, and the object's
// collision parts, node mask and water side.
#include "world/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/celanimmesh.h"
#include "engine3d/shape.h"
#include "mesh/mesh_writer.h"
#include "qvx/qvx_writer.h"
#include "scene_fixture.h"

namespace {

using world::CheckObjectCollision;
using world::Contact;
using world::ContactList;
using world::Object;
using world::TestPartCollision;
namespace Flag = world::ObjectFlag;

// ---- shapes ------------------------------------------------------------------------------

// Twelve triangles over the box lo..hi, wound so that every normal points out.
meshw::Desc BoxMesh(const Point3F& lo, const Point3F& hi) {
    // Corner k takes its coordinates from the bits of k: bit 0 picks x, bit 1 y and bit 2 z, with
    // a set bit meaning the hi side. Corner 5 (binary 101) is thus (hi.x, lo.y, hi.z). The face
    // table below depends on this numbering.
    meshw::Desc d;
    meshw::Desc::Cel cel;
    for (int k = 0; k < 8; ++k)
        cel.points.push_back(Point3F{(k & 1) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 4) != 0 ? hi.z : lo.z});
    d.cels.push_back(cel);
    // Two triangles per side, in the order -x, +x, -y, +y, -z, +z. The vertex order fixes the
    // normal: for {0, 4, 6} the edges run along +z and along +y+z, and their cross product points
    // to -x, out of the box. Swapping two indices would turn that normal inwards and break the
    // tests that compare normals.
    const u32 faces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& f : faces) {
        meshw::Face face;
        face.vertex = {f[0], f[1], f[2]};
        // The material test later tells an untouched face (0) from one whose material was taken
        // off (-1), so the faces must start at 0.
        face.material = 0;
        d.faces.push_back(face);
    }
    return d;
}

// One triangle in the z = 0 plane, facing +z.
meshw::Desc PlateMesh() {
    meshw::Desc d;
    // Counter-clockwise as seen from +z: the edges (2, 0, 0) and (1, 2, 0) have a cross product
    // along +z. At y = 0 the triangle is 1 wide, from x = -0.5 to 0.5, which the plate tests rely
    // on.
    d.cels.push_back({{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {}});
    meshw::Face face;
    face.vertex = {0, 1, 2};
    face.material = 0;
    d.faces.push_back(face);
    return d;
}

// One named mesh of a test shape. The corners lo and hi are given beside the mesh because the
// shape's bounds are built from them and not from the vertices, so they have to enclose the mesh.
struct Part {
    std::string name;
    meshw::Desc mesh;
    Point3F lo, hi;
};

// A root node and one node per part, each carrying one object of the part's
// name: the first part's node is the child of the root (the detail tree) and
// the others are its children. Box and sphere enclose every part.
void RegisterPartsShape(const std::string& shapeName, const std::vector<Part>& parts) {
    ResourceManager* manager = GetResourceManager();
    // The fixture asks for the shapes before every test, so a name the manager already holds is
    // left as it is. Changing a shape under the same name therefore has no effect while the old
    // one is registered.
    if (manager->Find(shapeName.c_str()) != nullptr) return;
    qvx::ShapeDesc d;
    d.names = {"root"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}};
    // Starts inside out, so that the first part replaces both corners. Without parts the bounds
    // would stay inverted.
    Point3F lo{1e6f, 1e6f, 1e6f}, hi{-1e6f, -1e6f, -1e6f};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        // Name 0 and node 0 belong to the root, so part i has name and node i + 1, while its mesh
        // keeps the index i. In the boat shape the hull is node 1 with mesh 0 and the collision
        // part is node 2 with mesh 1.
        const i16 index = static_cast<i16>(i + 1);
        d.names.push_back(p.name);
        // The second value is the parent: the root (0) for the first part, the first part's node
        // (1) for the others.
        d.nodes.push_back({index, static_cast<i16>(i == 0 ? 0 : 1), 0, 0, 0});
        qvx::Object o;
        o.name = index;
        o.node = index;
        o.mesh = static_cast<i32>(i);
        d.objects.push_back(o);
        d.meshes.push_back(meshw::Block(meshw::Quantise(p.mesh, false), 3));
        lo = Point3F{std::fmin(lo.x, p.lo.x), std::fmin(lo.y, p.lo.y), std::fmin(lo.z, p.lo.z)};
        hi = Point3F{std::fmax(hi.x, p.hi.x), std::fmax(hi.y, p.hi.y), std::fmax(hi.z, p.hi.z)};
    }
    d.boundsMin[0] = lo.x, d.boundsMin[1] = lo.y, d.boundsMin[2] = lo.z;
    d.boundsMax[0] = hi.x, d.boundsMax[1] = hi.y, d.boundsMax[2] = hi.z;
    d.centre[0] = (lo.x + hi.x) / 2, d.centre[1] = (lo.y + hi.y) / 2, d.centre[2] = (lo.z + hi.z) / 2;
    const Point3F size{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // Half the diagonal of the box, which is the radius of the sphere around it. For the cube of
    // side 1 that is sqrt(3) / 2, about 0.866.
    d.radius = std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) / 2;
    // The description is written out as bytes and read back through the persistence loader, so the
    // tests run on a shape made by the same loading path as any stored one. The bytes are a named
    // local because the stream works on their address and they must outlive the load.
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    Persistent::Base* object = Persistent::Base::Load(&s, &status);
    // A failed load and an object of another class both end as null here, so one assertion covers
    // the two. An ASSERT leaves just this function: the caller goes on, and the tests that need
    // the shape fail later.
    auto* shape = dynamic_cast<VX::Shape*>(object);
    ASSERT_NE(shape, nullptr) << shapeName;
    ASSERT_TRUE(manager->AddObject(shapeName.c_str(), shape, false)) << shapeName;
}

Part BoxPart(const std::string& name, const Point3F& lo, const Point3F& hi) { return Part{name, BoxMesh(lo, hi), lo, hi}; }

const char kObstacleShape[] = "coll_obstacle.qvx";  // box -1..1
const char kCubeShape[] = "coll_cube.qvx";          // box -0.5..0.5
const char kPlateShape[] = "coll_plate.qvx";        // one triangle in z = 0
const char kBoatShape[] = "coll_boat.qvx";          // hull, and "CollisionPart" beside it
const char kManyShape[] = "coll_many.qvx";          // 70 nodes n0 .. n69

// Box sizes are chosen so that faces lie at round coordinates and the expected stopping points can
// be worked out by hand. Most tests place the cube against the obstacle's -x face.
void RegisterCollisionShapes() {
    RegisterPartsShape(kObstacleShape, {BoxPart("block", {-1, -1, -1}, {1, 1, 1})});
    RegisterPartsShape(kCubeShape, {BoxPart("cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})});
    RegisterPartsShape(kPlateShape, {Part{"plate", PlateMesh(), {-1, -1, 0}, {1, 1, 0}}});
    // The hull spans x -2..2 around the origin; the collision part is a
    // separate box 4 m to the side (+y).
    RegisterPartsShape(kBoatShape, {BoxPart("hull", {-2, -1, -0.5f}, {2, 1, 0.5f}),
                                    BoxPart("CollisionPart", {-0.5f, 3.5f, -0.5f}, {0.5f, 4.5f, 0.5f})});
    std::vector<Part> many;
    // With the root in front, n0 sits on node 1 and n69 on node 70. The two 32-bit mask words
    // cover nodes 0 to 63, so the last seven parts lie beyond the mask.
    for (int i = 0; i < 70; ++i) many.push_back(BoxPart("n" + std::to_string(i), {0, 0, 0}, {1, 1, 1}));
    RegisterPartsShape(kManyShape, many);
}

// ---- fixture ----------------------------------------------------------------------------

struct LureCall {
    Object* lure;
    i32 value;
};
// These two live at namespace scope because the hooks are lambdas without captures and can reach
// no member of the fixture. Both are reset in SetUp, so nothing leaks from one test to the next.
std::vector<LureCall> gLureCalls;
// What the PlayerBoat hook returns. Null stands for a world without a boat. A test that sets it
// must keep the boat alive during the collision calls.
Object* gBoat = nullptr;

// Gives each test the registered shapes and a fresh pair of collision hooks: one hands out gBoat,
// the other records its calls in gLureCalls instead of changing the lure.
class CollisionTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RegisterCollisionShapes();
        gLureCalls.clear();
        gBoat = nullptr;
        world::gCollisionHooks.PlayerBoat = [] { return gBoat; };
        world::gCollisionHooks.SetLureTouchedSolid = [](Object* lure, i32 value) {
            gLureCalls.push_back(LureCall{lure, value});
        };
    }
    void TearDown() override {
        // The hooks are process-wide, so they are emptied here. Otherwise these lambdas would stay
        // installed for tests of other fixtures.
        world::gCollisionHooks = {};
        SceneTest::TearDown();
    }

    // A scenery object of the wet list at p.
    static void PlaceScenery(Object* o, const Point3F& p, u32 flags = 0) {
        o->position = p;
        // The flags are added to those the object already has, so a default of 0 leaves them
        // unchanged.
        o->objectFlags |= flags;
        o->InsertInList(&world::WetSceneryList);
    }
};

// Off the diagonals of the box faces, so that no contact point falls on a
// triangle edge.
constexpr f32 kOffY = 0.13f, kOffZ = 0.07f;

// The obstacle at the origin has its -x face at x = -1; the cube mover's
// +x face is at its x + 0.5.
constexpr f32 kFreeX = -1.5f;

// The boat's set-up: only its collision part counts for it, and that part is not drawn.
void SetUpBoat(Object* boat) {
    // The mask calls below need a valid index. FindCollisionPart gives -1 for a missing name,
    // which would mark nothing, and the inversion would then hide every node.
    const i32 part = boat->FindCollisionPart("CollisionPart");
    ASSERT_GE(part, 0);
    boat->MarkCollisionNode(part);
    boat->MarkCollisionMesh(part);
    // A set bit hides a node. Marking the part sets bit 2 of the first word (0x4), and the
    // inversion turns this into 0xFFFFFFFB, so node 2 alone stays visible. The second word goes
    // from 0 to all ones. This works on a mask that was clear before, and calling it twice on one
    // object would undo the choice.
    boat->collisionMask[0] = ~boat->collisionMask[0];
    boat->collisionMask[1] = ~boat->collisionMask[1];
    boat->priority = world::kBoatPriority;
}

// ---- the mover against the scenery ---------------------------------------------------------

TEST_F(CollisionTest, AMoverThatHasNotMovedGetsTheStaticTestAndStaysWhereItIs) {
    Object obstacle(kObstacleShape);
    PlaceScenery(&obstacle, {0, 0, 0});
    // The cube's +x face is at x + 0.5. At -1.2 it lies at -0.7, past the obstacle's face at -1,
    // so the surfaces cross; at -1.6 it lies at -1.1 and leaves a gap of 0.1.
    struct Case {
        const char* name;
        f32 x;
        bool hits;
    } const cases[] = {
        {"across the face", -1.2f, true},
        {"just clear of it", -1.6f, false},
        {"far away", -20.0f, false},
    };
    for (const Case& c : cases) {
        Object cube(kCubeShape);
        const Point3F at{c.x, kOffY, kOffZ};
        cube.position = at;
        ContactList contacts{world::kContactGrowStep};
        // Starts as a non-null pointer, so the comparison below also proves that a miss writes
        // null instead of leaving the variable alone.
        Object* hitOut = &cube;
        // The start passed in equals the current position, and that is what selects the static
        // test.
        Object* hit = CheckObjectCollision(&cube, at, &contacts, nullptr, &hitOut);
        EXPECT_EQ(hit, c.hits ? &obstacle : nullptr) << c.name;
        EXPECT_EQ(hitOut, hit) << c.name;
        EXPECT_EQ(cube.position.x, at.x) << c.name;
        EXPECT_EQ(cube.position.y, at.y) << c.name;
        EXPECT_EQ(cube.position.z, at.z) << c.name;
        // The static test gathers no contacts: the list has the default one.
        ASSERT_EQ(contacts.Count(), 1) << c.name;
        EXPECT_EQ(contacts[0].part, nullptr) << c.name;
        EXPECT_EQ(contacts[0].otherPart, nullptr) << c.name;
        EXPECT_EQ(contacts[0].count, 1u) << c.name;
        EXPECT_EQ(contacts[0].normal.x, 0.0f) << c.name;
        EXPECT_EQ(contacts[0].normal.y, 0.0f) << c.name;
        EXPECT_EQ(contacts[0].normal.z, 0.0f) << c.name;
        // The default contact takes the mover's own position as its point.
        EXPECT_EQ(contacts[0].point.x, at.x) << c.name;
    }
}

TEST_F(CollisionTest, AMoveIntoABoxIsBisectedBackToTheLastFreePointUnlessItIsShorterThanTheTolerance) {
    Object obstacle(kObstacleShape);
    PlaceScenery(&obstacle, {0, 0, 0});
    // Each move ends with the cube's face inside the obstacle. The tolerance is 0.01 m, or 0.005 m
    // for a lure, so the same 0.008 m step is too short to bisect for a plain mover but long
    // enough for a lure. The 0.004 m step is too short for a lure as well.
    struct Case {
        const char* name;
        i32 priority;
        f32 fromX, toX;
        bool bisected;
    } const cases[] = {
        {"long move", 0, -4.0f, -1.2f, true},
        {"0.008 m", 0, -1.505f, -1.497f, false},
        {"0.008 m, lure", world::kLurePriority, -1.505f, -1.497f, true},
        {"0.004 m, lure", world::kLurePriority, -1.502f, -1.498f, false},
    };
    for (const Case& c : cases) {
        Object cube(kCubeShape);
        cube.priority = c.priority;
        const Point3F from{c.fromX, kOffY, kOffZ};
        cube.position = Point3F{c.toX, kOffY, kOffZ};
        ContactList contacts{world::kContactGrowStep};
        // A value no unit normal can have, so a normal that was never written would fail the check
        // below.
        Point3F normal{9, 9, 9};
        Object* hitOut = nullptr;
        Object* hit = CheckObjectCollision(&cube, from, &contacts, &normal, &hitOut);
        EXPECT_EQ(hit, &obstacle) << c.name;
        EXPECT_EQ(hitOut, &obstacle) << c.name;
        EXPECT_EQ(cube.position.y, kOffY) << c.name;
        EXPECT_EQ(cube.position.z, kOffZ) << c.name;
        if (!c.bisected) {
            // A move too short to bisect is undone completely: the mover returns to its exact
            // start, yet the hit is still reported.
            EXPECT_EQ(cube.position.x, c.fromX) << c.name;
            continue;
        }
        // Free, and within the tolerance of the face.
        const f32 tolerance = c.priority == world::kLurePriority ? 0.005f : 0.01f;
        // The cube may touch the face but not enter it, with 1e-4 allowed for rounding. The next
        // two checks bound it from the other side: it must stop less than one tolerance short of
        // the face, and it must have made some progress from its start.
        EXPECT_LE(cube.position.x, kFreeX + 1e-4f) << c.name;
        EXPECT_GT(cube.position.x, kFreeX - tolerance) << c.name;
        EXPECT_GT(cube.position.x, c.fromX) << c.name;
        // The resting place is tested again on its own, so the result is known to be a free
        // position and not merely a number close to the face.
        EXPECT_FALSE(TestPartCollision(&cube, &obstacle, nullptr, nullptr, true)) << c.name;
        // Of the bisected cases, the long move is the one with priority 0.
        if (c.priority == 0) {
            // A colliding step handed on the face's outward normal.
            EXPECT_NEAR(normal.x, -1.0f, 1e-5f) << c.name;
            EXPECT_NEAR(normal.y, 0.0f, 1e-5f) << c.name;
            EXPECT_NEAR(normal.z, 0.0f, 1e-5f) << c.name;
        }
    }
}

TEST_F(CollisionTest, AMoveThatTouchesNothingKeepsItsEndAndGetsTheDefaultContact) {
    Object obstacle(kObstacleShape);
    PlaceScenery(&obstacle, {0, 0, 0});
    Object cube(kCubeShape);
    // At y = 5 the cube reaches down to 4.5 while the obstacle ends at 1, so the whole path from x
    // = -6 to -3 is clear.
    cube.position = Point3F{-3, 5, 0};
    ContactList contacts{world::kContactGrowStep};
    ASSERT_TRUE(contacts.SetSize(3));  // stale records are dropped
    Object* hitOut = &cube;
    EXPECT_EQ(CheckObjectCollision(&cube, Point3F{-6, 5, 0}, &contacts, nullptr, &hitOut), nullptr);
    EXPECT_EQ(hitOut, nullptr);
    EXPECT_EQ(cube.position.x, -3.0f);
    ASSERT_EQ(contacts.Count(), 1);
    EXPECT_EQ(contacts[0].part, nullptr);
    EXPECT_EQ(contacts[0].count, 1u);
    // The contact point is the end of the move (-3), not its start (-6).
    EXPECT_EQ(contacts[0].point.x, -3.0f);
    EXPECT_EQ(contacts[0].point.y, 5.0f);
    EXPECT_EQ(contacts[0].normal.x, 0.0f);
}

TEST_F(CollisionTest, SoftHiddenAndUndrawnObstaclesCountOnlyAsTheirFlagsAllow) {
    // The three results differ in where the cube ends: at its target, just in front of the face,
    // or further out where the bounding volumes first meet.
    enum Outcome { kPassesThrough, kBisected, kStoppedAtBoxFraction };
    // A soft obstacle counts only if the caller passes a pointer for the hit object. If it also
    // floats, the cube stops at the fraction of the box sweep and is not bisected. Floating alone
    // changes nothing, and hidden or undrawn obstacles are passed through even with the pointer
    // given.
    struct Case {
        const char* name;
        u32 flags;
        bool passHitOut;
        Outcome outcome;
    } const cases[] = {
        {"soft, no hit out", Flag::kSoftObstacle, false, kPassesThrough},
        {"soft, hit out", Flag::kSoftObstacle, true, kBisected},
        {"soft floating, hit out", Flag::kSoftObstacle | Flag::kFloatOnWater, true, kStoppedAtBoxFraction},
        {"soft floating, no hit out", Flag::kSoftObstacle | Flag::kFloatOnWater, false, kPassesThrough},
        {"floating only, hit out", Flag::kFloatOnWater, true, kBisected},
        {"hidden", Flag::kHidden, true, kPassesThrough},
        {"not drawn", Flag::kNoDraw, true, kPassesThrough},
    };
    const f32 fromX = -4.0f, toX = -1.2f;
    for (const Case& c : cases) {
        // Empties the scene, so that the obstacle with this case's flags is the one object the
        // cube can meet.
        world::ResetSceneObjectsForTesting();
        Object obstacle(kObstacleShape);
        PlaceScenery(&obstacle, {0, 0, 0}, c.flags);
        Object cube(kCubeShape);
        cube.position = Point3F{toX, kOffY, kOffZ};
        Object* hitOut = nullptr;
        Object* hit = CheckObjectCollision(&cube, Point3F{fromX, kOffY, kOffZ}, nullptr, nullptr,
                                           c.passHitOut ? &hitOut : nullptr);
        switch (c.outcome) {
            case kPassesThrough:
                EXPECT_EQ(hit, nullptr) << c.name;
                EXPECT_EQ(cube.position.x, toX) << c.name;
                break;
            case kBisected:
                EXPECT_EQ(hit, &obstacle) << c.name;
                EXPECT_LE(cube.position.x, kFreeX + 1e-4f) << c.name;
                EXPECT_GT(cube.position.x, kFreeX - 0.01f) << c.name;
                break;
            case kStoppedAtBoxFraction: {
                EXPECT_EQ(hit, &obstacle) << c.name;
                // The sphere of the cube's radius first meets the box grown by that radius.
                const f32 t = (-1.0f - cube.radius - fromX) / (toX - fromX);
                // With a radius of about 0.866 the grown face lies at x = -1.866. The fraction is
                // then (-1.866 + 4) / 2.8, about 0.762, and the cube stops at about -1.866.
                EXPECT_NEAR(cube.position.x, fromX + (toX - fromX) * t, 1e-4f) << c.name;
                // Keeps this outcome apart from bisection, which would end near -1.5.
                EXPECT_LT(cube.position.x, kFreeX - 0.3f) << c.name;
                break;
            }
        }
        if (c.passHitOut) {
            EXPECT_EQ(hitOut, hit) << c.name;
        }
    }
    // Hidden and undrawn objects do not collide in the static test either.
    for (u32 flags : {Flag::kHidden, Flag::kNoDraw}) {
        world::ResetSceneObjectsForTesting();
        Object obstacle(kObstacleShape);
        PlaceScenery(&obstacle, {0, 0, 0}, flags);
        Object cube(kCubeShape);
        cube.position = Point3F{-1.2f, kOffY, kOffZ};
        Object* hitOut = nullptr;
        // Passing the cube's own position as the start asks for the static test, at a place where
        // an ordinary obstacle would be hit.
        EXPECT_EQ(CheckObjectCollision(&cube, cube.position, nullptr, nullptr, &hitOut), nullptr) << flags;
    }
}

// ---- the boat and the lure ---------------------------------------------------------------

TEST_F(CollisionTest, TheBoatMeetsMaskedSceneryThroughItsCollisionPartOnlyAndEveryMaskIsGivenBack) {
    // Three blocks in a row along y = 4: the boat's collision part reaches
    // the middle one. The first and the middle one hide their only node.
    Object first(kObstacleShape), middle(kObstacleShape), last(kObstacleShape);
    // Insertion puts an object at the head of the list, so placing them in reverse gives the order
    // first, middle, last. The hit then falls between two other entries, which shows that masks on
    // both sides of it are restored.
    PlaceScenery(&last, {30, 4, 0});
    PlaceScenery(&middle, {0, 4, 0});
    PlaceScenery(&first, {-30, 4, 0});
    ASSERT_EQ(world::WetSceneryList.next, &first);
    // Bit 1 of the first word (0x2) is the block's node, hidden in the first two blocks and
    // visible in the last. The second words name nodes this shape does not have. They differ from
    // block to block, so a lost or swapped word would show up.
    const u32 masks[3][2] = {{0x2u, 0x80000000u}, {0x2u, 0x5u}, {0x0u, 0x1u}};
    Object* row[3] = {&first, &middle, &last};
    for (int i = 0; i < 3; ++i) row[i]->collisionMask[0] = masks[i][0], row[i]->collisionMask[1] = masks[i][1];

    // The middle block covers x -1 to 1 and y 3 to 5. In the first case the part spans x -1.7 to
    // -0.7 and crosses its face, while the hull ends at y 1.13, below the block. In the second the
    // hull spans x -4.7 to -0.7 and y 2.13 to 4.13 and crosses the face, while the part starts at
    // y 6.63, beyond the block.
    struct Case {
        const char* name;
        i32 priority;
        Point3F from, to;
        Object* expected;
    } const cases[] = {
        // Static: the part straddles the middle block's -x face.
        {"boat, part across", world::kBoatPriority, {-1.2f, kOffY, kOffZ}, {-1.2f, kOffY, kOffZ}, &middle},
        // Static: only the hull straddles the middle block's -x face.
        {"boat, hull across", world::kBoatPriority, {-2.7f, 3.0f + kOffY, kOffZ}, {-2.7f, 3.0f + kOffY, kOffZ},
         nullptr},
        // Moving: the part runs into the middle block and is put back.
        {"boat, moving", world::kBoatPriority, {-5.0f, kOffY, kOffZ}, {-1.2f, kOffY, kOffZ}, &middle},
        // Any other mover respects the masks: the middle block hides its node.
        {"other mover, part across", 0, {-1.2f, kOffY, kOffZ}, {-1.2f, kOffY, kOffZ}, nullptr},
    };
    for (const Case& c : cases) {
        Object boat(kBoatShape);
        SetUpBoat(&boat);
        // Replaces the priority SetUpBoat has set but keeps the mask, so the last case differs
        // from the first just in who is moving.
        boat.priority = c.priority;
        boat.position = c.to;
        Object* hitOut = nullptr;
        EXPECT_EQ(CheckObjectCollision(&boat, c.from, nullptr, nullptr, &hitOut), c.expected) << c.name;
        // Checked after hits and misses alike, since the masks must be given back whichever way
        // the call ends.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(row[i]->collisionMask[0], masks[i][0]) << c.name << " object " << i;
            EXPECT_EQ(row[i]->collisionMask[1], masks[i][1]) << c.name << " object " << i;
        }
        // Static cases leave the boat where it is, so the stopping point is checked for the moving
        // case alone. The part is as wide in x as the cube, so kFreeX holds here too.
        if (c.expected != nullptr && !(c.from.x == c.to.x)) {
            // The part's +x face (x + 0.5) ends free, at the block's -x face.
            EXPECT_LE(boat.position.x, kFreeX + 1e-4f) << c.name;
            EXPECT_GT(boat.position.x, kFreeX - 0.01f) << c.name;
        }
    }
}

TEST_F(CollisionTest, TheLureMeetsTheBoatsHullButNotItsCollisionPartAndTheBoatGoesBack) {
    Object boat(kBoatShape);
    SetUpBoat(&boat);
    boat.position = Point3F{0, 0, 0};
    boat.InsertInList(&world::GameObjectList);
    // This mask hides the hull and shows the collision part, the reverse of what the lure meets.
    // The values are kept to prove that the boat has its own mask again after each call.
    const u32 mask0 = boat.collisionMask[0], mask1 = boat.collisionMask[1];
    Object obstacle(kObstacleShape);
    PlaceScenery(&obstacle, {0, -20, 0});

    // The lure at x -2.2 spans -2.7 to -1.7, across the hull's face at -2. At x -0.7 it spans -1.2
    // to -0.2, across the collision part's face at -0.5, but there the hull is more than 2 m away
    // in y, so a hit could come from the part alone.
    struct Case {
        const char* name;
        Point3F at;
        bool hitsBoat;
    } const cases[] = {
        {"across the hull's -x face", {-2.2f, kOffY, kOffZ}, true},
        {"across the collision part's -x face", {-0.7f, 4.0f + kOffY, kOffZ}, false},
        {"in the open", {-10, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Object lure(kCubeShape);
        lure.priority = world::kLurePriority;
        lure.position = c.at;
        gBoat = &boat;
        Object* hitOut = nullptr;
        EXPECT_EQ(CheckObjectCollision(&lure, c.at, nullptr, nullptr, &hitOut), c.hitsBoat ? &boat : nullptr)
            << c.name;
        // The boat must be back at the head of its own list, and the wet list must hold just the
        // distant obstacle. A boat left among the scenery would raise that count to 2.
        EXPECT_EQ(boat.list, &world::GameObjectList) << c.name;
        EXPECT_EQ(world::GameObjectList.next, &boat) << c.name;
        EXPECT_EQ(world::WetSceneryList.CountInList(0), 1) << c.name;
        EXPECT_EQ(boat.collisionMask[0], mask0) << c.name;
        EXPECT_EQ(boat.collisionMask[1], mask1) << c.name;
    }
}

TEST_F(CollisionTest, ALureWithNoBoatInTheWorldStillCollidesWithTheScenery) {
    Object obstacle(kObstacleShape);
    PlaceScenery(&obstacle, {0, 0, 0});
    Object lure(kCubeShape);
    lure.priority = world::kLurePriority;
    lure.position = Point3F{-1.2f, kOffY, kOffZ};
    gBoat = nullptr;
    Object* hitOut = nullptr;
    EXPECT_EQ(CheckObjectCollision(&lure, Point3F{-4, kOffY, kOffZ}, nullptr, nullptr, &hitOut), &obstacle);
    EXPECT_LE(lure.position.x, kFreeX + 1e-4f);
    // The bound is the lure's finer tolerance of 0.005 m.
    EXPECT_GT(lure.position.x, kFreeX - 0.005f);
    EXPECT_EQ(world::WetSceneryList.CountInList(0), 1);
}

TEST_F(CollisionTest, TheLuresTouchedSolidFlagIsClearedAndSetOnlyByAHardBoxHit) {
    // The values are the expected hook calls in order: first 0 to clear the flag, then 1 if the
    // obstacle is hard. A mover that is not a lure causes no call at all.
    struct Case {
        const char* name;
        i32 priority;
        u32 flags;
        std::vector<i32> values;
    } const cases[] = {
        {"lure, hard", world::kLurePriority, 0, {0, 1}},
        {"lure, soft", world::kLurePriority, Flag::kSoftObstacle, {0}},
        {"lure, soft floating", world::kLurePriority, Flag::kSoftObstacle | Flag::kFloatOnWater, {0}},
        {"not a lure", 0, 0, {}},
    };
    for (const Case& c : cases) {
        world::ResetSceneObjectsForTesting();
        // The calls pile up in a global, so they are dropped here to keep those of the previous
        // case out of the comparison.
        gLureCalls.clear();
        Object obstacle(kObstacleShape);
        PlaceScenery(&obstacle, {0, 0, 0}, c.flags);
        Object lure(kCubeShape);
        lure.priority = c.priority;
        lure.position = Point3F{-1.2f, kOffY, kOffZ};
        Object* hitOut = nullptr;
        // All four cases report the obstacle, because the hit pointer is passed and soft obstacles
        // count then. What differs is the recorded calls.
        EXPECT_EQ(CheckObjectCollision(&lure, Point3F{-4, kOffY, kOffZ}, nullptr, nullptr, &hitOut), &obstacle)
            << c.name;
        std::vector<i32> values;
        for (const LureCall& call : gLureCalls) {
            EXPECT_EQ(call.lure, &lure) << c.name;
            values.push_back(call.value);
        }
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// ---- shape against shape -----------------------------------------------------------------

TEST_F(CollisionTest, TwoPlatesTouchWhenTheirTrianglesCrossAndNotOtherwise) {
    constexpr f32 kQuarter = 1.5707963f;
    // A quarter turn about x stands the second plate upright, so it cuts the first along a line
    // parallel to x. At y = -1.5 it stands beyond the first plate's edge at y = -1 and misses it.
    // Stopping at the first hit yields one point instead of two.
    struct Case {
        const char* name;
        Point3F position, rotation;  // of the second plate
        bool firstHitOnly;
        bool touch;
        u32 points;
    } const cases[] = {
        // Upright and moved 0.2 along x, the second plate meets the first
        // along x -0.3 .. 0.5: an edge of each passes through the other.
        {"crossing upright", {0.2f, 0, 0}, {kQuarter, 0, 0}, false, true, 2},
        {"crossing, first hit only", {0.2f, 0, 0}, {kQuarter, 0, 0}, true, true, 1},
        {"upright, beside the edge", {0.2f, -1.5f, 0}, {kQuarter, 0, 0}, false, false, 0},
        {"level, above", {0, 0, 0.5f}, {0, 0, 0}, false, false, 0},
        {"far apart", {20, 0, 0}, {kQuarter, 0, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        Object a(kPlateShape), b(kPlateShape);
        b.position = c.position;
        b.rotation = c.rotation;
        ContactList ca{world::kContactGrowStep}, cb{world::kContactGrowStep};
        ASSERT_TRUE(ca.SetSize(2) && cb.SetSize(2));  // stale records are dropped
        EXPECT_EQ(TestPartCollision(&a, &b, &ca, &cb, c.firstHitOnly), c.touch) << c.name;
        if (!c.touch) {
            // Unlike CheckObjectCollision, this test adds no default contact: a miss leaves both
            // lists empty.
            EXPECT_EQ(ca.Count(), 0) << c.name;
            EXPECT_EQ(cb.Count(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(ca.Count(), 1) << c.name;
        ASSERT_EQ(cb.Count(), 1) << c.name;
        const VX::Shape* shape = a.instance->shape;
        // The contact points at the name entry inside the shape itself, so the addresses are
        // compared. Entry 0 is the root and entry 1 the plate.
        EXPECT_EQ(ca[0].part, &shape->names[1]) << c.name;
        EXPECT_STREQ(ca[0].part->text, "plate") << c.name;
        EXPECT_EQ(ca[0].count, c.points) << c.name;
        EXPECT_EQ(cb[0].count, c.points) << c.name;
        // Each list carries its own plate's normal: a faces +z, b (turned
        // upright) faces along y.
        EXPECT_NEAR(ca[0].normal.z, 1.0f, 1e-5f) << c.name;
        // The sign depends on which way the quarter turn goes, so just the size of the y component
        // is checked.
        EXPECT_NEAR(std::fabs(cb[0].normal.y), 1.0f, 1e-5f) << c.name;
        // The point lies on the line where the two planes meet, inside both.
        EXPECT_NEAR(ca[0].point.z, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(ca[0].point.y, 0.0f, 1e-5f) << c.name;
        // On the line y = z = 0 the first plate covers x -0.5 to 0.5 and the second, moved by 0.2,
        // covers -0.3 to 0.7. They share -0.3 to 0.5.
        EXPECT_GE(ca[0].point.x, -0.3f - 1e-4f) << c.name;
        EXPECT_LE(ca[0].point.x, 0.5f + 1e-4f) << c.name;
        EXPECT_EQ(cb[0].point.x, ca[0].point.x) << c.name;
    }
}

TEST_F(CollisionTest, TheTriangleTestSkipsMaskedNodesAndObjectsWithoutAShape) {
    Object a(kPlateShape), b(kPlateShape), empty(nullptr);
    b.position = Point3F{0.2f, 0, 0};
    b.rotation = Point3F{1.5707963f, 0, 0};
    EXPECT_TRUE(TestPartCollision(&a, &b, nullptr, nullptr, true));
    // The plates are known to touch from the line above, so the two misses that follow come from
    // the mask. Both argument orders are tried because the masked object may be on either side.
    b.MarkCollisionNode(b.FindCollisionPart("plate"));
    EXPECT_FALSE(TestPartCollision(&a, &b, nullptr, nullptr, true));
    EXPECT_FALSE(TestPartCollision(&b, &a, nullptr, nullptr, true));
    EXPECT_FALSE(TestPartCollision(&a, &empty, nullptr, nullptr, true));
    EXPECT_FALSE(TestPartCollision(&empty, &a, nullptr, nullptr, true));
}

// ---- an object's collision parts, mask and water side ----------------------------------------

TEST_F(CollisionTest, FindCollisionPartGivesTheNamedPartsIndexOrMinusOne) {
    Object boat(kBoatShape), empty(nullptr);
    // The index counts the root, so the first part is 1 and the second is 2.
    EXPECT_EQ(boat.FindCollisionPart("CollisionPart"), 2);
    EXPECT_EQ(boat.FindCollisionPart("hull"), 1);
    EXPECT_EQ(boat.FindCollisionPart("Keel"), -1);
    EXPECT_EQ(empty.FindCollisionPart("CollisionPart"), -1);
}

TEST_F(CollisionTest, MarkCollisionNodeSetsTheBitOfThePartsNodeInTheRightWord) {
    Object many(kManyShape);
    for (i32 node = 1; node <= 70; ++node) {
        many.collisionMask[0] = many.collisionMask[1] = 0;
        // Part n(k) sits on node k + 1, hence the name with node - 1. Node 33, for example, is
        // part n32 and must set bit 1 of the second word.
        many.MarkCollisionNode(many.FindCollisionPart(("n" + std::to_string(node - 1)).c_str()));
        // The range is tested before the shift, since shifting a 32-bit value by 32 or more is
        // undefined in C++. For nodes 64 to 70 both words are expected to stay 0.
        const u32 expected0 = node < 32 ? 1u << node : 0u;
        const u32 expected1 = node >= 32 && node < 64 ? 1u << (node - 32) : 0u;
        EXPECT_EQ(many.collisionMask[0], expected0) << node;
        EXPECT_EQ(many.collisionMask[1], expected1) << node;
        // Looks at every node of the shape and one past its end, so a stray bit or a wrap from
        // node 64 back to 0 would be noticed.
        for (i32 other = 0; other < 72; ++other)
            EXPECT_EQ(many.IsNodeMasked(other), other == node && node < 64) << node << " " << other;
    }
    // A negative id, or an object without a shape: nothing.
    many.collisionMask[0] = many.collisionMask[1] = 0;
    many.MarkCollisionNode(-1);
    Object empty(nullptr);
    empty.MarkCollisionNode(0);
    EXPECT_EQ(many.collisionMask[0] | many.collisionMask[1] | empty.collisionMask[0] | empty.collisionMask[1], 0u);
    EXPECT_FALSE(many.IsNodeMasked(-1));
}

TEST_F(CollisionTest, MarkCollisionMeshTakesTheMaterialOffThePartsMeshOnly) {
    Object boat(kBoatShape);
    const VX::Shape* shape = boat.instance->shape;
    boat.MarkCollisionMesh(boat.FindCollisionPart("CollisionPart"));
    const VX::CelAnimMesh* hull = shape->meshes[0]->AsCelAnimMesh();
    const VX::CelAnimMesh* part = shape->meshes[1]->AsCelAnimMesh();
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(part, nullptr);
    // Makes sure the loop over the faces has something to check; over an empty list it would pass
    // without proving anything.
    ASSERT_EQ(part->FaceCount(), 12);
    for (const auto& f : part->faces) EXPECT_EQ(f.material, -1);
    for (const auto& f : hull->faces) EXPECT_EQ(f.material, 0);
}

TEST_F(CollisionTest, GetWaterSideComparesTheScaledBoxWithTheWaterRange) {
    // The obstacle's box is -1..1; the water runs from -0.0625 to 0.0625.
    struct Case {
        const char* name;
        bool shape;
        f32 z, scaleZ;
        i32 side;
    } const cases[] = {
        {"wholly below", true, -1.1f, 0, -1},
        {"top just under the lowest", true, -1.07f, 0, -1},
        {"top just over the lowest", true, -1.05f, 0, 0},
        {"across", true, 0, 0, 0},
        {"bottom just under the highest", true, 1.05f, 0, 0},
        {"wholly above", true, 1.07f, 0, 1},
        {"half scale, below", true, -0.6f, 0.5f, -1},
        {"half scale, above", true, 0.6f, 0.5f, 1},
        {"negative scale is not applied", true, -0.6f, -0.5f, 0},
        {"no shape, below", false, -0.1f, 0, -1},
        {"no shape, on the surface", false, 0.0f, 0, 0},
        {"no shape, above", false, 0.1f, 0, 1},
    };
    scenetest::gLake.lowestWater = -0.0625f;
    scenetest::gLake.highestWater = 0.0625f;
    for (const Case& c : cases) {
        Object o(c.shape ? kObstacleShape : nullptr, scenetest::gLake);
        o.position = Point3F{3, 4, c.z};
        o.scaleX = o.scaleY = 1.0f;
        o.scaleZ = c.scaleZ;
        EXPECT_EQ(o.GetWaterSide(), c.side) << c.name;
    }
}

}  // namespace
