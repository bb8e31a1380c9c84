// The lake's weather: temperatures, water clarity, the weather type and the
// sky set it shows, wind, precipitation intensity and the lake clock, the two
// fog rows moving toward their targets, the saved-game chunk and the weather
// records a network host sends the other players.
#pragma once

#include "app/gametime.h"
#include "platform/basetypes.h"
#include "world/lakeview.h"
#include "world/worldconstants.h"

class StreamIO;

// One row of fog values (order and meaning in worldconstants.h) moving
// toward a target row of its table over a set time.
struct FogInterpolator {
    static constexpr u32 kDistancesChanged = 0x01;   // fog near or far changed since last step
    static constexpr u32 kVisibilityChanged = 0x40;  // visibility changed since last step

    u32 changeFlags = 0;
    f32 taken[3] = {};  // visibility, fog near, fog far at the last Step
    // Rows of kFogValueCount values, grouped by sky set (row = set x 5 +
    // clarity); not owned, must outlive the interpolator; null: none yet.
    const f32 (*rows)[world::kFogValueCount] = nullptr;
    i32 rowCount = 0;
    f32 remaining = 0;  // seconds left in the transition; 0: idle
    f32 rates[world::kFogValueCount] = {};  // change per second of each value
    i32 rowIndex = 0;
    bool active = false;
    u32 lastTime = 0, startTime = 0;  // the caller's milliseconds
    f32 values[world::kFogValueCount] = {};
    f32 clarity = 0;  // water clarity 0..4

    // Takes a table of rowCount rows (at least 1); the values stay as they
    // are until JumpToSet or a transition.
    void SetTable(const f32 (*table)[world::kFogValueCount], i32 count);
    // Copies the row of the sky set (clamped to the table's groups of five)
    // and the clarity at once; any transition stops. A row past the table's
    // end is its last row.
    void JumpToSet(i32 skySet);
    // With duration > 0 seconds: every value moves toward the target row
    // (clamped to the table) at a constant rate; now in milliseconds.
    void StartTransition(i32 row, f32 duration, u32 now);
    // Moves the values by the time since the last advance (at most what is
    // left); at the end of a transition the values are clamped to their ranges.
    void Advance(u32 now);
    // Advance, then the change flags against the values of the last Step.
    void Step(u32 now);
    // (distance - near) / (far - near) limited to 0..1; 0 when near equals far.
    f32 FogFactor(f32 distance) const;
    // x limited to limit pair A's (or B's) low, then high value.
    f32 ClampA(f32 x) const;
    f32 ClampB(f32 x) const;
};

// One weather type: how it shares out its sky sets and how long each lasts.
struct WeatherTypeRow {
    f32 shares[3];           // chance of sky set 0, 1, 2 at each pick (sums to 1)
    f32 durationFactors[3];  // scales the 20..60 s of a transition to that set
    u8 flags[3];             // carried, not read by the weather
    f32 precipitationChance;  // 0..1
    i32 sequenceCount;        // 0: random picks; else the sets below in turn
    i32 sequence[9];
};
inline constexpr i32 kWeatherTypeCount = 8;
extern const WeatherTypeRow kWeatherTypes[kWeatherTypeCount];

// One wind type: angles in radians, times in seconds, speeds in the wind
// units (1..40), rates in units per second.
struct WindTypeRow {
    f32 swing;  // the gust offset spans this angle, centred on the direction
    f32 meanInterval;
    f32 speedMin, speedMax;
    f32 rateMin, rateMax;
};
inline constexpr i32 kWindTypeCount = 5;
extern const WindTypeRow kWindTypes[kWindTypeCount];

// Weather types 0, 1, 2, 7 -> 0; 3, 4 -> 1; 5, 6 -> 2; others 0.
i32 WeatherTypeToSkyClass(i32 type);
// 0 -> 0, 1 -> 3, 2 -> 6; other values unchanged.
i32 SkyClassToWeatherType(i32 skyClass);
// 0 or less -> 0, up to 5 -> 1, up to 10 -> 2, up to 20 -> 3, else 4.
i32 WindSpeedToClass(f32 speed);
// 1 -> 5, 2 -> 10, 3 -> 20, 4 -> 40, others 0.
f32 WindClassToSpeed(i32 windClass);

// Set by the lake's time step while a timed (tournament or career) fishing
// day runs: the air temperature then follows the sky and the time of day.
extern bool gTimedFishingDay;

class Weather {
public:
    static constexpr u32 kSeasonChanged = 0x08;
    static constexpr u32 kClarityChanged = 0x10;
    static constexpr u32 kTypeSetAtOnce = 0x20;

    // Record kinds of the network buffer.
    static constexpr u32 kRecordType = 0, kRecordWind = 1, kRecordSky = 2, kRecordWindChange = 3,
                         kRecordPrecipitation = 4;

    struct SkyPick {
        f32 duration;  // seconds
        i32 skySet;    // 0..2
    };
    struct WindChange {
        f32 interval;          // seconds until the next change
        f32 targetGustOffset;  // radians
        f32 rate;              // wind units per second
    };
    struct PrecipitationPick {
        f32 duration;  // seconds
        f32 target;    // 0, or 0.3..1.0
    };

    i16 airTemperature = 0;  // degrees Fahrenheit
    i16 dailyLow = 0, dailyHigh = 0;
    i16 baseAirTemperature = 0;
    i16 windFigure = 0;  // the current wind speed, whole units
    i32 waterClarity = 0;  // 0..4, 0 clearest
    i16 waterTemperature = 0;  // degrees Fahrenheit
    i16 waterLow = 0, waterHigh = 0;
    i16 waterSpare = 0;  // the word after the water range, carried in saved games
    i32 type = -1;       // 0..7; -1 before the first SetType
    i32 windType = 0;    // 0..4
    GameTimer windWatch{0, GAMETIMER_NO_LIMIT};
    GameTimer precipitationWatch{0, GAMETIMER_NO_LIMIT};
    f32 windDirection = 0;  // radians
    f32 windSpeedRate = 0;
    f32 targetGustOffset = 0;
    f32 gustOffset = 0;
    f32 windSpeed = 0;
    f32 nextWindChange = 0;  // seconds on windWatch
    f32 targetPrecipitation = 0;
    f32 precipitationRate = 0;  // per second
    f32 nextPrecipitationChange = 0;  // seconds on precipitationWatch
    FogInterpolator aboveWater;
    FogInterpolator belowWater;
    f32 savedFogRow[world::kFogValueCount] = {};
    i16 initialType = 0;
    f32 precipitation = 0;  // intensity now, 0..1
    WorldClock clock{true, 1.0f};
    i32 season = 0;  // 0 spring, 1 summer, 2 fall, 3 winter
    i32 skySet = 0;  // 0 clear, 1 cloudy, 2 overcast
    u32 changeFlags = 0;
    f32 dailyPhase = 0;  // scales the sky swing of the air temperature (0..pi; 8 when the clock is set up)
    // The sky set each type shows now; -1 after the type was set.
    i32 shownSet[kWeatherTypeCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    GameTimer fogClock{0, GAMETIMER_NO_LIMIT};  // the fog rows' milliseconds

    // Both fog rows on the built-in row, the clock set to now; becomes the
    // global weather. Its precipitation intensity goes to lakeView.
    explicit Weather(const world::LakeView& lakeView = world::GameLakeView());
    ~Weather();
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // One frame; dt is the frame's length in seconds.
    void Step(f32 dt);
    // 0..3, or 4 for the clock month's season; other values are ignored.
    void SetSeason(i32 value);
    // 0..4; other values are ignored.
    void SetWaterClarity(i32 value);
    // 0..7 (others ignored); keep leaves the sky to change over time.
    void SetType(i32 value, bool keep);
    SkyPick PickNextSky();
    void StartSkyTransition(f32 duration, i32 set);
    void StepSky();
    // 0..4; other values are ignored.
    void SetWind(i32 value);
    void SetWindDirection(f32 direction, f32 speed);
    // The wind as a vector in the ground plane, wind units.
    void GetWindVector(f32* x, f32* y) const;
    WindChange PickWindChange();
    void ApplyWindChange(f32 interval, f32 target, f32 rate);
    void StepWind(f32 dt);
    PrecipitationPick PickPrecipitation();
    void ApplyPrecipitationChange(f32 duration, f32 target);
    void StepPrecipitation(f32 dt);

    // Applies the records of a received buffer (count bytes; null with 0 is
    // fine) in order; the walk stops at a record whose kind is unknown or
    // whose length is shorter than its payload or longer than what is left.
    // Records with values out of their ranges are skipped.
    void ApplyNetRecords(const u8* buffer, u32 count);
    // The queued records (owned by the weather, valid until the next record
    // is queued) and their size in bytes; the queue is empty afterwards.
    const u8* TakePendingNetRecords(u32* count);

    // The saved-game chunk (kWeatherChunkBytes). Both give false for a null
    // or closed stream; Read also for a short or damaged chunk, in which
    // case nothing is changed.
    bool Write(StreamIO* stream) const;
    bool Read(StreamIO* stream);

    // The lake the precipitation intensity goes to (fixed when made).
    const world::LakeView& lakeView;

private:
    bool QueueRecord(u32 kind, const u32* payload, u32 words);
    void UpdateWindFigure();
    u32 FogNow();

    u8 netQueue_[world::kWeatherNetQueueBytes] = {};
    u32 netQueued_ = 0;
};

// The current weather; null when there is none. Not owned.
extern Weather* gWeather;
