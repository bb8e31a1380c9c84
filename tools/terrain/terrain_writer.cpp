/*
 * Serialises Grid and Block descriptions into stored bytes, each field in file order, then frames
 * the body with its version word under a "GFIL" or "GBLK" tag. A block's version picks the layout:
 * heights go raw in version 0, as delta rows in 1 to 3 and compressed from 4 on, and later
 * sections appear only from the version that has them. AddPatch fills a PatchSection beforehand;
 * BlockBody then writes that section as it stands. StoredHeights runs the same height encoder as
 * BlockBody, so the samples it reports match the bytes written.
 */
#include "terrain/terrain_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/bytes.h"
#include "pvol/pvol_writer.h"

namespace terrain {

namespace {

using le::PutU16;
using le::PutU32;

void PutF32(Bytes& out, f32 v) { PutU32(out, std::bit_cast<u32>(v)); }

void PutCounted(Bytes& out, const std::string& s) {
    PutU32(out, static_cast<u32>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A persistence block under the class's own tag: no class name, the version
// word first; bodies are padded to 2 bytes.
Bytes Framed(const char* tag, u32 version, const Bytes& body) {
    Bytes block;
    PutU32(block, version);
    block.insert(block.end(), body.begin(), body.end());
    Bytes out;
    le::PutChunk(out, tag, block);
    // The version word is 4 bytes, so the parity is the body's: a 5-byte body makes 9 bytes and
    // one zero after them. The zero goes to the output and not into the block, so PutChunk is not
    // given it as data.
    if (block.size() % 2 != 0) out.push_back(0);
    return out;
}

template <typename T>
Bytes AsBytes(const std::vector<T>& values) {
    Bytes out(values.size() * sizeof(T));
    // Little-endian host: the arrays' bytes are the file's.
    static_assert(std::endian::native == std::endian::little);
    // An empty vector's data() may be null, which memcpy does not allow even for a size of 0.
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Rows are blockSize + 1 samples apart: with blockSize 4, x 1 and y 2 give index 11. A sample past
// the end of the array reads as 0, so a short array still yields full rows.
f32 HeightAt(const Block& b, i32 x, i32 y) {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(b.blockSize + 1) + x;
    return i < b.heights.size() ? b.heights[i] : 0.0f;
}

// One delta row: its scale, first sample, steps and last sample; rebuilt
// receives the samples a reader gets back.
void DeltaRow(const Block& b, i32 y, Bytes& out, std::vector<f32>* rebuilt) {
    const i32 n = b.blockSize;
    f32 scale = 0;
    // Row 0 is stored raw and has no scale, so entry 0 of rowScales belongs to row 1; y must be at
    // least 1.
    const std::size_t row = static_cast<std::size_t>(y - 1);
    if (row < b.rowScales.size()) {
        scale = b.rowScales[row];
    } else {
        f32 largest = 0;
        // The step to the last sample is left out because that sample is stored whole. A largest
        // step of 63 gives scale 0.5, so it takes 126 units; the unit left below 127 absorbs the
        // rounding error carried in `previous`.
        for (i32 x = 1; x < n; ++x) largest = std::max(largest, std::fabs(HeightAt(b, x, y) - HeightAt(b, x - 1, y)));
        scale = largest / 126.0f;
    }
    f32 previous = HeightAt(b, 0, y);
    PutF32(out, scale);
    PutF32(out, previous);
    rebuilt->push_back(previous);
    for (i32 x = 1; x < n; ++x) {
        long step = 0;
        // A flat row has scale 0: the division is skipped and its steps stay 0.
        if (scale != 0) step = std::lround((HeightAt(b, x, y) - previous) / scale);
        const i8 d = static_cast<i8>(std::clamp(step, -128L, 127L));
        out.push_back(static_cast<u8>(d));
        // With scale 0.5 and samples 10, 10.3, 10.6, the first step is 1 (rebuilt 10.5) and the
        // next is 0, since 10.6 is measured from 10.5 and not from 10.3.
        previous += d * scale;
        rebuilt->push_back(previous);
    }
    PutF32(out, HeightAt(b, n, y));
    rebuilt->push_back(HeightAt(b, n, y));
}

void PutRawRow(const Block& b, i32 y, Bytes& out, std::vector<f32>* rebuilt) {
    for (i32 x = 0; x <= b.blockSize; ++x) {
        PutF32(out, HeightAt(b, x, y));
        rebuilt->push_back(HeightAt(b, x, y));
    }
}

// Heights in the version's encoding; rebuilt receives what a reader gets.
void PutHeights(const Block& b, Bytes& out, std::vector<f32>* rebuilt) {
    if (b.version >= 4) {
        const Bytes c = CompressedArray(AsBytes(b.heights));
        out.insert(out.end(), c.begin(), c.end());
        *rebuilt = b.heights;
        return;
    }
    // Delta rows need a separate first and last row; with blockSizeY 0 they would be the same row,
    // written twice.
    if (b.version == 0 || b.blockSize < 1 || b.blockSizeY < 1) {
        const Bytes raw = AsBytes(b.heights);
        out.insert(out.end(), raw.begin(), raw.end());
        *rebuilt = b.heights;
        return;
    }
    PutRawRow(b, 0, out, rebuilt);
    // With blockSizeY 4, rows 1 to 3 are deltas between raw rows 0 and 4; with blockSizeY 1 there
    // are none.
    for (i32 y = 1; y < b.blockSizeY; ++y) DeltaRow(b, y, out, rebuilt);
    PutRawRow(b, b.blockSizeY, out, rebuilt);
}

// Before version 4 the words go out with no count, so their number has to follow from the block's
// other fields.
void PutArray(const Block& b, const std::vector<u16>& values, Bytes& out) {
    const Bytes raw = AsBytes(values);
    const Bytes stored = b.version >= 4 ? CompressedArray(raw) : raw;
    out.insert(out.end(), stored.begin(), stored.end());
}

void PutPatches(const PatchSection& p, Bytes& out) {
    PutU32(out, p.format);
    // The format is tested as signed: 0xFFFFFFFF counts as -1 and ends the section after this one
    // word.
    if (static_cast<i32>(p.format) <= 0) return;
    PutU32(out, static_cast<u32>(p.records.size()));
    if (p.format != 3) return;
    // The three counts are in each array's own units (u16 words, bytes, u32 words), and the data
    // follows the records in the same order, with no padding after the index bytes.
    PutU32(out, static_cast<u32>(p.pool.size()));
    PutU32(out, static_cast<u32>(p.indexBytes.size()));
    PutU32(out, static_cast<u32>(p.nodes.size()));
    for (const PatchRecord& r : p.records) {
        PutU16(out, r.x);
        PutU16(out, r.y);
        out.push_back(r.flags);
        out.push_back(r.packing);
        out.push_back(r.levelMask);
        out.push_back(r.colourCount);
        PutU32(out, r.data);
    }
    for (u16 v : p.pool) PutU16(out, v);
    out.insert(out.end(), p.indexBytes.begin(), p.indexBytes.end());
    for (u32 v : p.nodes) PutU32(out, v);
}

}  // namespace

Bytes GridBody(const Grid& g) {
    Bytes out;
    PutCounted(out, g.materialListName);
    PutU32(out, g.blockCount);
    PutU32(out, g.levelCount);
    PutU32(out, g.squareShift);
    for (u32 w : g.extra) PutU32(out, w);
    PutU32(out, static_cast<u32>(g.originX));
    PutU32(out, static_cast<u32>(g.originY));
    PutF32(out, g.minHeight);
    PutF32(out, g.maxHeight);
    PutU32(out, static_cast<u32>(g.blocksX));
    PutU32(out, static_cast<u32>(g.blocksY));
    if (g.version >= 1) PutU32(out, g.pattern);
    for (u32 id : g.blockMap) PutU32(out, id);
    // Taken from the list itself, while blockCount, blocksX and blocksY are written as the caller
    // set them; the block map before it carries no count.
    PutU32(out, static_cast<u32>(g.entries.size()));
    for (const GridEntry& e : g.entries) {
        PutU32(out, e.id);
        PutCounted(out, e.name);
    }
    return out;
}

Bytes BuildGrid(const Grid& grid) { return Framed("GFIL", grid.version, GridBody(grid)); }

u32 IndexBits(u8 packing) {
    switch (packing) {
        case kPalette8: return 8;
        case kPalette4: return 4;
        case kPalette2: return 2;
        case kPalette1: return 1;
        default: return 0;
    }
}

// `level` must not exceed 5, or the unsigned subtraction wraps and the shift is out of range.
// Level 3 gives (16 >> 2) + 1 = 5.
u32 PatchLevelSide(u32 level) { return (16u >> (5 - level)) + 1; }

// Bits above 5 are ignored. The full mask 0x3F gives 1 + 4 + 9 + 25 + 81 + 289 = 409.
u32 PatchSampleCount(u32 levelMask) {
    u32 total = 0;
    for (u32 k = 0; k < 6; ++k)
        if (levelMask & (1u << k)) total += PatchLevelSide(k) * PatchLevelSide(k);
    return total;
}

bool AddPatch(PatchSection* section, const Patch& patch) {
    PatchRecord r;
    r.x = patch.x;
    r.y = patch.y;
    r.packing = patch.packing;
    if (patch.packing == kOneColour) {
        r.levelMask = 1;
        r.data = patch.colour;
        section->records.push_back(r);
        return true;
    }
    if (patch.packing > kRaw || patch.samples.size() != PatchSampleCount(patch.levelMask & 0x3F)) return false;
    r.levelMask = patch.levelMask;
    // For pool packings the data word is an offset in u16 words, so it must be taken before
    // anything is appended.
    r.data = static_cast<u32>(section->pool.size());
    if (patch.packing == kRaw) {
        section->pool.insert(section->pool.end(), patch.samples.begin(), patch.samples.end());
        section->records.push_back(r);
        return true;
    }
    std::vector<u16> palette(patch.samples);
    // Sorting is needed twice: unique drops only adjacent duplicates, and lower_bound below finds
    // each sample's index by binary search.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    const u32 bits = IndexBits(patch.packing);
    // The limit of 255 bites only at 8 bits: colourCount is one byte, and 256 colours would be
    // stored as 0. `bits` is not 0 here, as packings 0 and 5 have already returned.
    if (palette.size() > (1u << bits) || palette.size() > 255) return false;
    const u32 perWord = 16 / bits;
    std::vector<u16> words((patch.samples.size() + perWord - 1) / perWord, 0);
    for (std::size_t k = 0; k < patch.samples.size(); ++k) {
        const u32 index = static_cast<u32>(
            std::lower_bound(palette.begin(), palette.end(), patch.samples[k]) - palette.begin());
        // At 4 bits, sample 5 goes to word 1, shifted left by 4.
        words[k / perWord] = static_cast<u16>(words[k / perWord] | (index << ((k % perWord) * bits)));
    }
    r.colourCount = static_cast<u8>(palette.size());
    // The palette starts right after the index words, whose number follows from the level mask and
    // the packing.
    section->pool.insert(section->pool.end(), words.begin(), words.end());
    section->pool.insert(section->pool.end(), palette.begin(), palette.end());
    section->records.push_back(r);
    return true;
}

u32 LightMapSide(i32 blockSize, i32 lightMapShift) {
    if (lightMapShift < 0) return 0;
    return (static_cast<u32>(blockSize) << lightMapShift) + 1;
}

u32 LevelBitmapBytes(i32 blockSize, u32 i) {
    const u32 s = i == 0 ? static_cast<u32>(blockSize) + 1 : static_cast<u32>(blockSize) >> (i - 1);
    // Each division truncates on its own, so the terms must not be merged. For blockSize 64,
    // bitmap 0 has s = 65 and takes 528 + 16 + 1 = 545 bytes.
    return s * s / 8 + 2 * s / 8 + 1;
}

Bytes CompressedArray(const Bytes& decoded) {
    Bytes out;
    PutU32(out, static_cast<u32>(decoded.size()));
    const Bytes packed = pvol::LzhEncode(decoded);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<f32> StoredHeights(const Block& block) {
    Bytes ignored;
    std::vector<f32> rebuilt;
    PutHeights(block, ignored, &rebuilt);
    return rebuilt;
}

Bytes BlockBody(const Block& b) {
    Bytes out;
    char name[16] = {};
    // A name of 16 or more characters fills the field and leaves no terminating zero.
    std::memcpy(name, b.name.data(), std::min(b.name.size(), sizeof name));
    out.insert(out.end(), name, name + sizeof name);
    PutU32(out, b.levelCount);
    PutU32(out, static_cast<u32>(b.lightMapShift));
    PutF32(out, b.minHeight);
    PutF32(out, b.maxHeight);
    PutU32(out, static_cast<u32>(b.blockSize));
    PutU32(out, static_cast<u32>(b.blockSizeY));
    std::vector<f32> rebuilt;
    PutHeights(b, out, &rebuilt);
    PutArray(b, b.squares, out);
    if (b.version >= 2) {
        // An empty bitmap still writes its zero length, so the number of entries stays fixed.
        for (const Bytes& bits : b.levelBits) {
            PutU16(out, static_cast<u32>(bits.size()));
            out.insert(out.end(), bits.begin(), bits.end());
        }
    }
    // Only -1 leaves the array out; with any other shift it is written whatever it holds.
    if (b.lightMapShift != -1) PutArray(b, b.lightMap, out);
    // User data goes before the patches although it came in with a later version; swapping the two
    // would change the version 5 layout.
    if (b.version >= 5) {
        PutU32(out, static_cast<u32>(b.userData.size()));
        out.insert(out.end(), b.userData.begin(), b.userData.end());
    }
    if (b.version >= 3) PutPatches(b.patches, out);
    return out;
}

Bytes BuildBlock(const Block& block) { return Framed("GBLK", block.version, BlockBody(block)); }

}  // namespace terrain
