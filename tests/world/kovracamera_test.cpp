// The game camera against a fake angler, boat, lure, rod and fish: the easing
// rule, angle wrapping, the follow view's presets, the fight view's distance
// by fish weight, the lure view's depth limits, the end of a special view and
// the installation into the view host and the lake.
#include "world/kovracamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "world/lake.h"
#include "world/view3d.h"
#include "wiring/answers.h"

namespace {

using world::gCameraHooks;
using world::KovraCamera;

constexpr f32 kPi = std::numbers::pi_v<f32>;
// Heights in these tests are written relative to this level, so water of depth d has its bottom at
// kLevel - d.
constexpr f32 kLevel = 100.0f;

// The fishing world behind the hooks.
struct FakeWorld {
    // When one of these is false its hook returns false and leaves the caller's position and
    // rotation unwritten.
    bool angler = true, boat = true;
    Point3F anglerAt{0, 0, kLevel + 0.8f}, anglerRot{0, 0, 0};
    Point3F boatAt{0, 0, kLevel}, boatRot{0, 0, 0};
    i32 view = 0;
    bool panel = true;
    bool away = false;
    bool navigationMap = false;
    bool transparent = true;
    bool landed = false, castFlag = false;
    i32 castFlagClears = 0;
    // Handed to the camera as it stands. The tests set only the value 16, which keeps the lure
    // view from starting.
    u32 eventBits = 0;
    bool solid = false;
    bool lure = false;
    Point3F lureAt{0, 0, 0};
    bool hooked = false;
    world::HookedFishView fish;
    bool rod = true;
    // The values are the rod's position, the absolute height of the tip and the line out, so here
    // the tip is 2 above the water with 30 of line out.
    world::RodView rodView{{0, 0.5f, kLevel + 1.5f}, kLevel + 2.0f, 30.0f};
    f32 depth = 20.0f;          // everywhere, unless shallow
    f32 shallowDepth = -1.0f;   // >= 0: the depth where y < shallowBelowY
    f32 shallowBelowY = 0.0f;
};
// The hooks capture nothing and read this global on each call, so a test can change it between two
// frames. Assigning FakeWorld{} puts back all the defaults, including any fish or lure set before.
FakeWorld fake;

// The fake lake's water and screens, which every camera of these tests reads.
class FakeCameraLake : public world::CameraLake {
public:
    // Only y matters. With depth 1.6, shallowDepth 0.5 and shallowBelowY 19.9, a point at y 18 has
    // 0.5 of water and one at y 20 has 1.6.
    f32 DepthAt(f32, f32 y) const override {
        return fake.shallowDepth >= 0.0f && y < fake.shallowBelowY ? fake.shallowDepth : fake.depth;
    }
    f32 WaterLevel() const override { return kLevel; }
    f32 WaterHeightAt(f32, f32) const override { return kLevel; }
    // The waves reach 0.0625 to either side of the level. The fight view tests add a margin of
    // 0.15 to that, which gives 99.7875 as the highest place under water and 100.2125 as the
    // lowest above it.
    void WaterHeightRange(f32* lowest, f32* highest) const override {
        *lowest = kLevel - 0.0625f;
        *highest = kLevel + 0.0625f;
    }
    bool WaterTransparent() const override { return fake.transparent; }
    bool ControlPanelHasInterface() const override { return fake.panel; }
    bool NavigationMapOpen() const override { return fake.navigationMap; }
};
const FakeCameraLake kFakeCameraLake;

// A 640 x 480 camera on the fake lake.
class FakeLakeCamera : public KovraCamera {
public:
    // The camera gets a pointer to the shared constant lake, which has no state of its own: what
    // differs between tests comes from fake.
    FakeLakeCamera() : KovraCamera(640, 480) { lake = &kFakeCameraLake; }
};

// Fills hooks in two globals, gCameraHooks and GetCameraView in gAppFishingHooks, so the fixture
// has to put both back afterwards.
void InstallFakes() {
    world::CameraHooks& h = gCameraHooks;
    h.Angler = [](Point3F* p, Point3F* r) {
        if (!fake.angler) return false;
        *p = fake.anglerAt;
        *r = fake.anglerRot;
        return true;
    };
    h.Boat = [](Point3F* p, Point3F* r) {
        if (!fake.boat) return false;
        *p = fake.boatAt;
        *r = fake.boatRot;
        return true;
    };
    h.SetCameraAway = [](bool away) { fake.away = away; };
    gAppFishingHooks.GetCameraView = [] { return fake.view; };
    h.LureLanded = [] { return fake.landed; };
    h.LureCastFlag = [] { return fake.castFlag; };
    // Clears the flag in the fake world too, so a test can tell from castFlag whether the camera
    // ended its special view.
    h.ClearLureCastFlag = [] {
        fake.castFlag = false;
        ++fake.castFlagClears;
    };
    h.LureEventBits = [] { return fake.eventBits; };
    h.LureTouchedSolid = [] { return fake.solid; };
    h.LurePosition = [](Point3F* out) {
        if (!fake.lure) return false;
        *out = fake.lureAt;
        return true;
    };
    h.HookedFish = [](world::HookedFishView* out) {
        if (!fake.hooked) return false;
        *out = fake.fish;
        return true;
    };
    h.Rod = [](world::RodView* out) {
        if (!fake.rod) return false;
        *out = fake.rodView;
        return true;
    };
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakeWorld{};
        gShellSettings = ShellSettings{};
        gShellSettings.lureCamOff = false;
        // The saved copy must be taken before InstallFakes replaces GetCameraView, or TearDown
        // would put the fake back as if it were the original.
        fishingHooks = gAppFishingHooks;
        InstallFakes();
    }
    void TearDown() override {
        gCameraHooks = world::CameraHooks{};
        gAppFishingHooks = fishingHooks;
        gShellSettings = ShellSettings{};
    }
    AppFishingHooks fishingHooks;

    // A hooked fish of the weight (tenths) well out from the boat.
    void HookFish(i32 tenths) {
        // The three flags together are the state in which the fight view is expected. The lure is
        // left as it was, so a test may call CastLure first. The fish's position lies midway
        // between its top, 1.2 under the level, and its bottom, 1.8 under it.
        fake.landed = fake.castFlag = fake.hooked = true;
        fake.fish.position = {0, 30, kLevel - 1.5f};
        fake.fish.top = kLevel - 1.2f;
        fake.fish.bottom = kLevel - 1.8f;
        fake.fish.weight = tenths;
    }
    void CastLure(const Point3F& at) {
        fake.landed = fake.castFlag = fake.lure = true;
        fake.lureAt = at;
    }
    // Runs frames of the step; false when a frame gave the view up.
    static bool RunFrames(KovraCamera& camera, i32 frames, f32 step) {
        // The step stays set on the camera after the call, and the view is checked after each
        // frame, so a view that ends and starts again later is still reported.
        camera.frameStep = step;
        for (i32 i = 0; i < frames; ++i) {
            camera.RunFrame();
            if (camera.specialViewActive == 0) return false;
        }
        return true;
    }

    // The framework builds a new fixture for each test, so this camera starts fresh there. Within
    // one test it keeps its state from row to row, which is why several tables make a local camera
    // for each row.
    FakeLakeCamera camera;
};

// Leaves height out, because the expected view distances are measured along the water.
f32 Horizontal(const Point3F& a, const Point3F& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One NaN or infinity in the six values is enough to fail, such as a direction divided by a zero
// distance would give.
bool Finite(const KovraCamera& c) {
    return std::isfinite(c.position.x) && std::isfinite(c.position.y) && std::isfinite(c.position.z) &&
           std::isfinite(c.rotation.x) && std::isfinite(c.rotation.y) && std::isfinite(c.rotation.z);
}

TEST_F(CameraTest, EaseStepTable) {
    struct Case {
        const char* what;
        f32 rate, delta, step;
        f32 change, rateAfter;
    };
    // max lag 1.0, dead zone 0.2, max rate 0.5 throughout.
    const Case cases[] = {
        {"ramps up from rest", 0.0f, 0.5f, 0.1f, -0.01f, 0.1f},
        {"ramps up from rest, negative", 0.0f, -0.5f, 0.1f, 0.01f, 0.1f},
        {"rate capped at the max rate", 0.48f, 0.5f, 0.1f, -0.05f, 0.5f},
        {"never past the target", 0.5f, 0.21f, 1.0f, -0.21f, 0.5f},
        {"never past the target, negative", 0.5f, -0.21f, 1.0f, 0.21f, 0.5f},
        {"beyond the max lag cut to it at once", 0.0f, 3.0f, 0.1f, -2.01f, 0.1f},
        {"beyond the max lag cut to it at once, negative", 0.0f, -3.0f, 0.1f, 2.01f, 0.1f},
        {"inside the dead zone slows down", 0.3f, 0.15f, 0.1f, -0.03f, 0.3f},
        {"inside the dead zone slows down, negative", 0.3f, -0.15f, 0.1f, 0.03f, 0.3f},
        {"inside half the dead zone stops", 0.3f, 0.05f, 0.1f, 0.0f, 0.0f},
        {"inside half the dead zone stops, negative", 0.3f, -0.05f, 0.1f, 0.0f, 0.0f},
    };
    // The change has the opposite sign to delta, so adding it brings the value closer to its
    // target. From rest, a step of 0.1 raises the rate to 0.1 and moves 0.1 * 0.1 = 0.01. With a
    // delta of 3.0, the 2.0 beyond the max lag is cut at once and the same 0.01 is added, giving
    // -2.01. With a step of 1.0, a rate of 0.5 would move 0.5 but stops at the remaining 0.21.
    for (const Case& c : cases) {
        camera.frameStep = c.step;
        // EaseStep reads the old rate through the pointer and writes the new one back, so it works
        // on a copy and the table stays constant.
        f32 rate = c.rate;
        EXPECT_NEAR(camera.EaseStep(&rate, 1.0f, 0.2f, 0.5f, c.delta), c.change, 1e-5f) << c.what;
        EXPECT_NEAR(rate, c.rateAfter, 1e-5f) << c.what;
    }
}

TEST(CameraAngles, WrapAnglesAndDifference) {
    f32 a = 4.0f, b = -4.0f, c = 0.5f;
    world::WrapAngles(&a, &b, &c);
    EXPECT_NEAR(a, 4.0f - 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(b, -4.0f + 2.0f * kPi, 1e-5f);
    EXPECT_FLOAT_EQ(c, 0.5f);
    // Even multiples of pi are whole turns: 1000 pi is 500 of them and leaves 0.25, and -20 pi is
    // ten and leaves -0.25. For pi itself only the bound is checked, so either sign may come back.
    f32 far = 1000.0f * kPi + 0.25f, negFar = -20.0f * kPi - 0.25f, edge = kPi;
    world::WrapAngles(&far, &negFar, &edge);
    EXPECT_NEAR(far, 0.25f, 2e-3f);  // a thousand turns lose some float precision
    EXPECT_NEAR(negFar, -0.25f, 1e-4f);
    EXPECT_LE(std::fabs(edge), kPi);

    struct Case {
        f32 a, b, difference;
    };
    // The result is a - b brought into the half turn to either side of zero: 3 - (-3) = 6 becomes
    // 6 - 6.2832 = -0.2832, the short way round across pi.
    const Case cases[] = {{0.1f, 0.3f, -0.2f}, {3.0f, -3.0f, 6.0f - 2.0f * kPi}, {-3.0f, 3.0f, 2.0f * kPi - 6.0f},
                          {7.0f, 0.0f, 7.0f - 2.0f * kPi}};
    for (const Case& c : cases) EXPECT_NEAR(world::AngleDifference(c.a, c.b), c.difference, 1e-5f) << c.a << " " << c.b;
}

TEST_F(CameraTest, FollowViewPresets) {
    // A bobbing boat and the angler riding it.
    fake.boatAt = {10, 20, kLevel + 0.12f};
    fake.boatRot = {0.05f, 0.03f, 0.7f};
    fake.anglerAt = {10.5f, 21, kLevel + 0.9f};
    fake.anglerRot = fake.boatRot;
    const f32 h = fake.anglerRot.z;
    struct Case {
        i32 view;
        bool panel;
        Point3F offset;
        f32 pitch, turn;
    };
    // View 0 stands 4.6 behind the angler and looks ahead. View 2 stands in front and is turned by
    // pi to look back; without a control panel it takes the last row's offset instead.
    const Case level[] = {
        {0, true, {0, -4.6f, 2.37f}, -0.1745329f, 0.0f},
        {2, true, {0, 4.6f, 2.37f}, -0.226893f, kPi},
        {2, false, {0, 4.5f, 2.73f}, -0.226893f, kPi},  // no control panel: view 3
    };
    for (const Case& c : level) {
        fake.view = c.view;
        fake.panel = c.panel;
        // Set to true beforehand, so the check after the frame proves that the follow view itself
        // clears it.
        fake.away = true;
        camera.RunFrame();
        EXPECT_FALSE(fake.away);
        // Level, at the water level's height (not the boat's), offset in the heading's axes.
        const f32 z = fake.anglerAt.z + (kLevel - fake.boatAt.z);
        // The offset along the heading turns into (-sin h * y, cos h * y). For view 0 with h = 0.7
        // and y = -4.6 that is about (2.963, -3.518), so the camera stands near (13.463, 17.482).
        EXPECT_NEAR(camera.position.x, fake.anglerAt.x - std::sin(h) * c.offset.y, 1e-4f) << c.view;
        EXPECT_NEAR(camera.position.y, fake.anglerAt.y + std::cos(h) * c.offset.y, 1e-4f) << c.view;
        // Taking the boat's bob out of the angler's height gives 100.9 + (100 - 100.12) = 100.78,
        // so view 0 sits at 103.15 however the boat rises and falls.
        EXPECT_NEAR(camera.position.z, z + c.offset.z, 1e-4f) << c.view;
        EXPECT_NEAR(camera.rotation.x, c.pitch, 1e-4f) << c.view;
        EXPECT_NEAR(camera.rotation.y, 0.0f, 1e-4f) << c.view;
        // Compared as angles, because 0.7 + pi = 3.84 lies beyond pi and the same direction may be
        // stored as -2.44.
        EXPECT_NEAR(world::AngleDifference(camera.rotation.z, h + c.turn), 0.0f, 1e-4f) << c.view;
    }

    // First person carries the angler's pitch and roll and its real height.
    fake.view = 1;
    camera.RunFrame();
    TMat3F m{};
    SetMatrixFromEuler(&fake.anglerRot, &m);
    // The eye is 1.504 above the angler's origin along the angler's own up axis, so pitch and roll
    // also move it sideways.
    const Point3F up{0, 0, 1.504f};
    Point3F moved;
    RotateVector(&up, &m, &moved);
    EXPECT_NEAR(camera.position.x, fake.anglerAt.x + moved.x, 1e-4f);
    EXPECT_NEAR(camera.position.y, fake.anglerAt.y + moved.y, 1e-4f);
    EXPECT_NEAR(camera.position.z, fake.anglerAt.z + moved.z, 1e-4f);
    // The angler's roll of 0.03 must reach the camera, whereas the level views hold roll at zero.
    // The pitch must come out more than 0.1 below the angler's 0.05, so the view looks down.
    EXPECT_GT(std::fabs(camera.rotation.y), 0.01f);
    EXPECT_LT(camera.rotation.x, fake.anglerRot.x - 0.1f);
}

TEST_F(CameraTest, FollowViewFallsBackToTheBoatAndKeepsStill) {
    fake.angler = false;
    fake.boatAt = {5, 6, kLevel};
    fake.boatRot = {0, 0, 0};
    camera.RunFrame();
    EXPECT_NEAR(camera.position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(camera.position.y, 6.0f - 4.6f, 1e-4f);
    EXPECT_NEAR(camera.position.z, kLevel + 2.37f, 1e-4f);

    // Nothing to follow, frozen, or the navigation map open: the camera stays.
    const Point3F before = camera.position;
    fake.boat = false;
    camera.RunFrame();
    fake.boat = true;
    // The boat is moved far off so that a camera still following it would show a changed position.
    fake.boatAt = {50, 50, kLevel};
    camera.frozen = 1;
    camera.RunFrame();
    // Released before the map opens, so that the map alone has to hold the camera in the last
    // frame.
    camera.frozen = 0;
    fake.navigationMap = true;
    camera.RunFrame();
    EXPECT_FLOAT_EQ(camera.position.x, before.x);
    EXPECT_FLOAT_EQ(camera.position.y, before.y);
    EXPECT_FLOAT_EQ(camera.position.z, before.z);
}

TEST_F(CameraTest, FightDistanceFollowsTheFishWeight) {
    struct Case {
        i32 tenths;
        f32 distance;
    };
    // Over these weights the distance grows evenly: 60 tenths more weight adds 0.5, so 180 lands
    // halfway between the outer rows.
    const Case cases[] = {{120, 2.5f}, {180, 3.0f}, {240, 3.5f}};
    for (const Case& c : cases) {
        FakeLakeCamera cam;
        fake.castFlag = true;
        HookFish(c.tenths);
        cam.RunFrame();
        ASSERT_TRUE(fake.away) << c.tenths;
        ASSERT_TRUE(RunFrames(cam, 2400, 0.05f)) << c.tenths;  // two minutes of frames
        EXPECT_NEAR(Horizontal(cam.position, fake.fish.position), c.distance, 0.05f) << c.tenths;
        EXPECT_NEAR(cam.specialDistance, c.distance, 1e-4f) << c.tenths;
        // On the angler's side of the fish, under the surface, looking at it.
        EXPECT_LT(cam.position.y, fake.fish.position.y) << c.tenths;
        // The limit is the lowest wave less the margin, 100 - 0.0625 - 0.15 = 99.7875; the last
        // term only allows for rounding.
        EXPECT_LE(cam.position.z, kLevel - 0.0625f - 0.15f + 1e-4f) << c.tenths;
        // Heading 0 looks along +y, which is the way from the angler at y = 0 to the fish at y =
        // 30.
        EXPECT_NEAR(world::AngleDifference(cam.rotation.z, 0.0f), 0.0f, 0.2f) << c.tenths;
    }
}

TEST_F(CameraTest, FightViewKeepsAboveTheWaterWhileTheFishIsOut) {
    HookFish(100);
    fake.fish.top = kLevel + 0.5f;  // jumping
    // Even the fish's bottom, at 100.1, is above the highest wave at 100.0625, so the whole fish
    // is out of the water.
    fake.fish.bottom = kLevel + 0.1f;
    camera.frameStep = 0.05f;
    camera.RunFrame();
    EXPECT_GE(camera.position.z, kLevel + 0.0625f + 0.15f - 1e-4f);
    EXPECT_LE(camera.rotation.x, -0.1745329f + 1e-5f);
    // Back under, the camera waits out the counter above the water first.
    fake.fish.top = kLevel - 1.2f;
    fake.fish.bottom = kLevel - 1.8f;
    camera.RunFrame();
    EXPECT_GE(camera.position.z, kLevel + 0.0625f + 0.15f - 1e-4f);
    // The frame just after the dive still had to be above the water. These 16 further frames, 0.8
    // s at this step, must be enough to bring the camera under.
    for (i32 i = 0; i < 16; ++i) camera.RunFrame();
    EXPECT_LE(camera.position.z, kLevel - 0.0625f - 0.15f + 1e-4f);
}

TEST_F(CameraTest, LureViewStaysUnderTheSurfaceAndOffTheBottom) {
    struct Case {
        const char* what;
        Point3F lure;
        f32 depth;
        f32 shallowDepth;  // under the camera's side, or -1
    };
    const Case cases[] = {
        {"lure at the surface", {0, 20, kLevel - 0.05f}, 10.0f, -1.0f},
        {"lure on a shallow bottom", {0, 20, kLevel - 0.8f}, 0.8f, -1.0f},
        {"bottom rising toward the boat", {0, 20, kLevel - 1.5f}, 1.6f, 0.5f},
    };
    for (const Case& c : cases) {
        FakeLakeCamera cam;
        // The reset has to come before CastLure and the depths, since it would wipe them.
        fake = FakeWorld{};
        CastLure(c.lure);
        fake.depth = c.depth;
        // The shallow part lies between the lure and the boat.
        fake.shallowDepth = c.shallowDepth;
        // The bottom steps up 0.1 on the boat's side of the lure, at y < 19.9, so the lure keeps
        // its deeper water while a camera on that side has the shallow one.
        fake.shallowBelowY = c.lure.y - 0.1f;
        cam.frameStep = 0.05f;
        for (i32 frame = 0; frame < 400; ++frame) {
            // The lure swims up and down; the orbit swings out while it touches cover.
            fake.lureAt.z = c.lure.z - 0.3f * std::fabs(std::sin(static_cast<f32>(frame) * 0.05f));
            // Keeps the lure from sinking through the bottom. In the second row the swing would
            // reach 98.9, but the bottom is at 99.2, so the lure stays lying there.
            fake.lureAt.z = std::max(fake.lureAt.z, kLevel - c.depth);
            fake.solid = frame > 200;
            cam.RunFrame();
            ASSERT_TRUE(fake.away) << c.what << " frame " << frame;
            // Taken at the camera's place and not the lure's, because the two can be on different
            // sides of the step in the bottom.
            const f32 depthHere = kFakeCameraLake.DepthAt(cam.position.x, cam.position.y);
            ASSERT_LE(cam.position.z, kLevel - 0.05f + 1e-4f) << c.what << " frame " << frame;
            // The upper and lower limits must both fit. In 0.5 of water the camera has to stay
            // above 99.5 + 0.3048 = 99.8048 and below 99.95, a band of about 0.145.
            ASSERT_GE(cam.position.z, kLevel - depthHere + 0.3048f - 1e-4f) << c.what << " frame " << frame;
        }
    }
}

TEST_F(CameraTest, LureViewStartsAtThePreferredDistance) {
    const f32 expected[] = {1.5f, 3.0f, 6.0f};
    for (i32 pref = 0; pref < 3; ++pref) {
        FakeLakeCamera cam;
        gShellSettings.lureCamDistance = pref;
        CastLure({0, 20, kLevel - 2.0f});
        // With no time passing, nothing can ease, so the checks see the place where the view
        // starts.
        cam.frameStep = 0.0f;
        cam.RunFrame();
        ASSERT_TRUE(fake.away) << pref;
        EXPECT_NEAR(Horizontal(cam.position, fake.lureAt), expected[pref], 1e-4f) << pref;
        EXPECT_LT(cam.position.y, fake.lureAt.y) << pref;  // toward the angler
        EXPECT_NEAR(cam.position.z, fake.lureAt.z + 0.25f, 1e-4f) << pref;
        EXPECT_NEAR(world::AngleDifference(cam.rotation.z, 0.0f), 0.0f, 1e-4f) << pref;  // facing the lure
        EXPECT_LT(cam.rotation.x, 0.0f) << pref;
    }
}

TEST_F(CameraTest, SpecialViewsNeedTheirConditions) {
    struct Case {
        const char* what;
        bool fish;
        bool lureCamOn;
        u32 eventBits;
        f32 depth;
        bool runs;
    };
    // The same lure, 0.3 under the surface, is used in each row. The last row's depth of 0.6 is
    // just short of 2 ft, which is 0.6096.
    const Case cases[] = {
        {"fight view", true, false, 0, 20.0f, true},
        {"fight view, LureCam on", true, true, 0, 20.0f, false},
        {"lure view", false, false, 0, 20.0f, true},
        {"lure view, LureCam on", false, true, 0, 20.0f, false},
        {"lure view, lure above the water", false, false, 16, 20.0f, false},
        {"lure view, water under 2 ft", false, false, 0, 0.6f, false},
    };
    for (const Case& c : cases) {
        FakeLakeCamera cam;
        fake = FakeWorld{};
        // Both special views are refused while this setting is true. It lies outside fake, so the
        // reset above does not touch it and each row has to set it.
        gShellSettings.lureCamOff = c.lureCamOn;
        fake.depth = c.depth;
        CastLure({0, 20, kLevel - 0.3f});
        // Comes after CastLure, so the fight rows have both a lure and a hooked fish, and the fish
        // decides the view.
        if (c.fish) HookFish(100);
        fake.eventBits = c.eventBits;
        cam.frameStep = 0.05f;
        cam.RunFrame();
        EXPECT_EQ(fake.away, c.runs) << c.what;
        EXPECT_EQ(cam.specialViewActive != 0, c.runs) << c.what;
        if (!c.runs) {
            // The follow view has the camera.
            EXPECT_NEAR(cam.position.y, -4.6f, 1e-4f) << c.what;
        }
    }
    // Once the lure view runs, the lure breaking the surface does not end it.
    FakeLakeCamera cam;
    // Resetting fake leaves gShellSettings alone, so this part relies on the last row having left
    // lureCamOff false. A new last row with LureCam on would keep the view from starting here.
    fake = FakeWorld{};
    CastLure({0, 20, kLevel - 0.3f});
    cam.frameStep = 0.05f;
    cam.RunFrame();
    // The same bits stop the view from starting in the table above, so they are set only after the
    // first frame has started it.
    fake.eventBits = 16;
    cam.RunFrame();
    EXPECT_TRUE(fake.away);
}

TEST_F(CameraTest, SpecialViewEndsTable) {
    // The camera 10 m out looking away from the boat along +y.
    struct Case {
        const char* what;
        Point3F angler;
        Point3F rod;
        Point3F boat;
        f32 tipAboveWater, lineOut;
        bool ends;
    };
    const Point3F behind{0, 0, kLevel + 0.8f};
    const Point3F rodBehind{0, 0.5f, kLevel + 1.5f};
    const Point3F boat{0, 0, kLevel};
    const f32 d = 5.0f;  // distance of a point placed at an angle from the view
    // Angles count from +y toward +x around the camera at (0, 10), at the camera's own height: 30
    // degrees gives (2.5, 14.33, 99.5).
    const auto at = [&](f32 degrees) {
        const f32 a = degrees * kPi / 180.0f;
        return Point3F{d * std::sin(a), 10.0f + d * std::cos(a), kLevel - 0.5f};
    };
    // Each ending row changes one thing from the clear one, and a near miss follows: the angler's
    // limit lies between 30 and 50 degrees, the rod's between 40 and 46. A boat 2 away along the
    // water ends the view and one 3.1 away does not. Line out must be less than the tip's height,
    // as equal values go on.
    const Case cases[] = {
        {"all clear", behind, rodBehind, boat, 2.0f, 20.0f, false},
        {"angler in view", at(30), rodBehind, boat, 2.0f, 20.0f, true},
        {"angler 50 degrees off", at(50), rodBehind, boat, 2.0f, 20.0f, false},
        {"rod in view", behind, at(-40), boat, 2.0f, 20.0f, true},
        {"rod 46 degrees off", behind, at(-46), boat, 2.0f, 20.0f, false},
        {"close to the boat", behind, rodBehind, {0, 8, kLevel}, 2.0f, 20.0f, true},
        {"just far enough from the boat", behind, rodBehind, {0, 6.9f, kLevel - 0.5f}, 2.0f, 20.0f, false},
        {"rod tip above the line out", behind, rodBehind, boat, 2.0f, 1.9f, true},
        {"line out equal to the tip height", behind, rodBehind, boat, 2.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        fake = FakeWorld{};
        fake.castFlag = true;
        fake.anglerAt = c.angler;
        fake.rodView = {c.rod, kLevel + c.tipAboveWater, c.lineOut};
        fake.boatAt = c.boat;
        camera.position = {0, 10, kLevel - 0.5f};
        camera.rotation = {0, 0, 0};
        // The camera is shared by the rows and an ending row clears this, so it is set again each
        // time along with the position and rotation.
        camera.specialViewActive = 1;
        EXPECT_EQ(camera.SpecialViewEnds(), c.ends) << c.what;
        EXPECT_EQ(camera.specialViewActive == 0, c.ends) << c.what;
        EXPECT_EQ(fake.castFlag, !c.ends) << c.what;
    }
}

TEST_F(CameraTest, CoincidingPositionsStayFinite) {
    // The fish or the lure right under the angler, and the camera standing
    // exactly on it in a frame that moves nothing (deep enough to stay clear
    // of the boat, so the view goes on).
    const Point3F under{fake.anglerAt.x, fake.anglerAt.y, kLevel - 10.0f};
    for (const bool fish : {true, false}) {
        FakeLakeCamera cam;
        fake = FakeWorld{};
        if (fish) {
            HookFish(100);
            fake.fish.position = under;
        } else {
            CastLure(under);
        }
        cam.frameStep = 0.05f;
        for (i32 i = 0; i < 5; ++i) {
            // Raised again before each frame, because ending a special view clears it and the next
            // frame would then lack a condition for the view.
            fake.castFlag = true;
            cam.RunFrame();
            EXPECT_TRUE(fake.away) << fish << " frame " << i;
            EXPECT_TRUE(Finite(cam)) << fish << " frame " << i;
        }
        cam.frameStep = 0.0f;
        cam.position = under;
        fake.castFlag = true;
        cam.RunFrame();
        EXPECT_TRUE(fake.away) << fish;
        EXPECT_TRUE(Finite(cam)) << fish;
    }
}

// Runs without the fixture, so it has to clean up the hooks and the camera itself.
TEST(CameraInstall, TheMakerMakesTheGameCameraAndTheLakeUpdatesIt) {
    EXPECT_FALSE(world::gKovraCamera != nullptr);
    GS3DCamera* made = world::GameCameraMaker().MakeCamera(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, world::gKovraCamera);
    // A second maker object returns the same camera, so the single instance is held outside the
    // makers, in gKovraCamera.
    EXPECT_EQ(world::GameCameraMaker().MakeCamera(nullptr), made);  // made once
    EXPECT_TRUE(world::gKovraCamera != nullptr);
    EXPECT_FLOAT_EQ(made->viewWidth, 0.036f);
    EXPECT_FLOAT_EQ(made->viewHeight, 0.027f);
    EXPECT_FLOAT_EQ(made->Camera()->nearDistance, 0.043456f);
    EXPECT_FLOAT_EQ(made->Camera()->farDistance, 50000.0f);

    // The lake's camera step runs the follow view.
    gCameraHooks.Boat = [](Point3F* p, Point3F* r) {
        *p = {7, 8, 0};
        *r = {0, 0, 0};
        return true;
    };
    // Only the boat hook is filled in, so the camera follows the boat and stands 4.6 behind it, at
    // y = 3.4.
    world::GameLakeParts().UpdateCamera();
    EXPECT_NEAR(made->position.x, 7.0f, 1e-4f);
    EXPECT_NEAR(made->position.y, 8.0f - 4.6f, 1e-4f);

    gCameraHooks = world::CameraHooks{};
    // Without this the global camera would outlive the test, and the null check at its start would
    // fail if the test ran again in the same process.
    world::DestroyGameCameraForTesting();
}

}  // namespace
