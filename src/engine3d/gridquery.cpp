// Terrain height and surface queries: grid file to block to square to the
// triangle under the point; and the terrain's plane routines.

#include "engine3d/gridquery.h"

#include <cmath>

#include "engine3d/gridblock.h"
#include "engine3d/gridfile.h"
#include "engine3d/materiallist.h"

namespace {

// Truncation toward zero of a coordinate, so that (-1, 0) falls in cell 0;
// false for NaN or a value no i32 holds.
bool TruncateCoordinate(f32 value, i32* out) {
    // The negated test makes NaN fail too. 2147483648.0f is exactly 2^31, one past the largest
    // i32, so the cast below has a representable result for each value let through.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return false;
    *out = static_cast<i32>(value);
    return true;
}

}  // namespace

// Each branch starts at its triangle's right-angle corner and adds the slopes along the two sides.
// Parity 0, s = 8, h00 = 0, h10 = 4, h11 = 8 at (6, 2): u > v, so 4 + ((8 - 4) * 2 + (0 - 4) * (8
// - 6)) / 8 = 4.
f32 GridSquare::Height(f32 u, f32 v) const {
    const f32 h00 = corner[0];
    const f32 h10 = corner[stepX];
    const f32 h01 = corner[stepY];
    const f32 h11 = corner[stepX + stepY];
    const f32 s = size;
    if (parity == 0) {
        if (u > v) return h10 + ((h11 - h10) * v + (h00 - h10) * (s - u)) / s;
        return h01 + ((h00 - h01) * (s - v) + (h11 - h01) * u) / s;
    }
    if (s - u > v) return h00 + ((h01 - h00) * v + (h10 - h00) * u) / s;
    return h11 + ((h10 - h11) * (s - v) + (h01 - h11) * (s - u)) / s;
}

// The branch tests must stay the same as in Height, or a point would get the normal of the other
// triangle. x and y are the slopes times -size, which needs no division: h00 = 0, h10 = 4, h11 =
// 8, size 8 gives (-4, -4, 8).
Point3F GridSquare::Normal(f32 u, f32 v) const {
    const f32 h00 = corner[0];
    const f32 h10 = corner[stepX];
    const f32 h01 = corner[stepY];
    const f32 h11 = corner[stepX + stepY];
    if (parity == 0) {
        if (u > v) return Point3F{h00 - h10, h10 - h11, size};
        return Point3F{h01 - h11, h00 - h01, size};
    }
    if (size - u > v) return Point3F{h00 - h10, h00 - h01, size};
    return Point3F{h01 - h11, h10 - h11, size};
}

VX::PlaneF TerrainPlaneFromPoints(const Point3F& a, const Point3F& b, const Point3F& c) {
    const Point3F p{a.x - b.x, a.y - b.y, a.z - b.z};
    const Point3F q{c.x - b.x, c.y - b.y, c.z - b.z};
    Point3F n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    const f32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written so that a NaN length also ends in the zero plane, and the division below never sees
    // 0.
    if (!(length > 0.0f)) return VX::PlaneF{{0, 0, 0}, 0.0f};
    n = Point3F{n.x / length, n.y / length, n.z / length};
    return VX::PlaneF{n, -(n.x * b.x + n.y * b.y + n.z * b.z)};
}

bool IntersectSegmentTerrainPlane(const VX::PlaneF& plane, const Point3F& p0, const Point3F& p1, f32* t) {
    const Point3F& n = plane.normal;
    const f32 den = n.x * (p1.x - p0.x) + n.y * (p1.y - p0.y) + n.z * (p1.z - p0.z);
    if (den == 0.0f) return false;
    const f32 num = -(n.x * p0.x + n.y * p0.y + n.z * p0.z + plane.distance);
    // num / den lies in [0, 1] exactly when num lies between 0 and den, so the range is settled
    // before dividing. For the plane z = 0 and z going from 2 to -2, den = -4 and num = -2, giving
    // t = 0.5.
    if (den > 0.0f ? !(num >= 0.0f && num <= den) : !(num >= den && num <= 0.0f)) return false;
    *t = num / den;
    return true;
}

// ---- blocks --------------------------------------------------------------------------------

namespace {

// The square under a block-local point and its corner offsets; false off the
// block, without data, or for a shift no i32 coordinate takes.
bool LocateSquare(const GridBlock& block, i32 squareShift, GridPointF local, GridPoint* square, f32* u, f32* v) {
    if (block.heights == nullptr || block.squares == nullptr || squareShift < 0 || squareShift > 30) return false;
    i32 x = 0;
    i32 y = 0;
    if (!TruncateCoordinate(local.x, &x) || !TruncateCoordinate(local.y, &y)) return false;
    // With squareShift 3, local.x = 21.5 truncates to 21, falls in square 2 and leaves u = 21.5 -
    // 16 = 5.5. A coordinate of -0.5 truncates to square 0 and leaves u = -0.5, so the height is
    // extrapolated by that fraction.
    const i32 sx = x >> squareShift;
    const i32 sy = y >> squareShift;
    if (sx < 0 || sy < 0 || sx >= block.blockSize || sy >= block.blockSizeY) return false;
    *square = GridPoint{sx, sy};
    *u = local.x - static_cast<f32>(sx << squareShift);
    *v = local.y - static_cast<f32>(sy << squareShift);
    return true;
}

GridSquare MakeSquare(GridBlock& block, i32 squareShift, GridPoint square) {
    GridSquare sq;
    sq.size = static_cast<f32>(1 << squareShift);
    sq.parity = static_cast<u32>(square.x ^ square.y) & 1u;
    // Height rows hold blockSize + 1 samples, because squares share their corner samples; the
    // square words below have blockSize per row. Mixing up the two row lengths would shear the
    // data.
    sq.corner = block.heights + static_cast<i64>(square.y) * (block.blockSize + 1) + square.x;
    sq.stepX = 1;
    sq.stepY = static_cast<u32>(block.blockSize + 1);
    return sq;
}

u16 SquareWordAt(const GridBlock& block, GridPoint square) {
    return block.squares[static_cast<i64>(square.y) * block.blockSize + square.x];
}

}  // namespace

bool GridBlock::GetHeight(i32 squareShift, GridPointF local, f32* out, bool ignoreLevelLimit) {
    GridPoint square{};
    f32 u = 0;
    f32 v = 0;
    if (!LocateSquare(*this, squareShift, local, &square, &u, &v)) return false;
    // A square with a nonzero level field has no height here unless the caller asks to ignore the
    // field. On false *out is left as it was.
    if (!ignoreLevelLimit && (SquareWordAt(*this, square) & SquareWord::kLevelMask) != 0) return false;
    *out = MakeSquare(*this, squareShift, square).Height(u, v);
    return true;
}

// Unlike GetHeight there is no way round the level field: such a square gives false. info is
// written only after both tests have passed.
bool GridBlock::GetSurfaceInfo(i32 squareShift, GridPointF local, SurfaceInfo* info) {
    GridPoint square{};
    f32 u = 0;
    f32 v = 0;
    if (!LocateSquare(*this, squareShift, local, &square, &u, &v)) return false;
    const u16 word = SquareWordAt(*this, square);
    if ((word & SquareWord::kLevelMask) != 0) return false;
    const GridSquare sq = MakeSquare(*this, squareShift, square);
    const Point3F n = sq.Normal(u, v);
    // z is the square's size, so the length is never 0.
    const f32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    info->fraction = 1.0f;
    info->x = local.x;
    info->y = local.y;
    info->height = sq.Height(u, v);
    info->normal = Point3F{n.x / length, n.y / length, n.z / length};
    info->object = 0;
    const u32 material = word >> SquareWord::kMaterialShift;
    // A null material is a normal result, for a block without a list as well as for a square
    // marked kNoMaterial.
    info->material = materialList != nullptr && material != SquareWord::kNoMaterial
                         ? materialList->At(static_cast<i32>(material))
                         : nullptr;
    info->reserved = 0;
    return true;
}

// ---- the grid ------------------------------------------------------------------------------

namespace {

// The block under a grid point with its data, and the point in its own
// units; null off the grid, for a missing block, or one whose data the game
// did not supply.
GridBlock* LocateBlock(GridFile& grid, GridPointF point, GridPointF* local) {
    if (grid.levelCount == 0) return nullptr;
    // A block is 2^(levelCount - 1) squares wide and a square 2^squareShift units. Nine levels
    // with squareShift 3 give shift 11, a block of 2048 units.
    const i64 shift = static_cast<i64>(grid.levelCount) + grid.squareShift - 1;
    if (shift > 30) return nullptr;
    i32 x = 0;
    i32 y = 0;
    if (!TruncateCoordinate(point.x, &x) || !TruncateCoordinate(point.y, &y)) return nullptr;
    const GridPoint position{x >> shift, y >> shift};
    if (position.x < 0 || position.y < 0 || position.x >= grid.blocksX || position.y >= grid.blocksY)
        return nullptr;
    GridBlock* block = grid.GetBlock(position);
    if (block == nullptr) return nullptr;
    // The data is tested again after the notification, since its true result alone does not show
    // that heights are now in the block.
    if (!block->HasHeightData() && (!grid.NotifyBlockMissing(position) || !block->HasHeightData())) return nullptr;
    // Set at each lookup, so that the block's GetSurfaceInfo resolves materials in the list the
    // grid has now.
    block->materialList = grid.materialList;
    *local = GridPointF{point.x - static_cast<f32>(position.x << shift), point.y - static_cast<f32>(position.y << shift)};
    return block;
}

}  // namespace

bool GridFile::GetHeight(GridPointF point, f32* out, bool ignoreLevelLimit) {
    GridPointF local{};
    GridBlock* block = LocateBlock(*this, point, &local);
    return block != nullptr && block->GetHeight(static_cast<i32>(squareShift), local, out, ignoreLevelLimit);
}

bool GridFile::GetSurfaceInfo(GridPointF point, SurfaceInfo* info) {
    GridPointF local{};
    GridBlock* block = LocateBlock(*this, point, &local);
    if (block == nullptr || !block->GetSurfaceInfo(static_cast<i32>(squareShift), local, info)) return false;
    // The block filled x and y with its own local coordinates; they are replaced by the caller's
    // grid point. The block id is also known only at this level.
    info->x = point.x;
    info->y = point.y;
    info->blockId = block->id;
    return true;
}
