// Tests of the draw pass over a render list and the deferred pass, against
// objects whose Render records: the skip rules, the distances measured, the
// haze handed to the surface, the chat line, the fade plane and the
// far-to-near order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "engine3d/camera.h"
#include "scene_fixture.h"
#include "world/object.h"
#include "world/worldconstants.h"

namespace {

using namespace world;
using namespace world::ObjectFlag;
using scenetest::gDrawn;
using scenetest::gHazeModes;
using scenetest::gHazeValues;
using scenetest::gLake;
using scenetest::Recorder;

// Fixture for both passes. The recording buffer is a member, so it outlives a test's locals, and
// whatever a test hangs on the buffer must be taken off again before that local dies.
class DrawPass : public scenetest::SceneTest {
protected:
    // Puts the camera on the z axis and replaces x and y with 0; the heading is left alone, so a
    // test that needs one sets it separately.
    void CameraAt(f32 z) { gLake.camera.position = Point3F{0, 0, z}; }
    scenetest::RecordingBuffer recording;
    GS3DBuffer* buffer = &recording.buffer;
};

// The multiplayer chat line, registered as the interface control it is.
class ChatLine {
public:
    // The control is registered by address, so this object must stay alive and in place until the
    // destructor removes it by id. The scope of a ChatLine is therefore the time the chat line
    // counts as open.
    ChatLine() {
        button.id = kChatLineControlId;
        button.flags |= GSHS_BUTTON;
        EXPECT_EQ(AddHotspot(&button), 1);
    }
    ~ChatLine() { RemoveHotspots(kChatLineControlId, 0); }
    GSIButton button{nullptr, 0, nullptr};
};

// ---- which objects are drawn ---------------------------------------------------------------

TEST_F(DrawPass, SkipRulesByFlagsWaterSideFogAndDistance) {
    // The camera at (0, 0, z); the box shape has radius 1 and spans -1..1
    // about its position; water at 0.
    constexpr f32 kAbove = 2.0f, kBelow = -2.0f;
    // One object drawn under one set of conditions. The list is part of the case because the same
    // object is treated differently by list: wholly under water and seen from above it is skipped
    // in GameObjectList but drawn in WetSceneryList.
    struct Case {
        const char* name;
        Object* list;
        u32 flags;
        Point3F position;
        f32 cameraZ;
        bool translucent;
        f32 fog;
        bool drawn;
        bool seeThrough = true;  // the translucent water's picture lets what is below show
    } const cases[] = {
        {"plain, across the surface, from above", &GameObjectList, 0, {0, 10, 0}, kAbove, false, 0, true},
        {"plain, across the surface, from below", &GameObjectList, 0, {0, 10, 0}, kBelow, false, 0, true},
        {"no draw", &GameObjectList, kNoDraw, {0, 10, 0}, kAbove, false, 0, false},
        {"hidden", &GameObjectList, kHidden, {0, 10, 0}, kAbove, false, 0, false},
        {"underwater only, from above", &GameObjectList, kUnderwaterOnly, {0, 10, 0}, kAbove, false, 0, false},
        {"underwater only, from below", &GameObjectList, kUnderwaterOnly, {0, 10, 0}, kBelow, false, 0, true},
        {"underwater only, translucent, near", &GameObjectList, kUnderwaterOnly, {0, 40, 0}, kAbove, true, 0, true},
        {"underwater only, translucent, past 45 m", &GameObjectList, kUnderwaterOnly, {0, 50, 0}, kAbove, true, 0,
         false},
        {"underwater only, translucent, near, the picture opaque", &GameObjectList, kUnderwaterOnly, {0, 40, 0},
         kAbove, true, 0, false, false},
        {"above water only, from below", &GameObjectList, kAboveWaterOnly, {0, 10, 0}, kBelow, false, 0, false},
        {"above water only, from above", &GameObjectList, kAboveWaterOnly, {0, 10, 0}, kAbove, false, 0, true},
        {"above water only, translucent, from below", &GameObjectList, kAboveWaterOnly, {0, 10, 0}, kBelow, true,
         0, true},
        {"above water only, translucent, from below, the picture opaque", &GameObjectList, kAboveWaterOnly,
         {0, 10, 0}, kBelow, true, 0, true, false},
        {"wholly above water, translucent, from below, the picture opaque", &GameObjectList, 0, {0, 10, 5}, kBelow,
         true, 0, true, false},
        {"wholly under water, from above", &GameObjectList, 0, {0, 10, -5}, kAbove, false, 0, false},
        {"wholly under water, translucent, from above", &GameObjectList, 0, {0, 10, -5}, kAbove, true, 0, true},
        {"wholly under water, translucent, from above, the picture opaque", &GameObjectList, 0, {0, 10, -5}, kAbove,
         true, 0, false, false},
        {"across the surface, translucent, from above, the picture opaque", &GameObjectList, 0, {0, 10, 0}, kAbove,
         true, 0, true, false},
        {"wholly under water scenery, from above", &WetSceneryList, 0, {0, 10, -5}, kAbove, false, 0, true},
        {"wholly above water, from below", &GameObjectList, 0, {0, 10, 5}, kBelow, false, 0, false},
        {"wholly above water dry scenery, from below", &DrySceneryList, 0, {0, 10, 5}, kBelow, false, 0, true},
        {"fully fogged", &GameObjectList, 0, {0, 10, 0}, kAbove, false, 1.0f, false},
        {"nearly fogged", &GameObjectList, 0, {0, 10, 0}, kAbove, false, 0.99f, true},
        {"exactly visible + r away", &GameObjectList, 0, {0, 251, 2}, kAbove, false, 0, false},
        {"just inside visible + r", &GameObjectList, 0, {0, 250.9f, 2}, kAbove, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDrawn.clear();
        CameraAt(c.cameraZ);
        gLake.translucent = c.translucent;
        gLake.seeThrough = c.seeThrough;
        gLake.fog = c.fog;
        // Built anew for each case and destroyed at the end of the iteration, so the count below
        // can only be 0 or 1.
        Recorder o("o");
        // Adds to the flags the constructor set instead of replacing them, unlike the tests that
        // assign objectFlags outright.
        o.objectFlags |= c.flags;
        o.position = c.position;
        o.InsertInList(c.list);
        // The far limit is exclusive. With the camera at z 2 and the object at (0, 251, 2) the
        // distance is exactly 251, which is 250 plus the radius of 1, and it is skipped; at 250.9
        // it is drawn.
        EXPECT_EQ(DrawObjectList(c.list, buffer, scenetest::gLake), c.drawn ? 1 : 0);
        EXPECT_EQ(gDrawn.size(), c.drawn ? 1u : 0u);
        // A skipped object must really be dropped, not put aside for the deferred pass, and a
        // drawn one must not be queued a second time.
        EXPECT_EQ(DeferredObjects.Count(), 0);
    }
}

// An object without a shape goes straight to its own Render once kNoDraw is ruled out. Fog, water
// side, distance and even kHidden do not stop it.
TEST_F(DrawPass, ObjectsWithoutAShapeSkipOnlyTheNoDrawTest) {
    CameraAt(2);
    // Full fog would drop a shaped object, so the two draws expected below prove that fog is not
    // consulted here.
    gLake.fog = 1.0f;
    Recorder plain("plain", nullptr), hidden("hidden", nullptr), off("off", nullptr);
    hidden.objectFlags = kHidden | kUnderwaterOnly;
    hidden.position = Point3F{0, 0, -900};  // far, under water, behind: none of it is tested
    off.objectFlags = kNoDraw;
    for (Recorder* o : {&off, &hidden, &plain}) o->InsertInList(&GameObjectList);
    // Drawn, but not counted: the count is of shaped objects.
    EXPECT_EQ(DrawObjectList(&GameObjectList, buffer, scenetest::gLake), 0);
    // Insertion puts an object at the front of the list, so the draw order is the reverse of the
    // insertion order: off, hidden, plain went in, and plain, hidden come out.
    EXPECT_EQ(scenetest::DrawnNames(), (std::vector<std::string>{"plain", "hidden"}));
    // This pass sets no haze for a shapeless object, whereas the deferred pass does.
    EXPECT_TRUE(gHazeValues.empty());
}

TEST_F(DrawPass, TheViewTestLeavesOutObjectsBehindTheCameraButNotLargeOnes) {
    GS3DCamera camera(640, 480);
    camera.Apply();
    // The other tests run without an engine camera. This one needs a real one so that objects can
    // be judged against the view.
    buffer->camera = &camera;
    CameraAt(0.5f);
    Recorder ahead("ahead"), behind("behind"), large("large");
    ahead.position = Point3F{0, 10, 0};
    behind.position = Point3F{0, -10, 0};
    large.position = Point3F{0, -10, 0};
    // Same place behind the camera as the second object; only the size differs, so the size alone
    // explains why this one is drawn.
    large.scaleX = large.scaleY = large.scaleZ = 15.0f;  // radius above 40 m
    for (Recorder* o : {&large, &behind, &ahead}) o->InsertInList(&DrySceneryList);
    EXPECT_EQ(DrawObjectList(&DrySceneryList, buffer, scenetest::gLake), 2);
    EXPECT_GT(large.radius, kLargeObjectRadius);
    EXPECT_EQ(scenetest::DrawnNames(), (std::vector<std::string>{"ahead", "large"}));
    // The camera is a local and the buffer a fixture member, so the pointer is cleared before the
    // camera goes out of scope.
    buffer->camera = nullptr;
}

// ---- distances and haze ------------------------------------------------------------------

TEST_F(DrawPass, TheHazeFollowsTheDistanceAsEachKindOfObjectMeasuresIt) {
    // Makes the haze a readout of the distance measured: 10 m arrives as 0.01, so checking the
    // haze value checks the distance formula.
    gLake.fogByDistance = true;  // haze = distance / 1000
    const f32 slant = std::sqrt(100.0f + 4.0f);  // (0, 10, 0) seen from 2 above or below
    // A scale of 0 leaves the shape at its own size: the second case subtracts a radius of 1. That
    // case also shows the switch from centre distance to near-edge distance once the radius
    // exceeds viewTestLimit: 10.198 - 1 = 9.198.
    struct Case {
        const char* name;
        u32 flags;
        f32 scale;
        f32 cameraZ;
        f32 viewTestLimit;
        std::vector<Point3F> probeCentres;  // boxes the probe draw gives back
        f32 distance;  // -1: the flat-piece formula with the object's radius
    } const cases[] = {
        {"plain", 0, 0, 2, 1e6f, {}, slant},
        {"smaller than 40 but above the view-test limit", 0, 0, 2, 0.5f, {}, slant - 1.0f},
        {"probed from below: second and third box", kProbeDistance, 0, -2, 1e6f,
         {{0, 5, -2}, {0, 20, -2}, {0, 30, -2}}, 25.0f},
        {"probed from below: not three boxes", kProbeDistance, 0, -2, 1e6f, {{0, 20, -2}, {0, 30, -2}}, slant},
        {"probe only below the water", kProbeDistance, 0, 2, 1e6f, {{0, 5, 2}, {0, 20, 2}, {0, 30, 2}}, slant},
        {"large flat piece near its long axis", 0, 30.0f, 2, 1e6f, {}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHazeValues.clear();
        gHazeModes.clear();
        gDrawn.clear();
        CameraAt(c.cameraZ);
        gLake.viewTestLimit = c.viewTestLimit;
        Recorder o("o");
        // Assigned, not added, so only the flags of the case apply.
        o.objectFlags = c.flags;
        o.position = Point3F{0, 10, 0};
        o.scaleX = o.scaleY = o.scaleZ = c.scale;
        // Each centre becomes a box reaching 1 m either way. For centres at y 5, 20 and 30, level
        // with the camera, the first box is ignored and the other two average to (20 + 30) / 2 =
        // 25. With two boxes instead of three the plain distance is used.
        for (const Point3F& p : c.probeCentres)
            o.probeBoxes.push_back(VX::ProbeBox{{{p.x - 1, p.y - 1, p.z - 1}, {p.x + 1, p.y + 1, p.z + 1}}, 0});
        o.InsertInList(&GameObjectList);
        ASSERT_EQ(DrawObjectList(&GameObjectList, buffer, scenetest::gLake), 1);
        f32 expected = c.distance;
        if (expected < 0) {
            // 60 m wide: the camera is 10 m off the plane along its x axis.
            const f32 half = o.radius * 0.5f;
            // Blends from half the radius towards the 10 m offset, weighted by offset over width.
            // If the radius were 54, half would be 27 and the result 27 - 17 * 10 / 60, about
            // 24.17.
            expected = half - (half - 10.0f) * (10.0f / 60.0f);
        }
        // One entry means the haze mode was set once for the object drawn.
        EXPECT_EQ(gHazeModes, std::vector<u32>{16});
        ASSERT_EQ(gHazeValues.size(), 1u);
        EXPECT_NEAR(gHazeValues[0], expected / 1000.0f, 1e-5f);
        // The probe draw must switch itself off again, whether or not its boxes were usable, or
        // later draws would still meet an active probe.
        EXPECT_FALSE(VX::gShapeProbe.active);
    }
}

// The cap is what lets a large object through: fog of 1.0 becomes 0.95, which is below the fully
// fogged limit. It needs both conditions, so a large object seen from above and a small one seen
// from below are still skipped.
TEST_F(DrawPass, LargeObjectsSeenFromBelowAreFoggedAtMostTo95Percent) {
    gLake.fog = 1.0f;
    struct Case {
        f32 scale, cameraZ;
        bool drawn;
    } const cases[] = {{15.0f, -2, true}, {15.0f, 2, false}, {0.0f, -2, false}};
    for (const Case& c : cases) {
        gHazeValues.clear();
        CameraAt(c.cameraZ);
        Recorder o("o");
        o.position = Point3F{0, 10, 0};
        o.scaleX = o.scaleY = o.scaleZ = c.scale;
        o.InsertInList(&WetSceneryList);
        EXPECT_EQ(DrawObjectList(&WetSceneryList, buffer, scenetest::gLake), c.drawn ? 1 : 0) << c.scale << " " << c.cameraZ;
        // A skipped object leaves no haze value behind, so the fog test comes before the haze is
        // handed to the surface.
        EXPECT_EQ(gHazeValues, c.drawn ? std::vector<f32>{0.95f} : std::vector<f32>{});
    }
}

// ---- per-object settings around the draw -----------------------------------------------------

TEST_F(DrawPass, WhileTheChatLineIsOpenScatteredPiecesVanishAndDetailDropsToZero) {
    CameraAt(2);
    // One scattered piece has a shape and one has none, to show that the chat line rule covers
    // both, even though shapeless objects escape most other skip rules.
    Recorder scattered("scattered"), placed("placed"), bareScattered("bare scattered", nullptr);
    scattered.scatterThreshold = 0.5f;
    bareScattered.scatterThreshold = 0.9f;
    placed.maxDetail = 3;
    for (Recorder* o : {&bareScattered, &scattered, &placed}) o->InsertInList(&DrySceneryList);
    {
        // The inner block ends the chat line's life, so the second draw below runs with the same
        // objects and the line closed.
        ChatLine chat;
        EXPECT_EQ(DrawObjectList(&DrySceneryList, buffer, scenetest::gLake), 1);
        ASSERT_EQ(gDrawn.size(), 1u);
        EXPECT_EQ(gDrawn[0].name, "placed");
        // The recorded value is the one in force during Render, while the object itself is back at
        // 3 afterwards: the pass lowers the detail around the call and restores it.
        EXPECT_EQ(gDrawn[0].maxDetail, 0);
        EXPECT_EQ(placed.maxDetail, 3);
    }
    gDrawn.clear();
    // Two are counted although three are drawn, because the shapeless piece is left out of the
    // count.
    EXPECT_EQ(DrawObjectList(&DrySceneryList, buffer, scenetest::gLake), 2);
    EXPECT_EQ(scenetest::DrawnNames(), (std::vector<std::string>{"placed", "scattered", "bare scattered"}));
    EXPECT_EQ(gDrawn[0].maxDetail, 3);
}

TEST_F(DrawPass, TheFadePlaneIsCurrentForObjectsReachingBelowTheTranslucentWater) {
    gLake.water = 1.0f;
    // Level, lowest and highest water are kept equal, so the surface is flat at 1 and the object
    // at z 1 reaches across it.
    gLake.lowestWater = gLake.highestWater = 1.0f;
    struct Case {
        const char* name;
        u32 flags;
        f32 cameraZ;
        bool translucent;
        bool fade;
    } const cases[] = {
        {"reaches below", kReachesBelowWater, 3, true, true},
        {"water-level base", kWaterLevelBase, 3, true, true},
        {"neither", 0, 3, true, false},
        {"opaque water", kReachesBelowWater, 3, false, false},
        {"camera below", kReachesBelowWater, -1, true, false},
    };
    // The plane needs all three: one of the two flags, translucent water and a camera above the
    // surface. The last three cases each take away one of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDrawn.clear();
        CameraAt(c.cameraZ);
        gLake.translucent = c.translucent;
        Recorder o("o");
        o.objectFlags = c.flags;
        o.position = Point3F{0, 10, 1};
        o.InsertInList(&WetSceneryList);
        ASSERT_EQ(DrawObjectList(&WetSceneryList, buffer, scenetest::gLake), 1);
        ASSERT_EQ(gDrawn.size(), 1u);
        EXPECT_EQ(gDrawn[0].fade.has_value(), c.fade);
        if (c.fade) {
            // Ten feet below the water; no engine camera, so world space.
            EXPECT_NEAR(gDrawn[0].fade->normal.z, 1.0f, 1e-6f);
            EXPECT_NEAR(gDrawn[0].fade->distance, 1.0f - 3.048f, 1e-5f);
        }
        // The plane is current only around the draw. If it stayed set, it would fade the next
        // object too.
        EXPECT_EQ(VX::gCurrentFadePlane, nullptr);
    }
}

TEST_F(DrawPass, FloatingObjectsRockAndCameraFacingOnesTurnToTheHeading) {
    CameraAt(2);
    gLake.camera.heading = 0.75f;
    // A quarter turn in radians, where a sine is at its peak of 1, so the tilt is clearly
    // different from zero.
    gLake.phase = 1.5707963f;
    Recorder boat("boat"), sign("sign", scenetest::kFlatShape);
    boat.objectFlags |= kFloatOnWater;
    boat.rockShare = 0.5f;
    boat.position = sign.position = Point3F{0, 10, 0};
    boat.InsertInList(&GameObjectList);
    sign.InsertInList(&GameObjectList);
    EXPECT_EQ(DrawObjectList(&GameObjectList, buffer, scenetest::gLake), 2);
    EXPECT_NEAR(boat.rotation.x, 0.03125f, 1e-6f);
    EXPECT_NEAR(boat.rotation.y, 0.03125f, 1e-6f);
    // The camera heading of 0.75 must not leak into a floating object; only the flat shape takes
    // it.
    EXPECT_FLOAT_EQ(boat.rotation.z, 0.0f);
    EXPECT_FLOAT_EQ(sign.rotation.z, 0.75f);
    // The flat shape turns about z alone and does not pick up the rocking.
    EXPECT_FLOAT_EQ(sign.rotation.x, 0.0f);
}

// ---- the deferred pass -------------------------------------------------------------------

TEST_F(DrawPass, DeferredObjectsAreDrawnFarToNearAndTheArrayEmptied) {
    // Camera and objects are all at z 0, so each distance is simply the object's y.
    CameraAt(0);
    gLake.fogByDistance = true;
    Recorder near("near", nullptr), far("far", nullptr), middle("middle", nullptr);
    Recorder sorted("sorted", scenetest::kSortedShape), angler("angler");
    near.position = Point3F{0, 5, 0};
    far.position = Point3F{0, 30, 0};
    middle.position = Point3F{0, 12, 0};
    sorted.position = Point3F{0, 20, 0};
    angler.position = Point3F{0, 25, 0};
    for (Recorder* o : {&near, &far, &middle, &angler}) o->priority = kDeferredPriority;
    // Deferred because of its shape, not its priority, so both ways into the array are covered.
    sorted.priority = 0;
    // The list order, newest first, gives distances 25, 20, 12, 30, 5. That is not sorted, so the
    // order checked later can only come from the deferred pass or its array.
    for (Recorder* o : {&near, &far, &middle, &sorted, &angler}) o->InsertInList(&GameObjectList);
    // Deferred objects are not counted by the first pass; they are counted when the second pass
    // handles them.
    EXPECT_EQ(DrawObjectList(&GameObjectList, buffer, scenetest::gLake), 0);
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_EQ(DeferredObjects.Count(), 5);

    gHazeModes.clear();
    gHazeValues.clear();
    // A constant haze of 0.5 keeps all five below the fully fogged limit and shows that the order
    // does not depend on the haze.
    gLake.fogByDistance = false;
    gLake.fog = 0.5f;
    EXPECT_EQ(DrawDeferredObjects(buffer, scenetest::gLake), 5);
    EXPECT_EQ(scenetest::DrawnNames(), (std::vector<std::string>{"far", "angler", "sorted", "middle", "near"}));
    // The mode is set once for the whole pass, while the haze value is set for each of the five
    // objects.
    EXPECT_EQ(gHazeModes, std::vector<u32>{16});
    EXPECT_EQ(gHazeValues.size(), 5u);
    EXPECT_EQ(DeferredObjects.Count(), 0);
    EXPECT_FLOAT_EQ(far.sortDistance, 30.0f);
    // The array was emptied by the previous call, so repeating the pass draws nothing twice.
    EXPECT_EQ(DrawDeferredObjects(buffer, scenetest::gLake), 0);
}

// The returned count is of objects taken from the array, not of those rendered. At 1000 m the haze
// is 1.0 and the object is skipped, at 5 m it is 0.005.
TEST_F(DrawPass, TheDeferredPassSkipsFullyFoggedObjectsButCountsThem) {
    CameraAt(0);
    gLake.fogByDistance = true;  // 1.0 at 1000 m
    // Without a shape both get past the fog and distance tests of the first pass, so the far one
    // reaches the deferred pass and is dropped there.
    Recorder near("near", nullptr), lost("lost", nullptr);
    near.position = Point3F{0, 5, 0};
    lost.position = Point3F{0, 1000, 0};
    for (Recorder* o : {&near, &lost}) {
        o->priority = kDeferredPriority;
        o->InsertInList(&GameObjectList);
    }
    DrawObjectList(&GameObjectList, buffer, scenetest::gLake);
    EXPECT_EQ(DrawDeferredObjects(buffer, scenetest::gLake), 2);
    EXPECT_EQ(scenetest::DrawnNames(), std::vector<std::string>{"near"});
}

TEST_F(DrawPass, AnObjectDestroyedBeforeTheDeferredPassIsNotDrawn) {
    CameraAt(0);
    Recorder kept("kept", nullptr);
    // Held by pointer so that it can be destroyed between the two passes.
    auto effect = std::make_unique<Recorder>("effect", nullptr);
    for (Recorder* o : {&kept, effect.get()}) {
        o->priority = kDeferredPriority;
        o->position = Point3F{0, 10, 0};
        o->InsertInList(&GameObjectList);
    }
    DrawObjectList(&GameObjectList, buffer, scenetest::gLake);
    ASSERT_EQ(DeferredObjects.Count(), 2);
    // The array refers to objects it does not own, so destruction has to take the entry out.
    // Otherwise the deferred pass would call Render on a dead object.
    effect.reset();
    EXPECT_EQ(DeferredObjects.Count(), 1);
    EXPECT_EQ(DrawDeferredObjects(buffer, scenetest::gLake), 1);
    EXPECT_EQ(scenetest::DrawnNames(), std::vector<std::string>{"kept"});
}

}  // namespace
