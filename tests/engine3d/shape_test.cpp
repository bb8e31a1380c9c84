// Tests of the shape's queries on shapes built in memory: position wrapping,
// keyframe searches, subsequence search, detail selection, name lookup and
// transform blending.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "engine3d/shape.h"

namespace {

using VX::Shape;

template <typename T>
void Fill(Vector<T>& v, std::initializer_list<T> items) {
    ASSERT_TRUE(v.SetSize(static_cast<i32>(items.size())));
    i32 i = 0;
    for (const T& item : items) v[i++] = item;
}

Shape::Sequence MakeSequence(u32 cyclic) {
    Shape::Sequence q{};
    q.cyclic = cyclic;
    q.duration = 1.0f;
    return q;
}

// ---- WrapPosition -------------------------------------------------------------------

struct WrapCase {
    u32 cyclic;
    f32 in;
    f32 position;
    i32 wraps;
};

TEST(ShapeWrapPosition, BringsPositionsIntoRange) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const WrapCase cases[] = {
        {1, 2.25f, 0.25f, 2},  {1, -0.25f, 0.75f, -1}, {1, 1.0f, 1.0f, 0},    {1, 0.0f, 0.0f, 0},
        {1, 3.0f, 0.0f, 3},    {1, -2.5f, 0.5f, -3},   {1, 0.5f, 0.5f, 0},    {0, -0.25f, 0.0f, 0},
        {0, 1.5f, 1.0f, 0},    {0, 1.0f, 1.0f, 0},     {0, 0.75f, 0.75f, 0},  {0, 7.0f, 1.0f, 0},
        // Values without a whole part that fits: no undefined conversion.
        {1, nan, 0.0f, 0},     {0, nan, 0.0f, 0},      {1, inf, 0.0f, 0},     {1, -inf, 0.0f, 0},
        {1, 1e30f, 0.0f, std::numeric_limits<i32>::max()},
        {1, -1e30f, 0.0f, std::numeric_limits<i32>::min()},
    };
    for (const WrapCase& c : cases) {
        const Shape::Sequence q = MakeSequence(c.cyclic);
        f32 p = c.in;
        i32 wraps = 12345;
        q.WrapPosition(&p, &wraps);
        EXPECT_FLOAT_EQ(p, c.position) << "cyclic " << c.cyclic << " in " << c.in;
        EXPECT_EQ(wraps, c.wraps) << "cyclic " << c.cyclic << " in " << c.in;
    }
}

// ---- keyframe searches --------------------------------------------------------------

// Sequence 0 is cyclic, 1 is not. Runs (first, count): A (0, 3) at 0.25,
// 0.5, 0.75; B (3, 2) at 0.0 and 1.0; C (5, 4) at 0, 0.5, 0.5, 1. The
// keyframes after a run sit at 0.0, so a probe that strayed past the end of
// a run would be taken for a match.
class KeyframeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(shape.sequences, {MakeSequence(1), MakeSequence(0)});
        Fill(shape.keyframes, {Shape::Keyframe{0.25f, 0, 0x8000}, Shape::Keyframe{0.5f, 1, 0},
                               Shape::Keyframe{0.75f, 2, 0x8000}, Shape::Keyframe{0.0f, 3, 0},
                               Shape::Keyframe{1.0f, 4, 0}, Shape::Keyframe{0.0f, 5, 0},
                               Shape::Keyframe{0.5f, 6, 0}, Shape::Keyframe{0.5f, 7, 0},
                               Shape::Keyframe{1.0f, 8, 0}, Shape::Keyframe{0.0f, 9, 0},
                               Shape::Keyframe{0.0f, 9, 0}});
    }
    static Shape::SubSequence Run(i16 sequence, char run) {
        switch (run) {
            case 'A': return {sequence, 3, 0};
            case 'B': return {sequence, 2, 3};
            default: return {sequence, 4, 5};
        }
    }
    Shape shape;
};

struct PairCase {
    i16 sequence;  // 0 cyclic, 1 not
    char run;
    f32 p;
    i32 k1, k2;
    f32 fraction;
};

TEST_F(KeyframeSearch, FindKeyframePairBracketsThePosition) {
    const PairCase cases[] = {
        // Cyclic: before the first keyframe the pair runs from the last one
        // across the end of the cycle.
        {0, 'A', 0.1f, 2, 0, 0.7f},
        {0, 'A', 0.5f, 1, 1, 0.0f},
        {0, 'A', 0.6f, 1, 2, 0.4f},
        {0, 'A', 0.9f, 2, 0, 0.3f},
        {0, 'A', 0.2505f, 0, 0, 0.0f},  // within 0.001 of a keyframe
        {0, 'B', 0.5f, 3, 4, 0.5f},
        // Non-cyclic: held at the ends.
        {1, 'A', 0.1f, 0, 0, 0.0f},
        {1, 'A', 0.6f, 1, 2, 0.4f},
        {1, 'A', 0.9f, 2, 2, 1.0f},
        {1, 'A', 1.5f, 2, 2, 1.0f},  // the first probe is held inside the run
        {1, 'B', 0.25f, 3, 4, 0.25f},
        // Two keyframes sharing a position.
        {1, 'C', 0.5f, 6, 6, 0.0f},
        {0, 'C', 0.5f, 6, 6, 0.0f},
        {1, 'C', 0.75f, 7, 8, 0.5f},
        // A cyclic run from 0 to 1 has no span across the wrap: fraction 1,
        // not a division by zero.
        {0, 'B', -0.25f, 4, 3, 1.0f},
    };
    for (const PairCase& c : cases) {
        const Shape::SubSequence sub = Run(c.sequence, c.run);
        i32 k1 = -99, k2 = -99;
        f32 fraction = -1;
        shape.FindKeyframePair(sub, c.p, &k1, &k2, &fraction);
        EXPECT_EQ(k1, c.k1) << "run " << c.run << " sequence " << c.sequence << " p " << c.p;
        EXPECT_EQ(k2, c.k2) << "run " << c.run << " sequence " << c.sequence << " p " << c.p;
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << "run " << c.run << " sequence " << c.sequence << " p " << c.p;
    }
}

TEST_F(KeyframeSearch, FindKeyframePairGivesVisibilityOfTheFirstKeyframe) {
    bool visible = false;
    i32 k1 = 0, k2 = 0;
    f32 fraction = 0;
    shape.FindKeyframePair(Run(1, 'A'), 0.8f, &k1, &k2, &fraction, &visible);
    EXPECT_EQ(k1, 2);
    EXPECT_TRUE(visible);
    shape.FindKeyframePair(Run(1, 'A'), 0.6f, &k1, &k2, &fraction, &visible);
    EXPECT_EQ(k1, 1);
    EXPECT_FALSE(visible);
}

TEST_F(KeyframeSearch, FindKeyframePairEndsOnANaNPosition) {
    for (i16 sequence : {0, 1}) {
        i32 k1 = -99, k2 = -99;
        f32 fraction = -1;
        shape.FindKeyframePair(Run(sequence, 'A'), std::numeric_limits<f32>::quiet_NaN(), &k1, &k2, &fraction);
        EXPECT_GE(k1, 0);
        EXPECT_LE(k1, 2);
        EXPECT_EQ(k1, k2);
        EXPECT_EQ(fraction, 0.0f);
    }
}

TEST_F(KeyframeSearch, FindKeyframeTakesTheLastNotAfterThePosition) {
    struct Case {
        i16 sequence;
        char run;
        f32 p;
        i32 keyframe;
    } const cases[] = {
        {0, 'A', 0.1f, 2},  // none yet: cyclic takes the last
        {1, 'A', 0.1f, 0},  // non-cyclic the first
        {1, 'A', 0.5f, 1},  {1, 'A', 0.74f, 1}, {0, 'A', 0.99f, 2},
        {1, 'C', 0.5f, 7},  // the later of two at one position
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape.FindKeyframe(Run(c.sequence, c.run), c.p), c.keyframe) << c.run << " " << c.p;
}

// ---- subsequence search ---------------------------------------------------------------

TEST(ShapeSubSequence, FindsTheRunEntryOfASequence) {
    Shape shape;
    // Node 0 has sequences 0, 2, 5, 7; node 1 every sequence 0-3; node 2
    // none; object 0 shares node 0's run. Entries 0 and 9 lie outside every
    // run, as traps.
    Fill(shape.subSequences, {Shape::SubSequence{9, 1, 0}, Shape::SubSequence{0, 1, 0}, Shape::SubSequence{2, 1, 0},
                              Shape::SubSequence{5, 1, 0}, Shape::SubSequence{7, 1, 0}, Shape::SubSequence{0, 1, 0},
                              Shape::SubSequence{1, 1, 0}, Shape::SubSequence{2, 1, 0}, Shape::SubSequence{3, 1, 0},
                              Shape::SubSequence{0, 1, 0}, Shape::SubSequence{5, 1, 0}, Shape::SubSequence{6, 1, 0}});
    // Node 3 has only sequences 5 and 6: the first entry of its run is found
    // only by the bisection.
    Fill(shape.nodes, {Shape::Node{0, -1, 4, 1, 0}, Shape::Node{0, 0, 4, 5, 0}, Shape::Node{0, 0, 0, 0, 0},
                       Shape::Node{0, 0, 2, 10, 0}});
    Shape::Object object{};
    object.subSequenceCount = 4;
    object.firstSubSequence = 1;
    Fill(shape.objects, {object});

    struct Case {
        i32 node;
        i32 sequence;
        i32 found;  // index into subSequences, -1 for none
    } const cases[] = {
        {0, 0, 1},  {0, 2, 2},  {0, 5, 3},  {0, 7, 4},  {0, 1, -1}, {0, 3, -1}, {0, 6, -1},
        {0, 8, -1}, {0, 9, -1}, {0, -1, -1}, {1, 0, 5}, {1, 1, 6},  {1, 2, 7},  {1, 3, 8},
        {1, 4, -1}, {2, 0, -1}, {3, 5, 10}, {3, 6, 11}, {3, 4, -1}, {3, 7, -1},
    };
    for (const Case& c : cases) {
        const Shape::SubSequence* sub = shape.FindNodeSubSequence(c.node, c.sequence);
        const i32 found = sub != nullptr ? static_cast<i32>(sub - shape.subSequences.Data()) : -1;
        EXPECT_EQ(found, c.found) << "node " << c.node << " sequence " << c.sequence;
    }
    EXPECT_EQ(shape.FindObjectSubSequence(0, 5), &shape.subSequences[3]);
    EXPECT_EQ(shape.FindObjectSubSequence(0, 4), nullptr);
}

// ---- detail levels and names ------------------------------------------------------------

TEST(ShapeDetail, SelectsTheFirstLevelTheSizeExceeds) {
    Shape shape;
    EXPECT_EQ(shape.SelectDetail(50.0f), 0);  // no levels
    Fill(shape.details, {Shape::Detail{0, 100.0f}});
    for (f32 size : {0.0f, 5.0f, -40.0f, 500.0f}) EXPECT_EQ(shape.SelectDetail(size), 0) << size;

    Fill(shape.details, {Shape::Detail{0, 100.0f}, Shape::Detail{1, 50.0f}, Shape::Detail{2, 10.0f}});
    const struct {
        f32 size;
        i32 level;
    } cases[] = {{150.0f, 0}, {100.0f, 1}, {60.0f, 1}, {50.0f, 2}, {40.0f, 2}, {-40.0f, 2},
                 {-150.0f, 0}, {10.0f, -1}, {5.0f, -1}, {0.0f, -1}};
    for (const auto& c : cases) EXPECT_EQ(shape.SelectDetail(c.size), c.level) << c.size;
}

TEST(ShapeNames, LookupIgnoresCase) {
    Shape shape;
    EXPECT_EQ(shape.LookupName("root"), -1);  // empty table
    auto name = [](const char* text) {
        Shape::Name n{};
        std::snprintf(n.text, sizeof n.text, "%s", text);
        return n;
    };
    Fill(shape.names, {name("Root"), name("LEFTARM"), name("leftarm"), name("")});
    const struct {
        const char* wanted;
        i32 index;
    } cases[] = {{"root", 0}, {"ROOT", 0}, {"leftarm", 1}, {"LeftArm", 1}, {"Left", -1},
                 {"RootX", -1}, {"", 3},   {nullptr, -1}};
    for (const auto& c : cases) EXPECT_EQ(shape.LookupName(c.wanted), c.index) << (c.wanted ? c.wanted : "null");
}

// ---- transform blending --------------------------------------------------------------------

TEST(ShapeInterpolate, BlendsRotationsTowardZeroAndTranslationsLinearly) {
    Shape shape;
    Shape::Transform identity{0, 0, 0, 32767, {0, 0, 0}};
    Shape::Transform quarter{0, 0, 23170, 23170, {2, 4, -6}};  // 90 degrees about z
    Fill(shape.transforms, {identity, quarter});
    const Shape::Keyframe k1{0.0f, 0, 0};
    const Shape::Keyframe k2{1.0f, 1, 0};

    // Half way is 45 degrees about z. Packed to the nearest, w would be 30273.
    const f64 s = 23170.0 / 32767.0;
    const f64 norm = std::sqrt(s * s + (1.0 + s) * (1.0 + s));
    Shape::Transform half{};
    shape.InterpolateTransform(k1, k2, 0.5f, &half);
    EXPECT_EQ(half.x, 0);
    EXPECT_EQ(half.y, 0);
    EXPECT_EQ(half.z, static_cast<i16>(s / norm * 32767.0));
    EXPECT_EQ(half.w, static_cast<i16>((1.0 + s) / norm * 32767.0));
    EXPECT_EQ(half.z, 12539);
    EXPECT_EQ(half.w, 30272);
    EXPECT_FLOAT_EQ(half.translation.x, 1.0f);
    EXPECT_FLOAT_EQ(half.translation.y, 2.0f);
    EXPECT_FLOAT_EQ(half.translation.z, -3.0f);

    TMat3F m{};
    shape.InterpolateMatrix(k1, k2, 0.25f, &m);
    const f64 c = std::cos(3.14159265358979 / 8), n = std::sin(3.14159265358979 / 8);  // 22.5 degrees
    EXPECT_NEAR(std::fabs(m.m[0]), c, 1e-3);
    EXPECT_NEAR(std::fabs(m.m[1]), n, 1e-3);
    EXPECT_NEAR(m.m[8], 1.0, 1e-4);
    EXPECT_NE(m.flags & TMat3F::kTranslation, 0u);
    EXPECT_FLOAT_EQ(m.p.x, 0.5f);
    EXPECT_FLOAT_EQ(m.p.y, 1.0f);
    EXPECT_FLOAT_EQ(m.p.z, -1.5f);
}

TEST(ShapeInterpolate, PackTowardZero) {
    const struct {
        f32 value;
        i16 packed;
    } cases[] = {{0.5f, 16383}, {-0.5f, -16383}, {1.0f, 32767}, {-1.0f, -32767}, {0.0f, 0},
                 {0.99999f, 32766}, {std::numeric_limits<f32>::quiet_NaN(), 0}, {1e12f, 0}};
    for (const auto& c : cases) EXPECT_EQ(Shape::PackTowardZero(c.value), c.packed) << c.value;
}

}  // namespace
