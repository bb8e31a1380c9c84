// The session's hooks as installed for the game reach the current lake's
// clock and weather and the tournament, and answer harmlessly without a lake.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "career/tournament.h"
#include "net/nethooks_install.h"
#include "net/netsession.h"
#include "world/lake.h"

namespace net {
namespace {

struct InstalledHooks : testing::Test {
    void SetUp() override {
        saved_ = gNetHooks;
        InstallNetHooks();
    }
    void TearDown() override {
        world::gLake = nullptr;
        gNetHooks = saved_;
    }
    NetHooks saved_{};
};

TEST_F(InstalledHooks, WithoutALakeNothingIsReadOrSet) {
    world::gLake = nullptr;
    EXPECT_FALSE(gNetHooks.LakeLoaded());
    EXPECT_EQ(gNetHooks.LakeName(), "");
    ClockSyncMsg t{1, 2, 3, 4};
    EXPECT_FALSE(gNetHooks.ClockGet(&t));
    gNetHooks.ClockSet(t);
    gNetHooks.ClockAdvance();
    gNetHooks.SetTimeScale(48.0f);
    EXPECT_EQ(gNetHooks.TimeScale(), 1.0f);
    EXPECT_TRUE(gNetHooks.TakeWeather().empty());
    const u8 record[12] = {1, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0};
    gNetHooks.ApplyWeather(record, sizeof record);
}

TEST_F(InstalledHooks, ClockScaleAndWeatherAreTheCurrentLakes) {
    world::Lake lake;
    lake.name = "Kovra";
    world::gLake = &lake;
    EXPECT_TRUE(gNetHooks.LakeLoaded());
    EXPECT_EQ(gNetHooks.LakeName(), "Kovra");
    // The host's time read, sent and set on a guest's lake.
    lake.weather.clock.SetRunning(false, true);
    gNetHooks.ClockSet(ClockSyncMsg{14, 25, 36, 470});
    ClockSyncMsg t{};
    ASSERT_TRUE(gNetHooks.ClockGet(&t));
    EXPECT_EQ(t.hour, 14u);
    EXPECT_EQ(t.minute, 25u);
    EXPECT_EQ(t.second, 36u);
    EXPECT_EQ(t.millisecond, 470u);
    EXPECT_EQ(lake.weather.clock.hour, 14);
    gNetHooks.SetTimeScale(48.0f);
    EXPECT_EQ(lake.weather.clock.scale, 48.0f);
    EXPECT_EQ(gNetHooks.TimeScale(), 48.0f);
    gNetHooks.StartLakeClock();
    EXPECT_TRUE(lake.weather.clock.running);
    // A wind record from the host sets the lake's wind.
    const u8 wind[12] = {1, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0};
    gNetHooks.ApplyWeather(wind, sizeof wind);
    EXPECT_EQ(lake.weather.windType, 3);
    EXPECT_TRUE(gNetHooks.TakeWeather().empty());
}

TEST_F(InstalledHooks, StandingsAndHoleCountAreTheTournaments) {
    EXPECT_EQ(gNetHooks.HoleCount(), career::kHoleCount);
    std::vector<u32> words(career::kStandingsWords, 0);
    words[7] = 150;  // a network player id may be past 99
    const career::Tournament before = career::gTournament;
    const u32 received = career::gStandingsReceived;
    EXPECT_FALSE(gNetHooks.SetStandings(std::vector<u32>(words.begin(), words.end() - 1)));
    words[8 + 4] = 100;  // an order number past 99 is refused by the tournament
    EXPECT_FALSE(gNetHooks.SetStandings(words));
    words[8 + 4] = 1;
    EXPECT_TRUE(gNetHooks.SetStandings(words));
    career::gTournament = before;
    career::gStandingsReceived = received;
}

}  // namespace
}  // namespace net
