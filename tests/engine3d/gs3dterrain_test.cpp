// The terrain object: its stored record in every layout, the settings it
// hands the renderer, grids made in memory by each pattern, grids loaded from
// files, surface queries through its placement, whole-block writes, the
// coordinate conversions and the texture flush after relighting.

#include "engine3d/gs3dterrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "gfx/rastertable.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swraster.h"
#include "qmt/qmt_writer.h"
#include "software_only.h"
#include "support/tempdir.h"
#include "terrain/terrain_writer.h"

namespace {

using Bytes = std::vector<u8>;

// The record as Write leaves it, field by field.
struct Record {
    f32 place[6] = {};
    std::vector<f32> distances;
    f32 detail[2] = {};
    Bytes name;  // the length byte's count of bytes, terminator included
};

Bytes Encode(const Record& r) {
    Bytes out;
    const auto put = [&](f32 v) {
        u8 b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    };
    for (f32 v : r.place) put(v);
    for (f32 v : r.distances) put(v);
    for (f32 v : r.detail) put(v);
    out.push_back(static_cast<u8>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    return out;
}

Bytes NameBytes(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

f32 FloatAt(const Bytes& b, std::size_t offset) {
    f32 v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// What Write produces: the bytes up to where the stream stopped.
Bytes Written(GS3DTerrain& t, i32* result) {
    Bytes buffer(600, 0xEE);
    MemRWStream s(static_cast<u32>(buffer.size()), buffer.data());
    *result = t.Write(&s, GS3DTerrain::kVersion, 0);
    buffer.resize(s.GetPosition());
    return buffer;
}

i32 ReadRecord(GS3DTerrain& t, const Bytes& bytes, u32 version) {
    Bytes copy = bytes;
    MemRWStream s(static_cast<u32>(copy.size()), copy.data());
    return t.Read(&s, version, 0);
}

// Height of the test grids at a terrain point (grid units): a plane, so that
// any point's expected height is known exactly.
f32 Slope(f32 x, f32 y) { return 0.5f * x + 0.25f * y + 3.0f; }

// A fresh resource manager searching a fresh directory (the current one).
class TerrainObjectTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        ResetResourceManagerForTesting();
        rm = GetResourceManager();
        ASSERT_NE(rm, nullptr);
        BlockCache::maxLoadedBlocks = -1;
        BlockCache::touchOnEveryAccess = true;
        terrain = std::make_unique<GS3DTerrain>();
    }
    void TearDown() override {
        terrain.reset();
        ResetResourceManagerForTesting();
    }

    // Writes "<base>.qtf" of bx x by blocks of `size` squares of 2^shift
    // units (heights from Slope), its blocks "<base>#<id>.qtb" (all but the
    // ones left out) and, with a list, "Ground.qmt" of one colour material;
    // with rescan, a new manager sees them.
    void WriteGrid(const std::string& base, i32 bx, i32 by, i32 size, u32 shift, bool list = true,
                   std::set<u32> leftOut = {}, bool rescan = true) {
        terrain::Grid grid;
        grid.materialListName = "Ground.dat";  // the reader's extension is replaced by ".qmt"
        grid.blockCount = static_cast<u32>(bx * by);
        grid.levelCount = static_cast<u32>(std::log2(size)) + 1;
        grid.squareShift = shift;
        grid.blocksX = bx;
        grid.blocksY = by;
        for (i32 y = 0; y < by; ++y) {
            for (i32 x = 0; x < bx; ++x) {
                const u32 id = static_cast<u32>(y * bx + x);
                grid.blockMap.push_back(id);
                grid.entries.push_back({id, "B" + std::to_string(id)});
                terrain::Block b;
                b.levelCount = grid.levelCount;
                b.blockSize = b.blockSizeY = size;
                const f32 units = static_cast<f32>(size << shift);
                for (i32 j = 0; j <= size; ++j)
                    for (i32 i = 0; i <= size; ++i)
                        b.heights.push_back(Slope(static_cast<f32>(x) * units + static_cast<f32>(i << shift),
                                                  static_cast<f32>(y) * units + static_cast<f32>(j << shift)));
                b.minHeight = *std::min_element(b.heights.begin(), b.heights.end());
                b.maxHeight = *std::max_element(b.heights.begin(), b.heights.end());
                grid.minHeight = std::min(grid.minHeight, b.minHeight);
                grid.maxHeight = std::max(grid.maxHeight, b.maxHeight);
                b.squares.assign(static_cast<std::size_t>(size * size), 0x0000);
                if (leftOut.count(id) == 0)
                    dir.MakeFile(base + "#" + std::to_string(id) + ".qtb", terrain::BuildBlock(b));
            }
        }
        dir.MakeFile(base + ".qtf", terrain::BuildGrid(grid));
        if (list) {
            qmt::List l{4, 1, 1, {}};
            qmt::Record r;
            r.flags = 0;  // a plain colour
            r.rgb = 0x204060;
            r.name = "mud";
            l.records.push_back(r);
            dir.MakeFile("Ground.qmt", qmt::Build(l));
        }
        if (rescan) Rescan();
    }

    // A new manager, which sees the files written so far; the terrain must
    // hold nothing of the old one.
    void Rescan() {
        ResetResourceManagerForTesting();
        rm = GetResourceManager();
    }

    bool Create(const char* name, i32 bx, i32 by, u32 pattern, i32 size = 4, i32 shift = 3) {
        const i32 blocks[2] = {bx, by};
        return terrain->Create(name, blocks, shift, size, -1, pattern);
    }

    TempDir dir{true};
    ResourceManager* rm = nullptr;
    std::unique_ptr<GS3DTerrain> terrain;
};

// ---- the stored record ----------------------------------------------------------------

TEST_F(TerrainObjectTest, WritesTheCurrentLayoutAndReadsItBack) {
    WriteGrid("Lake", 1, 1, 4, 2);
    ASSERT_TRUE(terrain->Load("Lake.qtf"));
    terrain->SetTransform(Point3F{0.1f, 0.2f, 0.3f}, Point3F{10, 20, 30});
    const f32 distances[5] = {900, 400, 850, 11, 12};
    const f32 detail[2] = {250, 60};
    terrain->SetVisibleDistances(distances);
    terrain->SetDetail(detail);
    i32 result = -1;
    const Bytes bytes = Written(*terrain, &result);
    EXPECT_EQ(result, Persistent::PERSIST_OK);
    ASSERT_EQ(bytes.size(), 53u + 9u);
    const f32 want[13] = {10, 20, 30, 0.1f, 0.2f, 0.3f, 900, 400, 850, 11, 12, 250, 60};
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(FloatAt(bytes, i * 4), want[i]) << i;
    EXPECT_EQ(bytes[52], 9);  // "Lake.qtf" and its terminator
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 53)), "Lake.qtf");
    EXPECT_EQ(bytes.back(), 0);

    GS3DTerrain again;
    EXPECT_EQ(ReadRecord(again, bytes, GS3DTerrain::kVersion), Persistent::PERSIST_OK);
    EXPECT_EQ(again.position.y, 20.0f);
    EXPECT_EQ(again.rotation.z, 0.3f);
    EXPECT_EQ(std::vector<f32>(again.visibleDistance, again.visibleDistance + 5),
              std::vector<f32>(distances, distances + 5));
    EXPECT_EQ(again.detail[1], 60.0f);
    ASSERT_NE(again.Grid(), nullptr);
    EXPECT_EQ(again.blockSize, 4);
    EXPECT_STREQ(again.name, "Lake.qtf");
    // The placement read is the placement used: the matrices follow it.
    EXPECT_EQ(again.terrainToWorld.p.x, 10.0f);
    EXPECT_EQ(again.renderer.visibleRange, 900.0f);
}

TEST_F(TerrainObjectTest, ANamelessTerrainWritesOneZeroByteAndALongNameIsRefused) {
    i32 result = -1;
    Bytes bytes = Written(*terrain, &result);
    EXPECT_EQ(result, Persistent::PERSIST_OK);
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(bytes[52], 1);
    EXPECT_EQ(bytes[53], 0);
    // The defaults are what a new terrain stores.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(FloatAt(bytes, 24 + i * 4), GS3DTerrain::kDefaultDistances[i]);

    // The length byte counts the terminator: 254 characters fit, 255 do not.
    terrain->SetName(std::string(254, 'n').c_str());
    bytes = Written(*terrain, &result);
    EXPECT_EQ(result, Persistent::PERSIST_OK);
    EXPECT_EQ(bytes[52], 255);
    terrain->SetName(std::string(255, 'n').c_str());
    bytes = Written(*terrain, &result);
    EXPECT_EQ(result, Persistent::PERSIST_WRITE_FAILED);
    EXPECT_TRUE(bytes.empty());

    // A stream too short for the record reports the failure.
    terrain->SetName("Lake.qtf");
    Bytes small(20);
    MemRWStream s(static_cast<u32>(small.size()), small.data());
    EXPECT_EQ(terrain->Write(&s, GS3DTerrain::kVersion, 0), Persistent::PERSIST_WRITE_FAILED);
}

TEST_F(TerrainObjectTest, OlderLayoutsMapTheirDistances) {
    WriteGrid("Lake", 1, 1, 4, 2);
    struct Case {
        u32 version;
        std::vector<f32> stored;
        std::vector<f32> read;
    };
    const Case cases[] = {
        {0, {700, 300}, {700, 300, 700, 1000, 2000}},
        {2, {700, 300}, {700, 300, 700, 1000, 2000}},
        {3, {700, 300, 40, 50, 60}, {700, 300, 700, 40, 50}},
        {4, {700, 300, 40, 50, 60}, {700, 300, 40, 50, 60}},
        {9, {700, 300, 40, 50, 60}, {700, 300, 40, 50, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Record r;
        r.place[0] = 5;
        r.place[5] = 0.25f;
        r.distances = c.stored;
        r.detail[0] = 321;
        r.detail[1] = 77;
        r.name = NameBytes("Lake.qtf");
        GS3DTerrain t;
        EXPECT_EQ(ReadRecord(t, Encode(r), c.version), Persistent::PERSIST_OK);
        EXPECT_EQ(std::vector<f32>(t.visibleDistance, t.visibleDistance + 5), c.read);
        // What follows the distances moved with them.
        EXPECT_EQ(t.detail[0], 321.0f);
        EXPECT_EQ(t.detail[1], 77.0f);
        EXPECT_EQ(t.position.x, 5.0f);
        EXPECT_EQ(t.rotation.z, 0.25f);
        EXPECT_STREQ(t.name, "Lake.qtf");
        EXPECT_EQ(t.renderer.fogEnd, c.read[2]);
    }
}

TEST_F(TerrainObjectTest, ReadRefusesNamesLeadingOutAndKeepsTheNameItHeld) {
    WriteGrid("Lake", 1, 1, 4, 2);
    ASSERT_TRUE(terrain->Load("Lake.qtf"));
    Record r;
    r.distances.assign(5, 100.0f);
    for (const char* outside : {"..\\Lake.qtf", "../Lake.qtf", "\\Lake.qtf", "/tmp/Lake.qtf", "C:\\Lake.qtf",
                                "sub\\..\\..\\Lake.qtf"}) {
        SCOPED_TRACE(outside);
        r.name = NameBytes(outside);
        EXPECT_EQ(ReadRecord(*terrain, Encode(r), 4), Persistent::PERSIST_READ_FAILED);
        EXPECT_STREQ(terrain->name, "Lake.qtf");
    }
    // A length of 0, of 1 (the terminator only) or a name without its
    // terminator leave the held name, which is loaded again.
    r.name.clear();
    EXPECT_EQ(ReadRecord(*terrain, Encode(r), 4), Persistent::PERSIST_OK);
    r.name = {0};
    EXPECT_EQ(ReadRecord(*terrain, Encode(r), 4), Persistent::PERSIST_OK);
    r.name = {'X', '.', 'q', 't', 'f'};
    EXPECT_EQ(ReadRecord(*terrain, Encode(r), 4), Persistent::PERSIST_OK);
    EXPECT_STREQ(terrain->name, "Lake.qtf");
    // Nothing held and nothing named, a grid that is not there, and a record
    // cut short all fail.
    GS3DTerrain fresh;
    EXPECT_EQ(ReadRecord(fresh, Encode(r), 4), Persistent::PERSIST_READ_FAILED);
    r.name = NameBytes("Missing.qtf");
    EXPECT_EQ(ReadRecord(fresh, Encode(r), 4), Persistent::PERSIST_READ_FAILED);
    r.name = NameBytes("Lake.qtf");
    Bytes cut = Encode(r);
    cut.resize(cut.size() - 3);
    EXPECT_EQ(ReadRecord(fresh, cut, 4), Persistent::PERSIST_READ_FAILED);
    EXPECT_EQ(fresh.Grid(), nullptr);
}

// ---- settings -------------------------------------------------------------------------

TEST_F(TerrainObjectTest, DistancesAndDetailReachTheRendererOnceAGridExists) {
    const f32 distances[5] = {800, 200, 600, 7, 8};
    const f32 detail[2] = {90, 33};
    terrain->SetVisibleDistances(distances);
    terrain->SetDetail(detail);
    EXPECT_EQ(terrain->effectiveDistance[0], 800.0f);
    EXPECT_EQ(terrain->effectiveDetail[1], 33.0f);
    // No grid yet: the renderer keeps its own values.
    EXPECT_NE(terrain->renderer.visibleRange, 800.0f);

    terrain->renderer.fixedLevels = 1;
    ASSERT_TRUE(Create("Made.qtf", 2, 2, 1));
    const GridRenderer& r = terrain->renderer;
    EXPECT_EQ(r.visibleRange, 800.0f);
    EXPECT_EQ(r.fogStart, 200.0f);
    EXPECT_EQ(r.fogEnd, 600.0f);
    EXPECT_EQ(r.detailPixels, 33.0f);
    EXPECT_EQ(r.secondaryDetail, 90.0f);
    EXPECT_EQ(r.fixedLevels, 0);
    EXPECT_EQ(r.textureBias, 0);
    EXPECT_EQ(r.squareShift, 3);

    terrain->SetVisibleDistances(nullptr);
    terrain->SetDetail(nullptr);
    for (i32 i = 0; i < 5; ++i) {
        EXPECT_EQ(terrain->visibleDistance[i], GS3DTerrain::kDefaultDistances[i]) << i;
        EXPECT_EQ(terrain->effectiveDistance[i], GS3DTerrain::kDefaultDistances[i]) << i;
    }
    EXPECT_EQ(terrain->detail[0], 500.0f);
    EXPECT_EQ(terrain->detail[1], 120.0f);
    EXPECT_EQ(r.visibleRange, 3000.0f);
    EXPECT_EQ(r.fogStart, 2000.0f);
    EXPECT_EQ(r.fogEnd, 3000.0f);
    EXPECT_EQ(r.detailPixels, 120.0f);
    EXPECT_EQ(r.secondaryDetail, 500.0f);
}

// ---- grids made in memory -------------------------------------------------------------

TEST_F(TerrainObjectTest, PatternZeroSharesOneBlockEverywhere) {
    ASSERT_TRUE(Create("Shared.qtf", 3, 2, 0));
    GridFile* grid = terrain->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->blockCount, 1u);
    GridBlock* block = grid->GetBlock({0, 0});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(terrain->worldSizeX, 3 * 4 * 8);
    EXPECT_EQ(terrain->worldSizeY, 2 * 4 * 8);
    // One edit of the block shows at every position.
    for (i32 i = 0; i < 25; ++i) block->heights[i] = 7.5f;
    for (i32 y = 0; y < 2; ++y) {
        for (i32 x = 0; x < 3; ++x) {
            EXPECT_EQ(grid->GetBlock({x, y}), block);
            SurfaceInfo info;
            ASSERT_TRUE(terrain->GetSurfaceInfo(GridPointF{x * 32.0f + 13.0f, y * 32.0f + 21.0f}, &info));
            EXPECT_EQ(info.height, 7.5f) << x << "," << y;
        }
    }
}

TEST_F(TerrainObjectTest, PatternOneGivesEachPositionItsOwnBlock) {
    const i32 blocks[2] = {3, 2};
    ASSERT_TRUE(terrain->Create("Own.qtf", blocks, 2, 8, 1, 1));
    GridFile* grid = terrain->Grid();
    ASSERT_NE(grid, nullptr);
    std::set<GridBlock*> seen;
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 3; ++x) {
            GridBlock* b = grid->GetBlock({x, y});
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->HasHeightData());
            EXPECT_EQ(b->blockSize, 8);
            EXPECT_EQ(b->lightMapShift, 1);
            seen.insert(b);
        }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(terrain->blocksX, 3);
    EXPECT_EQ(terrain->blockSize, 8);
    EXPECT_EQ(terrain->squareSize, 4);
    EXPECT_EQ(terrain->lightMapShift, 1);
    EXPECT_EQ(terrain->worldSizeX, 3 * 8 * 4);
    EXPECT_EQ(terrain->worldSizeY, 2 * 8 * 4);
}

TEST_F(TerrainObjectTest, PatternTwoTilesSixteenBlocksAndPutsSixteenMoreInTheMiddle) {
    for (const i32 w : {4, 6, 7, 8, 10}) {
        SCOPED_TRACE(w);
        const std::string name = "Tiled" + std::to_string(w) + ".qtf";
        ASSERT_TRUE(Create(name.c_str(), w, w + 1, 2, 2));
        GridFile* grid = terrain->Grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->blockCount, 32u);
        const i32 start = (w - 4) / 2;
        const i32 o = start & 3;
        for (i32 y = 0; y < w; ++y) {
            for (i32 x = 0; x < w; ++x) {
                GridBlock* b = grid->GetBlock({x, y});
                ASSERT_NE(b, nullptr);
                const bool middle = x >= start && x < start + 4 && y >= start && y < start + 4;
                const u32 want = middle ? static_cast<u32>(16 + (y - start) * 4 + (x - start))
                                        : static_cast<u32>(((x + o) & 3) + ((y + o) & 3) * 4);
                EXPECT_EQ(b->id, want) << x << "," << y;
            }
        }
    }
}

TEST_F(TerrainObjectTest, PatternsThatCannotBeMadeFail) {
    struct Case {
        const char* name;
        i32 bx, by;
        u32 pattern;
    };
    const Case cases[] = {
        {"Narrow.qtf", 8, 4, 2},  // pattern 2 needs blocksX x blocksX positions
        {"Small.qtf", 3, 3, 2},   // and the middle 4 x 4
        {"Three.qtf", 2, 2, 3},
        {"NinetyNine.qtf", 2, 2, 99},
        {"Past.qtf", 2, 2, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Create(c.name, c.bx, c.by, c.pattern));
        // The grid exists, and asking again for its blocks fails the same way.
        ASSERT_NE(terrain->Grid(), nullptr);
        EXPECT_FALSE(terrain->CreateBlocks(4, -1));
        EXPECT_EQ(terrain->Grid()->GetBlock({0, 0}), nullptr);
    }
    // Sizes no block can have and a square shift out of range.
    EXPECT_FALSE(Create("Odd.qtf", 2, 2, 1, 6));
    EXPECT_FALSE(Create("Shift.qtf", 2, 2, 1, 4, 40));
    EXPECT_FALSE(Create("Negative.qtf", 2, 2, 1, 4, -1));
}

TEST_F(TerrainObjectTest, PatternHundredSizesBlocksWithoutArrays) {
    ASSERT_TRUE(Create("Sized.qtf", 2, 2, 100, 16));
    GridFile* grid = terrain->Grid();
    std::set<GridBlock*> seen;
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 2; ++x) {
            GridBlock* b = grid->GetBlock({x, y});
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->blockSize, 16);
            EXPECT_FALSE(b->HasHeightData());
            seen.insert(b);
        }
    EXPECT_EQ(seen.size(), 4u);
}

// ---- grids from files -----------------------------------------------------------------

TEST_F(TerrainObjectTest, LoadsAGridWithItsBlocksAndMaterialList) {
    WriteGrid("Lake", 3, 2, 8, 2);
    ASSERT_TRUE(terrain->Load("Lake.qtf"));
    GridFile* grid = terrain->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(terrain->blocksX, 3);
    EXPECT_EQ(terrain->blocksY, 2);
    EXPECT_EQ(terrain->blockSize, 8);
    EXPECT_EQ(terrain->squareShift, 2);
    EXPECT_EQ(terrain->squareSize, 4);
    EXPECT_EQ(terrain->worldSizeX, 96);
    EXPECT_EQ(terrain->worldSizeY, 64);
    ASSERT_NE(grid->materialList, nullptr);
    EXPECT_EQ(grid->materialList->Count(), 1);
    EXPECT_EQ(terrain->renderer.minHeight, grid->minHeight);
    EXPECT_EQ(terrain->renderer.maxHeight, grid->maxHeight);
    EXPECT_EQ(terrain->renderer.squareShift, 2);
    // Blocks loaded from files carry the ids the grid knows them by (the
    // renderer keys their textures by id: equal ids share textures).
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 3; ++x) {
            GridBlock* b = grid->GetBlock({x, y});
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->id, static_cast<u32>(y * 3 + x));
            EXPECT_EQ(GridRenderer::BlockKey(b), 0x7E000000u | static_cast<u32>(y * 3 + x));
        }
    // A block away from (0, 0) loads on demand and answers the query.
    SurfaceInfo info;
    ASSERT_TRUE(terrain->GetSurfaceInfo(GridPointF{90, 60}, &info));
    EXPECT_NEAR(info.height, Slope(90, 60), 1e-4f);

    // Loading again keeps one lock on the grid.
    ResourceObject* entry = terrain->gridResource;
    ASSERT_TRUE(terrain->Load("Lake.qtf"));
    EXPECT_EQ(terrain->gridResource, entry);
    EXPECT_EQ(entry->locks, 1u);
    terrain->Unload();
    EXPECT_EQ(entry->locks, 0u);
    EXPECT_EQ(terrain->Grid(), nullptr);
    EXPECT_EQ(terrain->name, nullptr);
}

TEST_F(TerrainObjectTest, LoadFailsWithoutAListABlockAtTheOriginOrAGrid) {
    WriteGrid("NoList", 2, 2, 4, 2, false);
    EXPECT_FALSE(terrain->Load("NoList.qtf"));
    terrain->Unload();
    WriteGrid("NoOrigin", 2, 2, 4, 2, true, {0}, false);
    WriteGrid("Hole", 2, 2, 4, 2, true, {3});
    EXPECT_FALSE(terrain->Load("NoOrigin.qtf"));
    // Without block (1, 1) the grid loads; the hole answers nothing.
    EXPECT_TRUE(terrain->Load("Hole.qtf"));
    SurfaceInfo info;
    EXPECT_FALSE(terrain->GetSurfaceInfo(GridPointF{24, 24}, &info));
    EXPECT_TRUE(terrain->GetSurfaceInfo(GridPointF{8, 8}, &info));

    EXPECT_FALSE(terrain->Load(""));
    EXPECT_FALSE(terrain->Load(nullptr));
    EXPECT_NE(terrain->Grid(), nullptr);  // a name refused at once leaves the grid held
    EXPECT_FALSE(terrain->Load("Missing.qtf"));
    EXPECT_EQ(terrain->Grid(), nullptr);
    // A resource that is not a grid is kept locked but never taken for one:
    // nothing is drawn, queried or stored from it.
    EXPECT_FALSE(terrain->Load("Ground.qmt"));
    ASSERT_NE(terrain->gridResource, nullptr);
    EXPECT_EQ(terrain->Grid(), nullptr);
    EXPECT_FALSE(terrain->GetSurfaceInfo(GridPointF{8, 8}, &info));
    EXPECT_FALSE(terrain->SetBlockData({0, 0}, std::vector<u8>(25 * 8).data(), nullptr));
    terrain->SetMaterialListName("Other.qmt");
    EXPECT_FALSE(terrain->LoadMaterialList());
    // Nor is a grid made under a name of another type.
    EXPECT_FALSE(Create("Made.qtb", 1, 1, 0));
    EXPECT_FALSE(Create("Made.qmt", 1, 1, 0));
    EXPECT_EQ(rm->Find("Made.qtb"), nullptr);
}

// ---- queries and edits ----------------------------------------------------------------

TEST_F(TerrainObjectTest, SurfaceQueriesGoThroughThePlacement) {
    WriteGrid("Lake", 2, 2, 8, 2);
    ASSERT_TRUE(terrain->Load("Lake.qtf"));
    SurfaceInfo info;
    EXPECT_FALSE(terrain->GetSurfaceInfo(GridPointF{10, 10}, nullptr));

    terrain->SetTransform(Point3F{0, 0, static_cast<f32>(std::numbers::pi / 2)}, Point3F{500, -200, 9});
    // Points of the grid taken to the world by the placement come back to
    // where they are on the grid.
    const GridPointF points[] = {{3, 5}, {40, 10}, {60, 60}, {17.5f, 50.25f}};
    for (const GridPointF& p : points) {
        const Point3F local{p.x, p.y, 0};
        Point3F world{};
        TransformPoint(&local, &terrain->terrainToWorld, &world);
        // The quarter turn moves the point well away from its grid position.
        EXPECT_GT(std::fabs(world.x - p.x) + std::fabs(world.y - p.y), 100.0f);
        ASSERT_TRUE(terrain->GetSurfaceInfo(GridPointF{world.x, world.y}, &info)) << p.x << "," << p.y;
        EXPECT_NEAR(info.x, p.x, 1e-3f);
        EXPECT_NEAR(info.y, p.y, 1e-3f);
        EXPECT_NEAR(info.height, Slope(p.x, p.y), 1e-3f);
    }
    // The grid's own coordinates are now off it.
    EXPECT_FALSE(terrain->GetSurfaceInfo(GridPointF{10, 10}, &info));
}

TEST_F(TerrainObjectTest, SetBlockDataTakesRowsFromTheFarEdge) {
    ASSERT_TRUE(Create("Edit.qtf", 2, 1, 100, 4));
    const i32 side = 5;
    Bytes samples(static_cast<std::size_t>(side * side) * 8);
    for (i32 row = 0; row < side; ++row)
        for (i32 c = 0; c < side; ++c) {
            const f32 h = static_cast<f32>(row * 10 + c) - 20.0f;
            const u32 word = 0xDEAD0000u | static_cast<u32>(0x100 * row + c);
            std::memcpy(&samples[static_cast<std::size_t>(row * side + c) * 8], &h, 4);
            std::memcpy(&samples[static_cast<std::size_t>(row * side + c) * 8 + 4], &word, 4);
        }
    ASSERT_TRUE(terrain->SetBlockData({1, 0}, samples.data(), nullptr));
    GridBlock* block = terrain->Grid()->GetBlock({1, 0});
    ASSERT_TRUE(block->HasHeightData());
    // Block row 0 is the last sample row; block row r is sample row 4 - r.
    for (i32 c = 0; c < side; ++c) EXPECT_EQ(block->heights[c], static_cast<f32>(40 + c) - 20.0f) << c;
    for (i32 r = 1; r < side; ++r)
        for (i32 c = 0; c < side; ++c) {
            EXPECT_EQ(block->heights[r * side + c], static_cast<f32>((4 - r) * 10 + c) - 20.0f) << r << "," << c;
            if (c < 4) {
                EXPECT_EQ(block->squares[(r - 1) * 4 + c], 0x100 * (4 - r) + c) << r << "," << c;
            }
        }
    EXPECT_EQ(block->minHeight, -20.0f);
    EXPECT_EQ(block->maxHeight, 24.0f);
    EXPECT_EQ(terrain->Grid()->maxHeight, 24.0f);
    EXPECT_FALSE(terrain->Grid()->GetBlock({0, 0})->HasHeightData());

    EXPECT_FALSE(terrain->SetBlockData({2, 0}, samples.data(), nullptr));
    EXPECT_FALSE(terrain->SetBlockData({0, -1}, samples.data(), nullptr));
    EXPECT_FALSE(terrain->SetBlockData({0, 0}, nullptr, nullptr));
    // A block of another size than the terrain's would be written past the
    // samples given: refused.
    auto* other = new GridBlock;
    ASSERT_TRUE(other->SetSize(8, 8));
    terrain->Grid()->AddBlock(other);
    ASSERT_TRUE(terrain->Grid()->SetBlock({0, 0}, other));
    EXPECT_FALSE(terrain->SetBlockData({0, 0}, samples.data(), nullptr));
}

TEST_F(TerrainObjectTest, ConvertCoordsShiftsDownAndDividesTowardZero) {
    ASSERT_TRUE(Create("Coords.qtf", 1, 1, 100, 16, 3));
    struct Case {
        i32 mode;
        i32 in[2];
        i32 out[2];
    };
    const Case cases[] = {
        {0, {-1, 17}, {-1, 2}},         // shifts go toward minus infinity
        {0, {-17, -8}, {-3, -1}},
        {1, {-200, 200}, {-1, 1}},      // -200 >> 3 = -25, then -25 / 16 toward zero
        {1, {-8, 127}, {0, 0}},
        {2, {-3, 5}, {-24, 40}},
        {3, {-17, -33}, {-1, -2}},      // divisions go toward zero
        {3, {-15, 31}, {0, 1}},
        {4, {-2, 3}, {-256, 384}},
        {5, {-17, 47}, {-1, 2}},
        {6, {-17, 47}, {-17, 47}},
        {-1, {123, -456}, {123, -456}},
    };
    for (const Case& c : cases) {
        i32 out[2] = {99, 99};
        terrain->ConvertCoords(out, c.in, c.mode);
        EXPECT_EQ(out[0], c.out[0]) << "mode " << c.mode << " x " << c.in[0];
        EXPECT_EQ(out[1], c.out[1]) << "mode " << c.mode << " y " << c.in[1];
    }
}

// ---- relighting -----------------------------------------------------------------------

i32 gFlushes = 0;

// A software buffer whose surface counts texture-cache flushes.
class TerrainRelightTest : public TerrainObjectTest {
protected:
    void SetUp() override {
        TerrainObjectTest::SetUp();
        ResetSoftRasterForTesting();
        UseSoftwareRasterTable();
        SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        buffer = std::make_unique<GS3DBuffer>(64, 48, 8, false);
        ASSERT_TRUE(buffer->SelectDevice(false, 0, 0, 64, 48, true));
        GFXSurface* s = buffer->Surface();
        ASSERT_NE(s, nullptr);
        table = *s->rasterTable;
        table.FlushTextureCache = [](GFXSurface*) { ++gFlushes; };
        s->rasterTable = &table;
        gFlushes = 0;
    }
    void TearDown() override {
        buffer.reset();
        GS3DBufferManager::CleanupAtExit();
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(nullptr);
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        SetRenderContextHooks(nullptr);
        ResetSoftRasterForTesting();
        g_softwareSurfaceTable = nullptr;
        g_softwarePaletteChanged = nullptr;
        TerrainObjectTest::TearDown();
    }

    std::unique_ptr<GS3DBuffer> buffer;
    GFXRasterTable table{};
};

TEST_F(TerrainRelightTest, RelightFlushesTexturesOnlyOutsideATerrainFrame) {
    const i32 blocks[2] = {1, 1};
    ASSERT_TRUE(terrain->Create("Lit.qtf", blocks, 3, 4, 0, 1));
    GridBlock* block = terrain->Grid()->GetBlock({0, 0});
    ASSERT_NE(block->lightMap, nullptr);
    Light sun;
    sun.SetType(Light::kDirectional);
    sun.red = sun.green = sun.blue = 0.5f;
    sun.direction = Point3F{0, 0, -1};
    LightSet lights;
    lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 0.2f;
    lights.Add(&sun);
    buffer->SetLightSet(&lights);
    terrain->maxLightColour[0] = 0.1f;  // ambient red above the limit while relighting

    buffer->ClearRenderFlags(RenderFlag::kFrameMarker, false);
    block->lightMap[0] = 0x1234;
    terrain->RelightBlock({0, 0}, buffer.get());
    EXPECT_EQ(gFlushes, 1);
    EXPECT_NE(block->lightMap[0], 0x1234);  // relit
    // The set is as it was: colour restored, not left active.
    EXPECT_EQ(lights.ambient[0], 0.2f);
    EXPECT_EQ(lights.active, 0);

    buffer->SetRenderFlags(RenderFlag::kFrameMarker, false);
    terrain->RelightBlock({0, 0}, buffer.get());
    EXPECT_EQ(gFlushes, 1);

    // Writing a block relights it through the buffer too.
    buffer->ClearRenderFlags(RenderFlag::kFrameMarker, false);
    Bytes samples(25 * 8, 0);
    ASSERT_TRUE(terrain->SetBlockData({0, 0}, samples.data(), buffer.get()));
    EXPECT_EQ(gFlushes, 2);
    // No block there: nothing relit, nothing flushed.
    terrain->RelightBlock({3, 3}, buffer.get());
    EXPECT_EQ(gFlushes, 2);
    buffer->SetLightSet(nullptr);
}

}  // namespace
