// The lake terrain: the ".ter" chunk and its bounds, blocks built from the
// images (shore jitter, seeds, material spread), the two light maps, the block
// hooks, the point queries, saving, and the sample lake's terrain.
#include "world/laketerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "applib/bitmaptable.h"
#include "base/runtimerand.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "support/tempdir.h"

namespace {

using world::KovraTerrain;
using Bytes = std::vector<u8>;

constexpr f32 kScale = 0.25f;
constexpr f32 kWater = 10.0f;  // height byte 40
constexpr u8 kWaterByte = 40;

// What the fake lake answers and was asked.
struct FakeLake {
    f32 camera = 0.0f;
    std::vector<bool> lightSides;
    std::vector<GridPoint> loaded, unloaded, wallsReleased;
    std::vector<std::pair<i32, i32>> wallCells;
    bool walls = false;
    GS3DBuffer* buffer = nullptr;
};
FakeLake gLake;

// The lake every terrain of these tests lies in: it answers and records as gLake says.
class TestLake : public world::TerrainLake {
public:
    f32 WaterLevel() const override { return kWater; }
    f32 CameraHeight() const override { return gLake.camera; }
    void SetLightSide(bool above) const override { gLake.lightSides.push_back(above); }
    void LoadSceneryCell(GridPoint p) const override { gLake.loaded.push_back(p); }
    void UnloadSceneryCell(GridPoint p) const override { gLake.unloaded.push_back(p); }
    void LoadWallCell(const i32 cell[2]) const override { gLake.wallCells.push_back({cell[0], cell[1]}); }
    void ReleaseWallCell(GridPoint p) const override { gLake.wallsReleased.push_back(p); }
    bool HasWalls() const override { return gLake.walls; }
    GS3DBuffer* RenderBuffer() const override { return gLake.buffer; }
    u32 GameTime() const override { return 4321u; }
};
const TestLake kTestLake;

// A block's vertex value: image k (0 heights, 1 materials, 2 flags), block
// position, image row (0 = the block's far edge) and column.
using Fill = std::function<u8(i32 k, GridPoint block, i32 row, i32 column)>;

u8 Plain(i32 k, GridPoint, i32, i32) { return k == 0 ? 60 : k == 1 ? 2 : 0; }

class LakeTerrainTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        ResetResourceManagerForTesting();
        BlockCache::maxLoadedBlocks = -1;
        gLake = FakeLake{};
        gLake.buffer = &buffer;
        buffer.SetLightSet(&lights);
        lights.ambient[0] = 0.2f;
        lights.ambient[1] = 0.4f;
        lights.ambient[2] = 0.6f;
        WriteMaterialList();
    }
    void TearDown() override {
        terrain.reset();
        buffer.SetLightSet(nullptr);
        BlockCache::maxLoadedBlocks = -1;
        ResetResourceManagerForTesting();
    }

    static void WriteList(const TempDir& where) {
        qmt::List list{4, 16, 1, {}};
        for (i32 i = 0; i < 16; ++i) {
            qmt::Record r;
            r.rgb = 0x102030u * static_cast<u32>(i + 1);
            r.name = "m" + std::to_string(i);
            list.records.push_back(r);
        }
        where.MakeFile("Terrain.qmt", qmt::Build(list));
    }
    void WriteMaterialList() { WriteList(dir); }

    // A ".ter" of w x h blocks of bs squares (square shift 3) from the fill.
    static mkdata::TerFile MakeTer(u32 w, u32 h, u32 bs, const Fill& fill = Plain) {
        mkdata::TerFile ter;
        ter.width = w;
        ter.height = h;
        ter.squareShift = 3;
        ter.blockSize = bs;
        ter.heightScale = kScale;
        ter.extent[0] = 1111;
        ter.extent[1] = 2222;
        const u32 stride = (bs + 4) & ~3u;
        for (u32 row = 0; row < h; ++row)
            for (u32 bx = 0; bx < w; ++bx)
                for (i32 k = 0; k < 3; ++k) {
                    const GridPoint block{static_cast<i32>(bx), static_cast<i32>(h - 1 - row)};
                    mkdata::TerImage image{bs + 1, bs + 1, Bytes(stride * (bs + 1), 0)};
                    for (u32 r = 0; r <= bs; ++r)
                        for (u32 c = 0; c <= bs; ++c)
                            image.rows[r * stride + c] = fill(k, block, static_cast<i32>(r), static_cast<i32>(c));
                    ter.images.push_back(std::move(image));
                }
        return ter;
    }

    bool LoadTer(const mkdata::TerFile& ter, const std::string& name = "Lake.ter") {
        dir.MakeFile(name, mkdata::BuildTerFile(ter));
        terrain.reset();
        ResetResourceManagerForTesting();
        terrain = std::make_unique<KovraTerrain>();
        terrain->lake = &kTestLake;
        return terrain->Load(name.c_str());
    }

    GridBlock* Block(GridPoint p) { return terrain->Grid()->GetBlock(p); }
    // Height of image vertex (row, column) in the built block.
    f32 HeightAt(GridPoint p, i32 row, i32 column) {
        const i32 side = terrain->blockSize + 1;
        return Block(p)->heights[(terrain->blockSize - row) * side + column];
    }
    // Square word of image vertex (row, column), row and column below the block size.
    u16 SquareAt(GridPoint p, i32 row, i32 column) {
        const i32 n = terrain->blockSize;
        return Block(p)->squares[(n - row - 1) * n + column];
    }

    TempDir dir{true};
    LightSet lights;
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
    std::unique_ptr<KovraTerrain> terrain;
};

// ---- the chunk ------------------------------------------------------------------------------

TEST_F(LakeTerrainTest, ChunkFieldsAndExtentsByVersion) {
    struct Case {
        i16 version;
        u32 extentX, extentY;
    };
    // Version 1000 has no extents: 3 x 4 squares of 8 units by 2 x 4.
    for (const Case& c : {Case{1000, 96, 64}, Case{1001, 1111, 2222}}) {
        SCOPED_TRACE(c.version);
        mkdata::TerFile ter = MakeTer(3, 2, 4);
        ter.version = c.version;
        ASSERT_TRUE(LoadTer(ter));
        EXPECT_EQ(terrain->worldExtent[0], c.extentX);
        EXPECT_EQ(terrain->worldExtent[1], c.extentY);
        EXPECT_EQ(terrain->heightScale, kScale);
        EXPECT_EQ(terrain->blocksX, 3);
        EXPECT_EQ(terrain->blocksY, 2);
        EXPECT_EQ(terrain->blockSize, 4);
        EXPECT_EQ(terrain->squareSize, 8);
        EXPECT_EQ(world::CurrentTerrain(), terrain.get());
        EXPECT_STREQ(terrain->name, "Lake.qtf");
        ASSERT_NE(terrain->Grid()->materialList, nullptr);
        // Blocks of 32 units: 19 cover 608 < 609.6, so n = 20.
        EXPECT_EQ(BlockCache::maxLoadedBlocks, 4 * 20 * 20 + 4);
        EXPECT_EQ(world::OldSceneryOffset().x, 0);
        EXPECT_EQ(world::OldSceneryOffset().y, -8);
    }
    terrain->Free();
    EXPECT_EQ(world::CurrentTerrain(), nullptr);
    EXPECT_EQ(terrain->TileTable(), nullptr);
}

TEST(LakeTerrainMath, BlockCacheLimit) {
    struct Case {
        i32 units, limit;
    };
    for (const Case& c : {Case{128, 104}, Case{610, 8}, Case{609, 20}, Case{64, 404}, Case{1000, 8}}) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(KovraTerrain::BlockCacheLimit(c.units), c.limit);
    }
}

TEST_F(LakeTerrainTest, MalformedFilesAreRefused) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(mkdata::TerFile&)> spoil;
    };
    const Case cases[] = {
        {"no blocks across", [](mkdata::TerFile& t) { t.width = 0; }},
        {"no blocks down", [](mkdata::TerFile& t) { t.height = 0; }},
        {"too many blocks across", [](mkdata::TerFile& t) { t.width = world::kMaxTerrainBlocks + 1; }},
        {"too many blocks down", [](mkdata::TerFile& t) { t.height = 0x80000000u; }},
        {"block size not a multiple of 4", [](mkdata::TerFile& t) { t.blockSize = 6; }},
        {"block size not a power of two", [](mkdata::TerFile& t) { t.blockSize = 12; }},
        {"block size 0", [](mkdata::TerFile& t) { t.blockSize = 0; }},
        {"block size too large", [](mkdata::TerFile& t) { t.blockSize = 512; }},
        {"square shift too large", [](mkdata::TerFile& t) { t.squareShift = 40; }},
        {"height scale 0", [](mkdata::TerFile& t) { t.heightScale = 0.0f; }},
        {"height scale negative", [](mkdata::TerFile& t) { t.heightScale = -0.25f; }},
        {"height scale NaN", [nan](mkdata::TerFile& t) { t.heightScale = nan; }},
        {"an image one row short", [](mkdata::TerFile& t) { t.images[4].height = 4; }},
        {"an image one column wide", [](mkdata::TerFile& t) { t.images[0].width = 6; }},
        {"an image missing", [](mkdata::TerFile& t) { t.images.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkdata::TerFile ter = MakeTer(2, 2, 4);
        c.spoil(ter);
        EXPECT_FALSE(LoadTer(ter));
        EXPECT_EQ(world::CurrentTerrain(), nullptr);
        EXPECT_EQ(terrain->TileTable(), nullptr);
        EXPECT_EQ(terrain->Grid(), nullptr);
    }
    // A file without a chunk, and a chunk cut short.
    ResetResourceManagerForTesting();
    Bytes bytes = mkdata::BuildTerFile(MakeTer(1, 1, 4));
    dir.MakeFile("Cut.ter", Bytes(bytes.begin(), bytes.end() - 38));
    Bytes shortChunk(bytes.begin(), bytes.end() - 38);
    const Bytes head = {'T', 'E', 'R', ':', 10, 0, 0, 0, 0xE9, 0x03, 1, 0, 0, 0, 1, 0, 0, 0};
    shortChunk.insert(shortChunk.end(), head.begin(), head.end());
    dir.MakeFile("Short.ter", shortChunk);
    terrain = std::make_unique<KovraTerrain>();
    terrain->lake = &kTestLake;
    EXPECT_FALSE(terrain->Load("Cut.ter"));
    EXPECT_FALSE(terrain->Load("Short.ter"));
    EXPECT_FALSE(terrain->Load("Missing.ter"));
    EXPECT_EQ(world::CurrentTerrain(), nullptr);
}

// ---- building blocks ------------------------------------------------------------------------

TEST(LakeTerrainMath, SeedsAndShoreSteps) {
    struct Seed {
        GridPoint p;
        i32 seed;
    };
    for (const Seed& s : {Seed{{0, 0}, 1}, Seed{{1, 0}, 1}, Seed{{2, 0}, 2}, Seed{{3, 1}, 65539},
                          Seed{{0x7FFF, 0xFFFF}, 0x7FFFFFFE}, Seed{{0, 0x8000}, 0x7FFFFFFE}}) {
        SCOPED_TRACE(s.seed);
        EXPECT_EQ(KovraTerrain::BlockSeed(s.p), s.seed);
    }
    const i32 steps[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -2, -3, -4, -5, -6, -7, -8, -9};
    for (i32 r = 0; r < 20; ++r) EXPECT_EQ(KovraTerrain::ShoreJitterSteps(r), steps[r]) << r;
}

TEST_F(LakeTerrainTest, ShoreVerticesJitterFromTheBlockSeed) {
    // Every vertex at the water byte except the middle one; blocks (0, 0) and
    // (2, 1) differ only in their seed.
    const auto fill = [](i32 k, GridPoint, i32 row, i32 column) -> u8 {
        if (k != 0) return 2;
        return row == 2 && column == 2 ? 70 : kWaterByte;
    };
    ASSERT_TRUE(LoadTer(MakeTer(3, 2, 4, fill)));
    for (GridPoint p : {GridPoint{0, 0}, GridPoint{2, 1}}) {
        SCOPED_TRACE(p.x);
        ASSERT_TRUE(terrain->PrepareBlock(p));
        RandomGenerator expected;
        expected.state = KovraTerrain::BlockSeed(p);
        for (i32 row = 0; row <= 4; ++row) {
            for (i32 column = 0; column <= 4; ++column) {
                const i32 r = static_cast<i32>(static_cast<i64>(expected.Next()) * 20 / 0x7FFFFFFF);
                if (row == 2 && column == 2) {
                    EXPECT_EQ(HeightAt(p, row, column), 70 * kScale);
                    continue;
                }
                const f32 step = static_cast<f32>(r > 10 ? 10 - r : r);
                EXPECT_FLOAT_EQ(HeightAt(p, row, column), kWater + step * kScale * 0.025f) << row << "," << column;
            }
        }
    }
    // The seed of 1 moves shore vertices (a seed of 0 would leave them all).
    i32 moved = 0;
    for (i32 i = 0; i < 25; ++i) moved += Block({0, 0})->heights[i] != kWater;
    EXPECT_GT(moved, 10);
}

TEST_F(LakeTerrainTest, MaterialsAndFlagsSpreadByTheTable) {
    // Material under test per column; the flags image's low bits per row.
    struct Entry {
        u8 material, spread, mask;
    };
    const Entry entries[] = {{0x00, 5, 7}, {0x05, 0, 2}, {0x07, 2, 2}, {0xB8, 8, 7}, {0x13, 1, 0}};
    const auto fill = [&](i32 k, GridPoint, i32 row, i32 column) -> u8 {
        if (k == 0) return 60;
        if (k == 1) return entries[column].material;
        return static_cast<u8>(0xA8 | (row & 1));  // class 21 over flag 0 or 1
    };
    ASSERT_TRUE(LoadTer(MakeTer(1, 1, 4, fill)));
    RuntimeSrand(77);
    ASSERT_TRUE(terrain->PrepareBlock({0, 0}));
    RuntimeSrand(77);
    for (i32 row = 0; row <= 4; ++row) {
        for (i32 column = 0; column <= 4; ++column) {
            const Entry& e = entries[column];
            u8 material = e.material;
            u8 flags = static_cast<u8>(row & 1);
            if (e.spread > 0) material = static_cast<u8>(material + RuntimeRand() % e.spread);
            if (e.mask > 0) flags = static_cast<u8>(flags | (RuntimeRand() & e.mask));
            if (row == 4 || column == 4) continue;  // no square of its own
            EXPECT_EQ(SquareAt({0, 0}, row, column), material << 8 | flags) << row << "," << column;
        }
    }
}

TEST(LakeTerrainMath, NormaliseMaterialUndoesTheSpread) {
    struct Case {
        u8 material, flags, wantMaterial, wantFlags;
    };
    const Case cases[] = {
        {3, 5, 0, 5},     // inside material 0's spread of 5; material 3 has no mask
        {8, 3, 7, 3},     // inside material 7's spread of 2
        {6, 6, 6, 6},     // beyond material 0's spread
        {0, 7, 0, 0},     // material 0's mask clears every flag
        {5, 7, 5, 5},     // material 5's mask clears bit 1; 0's spread ends at 4
        {0xBF, 1, 0xB8, 1},
        {0xC0, 3, 0xC0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.material));
        world::TerrainVertex v{1.0f, c.flags, c.material, {0, 0}};
        KovraTerrain::NormaliseMaterial(&v);
        EXPECT_EQ(v.material, c.wantMaterial);
        EXPECT_EQ(v.flags, c.wantFlags);
    }
}

// ---- light maps -----------------------------------------------------------------------------

TEST(LakeTerrainMath, LightWordPacking) {
    struct Case {
        f32 colour[3];
        u16 word;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0x7777},  // grey: intensity 0.5
        {{0, 0, 0}, 0x0000},
        {{1.0f, 0.5f, 0.0f}, 0x8F70},  // intensity 0.555
        {{2.0f, 3.0f, 1.5f}, 0xFFFF},  // clamped
        {{-1.0f, std::numeric_limits<f32>::quiet_NaN(), 0.25f}, 0x0003},
    };
    for (const Case& c : cases) EXPECT_EQ(KovraTerrain::PackLightWord(c.colour), c.word) << c.word;
}

TEST_F(LakeTerrainTest, AboveAndBelowWaterMapsFollowTheRule) {
    // A flat block per height byte: water 10 m, so byte 20 (5 m) lies deeper
    // than 2.5 m, byte 33 (8.25 m) halfway through the fade, byte 60 dry.
    struct Case {
        u8 height;
        u16 above;
    };
    const f32 ambient[3] = {0.2f, 0.4f, 0.6f};
    const u16 lit = KovraTerrain::PackLightWord(ambient);
    // Byte 36 (9 m) is 1 m under: the top of the fade, full grey.
    const Case cases[] = {{20, 0x0000}, {33, 0x7777}, {36, 0xFFFF}, {60, lit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.height));
        const auto fill = [&](i32 k, GridPoint, i32, i32) -> u8 { return k == 0 ? c.height : 2; };
        ASSERT_TRUE(LoadTer(MakeTer(1, 1, 4, fill)));
        gLake.camera = 20.0f;
        ASSERT_TRUE(terrain->PrepareBlock({0, 0}));
        world::BlockLightRecord* r = terrain->FindBlockRecord({0, 0});
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->aboveMap, nullptr);
        ASSERT_NE(r->belowMap, nullptr);
        EXPECT_EQ(r->preparedAt, 4321u);
        EXPECT_EQ(r->aboveMap[12], c.above);
        // Below the water every vertex is lit by the set.
        for (i32 i = 0; i < 25; ++i) EXPECT_EQ(r->belowMap[i], lit) << i;
    }
    // Without a light set the map is the alternating test pattern.
    buffer.SetLightSet(nullptr);
    ASSERT_TRUE(terrain->PrepareBlock({0, 0}));
    const world::BlockLightRecord* r = terrain->FindBlockRecord({0, 0});
    EXPECT_EQ(r->aboveMap[0], 0xFFFF);
    EXPECT_EQ(r->aboveMap[1], 0x0000);
}

TEST_F(LakeTerrainTest, TheCameraPicksTheInstalledMap) {
    struct Case {
        f32 camera;
        bool above;
    };
    for (const Case& c : {Case{0.0f, true}, Case{5.0f, false}, Case{10.0f, false}, Case{10.5f, true}}) {
        SCOPED_TRACE(c.camera);
        ASSERT_TRUE(LoadTer(MakeTer(1, 1, 4)));
        gLake.camera = c.camera;
        gLake.lightSides.clear();
        ASSERT_TRUE(terrain->PrepareBlock({0, 0}));
        const world::BlockLightRecord* r = terrain->FindBlockRecord({0, 0});
        ASSERT_NE(r, nullptr);
        u16* want = c.above ? r->aboveMap : r->belowMap;
        EXPECT_EQ(Block({0, 0})->lightMap, want);
        EXPECT_EQ(r->installed, want);
        const std::vector<bool> sides = c.above ? std::vector<bool>{true, false, true} : std::vector<bool>{true, false};
        EXPECT_EQ(gLake.lightSides, sides);
        // Switching back and forth keeps both maps.
        terrain->InstallLightMap(terrain->FindBlockRecord({0, 0}), !c.above);
        EXPECT_EQ(Block({0, 0})->lightMap, c.above ? r->belowMap : r->aboveMap);
    }
}

TEST_F(LakeTerrainTest, PreparingABlockTwiceKeepsOneRecord) {
    ASSERT_TRUE(LoadTer(MakeTer(2, 2, 4)));
    gLake.camera = 5.0f;  // the below-water map stays installed in the block
    ASSERT_TRUE(terrain->PrepareBlock({1, 0}));
    ASSERT_TRUE(terrain->PrepareBlock({0, 1}));
    ASSERT_TRUE(terrain->PrepareBlock({1, 0}));
    ASSERT_EQ(terrain->BlockRecords().size(), 2u);
    EXPECT_EQ(terrain->BlockRecords()[0].blockX, 0);
    EXPECT_EQ(terrain->BlockRecords()[1].blockX, 1);
    const world::BlockLightRecord* r = terrain->FindBlockRecord({1, 0});
    EXPECT_EQ(Block({1, 0})->lightMap, r->belowMap);
    // Released, the record goes; the installed map stays with the block.
    EXPECT_TRUE(terrain->ReleaseBlock({1, 0}));
    EXPECT_EQ(terrain->FindBlockRecord({1, 0}), nullptr);
    EXPECT_NE(Block({1, 0})->lightMap, nullptr);
    EXPECT_EQ(terrain->BlockRecords().size(), 1u);
}

TEST_F(LakeTerrainTest, PrepareFailsWithoutWhatItNeeds) {
    ASSERT_TRUE(LoadTer(MakeTer(2, 1, 4)));
    for (GridPoint p : {GridPoint{-1, 0}, GridPoint{0, -1}, GridPoint{2, 0}, GridPoint{0, 1}}) {
        EXPECT_FALSE(terrain->PrepareBlock(p)) << p.x << "," << p.y;
    }
    gLake.buffer = nullptr;
    EXPECT_FALSE(terrain->PrepareBlock({0, 0}));
    EXPECT_TRUE(terrain->BlockRecords().empty());
    terrain->Free();
    gLake.buffer = &buffer;
    EXPECT_FALSE(terrain->PrepareBlock({0, 0}));
}

// ---- hooks ----------------------------------------------------------------------------------

TEST_F(LakeTerrainTest, GridHooksLoadAndDropCells) {
    ASSERT_TRUE(LoadTer(MakeTer(2, 2, 4)));
    gLake.walls = true;
    GridFile* grid = terrain->Grid();
    ASSERT_TRUE(grid->onBlockMissing);
    EXPECT_TRUE(grid->NotifyBlockMissing({1, 1}));
    ASSERT_EQ(gLake.loaded.size(), 1u);
    EXPECT_EQ(gLake.loaded[0].x, 1);
    // Walls are asked for the block's corner in units: 1 x 4 squares of 8.
    ASSERT_EQ(gLake.wallCells.size(), 1u);
    EXPECT_EQ(gLake.wallCells[0], std::make_pair(32, 32));
    // A position off the grid prepares nothing and loads no cell.
    EXPECT_FALSE(grid->onBlockMissing(GridPoint{-1, 0}));
    EXPECT_FALSE(grid->onBlockMissing(GridPoint{0, 2}));
    EXPECT_EQ(gLake.loaded.size(), 1u);
    // Block id 3 is position (1, 1).
    EXPECT_TRUE(grid->NotifyBlockReleased(3));
    ASSERT_EQ(gLake.unloaded.size(), 1u);
    EXPECT_EQ(gLake.unloaded[0].y, 1);
    ASSERT_EQ(gLake.wallsReleased.size(), 1u);
    EXPECT_EQ(terrain->FindBlockRecord({1, 1}), nullptr);
    // Without a current terrain the hooks do nothing.
    const auto missing = grid->onBlockMissing;
    const auto released = grid->onBlockReleased;
    terrain->Free();
    EXPECT_EQ(world::CurrentTerrain(), nullptr);
    EXPECT_FALSE(missing(GridPoint{0, 0}));
    released(GridPoint{0, 0});
    EXPECT_EQ(gLake.loaded.size(), 1u);
    EXPECT_EQ(gLake.unloaded.size(), 1u);
}

// The ground of a square made live: every block the square reaches has its
// cell loaded once, none beyond it, none off the grid. Blocks of 4 squares
// of 8 units: 32 units a side, 4 x 4 of them.
TEST_F(LakeTerrainTest, TheGroundAroundAPointLoadsEveryBlockTheSquareReaches) {
    struct Case {
        f32 x, y, half;
        std::vector<std::pair<i32, i32>> blocks;
    };
    const Case cases[] = {
        {40, 40, 0, {{1, 1}}},
        {64, 64, 10, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},                        // across a corner
        {10, 100, 30, {{0, 2}, {1, 2}, {0, 3}, {1, 3}}},                       // over two edges of the grid
        {63.9f, 40, 0.2f, {{1, 1}, {2, 1}}},                                   // a hair across a side
        {200, 200, 20, {}},                                                    // off the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " +- " << c.half);
        ASSERT_TRUE(LoadTer(MakeTer(4, 4, 4)));
        terrain->SetTransform(Point3F{0, 0, 0}, Point3F{0, 0, 0});
        gLake.loaded.clear();
        terrain->LoadBlocksAround(c.x, c.y, c.half);
        std::vector<std::pair<i32, i32>> loaded;
        for (const GridPoint& p : gLake.loaded) loaded.emplace_back(p.x, p.y);
        std::sort(loaded.begin(), loaded.end());
        std::vector<std::pair<i32, i32>> wanted = c.blocks;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(loaded, wanted);
        // Live blocks stay as they are.
        terrain->LoadBlocksAround(c.x, c.y, c.half);
        EXPECT_EQ(gLake.loaded.size(), wanted.size());
    }
    // A square over the whole grid loads all of it.
    ASSERT_TRUE(LoadTer(MakeTer(4, 4, 4)));
    terrain->SetTransform(Point3F{0, 0, 0}, Point3F{0, 0, 0});
    gLake.loaded.clear();
    terrain->LoadBlocksAround(64, 64, 1000);
    EXPECT_EQ(gLake.loaded.size(), 16u);
}

// ---- point queries --------------------------------------------------------------------------

TEST_F(LakeTerrainTest, PointQueriesReadTheImages) {
    // Height byte 10 x block x + row; flags: class 7 + column.
    const auto fill = [](i32 k, GridPoint b, i32 row, i32 column) -> u8 {
        if (k == 0) return static_cast<u8>(10 * (b.x + 2 * b.y) + row);
        if (k == 1) return 2;
        return static_cast<u8>((7 + column) << 3 | 5);
    };
    ASSERT_TRUE(LoadTer(MakeTer(2, 2, 4, fill)));
    // World (x, y): vertex column (x + 8) >> 3, row y >> 3; inside the block
    // column mod 4 and row 3 - (row mod 4).
    struct Case {
        f32 x, y;
        GridPoint block;
        u8 heightByte, surface;
    };
    const Case cases[] = {
        {-8.0f, 0.0f, {0, 0}, 3, 7},  // x - 8 is still column 0
        {0.0f, 0.0f, {0, 0}, 3, 8},
        {24.5f, 9.0f, {1, 0}, 12, 7},
        {50.0f, 40.0f, {1, 1}, 32, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GridPoint block{-5, -5};
        EXPECT_FALSE(terrain->IsTileLoaded(c.x, c.y, &block));
        EXPECT_EQ(block.x, c.block.x);
        EXPECT_EQ(block.y, c.block.y);
        EXPECT_FLOAT_EQ(terrain->GetTileDepthAt(c.x, c.y), kWater - c.heightByte * kScale);
        // Read for the query only: not left in memory.
        EXPECT_FALSE(terrain->IsTileLoaded(c.x, c.y, nullptr));
        EXPECT_EQ(terrain->GetSurfaceClassAt(c.x, c.y), c.surface);
    }
    // Off the grid: a negative vertex, past the far edges, not a number.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 outside[][2] = {{-9.0f, 0.0f}, {0.0f, -1.0f}, {56.0f, 0.0f}, {0.0f, 64.0f}, {nan, 1.0f}, {1e30f, 0.0f}};
    for (const auto& p : outside) {
        SCOPED_TRACE(p[0]);
        EXPECT_EQ(terrain->GetTileDepthAt(p[0], p[1]), 0.0f);
        EXPECT_EQ(terrain->GetSurfaceClassAt(p[0], p[1]), 0);
        EXPECT_FALSE(terrain->IsTileLoaded(p[0], p[1], nullptr));
    }
    // A prepared block's images are in memory until it is released.
    ASSERT_TRUE(terrain->PrepareBlock({1, 1}));
    EXPECT_TRUE(terrain->IsTileLoaded(50.0f, 40.0f, nullptr));
    EXPECT_FLOAT_EQ(terrain->GetTileDepthAt(50.0f, 40.0f), kWater - 32 * kScale);
    EXPECT_TRUE(terrain->IsTileLoaded(50.0f, 40.0f, nullptr));
    terrain->ReleaseBlock({1, 1});
    EXPECT_FALSE(terrain->IsTileLoaded(50.0f, 40.0f, nullptr));
    terrain->Free();
    EXPECT_EQ(terrain->GetTileDepthAt(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(terrain->GetSurfaceClassAt(0.0f, 0.0f), 0);
}

// ---- saving ---------------------------------------------------------------------------------

TEST_F(LakeTerrainTest, SaveAndLoadKeepTheImagesAndTheChunk) {
    const auto fill = [](i32 k, GridPoint b, i32 row, i32 column) -> u8 {
        return static_cast<u8>(k * 50 + b.x * 7 + b.y * 13 + row * 3 + column);
    };
    mkdata::TerFile ter = MakeTer(2, 3, 8, fill);
    ter.version = 1000;  // saved as 1001 with the computed extents
    ASSERT_TRUE(LoadTer(ter));
    ASSERT_TRUE(terrain->Save("Copy.ter"));
    // Saving prepared no block for drawing.
    EXPECT_TRUE(terrain->BlockRecords().empty());
    KovraTerrain copy;
    copy.lake = &kTestLake;
    ASSERT_TRUE(copy.Load("Copy.ter"));
    EXPECT_EQ(copy.blocksX, 2);
    EXPECT_EQ(copy.blocksY, 3);
    EXPECT_EQ(copy.blockSize, 8);
    EXPECT_EQ(copy.squareShift, 3);
    EXPECT_EQ(copy.heightScale, kScale);
    EXPECT_EQ(copy.worldExtent[0], 128u);
    EXPECT_EQ(copy.worldExtent[1], 192u);
    ASSERT_EQ(copy.TileTable()->count, 18);
    for (i32 i = 0; i < 18; ++i) {
        const GSBitmap* b = copy.TileTable()->GetBitmap(i);
        ASSERT_NE(b, nullptr) << i;
        const mkdata::TerImage& want = ter.images[static_cast<std::size_t>(i)];
        for (u32 r = 0; r < 9; ++r)
            for (u32 c = 0; c < 9; ++c)
                ASSERT_EQ(b->pixels[r * b->stride + c], want.rows[r * 12 + c]) << i << ":" << r << "," << c;
    }
    // Saving over its own file leaves the terrain able to read its blocks.
    ASSERT_TRUE(copy.Save("Copy.ter"));
    // World (0, 0) reads block (0, 0), image row 7, column 1: byte 7 x 3 + 1.
    EXPECT_FLOAT_EQ(copy.GetTileDepthAt(0.0f, 0.0f), kWater - 22 * kScale);
    // Nothing to save without a loaded terrain.
    terrain->Free();
    EXPECT_FALSE(terrain->Save("Other.ter"));
}

// ---- the sample lake ------------------------------------------------------------------------

TEST(LakeTerrainSample, SampleTerrainLoadsAndEveryBlockPrepares) {
    TempDir dir{true};
    ASSERT_TRUE(dir.Valid());
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::LakeTerrainFiles(&items, &error)) << error;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    // The ".ter" travels in the lake's library volume (a library file and
    // bitmap table), the materials in its engine volume.
    const auto& plan = mkdata::Volumes();
    const auto holds = [&plan](const char* volume, const std::string& name) {
        const auto row = std::find_if(plan.begin(), plan.end(), [&](const auto& v) { return v.name == volume; });
        return row != plan.end() && std::find(row->members.begin(), row->members.end(), name) != row->members.end();
    };
    for (const mkdata::Item& item : items)
        EXPECT_TRUE(holds(item.name == mkdata::kSampleLakeTerrainName ? "Sample.gsv" : "Sample.vol", item.name))
            << item.name;

    ResetResourceManagerForTesting();
    LightSet lights;
    lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 0.5f;
    static GS3DBuffer* sBuffer = nullptr;
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
    buffer.SetLightSet(&lights);
    sBuffer = &buffer;
    // The sample lake's water level, its blocks lit in the test's buffer.
    class SampleLake : public world::TerrainLake {
    public:
        f32 WaterLevel() const override { return mkdata::kSampleTerrainWaterLevel; }
        GS3DBuffer* RenderBuffer() const override { return sBuffer; }
    };
    const SampleLake lake;
    {
        KovraTerrain terrain;
        terrain.lake = &lake;
        ASSERT_TRUE(terrain.Load(mkdata::kSampleLakeTerrainName));
        ASSERT_NE(terrain.Grid()->materialList, nullptr);
        EXPECT_EQ(terrain.worldExtent[0], 1024u);
        for (i32 y = 0; y < 8; ++y)
            for (i32 x = 0; x < 8; ++x) EXPECT_TRUE(terrain.PrepareBlock({x, y})) << x << "," << y;
        EXPECT_EQ(terrain.BlockRecords().size(), 64u);
        // Deep in the middle, an island east of it, dry land at the corners.
        EXPECT_GT(terrain.GetTileDepthAt(512.0f, 512.0f), 6.0f);
        EXPECT_LT(terrain.GetTileDepthAt(640.0f, 460.0f), 0.0f);
        EXPECT_LT(terrain.GetTileDepthAt(20.0f, 20.0f), -8.0f);
        EXPECT_EQ(terrain.GetSurfaceClassAt(512.0f, 512.0f), 1);  // mud
        EXPECT_EQ(terrain.GetSurfaceClassAt(20.0f, 1000.0f), 3);  // grass
        // A shore: vertices at the water's height byte.
        i32 shore = 0;
        for (i32 y = 0; y < 1024; y += 8)
            for (i32 x = 0; x < 1016; x += 8) shore += terrain.GetTileDepthAt(static_cast<f32>(x), static_cast<f32>(y)) == 0.0f;
        EXPECT_GT(shore, 50);
    }
    buffer.SetLightSet(nullptr);
    BlockCache::maxLoadedBlocks = -1;
    ResetResourceManagerForTesting();
}

}  // namespace
