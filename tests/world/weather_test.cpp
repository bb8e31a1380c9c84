// The weather: type changes and their sky picks, wind and precipitation over
// time, fog rows and their transitions, the saved chunk, network records and
// the host's queue, on the headless host's virtual clock.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "applib/sessionfacts.h"
#include "base/random.h"
#include "core/stream.h"
#include "platform/win/kernel.h"
#include "support/fake_lake_view.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "world/weather.h"

namespace {

using namespace world;

// Alone means no session is running; Host and Client are the two sides of a running one.
enum class Role { Alone, Host, Client };

// The network role, as the session's record holds it.
void SetRole(Role role) {
    // Alone clears inProgress but leaves host set, so the host flag by itself does not tell a
    // single player from a host. The pairs are (false, true) alone, (true, true) for the host and
    // (true, false) for a client.
    gSession.network.inProgress = role != Role::Alone;
    gSession.network.host = role != Role::Client;
}

// Each test starts from the same clock, game time and random seed, so runs repeat exactly. The
// lake view records every precipitation intensity a Weather hands over, and it is shared by all
// Weather objects within one test.
class WeatherTest : public ::testing::Test {
protected:
    FakeLakeView lakeView;
    FreshState<SessionFacts> freshSession{gSession};

    void SetUp() override {
        ResetHeadlessHost(50000);
        ResetGameTime();
        InitRandom();
        gTimedFishingDay = false;
    }
    void TearDown() override {
        // The flag is global, so it is cleared here as well as in SetUp to keep a timed day from
        // leaking into other tests.
        gTimedFishingDay = false;
        ResetGameTime();
    }
    // A new Weather has only a built-in single fog row. The tables must be set before the jumps,
    // because a jump picks its row from the current table and loads the values at once.
    static void UseLakeTables(Weather& w) {
        w.aboveWater.SetTable(kAboveWaterFog, kFogRowCount);
        w.belowWater.SetTable(kBelowWaterFog, kFogRowCount);
        w.aboveWater.JumpToSet(0);
        w.belowWater.JumpToSet(0);
    }
    // Frames of `step` seconds on the virtual clock, `onFrame` after each.
    template <typename F>
    static void Run(Weather& w, f32 seconds, f32 step, F onFrame) {
        // The fog works with absolute milliseconds while Step takes elapsed seconds, so the clock
        // is moved by the same amount before each step. With a step of 0.25 that is 250 ms, and
        // 1.5 seconds take six frames.
        const u32 ms = static_cast<u32>(step * 1000.0f);
        for (f32 t = 0; t < seconds; t += step) {
            win::host::Headless().SetTime(win::timeGetTime() + ms);
            w.Step(step);
            onFrame();
        }
    }
    static void Run(Weather& w, f32 seconds, f32 step = 0.25f) {
        Run(w, seconds, step, [] {});
    }
};

// ---- types and skies ----------------------------------------------------------------------

TEST_F(WeatherTest, SettingTheCurrentTypeAgainDrawsNothingAndFlagsNothing) {
    // Equal seeds make the next random draw a detector: the reference sets the type once and
    // records the draw that follows. If either repeated SetType below took a random number, the
    // sequence would shift and the draws would differ.
    for (bool keep : {false, true}) {
        InitRandom();
        Weather reference{lakeView};
        reference.SetType(4, keep);
        const i32 nextDraw = GetRandom();

        InitRandom();
        lakeView.intensities.clear();
        Weather w{lakeView};
        w.SetType(4, keep);
        // The first SetType may raise flags, so they are cleared to leave only what the two
        // repeated calls do.
        w.changeFlags = 0;
        const f32 remaining = w.aboveWater.remaining, intensity = w.precipitation;
        const f32 next = w.nextPrecipitationChange;
        const size_t handed = lakeView.intensities.size();
        // Passing the opposite keep value as well shows that the type alone decides whether the
        // call does nothing.
        w.SetType(4, !keep);
        w.SetType(4, keep);
        EXPECT_EQ(GetRandom(), nextDraw) << "keep " << keep;
        EXPECT_EQ(w.changeFlags, 0u);
        EXPECT_EQ(w.aboveWater.remaining, remaining);
        EXPECT_EQ(w.precipitation, intensity);
        EXPECT_EQ(w.nextPrecipitationChange, next);
        EXPECT_EQ(lakeView.intensities.size(), handed);
    }
}

TEST_F(WeatherTest, ATypeSetAtOnceJumpsTheFogAndHandsOverItsIntensity) {
    Weather w{lakeView};
    UseLakeTables(w);
    w.SetWaterClarity(2);
    // The clarity change has raised its own flag; clearing it lets the next check compare the
    // whole flag word.
    w.changeFlags = 0;
    w.SetType(5, false);
    EXPECT_EQ(w.changeFlags, Weather::kTypeSetAtOnce);
    ASSERT_EQ(lakeView.intensities.size(), 1u);
    EXPECT_EQ(lakeView.intensities[0], w.precipitation);
    // Type 5 starts on the overcast rows; the picked transition then runs.
    EXPECT_TRUE(w.aboveWater.active);
    Weather kept{lakeView};
    // This object's flags were not cleared beforehand, so only the one bit is looked at.
    kept.SetType(5, true);
    EXPECT_EQ(kept.changeFlags & Weather::kTypeSetAtOnce, 0u);
}

TEST_F(WeatherTest, TypeSevenAlternatesBetweenOvercastAndClear) {
    Weather w{lakeView};
    UseLakeTables(w);
    w.SetType(7, false);
    std::vector<i32> shown{w.skySet};
    // Records a sky only when it differs from the last one, so the list holds one entry per change
    // and not one per frame.
    Run(w, 600.0f, 0.25f, [&] {
        if (w.skySet != shown.back()) shown.push_back(w.skySet);
    });
    // Each sky lasts its 20..40 s transition before the next pick.
    ASSERT_GE(shown.size(), 15u);
    // At 20 s a sky, 600 s allow at most 30 changes, which with the first entry makes 31. At 40 s
    // a sky there are about 15 entries, the lower bound above.
    EXPECT_LE(shown.size(), 31u);
    EXPECT_EQ(shown[0], 2);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], i % 2 == 0 ? 2 : 0) << "change " << i;
}

TEST_F(WeatherTest, SkyPicksFollowTheTypeShares) {
    struct Case {
        i32 type;
        bool seen[3];
    };
    // The three flags stand for sky sets 0, 1 and 2. Types 0, 3 and 6 each stay on one set, while
    // type 5 mixes sets 1 and 2. 200 picks make it very unlikely that a set with a real share is
    // missed.
    for (const Case& c : {Case{0, {true, false, false}}, Case{3, {false, true, false}},
                          Case{5, {false, true, true}}, Case{6, {false, false, true}}}) {
        Weather w{lakeView};
        w.SetType(c.type, true);
        bool seen[3] = {};
        for (int i = 0; i < 200; ++i) {
            const Weather::SkyPick pick = w.PickNextSky();
            ASSERT_GE(pick.skySet, 0);
            ASSERT_LE(pick.skySet, 2);
            seen[pick.skySet] = true;
            EXPECT_GE(pick.duration, 20.0f);
            EXPECT_LE(pick.duration, 60.0f);
        }
        for (int s = 0; s < 3; ++s) EXPECT_EQ(seen[s], c.seen[s]) << "type " << c.type << " set " << s;
    }
}

TEST_F(WeatherTest, TypesWithoutPrecipitationStayDryAndWaitAnHour) {
    for (i32 type : {0, 1, 2, 3, 7}) {
        Weather w{lakeView};
        // A non-zero start shows that SetType really clears the intensity, even when the new type
        // is dry.
        w.precipitation = 0.7f;
        w.SetType(type, false);
        EXPECT_EQ(w.precipitation, 0.0f) << type;
        EXPECT_EQ(w.targetPrecipitation, 0.0f);
        EXPECT_NEAR(w.nextPrecipitationChange, 3600.0f, 0.01f);
        ASSERT_FALSE(lakeView.intensities.empty());
        EXPECT_EQ(lakeView.intensities.back(), 0.0f);
    }
    Weather w{lakeView};
    w.SetType(1, false);
    // The next change is a point in game time, not a countdown: it still reads 3600 after 3599
    // seconds. Once that moment passes, a dry type picks zero again and waits another hour, which
    // gives about 7200.
    Run(w, 3599.0f, 0.4f, [&] { ASSERT_EQ(w.precipitation, 0.0f); });
    EXPECT_NEAR(w.nextPrecipitationChange, 3600.0f, 0.01f);
    Run(w, 2.0f, 0.4f);
    EXPECT_NEAR(w.nextPrecipitationChange, 7200.0f, 1.0f);
    EXPECT_EQ(w.precipitation, 0.0f);
}

TEST_F(WeatherTest, PrecipitationMovesTowardItsTargetWithoutOvershooting) {
    Weather w{lakeView};
    w.SetType(6, true);  // always wet
    // SetType may already have chosen an intensity, so it is reset to make the rate easy to
    // follow: (0.8 - 0) / 5 s = 0.16 per second, and 2.5 s bring it to 0.4.
    w.precipitation = 0.0f;
    w.ApplyPrecipitationChange(5.0f, 0.8f);
    EXPECT_FLOAT_EQ(w.precipitationRate, 0.16f);
    w.StepPrecipitation(2.5f);
    EXPECT_FLOAT_EQ(w.precipitation, 0.4f);
    // Ten more seconds at 0.16 would add 1.6 and reach 2.0, far beyond full, so the value has to
    // stop at the target.
    w.StepPrecipitation(10.0f);  // a step past the target lands on it
    EXPECT_EQ(w.precipitation, 0.8f);
}

TEST_F(WeatherTest, AirTemperatureFollowsTheSkyInATimedDay) {
    Weather w{lakeView};
    w.baseAirTemperature = 60;
    // 1 is a marker that no expected result equals, so it shows that Step leaves the air
    // temperature alone outside a timed day.
    w.airTemperature = 1;
    // Pi / 2 is where a sine peaks. The expected values lie 15, 10 and 5 above the base of 60, so
    // the swing shrinks as the sky set goes up. Steps of 0 seconds keep the phase there.
    w.dailyPhase = std::numbers::pi_v<f32> / 2;
    w.Step(0.0f);
    EXPECT_EQ(w.airTemperature, 1);
    gTimedFishingDay = true;
    struct Case {
        i32 set;
        i16 air;
    };
    for (const Case& c : {Case{0, 75}, Case{1, 70}, Case{2, 65}}) {
        w.skySet = c.set;
        w.Step(0.0f);
        EXPECT_EQ(w.airTemperature, c.air) << c.set;
    }
}

// ---- wind -----------------------------------------------------------------------------------

TEST_F(WeatherTest, WindSpeedStaysInItsRowAndRisesAndFallsInTurn) {
    // Starts with a rising rate and expects the sign to flip at each change, so even entries are
    // positive and odd ones negative. The speed must stay within the row's limits on every frame,
    // not only at the changes.
    for (i32 type = 0; type < kWindTypeCount; ++type) {
        Weather w{lakeView};
        w.SetWind(type);
        const WindTypeRow& row = kWindTypes[type];
        std::vector<f32> rates{w.windSpeedRate};
        Run(w, 240.0f, 0.25f, [&] {
            ASSERT_GE(w.windSpeed, row.speedMin) << type;
            ASSERT_LE(w.windSpeed, row.speedMax) << type;
            // The whole-number figure drops the fraction instead of rounding, so 7.9 reads 7.
            ASSERT_EQ(w.windFigure, static_cast<i16>(w.windSpeed));
            if (w.windSpeedRate != rates.back()) rates.push_back(w.windSpeedRate);
        });
        // Without enough changes the alternation check below would pass while proving little.
        ASSERT_GE(rates.size(), 4u) << type;
        for (size_t i = 0; i < rates.size(); ++i) {
            EXPECT_EQ(rates[i] > 0, i % 2 == 0) << "type " << type << " change " << i;
            EXPECT_GE(std::fabs(rates[i]), row.rateMin);
            EXPECT_LE(std::fabs(rates[i]), row.rateMax);
        }
    }
}

TEST_F(WeatherTest, WindSpeedClassesIncludeTheirUpperBound) {
    struct Case {
        f32 speed;
        i32 windClass;
    };
    // The bounds are 0, 5, 10 and 20, and each belongs to the lower class: 5 is still class 1
    // while 5.01 is class 2. Negative speeds count as class 0.
    for (const Case& c : {Case{-3.0f, 0}, Case{0.0f, 0}, Case{0.01f, 1}, Case{5.0f, 1}, Case{5.01f, 2},
                          Case{10.0f, 2}, Case{10.01f, 3}, Case{20.0f, 3}, Case{20.01f, 4}, Case{40.0f, 4}})
        EXPECT_EQ(WindSpeedToClass(c.speed), c.windClass) << c.speed;
    // Each class's representative speed must fall back into the same class. Classes outside 0 to 4
    // give speed 0.
    for (i32 k = 0; k <= 4; ++k) EXPECT_EQ(WindSpeedToClass(WindClassToSpeed(k)), k);
    EXPECT_EQ(WindClassToSpeed(5), 0.0f);
    EXPECT_EQ(WindClassToSpeed(-1), 0.0f);
}

TEST_F(WeatherTest, SkyClassesAndWeatherTypesMapBothWays) {
    const i32 classes[8] = {0, 0, 0, 1, 1, 2, 2, 0};
    for (i32 t = 0; t < 8; ++t) EXPECT_EQ(WeatherTypeToSkyClass(t), classes[t]) << t;
    EXPECT_EQ(WeatherTypeToSkyClass(-1), 0);
    EXPECT_EQ(WeatherTypeToSkyClass(9), 0);
    // Several types share a class, so only the way from class to type and back is exact; starting
    // from a type may end at another one. An unknown class is passed through unchanged, as 5
    // shows.
    for (i32 k = 0; k <= 2; ++k) EXPECT_EQ(WeatherTypeToSkyClass(SkyClassToWeatherType(k)), k);
    EXPECT_EQ(SkyClassToWeatherType(5), 5);
}

// ---- seasons and clarity ------------------------------------------------------------------

TEST_F(WeatherTest, SeasonFourTakesTheClockMonth) {
    // Entry 0 is padding so that the month can be used as the index. January to March give 3,
    // April to June 0, July to September 1 and October to December 2.
    const i32 seasons[13] = {0, 3, 3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    Weather w{lakeView};
    for (i32 month = 1; month <= 12; ++month) {
        // Starts from a different season each time. Otherwise SetSeason would see no change and
        // raise no flag, for instance between two months of one quarter.
        w.season = (seasons[month] + 1) % 4;
        w.changeFlags = 0;
        w.clock.month = month;
        w.SetSeason(4);
        EXPECT_EQ(w.season, seasons[month]) << month;
        EXPECT_EQ(w.changeFlags, Weather::kSeasonChanged);
        w.changeFlags = 0;
        w.SetSeason(4);  // unchanged: no flag
        EXPECT_EQ(w.changeFlags, 0u);
    }
    // The last month in the loop left season 2, and an out-of-range request does not alter it.
    w.SetSeason(7);
    EXPECT_EQ(w.season, 2);
}

TEST_F(WeatherTest, ClarityAndSkySetChooseTheFogRow) {
    struct Case {
        i32 clarity, set, row;
    };
    // The row is the sky set times 5 plus the clarity: set 1 with clarity 2 gives row 7, and set 2
    // with clarity 4 gives row 14, the last of the 15.
    for (const Case& c : {Case{0, 0, 0}, Case{4, 2, 14}, Case{2, 1, 7}, Case{4, 0, 4}, Case{0, 2, 10}}) {
        Weather w{lakeView};
        UseLakeTables(w);
        // The clarity has to be set before the transition starts, because it takes part in
        // choosing the target row.
        w.SetWaterClarity(c.clarity);
        w.StartSkyTransition(1.0f, c.set);
        EXPECT_EQ(w.aboveWater.rowIndex, c.row);
        EXPECT_EQ(w.belowWater.rowIndex, c.row);
        Run(w, 1.5f);
        for (u32 i = 0; i < kFogValueCount; ++i) {
            // The tolerance grows with the expected value, and the added 1 keeps it above zero
            // when that value is 0.
            EXPECT_NEAR(w.aboveWater.values[i], kAboveWaterFog[c.row][i], 1e-3f * (1 + kAboveWaterFog[c.row][i]));
            EXPECT_NEAR(w.belowWater.values[i], kBelowWaterFog[c.row][i], 1e-3f * (1 + kBelowWaterFog[c.row][i]));
        }
        // A jump must reach the same row as a transition, so a bare interpolator is checked with
        // the same inputs.
        FogInterpolator f;
        f.SetTable(kAboveWaterFog, kFogRowCount);
        f.clarity = static_cast<f32>(c.clarity);
        f.JumpToSet(c.set);
        EXPECT_EQ(f.rowIndex, c.row);
    }
}

TEST_F(WeatherTest, ClarityChangeFlagsAndMovesBothRows) {
    Weather w{lakeView};
    UseLakeTables(w);
    w.SetWaterClarity(3);
    EXPECT_EQ(w.changeFlags, Weather::kClarityChanged);
    EXPECT_EQ(w.aboveWater.clarity, 3.0f);
    EXPECT_EQ(w.belowWater.clarity, 3.0f);
    // A clarity change is blended over a tenth of a second rather than applied at once.
    EXPECT_FLOAT_EQ(w.aboveWater.remaining, 0.1f);
    w.changeFlags = 0;
    // Neither the present value nor 5, which is past the top clarity of 4, may raise a flag or
    // change anything.
    w.SetWaterClarity(3);
    w.SetWaterClarity(5);
    EXPECT_EQ(w.changeFlags, 0u);
    EXPECT_EQ(w.waterClarity, 3);
}

// ---- fog interpolator ---------------------------------------------------------------------

TEST_F(WeatherTest, FogRowsJumpWithinTheirTable) {
    FogInterpolator f;
    f.SetTable(kBelowWaterFog, kFogRowCount);
    f.clarity = 1;
    // Set 9 is held to set 2, so the row is 2 * 5 + 1 = 11; a negative set is held to 0 and gives
    // row 1.
    f.JumpToSet(9);  // past the last set
    EXPECT_EQ(f.rowIndex, 11);
    f.JumpToSet(-2);
    EXPECT_EQ(f.rowIndex, 1);
    // The built-in single row under a murky clarity stays on that row.
    Weather w{lakeView};
    // Set 2 with clarity 4 would be row 14, but the built-in table has one row. Both the jump and
    // the transition must be held to row 0 or they would read past its end.
    w.aboveWater.clarity = 4;
    w.aboveWater.JumpToSet(2);
    EXPECT_EQ(w.aboveWater.rowIndex, 0);
    EXPECT_EQ(w.aboveWater.values[kFogVisibility], 22860.0f);
    w.aboveWater.StartTransition(14, 1.0f, 0);
    EXPECT_EQ(w.aboveWater.rowIndex, 0);
}

TEST_F(WeatherTest, FogValuesAreClampedOnlyWhenTheTransitionEnds) {
    static const f32 rows[2][kFogValueCount] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {3.0e6f, 5000.0f, -400.0f, 4.0f, 4.0f, -2.0f, 4.0f, 8.0f, 4.0f, -2.0f, 0.5f},
    };
    // Row 1 with its limits applied: 3.0e6 is cut to 1.0e6, 8 to 3, and the values 4 and -2 to 1
    // and 0. The 5000 and the -400 pass unchanged.
    static const f32 clamped[kFogValueCount] = {1.0e6f, 5000.0f, -400.0f, 1, 1, 0, 1, 3, 1, 0, 0.5f};
    FogInterpolator f;
    f.SetTable(rows, 2);
    f.JumpToSet(0);
    // Runs from 1000 to 3000 ms, so the step to 2000 is exactly halfway. The first value is then
    // 1.5e6, above its limit of 1.0e6, and must not be cut yet.
    f.StartTransition(1, 2.0f, 1000);
    f.Step(2000);
    EXPECT_TRUE(f.active);
    for (u32 i = 0; i < kFogValueCount; ++i) EXPECT_FLOAT_EQ(f.values[i], rows[1][i] / 2) << i;
    EXPECT_EQ(f.changeFlags, FogInterpolator::kDistancesChanged | FogInterpolator::kVisibilityChanged);
    f.Step(9000);  // well past the end: only what was left is applied
    EXPECT_FALSE(f.active);
    EXPECT_EQ(f.remaining, 0.0f);
    for (u32 i = 0; i < kFogValueCount; ++i) EXPECT_FLOAT_EQ(f.values[i], clamped[i]) << i;
    // A step with no transition running also clears the flags, so a change is reported for one
    // step only.
    f.Step(10000);
    EXPECT_EQ(f.changeFlags, 0u);
    f.StartTransition(0, 0.0f, 10000);  // no time: nothing starts
    EXPECT_FALSE(f.active);
}

TEST_F(WeatherTest, FogFactorAndLimits) {
    FogInterpolator f;
    f.values[kFogNear] = 100;
    f.values[kFogFar] = 300;
    struct Case {
        f32 distance, factor;
    };
    // Between near and far the factor is linear: (200 - 100) / (300 - 100) = 0.5. Outside that
    // range it is held to 0 or 1.
    for (const Case& c : {Case{0, 0}, Case{100, 0}, Case{200, 0.5f}, Case{300, 1}, Case{1000, 1}})
        EXPECT_FLOAT_EQ(f.FogFactor(c.distance), c.factor) << c.distance;
    // With no distance between near and far the formula would divide by zero, so the factor is 0
    // at every distance.
    f.values[kFogFar] = 100;  // near equals far
    for (f32 d : {0.0f, 100.0f, 5000.0f}) EXPECT_EQ(f.FogFactor(d), 0.0f) << d;

    f.values[kFogLimitALow] = 0.2f, f.values[kFogLimitAHigh] = 0.8f;
    f.values[kFogLimitBLow] = 0.6f, f.values[kFogLimitBHigh] = 0.4f;  // crossed: high wins
    EXPECT_FLOAT_EQ(f.ClampA(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(f.ClampA(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(f.ClampA(1.0f), 0.8f);
    // The low limit is applied first and the high one last: 0 is raised to 0.6 and then cut to
    // 0.4.
    EXPECT_FLOAT_EQ(f.ClampB(0.0f), 0.4f);
    EXPECT_FLOAT_EQ(f.ClampB(0.5f), 0.4f);
}

// ---- saved chunk --------------------------------------------------------------------------

TEST_F(WeatherTest, SavedChunkIsExactAndRoundTrips) {
    Weather a{lakeView};
    UseLakeTables(a);
    // Each temperature gets a value of its own, so two fields swapped between Write and Read would
    // be noticed.
    a.airTemperature = 71, a.dailyLow = 55, a.dailyHigh = 80, a.baseAirTemperature = 66;
    a.waterTemperature = 62, a.waterLow = 58, a.waterHigh = 65, a.waterSpare = 7;
    // Multiples of one half are exact in binary, which allows the byte comparison further down.
    for (u32 i = 0; i < kFogValueCount; ++i) a.savedFogRow[i] = 0.5f * static_cast<f32>(i);
    a.initialType = 5;
    a.SetWaterClarity(3);
    a.SetSeason(2);
    a.SetType(5, false);
    a.SetWind(3);
    a.windDirection = 1.25f;
    a.clock.SetDate(17, 10, 2024, 0);
    a.clock.SetTime(14, 35, 20, 250);

    // The buffer is larger than the chunk, so the stream position shows how much Write really
    // produced instead of where it ran out of room.
    std::vector<u8> bytes(200, 0xEE);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(a.Write(&out));
    ASSERT_EQ(out.GetPosition(), kWeatherChunkBytes);
    u32 version;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 1u);

    Weather b{lakeView};
    UseLakeTables(b);
    // This stream ends exactly with the chunk, so reading even one byte more would fail.
    MemRWStream in(kWeatherChunkBytes, bytes.data());
    ASSERT_TRUE(b.Read(&in));
    EXPECT_EQ(in.GetPosition(), kWeatherChunkBytes);
    EXPECT_EQ(b.waterClarity, 3);
    // The clarity must reach the fog as well as the weather's own field, since the row choice
    // depends on it.
    EXPECT_EQ(b.aboveWater.clarity, 3.0f);
    EXPECT_EQ(b.airTemperature, 71);
    EXPECT_EQ(b.dailyLow, 55);
    EXPECT_EQ(b.dailyHigh, 80);
    EXPECT_EQ(b.baseAirTemperature, 66);
    EXPECT_EQ(b.waterTemperature, 62);
    EXPECT_EQ(b.waterLow, 58);
    EXPECT_EQ(b.waterHigh, 65);
    EXPECT_EQ(b.waterSpare, 7);
    EXPECT_EQ(0, std::memcmp(b.savedFogRow, a.savedFogRow, sizeof a.savedFogRow));
    EXPECT_EQ(b.initialType, 5);
    EXPECT_EQ(b.season, 2);
    EXPECT_EQ(b.type, 5);
    EXPECT_EQ(b.windType, 3);
    EXPECT_EQ(b.windDirection, 1.25f);
    EXPECT_EQ(b.clock.year, 2024);
    EXPECT_EQ(b.clock.month, 10);
    EXPECT_EQ(b.clock.day, 17);
    EXPECT_EQ(b.clock.hour, 14);
    EXPECT_EQ(b.clock.minute, 35);
    EXPECT_EQ(b.clock.second, 20);
    EXPECT_EQ(b.clock.millisecond, 250);

    // A stream that was never given any memory must make both directions fail, and so must a null
    // stream.
    MemRWStream closed;
    EXPECT_FALSE(a.Write(&closed));
    EXPECT_FALSE(b.Read(&closed));
    EXPECT_FALSE(b.Read(nullptr));
}

TEST_F(WeatherTest, ShortOrDamagedChunksChangeNothing) {
    Weather a{lakeView};
    a.SetType(2, false);
    a.SetWind(1);
    std::vector<u8> good(kWeatherChunkBytes);
    MemRWStream out(kWeatherChunkBytes, good.data());
    ASSERT_TRUE(a.Write(&out));

    // Each helper returns a function that overwrites one value at a byte offset. memcpy is used
    // because offsets such as 114 are not aligned for a four-byte value.
    auto i16At = [](u32 at, i16 v) { return [=](std::vector<u8>& b) { std::memcpy(&b[at], &v, 2); }; };
    auto i32At = [](u32 at, i32 v) { return [=](std::vector<u8>& b) { std::memcpy(&b[at], &v, 4); }; };
    auto f32At = [](u32 at, f32 v) { return [=](std::vector<u8>& b) { std::memcpy(&b[at], &v, 4); }; };
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
    };
    // Each case damages one thing in an otherwise good chunk, so a failure points to one check.
    // Most values lie just outside their range: clarity ends at 4, month at 12, hour at 23, season
    // at 3 and type at 7.
    const Case cases[] = {
        {"short", [](std::vector<u8>& b) { b.pop_back(); }},
        {"version 2", i32At(0, 2)},
        {"clarity 5", i16At(4, 5)},
        {"intensity NaN", f32At(68, std::nanf(""))},
        {"intensity 2", f32At(68, 2.0f)},
        {"year min", i32At(72, INT32_MIN)},
        {"month 13", i32At(76, 13)},
        {"hour 24", i32At(92, 24)},
        {"season 4", i16At(108, 4)},
        {"type 8", i16At(110, 8)},
        {"wind -1", i16At(112, -1)},
        {"direction inf", f32At(114, INFINITY)},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        Weather b{lakeView};
        // The target starts with type 6 and wind 4 while the chunk holds 2 and 1. A Read that
        // applied some fields before finding the bad one would therefore show.
        b.SetType(6, false);
        b.SetWind(4);
        const i32 year = b.clock.year;
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        EXPECT_FALSE(b.Read(&in)) << c.name;
        EXPECT_EQ(b.type, 6) << c.name;
        EXPECT_EQ(b.windType, 4) << c.name;
        EXPECT_EQ(b.clock.year, year) << c.name;
    }
}

// ---- network records ------------------------------------------------------------------------

struct Records {
    // Holds records back to back. Each is a kind word, a length word and a payload, and the length
    // counts the 8 header bytes too: a sky record of two payload words is 16 bytes long.
    std::vector<u8> b;
    Records& Word(u32 v) {
        // The bytes are pushed lowest first, so the layout does not depend on the machine running
        // the test.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
        return *this;
    }
    // The bits are copied unchanged, so a NaN survives the trip into the record.
    Records& Float(f32 v) { return Word(std::bit_cast<u32>(v)); }
    Records& Byte(u8 v) {
        b.push_back(v);
        return *this;
    }
    // A length above 16 adds zero bytes up to that size. A length below 16 still writes all 16
    // bytes, which gives a record whose header claims less than it carries.
    Records& Sky(f32 duration, u32 set, u32 length = 16) {
        Word(2).Word(length).Float(duration).Word(set);
        b.resize(b.size() + (length > 16 ? length - 16 : 0));
        return *this;
    }
};

TEST_F(WeatherTest, RecordWalksStopAtMalformedLengths) {
    struct Case {
        const char* name;
        Records tail;   // after a good record to set 2
        i32 skySet;     // after the walk
        f32 remaining;  // of the last transition applied
    };
    // The leading good record gives set 2 and 30 s, so a case ending there applied nothing more.
    // Bad lengths and unknown kinds end the walk, as the next record cannot be located, and a zero
    // length would never advance. A bad value in a well-formed record skips only that record,
    // which is why set 3 is followed by the 50 s sky.
    const Case cases[] = {
        {"exact fit", Records().Sky(40.0f, 1), 1, 40.0f},
        {"longer than its payload", Records().Sky(40.0f, 1, 24).Sky(50.0f, 0), 0, 50.0f},
        {"short length", Records().Sky(40.0f, 1, 12).Sky(50.0f, 0), 2, 30.0f},
        {"length past the end", Records().Word(2).Word(17).Float(40.0f).Word(1), 2, 30.0f},
        {"zero length", Records().Word(2).Word(0).Float(40.0f).Word(1).Sky(50.0f, 0), 2, 30.0f},
        {"kind above 4", Records().Word(5).Word(16).Float(40.0f).Word(1).Sky(50.0f, 0), 2, 30.0f},
        {"truncated header", Records().Word(2), 2, 30.0f},
        {"sky set out of range skipped", Records().Sky(40.0f, 3).Sky(50.0f, 0), 0, 50.0f},
        {"sky time too short skipped", Records().Sky(1e-30f, 1), 2, 30.0f},
        {"sky time not a number skipped", Records().Sky(std::nanf(""), 1), 2, 30.0f},
        {"type record one byte short", Records().Word(0).Word(12).Word(6).Sky(50.0f, 0), 2, 30.0f},
    };
    for (const Case& c : cases) {
        Weather w{lakeView};
        UseLakeTables(w);
        Records all = Records().Sky(30.0f, 2);
        all.b.insert(all.b.end(), c.tail.b.begin(), c.tail.b.end());
        // A copy of exactly the walked bytes, so ASan sees any read past them.
        std::vector<u8> exact(all.b);
        w.ApplyNetRecords(exact.data(), static_cast<u32>(exact.size()));
        EXPECT_EQ(w.skySet, c.skySet) << c.name;
        EXPECT_FLOAT_EQ(w.aboveWater.remaining, c.remaining) << c.name;
    }
}

TEST_F(WeatherTest, EveryRecordKindIsApplied) {
    // A client makes no picks of its own, so the values checked below come from the records.
    SetRole(Role::Client);
    Weather w{lakeView};
    UseLakeTables(w);
    Records r;
    // A type record is 13 bytes: 8 of header, 4 for the type and 1 for keep. The byte is 1 here,
    // so the at-once flag must stay clear.
    r.Word(0).Word(13).Word(3).Byte(1);
    r.Word(1).Word(12).Word(2);
    // Wind changes carry the time to the next change, the gust offset and the rate, which makes 8
    // + 12 = 20 bytes. Game time is 0, so the 12 seconds appear directly as the time of the next
    // change.
    r.Word(3).Word(20).Float(12.0f).Float(0.25f).Float(-0.15f);
    r.Word(4).Word(16).Float(8.0f).Float(0.5f);
    r.Word(4).Word(16).Float(0.0f).Float(0.9f);  // no time: skipped
    r.Word(4).Word(16).Float(3.0f).Float(1.5f);  // past full: skipped
    r.Word(0).Word(13).Word(99).Byte(0);  // out of range: skipped
    w.ApplyNetRecords(r.b.data(), static_cast<u32>(r.b.size()));
    EXPECT_EQ(w.type, 3);
    EXPECT_EQ(w.changeFlags & Weather::kTypeSetAtOnce, 0u);  // kept
    EXPECT_EQ(w.windType, 2);
    EXPECT_FLOAT_EQ(w.targetGustOffset, 0.25f);
    EXPECT_FLOAT_EQ(w.windSpeedRate, -0.15f);
    EXPECT_NEAR(w.nextWindChange, 12.0f, 0.01f);
    EXPECT_FLOAT_EQ(w.targetPrecipitation, 0.5f);
    EXPECT_NEAR(w.nextPrecipitationChange, 8.0f, 0.01f);
    // A null pointer must be turned away before anything is read, even with a non-zero size.
    w.ApplyNetRecords(nullptr, 40);
}

// ---- network roles ----------------------------------------------------------------------------

TEST_F(WeatherTest, OnlyTheHostPicksAndQueues) {
    struct Case {
        Role role;
        bool picksSky;        // SetType starts a 20..60 s sky of its own
        bool settles;         // SetType starts the 10 s transition
        bool keepsIntensity;  // SetType leaves the intensity as it was
        u32 queued;           // bytes after StepSky on an idle row
    };
    // Type 0 is dry, so alone and as host the 0.55 set below drops to 0, while a client waits for
    // the host and keeps it. Only the host queues, and one sky record is 16 bytes.
    for (const Case& c : {Case{Role::Alone, true, false, false, 0}, Case{Role::Host, false, true, false, 16},
                          Case{Role::Client, false, false, true, 0}}) {
        SetRole(c.role);
        Weather w{lakeView};
        UseLakeTables(w);
        w.precipitation = 0.55f;
        w.SetType(0, true);
        EXPECT_EQ(w.precipitation, c.keepsIntensity ? 0.55f : 0.0f);
        const f32 rem = w.aboveWater.remaining;
        EXPECT_EQ(rem >= 20.0f && rem <= 60.0f, c.picksSky);
        EXPECT_EQ(rem == 10.0f, c.settles);
        // 99 is a marker: the call must write 0 itself when nothing is queued, and SetType alone
        // queues nothing.
        u32 count = 99;
        w.TakePendingNetRecords(&count);
        EXPECT_EQ(count, 0u);

        // With no time left the row is idle, which makes StepSky pick a new sky unless this is a
        // client.
        w.aboveWater.remaining = 0;
        const i32 before = w.skySet;
        w.StepSky();
        const u8* records = w.TakePendingNetRecords(&count);
        EXPECT_EQ(count, c.queued);
        EXPECT_EQ(w.aboveWater.remaining == 0, c.role == Role::Client);
        if (c.role == Role::Client) {
            EXPECT_EQ(w.skySet, before);
        }

        const f32 speed = w.windSpeed;
        w.SetWind(4);
        // A client's wind type may change, but its speed is left as it was; the other roles move
        // the speed into the new row's range.
        if (c.role == Role::Client) {
            EXPECT_EQ(w.windSpeed, speed);
        } else {
            EXPECT_GE(w.windSpeed, kWindTypes[4].speedMin);
        }
        if (c.role == Role::Host) {
            EXPECT_FLOAT_EQ(w.nextWindChange, 10.0f);
            // The record the host queued puts a player's sky where the host's is.
            SetRole(Role::Client);
            Weather other{lakeView};
            UseLakeTables(other);
            other.SetType(0, true);
            // Only the one sky record is walked. It carries both the set and the duration, so the
            // two remaining times agree as well.
            other.ApplyNetRecords(records, 16);
            EXPECT_EQ(other.skySet, w.skySet);
            EXPECT_FLOAT_EQ(other.aboveWater.remaining, w.aboveWater.remaining);
        }
    }
}

TEST_F(WeatherTest, TheHostQueueKeepsToItsSize) {
    SetRole(Role::Host);
    Weather w{lakeView};
    w.SetWind(2);
    // Wind changes make 20-byte records: 51 fit in 1024 bytes.
    for (int i = 0; i < 60; ++i) {
        // A time already in the past makes each StepWind start a new change without moving the
        // clock.
        w.nextWindChange = -1.0f;
        w.StepWind(0.0f);
    }
    w.SetType(0, true);
    w.aboveWater.remaining = 0;
    w.StepSky();  // 16 more bytes do not fit either
    u32 count = 0;
    const u8* records = w.TakePendingNetRecords(&count);
    // 51 records of 20 bytes fill 1020 bytes and leave 4, too few for another wind record or a sky
    // record. What does not fit is dropped whole, never cut.
    EXPECT_EQ(count, 1020u);
    u32 kind, length;
    // Offset 1000 is where the 51st record begins, so its intact header shows that the queue ends
    // on a record boundary.
    std::memcpy(&kind, records + 1000, 4);
    std::memcpy(&length, records + 1004, 4);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(length, 20u);
    // Taking the records empties the queue, so a second take finds nothing, and the room is free
    // again for the sky record queued next.
    w.TakePendingNetRecords(&count);
    EXPECT_EQ(count, 0u);
    w.aboveWater.remaining = 0;
    w.StepSky();
    w.TakePendingNetRecords(&count);
    EXPECT_EQ(count, 16u);
}

}  // namespace
