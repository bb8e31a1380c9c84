// The control panel's read-out texts from their values, and the lure
// picture's colour tables.
#include "screens/readouts.h"

#include <gtest/gtest.h>

#include <string>

using namespace screens;

namespace {

TEST(ReadoutTexts, LengthsInFeet) {
    struct Case {
        f32 metres;
        const char* text;
    };
    // Toward zero, never below 0.
    const Case cases[] = {{0.0f, "0 ft."}, {0.3f, "0 ft."}, {0.31f, "1 ft."}, {10.0f, "32 ft."},
                          {-4.0f, "0 ft."}, {45.72f + 0.01f, "150 ft."}, {60.9f, "199 ft."}};
    for (const Case& c : cases) {
        char text[10];
        FeetText(FeetOf(c.metres), text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.metres;
    }
    // A bounded buffer cuts the text instead of running past it.
    char small[4] = {'x', 'x', 'x', 'x'};
    FeetText(1234, small, sizeof small);
    EXPECT_STREQ(small, "123");
}

TEST(ReadoutTexts, LureDepthUnderTheWaterLevel) {
    struct Case {
        f32 level;
        Point3F lure;
        i32 feet;
    };
    const Case cases[] = {
        {15.0f, {100.0f, 200.0f, 5.0f}, 32},   // 10 m under the surface
        {15.0f, {100.0f, 200.0f, 14.9f}, 0},   // just under: 0.33 ft.
        {15.0f, {100.0f, 200.0f, 16.0f}, 0},   // above the water: never negative
        {80.0f, {2.9f, 1.0f, 0.0f}, 0},        // in the hand: all three below 3.0
        {80.0f, {3.0f, 1.0f, 0.0f}, 262},      // one coordinate at 3.0 counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(LureDepthFeet(c.level, c.lure), c.feet) << c.level << " " << c.lure.x << " " << c.lure.z;
}

TEST(ReadoutTexts, CastTypesOnOneOrTwoLines) {
    struct Case {
        i32 type;
        const char* one;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{0, "Flip", "", ""},       {1, "", "Under-", "hand"},   {2, "Pitch", "", ""},
                          {3, "Skip", "", ""},       {4, "Side Arm", "", ""},     {5, "", "Over-", "hand"},
                          {6, "", "Two", "Handed"},  {7, "", "", ""},             {-1, "", "", ""}};
    for (const Case& c : cases) {
        const CastTypeText t = CastTypeLines(c.type);
        EXPECT_STREQ(t.oneLine, c.one) << c.type;
        EXPECT_STREQ(t.first, c.first) << c.type;
        EXPECT_STREQ(t.second, c.second) << c.type;
        EXPECT_EQ(t.twoLines, c.first[0] != '\0') << c.type;
    }
}

TEST(ReadoutTexts, RodPowersLineTestsAndMotors) {
    const char* const powers[] = {"Light", "Medium", "Heavy", "Xtra Hvy"};
    for (i32 p = 0; p < 4; ++p) EXPECT_STREQ(RodPowerName(p), powers[p]);
    EXPECT_STREQ(RodPowerName(4), "");
    EXPECT_STREQ(RodPowerName(-1), "");
    struct Case {
        i32 pounds;
        const char* text;
    };
    for (const Case& c : {Case{6, "6 LB. Test"}, Case{14, "14 LB. Test"}, Case{100, "100 LB. Test"}}) {
        char text[20];
        LineTestText(c.pounds, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_STREQ(MotorKindName(0), "Trolling");
    EXPECT_STREQ(MotorKindName(1), "Outboard");
}

// A palette of a grey ramp in 10..245 (entry 10 + k holds grey k) with
// pure white and black outside the searched range.
GSPalette GreyPalette() {
    GSPaletteEntry entries[256] = {};
    for (i32 i = 0; i < 256; ++i) {
        const u8 v = static_cast<u8>(i < 10 ? 255 : i > 245 ? 0 : i - 10);
        entries[i] = {v, v, v, 0};
    }
    return GSPalette(entries, 0, 256);
}

TEST(LureRemap, FactorsLightenAndDarkenWithinTheSearchedRange) {
    const GSPalette palette = GreyPalette();
    u8 normal[256], hover[256], pressed[256];
    BuildLureRemap(palette, kLureRemapFactors[0], normal);
    BuildLureRemap(palette, kLureRemapFactors[1], hover);
    BuildLureRemap(palette, kLureRemapFactors[2], pressed);
    // Entry 0 stays transparent in every table.
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(hover[0], 0);
    EXPECT_EQ(pressed[0], 0);
    // Factor 1: every searched entry maps to itself.
    for (i32 i = 10; i <= 245; ++i) EXPECT_EQ(normal[i], i) << i;
    struct Case {
        i32 entry;
        i32 hover, pressed;
    };
    // Grey 100 (entry 110): 130 (entry 140) lit, 70 (entry 80) pressed.
    // Grey 200 (entry 210) lit is 260, cut to 255: the lightest searched
    // grey, 235 (entry 245). White (entry 5) lies outside the range and
    // maps into it.
    const Case cases[] = {{110, 140, 80}, {210, 245, 150}, {5, 245, 188}, {250, 10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(hover[c.entry], c.hover) << c.entry;
        EXPECT_EQ(pressed[c.entry], c.pressed) << c.entry;
    }
}

}  // namespace
