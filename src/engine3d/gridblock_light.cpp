// A terrain block's light: the light map cut into tiles, relit from a light
// set, and per-square light textures with their patches.
#include "engine3d/gridblock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/mathlib.h"
#include "engine3d/gridfile.h"
#include "engine3d/light.h"

namespace {

constexpr i32 kTileSide = 256;

// Copies n x n samples from src (row stride `stride`) to dest row by row, in
// one of the eight orientations of a square word. Each orientation is a first
// sample, a step along an output row and a move after each row.
void OrientCopy(u16* dest, const u16* src, i32 n, i32 stride, i32 orientation) {
    const i64 s = stride;
    const i64 m = n;
    i64 at = 0, step = 0, after = 0;
    switch (orientation & 7) {
    case 0: at = (m - 1) * s, step = 1, after = -(s + m); break;
    case 1: at = (m - 1) * s + m - 1, step = -s, after = s * m - 1; break;
    case 2: at = (m - 1) * s + m - 1, step = -1, after = m - s; break;
    case 3: at = m - 1, step = s, after = -(s * m) - 1; break;
    case 4: at = 0, step = 1, after = s - m; break;
    case 5: at = (m - 1) * s, step = -s, after = s * m + 1; break;
    case 6: at = m - 1, step = -1, after = s + m; break;
    default: at = 0, step = s, after = 1 - s * m; break;
    }
    for (i32 row = 0; row < n; ++row) {
        for (i32 col = 0; col < n; ++col) {
            *dest++ = src[at];
            at += step;
        }
        at += after;
    }
}

// One channel (4 bits at `shift`) of a sample, as 16.16 fixed point.
i64 Channel(u16 v, u32 shift) { return static_cast<i64>((v >> shift) & 15) << 16; }

// Linear interpolation of a (n x n, row-major) region to ((n - 1) << shift) + 1
// samples a side, rows first, then columns, each channel in 16.16 fixed point
// and rounded back once at the end. Steps of 1 / 2^shift are exact in 16.16.
void Upscale(const u16* src, i32 n, i32 shift, u16* out) {
    const i32 big = ((n - 1) << shift) + 1;
    const i32 steps = 1 << shift;
    std::vector<i64> rows(static_cast<std::size_t>(n) * big * 4);
    for (i32 y = 0; y < n; ++y) {
        for (i32 x = 0; x < big; ++x) {
            const i32 a = x >> shift;
            const i32 t = x & (steps - 1);
            const u16 va = src[y * n + a];
            const u16 vb = t != 0 ? src[y * n + a + 1] : va;
            for (u32 c = 0; c < 4; ++c) {
                const i64 ca = Channel(va, c * 4), cb = Channel(vb, c * 4);
                rows[(static_cast<std::size_t>(y) * big + x) * 4 + c] = ca + (cb - ca) * t / steps;
            }
        }
    }
    for (i32 y = 0; y < big; ++y) {
        const i32 a = y >> shift;
        const i32 t = y & (steps - 1);
        for (i32 x = 0; x < big; ++x) {
            u32 v = 0;
            for (u32 c = 0; c < 4; ++c) {
                const i64 ca = rows[(static_cast<std::size_t>(a) * big + x) * 4 + c];
                const i64 cb = t != 0 ? rows[(static_cast<std::size_t>(a + 1) * big + x) * 4 + c] : ca;
                const i64 f = ca + (cb - ca) * t / steps;
                v |= static_cast<u32>(((f + 0x8000) >> 16) & 15) << (c * 4);
            }
            out[y * big + x] = static_cast<u16>(v);
        }
    }
}

}  // namespace

void GridBlock::BuildLightTiles() {
    FreeTiles();
    const i32 side = LightMapSide();
    if (lightMap == nullptr || side == 0) return;
    tilesPerSide = side <= kTileSide ? 1 : 2;
    const i32 count = tilesPerSide * tilesPerSide;
    const i32 tileSide = tilesPerSide == 1 ? static_cast<i32>(NextPowerOfTwo(static_cast<u32>(side))) : kTileSide;
    lightTiles = new (std::nothrow) u8*[count]();
    if (lightTiles == nullptr) {
        tilesPerSide = 0;
        return;
    }
    for (i32 i = 0; i < count; ++i) {
        lightTiles[i] = new (std::nothrow) u8[kTileHeaderBytes + tileSide * tileSide * 2]();
        if (lightTiles[i] == nullptr) {
            FreeTiles();
            return;
        }
        u8* t = lightTiles[i];
        t[0] = static_cast<u8>(tileSide);  // 256 is stored as 0
        t[1] = static_cast<u8>(tileSide);
        t[5] = tilesPerSide == 2 ? 0xFF : 0;
    }
    tileHandles = new (std::nothrow) LightTileHandle[count];
    if (tileHandles != nullptr) {
        for (i32 i = 0; i < count; ++i) tileHandles[i] = LightTileHandle{{-3, -1, -1, -1}};
    }
    RefreshLightTiles();
}

void GridBlock::RefreshLightTiles() {
    const i32 side = LightMapSide();
    if (lightTiles == nullptr) {
        if (lightMap != nullptr) BuildLightTiles();
        return;
    }
    if (lightMap == nullptr || side == 0) return;
    if (tilesPerSide == 1) {
        const i32 tileSide = static_cast<i32>(NextPowerOfTwo(static_cast<u32>(side)));
        u8* texels = lightTiles[0] + kTileHeaderBytes;
        for (i32 y = 0; y < side; ++y)
            std::memcpy(texels + static_cast<std::size_t>(y) * tileSide * 2, lightMap + static_cast<std::size_t>(y) * side,
                        static_cast<std::size_t>(side) * 2);
        return;
    }
    // Four tiles hold rows and columns 0-511. A map of 257-511 samples a side
    // ends inside the far tiles: their texels past its last row and column
    // repeat that row and column. Row and column 512 and beyond are in no tile.
    for (i32 ty = 0; ty < 2; ++ty) {
        for (i32 tx = 0; tx < 2; ++tx) {
            u8* texels = lightTiles[ty * 2 + tx] + kTileHeaderBytes;
            for (i32 y = 0; y < kTileSide; ++y) {
                const i32 sy = std::min(ty * kTileSide + y, side - 1);
                for (i32 x = 0; x < kTileSide; ++x) {
                    const i32 sx = std::min(tx * kTileSide + x, side - 1);
                    const u16 v = lightMap[static_cast<std::size_t>(sy) * side + sx];
                    std::memcpy(texels + (static_cast<std::size_t>(y) * kTileSide + x) * 2, &v, 2);
                }
            }
        }
    }
}

void GridBlock::Relight(GridFile* grid, LightSet* lights, f32 offsetX, f32 offsetY) {
    const i32 side = LightMapSide();
    if (lightMap == nullptr || side == 0) return;
    const std::size_t count = static_cast<std::size_t>(side) * side;
    if (lights == nullptr) {
        for (std::size_t i = 0; i < count; ++i) lightMap[i] = (i & 1) == 0 ? 0xFFFF : 0x0000;
        BuildLightTiles();
        return;
    }
    if (heights == nullptr) return;
    const i32 k = lightMapShift;
    // Beyond 2^20 world units a square, positions would leave i32.
    const i32 q = grid != nullptr ? static_cast<i32>(std::min<u32>(grid->squareShift, 20)) : 0;
    const i32 hs = blockSize + 1;
    auto h = [&](i32 x, i32 y) { return heights[y * hs + x]; };
    // The block is in world space: lights are readied with no transform, for
    // a sphere round the whole block.
    const f32 extent = static_cast<f32>(blockSize << q);
    const TMat3F identity{0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    const Point3F centre{offsetX + extent * 0.5f, offsetY + extent * 0.5f, (minHeight + maxHeight) * 0.5f};
    lights->PrepareLights(centre, extent, identity);
    for (i32 j = 0; j < side; ++j) {
        for (i32 i = 0; i < side; ++i) {
            const i32 x = i >> k, y = j >> k;
            const Point3F position{static_cast<f32>((i << q) >> k) + offsetX, static_cast<f32>((j << q) >> k) + offsetY,
                                   h(x, y)};
            Point3F normal{h(x > 0 ? x - 1 : x, y) - h(x < blockSize ? x + 1 : x, y),
                           h(x, y > 0 ? y - 1 : y) - h(x, y < blockSizeY ? y + 1 : y), 2.0f * static_cast<f32>(1 << q)};
            const f32 inv = 1.0f / VectorLengthFast(&normal);
            normal = Point3F{normal.x * inv, normal.y * inv, normal.z * inv};
            f32 c[3];
            lights->LightPoint(position, normal, c);
            // Heights from a file may be NaN or infinite, and the clamp of
            // LightPoint lets NaN through: it would not convert to an integer.
            for (f32& v : c) v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
            const f32 lum = std::min(0.22f * c[0] + 0.67f * c[1] + 0.11f * c[2], 1.0f);
            const u32 v = (static_cast<u32>(lum * 65535.0f) & 0xF000) | (static_cast<u32>(c[0] * 15.9f) << 8) |
                          (static_cast<u32>(c[1] * 15.9f) << 4) | static_cast<u32>(c[2] * 15.9f);
            lightMap[static_cast<std::size_t>(j) * side + i] = static_cast<u16>(v);
        }
    }
    BuildLightTiles();
}

void GridBlock::GetLightPatch(u16* dest, GridPoint square, i32 level, i32 upscaleShift, i32 orientation,
                              bool usePatches) {
    if (level < 0 || level >= kLevelBitmaps || upscaleShift < 0 || upscaleShift > 8) return;
    if (usePatches && level == 0) {
        const i32 r = patches.FindPatch(square.x, square.y);
        if (r >= 0) {
            constexpr i32 n = PatchStore::kTopSide;
            const PatchRecord& rec = patches.records[r];
            u16 samples[n * n];
            if (rec.levelMask == 1 && rec.packing == PatchStore::kRawOwned) {
                std::fill(dest, dest + n * n, static_cast<u16>(rec.data));
                return;
            }
            const u32 at = PatchStore::LevelOffset(rec.levelMask, 5);
            if (at != PatchStore::kNoOffset && patches.ExpandSamples(r, at, n * n, samples)) {
                OrientCopy(dest, samples, n, n, orientation);
                return;
            }
        }
    }
    const i32 m = (1 << level) + 1;
    const i32 n = ((m - 1) << upscaleShift) + 1;
    const i32 squaresAtLevel = level < levelCount ? blockSize >> level : 0;
    if (lightMap == nullptr || square.x < 0 || square.y < 0 || square.x >= squaresAtLevel ||
        square.y >= squaresAtLevel) {
        // No light map (or no such square): full bright.
        std::fill(dest, dest + static_cast<std::size_t>(n) * n, static_cast<u16>(0xFFFF));
        return;
    }
    const i32 side = LightMapSide();
    const u16* from = GetLightMapAddress(level, square);
    std::vector<u16> region(static_cast<std::size_t>(m) * m);
    for (i32 y = 0; y < m; ++y) std::copy_n(from + static_cast<std::size_t>(y) * side, m, region.data() + y * m);
    if (upscaleShift == 0) {
        OrientCopy(dest, region.data(), m, m, orientation);
        return;
    }
    std::vector<u16> big(static_cast<std::size_t>(n) * n);
    Upscale(region.data(), m, upscaleShift, big.data());
    const i32 patchLevel = upscaleShift + 1;  // its samples a side: 2^upscaleShift + 1
    if (usePatches && patchLevel < PatchStore::kLevels) {
        patches.found.SetSize(0);
        patches.Collect(patches.FindNode(square.x, square.y, level), level);
        const i32 p = PatchStore::LevelSide(patchLevel);
        std::vector<u16> samples(static_cast<std::size_t>(p) * p);
        for (u16 index : patches.found) {
            const PatchRecord& rec = patches.records[index];
            const i32 lx = rec.x - (square.x << level), ly = rec.y - (square.y << level);
            if (lx < 0 || ly < 0 || lx >= (1 << level) || ly >= (1 << level)) continue;
            const u32 at = PatchStore::LevelOffset(rec.levelMask, patchLevel);
            if (rec.levelMask == 1 && rec.packing == PatchStore::kRawOwned) {
                std::fill(samples.begin(), samples.end(), static_cast<u16>(rec.data));
            } else if (at == PatchStore::kNoOffset ||
                       !patches.ExpandSamples(index, at, static_cast<u32>(p * p), samples.data())) {
                continue;
            }
            for (i32 y = 0; y < p; ++y)
                std::copy_n(samples.data() + y * p, p,
                            big.data() + static_cast<std::size_t>((ly << upscaleShift) + y) * n + (lx << upscaleShift));
        }
    }
    OrientCopy(dest, big.data(), n, n, orientation);
}
