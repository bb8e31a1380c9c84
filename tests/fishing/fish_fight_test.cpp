// The fish on the rod: the hook set, the fight course, runs and jumps,
// exhaustion and recovery, the thrown hook, the landing and the catch, on a
// rod, lure and fish made in the test with the fight's own rod hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/reel_fixture.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "support/fresh_state.h"

namespace {

using fishing::Fish;
using fishing::gFight;
using fishing::gPoleSettings;
using fishing::Pole;
namespace FishState = fishing::FishState;
using reeltest::gRecord;

constexpr i32 kLargemouth = 0, kWalleye = 17, kSauger = 24;

// What the fake player, tournament, live well and chat saw.
struct Catch {
    i32 experience[4] = {0, 0, 0, 0};  // splash, strike, hook-set, fight
    i32 fightMusic = 0;
    std::vector<i32> ambient;
    std::vector<Fish*> liveWell;
    std::vector<Fish*> dialogs;
    i32 pendingMessages = 0;
    std::vector<std::string> chat;
    std::vector<i32> chatModes;
};
Catch gCatch;

// The reel test's force feedback, and the ambient cues the hook set plays.
class CatchMedia : public reeltest::RecordedMedia {
public:
    void PlayAmbientSound(i32 kind) const override { gCatch.ambient.push_back(kind); }
};
const CatchMedia kCatchMedia;

class FishFightTest : public reeltest::ReelTest {
protected:
    void SetUp() override {
        reeltest::ReelTest::SetUp();
        gCatch = Catch{};
        gFight = fishing::FightValues{};
        fishing::gFishRandom.state = 7;
        fishing::gActiveFish = nullptr;
        fishing::gFishHooks = fishing::FishHooks{};
        fishing::gFishHooks.Experience = [](fishing::FishExperience which) {
            return gCatch.experience[static_cast<i32>(which)];
        };
        // The boat 20 m behind the rod.
        boat.position = Point3F{0, -20, 0};
        fishing::gBoat = &boat;
        // The fight cue is not playing yet: each start plays it.
        sound->playing = [](u32 id) { return id != kFightCue; };
        sound->onPlay = [](const SoundRecorder::Played& p) {
            if (p.id == kFightCue) ++gCatch.fightMusic;
            gRecord.played.push_back({static_cast<i32>(p.id), static_cast<i32>(p.priority), p.flags});
        };
        fishing::gFightHooks = fishing::FightHooks{};
        fishing::gFightHooks.LiveWellAddFish = [](Fish* f) { gCatch.liveWell.push_back(f); };
        fishing::gFightHooks.OpenFishCaught = [](Fish* f) { gCatch.dialogs.push_back(f); };
        fishing::gFightHooks.ShowPendingLiveWellMessage = [] { ++gCatch.pendingMessages; };
        std::snprintf(gSession.player.name, sizeof gSession.player.name, "Ann");
        fishing::gFishHooks.SendChatText = [](const char* text, i32 mode) {
            gCatch.chat.emplace_back(text);
            gCatch.chatModes.push_back(mode);
        };

        pole = new Pole(nullptr, kCatchMedia, lakeView);
        fishing::gPole = pole;
        gPoleSettings.lineTest = 10;
        gPoleSettings.drag = 0;
        gPoleSettings.type = 1;
        pole->rodTip = {0, 0, 2};

        // A 3-pound bass a metre under the water, 15 m out, full of fight.
        fish.species = kLargemouth;
        fish.fishType = 0;
        fish.weight = 30;
        fish.position = {0, 15, -1};
        fish.top = -0.9f;
        fish.bottom = -1.1f;
        fish.depthBelowSurface = 1.0f;
        fish.stamina = fish.initialStamina = 900;
        fish.frameStep = 0.05f;
        fish.state = fish.requestedState = FishState::kHooked;
        pole->hookedFish = &fish;
        pole->lineOut = 15.0f;
        lure.InsertInList(&world::GameObjectList);
        fishing::gLure = &lure;
        // The fish clock counts from the test's own start.
        fish.clock.Elapsed(true);
    }
    void TearDown() override {
        fishing::gFightHooks = fishing::FightHooks{};
        fishing::gActiveFish = nullptr;
        gFight = fishing::FightValues{};
        fishing::gBoat = nullptr;
        reeltest::ReelTest::TearDown();
    }
    FreshState<SessionFacts> freshSession_{gSession};
    fishing::Boat boat;
    // Steers the fish for a number of frames of 50 ms on its own clock (the
    // fight reads the fish clock); true once the probe held.
    template <typename Probe>
    bool SteerFor(i32 frames, Probe probe) {
        for (i32 i = 0; i < frames; ++i) {
            fishtest::AdvanceClock(50);
            f32 h = 0, p = 0;
            fish.FightSteer(0.0f, &h, &p);
            if (probe()) return true;
        }
        return false;
    }
    Pole* pole = nullptr;
    fishing::Lure lure{nullptr, kCatchMedia, lakeView};
    Fish fish{nullptr, kCatchMedia};
};

TEST_F(FishFightTest, HookSetNeedsPoundsTimesExperienceOfTension) {
    struct Case {
        i32 weight, experience;
        f32 tension;
        bool hooked;
    };
    const Case cases[] = {
        {4, 50, 0.0f, true},       // 0.4 lb at Medium: k = 0, hooks itself
        {9, 100, 0.0f, true},      // 0.9 lb: still under a whole pound
        {10, 50, 49.9f, false},    // 1 lb needs 50
        {10, 50, 50.0f, true},
        {50, 100, 499.0f, false},  // 5 lb at Hard needs 500
        {50, 100, 500.0f, true},
        {200, 100, 499.0f, false}, // k is capped at 5
        {200, 100, 500.0f, true},
        {200, 0, 0.0f, true},      // Easy: the first hooked frame sets it
    };
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        gCatch.fightMusic = 0;
        gCatch.ambient.clear();
        gCatch.experience[2] = c.experience;
        fish.weight = c.weight;
        fish.timeInState = 0;
        pole->slack = 0;
        pole->tension = c.tension;
        fish.FightStep();
        EXPECT_EQ(gFight.hooked, c.hooked) << c.weight << " tenths at " << c.tension;
        EXPECT_EQ(gCatch.fightMusic, c.hooked ? 1 : 0) << c.weight;
        EXPECT_EQ(gCatch.ambient, c.hooked ? std::vector<i32>{0} : std::vector<i32>{}) << c.weight;
        EXPECT_EQ(fishing::gActiveFish, &fish);
    }
}

TEST_F(FishFightTest, HookSetResetsTheFightValues) {
    fishtest::AdvanceClock(400);
    const i32 now = static_cast<i32>(fish.clock.Elapsed(false));
    ASSERT_GT(now, 0);
    gFight.jumpPhase = 3;
    gFight.running = true;
    gFight.lineShort = true;
    gFight.swing = 0.5f;
    gFight.fightHeading = 1.25f;
    fish.stamina = 0;  // exhausted: no steering changes the values after the reset
    pole->tension = 1.0f;
    fish.FightStep();
    ASSERT_TRUE(gFight.hooked);
    EXPECT_EQ(gFight.jumpPhase, 0);
    EXPECT_FALSE(gFight.running);
    EXPECT_FALSE(gFight.lineShort);
    EXPECT_EQ(gFight.swing, 0.0f);
    EXPECT_EQ(gFight.turnHeading, 1.25f);
    EXPECT_EQ(gFight.alternateHeading, 1.25f);
    EXPECT_EQ(gFight.runStart, now - 5000);
    EXPECT_EQ(gFight.lastTurn, now - 5000);
    EXPECT_EQ(gFight.period, 10000);
    EXPECT_EQ(gFight.periodStart, now + 400);
}

// Leaving the lake mid-fight deletes the hooked fish with the fish manager:
// the set hook goes with it, so that the rod no longer reports a set hook
// and the next fish to strike (on the next lake) sets its own.
TEST_F(FishFightTest, AFishDeletedMidFightTakesItsSetHookWithIt) {
    gCatch.experience[2] = 50;  // 3 lb needs 150 of tension
    Fish* gone = new Fish(nullptr, kCatchMedia);
    gone->weight = 30;
    gone->position = fish.position;
    gone->frameStep = 0.05f;
    gone->stamina = 0;
    gone->state = gone->requestedState = FishState::kHooked;
    pole->hookedFish = gone;
    pole->tension = 200.0f;
    gone->FightStep();
    ASSERT_TRUE(gFight.hooked);
    ASSERT_EQ(fishing::gActiveFish, gone);

    delete gone;
    EXPECT_EQ(pole->hookedFish, nullptr);
    EXPECT_EQ(fishing::gActiveFish, nullptr);
    EXPECT_FALSE(gFight.hooked);

    // The next fish on a slack rod: no hook, no fight music, until its own
    // tension sets it.
    gCatch.fightMusic = 0;
    pole->hookedFish = &fish;
    pole->tension = 0.0f;
    fish.timeInState = 0;
    fish.FightStep();
    EXPECT_FALSE(gFight.hooked);
    EXPECT_EQ(gCatch.fightMusic, 0);
    pole->tension = 150.0f;
    fish.FightStep();
    EXPECT_TRUE(gFight.hooked);
    EXPECT_EQ(gCatch.fightMusic, 1);
}

// The fish lets go of an unset hook after 5 s, or after 10 s of slack line
// at the higher skills (where the slack keeps the hook from being set).
TEST_F(FishFightTest, AnUnsetHookIsLostInTime) {
    struct Case {
        i32 experience;
        f32 slack, tension;
        i32 timeInState;
        bool lost;
    };
    const Case cases[] = {
        {50, 0.0f, 0.0f, 5000, false},  {50, 0.0f, 0.0f, 5001, true},    {50, 0.3f, 1000.0f, 5001, false},
        {50, 0.3f, 1000.0f, 10001, true}, {34, 0.2f, 1000.0f, 10000, false}, {33, 0.3f, 0.0f, 5001, true},
        {0, 0.0f, 0.0f, 20000, false},  // Easy sets the hook at once
    };
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        gRecord.stopped.clear();
        lure.Unlink();
        gCatch.experience[2] = c.experience;
        fish.weight = 30;
        fish.requestedState = FishState::kHooked;
        fish.timeInState = c.timeInState;
        pole->slack = c.slack;
        pole->tension = c.tension;
        fish.FightStep();
        SCOPED_TRACE(testing::Message() << c.experience << " slack " << c.slack << " at " << c.timeInState);
        EXPECT_EQ(fish.requestedState, c.lost ? FishState::kLost : FishState::kHooked);
        EXPECT_EQ(lure.list == &world::GameObjectList, c.lost);
        if (c.lost) {
            EXPECT_FALSE(gFight.hooked);
            EXPECT_EQ(gRecord.stopped, (std::vector<i32>{3104, 1000}));
        }
    }
}

TEST_F(FishFightTest, FightPullFollowsWeightTypeAndExperience) {
    struct Case {
        i32 weight, type, experience;
        f32 f;
    };
    const Case cases[] = {
        {10, 0, 0, 10.0f},       {30, 0, 0, 42.5f},        {30, 4, 100, (10 * 2.0f + 3.0f * 20) * 30 / 30},
        {100, 1, 100, 166.667f}, {100, 0, 0, 116.667f},      {500, 0, 0, 200.0f},
        {500, 0, 100, 300.0f},   {30, 2, 0, 30.0f},        {100, 3, 50, 100.0f},
    };
    for (const Case& c : cases) {
        const f32 expected = c.f * 0.0031055901f * 3.28f / 0.0025f;
        EXPECT_NEAR(fishing::FightPullFactor(c.weight, c.type, c.experience, 0.05f), expected, expected * 1e-5f)
            << c.weight << " type " << c.type;
        EXPECT_EQ(fishing::FightPullFactor(c.weight, c.type, c.experience, 0.0f), 0.0f);
    }
    // A frame of no time keeps the last pull, which the rod takes as the line's stiffness.
    fish.FightSteer(0.0f, nullptr, nullptr);
    const f32 pull = fish.fishPull;
    EXPECT_NEAR(pull, 42.5f * 0.0031055901f * 3.28f / 0.0025f, 1e-3f);
    fish.frameStep = 0;
    fish.weight = 100;
    fish.FightSteer(0.0f, nullptr, nullptr);
    EXPECT_EQ(fish.fishPull, pull);
}

TEST_F(FishFightTest, NoRunOrJumpStartsUnderTwentyFeetOfLine) {
    fish.position.z = -3;
    fish.top = -2.9f;
    fish.bottom = -3.1f;
    pole->lineOut = 6.09f;
    EXPECT_FALSE(SteerFor(4000, [] { return gFight.running || gFight.jumpPhase != 0; }));
    // The same fish on a long line does run (too tired to jump) and jump.
    pole->lineOut = 20.0f;
    fish.stamina = 400;
    EXPECT_TRUE(SteerFor(4000, [] { return gFight.running; }));
    gFight.running = false;
    gFight.jumpPhase = 0;
    fish.stamina = 900;
    EXPECT_TRUE(SteerFor(4000, [] { return gFight.jumpPhase == 1; }));
    // A jump or a run in progress ends once the line is short.
    gFight.jumpPhase = 2;
    gFight.running = true;
    pole->lineOut = 6.0f;
    fish.FightSteer(0.0f, nullptr, nullptr);
    EXPECT_EQ(gFight.jumpPhase, 0);
    EXPECT_FALSE(gFight.running);
}

TEST_F(FishFightTest, WalleyeSaugerAndDeepFightersNeverJump) {
    struct Case {
        i32 species, type;
        bool jumps;
    };
    const Case cases[] = {
        {kWalleye, 0, false}, {kSauger, 2, false}, {kLargemouth, 3, false}, {kLargemouth, 0, true}, {kSauger - 1, 1, true},
    };
    pole->lineOut = 8.0f;  // long enough to jump, too short to run
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        fish.species = c.species;
        fish.fishType = c.type;
        fish.position.z = -3;
        fish.top = -2.9f;
        fish.bottom = -3.1f;
        fish.stamina = 900;
        EXPECT_EQ(SteerFor(4000, [] { return gFight.jumpPhase != 0; }), c.jumps) << c.species << " type " << c.type;
    }
    // A fish just under the surface does not start a jump either.
    gFight = fishing::FightValues{};
    fish.species = kLargemouth;
    fish.fishType = 0;
    fish.top = -0.9f;
    EXPECT_FALSE(SteerFor(4000, [] { return gFight.jumpPhase != 0; }));
}

TEST_F(FishFightTest, JumpPhasesFollowTheBodyThroughTheSurface) {
    struct Case {
        i32 phase;
        f32 top, bottom;
        i32 next;
    };
    const Case cases[] = {
        {1, 0.1f, -0.3f, 1}, {1, 0.2f, -0.2f, 2}, {2, 0.3f, 0.0f, 3}, {2, 0.3f, -0.1f, 2},
        {2, 0.1f, -0.3f, 0}, {3, 0.1f, -0.3f, 0}, {3, 0.5f, 0.2f, 3},
    };
    fish.waterHeight = 0;
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        gFight.jumpPhase = c.phase;
        fish.stamina = 0;  // no new jump
        fish.top = c.top;
        fish.bottom = c.bottom;
        fish.FightSteer(0.0f, nullptr, nullptr);
        EXPECT_EQ(gFight.jumpPhase, c.next) << c.phase << " " << c.top << ".." << c.bottom;
    }
}

TEST_F(FishFightTest, AnExhaustedFishStopsAndRecoversLessEachTime) {
    gCatch.experience[2] = 0;
    fish.stamina = 0.5f;
    fish.desiredVelocity = {1, 1, 1};
    fish.FightStep();  // the last of its strength
    EXPECT_EQ(fish.stamina, 0.0f);
    f32 factor = 1.0f;
    for (i32 recovery = 0; recovery < 3; ++recovery) {
        i32 frames = 0;
        while (fish.stamina == 0 && frames < 20000) {
            fish.FightStep();
            ++frames;
            if (fish.stamina == 0) {
                EXPECT_EQ(fish.desiredVelocity.x, 0.0f);
                EXPECT_EQ(fish.desiredVelocity.z, 0.0f);
            }
        }
        ASSERT_GT(fish.stamina, 0.0f) << "no recovery " << recovery;
        EXPECT_GE(fish.stamina, 500.0f * factor);
        EXPECT_LT(fish.stamina, 1000.0f * factor);
        factor *= 0.8f;
        EXPECT_NEAR(fish.recoveryFactor, factor, 1e-6f);
        fish.stamina = 0;
    }
}

TEST_F(FishFightTest, TheFishPullsOnItsCourseAndAnOverloadedLineHoldsIt) {
    pole->tension = 0;
    fishtest::AdvanceClock(100);
    fish.FightStep();
    ASSERT_TRUE(gFight.hooked);
    const f32 h = gFight.fightHeading, p = gFight.fightPitch, s = gFight.swimSpeed;
    ASSERT_GT(s, 0.0f);
    EXPECT_NEAR(fish.desiredVelocity.x, -std::sin(h) * std::cos(p) * s, 1e-4f);
    EXPECT_NEAR(fish.desiredVelocity.y, std::cos(h) * std::cos(p) * s, 1e-4f);
    EXPECT_NEAR(fish.desiredVelocity.z, std::sin(p) * s, 1e-4f);
    EXPECT_LT(p, 0.0f);  // it pulls down
    EXPECT_NEAR(fish.stamina, 900.0f - 0.05f * 20.0f, 1e-4f);

    pole->strainCounter = 41;
    fish.FightStep();
    const f32 h2 = gFight.fightHeading, p2 = gFight.fightPitch, s2 = gFight.swimSpeed;
    EXPECT_NEAR(fish.desiredVelocity.x, -std::sin(h2) * std::cos(p2) * s2 * 0.1f, 1e-4f);
    EXPECT_EQ(fish.desiredVelocity.z, 0.0f);
}

TEST_F(FishFightTest, DeepAndBottomFishPitchUp) {
    struct Case {
        f32 depthBelowSurface;
        i32 species, type;
        f32 pitch;
    };
    // The rod tip is far above and away: the line's angle stays under the minimum.
    pole->rodTip = {0, -100, 2};
    const f32 degree = std::numbers::pi_v<f32> / 180;
    const Case cases[] = {
        {1.0f, kLargemouth, 0, -18 * degree}, {1.0f, kWalleye, 0, -12 * degree},
        {1.0f, kLargemouth, 3, -12 * degree}, {20.5f, kLargemouth, 0, 0.0785f},
    };
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        fish.depthBelowSurface = c.depthBelowSurface;
        fish.species = c.species;
        fish.fishType = c.type;
        f32 h = 0, p = 0;
        fish.FightSteer(0.0f, &h, &p);
        EXPECT_NEAR(p, c.pitch, 1e-5f) << c.depthBelowSurface << " " << c.species << " type " << c.type;
    }
}

TEST_F(FishFightTest, TheLureRidesInTheMouthOnTheSecondFrame) {
    lure.Unlink();
    lure.position = {5, 5, 5};
    gFight.handOver = 2;
    fish.StrikeHandOver();
    EXPECT_EQ(gFight.handOver, 1);
    EXPECT_EQ(lure.list, nullptr);
    EXPECT_EQ(lure.position.x, 5.0f);
    fish.StrikeHandOver();
    EXPECT_EQ(gFight.handOver, 0);
    EXPECT_EQ(lure.list, &world::GameObjectList);
    EXPECT_EQ(lure.position.y, fish.position.y);
    EXPECT_EQ(lure.position.z, fish.position.z);
}

TEST_F(FishFightTest, ASplashThrowsTheHookOnSlackLine) {
    struct Case {
        f32 slack;
        i32 fightExperience, requested;
        bool thrown;
    };
    const Case cases[] = {
        {0.0f, 0, FishState::kHooked, false},     // no roll is below 0
        {200.0f, 0, FishState::kHooked, true},    // 5000: every roll is below
        {0.0f, 5000, FishState::kHooked, true},
        {200.0f, 0, FishState::kLanding, false},  // only a fish still on the hook
    };
    for (const Case& c : cases) {
        for (i32 i = 0; i < 20; ++i) {
            lure.Unlink();
            gRecord.stopped.clear();
            pole->slack = c.slack;
            gCatch.experience[3] = c.fightExperience;
            fish.requestedState = c.requested;
            fish.SurfaceSplash();
            ASSERT_EQ(fish.requestedState, c.thrown ? FishState::kLost : c.requested) << c.slack;
            ASSERT_EQ(lure.list == &world::GameObjectList, c.thrown);
            ASSERT_EQ(gRecord.stopped.size(), c.thrown ? 2u : 0u);
        }
    }
}

// The rod asks for the landing within 5 ft of line with the tip above;
// the fish then goes to the angler's hand and is caught once the angler puts it away.
TEST_F(FishFightTest, LandingUnderFiveFeetOfLineEndsInTheAnglersHand) {
    for (f32 line : {1.6f, 1.5f}) {
        fish.requestedState = FishState::kHooked;
        fish.stamina = 0;
        fish.position = {0, 0.3f, 1.0f};  // 1.04 m from the tip
        fish.top = fish.bottom = fish.position.z;
        pole->lineOut = line;
        pole->FightFish();
        EXPECT_EQ(fish.requestedState, line < 1.524f ? FishState::kLanding : FishState::kHooked) << line;
    }

    fishing::Caster caster{kCatchMedia};
    caster.action = fishing::CasterAction::kFighting;
    caster.position = {1, 2, 3};
    caster.rotation = {0, 0, 0.5f};
    fishing::gCaster = &caster;
    fish.state = fish.requestedState = FishState::kLanding;
    fish.stamina = 100;
    fish.frameStep = 0.1f;
    gRecord.stopped.clear();
    fish.LandStep();
    EXPECT_EQ(caster.action, fishing::CasterAction::kHoldFish);
    EXPECT_EQ(pole->hookedFish, nullptr);
    EXPECT_EQ(lure.list, nullptr);
    EXPECT_EQ(gRecord.stopped, (std::vector<i32>{1000, 3104}));
    EXPECT_NEAR(fish.stamina, 98.0f, 1e-4f);
    // Without a rod shape the hand point is the angler's position.
    EXPECT_NEAR(fish.position.z, 3.0508f, 1e-5f);
    EXPECT_NEAR(fish.rotation.x, std::numbers::pi_v<f32> / 2, 1e-6f);
    EXPECT_NEAR(fish.rotation.z, 0.5f + std::numbers::pi_v<f32> / 2, 1e-6f);
    EXPECT_EQ(lure.position.z, fish.position.z);
    EXPECT_EQ(fish.state, FishState::kLanding);

    caster.action = fishing::CasterAction::kPutFishAway;
    fish.LandStep();
    EXPECT_EQ(fish.state, FishState::kCaught);
    EXPECT_EQ(fish.requestedState, FishState::kCaught);
    fishing::gCaster = nullptr;
}

TEST_F(FishFightTest, TheCatchIsAnnouncedOnceAndHandedToTheDialog) {
    struct Case {
        i32 weight;
        const char* message;
    };
    const Case cases[] = {{9, "Ann caught a 1 pound fish!"}, {4, "Ann caught a 1 pound fish!"},
                          {29, "Ann caught a 2 pound fish!"}, {123, "Ann caught a 12 pound fish!"}};
    for (const Case& c : cases) {
        gCatch = Catch{};
        gFight.hooked = true;
        fish.weight = c.weight;
        fish.state = fish.requestedState = FishState::kCaught;
        fishing::gActiveFish = &fish;
        fish.CatchFish();
        EXPECT_EQ(gCatch.chat, std::vector<std::string>{c.message});
        EXPECT_EQ(gCatch.chatModes, std::vector<i32>{3});
        EXPECT_EQ(gCatch.dialogs, std::vector<Fish*>{&fish});
        EXPECT_EQ(gCatch.pendingMessages, 1);
        EXPECT_EQ(fish.state, FishState::kCaught);
        EXPECT_EQ(fishing::gActiveFish, nullptr);
        EXPECT_FALSE(gFight.hooked);
        EXPECT_GE(fish.timer, 300000);
        EXPECT_LT(fish.timer, 330000);
        // Later state-8 steps announce nothing more.
        fish.CatchFish();
        EXPECT_EQ(gCatch.chat.size(), 1u);
        EXPECT_EQ(gCatch.dialogs.size(), 1u);
    }
    char small[12];
    fishing::FormatCatchMessage(small, sizeof small, "Ann", 500);
    EXPECT_STREQ(small, "Ann caught ");
}

// Only a tournament under way in a network tournament game takes the fish
// of its species over its minimum weight.
TEST_F(FishFightTest, ANetworkTournamentFishGoesStraightToTheLiveWell) {
    const i32 category = fishing::SpeciesCategory(kLargemouth);
    struct Case {
        const char* what;
        bool network;
        u32 tournamentGame, day;
        i32 species, minWeight;
        bool kept;
    };
    const Case cases[] = {
        {"network tournament under way", true, 1, 2, category, 29, true},
        {"at the minimum weight", true, 1, 2, category, 30, false},
        {"another species", true, 1, 2, category + 1, 0, false},
        {"network tournament before its set-up", true, 1, 0, category, 0, false},
        {"a tournament record in network free fishing", true, 0, 1, category, 0, false},
        {"single play tournament", false, 0, 1, category, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCatch = Catch{};
        gSession.network.inProgress = c.network;
        gSession.network.tournament = c.tournamentGame;
        gSession.tournament.day = c.day;
        gSession.tournamentSettings.species = c.species;
        gSession.tournament.minimumWeight = static_cast<u32>(c.minWeight);
        fish.weight = 30;
        fishing::gActiveFish = &fish;
        fish.CatchFish();
        EXPECT_EQ(gCatch.liveWell, c.kept ? std::vector<Fish*>{&fish} : std::vector<Fish*>{})
            << c.species << " min " << c.minWeight;
        EXPECT_EQ(gCatch.dialogs.size(), 1u);
        EXPECT_EQ(gCatch.pendingMessages, c.network ? 0 : 1);  // only off the network
    }
}

TEST_F(FishFightTest, AReleasedFishSwimsOffRested) {
    struct Case {
        f32 stamina, expected;
    };
    for (const Case& c : {Case{100, 450}, Case{700, 700}}) {
        fish.stamina = c.stamina;
        fish.recoveryFactor = 0.64f;
        fish.baseSenseRadius = 4;
        fish.state = fish.requestedState = FishState::kCaught;
        fish.ReleaseCaught();
        EXPECT_EQ(fish.stamina, c.expected);
        EXPECT_EQ(fish.recoveryFactor, 1.0f);
        EXPECT_EQ(fish.senseRadius, 2.0f);
        EXPECT_EQ(fish.state, FishState::kSwim);
        EXPECT_EQ(fish.requestedState, FishState::kSwim);
    }
}

// ---- the body on the rod ----------------------------------------------------------------

// The point half a radius ahead of the fish's centre along its body.
Point3F NosePoint(const Fish& f) {
    const f32 arm = f.radius * 0.5f;
    return {f.position.x - std::sin(f.rotation.z) * std::cos(f.rotation.x) * arm,
            f.position.y + std::cos(f.rotation.z) * std::cos(f.rotation.x) * arm,
            f.position.z + std::sin(f.rotation.x) * arm};
}

void ExpectSamePoint(const Point3F& a, const Point3F& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The fight's installer gives the motion the fish's own attitude on the rod.
TEST_F(FishFightTest, OnTheRodTheBodySwingsWithItsTailAndRollsIntoATurn) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    fish.radius = 0.4f;
    fish.waterHeight = 0;
    fish.velocity = {0, 1, 0};  // swimming north, a metre under
    fish.speed = 1;
    fish.duration = 800;
    fish.time = 600;  // three quarters through the tail beat
    const Point3F start = fish.position;
    fish.UpdateOrientation();
    const f32 swing = 0.25f * 2 * kPi / 9;
    EXPECT_NEAR(fish.rotation.z, swing, 1e-5f);
    // The swing goes about the point ahead of the centre: the body is back
    // where it was once the tail is straight again.
    const Point3F nose = NosePoint(fish);
    fish.time = 200;
    fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.z, -swing, 1e-5f);
    ExpectSamePoint(NosePoint(fish), nose, "the point ahead stays");
    fish.time = 400;
    fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.z, 0.0f, 1e-5f);
    ExpectSamePoint(fish.position, start, "the straight body is back in place");

    // A turn's swing rolls the body for 1.5 s and is gone by 2 s.
    const i32 now = static_cast<i32>(fish.clock.Elapsed(false));
    gFight.swing = 0.4f;
    gFight.lastTurn = now;
    for (i32 i = 0; i < 10; ++i) fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.y, 0.4f, 1e-5f);
    gFight.lastTurn = now - 1750;
    for (i32 i = 0; i < 10; ++i) fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.y, 0.2f, 1e-5f);
    gFight.lastTurn = now - 2000;
    for (i32 i = 0; i < 10; ++i) fish.UpdateOrientation();
    EXPECT_EQ(fish.rotation.y, 0.0f);
    // On a run the roll is let go at once, not held.
    gFight.lastTurn = now;
    for (i32 i = 0; i < 10; ++i) fish.UpdateOrientation();
    ASSERT_NEAR(fish.rotation.y, 0.4f, 1e-5f);
    gFight.running = true;
    fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.y, 0.4f - 0.05f * kPi / 2, 1e-5f);
}

TEST_F(FishFightTest, AJumpSpinsTheFishAndASpentFishLiesOnItsSide) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    fish.radius = 0.4f;
    fish.waterHeight = 0;
    fish.velocity = {0, 0.5f, 3};
    fish.speed = std::sqrt(0.25f + 9);
    fish.duration = 800;
    fish.time = 400;
    // Clear of the water in the middle of a jump.
    fish.position = {0, 15, 0.6f};
    fish.top = 0.7f;
    fish.bottom = 0.5f;
    gFight.jumpPhase = 3;
    gFight.jumpPitchRate = 4.0f;
    gFight.jumpYawRate = -5.0f;
    gFight.jumpRollRate = 2.0f;
    Point3F nose = NosePoint(fish);
    fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.x, 4.0f * 0.05f, 1e-5f);
    EXPECT_NEAR(fish.rotation.z, -5.0f * 0.05f, 1e-5f);
    EXPECT_NEAR(fish.rotation.y, 2.0f * 0.05f, 1e-5f);
    ExpectSamePoint(NosePoint(fish), nose, "spins about the point ahead");
    for (i32 i = 0; i < 5; ++i) fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.y, 6 * 2.0f * 0.05f, 1e-4f);

    // Half out, with no strength left, it does not spin but follows its course.
    gFight.jumpPhase = 2;
    fish.stamina = 0;
    fish.rotation = {0, 0, 0};
    fish.UpdateOrientation();
    EXPECT_EQ(fish.rotation.z, 0.0f);
    EXPECT_GT(fish.rotation.x, 0.0f);

    // Spent at the surface it rolls onto its side at a quarter turn a
    // second, and its turn's swing is forgotten.
    gFight.jumpPhase = 0;
    gFight.swing = 0.4f;
    fish.velocity = {0, 0, 0};
    fish.speed = 0;
    fish.position = {0, 15, -0.2f};
    fish.top = -0.1f;
    fish.bottom = -0.3f;
    fish.rotation = {0, 0, 1.0f};
    fish.UpdateOrientation();
    EXPECT_NEAR(fish.rotation.y, 0.05f * kPi / 2, 1e-5f);
    EXPECT_EQ(gFight.swing, 0.0f);
    EXPECT_FLOAT_EQ(fish.rotation.z, 1.0f);
    for (i32 i = 0; i < 30; ++i) fish.UpdateOrientation();
    EXPECT_FLOAT_EQ(fish.rotation.y, kPi / 2);
    // Deeper down it stays upright.
    fish.rotation.y = 0;
    fish.top = -0.5f;
    fish.bottom = -0.7f;
    fish.UpdateOrientation();
    EXPECT_EQ(fish.rotation.y, 0.0f);
}

TEST_F(FishFightTest, AFishHangingOnTheLineFacesTheRodTip) {
    struct Case {
        const char* what;
        f32 lineOut;
        Point3F fishAt;
        i32 jumpPhase;
        bool facesTip;
    };
    // The rod tip 2 m above the water at the origin.
    const Case cases[] = {
        {"hung under the tip on a short line", 1.5f, {0, 1, 0.5f}, 0, true},
        {"a steep line lifts the head", 5.0f, {0, 0.5f, 0.3f}, 0, true},
        {"a steep line in a jump: it spins", 5.0f, {0, 0.5f, 0.3f}, 3, false},
        {"a long flat line: its course", 15.0f, {0, 14, 0.3f}, 0, false},
    };
    for (const Case& c : cases) {
        gFight = fishing::FightValues{};
        gFight.jumpPhase = c.jumpPhase;
        gFight.jumpYawRate = 3.0f;
        pole->lineOut = c.lineOut;
        fish.waterHeight = 0;
        fish.position = c.fishAt;
        fish.top = c.fishAt.z + 0.1f;
        fish.bottom = c.fishAt.z - 0.1f;
        fish.velocity = {1, 0, 0};  // falling sideways
        fish.speed = 1;
        fish.rotation = {0, 0, 0};
        fish.UpdateOrientation();
        const Point3F d{pole->rodTip.x - fish.position.x, pole->rodTip.y - fish.position.y,
                        pole->rodTip.z - fish.position.z};
        const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const bool faces = std::fabs(fish.rotation.z - std::atan2(-d.x, d.y)) < 1e-4f &&
                           std::fabs(fish.rotation.x - std::asin(d.z / length)) < 1e-4f;
        EXPECT_EQ(faces, c.facesTip) << c.what;
    }
}

// A frame of no time (after a pause) leaves the fish's velocity to itself:
// the rod's solver divides by the fish's frame step.
TEST_F(FishFightTest, AFrameOfNoTimeGivesNoVelocityFromTheLine) {
    for (f32 step : {0.05f, 0.0f}) {
        fish.position = {0, 8, -1};
        fish.top = fish.bottom = -1;
        fish.velocity = {0, 0, 0};
        fish.frameStep = step;
        fish.fishPull = 50;
        pole->lineOut = 7.0f;  // a tight line
        pole->reelEngaged = 1;
        pole->FightFish();
        ASSERT_GT(pole->tension, 0.0f);
        if (step > 0) {
            EXPECT_LT(fish.velocity.y, 0.0f);
        } else {
            EXPECT_EQ(fish.velocity.y, 0.0f);
        }
    }
}

}  // namespace
