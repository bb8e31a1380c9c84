// The screens' sample data: every volume member is built, the computer
// anglers' names fill both groups, and the text tables carry the groups the
// screens look up, whose escapes expand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "applib/gstext.h"
#include "career/career_fixture.h"
#include "career/careerscreen_text.h"
#include "career/careerscreens.h"
#include "career/tournament.h"
#include "mkdata/mkdata.h"

namespace {

using namespace career;

class CareerSampleData : public careertest::CareerTest {
protected:
    // Rendering the screens and encoding the movies is slow: once for the suite.
    static void SetUpTestSuite() { built = mkdata::CareerScreenFiles(&items, &buildError); }
    static void TearDownTestSuite() { items.clear(); }
    void SetUp() override {
        CareerTest::SetUp();
        ASSERT_TRUE(built) << buildError;
        for (const mkdata::Item& item : items)
            if (item.name.find('/') == std::string::npos)
                dir.MakeFile(item.name, std::string(item.data.begin(), item.data.end()));
    }
    void TearDown() override {
        for (u32 id : {kNpcNamesFirstId, kStatusTextFirstId, kQualifiersTextFirstId, kStandingsTextFirstId})
            UnloadText(id);
        CareerTest::TearDown();
    }
    // The sample's main text table "Kovra3D.gst", loaded at its id.
    void LoadMainTable() {
        mkdata::Items messages;
        std::string error;
        ASSERT_TRUE(mkdata::MessageFiles(&messages, &error)) << error;
        const mkdata::Item* table = mkdata::FindItem(messages, "Kovra3D.gst");
        ASSERT_NE(table, nullptr);
        dir.MakeFile(table->name, std::string(table->data.begin(), table->data.end()));
        ASSERT_NE(LoadText(kGameTextFirstId, "Kovra3D.gst", 0), nullptr);
    }
    static inline mkdata::Items items;
    static inline bool built = false;
    static inline std::string buildError;
};

TEST_F(CareerSampleData, EveryVolumeMemberAndAwardMovieIsBuilt) {
    for (const char* volume : {"LakeInvite.gsv", "TournamentRules.gsv", "LaunchWeighIn.gsv", "CareerQualifiers.gsv",
                               "Awards.gsv", "OpenGame.gsv", "SavedGame.gsv", "HallOfFame.gsv"}) {
        const std::vector<std::string> members = mkdata::CareerScreenMembers(volume);
        EXPECT_FALSE(members.empty()) << volume;
        for (const std::string& m : members) EXPECT_NE(mkdata::FindItem(items, m), nullptr) << volume << ": " << m;
    }
    for (i32 kind = 0; kind < 4; ++kind) {
        std::string movie = AwardMovie(kind);
        movie[movie.find('\\')] = '/';
        EXPECT_NE(mkdata::FindItem(items, movie), nullptr) << movie;
    }
}

TEST_F(CareerSampleData, NamesFillBothGroupsAndTablesCarryTheScreensGroups) {
    ASSERT_NE(LoadText(kNpcNamesFirstId, kNpcNamesFile, 0), nullptr);
    for (i32 group : {1, 2}) {
        const u32 first = FindTextGroup(kNpcNamesFirstId, '@', group);
        ASSERT_NE(first, 0u);
        EXPECT_GE(GetTextGroupSize(first), 2u * 99) << group;
    }
    ASSERT_NE(LoadText(kStatusTextFirstId, "TournamentStatus.gst", 0), nullptr);
    for (i32 group = 1; group <= 4; ++group) EXPECT_NE(FindTextGroup(kStatusTextFirstId, '#', group), 0u) << group;
    ASSERT_NE(LoadText(kQualifiersTextFirstId, "CareerQualifiers.gst", 0), nullptr);
    const u32 in = FindTextGroup(kQualifiersTextFirstId, '#', 1);
    ASSERT_NE(in, 0u);
    CareerTextContext ctx;
    ctx.rowName = [](i32 row) { return "R" + std::to_string(row); };
    const std::string text = ExpandQualifierString(GetText(in + 1), ctx);
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    EXPECT_EQ(text.find("[?]"), std::string::npos) << text;
    ASSERT_NE(LoadText(kStandingsTextFirstId, "Standings.gst", 0), nullptr);
    EXPECT_NE(FindTextGroup(kStandingsTextFirstId, '#', 3), 0u);
    EXPECT_NE(FindTextGroup(kStandingsTextFirstId, '!', 1), 0u);
}

// The main text table's groups the status and standings screens read: the
// ordinal suffixes make "%R" a place like "100th", and the dead-fish notice
// reads as a sentence.
TEST_F(CareerSampleData, TheMainTableGivesThePlacesTheirSuffixesAndTheDeadFishNoticeItsWords) {
    ASSERT_NO_FATAL_FAILURE(LoadMainTable());
    struct Case {
        i32 place;
        const char* text;
    };
    for (const Case& c : {Case{1, "1st"}, Case{2, "2nd"}, Case{3, "3rd"}, Case{12, "12th"}, Case{22, "22nd"},
                          Case{100, "100th"}})
        EXPECT_EQ(OrdinalText(c.place, nullptr, 0), c.text);
    const u32 dead = FindTextGroup(kGameTextFirstId, '#', 21);
    ASSERT_NE(dead, 0u);
    const char* words[4] = {GetText(dead), GetText(dead + 1), GetText(dead + 2), GetText(dead + 3)};
    EXPECT_EQ(DeadFishNotice(words, 2, 16), "You brought 2 dead fish to the weigh-in. The penalty: 1 pound. 9 ounces.");
    UnloadText(kGameTextFirstId);
}

// The weigh-in's lateness notices (group 3 up to a quarter of an hour, 4
// beyond it), the elimination notice with its two buttons (group 2) and the
// first group's check-box label and position title, from the sample table.
TEST_F(CareerSampleData, TheMainTableCarriesTheWeighInAndEliminationNotices) {
    ASSERT_NO_FATAL_FAILURE(LoadMainTable());
    auto text = [](i32 group, u32 entry) -> std::string {
        const u32 first = FindTextGroup(kGameTextFirstId, '#', group);
        return first != 0 && entry < GetTextGroupSize(first) ? GetText(first + entry) : "(missing)";
    };
    EXPECT_EQ(text(1, 0), "OK");
    EXPECT_EQ(text(1, 1), "Don't show this message again");
    EXPECT_EQ(text(1, 2), "Your boat's position:");
    EXPECT_EQ(LatenessNotice(text(3, 0).c_str(), 7, 7), "You were 7 minutes late for the weigh-in. Your catch loses 7 lb.");
    EXPECT_EQ(LatenessNotice(text(4, 0).c_str(), 20, 20),
              "You were 20 minutes late for the weigh-in, more than the 15 minutes allowed: none of your fish count "
              "today.");
    EXPECT_EQ(EliminationNotice(text(2, 0).c_str(), 1500),
              "You did not make the cut and are out of this tournament. You won 1500 dollars ($1500 in prize money). "
              "Do you want to leave the tournament now, or stay to watch the final standings?");
    EXPECT_EQ(text(2, 1), "Leave");
    EXPECT_EQ(text(2, 2), "Stay");
    UnloadText(kGameTextFirstId);
}

}  // namespace
