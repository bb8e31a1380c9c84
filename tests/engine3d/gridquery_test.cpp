// Terrain queries: the two triangles of a square, the way from a grid point
// to its block and square, the level limit, surface records, and the
// terrain's plane routines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/resmanager.h"
#include "engine3d/drawstate.h"
#include "engine3d/gridblock.h"
#include "engine3d/gridfile.h"
#include "engine3d/gridquery.h"
#include "engine3d/materiallist.h"
#include "support/tempdir.h"

namespace {

void ExpectNear(const Point3F& a, const Point3F& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// One square of side 4 whose corners are (h00, h10, h01, h11), stored as a
// 2 x 2 sample array.
struct Corners {
    f32 samples[4];
    GridSquare Square(u32 parity) const {
        GridSquare sq;
        sq.size = 4;
        sq.parity = parity;
        sq.corner = samples;
        sq.stepX = 1;
        sq.stepY = 2;
        return sq;
    }
};

// Expected values come from the plane of the triangle that holds the point,
// worked out by hand: with one corner raised, a triangle holding it tilts
// toward it and one without it is flat.
TEST(GridSquare, HeightsAndNormalsOnBothDiagonals) {
    const Corners example{{0, 4, 0, 4}};  // h = u: the same on either diagonal
    const Corners raised{{0, 0, 0, 4}};   // only (4, 4) raised
    struct Case {
        const Corners* corners;
        u32 parity;
        f32 u, v;
        f32 height;
        Point3F normal;
    };
    const Case cases[] = {
        {&example, 0, 1, 3, 1, {-4, 0, 4}},
        {&example, 0, 3, 1, 3, {-4, 0, 4}},
        {&example, 1, 1, 1, 1, {-4, 0, 4}},
        {&example, 1, 3, 3, 3, {-4, 0, 4}},
        // Parity 0 splits (0,0)-(4,4): below it h = v, above it h = u.
        {&raised, 0, 3, 1, 1, {0, -4, 4}},
        {&raised, 0, 1, 3, 1, {-4, 0, 4}},
        {&raised, 0, 2, 1, 1, {0, -4, 4}},
        // On the diagonal: the triangle holding (0, 4).
        {&raised, 0, 2, 2, 2, {-4, 0, 4}},
        // Parity 1 splits (4,0)-(0,4): below it flat, above it h = u + v - 4.
        {&raised, 1, 1, 1, 0, {0, 0, 4}},
        {&raised, 1, 2, 1, 0, {0, 0, 4}},
        {&raised, 1, 3, 3, 2, {-4, -4, 4}},
        {&raised, 1, 3, 1, 0, {-4, -4, 4}},
        {&raised, 1, 2, 2, 0, {-4, -4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parity " << c.parity << " at " << c.u << "," << c.v);
        const GridSquare sq = c.corners->Square(c.parity);
        EXPECT_FLOAT_EQ(sq.Height(c.u, c.v), c.height);
        ExpectNear(sq.Normal(c.u, c.v), c.normal);
    }
}

// Both triangles give the same height anywhere on the diagonal.
TEST(GridSquare, TrianglesMeetOnTheDiagonal) {
    const Corners uneven{{1, 5, -3, 2}};
    for (f32 t : {0.0f, 0.5f, 1.75f, 3.0f, 4.0f}) {
        const GridSquare zero = uneven.Square(0);
        EXPECT_NEAR(zero.Height(t, t), 1 + (2 - 1) * t / 4, 1e-5f) << t;
        EXPECT_NEAR(zero.Height(std::nextafter(t, 5.0f), t), zero.Height(t, t), 1e-4f) << t;
        const GridSquare one = uneven.Square(1);
        EXPECT_NEAR(one.Height(4 - t, t), 5 + (-3 - 5) * t / 4, 1e-5f) << t;
        EXPECT_NEAR(one.Height(std::nextafter(4 - t, -1.0f), t), one.Height(4 - t, t), 1e-4f) << t;
    }
}

// A grid of two blocks of 4 x 4 squares, squares 4 units wide (a block is 16
// units): block 0 at (0, 0) with sample (x, y) = 4 (x and 1), so every square
// of an even column has the corners (0, 4, 0, 4); block 1 at (1, 0) on the
// plane z = 0.5 X + 0.25 Y + 1 in grid units.
class GridQuery : public testing::Test {
protected:
    void SetUp() override {
        ResetResourceManagerForTesting();
        ASSERT_TRUE(dir.Valid());
        rm = GetResourceManager();
        ASSERT_NE(rm, nullptr);
        grid = std::make_unique<GridFile>();
        grid->SetName("Query.qtf");
        grid->SetResourceManager(rm);
        ASSERT_TRUE(grid->SetBlockMapSize(2, 1));
        grid->SetSquareShift(2);
        a = new GridBlock;
        b = new GridBlock;
        ASSERT_TRUE(a->SetSize(4, 4));
        ASSERT_TRUE(b->SetSize(4, 4));
        for (i32 y = 0; y <= 4; ++y)
            for (i32 x = 0; x <= 4; ++x) {
                a->heights[y * 5 + x] = static_cast<f32>(4 * (x & 1));
                b->heights[y * 5 + x] = Plane(16.0f + 4.0f * x, 4.0f * y);
            }
        a->UpdateHeightRange();
        b->UpdateHeightRange();
        grid->AddBlock(a);
        grid->AddBlock(b);
        ASSERT_TRUE(grid->SetBlock({0, 0}, a));
        ASSERT_TRUE(grid->SetBlock({1, 0}, b));
        ASSERT_EQ(grid->levelCount, 3u);
    }
    void TearDown() override {
        grid.reset();
        ResetResourceManagerForTesting();
    }

    static f32 Plane(f32 x, f32 y) { return 0.5f * x + 0.25f * y + 1.0f; }
    u16& Word(GridBlock* block, i32 sx, i32 sy) { return block->squares[sy * block->blockSize + sx]; }

    TempDir dir{true};
    ResourceManager* rm = nullptr;
    std::unique_ptr<GridFile> grid;
    GridBlock* a = nullptr;  // owned by the manager
    GridBlock* b = nullptr;
};

TEST_F(GridQuery, HeightsFromGridPoints) {
    struct Case {
        f32 x, y;
        f32 height;
    };
    const Case cases[] = {
        {1, 3, 1},    {3, 1, 3},        // square (0, 0), parity 0
        {1, 5, 1},    {3, 7, 3},        // square (0, 1), parity 1
        {-0.5f, 1, -0.5f},              // (-1, 0) truncates into block 0, square 0
        {20.5f, 7.25f, Plane(20.5f, 7.25f)},
        {16, 0, Plane(16, 0)},
        {31.9f, 15.9f, Plane(31.9f, 15.9f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        f32 h = -99;
        ASSERT_TRUE(grid->GetHeight({c.x, c.y}, &h, false));
        EXPECT_NEAR(h, c.height, 1e-4f);
    }
}

// A single raised sample shows which diagonal each square was cut along: a
// wrong parity would answer 0 at both points.
TEST_F(GridQuery, SquaresAlternateTheirDiagonals) {
    for (i32 i = 0; i < 25; ++i) a->heights[i] = 0;
    a->heights[2 * 5 + 2] = 4;
    f32 h = -99;
    ASSERT_TRUE(grid->GetHeight({7, 5}, &h, false));  // square (1, 1), (2, 2) is its h11
    EXPECT_FLOAT_EQ(h, 1);
    ASSERT_TRUE(grid->GetHeight({9, 5}, &h, false));  // square (2, 1), (2, 2) is its h01
    EXPECT_FLOAT_EQ(h, 1);
}

TEST_F(GridQuery, PointsOffTheGridOrTheBlocks) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const GridPointF points[] = {{-1, 0}, {0, -1}, {32, 0}, {0, 16}, {nan, 1}, {1, nan}, {1e10f, 0}, {-3e9f, 0}};
    for (GridPointF p : points) {
        f32 h = -99;
        EXPECT_FALSE(grid->GetHeight(p, &h, true)) << p.x << "," << p.y;
        EXPECT_EQ(h, -99);
        SurfaceInfo info;
        info.height = -99;
        EXPECT_FALSE(grid->GetSurfaceInfo(p, &info));
        EXPECT_EQ(info.height, -99);
    }
    // Local points off a block, and shifts no coordinate takes.
    f32 h = -99;
    EXPECT_FALSE(a->GetHeight(2, {16, 0}, &h, true));
    EXPECT_FALSE(a->GetHeight(2, {0, -1}, &h, true));
    EXPECT_FALSE(a->GetHeight(40, {1, 1}, &h, true));
    EXPECT_FALSE(a->GetHeight(-1, {1, 1}, &h, true));
    grid->SetSquareShift(40);
    EXPECT_FALSE(grid->GetHeight({1, 1}, &h, true));
    grid->SetSquareShift(2);
    grid->levelCount = 0;
    EXPECT_FALSE(grid->GetHeight({1, 1}, &h, true));
    EXPECT_EQ(h, -99);
}

TEST_F(GridQuery, LowestDrawnLevelLimitsTheQueries) {
    Word(a, 0, 0) = static_cast<u16>(2u << SquareWord::kLevelShift);
    struct Case {
        bool ignore;
        bool answered;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        f32 h = -99;
        EXPECT_EQ(grid->GetHeight({3, 1}, &h, c.ignore), c.answered) << c.ignore;
        EXPECT_EQ(h, c.answered ? 3.0f : -99.0f);
    }
    SurfaceInfo info;
    info.height = -99;
    EXPECT_FALSE(grid->GetSurfaceInfo({3, 1}, &info));
    EXPECT_EQ(info.height, -99);
    // The neighbouring square is drawn at every level.
    EXPECT_TRUE(grid->GetSurfaceInfo({5, 1}, &info));
}

TEST_F(GridQuery, SurfaceRecords) {
    VX::MaterialList list;
    ASSERT_TRUE(list.SetSize(1, 4));
    list.baseIndex = 1;
    grid->materialList = &list;
    Word(b, 1, 1) = static_cast<u16>(2u << SquareWord::kMaterialShift);
    Word(b, 2, 1) = static_cast<u16>(SquareWord::kNoMaterial << SquareWord::kMaterialShift);

    SurfaceInfo info;
    info.object = 77;
    info.reserved = 77;
    ASSERT_TRUE(grid->GetSurfaceInfo({21, 6}, &info));
    EXPECT_EQ(info.fraction, 1.0f);
    EXPECT_EQ(info.x, 21.0f);
    EXPECT_EQ(info.y, 6.0f);
    EXPECT_NEAR(info.height, Plane(21, 6), 1e-4f);
    // The plane's normal (-0.5, -0.25, 1), made unit.
    const f32 length = std::sqrt(0.25f + 0.0625f + 1.0f);
    ExpectNear(info.normal, {-0.5f / length, -0.25f / length, 1.0f / length});
    EXPECT_EQ(info.object, 0u);
    EXPECT_EQ(info.reserved, 0u);
    EXPECT_EQ(info.material, &list.materials[3]);
    EXPECT_EQ(info.blockId, b->id);
    EXPECT_EQ(b->materialList, &list);

    ASSERT_TRUE(grid->GetSurfaceInfo({25, 6}, &info));  // material 255: none
    EXPECT_EQ(info.material, nullptr);
    grid->materialList = nullptr;
    ASSERT_TRUE(grid->GetSurfaceInfo({21, 6}, &info));
    EXPECT_EQ(info.material, nullptr);
    EXPECT_EQ(info.blockId, b->id);
    ASSERT_TRUE(grid->GetSurfaceInfo({1, 1}, &info));
    EXPECT_EQ(info.blockId, a->id);
    EXPECT_NE(a->id, b->id);
}

TEST_F(GridQuery, ABlockWithoutDataAsksTheGame) {
    b->FreeData();
    f32 h = -99;
    EXPECT_FALSE(grid->GetHeight({20, 4}, &h, false));  // no callback
    GridPoint asked{-1, -1};
    bool rebuild = false;
    grid->onBlockMissing = [&](GridPoint p) {
        asked = p;
        if (rebuild) {
            EXPECT_TRUE(b->SetSize(4, 4));
            for (i32 i = 0; i < 25; ++i) b->heights[i] = 6;
        }
        return rebuild;
    };
    EXPECT_FALSE(grid->GetHeight({20, 4}, &h, false));
    EXPECT_EQ(asked.x, 1);
    EXPECT_EQ(asked.y, 0);
    EXPECT_EQ(h, -99);
    rebuild = true;
    ASSERT_TRUE(grid->GetHeight({20, 4}, &h, false));
    EXPECT_EQ(h, 6);
    // A callback that says yes without data is not believed.
    b->FreeData();
    grid->onBlockMissing = [](GridPoint) { return true; };
    EXPECT_FALSE(grid->GetHeight({20, 4}, &h, false));
}

TEST(TerrainPlane, FromPointsAndItsConventionAgainstTheDrawingOne) {
    const Point3F a{1, 0, 2}, b{0, 0, 2}, c{0, 1, 2};
    const VX::PlaneF plane = TerrainPlaneFromPoints(a, b, c);
    ExpectNear(plane.normal, {0, 0, 1});  // (a - b) x (c - b)
    EXPECT_FLOAT_EQ(plane.distance, -2);
    // The drawing planes turn the other way and keep the other sign.
    const VX::PlaneF drawing = VX::PlaneFromPoints(a, b, c);
    ExpectNear(drawing.normal, {0, 0, -1});
    EXPECT_FLOAT_EQ(drawing.distance, -2);

    const Point3F p{3, -1, 4}, q{0, 2, -1}, r{-2, 5, 7};
    const VX::PlaneF tilted = TerrainPlaneFromPoints(p, q, r);
    const Point3F& n = tilted.normal;
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
    for (const Point3F& s : {p, q, r}) EXPECT_NEAR(n.x * s.x + n.y * s.y + n.z * s.z + tilted.distance, 0, 1e-4f);

    const VX::PlaneF flat = TerrainPlaneFromPoints(p, p, r);
    ExpectNear(flat.normal, {0, 0, 0});
    EXPECT_EQ(flat.distance, 0);
}

TEST(TerrainPlane, SegmentCrossings) {
    const VX::PlaneF ground = TerrainPlaneFromPoints({1, 0, 2}, {0, 0, 2}, {0, 1, 2});  // z = 2, normal up
    struct Case {
        const char* what;
        Point3F p0, p1;
        bool hits;
        f32 t;
    };
    const Case cases[] = {
        {"touches at p1", {0, 0, 6}, {1, 1, 2}, true, 1.0f},
        {"starts on it", {0, 0, 2}, {0, 0, 8}, true, 0.0f},
        {"down through it", {0, 0, 6}, {0, 0, -2}, true, 0.5f},
        {"up through it", {0, 0, 1}, {0, 0, 5}, true, 0.25f},
        {"parallel", {0, 0, 3}, {5, 5, 3}, false, 0},
        {"parallel within it", {0, 0, 2}, {5, 5, 2}, false, 0},
        {"stops short", {0, 0, 6}, {0, 0, 3}, false, 0},
        {"starts past it", {0, 0, 1}, {0, 0, -4}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f32 t = -7;
        EXPECT_EQ(IntersectSegmentTerrainPlane(ground, c.p0, c.p1, &t), c.hits);
        EXPECT_FLOAT_EQ(t, c.hits ? c.t : -7.0f);
    }
    f32 t = -7;
    EXPECT_FALSE(IntersectSegmentTerrainPlane(VX::PlaneF{{0, 0, 0}, 0}, {0, 0, 0}, {1, 1, 1}, &t));
}

}  // namespace
