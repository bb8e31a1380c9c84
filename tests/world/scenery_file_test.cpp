// The placement file: old flag words and record layouts of every version,
// loading and unloading cells, the writer's name rules and version fixes,
// saving and re-opening under live cells, the cell shift held to the
// terrain, bounded names and counts, and the sample lake's file.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "engine3d/gridfile.h"
#include "mkdata/mkdata.h"
#include "scene_fixture.h"
#include "scenery/shp_writer.h"
#include "support/tempdir.h"
#include "world/laketerrain.h"
#include "world/scenery.h"

namespace {

using namespace world;
using scenetest::gLake;
using Bytes = std::vector<u8>;
namespace F = ObjectFlag;

constexpr char kTree[] = "tree.qvx";  // in no name list

// What the scenery hooks were handed.
struct HookLog {
    std::vector<Object*> forgotten;
    struct Station {
        std::string name;
        Point3F position, rotation;
        f32 scale;
    };
    std::vector<Station> stations;
};
HookLog gHooks;

// A stored record of a version-10 file, as the bytes hold it.
struct Stored {
    u16 name = 0;
    f32 position[3] = {}, rotation[3] = {};
    f32 heightOffset = 0, scale = 0, animRate = 0, threshold = 0;
    u32 word = 0, flags = 0, priority = 0;
};
struct StoredCell {
    u32 key = 0;
    std::vector<Stored> records;
};
struct StoredFile {
    u16 version = 0, cellShift = 0;
    std::vector<StoredCell> cells;
    std::vector<std::string> names;
};

u16 U16(const Bytes& b, std::size_t at) { return static_cast<u16>(b.at(at) | (b.at(at + 1) << 8)); }
u32 U32(const Bytes& b, std::size_t at) { return U16(b, at) | (static_cast<u32>(U16(b, at + 2)) << 16); }
f32 F32(const Bytes& b, std::size_t at) { return std::bit_cast<f32>(U32(b, at)); }

// Reads a version-10 file the writer made, following the cell offsets.
StoredFile ParseNewest(const Bytes& b) {
    StoredFile f;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "SHP:");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    f.version = U16(b, 8);
    f.cellShift = U16(b, 10);
    const u16 cells = U16(b, 12);
    std::size_t at = 14 + 12u * cells;
    const u16 names = U16(b, at);
    at += 2;
    for (u16 i = 0; i < names; ++i) {
        std::string n(reinterpret_cast<const char*>(b.data() + at));
        at += n.size() + 1;
        f.names.push_back(n);
    }
    for (u16 c = 0; c < cells; ++c) {
        StoredCell cell;
        cell.key = U32(b, 14 + 12u * c);
        std::size_t p = U32(b, 14 + 12u * c + 4);
        const u16 count = U16(b, p);
        EXPECT_EQ(U16(b, 14 + 12u * c + 8), count);
        p += 2;
        for (u16 k = 0; k < count; ++k, p += 54) {
            Stored s;
            s.name = U16(b, p);
            for (int j = 0; j < 3; ++j) s.position[j] = F32(b, p + 2 + 4 * j);
            for (int j = 0; j < 3; ++j) s.rotation[j] = F32(b, p + 14 + 4 * j);
            s.heightOffset = F32(b, p + 26);
            s.scale = F32(b, p + 30);
            s.animRate = F32(b, p + 34);
            s.threshold = F32(b, p + 38);
            s.word = U32(b, p + 42);
            s.flags = U32(b, p + 46);
            s.priority = U32(b, p + 50);
            cell.records.push_back(s);
        }
        f.cells.push_back(cell);
    }
    return f;
}

shp::Record At(u16 name, f32 x, f32 y, u32 flags = F::kRestOnTerrain) {
    shp::Record r;
    r.name = name;
    r.position[0] = x;
    r.position[1] = y;
    r.flags = flags;
    return r;
}

class SceneryFile : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(dir.Valid());
        RegisterNames();
        gHooks = HookLog{};
        gSceneryHooks.ForgetFishCover = [](Object* o) { gHooks.forgotten.push_back(o); };
        gSceneryHooks.CreateWeighStation = [](const char* name, const Point3F& p, const Point3F& r, f32 s) {
            gHooks.stations.push_back({name, p, r, s});
        };
        gLake.water = 0.0f;
        gLake.terrain = 5.0f;  // dry land unless a test says otherwise
    }
    void TearDown() override {
        DestroyAll();
        manager.reset();
        gSceneryHooks = SceneryHooks{};
        SceneTest::TearDown();
    }
    static void RegisterNames() {
        scenetest::RegisterShapes();
        for (const char* n : {kTree, "dock0001.qvx", "Dock02.qvx", "boatbs01.qvx", "UWFOXTAIL01@.qvx", "brdg.qvx",
                              "lanierdam.qvx", "Dckbldone.qvx", "launchbutn.qvx", "car1.qvx", "Buoy01.QVX"})
            scenetest::RegisterBoxShape(n, "DummyTip");
    }
    // Every object left in the scenery lists and the test's own list.
    void DestroyAll() {
        for (i32 i = 0; i < kSceneryListCount; ++i)
            while (SceneryList(i)->next != nullptr) delete SceneryList(i)->next;
        while (temporary.next != nullptr) delete temporary.next;
    }
    ObjectFile& File() { return manager->file; }
    bool WriteAndOpen(const shp::File& f, const std::string& name = "Lake.shp") {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(shp::Build(f, nullptr, &bytes, &error)) << error;
        dir.MakeFile(name, bytes);
        return File().Open(name.c_str(), "rb");
    }
    bool Save(const char* name = "Lake.shp") {
        Object* const lists[] = {&WetSceneryList, &DrySceneryList, &FishList, &GameObjectList, &temporary};
        return File().Write(name, lists, 5, 0);
    }
    StoredFile Saved(const char* name = "Lake.shp") { return ParseNewest(ReadHostFile(dir.Host(name))); }
    static std::vector<Object*> Placed(const Object& head) {
        std::vector<Object*> out;
        for (Object* o = head.next; o != nullptr; o = o->next)
            if (o->objectFlags & F::kPlaced) out.push_back(o);
        return out;
    }
    static i32 CountPlaced() {
        i32 n = 0;
        for (i32 i = 0; i < kSceneryListCount; ++i) n += static_cast<i32>(Placed(*SceneryList(i)).size());
        return n;
    }

    TempDir dir{true};
    std::unique_ptr<ObjectManager> manager = std::make_unique<ObjectManager>(nullptr, scenetest::gLake);
    Object temporary;
};

// ---- old flag words and record layouts ------------------------------------------------------

TEST(SceneryFlagWord, OldBitsMoveAndTheRestIsDropped) {
    struct Case {
        u32 old, flags;
    };
    const Case cases[] = {
        {(1u << 0) | (1u << 16) | (1u << 31), F::kRestOnTerrain | (1u << 5)},
        {(1u << 16) | (1u << 31), F::kRestOnTerrain | (1u << 5)},
        {1u << 17, F::kFloatOnWater},
        {(1u << 28) | (1u << 29) | (1u << 30), (1u << 2) | (1u << 3) | (1u << 4)},
        {0x0FFCFFFFu, 0},  // every bit that has no new place
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertOldFlagWord(c.old), c.flags) << std::hex << c.old;
}

// Files of each layout, made by the writer, read back: the record size is
// the stride the reader walks, and fields a version lacks take their defaults.
TEST_F(SceneryFile, EveryVersionsRecordsReadAtTheirSize) {
    struct Case {
        u16 version;
        u32 size;
    };
    const Case cases[] = {{1, 30}, {2, 46}, {6, 46}, {7, 50}, {9, 50}, {10, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(SceneryRecordSize(c.version), c.size);
        shp::File f;
        f.version = c.version;
        f.cellShift = 11;
        f.names = {kTree, scenetest::kBoxShape};
        shp::Record a = At(0, 100, 200);
        a.word = 1u << 16;  // the old flag word below version 7
        a.heightOffset = 1.5f;
        a.scale = 2.0f;
        a.animRate = 3.0f;
        a.scatterThreshold = 0.25f;
        a.priority = 12;
        shp::Record b = a;
        b.name = 1;
        b.position[0] = 300;
        b.rotation[2] = 0.75f;
        f.objects = {a, b};
        ASSERT_TRUE(WriteAndOpen(f));
        // Chunk header, version, shift (from 2), count, one cell entry, the
        // names, the block's count, two records.
        const std::size_t header = 8 + 2 + (c.version >= 2 ? 2 : 0) + 2 + 12 + 2 + sizeof(kTree) +
                                   std::strlen(scenetest::kBoxShape) + 1 + 2;
        EXPECT_EQ(ReadHostFile(dir.Host("Lake.shp")).size(), header + 2 * c.size);
        ASSERT_EQ(File().LoadCell(0, &temporary), 2);
        Object* second = temporary.next;  // the newest first
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(second->name, scenetest::kBoxShape);
        EXPECT_FLOAT_EQ(second->position.x, 300.0f);
        EXPECT_FLOAT_EQ(second->rotation.z, 0.75f);
        EXPECT_TRUE(second->objectFlags & F::kRestOnTerrain);
        EXPECT_FLOAT_EQ(second->heightOffset, c.version >= 2 ? 1.5f : 0.0f);
        EXPECT_FLOAT_EQ(second->scaleX, c.version >= 2 ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(second->animRate, c.version >= 2 ? 3.0f : 1.0f);
        EXPECT_FLOAT_EQ(second->scatterThreshold, c.version >= 2 ? 0.25f : 0.0f);
        EXPECT_EQ(second->priority, c.version >= 10 ? 12 : 0);
        EXPECT_EQ(second->shapeWord, c.version >= 7 ? 1u << 16 : 0u);
        DestroyAll();
    }
}

TEST_F(SceneryFile, Version6FlagWordGivesFlagsAndBitZeroToTheShape) {
    shp::File f;
    f.version = 6;
    f.cellShift = 11;
    f.names = {kTree};
    shp::Record withBit0 = At(0, 10, 10, 0);
    withBit0.word = (1u << 0) | (1u << 16) | (1u << 31);
    shp::Record without = withBit0;
    without.word = (1u << 16) | (1u << 31);
    without.position[0] = 20;
    f.objects = {withBit0, without};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, &temporary), 2);
    const Object* second = temporary.next;
    const Object* first = second->next;
    EXPECT_EQ(first->shapeWord, 1u);
    EXPECT_EQ(second->shapeWord, 0u);
    for (const Object* o : {first, second}) EXPECT_EQ(o->objectFlags & 0x3Fu, F::kRestOnTerrain | (1u << 5));
}

// ---- cells ------------------------------------------------------------------------------------

TEST_F(SceneryFile, ACellLoadsOnceAndUnloadsExactlyItsPlacedObjects) {
    shp::File f;
    f.cellShift = 7;
    f.names = {kTree, "boatbs01.qvx"};
    f.objects = {At(0, 10, 10), At(1, 20, 30, F::kFloatOnWater), At(0, 200, 10)};
    ASSERT_TRUE(WriteAndOpen(f));
    const u32 a = SceneryCellKey(0, 0), b = SceneryCellKey(1, 0);

    EXPECT_EQ(File().LoadCell(a, nullptr), 2);
    EXPECT_EQ(File().LoadCell(a, nullptr), 0);
    EXPECT_EQ(File().LoadCell(b, nullptr), 1);
    EXPECT_EQ(File().LoadCell(SceneryCellKey(5, 5), nullptr), 0);
    // The floating boat goes wet, the trees on land dry.
    ASSERT_EQ(Placed(WetSceneryList).size(), 1u);
    Object* boat = Placed(WetSceneryList)[0];
    EXPECT_STREQ(boat->name, "boatbs01.qvx");
    EXPECT_EQ(boat->cellKey, a);
    EXPECT_EQ(Placed(DrySceneryList).size(), 2u);
    EXPECT_EQ(File().listCounts[0], 1);
    EXPECT_EQ(File().listCounts[1], 2);
    EXPECT_EQ(manager->cullStateChanged, 1);

    // Neither an unplaced object with the cell's key nor another cell's object goes.
    auto* stranger = new Object(kTree);
    stranger->cellKey = a;
    stranger->InsertInList(&DrySceneryList);
    manager->cullStateChanged = 0;
    EXPECT_EQ(File().UnloadCell(a), 2);
    EXPECT_EQ(manager->cullStateChanged, 1);
    EXPECT_EQ(gHooks.forgotten, std::vector<Object*>{boat});  // only the wet one
    EXPECT_TRUE(Placed(WetSceneryList).empty());
    ASSERT_EQ(Placed(DrySceneryList).size(), 1u);
    EXPECT_EQ(Placed(DrySceneryList)[0]->cellKey, b);
    EXPECT_EQ(DrySceneryList.CountInList(0), 2);  // with the stranger
    EXPECT_EQ(File().UnloadCell(a), 0);
    EXPECT_EQ(File().LoadCell(a, nullptr), 2);  // live again after the unload
}

// Names that lead out of the game's directories load nothing (and mount or
// scan nothing on the way); the one plain name beside them still loads.
TEST_F(SceneryFile, NamesLeadingOutOfTheGameDirectoriesLoadNothing) {
    shp::File f;
    f.cellShift = 7;
    f.names = {"..\\tree.qvx", "\\tree.qvx", "c:tree.qvx", "a|..\\tree.qvx", kTree};
    for (u16 i = 0; i < 5; ++i) f.objects.push_back(At(i, 10.0f + 10.0f * i, 10));
    ASSERT_TRUE(WriteAndOpen(f));
    EXPECT_EQ(File().LoadCell(SceneryCellKey(0, 0), nullptr), 1);
    const std::vector<Object*> placed = Placed(DrySceneryList);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_STREQ(placed[0]->name, kTree);
}

// A shape with a sequence starts playing it; one without stays still.
TEST_F(SceneryFile, AnimatedShapesStartTheirFirstSequence) {
    ResourceManager* resources = GetResourceManager();
    if (resources->Find("anim.qvx") == nullptr) {
        qvx::ShapeDesc d;
        d.names = {"root", "turn"};
        d.transforms = {qvx::Transform{}};
        d.nodes = {{0, -1, 0, 0, 0}};
        d.sequences = {qvx::Sequence{1, 1, 2.0f, 0, 0, 0, 0, 0}};
        qvx::Bytes bytes = qvx::ShapeBytes(d, 8);
        MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&stream, &status));
        ASSERT_NE(shape, nullptr);
        ASSERT_TRUE(resources->AddObject("anim.qvx", shape, false));
    }
    shp::File f;
    f.cellShift = 7;
    f.names = {"anim.qvx", kTree};
    f.objects = {At(0, 10, 10), At(1, 20, 10)};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, &temporary), 2);
    const Object* still = temporary.next;
    const Object* playing = still->next;
    EXPECT_STREQ(playing->name, "anim.qvx");
    EXPECT_TRUE(playing->objectFlags & F::kAnimate);
    EXPECT_EQ(playing->sequence, 0);
    EXPECT_FALSE(still->objectFlags & F::kAnimate);
}

// Files below version 3 lost their y origin; version 1 has no cell shift
// (cells of 2048) and rests everything on the terrain; versions up to 3
// float the unmarked objects unless the ground there is above the water.
TEST_F(SceneryFile, OldVersionsTakeTheirDefaults) {
    // The fixture's lake with the ground under water west of x 1000.
    class Shore : public FakeLakeView {
    public:
        f32 TerrainHeight(f32 x, f32, bool) const override { return x < 1000.0f ? -10.0f : 5.0f; }
    };
    // The fixture's manager may outlive the test's body.
    static Shore shore;
    shore.hasCamera = true;
    shore.lowestWater = shore.highestWater = 0.0f;
    manager = std::make_unique<ObjectManager>(nullptr, shore);
    shp::File v1;
    v1.version = 1;
    v1.names = {kTree};
    v1.objects = {At(0, 100, 3000, 0), At(0, 2100, 100, 0)};
    ASSERT_TRUE(WriteAndOpen(v1));
    EXPECT_EQ(File().cellShift, 11);
    EXPECT_EQ(File().cellCount, 2);
    ASSERT_EQ(File().LoadCell(SceneryCellKey(0, 1), &temporary), 1);
    const Object* o = temporary.next;
    EXPECT_EQ(o->objectFlags & (F::kRestOnTerrain | F::kFloatOnWater), F::kRestOnTerrain);
    EXPECT_FLOAT_EQ(o->position.y, 3000.0f + static_cast<f32>(OldSceneryOffset().y));
    EXPECT_FLOAT_EQ(o->position.z, -10.0f);
    DestroyAll();

    shp::File v3;
    v3.version = 3;
    v3.cellShift = 11;
    v3.names = {kTree};
    shp::Record wet = At(0, 100, 100, 0), dry = At(0, 1500, 100, 0);
    wet.heightOffset = dry.heightOffset = 0.5f;
    v3.objects = {wet, dry};
    ASSERT_TRUE(WriteAndOpen(v3));
    ASSERT_EQ(File().LoadCell(0, nullptr), 2);
    ASSERT_EQ(Placed(WetSceneryList).size(), 1u);
    const Object* floating = Placed(WetSceneryList)[0];
    EXPECT_FLOAT_EQ(floating->position.x, 100.0f);
    EXPECT_FLOAT_EQ(floating->position.y, 100.0f);  // version 3 keeps its y
    EXPECT_TRUE(floating->objectFlags & F::kFloatOnWater);
    EXPECT_FLOAT_EQ(floating->position.z, 0.6f);  // water + offset + lift
    EXPECT_FLOAT_EQ(floating->scatterThreshold, 0.5f);
    ASSERT_EQ(Placed(DrySceneryList).size(), 1u);
    const Object* grounded = Placed(DrySceneryList)[0];
    EXPECT_EQ(grounded->objectFlags & (F::kRestOnTerrain | F::kFloatOnWater), F::kRestOnTerrain);
    EXPECT_FLOAT_EQ(grounded->position.z, 5.5f);
    EXPECT_FLOAT_EQ(grounded->scatterThreshold, 0.9f);
}

// ---- writing ------------------------------------------------------------------------------------

// Floating objects are lifted 0.1 while live; the file keeps the value it had.
TEST_F(SceneryFile, FloatingHeightOffsetSurvivesARoundTrip) {
    shp::File f;
    f.cellShift = 7;
    f.names = {kTree};
    const f32 offsets[] = {0.5f, 0.25f, -0.1f, 3.0f};
    for (f32 h : offsets) {
        shp::Record r = At(0, 10, 10, F::kFloatOnWater);
        r.heightOffset = h;
        r.scatterThreshold = 0.5f;
        f.objects.push_back(r);
    }
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, nullptr), 4);
    std::vector<f32> live;
    for (Object* o = WetSceneryList.next; o != nullptr; o = o->next) live.push_back(o->heightOffset);
    ASSERT_TRUE(Save());
    const StoredFile saved = Saved();
    ASSERT_EQ(saved.cells.size(), 1u);
    std::vector<f32> stored;
    for (const Stored& s : saved.cells[0].records) stored.push_back(s.heightOffset);
    ASSERT_EQ(stored.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(live[i], stored[i] + 0.1f, 1e-6f);
        EXPECT_NEAR(stored[i], offsets[3 - i], 1e-6f);  // the list holds the newest first
    }
    // The live objects keep their lift.
    std::vector<f32> after;
    for (Object* o = WetSceneryList.next; o != nullptr; o = o->next) after.push_back(o->heightOffset);
    EXPECT_EQ(after, live);
}

// A version-4 file lost 8 units of y, which a save gives back once; below
// version 8 unmarked objects float or rest by their name, below 9 wild
// animation rates are reset. A version-10 file keeps all of that.
TEST_F(SceneryFile, ResavingOldVersionsRepairsThem) {
    for (const u16 version : {u16{4}, u16{10}}) {
        SCOPED_TRACE(version);
        shp::File f;
        f.version = version;
        f.cellShift = 7;
        f.names = {kTree, "car1.qvx"};
        shp::Record tree = At(0, 10, 100, 0), car = At(1, 20, 100, 0);
        tree.animRate = car.animRate = 7.0f;
        if (version >= 7) car.flags = F::kRestOnTerrain;  // flags of their own from version 7
        f.objects = {tree, car};
        ASSERT_TRUE(WriteAndOpen(f));
        ASSERT_EQ(File().LoadCell(0, &temporary), 2);
        ASSERT_TRUE(Save());
        const StoredFile saved = Saved();
        EXPECT_EQ(saved.version, 10);
        ASSERT_EQ(saved.cells.size(), 1u);
        ASSERT_EQ(saved.cells[0].records.size(), 2u);
        for (const Stored& s : saved.cells[0].records) {
            const bool isCar = saved.names[s.name] == "car1.qvx";
            EXPECT_FLOAT_EQ(s.position[1], version == 4 ? 108.0f : 100.0f);
            EXPECT_FLOAT_EQ(s.animRate, version == 4 ? 1.0f : 7.0f);
            const u32 rest = s.flags & (F::kRestOnTerrain | F::kFloatOnWater);
            if (version == 4) {
                EXPECT_EQ(rest, isCar ? F::kFloatOnWater : F::kRestOnTerrain) << saved.names[s.name];
            } else {
                EXPECT_EQ(rest, isCar ? F::kRestOnTerrain : 0u) << saved.names[s.name];
            }
        }
        // The live objects were changed too.
        EXPECT_FLOAT_EQ(temporary.next->position.y, version == 4 ? 108.0f : 100.0f);
        DestroyAll();
    }
}

TEST_F(SceneryFile, NameRulesClassifyObjectsWithoutRegardToCase) {
    struct Case {
        const char* name;
        u32 set, cleared;
        f32 threshold;
    };
    const u32 dockSet = F::kFloatOnWater | F::kRestOnHigher | F::kWaterLevelBase;
    const Case cases[] = {
        {"dock0001.qvx", dockSet | F::kProbeDistance, F::kRestOnTerrain, 0.0f},
        {"Dock02.qvx", dockSet, F::kRestOnTerrain | F::kProbeDistance, 0.0f},
        // Still in the dry list when saved: the threshold is taken before the rules.
        {"boatbs01.qvx", F::kFloatOnWater, F::kRestOnTerrain, 0.9f},
        {"Buoy01.QVX", F::kFloatOnWater, F::kRestOnTerrain, 0.9f},
        {"UWFOXTAIL01@.qvx", F::kSoftObstacle | F::kRestOnTerrain, F::kFloatOnWater, 0.9f},
        {"brdg.qvx", F::kReachesBelowWater, 0, 0.0f},
        {"lanierdam.qvx", F::kReachesBelowWater, 0, 0.0f},
        {"Dckbldone.qvx", F::kRestOnHigher | F::kRestOnTerrain, F::kFloatOnWater, 0.9f},
        {kTree, F::kRestOnTerrain, F::kSoftObstacle | F::kReachesBelowWater | F::kRestOnHigher | F::kFloatOnWater, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shp::File f;
        f.cellShift = 7;
        f.names = {c.name};
        shp::Record r = At(0, 10, 10, F::kRestOnTerrain);
        r.rotation[0] = 0.3f;
        r.rotation[1] = 0.2f;
        r.heightOffset = 2.0f;
        r.scatterThreshold = 0.7f;
        f.objects = {r};
        ASSERT_TRUE(WriteAndOpen(f));
        ASSERT_EQ(File().LoadCell(0, nullptr), 1);
        ASSERT_TRUE(Save());
        Object* o = DrySceneryList.next != nullptr ? DrySceneryList.next : WetSceneryList.next;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->objectFlags & c.set, c.set);
        EXPECT_EQ(o->objectFlags & c.cleared, 0u);
        EXPECT_FLOAT_EQ(o->scatterThreshold, c.threshold);
        const bool dock = (c.set & F::kWaterLevelBase) != 0;
        EXPECT_FLOAT_EQ(o->rotation.x, dock ? 0.0f : 0.3f);
        EXPECT_FLOAT_EQ(o->heightOffset, dock ? 0.0f : 2.0f);
        const Stored s = Saved().cells.at(0).records.at(0);
        EXPECT_EQ(s.flags, o->objectFlags & 0xFFFFu);
        EXPECT_FLOAT_EQ(s.threshold, c.threshold);
        DestroyAll();
    }
}

// The launch button is saved as the weigh-in place; loaded again it hides
// and the station is built in its place.
TEST_F(SceneryFile, LaunchButtonBecomesTheWeighInPlace) {
    shp::File f;
    f.cellShift = 7;
    f.names = {"launchbutn.qvx"};
    shp::Record r = At(0, 40, 50);
    r.rotation[2] = 1.25f;
    r.scale = 2.0f;
    f.objects = {r};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, &temporary), 1);
    EXPECT_TRUE(gHooks.stations.empty());
    EXPECT_EQ(temporary.next->objectFlags & (F::kNoDraw | F::kNoUpdate), 0u);
    ASSERT_TRUE(Save());
    EXPECT_EQ(Saved().cells.at(0).records.at(0).priority, 8u);
    DestroyAll();

    File().Close();
    ASSERT_TRUE(File().Open("Lake.shp", "rb"));
    ASSERT_EQ(File().LoadCell(0, nullptr), 1);
    const Object* marker = DrySceneryList.next;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->priority, 8);
    EXPECT_EQ(marker->objectFlags & (F::kNoDraw | F::kNoUpdate), F::kNoDraw | F::kNoUpdate);
    ASSERT_EQ(gHooks.stations.size(), 1u);
    EXPECT_EQ(gHooks.stations[0].name, "launchbutn.qvx");
    EXPECT_FLOAT_EQ(gHooks.stations[0].position.x, 40.0f);
    EXPECT_FLOAT_EQ(gHooks.stations[0].position.y, 50.0f);
    EXPECT_FLOAT_EQ(gHooks.stations[0].rotation.z, 1.25f);
    EXPECT_FLOAT_EQ(gHooks.stations[0].scale, 2.0f);
}

// A save's pass over the cells that are not live leaves their weigh-in
// place a marker: the one station comes when the cell goes live.
TEST_F(SceneryFile, ASaveMakesNoSecondWeighInStation) {
    KovraTerrain terrain;
    const i32 blocks[2] = {2, 2};
    ASSERT_TRUE(terrain.Create("StationTest.qtf", blocks, 3, 16, -1, 100));  // blocks of 128 units
    manager = std::make_unique<ObjectManager>(&terrain, scenetest::gLake);
    shp::File f;
    f.cellShift = 7;
    f.names = {"launchbutn.qvx"};
    shp::Record r = At(0, 200, 200);
    r.priority = 8;
    f.objects = {r};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_TRUE(manager->Save("Lake.shp"));
    EXPECT_TRUE(gHooks.stations.empty());
    ASSERT_TRUE(manager->Save("Lake.shp"));
    EXPECT_TRUE(gHooks.stations.empty());
    const u32 cell[2] = {1, 1};
    ASSERT_EQ(manager->LoadCell(cell, nullptr), 1);
    EXPECT_EQ(gHooks.stations.size(), 1u);
    ASSERT_TRUE(manager->Save("Lake.shp"));
    EXPECT_EQ(gHooks.stations.size(), 1u);
    EXPECT_EQ(Saved().cells.at(0).records.size(), 1u);
    manager->Clear();
    manager.reset();
}

// A save loads the cells that are not live into a list of its own, writes,
// drops those again and re-opens the file: the live cells stay loaded, the
// others do not, and nothing is doubled.
TEST_F(SceneryFile, SaveAndReopenKeepTheLiveCells) {
    shp::File f;
    f.cellShift = 7;
    f.names = {kTree};
    f.objects = {At(0, 10, 10), At(0, 20, 20), At(0, 300, 10)};
    ASSERT_TRUE(WriteAndOpen(f));
    const u32 live = SceneryCellKey(0, 0), other = SceneryCellKey(2, 0);
    ASSERT_EQ(File().LoadCell(live, nullptr), 2);
    for (const SceneryCellEntry& e : std::vector<SceneryCellEntry>(File().cells))
        File().LoadCell(e.key, &temporary);
    EXPECT_EQ(temporary.CountInList(0), 1);
    // One more object, far off in a cell of its own, makes the file longer.
    auto* added = new Object("car1.qvx");
    added->objectFlags |= F::kPlaced | F::kRestOnTerrain;
    added->position = Point3F{1000, 1000, 0};
    added->InsertInList(&temporary);
    ASSERT_TRUE(Save());
    while (temporary.next != nullptr) delete temporary.next;
    File().Close();
    ASSERT_TRUE(File().Open("Lake.shp", "rb"));

    EXPECT_EQ(Saved().cells.size(), 3u);
    EXPECT_EQ(File().LoadCell(live, nullptr), 0);
    EXPECT_EQ(CountPlaced(), 2);
    EXPECT_EQ(File().LoadCell(other, nullptr), 1);
    EXPECT_EQ(File().LoadCell(SceneryCellKey(7, 7), nullptr), 1);  // read from the new, longer file
    EXPECT_EQ(File().UnloadCell(live), 2);
    EXPECT_EQ(File().UnloadCell(other), 1);
    EXPECT_EQ(File().UnloadCell(SceneryCellKey(7, 7)), 1);
    EXPECT_EQ(CountPlaced(), 0);
}

// Records whose shape does not load are kept as read and written back, by
// every save, live cell or not; an object moved into another cell is saved
// under it and goes with it.
TEST_F(SceneryFile, SavesKeepRecordsWhoseShapesDoNotLoad) {
    shp::File f;
    f.cellShift = 7;
    f.names = {kTree, "Gone.qvx"};
    shp::Record gone = At(1, 20, 30, F::kFloatOnWater | F::kSoftObstacle);
    gone.rotation[2] = 0.5f;
    gone.heightOffset = 1.5f;
    gone.scale = 2.0f;
    gone.animRate = 3.0f;
    gone.scatterThreshold = 0.25f;
    gone.word = 6;
    gone.priority = 4;
    f.objects = {At(0, 10, 10), gone, At(1, 300, 10), At(0, 40, 40)};
    ASSERT_TRUE(WriteAndOpen(f));
    const u32 live = SceneryCellKey(0, 0), other = SceneryCellKey(2, 0);
    ASSERT_EQ(File().LoadCell(live, nullptr), 2);
    EXPECT_EQ(File().LoadCell(live, nullptr), 0);
    // The second tree moves into the cell east of its own.
    Object* moved = DrySceneryList.next->position.x == 40 ? DrySceneryList.next : DrySceneryList.next->next;
    ASSERT_EQ(moved->position.x, 40.0f);
    moved->position.x = 140;

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        // What a save's own pass over the cells that are not live does.
        ASSERT_EQ(File().LoadCell(other, &temporary), 0);
        ASSERT_TRUE(manager->Save("Lake.shp"));
        const StoredFile saved = Saved();
        EXPECT_EQ(saved.names, (std::vector<std::string>{kTree, "Gone.qvx"}));
        std::vector<std::pair<u32, Stored>> records;
        for (const StoredCell& c : saved.cells)
            for (const Stored& r : c.records) records.emplace_back(c.key, r);
        ASSERT_EQ(records.size(), 4u);
        const auto find = [&records](f32 x) {
            for (const auto& [key, r] : records)
                if (r.position[0] == x) return std::make_pair(key, r);
            ADD_FAILURE() << "no record at x " << x;
            return std::make_pair(0u, Stored{});
        };
        const auto [goneKey, g] = find(20);
        EXPECT_EQ(goneKey, live);
        EXPECT_EQ(g.name, 1u);
        EXPECT_EQ(g.position[1], 30.0f);
        EXPECT_EQ(g.rotation[2], 0.5f);
        EXPECT_EQ(g.heightOffset, 1.5f);
        EXPECT_EQ(g.scale, 2.0f);
        EXPECT_EQ(g.animRate, 3.0f);
        EXPECT_EQ(g.threshold, 0.25f);
        EXPECT_EQ(g.word, 6u);
        EXPECT_EQ(g.flags, F::kFloatOnWater | F::kSoftObstacle);
        EXPECT_EQ(g.priority, 4u);
        EXPECT_EQ(find(300).first, other);
        EXPECT_EQ(find(140).first, SceneryCellKey(1, 0));
    }
    // The moved tree goes with its new cell, and that cell does not make it twice.
    EXPECT_EQ(File().UnloadCell(live), 1);
    EXPECT_EQ(CountPlaced(), 1);
    EXPECT_EQ(File().LoadCell(SceneryCellKey(1, 0), nullptr), 0);
    EXPECT_EQ(File().UnloadCell(SceneryCellKey(1, 0)), 1);
    EXPECT_EQ(CountPlaced(), 0);
}

TEST_F(SceneryFile, AFailedWriteLeavesTheOldFileWhole) {
    shp::File f;
    f.cellShift = 7;
    f.names = {kTree};
    f.objects = {At(0, 10, 10)};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, nullptr), 1);
    const Bytes before = ReadHostFile(dir.Host("Lake.shp"));
    DrySceneryList.next->position.x = 20;
    std::filesystem::create_directory(dir.Host("Lake.shp.tmp"));  // the temporary cannot be made
    EXPECT_FALSE(Save());
    EXPECT_EQ(ReadHostFile(dir.Host("Lake.shp")), before);
    std::filesystem::remove(dir.Host("Lake.shp.tmp"));
    ASSERT_TRUE(Save());
    EXPECT_NE(ReadHostFile(dir.Host("Lake.shp")), before);
    EXPECT_FALSE(dir.Exists("Lake.shp.tmp"));
}

// ---- the cell shift and the terrain --------------------------------------------------------------

TEST_F(SceneryFile, CellShiftMustFitTheLoadedTerrain) {
    KovraTerrain terrain;
    const i32 blocks[2] = {2, 2};
    ASSERT_TRUE(terrain.Create("ShiftTest.qtf", blocks, 3, 16, -1, 100));  // blocks of 128 units: shift 7
    manager = std::make_unique<ObjectManager>(&terrain, scenetest::gLake);
    struct Case {
        u16 version, shift;
        bool opens;
    };
    const Case cases[] = {{10, 7, true}, {10, 8, false}, {2, 6, false}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "/" << c.shift);
        shp::File f;
        f.version = c.version;
        f.cellShift = c.shift;
        f.names = {kTree};
        f.objects = {At(0, 10, 10)};
        EXPECT_EQ(WriteAndOpen(f), c.opens);
    }
    // The writers refuse a shift that does not fit.
    shp::File f;
    f.cellShift = 8;
    Bytes bytes;
    std::string error;
    const shp::Terrain grid{3, 16};
    EXPECT_FALSE(shp::Build(f, &grid, &bytes, &error));
    f.cellShift = 7;
    EXPECT_TRUE(shp::Build(f, &grid, &bytes, &error)) << error;

    f.names = {kTree};
    f.objects = {At(0, 10, 10)};
    ASSERT_TRUE(WriteAndOpen(f));
    ASSERT_EQ(File().LoadCell(0, nullptr), 1);
    const Bytes before = ReadHostFile(dir.Host("Lake.shp"));
    Object* const lists[] = {&DrySceneryList};
    EXPECT_FALSE(File().Write("Lake.shp", lists, 1, 8));
    EXPECT_EQ(ReadHostFile(dir.Host("Lake.shp")), before);
    EXPECT_TRUE(File().Write("Lake.shp", lists, 1, 0));
    EXPECT_EQ(Saved().cellShift, 7);
    manager.reset();
}

// ---- damaged files --------------------------------------------------------------------------------

// Names are kept to 255 characters, the rest of a longer one is passed over;
// counts the chunk cannot hold refuse the file or are cut to what it holds.
TEST_F(SceneryFile, NamesAndCountsAreHeldToTheChunk) {
    shp::File f;
    f.cellShift = 7;
    f.allowLongNames = true;
    f.names = {std::string(300, 'a'), kTree};
    f.objects = {At(1, 10, 10), At(0, 20, 20), At(1, 30, 30)};
    Bytes good;
    std::string error;
    ASSERT_TRUE(shp::Build(f, nullptr, &good, &error)) << error;
    dir.MakeFile("Long.shp", good);
    ASSERT_TRUE(File().Open("Long.shp", "rb"));
    ASSERT_EQ(File().names.size(), 2u);
    EXPECT_EQ(File().names[0], std::string(255, 'a'));
    EXPECT_EQ(File().names[1], kTree);
    EXPECT_EQ(File().LoadCell(0, nullptr), 2);  // the long name has no shape
    DestroyAll();

    // Offsets in the good file: 8 chunk, 2 version, 2 shift, 2 cell count,
    // 12 per cell, then the name count.
    const std::size_t cellCount = 12, nameCount = 14 + 12, block = U32(good, 14 + 4);
    const auto patched = [&](std::size_t at, u16 v, std::size_t keep) {
        Bytes b = good;
        b[at] = static_cast<u8>(v);
        b[at + 1] = static_cast<u8>(v >> 8);
        b.resize(std::min(keep, b.size()));
        const u32 length = static_cast<u32>(b.size() - 8);
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<u8>(length >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool opens;
        u16 created;
    };
    const Case cases[] = {
        {"cell count past the end", patched(cellCount, 60000, good.size()), false, 0},
        {"name count past the end", patched(nameCount, 4000, good.size()), false, 0},
        {"names cut short", patched(nameCount, 2, nameCount + 2 + 100), false, 0},
        {"block count past the end", patched(block, 60000, good.size()), true, 2},
        {"block cut after one record", patched(block, 3, block + 2 + 54 + 20), true, 1},
        {"no chunk", Bytes{'N', 'O', 'P', 'E', 0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.MakeFile("Bad.shp", c.bytes);
        ASSERT_EQ(File().Open("Bad.shp", "rb"), c.opens);
        EXPECT_EQ(File().LoadCell(0, nullptr), c.created);
        DestroyAll();
    }
    EXPECT_FALSE(File().Open("Missing.shp", "rb"));
}

// ---- the sample lake ------------------------------------------------------------------------------

// The sample file fits the sample terrain: one cell a block, the dock at
// the shore, land scenery above the water, reeds and pads in the shallows.
TEST(SceneryFileSample, SampleSceneryFitsTheSampleTerrain) {
    TempDir dir{true};
    ASSERT_TRUE(dir.Valid());
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::LakeTerrainFiles(&items, &error)) << error;
    ASSERT_TRUE(mkdata::SceneryFiles(&items, &error)) << error;
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    ResetResourceManagerForTesting();
    scenetest::ResetFakeLake();
    world::ResetSceneObjectsForTesting();
    // The terrain lies at the sample lake's water level.
    class SampleLake : public world::TerrainLake {
    public:
        f32 WaterLevel() const override { return mkdata::kSampleTerrainWaterLevel; }
    };
    const SampleLake lake;
    for (const char* n : {mkdata::kSampleTreeShape, mkdata::kSampleRockShape, mkdata::kSampleDockShape,
                          mkdata::kSampleReedsShape, mkdata::kSampleLilyPadShape})
        scenetest::RegisterBoxShape(n, "DummyTip");
    {
        KovraTerrain terrain;
        terrain.lake = &lake;
        ASSERT_TRUE(terrain.Load(mkdata::kSampleLakeTerrainName));
        ObjectManager manager(&terrain, scenetest::gLake);
        ASSERT_TRUE(manager.file.Open(mkdata::kSampleSceneryName, "rb"));
        EXPECT_EQ(manager.file.version, 10);
        EXPECT_EQ(manager.file.cellShift, 7);
        Object all;
        i32 created = 0;
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; ++x) created += manager.file.LoadCell(SceneryCellKey(x, y), &all);
        EXPECT_EQ(created, 17);
        i32 docks = 0, shallows = 0, land = 0;
        for (Object* o = all.next; o != nullptr; o = o->next) {
            const std::string name = o->name;
            SCOPED_TRACE(name);
            const f32 depth = terrain.GetTileDepthAt(o->position.x, o->position.y);
            EXPECT_EQ(o->cellKey, SceneryCellKey(static_cast<u32>(o->position.x) >> 7,
                                                 static_cast<u32>(o->position.y) >> 7));
            if (name == mkdata::kSampleDockShape) {
                ++docks;
                EXPECT_GT(depth, 0.0f);
                EXPECT_LT(depth, 1.5f);
                EXPECT_TRUE(o->objectFlags & F::kWaterLevelBase);
                EXPECT_FLOAT_EQ(o->heightOffset, 0.0f);
            } else if (name == mkdata::kSampleReedsShape || name == mkdata::kSampleLilyPadShape) {
                ++shallows;
                EXPECT_GT(depth, 0.3f);
                EXPECT_LT(depth, 2.5f);
                EXPECT_TRUE(o->objectFlags & F::kSoftObstacle);
            } else {
                ++land;
                EXPECT_LT(depth, -1.0f);
                EXPECT_TRUE(o->objectFlags & F::kRestOnTerrain);
            }
        }
        EXPECT_EQ(docks, 1);
        EXPECT_EQ(shallows, 7);
        EXPECT_EQ(land, 9);
        while (all.next != nullptr) delete all.next;
    }
    BlockCache::maxLoadedBlocks = -1;
    ResetResourceManagerForTesting();
}

}  // namespace
