// The sample lake's terrain: "Sample.ter" (the block images of a bowl-shaped
// basin with a shore and an island, and its "TER:" chunk), the material list
// "Terrain.qmt" and the ground textures it names, all generated here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "common/bytes.h"
#include "core/stream.h"
#include "gfx/gfxbitmap.h"
#include "gsb/gsb_writer.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"

namespace mkdata {

namespace {

// 8 x 8 blocks of 16 squares of 8 m (square shift 3) make a lake area
// 1024 m across; a height step of 0.25 m puts the water level of 30.0 m at
// height byte 120 and the highest byte at 63.75 m.
constexpr u32 kBlocks = 8;
constexpr u32 kBlockSize = 16;
constexpr u32 kSquareShift = 3;
constexpr f32 kHeightScale = 0.25f;
constexpr i32 kSide = static_cast<i32>(kBlocks * kBlockSize);  // squares across

// Material indices of "Terrain.qmt": mud spreads over 0..4 and rock over
// 7..8 when blocks are built, so the list holds those variants too.
enum : u8 { kMud = 0, kSand = 5, kGrass = 6, kRock = 7 };
constexpr u8 kMaterialCount = 9;
// Surface classes (flags image bits 3..7).
enum : u8 { kClassMud = 1, kClassSand = 2, kClassGrass = 3, kClassRock = 4 };

constexpr i32 kTextureSide = 32;

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Height in metres at vertex (x, y) of the whole grid (0..128 each way): a
// bowl 8.5 m deep under the water level with a wavy rim rising to about
// 41 m, and a round island east of the middle rising to about 33 m.
f64 Height(f64 x, f64 y) {
    const f64 u = (x - kSide / 2.0) / (kSide / 2.0);
    const f64 v = (y - kSide / 2.0) / (kSide / 2.0);
    const f64 r = std::hypot(u, v) * (1 + 0.07 * std::sin(4 * std::atan2(v, u)));
    const f64 t = std::clamp((r - 0.35) / 0.6, 0.0, 1.0);
    f64 h = 21.5 + 19.5 * t * t * (3 - 2 * t);
    const f64 island = std::hypot(u - 0.25, v + 0.1) / 0.14;
    if (island < 1) h = std::max(h, 33.0 - 9.0 * island * island);
    return h + 0.3 * std::sin(x * 0.7) * std::cos(y * 0.5);
}

u8 HeightByte(f64 metres) {
    return static_cast<u8>(std::clamp(std::lround(metres / kHeightScale), 0L, 255L));
}

// Whether every square round vertex (x, y) lies under the water of the
// lowest day: a square takes the material of one of its corners, so a mud
// corner by the water line would show a mud square above it.
bool UnderLowestWater(f64 x, f64 y) {
    const f64 lowest = kSampleTerrainWaterLevel - kSampleLevelLowestDrop;
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx)
            if (HeightByte(Height(x + dx, y + dy)) * kHeightScale >= lowest) return false;
    return true;
}

// Material and surface class of a vertex: mud under the water (sand where
// the water may leave the ground dry), sand along the shore, rock on steep
// slopes, grass elsewhere.
std::pair<u8, u8> Ground(f64 x, f64 y) {
    const f64 h = Height(x, y);
    const f64 slope = std::hypot(Height(x + 1, y) - Height(x - 1, y), Height(x, y + 1) - Height(x, y - 1)) /
                      (2.0 * (1 << kSquareShift));
    if (h < kSampleTerrainWaterLevel - 0.5) return {UnderLowestWater(x, y) ? kMud : kSand, kClassMud};
    if (h < kSampleTerrainWaterLevel + 1.5) return {kSand, kClassSand};
    if (slope > 0.12) return {kRock, kClassRock};
    return {kGrass, kClassGrass};
}

// Image k (0 heights, 1 materials, 2 flags) of block (bx, by): rows from the
// block's far edge (highest y) down, each padded to the bitmap stride.
Bytes BlockImage(u32 bx, u32 by, i32 k) {
    constexpr i32 n = static_cast<i32>(kBlockSize);
    constexpr i32 stride = n + 4;
    Bytes rows(static_cast<std::size_t>(stride) * (n + 1), 0);
    for (i32 r = 0; r <= n; ++r) {
        for (i32 c = 0; c <= n; ++c) {
            const f64 x = static_cast<f64>(bx) * n + c;
            const f64 y = static_cast<f64>(by) * n + (n - r);
            const auto [material, surface] = Ground(x, y);
            u8 v = 0;
            if (k == 0) v = HeightByte(Height(x, y));
            else if (k == 1) v = material;
            else v = static_cast<u8>(surface << 3 | ((static_cast<i32>(x) * 5 + static_cast<i32>(y) * 3) & 7));
            rows[static_cast<std::size_t>(r) * stride + c] = v;
        }
    }
    return rows;
}


struct Texture {
    const char* name;
    u8 material;  // the look: kMud, kSand, kGrass or kRock
    u32 variant;
    Ramp ramp;
};
constexpr Texture kTextures[kMaterialCount] = {
    {"LakeMud0.pbm", kMud, 0, kTanRamp},   {"LakeMud1.pbm", kMud, 1, kTanRamp},
    {"LakeMud2.pbm", kMud, 2, kTanRamp},   {"LakeMud3.pbm", kMud, 3, kTanRamp},
    {"LakeMud4.pbm", kMud, 4, kTanRamp},   {"LakeSand.pbm", kSand, 0, kTanRamp},
    {"LakeGrass.pbm", kGrass, 0, kGreenRamp}, {"LakeRock0.pbm", kRock, 0, kGreyRamp},
    {"LakeRock1.pbm", kRock, 1, kGreyRamp},
};

// Brightness 0..255 of texel (x, y); tiles across its edges.
i32 TexelLevel(const Texture& t, i32 x, i32 y) {
    const u32 hash = ((static_cast<u32>(x) * 73856093u) ^ (static_cast<u32>(y) * 19349663u) ^
                      ((t.variant + 1) * 83492791u) ^ (t.material * 2654435761u)) *
                         2246822519u >>
                     24;
    const i32 noise = static_cast<i32>(hash % 32) - 16;
    constexpr f64 kTurn = 2 * std::numbers::pi / kTextureSide;
    switch (t.material) {
        case kMud: return 55 + 4 * static_cast<i32>(t.variant) + noise + static_cast<i32>(10 * std::sin(kTurn * 3 * x));
        case kSand: return 190 + noise / 2 + static_cast<i32>(18 * std::sin(kTurn * 2 * (x - y)));
        case kGrass: return 120 + 2 * noise + ((x * 3 + y * 7) % 6 == 0 ? 45 : 0);
        default: return 140 + noise - ((x + 3 * y + static_cast<i32>(t.variant) * 5) % 11 == 0 ? 60 : 0);
    }
}

// A ".pbm" texture: level 0 drawn, each further level the mean of 2 x 2
// texels of the one before, in one ramp of the sample colours.
Bytes TextureFile(const Texture& t) {
    std::vector<i32> level(kTextureSide * kTextureSide);
    for (i32 y = 0; y < kTextureSide; ++y)
        for (i32 x = 0; x < kTextureSide; ++x) level[static_cast<std::size_t>(y * kTextureSide + x)] = TexelLevel(t, x, y);
    return DetailedTextureFile(std::move(level), t.ramp);
}

}  // namespace

Bytes BuildTerFile(const TerFile& ter) {
    gsb::RawGsb table;
    table.version = 1001;
    table.bitsPerPixel = 8;
    for (const TerImage& image : ter.images)
        table.bitmaps.push_back({image.width, image.height, gsb::PackBlock(image.rows, 3)});
    Bytes out = gsb::BuildGsb(table);
    Bytes chunk;
    le::PutU16(chunk, static_cast<u16>(ter.version));
    le::PutU32(chunk, ter.width);
    le::PutU32(chunk, ter.height);
    le::PutU32(chunk, ter.squareShift);
    le::PutU32(chunk, ter.blockSize);
    u32 scale = 0;
    std::memcpy(&scale, &ter.heightScale, 4);
    le::PutU32(chunk, scale);
    if (ter.version > 1000) {
        le::PutU32(chunk, ter.extent[0]);
        le::PutU32(chunk, ter.extent[1]);
    }
    le::PutChunk(out, "TER:", chunk);
    return out;
}

bool LakeTerrainFiles(Items* out, std::string* error) {
    TerFile ter;
    ter.width = ter.height = kBlocks;
    ter.squareShift = kSquareShift;
    ter.blockSize = kBlockSize;
    ter.heightScale = kHeightScale;
    ter.extent[0] = ter.extent[1] = (kBlocks * kBlockSize) << kSquareShift;
    // Images in block order from the top row of blocks, three per block.
    for (u32 row = 0; row < kBlocks; ++row) {
        const u32 by = kBlocks - 1 - row;
        for (u32 bx = 0; bx < kBlocks; ++bx)
            for (i32 k = 0; k < 3; ++k) ter.images.push_back({kBlockSize + 1, kBlockSize + 1, BlockImage(bx, by, k)});
    }
    out->push_back({kSampleLakeTerrainName, BuildTerFile(ter)});

    qmt::List list{4, kMaterialCount, 1, {}};
    for (const Texture& t : kTextures) {
        qmt::Record r;
        r.flags = 0x203;  // a texture, lit
        r.name = t.name;
        list.records.push_back(r);
        Item texture{t.name, TextureFile(t)};
        if (texture.data.empty()) return Fail(error, std::string("lake terrain: cannot draw ") + t.name);
        out->push_back(std::move(texture));
    }
    out->push_back({kTerrainMaterialListName, qmt::Build(list)});
    return true;
}

std::vector<std::string> LakeTerrainMembers() {
    std::vector<std::string> names = {kTerrainMaterialListName};
    for (const Texture& t : kTextures) names.push_back(t.name);
    return names;
}

f64 SampleLakeHeight(f64 x, f64 y) {
    const f64 square = static_cast<f64>(1u << kSquareShift);
    return Height(x / square, y / square);
}

}  // namespace mkdata
