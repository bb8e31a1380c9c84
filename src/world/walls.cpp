// The wall manager: reading the ".wal" file, the numbered material lists and
// their break fractions, settling and lighting walls as terrain blocks come
// and go, the fog range, and the far-to-near draw of the visible walls.
#include "world/walls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/gsbfile.h"
#include "base/random.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/gridfile.h"
#include "engine3d/materiallist.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"
#include "gfx/surface.h"
#include "gfx/rastertable.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/laketerrain.h"
#include "world/sceneframe.h"
#include "world/weather.h"

namespace world {

// Reads walls from a "WAL:" chunk and draws them as textured strips standing on the terrain.
// ReadWalls turns the chunk's point lists into Wall objects through BuildWall, whose heights stay
// relative to the ground until the terrain block under a point arrives. AddBlockWalls then puts
// the wall in the active list and settles and lights its points in that block. For a frame, Draw
// asks CollectVisible for the active walls in range, farthest first, and emits two quads per
// segment. Material lists must be loaded before the walls are read, since the walls take their
// break height and piece choice from them. The LakeParts and ScenePasses methods reach the one
// manager through this pointer and do nothing while it is null.
WallManager* gWallManager = nullptr;

namespace {

// Reads little-endian fields from the chunk's bytes; every read checks what
// is left first.
struct Cursor {
    const u8* data;
    std::size_t size;
    // Must stay at or below size: Left() subtracts unsigned values and would wrap to a huge count
    // otherwise. ReadWalls also moves it directly, past a name's terminator or to the end of the
    // data.
    std::size_t at = 0;

    std::size_t Left() const { return size - at; }
    bool Skip(std::size_t n) {
        if (Left() < n) return false;
        at += n;
        return true;
    }
    template <typename T>
    bool Get(T* out) {
        // A failed read moves nothing and leaves the output as it was. The copy goes through
        // memcpy because fields follow one another in the chunk without alignment.
        if (Left() < sizeof(T)) return false;
        std::memcpy(out, data + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

// The weather types whose look changes the wall textures.
bool IsWetLook(i32 type) { return type == 4 || type == 7; }

// Distance on the ground plane; the heights of both points are ignored.
f32 Distance2D(f32 x, f32 y, const Point3F& c) {
    const f32 dx = x - c.x, dy = y - c.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The wall's vertex z of a point from its foot z: foot, break twice, top.
void SetPointHeights(Wall* wall, i32 point, f32 foot, f32 breakZ, f32 top) {
    // Writing a real foot height over kUnsettledZ makes the point count as settled, so the caller
    // has to lower the wall's unsettled count as well.
    WallVertex* v = &wall->vertices[static_cast<std::size_t>(point) * 4];
    v[0].position.z = foot;
    v[1].position.z = breakZ;
    v[2].position.z = breakZ;
    v[3].position.z = top;
}

}  // namespace

// ---- break fractions ---------------------------------------------------------------------

f32 BitmapBreakFraction(const GFXBitmap* bitmap) {
    // Only 8-bit pictures can be scanned, since a texel is compared as one byte. Others, like a
    // missing or empty picture, give 0, which puts the break at the wall's top.
    if (bitmap == nullptr || bitmap->pixels == nullptr || bitmap->depth != 8 || bitmap->height <= 0 ||
        bitmap->width <= 0) {
        return 0.0f;
    }
    const i32 rows = bitmap->height;
    // Scans upward from the last row, the one at the wall's foot, to the lowest row holding a
    // texel of index 0. The break lies just under that row: with 64 rows and the hit in row 15 the
    // result is 16 / 64 = 0.25. Row 0 is not looked at, so a picture with zeros there alone also
    // gives 0.
    for (i32 r = rows - 1; r >= 1; --r) {
        const u8* row = bitmap->pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(bitmap->stride);
        for (i32 x = 0; x < bitmap->width; ++x)
            if (row[x] == 0) return static_cast<f32>(r + 1) / static_cast<f32>(rows);
    }
    return 0.0f;
}

// The list's first middle piece, index 2, stands for the whole list. A list without one gives 1,
// which puts the break at the foot and leaves the lower part without height.
f32 MaterialListBreakFraction(VX::MaterialList* list) {
    if (list == nullptr || list->Count() < 3) return 1.0f;
    VX::Material* third = list->At(2);
    return BitmapBreakFraction(third != nullptr ? third->Texture() : nullptr);
}

// ---- the manager ---------------------------------------------------------------------------

WallManager::~WallManager() {
    // The manager owns its walls through walls_; active_ holds the same pointers and must not
    // delete them.
    for (Wall* wall : walls_) delete wall;
    walls_.clear();
    active_.clear();
    FreeMaterialLists();
    // The pointer is cleared only if it still names this manager, so destroying another instance
    // leaves the current one in place.
    if (gWallManager == this) gWallManager = nullptr;
}

// Null for an index out of range, including the -1 that ListIndex gives when no lists are loaded.
VX::MaterialList* WallManager::MaterialListAt(i32 index) const {
    if (index < 0 || index >= MaterialListCount()) return nullptr;
    ResourceObject* entry = lists_[static_cast<std::size_t>(index)].entry;
    return entry != nullptr ? static_cast<VX::MaterialList*>(entry->object) : nullptr;
}

// Numbers beyond the loaded lists fall back to the nearest one: with three lists, material 7 gives
// index 2. Without lists the answer is -1, which callers must test before indexing lists_.
i32 WallManager::ListIndex(i32 material) const {
    if (lists_.empty()) return -1;
    return std::clamp(material, 0, MaterialListCount() - 1);
}

void WallManager::FreeMaterialLists() {
    for (ListEntry& list : lists_) {
        if (list.entry == nullptr) continue;
        // The materials are unloaded while the entry is still locked; after Unlock the entry is
        // not touched again.
        if (auto* materials = static_cast<VX::MaterialList*>(list.entry->object)) materials->Unload();
        if (list.entry->manager != nullptr) list.entry->manager->Unlock(list.entry);
    }
    lists_.clear();
}

void WallManager::LoadMaterialLists(const char* baseName, bool rebuild) {
    // An empty name returns before anything is freed, so the present lists stay in use.
    if (baseName == nullptr || baseName[0] == '\0') return;
    FreeMaterialLists();
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr) return;
    // Files are numbered from 1 without gaps: the first name that cannot be locked, is of another
    // type or holds no materials ends the search, and later numbers are not tried. An entry that
    // is turned down is unlocked here; an accepted one keeps its lock until FreeMaterialLists.
    for (i32 n = 1;; ++n) {
        const std::string name = std::string(baseName) + std::to_string(n) + ".qmt";
        ResourceObject* entry = manager->Lock(name.c_str());
        if (entry == nullptr) break;
        auto* list = entry->type == &VX::resourceTypeQMT ? static_cast<VX::MaterialList*>(entry->object) : nullptr;
        if (list == nullptr || list->Count() == 0) {
            manager->Unlock(entry);
            break;
        }
        list->Load(manager);
        lists_.push_back(ListEntry{name, entry, MaterialListBreakFraction(list)});
    }
    if (!rebuild) return;
    // Walls already built hold heights and texture rows worked out from the old fraction, so they
    // are moved to the new one. Without any loaded list a wall keeps its old fraction.
    for (Wall* wall : walls_) {
        const i32 index = ListIndex(wall->material);
        if (index < 0) continue;
        const f32 f = lists_[static_cast<std::size_t>(index)].fraction;
        if (f == wall->breakFraction) continue;
        // The break moves by the change of (1 - f) x H over whatever the foot stands on.
        const f32 shift = (wall->breakFraction - f) * wall->height;
        // A shift is used instead of setting heights anew because it is right for settled and
        // unsettled points alike. For a wall 20 high going from fraction 1.0 to 0.25 it is 0.75 x
        // 20 = 15 upward. Foot and top (k 0 and 3) do not depend on the fraction.
        for (i32 p = 0; p < wall->PointCount(); ++p) {
            for (i32 k = 1; k <= 2; ++k) {
                const std::size_t i = static_cast<std::size_t>(p) * 4 + static_cast<std::size_t>(k);
                wall->vertices[i].position.z += shift;
                wall->texCoords[i].v = f;
            }
        }
        wall->breakFraction = f;
    }
}

bool WallManager::Load(const char* fileName, const char* materialBaseName, u8 defaultByte) {
    if (fileName == nullptr) return false;
    GSBFile file(fileName, "rb");
    if (!file.IsOpen() || !file.FindChunk("WAL:", 1)) return false;
    // Comes before ReadWalls because BuildWall reads each list's fraction and material count. No
    // rebuild is asked for, as the walls about to be read take the new fractions directly.
    LoadMaterialLists(materialBaseName, false);
    // The chunk's length is only believed as far as the file backs it.
    std::vector<u8> bytes;
    u32 left = file.GetChunkLength();
    constexpr u32 kPiece = 1u << 16;
    // The buffer grows by at most 64 KiB ahead of what the file delivers, so a false length of
    // gigabytes costs one piece of memory. A short read leaves the loop with left above zero,
    // which is reported below.
    while (left > 0) {
        const u32 want = std::min(left, kPiece);
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const u32 got = file.Read(bytes.data() + at, want);
        bytes.resize(at + got);
        if (got < want) break;
        left -= got;
    }
    // A chunk cut short, or walls that do not end where it ends, are damaged.
    bool cut = false;
    // Damage is reported but does not fail the load: walls read before the damaged place are kept,
    // and true is returned. False is kept for a missing file or chunk.
    if (!ReadWalls(bytes.data(), bytes.size(), defaultByte, &cut) || cut || left > 0)
        file.ReportDamage("its walls do not fit their chunk");
    return true;
}

// Returns false when the version or what follows it in the head cannot be read. Once the walls
// begin, a shortage sets *cut instead and the walls built so far remain.
bool WallManager::ReadWalls(const u8* data, std::size_t size, u8 defaultByte, bool* cut) {
    if (cut != nullptr) *cut = false;
    const auto cutOff = [&] {
        if (cut != nullptr) *cut = true;
    };
    Cursor c{data, data != nullptr ? size : 0};
    u16 version = 0;
    if (!c.Get(&version)) return false;
    if (version == kWallVersionOld) {
        if (!c.Skip(8)) return false;
    } else if (version == kWallVersionNames) {
        u16 names = 0;
        if (!c.Get(&names)) return false;
        // Each name takes at least its terminator.
        if (names > c.Left()) return false;
        for (u16 i = 0; i < names; ++i) {
            // The names are skipped, not stored. The search is bounded by what is left, so a last
            // name without its terminator fails the read and does not run past the chunk.
            const void* end = std::memchr(data + c.at, 0, c.Left());
            if (end == nullptr) return false;
            c.at = static_cast<std::size_t>(static_cast<const u8*>(end) - data) + 1;
        }
    }
    // The version numbers are compared by order here: point values exist from kWallVersionNames
    // on, splitting of long walls from kWallVersionLongByte on.
    const bool hasValues = version >= kWallVersionNames;
    const bool splits = version >= kWallVersionLongByte;

    std::vector<GridPointF> points;
    std::vector<u8> values;
    while (c.Left() > 0) {
        Header h;
        if (version == kWallVersionOld) {
            // The old layout has eight bytes per wall that are read past to reach the points; the
            // height is a constant instead.
            u32 unused = 0;
            f32 unusedF = 0;
            if (!c.Get(&unused) || !c.Get(&unusedF)) {
                cutOff();
                break;
            }
            h.height = kOldWallHeight;
        } else {
            u8 material = 0;
            u8 b = 0;
            // The fields are read in file order, and && stops at the first one missing. Only
            // kWallVersionLongByte stores the last field at the full width of wallByte; the others
            // store one byte, widened below.
            const bool head = c.Get(&material) && c.Get(&h.height) && c.Get(&h.base) &&
                              (version == kWallVersionLongByte ? c.Get(&h.wallByte) : c.Get(&b));
            if (!head) {
                cutOff();
                break;
            }
            h.material = material;
            if (version != kWallVersionLongByte) h.wallByte = b;
            if (version == kWallVersionNames && !lists_.empty()) h.material = ListIndex(h.material);
        }
        // A zero in the file means no value of its own, so the caller's default takes its place.
        if (h.wallByte == 0) h.wallByte = defaultByte;

        points.clear();
        values.clear();
        bool continued = false;  // the points continue an over-long wall
        while (true) {
            // A point cut off by the end of the chunk ends the list.
            if (c.Left() < 8) {
                // A chunk that ends exactly after a point is accepted as the end of the list; one
                // to seven bytes left over count as cut. Moving to the end makes the outer loop
                // stop too.
                if (c.Left() > 0) cutOff();
                c.at = c.size;
                break;
            }
            GridPointF p{};
            c.Get(&p.x);
            c.Get(&p.y);
            // A negative x ends the list. Its y has already been read and no value byte follows,
            // so the next wall's head starts right here.
            if (p.x < 0) break;
            u8 value = 0;
            // The point is stored after its value is read, so points and values keep the same
            // length.
            if (hasValues && !c.Get(&value)) {
                cutOff();
                c.at = c.size;
                break;
            }
            points.push_back(p);
            values.push_back(value);
            if (splits && static_cast<i32>(points.size()) == kMaxWallPoints) {
                if (!continued) values.front() = kWallLeftEnd;
                BuildWall(h, points, values, true);
                points.clear();
                values.clear();
                continued = true;
            }
        }
        if (splits && !points.empty()) {
            if (!continued) values.front() = kWallLeftEnd;
            values.back() = kWallRightEnd;
        }
        // The list may be empty here, as when a split used up the last point; BuildWall drops
        // anything with fewer than two points.
        BuildWall(h, points, values, hasValues);
    }
    return true;
}

void WallManager::BuildWall(const Header& header, const std::vector<GridPointF>& points, const std::vector<u8>& values,
                            bool hasValues) {
    const i32 n = static_cast<i32>(points.size());
    if (n < 2) return;
    // Owned by walls_ from the push_back at the end of this method until the manager is destroyed.
    auto* wall = new Wall;
    wall->material = header.material;
    wall->height = header.height;
    wall->base = header.base;
    wall->wallByte = header.wallByte;
    wall->manager = this;
    const i32 listIndex = ListIndex(header.material);
    wall->breakFraction = listIndex >= 0 ? lists_[static_cast<std::size_t>(listIndex)].fraction : 1.0f;
    const f32 f = wall->breakFraction;
    const i32 materials = listIndex >= 0 ? std::max(MaterialListAt(listIndex)->Count(), 0) : 0;

    wall->vertices.resize(static_cast<std::size_t>(n) * 4);
    wall->texCoords.resize(static_cast<std::size_t>(n) * 4);
    // Points start at the brightest of the sixteen shades, the low four bits being what drawing
    // uses, until a block's light map gives their own.
    wall->shades.assign(static_cast<std::size_t>(n), 0xFFFF);
    wall->pointValues.assign(values.begin(), values.end());
    wall->bounds[0] = wall->bounds[2] = points[0].x;
    wall->bounds[1] = wall->bounds[3] = points[0].y;
    for (i32 i = 0; i < n; ++i) {
        const GridPointF& p = points[static_cast<std::size_t>(i)];
        wall->bounds[0] = std::min(wall->bounds[0], p.x);
        wall->bounds[1] = std::min(wall->bounds[1], p.y);
        wall->bounds[2] = std::max(wall->bounds[2], p.x);
        wall->bounds[3] = std::max(wall->bounds[3], p.y);
        // The normal faces away from the strip's left side: the segment from
        // this point (the last point uses the one before) crossed with up.
        const GridPointF& a = points[static_cast<std::size_t>(i < n - 1 ? i : i - 1)];
        const GridPointF& b = points[static_cast<std::size_t>(i < n - 1 ? i + 1 : i)];
        // A segment from (0, 0) to (10, 0) gives (0, -10), scaled to (0, -1). Two equal points
        // give length 0, and the normal is left zero to avoid the division.
        Point3F normal{b.y - a.y, -(b.x - a.x), 0.0f};
        const f32 length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
        if (length > 0) normal = Point3F{normal.x / length, normal.y / length, 0.0f};
        // The foot holds the marker kUnsettledZ, while the other three already hold heights above
        // ground zero, so settling can add the terrain height to them. With base 2, height 20 and
        // fraction 0.25 they are 17, 17 and 22.
        const f32 z[4] = {kUnsettledZ, header.base + (1.0f - f) * header.height, header.base + (1.0f - f) * header.height,
                          header.base + header.height};
        const f32 v[4] = {1.0f, f, f, 0.0f};
        for (i32 k = 0; k < 4; ++k) {
            const std::size_t at = static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(k);
            wall->vertices[at] = WallVertex{Point3F{p.x, p.y, z[k]}, normal};
            wall->texCoords[at] = TextureCoord{i == 0 ? 0.0f : 1.0f, v[k]};
        }
    }
    // Counts points whose foot still has the marker. Code that settles a point lowers it by one,
    // and SettlePoints stops early at zero.
    wall->unsettled = n;

    // A face belongs to the segment from its point to the next, hence one fewer than points, and
    // the last point's value chooses no face.
    wall->faces.resize(static_cast<std::size_t>(n) - 1);
    for (i32 i = 0; i < n - 1; ++i) {
        WallFace& face = wall->faces[static_cast<std::size_t>(i)];
        u8 value = hasValues ? values[static_cast<std::size_t>(i)] : kWallRandomPiece;
        if (!hasValues) {
            // Without point values the ends of an open wall are its end pieces.
            const bool open = points.front().x != points.back().x || points.front().y != points.back().y;
            // The left end is tested first, so an open wall of a single segment gets the left
            // piece. A wall whose first and last points are equal is closed and gets random pieces
            // all round.
            if (open && i == 0) value = kWallLeftEnd;
            else if (open && i == n - 2) value = kWallRightEnd;
        }
        if (value == kWallLeftEnd || value == kWallRightEnd) {
            face.material = value;
            face.flags = WallFace::kEndFace;
        } else if (value == kWallRandomPiece) {
            // Without a middle piece to choose from the segment shows the first piece.
            face.material = materials >= 3 ? 2 + GetRandom() % (materials - 2) : 0;
            face.flags = WallFace::kRandomFace;
        } else {
            face.material = value;
        }
    }
    walls_.push_back(wall);
}

// ---- terrain blocks -------------------------------------------------------------------------

bool WallManager::BlockRect(GridPoint block, f32 rect[4]) const {
    if (terrain_ == nullptr || terrain_->blockSize <= 0) return false;
    const i32 in[2] = {block.x, block.y};
    i32 corner[2] = {0, 0};
    terrain_->ConvertCoords(corner, in, 4);
    // A block's side in world units is its squares times the square size: 64 squares with shift 5
    // give 64 x 32 = 2048.
    const f32 side = static_cast<f32>(terrain_->blockSize) * static_cast<f32>(1 << terrain_->squareShift);
    rect[0] = static_cast<f32>(corner[0]) + terrain_->terrainToWorld.p.x;
    rect[1] = static_cast<f32>(corner[1]) + terrain_->terrainToWorld.p.y;
    rect[2] = rect[0] + side;
    rect[3] = rect[1] + side;
    return true;
}

namespace {

bool Overlaps(const f32 bounds[4], const f32 rect[4]) {
    // The rectangle is half open, as in Inside: its low edges belong to it and its high edges do
    // not. A point on the border of two blocks is thus settled and lit by one of them.
    return bounds[0] < rect[2] && bounds[2] >= rect[0] && bounds[1] < rect[3] && bounds[3] >= rect[1];
}

bool Inside(const WallVertex& v, const f32 rect[4]) {
    return v.position.x >= rect[0] && v.position.x < rect[2] && v.position.y >= rect[1] && v.position.y < rect[3];
}

}  // namespace

void WallManager::SettlePoints(Wall* wall, const f32 rect[4]) {
    GridFile* grid = terrain_ != nullptr ? terrain_->Grid() : nullptr;
    if (grid == nullptr) return;
    for (i32 p = 0; p < wall->PointCount() && wall->unsettled > 0; ++p) {
        WallVertex* v = &wall->vertices[static_cast<std::size_t>(p) * 4];
        // The marker test keeps a settled point from having the terrain height added a second time
        // when its block is loaded again.
        if (!Inside(v[0], rect) || v[0].position.z != kUnsettledZ) continue;
        const GridPointF at{v[0].position.x - terrain_->terrainToWorld.p.x, v[0].position.y - terrain_->terrainToWorld.p.y};
        f32 h = 0;
        // A point without a height yet keeps the marker and is tried again the next time a block
        // is added over it.
        if (!grid->GetHeight(at, &h, true)) continue;
        // The foot replaces the marker and so needs the base added; the other three already
        // contain it. With ground at 100 and base 2, heights 17, 17 and 22 become 117, 117 and 122
        // over a foot at 102.
        v[0].position.z = h + wall->base;
        for (i32 k = 1; k < 4; ++k) v[k].position.z += h;
        --wall->unsettled;
    }
}

void WallManager::LightPoints(Wall* wall, GridPoint block, const f32 rect[4]) {
    GridFile* grid = terrain_ != nullptr ? terrain_->Grid() : nullptr;
    GridBlock* b = grid != nullptr ? grid->GetBlock(block) : nullptr;
    if (b == nullptr || b->lightMap == nullptr || b->lightMapShift < 0) return;
    const i32 squareSize = 1 << terrain_->squareShift;
    for (i32 p = 0; p < wall->PointCount(); ++p) {
        const WallVertex& v = wall->vertices[static_cast<std::size_t>(p) * 4];
        if (!Inside(v, rect)) continue;
        // The position within the block divided by the square size gives the square: 70 units in,
        // with squares of 32, is square 2. The range check below covers a block with fewer squares
        // than the terrain's block size.
        const GridPoint square{static_cast<i32>((v.position.x - rect[0]) / static_cast<f32>(squareSize)),
                               static_cast<i32>((v.position.y - rect[1]) / static_cast<f32>(squareSize))};
        if (square.x < 0 || square.y < 0 || square.x >= b->blockSize || square.y >= b->blockSize) continue;
        wall->shades[static_cast<std::size_t>(p)] = *b->GetLightMapAddress(0, square);
    }
}

void WallManager::AddBlockWalls(GridPoint block) {
    f32 rect[4];
    if (!BlockRect(block, rect)) return;
    for (Wall* wall : walls_) {
        if (!Overlaps(wall->bounds, rect)) continue;
        // A wall can cross several blocks and is met again as each one arrives; the search keeps
        // it in the list once, so it is drawn once. Settling and lighting still run, as the new
        // block covers other points of it.
        if (std::find(active_.begin(), active_.end(), wall) == active_.end()) active_.push_back(wall);
        SettlePoints(wall, rect);
        LightPoints(wall, block, rect);
    }
}

void WallManager::RemoveBlockWalls(GridPoint block) {
    f32 rect[4];
    if (!BlockRect(block, rect)) return;
    // The wall itself stays in walls_ with its settled heights and shades, so adding the block
    // again does not settle those points anew.
    std::erase_if(active_, [&](Wall* wall) { return Overlaps(wall->bounds, rect); });
}

void WallManager::RelightBlock(GridPoint block) {
    f32 rect[4];
    if (!BlockRect(block, rect)) return;
    for (Wall* wall : active_)
        if (Overlaps(wall->bounds, rect)) LightPoints(wall, block, rect);
}

// ---- distances ------------------------------------------------------------------------------

void WallManager::SetVisibleDistance(f32 d) {
    const f32 own = terrain_ != nullptr ? terrain_->visibleDistance[0] : 0.0f;
    // The distance asked for can extend the terrain's own visible distance but not shorten it.
    visibleDistance_ = std::max(d, own);
}

void WallManager::SetFogNear(f32 n) {
    fogNear_ = n;
    // Far is kept at least 1 beyond near, and the value being set wins: here far gives way, in
    // SetFogFar near does. Calling both therefore depends on order.
    if (fogFar_ < fogNear_ + 1.0f) fogFar_ = fogNear_ + 1.0f;
    fogScale_ = 1.0f / (std::max(fogFar_ - fogNear_, 1.0f) * 1.02f);
}

void WallManager::SetFogFar(f32 f) {
    fogFar_ = f;
    if (fogFar_ < fogNear_ + 1.0f) fogNear_ = fogFar_ - 1.0f;
    fogScale_ = 1.0f / (std::max(fogFar_ - fogNear_, 1.0f) * 1.02f);
}

f32 WallManager::FogAt(f32 d) const {
    if (d <= fogNear_) return 0.0f;
    if (d >= fogFar_) return 0.99f;
    // The extra 1.02 in the scale and the 0.01 offset make the ramp start at 0.01 and end at about
    // 0.99. With near 100 and far 300 the scale is 1 / 204, and a distance of 200 gives 100 / 204
    // + 0.01 = 0.5.
    return (d - fogNear_) * fogScale_ + 0.01f;
}

// ---- drawing --------------------------------------------------------------------------------

void WallManager::ApplyWeatherToTextures(i32 type) {
    if (type == seenWeatherType_) return;
    // The pictures are touched only when the old or the new type is a wet one; a change between
    // two others is merely remembered. Going from wet to dry has to pass here as well, to clear
    // the bit.
    if (IsWetLook(type) || IsWetLook(seenWeatherType_)) {
        for (std::size_t l = 0; l < lists_.size(); ++l) {
            VX::MaterialList* list = MaterialListAt(static_cast<i32>(l));
            for (i32 m = 0; list != nullptr && m < list->Count(); ++m) {
                VX::Material* material = list->At(m);
                GFXBitmap* bitmap = material != nullptr && material->Kind() == VX::Material::kTexture
                                        ? material->Texture()
                                        : nullptr;
                if (bitmap == nullptr) continue;
                if (IsWetLook(type)) bitmap->flags |= 1u;
                else bitmap->flags &= ~1u;
            }
        }
    }
    seenWeatherType_ = type;
}

std::vector<WallDraw> WallManager::CollectVisible(const Point3F& camera) {
    std::vector<WallDraw> out;
    if (hidden) return out;
    f32 view[4] = {-1e30f, -1e30f, 1e30f, 1e30f};
    if (terrain_ != nullptr) {
        const auto& w = terrain_->renderer.window;
        const f32 ox = terrain_->terrainToWorld.p.x, oy = terrain_->terrainToWorld.p.y;
        // Left and right, or top and bottom, may come in either order, so they are sorted first.
        // The window is then widened by a fifth of its size on each side: 0 to 1000 becomes -200
        // to 1200, before the terrain's offset is added.
        const f32 x0 = std::min(w.worldLeft, w.worldRight), x1 = std::max(w.worldLeft, w.worldRight);
        const f32 y0 = std::min(w.worldTop, w.worldBottom), y1 = std::max(w.worldTop, w.worldBottom);
        const f32 wx = (x1 - x0) * 0.2f, wy = (y1 - y0) * 0.2f;
        view[0] = x0 - wx + ox;
        view[1] = y0 - wy + oy;
        view[2] = x1 + wx + ox;
        view[3] = y1 + wy + oy;
    }
    for (Wall* wall : active_) {
        if (wall->bounds[0] > view[2] || wall->bounds[2] < view[0] || wall->bounds[1] > view[3] ||
            wall->bounds[3] < view[1]) {
            continue;
        }
        WallDraw d;
        d.wall = wall;
        d.first = -1;
        f32 nearest = 0;
        for (i32 p = 0; p < wall->PointCount(); ++p) {
            if (!wall->Settled(p)) continue;
            const WallVertex& v = wall->vertices[static_cast<std::size_t>(p) * 4];
            const f32 dist = Distance2D(v.position.x, v.position.y, camera);
            // Written as a negated less-than so that a distance that is not a number is left out
            // too.
            if (!(dist < visibleDistance_)) continue;
            // Must come before first is set, because a negative first is what tells that nearest
            // holds no distance yet.
            if (d.first < 0 || dist < nearest) nearest = dist;
            if (d.first < 0) d.first = p;
            // The drawn range runs from the first to the last point in reach, including points
            // between them that are too far or unsettled.
            d.last = p;
        }
        if (d.first < 0) continue;
        d.distance = nearest;
        out.push_back(std::move(d));
    }
    // Walls are drawn from far to near, by their nearest point in reach, so nearer ones cover
    // those behind. The stable sort keeps walls at equal distance in the same order from frame to
    // frame.
    std::stable_sort(out.begin(), out.end(), [](const WallDraw& a, const WallDraw& b) { return a.distance > b.distance; });

    for (WallDraw& d : out) {
        Wall* wall = d.wall;
        for (i32 p = d.first; p <= d.last; ++p) {
            WallVertex* v = &wall->vertices[static_cast<std::size_t>(p) * 4];
            if (v[0].position.z == kUnsettledZ && terrain_ != nullptr) {
                const GridPointF at{v[0].position.x - terrain_->terrainToWorld.p.x,
                                    v[0].position.y - terrain_->terrainToWorld.p.y};
                f32 h = 0;
                // Points inside the range may still be unsettled; the terrain renderer is asked
                // for their height as a second source. If it has none, the marker stays and Draw
                // leaves out the segments touching that point.
                if (terrain_->renderer.GetHeight(at, &h)) {
                    SetPointHeights(wall, p, h, h + (1.0f - wall->breakFraction) * wall->height, h + wall->height);
                    --wall->unsettled;
                }
            }
            const f32 s = static_cast<f32>(wall->shades[static_cast<std::size_t>(p)] & 15) * 0.0666f;
            // The break is lit by the larger of the shade and its complement, so it is at least
            // about one half. Shade 3 gives 0.2 at the foot, 0.8 at the break and 1 at the top.
            const f32 middle = std::max(s, 1.0f - s);
            Point3F offset{v[0].position.x - camera.x, v[0].position.y - camera.y, v[0].position.z - camera.z};
            const f32 distance = VectorLengthFast(&offset);
            // One entry is added for every point of the range, settled or not, because Draw
            // indexes them by distance from first.
            d.points.push_back(WallDraw::Point{{s, middle, middle, 1.0f}, FogAt(distance)});
        }
    }
    return out;
}

void WallManager::Draw(GS3DBuffer* buffer) {
    if (hidden || CurrentDetailOptions().walls == 0) return;
    // Runs before the buffer checks, so the pictures follow the weather even if this frame draws
    // no walls. While walls are hidden or switched off the change waits, and the next call that
    // gets here catches up.
    ApplyWeatherToTextures(gWeather != nullptr ? gWeather->type : -1);
    if (buffer == nullptr || buffer->batch == nullptr || buffer->context.camera == nullptr) return;
    GFXSurface* surface = buffer->Surface();
    if (surface == nullptr || surface->rasterTable == nullptr) return;
    const Point3F camera = buffer->context.camera->cameraToWorld.p;
    visible_ = CollectVisible(camera);
    if (visible_.empty()) return;

    GFXRasterTable* rt = surface->rasterTable;
    VertexBatch* batch = buffer->batch;
    // Both sets of flags are put back at the end, so code between here and there must not return
    // early; a wall that cannot be drawn is passed over with continue.
    const u32 savedFlags = buffer->renderFlags;
    const u32 savedBatch = batch->flags;
    u32 flags = RenderFlag::kTextured | RenderFlag::kShadeVertex | RenderFlag::kHazeVertex |
                RenderFlag::kTransparentTexels;
    if (GS3DBuffer::HardwareRendering()) flags |= RenderFlag::kPerspective;
    buffer->ClearRenderFlags(RenderFlag::kAll & ~(RenderFlag::kFrameMarker | RenderFlag::kResend), false);
    buffer->SetRenderFlags(flags, true);
    batch->flags |= VertexBatch::kTextured | VertexBatch::kVertexColours | VertexBatch::kFogValues;

    std::vector<Point3F> positions;
    for (const WallDraw& d : visible_) {
        Wall* wall = d.wall;
        VX::MaterialList* list = MaterialListAt(ListIndex(wall->material));
        if (list == nullptr) continue;
        const i32 count = d.last - d.first + 1;
        if (count < 2) continue;
        positions.clear();
        for (i32 p = d.first; p <= d.last; ++p)
            for (i32 k = 0; k < 4; ++k) positions.push_back(wall->vertices[static_cast<std::size_t>(p) * 4 + k].position);
        batch->NewFrame();
        batch->AddPoints(count * 4, positions.data());
        // If the batch did not take the whole strip, the wall is skipped, since the vertex numbers
        // used below would run past what it holds.
        if (batch->Count() < count * 4) continue;
        for (i32 i = 0; i < count; ++i) {
            const WallDraw::Point& point = d.points[static_cast<std::size_t>(i)];
            // Batch vertices are numbered from the range's first point, wall vertices from the
            // wall's own, so i is used for the first and p for the second.
            for (i32 k = 0; k < 4; ++k) {
                VertexColour& shade = batch->Vertex(i * 4 + k).shade;
                shade.red = shade.green = shade.blue = point.shade[k];
                shade.haze = point.fog;
            }
        }
        for (i32 i = 0; i + 1 < count; ++i) {
            const i32 p = d.first + i;
            if (!wall->Settled(p) || !wall->Settled(p + 1)) continue;
            const WallFace& face = wall->faces[static_cast<std::size_t>(p)];
            VX::Material* material = list->At(face.material);
            if (material == nullptr) continue;
            GFXBitmap* texture = material->Texture();
            if (texture != nullptr) {
                rt->SetTexture(surface, texture);
            } else {
                rt->SetColourIndex(surface, material->colourIndex, -1);
            }
            const f32 f = wall->breakFraction;
            // Each segment carries the whole piece across: u 0 at its start, 1 at its end.
            const TextureCoord tex[8] = {{0, 1.0f}, {0, f}, {0, f}, {0, 0}, {1, 1.0f}, {1, f}, {1, f}, {1, 0}};
            // The batch keeps a pointer to this local array, so it is reset to null before the
            // array goes out of scope.
            batch->texCoords = tex;
            const WallVertex& at = wall->vertices[static_cast<std::size_t>(p) * 4];
            const Point3F toPoint{at.position.x - camera.x, at.position.y - camera.y, at.position.z - camera.z};
            // The normal stored at a segment's start point is that segment's own. For a normal of
            // (0, -1) and a camera 50 units out on that side, the vector to the point is (0, 50)
            // and the product -50, so the front is seen.
            const bool front = Dot3D(&toPoint, &at.normal) < 0.0f;
            const i32 base = i * 4;
            // Lower part (foot to break) and upper part (break to top), wound toward the camera.
            for (i32 part = 0; part < 2; ++part) {
                const i32 lo = part == 0 ? 0 : 2, hi = part == 0 ? 1 : 3;
                // Corners 0 to 3 are the segment's start from foot to top, 4 to 7 its end. The
                // lower quad is 0, 4, 5, 1 and the upper 2, 6, 7, 3; swapping the second and
                // fourth corners turns the winding round, so walls show from both sides.
                BatchCorner quad[4] = {{lo, lo}, {4 + lo, 4 + lo}, {4 + hi, 4 + hi}, {hi, hi}};
                if (!front) {
                    std::swap(quad[1], quad[3]);
                }
                batch->EmitPolygon(4, quad, base);
            }
            batch->texCoords = nullptr;
        }
    }
    batch->flags = savedBatch;
    buffer->ClearRenderFlags(RenderFlag::kAll, false);
    buffer->SetRenderFlags(savedFlags, true);
}

// ---- the lake's parts -----------------------------------------------------------------------

void LakeParts::CreateWalls(KovraTerrain* terrain) const {
    // A manager from an earlier lake is destroyed first, with its walls and list locks.
    delete gWallManager;
    gWallManager = new WallManager(terrain);
}

void LakeParts::LoadWalls(const char* file, const char* treeName) const {
    // CreateWalls has to come first; without a manager nothing is loaded.
    if (gWallManager == nullptr) return;
    if (!gWallManager->Load(file, treeName, 0)) {
        // Without its file the lake has no walls.
        delete gWallManager;
        gWallManager = nullptr;
    }
}

bool LakeParts::HasWalls() const { return gWallManager != nullptr; }

void LakeParts::SetWallDistances(f32 visible, f32 hazeStart, f32 hazeEnd) const {
    if (gWallManager == nullptr) return;
    gWallManager->SetVisibleDistance(visible);
    // Near goes before far, so if the two conflict the far distance is kept and near is pulled to
    // 1 below it.
    gWallManager->SetFogNear(hazeStart);
    gWallManager->SetFogFar(hazeEnd);
}

void LakeParts::SetWallTree(const char* treeName) const {
    // Rebuild is asked for because walls already exist and their breaks must follow the new
    // pictures.
    if (gWallManager != nullptr) gWallManager->LoadMaterialLists(treeName, true);
}

void LakeParts::RelightWallBlock(GridPoint block) const {
    if (gWallManager != nullptr) gWallManager->RelightBlock(block);
}

void LakeParts::FreeWalls() const {
    delete gWallManager;
    gWallManager = nullptr;
}

void LakeParts::LoadWallCell(const i32 cell[2]) const {
    if (gWallManager == nullptr) return;
    const KovraTerrain* terrain = gWallManager->Terrain();
    if (terrain == nullptr || terrain->blockSize <= 0) return;
    // The terrain hands the block's corner in world units.
    const i32 side = terrain->blockSize << terrain->squareShift;
    // Turns the corner back into block numbers: with a side of 2048, the corner (4096, 2048) is
    // block (2, 1). ReleaseWallCell and RelightWallBlock take block numbers directly.
    gWallManager->AddBlockWalls(GridPoint{cell[0] / side, cell[1] / side});
}

void LakeParts::ReleaseWallCell(GridPoint block) const {
    if (gWallManager != nullptr) gWallManager->RemoveBlockWalls(block);
}

void ScenePasses::DrawWalls(GS3DBuffer* buffer) const {
    if (gWallManager != nullptr) gWallManager->Draw(buffer);
}

}  // namespace world
