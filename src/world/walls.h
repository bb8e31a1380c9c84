// The lake's walls: vertical textured strips along polylines over the terrain,
// read from the lake's ".wal" file, textured from the numbered material lists
// "<base><n>.qmt", settled on and lit by the terrain blocks as they become
// live, and drawn far to near in the frame's wall pass.
#pragma once

#include <string>
#include <vector>

#include "core/mathlib.h"
#include "engine3d/gridblock.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GS3DBuffer;
struct GFXBitmap;
struct ResourceObject;
namespace VX {
class MaterialList;
}

namespace world {

class KovraTerrain;
class WallManager;

// The ".wal" file: one "WAL:" chunk whose u16 version is one of these (later
// versions read as the last).
inline constexpr u16 kWallVersionOld = 1000;      // 8-byte head, no point values
inline constexpr u16 kWallVersionNames = 1001;    // a name list, u8 wall byte
inline constexpr u16 kWallVersionLongByte = 1002;  // u32 wall byte, walls split at kMaxWallPoints
inline constexpr u16 kWallVersion = 1003;          // u8 wall byte, split
// From version 1002 a wall holds at most this many points; the rest go on in another wall.
inline constexpr i32 kMaxWallPoints = 500;
// Height of every version 1000 wall (world units).
inline constexpr f32 kOldWallHeight = 8.0f;
// The bottom z of a point not yet settled on the terrain.
inline constexpr f32 kUnsettledZ = -9999.0f;
// Point values: the two end pieces, and a middle piece chosen at random.
inline constexpr u8 kWallLeftEnd = 0;
inline constexpr u8 kWallRightEnd = 1;
inline constexpr u8 kWallRandomPiece = 255;

// One vertex of a wall's mesh.
struct WallVertex {
    Point3F position;
    Point3F normal;
};

// The faces of one segment (from point i to point i + 1).
struct WallFace {
    static constexpr u8 kEndFace = 1;     // an end piece (point value 0 or 1)
    static constexpr u8 kRandomFace = 2;  // a middle piece chosen at random
    i32 material = 0;  // index into the wall's material list
    u8 flags = 0;
};

class Wall {
public:
    // Four vertices per point, from the bottom: the foot, the break twice
    // (one for the lower part, one for the upper) and the top.
    static constexpr i32 kVerticesPerPoint = 4;

    i32 PointCount() const { return static_cast<i32>(vertices.size()) / kVerticesPerPoint; }
    f32 BottomZ(i32 point) const { return vertices[static_cast<std::size_t>(point) * 4].position.z; }
    bool Settled(i32 point) const { return BottomZ(point) != kUnsettledZ; }

    i32 material = 0;                  // index of the material list (clamped to the last when drawn)
    std::vector<WallVertex> vertices;  // kVerticesPerPoint per point
    std::vector<TextureCoord> texCoords;  // one per vertex
    std::vector<u8> pointValues;       // one per point (0 for version 1000 files)
    std::vector<u16> shades;           // per point: the terrain light sample (0xFFFF until lit)
    std::vector<WallFace> faces;       // one per segment
    f32 height = 0;                    // H
    WallManager* manager = nullptr;
    f32 breakFraction = 1.0f;          // f of the material list when built
    u32 wallByte = 0;
    f32 bounds[4] = {0, 0, 0, 0};      // min x, min y, max x, max y of the points
    i32 unsettled = 0;                 // points whose bottom is still kUnsettledZ
    f32 base = 0;                      // the foot's height above the terrain
};

// One wall as the draw pass takes it: the range of its points to draw, and
// per point of that range the vertex shades and the fog value handed to the
// engine.
struct WallDraw {
    Wall* wall = nullptr;
    i32 first = 0, last = 0;  // points, inclusive
    f32 distance = 0;         // sort key: 2D distance of the nearest point of the range
    struct Point {
        f32 shade[4];  // bottom, lower break, upper break, top
        f32 fog;       // 0 none .. 0.99
    };
    std::vector<Point> points;  // last - first + 1
};

class WallManager {
public:
    WallManager() = default;
    explicit WallManager(KovraTerrain* terrain) : terrain_(terrain) {}
    virtual ~WallManager();
    WallManager(const WallManager&) = delete;
    WallManager& operator=(const WallManager&) = delete;

    // Opens the file, finds its "WAL:" chunk, loads the material lists of
    // materialBaseName (without rebuild), then reads the walls; a wall byte
    // of 0 in the file takes defaultByte. False when the file cannot be
    // opened or holds no "WAL:" chunk.
    virtual bool Load(const char* fileName, const char* materialBaseName, u8 defaultByte);
    // The walls of a "WAL:" chunk's bytes (version first), appended; false
    // for a chunk too short for its version. *cut (when not null) tells
    // whether the bytes end inside a wall's header or point: the walls read
    // up to there are kept, but the chunk is damaged. The material lists must
    // be loaded first (random pieces are chosen among their materials).
    bool ReadWalls(const u8* data, std::size_t size, u8 defaultByte, bool* cut = nullptr);

    // Null or empty does nothing. Otherwise drops the lists and loads
    // "<base>1.qmt", "<base>2.qmt", ... until one is missing or empty; with
    // rebuild, walls whose break fraction changed move their break vertices.
    void LoadMaterialLists(const char* baseName, bool rebuild);
    i32 MaterialListCount() const { return static_cast<i32>(lists_.size()); }
    VX::MaterialList* MaterialListAt(i32 index) const;
    const std::string& MaterialListName(i32 index) const { return lists_[static_cast<std::size_t>(index)].name; }
    f32 BreakFractionAt(i32 index) const { return lists_[static_cast<std::size_t>(index)].fraction; }

    // A terrain block became live: walls over it join the active set, their
    // points inside it are settled on the terrain and take its light.
    void AddBlockWalls(GridPoint block);
    // A block was dropped: walls over it leave the active set.
    void RemoveBlockWalls(GridPoint block);
    // The block's light changed: active walls' points inside it take it again.
    void RelightBlock(GridPoint block);

    // The larger of d and the terrain's own visible distance.
    void SetVisibleDistance(f32 d);
    // Keep far at least near + 1 (moving the other end); fog scale 1 / (max(far - near, 1) x 1.02).
    void SetFogNear(f32 n);
    void SetFogFar(f32 f);

    // The walls to draw from a camera at (x, y, z), farthest first, with
    // their shades and fog values; settles the points of the ranges that are
    // still unsettled (from the terrain's drawn height). Empty when hidden.
    std::vector<WallDraw> CollectVisible(const Point3F& camera);
    // Once per frame in the wall pass: nothing when hidden or with the
    // "Walls" option off; else the visible walls through the buffer's camera.
    void Draw(GS3DBuffer* buffer);

    // The fog value of a point at 3D distance d: 0 up to fog near, 0.99 from
    // fog far, else (d - near) x scale + 0.01.
    f32 FogAt(f32 d) const;

    const std::vector<Wall*>& Walls() const { return walls_; }
    const std::vector<Wall*>& ActiveWalls() const { return active_; }
    KovraTerrain* Terrain() const { return terrain_; }
    f32 FogScale() const { return fogScale_; }
    f32 VisibleDistance() const { return visibleDistance_; }
    f32 FogNear() const { return fogNear_; }
    f32 FogFar() const { return fogFar_; }

    u8 hidden = 0;  // when set nothing is drawn

private:
    struct ListEntry {
        std::string name;
        ResourceObject* entry = nullptr;  // one lock held
        f32 fraction = 1.0f;
    };
    struct Header {
        i32 material = 0;
        f32 height = 0, base = 0;
        u32 wallByte = 0;
    };

    void FreeMaterialLists();
    // Builds one wall from the points and appends it; fewer than two points give none.
    void BuildWall(const Header& header, const std::vector<GridPointF>& points, const std::vector<u8>& values,
                   bool hasValues);
    i32 ListIndex(i32 material) const;
    // The world rectangle of a block: x0, y0, x1, y1 (half open); false without a terrain.
    bool BlockRect(GridPoint block, f32 rect[4]) const;
    void SettlePoints(Wall* wall, const f32 rect[4]);
    void LightPoints(Wall* wall, GridPoint block, const f32 rect[4]);
    void ApplyWeatherToTextures(i32 type);

    std::vector<Wall*> walls_;  // owned
    f32 fogScale_ = 1.0f / 1.02f;
    f32 visibleDistance_ = 0;
    f32 fogNear_ = 0, fogFar_ = 1.0f;
    std::vector<ListEntry> lists_;
    std::vector<Wall*> active_;
    KovraTerrain* terrain_ = nullptr;
    i32 seenWeatherType_ = -1;
    std::vector<WallDraw> visible_;  // reused per frame
};

// The break fraction of a material list's third material bitmap: scanning
// rows from the bottom (rows - 1) up to row 1, (r + 1) / rows for the first
// row holding a pixel of value 0; 0 when none does (or no 8-bit pixels).
f32 BitmapBreakFraction(const GFXBitmap* bitmap);
// 1.0 for a list of fewer than three materials, else the third's bitmap's.
f32 MaterialListBreakFraction(VX::MaterialList* list);

// The lake's wall manager (owned), or null.
extern WallManager* gWallManager;

}  // namespace world
