// A lake's conditions record: what one lake's record carries over to
// another, what applying leaves alone, and records with values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/gametime.h"
#include "base/random.h"
#include "support/headless.h"
#include "world/lake.h"
#include "world/lakeconditions_state.h"

namespace {

using namespace world;

// The transfer tests build Lake objects on the stack and hand them to the capture and apply
// functions, so no lake is entered and no game files are needed. SetUp resets the host, the game
// time and the random numbers for each test, so none depends on what ran before it.
class LakeConditionsState : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(50000);
        ResetGameTime();
        InitRandom();
    }
    void TearDown() override { ResetGameTime(); }

    // A lake whose every condition differs from a fresh lake's.
    static void SetUpSource(Lake& lake) {
        Weather& w = lake.weather;
        w.clock.SetRunning(false, false);
        w.clock.SetDate(9, 7, 1998, 5);
        w.clock.SetTime(14, 25, 10, 500);
        // The season is held twice, by the lake and by its weather, and both must be set to agree.
        lake.season = 2;
        w.SetSeason(2);
        w.SetWaterClarity(3);
        w.airTemperature = 71;
        w.dailyLow = 55;
        w.dailyHigh = 84;
        // Kept different from the air temperature of 71, so that the target's base shows which of
        // the two it was given.
        w.baseAirTemperature = 66;
        w.waterTemperature = 58;
        w.waterLow = 52;
        w.waterHigh = 63;
        w.waterSpare = -7;
        w.initialType = 4;
        w.SetWind(2);
        // Handing the current wind speed back changes the direction alone. With the gust offset of
        // 0.25 below, the captured direction becomes 1.25 + 0.25 = 1.5.
        w.SetWindDirection(1.25f, w.windSpeed);
        w.gustOffset = 0.25f;
        w.SetType(5, false);
        lake.waterLevel = 9.5f;
    }
};

TEST_F(LakeConditionsState, ARecordCarriesOneLakesConditionsToAnother) {
    Lake source;
    SetUpSource(source);
    LakeConditions record;
    CaptureLakeConditions(source, &record);
    EXPECT_EQ(record.timeOfDay[0], 14u);
    EXPECT_EQ(record.timeOfDay[3], 500u);
    EXPECT_EQ(record.season, 2u);
    EXPECT_EQ(record.clarity, 3u);
    EXPECT_EQ(record.airTemperature & 0xFFFF, 71u);
    EXPECT_EQ(record.waterWords >> 16, 0xFFF9u);  // -7 in the high half
    EXPECT_EQ(record.zero, 0u);
    EXPECT_EQ(record.weatherType, 5u);
    EXPECT_EQ(record.windType, 2u);
    f32 direction = 0;
    // The record keeps the direction as the raw bits of a float, so they are copied out; a cast
    // would convert the number instead.
    std::memcpy(&direction, &record.windDirection, sizeof direction);
    EXPECT_FLOAT_EQ(direction, 1.5f);  // with the gust

    Lake target;
    target.weather.clock.SetRunning(false, false);
    // A date unlike the source's 9 July 1998, so that a date carried over by mistake would show.
    target.weather.clock.SetDate(1, 3, 2001, 5);
    ApplyLakeConditions(&target, record);
    const Weather& w = target.weather;
    EXPECT_EQ(target.season, 2);
    EXPECT_EQ(w.season, 2);
    EXPECT_EQ(w.waterClarity, 3);
    EXPECT_EQ(w.clock.hour, 14);
    EXPECT_EQ(w.clock.minute, 25);
    EXPECT_EQ(w.clock.second, 10);
    EXPECT_EQ(w.airTemperature, 71);
    EXPECT_EQ(w.baseAirTemperature, 71);  // the day's swing starts from the applied air
    EXPECT_EQ(w.dailyLow, 55);
    EXPECT_EQ(w.dailyHigh, 84);
    EXPECT_EQ(w.waterTemperature, 58);
    EXPECT_EQ(w.waterSpare, -7);
    EXPECT_EQ(w.initialType, 4);
    EXPECT_EQ(w.type, 5);
    EXPECT_EQ(w.windType, 2);
    // Only the sum is compared, because the record holds one direction with the gust already added
    // in.
    EXPECT_FLOAT_EQ(w.windDirection + w.gustOffset, 1.5f);
    EXPECT_FLOAT_EQ(target.waterLevel, 9.5f);
    // The date is the target lake's own.
    EXPECT_EQ(w.clock.month, 3);
    EXPECT_EQ(w.clock.year, 2001);

    // Captured again, the target gives the same conditions back.
    LakeConditions again;
    CaptureLakeConditions(target, &again);
    // The pointers in this list must share one type, so the time array is compared separately
    // below.
    for (auto field : {&LakeConditions::season, &LakeConditions::clarity, &LakeConditions::airTemperature,
                       &LakeConditions::waterTemperature, &LakeConditions::waterWords, &LakeConditions::windDirection,
                       &LakeConditions::weatherWord, &LakeConditions::weatherType, &LakeConditions::windType})
        EXPECT_EQ(again.*field, record.*field);
    EXPECT_EQ(std::memcmp(again.timeOfDay, record.timeOfDay, sizeof record.timeOfDay), 0);
}

TEST_F(LakeConditionsState, ValuesOutOfRangeLeaveTheirConditionAsItWas) {
    Lake source;
    SetUpSource(source);
    LakeConditions bad;
    CaptureLakeConditions(source, &bad);
    bad.season = 7;
    bad.clarity = 9;
    bad.weatherType = 12;
    bad.windType = 5;
    bad.timeOfDay[0] = 30;
    // The two float conditions get different bad values: the water level is not a number, the wind
    // direction is infinite.
    bad.waterLevel = std::numeric_limits<f32>::quiet_NaN();
    const f32 nan = std::numeric_limits<f32>::infinity();
    std::memcpy(&bad.windDirection, &nan, sizeof nan);

    Lake target;
    // The target starts with the source's good values, then takes season 1 and 8:00, so each
    // expected value below is one it held before the bad record was applied.
    SetUpSource(target);
    target.season = 1;
    target.weather.SetSeason(1);
    target.weather.clock.SetTime(8, 0, 0, 0);
    ApplyLakeConditions(&target, bad);
    EXPECT_EQ(target.season, 1);
    EXPECT_EQ(target.weather.clock.hour, 8);
    EXPECT_EQ(target.weather.waterClarity, 3);
    EXPECT_EQ(target.weather.type, 5);
    EXPECT_EQ(target.weather.windType, 2);
    // Infinity would pass through any sum with the gust, so being finite is enough to show it was
    // not taken.
    EXPECT_TRUE(std::isfinite(target.weather.windDirection));
    EXPECT_FLOAT_EQ(target.waterLevel, 9.5f);
}

TEST_F(LakeConditionsState, WithoutACurrentLakeNothingIsCapturedOrApplied) {
    ASSERT_EQ(gLake, nullptr);
    LakeConditions record{};
    // A marker value: a capture that fails must leave the caller's record untouched.
    record.season = 3;
    EXPECT_FALSE(CaptureLakeConditions(&record));
    EXPECT_EQ(record.season, 3u);
    EXPECT_FALSE(ApplyLakeConditions(record));
}

}  // namespace
