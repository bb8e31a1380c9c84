// The cast marker: where it starts, how the reach of the cast holds it, the
// projection into the view and the pick back onto the water, the right-click
// drop, the hover spin and the grab, and the cursor placed on it.
#include "fishing/marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine3d/camera.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "mkdata/mkdata.h"
#include "reel_fixture.h"
#include "wiring/answers.h"

namespace {

using fishing::Marker;
using reeltest::gRecord;

constexpr f32 kPi = std::numbers::pi_v<f32>;

// The view: 640 x 480 pixels, the camera 10 m up at the origin looking along +y.
GS3DCamera* gCamera = nullptr;
// The marker code only compares the buffer under the mouse with the view's.
alignas(16) char gViewTag[16];
GSBuffer* ViewTag() { return reinterpret_cast<GSBuffer*>(gViewTag); }

i32 gPanelEvents = 0;
i32 gHidden = 0, gShown = 0;
f32 gReach = 27.432f;
i32 gPlacedX = -1, gPlacedY = -1;

// The test's view: its camera, a tagged buffer, the reach it sets, the fake
// lake's depth; it counts the panel's cast events and the windows hidden and
// shown, and keeps the last point put on the screen.
class TestView : public fishing::MarkerView {
public:
    f32 CastReach() const override { return gReach; }
    void HideChildWindows() const override { ++gHidden; }
    void ShowChildWindows() const override { ++gShown; }
    void SendPanelEvent(u32 id, u32 event) const override {
        if (id == 22010 && event == 1) ++gPanelEvents;
    }
    GSBuffer* ViewBuffer() const override { return ViewTag(); }
    GS3DCamera* ViewCamera() const override { return gCamera; }
    f32 DepthAt(f32, f32) const override { return gRecord.depth; }
    void ViewToScreen(i32* x, i32* y) const override {
        gPlacedX = *x;
        gPlacedY = *y;
    }
};
const TestView kView;

class MarkerTest : public reeltest::ReelTest {
protected:
    void SetUp() override {
        reeltest::ReelTest::SetUp();
        fishtest::RegisterShape(Marker::kShapeName, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.2f}, 7.0f, "Fins");
        camera = std::make_unique<GS3DCamera>(640, 480);
        camera->position = {0, 0, 10};
        camera->rotation = {0, 0, 0};
        gCamera = camera.get();
        gPanelEvents = gHidden = gShown = 0;
        gReach = 27.432f;
        gAppScreenHooks = {};
    }
    void TearDown() override {
        gCamera = nullptr;
        gAppScreenHooks = {};
        reeltest::ReelTest::TearDown();
    }
    // The mouse over the view at (x, y) with the button words.
    static void Mouse(i32 x, i32 y, u32 left = 0, u32 right = 0) {
        gInput.buffer = ViewTag();
        gInput.mouseX = x;
        gInput.mouseY = y;
        gInput.left = left;
        gInput.right = right;
    }
    std::unique_ptr<GS3DCamera> camera;
};

TEST_F(MarkerTest, StartsHidden15MetresOutAtTheHeadingPlus12Degrees) {
    struct Case {
        Point3F boat;
        f32 heading;
    };
    const Case cases[] = {{{0, 0, 0}, 0}, {{100, 50, 0}, kPi / 2}, {{-20, 7, 0}, -1.0f}};
    for (const Case& c : cases) {
        fishing::Boat boat;
        boat.position = c.boat;
        boat.rotation.z = c.heading;
        fishing::gBoat = &boat;
        Marker marker(Marker::kShapeName, media, lakeView);
        marker.view = &kView;
        fishing::gBoat = nullptr;
        const f32 bearing = c.heading + 0.20943952f;
        EXPECT_NEAR(marker.position.x, c.boat.x - std::sin(bearing) * 15.0f, 1e-4f);
        EXPECT_NEAR(marker.position.y, c.boat.y + std::cos(bearing) * 15.0f, 1e-4f);
        EXPECT_NE(marker.objectFlags & world::ObjectFlag::kNoDraw, 0u);
        EXPECT_EQ(marker.priority, 12);
        EXPECT_EQ(marker.list, &world::GameObjectList);
        EXPECT_FLOAT_EQ(marker.duration, 7.0f);
        EXPECT_EQ(marker.time, 0.0f);
        // Scaled to 4 ft along its longest side.
        EXPECT_NEAR(marker.scaleX * 1.0f, 1.2192f, 1e-4f);
    }
}

TEST_F(MarkerTest, ClampToCastRangeKeepsTheMarkerWithinTheHorizontalReach) {
    fishing::gPole = new fishing::Pole(nullptr, media, lakeView);
    fishing::gPole->position = {0, 0, 2};
    struct Case {
        f32 reach;
        Point3F marker;
        Point3F expected;
    };
    const f32 horizontal10 = std::sqrt(1.0f - 0.04f) * 10.0f;
    const Case cases[] = {
        {2.0f, {5, 3, 0}, {0, 0, 0}},                             // the line hangs straight down
        {10.0f, {0, 20, 0}, {0, horizontal10, 0}},                // pulled in along its bearing
        {10.0f, {-12, -16, 0}, {-0.6f * horizontal10, -0.8f * horizontal10, 0}},
        {10.0f, {3, 4, 0}, {3, 4, 0}},                            // within reach: untouched
        {1.0f, {5, 0, 0}, {0, 0, 0}},                             // the rod higher than the line is long
    };
    Marker marker(nullptr, media, lakeView);
    marker.view = &kView;
    for (const Case& c : cases) {
        gReach = c.reach;
        marker.position = c.marker;
        marker.ClampToCastRange();
        EXPECT_NEAR(marker.position.x, c.expected.x, 1e-4f) << c.reach;
        EXPECT_NEAR(marker.position.y, c.expected.y, 1e-4f) << c.reach;
        EXPECT_NEAR(marker.position.z, 0.0f, 1e-4f);
    }
    // Pulled back onto the shore it sits on the ground.
    gRecord.depth = -0.75f;
    gReach = 10.0f;
    marker.position = {0, 20, 0};
    marker.ClampToCastRange();
    EXPECT_NEAR(marker.position.z, 0.75f, 1e-4f);
}

TEST_F(MarkerTest, WorldToViewPointProjectsAndClampsIntoTheView) {
    struct Case {
        Point3F point;
        i32 x, y;
    };
    const Case cases[] = {
        {{0, 100, 10}, 320, 240},     // straight ahead
        {{-1000, 10, 10}, 0, 240},    // far left
        {{1000, 10, 10}, 640, 240},   // far right
        {{0, 10, 1000}, 320, 0},      // far up
        {{0, 10, -1000}, 320, 480},   // far down
        {{0, -10, 10}, 320, 240},     // behind, dead centre: clamped to nothing in particular but in view
    };
    for (const Case& c : cases) {
        i32 x = -1, y = -1;
        fishing::WorldToViewPoint(gCamera, c.point, &x, &y);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 640);
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 480);
        if (c.point.y > 0) {
            EXPECT_EQ(x, c.x) << c.point.x << "," << c.point.z;
            EXPECT_EQ(y, c.y) << c.point.x << "," << c.point.z;
        }
    }
    // A point off to the right and below lands right of and below the centre.
    i32 x = 0, y = 0;
    fishing::WorldToViewPoint(gCamera, {2, 20, 8}, &x, &y);
    EXPECT_GT(x, 320);
    EXPECT_GT(y, 240);
}

// Picking the pixel a water point projects to finds that point again.
TEST_F(MarkerTest, PickFindsTheWaterPointUnderTheMouse) {
    camera->rotation = {-0.4f, 0, 0.3f};  // looking down and to the left
    Marker marker(nullptr, media, lakeView);
    marker.view = &kView;
    const Point3F targets[] = {{-3, 20, 0}, {-10, 30, 0}, {-2, 12, 0}};
    for (const Point3F& t : targets) {
        i32 x = 0, y = 0;
        fishing::WorldToViewPoint(gCamera, t, &x, &y);
        ASSERT_GT(x, 0);
        ASSERT_LT(x, 640);
        ASSERT_GT(y, 0);
        ASSERT_LT(y, 480);
        Mouse(x, y);
        Point3F picked{};
        ASSERT_TRUE(marker.PickWaterPoint(&picked));
        // Within the pixel's footprint on the water.
        const f32 far = std::hypot(t.x, t.y) * 0.01f;
        EXPECT_NEAR(picked.x, t.x, far);
        EXPECT_NEAR(picked.y, t.y, far);
        EXPECT_NEAR(picked.z, 0.0f, 1e-4f);
    }
    // Not over the view: nothing picked.
    gInput.buffer = nullptr;
    Point3F picked{};
    EXPECT_FALSE(marker.PickWaterPoint(&picked));
}

TEST_F(MarkerTest, RightClickDropsTheMarkerUnlessOnThePanelOrWhileCasting) {
    camera->rotation = {-0.5f, 0, 0};
    fishing::gPole = new fishing::Pole(nullptr, media, lakeView);
    fishing::gPole->position = {0, 0, 1};
    gAppScreenHooks.ControlPanelHeight = [] { return 80; };
    Marker marker(Marker::kShapeName, media, lakeView);
    marker.view = &kView;
    const Point3F start = marker.position;

    // On the control panel strip: nothing.
    Mouse(320, 420, 0, GSBUTTON_PRESSED | GSBUTTON_DOWN);
    marker.Update();
    EXPECT_NE(marker.objectFlags & world::ObjectFlag::kNoDraw, 0u);
    EXPECT_EQ(marker.position.x, start.x);

    // While the angler casts: nothing.
    fishing::Caster caster{media};
    caster.action = 3;
    fishing::gCaster = &caster;
    Mouse(300, 300, 0, GSBUTTON_PRESSED | GSBUTTON_DOWN);
    marker.Update();
    EXPECT_NE(marker.objectFlags & world::ObjectFlag::kNoDraw, 0u);

    // Idle: shown, on the water under the mouse.
    caster.action = 0;
    marker.Update();
    EXPECT_EQ(marker.objectFlags & world::ObjectFlag::kNoDraw, 0u);
    i32 x = 0, y = 0;
    fishing::WorldToViewPoint(gCamera, marker.position, &x, &y);
    EXPECT_NEAR(x, 300, 1);
    EXPECT_NEAR(y, 300, 1);
    EXPECT_NEAR(marker.position.z, 0.0f, 1e-4f);
    fishing::gCaster = nullptr;
}

TEST_F(MarkerTest, HoverSpinsTheMarkerAndALeftPressGrabsIt) {
    camera->rotation = {-0.5f, 0, 0};
    Marker marker(Marker::kShapeName, media, lakeView);
    marker.view = &kView;
    marker.position = {0, 15, 0};
    marker.objectFlags &= ~world::ObjectFlag::kNoDraw;
    marker.UpdateTransform();
    i32 x = 0, y = 0;
    fishing::WorldToViewPoint(gCamera, marker.position, &x, &y);

    Mouse(x, y);
    for (int i = 0; i < 3; ++i) marker.Update();
    EXPECT_NEAR(marker.rotation.z, 3 * Marker::kHoverSpin, 1e-5f);
    // The spin wraps past a whole turn.
    marker.rotation.z = 2 * kPi - 0.05f;
    marker.Update();
    EXPECT_NEAR(marker.rotation.z, Marker::kHoverSpin - 0.05f, 1e-5f);

    // Away from it the spin stops.
    const f32 turned = marker.rotation.z;
    Mouse(5, 5);
    marker.Update();
    EXPECT_EQ(marker.rotation.z, turned);

    // A left press over it grabs it, consumes the click and hides the child windows.
    Mouse(x, y, GSBUTTON_PRESSED | GSBUTTON_DOWN);
    marker.Update();
    EXPECT_EQ(marker.dragging, 1);
    EXPECT_EQ(gInput.left, 0u);
    EXPECT_EQ(gHidden, 1);

    // Dragged while the button is held, dropped when it comes up.
    Mouse(x + 40, y + 20, GSBUTTON_DOWN | GSBUTTON_HELD);
    marker.Update();
    EXPECT_EQ(marker.dragging, 1);
    i32 mx = 0, my = 0;
    fishing::WorldToViewPoint(gCamera, marker.position, &mx, &my);
    EXPECT_NEAR(mx, x + 40, 1);
    EXPECT_NEAR(my, y + 20, 1);
    Mouse(x + 40, y + 20, 0);
    marker.Update();
    EXPECT_EQ(marker.dragging, 0);
    EXPECT_EQ(marker.dropX, x + 40);
    EXPECT_EQ(marker.dropY, y + 20);
    EXPECT_EQ(gShown, 1);
}

TEST_F(MarkerTest, ALeftClickOnTheWaterWithoutAMarkerCasts) {
    Marker marker(Marker::kShapeName, media, lakeView);
    marker.view = &kView;
    Mouse(320, 300, GSBUTTON_PRESSED | GSBUTTON_DOWN);
    marker.Update();
    EXPECT_EQ(gPanelEvents, 1);
    // Not while the angler is busy, nor with the marker shown.
    fishing::Caster caster{media};
    caster.action = 7;
    fishing::gCaster = &caster;
    marker.Update();
    fishing::gCaster = nullptr;
    marker.objectFlags &= ~world::ObjectFlag::kNoDraw;
    marker.position = {50, 50, 0};
    marker.Update();
    EXPECT_EQ(gPanelEvents, 1);
}

TEST_F(MarkerTest, CreateMakesOneMarkerAndTheShellSeesIt) {
    wiring::WireAppFromFishing();
    EXPECT_FALSE(gAppFishingHooks.CastMarkerExists());
    fishing::CreateMarker();
    Marker* first = fishing::gMarker;
    ASSERT_NE(first, nullptr);
    fishing::CreateMarker();
    EXPECT_EQ(fishing::gMarker, first);
    EXPECT_TRUE(gAppFishingHooks.CastMarkerExists());
    fishing::DestroyMarker();
    EXPECT_EQ(fishing::gMarker, nullptr);
    EXPECT_FALSE(gAppFishingHooks.CastMarkerExists());
    gAppFishingHooks = {};
}

// The cursor goes onto the marker, or to the view's centre for a coordinate
// the projection put on the view's edge.
TEST_F(MarkerTest, CursorIsPlacedOnTheMarkerOrTheViewCentre) {
    fishing::CreateMarker();
    ASSERT_NE(fishing::gMarker, nullptr);
    fishing::gMarker->view = &kView;
    struct Case {
        Point3F at;
        bool centreX, centreY;
    };
    const Case cases[] = {
        {{2, 20, 8}, false, false},      // in view
        {{-1000, 20, 10}, true, false},  // off the left edge
        {{0, 20, 1000}, false, true},    // off the top
        {{0, -20, 10}, false, false},    // behind, projected onto the centre anyway
    };
    for (const Case& c : cases) {
        fishing::gMarker->position = c.at;
        i32 x = 0, y = 0;
        fishing::WorldToViewPoint(gCamera, c.at, &x, &y);
        gPlacedX = gPlacedY = -1;
        fishing::PlaceCursorOnMarker();
        EXPECT_EQ(gPlacedX, c.centreX ? 320 : x) << c.at.x << "," << c.at.z;
        EXPECT_EQ(gPlacedY, c.centreY ? 240 : y) << c.at.x << "," << c.at.z;
    }
}

// The sample marker: loads as a shape with a sequence to spin through and a
// box to hover over, and is listed for the shared shapes volume.
TEST_F(MarkerTest, SampleMarkerShapeLoadsWithItsSequence) {
    const mkdata::Items items = mkdata::SampleMarkerItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, Marker::kShapeName);
    constexpr char kSample[] = "sample_cursor@.qvx";
    if (GetResourceManager()->Find(kSample) == nullptr) {
        std::vector<u8> bytes = items[0].data;
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
        ASSERT_NE(shape, nullptr);
        ASSERT_TRUE(GetResourceManager()->AddObject(kSample, shape, false));
    }
    Marker marker(kSample, media, lakeView);
    ASSERT_NE(marker.instance, nullptr);
    const VX::Shape* shape = marker.instance->shape;
    ASSERT_GE(shape->sequences.Count(), 1);
    EXPECT_FLOAT_EQ(marker.duration, Marker::kSpinDuration);
    EXPECT_EQ(marker.objectFlags & world::ObjectFlag::kSortedDraw, world::ObjectFlag::kSortedDraw);
    const Box3F& b = shape->bounds;
    EXPECT_GT(b.max.x - b.min.x, 0.5f);
    EXPECT_GT(b.max.z - b.min.z, 0.1f);
    bool listed = false;
    for (const mkdata::VolumePlan& plan : mkdata::Volumes())
        for (const std::string& member : plan.members)
            listed |= plan.name == "Shapes.vol" && member == Marker::kShapeName;
    EXPECT_TRUE(listed);
}

}  // namespace
