// The angler: making it (preferences, refusals, the motion file it loads),
// the cast side from the marker's bearing, the cast's release time and
// sound, the refusal under the outboard, reeling cycles, holding a landed
// fish, the gesture cast's launch and timing penalties, the camera view and
// the saved-game chunk.
#include "fishing/caster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/caster_fixture.h"
#include "fishing/castanim.h"
#include "fishing/fish.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "gst/gst_writer.h"
#include "platform/win/user.h"
#include "world/kovracamera.h"
#include "wiring/answers.h"

namespace {

using castertest::CasterTest;
using castertest::gSeen;
using fishing::Caster;
using fishing::gCaster;
namespace Act = fishing::CasterAction;

// Turns degrees into radians: the cases below are written in degrees, while the fishing functions
// take radians.
constexpr f32 kDeg = 3.14159265f / 180.0f;

// A point `distance` metres away at `degrees` right of heading 0 (+y).
Point3F RightOf(f32 degrees, f32 distance = 20.0f) {
    // Headings grow to the left, so a point on the right has a negative bearing, and heading h
    // points along (-sin h, cos h). For 30 degrees at 20 m the bearing is -30, which gives x = 10
    // and y = 17.3.
    const f32 bearing = -degrees * kDeg;
    return Point3F{-std::sin(bearing) * distance, std::cos(bearing) * distance, 0};
}

// Sets an offset such as RightOf's onto the angler's position, so that the bearing holds wherever
// the angler sits.
Point3F Plus(const Point3F& a, const Point3F& b) { return Point3F{a.x + b.x, a.y + b.y, a.z + b.z}; }

TEST(CastSide, TheMarkersBearingChoosesTheSide) {
    struct Case {
        f32 heading;       // degrees
        f32 markerRight;   // degrees right of heading 0
        i32 side;
    };
    // The centre sector reaches past 22.9 degrees and ends before 23.5 on the right. On the left,
    // -22 and -30 lie on either side of its edge. The last case needs the difference wrapped:
    // bearing -160 less heading 170 is -330, which has to count as +30, to the left.
    const Case cases[] = {
        {0, 30, fishing::kSideRight}, {0, 22, fishing::kSideCentre},   {0, 22.9f, fishing::kSideCentre},
        {0, 23.5f, fishing::kSideRight}, {0, -22, fishing::kSideCentre}, {0, -30, fishing::kSideLeft},
        {0, 0, fishing::kSideCentre},  {90, 0, fishing::kSideRight},     // facing left, marker ahead of the boat
        {170, 160, fishing::kSideLeft},  // across pi: the marker 30 degrees to the left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fishing::ChooseCastSide(c.heading * kDeg, Point3F{0, 0, 0}, RightOf(c.markerRight)), c.side)
            << c.heading << " " << c.markerRight;
    }
}

TEST(CastRules, ReleaseTimesAreTheSidesShareOfTheCycle) {
    struct Case {
        i32 side, type, cycle, release;
    };
    // The release is a fixed share of the cycle for each pair of side and type: 791 of 2000 ms is
    // 39.6 percent, 698 is 34.9. A cycle of 0 gives 0. Side 1 is the centre, the side that the
    // cast test further down passes.
    const Case cases[] = {
        {0, 0, 2000, 791},  {1, 0, 2000, 698},  {2, 0, 2000, 704},   // Flip
        {0, 5, 2000, 656},  {1, 5, 2000, 608},  {2, 5, 2000, 595},   // Overhand
        {0, 6, 1000, 279},  {1, 2, 1000, 419},  {2, 1, 1000, 300},
        {1, 3, 0, 0},
    };
    // The call takes the cycle first, then side and type, while the table lists the cycle third.
    // All of them are i32, so a swapped pair would still compile.
    for (const Case& c : cases)
        EXPECT_EQ(fishing::ReleaseTimeFor(c.cycle, c.side, c.type), c.release) << c.side << " " << c.type;
}

TEST(CastRules, ReelCyclesFollowTheReelSpeed) {
    // The cycle is 400 ms divided by the speed, cut to whole milliseconds: 400 / 0.2 = 2000 and
    // 400 / 1.8 = 222.2, which gives 222.
    EXPECT_EQ(fishing::ReelCycleFor(0.2f), 2000);
    EXPECT_EQ(fishing::ReelCycleFor(1.8f), 222);
    EXPECT_EQ(fishing::ReelCycleFor(1.0f), 400);
    // A speed of 0 (never set in play) does not divide by zero.
    EXPECT_EQ(fishing::ReelCycleFor(0.0f), 2000);
}

TEST(GestureLaunch, TimingPenaltiesCutThePull) {
    // Pull 50 along heading 0 with draw 200 and the Overhand's range:
    // factor = 0.5 x (1.0 + 27.432 x 1.2 - 2.5).
    const f32 factor = 0.5f * (200 * 0.005f + 27.432f * 1.2f - 2.5f);
    // The shares tell apart a penalty that cuts only the throw along the water from one that cuts
    // the whole launch.
    struct Case {
        i32 restAfterUp;
        bool check;
        f32 horizontal, vertical;  // shares of the full values
    };
    // Rest may come from 100 ms before the button goes up to 300 ms after it, both ends included.
    // Later than that, only the horizontal part falls to a tenth; earlier, the vertical part falls
    // as well. With the check off, even 2000 ms either way costs nothing.
    const Case cases[] = {
        {0, true, 1, 1},       {300, true, 1, 1},      {301, true, 0.1f, 1},   {2000, true, 0.1f, 1},
        {-100, true, 1, 1},    {-101, true, 0.1f, 0.1f}, {-2000, true, 0.1f, 0.1f},
        {2000, false, 1, 1},   {-2000, false, 1, 1},
    };
    for (const Case& c : cases) {
        // The draw argument is 1200, yet it has to add the same 1.0 as the draw of 200 in the
        // factor above, where a plain 1200 x 0.005 would add 6. With a pull of 50 the factor comes
        // to 0.5 x 31.4184 = 15.709.
        const Point3F v = fishing::GestureLaunchVelocity(0, 50, 1200, 27.432f, c.restAfterUp, c.check);
        EXPECT_NEAR(v.x, 0, 1e-5) << c.restAfterUp;
        EXPECT_NEAR(v.y, factor * c.horizontal, 1e-4) << c.restAfterUp;
        // The upward part is a fixed share of the unpenalised factor, about 0.98 here. It is not
        // derived from the horizontal speed, which is why a late rest can cut one and leave the
        // other.
        EXPECT_NEAR(v.z, factor * 0.06249218895321801 * c.vertical, 1e-5) << c.restAfterUp;
    }
    // The heading turns the horizontal part: 90 degrees points along -x.
    const Point3F left = fishing::GestureLaunchVelocity(90 * kDeg, 100, 0, 9.144f, 0, true);
    // A pull of 100 counts in full and a draw of 0 adds nothing, so only the range term is left:
    // 9.144 x 1.2 - 2.5 = 8.473.
    const f32 flip = 1.0f * (9.144f * 1.2f - 2.5f);
    EXPECT_NEAR(left.x, -flip, 1e-4);
    EXPECT_NEAR(left.y, 0, 1e-4);
}

// ---- making the angler --------------------------------------------------------------------

TEST_F(CasterTest, CreatingTheAnglerLoadsTheMotionOfGenderAndView) {
    // Gender 1 picks the F files and gender 0 the M files; view 0 picks the files numbered 3 and
    // view 1 those numbered 1. The four combinations are the files the fixture writes.
    Caster* c = MakeCaster(1, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gender, 1);
    EXPECT_EQ(c->view, 0);
    EXPECT_EQ(c->tag, fishing::MotionTag::kIdle);
    EXPECT_EQ(c->side, fishing::kSideCentre);
    EXPECT_EQ(c->priority, Caster::kPriority);
    EXPECT_EQ(c->list, &world::GameObjectList);
    EXPECT_EQ(c->castType, fishing::kDefaultCastType);
    EXPECT_FLOAT_EQ(c->castRange, 27.432f);
    // Only the reel poses have 8 frames in the test motion file, so this count also shows that the
    // idle tag was found there and is one of those poses.
    EXPECT_EQ(c->frameCount, castertest::kReelFrames);
    ASSERT_NE(fishing::gCasterAnim, nullptr);
    EXPECT_EQ(fishing::gCasterAnim->fileName, "F3Motion.gsa");

    // Switching to the first-person view while idle: the motion M1.
    const fishing::CasterAnim* before = fishing::gCasterAnim;
    // The change is allowed because the angler is idle. The motion is replaced inside the same
    // Caster object, so pointers to the angler stay good while those to the old motion must not be
    // used again.
    EXPECT_TRUE(fishing::CreateCaster(0, 1));
    EXPECT_EQ(gCaster, c) << "the angler is refreshed, not made anew";
    EXPECT_EQ(fishing::gCasterAnim->fileName, "M1Motion.gsa");
    EXPECT_EQ(c->view, 1);
    EXPECT_EQ(fishing::GetCameraView(), 1);
    // Keeping both (2): the same file stays loaded.
    before = fishing::gCasterAnim;
    // A 2 for gender or view means "keep the present one". With nothing to change the motion
    // object itself has to survive, hence the comparison of pointers as well as of file names.
    EXPECT_TRUE(fishing::CreateCaster(2, 2));
    EXPECT_EQ(fishing::gCasterAnim, before);
    EXPECT_EQ(fishing::gCasterAnim->fileName, "M1Motion.gsa");
}

TEST_F(CasterTest, AViewOrGenderChangeWhileCastingIsRefused) {
    Caster* c = MakeCaster();
    // These are the actions during which the motion must not be swapped, as it is still being
    // played. The action is written straight into the field, so that nothing else about the angler
    // changes between rounds.
    for (i32 action : {Act::kFollowThrough, Act::kCast, Act::kGesture, Act::kGestureFollowThrough, Act::kHoldFish}) {
        c->action = action;
        EXPECT_FALSE(fishing::CreateCaster(1, 1)) << action;
        EXPECT_EQ(fishing::gCasterAnim->fileName, "M3Motion.gsa") << action;
        EXPECT_EQ(fishing::gCasterPrefs.gender, 0) << "the preference is kept too";
    }
    // Putting the fish away is not among the refused actions. The 2 keeps view 0, so gender 1
    // leads to F3Motion.
    c->action = Act::kPutFishAway;
    EXPECT_TRUE(fishing::CreateCaster(1, 2));
    EXPECT_EQ(fishing::gCasterAnim->fileName, "F3Motion.gsa");
}

TEST_F(CasterTest, WithoutALakeOrPanelOnlyThePreferencesChange) {
    // Only the global is cleared. The fixture keeps its own pointer to the lake, puts it back
    // below and deletes it in TearDown.
    world::gLake = nullptr;
    // The call reports success although no angler is made: false is kept for a refused change, and
    // storing the preferences counts as done.
    EXPECT_TRUE(fishing::CreateCaster(1, 1));
    EXPECT_EQ(gCaster, nullptr);
    EXPECT_EQ(fishing::gCasterPrefs.gender, 1);
    EXPECT_EQ(fishing::gCasterPrefs.view, 1);
    EXPECT_EQ(fishing::GetCameraView(), 1) << "the preferred view without an angler";
    world::gLake = lake;
    fishing::gCasterHooks.ControlPanelExists = [] { return false; };
    // Gender 0 is stored while the 2 leaves the preferred view at 1. This pair is what the last
    // call of the test builds the angler from.
    EXPECT_TRUE(fishing::CreateCaster(0, 2));
    EXPECT_EQ(gCaster, nullptr);
    EXPECT_EQ(fishing::gCasterPrefs.gender, 0);
    // Keeping both makes it even without the panel, with the preferences.
    EXPECT_TRUE(fishing::CreateCaster(2, 2));
    ASSERT_NE(gCaster, nullptr);
    EXPECT_EQ(gCaster->view, 1);
    EXPECT_EQ(fishing::gCasterAnim->fileName, "M1Motion.gsa");
}

TEST_F(CasterTest, CastTypesSetRangeAndTellTheTackleBoxOfChanges) {
    // Set before any angler exists, the type goes to the preferences, and MakeCaster picks it up
    // from there.
    fishing::SetCastType(2);
    EXPECT_EQ(fishing::gCasterPrefs.castType, 2);
    EXPECT_TRUE(gSeen.tackleTypes.empty()) << "no angler: only the preference";
    Caster* c = MakeCaster();
    EXPECT_EQ(c->castType, 2);
    // Drops whatever making the angler reported, so that the final list holds only the changes
    // made below.
    gSeen.tackleTypes.clear();
    EXPECT_FLOAT_EQ(c->castRange, 18.288f);
    fishing::SetCastType(6);
    EXPECT_FLOAT_EQ(c->castRange, 36.576f);
    // Repeating the current type must not be reported again, and 7 and -1 lie outside the valid 0
    // to 6. Of these four calls only the first 6 therefore reaches the tackle box.
    fishing::SetCastType(6);
    fishing::SetCastType(7);  // no such type: nothing
    fishing::SetCastType(-1);
    EXPECT_EQ(c->castType, 6);
    EXPECT_EQ(gSeen.tackleTypes, (std::vector<i32>{6}));
}

// ---- casting ------------------------------------------------------------------------------

TEST_F(CasterTest, ACastReleasesTheLureAtItsReleaseTime) {
    struct Case {
        i32 type;
        std::vector<i32> sounds;
    };
    // Types 0 and 1 release without a sound, 2 to 4 share one sound, and 5 and 6 share another.
    const Case cases[] = {{0, {}}, {1, {}}, {2, {3101}}, {3, {3101}}, {4, {3101}}, {5, {3103}}, {6, {3103}}};
    Caster* c = MakeCaster();
    for (const Case& k : cases) {
        fishing::SetCastType(k.type);
        gSeen.ambient.clear();
        fishing::SetCasterAction(Act::kCast);
        ASSERT_EQ(c->action, Act::kCast) << k.type;
        EXPECT_EQ(gSeen.ambient, (std::vector<i32>{1, 0, 2})) << "new ambient cues of kinds 1, 0 and 2";
        // Without a marker the angler casts to the centre, whose motions start at tag 200. In
        // third person the reel offset is kept apart and is not added to the tag.
        EXPECT_EQ(c->tag, 200 + k.type);
        EXPECT_EQ(c->reelOffset, 1000) << "a casting rod";
        // The length comes from the pose shape, 60 frames or 2000 ms, and not from the 40 frames
        // that the cast has in the motion file.
        EXPECT_EQ(c->cycleDuration, 2000);
        const i32 release = fishing::ReleaseTimeFor(2000, 1, k.type);
        EXPECT_EQ(c->releaseTime, release);
        sound->played.clear();
        // Stops 10 ms short of the release, so that the next update falls exactly on it. For type
        // 0 that is 688 ms and then 698. The small step keeps the change of action from being
        // hidden inside one long frame.
        Run(static_cast<u32>(release) - 10, 10);
        EXPECT_EQ(c->action, Act::kCast) << k.type;
        Run(10, 10);
        EXPECT_EQ(c->action, Act::kFollowThrough) << k.type;
        EXPECT_EQ(sound->PlayedIds(), k.sounds) << k.type;
        // The follow-through runs the motion out, then reeling starts.
        Run(2000);
        // No pole was made in this test, so there is no line to reel in and the reeling that
        // follows the cast ends by itself.
        EXPECT_EQ(c->action, Act::kIdle) << "reeling with no line out goes idle";
        fishing::SetCasterAction(Act::kIdle);
    }
}

TEST_F(CasterTest, ACastIsRefusedWhileTheOutboardRuns) {
    std::vector<std::string> texts;
    // Fills 22 groups, each a "#" line with its number and two strings that name their group and
    // place. The text shown below therefore tells exactly which entry was picked.
    for (i32 g = 1; g <= 22; ++g) {
        texts.push_back("#" + std::to_string(g));
        texts.push_back("first of group " + std::to_string(g));
        texts.push_back("second of group " + std::to_string(g));
    }
    std::string error;
    ASSERT_TRUE(gst::WriteTable(dir.Host("Refuse.gst"), texts, &error)) << error;
    ASSERT_NE(LoadText(1000000, "Refuse.gst", 0), nullptr);
    // The boat lives on the stack, so the global must be cleared before the test returns. TearDown
    // runs after that and would otherwise meet a dead object.
    fishing::Boat boat(nullptr);
    fishing::gBoat = &boat;
    Caster* c = MakeCaster();
    struct Case {
        i32 motor;
        f32 speed;
        bool refused;
    };
    // Only the outboard blocks a cast, and the size of the speed counts, not its sign: 0.1 still
    // passes both ways, while -0.2 is refused. The trolling motor does not block even at 2.0.
    const Case cases[] = {{fishing::kOutboardMotor, 0.5f, true},  {fishing::kOutboardMotor, -0.2f, true},
                          {fishing::kOutboardMotor, 0.1f, false}, {fishing::kOutboardMotor, -0.1f, false},
                          {fishing::kTrollingMotor, 2.0f, false}};
    for (const Case& k : cases) {
        boat.motorKind = k.motor;
        boat.speed = k.speed;
        gSeen.texts.clear();
        gSeen.textPlaces.clear();
        fishing::SetCasterAction(Act::kCast);
        EXPECT_EQ(c->action, k.refused ? Act::kIdle : Act::kCast) << k.motor << " " << k.speed;
        if (k.refused) {
            EXPECT_EQ(gSeen.texts, (std::vector<std::string>{"second of group 22"}));
            EXPECT_EQ(gSeen.textPlaces, (std::vector<i32>{-7777, -7778, 2500}));
        } else {
            EXPECT_TRUE(gSeen.texts.empty());
        }
        // Ends the cast that an allowed case has started, so that each round begins from idle.
        c->GoIdle();
    }
    // The angler goes while the boat still exists; after that the global and the loaded text table
    // can be released.
    fishing::DestroyCaster(false);
    fishing::gBoat = nullptr;
    UnloadText(1000000);
}

TEST_F(CasterTest, FirstPersonCastsUseTheCentreMotionsWithTheReelOffset) {
    fishing::Marker marker(nullptr);
    fishing::gMarker = &marker;
    fishing::gPoleSettings.type = 0;  // spinning
    Caster* c = MakeCaster(0, 1);
    // Forty degrees is well outside the centre sector, so the centre side expected next can only
    // come from the first-person view.
    marker.position = Plus(c->position, RightOf(40));
    c->AimAtMarker(fishing::kChooseSide);
    EXPECT_EQ(c->side, fishing::kSideCentre);
    fishing::SetCasterAction(Act::kCast);
    EXPECT_EQ(c->reelOffset, 2000);
    // The tag is 2000 + 200 + the cast type. This is the spinning variant of the centre cast, as
    // the first-person files have no use for the side.
    EXPECT_EQ(c->tag, 2000 + 200 + fishing::kDefaultCastType) << "the tag itself takes the offset";

    // In third person the marker's side counts, and a cast restarts on it.
    fishing::gMarker = nullptr;
    fishing::DestroyCaster(false);
    c = MakeCaster(0, 0);
    fishing::gMarker = &marker;
    marker.position = Plus(c->position, RightOf(40));
    c->AimAtMarker(fishing::kChooseSide);
    EXPECT_EQ(c->side, fishing::kSideRight);
    // Aiming alone already selects the motion of the new side, before any cast is asked for. The
    // tag stays free of the reel offset in third person.
    EXPECT_EQ(c->tag, 400 + fishing::kDefaultCastType);
    fishing::SetCasterAction(Act::kCast);
    EXPECT_EQ(c->tag, 400 + fishing::kDefaultCastType);
    Run(300);
    // Shows that the motion has really moved on, since the restart checked below would otherwise
    // prove nothing.
    EXPECT_GT(c->currentFrame, c->firstFrame);
    fishing::SetCasterAction(Act::kCast);  // again while casting: from the start
    EXPECT_EQ(c->action, Act::kCast);
    EXPECT_EQ(c->currentFrame, c->firstFrame);
    EXPECT_EQ(c->tag, 400 + fishing::kDefaultCastType);
    // The marker is a local of this test, so the global may not outlive it.
    fishing::gMarker = nullptr;
}

// ---- reeling ------------------------------------------------------------------------------

TEST_F(CasterTest, ReelingCyclesFollowTheReelSpeedAndWrap) {
    // The pole's shape has to be registered under its name before CreatePole is called.
    fishtest::RegisterShape(fishing::kPoleShapeName, {-0.01f, 0, -0.025f}, {0.01f, 2, 0.025f}, 1.0f);
    Caster* c = MakeCaster();
    fishing::CreatePole();
    ASSERT_NE(fishing::gPole, nullptr);
    for (const auto& [speed, cycle] : {std::pair{0.2f, 2000}, std::pair{1.8f, 222}}) {
        // The speed is set before the action because entering the reeling action works out the
        // cycle. The second round enters it again while already reeling, and the cycle must still
        // change from 2000 to 222.
        fishing::gPoleSettings.reelSpeed = speed;
        fishing::SetCasterAction(Act::kReeling);
        EXPECT_EQ(c->action, Act::kReeling);
        EXPECT_EQ(c->cycleDuration, cycle) << speed;
        // The 15 reel poses form three rod heights of five sweeps each, so height 2 and sweep 4
        // give 100 + 10 + 4 = 114, the last one.
        EXPECT_EQ(c->tag, 100 + 5 * fishing::gPole->rodHeight + fishing::gPole->rodSweep);
    }
    // With the button down the reel pose runs 8 frames in 222 ms and wraps.
    fishing::gPole->lineOut = 10.0f;
    gInput.left = GSBUTTON_DOWN;
    // At 222 ms for 8 frames a frame lasts about 28 ms, so 100 ms ends in the fourth frame, still
    // inside the pose.
    Run(100, 25);
    EXPECT_GT(c->currentFrame, c->firstFrame);
    EXPECT_LE(c->currentFrame, c->lastFrame);
    // Now 250 ms in all, 28 ms into the second cycle, which is about one frame from the start. The
    // bound of 3 leaves room for rounding.
    Run(150, 25);
    EXPECT_LT(c->currentFrame - c->firstFrame, 3) << "wrapped to the start after 222 ms";
    // The rod moving high and right changes the pose, keeping the place in it.
    fishing::gPole->rodHeight = 2;
    fishing::gPole->rodSweep = 4;
    Run(25, 25);
    EXPECT_EQ(c->tag, 114);
    // Line in (under 0.25 m) with no fish: idle, the reel sound stopped.
    gInput.left = 0;
    fishing::gPole->lineOut = 0.2f;
    Run(25, 25);
    EXPECT_EQ(c->action, Act::kIdle);
    EXPECT_EQ(c->tag, fishing::MotionTag::kIdle);
    ASSERT_FALSE(sound->stopped.empty());
    EXPECT_EQ(sound->stopped.back(), 3104);
    fishing::DestroyPole();
}

TEST_F(CasterTest, ARightClickWithoutAFishEndsReeling) {
    fishtest::RegisterShape(fishing::kPoleShapeName, {-0.01f, 0, -0.025f}, {0.01f, 2, 0.025f}, 1.0f);
    Caster* c = MakeCaster();
    fishing::CreatePole();
    fishing::SetCasterAction(Act::kReeling);
    // With 10 m of line out, reeling cannot end because the line is in, so the click below is the
    // only cause left.
    fishing::gPole->lineOut = 10.0f;
    Run(50);
    EXPECT_EQ(c->action, Act::kReeling);
    Click(&gInput.right);
    Run(25, 25);
    EXPECT_EQ(c->action, Act::kIdle);
    EXPECT_EQ(gInput.right & GSBUTTON_PRESSED, 0u) << "the click is used up";
    fishing::DestroyPole();
}

// ---- holding the fish ---------------------------------------------------------------------

TEST_F(CasterTest, HoldingAFishIgnoresALeftClickWithin750ms) {
    Caster* c = MakeCaster();
    fishing::SetCasterAction(Act::kHoldFish);
    EXPECT_EQ(c->action, Act::kHoldFish);
    EXPECT_EQ(c->tag, 600);
    // Unlike a cast, the hold takes its length from the motion file: 40 frames of 33.33 ms, cut to
    // 1333 ms.
    EXPECT_EQ(c->cycleDuration, static_cast<i32>(castertest::kHoldFrames * 33.333333f));
    EXPECT_EQ(fishing::GetCameraView(), 2);
    Run(50);
    Run(450);
    // The click is set after 500 ms and seen by the update at 550 ms, still inside the 750 ms
    // guard.
    Click(&gInput.left);
    Run(50);
    EXPECT_EQ(c->action, Act::kHoldFish) << "a click at 500 ms is ignored";
    // Takes the hold to 800 ms, past the guard. If the early click were only put off and not
    // dropped, the fish would be put away here.
    Run(250);
    EXPECT_EQ(c->action, Act::kHoldFish) << "the early click does not count later";
    Click(&gInput.left);
    Run(50);
    EXPECT_EQ(c->action, Act::kPutFishAway) << "a click after 750 ms ends the hold";
    EXPECT_EQ(fishing::GetCameraView(), 2);
    // Put away once no fish is active and the catch panel is closed.
    gSeen.catchPanel = true;
    // An open catch panel keeps the angler in this action, however many updates pass.
    Run(50);
    EXPECT_EQ(c->action, Act::kPutFishAway);
    gSeen.catchPanel = false;
    Run(50);
    EXPECT_EQ(c->action, Act::kIdle);
    // The panel controls are refreshed once for the whole hold, and the camera then leaves view 2
    // for the angler's own view.
    EXPECT_EQ(gSeen.swaps, 1);
    EXPECT_EQ(fishing::GetCameraView(), 0);
}

TEST_F(CasterTest, HoldingAFishEndsAtOnceOnARightClickOrAtTheMotionsEnd) {
    Caster* c = MakeCaster();
    fishing::SetCasterAction(Act::kHoldFish);
    Run(50);
    // The 750 ms guard covers only the left button; this click comes after 50 ms and counts at
    // once.
    Click(&gInput.right);
    Run(10, 10);
    EXPECT_EQ(c->action, Act::kPutFishAway);
    // Another hold request while putting away changes nothing.
    fishing::SetCasterAction(Act::kHoldFish);
    EXPECT_EQ(c->action, Act::kPutFishAway);

    c->GoIdle();
    fishing::SetCasterAction(Act::kHoldFish);
    // Runs 400 ms past the 1333 ms of the motion, which leaves several updates for the put-away to
    // finish, as no catch panel is open.
    Run(c->cycleDuration + 400, 50);
    EXPECT_EQ(c->action, Act::kIdle) << "the motion ran out and the fish was put away";

    // In a network game the hold jumps to its last frame and ends.
    gSession.network.inProgress = gSession.network.online = true;
    fishing::SetCasterAction(Act::kHoldFish);
    // The first frame shown is already the last, and a cycle of 1 ms means the next update finds
    // the motion over, without a click.
    EXPECT_EQ(c->currentFrame, c->lastFrame);
    EXPECT_EQ(c->cycleDuration, 1);
    Run(10, 10);
    EXPECT_EQ(c->action, Act::kPutFishAway);
}

TEST_F(CasterTest, ThePutAwayRestoresTheViewOfTheCatch) {
    Caster* c = MakeCaster(0, 1);
    fishing::SetCasterAction(Act::kHoldFish);
    EXPECT_EQ(c->savedView, 1);
    // The view saved when the hold began has to win over this preference; otherwise the angler
    // would come back in third person with M3Motion.
    fishing::gCasterPrefs.view = 0;  // changed meanwhile
    Click(&gInput.right);
    // Two updates are needed: the first takes the click and starts putting the fish away, the
    // second finishes it and brings the view back.
    Run(20, 10);
    EXPECT_EQ(c->action, Act::kIdle);
    EXPECT_EQ(c->view, 1);
    EXPECT_EQ(fishing::gCasterAnim->fileName, "M1Motion.gsa");
}

// ---- gesture cast -------------------------------------------------------------------------

class GestureTest : public CasterTest {
protected:
    // Moves the aim point and sets the button as held or up, without the pressed flag that Click
    // sets. Nothing is evaluated until the next Run updates the angler.
    void Pointer(i32 x, i32 y, bool down) {
        fishing::SetAimPoint(x, y, 0);
        gInput.left = down ? GSBUTTON_DOWN : 0;
    }
};

TEST_F(GestureTest, ASwingReleasedAtRestLaunchesAndFollowsThrough) {
    Caster* c = MakeCaster();
    fishing::SetCastType(5);
    // Starts the swing on the left, where tags begin at 300, so that the change to the centre side
    // at the launch can be seen.
    c->side = fishing::kSideLeft;
    Pointer(300, 200, true);
    fishing::SetCasterAction(Act::kGesture);
    EXPECT_EQ(c->action, Act::kGesture);
    EXPECT_EQ(c->tag, 300 + 5);
    // Backswing: 25 pixels down.
    Pointer(300, 225, true);
    Run(30, 30);
    // Screen y grows downwards, so 225 is a pull back of 25 pixels, enough to count as a
    // backswing. The 5 pixels in the next test are not.
    EXPECT_FALSE(fishing::gGesture.waiting);
    // The swing forward, then the button up with the pointer still.
    Pointer(300, 180, true);
    Run(30, 30);
    Pointer(300, 130, true);
    Run(30, 30);
    // The pull matches the last step, from 180 to 130, and not the 95 pixels travelled since the
    // end of the backswing.
    EXPECT_EQ(fishing::gGesture.pull, 50);
    // The button goes up with the pointer where it was, so one update takes both moments: the
    // release and the rest.
    Pointer(300, 130, false);
    Run(30, 30);
    EXPECT_TRUE(fishing::gGesture.buttonUpTaken);
    EXPECT_TRUE(fishing::gGesture.restTaken);
    // The motion waits at the Overhand's hold frame (17), then the launch.
    Run(1000, 30);
    // At the cast's 2000 ms for 40 frames, frame 17 comes after 850 ms, which the 1000 ms run here
    // passes. The launch then goes on with the centre motion, tag 205.
    EXPECT_EQ(c->action, Act::kGestureFollowThrough);
    EXPECT_EQ(c->side, fishing::kSideCentre);
    EXPECT_EQ(c->tag, 200 + 5);
}

TEST_F(GestureTest, LettingGoBeforeTheBackswingCastsAtTheMarker) {
    Caster* c = MakeCaster();
    Pointer(300, 200, true);
    fishing::SetCasterAction(Act::kGesture);
    Pointer(300, 205, false);
    Run(30, 30);
    EXPECT_TRUE(fishing::gGesture.earlyRelease);
    Run(1500, 30);
    // The result is the follow-through of an ordinary cast, not that of a gesture: without a
    // backswing there is no swing to launch from.
    EXPECT_EQ(c->action, Act::kFollowThrough);
}

TEST_F(GestureTest, TheMotionWaitsAtTheHoldFrameUntilBothMomentsAreTaken) {
    Caster* c = MakeCaster();
    fishing::SetCastType(0);  // Flip: hold frame 30
    Pointer(300, 200, true);
    fishing::SetCasterAction(Act::kGesture);
    Pointer(300, 230, true);
    Run(30, 30);
    Pointer(300, 150, true);
    Run(1900, 30);  // held down and moving no more: at rest, button still down
    EXPECT_EQ(c->action, Act::kGesture);
    // Played freely at the cast's pace, the motion would be near frame 38 after 1930 ms. It stands
    // at 30 because the button has not come up, although the pointer is at rest.
    EXPECT_EQ(c->currentFrame, c->firstFrame + 30);
    // A right click cancels.
    Click(&gInput.right);
    Run(30, 30);
    EXPECT_EQ(c->action, Act::kIdle);
}

// ---- the rod shape and the camera ---------------------------------------------------------

TEST_F(CasterTest, TheRodShapeFollowsTheAction) {
    Caster* c = MakeCaster();
    // The shape is chosen during an update, so each change of action is followed by a short run
    // before the shape is read.
    Run(10, 10);
    EXPECT_EQ(c->rodShape, fishing::CasterShape(fishing::kNoRodShape)) << "no rod: the middle-left reel";
    fishing::SetCastType(3);
    fishing::SetCasterAction(Act::kCast);
    Run(10, 10);
    EXPECT_EQ(c->rodShape, fishing::CasterShape(fishing::CastPoseIndex(1, 3)));
    c->GoIdle();
    fishing::SetCasterAction(Act::kHoldFish);
    Run(10, 10);
    ASSERT_EQ(c->rodShape, fishing::CasterShape(fishing::kFishPickShape));
    EXPECT_NEAR(c->rodShape->rotation.z, c->rotation.z - 0.17453294f, 1e-6) << "10 degrees less than the angler";
    Point3F base{}, aim{};
    EXPECT_TRUE(c->GetRodPoints(&base, &aim));
    // Without a loaded rod shape there are no rod points and the fish is held
    // at the angler.
    c->rodShape = nullptr;
    // This call reports failure through its result, so a caller must check it before using the two
    // points.
    EXPECT_FALSE(c->GetRodPoints(&base, &aim));
    c->GoIdle();
    c->basePosition = Point3F{1, 2, 3};
    Run(10, 10);
    // The update just run has picked a shape again, so it must be cleared a second time to reach
    // the fallback to the angler's position.
    c->rodShape = nullptr;
    const Point3F head = c->GetFishHeadPoint();
    EXPECT_EQ(head.x, c->position.x);
    EXPECT_EQ(head.y, c->position.y);
    // The update derives the position from the base. At heading 0 forward is +y, so y becomes
    // 5.833, and the seat height makes z 3.724.
    EXPECT_NEAR(c->position.y, 2 + 3.833f, 1e-4) << "seated 3.833 m forward in the boat";
    EXPECT_NEAR(c->position.z, 3 + 0.724f, 1e-4);
}

TEST_F(CasterTest, TheShellAndCameraReadTheAnglerThroughItsHooks) {
    // Connects the real functions to the hooks, so the calls below test the wiring as well as the
    // angler behind it.
    wiring::WireAppFromFishing();
    wiring::WireWorldFromFishing();
    EXPECT_FALSE(gAppFishingHooks.CasterExists());
    Caster* c = MakeCaster(1, 0);
    EXPECT_TRUE(gAppFishingHooks.CasterExists());
    EXPECT_EQ(gAppFishingHooks.CasterGender(), 1);
    fishing::SetCastType(4);
    EXPECT_EQ(fishing::AnglerCastType(), 4);
    fishing::SetCasterAction(Act::kCast);
    EXPECT_EQ(gAppFishingHooks.CasterActionState(), Act::kCast);
    // Back to idle first, as the change of gender and view asked for through the hook would be
    // refused during a cast.
    c->GoIdle();
    gAppFishingHooks.CreateCaster(0, 1);
    EXPECT_EQ(gAppFishingHooks.GetCameraView(), 1);
    Point3F p{}, r{};
    // Written directly and read without an update in between, which would work the position out
    // anew from the base.
    c->position = Point3F{5, 6, 7};
    EXPECT_TRUE(world::gCameraHooks.Angler(&p, &r));
    EXPECT_EQ(p.y, 6);
    // The hooks are globals that the fixture does not reset, so the test puts back the empty ones
    // for those that follow.
    gAppFishingHooks = AppFishingHooks{};
    world::gCameraHooks = world::CameraHooks{};
}

TEST_F(CasterTest, TheViewAngleReadsWrapped) {
    fishing::SetViewAngle(4.0f);
    // An angle past pi comes back as the same direction on the negative side: 4.0 reads as -2.283.
    // One already within the range is returned as it was.
    EXPECT_NEAR(fishing::GetViewAngle(), 4.0f - 2 * 3.14159265f, 1e-5);
    fishing::SetViewAngle(-0.5f);
    EXPECT_FLOAT_EQ(fishing::GetViewAngle(), -0.5f);
}

// A quarter turn of the view takes four seconds at 22.5 degrees a second:
// the angler is turning until it has come round, and not at all without one.
TEST_F(CasterTest, AQuarterTurnOfTheViewTakesFourSeconds) {
    constexpr f32 kQuarter = 1.5707963f;
    EXPECT_FALSE(fishing::ViewTurning()) << "no angler";
    Caster* c = MakeCaster();
    Run(100, 10);
    EXPECT_FALSE(fishing::ViewTurning());
    fishing::SetViewAngle(fishing::GetViewAngle() + kQuarter);
    EXPECT_TRUE(fishing::ViewTurning());
    // After 3.9 s the view has come 87.75 degrees of the 90, so it must still be turning. Steps of
    // 10 ms keep the time lost at the edges small.
    Run(3900, 10);
    EXPECT_TRUE(fishing::ViewTurning()) << "turned " << c->turnOffset;
    Run(200, 10);
    EXPECT_FALSE(fishing::ViewTurning());
    // By 4.1 s an unchecked turn would stand at 92.25 degrees, so this also shows that the turn
    // stops on its target and does not overshoot.
    EXPECT_NEAR(c->turnOffset, kQuarter, 1e-4);
    // And back the other way.
    fishing::SetViewAngle(fishing::GetViewAngle() - kQuarter);
    EXPECT_TRUE(fishing::ViewTurning());
    Run(4100, 10);
    EXPECT_FALSE(fishing::ViewTurning());
    EXPECT_NEAR(c->turnOffset, 0.0f, 1e-4);
}

TEST_F(CasterTest, CastingHidesTheVisibleChildWindowsAndIdleShowsThemAgain) {
    using namespace win;
    // The parent has to be visible itself: IsWindowVisible reports a child as hidden while any of
    // its parents is.
    HWND main = CreateWindowExA(0, "Button", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(main, nullptr);
    HWND shown = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, main, nullptr, nullptr,
                                 nullptr);
    HWND hidden = CreateWindowExA(0, "Button", "", WS_CHILD, 30, 0, 20, 20, main, nullptr, nullptr, nullptr);
    // The game area, where the 3D view is drawn, is a child as well: it stays.
    HWND view = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 30, 200, 70, main, nullptr, nullptr,
                                nullptr);
    ASSERT_TRUE(shown != nullptr && hidden != nullptr && view != nullptr);
    // Both window globals are kept, to be put back at the end, since the test's own windows are
    // destroyed there.
    const HWND before = gApp.mainWindow;
    const HWND viewBefore = gMainWindow.childWindow;
    gApp.mainWindow = main;
    gMainWindow.childWindow = view;
    Caster* c = MakeCaster();
    fishing::SetCasterAction(Act::kCast);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_EQ(GetPropA(view, "Caster"), nullptr);
    EXPECT_FALSE(IsWindowVisible(shown));
    // The property marks the windows that the cast itself has hidden. Going idle shows only marked
    // ones, so a window that was hidden all along carries no mark and is left alone.
    EXPECT_NE(GetPropA(shown, "Caster"), nullptr);
    EXPECT_EQ(GetPropA(hidden, "Caster"), nullptr);
    c->GoIdle();
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetPropA(shown, "Caster"), nullptr) << "the mark is removed";
    EXPECT_FALSE(IsWindowVisible(hidden)) << "a window hidden before stays hidden";
    EXPECT_TRUE(IsWindowVisible(view));
    // The globals are restored before the windows go, so they never refer to a destroyed one.
    // Destroying the parent destroys its three children too.
    gApp.mainWindow = before;
    gMainWindow.childWindow = viewBefore;
    DestroyWindow(main);
}

// ---- saved games --------------------------------------------------------------------------

TEST_F(CasterTest, TheSavedChunkCarriesTheCastType) {
    MakeCaster();
    fishing::SetCastType(3);
    u8 bytes[Caster::kChunkBytes] = {};
    // The stream works on the array itself, so the saved bytes can be checked and altered in place
    // below.
    MemRWStream out(sizeof bytes, bytes);
    ASSERT_TRUE(Caster::Save(&out));
    EXPECT_EQ(out.GetPosition(), Caster::kChunkBytes);
    // The first byte holds the version and the byte at offset 4 the cast type; both values are
    // small enough to be read from a single byte.
    EXPECT_EQ(bytes[0], 1);  // version
    EXPECT_EQ(bytes[4], 3);

    // Moves away from the saved type, so that the 3 seen after loading can only come from the
    // chunk.
    fishing::SetCastType(6);
    MemRWStream in(sizeof bytes, bytes);
    ASSERT_TRUE(Caster::Load(&in));
    EXPECT_EQ(gCaster->castType, 3);

    // A short chunk changes nothing; a type out of range gives Overhand.
    MemRWStream shortIn(5, bytes);
    // Five bytes reach just as far as the byte with the type, yet the load is refused as a whole
    // and the angler keeps its type.
    EXPECT_FALSE(Caster::Load(&shortIn));
    EXPECT_EQ(gCaster->castType, 3);
    bytes[4] = 9;
    MemRWStream bad(sizeof bytes, bytes);
    // A bad type does not make the load fail: it returns true and puts the default in place of the
    // 9.
    ASSERT_TRUE(Caster::Load(&bad));
    EXPECT_EQ(gCaster->castType, fishing::kDefaultCastType);
    EXPECT_FALSE(Caster::Save(nullptr));
    EXPECT_FALSE(Caster::Load(nullptr));
}

}  // namespace
