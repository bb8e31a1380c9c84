// The sample terrain: a small lake basin with its shores as a grid file of
// 2 x 2 blocks, its material list and the four ground textures it names.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "core/stream.h"
#include "gfx/gfxbitmap.h"
#include "mkdata/mkdata.h"
#include "pvol/pvol_writer.h"
#include "qmt/qmt_writer.h"
#include "terrain/terrain_writer.h"

namespace mkdata {

namespace {

constexpr i32 kBlocksPerSide = 2;
constexpr i32 kBlockSize = 16;  // squares; 5 levels
constexpr u32 kLevelCount = 5;
constexpr u32 kSquareShift = 3;  // 8 grid units a square: 256 across
constexpr i32 kLightMapShift = 2;
constexpr i32 kTextureSide = 32;

// Material indices of the list.
enum : u16 { kMud, kSand, kGrass, kRock };

struct GroundTexture {
    const char* name;
    Ramp ramp;
};
constexpr GroundTexture kTextures[] = {
    {"TerrainMud.pbm", kTanRamp},
    {"TerrainSand.pbm", kTanRamp},
    {"TerrainGrass.pbm", kGreenRamp},
    {"TerrainRock.pbm", kGreyRamp},
};

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::string InFolder(const std::string& name) { return std::string(kTerrainDirectory) + "/" + name; }

std::string BlockName(u32 id) { return "Sample#" + std::to_string(id) + ".qtb"; }

// Height in metres at grid position (x, y) in squares (0 .. 32 across): a
// bowl, its rim wavy so that the shore is not a circle, with small ripples.
f32 Height(f64 x, f64 y) {
    const f64 u = (x - 16) / 16;
    const f64 v = (y - 16) / 16;
    const f64 r = std::hypot(u, v) * (1 + 0.08 * std::sin(3 * std::atan2(v, u)));
    const f64 t = std::clamp((r - 0.25) / 0.75, 0.0, 1.0);
    const f64 rise = t * t * (3 - 2 * t);
    return static_cast<f32>(21.5 + 13 * rise + 0.4 * std::sin(x * 0.9) * std::cos(y * 0.7));
}

// A light-map sample of the engine's layout from three channel levels 0..1.
u16 LightSample(f64 c1, f64 c2, f64 c3) {
    const f64 l = std::min(1.0, 0.22 * c1 + 0.67 * c2 + 0.11 * c3);
    return static_cast<u16>((static_cast<u32>(l * 65535) & 0xF000) | static_cast<u32>(c1 * 15.9) << 8 |
                            static_cast<u32>(c2 * 15.9) << 4 | static_cast<u32>(c3 * 15.9));
}

// Sunlight at (x, y) in squares: ambient plus a low sun from the south-east.
u16 SunlightAt(f64 x, f64 y) {
    constexpr f64 d = 0.25;  // squares
    constexpr f64 unitsPerSquare = 1 << kSquareShift;
    const f64 gx = (Height(x + d, y) - Height(x - d, y)) / (2 * d * unitsPerSquare);
    const f64 gy = (Height(x, y + d) - Height(x, y - d)) / (2 * d * unitsPerSquare);
    const f64 n = std::sqrt(gx * gx + gy * gy + 1);
    const f64 sun[3] = {0.45, -0.35, 0.82};
    const f64 sunLength = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    const f64 lit = std::max(0.0, (-gx * sun[0] - gy * sun[1] + sun[2]) / (n * sunLength));
    const f64 c = std::min(1.0, 0.35 + 0.65 * lit);
    return LightSample(c, c, std::min(1.0, c * 0.9 + 0.1));
}

// Step i of n on a shadow ramp whose steps differ in exactly one channel,
// so that up to 46 steps give distinct samples.
u16 ShadowColour(i32 i, i32 n) {
    const i32 s = 45 * i / std::max(1, n - 1);
    return LightSample((s / 3) / 15.0, ((s + 1) / 3) / 15.0, ((s + 2) / 3) / 15.0);
}

// A round shadow over one square in `colours` steps, at every patch level
// (level 0 first), dark in the middle.
std::vector<u16> ShadowPatch(i32 colours) {
    std::vector<u16> samples;
    for (u32 level = 0; level < 6; ++level) {
        const u32 side = terrain::PatchLevelSide(level);
        for (u32 row = 0; row < side; ++row)
            for (u32 col = 0; col < side; ++col) {
                const f64 u = side == 1 ? 0.5 : static_cast<f64>(col) / (side - 1);
                const f64 v = side == 1 ? 0.5 : static_cast<f64>(row) / (side - 1);
                const f64 t = std::min(1.0, std::hypot(u - 0.5, v - 0.5) / 0.5);
                samples.push_back(ShadowColour(std::min(colours - 1, static_cast<i32>(t * colours)), colours));
            }
    }
    return samples;
}

// The patches of block id: one of each packing over blocks 0 to 2, none in 3.
bool AddPatches(u32 id, terrain::PatchSection* section) {
    struct Spec {
        u32 block;
        u16 x, y;
        u8 packing;
        i32 colours;
    };
    const Spec specs[] = {
        {0, 3, 4, terrain::kOneColour, 1}, {0, 10, 5, terrain::kRaw, 46},   {1, 2, 9, terrain::kPalette8, 40},
        {1, 12, 12, terrain::kPalette4, 12}, {2, 5, 3, terrain::kPalette2, 4}, {2, 8, 14, terrain::kPalette1, 2},
    };
    for (const Spec& s : specs) {
        if (s.block != id) continue;
        terrain::Patch patch;
        patch.x = s.x;
        patch.y = s.y;
        patch.packing = s.packing;
        if (s.packing == terrain::kOneColour) {
            patch.colour = ShadowColour(1, 2);
        } else {
            patch.samples = ShadowPatch(s.colours);
        }
        if (!terrain::AddPatch(section, patch)) return false;
    }
    return true;
}

terrain::Block SampleBlock(u32 id) {
    const i32 bx = static_cast<i32>(id) % kBlocksPerSide * kBlockSize;
    const i32 by = static_cast<i32>(id) / kBlocksPerSide * kBlockSize;
    terrain::Block b;
    b.name = BlockName(id);
    b.levelCount = kLevelCount;
    b.lightMapShift = kLightMapShift;
    b.blockSize = b.blockSizeY = kBlockSize;
    b.minHeight = 1e20f;
    b.maxHeight = -1e20f;
    for (i32 y = 0; y <= kBlockSize; ++y)
        for (i32 x = 0; x <= kBlockSize; ++x) {
            const f32 h = Height(bx + x, by + y);
            b.heights.push_back(h);
            b.minHeight = std::min(b.minHeight, h);
            b.maxHeight = std::max(b.maxHeight, h);
        }
    Bytes underWater(terrain::LevelBitmapBytes(kBlockSize, 1), 0);
    for (i32 y = 0; y < kBlockSize; ++y)
        for (i32 x = 0; x < kBlockSize; ++x) {
            const auto at = [&](i32 dx, i32 dy) {
                return b.heights[static_cast<std::size_t>((y + dy) * (kBlockSize + 1) + x + dx)];
            };
            const f32 lowest = std::min({at(0, 0), at(1, 0), at(0, 1), at(1, 1)});
            const f32 mean = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4;
            u16 material = kGrass;
            if (mean < 26.5f) material = kMud;
            else if (mean < kSampleTerrainWaterLevel + 0.6f) material = kSand;
            else if (lowest > 33.5f) material = kRock;
            const i32 gx = bx + x, gy = by + y;
            const u16 orientation = static_cast<u16>(((gx * 5 + gy * 3) ^ (gx >> 1)) & 7);
            b.squares.push_back(static_cast<u16>(material << 8 | orientation));
            if (mean < kSampleTerrainWaterLevel) {
                const u32 bit = static_cast<u32>(y * kBlockSize + x);
                underWater[bit / 8] = static_cast<u8>(underWater[bit / 8] | 1u << (bit % 8));
            }
        }
    b.levelBits[1] = std::move(underWater);
    const u32 side = terrain::LightMapSide(kBlockSize, kLightMapShift);
    for (u32 j = 0; j < side; ++j)
        for (u32 i = 0; i < side; ++i)
            b.lightMap.push_back(SunlightAt(bx + i / 4.0, by + j / 4.0));
    AddPatches(id, &b.patches);
    return b;
}

using pvol::AppendStream;

// Brightness 0..255 of texel (x, y) of a ground texture; tiles across edges.
i32 TexelLevel(u16 material, i32 x, i32 y) {
    const u32 hash = ((static_cast<u32>(x) * 73856093u) ^ (static_cast<u32>(y) * 19349663u) ^
                      (material * 83492791u)) * 2654435761u >> 24;
    const i32 noise = static_cast<i32>(hash % 32) - 16;
    constexpr f64 kTurn = 2 * std::numbers::pi / kTextureSide;
    switch (material) {
        case kMud: return 60 + noise + static_cast<i32>(12 * std::sin(kTurn * 2 * x) * std::cos(kTurn * y));
        case kSand: return 185 + noise / 2 + static_cast<i32>(20 * std::sin(kTurn * 4 * (x + y)));
        case kGrass: return 130 + 2 * noise + ((x * 7 + y * 3) % 5 == 0 ? 40 : 0);
        default: return 150 + noise - ((x + 2 * y) % 16 == 0 ? 70 : 0);
    }
}

// A ".pbm" texture: level 0 drawn, each further level the mean of 2 x 2
// texels of the one before, all in one ramp of the sample colours.
Bytes GroundTextureFile(u16 material) {
    std::vector<i32> level(kTextureSide * kTextureSide);
    for (i32 y = 0; y < kTextureSide; ++y)
        for (i32 x = 0; x < kTextureSide; ++x) level[static_cast<std::size_t>(y * kTextureSide + x)] = TexelLevel(material, x, y);
    return DetailedTextureFile(level, kTextures[material].ramp);
}

}  // namespace

Bytes DetailedTextureFile(std::vector<i32> level, Ramp ramp) {
    constexpr i32 kSide = 32;
    constexpr i32 kLevels = 6;  // 32 down to 1
    if (level.size() != static_cast<std::size_t>(kSide * kSide)) return {};
    Bytes pixels;
    for (i32 side = kSide;; side /= 2) {
        for (i32 v : level) pixels.push_back(Shade(ramp, v));
        if (side == 1) break;
        std::vector<i32> next(static_cast<std::size_t>(side * side / 4));
        for (i32 y = 0; y < side / 2; ++y)
            for (i32 x = 0; x < side / 2; ++x) {
                const auto at = [&](i32 i, i32 j) { return level[static_cast<std::size_t>((2 * y + j) * side + 2 * x + i)]; };
                next[static_cast<std::size_t>(y * side / 2 + x)] = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4;
            }
        level = std::move(next);
    }
    // The bitmap's own writer, over a buffer holding every level: the image
    // size counts them all and the detail-level count says how many.
    GFXBitmap* bitmap = GFXBitmap::Create(kSide, kSide, 8);
    Bytes out;
    if (bitmap == nullptr) return out;
    u8* const buffer = new u8[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), buffer);
    u8* const ownPixels = bitmap->pixels;
    bitmap->pixels = buffer;
    bitmap->imageSize = static_cast<u32>(pixels.size());
    bitmap->detailLevelCount = kLevels;
    AppendStream stream(&out);
    if (!bitmap->Write(&stream, 0)) out.clear();
    bitmap->pixels = ownPixels;
    delete[] buffer;
    GFXBitmap::Destroy(bitmap);
    return out;
}

bool TerrainFiles(Items* out, std::string* error) {
    terrain::Grid grid;
    grid.materialListName = kTerrainMaterialListName;
    grid.blockCount = kBlocksPerSide * kBlocksPerSide;
    grid.levelCount = kLevelCount;
    grid.squareShift = kSquareShift;
    grid.blocksX = grid.blocksY = kBlocksPerSide;
    Items blocks;
    for (u32 id = 0; id < grid.blockCount; ++id) {
        const terrain::Block block = SampleBlock(id);
        if (block.patches.records.size() != (id < 3 ? 2u : 0u))
            return Fail(error, "sample terrain: a patch of block " + std::to_string(id) + " does not pack");
        grid.minHeight = std::min(grid.minHeight, block.minHeight);
        grid.maxHeight = std::max(grid.maxHeight, block.maxHeight);
        grid.blockMap.push_back(id);  // block (x, y) has id y x 2 + x
        grid.entries.push_back({id, BlockName(id)});
        blocks.push_back({InFolder(BlockName(id)), terrain::BuildBlock(block)});
    }
    out->push_back({InFolder(kSampleTerrainName), terrain::BuildGrid(grid)});
    for (Item& block : blocks) out->push_back(std::move(block));

    qmt::List list{4, 4, 1, {}};
    for (u16 material = kMud; material <= kRock; ++material) {
        qmt::Record r;
        r.flags = 0x203;  // a texture, lit
        r.name = kTextures[material].name;
        list.records.push_back(r);
        Item texture{InFolder(kTextures[material].name), GroundTextureFile(material)};
        if (texture.data.empty()) return Fail(error, std::string("sample terrain: cannot draw ") + r.name);
        out->push_back(std::move(texture));
    }
    out->push_back({InFolder(kTerrainMaterialListName), qmt::Build(list)});
    return true;
}

}  // namespace mkdata
