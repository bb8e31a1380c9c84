// The lure in the water: sink rates by model, rig, size, line and trailer;
// sinking, rising, the dive cap and the retrieve that is too fast to dive;
// topwater lures on the surface; the bottom bump and the rise after it; the
// event bits; a frame of no game time; and the snag, free and break odds of
// the line-following step through cover, drawn from the seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/shellsettings.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/fish.h"
#include "fishing/lure_steps.h"
#include "lure_fixture.h"
#include "mesh/mesh_writer.h"
#include "qvx/qvx_writer.h"

namespace {

using fishing::LureEvent::kAboveWater;
using fishing::LureEvent::kAtSurface;
using fishing::LureEvent::kBottomBump;
using fishing::LureEvent::kFast;
using fishing::LureEvent::kGoingDown;
using fishing::LureEvent::kTaut;
using fishing::LureEvent::kUnderWater;
using luretest::gAmbient;
using luretest::gSounds;
using luretest::LureTest;

class LureWaterTest : public LureTest {
protected:
    // Changes the numbers that choose the behaviour in water and leaves the loaded shape alone, so
    // the body's box stays the same for every model. The family is derived from the model to keep
    // the two in agreement. The trailer is not touched.
    void SetModel(i32 model, i32 rig = 0, i32 size = 0) {
        lure->model = model;
        lure->family = fishing::GetLureFamily(model);
        lure->rig = rig;
        lure->size = size;
    }
    // Frames of 50 ms, the lure pulled toward the rod by `pull` metres before each.
    void Retrieve(int frames, f32 pull, f32* deepest = nullptr) {
        for (int i = 0; i < frames; ++i) {
            // The pull stands in for the line: moved before the update, it is part of that frame's
            // motion. A pull of 0.1 m in 50 ms is a speed of 2 m/s.
            lure->position.y -= pull;
            Step(50);
            if (deepest != nullptr) *deepest = std::fmax(*deepest, -lure->position.z);
        }
    }
};

// The expected line factor is 1 - (lineTest - 12) / 100: 0.98 at 14, 0.72 at 40, 1.08 at 4 and 1
// at 12. The buoyant crankbait keeps -1.0 even at 40, so the factor is not applied to it. A
// positive rate sinks and a negative one rises.
TEST_F(LureWaterTest, SinkRatesFollowModelRigSizeLineAndTrailer) {
    const struct {
        const char* name;
        i32 model, rig, size, lineTest, trailer;
        f32 sinkRate;
    } cases[] = {
        {"curl-tail worm, Texas, Small, 14 lb", 14, 4, 0, 14, 0, 1.0f * 0.9f * 0.98f},
        {"same, Medium sinks slowest", 14, 4, 1, 14, 0, 0.8f * 0.98f},
        {"same, Large", 14, 4, 2, 14, 0, 0.98f},
        {"one-length worm, Texas, 40 lb", 15, 4, 0, 40, 0, 0.72f},
        {"one-length worm, Texas, 4 lb", 15, 4, 0, 4, 0, 1.08f},
        {"one-length worm, Texas, 12 lb", 15, 4, 0, 12, 0, 1.0f},
        {"split shot", 15, 2, 0, 12, 0, 0.5f},
        {"weightless model 16", 16, 1, 0, 12, 0, 0.0556f},
        {"wacky worm", 15, 6, 0, 12, 0, 0.1667f},
        {"jig Small", 12, 0, 0, 12, 0, 0.75f},
        {"jig Large with a trailer", 12, 0, 2, 12, 3, 1.25f * 0.75f},
        {"buzzbait, 14 lb", 10, 0, 0, 14, 0, 0.3f * 0.98f},
        {"shallow crankbait is buoyant, unadjusted", 0, 0, 0, 40, 0, -1.0f},
        {"popper stays on top", 5, 0, 0, 14, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SetModel(c.model, c.rig, c.size);
        // SetModel() leaves the trailer as it was, so it is written for each case; the jig's
        // trailer would otherwise slow the lures after it.
        lure->trailer = c.trailer;
        const fishing::LureWaterParams p = fishing::ChooseLureWaterParams(*lure, c.lineTest);
        EXPECT_NEAR(p.sinkRate, c.sinkRate, 1e-5f) << c.name;
    }
}

TEST_F(LureWaterTest, AWormOnATexasRigSinksAt0882MetresASecond) {
    SetModel(14, 4, 0);
    RestAt(Point3F{0, 10, -1.0f});
    for (int i = 0; i < 10; ++i) Step(50);
    // The rate is the first row of the table above, 0.9 x 0.98 = 0.882. Ten frames of 50 ms are
    // 0.5 s, so the lure ends at -1 - 0.441 = -1.441 m.
    EXPECT_NEAR(lure->position.z, -1.0f - 0.882f * 0.5f, 1e-4f);
    EXPECT_NE(lure->eventBits & kGoingDown, 0u);
    EXPECT_NE(lure->eventBits & kUnderWater, 0u);
}

TEST_F(LureWaterTest, AnIdleShallowCrankbaitRisesAt04MetresASecond) {
    SetModel(0);
    RestAt(Point3F{0, 10, -1.5f});
    for (int i = 0; i < 10; ++i) Step(50);
    // From -1.5 m it gains 0.4 x 0.5 = 0.2 m and ends at -1.3 m, still below the surface, so the
    // water level does not cut the rise short.
    EXPECT_NEAR(lure->position.z, -1.5f + 0.4f * 0.5f, 1e-4f);
}

TEST_F(LureWaterTest, ARetrievedCrankbaitDivesNoDeeperThanItsCap) {
    SetModel(0);
    RestAt(Point3F{0, 40, 0});
    f32 deepest = 0;
    // 300 pulls of 0.1 m bring the lure from y = 40 to y = 10 in 15 s at 2 m/s, which keeps it
    // short of the rod. The greatest depth on the way is what counts, since the final one could be
    // shallower.
    Retrieve(300, 0.1f, &deepest);
    EXPECT_GT(deepest, 1.5f) << "it did dive";
    // The limit is 1.8288 + 0.3048 = 2.1336 m.
    EXPECT_LE(deepest, 1.8288f + 0.3048f);
}

TEST_F(LureWaterTest, ACrankbaitRetrievedAt5MetresASecondOrMoreDoesNotDive) {
    SetModel(1);
    RestAt(Point3F{0, 40, 0});
    // The pulls of 0.3 m per 50 ms make 6 m/s. The velocity is set to match, so that the first
    // frame already counts as fast and the lure does not start a dive before the speed is known.
    lure->velocity = Point3F{0, -6.0f, 0};
    Retrieve(40, 0.3f);
    EXPECT_FLOAT_EQ(lure->position.z, 0.0f);
}

TEST_F(LureWaterTest, TopwaterLuresStayAtTheWaterHeight) {
    for (i32 model : {5, 7, 8, 9}) {
        SetModel(model);
        // Starting half a metre down shows that a single update puts the lure on the surface; it
        // does not rise there by degrees.
        RestAt(Point3F{0, 10, -0.5f});
        Step(50);
        EXPECT_FLOAT_EQ(lure->position.z, 0.0f) << model;
        // The mask leaves the three bits for the position relative to the water, and exactly one
        // of them may be set.
        EXPECT_EQ(lure->eventBits & (kAtSurface | kUnderWater | kAboveWater), kAtSurface) << model;
    }
}

TEST_F(LureWaterTest, ACrankbaitBumpsTheBottomRaisesMudRisesAndMayBumpAgain) {
    gShellSettings.lureCamOff = true;
    // With the bottom at -2 and the body reaching 0.02 m below its origin, a lure at -1.95 has
    // 0.03 m of clearance.
    scenetest::gLake.terrain = -2.0f;
    SetModel(1);
    RestAt(Point3F{0, 10, -1.95f});
    // Moving along the bottom, sinking.
    const auto moving = [this] {
        // RestAt() does not touch these two, and the bump depends on the lure moving, so they are
        // written just before the update that is to bump.
        lure->horizontalSpeed = 1.0f;
        lure->sinkSpeed = 0.5f;
    };
    moving();
    Step(50);
    ASSERT_NE(lure->eventBits & kBottomBump, 0u);
    const fishing::TransientObject* mud = fishing::gTransientRegistry.FindNewest("mud01.qvx");
    ASSERT_NE(mud, nullptr);
    EXPECT_EQ(mud->objectFlags & world::ObjectFlag::kFaceCamera, 0u);
    // Half speed means that the effect lasts twice as long as its sequence.
    EXPECT_FLOAT_EQ(mud->duration, 2.0f * mud->instance->shape->sequences[0].duration) << "played at half speed";
    EXPECT_EQ(lure->lastBottomBump, lure->age);
    // Then it rises at 0.15 m/s until 0.025 m are done, the bump bit held.
    int risingFrames = 0;
    for (int i = 0; i < 10; ++i) {
        const f32 before = lure->position.z;
        Step(50);
        // The frame that finds the bit cleared is not counted, and its movement is not checked,
        // because the lure is no longer rising from the bump.
        if ((lure->eventBits & kBottomBump) == 0) break;
        EXPECT_NEAR(lure->position.z - before, 0.15f * 0.05f, 1e-5f);
        ++risingFrames;
    }
    // Each frame adds 0.15 x 0.05 = 0.0075 m. Three give 0.0225, still under 0.025, and the fourth
    // gives 0.03, so the bit goes in the fifth.
    EXPECT_EQ(risingFrames, 4);
    EXPECT_NEAR(lure->bottomBounceRise, 0.03f, 1e-5f);
    // Back near the bottom and moving: another bump.
    lure->position.z = -1.95f;
    moving();
    Step(50);
    EXPECT_NE(lure->eventBits & kBottomBump, 0u);
    // The first mud is still registered, so the second bump brings the count to two.
    EXPECT_EQ(fishing::gTransientRegistry.Count(), 2);
}

TEST_F(LureWaterTest, NoMudWithTheLureCameraOn) {
    gShellSettings.lureCamOff = false;
    scenetest::gLake.terrain = -2.0f;
    SetModel(1);
    RestAt(Point3F{0, 10, -1.95f});
    lure->horizontalSpeed = 1.0f;
    lure->sinkSpeed = 0.5f;
    Step(50);
    // Put back before the checks, because the setting is global and the fixture does not reset it.
    gShellSettings.lureCamOff = true;
    EXPECT_NE(lure->eventBits & kBottomBump, 0u);
    EXPECT_EQ(fishing::gTransientRegistry.Count(), 0);
}

TEST_F(LureWaterTest, EventBitsDescribeTheFrame) {
    const struct {
        const char* name;
        i32 model;
        f32 z;
        f32 pull;       // metres toward the rod this frame
        f32 reeled;     // line taken in this frame
        f32 slack;
        u32 bits;
    } cases[] = {
        {"popper at rest", 5, 0.0f, 0, 0, 0, kAtSurface},
        {"sinking worm", 15, -1.0f, 0, 0, 0, kUnderWater | kGoingDown},
        {"reeled in taut", 5, 0.0f, 0, 0.1f, 0.05f, kAtSurface | kTaut},
        {"reeled with slack", 5, 0.0f, 0, 0.1f, 0.2f, kAtSurface},
        {"jerked fast", 5, 0.0f, 0.2f, 0, 0, kAtSurface | kFast},
        {"falling back to the water", 5, 0.5f, 0, 0, 0, kAboveWater | kGoingDown},
    };
    for (const auto& c : cases) {
        SetModel(c.model, c.model == 15 ? 4 : 0);
        RestAt(Point3F{0, 10, c.z});
        // The velocity agrees with the pull: 0.2 m in 0.05 s is 4 m/s toward the rod, which is
        // enough for the fast bit.
        lure->velocity = Point3F{0, -c.pull / 0.05f, 0};
        pole->reeledThisFrame = c.reeled;
        pole->slack = c.slack;
        lure->position.y -= c.pull;
        // Already above the water last frame: not lifted by the line, it falls.
        lure->eventBits = c.z > 0.0f ? kAboveWater : 0u;
        Step(50);
        // Compared as a whole, so a bit too many fails like one too few. Taking in 0.1 m of line
        // counts as taut with a slack of 0.05 and not with 0.2.
        EXPECT_EQ(lure->eventBits, c.bits) << c.name;
    }
}

TEST_F(LureWaterTest, AFrameOfNoGameTimeKeepsTheVelocity) {
    SetModel(15, 4);
    RestAt(Point3F{0, 10, -1.0f});
    Step(50);
    const Point3F v = lure->velocity;
    // A velocity of zero would satisfy the comparison below without showing that anything was
    // kept.
    ASSERT_LT(v.z, 0.0f);
    Step(0);
    // A velocity worked out as distance over a time of 0 would be infinite or not a number; this
    // update has to keep the old one instead.
    EXPECT_TRUE(std::isfinite(lure->velocity.z));
    EXPECT_FLOAT_EQ(lure->velocity.z, v.z);
    EXPECT_FLOAT_EQ(lure->speed, std::fabs(v.z));
}

TEST_F(LureWaterTest, TheLeaderLengthIsTheRigsWhileAFishIsOnASplitShotOrCarolinaRig) {
    lure->attachment = new world::Object(nullptr);
    fishing::Fish* const someFish = reinterpret_cast<fishing::Fish*>(lure);  // only compared with null
    const struct {
        i32 rig;
        bool hooked;
        f32 length;
    } cases[] = {{2, true, 6.0f * 0.3048f / 12.0f}, {3, true, 12.0f * 0.3048f / 12.0f}, {4, true, 0.0f},
                 {2, false, 0.0f}};
    for (const auto& c : cases) {
        lure->rig = c.rig;
        // For rig 2 with a fish the length is 6 x 0.3048 / 12 = 0.1524 m, and for rig 3 it is
        // 0.3048 m. The last case repeats rig 2 without a fish, so the fish alone makes the
        // difference.
        pole->hookedFish = c.hooked ? someFish : nullptr;
        EXPECT_NEAR(lure->GetLeaderLength(), c.length, 1e-6f) << c.rig << c.hooked;
    }
    // The pointer aims at the lure, which TearDown() deletes before the pole, so it must not stay
    // in the pole.
    pole->hookedFish = nullptr;
}

// ---- line following through cover -------------------------------------------------------

// A cube -half..half with its twelve triangles, for the collision test.
void RegisterCubeMesh(const char* name, f32 half) {
    ResourceManager* manager = GetResourceManager();
    // The first registration of a name wins; a later call with another size changes nothing.
    if (manager->Find(name) != nullptr) return;
    meshw::Desc mesh;
    meshw::Desc::Cel cel;
    // The three low bits of k choose the signs of x, y and z. Corner 5, binary 101, is (half,
    // -half, half).
    for (int k = 0; k < 8; ++k)
        cel.points.push_back(Point3F{(k & 1) != 0 ? half : -half, (k & 2) != 0 ? half : -half, (k & 4) != 0 ? half : -half});
    mesh.cels.push_back(cel);
    // Two triangles for each side, wound counter-clockwise seen from outside, so that their
    // normals point outward. The first pair, for example, uses corners 0, 4, 6 and 2, which share
    // x = -half.
    const u32 faces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& f : faces) {
        meshw::Face face;
        face.vertex = {f[0], f[1], f[2]};
        face.material = 0;
        mesh.faces.push_back(face);
    }
    qvx::ShapeDesc d;
    // Nodes and objects refer to names by index: node 0 is "root", and node 1 is "cover" with node
    // 0 as its parent and carries the mesh.
    d.names = {"root", "cover"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 0, 0, 0}};
    qvx::Object o;
    o.name = 1;
    o.node = 1;
    o.mesh = 0;
    d.objects.push_back(o);
    d.meshes.push_back(meshw::Block(meshw::Quantise(mesh, false), 3));
    for (int i = 0; i < 3; ++i) d.boundsMin[i] = -half, d.boundsMax[i] = half, d.centre[i] = 0;
    // The distance from the centre to a corner, about 1.732 for a half edge of 1, so that the
    // sphere encloses the whole cube.
    d.radius = half * std::sqrt(3.0f);
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(manager->AddObject(name, shape, false));
}

// The game's lake view, but for the depth under the lure: the fake lake's.
class CoverLakeView : public world::LakeView {
public:
    f32 DepthAt(f32 x, f32 y) const override { return scenetest::gLake.DepthAt(x, y); }
};
const CoverLakeView kCoverLake;

class LureCoverTest : public LureWaterTest {
protected:
    void SetUp() override {
        LureWaterTest::SetUp();
        RegisterCubeMesh("lure_cover.qvx", 1.0f);
        // A lure with triangles of its own, so that it can touch the cover.
        RegisterCubeMesh("lure_cube.qvx", 0.05f);
        // The base class has already made a lure from the plain box. It is replaced here, and the
        // global is set to the new one because TearDown() deletes the lure through it.
        delete lure;
        lure = new fishing::Lure("lure_cube.qvx", luretest::kAmbientMedia, kCoverLake);
        fishing::gLure = lure;
        cover = new world::Object("lure_cover.qvx");
        // The cover spans y from 9 to 11 and z from -2 to 0. The lure, 0.05 m to each side, is
        // placed at y = 11 and so straddles the face turned away from the rod.
        cover->position = Point3F{0, 10, -1.0f};
        cover->objectFlags |= world::ObjectFlag::kSoftObstacle;
        cover->UpdateTransform();
        cover->InsertInList(&world::WetSceneryList);
        SetModel(15, 4);
        RestAt(Point3F{0, 11.0f, -1.0f});  // across the cover's far face
        start = lure->position;
        fishing::gFishHooks = {};
        InitRandom();
        // A fixed seed repeats the same draws in each run, so the measured shares do not vary
        // between runs.
        SeedRandom(4321);
    }
    void TearDown() override {
        // The cover is in the wet scenery list, while the base class empties the game object list,
        // so it has to be deleted here.
        delete cover;
        fishing::gFishHooks = {};
        LureWaterTest::TearDown();
    }
    // One pull of the line inside the cover with the stopwatch run out.
    void Pull() {
        lure->position = start;
        lure->UpdateTransform();
        const f32 dx = start.x - pole->rodTip.x, dy = start.y - pole->rodTip.y, dz = start.z - pole->rodTip.z;
        // The line is made 1 cm shorter than the distance to the lure. From (0, 0, 2) to (0, 11,
        // -1) that is about 11.402 m, so 11.392 m are out and FollowLine() has to draw the lure
        // in.
        pole->lineOut = std::sqrt(dx * dx + dy * dy + dz * dz) - 0.01f;
        pole->slack = 0;
        fishing::gLureState.snagCountdown = 0;
        fishtest::AdvanceClock(1);
        // Called directly instead of through Update(), so the event bits and the snag set by the
        // test are the ones this step sees.
        lure->FollowLine();
    }
    world::Object* cover = nullptr;
    Point3F start{};
};

TEST_F(LureCoverTest, SnagOddsGrowWithTheSnagClassAndTheExperience) {
    const struct {
        i32 snagClass;
        i32 experience;
        f32 chance;  // (experience x 14 / 100 + 1) x class in 300
    } cases[] = {{0, 100, 0.0f}, {3, 0, 3.0f / 300}, {3, 100, 45.0f / 300}, {1, 50, 8.0f / 300}};
    // At a chance of 0.15 the share of 3000 trials has a standard deviation of about 0.0065, so
    // the tolerance of 0.02 is some three times that.
    constexpr int kTrials = 3000;
    for (const auto& c : cases) {
        // Static, because the lambda captures nothing and can still read it.
        static i32 experience;
        experience = c.experience;
        fishing::gFishHooks.Experience = [](fishing::FishExperience) { return experience; };
        lure->snagClass = c.snagClass;
        int snags = 0;
        for (int i = 0; i < kTrials; ++i) {
            // A lure already snagged would take the branch for coming free or breaking, so each
            // trial starts loose. With class 3 and experience 100 the chance is (14 + 1) x 3 = 45
            // in 300.
            lure->snagged = 0;
            Pull();
            if (lure->snagged != 0) {
                ++snags;
                EXPECT_EQ(fishing::gLureState.snagCountdown, 3000);
            }
        }
        EXPECT_NEAR(static_cast<f32>(snags) / kTrials, c.chance, 0.02f) << c.snagClass << " " << c.experience;
        // The tolerance above would let a few snags through, but class 0 must give none.
        if (c.chance == 0.0f) {
            EXPECT_EQ(snags, 0);
        }
    }
}

TEST_F(LureCoverTest, APulledSnagComesFreeOrBreaksTheLineByTheLineTest) {
    const struct {
        i32 lineTest;
        // The division is in whole numbers: 14 x 236 / 100 = 33, plus 1 is 34 in 100. A line test
        // of 4 gives 9 + 1 = 10, and 40 gives 94 + 1 = 95.
        f32 free;  // (line test x 236 / 100 + 1) in 100
    } cases[] = {{14, 0.34f}, {4, 0.10f}, {40, 0.95f}};
    constexpr int kTrials = 3000;
    for (const auto& c : cases) {
        fishing::gPoleSettings.lineTest = c.lineTest;
        int freed = 0, broken = 0;
        gSounds.clear();
        gAmbient.clear();
        for (int i = 0; i < kTrials; ++i) {
            lure->snagged = 1;
            lure->eventBits = kTaut;
            Pull();
            if (lure->snagged == 0) {
                ++freed;
                EXPECT_EQ(fishing::gLureState.snagCountdown, 5000);
            } else if (pole->lineOut == 0.0f) {
                ++broken;
            }
        }
        // One in five of the pulls that do not free the lure breaks the line: at 14 this is 0.66 x
        // 0.2 = 0.132.
        const f32 breaks = (1.0f - c.free) * 0.2f;
        EXPECT_NEAR(static_cast<f32>(freed) / kTrials, c.free, 0.03f) << c.lineTest;
        EXPECT_NEAR(static_cast<f32>(broken) / kTrials, breaks, 0.03f) << c.lineTest;
        int breakSounds = 0;
        for (const luretest::Sound& s : gSounds) breakSounds += s.id == 3199 ? 1 : 0;
        EXPECT_EQ(breakSounds, broken);
        // Each break plays ambient cue 2 once, and nothing else in the trials plays one.
        EXPECT_EQ(gAmbient, std::vector<i32>(static_cast<std::size_t>(broken), 2));
    }
}

TEST_F(LureCoverTest, ASnaggedLureNeedsAPullOrAJerkAndTheCountdown) {
    fishing::gPoleSettings.lineTest = 40;  // frees 95 in 100
    lure->snagged = 1;
    lure->eventBits = 0;
    Pull();
    EXPECT_EQ(lure->snagged, 1) << "no pull, no free";
    // The stopwatch is restarted so that the 400 ms below are all it measures, well inside the
    // countdown of 2000.
    fishing::gLureState.snagWatch.Elapsed(true);
    lure->eventBits = kFast;
    fishing::gLureState.snagCountdown = 2000;
    fishtest::AdvanceClock(400);
    lure->position = start;
    // Pull() would set the countdown to 0, so the step is called directly.
    lure->FollowLine();
    EXPECT_EQ(lure->snagged, 1) << "the countdown has not run out";
}

TEST_F(LureCoverTest, SolidSceneryNeverSnagsHoldsTheLureOutAndPaysOutTheLine) {
    cover->objectFlags &= ~world::ObjectFlag::kSoftObstacle;
    lure->snagClass = 3;
    // Class 3 with experience 100 has the highest odds in the table, 45 in 300. Soft cover would
    // give about 30 snags in 200 pulls, so none at all points to the solid flag.
    fishing::gFishHooks.Experience = [](fishing::FishExperience) { return 100; };
    for (int i = 0; i < 200; ++i) {
        Pull();
        ASSERT_EQ(lure->snagged, 0);
        EXPECT_EQ(fishing::gLureState.snagCountdown, 0);
        // The rod is at y = 0, so a smaller y would mean that the line had drawn the lure into the
        // cube.
        EXPECT_GE(lure->position.y, start.y - 1e-4f) << "not pulled into the solid face";
        const f32 dx = lure->position.x - pole->rodTip.x, dy = lure->position.y - pole->rodTip.y,
                  dz = lure->position.z - pole->rodTip.z;
        EXPECT_GE(pole->lineOut, std::sqrt(dx * dx + dy * dy + dz * dz) - 1e-4f) << "the line reaches the lure";
        EXPECT_EQ(pole->slack, 0.0f);
    }
}

TEST_F(LureCoverTest, ALureThatIsNotSnaggedPassesThroughCover) {
    lure->snagClass = 0;
    // The same pull as against the solid face, but here the lure gives way and the line keeps its
    // length: it moves 1 cm closer to the rod tip.
    Pull();
    ASSERT_EQ(lure->snagged, 0);
    const f32 dx = lure->position.x - pole->rodTip.x, dy = lure->position.y - pole->rodTip.y,
              dz = lure->position.z - pole->rodTip.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), pole->lineOut, 1e-4f) << "at the line's end";
}

}  // namespace
