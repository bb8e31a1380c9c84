// The lake's scenery: the placement file of hand-placed objects (read cell by
// cell as the terrain's blocks come and go, written back on save), the scenery
// manager that owns them, the random scatter pools laid out around the camera
// and the adaptive culling that holds the frame rate in its band.
#pragma once

#include <string>
#include <vector>

#include "app/gametime.h"
#include "base/gsbfile.h"
#include "base/hooktable.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace world {

class KovraTerrain;
class ObjectManager;

// ---- the placement file ("<lake>.shp") --------------------------------------------------
inline constexpr u16 kSceneryFileVersion = 10;   // the version written
inline constexpr u16 kSceneryV1CellShift = 11;   // version 1 stores no cell shift
inline constexpr u32 kMaxSceneryName = 255;      // characters before the NUL

// One entry of the cell table (12 bytes in the file).
struct SceneryCellEntry {
    u32 key = 0;     // (cellY << 16) + cellX
    u32 offset = 0;  // of the cell's object block from the start of the file
    u16 count = 0;   // objects in the block (the block's own count is the one read)
    u8 loaded = 0;   // in memory: 1 while the cell's objects are live
    u8 pad = 0;
};

// The key of cell (x, y).
inline u32 SceneryCellKey(u32 x, u32 y) { return (y << 16) + x; }
// Bytes of one object record in a file of the version: 30, 46, 50 or 54.
u32 SceneryRecordSize(u16 version);
// Old flag word (versions below 7; scatter categories below version 4) to the
// flags of today: bit 16 -> 0, 17 -> 1, 28..31 -> 2..5, the rest dropped.
u32 ConvertOldFlagWord(u32 old);

// The four render lists every scenery walk visits, in this order.
inline constexpr i32 kSceneryListCount = 4;
Object* SceneryList(i32 i);  // WetSceneryList, DrySceneryList, FishList, GameObjectList

// A record of the placement file whose shape did not load: kept as read so
// that a save writes it back.
struct KeptSceneryRecord {
    u32 cellKey = 0;  // the cell it was read from
    std::string name;
    Point3F position{};
    Point3F rotation{};
    f32 heightOffset = 0, scale = 1.0f, animRate = 1.0f, scatterThreshold = 0;
    u32 shapeWord = 0;
    u32 flags = 0;
    i32 priority = 0;
};

// The open placement file of the current lake.
class ObjectFile : public GSBFile {
public:
    explicit ObjectFile(ObjectManager* owner);
    ~ObjectFile() override;

    // Opens (always "rb"), reads the "SHP:" chunk's header, cell table (loaded
    // flags cleared) and names; keeps the file open. False when it cannot be
    // opened or holds no "SHP:" chunk.
    bool Open(const char* name, const char* mode);
    void Close();
    // Binary search of the cell table; null when the key has no cell.
    SceneryCellEntry* FindCell(u32 key);
    // Creates the cell's objects (into `list`, or each into the manager's
    // choice when null); the number created (0 when loaded already).
    u16 LoadCell(u32 key, Object* list);
    // Destroys the cell's placed objects; the number destroyed.
    u16 UnloadCell(u32 key);
    // Writes every placed object of the lists as a version-10 file; cellShift
    // <= 0 keeps the shift of the file read. False when it cannot be created.
    bool Write(const char* name, Object* const* lists, i32 listCount, i32 cellShift);
    // The file's own byte writer stays callable next to the one above.
    using GSBFile::Write;

    // Fields added to the file, in order.
    u16 version = 0;
    u16 cellShift = 0;
    u16 cellCount = 0;
    std::vector<SceneryCellEntry> cells;
    std::vector<std::string> names;
    i32 listCounts[kSceneryListCount] = {0, 0, 0, 0};  // live placed objects per list
    // Records of the cells read so far whose shapes did not load.
    std::vector<KeptSceneryRecord> unloadable;
    // Off while a save loads the cells that are not live: their weigh-in
    // place makes no station then.
    bool createStations = true;
    std::string fileName;
    ObjectManager* owner;
    u32 chunkEnd = 0;  // file offset where the "SHP:" data ends: nothing is read past it
};

// ---- random scatter ("<lake>.rnd") ------------------------------------------------------
inline constexpr u32 kScatterShapeSlots = 20;
inline constexpr u32 kMaxObjectsPerCell = 256;
// What a lake's scatter may hold: categories read from its file, and pool
// objects in all (a 3 x 3 window of cells per category). A frame draws far
// fewer; past these the file is cut, so that no file can make the lake's
// loading build objects without end.
inline constexpr u32 kMaxScatterCategories = 32;
inline constexpr u32 kMaxScatterObjects = 16384;
// The first milfoil shape. Lists of names spell it in one way only, this
// one; names are compared without case ("Uwmilfoil01@.qvx" matches).
inline constexpr char kMilfoilShape[] = "uwmilfoil01@.qvx";

// One scatter category (a 160-byte record in the file; in memory the shape
// slots hold names).
struct SceneryCategory {
    char name[32] = {};
    const char* shapes[kScatterShapeSlots] = {};  // null ends the list; names owned by the name table
    u16 classMask = 0;
    f32 min = 0, max = 0;
    u32 rules = 0;           // ScatterRule bits
    u32 cellShift = 0;       // a scatter cell is 2^(cellShift + terrain shift) units square
    u32 objectsPerCell = 0;
    f32 scatterThreshold = 0;
    u32 objectFlags = 0;
    u32 poolObjectsPerCell = 0;  // objectsPerCell when the pools were built
    u32 retry = 0;               // window cells (bit 3 x row + column) to fill at the next move
    u32 region = 0;              // rule 16's region id (0: off)
    f32 clusterFactor = -1.0f;   // < 0: own random points; >= 0: ring the first one
};

namespace ScatterRule {
inline constexpr u32 kTerrainClass = 1;
inline constexpr u32 kHeightBand = 2;
inline constexpr u32 kDepthBand = 4;
inline constexpr u32 kSpacing = 8;
inline constexpr u32 kRegion = 16;
}  // namespace ScatterRule

// ---- the manager --------------------------------------------------------------------------
class ObjectManager {
public:
    // The manager's objects ask lakeView, as does its scatter.
    explicit ObjectManager(KovraTerrain* terrain, const LakeView& lakeView = GameLakeView());
    virtual ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // Scatter file (the name with ".rnd"), pools, then the placement file.
    virtual void Load(const char* fileName);
    // Every cell loaded into a temporary list, the file written, the
    // temporary objects destroyed, the file re-opened. The writer's result.
    virtual bool Save(const char* fileName);
    // Destroys the objects of the list (every scenery list when null) that
    // have a bit of mask.
    virtual void UnloadObjects(Object* list, u32 mask);
    // Cell (x, y) in grid blocks.
    virtual u16 LoadCell(const u32 cell[2], Object* list);
    virtual u16 UnloadCell(const u32 cell[2]);
    virtual void Clear();

    // Once per fishing frame: scatter streaming and the cull controller;
    // camera null: no camera.
    void Update(const Point3F* camera);
    Object* ChooseList(const Object* object) const;
    void MarkWaterSide(Object* object) const;
    // Hides the farthest objects of the most cullable groups; the number of
    // hidden candidates.
    i32 ApplyCullFraction(f32 fraction, const Point3F* camera);

    // Scatter (random placement around the camera).
    void LoadScatterFile(const char* fileName);
    void BuildScatterPools();
    void FreeScatterPools();
    void StreamScatter(const Point3F* camera, bool force);
    bool FillScatterCell(std::vector<Object*>& pool, const i32 cellOrigin[2], u32 categoryIndex);

    const LakeView& lakeView;
    // Fields, in order.
    ObjectFile file;
    KovraTerrain* terrain;
    std::vector<std::vector<Object*>> pools;  // one per category: 9 x objectsPerCell
    std::vector<SceneryCategory> categories;
    GameTimer stopwatch{0, GAMETIMER_NO_LIMIT};  // game milliseconds
    i32 lastFrameTime = 0;
    f32 appliedFraction = 0;
    u8 enabled = 1;
    f32 waterLevel = 0;
    u8 cullStateChanged = 0;
};

// The scenery manager of the current lake (null outside a lake).
extern ObjectManager* gObjectManager;

// What the scenery asks of pieces kept elsewhere; every default is plain.
struct SceneryHooks {
    // Every fish forgets the object as its cover (before it is destroyed).
    void (*ForgetFishCover)(Object* object) = KV_HOOK_REQUIRED(SceneryHooks, ForgetFishCover);
    // Builds the weigh-in station from the marker's shape name, position,
    // rotation and scale.
    void (*CreateWeighStation)(const char* shapeName, const Point3F& position, const Point3F& rotation,
                               f32 scale) = KV_HOOK_REQUIRED(SceneryHooks, CreateWeighStation);
    // The station goes with the scenery of the lake that placed it.
    void (*DestroyWeighStation)() = KV_HOOK_REQUIRED(SceneryHooks, DestroyWeighStation);
};
extern SceneryHooks gSceneryHooks;

// ---- process-wide state -------------------------------------------------------------------

// What the cull controller keeps from frame to frame and from lake to lake.
struct CullController {
    f32 fraction[2] = {0.0f, 0.0f};  // camera above the water, below it
    bool below = false;              // the side of the last frame
    f32 culling = -1.0f;             // the last "Culling" value seen
    f32 low = 0.0f, high = 0.0f;     // the band, frames per second
    i32 direction = 0;               // -1 more culling, +1 less, 0 inside the band
    f32 outside = 0.0f;              // seconds spent outside the band
};

// Objects of one cull weight, and how many of them are to be hidden.
struct CullGroup {
    f32 threshold = 0;  // the objects' scatterThreshold
    f32 adjusted = 0;
    f32 share = 0;
    i32 target = 0;
    i32 hidden = 0;
    struct Member {
        Object* object;
        f32 distance;
    };
    std::vector<Member> members;
};

// What the scenery keeps for the whole run: the cull controller and its
// groups, and the scatter's generator and the camera position and water
// level its streaming saw last.
struct SceneryState {
    CullController cull;
    // Largest threshold first; kept (with the member arrays' storage) from
    // call to call, its members refilled by every call.
    std::vector<CullGroup> cullGroups;
    RandomGenerator scatterRandom;
    f32 lastCamera[2] = {0.0f, 0.0f};
    f32 lastWaterLevel = 0.0f;

    // Back to the start of the run.
    void Reset() { *this = SceneryState{}; }
};
extern SceneryState gSceneryState;

}  // namespace world
