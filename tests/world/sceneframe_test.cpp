// Tests of the scene's frame steps: the update order and count, the draw
// order of the 3D view and the camera-above-water flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"
#include "world/object.h"
#include "world/sceneframe.h"

namespace {

using namespace world;
using scenetest::gLake;
using scenetest::Recorder;

// The tests compare one shared log, gSteps, with the exact sequence a frame should produce.
// RecordedPasses, the DrawWakes hook and the Step objects all append to it, so passes, hook and
// list objects show up in a single order. UpdateScene and DrawScene run with a null buffer, which
// the recorders here ignore. The fixture empties the log before each test.
std::vector<std::string> gSteps;

// The lake's passes, recorded among the frame's steps.
class RecordedPasses : public ScenePasses {
public:
    i32 UpdateScenery(GS3DBuffer*) const override {
        // Logging FrameTime shows that the clock was already advanced when the scenery pass ran.
        gSteps.push_back("scenery at " + std::to_string(FrameTime));
        // A count other than 0 or 1 makes the scenery's share visible in the total UpdateScene
        // returns.
        return 4;
    }
    void RenderSky(GS3DBuffer*) const override { gSteps.push_back("sky"); }
    void RenderTerrain(GS3DBuffer*) const override {
        // The text depends on the flag at this moment, so the log also shows whether DrawScene set
        // it before the terrain pass.
        gSteps.push_back(gCameraAboveWater ? "terrain from above" : "terrain from below");
    }
    void DrawWalls(GS3DBuffer*) const override { gSteps.push_back("walls"); }
    void DrawPrecipitation(GS3DBuffer*) const override { gSteps.push_back("precipitation"); }
};

class SceneFrame : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gSteps.clear();
        gSceneFrameHooks.DrawWakes = [](GS3DBuffer*) { gSteps.push_back("wakes"); };
    }
    void TearDown() override {
        // The hooks and the flag are globals that outlive the fixture, so they are put back for
        // the next test.
        gSceneFrameHooks = {};
        gCameraAboveWater = false;
        UpdatedObjectCount = 0;
        SceneTest::TearDown();
    }

    RecordedPasses passes;
};

// Records its draws and updates among the frame's steps.
class Step : public Recorder {
public:
    Step(const char* label, Object* head, i32 listPriority, f32 y) : Recorder(label, nullptr) {
        priority = listPriority;
        position = Point3F{0, y, 0};
        InsertInList(head);
    }
    void Render(GS3DBuffer*) override { gSteps.push_back(name); }
    // Does not call Object::Update, so the only effect is the log entry.
    void Update() override { gSteps.push_back("update " + name); }
};

TEST_F(SceneFrame, UpdateRunsTheClockTheSceneryAndTheThreeListsInOrder) {
    Step game("game", &GameObjectList, 10, 0), dry("dry", &DrySceneryList, 0, 0), wet("wet", &WetSceneryList, 0, 0),
        duck("duck", &DuckList, 0, 0), fish("fish", &FishList, 0, 0);
    gFishingTimer.accumulated = 1500;
    // 4 from the scenery pass plus wet, dry and game makes 7; the duck and the fish are neither
    // updated nor counted.
    EXPECT_EQ(UpdateScene(nullptr, passes), 7);
    EXPECT_EQ(UpdatedObjectCount, 7);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"scenery at 1500", "update wet", "update dry", "update game"}));
    EXPECT_FLOAT_EQ(FrameDelta, 1.5f);
}

TEST_F(SceneFrame, DrawFollowsTheFixedPassOrder) {
    gLake.camera.position = Point3F{0, 0, 2};
    // The far tree is inserted first and lies at y 40 against 8, and deferred scenery is expected
    // before the boat, while the deferred angler comes after the wakes.
    Step wet("wet", &WetSceneryList, 0, 5), dry("dry", &DrySceneryList, 0, 5),
        farTree("far tree", &DrySceneryList, kDeferredPriority, 40), nearTree("near tree", &DrySceneryList, kDeferredPriority, 8),
        boat("boat", &GameObjectList, 10, 5), angler("angler", &GameObjectList, kDeferredPriority, 3),
        duck("duck", &DuckList, 0, 5);
    DrawScene(nullptr, passes, scenetest::gLake);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"sky", "terrain from above", "walls", "wet", "dry", "far tree",
                                                "near tree", "boat", "wakes", "angler", "precipitation"}));
    EXPECT_EQ(DeferredObjects.Count(), 0);
}

// Height 0 over water at -1 still gives false, as do equal heights and a missing camera.
TEST_F(SceneFrame, TheCameraIsAboveTheWaterOnlyWhenItsHeightIsKnownNonZeroAndAbove) {
    struct Case {
        bool hasCamera;
        f32 cameraZ, water;
        bool above;
    } const cases[] = {
        {true, 2, 0, true}, {true, -1, 0, false}, {true, 0, -1, false}, {true, 0.5f, 0.5f, false}, {false, 2, 0, false},
    };
    for (const Case& c : cases) {
        gLake.hasCamera = c.hasCamera;
        gLake.camera.position = Point3F{0, 0, c.cameraZ};
        gLake.water = c.water;
        // Starts from the opposite of the expected value, so a DrawScene that left the flag alone
        // would fail.
        gCameraAboveWater = !c.above;
        DrawScene(nullptr, passes, scenetest::gLake);
        EXPECT_EQ(gCameraAboveWater, c.above) << c.hasCamera << " " << c.cameraZ << " " << c.water;
    }
}

}  // namespace
