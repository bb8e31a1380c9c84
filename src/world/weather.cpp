// The weather's frame step, its random picks of sky, wind and precipitation,
// the network records and the saved-game chunk.
#include "world/weather.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "base/random.h"
#include "core/stream.h"
#include "world/lakeview.h"

using namespace world;

// Moves sky, wind and precipitation from one random pick to the next, and carries that state into
// network records and the saved-game chunk. Step advances the wind, precipitation and sky, which
// pick new targets when their time is up, and then both fog interpolators. Picking is kept apart
// from applying: a network host queues the numbers it picked, and other machines feed the same
// numbers through ApplyNetRecords instead of picking their own. SetType and SetWind start a new
// weather or wind from the tables, and both behave differently offline, on a host and on a client.
Weather* gWeather = nullptr;
bool gTimedFishingDay = false;

// The row index is the weather type. The last row is the one with a sequence: PickNextSky
// alternates its sky between sets 2 and 0 instead of drawing from the shares.
const WeatherTypeRow kWeatherTypes[kWeatherTypeCount] = {
    {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1, 1, 1}, 0.0f, 0, {}},
    {{0.8f, 0.2f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1, 1, 1}, 0.0f, 0, {}},
    {{0.2f, 0.8f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1, 1, 1}, 0.0f, 0, {}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1, 1, 1}, 0.0f, 0, {}},
    {{0.2f, 0.6f, 0.2f}, {0.2f, 0.6f, 0.2f}, {1, 1, 1}, 0.8f, 0, {}},
    {{0.0f, 0.6f, 0.4f}, {0.0f, 0.5f, 0.5f}, {1, 1, 1}, 0.8f, 0, {}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {1, 1, 1}, 1.0f, 0, {}},
    {{0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {1, 1, 0}, 0.0f, 2, {2, 0}},
};

// The row index is the wind type. Angles are in radians, because the swing ends up in the angle
// that GetWindVector passes to cos and sin.
const WindTypeRow kWindTypes[kWindTypeCount] = {
    {6.2831855f, 10.0f, 1.0f, 4.0f, 0.1f, 0.5f},   {6.2831855f, 15.0f, 1.0f, 8.0f, 0.1f, 0.5f},
    {0.7853982f, 15.0f, 4.0f, 14.0f, 0.1f, 0.2f},  {0.7853982f, 15.0f, 10.0f, 30.0f, 0.4f, 0.8f},
    {1.5707964f, 5.0f, 4.0f, 40.0f, 0.8f, 2.0f},
};

namespace {

// The row a new weather starts from, until the lake's tables replace it.
constexpr f32 kBuiltInFog[1][kFogValueCount] = {
    {22860.0f, 24384.0f, 30175.2f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}};

// Step scales this by dailyPhase / pi, so a phase of pi adds the full swing to the base
// temperature and a phase of 0 adds nothing.
constexpr f32 kSkySwing[3] = {30.0f, 20.0f, 10.0f};  // degrees F by sky set
// Indexed by month - 1: January to March give 3, April to June 0, July to September 1 and October
// to December 2.
constexpr i32 kSeasonOfMonth[12] = {3, 3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2};
constexpr f32 kNetSettleSeconds = 10.0f;  // a host's transitions after a type or wind change
// Short but not zero, because StartTransition ignores a duration of zero and the new clarity's row
// would not be taken up.
constexpr f32 kClaritySeconds = 0.1f;
// Wait between picks for a type with no chance of precipitation; SetType replaces the deadline
// when the type changes.
constexpr f32 kDryWaitSeconds = 3600.0f;

// Payload bytes each record kind needs at the least.
constexpr u32 kRecordPayload[5] = {5, 4, 8, 12, 8};
// Kind and length, four bytes each; the length stored in a record counts these eight bytes too.
constexpr u32 kRecordHeader = 8;

// Steps of one thousandth, at most 0.999, so a range scaled by it stays just short of its upper
// end.
f32 Uniform() { return static_cast<f32>(GetRandom() % 1000) * 0.001f; }

bool Networked() { return gSession.network.inProgress; }
bool Hosting() { return gSession.network.host; }

// A NaN fails both comparisons and is refused along with values outside the range; the accepted
// duration later divides the fog and precipitation differences.
bool ReceivedDuration(f32 seconds) {
    return seconds >= kWeatherNetDurationMin && seconds <= kWeatherNetDurationMax;
}

// The sky a type jumps to when it is set at once. It differs from WeatherTypeToSkyClass for type
// 7, which gives set 1 here and class 0 there.
i32 FixedSkySet(i32 type) {
    switch (type) {
        case 3:
        case 4:
        case 7: return 1;
        case 5:
        case 6: return 2;
        default: return 0;
    }
}

// Copied bytewise because a record may start at any offset in the buffer, where a direct u32 read
// could be misaligned. The bytes are taken in the machine's own order, as QueueRecord writes them.
u32 LoadU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
f32 LoadF32(const u8* p) {
    f32 v;
    std::memcpy(&v, p, 4);
    return v;
}
// Keeps the float's exact bit pattern in a payload word; LoadF32 turns it back on the receiving
// side.
u32 Bits(f32 v) { return std::bit_cast<u32>(v); }

}  // namespace

// ---- FogInterpolator ---------------------------------------------------------------------

void FogInterpolator::SetTable(const f32 (*table)[kFogValueCount], i32 count) {
    // The pointer is kept and the rows are not copied, so the table must outlive its use here. The
    // current values stay as they are until the next jump or transition.
    rows = table;
    rowCount = table != nullptr ? std::max(count, 1) : 0;
}

// Rows are grouped by sky set with one row per clarity inside a set. A jump also cancels a running
// transition, so Advance does nothing until another one starts.
void FogInterpolator::JumpToSet(i32 skySet) {
    if (rows == nullptr) return;
    const i32 groups = std::max(rowCount / static_cast<i32>(kFogClarities), 1);
    skySet = std::clamp(skySet, 0, groups - 1);
    // The built-in table has a single row, which clarity alone would overrun.
    const i32 row = std::min(static_cast<i32>(clarity) + skySet * static_cast<i32>(kFogClarities), rowCount - 1);
    std::copy(rows[row], rows[row] + kFogValueCount, values);
    rowIndex = row;
    remaining = 0;
    active = false;
}

// The rates start from the current values, not from the old target, so a transition begun halfway
// through another continues without a visible jump. The negated test also turns away a NaN
// duration.
void FogInterpolator::StartTransition(i32 row, f32 duration, u32 now) {
    if (rows == nullptr || !(duration > 0)) return;
    row = std::clamp(row, 0, rowCount - 1);
    for (u32 i = 0; i < kFogValueCount; ++i) rates[i] = (rows[row][i] - values[i]) / duration;
    rowIndex = row;
    remaining = duration;
    active = true;
    lastTime = startTime = now;
}

void FogInterpolator::Advance(u32 now) {
    if (!(remaining > 0) || !active) return;
    // Milliseconds become seconds, cut to what is left: with 0.1 s remaining and 250 ms passed, dt
    // is 0.1. The subtraction below then gives exactly zero, which StepSky's comparison with 0
    // depends on. The unsigned difference stays right when the counter wraps.
    const f32 dt = std::min(static_cast<f32>(now - lastTime) * 0.001f, remaining);
    lastTime = now;
    for (u32 i = 0; i < kFogValueCount; ++i) values[i] += dt * rates[i];
    remaining -= dt;
    if (remaining > 0) return;
    // Only the finished transition is clamped: on the way a value may pass
    // its range when the target row lies outside it.
    values[kFogVisibility] = std::clamp(values[kFogVisibility], 0.0f, 1.0e6f);
    // This loop and the colour loop below need the value indices between their two ends to stay
    // contiguous.
    for (u32 i = kFogLimitALow; i <= kFogLimitBHigh; ++i) values[i] = std::clamp(values[i], 0.0f, 1.0f);
    values[kFogDeviceValue] = std::clamp(values[kFogDeviceValue], 0.0f, 3.0f);
    for (u32 i = kFogRed; i <= kFogBlue; ++i) values[i] = std::clamp(values[i], 0.0f, 1.0f);
    remaining = 0;
    active = false;
}

void FogInterpolator::Step(u32 now) {
    Advance(now);
    // The flags describe this one step. They come from comparing with the values seen at the
    // previous step, so a change made by JumpToSet is reported as well as a gradual one.
    changeFlags = 0;
    if (values[kFogNear] != taken[1] || values[kFogFar] != taken[2]) changeFlags |= kDistancesChanged;
    if (values[kFogVisibility] != taken[0]) changeFlags |= kVisibilityChanged;
    taken[0] = values[kFogVisibility];
    taken[1] = values[kFogNear];
    taken[2] = values[kFogFar];
}

f32 FogInterpolator::FogFactor(f32 distance) const {
    const f32 nearDist = values[kFogNear], farDist = values[kFogFar];
    // Equal distances would divide by zero. Otherwise, with near 100 and far 300, a distance of
    // 150 gives 50 / 200 = 0.25.
    if (nearDist == farDist) return 0.0f;
    return std::clamp((distance - nearDist) / (farDist - nearDist), 0.0f, 1.0f);
}

f32 FogInterpolator::ClampA(f32 x) const {
    // The high limit is applied last and wins if the low one is above it, a case in which
    // std::clamp would be undefined.
    return std::min(std::max(x, values[kFogLimitALow]), values[kFogLimitAHigh]);
}

f32 FogInterpolator::ClampB(f32 x) const {
    return std::min(std::max(x, values[kFogLimitBLow]), values[kFogLimitBHigh]);
}

// ---- classes -----------------------------------------------------------------------------

i32 WeatherTypeToSkyClass(i32 type) {
    switch (type) {
        case 3:
        case 4: return 1;
        case 5:
        case 6: return 2;
        default: return 0;
    }
}

// Picks one representative type per class, so class to type and back gives the same class, but
// type 4 comes back as 3. Other values pass through unchanged.
i32 SkyClassToWeatherType(i32 skyClass) {
    switch (skyClass) {
        case 0: return 0;
        case 1: return 3;
        case 2: return 6;
        default: return skyClass;
    }
}

// The upper bounds are inclusive: 5 is still class 1, and anything above 20 is class 4.
i32 WindSpeedToClass(f32 speed) {
    if (speed <= 0.0f) return 0;
    if (speed <= 5.0f) return 1;
    if (speed <= 10.0f) return 2;
    if (speed <= 20.0f) return 3;
    return 4;
}

// Returns the top speed of classes 1 to 3 and 40 for the open-ended class 4, so WindSpeedToClass
// maps each result back to its class.
f32 WindClassToSpeed(i32 windClass) {
    switch (windClass) {
        case 1: return 5.0f;
        case 2: return 10.0f;
        case 3: return 20.0f;
        case 4: return 40.0f;
        default: return 0.0f;
    }
}

// ---- Weather -----------------------------------------------------------------------------

Weather::Weather(const world::LakeView& lakeView) : lakeView(lakeView) {
    // The one-row table gives both interpolators usable values from the start; JumpToSet needs the
    // table set first, as it returns without one.
    aboveWater.SetTable(kBuiltInFog, 1);
    aboveWater.JumpToSet(0);
    belowWater.SetTable(kBuiltInFog, 1);
    belowWater.JumpToSet(0);
    clock.SetToNow();
    gWeather = this;
}

Weather::~Weather() {
    // Another Weather constructed later may have taken over the pointer, and it must keep it.
    if (gWeather == this) gWeather = nullptr;
}

// Both interpolators and StartSkyTransition must take their times from this one clock, since
// Advance subtracts them from each other.
u32 Weather::FogNow() { return fogClock.Elapsed(false); }

void Weather::Step(f32 dt) {
    clock.Advance(true);
    if (gTimedFishingDay) {
        // With a base of 50, sky set 0 and a phase of pi / 2, this gives 50 + 30 / 2, about 65
        // degrees.
        const f32 t = static_cast<f32>(baseAirTemperature) +
                      kSkySwing[std::clamp(skySet, 0, 2)] * dailyPhase / std::numbers::pi_v<f32>;
        // Converting a NaN or an out-of-range float to i16 is undefined, so the first is skipped
        // and the second clamped.
        if (std::isfinite(t)) airTemperature = static_cast<i16>(std::clamp(t, -32768.0f, 32767.0f));
    }
    StepWind(dt);
    StepPrecipitation(dt);
    StepSky();
    // Read after StepSky, which may have just stamped a new transition. An earlier reading could
    // lie before that stamp, and the unsigned difference in Advance would wrap to a huge time and
    // finish the transition at once.
    const u32 now = FogNow();
    aboveWater.Step(now);
    belowWater.Step(now);
}

void Weather::SetSeason(i32 value) {
    // A value of 4 asks for the season of the clock's month. With a month out of range the current
    // season is used, and the next line then returns without a change.
    if (value == 4) value = (clock.month >= 1 && clock.month <= 12) ? kSeasonOfMonth[clock.month - 1] : season;
    if (value < 0 || value > 3 || value == season) return;
    season = value;
    changeFlags |= kSeasonChanged;
}

void Weather::SetWaterClarity(i32 value) {
    if (value < 0 || value > 4 || value == waterClarity) return;
    // The clarity must be stored before StartSkyTransition, which works out its row from it. The
    // sky set stays the same, and a sky transition in progress is replaced by this short one.
    waterClarity = value;
    aboveWater.clarity = belowWater.clarity = static_cast<f32>(value);
    StartSkyTransition(kClaritySeconds, skySet);
    changeFlags |= kClarityChanged;
}

void Weather::SetType(i32 value, bool keep) {
    if (value < 0 || value >= kWeatherTypeCount || value == type) return;
    type = value;
    // Forgets the last sky shown for this type, so a type with a sequence starts again at its
    // first entry.
    shownSet[type] = -1;
    if (!keep) {
        aboveWater.JumpToSet(FixedSkySet(type));
        belowWater.JumpToSet(FixedSkySet(type));
        changeFlags |= kTypeSetAtOnce;
    }
    // Saved before the pick, because PickPrecipitation itself zeroes precipitation for a dry type.
    // A client puts this value back at the end and leaves further changes to the host's records.
    const f32 before = precipitation;
    const PrecipitationPick now = PickPrecipitation();
    targetPrecipitation = precipitation = now.target;
    if (!keep) lakeView.SetPrecipitationIntensity(precipitation, true);
    // Must come before the ApplyPrecipitationChange calls, whose deadline is measured on this
    // watch.
    precipitationWatch.Elapsed(true);
    if (!Networked()) {
        const SkyPick sky = PickNextSky();
        StartSkyTransition(sky.duration, sky.skySet);
        const PrecipitationPick next = PickPrecipitation();
        ApplyPrecipitationChange(next.duration, next.target);
    } else if (Hosting()) {
        // The host holds the current targets for ten seconds instead of picking here. When that
        // time is up, StepSky and StepPrecipitation pick, and those picks are queued for the other
        // machines.
        StartSkyTransition(kNetSettleSeconds, skySet);
        ApplyPrecipitationChange(kNetSettleSeconds, precipitation);
    } else {
        precipitation = before;
    }
}

Weather::SkyPick Weather::PickNextSky() {
    const WeatherTypeRow& row = kWeatherTypes[std::clamp(type, 0, kWeatherTypeCount - 1)];
    const i32 shown = shownSet[std::clamp(type, 0, kWeatherTypeCount - 1)];
    i32 set = 0;
    // Without a sequence the set is drawn by share. Type 4 has shares 0.2, 0.6 and 0.2: a draw of
    // 0.5 is not under the first sum, 0.2, but is under the second, 0.8, so set 1 is taken.
    if (row.sequenceCount == 0) {
        const f32 u = Uniform();
        f32 sum = 0.0f;
        set = -1;
        for (i32 i = 0; i < 3 && set < 0; ++i) {
            sum += row.shares[i];
            if (sum > u) set = i;
        }
        // Rounding can leave the sum of the shares just under the draw.
        if (set < 0)
            for (i32 i = 0; i < 3; ++i)
                if (row.shares[i] > 0.0f) set = i;
    } else {
        // The first entry is the default, and the loop does not compare the last entry, so the
        // sequence wraps round. For {2, 0}: nothing shown gives 2, then 2 gives 0, then 0 finds no
        // match and gives 2 again.
        set = row.sequence[0];
        for (i32 i = 0; i + 1 < row.sequenceCount; ++i)
            if (row.sequence[i] == shown) {
                set = row.sequence[i + 1];
                break;
            }
    }
    // A factor of 1 spreads the duration from 20 to just under 60 seconds; a factor of 0 fixes it
    // at 20.
    const f32 duration = Uniform() * row.durationFactors[set] * 40.0f + 20.0f;
    return {duration, set};
}

void Weather::StartSkyTransition(f32 duration, i32 set) {
    set = std::clamp(set, 0, static_cast<i32>(kFogSkySets) - 1);
    // Same row layout as JumpToSet uses. StartTransition clamps the row, which matters while the
    // built-in single-row table is in place.
    const i32 row = set * static_cast<i32>(kFogClarities) + waterClarity;
    const u32 now = FogNow();
    aboveWater.StartTransition(row, duration, now);
    belowWater.StartTransition(row, duration, now);
    if (type >= 0) shownSet[type] = set;
    skySet = set;
}

// Runs when the last transition has ended. The above-water interpolator stands for both, since
// StartSkyTransition gives them the same duration and time. A client starts nothing itself and
// waits for the host's record.
void Weather::StepSky() {
    // Before the first type there is nothing to pick from.
    if (type < 0 || aboveWater.remaining != 0.0f) return;
    if (Networked() && !Hosting()) return;
    const SkyPick sky = PickNextSky();
    StartSkyTransition(sky.duration, sky.skySet);
    if (Networked()) {
        const u32 payload[2] = {Bits(sky.duration), static_cast<u32>(sky.skySet)};
        QueueRecord(kRecordSky, payload, 2);
    }
}

void Weather::SetWind(i32 value) {
    if (value < 0 || value >= kWindTypeCount) return;
    const f32 before = windSpeed;
    const WindTypeRow& row = kWindTypes[value];
    windType = value;
    // With the rate at zero, PickWindChange does not flip the sign, so the first change after a
    // new wind type lets the speed rise.
    windSpeedRate = targetGustOffset = gustOffset = 0.0f;
    windSpeed = row.speedMin + Uniform() * (row.speedMax - row.speedMin);
    windWatch.Elapsed(true);
    if (!Networked()) {
        const WindChange change = PickWindChange();
        ApplyWindChange(change.interval, change.targetGustOffset, change.rate);
        // Offline the new gust direction applies at once. A host instead waits out the settle time
        // at a steady speed, and a client keeps its old speed.
        gustOffset = targetGustOffset;
    } else if (Hosting()) {
        ApplyWindChange(kNetSettleSeconds, targetGustOffset, windSpeedRate);
    } else {
        windSpeed = before;
    }
    UpdateWindFigure();
}

// The running rate and the pending change are left alone, so StepWind goes on altering the speed
// from the value given here.
void Weather::SetWindDirection(f32 direction, f32 speed) {
    windDirection = direction;
    windSpeed = speed;
    gustOffset = 0.0f;
    UpdateWindFigure();
}

void Weather::GetWindVector(f32* x, f32* y) const {
    const f32 angle = windDirection + gustOffset;
    if (x != nullptr) *x = std::cos(angle) * windSpeed;
    if (y != nullptr) *y = std::sin(angle) * windSpeed;
}

Weather::WindChange Weather::PickWindChange() {
    const WindTypeRow& row = kWindTypes[std::clamp(windType, 0, kWindTypeCount - 1)];
    WindChange change{};
    // The scaled draw runs from 0 to just under 1, so the offset is spread evenly around zero: a
    // swing of 0.785 gives about -0.39 to 0.39 radians.
    change.targetGustOffset =
        static_cast<f32>(GetRandom() % 6283) * 0.00015915494f * row.swing - row.swing * 0.5f;
    change.rate = Uniform() * (row.rateMax - row.rateMin) + row.rateMin;
    // The rate drawn from the table is positive, so rising and falling winds alternate.
    if (windSpeedRate > 0.0f) change.rate = -change.rate;
    // Between zero and just under twice the mean, which makes the row's interval the average.
    change.interval = Uniform() * row.meanInterval * 2.0f;
    return change;
}

void Weather::ApplyWindChange(f32 interval, f32 target, f32 rate) {
    targetGustOffset = target;
    windSpeedRate = rate;
    // An absolute time on windWatch, in seconds, which StepWind compares with the same watch.
    nextWindChange = interval + static_cast<f32>(windWatch.Elapsed(false)) * 0.001f;
}

void Weather::StepWind(f32 dt) {
    const WindTypeRow& row = kWindTypes[std::clamp(windType, 0, kWindTypeCount - 1)];
    // Only the limit in the direction of travel is applied. A speed outside the type's range on
    // the other side therefore drifts back instead of snapping.
    windSpeed += dt * windSpeedRate;
    if (windSpeedRate <= 0.0f)
        windSpeed = std::max(windSpeed, row.speedMin);
    else
        windSpeed = std::min(windSpeed, row.speedMax);
    if (windSpeed == 0.0f) gustOffset = targetGustOffset;
    UpdateWindFigure();
    if (nextWindChange > static_cast<f32>(windWatch.Elapsed(false)) * 0.001f) return;
    // A client still moves its speed above, but takes the next change from the host.
    if (Networked() && !Hosting()) return;
    const WindChange change = PickWindChange();
    ApplyWindChange(change.interval, change.targetGustOffset, change.rate);
    if (Networked()) {
        const u32 payload[3] = {Bits(change.interval), Bits(change.targetGustOffset), Bits(change.rate)};
        QueueRecord(kRecordWindChange, payload, 3);
    }
}

void Weather::UpdateWindFigure() {
    // The habitat rule and the tips compare the figure with speeds (6 up to
    // 30): it is the whole part of the wind blowing now.
    windFigure = static_cast<i16>(std::isfinite(windSpeed) ? std::clamp(windSpeed, -32768.0f, 32767.0f) : 0.0f);
}

Weather::PrecipitationPick Weather::PickPrecipitation() {
    const f32 chance = type >= 0 ? kWeatherTypes[type].precipitationChance : 0.0f;
    if (chance > 0.0f) {
        PrecipitationPick pick{};
        // For a chance of 0.8, draws 0 to 799 are wet. Wet intensities run from 0.3 to just under
        // 1, and the duration from 5 to just under 15 seconds.
        const bool wet = static_cast<f32>(GetRandom() % 1000) < chance * 1000.0f;
        pick.target = wet ? 0.3f + static_cast<f32>(GetRandom() % 1000) * 0.0007f : 0.0f;
        pick.duration = 5.0f + static_cast<f32>(GetRandom() % 1000) * 0.01f;
        return pick;
    }
    // A dry type stops precipitation at once as a side effect of the pick, so callers needing the
    // old value must save it first.
    precipitation = 0.0f;
    return {kDryWaitSeconds, 0.0f};
}

void Weather::ApplyPrecipitationChange(f32 duration, f32 target) {
    targetPrecipitation = target;
    nextPrecipitationChange = duration + static_cast<f32>(precipitationWatch.Elapsed(false)) * 0.001f;
    // The rate reaches the target just as the next pick falls due: from 0.2 to 0.8 in 10 seconds
    // is 0.06 a second. A duration that is not positive sets the target directly.
    precipitationRate = duration > 0.0f ? (target - precipitation) / duration : 0.0f;
    if (!(duration > 0.0f)) precipitation = target;
}

void Weather::StepPrecipitation(f32 dt) {
    if (precipitation != targetPrecipitation) {
        const f32 step = dt * precipitationRate;
        // A step longer than the distance left lands exactly on the target, so the value cannot
        // overshoot and swing around it.
        if (std::fabs(step) <= std::fabs(targetPrecipitation - precipitation))
            precipitation += step;
        else
            precipitation = targetPrecipitation;
    }
    if (!(static_cast<f32>(precipitationWatch.Elapsed(false)) * 0.001f > nextPrecipitationChange)) return;
    if (Networked() && !Hosting()) return;
    const PrecipitationPick pick = PickPrecipitation();
    ApplyPrecipitationChange(pick.duration, pick.target);
    if (Networked()) {
        const u32 payload[2] = {Bits(pick.duration), Bits(pick.target)};
        QueueRecord(kRecordPrecipitation, payload, 2);
    }
}

// ---- network records ---------------------------------------------------------------------

bool Weather::QueueRecord(u32 kind, const u32* payload, u32 words) {
    const u32 length = kRecordHeader + words * 4;
    // A full queue drops the record: the next pick of its kind follows soon.
    if (length > kWeatherNetQueueBytes - netQueued_) return false;
    // Layout: kind, total length, then the payload words. The check above keeps netQueued_ within
    // the queue size, so its unsigned subtraction cannot wrap.
    u8* out = netQueue_ + netQueued_;
    std::memcpy(out, &kind, 4);
    std::memcpy(out + 4, &length, 4);
    std::memcpy(out + 8, payload, words * 4);
    netQueued_ += length;
    return true;
}

// Empties the queue but returns the queue's own memory, which the next QueueRecord overwrites from
// the start. The caller must finish with the bytes before another Step.
const u8* Weather::TakePendingNetRecords(u32* count) {
    if (count != nullptr) *count = netQueued_;
    netQueued_ = 0;
    return netQueue_;
}

void Weather::ApplyNetRecords(const u8* buffer, u32 count) {
    if (buffer == nullptr) return;
    u32 at = 0;
    // at never passes count, so the unsigned difference cannot wrap.
    while (count - at >= kRecordHeader) {
        const u8* record = buffer + at;
        const u32 kind = LoadU32(record);
        const u32 length = LoadU32(record + 4);
        if (kind > kRecordPrecipitation) break;
        // A bad length leaves no way to find the next record, so reading stops, while earlier
        // records stay applied. A longer payload than needed is accepted and its extra bytes are
        // skipped.
        if (length < kRecordHeader + kRecordPayload[kind] || length > count - at) break;
        const u8* p = record + kRecordHeader;
        switch (kind) {
            // The type is four bytes and the fifth is the keep flag. SetType checks the range of
            // the type itself.
            case kRecordType: SetType(static_cast<i32>(LoadU32(p)), p[4] != 0); break;
            case kRecordWind: SetWind(static_cast<i32>(LoadU32(p))); break;
            case kRecordSky: {
                const f32 duration = LoadF32(p);
                const u32 set = LoadU32(p + 4);
                // Values out of range skip this record alone; the loop goes on with the next one.
                if (ReceivedDuration(duration) && set < kFogSkySets) StartSkyTransition(duration, static_cast<i32>(set));
                break;
            }
            case kRecordWindChange: {
                const f32 interval = LoadF32(p), target = LoadF32(p + 4), rate = LoadF32(p + 8);
                if (std::isfinite(interval) && std::isfinite(target) && std::isfinite(rate))
                    ApplyWindChange(interval, target, rate);
                break;
            }
            // The kind was checked above, so precipitation is the one left here.
            default: {
                const f32 duration = LoadF32(p), target = LoadF32(p + 4);
                if (ReceivedDuration(duration) && target >= 0.0f && target <= 1.0f)
                    ApplyPrecipitationChange(duration, target);
                break;
            }
        }
        at += length;
    }
}

// ---- the saved-game chunk ----------------------------------------------------------------

bool Weather::Write(StreamIO* stream) const {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    bool ok = stream->WriteValue(kWeatherChunkVersion);
    // The write comes before && ok, so later values are still written after a failure and the
    // result remembers it. Order and widths must match Read.
    ok = stream->WriteValue(static_cast<i16>(waterClarity)) && ok;
    for (i16 v : {airTemperature, dailyLow, dailyHigh, baseAirTemperature}) ok = stream->WriteValue(v) && ok;
    for (i16 v : {waterTemperature, waterLow, waterHigh, waterSpare}) ok = stream->WriteValue(v) && ok;
    for (f32 v : savedFogRow) ok = stream->WriteValue(v) && ok;
    ok = stream->WriteValue(initialType) && ok;
    ok = stream->WriteValue(precipitation) && ok;
    for (i32 v : {clock.year, clock.month, clock.day, clock.weekday, clock.dayOfYear}) ok = stream->WriteValue(v) && ok;
    for (i32 v : {clock.hour, clock.minute, clock.second, clock.millisecond}) ok = stream->WriteValue(v) && ok;
    ok = stream->WriteValue(static_cast<i16>(season)) && ok;
    ok = stream->WriteValue(static_cast<i16>(type)) && ok;
    ok = stream->WriteValue(static_cast<i16>(windType)) && ok;
    ok = stream->WriteValue(windDirection) && ok;
    return ok;
}

bool Weather::Read(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    // The whole chunk is read and checked before any of it is applied, so a
    // damaged one leaves the weather as it was.
    u32 version = 0;
    i16 clarity = 0, air[4] = {}, water[4] = {}, initial = 0, savedSeason = 0, savedType = 0, savedWind = 0;
    f32 fogRow[kFogValueCount] = {}, intensity = 0, direction = 0;
    i32 date[5] = {}, time[4] = {};
    // Here ok comes first, so nothing more is read after the first failure.
    bool ok = stream->ReadValue(&version) && stream->ReadValue(&clarity);
    for (i16& v : air) ok = ok && stream->ReadValue(&v);
    for (i16& v : water) ok = ok && stream->ReadValue(&v);
    for (f32& v : fogRow) ok = ok && stream->ReadValue(&v);
    ok = ok && stream->ReadValue(&initial) && stream->ReadValue(&intensity);
    for (i32& v : date) ok = ok && stream->ReadValue(&v);
    for (i32& v : time) ok = ok && stream->ReadValue(&v);
    ok = ok && stream->ReadValue(&savedSeason) && stream->ReadValue(&savedType) && stream->ReadValue(&savedWind) &&
         stream->ReadValue(&direction);
    if (!ok || version < 1 || version > kWeatherChunkVersion) return false;
    // The clock's calendar arithmetic must not overflow on any field.
    const bool clockSound = date[0] >= kWeatherClockYearMin && date[0] <= kWeatherClockYearMax && date[1] >= 1 &&
                            date[1] <= 12 && date[2] >= 1 && date[2] <= 31 && time[0] >= 0 && time[0] <= 23 &&
                            time[1] >= 0 && time[1] <= 59 && time[2] >= 0 && time[2] <= 59 && time[3] >= 0 &&
                            time[3] <= 999;
    // The intensity test is written as a negated range so that a NaN fails it too. A type of -1 is
    // accepted and means no type was set yet.
    if (!clockSound || clarity < 0 || clarity > 4 || savedSeason < 0 || savedSeason > 3 || savedType < -1 ||
        savedType >= kWeatherTypeCount || savedWind < 0 || savedWind >= kWindTypeCount ||
        !(intensity >= 0.0f && intensity <= 1.0f) || !std::isfinite(direction))
        return false;

    // Comes before SetType, so that the sky transitions started there choose rows of the saved
    // clarity.
    SetWaterClarity(clarity);
    airTemperature = air[0];
    dailyLow = air[1];
    dailyHigh = air[2];
    baseAirTemperature = air[3];
    waterTemperature = water[0];
    waterLow = water[1];
    waterHigh = water[2];
    waterSpare = water[3];
    std::copy(fogRow, fogRow + kFogValueCount, savedFogRow);
    initialType = initial;
    precipitation = intensity;
    clock.year = date[0];
    clock.month = date[1];
    clock.day = date[2];
    clock.SetTime(time[0], time[1], time[2], time[3]);
    SetSeason(savedSeason);
    // SetType refuses -1 and a type equal to the current one, and then the sky and precipitation
    // are not picked again.
    SetType(savedType, false);
    // The chunk holds no wind speed, so SetWind draws a new one from the saved type's range,
    // except on a client, which keeps its own.
    SetWind(savedWind);
    windDirection = direction;
    return true;
}
