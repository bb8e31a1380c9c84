// The installed game-state hooks: the unsaved-changes flag that the save
// question reads, the open screen's failure messages, the final Holes day's
// weigh-in, and the player's skill as the lake-select screen and the program
// menu set it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "career/career_fixture.h"
#include "career/shell_answers.h"
#include "career/careerscreen_flow.h"
#include "career/circuit.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "wiring/answers.h"

namespace {

using namespace career;

std::vector<std::string> gMessages;

// The open screen's messages with their first button, and a "+" when a
// second is offered.
struct OpenScreenMessages final : GenericMessages {
    i32 ShowText(const char* text, const char* b1, const char* b2, const char*) const override {
        gMessages.push_back(std::string(text) + " [" + (b1 != nullptr ? b1 : "") + "]" + (b2 != nullptr ? "+" : ""));
        return 1;
    }
};
const OpenScreenMessages kOpenScreenMessages;

class CareerStateHooksTest : public careertest::CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        loopHooks = fishing::gFishingLoopHooks;
        lakeHooks = gLakeScreenHooks;
        wiring::WireScreensFromCareer();
        wiring::WireFishingFromCareer();
        wiring::WireAppFromCareer();
        wiring::WireAppFromScreens();
        ClearGameChanged();
        gMessages.clear();
    }
    void TearDown() override {
        ClearGameChanged();
        fishing::gFishingLoopHooks = loopHooks;
        gLakeScreenHooks = lakeHooks;
        gAppScreenHooks = AppScreenHooks{};
        gTournament = Tournament{};
        gSession.tournamentSettings = TournamentSettings{};
        gSavedDeadline = DayTime{};
        gSavedGame = SavedGameState{};
        lakeselect::ResetLakeSelectForTesting();
        CareerTest::TearDown();
    }

    fishing::FishingLoopHooks loopHooks;
    LakeScreenHooks lakeHooks;
};

TEST_F(CareerStateHooksTest, EveryChangeASaveKeepsRaisesTheFlagTheSaveQuestionReads) {
    struct Case {
        const char* what;
        void (*mark)();
    };
    // The boat under way marks through the shell's hook.
    for (const Case c : {Case{"the shell's mark (clock, waypoints, fishing, boat)", [] { gAppCareerHooks.MarkGameChanged(); }},
                         Case{"the live well's release", [] {
                             fishing::Fish fish;  // back into the lake, out of it again when it goes
                             screens::ReleaseFish(&fish);
                         }}}) {
        SCOPED_TRACE(c.what);
        ClearGameChanged();
        EXPECT_FALSE(GameChanged());
        c.mark();
        EXPECT_TRUE(GameChanged());
        ClearGameChanged();
        EXPECT_FALSE(GameChanged());
    }
    // Without a change the save question is not asked at all; with one the
    // screen goes on to name the player (cancelled here: no name, and the
    // player information screen is the net layer's).
    EXPECT_EQ(ShowSaveGame(false), 1);
    gAppCareerHooks.MarkGameChanged();
    EXPECT_EQ(ShowSaveGame(false), 2);
}

// Each game screen records itself as it opens: the standings go back to the
// last one, and a saved game resumes on the last of the screens 1..5 (the
// fishing view after the navigation screen, not the navigation screen).
TEST_F(CareerStateHooksTest, TheScreenOpenedLastIsWhereASavedGameResumes) {
    struct Step {
        const char* screen;
        i32 code, marker, resume;
    };
    const Step steps[] = {{"the navigation screen", kMarkNavMap, kMarkNavMap, kMarkNavMap},
                          {"the fishing view", fishing::kFishingViewScreen, kMarkFishing, kMarkFishing},
                          {"the tournament status", kMarkStatus, kMarkStatus, kMarkFishing},
                          {"the lake map", kMarkLakeMap, kMarkLakeMap, kMarkLakeMap}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.screen);
        gAppCareerHooks.SetCurrentScreen(s.code);
        EXPECT_EQ(gCareerScreens.returnMarker, s.marker);
        EXPECT_EQ(gSavedGame.resumeScreen, s.resume);
    }
    gCareerScreens.returnMarker = 0;
}

TEST_F(CareerStateHooksTest, AFailedOpenNamesTheKindAndTheGameOrTheMissingLake) {
    PutSaveFile("Kovra3D001.TOU", careertest::SavedGame("Amy", "Evening run"));
    // The listing is made; the screen itself has no interface file here.
    ShowOpenGameForMode(1002, kOpenScreenMessages);
    SelectOpenRow(1);  // row 0 is Amy's heading
    gSavedGame.description = "Lake Nowhere";
    ShowOpenFailure(kSavedGameFileError);
    ShowOpenFailure(kSavedGameLakeMissing);
    EXPECT_EQ(gMessages, (std::vector<std::string>{
                             "A file error was encountered. Tournament \"Evening run\" was not loaded. [OK]",
                             "This Tournament could not be loaded. \"Lake Nowhere\" could not be found. [OK]"}));
}

TEST_F(CareerStateHooksTest, TheFinalHolesDayWeighsInAtTheDeadlineSavedTheDayBefore) {
    gSavedDeadline = DayTime{16, 45, 0, 0};
    struct Case {
        const char* what;
        i32 format, days;
        u32 day;
        bool final;
    };
    for (const Case c : {Case{"final Holes day", kFormatHoles, 3, 3, true},
                         Case{"Holes, the day before", kFormatHoles, 3, 2, false},
                         Case{"Standard, last day", kFormatStandard, 3, 3, false},
                         Case{"no tournament", kFormatHoles, 3, 0, false}}) {
        SCOPED_TRACE(c.what);
        gSession.tournamentSettings.format = c.format;
        gSession.tournamentSettings.days = c.days;
        gTournament.facts->day = c.day;
        i32 hour = -1, minute = -1;
        EXPECT_EQ(gLakeScreenHooks.FinalDayWeighIn(&hour, &minute), c.final);
        if (c.final) {
            EXPECT_EQ(hour, 16);
            EXPECT_EQ(minute, 45);
        }
    }
}

TEST_F(CareerStateHooksTest, TheSlidersValuesBecomeThePlayersAndTheMenuLevelReachesTheScreen) {
    wiring::WireAppFromCareer();
    wiring::WireWorldFromCareer();
    const i32 values[9] = {5, 15, 25, 35, 45, 55, 65, 75, 85};
    gLakeScreenHooks.SetPlayerSkillValues(values);
    for (u32 i = 0; i < kExperienceValues; ++i) EXPECT_EQ(gPlayer.experience[i], values[i]) << i;
    EXPECT_EQ(gPlayer.experienceTotal, 85u);

    // The skill radio on the screen: the level and its preset reach the
    // player through both hooks.
    lakeselect::ScreenState& screen = lakeselect::LakeSelectState();
    lakeselect::LakeSelectHandler(lakeselect::kSkillMedium, 0);
    EXPECT_EQ(gPlayer.facts->skillLevel, 1u);
    EXPECT_EQ(gPlayer.experience[0], 50);
    EXPECT_EQ(gPlayer.experienceTotal, 50u);
    for (i32 i = 0; i < 9; ++i) screen.skills.values[i] = values[i];
    lakeselect::ApplySkillPreset(3);  // custom: the values stay
    EXPECT_EQ(screen.skills.values[4], 45);

    // The program menu's Hard: the radio and the preset follow.
    lakeselect::SelectSkillButton(2);
    lakeselect::ApplySkillPreset(2);
    EXPECT_EQ(screen.skillButton, lakeselect::kSkillHard);
    for (i32 i = 0; i < 9; ++i) EXPECT_EQ(screen.skills.values[i], 100) << i;
    lakeselect::SelectSkillButton(7);  // no such level: the radio stays
    EXPECT_EQ(screen.skillButton, lakeselect::kSkillHard);
}

}  // namespace
