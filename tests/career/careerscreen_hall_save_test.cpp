// The hall of fame screen's rows and the save screen's choice of the file to
// overwrite as the description is typed or a listed game chosen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "career/career_fixture.h"
#include "career/halloffamescreen.h"
#include "applib/settings.h"
#include "career/savegamescreens.h"
#include "world/lake.h"

namespace {

using namespace career;

TEST(CareerHallScreen, RowsOfOneCategoryTenAtMostNamesCut) {
    std::vector<HallEntry> entries;
    const u8 bass = HallCategory(true, 0, 1), pike = HallCategory(true, 1, 1);
    entries.push_back({"Pike Person", "Pikeville", 900, 0, 0, pike});
    for (int i = 0; i < 12; ++i)
        entries.push_back({"Angler With A Rather Long Name " + std::to_string(i), "Home", 500 - i, 0, 0, bass});
    const std::vector<std::string> rows = HallRows(entries, bass);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], "1\tAngler With A Rather L\tHome\t500");
    EXPECT_EQ(rows[9], "10\tAngler With A Rather L\tHome\t491");
    EXPECT_EQ(HallRows(entries, pike), std::vector<std::string>{"1\tPike Person\tPikeville\t900"});
    EXPECT_TRUE(HallRows(entries, HallCategory(false, 0, 1)).empty());
    EXPECT_EQ(HallSpeciesTitle(6), "WHITE BASS");
}

class SaveScreenTest : public careertest::CareerTest {
protected:
    void TearDown() override {
        world::gLake = nullptr;
        gSaveScreenHooks = SaveScreenHooks{};
        gAppNetHooks = AppNetHooks{};
        CareerTest::TearDown();
    }
    // The lake the player is on: its name proposes the description.
    void OnLakeMarlow() {
        marlow.name = "Lake Marlow";
        world::gLake = &marlow;
    }
    world::Lake marlow;
};

TEST_F(SaveScreenTest, NothingToSaveWithoutChangesOrWhenTheQueryIsOff) {
    ClearGameChanged();
    EXPECT_EQ(ShowSaveGame(true), 1);
    MarkGameChanged();
    PutIniInt("Preferences", "SaveGameQuery", 0, nullptr);
    EXPECT_EQ(ShowSaveGame(true), 1);
    ClearGameChanged();
}

TEST_F(SaveScreenTest, PrefilledDescriptionNumbersOnAndATypedMatchTargetsItsFile) {
    OnLakeMarlow();
    std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "Amy");
    PrepareSaveScreen(1);
    EXPECT_EQ(SaveDescription(), "Lake Marlow #1");
    PutSaveFile("Kovra3D001.TOU", careertest::SavedGame("Amy", "Lake Marlow #1"));
    PutSaveFile("Kovra3D002.TOU", careertest::SavedGame("Amy", "Evening run"));
    PutSaveFile("Kovra3D003.TOU", careertest::SavedGame("Zed", "Lake Marlow #5"));
    PrepareSaveScreen(1);
    EXPECT_EQ(SaveDescription(), "Lake Marlow #2");
    EXPECT_EQ(SaveTargetRow(), -1);
    // Rows are sorted by description: "Evening run" first.
    SaveDescriptionTyped("Lake Marlow #1");
    EXPECT_EQ(SaveTargetRow(), 1);
    // Typed on past the match, the game chosen stays the target.
    SaveDescriptionTyped("Lake Marlow #2");
    EXPECT_EQ(SaveTargetRow(), 1);
    SaveRowChosen(0);
    EXPECT_EQ(SaveTargetRow(), 0);
    EXPECT_EQ(SaveDescription(), "Evening run");
    SaveRowChosen(7);  // no such row: nothing changes
    EXPECT_EQ(SaveTargetRow(), 0);
}

// Saving asks for the player's name only in a game of one's own and only
// while the player has none; declining to name the player declines the save.
// A network game saves nothing, named or not.
TEST_F(SaveScreenTest, OnlyASoloTripWithoutANameAsksForTheName) {
    struct Case {
        bool network;
        const char* name;
        i32 asked;
        i32 result;  // -1: the save screen goes on (no screen files here)
    };
    const Case cases[] = {
        {false, "", 1, 2},
        {false, "sam", 0, -1},
        {true, "", 0, 1},
        {true, "sam", 0, 1},
    };
    static i32 asked = 0;
    OnLakeMarlow();
    gSaveScreenHooks.NamePlayer = [] {
        ++asked;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.network ? "network" : "solo") << ", name \"" << c.name << "\"");
        gSession.network.inProgress = c.network;
        asked = 0;
        std::snprintf(gPlayer.facts->name, sizeof gPlayer.facts->name, "%s", c.name);
        MarkGameChanged();
        const i32 result = ShowSaveGame(false);
        EXPECT_EQ(asked, c.asked);
        if (c.result >= 0) EXPECT_EQ(result, c.result);
        ClearGameChanged();
    }
}

}  // namespace
