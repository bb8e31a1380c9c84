// The lake's walls: the ".wal" versions and their faults, splitting long
// walls, point values and pieces, the material lists and break fractions,
// the fog range, settling and lighting by terrain block, the far-to-near
// draw with its shades and fog values, the lake's hooks and the sample lake.
#include "world/walls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "engine3d/software_only.h"
#include "gfx/fake_surface.h"
#include "gfx/gfxbitmap.h"
#include "gfx/matfill_recorder.h"
#include "mkdata/mkdata.h"
#include "pvol/pvol_writer.h"
#include "qmt/qmt_writer.h"
#include "support/tempdir.h"
#include "walls/walls_writer.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/lake_frame.h"
#include "world/laketerrain.h"
#include "world/sceneframe.h"
#include "world/waveywater.h"
#include "world/weather.h"

namespace {

using world::Wall;
using world::WallFace;
using world::WallManager;
using Bytes = std::vector<u8>;

constexpr f32 kWater = 10.0f;

// An 8-bit bitmap file of w x h pixels from the fill (x, y).
Bytes BitmapFile(i32 w, i32 h, const std::function<u8(i32, i32)>& fill) {
    Bytes out;
    GFXBitmap* b = GFXBitmap::Create(w, h, 8);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) b->pixels[y * b->stride + x] = fill(x, y);
    pvol::AppendStream stream(&out);
    EXPECT_TRUE(b->Write(&stream, 0));
    GFXBitmap::Destroy(b);
    return out;
}

// Points along y = 0 from x = 0, one a unit apart, all with the value.
std::vector<walls::Point> Row(i32 n, u8 value, f32 y = 0.0f, f32 x0 = 0.0f, f32 step = 1.0f) {
    std::vector<walls::Point> points;
    for (i32 i = 0; i < n; ++i) points.push_back({x0 + step * static_cast<f32>(i), y, value});
    return points;
}

std::vector<i32> Sizes(const WallManager& m) {
    std::vector<i32> sizes;
    for (const Wall* w : m.Walls()) sizes.push_back(w->PointCount());
    return sizes;
}

// The terrain of 2 x 2 blocks of 4 squares of 8 units (blocks 32 units wide),
// each block flat at 15 + 2 bx + 4 by units, and the walls' material lists
// "Wl1.qmt" (three pieces, the third with a 0 in row 2 of 4: f = 0.75) and
// "Wl2.qmt" (three pieces, no 0: f = 0), in a fresh current directory.
// The terrain's lake: its water level, its blocks lit in the test's buffer.
class TestLake : public world::TerrainLake {
public:
    f32 WaterLevel() const override { return kWater; }
    GS3DBuffer* RenderBuffer() const override { return buffer; }
    GS3DBuffer* buffer = nullptr;
};

class WallsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        ResetResourceManagerForTesting();
        BlockCache::maxLoadedBlocks = -1;
        buffer.SetLightSet(&lights);
        lights.ambient[0] = 0.2f;
        lights.ambient[1] = 0.4f;
        lights.ambient[2] = 0.6f;
        lake.buffer = &buffer;
        qmt::List ground{4, 4, 1, {}};
        for (i32 i = 0; i < 4; ++i) {
            qmt::Record r;
            r.rgb = 0x102030u;
            r.name = "g";
            ground.records.push_back(r);
        }
        dir.MakeFile("Terrain.qmt", qmt::Build(ground));
        dir.MakeFile("wa.pbm", BitmapFile(4, 4, [](i32, i32) { return u8{5}; }));
        dir.MakeFile("wb.pbm", BitmapFile(4, 4, [](i32, i32) { return u8{6}; }));
        dir.MakeFile("wc.pbm", BitmapFile(4, 4, [](i32 x, i32 y) { return u8(x == 1 && y == 2 ? 0 : 7); }));
        WriteList("Wl1.qmt", {"wa.pbm", "wb.pbm", "wc.pbm"});
        WriteList("Wl2.qmt", {"wb.pbm", "wa.pbm", "wb.pbm"});
        detail = world::CurrentDetailOptions();
    }
    void TearDown() override {
        world::CurrentDetailOptions() = detail;
        delete world::gWallManager;
        manager.reset();
        terrain.reset();
        buffer.SetLightSet(nullptr);
        ResetResourceManagerForTesting();
    }

    void WriteList(const std::string& name, const std::vector<std::string>& textures) const {
        qmt::List list{4, static_cast<u32>(textures.size()), 1, {}};
        for (const std::string& t : textures) {
            qmt::Record r;
            r.flags = 0x403;
            r.name = t;
            list.records.push_back(r);
        }
        dir.MakeFile(name, qmt::Build(list));
    }

    void LoadTerrain() {
        mkdata::TerFile ter;
        ter.width = ter.height = 2;
        ter.squareShift = 3;
        ter.blockSize = 4;
        ter.heightScale = 0.25f;
        ter.extent[0] = ter.extent[1] = 64;
        for (u32 row = 0; row < 2; ++row)
            for (u32 bx = 0; bx < 2; ++bx)
                for (i32 k = 0; k < 3; ++k) {
                    const u32 by = 1 - row;
                    const u8 value = k == 0 ? static_cast<u8>(60 + 8 * bx + 16 * by) : k == 1 ? 2 : 0;
                    ter.images.push_back({5, 5, Bytes(8 * 5, value)});
                }
        dir.MakeFile("Lake.ter", mkdata::BuildTerFile(ter));
        terrain = std::make_unique<world::KovraTerrain>();
        terrain->lake = &lake;
        ASSERT_TRUE(terrain->Load("Lake.ter"));
        terrain->visibleDistance[0] = 0.0f;  // the walls' own distance rules
    }
    static f32 Ground(GridPoint block) { return 15.0f + 2.0f * static_cast<f32>(block.x) + 4.0f * static_cast<f32>(block.y); }
    // Makes the block live in the terrain and tells the manager.
    void Enter(GridPoint block) {
        ASSERT_TRUE(terrain->PrepareBlock(block));
        manager->AddBlockWalls(block);
    }
    // A manager on the terrain with the lists of `base` and the file's walls.
    void Read(const walls::File& file, const char* base = "Wl", u8 defaultByte = 9) {
        manager = std::make_unique<WallManager>(terrain.get());
        manager->LoadMaterialLists(base, false);
        const Bytes data = walls::ChunkData(file);
        ASSERT_TRUE(manager->ReadWalls(data.data(), data.size(), defaultByte));
    }

    TestLake lake;
    TempDir dir{true};
    LightSet lights;
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
    std::unique_ptr<world::KovraTerrain> terrain;
    std::unique_ptr<WallManager> manager;
    world::DetailOptions detail;
};

// ---- reading ------------------------------------------------------------------------------

TEST_F(WallsTest, EachVersionReadsItsRecords) {
    struct Case {
        u16 version;
        u8 material;
        u32 wallByte;
        std::vector<u8> values;  // in the file (version 1000 has none)
        i32 listIndex;
        f32 height, base;
        u32 storedByte;
        std::vector<u8> pointValues;
        std::vector<std::pair<i32, u8>> faces;  // material, flags
    };
    constexpr u8 E = WallFace::kEndFace, R = WallFace::kRandomFace;
    const Case cases[] = {
        // No point values: an open wall's first and last segments are its ends.
        {1000, 1, 3, {}, 0, 8.0f, 0.0f, 9, {0, 0, 0, 0}, {{0, E}, {2, R}, {1, E}}},
        // 1001: a list beyond the two loaded is the last; values as stored.
        {1001, 5, 7, {3, 255, 0, 1}, 1, 3.0f, 0.5f, 7, {3, 255, 0, 1}, {{3, 0}, {2, R}, {0, E}}},
        // 1002: a u32 wall byte; the first point 0 and the last 1.
        {1002, 0, 0x1234, {3, 255, 3, 3}, 0, 3.0f, 0.5f, 0x1234, {0, 255, 3, 1}, {{0, E}, {2, R}, {3, 0}}},
        // 1003: a u8 wall byte, 0 taking the default.
        {1003, 1, 0, {4, 4, 255, 4}, 1, 3.0f, 0.5f, 9, {0, 4, 255, 1}, {{0, E}, {4, 0}, {2, R}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        walls::File file;
        file.version = c.version;
        file.names = {"STree", "Other"};
        walls::Record r;
        r.material = c.material;
        r.height = 3.0f;
        r.base = 0.5f;
        r.wallByte = c.wallByte;
        r.oldWord = 77;
        r.oldValue = 1.5f;
        r.points = Row(4, 0, 2.0f, 1.0f, 2.0f);
        for (std::size_t i = 0; i < c.values.size(); ++i) r.points[i].value = c.values[i];
        file.records.push_back(r);
        Read(file);
        ASSERT_EQ(manager->Walls().size(), 1u);
        const Wall& w = *manager->Walls()[0];
        EXPECT_EQ(manager->MaterialListCount(), 2);
        EXPECT_EQ(std::clamp(w.material, 0, 1), c.listIndex);
        EXPECT_FLOAT_EQ(w.height, c.height);
        EXPECT_FLOAT_EQ(w.base, c.base);
        EXPECT_EQ(w.wallByte, c.storedByte);
        EXPECT_EQ(w.pointValues, c.pointValues);
        ASSERT_EQ(w.faces.size(), c.faces.size());
        for (std::size_t i = 0; i < c.faces.size(); ++i) {
            EXPECT_EQ(w.faces[i].material, c.faces[i].first) << i;
            EXPECT_EQ(w.faces[i].flags, c.faces[i].second) << i;
        }
        EXPECT_EQ(w.unsettled, 4);
        EXPECT_FLOAT_EQ(w.bounds[0], 1.0f);
        EXPECT_FLOAT_EQ(w.bounds[2], 7.0f);
        EXPECT_FLOAT_EQ(w.bounds[1], 2.0f);
        EXPECT_FLOAT_EQ(w.bounds[3], 2.0f);
    }
}

TEST_F(WallsTest, VerticesOfAPointFollowTheBreakFraction) {
    walls::File file;
    walls::Record r;
    r.material = 0;  // "Wl1.qmt": f = 0.75
    r.height = 4.0f;
    r.base = 1.0f;
    r.points = Row(3, 255);
    file.records.push_back(r);
    Read(file);
    ASSERT_EQ(manager->Walls().size(), 1u);
    const Wall& w = *manager->Walls()[0];
    EXPECT_FLOAT_EQ(w.breakFraction, 0.75f);
    for (i32 p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const f32 z[4] = {world::kUnsettledZ, 2.0f, 2.0f, 5.0f};  // base + (1 - f) H, base + H
        const f32 v[4] = {1.0f, 0.75f, 0.75f, 0.0f};
        for (i32 k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(w.vertices[p * 4 + k].position.z, z[k]) << k;
            EXPECT_FLOAT_EQ(w.texCoords[p * 4 + k].v, v[k]) << k;
            EXPECT_FLOAT_EQ(w.texCoords[p * 4 + k].u, p == 0 ? 0.0f : 1.0f) << k;
            // The strip runs along +x: its normal is horizontal, across it.
            EXPECT_FLOAT_EQ(std::fabs(w.vertices[p * 4 + k].normal.y), 1.0f);
            EXPECT_FLOAT_EQ(w.vertices[p * 4 + k].normal.z, 0.0f);
        }
    }
}

TEST_F(WallsTest, LongWallsSplitFromVersion1002AndGrowBefore) {
    struct Case {
        u16 version;
        std::vector<i32> sizes;
    };
    const Case cases[] = {
        {1000, {1200}}, {1001, {1200}}, {1002, {500, 500, 200}}, {1003, {500, 500, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        walls::File file;
        file.version = c.version;
        walls::Record r;
        r.material = 0;
        r.height = 2.0f;
        r.points = Row(1200, 7);
        file.records.push_back(r);
        Read(file);
        ASSERT_EQ(Sizes(*manager), c.sizes);
        if (c.version < 1002) {
            EXPECT_FLOAT_EQ(manager->Walls()[0]->vertices.back().position.x, 1199.0f);
            continue;
        }
        // Only the first point of the first wall and the last of the third are ends.
        const auto& w = manager->Walls();
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const std::vector<u8>& v = w[i]->pointValues;
            EXPECT_EQ(v.front(), i == 0 ? 0 : 7);
            EXPECT_EQ(v.back(), i == 2 ? 1 : 7);
            EXPECT_EQ(std::count(v.begin() + 1, v.end() - 1, u8{7}), static_cast<long>(v.size()) - 2);
            EXPECT_FLOAT_EQ(w[i]->height, 2.0f);
        }
        // The continuation goes on from where the list stopped.
        EXPECT_FLOAT_EQ(w[1]->vertices.front().position.x, 500.0f);
        EXPECT_FLOAT_EQ(w[2]->vertices.back().position.x, 1199.0f);
    }
}

TEST_F(WallsTest, ChunksAreReadOnlyAsFarAsTheirBytes) {
    const auto file = [](u16 version, std::vector<walls::Record> records) {
        walls::File f;
        f.version = version;
        f.records = std::move(records);
        return walls::ChunkData(f);
    };
    walls::Record three;
    three.height = 1.0f;
    three.points = Row(3, 4);
    walls::Record lone = three;
    lone.points.resize(1);
    walls::Record open = three;
    open.terminated = false;
    const Bytes good = file(1003, {three});

    struct Case {
        const char* what;
        Bytes data;
        bool ok;
        std::vector<i32> sizes;
        bool cut;  // the bytes end inside a header or a point
    };
    Bytes manyNames = {0xE9, 0x03, 0xE8, 0x03, 'a', 0, 'b'};  // 1001, 1000 names in 3 bytes
    Bytes unterminatedName = {0xE9, 0x03, 0x01, 0x00, 'a', 'b'};
    Bytes shortHead = {0xE8, 0x03, 1, 2, 3};
    Bytes cutPoint = good;
    cutPoint.resize(good.size() - 8 - 9 + 5);  // the third point cut in its y
    Bytes cutByte = file(1002, {three});
    cutByte.resize(2 + 1 + 8 + 2);  // the u32 wall byte cut
    Bytes cutHeader = good;
    cutHeader.insert(cutHeader.end(), {0, 0, 0});  // a second header cut short
    const Case cases[] = {
        {"empty", {}, false, {}, false},
        {"version only", {0xEB, 0x03}, true, {}, false},
        {"name count beyond the chunk", manyNames, false, {}, false},
        {"name without its end", unterminatedName, false, {}, false},
        {"version 1000 head cut", shortHead, false, {}, false},
        {"a point cut off", cutPoint, true, {2}, true},
        {"wall byte cut off", cutByte, true, {}, true},
        {"a header cut off", cutHeader, true, {3}, true},
        {"list running to the end", file(1003, {three, open}), true, {3, 3}, false},
        {"lone points dropped", file(1001, {lone, three, lone}), true, {3}, false},
        {"whole", good, true, {3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager = std::make_unique<WallManager>();
        bool cut = !c.cut;
        EXPECT_EQ(manager->ReadWalls(c.data.data(), c.data.size(), 0, &cut), c.ok);
        EXPECT_EQ(Sizes(*manager), c.sizes);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST_F(WallsTest, RandomPiecesNeedAMiddlePieceToChooseFrom) {
    WriteList("Two1.qmt", {"wa.pbm", "wb.pbm"});
    WriteList("Four1.qmt", {"wa.pbm", "wb.pbm", "wc.pbm", "wa.pbm"});
    struct Case {
        const char* base;
        std::vector<i32> allowed;
    };
    const Case cases[] = {{"Four", {2, 3}}, {"Wl", {2}}, {"Two", {0}}, {"None", {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        walls::File file;
        walls::Record r;
        r.height = 1.0f;
        r.points = Row(40, 255);
        file.records.push_back(r);
        Read(file, c.base);
        ASSERT_EQ(manager->Walls().size(), 1u);
        const Wall& w = *manager->Walls()[0];
        std::vector<i32> seen;
        for (std::size_t i = 1; i < w.faces.size(); ++i) {
            EXPECT_EQ(w.faces[i].flags, WallFace::kRandomFace);
            seen.push_back(w.faces[i].material);
        }
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, c.allowed);
    }
}

// ---- files and material lists -----------------------------------------------------------

TEST_F(WallsTest, LoadFindsTheChunkAndTheListFamily) {
    walls::File file;
    walls::Record r;
    r.height = 1.0f;
    r.points = Row(3, 2);
    file.records.push_back(r);
    dir.MakeFile("Lake.wal", walls::Build(file));
    dir.MakeFile("Other.wal", Bytes{'X', 'Y', 'Z', ':', 0, 0, 0, 0});
    // The family stops at the first missing number, and at an empty list.
    dir.MakeFile("Gap1.qmt", qmt::Build(qmt::List{4, 0, 1, {}}));
    WriteList("Gap2.qmt", {"wa.pbm"});

    WallManager m;
    EXPECT_FALSE(m.Load("Missing.wal", "Wl", 0));
    EXPECT_FALSE(m.Load("Other.wal", "Wl", 0));
    EXPECT_EQ(m.MaterialListCount(), 0);
    ASSERT_TRUE(m.Load("Lake.wal", "Wl", 0));
    EXPECT_EQ(m.Walls().size(), 1u);
    ASSERT_EQ(m.MaterialListCount(), 2);
    EXPECT_EQ(m.MaterialListName(0), "Wl1.qmt");
    EXPECT_EQ(m.MaterialListName(1), "Wl2.qmt");
    EXPECT_FLOAT_EQ(m.BreakFractionAt(0), 0.75f);
    EXPECT_FLOAT_EQ(m.BreakFractionAt(1), 0.0f);
    m.LoadMaterialLists("Gap", false);
    EXPECT_EQ(m.MaterialListCount(), 0);
    // No base name keeps the lists.
    m.LoadMaterialLists("Wl", false);
    m.LoadMaterialLists(nullptr, false);
    m.LoadMaterialLists("", true);
    EXPECT_EQ(m.MaterialListCount(), 2);
}

TEST_F(WallsTest, ANewListFamilyMovesTheBreakOfChangedWalls) {
    WriteList("Alt1.qmt", {"wa.pbm", "wb.pbm", "wb.pbm"});  // f = 0
    WriteList("Alt2.qmt", {"wa.pbm", "wb.pbm", "wc.pbm"});  // f = 0.75
    LoadTerrain();
    walls::File file;
    walls::Record r;
    r.material = 0;
    r.height = 4.0f;
    r.base = 1.0f;
    r.points = Row(2, 0, 4.0f, 4.0f, 8.0f);  // inside block (0, 0)
    file.records.push_back(r);
    walls::Record same = r;
    same.material = 5;  // the last list: f 0 in "Wl", 0.75 in "Alt"
    file.records.push_back(same);
    Read(file);
    Enter({0, 0});
    const f32 h = Ground({0, 0});
    manager->LoadMaterialLists("Alt", true);
    const Wall& a = *manager->Walls()[0];
    const Wall& b = *manager->Walls()[1];
    EXPECT_FLOAT_EQ(a.breakFraction, 0.0f);
    EXPECT_FLOAT_EQ(b.breakFraction, 0.75f);
    for (i32 k = 1; k <= 2; ++k) {
        // Settled before: the break keeps its place over the foot.
        EXPECT_FLOAT_EQ(a.vertices[k].position.z, h + 1.0f + 4.0f);
        EXPECT_FLOAT_EQ(a.texCoords[k].v, 0.0f);
        EXPECT_FLOAT_EQ(b.vertices[4 + k].position.z, h + 1.0f + 1.0f);
        EXPECT_FLOAT_EQ(b.texCoords[4 + k].v, 0.75f);
    }
    EXPECT_FLOAT_EQ(a.vertices[0].position.z, h + 1.0f);
    EXPECT_FLOAT_EQ(a.vertices[3].position.z, h + 5.0f);
}

TEST(WallBreakFraction, RowsAreScannedFromTheBottomUpToRowOne) {
    struct Case {
        const char* what;
        std::vector<std::pair<i32, i32>> zeros;  // (x, y) of pixels of value 0 in a 3 x 4 bitmap
        f32 fraction;
    };
    const Case cases[] = {
        {"no zero", {}, 0.0f},
        {"row 0 is not examined", {{1, 0}}, 0.0f},
        {"row 1", {{2, 1}}, 0.5f},
        {"bottom row", {{0, 3}}, 1.0f},
        {"the lowest row counts", {{0, 1}, {2, 2}}, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GFXBitmap* b = GFXBitmap::Create(3, 4, 8);
        for (i32 y = 0; y < 4; ++y)
            for (i32 x = 0; x < 3; ++x) b->pixels[y * b->stride + x] = 9;
        // Padding past the width is not a pixel.
        for (i32 y = 0; y < 4; ++y) b->pixels[y * b->stride + 3] = 0;
        for (auto [x, y] : c.zeros) b->pixels[y * b->stride + x] = 0;
        EXPECT_FLOAT_EQ(world::BitmapBreakFraction(b), c.fraction);
        GFXBitmap::Destroy(b);
    }
    EXPECT_FLOAT_EQ(world::BitmapBreakFraction(nullptr), 0.0f);
    VX::MaterialList two;
    two.SetSize(1, 2);
    EXPECT_FLOAT_EQ(world::MaterialListBreakFraction(&two), 1.0f);
    VX::MaterialList three;
    three.SetSize(1, 3);  // no texture on the third
    EXPECT_FLOAT_EQ(world::MaterialListBreakFraction(&three), 0.0f);
}

// ---- distances and fog ----------------------------------------------------------------------

TEST(WallFog, TheRangeKeepsFarBeyondNear) {
    struct Step {
        bool near;
        f32 value;
        f32 nearAfter, farAfter, scale;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"near past far moves far", {{false, 50.0f, 0.0f, 50.0f, 1 / (50 * 1.02f)}, {true, 100.0f, 100.0f, 101.0f, 1 / 1.02f}}},
        {"far below near moves near", {{true, 100.0f, 100.0f, 101.0f, 1 / 1.02f}, {false, 20.0f, 19.0f, 20.0f, 1 / 1.02f}}},
        {"an ordinary range", {{true, 10.0f, 10.0f, 11.0f, 1 / 1.02f}, {false, 110.0f, 10.0f, 110.0f, 1 / (100 * 1.02f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WallManager m;
        for (const Step& s : c.steps) {
            if (s.near) m.SetFogNear(s.value);
            else m.SetFogFar(s.value);
            EXPECT_FLOAT_EQ(m.FogNear(), s.nearAfter);
            EXPECT_FLOAT_EQ(m.FogFar(), s.farAfter);
            EXPECT_FLOAT_EQ(m.FogScale(), s.scale);
        }
    }
    WallManager m;
    m.SetFogNear(10.0f);
    m.SetFogFar(110.0f);
    EXPECT_FLOAT_EQ(m.FogAt(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(m.FogAt(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(m.FogAt(60.0f), 50.0f / 102.0f + 0.01f);
    EXPECT_NEAR(m.FogAt(109.999f), 0.99f, 1e-3f);
    EXPECT_FLOAT_EQ(m.FogAt(110.0f), 0.99f);
    EXPECT_FLOAT_EQ(m.FogAt(1e6f), 0.99f);
}

TEST_F(WallsTest, VisibleDistanceIsAtLeastTheTerrains) {
    LoadTerrain();
    terrain->visibleDistance[0] = 300.0f;
    WallManager m(terrain.get());
    m.SetVisibleDistance(200.0f);
    EXPECT_FLOAT_EQ(m.VisibleDistance(), 300.0f);
    m.SetVisibleDistance(450.0f);
    EXPECT_FLOAT_EQ(m.VisibleDistance(), 450.0f);
}

// ---- terrain blocks -------------------------------------------------------------------------

TEST_F(WallsTest, BlocksSettleAndLightTheirPointsAndCarryTheActiveSet) {
    LoadTerrain();
    walls::File file;
    walls::Record r;
    r.material = 1;  // f = 0: the break is at the top
    r.height = 3.0f;
    r.base = -0.5f;
    // Two points in block (0, 0), two in block (1, 0).
    r.points = {{4, 4, 0}, {20, 4, 2}, {36, 4, 2}, {52, 4, 1}};
    file.records.push_back(r);
    walls::Record far = r;  // wholly in block (1, 1)
    far.points = {{40, 40, 0}, {50, 40, 1}};
    file.records.push_back(far);
    Read(file);
    const Wall& w = *manager->Walls()[0];

    Enter({0, 0});
    ASSERT_EQ(manager->ActiveWalls().size(), 1u);
    EXPECT_EQ(manager->ActiveWalls()[0], &w);
    EXPECT_EQ(w.unsettled, 2);
    const f32 h = Ground({0, 0});
    GridBlock* block = terrain->Grid()->GetBlock({0, 0});
    ASSERT_NE(block->lightMap, nullptr);
    for (i32 p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_FLOAT_EQ(w.vertices[p * 4 + 0].position.z, h - 0.5f);
        EXPECT_FLOAT_EQ(w.vertices[p * 4 + 1].position.z, h + 2.5f);
        EXPECT_FLOAT_EQ(w.vertices[p * 4 + 3].position.z, h + 2.5f);
        const GridPoint square{p == 0 ? 0 : 2, 0};
        EXPECT_EQ(w.shades[p], *block->GetLightMapAddress(0, square));
        EXPECT_NE(w.shades[p] & 15, 15);  // the ambient light, not the unlit default
    }
    for (i32 p = 2; p < 4; ++p) {
        EXPECT_FLOAT_EQ(w.BottomZ(p), world::kUnsettledZ);
        EXPECT_EQ(w.shades[p], 0xFFFF);
    }
    // Entering the next block adds nothing twice and settles the rest.
    Enter({1, 0});
    ASSERT_EQ(manager->ActiveWalls().size(), 1u);
    EXPECT_EQ(w.unsettled, 0);
    EXPECT_FLOAT_EQ(w.BottomZ(3), Ground({1, 0}) - 0.5f);
    EXPECT_FLOAT_EQ(w.vertices[3 * 4 + 3].position.z, Ground({1, 0}) + 2.5f);
    // Settled points stay where they are when their block comes again.
    manager->RemoveBlockWalls({0, 0});
    EXPECT_TRUE(manager->ActiveWalls().empty());
    Enter({0, 0});
    EXPECT_FLOAT_EQ(w.BottomZ(0), h - 0.5f);
    // A block the wall does not reach leaves it active; one it reaches drops it.
    Enter({1, 1});
    EXPECT_EQ(manager->ActiveWalls().size(), 2u);
    manager->RemoveBlockWalls({0, 1});
    EXPECT_EQ(manager->ActiveWalls().size(), 2u);
    manager->RemoveBlockWalls({1, 0});
    ASSERT_EQ(manager->ActiveWalls().size(), 1u);
    EXPECT_EQ(manager->ActiveWalls()[0], manager->Walls()[1]);
}

TEST_F(WallsTest, RelightingTakesTheBlocksNewLight) {
    LoadTerrain();
    walls::File file;
    walls::Record r;
    r.height = 3.0f;
    r.points = {{4, 4, 0}, {12, 12, 1}};
    file.records.push_back(r);
    Read(file);
    Enter({0, 0});
    GridBlock* block = terrain->Grid()->GetBlock({0, 0});
    const Wall& w = *manager->Walls()[0];
    *block->GetLightMapAddress(0, {1, 1}) = 0x1234;
    manager->RelightBlock({1, 1});  // not this wall's block
    EXPECT_NE(w.shades[1], 0x1234);
    manager->RelightBlock({0, 0});
    EXPECT_EQ(w.shades[1], 0x1234);
}

// ---- drawing --------------------------------------------------------------------------------

// One polygon as the surface got it: per vertex the fog value, the red shade
// and the texture v.
struct Corner {
    f32 fog, shade, v;
};
std::vector<Corner> gCorners;
std::vector<std::vector<Corner>> gPolygons;
std::vector<GFXBitmap*> gTextures;

class WallsDrawTest : public WallsTest {
protected:
    void SetUp() override {
        WallsTest::SetUp();
        gCorners.clear();
        gPolygons.clear();
        gTextures.clear();
        matfill_test::gRecorder = &recorder;
        table = matfill_test::MakeRecordingTable();
        table.AddVertexTexColour = [](GFXSurface*, const ProjectedVertex*, const TextureCoord* tex,
                                      const VertexColour* c, u32) { gCorners.push_back({c->haze, c->red, tex->v}); };
        table.EmitPolygon = [](GFXSurface*) {
            gPolygons.push_back(gCorners);
            gCorners.clear();
        };
        table.SetTexture = [](GFXSurface*, GFXBitmap* b) { gTextures.push_back(b); };
        buffer.surface = new gfxtest::FakeSurface(640, 480, GFXSurface::kKindMemory, 16, &table);
        buffer.context.surface = buffer.surface;
        camera = std::make_unique<GS3DCamera>(640, 480);
        buffer.SetCamera(camera.get());
        LoadTerrain();
        // The terrain drew its whole grid last frame.
        auto& window = terrain->renderer.window;
        window.worldLeft = window.worldTop = 0.0f;
        window.worldRight = window.worldBottom = 64.0f;
    }
    void TearDown() override {
        buffer.SetCamera(nullptr);
        camera.reset();
        matfill_test::gRecorder = nullptr;
        WallsTest::TearDown();
    }
    // A near wall along y = 8 in block (0, 0) and a far one along y = 40 in
    // block (0, 1), three points each, both live; seen from (12, -100, 20)
    // looking along +y.
    void TwoWalls() {
        walls::File file;
        walls::Record near;
        near.material = 0;  // f = 0.75
        near.height = 4.0f;
        near.points = {{4, 8, 0}, {12, 8, 255}, {20, 8, 1}};
        walls::Record far = near;
        for (walls::Point& p : far.points) p.y = 40;
        file.records = {near, far};
        Read(file);
        Enter({0, 0});
        Enter({0, 1});
        manager->SetVisibleDistance(1000.0f);
        manager->SetFogNear(50.0f);
        manager->SetFogFar(300.0f);
        camera->position = Point3F{12.0f, -100.0f, 20.0f};
    }
    void Frame() {
        buffer.BeginFrame();
        manager->Draw(&buffer);
        buffer.EndFrame();
    }

    matfill_test::RasterRecorder recorder;
    GFXRasterTable table{};
    std::unique_ptr<GS3DCamera> camera;
};

TEST_F(WallsDrawTest, WallsAreDrawnFarToNearWithPointShadesAndFog) {
    TwoWalls();
    // The near wall's middle point has its own light.
    Wall& near = *manager->Walls()[0];
    near.shades[1] = 0xFFF3;
    Frame();
    const Point3F eye = buffer.context.camera->cameraToWorld.p;
    ASSERT_FLOAT_EQ(eye.y, -100.0f);

    const std::vector<world::WallDraw> order = manager->CollectVisible(eye);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].wall, manager->Walls()[1]);
    EXPECT_EQ(order[1].wall, manager->Walls()[0]);
    EXPECT_GT(order[0].distance, order[1].distance);

    // Two segments of two parts each, the far wall's first.
    ASSERT_EQ(gPolygons.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Wall& w = *manager->Walls()[i < 4 ? 1 : 0];
        const i32 segment = static_cast<i32>(i % 4) / 2;
        const bool upper = i % 2 == 1;
        ASSERT_EQ(gPolygons[i].size(), 4u);
        std::vector<f32> fogs, shades;
        for (const Corner& c : gPolygons[i]) {
            fogs.push_back(c.fog);
            shades.push_back(c.shade);
        }
        std::vector<f32> wantFogs, wantShades;
        for (i32 p = segment; p <= segment + 1; ++p) {
            Point3F d{w.vertices[p * 4].position.x - eye.x, w.vertices[p * 4].position.y - eye.y,
                      w.vertices[p * 4].position.z - eye.z};
            const f32 fog = (VectorLengthFast(&d) - 50.0f) / (250.0f * 1.02f) + 0.01f;
            const f32 s = static_cast<f32>(w.shades[p] & 15) * 0.0666f;
            const f32 middle = std::max(s, 1.0f - s);
            wantFogs.insert(wantFogs.end(), {fog, fog});
            wantShades.insert(wantShades.end(), {upper ? middle : s, upper ? 1.0f : middle});
        }
        std::sort(fogs.begin(), fogs.end());
        std::sort(shades.begin(), shades.end());
        std::sort(wantFogs.begin(), wantFogs.end());
        std::sort(wantShades.begin(), wantShades.end());
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(fogs[k], wantFogs[k], 1e-5f) << k;
            EXPECT_NEAR(shades[k], wantShades[k], 1e-5f) << k;
        }
    }
    // Per segment its piece: the left end, then a middle piece (the only one, the third).
    VX::MaterialList* list = manager->MaterialListAt(0);
    ASSERT_EQ(gTextures.size(), 4u);
    EXPECT_EQ(gTextures[0], list->At(0)->Texture());
    EXPECT_EQ(gTextures[1], list->At(2)->Texture());
}

TEST_F(WallsDrawTest, NothingIsDrawnWhenHiddenOffOrWithoutLists) {
    TwoWalls();
    struct Case {
        const char* what;
        u8 option;
        u8 hidden;
        const char* lists;
        size_t polygons;
    };
    const Case cases[] = {
        {"drawn", 1, 0, "Wl", 8},
        {"the option off", 0, 0, "Wl", 0},
        {"hidden", 1, 1, "Wl", 0},
        {"no first material list", 1, 0, "Nothing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::CurrentDetailOptions().walls = c.option;
        manager->hidden = c.hidden;
        if (std::string(c.lists) == "Nothing") {
            // The family's first list is missing: no lists at all.
            manager = std::make_unique<WallManager>(terrain.get());
            walls::File file;
            walls::Record r;
            r.height = 2.0f;
            r.points = {{4, 8, 0}, {12, 8, 255}, {20, 8, 1}};
            file.records.push_back(r);
            const Bytes data = walls::ChunkData(file);
            ASSERT_TRUE(manager->ReadWalls(data.data(), data.size(), 0));
            EXPECT_EQ(manager->MaterialListCount(), 0);
            manager->AddBlockWalls({0, 0});
            manager->SetVisibleDistance(1000.0f);
        }
        gPolygons.clear();
        Frame();
        EXPECT_EQ(gPolygons.size(), c.polygons);
    }
}

TEST_F(WallsDrawTest, WithTheOptionOffWallsStillFollowTheBlocks) {
    world::CurrentDetailOptions().walls = 0;
    TwoWalls();
    Frame();
    EXPECT_TRUE(gPolygons.empty());
    EXPECT_EQ(manager->ActiveWalls().size(), 2u);
    EXPECT_EQ(manager->Walls()[0]->unsettled, 0);
    manager->RemoveBlockWalls({0, 1});
    EXPECT_EQ(manager->ActiveWalls().size(), 1u);
    world::CurrentDetailOptions().walls = 1;
    Frame();
    EXPECT_EQ(gPolygons.size(), 4u);
}

TEST_F(WallsDrawTest, OnlyPointsWithinTheVisibleDistanceAndViewAreTaken) {
    TwoWalls();
    const Point3F eye{12.0f, 0.0f, 20.0f};
    // From y = 0 the near wall's points are 8 to 11.4 away, the far wall's 40 to 40.8.
    manager->SetVisibleDistance(40.5f);
    std::vector<world::WallDraw> taken = manager->CollectVisible(eye);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].first, 1);  // only the far wall's middle point is within 40.5
    EXPECT_EQ(taken[0].last, 1);
    EXPECT_EQ(taken[1].first, 0);
    EXPECT_EQ(taken[1].last, 2);
    ASSERT_EQ(taken[1].points.size(), 3u);
    manager->SetVisibleDistance(20.0f);
    taken = manager->CollectVisible(eye);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wall, manager->Walls()[0]);
    // A wall outside the terrain's last window widened by a fifth is skipped.
    manager->SetVisibleDistance(1000.0f);
    auto& window = terrain->renderer.window;
    window.worldTop = 0.0f;
    window.worldBottom = 25.0f;  // widened to y <= 30
    taken = manager->CollectVisible(eye);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wall, manager->Walls()[0]);
    window.worldBottom = 28.0f;  // widened to y <= 33.6
    EXPECT_EQ(manager->CollectVisible(eye).size(), 1u);
    window.worldBottom = 34.0f;  // widened to y <= 40.8
    EXPECT_EQ(manager->CollectVisible(eye).size(), 2u);
}

TEST_F(WallsDrawTest, WetWeatherMarksEveryWallTexture) {
    TwoWalls();
    Weather weather;  // the lake's weather while it lives
    GFXBitmap* end = manager->MaterialListAt(0)->At(0)->Texture();
    GFXBitmap* middle = manager->MaterialListAt(1)->At(2)->Texture();
    ASSERT_NE(end, nullptr);
    ASSERT_NE(middle, nullptr);
    struct Step {
        i32 type;
        i32 byHand;  // before the draw: 1 sets bit 0, -1 clears it
        bool marked;
    };
    // Only a change to or from type 4 or 7 touches the bit.
    const Step steps[] = {{0, 0, false}, {4, 0, true},  {7, 0, true},  {1, 0, false},
                          {2, 1, true},  {2, -1, false}, {7, 0, true},  {7, -1, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type);
        weather.type = s.type;
        for (GFXBitmap* b : {end, middle}) {
            if (s.byHand > 0) b->flags |= 1u;
            if (s.byHand < 0) b->flags &= ~1u;
        }
        Frame();
        EXPECT_EQ((end->flags & 1u) != 0, s.marked);
        EXPECT_EQ((middle->flags & 1u) != 0, s.marked);
    }
}

// ---- the lake's parts and the sample lake ---------------------------------------------------

TEST_F(WallsTest, TheLakesPartsDriveTheManager) {
    LoadTerrain();
    walls::File file;
    walls::Record r;
    r.height = 2.0f;
    r.points = {{36, 4, 0}, {44, 4, 1}};  // block (1, 0)
    file.records.push_back(r);
    dir.MakeFile("Lake.wal", walls::Build(file));
    const world::LakeParts& h = world::GameLakeParts();
    EXPECT_FALSE(h.HasWalls());
    h.CreateWalls(terrain.get());
    h.LoadWalls("Missing.wal", "Wl");
    EXPECT_FALSE(h.HasWalls());  // no file: no walls
    h.CreateWalls(terrain.get());
    h.LoadWalls("Lake.wal", "Wl");
    ASSERT_TRUE(h.HasWalls());
    WallManager* m = world::gWallManager;
    EXPECT_EQ(m->MaterialListCount(), 2);
    terrain->visibleDistance[0] = 100.0f;
    h.SetWallDistances(500.0f, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(m->VisibleDistance(), 500.0f);
    EXPECT_FLOAT_EQ(m->FogNear(), 49.0f);
    EXPECT_FLOAT_EQ(m->FogFar(), 50.0f);
    // The terrain hands a block's corner in units (block 1 x 4 squares x 8).
    ASSERT_TRUE(terrain->PrepareBlock({1, 0}));
    const i32 cell[2] = {32, 0};
    h.LoadWallCell(cell);
    EXPECT_EQ(m->ActiveWalls().size(), 1u);
    EXPECT_EQ(m->Walls()[0]->unsettled, 0);
    h.RelightWallBlock({1, 0});
    h.ReleaseWallCell({1, 0});
    EXPECT_TRUE(m->ActiveWalls().empty());
    h.SetWallTree("Alt");  // no such family: the lists are gone
    EXPECT_EQ(m->MaterialListCount(), 0);
    h.FreeWalls();
    EXPECT_FALSE(h.HasWalls());
    EXPECT_EQ(world::gWallManager, nullptr);
}

TEST(WallsSample, TheSampleLakesWallStandsOnItsShore) {
    lakeframe::SampleGame game;
    std::string error;
    ASSERT_TRUE(game.Build(&error)) << error;
    softwareonly::StartDevices();
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(320, 240, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 320, 240, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        WallManager* m = world::gWallManager;
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Walls().size(), 1u);
        const Wall& w = *m->Walls()[0];
        EXPECT_EQ(w.PointCount(), 25);
        ASSERT_EQ(m->MaterialListCount(), 1);
        EXPECT_EQ(m->MaterialListName(0), "STree1.qmt");
        EXPECT_FLOAT_EQ(m->BreakFractionAt(0), mkdata::kSampleWallBreakFraction);
        EXPECT_EQ(w.faces.front().material, 0);
        EXPECT_EQ(w.faces[5].material, 2);
        // Looking west at the wall from over the water: its blocks become live.
        lakeframe::DrawFrame(&buffer, {{300.0f, 512.0f, 33.0f}, 1.5707963f, -0.05f}, 0);
        EXPECT_EQ(m->ActiveWalls().size(), 1u);
        i32 settled = 0;
        for (i32 p = 0; p < w.PointCount(); ++p) {
            if (!w.Settled(p)) continue;
            ++settled;
            // The foot is half a metre in dry ground above the water.
            EXPECT_GT(w.BottomZ(p) + 0.5f, mkdata::kSampleTerrainWaterLevel) << p;
            EXPECT_LT(w.BottomZ(p), mkdata::kSampleTerrainWaterLevel + 8.0f) << p;
        }
        EXPECT_GT(settled, 0);
        lakeframe::LeaveLake();
        // The ripple layer keeps the buffer it last drew into; this one is going.
        world::Ripples().SetContext(nullptr, false);
    }
    GS3DBufferManager::CleanupAtExit();
    softwareonly::StopDevices();
    ResetResourceManagerForTesting();
}

}  // namespace
