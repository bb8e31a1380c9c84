// The angler with the fishing objects' hooks installed: the camera's special
// views, the body turn while the marker is dragged, and the reel pose that
// follows the rod as soon as the rod moves.
#include <gtest/gtest.h>

#include "fishing/boat.h"
#include "fishing/caster_fixture.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/marker.h"
#include "fishing/strike.h"
#include "fishing/world_answers.h"
#include "wiring/answers.h"
#include "world/kovracamera.h"

namespace {

namespace Act = fishing::CasterAction;

class AnglerHooksTest : public castertest::CasterTest {
protected:
    void SetUp() override {
        CasterTest::SetUp();
        wiring::WireWorldFromFishing();
    }
    void TearDown() override {
        fishing::DestroyMarker();
        fishing::gFishingLoopHooks = loop;
        world::gLakeHooks = lakeHooks;
        world::gCameraHooks = camera;
        fishing::gBoatHooks = boat;
        fishing::gFightHooks = fight;
        CasterTest::TearDown();
    }

private:
    fishing::FishingLoopHooks loop = fishing::gFishingLoopHooks;
    world::LakeHooks lakeHooks = world::gLakeHooks;
    world::CameraHooks camera = world::gCameraHooks;
    fishing::BoatHooks boat = fishing::gBoatHooks;
    fishing::FightHooks fight = fishing::gFightHooks;
};

// The game camera's fight or lure view looks away from the angler, which is
// then drawn only under Caps Lock; the follow view brings it back. Near fish
// draw in full while the camera shows them.
TEST_F(AnglerHooksTest, TheCamerasSpecialViewsAreTheFreeLookAndTheFishView) {
    wiring::WireAppFromFishing();
    wiring::WireWorldFromFishing();
    ASSERT_TRUE(world::CreateGameCamera(nullptr));
    world::KovraCamera* camera = world::gKovraCamera;
    Point3F at{0, 0, 0};
    EXPECT_FALSE(fishing::CameraFishView(&at));

    world::gCameraHooks.SetCameraAway(true);
    EXPECT_TRUE(fishing::gCasterPrefs.cameraAway);
    camera->specialViewActive = 1;
    camera->position = {4, 5, -1};
    ASSERT_TRUE(fishing::CameraFishView(&at));
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.z, -1.0f);

    camera->specialViewActive = 0;
    EXPECT_FALSE(fishing::CameraFishView(&at));
    camera->FollowView();
    EXPECT_FALSE(fishing::gCasterPrefs.cameraAway);
    world::DestroyGameCameraForTesting();
}

// Aimed at the left edge of the view, the angler's body turns left while the
// player drags the cast marker, and stays without the drag.
TEST_F(AnglerHooksTest, DraggingTheMarkerAtTheViewsEdgeTurnsTheBody) {
    ASSERT_NE(MakeCaster(), nullptr);
    fishing::SetAimPoint(10, 200, 0);
    const f32 before = fishing::gCasterPrefs.bodyTurn;
    Run(100);
    EXPECT_EQ(fishing::gCasterPrefs.bodyTurn, before) << "no marker";
    fishing::CreateMarker();
    ASSERT_NE(fishing::gMarker, nullptr);
    Run(100);
    EXPECT_EQ(fishing::gCasterPrefs.bodyTurn, before) << "a marker not dragged";
    fishing::gMarker->dragging = 1;
    Run(100);
    EXPECT_GT(fishing::gCasterPrefs.bodyTurn, before) << "headings grow to the left";
}

TEST_F(AnglerHooksTest, TheReelPoseFollowsTheRodAtOnceKeepingItsPlace) {
    fishing::Caster* c = MakeCaster();
    ASSERT_NE(c, nullptr);
    fishing::SetCasterAction(Act::kReeling);
    ASSERT_EQ(c->tag, 107);
    struct Case {
        i32 action, height, sweep, tag;
    };
    // Reeling and fighting take tag 100 + 5 x height + sweep; the other
    // actions keep their motion.
    for (const Case& k : {Case{Act::kReeling, 2, 4, 114}, Case{Act::kFighting, 0, 0, 100},
                          Case{Act::kCast, 1, 3, 100}}) {
        c->action = k.action;
        c->currentFrame = c->firstFrame + 3;
        const i32 firstBefore = c->firstFrame;
        fishing::FollowReelPose(k.height, k.sweep);
        EXPECT_EQ(c->tag, k.tag) << k.action << " " << k.height << " " << k.sweep;
        EXPECT_EQ(c->currentFrame - c->firstFrame, 3) << "the same place in the pose";
        if (k.tag == 114) {
            EXPECT_NE(c->firstFrame, firstBefore) << "the new pose's frames";
        }
    }
    // Past the new pose's end the place is its last frame.
    c->action = Act::kReeling;
    c->currentFrame = c->firstFrame + castertest::kReelFrames + 5;
    fishing::FollowReelPose(1, 1);
    EXPECT_EQ(c->tag, 106);
    EXPECT_EQ(c->currentFrame, c->lastFrame);
}

}  // namespace
