// Travel: the position read-out against hand-worked positions, the travel
// time texts, the segment crossing test, the route reader on animations made
// by the animation writer (joined end points, frames past 48, unknown
// commands) and route lengths around small obstacle graphs.
#include "screens/travel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "fishing/boat.h"
#include "gsa/gsa_writer.h"
#include "mkdata/mkdata.h"
#include "screens/messagebox.h"
#include "support/session_facts.h"
#include "support/tempdir.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace {

// The bytes of the "ANM:" chunk of an animation: the writer's file starts
// with the chunk's tag and length.
std::vector<u8> AnmBytes(const gsa::Anim& anim) {
    std::vector<u8> file = gsa::BuildGsa(anim);
    const u32 length = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<u32>(file[7]) << 24);
    return std::vector<u8>(file.begin() + 8, file.begin() + 8 + length);
}

// One frame whose origin cancels the reader's offset of 12, so the lines'
// coordinates are the map pixels stored.
gsa::Anim LinesAnim(const std::vector<std::vector<i32>>& lines) {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    gsa::Events events;
    for (const auto& l : lines) events.Line(l[0], l[1], l[2], l[3], 1);
    anim.frames.push_back(gsa::Frame{-12, -12, 600, 400, events.words});
    return anim;
}

RouteNetwork Parse(const gsa::Anim& anim) {
    RouteNetwork net;
    const std::vector<u8> bytes = AnmBytes(anim);
    EXPECT_TRUE(ParseRouteAnimation(bytes.data(), bytes.size(), &net));
    return net;
}

TEST(LatLong, ReadOutFromTheLakeCentre) {
    const i32 origin[6] = {30, 0, 45, 10, 5, 89};  // N 45 30' 00", W 89 10' 05"
    struct Case {
        const char* what;
        f32 x, y;
        LatLong expected;
    };
    const f32 w = 16000, h = 12000;
    const Case cases[] = {
        {"the centre reads the origin", 8000, 6000, {30, 0, 45, 10, 5, 89}},
        {"one unit west is under a second", 7999, 6000, {30, 0, 45, 10, 5, 89}},
        {"one second north", 8000, 6022, {30, 1, 45, 10, 5, 89}},
        {"a second south borrows a minute", 8000, 5978, {29, 59, 45, 10, 5, 89}},
        {"a minute and three seconds west", 8000 - 1315 - 22 * 3, 6000, {30, 0, 45, 11, 8, 89}},
        {"seconds east borrow from the west minutes", 8000 + 22 * 7, 6000, {30, 0, 45, 9, 58, 89}},
    };
    for (const Case& c : cases) {
        const LatLong got = LatLongOnLake(c.x, c.y, w, h, origin);
        EXPECT_EQ(got.northDegrees, c.expected.northDegrees) << c.what;
        EXPECT_EQ(got.northMinutes, c.expected.northMinutes) << c.what;
        EXPECT_EQ(got.northSeconds, c.expected.northSeconds) << c.what;
        EXPECT_EQ(got.westDegrees, c.expected.westDegrees) << c.what;
        EXPECT_EQ(got.westMinutes, c.expected.westMinutes) << c.what;
        EXPECT_EQ(got.westSeconds, c.expected.westSeconds) << c.what;
    }
}

TEST(LatLong, BorrowRunsThroughMinutesIntoDegrees) {
    const i32 origin[6] = {0, 0, 45, 0, 0, 89};
    // One second south of an origin at whole degrees: 44 59' 59".
    const LatLong p = LatLongOnLake(500, 500 - 22, 1000, 1000, origin);
    EXPECT_EQ(p.northDegrees, 44);
    EXPECT_EQ(p.northMinutes, 59);
    EXPECT_EQ(p.northSeconds, 59);
    // A degree and a minute west add to both; a sum of 60 seconds wraps
    // without a carry.
    const i32 late[6] = {0, 59, 45, 0, 0, 89};
    const LatLong q = LatLongOnLake(500 - 78850 - 1315, 500 + 22, 1000, 1000, late);
    EXPECT_EQ(q.westDegrees, 90);
    EXPECT_EQ(q.westMinutes, 1);
    EXPECT_EQ(q.northSeconds, 0);
    EXPECT_EQ(q.northMinutes, 0);
    EXPECT_STREQ(FormatLatLong(q), "N  45\xB0 00' 00\"   W  90\xB0 01' 00\"");
}

TEST(TravelTime, TextsAndSuffixes) {
    struct Case {
        f32 seconds;
        const char* text;
    };
    const Case cases[] = {
        {59, "0 Minutes"},       {60.5f, "1 Minute "},          {299, "4 Minutes"},
        {3661, "1 Hour 1 Minute "}, {7500, "2 Hours 5 Minutes"}, {3600 + 1800, "1 Hour 30 Minutes"},
    };
    for (const Case& c : cases) EXPECT_EQ(TravelTimeText(c.seconds), c.text) << c.seconds;
    // 40 miles per hour: 1 km takes 55.92 s.
    EXPECT_NEAR(TravelSecondsForDistance(1000), 55.923f, 0.01f);
}

TEST(SegmentsCross, Table) {
    struct Case {
        const char* what;
        i32 tx, ty, sx, sy;
        RouteSegment g;
        bool cross;
    };
    const Case cases[] = {
        {"vertical line, vertical segment on it", 10, 0, 10, 20, {10, 5, 10, 30}, true},
        {"vertical line, vertical segment beside it", 10, 0, 10, 20, {11, 5, 11, 30}, false},
        {"vertical line, vertical segment beyond it", 10, 0, 10, 20, {10, 21, 10, 30}, false},
        {"vertical line through an oblique segment", 10, 0, 10, 20, {0, 0, 20, 20}, true},
        {"vertical line past an oblique segment's end", 10, 0, 10, 20, {11, 0, 20, 20}, false},
        {"oblique line through a vertical segment", 0, 0, 20, 20, {10, 0, 10, 20}, true},
        {"oblique line short of a vertical segment", 0, 0, 8, 8, {10, 0, 10, 20}, false},
        {"horizontal line, horizontal segment overlapping", 0, 5, 20, 5, {15, 5, 30, 5}, true},
        {"horizontal line, parallel segment", 0, 5, 20, 5, {0, 6, 20, 6}, false},
        {"horizontal line through an oblique segment", 0, 5, 20, 5, {5, 0, 15, 10}, true},
        {"oblique line through a horizontal segment", 0, 0, 20, 20, {0, 10, 20, 10}, true},
        {"oblique line above a horizontal segment", 0, 0, 20, 20, {0, 30, 20, 30}, false},
        {"two obliques crossing", 0, 0, 20, 20, {0, 20, 20, 0}, true},
        {"two obliques missing", 0, 0, 20, 20, {30, 0, 40, 20}, false},
        {"touching at the line's end", 0, 0, 20, 20, {20, 20, 30, 0}, true},
        {"touching end to end of the segment", 0, 0, 20, 20, {30, 0, 20, 20}, true},
        {"parallel on one line, overlapping", 0, 0, 20, 20, {10, 10, 30, 30}, true},
        {"parallel on one line, apart", 0, 0, 20, 20, {21, 21, 30, 30}, false},
        {"parallel on another line", 0, 0, 20, 20, {0, 1, 20, 21}, false},
        {"a segment starting at the target never crosses", 0, 0, 20, 20, {0, 0, 20, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentsCross(c.tx, c.ty, c.sx, c.sy, c.g), c.cross) << c.what;
}

TEST(RouteReader, JoinsNearEndPointsToEarlierOnes) {
    // The second line ends 2 pixels from the first's start: it takes that
    // point. The third starts 3 pixels away: it keeps its own.
    const RouteNetwork net = Parse(LinesAnim({{100, 100, 200, 100}, {150, 50, 102, 98}, {197, 100, 250, 50}}));
    ASSERT_EQ(net.count, 3);
    EXPECT_EQ(net.segments[1].x1, 100);
    EXPECT_EQ(net.segments[1].y1, 100);
    EXPECT_EQ(net.segments[2].x0, 197);
    EXPECT_EQ(net.segments[2].y0, 100);
    EXPECT_EQ(net.segments[3].x0, 0);  // the closing entry
    EXPECT_EQ(net.segments[3].y0, 0);
}

TEST(RouteReader, OffsetsByFrameAndDropsLinesOffTheMap) {
    gsa::Anim anim;
    anim.frames.push_back(gsa::Frame{0, 0, 10, 10, gsa::Events().Line(1, 2, 3, 4, 0).words});
    anim.frames.push_back(gsa::Frame{100, 50, 10, 10, gsa::Events().Line(1, 2, 3, 4, 0).words});
    // Wholly left of the map: dropped.
    anim.frames.push_back(gsa::Frame{-100, 0, 10, 10, gsa::Events().Line(1, 2, 3, 4, 0).words});
    const RouteNetwork net = Parse(anim);
    ASSERT_EQ(net.count, 2);
    EXPECT_EQ(net.segments[0].x0, 13);
    EXPECT_EQ(net.segments[0].y1, 16);
    EXPECT_EQ(net.segments[1].x0, 113);
    EXPECT_EQ(net.segments[1].y0, 64);
}

TEST(RouteReader, StopsPastFrame48AndAtUnknownCommands) {
    gsa::Anim many;
    for (i32 i = 0; i < 50; ++i)
        many.frames.push_back(gsa::Frame{i * 10, 0, 5, 5, gsa::Events().Line(0, 0, 5, 0, 0).words});
    EXPECT_EQ(Parse(many).count, 48);

    gsa::Anim bad;
    const gsa::Events unknown = gsa::Events().Line(0, 0, 5, 0, 0).Raw({9, 4, 4, 4, 4, 4}).Line(9, 9, 40, 40, 0);
    bad.frames.push_back(gsa::Frame{0, 0, 5, 5, unknown.words});
    EXPECT_EQ(Parse(bad).count, 1);

    // Skipped commands of every known length keep the stream in step.
    gsa::Anim mixed;
    mixed.frames.push_back(gsa::Frame{0, 0, 5, 5,
                                      gsa::Events()
                                          .Bitmap(0, 1, 2, 3, 0)
                                          .Rect(1, 2, 3, 4, 5, 6)
                                          .Sound(4)
                                          .StopSound(4)
                                          .Nothing()
                                          .SoundAB(1, 2, 3)
                                          .Line(7, 7, 30, 30, 0)
                                          .words});
    const RouteNetwork net = Parse(mixed);
    ASSERT_EQ(net.count, 1);
    EXPECT_EQ(net.segments[0].x0, 19);
}

TEST(RouteReader, RefusesShortHeaders) {
    const std::vector<u8> bytes = AnmBytes(LinesAnim({{1, 1, 9, 9}}));
    RouteNetwork net;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{24}, std::size_t{30}}) {
        EXPECT_FALSE(ParseRouteAnimation(bytes.data(), cut, &net)) << cut;
        EXPECT_EQ(net.count, 0);
    }
    // A stream cut in the middle of the line keeps nothing of it.
    EXPECT_TRUE(ParseRouteAnimation(bytes.data(), bytes.size() - 4, &net));
    EXPECT_EQ(net.count, 0);
}

TEST(RouteLength, GoesAroundObstacles) {
    struct Case {
        const char* what;
        std::vector<std::vector<i32>> lines;
        f32 expected;
    };
    const f32 diag = std::sqrt(50.f * 50 + 50 * 50);
    const f32 longDiag = std::sqrt(50.f * 50 + 100 * 100);
    const Case cases[] = {
        {"no obstacle: the straight line", {}, 100.0f},
        {"an obstacle away from the line", {{10, 200, 90, 200}}, 100.0f},
        {"a wall: around its start", {{50, 0, 50, 100}}, 2 * diag},
        // The chain's end lies at (50, -50), joined through a point 1 pixel
        // off the wall's start.
        {"a chain: around the chain's far end", {{50, 0, 50, 100}, {50, -50, 51, 1}}, 2 * longDiag},
    };
    for (const Case& c : cases) {
        RouteNetwork net = Parse(LinesAnim(c.lines));
        EXPECT_NEAR(RouteLengthOnNetwork(&net, 0, 50, 100, 50), c.expected, 0.01f) << c.what;
    }
}

TEST(RouteReader, SampleLakeGraphTurnsAroundTheSpitsTips) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::NavFiles(&items, &error)) << error;
    const mkdata::Item* travel = mkdata::FindItem(items, "Travel.gsa");
    ASSERT_NE(travel, nullptr);
    const u32 length = travel->data[4] | (travel->data[5] << 8) | (travel->data[6] << 16) |
                       (static_cast<u32>(travel->data[7]) << 24);
    RouteNetwork net;
    ASSERT_TRUE(ParseRouteAnimation(travel->data.data() + 8, length, &net));
    ASSERT_EQ(net.count, 4);
    EXPECT_EQ(net.segments[0].x1, net.segments[1].x0);
    EXPECT_EQ(net.segments[2].y1, net.segments[3].y0);
    // Across the south spit the route turns at its tip (330, 250).
    const f32 around = std::sqrt(105.0f * 105 + 50 * 50) + std::sqrt(95.0f * 95 + 50 * 50);
    EXPECT_NEAR(RouteLengthOnNetwork(&net, 225, 300, 425, 300), around, 0.01f);
    // North of the south spit and short of the north one the line is straight.
    EXPECT_FLOAT_EQ(RouteLengthOnNetwork(&net, 225, 150, 425, 150), 200.0f);
}

// A message box that counts its calls, keeps the last check-box label and
// gives the answer set.
struct CountingBox final : GenericMessages {
    i32 Show(i32, i32, i32, i32, i32 checkBox) const override {
        ++shown;
        checkLabel = checkBox;
        return answer;
    }
    mutable i32 shown = 0;
    mutable i32 checkLabel = 0;
    i32 answer = 1;
};

// A lake of 6150 x 4070 units (10 units to a map pixel) whose route file
// is written into a fresh directory, a tournament whose fishing area is
// centred on the start point (0, 0), and a message box that records its calls.
class OnLake : public ::testing::Test {
protected:
    void SetUp() override {
        lake.extentX = 6150;
        lake.extentY = 4070;
        lake.record = new LakeData;
        lake.record->lakeId = 77;
        lake.record->travelDistanceFactor = 1.0f;
        lake.record->startCount = 1;
        world::gLake = &lake;
        ResetRouteNetwork();
        ResetFishingAreaWarning();
        gSession.tournament.day = 1;  // a tournament running
        fishing::gBoatHooks.TournamentBoundary = [] { return true; };
    }
    void TearDown() override {
        world::gLake = nullptr;
        ResetRouteNetwork();
        ResetFishingAreaWarning();
        fishing::gBoatHooks = fishing::BoatHooks{};
        gAppCareerHooks = AppCareerHooks{};
    }
    // The wall of map pixels x = 50 from y = 0 to 100 (the frame's origin
    // cancels the reader's offset of 12).
    void WriteWall() { dir.MakeFile("Travel.gsa", gsa::BuildGsa(LinesAnim({{50, 0, 50, 100}}))); }

    CountingBox box;
    TempDir dir{true};
    world::Lake lake;
    FreshState<SessionFacts> freshSession{gSession};
};

TEST_F(OnLake, RouteLengthScalesPixelsToLakeUnits) {
    WriteWall();
    // Lake points of map pixels (13, 50) and (113, 50): 100 pixels apart in a
    // straight line, around the wall's end at (50, 0) 62.20 + 80.43.
    const f32 y = (419 - 50) * 10.0f;
    const f32 around = std::sqrt(37.0f * 37 + 50 * 50) + std::sqrt(63.0f * 63 + 50 * 50);
    EXPECT_NEAR(RouteLength(0, y, 1000, y), around * 10, 0.5f);
    lake.record->travelDistanceFactor = 1.5f;
    EXPECT_NEAR(RouteLength(0, y, 1000, y), around * 15, 0.5f);
    // Another lake's id reads the file again; a missing file reports -1.
    lake.record->lakeId = 78;
    std::filesystem::remove(dir.Host("Travel.gsa"));
    EXPECT_EQ(RouteLength(0, y, 1000, y), -1.0f);
}

TEST_F(OnLake, TravelTimeFallsBackToTheStraightLineAndIsFreeInNetworkModeOne) {
    char text[64] = "stale";
    // No route file: the straight line from the boat (none: the origin), 5 km.
    const f32 t = GetTravelTime(text, sizeof text, 3000, 4000);
    EXPECT_NEAR(t, 279.6f, 0.1f);
    EXPECT_STREQ(text, "4 Minutes");
    std::strcpy(text, "stale");
    // A network tournament.
    PlayGameKind(1, true);
    EXPECT_EQ(GetTravelTime(text, sizeof text, 3000, 4000), 0.0f);
    EXPECT_STREQ(text, "");
}

TEST_F(OnLake, FishingAreaWarningStopsOnlyWhenTicked) {
    EXPECT_TRUE(CheckFishingArea(10, 10, box));
    EXPECT_EQ(box.shown, 0);
    // The third button without the tick is no "don't show again".
    box.answer = 2;
    EXPECT_FALSE(CheckFishingArea(500, 0, box));
    EXPECT_FALSE(CheckFishingArea(500, 0, box));
    EXPECT_EQ(box.shown, 2);
    box.answer = kGenericTicked | 1;
    EXPECT_FALSE(CheckFishingArea(500, 0, box));
    EXPECT_FALSE(CheckFishingArea(500, 0, box));
    EXPECT_EQ(box.shown, 3);
}

// The warning's check box carries its own label: the text after the OK
// button of group 1, not the first text of the next group.
TEST_F(OnLake, FishingAreaWarningLabelsItsCheckBox) {
    dir.MakeFile("Msgs.gst", "Kovra 3D\r\n#0 OK\r\nOK\r\nDon't show this again\r\n#1 Boat\r\nSlow down.\r\n");
    ASSERT_NE(LoadText(kGameTextFirstId, "Msgs.gst", 0), nullptr);
    EXPECT_FALSE(CheckFishingArea(500, 0, box));
    ASSERT_EQ(box.shown, 1);
    ASSERT_NE(GetText(static_cast<u32>(box.checkLabel)), nullptr);
    EXPECT_STREQ(GetText(static_cast<u32>(box.checkLabel)), "Don't show this again");
    UnloadText(kGameTextFirstId);
}

}  // namespace
