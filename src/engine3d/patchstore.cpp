// Light-map patches of a terrain block: records, the quadtree over them, the
// packed pool and the block file's patch section.
#include "engine3d/patchstore.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/blockstream.h"

namespace {

// For each of the 64 level masks, the sample offset of every level inside a patch and the patch's
// total sample count.
struct OffsetTable {
    u16 offset[64][PatchStore::kLevels];
    u16 size[64];
};

// Present levels are packed in ascending order without gaps. For mask 5 (levels 0 and 2), level 2
// starts right after level 0's squared side, and the size is the sum of both squares.
constexpr OffsetTable MakeOffsetTable() {
    OffsetTable t{};
    for (u32 m = 0; m < 64; ++m) {
        u32 at = 0;
        for (i32 k = 0; k < PatchStore::kLevels; ++k) {
            if ((m >> k) & 1) {
                t.offset[m][k] = static_cast<u16>(at);
                const u32 n = static_cast<u32>(PatchStore::LevelSide(k));
                at += n * n;
            } else {
                t.offset[m][k] = static_cast<u16>(PatchStore::kNoOffset);
            }
        }
        t.size[m] = static_cast<u16>(at);
    }
    return t;
}

constexpr OffsetTable kOffsets = MakeOffsetTable();

// Rank of a present child among its siblings, by (mask & 7) and quadrant.
constexpr u8 kChildRank[8][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 2},
                                 {0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 1, 2}, {0, 1, 2, 3}};

// Index bits of packings 1-4.
constexpr u32 IndexBits(u8 packing) { return 8u >> (packing - 1); }

// Rounds up to whole 16-bit words: 21 samples of 4 bits are 84 bits and take 6 words.
u32 IndexWords(u32 samples, u32 bits) { return (samples * bits + 15) / 16; }

// Index widths are 8, 4, 2 or 1 bits, all divisors of 16, so an index never straddles two words.
// Index 5 at 4 bits starts at bit 20, which is word 1, shifted right by 4.
u32 GetIndex(const u16* words, u32 k, u32 bits) {
    const u32 bit = k * bits;
    return (words[bit >> 4] >> (bit & 15)) & ((1u << bits) - 1);
}

// Reads count elements into v in pieces, so that a count larger than the data
// allocates no more than the data that is really there.
template <typename T>
bool ReadArray(StreamIO* s, Vector<T>& v, u32 count) {
    // A count larger than the rest of the block fails here, before any allocation; for a stream of
    // unknown length only the piecewise reading below limits the memory.
    if (static_cast<u64>(count) * sizeof(T) > StreamBytesLeft(s)) return false;
    if (count > static_cast<u32>(INT32_MAX)) return false;
    constexpr u32 kPiece = 16384;
    u32 done = 0;
    v.SetSize(0);
    while (done < count) {
        const u32 n = std::min(kPiece, count - done);
        if (!v.SetSize(static_cast<i32>(done + n))) return false;
        if (!s->Read(n * static_cast<u32>(sizeof(T)), v.Data() + done)) return false;
        done += n;
    }
    return true;
}

}  // namespace

// Shared by all stores: while false, FindNode reports nothing, so FindPatch gives -1, but the data
// stays in place.
bool PatchStore::enabled = true;

// Bytes left in the current block, or UINT64_MAX when the stream is no BlockStream or reports size
// 0. Callers must read the maximum as "no known bound", not as a promise of data.
u64 StreamBytesLeft(StreamIO* s) {
    if (auto* block = dynamic_cast<BlockStream*>(s)) {
        const u32 size = block->GetBlockSize();
        if (size != 0) {
            const u32 at = block->GetPosition();
            return at <= size ? size - at : 0;
        }
    }
    return UINT64_MAX;
}

PatchStore::PatchStore() = default;
PatchStore::~PatchStore() { Clear(); }

// Clamps to 0-15, so side runs from 1 to 32768 and coordinates fit a u16. Set the depth before
// Read or BuildIndex: both take side and depth as the shape of the grid and the tree.
void PatchStore::SetDepth(i32 d) {
    depth = d < 0 ? 0 : (d > 15 ? 15 : d);
    side = 1 << depth;
}

// Empties the data but keeps depth, side and recordLimit, which Read still needs after calling
// this.
void PatchStore::Clear() {
    records.SetSize(0);
    nodes.SetSize(0);
    pool.SetSize(0);
    indexBytes.SetSize(0);
    found.SetSize(0);
    rawSamples.clear();
}

// Offset in samples from the start of the patch; kNoOffset for a level that is out of range or
// missing from the mask.
u32 PatchStore::LevelOffset(u32 mask, i32 level) {
    if (level < 0 || level >= kLevels) return kNoOffset;
    return kOffsets.offset[mask & 63][level];
}

u32 PatchStore::PatchSize(u32 mask) { return kOffsets.size[mask & 63]; }

// A linear scan that works without the quadtree, so AddRecord can use it while the index is empty
// or stale.
bool PatchStore::HasPosition(u16 x, u16 y) const {
    for (const PatchRecord& r : records)
        if (r.x == x && r.y == y) return true;
    return false;
}

// Keeps at most one record per position and refuses any beyond recordLimit; a refusal leaves the
// existing records alone.
bool PatchStore::AddRecord(const PatchRecord& record) {
    if (records.Count() >= recordLimit || HasPosition(record.x, record.y)) return false;
    const i32 n = records.Count();
    if (!records.SetSize(n + 1)) return false;
    records[n] = record;
    return true;
}

// Copies PatchSize(levelMask) samples, so the caller keeps its buffer. A patch of level 0 alone
// stores its one sample in data; otherwise data is the slot in rawSamples.
bool PatchStore::AddPatch(u16 x, u16 y, u8 levelMask, const u16* samples) {
    if (levelMask == 0 || levelMask > 63 || samples == nullptr || x >= side || y >= side) return false;
    PatchRecord r{x, y, 0, kRawOwned, levelMask, 0, 0};
    if (levelMask == 1) {
        r.data = samples[0];
    } else {
        r.data = static_cast<u32>(rawSamples.size());
    }
    // The record goes in first, so a refused one leaves no orphaned samples; data already holds
    // the slot that the next append will fill.
    if (!AddRecord(r)) return false;
    if (levelMask != 1) rawSamples.emplace_back(samples, samples + PatchSize(levelMask));
    // The tree does not know the new record. Emptying it makes lookups find nothing until
    // BuildIndex runs again.
    nodes.SetSize(0);
    return true;
}

// Returns the word for the square of side 2^d at x, y, or 0 when it holds no record. A leaf is the
// record index shifted left by 4 with bit 0 set, so record 0 differs from an empty square and
// record 5 becomes 0x51. An inner word is the position of its first child shifted left by 4, plus
// a mask of the present quadrants.
u32 PatchStore::BuildNode(const u16* lookup, i32 x, i32 y, i32 d) {
    if (d == 0) {
        const u16 r = lookup[y * side + x];
        return r == 0xFFFF ? 0 : (static_cast<u32>(r) << 4) | 1;
    }
    const i32 h = 1 << (d - 1);
    const u32 child[4] = {BuildNode(lookup, x, y, d - 1), BuildNode(lookup, x + h, y, d - 1),
                          BuildNode(lookup, x, y + h, d - 1), BuildNode(lookup, x + h, y + h, d - 1)};
    u32 mask = 0;
    for (u32 q = 0; q < 4; ++q)
        if (child[q] != 0) mask |= 1u << q;
    if (mask == 0) return 0;
    // Taken only after the recursion, because each child call appends its own descendants to
    // nodes. Absent children use no slot: quadrants 0 and 3 stored from position 10 give the word
    // 0xA9.
    const i32 first = nodes.Count();
    i32 at = first;
    if (!nodes.SetSize(first + std::popcount(mask))) return 0;
    for (u32 q = 0; q < 4; ++q)
        if (child[q] != 0) nodes[at++] = child[q];
    return (static_cast<u32>(first) << 4) | mask;
}

// Maps each cell to its record, then builds the tree bottom-up. The root is appended last, which
// is where FindNode and Read look for it.
void PatchStore::BuildIndex() {
    nodes.SetSize(0);
    if (records.Empty()) return;
    // 0xFFFF marks an empty cell, so record indices have to stay below it.
    std::vector<u16> lookup(static_cast<std::size_t>(side) * side, 0xFFFF);
    for (i32 i = 0; i < records.Count(); ++i) {
        PatchRecord& r = records[i];
        if (r.x >= side || r.y >= side) continue;
        u16& cell = lookup[static_cast<std::size_t>(r.y) * side + r.x];
        // Of two records in one cell the first keeps it and gets flag bit 0; the later one cannot
        // be reached through the tree.
        if (cell != 0xFFFF) {
            records[cell].flags |= 1;
            continue;
        }
        cell = static_cast<u16>(i);
    }
    const u32 root = BuildNode(lookup.data(), 0, 0, depth);
    if (root == 0) return;
    const i32 n = nodes.Count();
    if (nodes.SetSize(n + 1)) nodes[n] = root;
}

// Here x and y count squares of side 2^level. Returns the word of that square, or 0 when it is
// outside the grid, has no record or the store is disabled. At level 0 the word is a leaf.
u32 PatchStore::FindNode(i32 x, i32 y, i32 level) const {
    if (!enabled || nodes.Empty() || level < 0 || level > depth) return 0;
    if (x < 0 || y < 0 || (x << level) >= side || (y << level) >= side) return 0;
    const u32 tx = static_cast<u32>(x) << level;
    const u32 ty = static_cast<u32>(y) << level;
    u32 word = nodes[nodes.Count() - 1];
    // Each step uses one bit of both coordinates, highest first, with y's bit worth 2. At depth 3,
    // x = 5 (101) and y = 2 (010) visit quadrants 1, 2 and 1.
    for (i32 b = depth - 1; b >= level; --b) {
        const u32 q = ((tx >> b) & 1) + (((ty >> b) & 1) << 1);
        if (((word >> q) & 1) == 0) return 0;
        // Bit 3 of the mask can be dropped because no quadrant comes after 3. For the word 0xAD
        // (first child 10, quadrants 0, 2 and 3), row 5 ranks quadrant 3 as 2, which gives node
        // 12.
        const u32 next = (word >> 4) + kChildRank[word & 7][q];
        if (next >= static_cast<u32>(nodes.Count())) return 0;
        word = nodes[static_cast<i32>(next)];
    }
    return word;
}

// Appends the records below a node to found in quadrant order. The level must be the word's own,
// since only the level tells a leaf from an inner word; found is not cleared here.
void PatchStore::Collect(u32 word, i32 level) {
    if (word == 0) return;
    if (level <= 0) {
        const u32 r = word >> 4;
        if (r >= static_cast<u32>(records.Count())) return;
        const i32 n = found.Count();
        if (found.SetSize(n + 1)) found[n] = static_cast<u16>(r);
        return;
    }
    u32 next = word >> 4;
    for (u32 q = 0; q < 4; ++q) {
        if (((word >> q) & 1) == 0) continue;
        if (next < static_cast<u32>(nodes.Count())) Collect(nodes[static_cast<i32>(next)], level - 1);
        // Advances for present children only, matching how BuildNode packs them.
        ++next;
    }
}

// The level 0 word carries the record index above its low four bits; -1 means no patch.
i32 PatchStore::FindPatch(i32 x, i32 y) const {
    const u32 word = FindNode(x, y, 0);
    if (word == 0) return -1;
    const u32 r = word >> 4;
    return r < static_cast<u32>(records.Count()) ? static_cast<i32>(r) : -1;
}

// Writes samples start to start + count - 1 of the patch to out, whatever the packing, so callers
// need not know how it is stored.
bool PatchStore::ExpandSamples(i32 index, u32 start, u32 count, u16* out) const {
    if (index < 0 || index >= records.Count()) return false;
    const PatchRecord& r = records[index];
    const u32 total = PatchSize(r.levelMask);
    // Written as a subtraction because start + count could wrap around in 32 bits.
    if (r.levelMask == 0 || start > total || count > total - start) return false;
    switch (r.packing) {
    case kRawOwned:
        if (r.levelMask == 1) {
            std::fill(out, out + count, static_cast<u16>(r.data));
            return true;
        }
        if (r.data >= rawSamples.size() || rawSamples[r.data].size() < total) return false;
        std::copy_n(rawSamples[r.data].begin() + start, count, out);
        return true;
    case kRawPool:
        if (static_cast<u64>(r.data) + total > static_cast<u64>(pool.Count())) return false;
        std::copy_n(pool.Data() + r.data + start, count, out);
        return true;
    case kIndex8:
    case kIndex4:
    case kIndex2:
    case kIndex1: {
        const u32 bits = IndexBits(r.packing);
        const u32 words = IndexWords(total, bits);
        // An indexed patch lies in the pool as its index words followed directly by colourCount
        // palette entries; both parts must fit.
        if (r.colourCount == 0 || static_cast<u64>(r.data) + words + r.colourCount > static_cast<u64>(pool.Count()))
            return false;
        const u16* indices = pool.Data() + r.data;
        const u16* palette = indices + words;
        for (u32 k = 0; k < count; ++k) {
            const u32 i = GetIndex(indices, start + k, bits);
            // An index past the palette takes the last colour instead of reading beyond it.
            out[k] = palette[i < r.colourCount ? i : r.colourCount - 1u];
        }
        return true;
    }
    default: return false;
    }
}

// Rewrites every patch of more than one sample in its smallest form. With 10 colours, 84 samples
// become 21 index words and 10 palette words. Record order does not change, so an existing tree
// still names the right records.
void PatchStore::PackAll() {
    // Built aside and swapped in whole, so that a failed allocation leaves
    // the store as it was.
    std::vector<u16> packed;
    std::vector<PatchRecord> out(records.begin(), records.end());
    std::vector<u16> samples;
    std::vector<u16> palette;
    for (i32 i = 0; i < records.Count(); ++i) {
        PatchRecord& r = out[static_cast<std::size_t>(i)];
        const u32 total = PatchSize(r.levelMask);
        if (total <= 1) continue;
        samples.resize(total);
        // Reads through records and the old pool, which stay untouched until the end; only the
        // copy in out is changed.
        if (!ExpandSamples(i, 0, total, samples.data())) return;
        palette = samples;
        std::sort(palette.begin(), palette.end());
        palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
        const u32 colours = static_cast<u32>(palette.size());
        // A patch of one colour needs no pool space: it becomes a level 0 record with the value in
        // data.
        if (colours == 1) {
            r = PatchRecord{r.x, r.y, r.flags, kRawOwned, 1, 0, samples[0]};
            continue;
        }
        r.data = static_cast<u32>(packed.size());
        // colourCount is a u8, so 255 is the largest palette it can describe; from 256 colours on,
        // the samples are stored plainly.
        if (colours >= 256) {
            packed.insert(packed.end(), samples.begin(), samples.end());
            r.packing = kRawPool;
            r.colourCount = 0;
            continue;
        }
        const u8 packing = colours > 16 ? kIndex8 : colours > 4 ? kIndex4 : colours > 2 ? kIndex2 : kIndex1;
        const u32 bits = IndexBits(packing);
        const std::size_t words = packed.size();
        // The new words must start at zero, because the indices are ORed into them.
        packed.resize(words + IndexWords(total, bits), 0);
        for (u32 k = 0; k < total; ++k) {
            // Each sample occurs in the sorted palette, so the lower bound is its exact position.
            const u32 index = static_cast<u32>(std::lower_bound(palette.begin(), palette.end(), samples[k]) -
                                               palette.begin());
            const u32 bit = k * bits;
            u16& w = packed[words + (bit >> 4)];
            w = static_cast<u16>(w | (index << (bit & 15)));
        }
        packed.insert(packed.end(), palette.begin(), palette.end());
        r.packing = packing;
        r.colourCount = static_cast<u8>(colours);
    }
    if (packed.size() > static_cast<std::size_t>(INT32_MAX) || !pool.SetSize(static_cast<i32>(packed.size()))) return;
    std::copy(packed.begin(), packed.end(), pool.begin());
    std::copy(out.begin(), out.end(), records.begin());
    // The records converted above now keep their data in the pool or in the record, so the raw
    // buffers are no longer referred to.
    rawSamples.clear();
}

// Checks a record against the grid and the pool, so the pool must be read before this is called.
bool PatchStore::ValidRecord(const PatchRecord& r) const {
    if (r.x >= side || r.y >= side || r.levelMask == 0 || r.levelMask > 63) return false;
    const u32 total = PatchSize(r.levelMask);
    const u64 poolCount = static_cast<u64>(pool.Count());
    switch (r.packing) {
    case kRawOwned: return r.levelMask == 1;  // a stored raw buffer would be a pointer
    case kRawPool: return r.data + static_cast<u64>(total) <= poolCount;
    case kIndex8:
    case kIndex4:
    case kIndex2:
    case kIndex1: {
        const u32 bits = IndexBits(r.packing);
        const u32 words = IndexWords(total, bits);
        // PackAll gives single-colour patches no palette, so fewer than 2 colours is invalid; the
        // upper limit is what the index width can address, 16 for 4 bits.
        if (r.colourCount < 2 || r.colourCount > (1u << bits)) return false;
        if (r.data + static_cast<u64>(words) + r.colourCount > poolCount) return false;
        const u16* indices = pool.Data() + r.data;
        for (u32 k = 0; k < total; ++k)
            if (GetIndex(indices, k, bits) >= r.colourCount) return false;
        return true;
    }
    default: return false;
    }
}

// Checks the subtree below a word that stands d levels above the leaves. The falling d bounds the
// recursion, and a leaf must name an existing record.
bool PatchStore::ValidNode(u32 word, i32 d) const {
    if (d == 0) return (word & 15) == 1 && (word >> 4) < static_cast<u32>(records.Count());
    const u32 mask = word & 15;
    const u64 first = word >> 4;
    // Children lie before the root, so a walk can never come back to it.
    if (mask == 0 || first + std::popcount(mask) > static_cast<u64>(nodes.Count() - 1)) return false;
    for (u32 k = 0; k < static_cast<u32>(std::popcount(mask)); ++k)
        if (!ValidNode(nodes[static_cast<i32>(first + k)], d - 1)) return false;
    return true;
}

// Takes the counts first, then records, pool, index bytes and nodes. The depth must already be
// set, as positions are checked against side. A false return can leave the arrays partly filled.
bool PatchStore::Read(StreamIO* s) {
    Clear();
    i32 storedFormat = 0;
    if (!s->ReadValue(&storedFormat)) return false;
    u32 recordCount = 0;
    if (storedFormat > 0 && !s->ReadValue(&recordCount)) return false;
    // The store is then empty, yet this counts as success.
    if (storedFormat != kFormat) return true;  // nothing further in other formats
    u32 poolCount = 0, indexCount = 0, nodeCount = 0;
    if (!s->ReadValue(&poolCount) || !s->ReadValue(&indexCount) || !s->ReadValue(&nodeCount)) return false;
    if (static_cast<u64>(recordCount) * sizeof(PatchRecord) > StreamBytesLeft(s)) return false;

    // One bit per cell replaces the linear HasPosition scan for each record.
    std::vector<bool> held(static_cast<std::size_t>(side) * side, false);
    std::vector<PatchRecord> stored;
    bool skipped = false;
    for (u32 i = 0; i < recordCount; ++i) {
        u8 raw[12];
        if (!s->Read(sizeof raw, raw)) return false;
        // Assembled from bytes, low byte first: 0x34, 0x12 gives 0x1234.
        PatchRecord r{static_cast<u16>(raw[0] | raw[1] << 8), static_cast<u16>(raw[2] | raw[3] << 8), raw[4],
                      raw[5], raw[6], raw[7],
                      static_cast<u32>(raw[8]) | static_cast<u32>(raw[9]) << 8 | static_cast<u32>(raw[10]) << 16 |
                          static_cast<u32>(raw[11]) << 24};
        if (r.x >= side || r.y >= side) return false;
        const std::size_t cell = static_cast<std::size_t>(r.y) * side + r.x;
        // The twelve bytes are already consumed, so skipping a duplicate or surplus record keeps
        // the stream in step.
        if (held[cell] || static_cast<i32>(stored.size()) >= recordLimit) {
            skipped = true;
            continue;
        }
        held[cell] = true;
        stored.push_back(r);
    }
    if (!ReadArray(s, pool, poolCount) || !ReadArray(s, indexBytes, indexCount) || !ReadArray(s, nodes, nodeCount))
        return false;
    if (!records.SetSize(static_cast<i32>(stored.size()))) return false;
    std::copy(stored.begin(), stored.end(), records.begin());
    // Waits until the pool is in, because the records point into it.
    for (const PatchRecord& r : records)
        if (!ValidRecord(r)) return false;
    // A skipped record moves the indices the stored nodes name: index afresh.
    if (skipped || (nodes.Empty() && !records.Empty())) {
        // Also covers a block stored with records but without a tree.
        BuildIndex();
    } else if (!nodes.Empty() && !ValidNode(nodes[nodes.Count() - 1], depth)) {
        return false;
    }
    format = kFormat;
    return true;
}

// Writes the layout that Read expects. Run PackAll first: rawSamples is not written, and Read
// rejects a kRawOwned record whose mask is not 1. An empty tree is acceptable, since Read rebuilds
// it.
bool PatchStore::Write(StreamIO* s) {
    const u32 header[5] = {static_cast<u32>(kFormat), static_cast<u32>(records.Count()),
                           static_cast<u32>(pool.Count()), static_cast<u32>(indexBytes.Count()),
                           static_cast<u32>(nodes.Count())};
    for (u32 v : header) s->WriteValue(v);
    for (const PatchRecord& r : records) {
        const u8 raw[12] = {static_cast<u8>(r.x),          static_cast<u8>(r.x >> 8),  static_cast<u8>(r.y),
                            static_cast<u8>(r.y >> 8),     r.flags,                    r.packing,
                            r.levelMask,                   r.colourCount,              static_cast<u8>(r.data),
                            static_cast<u8>(r.data >> 8),  static_cast<u8>(r.data >> 16), static_cast<u8>(r.data >> 24)};
        s->Write(sizeof raw, raw);
    }
    if (!pool.Empty()) s->Write(static_cast<u32>(pool.Count()) * 2, pool.Data());
    if (!indexBytes.Empty()) s->Write(static_cast<u32>(indexBytes.Count()), indexBytes.Data());
    if (!nodes.Empty()) s->Write(static_cast<u32>(nodes.Count()) * 4, nodes.Data());
    // The individual writes are not checked; the result comes from the stream's status at the end.
    return s->GetStatus() == STRM_OK;
}
