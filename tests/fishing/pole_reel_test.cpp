// The rod's frame: reel speed with a fish on, the drag limit and the break
// threshold, the tension caps of the fight, the strain gauge and counter,
// the parting of the line, the lost-fish message, reeling and pay-out with
// the lure in the water, and a frame of no time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/joystick.h"
#include "fishing/caster.h"
#include "fishing/fishmanager.h"
#include "fishing/strike.h"
#include "reel_fixture.h"

namespace {

using fishing::Fish;
using fishing::gRodHooks;
using fishing::gPoleSettings;
using fishing::Pole;
using reeltest::gRecord;
using reeltest::Played;

constexpr f32 kPi = std::numbers::pi_v<f32>;

class PoleReelTest : public reeltest::ReelTest {
protected:
    void SetUp() override {
        reeltest::ReelTest::SetUp();
        pole = new Pole(nullptr, media, lakeView);
        fishing::gPole = pole;
        gPoleSettings.lineTest = 10;
        gPoleSettings.drag = 0;
        gPoleSettings.reelSpeed = 1.0f;
        gPoleSettings.type = 1;
    }
    // The lure linked into the game objects (cast), at the point.
    void CastLure(Point3F at) {
        lure.position = at;
        lure.InsertInList(&world::GameObjectList);
        fishing::gLure = &lure;
    }
    // The fish on the line: it pulls with the line stiffness 400 and steps
    // 50 ms a frame.
    void Hook(Fish& fish) {
        fish.fishPull = 400;
        fish.frameStep = 0.05f;
        pole->hookedFish = &fish;
    }
    Pole* pole = nullptr;
    fishing::Lure lure{nullptr, media, lakeView};
};

TEST_F(PoleReelTest, ReelSpeedWithAFishIsCutOnAShortLine) {
    struct Case {
        f32 reelSpeed, lineOut, expected;
    };
    const Case cases[] = {
        {1.8f, 4.0f, 1.2f},  {1.8f, 7.0f, 1.4f},  {1.8f, 12.0f, 1.6f}, {1.8f, 15.0f, 1.8f},
        {1.8f, 20.0f, 1.8f}, {1.2f, 4.0f, 1.0f},  {1.4f, 12.0f, 1.2f}, {0.6f, 4.0f, 0.6f},
        {1.0f, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        gPoleSettings.reelSpeed = c.reelSpeed;
        pole->lineOut = c.lineOut;
        EXPECT_NEAR(pole->FightReelSpeed(), c.expected, 1e-5f) << c.reelSpeed << " at " << c.lineOut;
    }
}

// Reeling with a fish on takes the cut speed x the fish's frame time.
TEST_F(PoleReelTest, ReelingAFishTakesTheCutSpeedTimesTheFishFrameTime) {
    fishing::Caster caster{media};
    caster.action = 8;
    fishing::gCaster = &caster;
    Fish fish{nullptr, media};
    fish.position = {0, 4, 0};
    fish.stamina = 100;
    Hook(fish);
    CastLure(fish.position);
    gPoleSettings.reelSpeed = 1.8f;
    pole->lineOut = 4.0f;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    fish.frameStep = 0.05f;
    pole->Update();
    EXPECT_NEAR(pole->reeledThisFrame, 1.2f * 0.05f, 1e-6f);
    EXPECT_EQ(pole->reelEngaged, 1);
    EXPECT_TRUE(Played(3104));

    // The button up: nothing reeled, the reel sound stops.
    gInput.left = 0;
    gRecord.stopped.clear();
    pole->Update();
    EXPECT_EQ(pole->reeledThisFrame, 0.0f);
    EXPECT_EQ(gRecord.stopped, std::vector<i32>{3104});
    fishing::gCaster = nullptr;
}

TEST_F(PoleReelTest, DragLimitFollowsTheLineAngleAndTheRodHeight) {
    // Drag 0 on a 10 lb line: strength 5.
    ASSERT_FLOAT_EQ(fishing::GetLineStrength(), 5.0f);
    struct Case {
        f32 angle;
        i32 height;
        f32 expected;
    };
    const Case cases[] = {{0, 1, 5.0f}, {kPi, 1, 5.625f}, {kPi, 2, 8.4375f}, {kPi, 0, 2.8125f}, {0, 2, 7.5f}};
    for (const Case& c : cases) {
        pole->lineAngle = c.angle;
        pole->rodHeight = c.height;
        EXPECT_NEAR(pole->DragLimit(fishing::GetLineStrength()), c.expected, 1e-5f) << c.angle << " " << c.height;
    }
}

TEST_F(PoleReelTest, BreakThresholdFollowsSkillAndReelSpeed) {
    struct Case {
        i32 skill;
        f32 reelSpeed, expected;
    };
    // f moves toward 1 by (speed - 1) x 1.25 of the way: at 1.8, all the way.
    const Case cases[] = {{0, 1.0f, 13.0f}, {1, 1.0f, 12.0f}, {2, 1.0f, 10.0f},
                          {0, 1.4f, 11.5f}, {0, 1.8f, 10.0f}, {1, 0.6f, 12.0f}};
    for (const Case& c : cases) {
        gSession.player.skillLevel = c.skill;
        gPoleSettings.reelSpeed = c.reelSpeed;
        EXPECT_NEAR(Pole::BreakThreshold(), c.expected, 1e-4f) << c.skill << " " << c.reelSpeed;
    }
}

// A hooked fish deep under the water, the line stretched a lot.
// A hooked fish whose body, once given a half height, reaches that far above
// and below its middle (without one: the game's extent of its shape).
class HookedFish : public Fish {
public:
    explicit HookedFish(const fishing::FishingMedia& media) : Fish(nullptr, media) {}
    void UpdateExtent() override {
        if (halfBody < 0) return Fish::UpdateExtent();
        top = position.z + halfBody;
        bottom = position.z - halfBody;
    }
    f32 halfBody = -1;
};

class FightTest : public PoleReelTest {
protected:
    void SetUp() override {
        PoleReelTest::SetUp();
        fish.position = {0, 10, -3};
        fish.top = -2.8f;
        fish.bottom = -3.2f;
        fish.weight = 50;
        fish.stamina = 0;
        Hook(fish);
        pole->rodTip = {0, 0, 2};
        pole->position = {0, -2, 1};
        pole->reelEngaged = 1;
        pole->fishWaterHeight = 0;
        CastLure(fish.position);
    }
    f32 TipToFish() const {
        const Point3F d{fish.position.x - pole->rodTip.x, fish.position.y - pole->rodTip.y,
                        fish.position.z - pole->rodTip.z};
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    HookedFish fish{media};
};

TEST_F(FightTest, AnExhaustedFishUnderWaterNeverPullsMoreThanTheBreakThreshold) {
    gPoleSettings.drag = 4;  // strength 13
    gSession.player.skillLevel = 0;       // B = 13
    pole->lineAngle = kPi;
    pole->rodHeight = pole->previousHeight = 2;  // D = 13 x 1.125 x 1.5
    pole->lineOut = TipToFish() - 3.0f;          // 3 m of stretch
    ASSERT_GT(pole->DragLimit(fishing::GetLineStrength()), Pole::BreakThreshold());
    pole->FightFish();
    EXPECT_NEAR(pole->tension, 13.0f - 0.001f, 1e-4f);
}

// With stamina left, a steady rod and D above B, the tension may pass D.
TEST_F(FightTest, TensionIsCappedAtTheDragLimitUnlessTheFishFightsAStillRod) {
    gPoleSettings.drag = 4;
    pole->lineAngle = kPi;
    pole->rodHeight = 2;
    fish.stamina = 500;
    pole->lineOut = TipToFish() - 0.5f;  // T = 400 x 0.5 x 1.625 = 325
    struct Case {
        i32 previousHeight;
        f32 expected;
    };
    const f32 drag = pole->DragLimit(fishing::GetLineStrength());
    const Case cases[] = {{2, 325.0f}, {1, drag}};
    for (const Case& c : cases) {
        fish.position = {0, 10, -3};
        fish.top = -2.8f, fish.bottom = -3.2f;
        pole->lineOut = TipToFish() - 0.5f;
        pole->previousHeight = c.previousHeight;
        pole->FightFish();
        EXPECT_NEAR(pole->tension, c.expected, 1e-3f) << c.previousHeight;
    }
}

// Without reel engaged the drag holds nothing: the fish takes line.
TEST_F(FightTest, AFishPullingAgainstAFreeSpoolTakesLine) {
    pole->reelEngaged = 0;
    pole->lineOut = TipToFish() - 1.0f;
    const f32 before = pole->lineOut;
    pole->FightFish();
    EXPECT_EQ(pole->tension, 0.0f);
    EXPECT_NEAR(pole->lineOut, TipToFish(), 1e-4f);
    EXPECT_GT(pole->lineOut, before);
    EXPECT_FALSE(Played(3102));  // the drag sound only with the reel engaged
}

// A fish out of the water below a rod tip higher than the line is long
// hangs from the tip: the line takes up all its stretch and the tension is
// the fish's weight in pounds.
TEST_F(FightTest, AFishHangingFromTheTipPullsItsWeight) {
    fish.position = {0, 1, 0.5f};
    fish.top = 0.6f, fish.bottom = 0.4f;
    fish.weight = 50;
    pole->fishWaterHeight = 0;
    pole->surfaceFlag = 0;  // it was out of the water last frame too
    pole->lineOut = 1.0f;
    pole->FightFish();
    EXPECT_NEAR(pole->tension, 5.0f, 1e-5f);
    EXPECT_NEAR(TipToFish(), 1.0f, 1e-4f);
    EXPECT_EQ(fish.requestedState, fishing::FishState::kLanding);
    // The same fish in the water is pulled only as far as the drag allows.
    fish.position = {0, 1, -0.5f};
    fish.top = -0.4f, fish.bottom = -0.6f;
    fish.stamina = 100;
    pole->lineOut = 1.0f;
    const f32 before = TipToFish();
    pole->FightFish();
    EXPECT_NEAR(pole->tension, pole->DragLimit(fishing::GetLineStrength()), 1e-4f);
    EXPECT_GT(TipToFish(), 1.0f + 0.1f);
    EXPECT_LT(TipToFish(), before);
}

// A fish breaking the surface on a tight line is held down with its middle
// mark on the water, unless it is jumping.
TEST_F(FightTest, AFishAtTheSurfaceIsHeldDownUnlessItJumps) {
    fish.halfBody = 0.2f;
    const auto mark = [&] { return fish.bottom + (fish.top - fish.bottom) * 0.47619048f; };
    for (bool jumping : {false, true}) {
        fishing::gFight.jumpPhase = jumping ? 2 : 0;
        fish.position = {0, 10, 0.1f};
        fish.stamina = 100;
        pole->surfaceFlag = 1;
        pole->lineOut = TipToFish() - 0.5f;
        pole->FightFish();
        ASSERT_GT(pole->tension, 0.0f);
        if (jumping) {
            EXPECT_GT(mark(), 0.05f);
        } else {
            EXPECT_NEAR(mark(), 0.0f, 1e-4f);
            EXPECT_NEAR(fish.position.z - fish.bottom, 0.2f, 1e-4f);  // moved as one
        }
        EXPECT_EQ(pole->surfaceFlag, 0);
    }
    fishing::gFight.jumpPhase = 0;
}

// One frame of the game objects (the rod's fight and the fish manager's pass
// over the fish list) steps the hooked fish once; the rod's own step after
// its pull only moves the fish's transform along.
TEST_F(PoleReelTest, AHookedFishIsSteppedOncePerFrame) {
    struct CountingFish : Fish {
        void Update() override { ++steps; }
        void UpdateTransform() override {
            transformedAt = position;
            Fish::UpdateTransform();
        }
        i32 steps = 0;
        Point3F transformedAt{0, 0, 0};
    };
    fishing::Caster caster{media};
    caster.action = 8;
    fishing::gCaster = &caster;
    auto* fish = new CountingFish;  // joins the fish list
    fish->position = {0, 10, -3};
    fish->stamina = 100;
    Hook(*fish);
    pole->rodTip = {0, 0, 2};
    CastLure(fish->position);
    auto* manager = new fishing::FishManager;
    // A population already built around the boat: the manager only runs its lists.
    fishing::gFishPopulation = fishing::FishPopulation{};
    fishing::gFishPopulation.target = 1;
    for (i32 frame = 1; frame <= 4; ++frame) {
        fishtest::AdvanceClock(50);
        world::UpdateObjectList(&world::GameObjectList);
        ASSERT_EQ(pole->hookedFish, fish);
        EXPECT_EQ(fish->steps, frame);
        // The transform follows the place the rod pulled the fish to.
        EXPECT_EQ(fish->transformedAt.x, fish->position.x);
        EXPECT_EQ(fish->transformedAt.y, fish->position.y);
        EXPECT_EQ(fish->transformedAt.z, fish->position.z);
    }
    delete manager;  // deletes the fish with it
    fishing::gFishPopulation = fishing::FishPopulation{};
    fishing::gCaster = nullptr;
}

TEST_F(FightTest, AnEmptySpoolPartsTheLineAtOnce) {
    pole->lineOut = fishing::kMaxLineOut;
    fish.position = {0, 70, -3};
    pole->FightFish();
    EXPECT_EQ(pole->strainCounter, 40);
}

// After a pause the frame can take no time: no velocity from a division by it.
TEST_F(FightTest, AFrameOfNoTimeLeavesTheFishVelocityAlone) {
    fish.stamina = 100;
    fish.velocity = {0.5f, 0, 0};
    pole->lineOut = TipToFish() - 0.5f;
    fish.frameStep = 0;
    pole->FightFish();
    EXPECT_GT(pole->tension, 0.0f);
    EXPECT_EQ(fish.velocity.x, 0.5f);
    EXPECT_EQ(fish.velocity.y, 0.0f);
    EXPECT_TRUE(std::isfinite(fish.velocity.z));
    // With time, the pull moves the fish and so its velocity.
    fish.frameStep = 0.05f;
    pole->lineOut = TipToFish() - 0.5f;
    pole->FightFish();
    EXPECT_NE(fish.velocity.y, 0.0f);
}

TEST_F(FightTest, AFishAtTheTipOnAShortLineIsLanded) {
    fish.position = {0, 0.5f, 1.5f};
    fish.top = 1.6f, fish.bottom = 1.4f;
    pole->lineOut = 1.0f;
    pole->FightFish();
    EXPECT_EQ(fish.requestedState, fishing::FishState::kLanding);
    // Farther out it is not.
    fish.requestedState = -1;
    fish.position = {0, 10, -3};
    pole->lineOut = 10.0f;
    pole->FightFish();
    EXPECT_EQ(fish.requestedState, -1);
}

// From skill Medium a slack line lets the fish go after 3 s, on a draw whose low byte is 100.
TEST_F(FightTest, ASlackLineLosesTheFishAfterThreeSecondsOnTheRightDraw) {
    gSession.player.skillLevel = 1;
    fish.stamina = 100;
    fish.weight = 5;  // half a pound: reported as 1 lb
    const auto slackFrame = [&] {
        pole->lineOut = TipToFish() + 2.0f;
        pole->FightFish();
    };
    slackFrame();
    EXPECT_EQ(pole->slackTimerRunning, 1);
    fishtest::AdvanceClock(400);
    slackFrame();
    reeltest::NextDrawLowByte100(true);
    slackFrame();
    EXPECT_TRUE(gRecord.texts.empty());  // not 3 s yet
    for (int i = 0; i < 8; ++i) {
        fishtest::AdvanceClock(400);  // steps of game time: each frame reads the clock
        reeltest::NextDrawLowByte100(false);
        slackFrame();
    }
    EXPECT_TRUE(gRecord.texts.empty());
    reeltest::NextDrawLowByte100(false);
    slackFrame();
    EXPECT_TRUE(gRecord.texts.empty());
    reeltest::NextDrawLowByte100(true);
    slackFrame();
    ASSERT_EQ(gRecord.texts.size(), 1u);
    EXPECT_EQ(std::count(gRecord.stopped.begin(), gRecord.stopped.end(), 1000), 1);
    // No text table: the reload notice stands in for the message.
    EXPECT_EQ(gRecord.texts[0], "Error: -Generic.gsv needs to be reloaded.");

    // At skill Easy the line may stay slack.
    gRecord = reeltest::Record{};
    gSession.player.skillLevel = 0;
    pole->slackTimerRunning = 0;
    for (int i = 0; i < 10; ++i) {
        fishtest::AdvanceClock(400);
        reeltest::NextDrawLowByte100(true);
        slackFrame();
    }
    EXPECT_EQ(pole->slackTimerRunning, 0);
    EXPECT_TRUE(gRecord.texts.empty());
}

TEST_F(PoleReelTest, StrainSoundStepsFollowTheTable) {
    struct Case {
        i32 level, interval, variant;
    };
    const Case cases[] = {{0, 950, 0},  {4, 750, 0},   {5, 700, 1},   {14, 250, 2},  {15, 250, 3}, {20, 175, 3},
                          {21, 175, 4}, {25, 125, 4},  {26, 125, 5},  {29, 125, 5},  {30, 100, 6}, {33, 75, 6},
                          {34, 75, 6},  {35, 50, 7},   {39, 50, 7},   {40, 50, 7},   {59, 50, 7}};
    for (const Case& c : cases) {
        i32 interval = -1, variant = -1;
        Pole::StrainSoundStep(c.level, &interval, &variant);
        EXPECT_EQ(interval, c.interval) << c.level;
        EXPECT_EQ(variant, c.variant) << c.level;
    }
}

// With the hook set and tension above the line test, the counter climbs one
// a frame and the gauge shows the counter, not the tension.
TEST_F(PoleReelTest, StrainGaugeReadsTheCounterWhileTheLineIsOverloaded) {
    Fish fish{nullptr, media};
    Hook(fish);
    pole->frameWatch.Elapsed(false);
    for (int frame = 0; frame < 10; ++frame) {
        fishtest::AdvanceClock(100);
        pole->tension = 30.0f + static_cast<f32>(frame) * 7.0f;
        pole->UpdateStrain();
    }
    EXPECT_EQ(pole->strainCounter, 10);
    EXPECT_EQ(pole->strainGauge[0], 250.0f);
    EXPECT_EQ(pole->strainGauge[1], 250.0f);
    // Strain sounds start at level 5 (variant 1), never faster than their
    // interval.
    // 100 ms a frame: level 7 plays at 700 ms; levels 8..10 come sooner
    // than their intervals after it.
    ASSERT_EQ(gRecord.played.size(), 1u);
    EXPECT_EQ(gRecord.played[0].id, 3190);
    EXPECT_EQ(gRecord.played[0].priority, 1000);
    EXPECT_EQ(pole->strainSoundPlayed, 1);

    // Under the line test the counter falls back, and the gauge with it.
    pole->tension = 4.0f;
    pole->UpdateStrain();
    EXPECT_EQ(pole->strainCounter, 9);
    EXPECT_EQ(pole->strainGauge[0], 225.0f);

    // Without the hook set the tension alone shows.
    fishing::gFight.hooked = false;
    pole->strainCounter = 0;
    pole->tension = 6.0f;
    pole->UpdateStrain();
    EXPECT_EQ(pole->strainCounter, 0);
    EXPECT_EQ(pole->strainGauge[0], 600.0f);
    pole->tension = 25.0f;
    pole->UpdateStrain();
    EXPECT_EQ(pole->strainGauge[0], 1000.0f);
}

TEST_F(PoleReelTest, TheLinePartsAtFortyAndTheFishIsLostAtSixty) {
    Fish fish{nullptr, media};
    fish.weight = 37;
    Hook(fish);
    pole->strainCounter = 39;
    pole->tension = 50;
    pole->UpdateStrain();
    ASSERT_EQ(pole->strainCounter, 40);
    EXPECT_FALSE(Played(3199));

    gRecord.feedback.clear();
    pole->UpdateStrain();
    EXPECT_EQ(pole->tension, 0.0f);
    EXPECT_TRUE(Played(3199));  // a 10 lb line snaps audibly
    EXPECT_EQ(gRecord.feedback, std::vector<i32>{0});
    EXPECT_EQ(pole->strainCounter, 41);
    for (int frame = 41; frame < 59; ++frame) pole->UpdateStrain();
    EXPECT_EQ(pole->strainCounter, 59);
    EXPECT_TRUE(gRecord.texts.empty());
    pole->UpdateStrain();
    EXPECT_EQ(pole->strainCounter, 0);
    EXPECT_EQ(std::count(gRecord.stopped.begin(), gRecord.stopped.end(), 1000), 1);
    ASSERT_EQ(gRecord.texts.size(), 1u);
    EXPECT_EQ(gRecord.texts[0], "The line broke! Your 3 lb fish got away.");
    EXPECT_EQ(gRecord.textPlaces, (std::vector<i32>{-7777, -7778, 2500}));

    // A line of 30 lb or more parts silently.
    gRecord = reeltest::Record{};
    gPoleSettings.lineTest = 30;
    pole->strainCounter = 40;
    pole->UpdateStrain();
    EXPECT_FALSE(Played(3199));
}

// While the counter is 40 or more the frame does not fight the fish, and the
// force feedback runs at its full level.
TEST_F(PoleReelTest, APartedLineStopsTheFightAndShakesAtFullLevel) {
    Fish fish{nullptr, media};
    fish.position = {0, 10, 0};
    Hook(fish);
    lure.position = fish.position;
    lure.InsertInList(&world::GameObjectList);
    fishing::gLure = &lure;
    pole->strainCounter = 45;
    pole->lineOut = 3.0f;
    pole->Update();
    EXPECT_EQ(fish.position.y, 10.0f);  // not pulled
    EXPECT_EQ(pole->strainCounter, 46);
    ASSERT_FALSE(gRecord.feedback.empty());
    EXPECT_EQ(gRecord.feedback.back(), static_cast<i32>(10 * 1.5f + 40));
}

TEST_F(PoleReelTest, LostFishMessageCutsTheTextAtItsPercentSign) {
    struct Case {
        const char* text;
        i32 weight;
        const char* expected;
    };
    const Case cases[] = {
        {"You lost a % fish!", 5, "You lost a 1 lb fish!"},
        {"You lost a % fish!", 0, "You lost a 1 lb fish!"},
        {"You lost a % fish!", 129, "You lost a 12 lb fish!"},
        {"%", 20, "2 lb"},
        {"A %d % and %s", 30, "A 3 lbd % and %s"},  // only the first '%' splits; the rest is plain text
        {"No sign here", 30, "Error: -Generic.gsv needs to be reloaded."},
        {nullptr, 30, "Error: -Generic.gsv needs to be reloaded."},
    };
    for (const Case& c : cases) {
        char out[128];
        fishing::FormatLostFishMessage(out, sizeof out, c.text, c.weight);
        EXPECT_STREQ(out, c.expected) << (c.text ? c.text : "null");
    }
    // A long text from the data is cut at the buffer's end.
    std::string longText(300, 'x');
    longText += "%";
    char small[16];
    std::memset(small, '#', sizeof small);
    fishing::FormatLostFishMessage(small, sizeof small, longText.c_str(), 10);
    EXPECT_EQ(std::strlen(small), 15u);
}

TEST_F(PoleReelTest, WithTheLureNotOutTheRodStraightensAndRamps) {
    pole->time = 500;
    pole->Update();
    EXPECT_EQ(gRecord.ramps, 1);
    EXPECT_TRUE(gRecord.feedback.empty());
    // A lure made but not cast is not out either.
    fishing::gLure = &lure;
    pole->Update();
    EXPECT_EQ(gRecord.ramps, 2);
}

TEST_F(PoleReelTest, ReelingTheLureTakesLineButNeverAllOfIt) {
    fishing::Caster caster{media};
    caster.action = 7;
    fishing::gCaster = &caster;
    gPoleSettings.reelSpeed = 1.4f;
    gPoleSettings.type = 0;
    CastLure({0, 5, 0});
    pole->lineOut = 6.0f;
    gInput.left = GSBUTTON_PRESSED | GSBUTTON_DOWN;
    pole->Update();  // the first frame takes no time
    fishtest::AdvanceClock(50);
    const f32 before = pole->lineOut;
    pole->Update();
    EXPECT_NEAR(pole->reeledThisFrame, 1.4f * 0.05f, 1e-5f);
    EXPECT_NEAR(pole->lineOut, before - 1.4f * 0.05f, 1e-4f);
    EXPECT_TRUE(Played(3105));  // the spinning reel
    // A long frame counts as 0.1 s; the line never goes below 0.01 m.
    pole->lineOut = 0.05f;
    fishtest::AdvanceClock(400);
    pole->Update();
    EXPECT_NEAR(pole->reeledThisFrame, 0.14f, 1e-5f);
    EXPECT_GE(pole->lineOut, 0.01f);
    fishing::gCaster = nullptr;
}

// A lure pulled away from the tip faster than the line allows takes line
// off the engaged reel's drag.
TEST_F(PoleReelTest, ALurePulledAwayPaysOutLineThroughTheDrag) {
    CastLure({0, 10, 0});
    lure.speed = 3.0f;  // k = 20.25
    pole->reelEngaged = 1;
    pole->rodTip = {0, 0, 0};
    pole->lineOut = 8.0f;
    pole->Update();
    // Slack -2 would pull 40.5 against a drag of 5: the drag gives line.
    EXPECT_GT(pole->lineOut, 8.0f + 0.1f);
    EXPECT_TRUE(Played(3102));
    // A lure at rest pulls nothing: the line simply follows it out, with no
    // division by its zero stiffness.
    lure.speed = 0;
    pole->lineOut = 8.0f;
    lure.position = {0, 10, 0};
    pole->Update();
    EXPECT_NEAR(pole->lineOut, 10.0f, 1e-4f);
    EXPECT_EQ(pole->tension, 0.0f);
}

// The pointer moves the rod a step per frame (more than 10 pixels), a fast
// move (more than 100) flicks it; small moves leave the joystick in charge.
TEST_F(PoleReelTest, PointerAndJoystickMoveTheRodHeightAndSweep) {
    // The program's joystick, put back as it was at the end.
    JoystickController& joystick = TheJoystick();
    struct Restore {
        JoystickController& stick;
        const u8 enabled = stick.enabled;
        const i16 axes[4] = {stick.xAxis, stick.yAxis, stick.previousXAxis, stick.previousYAxis};
        ~Restore() {
            stick.enabled = enabled;
            stick.xAxis = axes[0], stick.yAxis = axes[1], stick.previousXAxis = axes[2], stick.previousYAxis = axes[3];
        }
    } restore{joystick};
    struct Case {
        i32 dx, dy;
        bool stick;
        i16 x, y, beforeX, beforeY;
        i32 height, sweep;
        u32 flick;
    };
    // Each case starts from height 1, sweep 2.
    const Case cases[] = {
        {0, -20, false, 0, 0, 0, 0, 0, 2, 0},       // up the screen: lower
        {0, 150, false, 0, 0, 0, 0, 2, 2, 4},       // fast down: higher and a flick
        {-30, 0, false, 0, 0, 0, 0, 1, 1, 0},
        {200, -200, false, 0, 0, 0, 0, 0, 3, 2 | 8},
        {5, 5, false, 0, 0, 0, 0, 1, 2, 0},         // a small move does nothing
        {0, 0, false, 120, 0, 0, 0, 1, 2, 0},       // a stick not enabled is not read
        {5, 5, true, 120, 0, 0, 0, 1, 4, 2},        // stick jumps two zones right
        {0, 0, true, -100, 0, 0, 0, 1, 1, 0},       // one zone left: no flick
        {0, 0, true, 0, -100, 0, 100, 0, 2, 8},     // stick from up to down
        {0, 0, true, 0, 100, 0, -100, 2, 2, 4},
        {20, 0, true, -120, 0, 0, 0, 1, 3, 0},      // a pointer move: the stick is not read
    };
    for (const Case& c : cases) {
        pole->rodHeight = 1;
        pole->rodSweep = 2;
        pole->lastControlX = 100;
        pole->lastControlY = 100;
        pole->framesSinceMoved = 7;
        joystick.enabled = c.stick ? 1 : 0;
        joystick.xAxis = c.x, joystick.yAxis = c.y, joystick.previousXAxis = c.beforeX, joystick.previousYAxis = c.beforeY;
        gInput.buffer = nullptr;
        gInput.mouseX = 100 + c.dx;
        gInput.mouseY = 100 + c.dy;
        pole->ReadRodControl();
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " stick " << c.x << "," << c.y);
        EXPECT_EQ(pole->rodHeight, c.height);
        EXPECT_EQ(pole->rodSweep, c.sweep);
        EXPECT_EQ(pole->rodFlick, c.flick);
        EXPECT_EQ(pole->previousHeight, 1);
        EXPECT_EQ(pole->previousSweep, 2);
        const bool moved = c.height != 1 || c.sweep != 2;
        EXPECT_EQ(pole->framesSinceMoved, moved ? 1 : 8);
        // The last position follows only the axes that moved the rod.
        EXPECT_EQ(pole->lastControlX, std::abs(c.dx) > 10 ? 100 + c.dx : 100);
        EXPECT_EQ(pole->lastControlY, std::abs(c.dy) > 10 ? 100 + c.dy : 100);
    }
}

TEST_F(PoleReelTest, LineAngleIsZeroAlongTheRodAndHalfPiAcrossIt) {
    pole->position = {0, 0, 0};
    pole->rodTip = {0, 2, 0};
    fishing::gLure = &lure;
    struct Case {
        Point3F lure;
        f32 angle;
    };
    const Case cases[] = {{{0, 10, 0}, 0.0f}, {{3, 2, 0}, kPi / 2}, {{0, 2, -4}, kPi / 2}, {{0, 2, 0}, 0.0f}};
    for (const Case& c : cases) {
        lure.position = c.lure;
        pole->UpdateLineAngle();
        EXPECT_NEAR(pole->lineAngle, c.angle, 1e-5f) << c.lure.x << " " << c.lure.z;
    }
}

TEST_F(PoleReelTest, BendNeverExceedsWhatTheLineAngleAllows) {
    Fish fish{nullptr, media};
    Hook(fish);
    CastLure({0, 10, 0});
    pole->position = {0, 0, 0};
    pole->rodTip = {0, 2, 0};
    pole->tension = 10;  // a full bend by tension
    struct Case {
        f32 lineAngle, most;
    };
    const Case cases[] = {{kPi / 2, 1000.0f}, {kPi / 6, 500.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        std::fill(std::begin(pole->bendHistory), std::end(pole->bendHistory), 1000.0f);
        pole->lineAngle = c.lineAngle;
        pole->UpdateBend();
        EXPECT_LE(pole->time, c.most + 0.01f) << c.lineAngle;
    }
    // The history averages the last 20 bends.
    std::fill(std::begin(pole->bendHistory), std::end(pole->bendHistory), 0.0f);
    pole->lineAngle = kPi / 2;
    pole->UpdateBend();
    EXPECT_NEAR(pole->time, 1000.0f * 0.05f, 1e-3f);
}

}  // namespace
