// Composed square textures and the light-spot texture slots.
#include "engine3d/terraintex.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine3d/gridblock.h"
#include "engine3d/materiallist.h"
#include "gfx/gfxbitmap.h"

namespace {

// The walk over an n x n source of row length `row` that shows it turned:
// first texel, step along a destination row, and the move from the texel
// after a row's last to the first of the next row.
struct Walk {
    i64 start, step, afterRow;
};

Walk OrientationWalk(u32 orientation, i64 n, i64 row) {
    switch (orientation & SquareWord::kOrientationMask) {
        case 1: return {(n - 1) * row, -row, n * row + 1};          // columns left to right, bottom up
        case 2: return {n - 1, -1, row + n};                        // rows mirrored
        case 3: return {(n - 1) * row + n - 1, -row, n * row - 1};  // columns right to left, bottom up
        case 4: return {(n - 1) * row, 1, -row - n};                // rows bottom to top
        case 5: return {0, row, 1 - n * row};                       // columns left to right, top down
        case 6: return {(n - 1) * row + n - 1, -1, n - row};        // half a turn
        case 7: return {n - 1, row, -n * row - 1};                  // columns right to left, top down
        default: return {0, 1, row - n};                            // unchanged
    }
}

void CopySquare(const GFXBitmap& texture, i32 level, u32 orientation, u8* tile, i32 tileSide, i32 tileRows,
                i32 destStride) {
    const i32 n = texture.width >> level;
    const u8* source = texture.detailLevels[level];
    if (n < 1 || source == nullptr) return;
    // Level 0 keeps the bitmap's padded stride; the smaller levels are packed.
    const i64 row = level == 0 ? texture.stride : n;
    const Walk walk = OrientationWalk(orientation, n, row);
    const i32 rows = std::min(n, tileRows);
    const i32 columns = std::min(n, tileSide);
    i64 at = walk.start;
    for (i32 r = 0; r < n; ++r) {
        for (i32 c = 0; c < n; ++c) {
            if (r < rows && c < columns) tile[static_cast<i64>(r) * destStride + c] = source[at];
            at += walk.step;
        }
        at += walk.afterRow;
    }
}

constexpr i32 kFalloffRows = 15;

std::array<std::array<u8, LightSpotSlot::kSamples>, kFalloffRows> BuildFalloff() {
    std::array<std::array<u8, LightSpotSlot::kSamples>, kFalloffRows> table{};
    const f64 radius = std::sqrt(64.001);
    for (i32 b = 1; b <= kFalloffRows; ++b) {
        for (i32 k = 0; k < LightSpotSlot::kSamples; ++k) {
            const f64 v = (b + 0.5) - b * std::sqrt(static_cast<f64>(k)) / radius;
            table[b - 1][k] = static_cast<u8>(std::max(0.0, v));
        }
    }
    return table;
}

const auto& Falloff() {
    static const auto table = BuildFalloff();
    return table;
}

constexpr i32 kSlots = 3;

struct LightSpots {
    LightSpotSlot slots[kSlots];
    i32 cursor;
    LightSpotSlot* current;
};
LightSpots gSpots{};

void BuildSpot(LightSpotSlot* slot, u16 key) {
    for (i32 k = 0; k < LightSpotSlot::kSamples; ++k) {
        u32 sample = 0;
        for (i32 c = 0; c < 4; ++c) {
            const i32 intensity = (key >> (4 * c)) & 15;
            if (intensity != 0) sample |= static_cast<u32>(Falloff()[intensity - 1][k]) << (4 * c);
        }
        slot->texture[k] = static_cast<u16>(sample);
    }
}

void Use(LightSpotSlot* slot, f32 range) {
    slot->useCount = static_cast<i16>(std::min<i32>(slot->useCount + 2, LightSpotSlot::kMaxUse));
    slot->scale = 64.0f / (range + 0.001f);
}

}  // namespace

namespace {

// The texture a square word names and the mip level the square is drawn at;
// null for material 255, a material outside the list or one without an
// 8-bit texture at least as high as it is wide.
const GFXBitmap* SquareTexture(u16 word, VX::MaterialList* materials, i32 levelBias, i32 levelShift, i32* level) {
    const u32 index = word >> SquareWord::kMaterialShift;
    if (index == SquareWord::kNoMaterial || materials == nullptr) return nullptr;
    const VX::Material* material = materials->At(static_cast<i32>(index));
    const GFXBitmap* texture = material != nullptr ? material->Texture() : nullptr;
    // The walk reads an n x n square: a texture lower than it is wide
    // (or without levels) cannot give one.
    if (texture == nullptr || texture->depth != 8 || texture->width < 1 || texture->height < texture->width ||
        texture->detailLevelCount < 1) {
        return nullptr;
    }
    const i32 widthBits = static_cast<i32>(material->type >> VX::Material::kWidthShift);
    // A level the texture does not have would read past its pixels.
    const i32 levels = std::min(texture->detailLevelCount, GFXBitmap::kMaxDetailLevels);
    *level = std::clamp(widthBits - levelBias + levelShift, 0, levels - 1);
    while (*level > 0 && (texture->width >> *level) < 1) --*level;
    return texture;
}

}  // namespace

void ComposeSquareTextures(i32 levelBias, i32 levelShift, const SquareRect& rect, i32 rowStride,
                           const u16* squareWords, VX::MaterialList* materials, GFXBitmap* dest) {
    if (dest == nullptr || dest->depth != 8 || dest->pixels == nullptr || squareWords == nullptr) return;
    if (rect.x0 < 0 || rect.y0 < 0 || rect.x1 < rect.x0 || rect.y1 < rect.y0 || rect.x1 >= rowStride) return;
    if (dest->width < 1) return;
    const i32 columns = rect.x1 - rect.x0 + 1;
    const i32 tile = dest->width / columns;
    if (tile < 1) {
        // Fewer texels than squares: each texel shows one square of its group
        // (the group's first column and, rows running from the last, its last
        // row) at the texture's smallest level.
        const i32 step = (columns + dest->width - 1) / dest->width;
        for (i32 j = 0; j < dest->height; ++j) {
            const i64 y = rect.y1 - static_cast<i64>(j) * step;
            if (y < rect.y0) break;
            for (i32 i = 0; i < dest->width; ++i) {
                const i64 x = rect.x0 + static_cast<i64>(i) * step;
                if (x > rect.x1) break;
                const u16 word = squareWords[y * rowStride + x];
                i32 level = 0;
                const GFXBitmap* texture = SquareTexture(word, materials, levelBias, levelShift, &level);
                if (texture == nullptr) continue;
                level = std::min(texture->detailLevelCount, GFXBitmap::kMaxDetailLevels) - 1;
                while (level > 0 && (texture->width >> level) < 1) --level;
                if (texture->detailLevels[level] == nullptr) continue;
                dest->paletteIndex = texture->paletteIndex;
                dest->pixels[static_cast<i64>(j) * dest->stride + i] = texture->detailLevels[level][0];
            }
        }
        return;
    }
    for (i32 y = rect.y1; y >= rect.y0; --y) {
        const i64 destTop = static_cast<i64>(rect.y1 - y) * tile;
        if (destTop >= dest->height) break;
        const i32 tileRows = static_cast<i32>(std::min<i64>(tile, dest->height - destTop));
        for (i32 x = rect.x0; x <= rect.x1; ++x) {
            const u16 word = squareWords[static_cast<i64>(y) * rowStride + x];
            i32 level = 0;
            const GFXBitmap* texture = SquareTexture(word, materials, levelBias, levelShift, &level);
            if (texture == nullptr) continue;
            dest->paletteIndex = texture->paletteIndex;
            u8* target = dest->pixels + destTop * dest->stride + static_cast<i64>(x - rect.x0) * tile;
            CopySquare(*texture, level, word, target, tile, tileRows, dest->stride);
        }
    }
}

u8 LightSpotFalloff(i32 intensity, i32 sample) {
    if (intensity < 1 || intensity > kFalloffRows || sample < 0 || sample >= LightSpotSlot::kSamples) return 0;
    return Falloff()[intensity - 1][sample];
}

LightSpotSlot* GetLightSpotTexture(u16 key, f32 range) {
    gSpots.cursor = (gSpots.cursor + 1) % kSlots;
    LightSpotSlot& stepped = gSpots.slots[gSpots.cursor];
    if (stepped.useCount > 0) --stepped.useCount;
    for (LightSpotSlot& slot : gSpots.slots) {
        if (slot.key == key) {
            Use(&slot, range);
            gSpots.current = &slot;
            return &slot;
        }
    }
    LightSpotSlot* least = &gSpots.slots[0];
    for (LightSpotSlot& slot : gSpots.slots) {
        if (slot.useCount < least->useCount) least = &slot;
    }
    least->useCount = 0;
    BuildSpot(least, key);
    Use(least, range);
    least->key = key;
    gSpots.current = least;
    return least;
}

LightSpotSlot* CurrentLightSpot() { return gSpots.current; }

void ResetLightSpotSlots() { gSpots = LightSpots{}; }
