// The game's answers to the session that reach the player record, the
// opponent boats, the day's end and the room's conditions: the names
// a new game is opened with, the marker an opponent's boat shows, what the
// day's end dismisses, and the tournament and lake a room record sets.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "app/gamehooks.h"
#include "career/player.h"
#include "career/tournament.h"
#include "fakecomm.h"
#include "fishing/fish.h"
#include "fishing/mpboat.h"
#include "net/chatscreen.h"
#include "net/shell_answers.h"
#include "net/netsession.h"
#include "scriptedgame.h"
#include "screens/livewell.h"
#include "support/sound_recorder.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "wiring/answers.h"

namespace net {
namespace {

using net::test::session;

using test::FakeComm;

struct GameHooks : testing::Test {
    static GameHooks* self;
    std::vector<i32> stoppedSounds;
    std::vector<u32> lakeSelects;

    void SetUp() override {
        self = this;
        savedApp_ = ::gAppNetHooks;
        savedMedia_ = ::gAppMediaHooks;
        savedPlayer_ = career::gPlayer;
        savedSettings_ = gSession.tournamentSettings;
        savedNetworkFlag_ = career::gTournament.networkFlag;
        test::Renew(session);
        wiring::WireCareerFromNet();
        wiring::WireAppFromNet();
        test::UseScriptedGame(false);
        test::Game().answers.OpenLakeSelect = [](u32 context) { self->lakeSelects.push_back(context); };
        test::Game().answers.CreateOpponentBoat = [](u32) -> void* { return nullptr; };
        sound_.emplace();
        sound_->onStop = [](i32 id) { self->stoppedSounds.push_back(id); };
    }
    void TearDown() override {
        if (session.comm == comm) session.comm = nullptr;
        delete comm;
        test::Renew(session);
        world::gLake = nullptr;
        ::gAppNetHooks = savedApp_;
        ::gAppMediaHooks = savedMedia_;
        sound_.reset();
        career::gPlayer = savedPlayer_;
        gSession.tournamentSettings = savedSettings_;
        career::gTournament.networkFlag = savedNetworkFlag_;
    }

    FakeComm* comm = nullptr;
    AppNetHooks savedApp_{};
    AppMediaHooks savedMedia_{};
    career::Player savedPlayer_{};
    TournamentSettings savedSettings_{};
    u32 savedNetworkFlag_ = 0;
    std::optional<SoundRecorder> sound_;
};
GameHooks* GameHooks::self = nullptr;

// A new game carries the player record's name, and "city, state" as the
// information the others see.
TEST_F(GameHooks, NewGameIsOpenedWithThePlayersNameAndHome) {
    std::strcpy(career::gPlayer.facts->name, "Ann");
    std::strcpy(career::gPlayer.city, "Reno");
    std::strcpy(career::gPlayer.state, "NV");
    comm = new FakeComm;
    comm->openResult = 0;
    comm->createdId = 2;
    comm->host = true;
    comm->Player(2, "Ann");
    session.comm = comm;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    ASSERT_EQ(StartNetworkGame(session, 0), 0);
    EXPECT_EQ(comm->gameName, "Kovra with Ann");
    EXPECT_EQ(comm->playerName, "Ann");
    EXPECT_EQ(comm->playerInfo, "Reno, NV");
    EXPECT_EQ(lakeSelects, std::vector<u32>{3000});
}

// The player record follows what the provider made of the names: a name it
// changed, and "city, state" split back into the two fields.
TEST_F(GameHooks, NewGameTakesTheNamesBackFromTheProvider) {
    std::strcpy(career::gPlayer.facts->name, "Ann");
    std::strcpy(career::gPlayer.city, "Reno");
    std::strcpy(career::gPlayer.state, "NV");
    comm = new FakeComm;
    comm->openResult = 0;
    comm->createdId = 2;
    comm->Player(1, "Host");
    comm->Player(2, "Ann (2)");
    comm->FindPlayer(2)->SetInfo("Carson City, Nevada Territory");
    session.comm = comm;
    session.hostId = 1;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    ASSERT_EQ(StartNetworkGame(session, 0), 0);
    EXPECT_STREQ(career::gPlayer.facts->name, "Ann (2)");
    EXPECT_STREQ(career::gPlayer.city, "Carson City");
    EXPECT_STREQ(career::gPlayer.state, "Nevada ");  // cut to the field
}

// On the online service the home the others see is the service's record of
// the user: its city and state, which the player record takes back.
TEST_F(GameHooks, OnlineGameTakesItsHomeFromTheServicesRecord) {
    std::strcpy(career::gPlayer.facts->name, "Ann");
    std::strcpy(career::gPlayer.city, "Reno");
    std::strcpy(career::gPlayer.state, "NV");
    comm = new FakeComm(kProviderOnline);
    comm->openResult = 0;
    comm->createdId = 1;
    comm->host = true;
    comm->Player(1, "Ann");
    comm->publicInfo.assign(kPublicInfoBytes, 0);
    std::memcpy(comm->publicInfo.data(), "Ann", 3);
    std::memcpy(comm->publicInfo.data() + kPublicInfoCity, "Lakeview", 8);
    std::memcpy(comm->publicInfo.data() + kPublicInfoState, "MN", 2);
    std::memcpy(comm->publicInfo.data() + 80, "Room 7", 6);
    session.comm = comm;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    ASSERT_EQ(StartNetworkGame(session, 0), 0);
    EXPECT_EQ(comm->infoSet, std::vector<std::string>{"Lakeview, MN"});
    EXPECT_STREQ(career::gPlayer.facts->name, "Ann");
    EXPECT_STREQ(career::gPlayer.city, "Lakeview");
    EXPECT_STREQ(career::gPlayer.state, "MN");
    RemoveChatKeyHook();
}

// Leaving for the session list empties the live well and frees the lake.
TEST_F(GameHooks, LeavingForTheSessionsEmptiesTheLiveWellAndFreesTheLake) {
    test::Game().answers.SleepMs = [](u32) {};
    world::gLake = new world::Lake;
    screens::KeepFish(new fishing::Fish(), nullptr);
    ASSERT_EQ(screens::LiveWellCount(), 1);
    comm = new FakeComm;
    comm->Player(1, "Me");
    session.comm = comm;
    session.localId = session.hostId = 1;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    RefreshNetPlayerTable(session);
    LeaveNetworkGame(session, false);
    EXPECT_EQ(world::gLake, nullptr);
    EXPECT_EQ(screens::LiveWellCount(), 0);
    EXPECT_EQ(screens::KeptWeightTotal(), 0);
    EXPECT_EQ(comm->closes, 1);
}

// A tournament played after leaving a network game is a single-player one.
TEST_F(GameHooks, LeavingMakesTheTournamentASinglePlayerOne) {
    test::Game().answers.SleepMs = [](u32) {};
    career::gTournament.networkFlag = 2;
    comm = new FakeComm;
    comm->Player(1, "Me");
    session.comm = comm;
    session.localId = session.hostId = 1;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    RefreshNetPlayerTable(session);
    LeaveNetworkGame(session, true);
    comm = nullptr;  // the ending leave deleted it
    EXPECT_EQ(career::gTournament.networkFlag, 0u);
}

// The other angler's action word picks the marker drawn ahead of its boat.
TEST_F(GameHooks, OpponentMarkerIsTheOtherAnglersAction) {
    struct Case {
        u32 action;
        i32 markerKind;
    } const cases[] = {{0, 0}, {1, 1}, {8, 8}, {0xFFFFFFFFu, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action);
        fishing::MPBoat boat;
        boat.markerKind = 5;
        wiring::WireCareerFromNet();
        wiring::WireAppFromNet();
        TheNetGame()->SetOpponentBoat(&boat, BoatStateMsg{1.0f, 2.0f, 0, 0, k.action, 0x1200});
        EXPECT_EQ(boat.markerKind, k.markerKind);
    }
}

// A guest told that the day is over stops the lake's ambient sound with the
// day's dialogs, and still answers the host.
TEST_F(GameHooks, DayOverStopsTheAmbientSound) {
    comm = new FakeComm;
    comm->Player(1, "Host");
    comm->Player(2, "Me");
    session.comm = comm;
    session.players = std::make_unique<std::array<NetPlayerEntry, kMaxNetPlayers>>();
    session.localId = 2;
    session.hostId = 1;
    session.gameRunning = true;
    RefreshNetPlayerTable(session);
    EXPECT_EQ(HandleNetMessage(session, NetDayOver, 1, nullptr, 0), 0);
    EXPECT_EQ(stoppedSounds, std::vector<i32>{3000});
    EXPECT_FALSE(session.gameRunning);
    EXPECT_EQ(comm->CountSent(NetDayOverAck), 1u);
}

// The room's first record sets the skill level, and the tournament's species
// group, days and format only when all three are in range; the tournament
// becomes a network one either way.
TEST_F(GameHooks, RoomRecordSetsTheTournament) {
    struct Case {
        u8 skill, species, days, format;
        u32 wantSkill;
        i32 wantSpecies, wantDays, wantFormat;
    } const cases[] = {
        {2, 3, 4, 1, 2, 3, 4, 1},
        {1, 6, 1, 2, 1, 6, 1, 2},
        {3, 2, 2, 0, 0, 2, 2, 0},  // skill out of range: level 0, the rest set
        {1, 7, 2, 0, 1, 5, 3, 0},  // species out of range: settings kept
        {1, 2, 0, 0, 1, 5, 3, 0},  // no days
        {1, 2, 5, 0, 1, 5, 3, 0},  // too many days
        {1, 2, 2, 3, 1, 5, 3, 0},  // unknown format
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.skill) << " " << int(k.species) << " " << int(k.days) << " "
                                        << int(k.format));
        gSession.tournamentSettings.species = 5;
        gSession.tournamentSettings.days = 3;
        gSession.tournamentSettings.format = 0;
        career::gTournament.networkFlag = 0;
        career::gPlayer.facts->skillLevel = 1;
        RoomConditions r;
        r.skill = k.skill;
        r.species = k.species;
        r.days = k.days;
        r.format = k.format;
        TheNetGame()->SetupRoomTournament(r);
        EXPECT_EQ(career::gPlayer.facts->skillLevel, k.wantSkill);
        EXPECT_EQ(gSession.tournamentSettings.species, k.wantSpecies);
        EXPECT_EQ(gSession.tournamentSettings.days, k.wantDays);
        EXPECT_EQ(gSession.tournamentSettings.format, k.wantFormat);
        EXPECT_NE(career::gTournament.networkFlag, 0u);
    }
}

// A day's record sets the lake clock's date and time (the fishing day starts
// then and ends eight hours later), the season of its month, and the
// record's clarity, weather type and wind; without a lake nothing happens.
TEST_F(GameHooks, RoomRecordSetsTheLakesDay) {
    RoomConditions r;
    r.day = 12;
    r.month = 7;
    r.year = 2001;
    r.hour = 9;
    r.minute = 30;
    r.clarity = 2;
    r.weatherType = 4;
    r.windSpeed = 25;
    r.windDirection = 2;
    world::gLake = nullptr;
    TheNetGame()->ApplyRoomConditions(r);  // no lake: nothing to set

    world::Lake lake;
    lake.record = new LakeData();
    world::gLake = &lake;
    TheNetGame()->ApplyRoomConditions(r);
    const WorldClock& c = lake.weather.clock;
    EXPECT_EQ(c.day, 12);
    EXPECT_EQ(c.month, 7);
    EXPECT_EQ(c.year, 2001);
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.minute, 30);
    EXPECT_EQ(lake.fishingStart, (world::ClockTriple{9, 30, 0, 0}));
    EXPECT_EQ(lake.fishingEnd, (world::ClockTriple{17, 30, 0, 0}));
    EXPECT_EQ(lake.season, 1);  // summer
    EXPECT_EQ(lake.weather.season, 1);
    EXPECT_EQ(lake.weather.waterClarity, 2);
    EXPECT_EQ(lake.weather.type, 4);
    EXPECT_EQ(lake.weather.windType, 3);  // 25 / 10 + 1
    EXPECT_EQ(lake.weather.windDirection, 2.0f);
    EXPECT_EQ(lake.weather.windSpeed, 25.0f);

    // A wind above 30 counts as 30.
    r.windSpeed = 200;
    TheNetGame()->ApplyRoomConditions(r);
    EXPECT_EQ(lake.weather.windType, 4);

    // Bytes out of every range still leave a valid date and time.
    r.day = 200;
    r.month = -5;
    r.year = -1;
    r.hour = 250;
    r.minute = 255;
    r.clarity = 9;
    r.weatherType = 200;
    TheNetGame()->ApplyRoomConditions(r);
    EXPECT_GE(c.month, 1);
    EXPECT_LE(c.month, 12);
    EXPECT_GE(c.day, 1);
    EXPECT_LE(c.day, 31);
    EXPECT_GE(c.hour, 0);
    EXPECT_LE(c.hour, 23);
    EXPECT_GE(c.minute, 0);
    EXPECT_LE(c.minute, 59);
    EXPECT_GE(lake.season, 0);
    EXPECT_LE(lake.season, 3);
    EXPECT_GE(lake.weather.waterClarity, 0);  // the seasonal pick's
    EXPECT_LE(lake.weather.waterClarity, 4);
    EXPECT_GE(lake.weather.type, 0);
    EXPECT_LE(lake.weather.type, 7);
    world::gLake = nullptr;
}

}  // namespace
}  // namespace net
