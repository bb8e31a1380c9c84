// The saved games' listing (grouping under player headings, the sort and the
// de-duplication of headings, files that are left out) and the naming of a
// new save (its file number and proposed description).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "career/career_fixture.h"
#include "career/savelist.h"

namespace {

using career::ListSavedGames;
using career::SaveListRow;
using careertest::CareerTest;
using careertest::SavedGame;

// "H:name" for a heading, "name/description@file" for a game.
std::vector<std::string> Show(const std::vector<SaveListRow>& rows) {
    std::vector<std::string> out;
    for (const SaveListRow& r : rows) {
        if (r.type == career::kSaveRowHeading) {
            out.push_back(std::string("H:") + r.playerName);
        } else {
            const std::string path = r.filePath;
            out.push_back(std::string(r.playerName) + "/" + r.description + "@" + path.substr(path.rfind('\\') + 1));
        }
    }
    return out;
}

TEST_F(CareerTest, ListingGroupsGamesUnderOneHeadingPerPlayerInNameOrder) {
    // Files in folder order Zed, Amy, Zed: the second Zed heading is a duplicate.
    PutSaveFile("Kovra3D001.TOU", SavedGame("Zed", "Lake Two #1"));
    PutSaveFile("Kovra3D002.TOU", SavedGame("Amy", "Lake One #1"));
    PutSaveFile("Kovra3D003.TOU", SavedGame("Zed", "Big Lake #4"));
    // Not listed: another kind, no "GAM:" chunk, an empty file.
    PutSaveFile("Kovra3D004.FRE", SavedGame("Amy", "A trip", 3, 0));
    PutSaveFile("Kovra3D006.TOU", {'X', 'Y', 'Z', ':', 0, 0, 0, 0});
    PutSaveFile("Kovra3D007.TOU", {});
    // Listed, whatever follows their chunk's tag (opening them reports the
    // file error): a version the reader does not know, a file cut in its
    // body, and one cut in its description (as much of it as is left).
    PutSaveFile("Kovra3D005.TOU", SavedGame("Amy", "From the future", 4));
    std::vector<u8> cut = SavedGame("Bo", "Cut short");
    cut.resize(cut.size() - 4);
    PutSaveFile("Kovra3D008.TOU", cut);
    cut = SavedGame("Bo", "Cut in its description");
    cut.resize(8 + 4 + 3 + 6);
    PutSaveFile("Kovra3D009.TOU", cut);
    std::vector<SaveListRow> rows;
    EXPECT_EQ(ListSavedGames(1, &rows), 9);
    EXPECT_EQ(Show(rows), (std::vector<std::string>{"H:Amy", "Amy/From the future@Kovra3D005.TOU",
                                                    "Amy/Lake One #1@Kovra3D002.TOU", "H:Bo",
                                                    "Bo/Cut in@Kovra3D009.TOU", "Bo/Cut short@Kovra3D008.TOU",
                                                    "H:Zed", "Zed/Big Lake #4@Kovra3D003.TOU",
                                                    "Zed/Lake Two #1@Kovra3D001.TOU"}));
    EXPECT_EQ(ListSavedGames(0, &rows), 2);
    EXPECT_EQ(Show(rows), (std::vector<std::string>{"H:Amy", "Amy/A trip@Kovra3D004.FRE"}));
    EXPECT_EQ(ListSavedGames(2, &rows), 0);
    EXPECT_EQ(ListSavedGames(3, &rows), 0);
}

TEST_F(CareerTest, ListingCutsLongTextsAndLeavesOutPathsThatDoNotFit) {
    PutSaveFile("Kovra3D001.CAR", SavedGame(std::string(31, 'p'), std::string(60, 'd'), 1, 2));
    // ".\SaveGames\" and this name make 44 characters: one too many for a row.
    PutSaveFile(std::string(32, 'n') + ".CAR", SavedGame("Pat", "too long a path", 2, 2));
    std::vector<SaveListRow> rows;
    ASSERT_EQ(ListSavedGames(2, &rows), 2);
    EXPECT_EQ(std::string(rows[1].playerName), std::string(31, 'p'));
    EXPECT_EQ(std::string(rows[1].description), std::string(42, 'd'));
    EXPECT_STREQ(rows[1].filePath, ".\\SaveGames\\Kovra3D001.CAR");
}

TEST_F(CareerTest, SortBreaksTiesAndDropsRepeatedHeadings) {
    auto row = [](const char* name, const char* description, u32 type, const char* path) {
        SaveListRow r;
        std::strcpy(r.playerName, name);
        std::strcpy(r.description, description);
        std::strcpy(r.filePath, path);
        r.type = type;
        return r;
    };
    using career::kSaveRowEmpty;
    using career::kSaveRowGame;
    using career::kSaveRowHeading;
    std::vector<SaveListRow> rows = {row("Bo", "", kSaveRowGame, "b2"),  row("", "", kSaveRowEmpty, ""),
                                     row("Bo", "", kSaveRowHeading, ""), row("Al", "x", kSaveRowGame, "a1"),
                                     row("Bo", "", kSaveRowHeading, ""), row("Bo", "", kSaveRowGame, "b1"),
                                     row("Al", "", kSaveRowHeading, ""), row("Bo", "", kSaveRowHeading, "")};
    career::SortSaveRows(&rows);
    EXPECT_EQ(Show(rows), (std::vector<std::string>{"H:Al", "Al/x@a1", "H:Bo", "Bo/@b1", "Bo/@b2"}));
}

TEST_F(CareerTest, ANewSaveTakesTheNextNumberOverEveryPlayersFiles) {
    EXPECT_EQ(career::NewSavedGamePath(1), ".\\SaveGames\\Kovra3D001.TOU");
    PutSaveFile("Kovra3D004.TOU", SavedGame("Zed", "z"));
    PutSaveFile("Kovra3D002.TOU", SavedGame("Amy", "a"));
    PutSaveFile("Kovra3D009.FRE", SavedGame("Amy", "a", 3, 0));
    EXPECT_EQ(career::NewSavedGamePath(1), ".\\SaveGames\\Kovra3D005.TOU");
    EXPECT_EQ(career::NewSavedGamePath(0), ".\\SaveGames\\Kovra3D010.FRE");
    EXPECT_EQ(career::NewSavedGamePath(2), ".\\SaveGames\\Kovra3D001.CAR");
    EXPECT_EQ(career::NewSavedGamePath(-1), "");
    // A number as large as a name can hold does not wrap.
    PutSaveFile("Kovra3D2147483647.CAR", SavedGame("Amy", "a", 3, 2));
    EXPECT_EQ(career::NewSavedGamePath(2), ".\\SaveGames\\Kovra3D2147483648.CAR");
}

TEST_F(CareerTest, TheProposedDescriptionCountsOnFromThePlayersSaves) {
    std::vector<SaveListRow> rows;
    EXPECT_EQ(career::ProposeSaveDescription("Lake Marlow", rows, nullptr), "Lake Marlow #1");
    PutSaveFile("Kovra3D001.TOU", SavedGame("Amy", "Lake Marlow #1"));
    PutSaveFile("Kovra3D002.TOU", SavedGame("Amy", "Lake Marlow #7 at dawn"));
    PutSaveFile("Kovra3D003.TOU", SavedGame("Zed", "Lake Marlow #30"));
    PutSaveFile("Kovra3D004.TOU", SavedGame("Amy", "Lake Marlowe #12"));
    ListSavedGames(1, &rows);
    const std::vector<SaveListRow> amy = career::PlayerSaveRows(rows, "Amy");
    ASSERT_EQ(amy.size(), 3u);
    EXPECT_EQ(career::ProposeSaveDescription("Lake Marlow", amy, nullptr), "Lake Marlow #8");

    // Cut at spaces, a trailing comma dropped, until it fits the field.
    auto fits = [](const char* text) { return std::strlen(text) <= 22; };
    EXPECT_EQ(career::ProposeSaveDescription("Lake Marlow, North Bay", amy, fits), "Lake Marlow #8");
    EXPECT_EQ(career::ProposeSaveDescription("Reservoirofthenorthernhills", amy, fits), "Reservoirofthenorthernhills #1");
}

}  // namespace
