// The installed career hooks: a circuit event taken over by the tournament,
// and the saved game's angler and tournament records reaching their owners.
#include <gtest/gtest.h>

#include <cstring>

#include "app/gamehooks.h"
#include "career/shell_answers.h"
#include "career/careerscreen_flow.h"
#include "career/circuit.h"
#include "career/savedgame.h"
#include "career/tournament.h"
#include "core/stream.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "screens/lakeselect_screen.h"
#include "wiring/answers.h"

namespace {

// Checks the installed hooks by their effect on the career's own records, with no lake entered.
// What the wiring and the tests change is global, so SetUp copies the hooks and settings first and
// TearDown restores them.
class CareerHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        loopHooks = fishing::gFishingLoopHooks;
        lakeHooks = gLakeScreenHooks;
        shellHooks = gAppCareerHooks;
        settings = gSession.tournamentSettings;
        wiring::WireScreensFromCareer();
        wiring::WireFishingFromCareer();
        wiring::WireAppFromCareer();
        wiring::WireAppFromScreens();
    }
    void TearDown() override {
        fishing::gFishingLoopHooks = loopHooks;
        gLakeScreenHooks = lakeHooks;
        gAppCareerHooks = shellHooks;
        gSession.tournamentSettings = settings;
        career::gTournamentSettingsChanged = false;
        career::gTournament = career::Tournament{};
    }
    fishing::FishingLoopHooks loopHooks;
    LakeScreenHooks lakeHooks;
    AppCareerHooks shellHooks;
    TournamentSettings settings;
};

TEST_F(CareerHooksTest, AnEventBecomesTheTournamentsThreeDaysFromTheFirst) {
    career::CircuitEvent event;
    std::strcpy(event.lakeName, "Sample Lake");
    // Five values, copied as one block. The checks look at the first and the last, 1999 and 318,
    // so a copy cut short would show.
    const u32 date[5] = {1999, 11, 14, 0, 318};
    std::memcpy(event.date, date, sizeof date);
    struct Case {
        i32 format, species;
        bool changed;
    };
    // The flag tells whether the event altered the fresh settings: format 0 with species 0 leaves
    // it down, while format 2 or species 3 alone raises it.
    for (const Case c : {Case{0, 0, false}, Case{2, 0, true}, Case{0, 3, true}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " species " << c.species);
        career::gTournament = career::Tournament{};
        // A wrong count on purpose, so that the full field size found below must have come from
        // the call.
        career::gTournament.fieldCount = 7;
        gSession.tournamentSettings = TournamentSettings{};
        career::gTournamentSettingsChanged = false;
        event.format = static_cast<u32>(c.format);
        event.speciesGroup = static_cast<u32>(c.species);
        career::ApplyCircuitEventToTournament(event);
        EXPECT_EQ(career::gTournamentSettingsChanged, c.changed);
        EXPECT_STREQ(career::gTournament.title, "Sample Lake");
        EXPECT_EQ(career::gTournament.eventDate[0], 1999u);
        EXPECT_EQ(career::gTournament.eventDate[4], 318u);
        EXPECT_EQ(gSession.tournamentSettings.format, c.format);
        EXPECT_EQ(gSession.tournamentSettings.species, c.species);
        EXPECT_EQ(career::gTournament.facts->minimumWeight, career::MinimumWeightFor(c.species));
        EXPECT_EQ(gSession.tournamentSettings.days, 3);
        EXPECT_EQ(career::gTournament.facts->day, 1u);
        EXPECT_EQ(career::gTournament.fieldCount, static_cast<i32>(career::kFieldSize));
    }
}

TEST_F(CareerHooksTest, TheSavedGameWritesTheTournamentsOwnRecord) {
    // Values set by hand, so the record written is not just a default one.
    career::gTournament.facts->minimumWeight = 123;
    career::gTournament.facts->day = 2;
    // Both buffers start zeroed and equally long, so comparing them whole also covers the part
    // behind the record.
    std::vector<u8> direct(16384), hooked(16384);  // a full field is over 5 KB
    MemRWStream a(static_cast<u32>(direct.size()), direct.data());
    MemRWStream b(static_cast<u32>(hooked.size()), hooked.data());
    ASSERT_TRUE(career::gTournament.Save(&a));
    ASSERT_TRUE(career::SavedGameParts().SaveTournament(&b));
    // Without this, two savers that both wrote nothing would pass as equal.
    EXPECT_GT(a.GetPosition(), 0u);
    EXPECT_EQ(a.GetPosition(), b.GetPosition());
    EXPECT_EQ(direct, hooked);
}

// The population's state is the program's: a game saved on the day's
// standings, after the fish manager went with the fishing, writes it and
// reads it back, to be made again on the water.
TEST_F(CareerHooksTest, TheSavedGameCarriesTheFishPopulationWithoutAManager) {
    // The test's premise: with no manager, the state can only come from the global population.
    ASSERT_EQ(fishing::gFishManager, nullptr);
    fishing::FishPopulation& p = fishing::gFishPopulation;
    p.target = 37;
    p.clarityBase = 6, p.clarityWidth = 7, p.clarityValue = 9;
    p.centre = Point3F{410.5f, 233.25f, 30.0f};
    // Each spot gets its own value, so a shifted or shortened reading shows in the last one.
    for (i32 i = 0; i < fishing::kHotSpotCount; ++i) p.hotSpots[i] = 3 * i;
    std::vector<u8> bytes(512);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(career::SavedGameParts().SaveFishPopulation(&out));
    // The chunk must have exactly its fixed size, which the reading stream below is also given.
    ASSERT_EQ(out.GetPosition(), fishing::kFishManagerChunkBytes);
    // Wiped between writing and reading, so that what is checked afterwards can only come from the
    // bytes.
    p = fishing::FishPopulation{};
    MemRWStream in(fishing::kFishManagerChunkBytes, bytes.data());
    ASSERT_TRUE(career::SavedGameParts().LoadFishPopulation(&in));
    EXPECT_EQ(p.target, 37);
    // Not set by the test before saving: loading raises it, so that the fish are made again on the
    // water.
    EXPECT_TRUE(p.rebuild);
    EXPECT_EQ(p.clarityValue, 9);
    EXPECT_EQ(p.centre.y, 233.25f);
    EXPECT_EQ(p.hotSpots[fishing::kHotSpotCount - 1], 3 * (fishing::kHotSpotCount - 1));
    // The population is a global that TearDown does not reset, so the test clears it for the next
    // one.
    p = fishing::FishPopulation{};
}

}  // namespace
