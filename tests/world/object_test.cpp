// Tests of the scene objects: list order and links, the update pass, the
// frame clock, resting heights, node positions, rocking and the collision
// caches. The draw passes are in object_draw_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "base/random.h"
#include "platform/win/kernel.h"
#include "scene_fixture.h"
#include "support/headless.h"
#include "world/object.h"

namespace {

using namespace world;
using scenetest::gLake;
using scenetest::Recorder;

// Runs the scene objects against a stubbed lake, a headless clock and recording objects, and
// compares what they leave behind with small tables of expected values. The tests work on the
// program's global state: the object lists, the frame time, the shape probe's boxes, the random
// generator and the collision caches. A test therefore sets what it depends on before it acts, and
// objects leave their list when they are destroyed, which empties the shared lists again. Many
// tables build a fresh object per row, but the clock, rocking and cache tables carry state from
// row to row, so the order of their rows matters.
class SceneObjects : public scenetest::SceneTest {};

// Walks from the head's next to the null at the end and returns the names in list order. The cast
// to Recorder is unchecked, so a list passed here may hold nothing but Recorders.
std::vector<std::string> Names(const Object& head) {
    std::vector<std::string> names;
    // Starts at the head itself because the first object's prev is expected to be the head, not
    // null.
    const Object* back = &head;
    for (const Object* o = head.next; o != nullptr; o = o->next) {
        // Every link goes both ways and names the head.
        EXPECT_EQ(o->prev, back);
        EXPECT_EQ(o->list, &head);
        names.push_back(static_cast<const Recorder*>(o)->name);
        back = o;
    }
    return names;
}

// ---- list order and links ----------------------------------------------------------------

TEST_F(SceneObjects, InsertInListOrdersByPriorityFromNineOn) {
    // From priority nine on, a new object walks past the lower ones and stops before the first
    // that is equal or higher: 11 into {10, 12} lands between them. Below nine there is no walk
    // and it goes to the front, so 8 lands ahead of 4 and 3 although it is higher than both.
    struct Case {
        const char* name;
        std::vector<i32> existing;  // inserted in this order as "0", "1", ...
        i32 added;                  // inserted last as "new"
        std::vector<std::string> order;
    } const cases[] = {
        {"below the sorted ones goes first", {10, 12}, 5, {"new", "0", "1"}},
        {"before the first of equal priority", {10, 12}, 12, {"0", "new", "1"}},
        {"between", {10, 12}, 11, {"0", "new", "1"}},
        {"after every lower one", {10, 12}, 20, {"0", "1", "new"}},
        {"below nine: newest first", {3, 4}, 8, {"new", "1", "0"}},
        {"nine walks past the low ones", {3, 10}, 9, {"0", "new", "1"}},
        {"into an empty list", {}, 14, {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives inside the loop so that the objects die, and unlink themselves, before the next
        // case fills the same global list.
        std::vector<std::unique_ptr<Recorder>> objects;
        for (std::size_t i = 0; i < c.existing.size(); ++i) {
            objects.push_back(std::make_unique<Recorder>(std::to_string(i), nullptr));
            // Set before the insertion, which picks the place by priority.
            objects.back()->priority = c.existing[i];
            objects.back()->InsertInList(&GameObjectList);
        }
        objects.push_back(std::make_unique<Recorder>("new", nullptr));
        objects.back()->priority = c.added;
        objects.back()->InsertInList(&GameObjectList);
        EXPECT_EQ(Names(GameObjectList), c.order);
    }
    EXPECT_EQ(GameObjectList.next, nullptr);  // each object unlinked itself when deleted
}

TEST_F(SceneObjects, LinksStayWholeWhenObjectsMoveOrAreDestroyed) {
    auto a = std::make_unique<Recorder>("a", nullptr);
    auto b = std::make_unique<Recorder>("b", nullptr);
    auto c = std::make_unique<Recorder>("c", nullptr);
    // With equal priorities each one goes in before those already there, so a, b, c ends up as c,
    // b, a.
    for (Recorder* o : {a.get(), b.get(), c.get()}) {
        o->priority = 10;
        o->InsertInList(&GameObjectList);
    }
    a->objectFlags = ObjectFlag::kPlaced;
    c->objectFlags = ObjectFlag::kPlaced | ObjectFlag::kScattered;
    EXPECT_EQ(Names(GameObjectList), (std::vector<std::string>{"c", "b", "a"}));
    // A mask of 0 counts every object. Otherwise one shared bit is enough: c is counted for
    // kScattered | kHidden although it is not hidden.
    EXPECT_EQ(GameObjectList.CountInList(0), 3);
    EXPECT_EQ(GameObjectList.CountInList(ObjectFlag::kPlaced), 2);
    EXPECT_EQ(GameObjectList.CountInList(ObjectFlag::kScattered | ObjectFlag::kHidden), 1);
    EXPECT_EQ(GameObjectList.CountInList(ObjectFlag::kHidden), 0);

    // Inserting into another list takes it out of the first.
    b->InsertInList(&DuckList);
    EXPECT_EQ(Names(GameObjectList), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(Names(DuckList), (std::vector<std::string>{"b"}));
    // Destroying the first and the last object keeps the list linked.
    c.reset();
    EXPECT_EQ(Names(GameObjectList), (std::vector<std::string>{"a"}));
    // Unlinks an object that stays alive. Its links must be cleared here, since its destructor
    // still runs at the end of the test and must find nothing left to unlink.
    a->Unlink();
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(GameObjectList.next, nullptr);
    a->Unlink();  // a second unlink does nothing
    b.reset();
    EXPECT_EQ(DuckList.next, nullptr);
}

// The flags are compared whole, so a shape name may set its own flag and no other. A null name
// gives an object without an instance and without flags.
TEST_F(SceneObjects, TheNameDecidesSortedDrawAndTheDummyFlatPartFacingTheCamera) {
    const Object plain(scenetest::kBoxShape);
    const Object sorted(scenetest::kSortedShape);
    const Object flat(scenetest::kFlatShape);
    const Object none(nullptr);
    EXPECT_NE(plain.instance, nullptr);
    EXPECT_NE(sorted.instance, nullptr);
    EXPECT_EQ(plain.objectFlags, 0u);
    EXPECT_EQ(sorted.objectFlags, ObjectFlag::kSortedDraw);
    EXPECT_EQ(flat.objectFlags, ObjectFlag::kFaceCamera);
    EXPECT_EQ(none.objectFlags, 0u);
    EXPECT_EQ(none.instance, nullptr);
}

// ---- the update pass -----------------------------------------------------------------------

// Deletes itself in its update, as one-shot effects do.
class OneShot : public Recorder {
public:
    using Recorder::Recorder;
    // Notes its name first, because no member may be touched once the object is deleted. It has to
    // be allocated with new, unlike the other objects of the test, which live on the stack.
    void Update() override {
        Recorder::Update();
        // After this the update pass can no longer read the next link from this object, so it must
        // have the link before it calls Update.
        delete this;
    }
};

TEST_F(SceneObjects, UpdatePassSkipsHiddenAndNoUpdateAndSurvivesAnObjectDeletingItself) {
    Recorder first("first", nullptr), hidden("hidden", nullptr), frozen("frozen", nullptr), last("last", nullptr);
    hidden.objectFlags = ObjectFlag::kHidden;
    frozen.objectFlags = ObjectFlag::kNoUpdate;
    // Inserted back to front: at equal priority the newest goes first, which gives first, hidden,
    // oneshot, frozen, last.
    last.InsertInList(&WetSceneryList);
    frozen.InsertInList(&WetSceneryList);
    (new OneShot("oneshot", nullptr))->InsertInList(&WetSceneryList);
    hidden.InsertInList(&WetSceneryList);
    first.InsertInList(&WetSceneryList);

    // The result counts the objects updated, not those in the list: five are linked, and the
    // hidden and the frozen one are left out.
    EXPECT_EQ(UpdateObjectList(&WetSceneryList), 3);
    EXPECT_EQ(scenetest::gUpdated, (std::vector<std::string>{"first", "oneshot", "last"}));
    // Skipped objects stay linked in their places; only the one that deleted itself is gone.
    EXPECT_EQ(Names(WetSceneryList), (std::vector<std::string>{"first", "hidden", "frozen", "last"}));
    EXPECT_EQ(UpdateObjectList(&DrySceneryList), 0);
}

TEST_F(SceneObjects, TheDefaultUpdateAdvancesTheTimeOnlyWhenAnimated) {
    Object animated(nullptr), still(nullptr);
    animated.objectFlags = ObjectFlag::kAnimate;
    for (Object* o : {&animated, &still}) {
        o->animRate = 2.0f;
        o->time = 1.0f;
    }
    // Set by hand in place of a clock update. The animated object gains rate times delta, 2.0 x
    // 0.25 = 0.5, and goes from 1.0 to 1.5.
    FrameDelta = 0.25f;
    animated.Update();
    still.Update();
    EXPECT_FLOAT_EQ(animated.time, 1.5f);
    EXPECT_FLOAT_EQ(still.time, 1.0f);
}

// ---- the frame clock -----------------------------------------------------------------------

TEST_F(SceneObjects, FrameClockFollowsTheFishingTimerWhileItRuns) {
    ResetHeadlessHost(10000);
    ResetGameTime();
    auto advance = [](u32 ms) { win::host::Headless().SetTime(win::timeGetTime() + ms); };
    // The rows form one continuous run. frameTime is the timer's total in milliseconds and
    // frameDelta the step since the row before in seconds: 300 and then 450 ms give 750 and 0.45.
    // The 900 ms row adds nothing although the timer is running, while 450 ms still counted in
    // full.
    struct Step {
        const char* what;
        void (*action)();
        u32 ms;  // then the clock moves on by this much
        u32 frameTime;
        f32 frameDelta;
    } const steps[] = {
        {"stopped", [] {}, 300, 0, 0.0f},
        {"started", [] { gFishingTimer.Start(); }, 300, 300, 0.3f},
        {"running", [] {}, 450, 750, 0.45f},
        {"start again changes nothing", [] { gFishingTimer.Start(); }, 100, 850, 0.1f},
        {"stopped keeps the time", [] { gFishingTimer.Stop(); }, 400, 850, 0.0f},
        {"restarted adds on", [] { gFishingTimer.Start(); }, 200, 1050, 0.2f},
        {"a gap is not game time", [] {}, 900, 1050, 0.0f},
        {"reset runs back without a step", [] { gFishingTimer.Reset(); }, 0, 0, 0.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The action comes before the clock moves, so the row's milliseconds pass in the new
        // state: after Stop the 400 ms are not counted.
        s.action();
        gFishingTimer.Now();  // a read before the move, as every frame makes
        advance(s.ms);
        UpdateFrameClock();
        EXPECT_EQ(FrameTime, s.frameTime);
        // At the reset the total drops from 1050 to 0, and the step must come out as 0, not as a
        // negative time.
        EXPECT_FLOAT_EQ(FrameDelta, s.frameDelta);
    }
    ResetGameTime();
}

// ---- resting height ------------------------------------------------------------------------

TEST_F(SceneObjects, RestingHeightByFlagsAndHeights) {
    using namespace ObjectFlag;
    // A floating object takes the higher of the ground and the water plus its offset; the offset
    // is not added to the ground. With terrain 1, water 0 and offset 0.1 it rests at 1.0 and
    // becomes grounded, and a tie at 0.1 also counts as grounded. With kRestOnHigher the height is
    // chosen the same way, but kGrounded stays as it was, set or clear.
    struct Case {
        const char* name;
        u32 flags;
        f32 terrain, water, offset;
        bool groundedBefore;
        f32 height;
        bool groundedAfter;
        bool asksTerrain;
    } const cases[] = {
        {"neither: its own z", 0, -4, 0, 0.5f, false, 7.0f, false, false},
        {"on the terrain", kRestOnTerrain, -4, 0, 0.5f, false, -3.5f, false, true},
        {"on the water level as terrain", kRestOnTerrain | kWaterLevelBase, -4, 2, 0.5f, false, 3.0f, false, false},
        {"floating over deep water clears grounded", kFloatOnWater, -10, 0, 0.1f, true, 0.1f, false, true},
        {"floating over high ground is grounded", kFloatOnWater, 1, 0, 0.1f, false, 1.0f, true, true},
        {"ground level with the surface is grounded", kFloatOnWater, 0.1f, 0, 0.1f, false, 0.1f, true, true},
        {"the water rises over it again", kFloatOnWater, 1, 1.5f, 0.1f, true, 1.6f, false, true},
        {"on the higher: ground", kFloatOnWater | kRestOnHigher, 1, 0, 0.1f, false, 1.0f, false, true},
        {"on the higher: water", kFloatOnWater | kRestOnHigher, -10, 0, 0.1f, true, 0.1f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object o(nullptr, gLake);
        o.position = Point3F{3, 4, 7};
        o.objectFlags = c.flags | (c.groundedBefore ? kGrounded : 0);
        o.heightOffset = c.offset;
        gLake.terrain = c.terrain;
        gLake.water = c.water;
        // The stub is shared and appends each query to its lists, so they are emptied before every
        // case.
        gLake.switchAtTerrainQuery.clear();
        gLake.preciseAsked.clear();
        EXPECT_FLOAT_EQ(o.GetRestingHeight(true), c.height);
        EXPECT_EQ((o.objectFlags & kGrounded) != 0, c.groundedAfter);
        // Only kGrounded may change during the query; the other flags must come back exactly as
        // given.
        EXPECT_EQ(o.objectFlags & ~kGrounded, c.flags);
        // The grid's switch is off during the terrain query and back on after.
        EXPECT_EQ(gLake.switchAtTerrainQuery, c.asksTerrain ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_TRUE(gLake.gridSwitch);
    }
}

TEST_F(SceneObjects, RestingHeightHandsThePreciseChoiceToTheTerrain) {
    Object o(nullptr, gLake);
    o.objectFlags = ObjectFlag::kRestOnTerrain;
    // Starts with the switch off, because only then does restoring the old value differ from
    // simply turning it on.
    gLake.gridSwitch = false;
    o.GetRestingHeight(true);
    o.GetRestingHeight(false);
    EXPECT_EQ(gLake.preciseAsked, (std::vector<bool>{true, false}));
    EXPECT_FALSE(gLake.gridSwitch);  // restored as it was, off
}

// ---- node positions ----------------------------------------------------------------------

TEST_F(SceneObjects, NodePositionIsTheCentreOfTheNodesProbeBoxElseThePosition) {
    Object rod(scenetest::kBoxShape);
    rod.position = Point3F{1, 2, 3};
    Object bare(nullptr);
    bare.position = Point3F{4, 5, 6};
    // "DummyTip" is node 1 of the box shape.
    VX::gShapeProbe.boxes = {{{{0, 0, 0}, {2, 2, 2}}, 0}, {{{10, 20, 30}, {12, 24, 36}}, 1}};
    // The second box spans (10, 20, 30) to (12, 24, 36), so its centre is (11, 22, 33). An unknown
    // node, a null name or an object without a shape falls back to the object's own position.
    struct Case {
        Object* object;
        const char* node;
        Point3F expected;
    } const cases[] = {
        {&rod, "DummyTip", {11, 22, 33}},
        {&rod, "dummytip", {11, 22, 33}},  // names are found without regard to case
        {&rod, "FishHead", {1, 2, 3}},
        {&rod, nullptr, {1, 2, 3}},
        {&bare, "DummyTip", {4, 5, 6}},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case expects, so an output left unwritten shows up.
        Point3F out{-1, -1, -1};
        EXPECT_EQ(c.object->GetNodePosition(&out, c.node, false, nullptr), &out);
        EXPECT_FLOAT_EQ(out.x, c.expected.x) << (c.node ? c.node : "null");
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.z, c.expected.z);
    }
    // A probe without a buffer to draw into leaves no boxes behind: the position.
    Point3F out{};
    // Passing true asks for a new probe, which drops the boxes set by hand above. The earlier
    // calls pass false and read those boxes as they stand.
    rod.GetNodePosition(&out, "DummyTip", true, nullptr);
    EXPECT_TRUE(VX::gShapeProbe.boxes.empty());
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    // The probe must be switched off again even when it had nothing to draw into.
    EXPECT_FALSE(VX::gShapeProbe.active);
}

// ---- rocking -------------------------------------------------------------------------------

TEST_F(SceneObjects, RockingFollowsTheWaterAndDrawsANewShareAtTheMidpoint) {
    using namespace ObjectFlag;
    // The share drawn is the generator's next value: replayed from its start.
    InitRandom();
    // Gives 0 to 0.999 in steps of a thousandth.
    const f32 drawn = static_cast<f32>(GetRandom() % 1000) * 0.001f;
    // Starts the sequence again so that RockObject draws the same value. The crest and trough rows
    // run first and must not draw, or the midpoint row would get a later number.
    InitRandom();
    struct Case {
        const char* name;
        u32 flags;
        f32 phase;
        f32 share;  // after
        // With a share of 0.25 the crest tilts x by 0.015625 and y by 0.046875, one part to three
        // of 0.0625 in all. At the midpoint both are 0 whatever the share is, so a new share
        // causes no jump.
        f32 x, y;
    } const cases[] = {
        {"crest keeps the share", kFloatOnWater, 1.5707963f, 0.25f, 0.015625f, 0.046875f},
        {"trough", kFloatOnWater, -1.5707963f, 0.25f, -0.015625f, -0.046875f},
        {"midpoint draws a new share", kFloatOnWater, 0.0f, drawn, 0.0f, 0.0f},
        {"grounded stays still", kFloatOnWater | kGrounded, 1.5707963f, 0.25f, 9.0f, 9.0f},
        {"resting on the higher stays still", kFloatOnWater | kRestOnHigher, 1.5707963f, 0.25f, 9.0f, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object o(nullptr, gLake);
        o.objectFlags = c.flags;
        o.rockShare = 0.25f;
        // The nines show whether the tilt was written: rocking replaces x and y instead of adding
        // to them, an object that stays still keeps them, and z is not touched in either case.
        o.rotation = Point3F{9, 9, 2};
        gLake.phase = c.phase;
        RockObject(&o);
        EXPECT_FLOAT_EQ(o.rockShare, c.share);
        EXPECT_NEAR(o.rotation.x, c.x, 1e-6f);
        EXPECT_NEAR(o.rotation.y, c.y, 1e-6f);
        EXPECT_FLOAT_EQ(o.rotation.z, 2.0f);
    }
}

// ---- the collision caches ------------------------------------------------------------------

TEST_F(SceneObjects, CollisionCacheKnowsARepeatedQueryAndReusesItsRecords) {
    CollisionCache& cache = gCollisionCaches[0];
    Object boat(nullptr), dock(nullptr);
    const Point3F from{1, 2, 3}, to{4, 5, 6};
    // True means a new query and false a repeat of the one the cache holds. The cache is global,
    // so this also relies on it not already holding this query.
    ASSERT_TRUE(cache.BeginQuery(&boat, from, to));
    EXPECT_FALSE(cache.BeginQuery(&boat, from, to));
    EXPECT_FALSE(cache.BeginQuery(&boat, Point3F{1 + 5e-7f, 2, 3}, to));  // within the tolerance
    // The record is stamped with the object and serial of the current query, so a query must have
    // begun first.
    CollisionRecord* extra = cache.AppendOrReuse(2);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->queryObject, &boat);
    EXPECT_EQ(extra->querySerial, cache.header.serial);
    // Records keyed by object go into array 0, one for each object: asking for the dock again
    // returns the same record and the count stays at 1.
    CollisionRecord* keyed = cache.FindOrAppend(&dock);
    EXPECT_EQ(keyed->object, &dock);
    EXPECT_EQ(keyed->header, &cache.header);
    EXPECT_EQ(keyed->counters[2], 1u);  // array 2 held one record when it was made
    EXPECT_EQ(cache.FindOrAppend(&dock), keyed);
    EXPECT_EQ(cache.arrays[0].count, 1u);
    // Array 0 is filled through FindOrAppend and is refused here, as is index 6; both give null.
    EXPECT_EQ(cache.AppendOrReuse(0), nullptr);
    EXPECT_EQ(cache.AppendOrReuse(6), nullptr);

    // A different query empties the arrays; their records are reused.
    struct Change {
        // Each row differs from the one before in a single part: the object, then from.z by 0.01,
        // then to.z. Any one of them is enough to make the query new.
        const Object* object;
        Point3F from, to;
    } const changes[] = {{&dock, from, to}, {&dock, {1, 2, 3.01f}, to}, {&dock, {1, 2, 3.01f}, {4, 5, 7}}};
    for (const Change& c : changes) {
        EXPECT_TRUE(cache.BeginQuery(c.object, c.from, c.to));
        for (const auto& a : cache.arrays) EXPECT_EQ(a.count, 0u);
        // Emptying resets the counts but keeps the records, so the same addresses come back with
        // new contents. A record pointer kept from an earlier query therefore describes the
        // current one.
        EXPECT_EQ(cache.AppendOrReuse(2), extra);
        EXPECT_EQ(extra->queryObject, &dock);
        EXPECT_EQ(cache.FindOrAppend(&boat), keyed);
        EXPECT_EQ(keyed->object, &boat);
    }
}

TEST_F(SceneObjects, IdentityClearsOnlyItsThreeFlagsAndContactsResize) {
    TMat3F m{};
    for (f32& v : m.m) v = 7.0f;
    m.p = Point3F{1, 2, 3};
    // The extra bit 0x100 stands for flags that SetIdentity does not own; it must survive while
    // the three named ones are cleared.
    m.flags = TMat3F::kRotation | TMat3F::kTranslation | TMat3F::kScale | 0x100u;
    SetIdentity(&m);
    EXPECT_EQ(m.flags, 0x100u);
    const f32 unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], unit[i]) << i;
    EXPECT_EQ(m.p.x, 0.0f);
    EXPECT_EQ(m.p.z, 0.0f);

    Vector<Point3F> contacts{5};
    EXPECT_TRUE(ResizeContacts(&contacts, 7));
    EXPECT_EQ(contacts.Count(), 7);
    EXPECT_EQ(contacts.Capacity(), 10);
    // A negative size is treated as zero and still reports success.
    EXPECT_TRUE(ResizeContacts(&contacts, -3));
    EXPECT_EQ(contacts.Count(), 0);
}

}  // namespace
