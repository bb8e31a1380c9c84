// Tests of the normal table's values and the nearest-normal search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine3d/normaltable.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;

// Widening the first factor of each product makes the whole sum f64, so the length and angle
// checks measure the f32 rounding of the table itself rather than rounding in the sum.
f64 Dot(const Point3F& a, const Point3F& b) {
    return static_cast<f64>(a.x) * b.x + static_cast<f64>(a.y) * b.y + static_cast<f64>(a.z) * b.z;
}

// Exact comparison with no tolerance: two entries that are merely close count as different.
bool Same(const Point3F& a, const Point3F& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The second index of each equal pair, and the first.
const std::map<int, int> kPairs = {{111, 17}, {97, 22}, {142, 36}, {219, 51}, {205, 64}, {153, 132}};

}  // namespace

TEST(NormalTable, EveryEntryIsAUnitVector) {
    for (int i = 0; i < VX::kNormalCount; ++i) {
        const Point3F& n = VX::kNormalTable[i];
        EXPECT_NEAR(std::sqrt(Dot(n, n)), 1.0, 1e-6) << "entry " << i;
    }
}

TEST(NormalTable, HoldsTheEstablishedEntries) {
    struct Case {
        int index;
        Point3F n;
    };
    const Case cases[] = {
        {0, {0.565061f, -0.270644f, -0.779396f}},  {1, {-0.309804f, -0.731114f, 0.607860f}},
        {2, {-0.867412f, 0.472957f, 0.154619f}},   {3, {-0.757488f, 0.498188f, -0.421925f}},
        {4, {0.306834f, -0.915340f, 0.260778f}},   {5, {0.098754f, 0.639153f, -0.762713f}},
        {6, {0.713706f, -0.558862f, -0.422252f}},  {7, {-0.890431f, -0.407603f, -0.202466f}},
        {128, {0.130241f, 0.991080f, 0.028245f}},  {255, {0.194979f, -0.059120f, 0.979024f}},
    };
    // Exact equality on purpose: the table must hold the very f32 that each six-decimal literal
    // rounds to, so renormalising or recomputing an entry fails here even when it still passes the
    // unit-length test.
    for (const Case& c : cases) {
        const Point3F& n = VX::kNormalTable[c.index];
        EXPECT_EQ(n.x, c.n.x) << "entry " << c.index;
        EXPECT_EQ(n.y, c.n.y) << "entry " << c.index;
        EXPECT_EQ(n.z, c.n.z) << "entry " << c.index;
    }
}

TEST(NormalTable, OnlyTheSixPairsRepeatAndTheRestAreWellSpread) {
    for (const auto& [second, first] : kPairs) {
        EXPECT_TRUE(Same(VX::kNormalTable[second], VX::kNormalTable[first])) << second << " and " << first;
    }
    // In radians, about 115 degrees, so it starts well above the 10-degree limit checked at the
    // end.
    f64 closest = 2;
    for (int i = 0; i < VX::kNormalCount; ++i) {
        // Starting at i + 1 visits each unordered pair once and makes j the higher index, which is
        // the key kPairs uses.
        for (int j = i + 1; j < VX::kNormalCount; ++j) {
            const auto pair = kPairs.find(j);
            if (pair != kPairs.end() && pair->second == i) {
                continue;
            }
            ASSERT_FALSE(Same(VX::kNormalTable[i], VX::kNormalTable[j])) << i << " and " << j;
            // Rounding can lift the dot product of unit vectors just above 1, where acos gives
            // NaN. std::min would then keep the old value and silently drop that pair, hence the
            // clamp.
            closest = std::min(closest, std::acos(std::min(1.0, Dot(VX::kNormalTable[i], VX::kNormalTable[j]))));
        }
    }
    EXPECT_GT(closest * 180 / kPi, 10.0);
}

TEST(NormalTable, EachEntryLooksUpToItsOwnIndex) {
    for (int i = 0; i < VX::kNormalCount; ++i) {
        const auto pair = kPairs.find(i);
        // Of two equal entries the lower index must win: entry 111 holds the same vector as 17, so
        // looking it up has to give 17.
        const int want = pair == kPairs.end() ? i : pair->second;
        const Point3F& n = VX::kNormalTable[i];
        EXPECT_EQ(VX::NearestNormalIndex(n), want) << "entry " << i;
        // Length does not matter, only direction.
        EXPECT_EQ(VX::NearestNormalIndex(Point3F{n.x * 3.5f, n.y * 3.5f, n.z * 3.5f}), want) << "entry " << i;
    }
}

TEST(NormalTable, EveryDirectionHasANearbyEntry) {
    // Directions on a latitude and longitude grid, poles included.
    f64 worst = 0;
    // A 3-degree step gives 61 latitudes by 120 longitudes, 7320 lookups; at the poles the
    // longitudes fall on practically one direction.
    for (int lat = -90; lat <= 90; lat += 3) {
        for (int lon = 0; lon < 360; lon += 3) {
            const f64 a = lat * kPi / 180, b = lon * kPi / 180;
            const Point3F d{static_cast<f32>(std::cos(a) * std::cos(b)), static_cast<f32>(std::cos(a) * std::sin(b)),
                            static_cast<f32>(std::sin(a))};
            // The clamp matters here too: a NaN angle would be ignored by std::max and so hide a
            // bad direction.
            const f64 angle = std::acos(std::min(1.0, Dot(d, VX::kNormalTable[VX::NearestNormalIndex(d)])));
            worst = std::max(worst, angle);
        }
    }
    EXPECT_LT(worst * 180 / kPi, 9.5);
}

TEST(NormalTable, DegenerateVectorsGiveEntryZero) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    EXPECT_EQ(VX::NearestNormalIndex(Point3F{0, 0, 0}), 0);
    // One NaN component makes every dot product with the vector NaN, and comparisons with NaN are
    // false, so the search still has to end on a valid index.
    EXPECT_EQ(VX::NearestNormalIndex(Point3F{nan, 1, 0}), 0);
}
