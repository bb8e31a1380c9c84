// Depth sounder range, read-outs and chart column (see depthsounder.h).
#include "screens/depthsounder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "base/random.h"
#include "base/runtimerand.h"

// Works out what the sounder shows: the depth range, the read-out texts, one chart column, the
// projected bottom grid and the fish echoes. BuildSonarGrid yields lake points, SonarViewPoint
// turns them into view coordinates, and SonarProjection places those on the screen once Fit has
// set its scales for the range. Two samplers pick single echoes for the two hosts, while
// gSonarEchoes holds the echoes that last over several frames.
bool SonarRange::Update(f32 d, bool* bang) {
    bool change = !chosen;
    // The gap between the two limits stops the range from flickering: 60 holds for depths from 27
    // to 54. At 30, the smallest range, shallow water never asks for a change.
    if (!change && !(range == 30.0f && d < 27.0f)) change = d > 0.9f * range || d < 0.45f * range;
    if (bang) *bang = false;
    if (!change) return false;
    // Must come before the range is overwritten, since an old range of 0 is what marks the first
    // choice.
    if (bang) *bang = range != 0.0f;
    if (d < 27.0f) {
        range = 30.0f;
    } else {
        // A depth of 100 steps through 60 (limit 54) and 90 (limit 81) and stops at 120 (limit
        // 108).
        range = 60.0f;
        while (d > 0.9f * range) range += 30.0f;
    }
    chosen = true;
    return true;
}

std::string DepthReadoutText(f32 feet) {
    char text[32];
    if (feet < 10.0f) {
        const i32 whole = static_cast<i32>(feet);
        // Both parts are truncated, not rounded: 7.96 feet reads "7.9:".
        std::snprintf(text, sizeof text, "%d.%d:", whole, static_cast<i32>((feet - static_cast<f32>(whole)) * 10.0f));
    } else {
        std::snprintf(text, sizeof text, "%d:", static_cast<i32>(feet));
    }
    return text;
}

std::string TemperatureReadoutText(f32 degrees) {
    char text[32];
    const i32 whole = static_cast<i32>(degrees);
    std::snprintf(text, sizeof text, "%d.%d/", whole, static_cast<i32>((degrees - static_cast<f32>(whole)) * 10.0f));
    return text;
}

f32 SounderTemperature(i32 lakeTemperature, f32 boatX, f32 boatY, i32 day) {
    // Two waves of 2.5 degrees, one along x and one along y, keep the result within 5 degrees of
    // the lake's value. The day shifts their phase, so the pattern moves daily but stays fixed for
    // a spot within a day.
    const f32 dayF = static_cast<f32>(day);
    return static_cast<f32>(lakeTemperature) + 2.5f * std::cos(0.01f * boatX + dayF) -
           2.5f * std::cos(0.01f * boatY + dayF);
}

bool NavEchoSampler::Pick(f32 x, f32 y, f32 activity, i32* size) {
    if (x == lastX && y == lastY) return false;
    // The spot is stored before the draw, so a failed draw is not repeated until the boat moves
    // again.
    lastX = x;
    lastY = y;
    const f32 a = activity * 2.0f;
    if (!(static_cast<f32>(RuntimeRand() % 4000) < a)) return false;
    if (size) *size = GetRandom() % 3;
    return true;
}

i32 StepChartScale(i32 s, f32 d) {
    // Each call halves at most once and doubles at most once; scale 80 at 10 feet needs two calls
    // to reach 20. After a halving the depth is below 0.9 of the new scale, so the next test
    // cannot undo it.
    if (0.45f * static_cast<f32>(s) > d && s > kChartStartScale) s /= 2;
    if (0.95f * static_cast<f32>(s) < d) s *= 2;
    return s;
}

i32 DrawChartColumn(u8* column, const ChartColumnInput& in) {
    const i32 h = in.height;
    if (h <= 0) return 0;
    std::fill(column, column + h, kChartBackground);
    if (in.scaleChanged)
        for (i32 y = 0; y < h; y += 3) column[y] = in.ink;
    // Pixels per foot, with 12 rows held back for margins. Height 112 at scale 10 gives 10 pixels
    // per foot, so 5 feet puts the bottom at row 58.
    const f32 p = static_cast<f32>(h - 12) / static_cast<f32>(std::max(in.scale, 1));
    const i32 b = static_cast<i32>(in.depthFeet * p) + 8;
    const f32 x = in.boatX, y = in.boatY;
    // The cosine sum lies between 0.5 and 8.5, so the band is 1 to 25 rows thick and has the same
    // thickness whenever the boat returns to a spot.
    const i32 n = static_cast<i32>((std::cos(x * 0.03448276f) + std::cos(0.005f * y) + std::cos(0.01f * x) +
                                    std::cos(y * 0.027027028f) + 4.5f) *
                                   3.0f);
    for (i32 k = 0; k < n; ++k) {
        // Thin bands are solid and thick ones speckled: at n = 10 the chance starts at 104
        // percent, at n = 25 it climbs from 44 to 92. The number is drawn before the bounds test,
        // so clipping does not alter the random sequence.
        const bool set = RuntimeRand() % 100 < (36 - n) * 4 + 2 * k;
        if (set && b + k >= 0 && b + k < h) column[b + k] = in.ink;
    }
    if (in.coverHeight >= 0.0f) {
        const i32 run = static_cast<i32>((in.coverHeight + 0.5f) * p * 2.0f);
        for (i32 k = 1; k <= run; ++k) {
            const bool set = RuntimeRand() % 100 < 30;
            if (set && b - k >= 0 && b - k < h) column[b - k] = in.ink;
        }
    }
    return b;
}

// ---- the three-dimensional view ----------------------------------------------------------

f32 BuildSonarGrid(f32 boatX, f32 boatY, f32 heading, f32 (*depthAt)(f32, f32),
                   SonarPoint grid[kSonarRows * kSonarColumns]) {
    const f32 c = std::cos(heading), s = std::sin(heading);
    const f32 ax = kSonarSpacing * c, ay = kSonarSpacing * s;   // along the heading
    const f32 bx = -kSonarSpacing * s, by = kSonarSpacing * c;  // across it
    // Puts the boat on the middle column, 5 of 0 to 10, and halfway between rows 2 and 3.
    const f32 cornerX = boatX - 5.0f * bx - 2.5f * ax;
    const f32 cornerY = boatY - 5.0f * by - 2.5f * ay;
    f32 lowest = 0.0f;
    for (i32 r = 0; r < kSonarRows; ++r) {
        for (i32 col = 0; col < kSonarColumns; ++col) {
            SonarPoint& p = grid[r * kSonarColumns + col];
            p.x = cornerX + static_cast<f32>(r) * ax + static_cast<f32>(col) * bx;
            p.y = cornerY + static_cast<f32>(r) * ay + static_cast<f32>(col) * by;
            p.z = std::min(-(depthAt ? depthAt(p.x, p.y) : 0.0f), 0.0f);
            lowest = std::min(lowest, p.z);
        }
    }
    return lowest;
}

SonarPoint SonarViewPoint(const SonarPoint& lake, const SonarPoint& origin, f32 heading) {
    const f32 dx = lake.x - origin.x, dy = lake.y - origin.y;
    // Turning by minus the heading lines the rows up with X. Columns then span 0 to 300, and
    // taking off 180 leaves the boat at X 75, Y -30.
    const f32 c = std::cos(-heading), s = std::sin(-heading);
    return SonarPoint{dx * c - dy * s, dx * s + dy * c - 180.0f, lake.z};
}

namespace {

i32 BaseU(f32 X, f32 Y) { return static_cast<i32>(0.8660254f * X + 0.8660254f * Y); }
i32 BaseV(f32 X, f32 Y, f32 z) { return static_cast<i32>(-0.5f * X + 0.5f * Y + z); }

}  // namespace

void SonarProjection::Fit(i32 x, i32 y, i32 w, i32 h, f32 range) {
    areaX = x;
    areaY = y;
    fitW = static_cast<i32>(0.58f * static_cast<f32>(w));
    fitH = static_cast<i32>(0.55f * static_cast<f32>(h));
    i32 maxU = 0, maxV = 0;
    bool first = true;
    // The scales are fitted to the corners of a box, not to the whole grid, whose Y reaches down
    // to -180. For range 30, u spans 0 to 233 and v -105 to 60.
    for (f32 X : {0.0f, 150.0f})
        for (f32 Y : {0.0f, 120.0f})
            for (f32 z : {0.0f, -range}) {
                const i32 u = BaseU(X, Y), v = BaseV(X, Y, z);
                if (first || u < minU) minU = u;
                if (first || u > maxU) maxU = u;
                if (first || v < minV) minV = v;
                if (first || v > maxV) maxV = v;
                first = false;
            }
    // A zero span (no range yet) would divide by zero: the scale stays 0.
    sx = maxU > minU ? static_cast<f32>(fitW) / static_cast<f32>(maxU - minU) : 0.0f;
    sy = maxV > minV ? static_cast<f32>(fitH) / static_cast<f32>(maxV - minV) : 0.0f;
}

void SonarProjection::Project(f32 X, f32 Y, f32 z, i32* sxOut, i32* syOut) const {
    // Same axes as BaseU and BaseV but without their truncation, so points keep their fractions
    // until the final screen position.
    const f32 u = 0.8660254f * X + 0.8660254f * Y;
    const f32 v = -0.5f * X + 0.5f * Y + z;
    *sxOut = static_cast<i32>(sx * (u - static_cast<f32>(minU)) + static_cast<f32>(areaX - 10) + 55.0f);
    *syOut = static_cast<i32>(static_cast<f32>(fitH) - static_cast<f32>(areaY - 50) - sy * (v - static_cast<f32>(minV)));
}

// ---- fish echoes --------------------------------------------------------------------------

SonarEchoList gSonarEchoes;
i32 gChartScale = kChartStartScale;

bool PickNavEcho(NavEchoSampler& sampler, f32 boatX, f32 boatY, f32 (*activity)(), i32* size) {
    // Leaves lastX and lastY untouched, because Pick makes the same test and would reject the move
    // if they were already updated.
    if (boatX == sampler.lastX && boatY == sampler.lastY) return false;
    return sampler.Pick(boatX, boatY, activity != nullptr ? activity() : 0.0f, size);
}

void SonarEchoList::Age(f32 boatX, f32 boatY, bool countDown) {
    for (SonarEcho& e : entries) {
        if (!e.Live()) continue;
        if (std::fabs(e.x - boatX) > window || std::fabs(e.y - boatY) > window) {
            e.x = -1.0f;
            continue;
        }
        // The countdown only falls when countDown is set; an echo added with 60 is freed by the
        // 60th such call.
        if (countDown && --e.countdown < 1) e.x = -1.0f;
    }
}

bool SonarEchoList::Add(f32 x, f32 y, f32 z) {
    for (SonarEcho& e : entries) {
        if (e.Live()) continue;
        // Wipes the view coordinates left by the entry's former echo.
        e = SonarEcho{};
        e.x = x;
        e.y = y;
        e.z = z;
        e.countdown = kSonarEchoLife;
        return true;
    }
    return false;
}

void SonarEchoList::Clear() {
    for (SonarEcho& e : entries) e = SonarEcho{};
}

i32 RebuildGameEchoes(SonarEchoList& list, f32 boatX, f32 boatY, f32 waterLevel, const SonarFish* fish, i32 count) {
    // The countdown starts at 0, so the very first call rebuilds; after that 14 calls pass between
    // rebuilds.
    if (--list.rebuild >= 1) return 0;
    list.rebuild = 15;
    list.window = 100.0f;
    list.Clear();
    i32 placed = 0;
    for (i32 i = 0; i < count && placed < kSonarEchoCount; ++i) {
        // With the offset magnified, only fish within 6.25 of the boat on each axis fit the
        // window: an offset of 5 becomes 80, one of 7 becomes 112 and is skipped.
        const f32 x = boatX + (fish[i].x - boatX) * 16.0f;
        const f32 y = boatY + (fish[i].y - boatY) * 16.0f;
        if (std::fabs(x - boatX) > list.window || std::fabs(y - boatY) > list.window) continue;
        // The view's heights count from the surface down.
        if (list.Add(x, y, std::min(fish[i].z - waterLevel, 0.0f))) ++placed;
    }
    return placed;
}

bool GameEchoSampler::Pick(f32 boatX, f32 boatY, f32 boatZ, const SonarFish* fish, i32 count, f32* depthFeet,
                           i32* size) {
    if (++calls % 10 != 0) return false;
    constexpr f32 kWindow = 6.0f;
    for (i32 i = 0; i < count; ++i) {
        const SonarFish& f = fish[i];
        const f32 dx = f.x - boatX, dy = f.y - boatY;
        if (!(std::sqrt(dx * dx + dy * dy) < kWindow)) continue;
        Mark* mark = nullptr;
        for (i32 k = 0; k < markCount_; ++k)
            if (marks_[k].id == f.id) mark = &marks_[k];
        // A fish shown at call 10 is marked 85 and passed over up to call 80, so call 90 is its
        // next chance.
        if (mark != nullptr && mark->again >= calls) continue;
        // A lost toss moves on to the next fish in range and leaves no mark, so this one may be
        // tried again ten calls later.
        if ((GetRandom() & 1) == 0) continue;
        if (mark == nullptr) {
            // A full table forgets the oldest marks: those fish may show again early.
            if (markCount_ == static_cast<i32>(std::size(marks_))) markCount_ = 0;
            mark = &marks_[markCount_++];
            mark->id = f.id;
        }
        mark->again = calls + 75;
        if (depthFeet) *depthFeet = (boatZ - f.z) * 3.28084f;
        if (size) *size = f.weight >= 100 ? 0 : f.weight >= 50 ? 1 : 2;
        return true;
    }
    return false;
}

void GameEchoSampler::Reset() {
    // Both must be cleared together: the marks hold call numbers, and old ones would block their
    // fish long after the count restarts.
    calls = 0;
    markCount_ = 0;
}
