// The fishing line: how many one-foot segments it keeps for the line out,
// how reeling shortens it from the rod end, how a slack line sags onto the
// water while a taut one does not, and the empty line.
#include "fishing/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "reel_fixture.h"

namespace {

using fishing::FishingLine;
using reeltest::gRecord;

f32 Distance(const fishing::LinePoint& a, const fishing::LinePoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class LineTest : public reeltest::ReelTest {
protected:
    void SetUp() override {
        reeltest::ReelTest::SetUp();
        made = std::make_unique<FishingLine>(lakeView);
    }
    // Shapes the line for a number of frames between fixed ends.
    void Run(const Point3F& lure, const Point3F& tip, f32 out, f32 sag, int frames) {
        for (int i = 0; i < frames; ++i) line().Shape(lure, tip, out, sag);
    }
    FishingLine& line() { return *made; }
    std::unique_ptr<FishingLine> made;
};

TEST_F(LineTest, MadeEmptyWithRoomForTheLongestLine) {
    EXPECT_EQ(line().Count(), 0);
    EXPECT_EQ(line().points.Capacity(), FishingLine::kReservedPoints);
    EXPECT_EQ(line().priority, 17);
    EXPECT_EQ(line().list, &world::GameObjectList);
}

// The line keeps whole segments up to 0.8 x the line out, whatever the
// distance between the ends.
TEST_F(LineTest, SegmentCountFollowsTheLineOut) {
    struct Case {
        f32 out;
        Point3F tip;
        i32 segments;
    };
    const Case cases[] = {
        {10.0f, {0, 30, 2}, 26},      // 26 x 0.3048 = 7.9248 <= 8; a 27th is taken off again
        {1.0f, {0, 30, 2}, 2},
        {0.3f, {0, 30, 2}, 0},        // less than one segment
        {60.96f, {0, 100, 2}, 160},   // the longest line
    };
    for (const Case& c : cases) {
        FishingLine fresh{lakeView};
        for (int i = 0; i < 400; ++i) fresh.Shape({0, 0, 0}, c.tip, c.out, 0);
        EXPECT_EQ(fresh.Count() - 1, c.segments) << c.out;
        EXPECT_NEAR(fresh.length, static_cast<f32>(c.segments) * FishingLine::kSegment, 1e-3f) << c.out;
        EXPECT_LE(fresh.length, 0.8f * c.out + 1e-4f);
        EXPECT_EQ(fresh.points.Capacity(), FishingLine::kReservedPoints) << "regrown at " << c.out;
        // Point 0 sits on the lure and every point a segment from the one before.
        ASSERT_GE(fresh.Count(), 1);
        EXPECT_EQ(fresh.Point(0).x, 0.0f);
        EXPECT_EQ(fresh.Point(0).y, 0.0f);
        EXPECT_EQ(fresh.Point(0).segment, 0.0f);
        for (i32 i = 1; i < fresh.Count(); ++i) EXPECT_EQ(fresh.Point(i).segment, FishingLine::kSegment);
    }
}

TEST_F(LineTest, ATautLineRunsStraightFromLureTowardTheTip) {
    const Point3F tip{0, 30, 3};
    Run({0, 0, 0}, tip, 10.0f, 0, 200);
    ASSERT_EQ(line().Count(), 27);
    // The pass from the tip lays the rope from the tip end: the last point
    // on the tip, the others a segment apart on the straight toward the lure.
    EXPECT_NEAR(line().Point(26).y, 30.0f, 1e-4f);
    for (i32 i = 1; i < line().Count(); ++i) {
        const auto& p = line().Point(i);
        if (i >= 2) {
            EXPECT_NEAR(Distance(p, line().Point(i - 1)), FishingLine::kSegment, 1e-3f) << i;
        }
        // On the straight from the lure toward the tip.
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.z, p.y * 3.0f / 30.0f, 1e-3f) << i;
    }
}

TEST_F(LineTest, ReelingInShortensTheLineFromTheRodEnd) {
    const Point3F tip{0, 30, 2};
    Run({0, 0, 0}, tip, 10.0f, 0, 100);
    ASSERT_EQ(line().Count(), 27);
    const fishing::LinePoint lurePoint = line().Point(0);
    line().Shape({0, 0, 0}, tip, 5.0f, 0);
    EXPECT_EQ(line().Count() - 1, 13);  // 13 x 0.3048 <= 4 m
    EXPECT_NEAR(line().length, 13 * FishingLine::kSegment, 1e-4f);
    // The lure's end stays; the rod's end is laid from the tip again.
    EXPECT_EQ(line().Point(0).y, lurePoint.y);
    EXPECT_NEAR(line().Point(13).y, tip.y, 1e-4f);
    // One more frame at the same line out changes nothing in the count.
    line().Shape({0, 0, 0}, tip, 5.0f, 0);
    EXPECT_EQ(line().Count() - 1, 13);
}

// Through the frame: the rod's tension and line out, the stopwatch's sag.
class LineFrameTest : public reeltest::ReelTest {
protected:
    void SetUp() override {
        reeltest::ReelTest::SetUp();
        fishing::gPole = new fishing::Pole(nullptr, media, lakeView);
        fishing::gLure = &lure;
        fishing::CreateFishingLine(lakeView);
        ASSERT_NE(fishing::gFishingLine, nullptr);
        lure.position = {0, 0, 0};
        fishing::gPole->rodTip = {0, 6, 3};
        fishing::gPole->lineOut = 12.0f;  // 9.6 m drawn over a 6.7 m gap: slack
        fishing::LineStopwatch().Elapsed(true);
    }
    void Frames(int n, u32 ms) {
        for (int i = 0; i < n; ++i) {
            fishtest::AdvanceClock(ms);
            fishing::gFishingLine->Update();
        }
    }
    f32 Lowest() const {
        f32 low = 1e9f;
        const FishingLine& l = *fishing::gFishingLine;
        for (i32 i = 0; i < l.Count(); ++i) low = std::min(low, l.Point(i).z);
        return low;
    }
    fishing::Lure lure{nullptr, media, lakeView};
};

TEST_F(LineFrameTest, ASlackLineFallsOntoTheWaterAndNoFurther) {
    lakeView.water = 0.5f;
    lure.position = {0, 0, 0.5f};
    fishing::gPole->tension = 0;
    Frames(60, 200);
    const FishingLine& l = *fishing::gFishingLine;
    ASSERT_GT(l.Count(), 10);
    // Resting on the water level, never under it (the lure end is the lure's).
    EXPECT_NEAR(Lowest(), 0.5f, 1e-4f);
    i32 onWater = 0;
    for (i32 i = 1; i < l.Count(); ++i) onWater += std::fabs(l.Point(i).z - 0.5f) < 1e-4f;
    EXPECT_GT(onWater, 1);
}

TEST_F(LineFrameTest, ATautLineDoesNotSag) {
    fishing::gPole->tension = 2.0f;
    fishing::gPole->lineOut = 8.0f;  // 6.4 m drawn over a 6.7 m gap: straight
    Frames(60, 200);
    const FishingLine& l = *fishing::gFishingLine;
    ASSERT_GT(l.Count(), 10);
    // The line runs straight from the lure up toward the tip: no point under the chord.
    for (i32 i = 0; i < l.Count(); ++i) EXPECT_NEAR(l.Point(i).z, l.Point(i).y * 0.5f, 1e-3f) << i;

    // The same line slack sags under that chord in the first frames.
    fishing::gPole->tension = 0;
    Frames(1, 200);
    bool under = false;
    for (i32 i = 1; i < l.Count(); ++i) under |= l.Point(i).z < l.Point(i).y * 0.5f - 0.01f;
    EXPECT_TRUE(under);
}

TEST_F(LineFrameTest, NoLineOutLeavesNoPoints) {
    Frames(5, 50);
    ASSERT_GT(fishing::gFishingLine->Count(), 1);
    fishing::gPole->lineOut = 0;
    Frames(1, 50);
    EXPECT_EQ(fishing::gFishingLine->Count(), 0);
    // Without a rod neither.
    fishing::gPole->lineOut = 5;
    Frames(1, 50);
    fishing::DestroyPole();
    Frames(1, 50);
    EXPECT_EQ(fishing::gFishingLine->Count(), 0);
}

TEST_F(LineFrameTest, CreateReplacesTheLineAndDestroyClearsIt) {
    fishing::CreateFishingLine(lakeView);
    ASSERT_NE(fishing::gFishingLine, nullptr);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 2);  // the rod and one line
    fishing::DestroyFishingLine();
    EXPECT_EQ(fishing::gFishingLine, nullptr);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 1);
}

}  // namespace
