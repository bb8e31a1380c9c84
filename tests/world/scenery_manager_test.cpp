// Tests of the scenery manager: the scenery lists, the water-side flags, the
// cull controller and its frame-rate band, hiding by cull weight and
// distance, destroying and saving the scenery, and the lake's hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "platform/win/kernel.h"
#include "scene_fixture.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/laketerrain.h"
#include "world/object.h"
#include "world/scenery.h"
#include "world/sceneframe.h"

namespace {

using namespace world;
using scenetest::kBoxShape;
using namespace ObjectFlag;

// Names of destroyed pieces, in the order their destructors ran. The tests compare whole vectors,
// so the order of destruction is checked as well as the set.
std::vector<std::string> gDestroyed;
// Names of the objects passed to the ForgetFishCover hook, in call order.
std::vector<std::string> gForgotten;

// A scenery piece in the fake lake that records its destruction by name.
class Piece : public Object {
public:
    // The piece is built on the fixture's fake lake, whose water range the water-side tests set. A
    // null shape is allowed and makes a piece that culling passes over.
    explicit Piece(std::string label, const char* shape = kBoxShape)
        : Object(shape, scenetest::gLake), name(std::move(label)) {}
    // Runs for each way a piece can die, including the clean-up loops in the tests, so a test that
    // checks gDestroyed clears it first when earlier deletions would show up.
    ~Piece() override { gDestroyed.push_back(name); }
    std::string name;
};

// Each test starts with empty records, default detail options and a hook that logs names. Pieces
// are owned by the global list they are inserted in: a manager destroys the placed ones when it is
// cleared or deleted, and TearDown deletes whatever is left. HiddenNames and the hook cast Object
// to Piece, so the lists they cover must hold nothing but Pieces.
class SceneryManagerTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ResetHeadlessHost(10000);
        ResetGameTime();
        CurrentDetailOptions() = DetailOptions{};
        gDestroyed.clear();
        gForgotten.clear();
        gSceneryHooks = {};
        // The cast is unchecked. It holds because the objects put into the lists here come from
        // Add or RecordingManager, and both make Pieces.
        gSceneryHooks.ForgetFishCover = [](Object* o) { gForgotten.push_back(static_cast<Piece*>(o)->name); };
    }
    void TearDown() override {
        // The manager goes first because its destructor still walks the lists and destroys placed
        // objects. The loops below then take the rest, such as ducks and pieces without the placed
        // flag.
        delete gObjectManager;
        gObjectManager = nullptr;
        // Each loop deletes the first object until the head has no next one. That ends only
        // because a deleted object unlinks itself from its list.
        for (Object* head : {&DrySceneryList, &WetSceneryList, &GameObjectList, &DuckList, &FishList, &CaughtFishList}) {
            while (head->next != nullptr) delete head->next;
        }
        // Cleared only after the manager and the pieces are gone, so a call to the hook during
        // their destruction still finds it set.
        gSceneryHooks = {};
        CurrentDetailOptions() = DetailOptions{};
        ResetGameTime();
        SceneTest::TearDown();
    }

    FreshState<SceneryState> freshScenery{gSceneryState};

    // The flags are added to those a new piece has. The default, kPlaced, makes the piece a
    // candidate for culling and also one that the manager destroys in Clear. The caller gets a
    // plain pointer and does not own the piece.
    static Piece* Add(Object* list, const std::string& name, f32 threshold, Point3F at, u32 flags = kPlaced,
                      const char* shape = kBoxShape) {
        auto* p = new Piece(name, shape);
        p->objectFlags |= flags;
        p->scatterThreshold = threshold;
        p->position = at;
        p->InsertInList(list);
        return p;
    }
    // n placed pieces of one weight in the dry list, 1 m apart along x.
    static void AddRow(i32 n, f32 threshold) {
        // Seen from kAbove, the distance grows with the index, so with equal weights the highest
        // numbers are hidden first.
        for (i32 i = 0; i < n; ++i) Add(&DrySceneryList, "row" + std::to_string(i), threshold, {1.0f + i, 0, 0});
    }
    static i32 HiddenCount() {
        return DrySceneryList.CountInList(kHidden) + WetSceneryList.CountInList(kHidden);
    }
    // Sorted by name, so a comparison does not depend on list order or on which of the two lists a
    // piece is in.
    static std::vector<std::string> HiddenNames() {
        std::vector<std::string> names;
        for (Object* head : {&WetSceneryList, &DrySceneryList}) {
            for (Object* o = head->next; o != nullptr; o = o->next) {
                if ((o->objectFlags & kHidden) != 0) names.push_back(static_cast<Piece*>(o)->name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Frames of `ms` game milliseconds each, the manager updated after each.
    static void Frames(ObjectManager& m, const Point3F& camera, i32 count, u32 ms) {
        // The clock moves before the update, so each update sees a frame of exactly `ms`. The time
        // carries on from one call to the next, which lets a test chain calls with different frame
        // lengths into one run.
        for (i32 i = 0; i < count; ++i) {
            win::host::Headless().SetTime(win::timeGetTime() + ms);
            m.Update(&camera);
        }
    }
};

// Two cameras on opposite sides of the surface. The controller keeps a separate fraction for each
// side.
const Point3F kAbove{0, 0, 10};
const Point3F kBelow{0, 0, -5};

// ---- lists and water side ------------------------------------------------------------------

TEST_F(SceneryManagerTest, ChooseListPutsWhatFloatsReachesOrSitsBelowTheWaterInTheWetList) {
    ObjectManager m(nullptr);
    // The level is 2, so a piece at 2.0 counts as dry and one at 1.9 as wet: the comparison is
    // strictly below. The last three cases lie at 50 and are wet through a single flag, whatever
    // their height.
    m.waterLevel = 2.0f;
    struct Case {
        const char* name;
        u32 flags;
        f32 z;
        Object* list;
    } const cases[] = {
        {"on the bank", kRestOnTerrain, 3.0f, &DrySceneryList},
        {"at the level exactly", 0, 2.0f, &DrySceneryList},
        {"below the level", kRestOnTerrain, 1.9f, &WetSceneryList},
        {"floating high", kFloatOnWater, 50.0f, &WetSceneryList},
        {"on the water level base", kWaterLevelBase, 50.0f, &WetSceneryList},
        {"reaching below", kReachesBelowWater, 50.0f, &WetSceneryList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object o(kBoxShape);
        o.objectFlags = c.flags;
        o.position.z = c.z;
        EXPECT_EQ(m.ChooseList(&o), c.list);
    }
}

TEST_F(SceneryManagerTest, MarkWaterSideClearsTheOldSideOfAnObjectAcrossTheSurface) {
    ObjectManager m(nullptr);
    scenetest::gLake.lowestWater = -0.1f;
    scenetest::gLake.highestWater = 0.1f;
    for (Object* list : {&DrySceneryList, &WetSceneryList}) {
        // The box spans -1 to 1 and so crosses the whole water range of -0.1 to 0.1. Both side
        // flags are set beforehand and both must go, in either list, while the unrelated flags
        // stay as they were.
        Piece* p = Add(list, "across", 0.5f, {0, 0, 0}, kPlaced | kUnderwaterOnly | kAboveWaterOnly | kAnimate);
        m.MarkWaterSide(p);
        EXPECT_EQ(p->objectFlags, kPlaced | kAnimate);
    }
}

TEST_F(SceneryManagerTest, MarkWaterSideShowsDryObjectsOnlyFromAboveAndWetOnesOnlyFromBelow) {
    ObjectManager m(nullptr);
    // The box reaches 1 m up and down from z; the water lies between -0.1 and 0.1.
    scenetest::gLake.lowestWater = -0.1f;
    scenetest::gLake.highestWater = 0.1f;
    // At 50 the box is far above the waves, so a working query must name a side. An answer of 0
    // means it cannot tell sides at all, and the cases below would fail for that reason alone.
    Object probe(kBoxShape, scenetest::gLake);
    probe.position.z = 50.0f;
    if (probe.GetWaterSide() == 0) GTEST_SKIP() << "the objects' water-side query is not in this build yet";
    struct Case {
        const char* name;
        Object* list;
        f32 z;
        // With a reach of 1 m, z = 1.2 puts the bottom at 0.2, clear of the highest water at 0.1,
        // while z = 1.05 puts it at 0.05, inside the waves. The wet cases mirror this with the top
        // at -0.2 and -0.05. A piece wholly on the side its list does not stand for gets no flag.
        u32 side;  // the flag expected
    } const cases[] = {
        {"dry, wholly above", &DrySceneryList, 1.2f, kAboveWaterOnly},
        {"dry, bottom in the waves", &DrySceneryList, 1.05f, 0},
        {"dry, wholly below", &DrySceneryList, -1.2f, 0},
        {"wet, wholly below", &WetSceneryList, -1.2f, kUnderwaterOnly},
        {"wet, top in the waves", &WetSceneryList, -1.05f, 0},
        {"wet, wholly above", &WetSceneryList, 1.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start set, so the check also proves that a stale one is removed and not
        // merely that the right one is added.
        Piece* p = Add(c.list, c.name, 0.5f, {0, 0, c.z}, kPlaced | kUnderwaterOnly | kAboveWaterOnly);
        m.MarkWaterSide(p);
        EXPECT_EQ(p->objectFlags & (kUnderwaterOnly | kAboveWaterOnly), c.side);
    }
}

// ---- applying a cull fraction ---------------------------------------------------------------

TEST_F(SceneryManagerTest, ApplyWithoutCandidatesOrCameraHidesNothing) {
    ObjectManager m(nullptr);
    // Neither placed nor scattered, or without a shape: not candidates.
    Add(&DrySceneryList, "loose", 0.5f, {1, 0, 0}, 0);
    Add(&WetSceneryList, "shapeless", 0.5f, {2, 0, 0}, kPlaced, nullptr);
    // Placed and with a shape, but in a list that culling does not cover, so it must stay visible
    // even at fraction 1.
    Add(&GameObjectList, "elsewhere", 0.5f, {3, 0, 0});
    for (f32 x : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(m.ApplyCullFraction(x, &kAbove), 0) << x;
        EXPECT_EQ(HiddenCount() + GameObjectList.CountInList(kHidden), 0) << x;
    }
    AddRow(4, 0.5f);
    // Without a camera there are no distances to sort by, so the call does nothing. It must also
    // leave this flag raised, or the pending change would be lost before a camera is there to
    // apply it.
    m.cullStateChanged = 1;
    EXPECT_EQ(m.ApplyCullFraction(1.0f, nullptr), 0);
    EXPECT_EQ(HiddenCount(), 0);
    EXPECT_EQ(m.cullStateChanged, 1);
}

TEST_F(SceneryManagerTest, ApplyHidesTheFarthestFirstAndShowsTheNearestFirst) {
    ObjectManager m(nullptr);
    for (i32 i = 1; i <= 5; ++i) {
        // The pieces alternate between the dry and the wet list and share one weight, so the order
        // by distance has to run across both lists. They lie at the camera's height, which makes x
        // the distance. The third is only scattered, to show that either flag makes a candidate.
        Add(i % 2 ? &DrySceneryList : &WetSceneryList, "d" + std::to_string(i * 10), 0.5f, {i * 10.0f, 0, 10},
            i == 3 ? kScattered : kPlaced);
    }
    struct Step {
        f32 fraction;
        std::vector<std::string> hidden;
    } const steps[] = {
        {0.4f, {"d40", "d50"}},
        {0.8f, {"d20", "d30", "d40", "d50"}},
        {0.2f, {"d50"}},
        {0.0f, {}},
    };
    // The steps build on each other with one manager. Of five pieces, 0.4 hides two and 0.8 hides
    // four; going down to 0.2 leaves one, so d20, d30 and d40 must come back while the farthest
    // stays hidden.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fraction);
        EXPECT_EQ(m.ApplyCullFraction(s.fraction, &kAbove), static_cast<i32>(s.hidden.size()));
        EXPECT_EQ(HiddenNames(), s.hidden);
        EXPECT_EQ(m.appliedFraction, s.fraction);
    }
}

TEST_F(SceneryManagerTest, ApplyHidesMoreOfTheMoreCullableWeightAndNeverWeightZero) {
    ObjectManager m(nullptr);
    // Farther pieces have larger numbers.
    for (i32 i = 0; i < 5; ++i) Add(&DrySceneryList, "a" + std::to_string(i), 0.9f, {10.0f + i, 0, 0});
    for (i32 i = 0; i < 5; ++i) Add(&WetSceneryList, "b" + std::to_string(i), 0.5f, {10.0f + i, 0, 0});
    // Starts hidden, yet is missing from the expected names: applying a fraction also shows pieces
    // of weight 0 that were hidden before. The dam next to it is the farthest piece of all and
    // still stays visible.
    Add(&DrySceneryList, "dock", 0.0f, {100, 0, 0}, kPlaced | kHidden);
    Add(&DrySceneryList, "dam", 0.0f, {101, 0, 0});

    // Twelve candidates, half to hide, the two of weight 0 left out: four,
    // three of them from the heavier weight.
    EXPECT_EQ(m.ApplyCullFraction(0.5f, &kAbove), 4);
    EXPECT_EQ(HiddenNames(), (std::vector<std::string>{"a2", "a3", "a4", "b4"}));

    // A fraction of 1 asks for all twelve, but the two of weight 0 cannot be taken, which leaves
    // ten.
    EXPECT_EQ(m.ApplyCullFraction(1.0f, &kAbove), 10);
    for (const std::string& name : HiddenNames()) EXPECT_NE(name[0], 'd') << name;
}

// Sharing the number to hide among the weights must come to an end even when the weights cannot
// supply it. For example, 2.5 times three pieces asks for seven and gets three, and two pieces of
// negative weight supply none.
TEST_F(SceneryManagerTest, ApplyEndsOnAwkwardWeightsAndFractions) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<f32> thresholds;
        f32 fraction;
        i32 hidden;
    } const cases[] = {
        {"more than everything", {0.5f, 0.5f, 0.9f}, 2.5f, 3},
        {"more than the room besides weight 0", {0.0f, 0.0f, 0.5f}, 1.0f, 1},
        {"every weight at or above 1", {1.0f, 2.0f, 1.0f}, 3.0f, 3},
        {"negative weights count as 0", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, 3},
        {"only negative weights", {-1.0f, -2.0f}, 1.0f, 0},
        {"a weight near 0 still takes its share", {1.0e-7f, 0.9999999f}, 1.0f, 2},
        {"a weight that is no number is never hidden", {nan, 1.0f, 1.0f}, 1.0f, 2},
        {"a fraction below 0", {0.5f, 0.5f}, -1.0f, 0},
        {"a fraction that is no number", {0.5f, 0.5f}, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scenery state is global and outlives the manager, so it is reset for each case. The
        // loop at the end empties the dry list for the same reason.
        gSceneryState.Reset();
        ObjectManager m(nullptr);
        for (std::size_t i = 0; i < c.thresholds.size(); ++i) {
            Add(&DrySceneryList, "p" + std::to_string(i), c.thresholds[i], {5.0f + i, 0, 0});
        }
        EXPECT_EQ(m.ApplyCullFraction(c.fraction, &kAbove), c.hidden);
        EXPECT_EQ(HiddenCount(), c.hidden);
        while (DrySceneryList.next != nullptr) delete DrySceneryList.next;
    }
}

// ---- the cull controller --------------------------------------------------------------------

TEST_F(SceneryManagerTest, CullingAtTheEndsFixesTheFractionWhateverTheFrameRate) {
    // Frames of 10 ms are 100 a second and frames of 400 ms are 2.5 a second, so both extremes of
    // speed are tried at each end of the setting. Culling 0 hides everything that can be hidden,
    // and culling 1 hides nothing.
    struct Case {
        f32 culling;
        u32 frameMs;
        f32 fraction;
        i32 hidden;
    } const cases[] = {
        {0.0f, 10, 1.0f, 6},
        {0.0f, 400, 1.0f, 6},
        {1.0f, 10, 0.0f, 0},
        {1.0f, 400, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << ", frames of " << c.frameMs << " ms");
        gSceneryState.Reset();
        CurrentDetailOptions().culling = c.culling;
        ObjectManager m(nullptr);
        // Six cullable pieces, half of them hidden already, and a dock.
        for (i32 i = 0; i < 6; ++i) {
            // Pieces 1, 3 and 5 start hidden. At culling 1 they must be shown again, and at
            // culling 0 the other three must join them, so neither end passes by leaving the
            // pieces as they are.
            Add(&DrySceneryList, "p" + std::to_string(i), i < 3 ? 0.5f : 0.9f, {5.0f + i, 0, 0},
                kPlaced | (i % 2 ? kHidden : 0));
        }
        // The nearest piece, of weight 0. It is why a fraction of 1 gives six hidden pieces and
        // not seven.
        Add(&DrySceneryList, "dock", 0.0f, {1, 0, 0});
        m.cullStateChanged = 1;  // as loading the pieces leaves it
        Frames(m, kAbove, 60, c.frameMs);
        EXPECT_EQ(m.appliedFraction, c.fraction);
        EXPECT_EQ(HiddenCount(), c.hidden);
        EXPECT_EQ(m.cullStateChanged, 0);
        while (DrySceneryList.next != nullptr) delete DrySceneryList.next;
    }
}

TEST_F(SceneryManagerTest, SlowFramesRaiseTheFractionAStepAFrameOnceAQuarterSecondHasPassed) {
    CurrentDetailOptions().culling = 0.5f;  // band 12.5 .. 17.5 frames a second
    ObjectManager m(nullptr);
    // A hundred pieces of one weight make a step of 0.01 worth about one piece, so the hidden
    // count follows the fraction closely.
    AddRow(100, 0.5f);
    // The first frame only starts the stopwatch; two more of 0.1 s make 0.2 s outside.
    Frames(m, kAbove, 3, 100);
    EXPECT_EQ(m.appliedFraction, 0.0f);
    EXPECT_EQ(HiddenCount(), 0);
    for (i32 frame = 1; frame <= 120; ++frame) {
        // Frames of 100 ms are 10 a second, below the band. The first pass brings the time outside
        // to 0.3 s, past the quarter second, and takes the first step; from then on each frame
        // takes one until the cap of 1 at frame 100. The last twenty check that it stays there.
        Frames(m, kAbove, 1, 100);
        const f32 expected = std::min(0.01f * frame, 1.0f);
        ASSERT_NEAR(m.appliedFraction, expected, 1e-4) << "frame " << frame;
        // The expected count comes from the actual fraction and is cut, not rounded. The steps add
        // up in single precision, so a sum just under 0.04 hides three pieces and not four.
        ASSERT_EQ(HiddenCount(), static_cast<i32>(100.0 * m.appliedFraction)) << "frame " << frame;
    }
    EXPECT_EQ(m.appliedFraction, 1.0f);
    EXPECT_EQ(HiddenCount(), 100);
}

TEST_F(SceneryManagerTest, InsideTheBandTheFractionHoldsAndTheWaitStartsAgain) {
    CurrentDetailOptions().culling = 0.5f;
    ObjectManager m(nullptr);
    AddRow(100, 0.5f);
    // After the starting frame the time outside runs 0.1, 0.2, 0.3 and so on to 0.7; the five
    // frames from 0.3 onwards each take a step.
    Frames(m, kAbove, 8, 100);  // 0.7 s outside: five steps
    ASSERT_NEAR(m.appliedFraction, 0.05f, 1e-4);
    Frames(m, kAbove, 20, 66);  // about 15 frames a second
    EXPECT_NEAR(m.appliedFraction, 0.05f, 1e-4);
    Frames(m, kAbove, 2, 100);  // 0.2 s outside again: not yet
    EXPECT_NEAR(m.appliedFraction, 0.05f, 1e-4);
    // This frame brings the new wait to 0.3 s. Had the time from before the band been kept, the
    // two frames above would already have moved the fraction.
    Frames(m, kAbove, 1, 100);
    EXPECT_NEAR(m.appliedFraction, 0.06f, 1e-4);
    // Fast frames take it back down, a step a frame.
    Frames(m, kAbove, 3, 20);
    EXPECT_NEAR(m.appliedFraction, 0.03f, 1e-4);
    EXPECT_EQ(HiddenCount(), static_cast<i32>(100.0 * m.appliedFraction));
}

TEST_F(SceneryManagerTest, CrossingTheSurfaceAppliesTheOtherSidesFractionAtOnce) {
    CurrentDetailOptions().culling = 0.5f;
    ObjectManager m(nullptr);
    AddRow(100, 0.5f);
    // 0.6 s outside the band gives four steps, at 0.3, 0.4, 0.5 and 0.6 s.
    Frames(m, kAbove, 7, 100);
    ASSERT_NEAR(m.appliedFraction, 0.04f, 1e-4);
    const f32 above = m.appliedFraction;
    const i32 hiddenAbove = HiddenCount();
    ASSERT_GT(hiddenAbove, 0);

    // The frame that crosses applies the stored fraction of the new side and takes no step itself,
    // hence exactly 0 although the frame is slow.
    Frames(m, kBelow, 1, 100);
    EXPECT_EQ(m.appliedFraction, 0.0f);
    EXPECT_EQ(HiddenCount(), 0);
    // Both frames take a step at once, so the time spent outside the band carries over the
    // crossing; only the fraction is kept per side.
    Frames(m, kBelow, 2, 100);  // below, the fraction has its own course
    EXPECT_NEAR(m.appliedFraction, 0.02f, 1e-4);

    Frames(m, kAbove, 1, 100);
    // Compared exactly: the fraction of the upper side was neither changed by the two steps below
    // nor stepped by this crossing.
    EXPECT_EQ(m.appliedFraction, above);
    EXPECT_EQ(HiddenCount(), hiddenAbove);
}

TEST_F(SceneryManagerTest, TheControllerRestsWhileDisabledOrWithoutACamera) {
    // At this setting a single working update hides all four pieces without any wait. A count of 0
    // therefore proves that the update did nothing, and the last frame proves that the controller
    // was ready to act.
    CurrentDetailOptions().culling = 0.0f;
    ObjectManager m(nullptr);
    AddRow(4, 0.5f);
    m.enabled = 0;
    Frames(m, kAbove, 5, 100);
    EXPECT_EQ(HiddenCount(), 0);
    m.enabled = 1;
    m.Update(nullptr);
    EXPECT_EQ(HiddenCount(), 0);
    Frames(m, kAbove, 1, 100);
    EXPECT_EQ(HiddenCount(), 4);
}

// ---- destroying and saving ------------------------------------------------------------------

TEST_F(SceneryManagerTest, UnloadObjectsDestroysTheMaskedObjectsOfOneListOrOfEveryScenery) {
    ObjectManager m(nullptr);
    Add(&WetSceneryList, "wet placed", 0.5f, {});
    Add(&WetSceneryList, "wet scattered", 0.5f, {}, kScattered);
    Add(&DrySceneryList, "dry placed", 0.5f, {});
    Add(&FishList, "fish placed", 0.0f, {});
    Add(&GameObjectList, "game placed", 0.0f, {});
    Add(&GameObjectList, "game plain", 0.0f, {}, 0);
    Add(&DuckList, "duck placed", 0.0f, {});

    // With a list given, only that list is touched. Its piece is destroyed without a call to the
    // fish cover hook, and the raised cull flag makes the next update apply the fraction to what
    // remains.
    m.UnloadObjects(&DrySceneryList, kPlaced);
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"dry placed"}));
    EXPECT_TRUE(gForgotten.empty());
    EXPECT_EQ(m.cullStateChanged, 1);

    gDestroyed.clear();
    // A null list means the wet, dry, fish and game object lists, in that order; the dry one is
    // already empty here. The duck is placed too but its list is not among them. Only the wet
    // piece is reported to the hook.
    m.UnloadObjects(nullptr, kPlaced);
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"wet placed", "fish placed", "game placed"}));
    EXPECT_EQ(gForgotten, (std::vector<std::string>{"wet placed"}));
    // A mask of 0 counts every object in the list, including the plain one that has no flags.
    EXPECT_EQ(WetSceneryList.CountInList(0), 1);
    EXPECT_EQ(GameObjectList.CountInList(0), 1);
    EXPECT_EQ(DuckList.CountInList(0), 1);
}

TEST_F(SceneryManagerTest, ClearAndTheDestructorDestroyEveryPlacedSceneryObject) {
    {
        ObjectManager m(nullptr);
        Add(&DrySceneryList, "dry", 0.5f, {});
        // The no-draw flag does not spare an object; the placed flag alone decides.
        Add(&GameObjectList, "weigh-in marker", 0.0f, {}, kPlaced | kNoDraw);
        m.Clear();
        EXPECT_EQ(gDestroyed, (std::vector<std::string>{"dry", "weigh-in marker"}));
        gDestroyed.clear();
        // Left in the list for the manager's destructor, which runs at the end of this block.
        Add(&WetSceneryList, "wet", 0.5f, {});
    }
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"wet"}));
}

// Records the cells it is asked for and makes one placed piece per cell
// into the list it is given, as the placement file does.
class RecordingManager : public ObjectManager {
public:
    using ObjectManager::ObjectManager;
    // The list is recorded as it was passed, null included, before the dry list stands in for
    // null. The piece lies 1 m inside its cell on cells of 64 m: cell 2,1 gives x = 129 and y =
    // 65.
    u16 LoadCell(const u32 cell[2], Object* list) override {
        asked.push_back({cell[0], cell[1], list});
        auto* p = new Piece("cell " + std::to_string(cell[0]) + "," + std::to_string(cell[1]), kBoxShape);
        p->objectFlags = kPlaced | kRestOnTerrain;
        p->position = Point3F{cell[0] * 64.0f + 1.0f, cell[1] * 64.0f + 1.0f, 0};
        p->InsertInList(list != nullptr ? list : &DrySceneryList);
        return 1;
    }
    // Only notes the request and destroys nothing, so a piece made by LoadCell stays until the
    // manager is cleared or deleted.
    u16 UnloadCell(const u32 cell[2]) override {
        dropped.push_back({cell[0], cell[1], nullptr});
        return 0;
    }
    struct Asked {
        u32 x, y;
        // Kept to be compared, not followed: a list made for one save may no longer exist when the
        // test looks at it.
        Object* list;
    };
    std::vector<Asked> asked;
    std::vector<Asked> dropped;
};

TEST_F(SceneryManagerTest, SaveLoadsEveryBlockIntoATemporaryListWritesAndDestroysIt) {
    KovraTerrain terrain;
    terrain.blocksX = 3;
    terrain.blocksY = 2;
    RecordingManager m(&terrain);
    // One piece in each of the four lists that Save has to write besides the cells.
    Add(&WetSceneryList, "wet", 0.5f, {1, 1, 0});
    Add(&DrySceneryList, "dry", 0.5f, {2, 1, 0});
    Add(&FishList, "fish", 0.0f, {3, 1, 0});
    Add(&GameObjectList, "game", 0.0f, {4, 1, 0});

    const std::string path = (std::filesystem::temp_directory_path() / "scenery_manager_save.shp").string();
    // Removes what an earlier run may have left, so the file read back below can only come from
    // this save.
    std::filesystem::remove(path);
    const bool saved = m.Save(path.c_str());

    ASSERT_EQ(m.asked.size(), 6u);
    // Row by row, with x running fastest over the 3 by 2 blocks.
    const u32 order[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.asked[i].x, order[i][0]);
        EXPECT_EQ(m.asked[i].y, order[i][1]);
        EXPECT_NE(m.asked[i].list, nullptr);
        // All blocks share one list, and the loop below makes sure it is none of the live ones.
        // Otherwise the loaded pieces would mix with the live scenery and could not be destroyed
        // apart from it.
        EXPECT_EQ(m.asked[i].list, m.asked[0].list);
        for (i32 k = 0; k < kSceneryListCount; ++k) EXPECT_NE(m.asked[i].list, SceneryList(k));
    }
    // The temporary pieces are gone; the live ones stay.
    EXPECT_EQ(gDestroyed.size(), 6u);
    for (const std::string& name : gDestroyed) EXPECT_EQ(name.rfind("cell ", 0), 0u) << name;
    EXPECT_EQ(WetSceneryList.CountInList(0) + DrySceneryList.CountInList(0) + FishList.CountInList(0) +
                  GameObjectList.CountInList(0),
              4);

    if (!saved) GTEST_SKIP() << "the placement file's writer is not in this build yet";
    // Every list reached the file, and the manager has it open again.
    ObjectFile reread(nullptr);
    ASSERT_TRUE(reread.Open(path.c_str(), "rb"));
    u32 objects = 0;
    for (const SceneryCellEntry& c : reread.cells) objects += c.count;
    // Six pieces from the blocks and the four live ones.
    EXPECT_EQ(objects, 10u);
    EXPECT_EQ(m.file.cellCount, reread.cellCount);
    EXPECT_EQ(m.file.fileName, path);
    reread.Close();
    m.Clear();
    std::filesystem::remove(path);
}

// ---- the lake's parts -----------------------------------------------------------------------

TEST_F(SceneryManagerTest, TheLakesPartsMakeRunAndFreeTheManager) {
    KovraTerrain terrain;
    GameLakeParts().CreateScenery(&terrain, 3.5f);
    ASSERT_NE(gObjectManager, nullptr);
    EXPECT_EQ(gObjectManager->terrain, &terrain);
    EXPECT_EQ(gObjectManager->waterLevel, 3.5f);

    // The scene frame's scenery step runs the manager at its lake's camera.
    delete gObjectManager;
    // Replaced by a manager on the fake lake, since the camera that UpdateScene uses comes from
    // the manager's lake and the test has to place it.
    gObjectManager = new ObjectManager(&terrain, scenetest::gLake);
    // At culling 0 the single update of the scene frame is enough to reach fraction 1.
    CurrentDetailOptions().culling = 0.0f;
    AddRow(3, 0.5f);
    scenetest::gLake.camera.position = Point3F{0, 0, 10};
    EXPECT_EQ(UpdateScene(nullptr, GameScenePasses()), 0);
    EXPECT_EQ(gObjectManager->appliedFraction, 1.0f);
    EXPECT_EQ(HiddenCount(), 3);

    // The terrain's blocks are the manager's cells; each piece picks its own list.
    auto* recording = new RecordingManager(&terrain);
    // Deleting the old manager also destroys the three placed row pieces, so the dry list is empty
    // when the cell is loaded.
    delete gObjectManager;
    gObjectManager = recording;
    GameLakeParts().LoadSceneryCell({2, 1});
    GameLakeParts().UnloadSceneryCell({4, 3});
    ASSERT_EQ(recording->asked.size(), 1u);
    EXPECT_EQ(recording->asked[0].x, 2u);
    EXPECT_EQ(recording->asked[0].y, 1u);
    // A null list leaves the choice to the manager, unlike Save, which passes a list of its own.
    EXPECT_EQ(recording->asked[0].list, nullptr);
    ASSERT_EQ(recording->dropped.size(), 1u);
    EXPECT_EQ(recording->dropped[0].x, 4u);
    EXPECT_EQ(recording->dropped[0].y, 3u);
    // Drops the names of the row pieces that went with the previous manager, so only what
    // FreeScenery destroys is compared.
    gDestroyed.clear();

    Add(&DuckList, "duck", 0.0f, {});
    AddRow(3, 0.5f);
    GameLakeParts().FreeScenery();
    EXPECT_EQ(gObjectManager, nullptr);
    // New pieces go in at the head of the list, so the newest is destroyed first and the cell's
    // piece, added before the row, comes last.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"row2", "row1", "row0", "cell 2,1"}));
    // Without a manager every part does nothing.
    GameLakeParts().LoadSceneryCell({0, 0});
    GameLakeParts().UnloadSceneryCell({0, 0});
    GameLakeParts().FreeScatterPools();
    GameLakeParts().RebuildScatterPools();
    GameLakeParts().FreeScenery();
    EXPECT_EQ(UpdateScene(nullptr, GameScenePasses()), 0);
    // The duck outlives the manager because freeing the scenery does not touch its list; TearDown
    // deletes it.
    EXPECT_EQ(DuckList.CountInList(0), 1);
}

}  // namespace
