// Random scatter: the categories read from the lake's ".rnd" file (or the
// built-in ones), their fixed object pools, and the 3 x 3 window of scatter
// cells around the camera that is filled again as the camera crosses borders.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "app/gametime.h"
#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/names.h"
#include "base/strings.h"
#include "core/mathlib.h"
#include "core/resmanager.h"
#include "engine3d/gridfile.h"
#include "world/lakeview.h"
#include "world/laketerrain.h"
#include "world/scenery.h"

namespace world {

namespace {

constexpr u32 kShapeNameDomain = 10000;  // every scenery shape name, kept for the lake
constexpr u32 kFileNameDomain = 10001;   // the file's "TAG:" list while it is read
constexpr u32 kRecordBytes = 160;
constexpr u32 kOldRecordBytes = 156;     // below version 5: no cluster factor
constexpr u16 kClusterVersion = 5;
constexpr u16 kNewFlagsVersion = 4;      // older records hold the old flag word
constexpr u32 kMaxCellShiftSum = 30;     // cellShift + terrain shift: cells fit an i32
// A fixed seed makes the same categories yield the same picks, turns and animation offsets each
// time the pools are built.
constexpr i32 kPoolSeed = 123456;
constexpr u32 kWindowCells = 9;
constexpr u32 kWindowMask = (1u << kWindowCells) - 1;

// ---- the terrain class table -------------------------------------------------------------
struct ClassRange {
    // Both ends are inclusive. The word is a set of class bits shared by each material byte in the
    // range, later tested against a category's classMask.
    u8 first, last;
    u16 word;
};
constexpr ClassRange kClassRanges[] = {
    {0, 4, 0x1},     {5, 6, 0},       {7, 8, 0x9},     {9, 10, 0x3},    {11, 13, 0x5},   {14, 16, 0x21},
    {17, 18, 0x41},  {19, 20, 0},     {21, 22, 0x9},   {23, 24, 0x3},   {25, 27, 0x5},   {28, 32, 0x21},
    {33, 39, 0x41},  {40, 41, 0},     {42, 43, 0x9},   {44, 45, 0x3},   {46, 48, 0x5},   {49, 53, 0x21},
    {54, 58, 0x41},  {59, 59, 0x21},  {60, 60, 0x41},  {61, 62, 0},     {63, 63, 0x8},   {64, 64, 0xc},
    {65, 66, 0x28},  {67, 68, 0x48},  {69, 69, 0xc},   {70, 74, 0x28},  {75, 79, 0x48},  {80, 80, 0xc},
    {81, 84, 0x28},  {85, 88, 0x48},  {89, 89, 0x28},  {90, 97, 0},     {98, 98, 0x48},  {99, 101, 0xa},
    {102, 106, 0x2}, {107, 108, 0x6}, {109, 110, 0x22}, {111, 112, 0x42}, {113, 113, 0x6}, {114, 118, 0x22},
    {119, 123, 0x42}, {124, 124, 0x6}, {125, 127, 0x22}, {128, 131, 0x42}, {132, 132, 0x22}, {133, 133, 0x42},
    {134, 135, 0x4}, {136, 137, 0x24}, {138, 139, 0x44}, {140, 144, 0x24}, {145, 149, 0x44}, {150, 153, 0x24},
    {154, 157, 0x44}, {158, 158, 0x24}, {159, 159, 0x44}, {160, 160, 0x20}, {161, 176, 0},   {177, 177, 0x30},
    {178, 181, 0},   {182, 183, 0x30}, {184, 191, 0x10}, {192, 199, 0x50}, {200, 200, 0x60}, {201, 201, 0},
    {202, 205, 0x60}, {206, 206, 0},   {207, 211, 0x60}, {212, 212, 0},   {213, 214, 0x60}, {215, 215, 0x40},
    {216, 231, 0},   {232, 236, 0x8}, {237, 239, 0x9},
};
constexpr u32 kClassTableSize = 240;

// The ranges follow one another from 0 and end at 239.
constexpr bool ClassRangesCoverTable() {
    // Holds the material the next range must start with: after {0, 4} it is 5, so {5, 6} fits. A
    // gap, an overlap or a reversed range stops the build.
    u32 next = 0;
    for (const ClassRange& r : kClassRanges) {
        if (r.first != next || r.last < r.first) return false;
        next = r.last + 1u;
    }
    return next == kClassTableSize;
}
static_assert(ClassRangesCoverTable());

constexpr std::array<u16, kClassTableSize> MakeClassTable() {
    std::array<u16, kClassTableSize> table{};
    for (const ClassRange& r : kClassRanges)
        for (u32 m = r.first; m <= r.last; ++m) table[m] = r.word;
    return table;
}
// Indexed by the material byte of a terrain square. Bytes 240 to 255 have no entry, so a lookup
// must test the range first, as FillScatterCell does.
constexpr std::array<u16, kClassTableSize> kTerrainClass = MakeClassTable();

// ---- the built-in categories ---------------------------------------------------------------
struct BuiltInCategory {
    const char* name;
    // Slots not listed in an initialiser are null, and the first null ends the list for
    // ShapeCount.
    std::array<const char*, kScatterShapeSlots> shapes;
    u16 mask;
    f32 min, max;
    u32 rules, cellShift, objectsPerCell;
    f32 threshold;
    u32 flags;
};

const BuiltInCategory kBuiltIn[] = {
    {"Trees",
     {"Sfir01@.qvx", "Sfir03@.qvx", "Sfir05@.qvx", "Sfir07@.qvx", "Sfir09@.qvx", "Spine01@.qvx", "Spine03@.qvx",
      "Spine05@.qvx", "Spine07@.qvx", "Spine09@.qvx"},
     0x2, 0.0f, 0.0f, ScatterRule::kTerrainClass | ScatterRule::kSpacing, 6, 10, 0.5f, ObjectFlag::kRestOnTerrain},
    {"Rocks", {"Rock01@.qvx", "Rock02@.qvx", "Rock03@.qvx", "Rock04@.qvx"}, 0x42, 0.0f, 0.0f,
     ScatterRule::kTerrainClass, 3, 3, 0.9f, ObjectFlag::kRestOnTerrain},
    {"Rocks2", {"Rock02.qvx", "Rock03.qvx", "Rock04.qvx", "Rock05.qvx", "Rock06.qvx", "Rock07.qvx", "Rock08.qvx"},
     0x20, 0.0f, 0.0f, ScatterRule::kTerrainClass, 3, 10, 0.5f, ObjectFlag::kRestOnTerrain},
    {"Lily Pads", {"uwlilypads01@.qvx"}, 0x20, 2.0f, 1000.0f, ScatterRule::kTerrainClass | ScatterRule::kDepthBand, 3,
     2, 0.2f, ObjectFlag::kFloatOnWater},
    // "uwgrass@.qvx" stands twice, so it is picked twice as often.
    {"Underwater Grasses",
     {"uwfoxtail01@.qvx", "uwfoxtail02@.qvx", "uwfoxtail03@.qvx", "uwfoxtail04@.qvx", "uwfoxtail05@.qvx",
      "uwgrass@.qvx", "uwhairgrass01@.qvx", "uwhairgrass02@.qvx", "uwgrass@.qvx", kMilfoilShape, "uwmilfoil02@.qvx",
      "uwmilfoil03@.qvx", "uwmilfoil04@.qvx", "uwmilfoil05@.qvx", "uwnymphoides01@.qvx", "uwpondweed01@.qvx"},
     0x20, 1.0f, 20.0f, ScatterRule::kTerrainClass | ScatterRule::kDepthBand, 2, 10, 0.5f,
     ObjectFlag::kRestOnTerrain},
};

std::vector<SceneryCategory> BuiltInCategories() {
    std::vector<SceneryCategory> out;
    for (const BuiltInCategory& b : kBuiltIn) {
        SceneryCategory c;
        std::strncpy(c.name, b.name, sizeof c.name - 1);
        for (u32 i = 0; i < kScatterShapeSlots; ++i) c.shapes[i] = b.shapes[i];
        c.classMask = b.mask;
        c.min = b.min;
        c.max = b.max;
        c.rules = b.rules;
        c.cellShift = b.cellShift;
        c.objectsPerCell = b.objectsPerCell;
        c.scatterThreshold = b.threshold;
        c.objectFlags = b.flags;
        // Zero, unlike a negative value, makes FillScatterCell set the objects in rings around the
        // first one placed, one radius apart.
        c.clusterFactor = 0.0f;
        out.push_back(c);
    }
    return out;
}

// Shapes of plants and trees under water: soft obstacles.
const char* const kUnderwaterPlants[] = {
    "Uwtree01@.qvx",      "Uwtree02@.qvx",    "Uwsnag01@.qvx",        "Uwfir01@.qvx",        "Uwfir02@.qvx",
    "Uwaracharis01@.qvx", "Uwfoxtail01@.qvx", "Uwhairgrass01@.qvx",   kMilfoilShape,         "Uwnymphoides01@.qvx",
    "Uwpondweed01@.qvx",  "Uwtallgrass01@.qvx", "Uwgrass@.qvx",       "Uwvallisneria01@.qvx", "Uwlilypads01@.qvx",
    "SAAA-01.qvx",        "SAAA-02.qvx",      "SAAA-03.qvx",          "HHHH-01.qvx",         "HHHH-02.qvx",
    "HHHH-03.qvx",        "HHHH-04.qvx",
};

bool IsUnderwaterPlant(const char* shape) {
    for (const char* name : kUnderwaterPlants)
        if (StrICompare(shape, name) == 0) return true;
    return false;
}

// ---- the generator (gSceneryState) -------------------------------------------------------

// 0 .. n - 1.
u32 Roll(u32 n) { return MulDivInt(static_cast<u32>(gSceneryState.scatterRandom.Next()), n, 2147483647u); }

void SeedScatter(i64 seed) {
    // Clamps rather than wraps: cell (0, 0) of category 0 asks for seed 0 and gets 1.
    gSceneryState.scatterRandom.state = static_cast<i32>(std::clamp<i64>(seed, 1, 2147483646));
}

// Toward zero; NaN or a value outside the i32 range gives INT32_MIN, as the
// machine's own conversion does.
i32 Trunc(f64 v) {
    // Written as a negated test because comparisons with NaN are false, so NaN takes this branch
    // too. The lower bound is one below INT32_MIN, since -2147483648.5 still truncates into range.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// Window cell (0..8) of a scatter cell: 3 x (y mod 3) + (x mod 3), non-negative.
u32 WindowSlot(i64 cellX, i64 cellY) {
    // The remainder takes the sign of the dividend, so -1 % 3 is -1 and the added 3 turns it into
    // 2. Cell (-1, 4) gives mx = 2, my = 1, slot 5. Three neighbouring cells have three different
    // remainders, so a 3 x 3 window uses each slot once, and a cell that stays in the window keeps
    // its slot and its objects.
    const i64 mx = ((cellX % 3) + 3) % 3;
    const i64 my = ((cellY % 3) + 3) % 3;
    return static_cast<u32>(3 * my + mx);
}

// Takes a pool object out of its list; fish forget it as cover first.
void TakeOut(Object* object) {
    // The list has to be tested before Unlink, while the object is still in it. Callers also pass
    // objects that are in no list, because a rejected point leaves them so.
    if (object->list == &WetSceneryList) gSceneryHooks.ForgetFishCover(object);
    object->Unlink();
}

// Counts up to the first null, so shapes behind an empty slot are not used, and a category whose
// first slot is null counts as having none.
u32 ShapeCount(const SceneryCategory& c) {
    u32 n = 0;
    while (n < kScatterShapeSlots && c.shapes[n] != nullptr) ++n;
    return n;
}

// log2 of a terrain square's side in world units (0 without a terrain).
u32 TerrainShift(const KovraTerrain* terrain) {
    // The clamp to 0..30 also keeps the subtraction from kMaxCellShiftSum in LoadScatterFile from
    // wrapping below zero.
    return terrain != nullptr ? static_cast<u32>(std::clamp<i32>(terrain->squareShift, 0, static_cast<i32>(kMaxCellShiftSum))) : 0;
}

// The shift of the category's scatter cells: at most kMaxCellShiftSum.
u32 CellShift(const SceneryCategory& c, const KovraTerrain* terrain) {
    // Added in 64 bits so that a large cellShift cannot wrap to a small one. A cellShift of 3 over
    // a terrain shift of 5 gives 8, cells 256 units wide.
    return static_cast<u32>(std::min<u64>(u64{c.cellShift} + TerrainShift(terrain), kMaxCellShiftSum));
}

// Height and material byte of the square under world (x, y); false off the
// grid or where the grid has no data.
bool GroundAt(KovraTerrain* terrain, f32 x, f32 y, f32* height, u8* material) {
    SurfaceInfo info;
    GridFile* grid = terrain->Grid();
    if (grid == nullptr || !terrain->GetSurfaceInfo(GridPointF{x, y}, &info)) return false;
    const i32 size = terrain->blockSize;
    // World units become square indices, then a block and a square within it. With squareShift 3
    // and blockSize 64, x = 1000 is square 125: block 1, column 61. Squares are stored row by row.
    const i32 sx = Trunc(x) >> terrain->squareShift;
    const i32 sy = Trunc(y) >> terrain->squareShift;
    // Comes before the divisions: it keeps out a zero divisor and negative remainders, which would
    // index before the array. The INT32_MIN that Trunc gives for NaN or huge values is rejected
    // here as well.
    if (size <= 0 || sx < 0 || sy < 0) return false;
    const GridBlock* block = grid->GetBlock(GridPoint{sx / size, sy / size});
    if (block == nullptr || block->squares == nullptr) return false;
    *height = info.height;
    *material = static_cast<u8>(block->squares[(sy % size) * size + (sx % size)] >> SquareWord::kMaterialShift);
    return true;
}

}  // namespace

// ---- loading -------------------------------------------------------------------------------

void ObjectManager::LoadScatterFile(const char* fileName) {
    // The built-in categories stand in only when the file cannot be opened. A file that opens but
    // has no readable "RND:" chunk leaves the list empty, and the lake then has no scatter.
    categories.clear();
    GSBFile file;
    if (fileName == nullptr || !file.Open(fileName, "rb")) {
        categories = BuiltInCategories();
        return;
    }
    const u32 maxCellShift = kMaxCellShiftSum - TerrainShift(terrain);
    // Runs parallel to categories. The name ids wait here until the "TAG:" list has been read, so
    // both vectors must be cut to the same length.
    std::vector<std::array<u32, kScatterShapeSlots>> ids;
    u32 version = 0;
    u32 count = 0;
    if (file.FindChunk("RND:", 1) && file.GetChunkLength() >= 4 && le::ReadU16(file, version) &&
        le::ReadU16(file, count)) {
        const u32 size = version >= kClusterVersion ? kRecordBytes : kOldRecordBytes;
        // A count the chunk cannot hold is cut to the records it does hold
        // (the file is damaged), and a count past what a lake holds to that.
        const u32 held = (file.GetChunkLength() - 4) / size;
        if (count > held) file.ReportDamage("its scatter categories run past the end of their chunk");
        // A version 5 chunk of 1000 bytes holds (1000 - 4) / 160 = 6 records, so a stated count of
        // 20 becomes 6.
        count = std::min({count, held, kMaxScatterCategories});
        categories.resize(count);
        ids.resize(count);
        // The fields read below end at byte 156, so they fit both record sizes. The last four
        // bytes of a longer record are read past but not used; clusterFactor is set from the name
        // further down.
        u8 r[kRecordBytes] = {};
        for (u32 i = 0; i < count; ++i) {
            // A short read keeps the i complete records before it and drops the partial one.
            if (file.Read(r, size) != size) {
                file.ReportDamage("its scatter chunk runs past the end of the file");
                categories.resize(i);
                ids.resize(i);
                break;
            }
            SceneryCategory& c = categories[i];
            std::memcpy(c.name, r, sizeof c.name - 1);
            // The record need not hold a terminator, so one is forced before the name is compared
            // as a string.
            c.name[sizeof c.name - 1] = 0;
            for (u32 s = 0; s < kScatterShapeSlots; ++s) ids[i][s] = le::LoadU32(r + 32 + 4 * s);
            c.classMask = le::LoadU16(r + 112);
            const u32 minBits = le::LoadU32(r + 116), maxBits = le::LoadU32(r + 120), thresholdBits = le::LoadU32(r + 136);
            // The bits are copied rather than converted: the record holds the floats' own bit
            // patterns.
            std::memcpy(&c.min, &minBits, 4);
            std::memcpy(&c.max, &maxBits, 4);
            std::memcpy(&c.scatterThreshold, &thresholdBits, 4);
            c.rules = le::LoadU32(r + 124);
            // Keeps cellShift plus the terrain shift within 30: over a terrain shift of 5 at most
            // 25 is taken.
            c.cellShift = std::min(le::LoadU32(r + 128), maxCellShift);
            c.objectsPerCell = std::min(le::LoadU32(r + 132), kMaxObjectsPerCell);
            c.objectFlags = le::LoadU32(r + 140);
            if (version < kNewFlagsVersion) c.objectFlags = ConvertOldFlagWord(c.objectFlags);
            // Replaced by BuildScatterPools, which computes the number the pool is really laid out
            // with.
            c.poolObjectsPerCell = le::LoadU32(r + 144);
            // A mask of window slots still to be filled: StreamScatter uses its low nine bits on
            // the first pass that gets that far, then clears it.
            c.retry = le::LoadU32(r + 148);
            c.region = le::LoadU32(r + 152);
        }
    }

    // The file's ids name texts of its "TAG:" list; the slots keep the
    // lake-wide copy of each name.
    NameTableClear(kFileNameDomain);
    // The domain is cleared first so that names from an earlier file cannot answer this file's
    // ids.
    if (file.FindChunk("TAG:", 1)) NameTableRead(kFileNameDomain, &file, nullptr);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        for (u32 s = 0; s < kScatterShapeSlots; ++s) {
            const char* text = ids[i][s] != 0 ? NameTableGet(kFileNameDomain, ids[i][s]) : nullptr;
            // A name leading out of the game's directories names no shape.
            if (text != nullptr && !IsContainedResourceName(text)) text = nullptr;
            const u32 id = text != nullptr ? NameTableAdd(kShapeNameDomain, 0, text) : 0;
            categories[i].shapes[s] = id != 0 ? NameTableGet(kShapeNameDomain, id) : nullptr;
        }
    }
    // The slots point only at the kShapeNameDomain copies by now, so the file's own texts can go.
    NameTableClear(kFileNameDomain);
    file.Close();

    // -1 turns ring placement off in FillScatterCell and gives each object a random point of its
    // own; 0 turns it on with rings one radius apart.
    for (SceneryCategory& c : categories)
        c.clusterFactor = StrICompare(c.name, "Lily Pad") == 0 || StrICompare(c.name, "Algae") == 0 ? 0.0f : -1.0f;
}

// ---- the pools -----------------------------------------------------------------------------

void ObjectManager::BuildScatterPools() {
    // The pools own their objects, so the old ones must be freed before the vector is resized for
    // the new categories.
    FreeScatterPools();
    SeedScatter(kPoolSeed);
    // The new pools have placed nothing yet: the next stream fills the whole
    // window, wherever the last lake's camera stood.
    gSceneryState.lastCamera[0] = gSceneryState.lastCamera[1] = 0.0f;
    // Zero means that no level has been seen yet, so the first stream does not treat the lake's
    // level as a change.
    gSceneryState.lastWaterLevel = 0.0f;
    // Pools and categories share an index; a category without shapes keeps an empty pool so that
    // the numbering holds.
    pools.resize(categories.size());
    // Each shape name is resolved (a path search) and locked once for all
    // its objects; the objects take their own locks.
    ResourceManager* manager = GetResourceManager();
    std::map<std::string, ResourceObject*> resolved;
    const auto entryOf = [&](const char* name) -> ResourceObject* {
        const auto [at, fresh] = resolved.try_emplace(name, nullptr);
        // A name that failed to resolve stays in the map as null, so its search is not repeated
        // for other slots.
        if (fresh && manager != nullptr)
            if (const char* bare = ResolveResourceName(name)) at->second = manager->Lock(bare);
        return at->second;
    };
    // Counted down in whole windows of nine cells. With 50 left, a category gets at most 50 / 9 =
    // 5 objects per cell, takes 45 and leaves 5; the next one with shapes gets 0. As perCell never
    // exceeds budget / 9, the subtraction cannot wrap.
    u32 budget = kMaxScatterObjects;
    for (std::size_t ci = 0; ci < categories.size(); ++ci) {
        SceneryCategory& c = categories[ci];
        std::vector<Object*>& pool = pools[ci];
        // The categories after those that used up the objects a lake may hold get fewer.
        const u32 perCell = std::min({c.objectsPerCell, kMaxObjectsPerCell, budget / kWindowCells});
        c.poolObjectsPerCell = perCell;
        const u32 shapes = ShapeCount(c);
        if (shapes == 0) continue;
        budget -= kWindowCells * perCell;
        // Laid out by slot: slot s owns entries s * perCell to s * perCell + perCell - 1, so with
        // 10 per cell slot 4 has 40 to 49. StreamScatter and FillScatterCell rely on this order.
        pool.assign(static_cast<std::size_t>(kWindowCells) * perCell, nullptr);
        std::array<ResourceObject*, kScatterShapeSlots> entries{};
        for (u32 s = 0; s < shapes; ++s) entries[s] = entryOf(c.shapes[s]);
        // The flag word of the first object of each shape slot (0: none yet).
        std::array<Object*, kScatterShapeSlots> first{};
        for (Object*& entry : pool) {
            const u32 pick = Roll(shapes);
            auto* object = new Object(c.shapes[pick], entries[pick], lakeView);
            // An object without an instance leaves its entry null, so code that walks a pool must
            // test for null.
            if (object->instance == nullptr) {
                delete object;
                continue;
            }
            // Up to 6.2830 radians, a full turn about the vertical axis.
            object->rotation = Point3F{0.0f, 0.0f, static_cast<f32>(Roll(62831)) * 0.0001f};
            object->heightOffset = (c.objectFlags & ObjectFlag::kFloatOnWater) != 0 ? 0.1f : 0.0f;
            object->scaleX = object->scaleY = object->scaleZ = 0.0f;
            // Rates from 0.25 to 0.49, and a start time moved by up to 9.99, keep objects of one
            // shape from moving in step.
            object->animRate = static_cast<f32>(Roll(25)) * 0.01f + 0.25f;
            object->time += static_cast<f32>(Roll(1000)) * 0.01f;
            object->scatterThreshold = c.scatterThreshold;
            if (first[pick] == nullptr) {
                object->objectFlags |= c.objectFlags | ObjectFlag::kScattered;
                if (IsUnderwaterPlant(c.shapes[pick])) object->objectFlags |= ObjectFlag::kSoftObstacle;
                first[pick] = object;
            } else {
                // Replaces the word set by the constructor, so objects of one shape slot share
                // their flags, including kAnimate if the first one has a sequence.
                object->objectFlags = first[pick]->objectFlags;
            }
            if (object->GetSequenceCount() > 0) {
                object->objectFlags |= ObjectFlag::kAnimate;
                object->SetSequence(0);
            }
            entry = object;
        }
    }
    // An entry is non-null only if there was a manager, so manager needs no test here. The table's
    // locks last until now so that the shapes stay held while objects are still being made from
    // them.
    for (const auto& [name, entry] : resolved)
        if (entry != nullptr) manager->Unlock(entry);
}

void ObjectManager::FreeScatterPools() {
    for (std::vector<Object*>& pool : pools) {
        for (Object* object : pool) {
            if (object == nullptr) continue;
            // Unlinking comes before the delete, or the scenery lists and the fish cover would
            // keep a pointer to freed memory.
            TakeOut(object);
            delete object;
        }
    }
    pools.clear();
}

// ---- streaming -----------------------------------------------------------------------------

void ObjectManager::StreamScatter(const Point3F* camera, bool force) {
    if (camera == nullptr) return;
    const f32 level = lakeView.WaterLevel();
    // Done ahead of the camera tests below, so floating objects follow a change of level even
    // while the camera stands still.
    if (level != gSceneryState.lastWaterLevel && gSceneryState.lastWaterLevel != 0.0f) {
        for (std::vector<Object*>& pool : pools)
            for (Object* object : pool)
                if (object != nullptr && (object->objectFlags & ObjectFlag::kFloatOnWater) != 0)
                    object->position.z = object->GetRestingHeight(true);
    }
    gSceneryState.lastWaterLevel = level;
    if (categories.empty() || terrain == nullptr) return;
    if (force) gSceneryState.lastCamera[0] = gSceneryState.lastCamera[1] = 0.0f;
    const f32 dx = camera->x - gSceneryState.lastCamera[0];
    const f32 dy = camera->y - gSceneryState.lastCamera[1];
    // Less than a millionth of a unit on both axes counts as standing still. Slots marked for
    // retry therefore wait until the camera moves.
    if (dx * dx < 1e-12f && dy * dy < 1e-12f) return;

    const i64 oldX = Trunc(gSceneryState.lastCamera[0]), oldY = Trunc(gSceneryState.lastCamera[1]);
    const i64 newX = Trunc(camera->x), newY = Trunc(camera->y);
    for (std::size_t ci = 0; ci < categories.size() && ci < pools.size(); ++ci) {
        SceneryCategory& c = categories[ci];
        const u32 s = CellShift(c, terrain);
        // The shift rounds down for negative positions too: with s = 6, x = 130 is cell 2 and x =
        // -5 is cell -1.
        const i64 ox = oldX >> s, oy = oldY >> s, nx = newX >> s, ny = newY >> s;
        // The window cells to fill, by slot; each slot names one cell of the new window.
        u32 fill = 0;
        if (ox != nx || oy != ny) {
            // After a step of one cell only the newly exposed edge is filled. Going from column 4
            // to 5 exposes column 6, which takes the slots of column 3, just left behind. A
            // diagonal step marks a column and a row that share a corner, five slots in all. A
            // longer jump refills all nine.
            if (std::abs(nx - ox) <= 1 && std::abs(ny - oy) <= 1) {
                const i64 col = nx + (nx - ox);
                const i64 row = ny + (ny - oy);
                for (i64 k = -1; k <= 1; ++k) {
                    if (nx != ox) fill |= 1u << WindowSlot(col, ny + k);
                    if (ny != oy) fill |= 1u << WindowSlot(nx + k, row);
                }
            } else {
                fill = kWindowMask;
            }
        }
        // Cleared before the loop, which sets a slot's bit again if filling it still fails.
        fill |= c.retry & kWindowMask;
        c.retry = 0;

        std::vector<Object*>& pool = pools[ci];
        const u32 perCell = c.poolObjectsPerCell;
        for (i64 y = ny - 1; y <= ny + 1; ++y) {
            for (i64 x = nx - 1; x <= nx + 1; ++x) {
                const u32 slot = WindowSlot(x, y);
                if ((fill & (1u << slot)) == 0) continue;
                // In 64 bits, since with s = 30 cell 2 starts at 2147483648, beyond an i32. The
                // bounds are tested before the origin is narrowed.
                const i64 originX = x * (i64{1} << s), originY = y * (i64{1} << s);
                // Outside the world the slot's objects still belong to the cell that left the
                // window, so they are taken out. No retry bit is set, as there will never be
                // ground here.
                if (originX < 0 || originY < 0 || originX >= terrain->worldExtent[0] ||
                    originY >= terrain->worldExtent[1]) {
                    for (u32 k = 0; k < perCell && slot * perCell + k < pool.size(); ++k)
                        if (Object* object = pool[slot * perCell + k]) TakeOut(object);
                    continue;
                }
                const i32 origin[2] = {static_cast<i32>(originX), static_cast<i32>(originY)};
                if (FillScatterCell(pool, origin, static_cast<u32>(ci)))
                    cullStateChanged = 1;
                else
                    c.retry |= 1u << slot;
            }
        }
    }
    // Stored only after the loop, because each category compares its own cells against the old
    // position.
    gSceneryState.lastCamera[0] = camera->x;
    gSceneryState.lastCamera[1] = camera->y;
}

bool ObjectManager::FillScatterCell(std::vector<Object*>& pool, const i32 cellOrigin[2], u32 categoryIndex) {
    // The false returns all come before the first object is touched, so the slot keeps its old
    // objects and the caller marks it for retry.
    if (terrain == nullptr || categoryIndex >= categories.size() || terrain->blockSize <= 0) return false;
    const SceneryCategory& c = categories[categoryIndex];
    const i32 X = cellOrigin[0], Y = cellOrigin[1];
    if (X < 0 || Y < 0) return false;
    const GridPoint block{(X >> terrain->squareShift) / terrain->blockSize,
                          (Y >> terrain->squareShift) / terrain->blockSize};
    // Only the block under the cell's origin corner is required here; GroundAt checks the ground
    // again for each point.
    const BlockLightRecord* record = terrain->FindBlockRecord(block);
    if (record == nullptr || record->block == nullptr || record->block->squares == nullptr) return false;

    const u32 s = CellShift(c, terrain);
    const u32 L = 1u << s;
    // The seed depends only on cell and category, so a cell left and entered again draws the same
    // points. Cell (5, 3) of category 2 gives 3 * 65536 + 2 + 5 = 196615.
    SeedScatter((static_cast<i64>(Y >> s) << 16) + categoryIndex + (X >> s));

    // The pool's first object stands for the size of them all. With radius 2 and factor 0 the
    // rings lie 2 units apart.
    const f32 r0 = !pool.empty() && pool[0] != nullptr ? pool[0]->radius : 0.0f;
    const f32 spacing = r0 * (1.0f + c.clusterFactor);
    u32 ring = 0;
    f32 radius = spacing;
    // Sixty degrees in radians: six places on the first ring, with the step halved for each
    // further ring.
    f32 angleStep = 1.0472f;
    i64 base[2] = {0, 0};
    bool placed = false;
    f32 lift = 0.0f;
    const f32 level = lakeView.WaterLevel();
    const u32 perCell = c.poolObjectsPerCell;
    const u32 slot = WindowSlot(X >> s, Y >> s);

    // Places entry k's object; false rejects the point (the object stays unlinked).
    const auto place = [&](Object* object, u32 k) -> bool {
        // Both numbers are drawn even when ring placement below does not use them, so the later
        // draws do not shift.
        const u32 u = Roll(L);
        const u32 v = Roll(L);
        i64 offset[2] = {v, u};
        if (c.clusterFactor >= 0.0f && placed) {
            const u32 kRing = k / 6;
            if (kRing > ring) {
                radius += spacing;
                angleStep *= 0.5f;
                ring = kRing;
            }
            // If entry 0 was placed, entry 7 opens ring 1: the radius is twice the spacing, the
            // step 0.5236, and the angle 7 * 0.5236 = 3.665 radians.
            const f32 angle = static_cast<f32>(k % (u64{6} << ring)) * angleStep;
            offset[0] = base[0] + Trunc(std::cos(angle) * radius);
            offset[1] = base[1] + Trunc(std::sin(angle) * radius);
            if (offset[0] >= L || offset[1] >= L) return false;
        } else {
            // Overwritten by each attempt until a point is accepted; that one then stays the
            // centre of the rings.
            base[0] = offset[0];
            base[1] = offset[1];
        }
        const f32 px = static_cast<f32>(X + offset[0]);
        const f32 py = static_cast<f32>(Y + offset[1]);

        // The category's rules; each may reject the point.
        if ((c.rules & (ScatterRule::kTerrainClass | ScatterRule::kHeightBand | ScatterRule::kDepthBand)) != 0) {
            f32 h = 0.0f;
            u8 material = 0;
            if (!GroundAt(terrain, px, py, &h, &material)) return false;
            // One common bit is enough: a mask of 0x2 accepts material 9, whose word is 0x3, and
            // refuses material 5, whose word is 0.
            if ((c.rules & ScatterRule::kTerrainClass) != 0 &&
                (material >= kClassTableSize || (kTerrainClass[material] & c.classMask) == 0))
                return false;
            // Rejects only when h is below the band's floor and above its
            // top at once: with min at most max that never happens.
            if ((c.rules & ScatterRule::kHeightBand) != 0 && h < c.min + level && h > c.max + level) return false;
            // Positive under water. For a band of 2 to 1000 and a level of 100, ground at 97 is
            // accepted and ground at 99 refused.
            const f32 depth = level - h;
            if ((c.rules & ScatterRule::kDepthBand) != 0 && (depth < c.min || depth > c.max)) return false;
        }
        // A region of 0 means no restriction, even with the rule set.
        if ((c.rules & ScatterRule::kRegion) != 0 && c.region != 0 && terrain->GetSurfaceClassAt(px, py) != c.region)
            return false;
        // Compares squared distances with the objects of every scenery list, whatever their
        // category: radii of 2 and 3 need 5 units between centres. The object itself was unlinked
        // before the call, so it cannot crowd itself out. The outcome depends on what stands
        // nearby at the time.
        if ((c.rules & ScatterRule::kSpacing) != 0) {
            bool crowded = false;
            for (i32 li = 0; li < kSceneryListCount && !crowded; ++li) {
                for (Object* o = SceneryList(li)->next; o != nullptr && !crowded; o = o->next) {
                    if (o->instance == nullptr) continue;
                    const f32 ex = o->position.x - px, ey = o->position.y - py;
                    const f32 reach = o->radius + object->radius;
                    crowded = ex * ex + ey * ey < reach * reach;
                }
            }
            if (crowded) return false;
        }

        object->position = Point3F{px, py, 0.0f};
        // The resting height is found from the object's own position, so x and y have to be stored
        // first.
        object->position.z = object->GetRestingHeight(true);
        if (c.clusterFactor >= 0.0f) {
            placed = true;
            object->position.z += lift;
        }
        // Position and lift are final before the transform is built, and the object is linked only
        // after that, so no list shows it at its old place.
        object->UpdateTransform();
        object->InsertInList(ChooseList(object));
        MarkWaterSide(object);
        return true;
    };
    for (u32 k = 0; k < perCell; ++k) {
        const std::size_t index = static_cast<std::size_t>(slot) * perCell + k;
        Object* object = index < pool.size() ? pool[index] : nullptr;
        if (object == nullptr) continue;
        TakeOut(object);
        // The result is not needed: a rejected object gets no second point and stays out of the
        // lists until its slot is filled again, which leaves the cell thinner.
        place(object, k);
        // Grows for rejected entries too, so clustered objects that overlap never share exactly
        // the same added height.
        lift += 0.001f;
    }
    // True even if each point was rejected: the same seed would draw the same points, so the slot
    // is not marked for retry.
    return true;
}

}  // namespace world
