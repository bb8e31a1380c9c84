// Line segments clipped to an inclusive rectangle: ends inside kept, ends
// outside moved to the nearest pixel on the border, segments missing the
// rectangle refused with their ends untouched.
#include <gtest/gtest.h>

#include "gfx/segmentclip.h"

namespace {

constexpr GFXRect kBox{10, 20, 30, 40};

struct ClipCase {
    const char* what;
    GFXPoint a, b;
    GFXRect r;
    bool kept;
    GFXPoint wantA, wantB;  // the ends after clipping (the given ones when refused)
};

const ClipCase kCases[] = {
    {"inside", {12, 22}, {28, 38}, kBox, true, {12, 22}, {28, 38}},
    {"on the corners", {10, 20}, {30, 40}, kBox, true, {10, 20}, {30, 40}},
    {"across horizontally", {0, 25}, {50, 25}, kBox, true, {10, 25}, {30, 25}},
    {"across reversed", {50, 25}, {0, 25}, kBox, true, {30, 25}, {10, 25}},
    {"end outside the bottom", {20, 30}, {20, 99}, kBox, true, {20, 30}, {20, 40}},
    {"diagonal rounded", {0, 21}, {30, 31}, kBox, true, {10, 24}, {30, 31}},
    {"single point inside", {15, 25}, {15, 25}, kBox, true, {15, 25}, {15, 25}},
    {"wide ends", {-2000000000, 30}, {2000000000, 30}, kBox, true, {10, 30}, {30, 30}},
    {"left of it", {0, 25}, {9, 35}, kBox, false, {0, 25}, {9, 35}},
    {"vertical beside it", {31, 0}, {31, 99}, kBox, false, {31, 0}, {31, 99}},
    {"past a corner", {0, 25}, {15, 10}, kBox, false, {0, 25}, {15, 10}},
    {"single point outside", {5, 25}, {5, 25}, kBox, false, {5, 25}, {5, 25}},
    {"empty rectangle", {0, 25}, {50, 25}, GFXRect{30, 20, 10, 40}, false, {0, 25}, {50, 25}},
};

TEST(SegmentClipTest, ClipsToTheInclusiveRectangle) {
    for (const ClipCase& c : kCases) {
        SCOPED_TRACE(c.what);
        GFXPoint a = c.a, b = c.b;
        EXPECT_EQ(ClipSegmentToRect(&a, &b, c.r), c.kept);
        EXPECT_EQ(a.x, c.wantA.x);
        EXPECT_EQ(a.y, c.wantA.y);
        EXPECT_EQ(b.x, c.wantB.x);
        EXPECT_EQ(b.y, c.wantB.y);
    }
}

}  // namespace
