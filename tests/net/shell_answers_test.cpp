// The game around the session (NetGame's own answers) reaches the current
// lake's clock and weather and the tournament, and answers harmlessly
// without a lake.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/app.h"
#include "applib/sessionfacts.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/mpboat.h"
#include "net/shell_answers.h"
#include "net/netsession.h"
#include "support/fresh_state.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "wiring/answers.h"

namespace net {
namespace {

struct GameAnswers : testing::Test {
    void SetUp() override {
        savedApp_ = ::gAppNetHooks;
        savedTournament_ = career::gTournamentHooks;
        wiring::WireCareerFromNet();
        wiring::WireAppFromNet();
    }
    void TearDown() override {
        world::gLake = nullptr;
        ::gAppNetHooks = savedApp_;
        career::gTournamentHooks = savedTournament_;
    }
    AppNetHooks savedApp_{};
    career::TournamentHooks savedTournament_{};
};

TEST_F(GameAnswers, WithoutALakeNothingIsReadOrSet) {
    world::gLake = nullptr;
    EXPECT_FALSE(TheNetGame()->LakeLoaded());
    EXPECT_EQ(TheNetGame()->LakeName(), "");
    ClockSyncMsg t{1, 2, 3, 4};
    EXPECT_FALSE(GetLakeClock(&t));
    TheNetGame()->ClockSet(t);
    AdvanceLakeClock();
    TheNetGame()->SetTimeScale(48.0f);
    EXPECT_EQ(TheNetGame()->TimeScale(), 1.0f);
    EXPECT_TRUE(TakeLakeWeather().empty());
    const u8 record[12] = {1, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0};
    TheNetGame()->ApplyWeather(record, sizeof record);
    EXPECT_EQ(TheNetGame()->LakeId(), 0u);
    LakeConditions c{};
    c.season = 9;
    EXPECT_FALSE(TheNetGame()->GetLakeConditions(&c));
    EXPECT_EQ(c.season, 9u);
    TheNetGame()->ApplyLakeConditions(c);
    // No boat and no angler: a boat at 0 with an idle angler.
    ASSERT_EQ(fishing::gBoat, nullptr);
    ASSERT_EQ(fishing::gCaster, nullptr);
    const BoatStateMsg s = LocalBoatState();
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.word2, 0u);
    EXPECT_EQ(s.word3, 0u);
    EXPECT_EQ(s.action, static_cast<u32>(fishing::CasterAction::kIdle));
}

TEST_F(GameAnswers, LakeIdAndConditionsAreTheLoadedLakes) {
    world::Lake lake;
    lake.record = new LakeData();
    lake.record->lakeId = 31;
    world::gLake = &lake;
    EXPECT_EQ(TheNetGame()->LakeId(), 31u);
    LakeConditions c{};
    ASSERT_TRUE(TheNetGame()->GetLakeConditions(&c));
    c.season = 3;
    c.clarity = 1;
    c.windType = 4;
    TheNetGame()->ApplyLakeConditions(c);
    EXPECT_EQ(lake.season, 3);
    LakeConditions back{};
    ASSERT_TRUE(TheNetGame()->GetLakeConditions(&back));
    EXPECT_EQ(back.season, 3u);
    EXPECT_EQ(back.clarity, 1u);
    EXPECT_EQ(back.windType, 4u);
}

// An opponent boat takes the received position, state words and angler
// action; a state word that is not a finite number leaves its field alone.
TEST_F(GameAnswers, OpponentBoatTakesTheReceivedState) {
    constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
    constexpr f32 kInf = std::numeric_limits<f32>::infinity();
    struct Case {
        f32 heading, speed;
        f32 wantHeading, wantSpeed;
    } const cases[] = {
        {0.5f, 6.0f, 0.5f, 6.0f},
        {-3.0f, -1.5f, -3.0f, -1.5f},
        {kNaN, 2.0f, 0.25f, 2.0f},
        {1.0f, kInf, 1.0f, 3.0f},
        {kInf, kNaN, 0.25f, 3.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.heading);
        void* opponent = TheNetGame()->CreateOpponentBoat(5);
        ASSERT_NE(opponent, nullptr);
        auto* boat = static_cast<fishing::MPBoat*>(opponent);
        EXPECT_GE(boat->colourIndex, 0);
        EXPECT_LT(boat->colourIndex, fishing::kOpponentColourCount);
        boat->rotation.z = 0.25f;
        boat->speed = 3.0f;
        TheNetGame()->SetOpponentBoat(opponent, BoatStateMsg{12.0f, -7.5f, std::bit_cast<u32>(k.heading),
                                                         std::bit_cast<u32>(k.speed), 12, 0x1200});
        EXPECT_EQ(boat->position.x, 12.0f);
        EXPECT_EQ(boat->position.y, -7.5f);
        EXPECT_EQ(boat->rotation.z, k.wantHeading);
        EXPECT_EQ(boat->speed, k.wantSpeed);
        EXPECT_EQ(boat->stateWords[0], std::bit_cast<u32>(k.heading));
        EXPECT_EQ(boat->anglerAction, 12);
        TheNetGame()->DestroyOpponentBoat(opponent);
    }
}

// The local boat's state is what the boat stored of its heading and speed,
// with the angler's action.
TEST_F(GameAnswers, LocalBoatStateIsTheBoatsAndTheAnglers) {
    fishing::Boat boat;
    boat.position = {3.5f, -9.0f, 1.0f};
    boat.rotation.z = 2.5f;
    boat.speed = 1.25f;
    boat.StoreStateWords();
    fishing::Caster caster;
    caster.action = fishing::CasterAction::kHoldFish;
    fishing::gBoat = &boat;
    fishing::gCaster = &caster;
    const BoatStateMsg s = LocalBoatState();
    fishing::gBoat = nullptr;
    fishing::gCaster = nullptr;
    EXPECT_EQ(s.x, 3.5f);
    EXPECT_EQ(s.y, -9.0f);
    EXPECT_EQ(s.word2, std::bit_cast<u32>(2.5f));
    EXPECT_EQ(s.word3, std::bit_cast<u32>(1.25f));
    EXPECT_EQ(s.action, static_cast<u32>(fishing::CasterAction::kHoldFish));
}

// The tournament sees the network game: the host, the table's players with
// their homes, and the local id.
TEST_F(GameAnswers, TheTournamentSeesTheNetworkGame) {
    const FreshState<SessionFacts> fresh(gSession);
    const u32 wasLocal = gNet.localId;
    gNet.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    (*gNet.players)[0].id = 4;
    std::strcpy((*gNet.players)[0].name, "Ann");
    std::strcpy((*gNet.players)[0].info, "Oslo, NO");
    (*gNet.players)[1].id = 9;
    std::strcpy((*gNet.players)[1].name, "Bo");
    (*gNet.players)[2].id = 11;
    gSession.network.inProgress = true;
    gNet.localId = 9;
    NoteHost(gNet);
    EXPECT_TRUE(gSession.network.host);  // no comm object
    EXPECT_EQ(career::gTournamentHooks.LocalNetId(), 9u);
    career::NetPlayerRow rows[2];
    ASSERT_EQ(career::gTournamentHooks.NetPlayers(rows, 2), 2u);
    EXPECT_EQ(rows[0].name, "Ann");
    EXPECT_EQ(rows[0].home, "Oslo, NO");
    EXPECT_EQ(rows[0].netId, 4u);
    EXPECT_EQ(rows[1].name, "Bo");
    EXPECT_EQ(rows[1].netId, 9u);
    gNet.players.reset();
    EXPECT_EQ(career::gTournamentHooks.NetPlayers(rows, 2), 0u);
    gNet.localId = wasLocal;
}

TEST_F(GameAnswers, ClockScaleAndWeatherAreTheCurrentLakes) {
    world::Lake lake;
    lake.name = "Kovra";
    world::gLake = &lake;
    EXPECT_TRUE(TheNetGame()->LakeLoaded());
    EXPECT_EQ(TheNetGame()->LakeName(), "Kovra");
    // The host's time read, sent and set on a guest's lake.
    lake.weather.clock.SetRunning(false, true);
    TheNetGame()->ClockSet(ClockSyncMsg{14, 25, 36, 470});
    ClockSyncMsg t{};
    ASSERT_TRUE(GetLakeClock(&t));
    EXPECT_EQ(t.hour, 14u);
    EXPECT_EQ(t.minute, 25u);
    EXPECT_EQ(t.second, 36u);
    EXPECT_EQ(t.millisecond, 470u);
    EXPECT_EQ(lake.weather.clock.hour, 14);
    TheNetGame()->SetTimeScale(48.0f);
    EXPECT_EQ(lake.weather.clock.scale, 48.0f);
    EXPECT_EQ(TheNetGame()->TimeScale(), 48.0f);
    StartLakeClock();
    EXPECT_TRUE(lake.weather.clock.running);
    // A wind record from the host sets the lake's wind.
    const u8 wind[12] = {1, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0};
    TheNetGame()->ApplyWeather(wind, sizeof wind);
    EXPECT_EQ(lake.weather.windType, 3);
    EXPECT_TRUE(TakeLakeWeather().empty());
}

TEST_F(GameAnswers, StandingsAndHoleCountAreTheTournaments) {
    std::vector<u32> words(career::kStandingsWords, 0);
    words[7] = 150;  // a network player id may be past 99
    const career::Tournament before = career::gTournament;
    const u32 received = career::gStandingsReceived;
    EXPECT_FALSE(TheNetGame()->SetStandings(std::vector<u32>(words.begin(), words.end() - 1)));
    words[8 + 4] = 100;  // an order number past 99 is refused by the tournament
    EXPECT_FALSE(TheNetGame()->SetStandings(words));
    words[8 + 4] = 1;
    EXPECT_TRUE(TheNetGame()->SetStandings(words));
    career::gTournament = before;
    career::gStandingsReceived = received;
}

// The multiplayer day length is the tournament settings' (a received one
// kept in range), and an open library dialog counts as a modeless dialog.
TEST_F(GameAnswers, DayScaleAndModelessDialogAreTheGames) {
    const TournamentSettings saved = gSession.tournamentSettings;
    TheNetGame()->SetDayScale(24);
    EXPECT_EQ(gSession.tournamentSettings.dayLength, 24);
    EXPECT_EQ(TheNetGame()->DayScale(), 24u);
    gSession.tournamentSettings.dayLength = 500;
    EXPECT_EQ(TheNetGame()->DayScale(), 96u);
    gSession.tournamentSettings = saved;

    const win::HWND savedDialog = gApp.dialogWindow;
    gApp.dialogWindow = nullptr;
    EXPECT_FALSE(TheNetGame()->ModelessDialogOpen());
    gApp.dialogWindow = reinterpret_cast<win::HWND>(0x1234);
    EXPECT_TRUE(TheNetGame()->ModelessDialogOpen());
    gApp.dialogWindow = savedDialog;

    // The launch directory without a "RunPath" is the current one, ending in
    // a separator so that the file name can follow it.
    const std::string here = TheNetGame()->FullPath(".\\");
    ASSERT_GT(here.size(), 2u);
    EXPECT_EQ(here.back(), '\\');
}

}  // namespace
}  // namespace net
