// The fishing objects as the career layer answers them: the boat's fishing
// area from the tournament under way, the catch's tournament rule and the
// player's name and experience.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "career/fishing_answers.h"
#include "career/player.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/species.h"
#include "fishing/strike.h"
#include "support/session_facts.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "wiring/answers.h"

namespace {

using namespace career;

// The replaced hooks are lambdas without captures, so what they see has to go to a global. The
// fish are kept as pointers to locals of the test loop; the checks count them and do not follow
// them.
struct Seen {
    std::vector<fishing::Fish*> liveWell;
    std::vector<std::string> chat;
};
Seen gSeen;

// The hook tables are globals shared with the rest of the program. The fixture copies them, wires
// in the career layer's answers for the test and puts the copies back afterwards, so a test may
// overwrite single hooks freely.
class FishingCareerHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copies must be taken before the wiring below; taken later, they would hold the
        // career layer's hooks and TearDown would restore the wrong ones.
        boat = fishing::gBoatHooks;
        fight = fishing::gFightHooks;
        career = gAppCareerHooks;
        fish = fishing::gFishHooks;
        gSeen = Seen{};
        gTournament = Tournament{};
        gSession.tournamentSettings = TournamentSettings{};
        gPlayer = Player{};
        wiring::WireFishingFromCareer();
        wiring::WireAppFromCareer();
    }
    void TearDown() override {
        // The tests point gLake and gActiveFish at their own local objects, which are gone by now,
        // so both are cleared before anything else can follow them.
        world::gLake = nullptr;
        fishing::gActiveFish = nullptr;
        fishing::gBoatHooks = boat;
        fishing::gFightHooks = fight;
        gAppCareerHooks = career;
        fishing::gFishHooks = fish;
        gTournament = Tournament{};
        gSession.tournamentSettings = TournamentSettings{};
        gPlayer = Player{};
    }
    fishing::BoatHooks boat;
    AppCareerHooks career;
    fishing::FightHooks fight;
    fishing::FishHooks fish;
    FreshState<SessionFacts> freshSession{gSession};
};

TEST_F(FishingCareerHooksTest, TheBoatKeepsNearItsHoleOnlyWhileATournamentHoldsItThere) {
    world::Lake lake;
    lake.record = new LakeData();
    lake.record->startCount = 1;
    // The start and the two holes lie much further apart than the size of a fishing area, so a
    // point near one is outside the others.
    lake.record->starts[0] = {100, 100, 0};
    lake.record->holeCount = 2;
    lake.record->holes[0] = {1000, 1000, 0};
    lake.record->holes[1] = {2000, 2000, 0};
    world::gLake = &lake;
    struct Case {
        const char* what;
        u32 day;
        u8 atHole;
        i32 format;
        // Counted from zero: hole 1 is the one at (2000, 2000).
        u32 hole;
        f32 x, y;
        bool outside;
    };
    const Case cases[] = {
        {"no tournament, a finished one's flag left", 0, 1, kFormatHoles, 1, 100, 100, false},
        {"tournament, not at a hole", 1, 0, kFormatStandard, 0, 500, 500, false},
        {"standard, just inside the start's circle", 1, 1, kFormatStandard, 0, 100 + 91.43f, 100, false},
        {"standard, just outside the start's circle", 1, 1, kFormatStandard, 0, 100 + 91.45f, 100, true},
        {"holes, near the current hole", 1, 1, kFormatHoles, 1, 2000, 2091, false},
        {"holes, just past the current hole's circle", 1, 1, kFormatHoles, 1, 2000, 2091.45f, true},
        {"holes, at another hole", 1, 1, kFormatHoles, 1, 1000, 1000, true},
    };
    // Every pass sets all four values the answer depends on, so no case leans on the one before.
    // In the first case the point is far from hole 1, and a leftover flag that still counted on
    // day 0 would report it as outside. The standard cases put the edge between 91.43 and 91.45
    // from the start.
    for (const Case& c : cases) {
        gTournament.facts->day = c.day;
        gTournament.atHole = c.atHole;
        gTournament.currentHole = c.hole;
        gSession.tournamentSettings.format = c.format;
        EXPECT_EQ(fishing::IsOutsideFishingArea(c.x, c.y), c.outside) << c.what;
    }
}

TEST_F(FishingCareerHooksTest, ANetworkCatchOfTheTournamentsSpeciesAndWeightGoesToTheLiveWell) {
    // A network tournament under way.
    gSession.network.inProgress = true;
    gSession.network.tournament = 1;
    gTournament.facts->day = 1;
    // These three replace hooks after the wiring, so the rule that decides about the fish is still
    // the career layer's, and only its effects are caught here.
    fishing::gFightHooks.LiveWellAddFish = [](fishing::Fish* f) { gSeen.liveWell.push_back(f); };
    fishing::gFightHooks.OpenFishCaught = [](fishing::Fish*) {};
    fishing::gFishHooks.SendChatText = [](const char* text, i32) { gSeen.chat.emplace_back(text); };
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", "Ann");
    constexpr i32 kLargemouth = 0;
    const i32 group = fishing::SpeciesCategory(kLargemouth);
    struct Case {
        i32 group;
        u32 minimumWeight;
        bool kept;
    };
    // The fish weighs 30. A minimum of 29 lets it in and one of 30 does not, so the weight must be
    // above the minimum, not equal to it. The third case has no weight to beat and fails on the
    // group alone; the % 7 keeps that other group within 0 to 6.
    const Case cases[] = {{group, 29, true}, {group, 30, false}, {(group + 1) % 7, 0, false}};
    for (const Case& c : cases) {
        gSeen = Seen{};
        gSession.tournamentSettings.species = c.group;
        gTournament.facts->minimumWeight = c.minimumWeight;
        fishing::Fish caught;
        caught.species = kLargemouth;
        caught.weight = 30;
        fishing::gActiveFish = &caught;
        caught.CatchFish();
        EXPECT_EQ(gSeen.liveWell.size(), c.kept ? 1u : 0u) << "group " << c.group << " min " << c.minimumWeight;
        // The chat line goes out whether or not the fish is kept. The weight is in tenths of a
        // pound: 30 reads as 3.
        EXPECT_EQ(gSeen.chat, std::vector<std::string>{"Ann caught a 3 pound fish!"});
    }
}

TEST_F(FishingCareerHooksTest, TheFishReadThePlayersNameAndExperienceAsTheyStandNow) {
    // The name the fish read is the player record's own.
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", "Bo");
    EXPECT_STREQ(gSession.player.name, "Bo");
    // The second name is written without wiring again, so a copy taken at the first reading would
    // still say "Bo".
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", "Cy");
    EXPECT_STREQ(gSession.player.name, "Cy");

    // The sliders' eight values, each different: which one each reading takes.
    const u16 values[kExperienceValues] = {11, 22, 33, 44, 55, 66, 77, 88};
    for (u32 i = 0; i < kExperienceValues; ++i) gPlayer.experience[i] = values[i];
    struct Case {
        fishing::FishExperience which;
        i32 value;
    };
    // The four readings take entries 0, 2, 3 and 7 of the eight; as no two values are equal, a
    // wrong index cannot pass.
    const Case cases[] = {{fishing::FishExperience::kSplash, 11},
                          {fishing::FishExperience::kHookSet, 33},
                          {fishing::FishExperience::kStrike, 44},
                          {fishing::FishExperience::kFight, 88}};
    for (const Case& c : cases)
        EXPECT_EQ(fishing::gFishHooks.Experience(c.which), c.value) << static_cast<i32>(c.which);
    // A skill level's preset gives every reading level x 50.
    gPlayer.SetSkillLevel(2, true);
    // The same four readings now give 2 * 50 = 100, which shows that the hook looks at the player
    // at each call and not at the time of wiring.
    for (const Case& c : cases) EXPECT_EQ(fishing::gFishHooks.Experience(c.which), 100);
}

}  // namespace
