// The small map's pieces: the dot's blink (400 ms shown, 200 ms hidden), the
// weigh-in button asking once per press and release over it, the dot's
// picture position, and the search of the button's opaque area.
#include "screens/smallmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DotBlink, Shows400AndHides200) {
    DotBlink blink;
    EXPECT_FALSE(blink.visible);
    struct Tick {
        i32 elapsed;
        bool flipped, visible;
    };
    const Tick ticks[] = {
        {199, false, false}, {1, true, true},   {399, false, true}, {1, true, false},
        {150, false, false}, {50, true, true},  {-5, true, false},  // a negative reading spends all that remains
        {250, true, true},                                          // overshoot: the next phase starts fresh
    };
    for (const Tick& t : ticks) {
        EXPECT_EQ(blink.Step(t.elapsed), t.flipped) << t.elapsed;
        EXPECT_EQ(blink.visible, t.visible) << t.elapsed;
    }
    EXPECT_EQ(blink.remainingMs, 400);
}

TEST(MapWeighInButton, OnePressAndReleaseAsksOnce) {
    MapWeighInButton b;
    // Hover, press, hold (the state climbs to the last frame), release.
    EXPECT_TRUE(b.Step(true, false, false, 3));
    EXPECT_EQ(b.state, 1);
    b.Step(true, true, true, 3);
    EXPECT_TRUE(b.capture);
    for (i32 i = 0; i < 5; ++i) b.Step(true, true, false, 3);
    EXPECT_EQ(b.state, 3);
    EXPECT_FALSE(b.request);
    b.Step(true, false, false, 3);
    EXPECT_TRUE(b.request);
    EXPECT_EQ(b.state, 0);
    EXPECT_FALSE(b.capture);
    // Further frames over the button ask nothing more.
    b.request = false;
    for (i32 i = 0; i < 3; ++i) b.Step(true, false, false, 3);
    EXPECT_FALSE(b.request);
    // A press that leaves the button and is released outside asks nothing.
    b.Step(true, true, true, 3);
    b.Step(false, true, false, 3);
    b.Step(false, false, false, 3);
    EXPECT_FALSE(b.capture);
    b.Step(true, false, false, 3);
    EXPECT_FALSE(b.request);
    // A button already down when the mouse comes in is no press.
    b.Step(true, true, false, 3);
    b.Step(true, false, false, 3);
    EXPECT_FALSE(b.request);
}

TEST(MapDotPosition, PictureCoordinates) {
    i32 x = 0, y = 0;
    MapDotPosition(8000, 6000, 10, 20, 160, 120, 16000, 12000, &x, &y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 80);
    MapDotPosition(0, 0, 10, 20, 160, 120, 16000, 12000, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 140);
}

TEST(FindOpaqueArea, FindsTheSquarishBlock) {
    // A 12 x 10 picture: a thin bar on the top row and a 5 x 4 block at (3, 4).
    const i32 w = 12, h = 10, pitch = 12;
    std::vector<u8> px(static_cast<std::size_t>(pitch * h), 0);
    for (i32 x = 0; x < 12; ++x) px[static_cast<std::size_t>(x)] = 7;
    for (i32 y = 4; y < 8; ++y)
        for (i32 x = 3; x < 8; ++x) px[static_cast<std::size_t>(y * pitch + x)] = 5;
    GSRect r{-1, -1, -1, -1};
    ASSERT_TRUE(FindOpaqueArea(px.data(), w, h, pitch, &r));
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 4);
    // Nothing opaque: the rectangle stays.
    std::vector<u8> empty(static_cast<std::size_t>(pitch * h), 0);
    GSRect kept{1, 2, 3, 4};
    EXPECT_FALSE(FindOpaqueArea(empty.data(), w, h, pitch, &kept));
    EXPECT_EQ(kept.x, 1);
    EXPECT_EQ(kept.height, 4);
}

}  // namespace
