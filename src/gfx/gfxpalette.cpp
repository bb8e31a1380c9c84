// The engine's 256-colour palette: construction, colour matching, the "PL98"
// and RIFF readers and writers, and the library palette pairing.
#include "gfx/gfxpalette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/resmanager.h"

namespace {

// Stamps handed to new palettes; every change of any palette's colours moves
// it on by one.
u32 g_stampCounter = 1;

// The set tail takes 4352 bytes and starts either 0 or 256 bytes into the block, so 4608 is just
// enough for both cases.
constexpr u32 kRiffPrologue = 4608;   // table block of a RIFF palette
// That is 4 + 256 * 4, the full chunk that WriteRiff announces; ReadRiff also takes shorter and
// longer ones.
constexpr u32 kRiffChunkBytes = 1028; // LOGPALETTE header and 256 entries
constexpr u32 kChunkRead = 1u << 20;  // tables are read in steps of this size

// Compares exactly four bytes and ignores the literal's terminator, so tag must have at least four
// characters.
bool SameTag(const u8* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

// These types carry a 65536-byte table, one byte for each pair of 8-bit values. Sizing, reading
// and writing all ask here, so a type added here changes the stored layout in each of them.
bool IsTranslucentType(u32 type) { return type == 2 || type == 6 || type == 8; }

// Sets whose remap and float tables are stored as read.
bool HasStoredTail(u32 type) { return type == GFXPAL_TYPE_SHADED || IsTranslucentType(type); }

// Table bytes of one set.
u64 SetTableBytes(u32 type, u64 shadeLevels, u64 hazeLevels) {
    // The sizes must match what ReadPL98 hands out, or its pointers would run past the block. A
    // shaded set has hazeLevels * shadeLevels rows of 256, then shadeLevels more rows, then a tail
    // worth 17 rows (4352 bytes). With 32 shade levels and 2 haze levels that is (3 * 32 + 17) *
    // 256 = 28928. Types not named here own no table bytes.
    if (type == GFXPAL_TYPE_COMPUTED) return GFXPalette::kSetTailBytes;
    if (type == GFXPAL_TYPE_SHADED) return ((hazeLevels + 1) * shadeLevels + 17) * 256;
    if (IsTranslucentType(type)) return 65536 + GFXPalette::kSetTailBytes;
    return 0;
}

// Blocks come from malloc and realloc and end up in raw members released with std::free, so delete
// must not be used on them.
struct FreeDeleter {
    void operator()(u8* p) const { std::free(p); }
};
using Block = std::unique_ptr<u8, FreeDeleter>;

// Reads size bytes into a new block of size + align bytes and places them at
// the block's first address that is a multiple of align (a power of two).
// The bytes are read in steps so that a size beyond the data fails at the
// end of the data rather than on one huge allocation. Null on failure.
Block ReadAlignedBlock(StreamIO* stream, u64 size, u32 align, u8** base) {
    // Guards the later size + align against wrapping around in size_t.
    if (size > SIZE_MAX - align) return nullptr;
    Block block;
    u64 have = 0;
    while (have < size) {
        // For a 5 MB table the capacity goes 1, 2, 4, then 5 MB (plus align), while each pass
        // still reads at most 1 MB. The stream therefore has to deliver data before the block
        // grows further.
        const u64 step = std::min<u64>(size - have, kChunkRead);
        // Grow geometrically, but never past what the whole table needs.
        const u64 want = std::min<u64>(std::max<u64>(have * 2, have + step), size) + align;
        u8* grown = static_cast<u8*>(std::realloc(block.get(), static_cast<std::size_t>(want)));
        // A failed realloc leaves the old block alive, and the unique_ptr still owns it and frees
        // it on return.
        if (grown == nullptr) return nullptr;
        (void)block.release();
        // realloc has already disposed of the old address, so it is released first; a plain reset
        // would free it a second time.
        block.reset(grown);
        if (!stream->Read(static_cast<u32>(step), block.get() + have)) return nullptr;
        have += step;
    }
    // With size 0 the loop never allocates. A small block is made anyway, because a null result
    // means failure to the caller.
    if (!block) {
        block.reset(static_cast<u8*>(std::malloc(align)));
        if (!block) return nullptr;
    }
    // Put the bytes at the aligned address: the block holds size + align.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block.get());
    // Rounds up to the next multiple. With align 256, address 0x1010 becomes 0x1100, a shift of
    // 0xF0. The shift is at most align - 1, which the extra align bytes cover.
    const std::uintptr_t aligned = (at + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
    *base = block.get() + (aligned - at);
    // The source and target ranges can overlap, hence memmove rather than memcpy.
    if (*base != block.get()) std::memmove(*base, block.get(), static_cast<std::size_t>(size));
    return block;
}

// Reads and drops size bytes; false on a stream error.
bool SkipBytes(StreamIO* stream, u64 size) {
    u8 scratch[1024];
    while (size > 0) {
        const u32 step = static_cast<u32>(std::min<u64>(size, sizeof scratch));
        if (!stream->Read(step, scratch)) return false;
        size -= step;
    }
    return true;
}

// Keeps the stored length right where a set has no table. A failed write makes the result false
// for good, but the remaining writes are still attempted.
bool WriteZeros(StreamIO* stream, u64 size) {
    static const u8 zeros[4096] = {};
    bool ok = true;
    while (size > 0) {
        const u32 step = static_cast<u32>(std::min<u64>(size, sizeof zeros));
        ok = stream->Write(step, zeros) && ok;
        size -= step;
    }
    return ok;
}

// Points the set's remap and float tables at the 4352 bytes from p.
void PlaceTail(GFXPaletteSet& set, u8* p) {
    // One 256-byte map and four arrays of 256 floats make up 256 + 4 * 1024 = 4352 bytes. The set
    // only borrows them, and p must be aligned for f32.
    set.remap = p;
    set.red = reinterpret_cast<f32*>(p + 256);
    set.green = reinterpret_cast<f32*>(p + 256 + 1024);
    set.blue = reinterpret_cast<f32*>(p + 256 + 2048);
    set.alpha = reinterpret_cast<f32*>(p + 256 + 3072);
}

f32 ByteToUnit(u8 value) { return static_cast<f32>(value) / 255.0f; }

// remap[i] = i; red, green and blue from the colours; alpha from the flags
// byte or 1.0.
void ComputeTail(GFXPaletteSet& set, bool alphaFromFlags) {
    // PlaceTail must have run and the colours must be in place, because this writes through the
    // set's pointers and derives the channels from its entries.
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry& c = set.colors[i];
        set.remap[i] = static_cast<u8>(i);
        set.red[i] = ByteToUnit(c.red);
        set.green[i] = ByteToUnit(c.green);
        set.blue[i] = ByteToUnit(c.blue);
        set.alpha[i] = alphaFromFlags ? ByteToUnit(c.flags) : 1.0f;
    }
}

// Writes the set's remap and float tables; missing ones are written as the
// reader would compute them.
bool WriteTail(StreamIO* stream, const GFXPaletteSet& set) {
    // The tail is assembled in local arrays so that a set without tables can be written without
    // being changed. Each of the five pointers is tested on its own, so stored and computed arrays
    // may be mixed.
    u8 remap[256];
    f32 channels[4][256];
    const f32* const stored[4] = {set.red, set.green, set.blue, set.alpha};
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry& c = set.colors[i];
        remap[i] = set.remap != nullptr ? set.remap[i] : static_cast<u8>(i);
        const f32 computed[4] = {ByteToUnit(c.red), ByteToUnit(c.green), ByteToUnit(c.blue), 1.0f};
        for (i32 k = 0; k < 4; ++k) channels[k][i] = stored[k] != nullptr ? stored[k][i] : computed[k];
    }
    bool ok = stream->Write(sizeof remap, remap);
    for (const auto& channel : channels) ok = stream->Write(sizeof channel, channel) && ok;
    return ok;
}

bool WriteTable(StreamIO* stream, const u8* table, u64 size) {
    // An empty table counts as success even with a null pointer, so this test comes before the
    // null test.
    if (size == 0) return true;
    if (table == nullptr) return WriteZeros(stream, size);
    bool ok = true;
    while (size > 0) {
        const u32 step = static_cast<u32>(std::min<u64>(size, kChunkRead));
        ok = stream->Write(step, table) && ok;
        table += step;
        size -= step;
    }
    return ok;
}

void SetDefaultMask(Vector<u32>& mask) {
    if (!mask.SetSize(8)) return;  // no memory: nothing is usable
    for (i32 w = 0; w < 8; ++w) mask[w] = 0;
    // Index i lives in word i / 32, counted from the most significant bit. Index 10 is bit 21 of
    // word 0, and index 245 is bit 10 of word 7. Indices 0 to 9 and 246 to 255 stay unusable.
    for (i32 i = 10; i <= 245; ++i) mask[i / 32] |= 1u << (31 - i % 32);
}

}  // namespace

// ---- construction ------------------------------------------------------------------

GFXPalette::GFXPalette()
    : version(0x300),
      entryCount(256),
      sets{},
      setCount(1),
      shadeShift(0),
      hazeLevels(0),
      shadeLevels(0),
      hazeColorIndex(0),
      tableBlock(nullptr),
      tableBase(nullptr),
      changeStamp(g_stampCounter++),
      extraBlock(nullptr),
      extraWords{} {
    // The palette starts with one set of the computed type but no table block, so that set's remap
    // and channel pointers stay null until a read succeeds. Code using them has to allow for that.
    sets[0].id = 0;
    sets[0].type = GFXPAL_TYPE_COMPUTED;
    SetDefaultMask(usableMask);
}

GFXPalette::~GFXPalette() {
    // Only these two blocks are owned. tableBase and the table pointers in the sets point into
    // tableBlock and must not be freed.
    std::free(tableBlock);
    std::free(extraBlock);
}

GFXPalette::GFXPalette(GFXPalette&& other) noexcept
    : version(other.version),
      entryCount(other.entryCount),
      setCount(other.setCount),
      shadeShift(other.shadeShift),
      hazeLevels(other.hazeLevels),
      shadeLevels(other.shadeLevels),
      hazeColorIndex(other.hazeColorIndex),
      tableBlock(other.tableBlock),
      tableBase(other.tableBase),
      usableMask(std::move(other.usableMask)),
      changeStamp(other.changeStamp),
      extraBlock(other.extraBlock),
      extraWords{other.extraWords[0], other.extraWords[1]} {
    // A raw copy keeps the table pointers valid, since they point into the heap block that changes
    // owner and not into the palette object.
    std::memcpy(static_cast<void*>(sets), other.sets, sizeof sets);
    // Ownership has moved, so the source's block pointers are cleared before its FreeTables call.
    // In the other order that call would free the tables this palette now uses.
    other.tableBlock = nullptr;
    other.extraBlock = nullptr;
    other.FreeTables();
}

GFXPalette& GFXPalette::operator=(GFXPalette&& other) noexcept {
    // Without this test a self-assignment would free the blocks and then copy the dangling
    // pointers back.
    if (this == &other) return *this;
    std::free(tableBlock);
    std::free(extraBlock);
    version = other.version;
    entryCount = other.entryCount;
    std::memcpy(static_cast<void*>(sets), other.sets, sizeof sets);
    setCount = other.setCount;
    shadeShift = other.shadeShift;
    hazeLevels = other.hazeLevels;
    shadeLevels = other.shadeLevels;
    hazeColorIndex = other.hazeColorIndex;
    tableBlock = other.tableBlock;
    tableBase = other.tableBase;
    usableMask = std::move(other.usableMask);
    // The source's stamp moves along with its colours; a move does not count as a change and
    // leaves the global counter alone.
    changeStamp = other.changeStamp;
    extraBlock = other.extraBlock;
    extraWords[0] = other.extraWords[0];
    extraWords[1] = other.extraWords[1];
    other.tableBlock = nullptr;
    other.extraBlock = nullptr;
    other.FreeTables();
    return *this;
}

void GFXPalette::FreeTables() {
    std::free(tableBlock);
    tableBlock = nullptr;
    tableBase = nullptr;
    // Goes through the whole array, not just setCount entries, so that no set keeps a pointer into
    // the freed block. Colours, types, counts and the extra block are left as they are.
    for (GFXPaletteSet& set : sets) {
        set.shadeTable = nullptr;
        set.hazeTable = nullptr;
        set.translucencyTable = nullptr;
        set.remap = nullptr;
        set.red = set.green = set.blue = set.alpha = nullptr;
    }
}

void GFXPalette::MarkChanged() {
    ++changeStamp;
    ++g_stampCounter;
}

// Two equal answers mean that no palette was constructed or marked changed in between, short of
// the 32-bit counter wrapping round.
u32 GFXPalette::StampCounter() { return g_stampCounter; }

// ---- colours -------------------------------------------------------------------------

void GFXPalette::SetEntries(const GFXPaletteEntry* entries) {
    if (entries == nullptr) return;
    // Only set 0 is written, and a palette with fewer than 256 entries keeps its colours above
    // that count. A null pointer returns earlier, without moving the stamp.
    const i32 n = std::min<i32>(entryCount, 256);
    std::memcpy(sets[0].colors, entries, static_cast<std::size_t>(n) * sizeof(GFXPaletteEntry));
    MarkChanged();
}

void GFXPalette::SetEntriesRGB(const u32* words) {
    if (words == nullptr) return;
    // Words are 0x00RRGGBB: 0x00FF8040 gives red 255, green 128, blue 64, and the top byte is
    // dropped. The caller must supply 256 words whatever entryCount says.
    for (i32 i = 0; i < 256; ++i) {
        const u32 w = words[i];
        sets[0].colors[i] = GFXPaletteEntry{static_cast<u8>(w >> 16), static_cast<u8>(w >> 8), static_cast<u8>(w), 4};
    }
    MarkChanged();
}

bool GFXPalette::IsUsable(i32 index) const {
    // The word count is tested too, because the mask may be shorter than eight words when its
    // allocation failed; indices beyond it are unusable.
    if (index < 0 || index > 255 || index / 32 >= usableMask.Count()) return false;
    return (usableMask[index / 32] >> (31 - index % 32) & 1) != 0;
}

i32 GFXPalette::GetNearestColor(i32 red, i32 green, i32 blue) const {
    const auto distance = [&](i32 i) {
        const GFXPaletteEntry& c = sets[0].colors[i];
        // The wanted channels are not limited to 0..255, so the squares are taken in 64 bits.
        const i64 dr = i64{red} - c.red;
        const i64 dg = i64{green} - c.green;
        const i64 db = i64{blue} - c.blue;
        return dr * dr + dg * dg + db * db;
    };
    // For channels within 0..255 the largest squared distance is 3 * 255 * 255 = 195075, far below
    // this start value, so the first usable entry always replaces it.
    i64 best = i64{1} << 24;
    i32 bestIndex = 255;
    for (i32 i = 0; i < 256; ++i) {
        if (!IsUsable(i)) continue;
        const i64 d = distance(i);
        // The strict comparison lets the lowest index win among equally near colours.
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    // Entry 0 may win even when the mask excludes it, but only by being strictly nearer. It is
    // also the answer for an in-range colour when nothing is usable, since its distance lies below
    // the start value.
    if (distance(0) < best) return 0;
    return bestIndex;
}

bool GFXPalette::ShadesAs(const GFXPalette& other) const {
    // The test is one-sided: this palette may have more sets than the other, and the surplus is
    // ignored. Colours, remaps and channel tables are not compared.
    if (shadeShift != other.shadeShift || shadeLevels != other.shadeLevels || hazeLevels != other.hazeLevels ||
        setCount < other.setCount)
        return false;
    const auto same = [](const u8* a, const u8* b, std::size_t bytes) {
        // Two null tables are equal, while a null and a present one differ, so memcmp never sees a
        // null pointer.
        return a == b || (a != nullptr && b != nullptr && std::memcmp(a, b, bytes) == 0);
    };
    const std::size_t rows = static_cast<std::size_t>(shadeLevels) * 256;
    const u32 count = std::min<u32>(other.setCount, kMaxSets);
    for (u32 i = 0; i < count; ++i) {
        const GFXPaletteSet& mine = sets[i];
        const GFXPaletteSet& theirs = other.sets[i];
        if (mine.type != theirs.type || !same(mine.shadeTable, theirs.shadeTable, hazeLevels * rows) ||
            !same(mine.hazeTable, theirs.hazeTable, rows) ||
            !same(mine.translucencyTable, theirs.translucencyTable, 65536))
            return false;
    }
    return true;
}

u8 GFXPalette::FullBrightIndex(const GFXPaletteSet& set, u8 index) const {
    // The brightest row is the last one of the first haze level: with 32 shade levels, index 5 is
    // looked up at 31 * 256 + 5 = 7941. Without a shade table the index stands for itself.
    if (set.shadeTable == nullptr || shadeLevels == 0) return index;
    return set.shadeTable[(shadeLevels - 1) * 256 + index];
}

u64 GFXPalette::TableBytes() const {
    // Works from the shift because ReadRiff leaves shadeLevels at 0. The result is what the set
    // types call for, not what is allocated: a new palette gives 4352 although it has no block
    // yet.
    const u64 levels = shadeShift < 32 ? u64{1} << shadeShift : 0;
    const u32 n = std::min<u32>(setCount, kMaxSets);
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) total += SetTableBytes(sets[i].type, levels, hazeLevels);
    return total;
}

// ---- reading -------------------------------------------------------------------------

GFXPalette* GFXPalette::Load(StreamIO* stream, u32 flags) {
    // On success the caller owns the palette and must delete it. Failure to allocate and failure
    // to read both give null.
    GFXPalette* palette = new (std::nothrow) GFXPalette();
    if (palette == nullptr) return nullptr;
    if (!palette->Read(stream, flags)) {
        delete palette;
        return nullptr;
    }
    return palette;
}

bool GFXPalette::Read(StreamIO* stream, u32) {
    if (stream == nullptr) return false;
    u8 tag[4];
    if (!stream->Read(4, tag)) return false;
    if (SameTag(tag, "RIFF")) {
        // ReadRiff accepts a stream that stands at the form type, so the size is consumed here
        // along with the tag.
        u32 riffSize = 0;
        if (!stream->ReadValue(&riffSize)) return false;
        return ReadRiff(stream);
    }
    // Anything else is taken as the "PL98" tag.
    return ReadPL98(stream);
}

bool GFXPalette::ReadPL98(StreamIO* stream) {
    // Everything goes into locals first, and the palette's colours and tables are replaced only
    // after the last word has been read. A short or refused stream therefore leaves them as they
    // were.
    u32 header[4];  // set count, shade shift, haze levels, haze colour index
    if (!stream->Read(sizeof header, header)) return false;
    const u32 count = header[0];
    const u32 shift = header[1];
    const u32 haze = header[2];
    if (count < 1 || count > static_cast<u32>(kMaxSets)) return false;
    // Limits the shade levels to 256, and with them the block alignment to 65536 bytes.
    if (shift > 8) return false;
    const u32 levels = 1u << shift;

    u32 mask[8];
    if (!stream->Read(sizeof mask, mask)) return false;

    struct StoredSet {
        GFXPaletteEntry colors[256];
        i32 id;
        u32 type;
    };
    StoredSet stored[kMaxSets];
    u64 tableBytes = 0;
    for (u32 i = 0; i < count; ++i) {
        if (!stream->Read(sizeof stored[i].colors, stored[i].colors)) return false;
        if (!stream->ReadValue(&stored[i].id) || !stream->ReadValue(&stored[i].type)) return false;
        tableBytes += SetTableBytes(stored[i].type, levels, haze);
    }

    Block block;
    u8* base = nullptr;
    if (tableBytes > 0) {
        // The alignment is one run of shadeLevels rows, a power of two as ReadAlignedBlock
        // requires: 8192 bytes for 32 levels. When no set needs tables, base stays null and no
        // pointer is placed below.
        block = ReadAlignedBlock(stream, tableBytes, levels * 256, &base);
        if (!block) return false;
    }

    u8 extraFlag = 0;
    if (!stream->ReadValue(&extraFlag)) return false;
    Block extra;
    u32 extraPair[2] = {0, 0};
    if (extraFlag != 0) {
        extra.reset(static_cast<u8*>(std::malloc(1024)));
        if (!extra) return false;
        if (!stream->Read(1024, extra.get()) || !stream->Read(sizeof extraPair, extraPair)) return false;
    }
    // The closing word must be present, but its value is not used.
    u32 endWord = 0;
    if (!stream->ReadValue(&endWord)) return false;

    // The last step that can fail, so it comes before anything is freed.
    if (usableMask.Count() < 8 && !usableMask.SetSize(8)) return false;

    // Everything is read: take it over.
    FreeTables();
    std::free(extraBlock);
    setCount = count;
    shadeShift = shift;
    hazeLevels = haze;
    shadeLevels = levels;
    hazeColorIndex = header[3];
    for (i32 w = 0; w < 8; ++w) usableMask[w] = mask[w];
    for (u32 i = 0; i < count; ++i) {
        std::memcpy(sets[i].colors, stored[i].colors, sizeof sets[i].colors);
        sets[i].id = stored[i].id;
        sets[i].type = stored[i].type;
    }
    tableBlock = block.release();
    tableBase = base;
    extraBlock = extra.release();
    extraWords[0] = extraBlock != nullptr ? extraPair[0] : 0;
    extraWords[1] = extraBlock != nullptr ? extraPair[1] : 0;

    // The block holds three runs: the large tables in set order, the tails of shaded and
    // translucent sets, then the tails of computed sets. Take set 0 computed and set 1 shaded,
    // with 32 shade and 2 haze levels. Set 1 has its shade table at 0, its haze table at 16384 and
    // its tail at 24576; the tail of set 0 follows at 28928, and the block ends at 33280. Write
    // must keep the same order.
    u8* p = base;
    for (u32 i = 0; i < count; ++i) {
        GFXPaletteSet& set = sets[i];
        if (set.type == GFXPAL_TYPE_SHADED) {
            set.shadeTable = p;
            p += static_cast<std::size_t>(haze) * levels * 256;
            set.hazeTable = p;
            p += static_cast<std::size_t>(levels) * 256;
        } else if (IsTranslucentType(set.type)) {
            set.translucencyTable = p;
            p += 65536;
        }
    }
    // p carries on from the previous loop, so these loops can be neither reordered nor merged.
    for (u32 i = 0; i < count; ++i) {
        if (!HasStoredTail(sets[i].type)) continue;
        PlaceTail(sets[i], p);
        p += kSetTailBytes;
    }
    for (u32 i = 0; i < count; ++i) {
        if (sets[i].type != GFXPAL_TYPE_COMPUTED) continue;
        PlaceTail(sets[i], p);
        // The bytes read for a computed set only reserve the room; they are overwritten with
        // values derived from its colours.
        ComputeTail(sets[i], false);
        p += kSetTailBytes;
    }
    MarkChanged();
    return true;
}

bool GFXPalette::ReadRiff(StreamIO* stream) {
    if (stream == nullptr) return false;
    u8 form[4];
    u8 chunk[4];
    if (!stream->Read(4, form)) return false;
    // Both entry points end up here with the form type in form: Read has consumed the tag and size
    // already, while a direct call has not.
    if (SameTag(form, "RIFF")) {
        // Entered at the start of the file: the size, then the form type.
        u32 riffSize = 0;
        if (!stream->ReadValue(&riffSize) || !stream->Read(4, form)) return false;
    }
    if (!stream->Read(4, chunk)) return false;
    if (!SameTag(form, "PAL ")) return false;

    u32 size = 0;
    if (!stream->ReadValue(&size)) return false;
    if (size < 4) return false;  // not even the LOGPALETTE header
    // Entries beyond 256 would overrun the colours: they are read past.
    const u32 count = std::min<u32>(size / 4 - 1, 256);
    const u32 excess = size - 4 - count * 4;

    u32 logHeader = 0;
    // The header is only read past; the number of entries comes from the chunk size.
    if (!stream->ReadValue(&logHeader)) return false;
    GFXPaletteEntry colors[256];
    // Starts from the present colours, so entries that a short chunk does not supply keep their
    // values.
    std::memcpy(colors, sets[0].colors, sizeof colors);
    if (!stream->Read(count * 4, colors)) return false;
    if (!SkipBytes(stream, excess)) return false;

    // Allocated before the old tables are freed, so that running out of memory leaves the palette
    // unchanged.
    u8* block = static_cast<u8*>(std::malloc(kRiffPrologue));
    if (block == nullptr) return false;

    FreeTables();
    tableBlock = block;
    // The tables start 256 bytes in with bit 8 of the address cleared.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block) + 256;
    // A block at 0x1010 gives 0x1110, whose bit 8 is cleared, so the tables start at offset 0. A
    // block at 0x1110 gives 0x1210, where the bit is already clear, so they start at offset 256.
    tableBase = block + ((at & ~static_cast<std::uintptr_t>(0x100)) - reinterpret_cast<std::uintptr_t>(block));
    version = 0x300;
    std::memcpy(sets[0].colors, colors, sizeof colors);
    shadeShift = 0;
    hazeLevels = 0;
    shadeLevels = 0;
    sets[0].type = GFXPAL_TYPE_COMPUTED;
    sets[0].id = -1;
    setCount = 1;
    // The pointers have to be set before ComputeTail fills the arrays. Unlike in the other reader,
    // alpha comes from each entry's flags byte, so flags of 0 give alpha 0.
    PlaceTail(sets[0], tableBase);
    ComputeTail(sets[0], true);
    MarkChanged();
    return true;
}

// ---- writing -------------------------------------------------------------------------

bool GFXPalette::Write(StreamIO* stream, u32 flags) const {
    if (stream == nullptr) return false;
    if ((flags & kWriteRiff) != 0) return WriteRiff(stream);

    // What the reader refuses is not written.
    if (setCount < 1 || setCount > static_cast<u32>(kMaxSets) || shadeShift > 8) return false;
    // Taken from the shift, as the reader does, because shadeLevels is 0 after a RIFF read.
    const u64 levels = u64{1} << shadeShift;

    bool ok = stream->Write(4, "PL98");
    const u32 header[4] = {setCount, shadeShift, hazeLevels, hazeColorIndex};
    // The call stands to the left of && throughout, so each write is attempted even after a
    // failure and the failure is still remembered.
    ok = stream->Write(sizeof header, header) && ok;
    for (i32 w = 0; w < 8; ++w) {
        // The reader expects eight words, so a shorter mask is filled up with zeros.
        const u32 word = w < usableMask.Count() ? usableMask[w] : 0;
        ok = stream->WriteValue(word) && ok;
    }
    for (u32 i = 0; i < setCount; ++i) {
        ok = stream->Write(sizeof sets[i].colors, sets[i].colors) && ok;
        ok = stream->WriteValue(sets[i].id) && ok;
        ok = stream->WriteValue(sets[i].type) && ok;
    }
    // The tables in the reader's three runs, from each set's own pointers.
    for (u32 i = 0; i < setCount; ++i) {
        const GFXPaletteSet& set = sets[i];
        if (set.type == GFXPAL_TYPE_SHADED) {
            // A missing table goes out as zeros of the same length, which keeps the later tables
            // at the offsets the reader works out.
            ok = WriteTable(stream, set.shadeTable, u64{hazeLevels} * levels * 256) && ok;
            ok = WriteTable(stream, set.hazeTable, levels * 256) && ok;
        } else if (IsTranslucentType(set.type)) {
            ok = WriteTable(stream, set.translucencyTable, 65536) && ok;
        }
    }
    for (u32 i = 0; i < setCount; ++i) {
        if (HasStoredTail(sets[i].type)) ok = WriteTail(stream, sets[i]) && ok;
    }
    for (u32 i = 0; i < setCount; ++i) {
        // The reader recomputes these tails, but it counts their bytes, so they cannot be left
        // out.
        if (sets[i].type == GFXPAL_TYPE_COMPUTED) ok = WriteTail(stream, sets[i]) && ok;
    }
    const u8 extraFlag = extraBlock != nullptr ? 1 : 0;
    ok = stream->WriteValue(extraFlag) && ok;
    if (extraBlock != nullptr) {
        ok = stream->Write(1024, extraBlock) && ok;
        ok = stream->Write(sizeof extraWords, extraWords) && ok;
    }
    // Supplies the closing word without which ReadPL98 fails.
    ok = stream->WriteValue(u32{0}) && ok;
    return ok && stream->GetStatus() == STRM_OK;
}

bool GFXPalette::WriteRiff(StreamIO* stream) const {
    if (stream == nullptr) return false;
    // The sizes always announce 256 entries, so all 256 are written; the
    // header's count is the palette's own.
    const u16 count = std::min<u16>(entryCount, 256);
    bool ok = stream->Write(4, "RIFF");
    // A RIFF size counts only what follows it, so the tag and the size field are left out.
    ok = stream->WriteValue(u32{kRiffBytes - 8}) && ok;
    ok = stream->Write(4, "PAL ") && ok;
    ok = stream->Write(4, "data") && ok;
    ok = stream->WriteValue(kRiffChunkBytes) && ok;
    // This word and the count form the 4-byte header that ReadRiff skips. Only the colours of set
    // 0 follow; other sets and tables have no place in this form.
    ok = stream->WriteValue(u16{0x300}) && ok;
    ok = stream->WriteValue(count) && ok;
    ok = stream->Write(sizeof sets[0].colors, sets[0].colors) && ok;
    return ok && stream->GetStatus() == STRM_OK;
}

// ---- the library pairing ---------------------------------------------------------------

namespace {

void CopyLibraryEntries(GFXPalette& graphics, const GSPalette& library) {
    GFXPaletteEntry entries[256];
    for (i32 i = 0; i < 256; ++i) {
        const GSPaletteEntry& e = library.entries[i];
        entries[i] = GFXPaletteEntry{e.red, e.green, e.blue, e.flags};
    }
    // Going through SetEntries moves the change stamp as well.
    graphics.SetEntries(entries);
}

}  // namespace

GS3DPalette::GS3DPalette(const GSPaletteEntry* entries, i32 first, i32 count) : library(entries, first, count) {
    CopyLibraryEntries(graphics, library);
}

bool GS3DPalette::Load(const char* name) {
    std::unique_ptr<StreamIO> stream(OpenResourceFile(name, nullptr));
    // A file the graphics reader accepts fills both palettes: its colours are copied to the
    // library side, and only then is the 16-bit table built from them.
    if (stream && graphics.Read(stream.get(), 0)) {
        for (i32 i = 0; i < 256; ++i) {
            const GFXPaletteEntry& c = graphics.sets[0].colors[i];
            library.entries[i] = GSPaletteEntry{c.red, c.green, c.blue, c.flags};
        }
        library.BuildTable16();
        stream->Close();
        return true;
    }
    // Reached when the resource did not open or the graphics reader refused it. The library then
    // loads by name itself, and its entries are copied the other way. If that fails too, the
    // graphics colours stay as they were.
    const bool loaded = library.Load(name);
    if (loaded) CopyLibraryEntries(graphics, library);
    if (stream) stream->Close();
    if (loaded) library.BuildTable16();
    return loaded;
}

void GS3DPalette::CopyFrom(GSPalette* other) {
    if (other == nullptr) return;
    // This alters the caller's palette, and it must come before the copy so that both sides
    // receive the result. A channel below 8 is 0 once cut to five bits, so (3, 5, 7) would equal
    // black; with red raised to 8, the red part becomes 1. Entry 0 is exempt.
    for (i32 i = 1; i < 256; ++i) {
        GSPaletteEntry& e = other->entries[i];
        if (e.red < 8 && e.green < 8 && e.blue < 8) e.red = 8;
    }
    library.Copy(*other);  // the entries, then the RGB555 table
    CopyLibraryEntries(graphics, library);
}

namespace {

// Any value to a channel: below 0 (or not a number) 0, from 255 on 255, else
// truncated, so that no out-of-range input wraps a byte.
u8 ClampChannel(f64 value) {
    if (!(value >= 0.0)) return 0;
    if (value >= 255.0) return 255;
    // Only values from 0 to below 255 get here, which matters because converting an out-of-range
    // floating value to u8 is undefined.
    return static_cast<u8>(value);
}

}  // namespace

GFXPaletteEntry GammaCorrectEntry(GFXPaletteEntry entry, f32 gamma) {
    // Written as a negated test so that NaN is replaced along with zero and negative values; 1.0
    // leaves the colour unchanged.
    if (!(gamma > 0.0f)) gamma = 1.0f;
    const f64 exponent = 1.0 / static_cast<f64>(gamma);
    // With gamma 2 the exponent is 0.5: channel 64 gives sqrt(64 / 255) * 255 = 127.75, and adding
    // 0.5 before truncation rounds it to 128. For a finite gamma, 0 and 255 map to themselves.
    const auto one = [exponent](u8 c) { return ClampChannel(std::pow(c / 255.0, exponent) * 255.0 + 0.5); };
    return GFXPaletteEntry{one(entry.red), one(entry.green), one(entry.blue), entry.flags};
}

GFXPaletteEntry TintEntry(GFXPaletteEntry entry, f32 red, f32 green, f32 blue, f32 amount) {
    const f32 keep = 1.0f - amount;
    // Single precision, as the tint always was computed.
    const auto one = [keep, amount](u8 c, f32 tint) {
        // Mixes the channel with a tint given in units of 0 to 1. Channel 100 with tint 1.0 and
        // amount 0.5 gives 50 + 127.5 = 177.5, truncated to 177. Amounts outside 0 to 1
        // extrapolate and are then clamped.
        return ClampChannel(static_cast<f32>(c) * keep + tint * amount * 255.0f);
    };
    // The entry's flags are not carried over, unlike in GammaCorrectEntry.
    return GFXPaletteEntry{one(entry.red, red), one(entry.green, green), one(entry.blue, blue), 0};
}
