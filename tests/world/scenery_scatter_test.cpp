// The random scatter: reading ".rnd" files (record sizes, flag conversion,
// cluster factors, hostile values), the built-in categories, the pools, the
// streaming of the 3 x 3 window of cells around the camera, the placement
// rules and the ring of clustered categories, over a small written terrain.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/gametime.h"
#include "core/mathlib.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/shape.h"
#include "mkdata/mkdata.h"
#include "pvol/pvol_writer.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "scenery/rnd_writer.h"
#include "support/fake_lake_view.h"
#include "support/fresh_state.h"
#include "support/tempdir.h"
#include "world/laketerrain.h"
#include "world/scenery.h"

namespace {

using world::DrySceneryList;
using world::GameObjectList;
using world::Object;
using world::WetSceneryList;
using world::ObjectManager;
using world::SceneryCategory;
namespace Flag = world::ObjectFlag;
namespace Rule = world::ScatterRule;

constexpr f32 kScale = 0.25f;
constexpr f32 kWater = 10.0f;  // height byte 40
constexpr i32 kBlocks = 4;     // 4 x 4 blocks of 4 squares of 8 units: 128 units a side
constexpr i32 kBlockSize = 4;
constexpr i32 kCell = 16;      // cellShift 1 + square shift 3

// The shapes the categories use (radius in units), registered in the resource manager.
constexpr char kShapeA[] = "scatter_a@.qvx";
constexpr char kShapeB[] = "scatter_b.qvx";
constexpr char kBigShape[] = "scatter_big@.qvx";  // radius 5
constexpr char kPlantShape[] = "UWFOXTAIL01@.qvx";  // an underwater plant, in another case
constexpr char kMilfoil[] = "Uwmilfoil01@.qvx";

// Builds a one-node shape of the given radius in memory, reads it back through the persistent
// loader and files it under the name. A name already present is left alone, so a repeated call
// does nothing. A failed ASSERT here leaves just this helper, not the test that called it.
void RegisterShape(const char* name, f32 radius) {
    ResourceManager* manager = GetResourceManager();
    if (manager->Find(name) != nullptr) return;
    qvx::ShapeDesc d;
    d.radius = radius;
    d.names = {"root"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}};
    qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = -1;
    // The cast gives null both when the load fails and when the bytes load as some other type, so
    // one check covers the two.
    auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(manager->AddObject(name, shape, false)) << name;
}

// What a block of the test terrain is made of (the same at every vertex).
struct Ground {
    // These three bytes become the block's three images in the terrain file. The surface class is
    // stored shifted left by 3, so class 1 is written as 8 and a class above 31 would lose its
    // high bits.
    u8 height = 20;  // x 0.25: 5 units, 5 below the water
    u8 material = 2;  // class word 0x1
    u8 surface = 1;   // surface class (region)
};

// The lake view and the const lake below hold no pointer to the fixture, so they reach the running
// test's terrain and buffer through these two globals. SetUp sets the buffer, MakeLake sets the
// terrain.
world::KovraTerrain* gTerrain = nullptr;
GS3DBuffer* gBuffer = nullptr;

// The lake view over the test's terrain: its height there, -100 m off it.
class TerrainLakeView : public FakeLakeView {
public:
    // A point off the terrain, or a call before MakeLake has published a terrain, gives -100, far
    // below the water level of 10. The last parameter is ignored.
    f32 TerrainHeight(f32 x, f32 y, bool) const override {
        SurfaceInfo info;
        return gTerrain != nullptr && gTerrain->GetSurfaceInfo(GridPointF{x, y}, &info) ? info.height : -100.0f;
    }
};

// The terrain's lake: its water level, its blocks lit in the test's buffer.
class TestLake : public world::TerrainLake {
public:
    f32 WaterLevel() const override { return kWater; }
    GS3DBuffer* RenderBuffer() const override { return gBuffer; }
};
const TestLake kLake;

// Holds one small lake per test: a temporary directory, the terrain loaded from it and the object
// manager over both. A test calls MakeLake first, then either loads a ".rnd" file or hands in
// categories with UseCategories, and finally fills cells and looks at which pool objects are
// linked in a scene list.
class ScatterTest : public testing::Test {
protected:
    // The shapes are registered after the resource manager is reset, since the reset would drop
    // them. The material list is written once here and stays in the directory for each terrain
    // that MakeLake builds.
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        ResetResourceManagerForTesting();
        BlockCache::maxLoadedBlocks = -1;
        world::ResetSceneObjectsForTesting();
        RegisterShapes();
        lakeView.water = kWater;
        gBuffer = &buffer;
        world::gSceneryHooks = {};
        qmt::List list{4, 4, 1, {}};
        for (i32 i = 0; i < 4; ++i) {
            qmt::Record r;
            // Four distinct colours: the factor reaches 4, and the largest channel then becomes
            // 0x30 x 4 = 0xC0, so no channel carries into the next.
            r.rgb = 0x102030u * static_cast<u32>(i + 1);
            r.name = "m" + std::to_string(i);
            list.records.push_back(r);
        }
        dir.MakeFile("Terrain.qmt", qmt::Build(list));
    }
    // Goes from user to used: the pools, then the manager that holds them, then the terrain the
    // manager points to, and the resources last. The manager is null when a test stopped before
    // MakeLake finished. The hooks are cleared so that one set by a test does not reach the next.
    void TearDown() override {
        if (manager) manager->FreeScatterPools();
        manager.reset();
        terrain.reset();
        gTerrain = nullptr;
        world::ResetSceneObjectsForTesting();
        world::gSceneryHooks = {};
        ResetResourceManagerForTesting();
    }

    static void RegisterShapes() {
        RegisterShape(kShapeA, 1.0f);
        RegisterShape(kShapeB, 1.0f);
        RegisterShape(kBigShape, 5.0f);
        RegisterShape(kPlantShape, 1.0f);
        RegisterShape(kMilfoil, 1.0f);
    }

    // Loads the terrain (every block prepared unless `skip` names one) and
    // makes the manager over it.
    void MakeLake(const std::function<Ground(GridPoint)>& ground = [](GridPoint) { return Ground{}; },
                  std::optional<GridPoint> skip = std::nullopt) {
        // The terrain is written as a file and loaded again, so the tests run over blocks that
        // went through the real reader.
        mkdata::TerFile ter;
        ter.width = ter.height = kBlocks;
        ter.squareShift = 3;
        ter.blockSize = kBlockSize;
        ter.heightScale = kScale;
        ter.extent[0] = ter.extent[1] = kBlocks * kBlockSize * 8;
        // A block of 4 squares has 5 vertices a side. Rows are padded to a multiple of 4 bytes, so
        // 5 vertices take a stride of 8.
        const u32 side = kBlockSize + 1;
        const u32 stride = (side + 3) & ~3u;
        for (i32 row = 0; row < kBlocks; ++row)
            for (i32 bx = 0; bx < kBlocks; ++bx) {
                // The file lists the rows of blocks from the largest y down, so file row 0 is
                // block y 3. The callback gets y counted upwards, the same way PrepareBlock does.
                const Ground g = ground(GridPoint{bx, kBlocks - 1 - row});
                // The images of a block follow one another as height, material and surface class.
                // Changing this order would give the reader heights where it expects materials.
                for (i32 k = 0; k < 3; ++k) {
                    const u8 value = k == 0 ? g.height : k == 1 ? g.material : static_cast<u8>(g.surface << 3);
                    mkdata::TerImage image{side, side, std::vector<u8>(stride * side, 0)};
                    // Fills the 5 vertices of each row; the 3 padding bytes stay 0.
                    for (u32 r = 0; r < side; ++r)
                        for (u32 c = 0; c < side; ++c) image.rows[r * stride + c] = value;
                    ter.images.push_back(std::move(image));
                }
            }
        dir.MakeFile("Lake.ter", mkdata::BuildTerFile(ter));
        // A lake before this one goes first, with the resources it held.
        if (manager) manager->FreeScatterPools();
        // The manager was made with a raw pointer to the terrain, so it goes first.
        manager.reset();
        terrain.reset();
        // The reset takes the shapes with it, so they are registered again before any pool is
        // built from their names.
        ResetResourceManagerForTesting();
        RegisterShapes();
        terrain = std::make_unique<world::KovraTerrain>();
        terrain->lake = &kLake;
        ASSERT_TRUE(terrain->Load("Lake.ter"));
        // Published once the load has succeeded, so the lake view does not answer from a terrain
        // that failed to load.
        gTerrain = terrain.get();
        for (i32 y = 0; y < kBlocks; ++y) {
            for (i32 x = 0; x < kBlocks; ++x) {
                // The skipped block stays unprepared, which is how a test gets cells that cannot
                // be filled yet.
                if (!skip || skip->x != x || skip->y != y) {
                    ASSERT_TRUE(terrain->PrepareBlock({x, y}));
                }
            }
        }
        manager = std::make_unique<ObjectManager>(terrain.get(), lakeView);
    }

    // A category placed anywhere (no rules), cells of 16 units.
    static SceneryCategory Plain(std::vector<const char*> shapes, u32 perCell, u32 flags = Flag::kRestOnTerrain) {
        // The shape names are stored as pointers, not copied, so callers pass literals or the
        // constants above. A cell shift of 1 over squares of 8 units gives the 16 units of kCell,
        // which FillCell and Stream assume. A cluster factor of -1 leaves the objects unclustered;
        // 0 would ring them.
        SceneryCategory c;
        std::snprintf(c.name, sizeof c.name, "Plain");
        for (std::size_t i = 0; i < shapes.size(); ++i) c.shapes[i] = shapes[i];
        c.cellShift = 1;
        c.objectsPerCell = perCell;
        c.scatterThreshold = 0.5f;
        c.objectFlags = flags;
        c.clusterFactor = -1.0f;
        return c;
    }
    // Puts the categories in directly, without a file, so the fields stay as the test set them.
    // Loading would replace the cluster factor, for one.
    void UseCategories(std::vector<SceneryCategory> categories) {
        manager->categories = std::move(categories);
        manager->BuildScatterPools();
    }

    // The window slots whose pool entries are linked, for pool 0.
    std::set<u32> LinkedSlots(std::size_t pool = 0) const {
        // A pool holds nine groups of perCell entries, one group per window slot, so the slot is
        // the index divided by perCell: with 3 per cell, entries 3 to 5 belong to slot 1. An entry
        // can be null when its shape did not load. An empty pool does not reach the division.
        std::set<u32> slots;
        const u32 perCell = manager->categories[pool].poolObjectsPerCell;
        for (std::size_t i = 0; i < manager->pools[pool].size(); ++i) {
            const Object* o = manager->pools[pool][i];
            if (o != nullptr && o->list != nullptr) slots.insert(static_cast<u32>(i / perCell));
        }
        return slots;
    }
    // Empties the scene lists without telling the manager, so whatever is linked after the next
    // Stream was filled by that call.
    void UnlinkAll() {
        for (auto& pool : manager->pools)
            for (Object* o : pool)
                if (o != nullptr) o->Unlink();
    }
    // The origin is the cell's low corner in units, so cell 4 starts at 64. It is right just for
    // categories with cells of 16 units; a category of another size needs its own origin.
    bool FillCell(i32 cellX, i32 cellY, u32 category = 0) {
        const i32 origin[2] = {cellX * kCell, cellY * kCell};
        return manager->FillScatterCell(manager->pools[category], origin, category);
    }
    // Puts the camera in the middle of the cell: cell 3 gives 3 x 16 + 8 = 56. A nudge from 0 to
    // below 8 moves the camera in x without leaving the cell.
    void Stream(i32 cellX, i32 cellY, bool force = false, f32 nudge = 0.0f) {
        const Point3F camera{cellX * kCell + 8.0f + nudge, cellY * kCell + 8.0f, 3.0f};
        manager->StreamScatter(&camera, force);
    }

    FreshState<world::SceneryState> freshScenery{world::gSceneryState};
    TerrainLakeView lakeView;
    TempDir dir{true};
    GS3DBuffer buffer{static_cast<win::HWND>(nullptr), 16, false};
    std::unique_ptr<world::KovraTerrain> terrain;
    std::unique_ptr<ObjectManager> manager;
};

// The window slot of cell (x, y).
u32 Slot(i32 x, i32 y) { return static_cast<u32>(3 * (((y % 3) + 3) % 3) + (((x % 3) + 3) % 3)); }

// ---- reading the file ------------------------------------------------------------------------

TEST_F(ScatterTest, FileRecordsByVersion) {
    MakeLake();
    // The same bits are written for each version, so a difference in the loaded flags comes from
    // the version alone.
    const u32 oldFlags = (1u << 16) | (1u << 17) | (1u << 31);
    struct Case {
        u16 version;
        bool converted;
    };
    // 156-byte records below version 5; the old flag word below version 4.
    for (const Case& v : {Case{3, true}, Case{4, false}, Case{5, false}}) {
        SCOPED_TRACE(v.version);
        rnd::File file;
        file.version = v.version;
        rnd::Category pads;
        // The mixed case and the missing plural show that the cluster rule finds this category by
        // a loose match on its name.
        pads.name = "lily PAD";
        pads.shapes = {kShapeA, kShapeB};
        pads.classMask = 0x20;
        pads.min = 1.5f;
        pads.max = 4.0f;
        pads.rules = Rule::kTerrainClass | Rule::kDepthBand;
        pads.cellShift = 2;
        pads.objectsPerCell = 7;
        pads.scatterThreshold = 0.25f;
        pads.objectFlags = oldFlags;
        pads.region = 9;
        pads.clusterFactor = 3.0f;
        // Copied from the first category, so the two differ just in name, shapes and object count,
        // and share one shape name.
        rnd::Category rocks = pads;
        rocks.name = "Rocks";
        rocks.shapes = {kShapeB};
        rocks.objectsPerCell = 2;
        file.categories = {pads, rocks};
        dir.MakeFile("Lake.rnd", rnd::Build(file));

        // The same manager loads the file again for each version, so the count of 2 also shows
        // that a load replaces the earlier categories and does not add to them.
        manager->LoadScatterFile("Lake.rnd");
        ASSERT_EQ(manager->categories.size(), 2u);
        const SceneryCategory& a = manager->categories[0];
        const SceneryCategory& b = manager->categories[1];
        EXPECT_STREQ(a.name, "lily PAD");
        EXPECT_STREQ(b.name, "Rocks");  // the second record starts where the first ends
        ASSERT_NE(a.shapes[0], nullptr);
        ASSERT_NE(a.shapes[1], nullptr);
        EXPECT_STREQ(a.shapes[0], kShapeA);
        EXPECT_STREQ(a.shapes[1], kShapeB);
        EXPECT_EQ(a.shapes[2], nullptr);
        // EXPECT_EQ on two char pointers compares addresses, not text, so this fails if the name
        // was stored twice.
        EXPECT_EQ(b.shapes[0], a.shapes[1]);  // one lake-wide copy of each name
        EXPECT_EQ(a.classMask, 0x20);
        EXPECT_EQ(a.min, 1.5f);
        EXPECT_EQ(a.max, 4.0f);
        EXPECT_EQ(a.rules, Rule::kTerrainClass | Rule::kDepthBand);
        EXPECT_EQ(a.cellShift, 2u);
        EXPECT_EQ(a.objectsPerCell, 7u);
        EXPECT_EQ(b.objectsPerCell, 2u);
        EXPECT_EQ(a.scatterThreshold, 0.25f);
        EXPECT_EQ(a.region, 9u);
        // The expected value comes from the same converter, so this shows that the conversion is
        // applied below version 4, not which bits it gives.
        EXPECT_EQ(a.objectFlags, v.converted ? world::ConvertOldFlagWord(oldFlags) : oldFlags);
        // Replaced after loading whatever the file says: 0 for "Lily Pad" and "Algae".
        EXPECT_EQ(a.clusterFactor, 0.0f);
        EXPECT_EQ(b.clusterFactor, -1.0f);
    }
}

TEST_F(ScatterTest, MissingFileGivesTheBuiltInCategories) {
    MakeLake();
    manager->LoadScatterFile("Nowhere.rnd");
    ASSERT_EQ(manager->categories.size(), 5u);
    struct Expect {
        const char* name;
        u32 shapes;
        u16 mask;
        u32 rules, cellShift, perCell, flags;
        f32 min, max, threshold;
    };
    // The columns after the name are the shape count, mask, rules, cell shift, objects per cell,
    // flags, min, max and threshold. The rules are bit sets written as numbers: 5 is bits 1 and 4.
    // A cell shift of 6 over squares of 8 units makes cells of 512 units, and 3 makes 64.
    const Expect expected[] = {
        {"Trees", 10, 0x2, 9, 6, 10, Flag::kRestOnTerrain, 0, 0, 0.5f},
        {"Rocks", 4, 0x42, 1, 3, 3, Flag::kRestOnTerrain, 0, 0, 0.9f},
        {"Rocks2", 7, 0x20, 1, 3, 10, Flag::kRestOnTerrain, 0, 0, 0.5f},
        {"Lily Pads", 1, 0x20, 5, 3, 2, Flag::kFloatOnWater, 2.0f, 1000.0f, 0.2f},
        {"Underwater Grasses", 16, 0x20, 5, 2, 10, Flag::kRestOnTerrain, 1.0f, 20.0f, 0.5f},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const SceneryCategory& c = manager->categories[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(c.name, expected[i].name);
        // Counts up to the first null name; the bound stops the loop when the slots are all in
        // use.
        u32 n = 0;
        while (n < world::kScatterShapeSlots && c.shapes[n] != nullptr) ++n;
        EXPECT_EQ(n, expected[i].shapes);
        EXPECT_EQ(c.classMask, expected[i].mask);
        EXPECT_EQ(c.rules, expected[i].rules);
        EXPECT_EQ(c.cellShift, expected[i].cellShift);
        EXPECT_EQ(c.objectsPerCell, expected[i].perCell);
        EXPECT_EQ(c.objectFlags, expected[i].flags);
        EXPECT_EQ(c.min, expected[i].min);
        EXPECT_EQ(c.max, expected[i].max);
        EXPECT_EQ(c.scatterThreshold, expected[i].threshold);
        // The built-in categories keep 0 whatever their name, Rocks included, while a Rocks
        // category read from a file gets -1.
        EXPECT_EQ(c.clusterFactor, 0.0f);
        EXPECT_EQ(c.region, 0u);
    }
    const SceneryCategory& grasses = manager->categories[4];
    EXPECT_STREQ(grasses.shapes[5], "uwgrass@.qvx");
    EXPECT_STREQ(grasses.shapes[8], "uwgrass@.qvx");  // twice, picked twice as often
    EXPECT_STREQ(grasses.shapes[9], world::kMilfoilShape);
}

TEST_F(ScatterTest, HostileFilesAreHeldToTheirBounds) {
    MakeLake();  // square shift 3: cell shifts stop at 27
    // Each case starts from a valid one-category file, spoils one thing in it and checks what the
    // loader kept.
    struct Case {
        const char* what;
        std::function<void(rnd::File&)> spoil;
        std::function<void(const std::vector<SceneryCategory>&)> check;
    };
    // The shift stops at 27 because the square shift of 3 is added to it: a side of 1 << 30 still
    // fits a signed 32-bit integer, and 1 << 31 would not. A name of 40 letters is cut to 31,
    // which leaves room for the terminator. A count of 60000 over a single record gives that one
    // record.
    const Case cases[] = {
        {"objects per cell", [](rnd::File& f) { f.categories[0].objectsPerCell = 0xFFFFFFFFu; },
         [](const auto& c) { EXPECT_EQ(c.at(0).objectsPerCell, world::kMaxObjectsPerCell); }},
        {"cell shift", [](rnd::File& f) { f.categories[0].cellShift = 1000; },
         [](const auto& c) { EXPECT_EQ(c.at(0).cellShift, 27u); }},
        {"unterminated name", [](rnd::File& f) { f.categories[0].name = std::string(40, 'N'); },
         [](const auto& c) { EXPECT_EQ(std::string(c.at(0).name), std::string(31, 'N')); }},
        {"count beyond the chunk", [](rnd::File& f) { f.countWritten = 60000; },
         [](const auto& c) { EXPECT_EQ(c.size(), 1u); }},
        {"no shape names", [](rnd::File& f) { f.withTags = false; },
         [](const auto& c) { EXPECT_EQ(c.at(0).shapes[0], nullptr); }},
        {"shape names leading out", [](rnd::File& f) { f.categories[0].shapes = {"..\\a.qvx", "\\a.qvx", "c:a.qvx"}; },
         [](const auto& c) {
             // A parent directory, a rooted path and a drive prefix are each dropped, and the slot
             // is left null.
             for (u32 i = 0; i < 3; ++i) EXPECT_EQ(c.at(0).shapes[i], nullptr) << i;
         }},
        {"no records", [](rnd::File& f) { f.countWritten = 0; },
         [](const auto& c) { EXPECT_TRUE(c.empty()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        rnd::File file;
        rnd::Category c;
        c.name = "Rocks";
        c.shapes = {kShapeA};
        c.cellShift = 2;
        c.objectsPerCell = 3;
        file.categories = {c};
        k.spoil(file);
        dir.MakeFile("Bad.rnd", rnd::Build(file));
        manager->LoadScatterFile("Bad.rnd");
        k.check(manager->categories);
        // The loaded values are put to use as well: building the pools and filling a window would
        // bring out a bound that the loader let through. Freeing them lets the next file start
        // with no pools.
        manager->BuildScatterPools();
        Stream(3, 3, true);
        manager->FreeScatterPools();
    }
    // A file without a "RND:" chunk has no categories (not the built-in ones).
    dir.MakeFile("Empty.rnd", std::vector<u8>{'X', 'Y', 'Z', ':', 0, 0, 0, 0});
    manager->LoadScatterFile("Empty.rnd");
    EXPECT_TRUE(manager->categories.empty());
}

// ---- the pools ---------------------------------------------------------------------------

TEST_F(ScatterTest, PoolsAreBuiltOnceFromTheFixedSeed) {
    MakeLake();
    // Four kinds of category: two ordinary shapes, two plants, a name that does not load and no
    // names at all.
    SceneryCategory two = Plain({kShapeA, kShapeB}, 3, Flag::kFloatOnWater);
    SceneryCategory plants = Plain({kPlantShape, kMilfoil}, 2);
    SceneryCategory missing = Plain({"missing.qvx"}, 2);
    SceneryCategory none = Plain({}, 4);
    UseCategories({two, plants, missing, none});

    ASSERT_EQ(manager->pools.size(), 4u);
    // Nine window slots of 3 objects each.
    ASSERT_EQ(manager->pools[0].size(), 27u);
    EXPECT_EQ(manager->categories[0].poolObjectsPerCell, 3u);
    // The first pick is the first value of the generator seeded with 123456.
    RandomGenerator g;
    g.state = 123456;
    // Scales a draw to a shape index: 500000000 x 2 / 2147483647 is about 0.47 and gives 0, while
    // 1200000000 gives about 1.12 and so 1. The heading uses the next draw, scaled to 62831 steps
    // of 0.0001, just under a full turn in radians. The shape must be drawn before the heading, or
    // both values change.
    const u32 first = MulDivInt(static_cast<u32>(g.Next()), 2, 2147483647u);
    const f32 heading = static_cast<f32>(MulDivInt(static_cast<u32>(g.Next()), 62831, 2147483647u)) * 0.0001f;
    ASSERT_NE(manager->pools[0][0], nullptr);
    EXPECT_STREQ(manager->pools[0][0]->name, first == 0 ? kShapeA : kShapeB);
    EXPECT_EQ(manager->pools[0][0]->rotation.z, heading);

    std::set<std::string> shapes;
    for (const Object* o : manager->pools[0]) {
        ASSERT_NE(o, nullptr);
        shapes.insert(o->name);
        // Building links nothing; an object enters a scene list when its cell is filled.
        EXPECT_EQ(o->list, nullptr);
        EXPECT_EQ(o->objectFlags & (Flag::kFloatOnWater | Flag::kScattered), Flag::kFloatOnWater | Flag::kScattered);
        EXPECT_EQ(o->objectFlags & Flag::kSoftObstacle, 0u);
        EXPECT_EQ(o->heightOffset, 0.1f);
        EXPECT_EQ(o->scatterThreshold, 0.5f);
        EXPECT_GE(o->animRate, 0.25f);
        EXPECT_LE(o->animRate, 0.4901f);
    }
    EXPECT_EQ(shapes.size(), 2u);
    // Both plant names are soft obstacles, in whatever case they are written.
    for (const Object* o : manager->pools[1]) {
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->objectFlags & Flag::kSoftObstacle, 0u) << o->name;
        EXPECT_EQ(o->heightOffset, 0.0f);
    }
    // A shape that fails to load still takes its 9 x 2 entries, as nulls, so code that walks a
    // pool must test each pointer. A category with no names gets an empty pool instead.
    EXPECT_EQ(manager->pools[2], std::vector<Object*>(18, nullptr));  // shapes that do not load
    EXPECT_TRUE(manager->pools[3].empty());                           // no shapes

    // A new build gives the same picks.
    std::vector<std::string> before;
    // The names are copied as strings because the rebuild replaces the objects they are read from.
    for (const Object* o : manager->pools[0]) before.push_back(o->name);
    // The picks match because each build starts from the fixed seed; going on from the last state
    // would give other shapes.
    manager->BuildScatterPools();
    std::vector<std::string> after;
    for (const Object* o : manager->pools[0]) after.push_back(o->name);
    EXPECT_EQ(before, after);
}

// Thousands of objects of one shape resolve its name once: a "volume|item"
// name mounts its volume once, so that one unmount lets it go. A file's
// categories and objects are cut to what a lake holds.
TEST_F(ScatterTest, EachNameIsResolvedOnceAndThePoolsAreBounded) {
    qvx::ShapeDesc d;
    d.radius = 1.0f;
    d.names = {"root"};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}};
    pvol::VolumeWriter volume;
    volume.Add("rock.qvx", qvx::ShapeBytes(d, 8), VOL_STORED);
    ASSERT_TRUE(volume.Save(dir.Host("Shapes.vol")));
    MakeLake();  // the directory is scanned with the volume in it
    // One category at the largest count per cell gives the most objects that share a single name.
    UseCategories({Plain({"Shapes.vol|rock.qvx"}, world::kMaxObjectsPerCell)});
    ASSERT_EQ(manager->pools[0].size(), 9u * world::kMaxObjectsPerCell);
    for (const Object* o : manager->pools[0]) {
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->instance, nullptr);
    }
    // The objects must go before the volume, since they hold instances of the shape that came from
    // it.
    manager->FreeScatterPools();
    // The shape is filed under the item name alone, without the volume in front, and outlives the
    // pools until the purge.
    ASSERT_NE(GetResourceManager()->Find("rock.qvx"), nullptr);
    // One unmount has to be enough. Had each object mounted the volume again, it would still be
    // open after this call and the purged shape could be found once more.
    ASSERT_TRUE(UnmountVolume("Shapes.vol"));
    GetResourceManager()->Purge(true);
    EXPECT_EQ(GetResourceManager()->Find("rock.qvx"), nullptr);

    rnd::File file;
    rnd::Category c;
    c.name = "Rocks";
    c.shapes = {kShapeA};
    c.cellShift = 2;
    c.objectsPerCell = world::kMaxObjectsPerCell;
    // Eight more categories than a lake holds, each asking for the largest count per cell.
    file.categories.assign(world::kMaxScatterCategories + 8, c);
    dir.MakeFile("Many.rnd", rnd::Build(file));
    manager->LoadScatterFile("Many.rnd");
    EXPECT_EQ(manager->categories.size(), world::kMaxScatterCategories);
    manager->BuildScatterPools();
    std::size_t objects = 0;
    for (const auto& pool : manager->pools) objects += pool.size();
    EXPECT_LE(objects, world::kMaxScatterObjects);
    // The object limit is used up in file order: the first category gets its full pool, and the
    // last finds nothing left and stays empty.
    EXPECT_EQ(manager->pools.front().size(), 9u * world::kMaxObjectsPerCell);
    EXPECT_TRUE(manager->pools.back().empty());
}

TEST_F(ScatterTest, FreeingUnlinksAndForgetsWetObjects) {
    MakeLake();
    UseCategories({Plain({kShapeA}, 2, Flag::kFloatOnWater), Plain({kShapeB}, 2)});
    Stream(3, 3, true);
    ASSERT_GT(WetSceneryList.CountInList(0), 0);
    ASSERT_GT(DrySceneryList.CountInList(0), 0);
    // Static so that the hook's lambda can reach it without a capture. It is cleared because it
    // would keep its contents if the test ran again in one process.
    static std::vector<Object*> forgotten;
    forgotten.clear();
    std::set<Object*> wet;
    // Collected before the pools are freed; afterwards the pointers are compared but not followed.
    for (Object* o = WetSceneryList.next; o != nullptr; o = o->next) wet.insert(o);
    world::gSceneryHooks.ForgetFishCover = [](Object* o) { forgotten.push_back(o); };
    manager->FreeScatterPools();
    EXPECT_TRUE(manager->pools.empty());
    EXPECT_EQ(WetSceneryList.next, nullptr);
    EXPECT_EQ(DrySceneryList.next, nullptr);
    EXPECT_EQ(std::set<Object*>(forgotten.begin(), forgotten.end()), wet);
    // Together with the equal sets, the equal count shows that each wet object was reported once
    // and no dry one was.
    EXPECT_EQ(forgotten.size(), wet.size());
}

// ---- filling and streaming ---------------------------------------------------------------

TEST_F(ScatterTest, TheSameCellFilledTwiceLooksTheSame) {
    MakeLake();
    UseCategories({Plain({kShapeA, kShapeB}, 5)});
    // Pairs each linked object with its position in pool order, so comparing two snapshots checks
    // both which objects are placed and where.
    const auto snapshot = [&] {
        std::vector<std::pair<const Object*, std::array<f32, 3>>> placed;
        for (const Object* o : manager->pools[0])
            if (o->list != nullptr) placed.push_back({o, {o->position.x, o->position.y, o->position.z}});
        return placed;
    };
    ASSERT_TRUE(FillCell(4, 2));
    const auto first = snapshot();
    ASSERT_EQ(first.size(), 5u);
    // Cell (4, 2) covers x from 64 up to 80 and y from 32 up to 48, the upper edges excluded. The
    // height is byte 20 x 0.25 = 5.
    for (const auto& [o, p] : first) {
        EXPECT_GE(p[0], 4 * kCell);
        EXPECT_LT(p[0], 5 * kCell);
        EXPECT_GE(p[1], 2 * kCell);
        EXPECT_LT(p[1], 3 * kCell);
        EXPECT_EQ(p[2], 5.0f);  // resting on the terrain
        EXPECT_EQ(o->list, &DrySceneryList);
    }
    ASSERT_TRUE(FillCell(1, 2));  // same window slot, another cell
    EXPECT_NE(snapshot(), first);
    // The slot's objects were just moved to cell (1, 2), so getting the first layout back shows
    // that the positions follow from the cell and not from what was filled before.
    ASSERT_TRUE(FillCell(4, 2));
    EXPECT_EQ(snapshot(), first);
}

TEST_F(ScatterTest, MovingFillsTheCellsThatEnterTheWindow) {
    MakeLake();
    UseCategories({Plain({kShapeA}, 1)});
    struct Case {
        const char* what;
        i32 dx, dy;
        std::set<std::pair<i32, i32>> filled;  // cells, from (3, 3) moved to (3 + dx, 3 + dy)
    };
    // The window around (3, 3) covers cells 2 to 4. One step to larger x makes it 3 to 5, so just
    // column 5 enters; a diagonal step brings in a column and a row that share a corner, five
    // cells. A jump of two cells refills all nine, even column 4, which was in the old window.
    const Case cases[] = {
        {"one cell to larger x", 1, 0, {{5, 2}, {5, 3}, {5, 4}}},
        {"one cell to smaller x", -1, 0, {{1, 2}, {1, 3}, {1, 4}}},
        {"one cell to larger y", 0, 1, {{2, 5}, {3, 5}, {4, 5}}},
        {"one cell diagonally", 1, -1, {{5, 1}, {5, 2}, {5, 3}, {3, 1}, {4, 1}}},
        {"two cells", 2, 0, {{4, 2}, {5, 2}, {6, 2}, {4, 3}, {5, 3}, {6, 3}, {4, 4}, {5, 4}, {6, 4}}},
        {"within the cell", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forced, so that each case starts from the same full window whatever the case before it
        // did.
        Stream(3, 3, true);
        EXPECT_EQ(LinkedSlots().size(), 9u);
        UnlinkAll();
        manager->cullStateChanged = 0;
        // The case without a move still shifts the camera 3 units within its cell, so it tests
        // more than an unchanged position.
        Stream(3 + c.dx, 3 + c.dy, false, c.dx == 0 && c.dy == 0 ? 3.0f : 0.0f);
        std::set<u32> slots;
        for (const auto& [x, y] : c.filled) slots.insert(Slot(x, y));
        EXPECT_EQ(LinkedSlots(), slots);
        // Each filled slot's object lies in its cell.
        for (const auto& [x, y] : c.filled) {
            // With one object per cell, the slot number is also the index in the pool.
            const Object* o = manager->pools[0][Slot(x, y)];
            EXPECT_EQ(static_cast<i32>(o->position.x) / kCell, x);
            EXPECT_EQ(static_cast<i32>(o->position.y) / kCell, y);
        }
        EXPECT_EQ(manager->cullStateChanged, c.filled.empty() ? 0 : 1);
    }
}

TEST_F(ScatterTest, ForceRefillsTheWholeWindow) {
    MakeLake();
    UseCategories({Plain({kShapeA}, 1)});
    Stream(5, 6);  // far from the last position (0, 0): all nine
    EXPECT_EQ(LinkedSlots().size(), 9u);
    UnlinkAll();
    Stream(5, 6);  // unchanged: nothing
    EXPECT_TRUE(LinkedSlots().empty());
    Stream(5, 6, true);  // forced: counts from (0, 0) again
    EXPECT_EQ(LinkedSlots().size(), 9u);

    // Cells off the terrain are emptied, not filled.
    Stream(0, 7, true);
    // The terrain has 128 / 16 = 8 cells a side, numbered 0 to 7. The window around (0, 7) spans x
    // -1 to 1 and y 6 to 8, so four cells lie on it. The other five slots still held objects from
    // the last window, and those must be unlinked.
    EXPECT_EQ(LinkedSlots(), (std::set<u32>{Slot(0, 6), Slot(1, 6), Slot(0, 7), Slot(1, 7)}));
}

TEST_F(ScatterTest, ACellOverADeadBlockIsRetriedAtTheNextMove) {
    MakeLake([](GridPoint) { return Ground{}; }, GridPoint{2, 1});  // block (2, 1): cells 4..5 x 2..3
    UseCategories({Plain({kShapeA}, 1)});
    Stream(4, 3, true);
    std::set<u32> live;
    for (i32 y = 2; y <= 4; ++y)
        for (i32 x = 3; x <= 5; ++x)
            if (!(x >= 4 && y <= 3)) live.insert(Slot(x, y));
    EXPECT_EQ(LinkedSlots(), live);
    // One bit per window slot that could not be filled: slots 7, 8, 1 and 2 here, which makes
    // 0x186.
    EXPECT_EQ(manager->categories[0].retry, (1u << Slot(4, 2)) | (1u << Slot(5, 2)) | (1u << Slot(4, 3)) | (1u << Slot(5, 3)));

    ASSERT_TRUE(terrain->PrepareBlock({2, 1}));
    // Without a force, and with no cell entering the window, the retry bits are the sole reason
    // for these four cells to be filled now.
    Stream(4, 3, false, 2.0f);  // a move within the same cell
    EXPECT_EQ(LinkedSlots().size(), 9u);
    EXPECT_EQ(manager->categories[0].retry, 0u);
}

TEST_F(ScatterTest, LilyPadsRingTheFirstPad) {
    MakeLake();
    SceneryCategory pads = Plain({kBigShape}, 2, Flag::kFloatOnWater);
    std::snprintf(pads.name, sizeof pads.name, "Lily Pads");
    pads.clusterFactor = 0.0f;
    // FillCell works in cells of 16 units, so this test passes its own origin: (64, 64) is cell
    // (1, 1), slot 4, and its two pads are pool entries 8 and 9.
    pads.cellShift = 3;  // cells of 64 units
    UseCategories({pads});
    const i32 origin[2] = {64, 64};
    ASSERT_TRUE(manager->FillScatterCell(manager->pools[0], origin, 0));
    const u32 slot = Slot(1, 1);
    const Object* first = manager->pools[0][slot * 2];
    const Object* second = manager->pools[0][slot * 2 + 1];
    ASSERT_NE(first->list, nullptr);
    ASSERT_NE(second->list, nullptr);
    EXPECT_EQ(first->list, &WetSceneryList);
    // Ring 0: radius 5 (the shape's), at 60 degrees.
    EXPECT_EQ(second->position.x, first->position.x + 2.0f);
    // At 60 degrees a radius of 5 gives 2.5 in x and 4.33 in y. The expected offsets are 2 and 4,
    // so the ring places pads at whole units from the first.
    EXPECT_EQ(second->position.y, first->position.y + 4.0f);
    EXPECT_EQ(first->position.z, kWater + 0.1f);
    // The pads overlap, with centres about 4.47 apart at a radius of 5, and the extra 0.001 keeps
    // the second out of the plane of the first.
    EXPECT_FLOAT_EQ(second->position.z, kWater + 0.1f + 0.001f);
}

TEST_F(ScatterTest, FloatingObjectsFollowTheWaterLevel) {
    MakeLake();
    UseCategories({Plain({kShapeA}, 1, Flag::kFloatOnWater)});
    Stream(3, 3, true);
    const Object* o = manager->pools[0][Slot(3, 3)];
    EXPECT_EQ(o->position.z, kWater + 0.1f);
    lakeView.water = 12.0f;
    // No force and no move, so the changed water level alone must bring the linked objects to
    // their new height.
    Stream(3, 3);  // the camera has not moved; the level has
    EXPECT_FLOAT_EQ(o->position.z, 12.1f);
}

// ---- the rules ---------------------------------------------------------------------------

TEST_F(ScatterTest, RulesRejectPoints) {
    // The fields after the mask have defaults, so a row stops at the last value it needs; a row
    // that expects a rejection has to fill them in, with {} for no blocker.
    struct Case {
        const char* what;
        Ground ground;
        u32 rules;
        u16 mask = 0;
        f32 min = 0, max = 0;
        u32 region = 0;
        std::optional<f32> blocker = std::nullopt;  // an object this far along x from the point
        bool placed = true;
    };
    // The ground: heights in bytes of 0.25 units (water at 10), material, surface class.
    const Case cases[] = {
        {"class 0x1 in the mask", {20, 2, 1}, Rule::kTerrainClass, 0x1},
        {"class 0x1 not in the mask", {20, 2, 1}, Rule::kTerrainClass, 0x2, 0, 0, 0, {}, false},
        {"class 0x9 meets 0x8", {20, 8, 1}, Rule::kTerrainClass, 0x8},
        {"class 0 passes no mask", {20, 6, 1}, Rule::kTerrainClass, 0xFFFF, 0, 0, 0, {}, false},
        {"material 240 passes no mask", {20, 240, 1}, Rule::kTerrainClass, 0xFFFF, 0, 0, 0, {}, false},
        {"inside the depth band", {32, 2, 1}, Rule::kDepthBand, 0, 1.0f, 3.0f},
        {"shallower than the band", {32, 2, 1}, Rule::kDepthBand, 0, 3.0f, 5.0f, 0, {}, false},
        {"deeper than the band", {32, 2, 1}, Rule::kDepthBand, 0, 0.0f, 1.0f, 0, {}, false},
        {"land is negative depth", {60, 2, 1}, Rule::kDepthBand, 0, -100.0f, -1.0f},
        {"height band with min <= max", {32, 2, 1}, Rule::kHeightBand, 0, 5.0f, 6.0f},
        {"height band with min > max", {32, 2, 1}, Rule::kHeightBand, 0, 0.0f, -5.0f, 0, {}, false},
        {"the region", {20, 2, 3}, Rule::kRegion, 0, 0, 0, 3},
        {"another region", {20, 2, 2}, Rule::kRegion, 0, 0, 0, 3, {}, false},
        {"region 0 is off", {20, 2, 2}, Rule::kRegion, 0, 0, 0, 0},
        {"a neighbour too close", {20, 2, 1}, Rule::kSpacing, 0, 0, 0, 0, 1.5f, false},
        {"a neighbour far enough", {20, 2, 1}, Rule::kSpacing, 0, 0, 0, 0, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ground ground = c.ground;
        // The ground differs from case to case, so each one writes and loads its own terrain.
        MakeLake([ground](GridPoint) { return ground; });
        UseCategories({Plain({kShapeA}, 1)});
        // Where the cell's one object goes when nothing stands in its way.
        ASSERT_TRUE(FillCell(3, 3));
        const Object* o = manager->pools[0][Slot(3, 3)];
        ASSERT_NE(o->list, nullptr);
        // Copied, because the second fill writes to the same object. The same cell gives the same
        // point again, so this is where the rule will be tested.
        const Point3F point = o->position;
        std::unique_ptr<Object> neighbour;
        if (c.blocker) {
            neighbour = std::make_unique<Object>(kShapeB);
            // Both shapes have a radius of 1, so 1.5 apart they overlap and 2.5 apart they do not.
            // The neighbour stands at height 0 and the point at 5, yet the nearer one still
            // rejects it.
            neighbour->position = Point3F{point.x + *c.blocker, point.y, 0.0f};
            neighbour->InsertInList(&GameObjectList);
        }
        // Edited in place, without a new build: the rules are read when a cell is filled, and the
        // pointer to the pool object stays good.
        SceneryCategory& k = manager->categories[0];
        k.rules = c.rules;
        k.classMask = c.mask;
        k.min = c.min;
        k.max = c.max;
        k.region = c.region;
        // The fill reports success even when the rule turns the point down; a rejected object is
        // not a failed cell.
        ASSERT_TRUE(FillCell(3, 3));
        // The first fill left the object linked, so a rejection must also take it out of its list.
        EXPECT_EQ(o->list != nullptr, c.placed);
        if (c.placed) {
            EXPECT_EQ(o->position.x, point.x);
            EXPECT_EQ(o->position.y, point.y);
        }
        manager->FreeScatterPools();
    }
}

// ---- the sample lake's file ----------------------------------------------------------------

TEST_F(ScatterTest, SampleFileReadsBack) {
    MakeLake();
    // The sample file is made in memory by the data generator and copied into the test directory,
    // so the generator and the loader are checked against each other.
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::ScatterFiles(&items, &error)) << error;
    const mkdata::Item* item = mkdata::FindItem(items, mkdata::kSampleScatterName);
    ASSERT_NE(item, nullptr);
    dir.MakeFile(mkdata::kSampleScatterName, item->data);
    manager->LoadScatterFile(mkdata::kSampleScatterName);
    ASSERT_EQ(manager->categories.size(), 4u);
    std::set<std::string> shapes;
    for (const SceneryCategory& c : manager->categories) {
        ASSERT_NE(c.shapes[0], nullptr) << c.name;
        // Takes the first shape of each category; four different names are expected from the four
        // categories.
        shapes.insert(c.shapes[0]);
        EXPECT_GT(c.objectsPerCell, 0u);
    }
    EXPECT_EQ(shapes, (std::set<std::string>{mkdata::kSampleTreeShape, mkdata::kSampleRockShape,
                                             mkdata::kSampleReedsShape, mkdata::kSampleLilyPadShape}));
    EXPECT_EQ(manager->categories[3].clusterFactor, 0.0f);  // the lily pads ring
    // This and the check before it rely on the lily pads being the fourth category in the file.
    EXPECT_NE(manager->categories[3].objectFlags & Flag::kFloatOnWater, 0u);
}

}  // namespace
