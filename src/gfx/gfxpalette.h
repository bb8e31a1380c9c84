// The engine's 256-colour palette with up to 16 palette sets, each with the
// look-up tables of the software renderer (shade, haze and translucency),
// a remap table and float colour tables, plus a mask of the entries that may
// be used when matching colours.
//
// Stored in the engine's own "PL98" form (little-endian):
//   "PL98", u32 set count N (1..16), u32 shade shift (0..8), u32 haze levels,
//   u32 haze colour index, 8 u32 mask words,
//   N x (256 entries of red, green, blue, flags; u32 id; u32 type),
//   T bytes of tables, u8 extra flag [, 1024 extra bytes, 2 u32 extra words],
//   u32 0.
// T is the sum over the sets of: type 0: 4352; type 1: ((haze levels + 1) x
// shade levels + 17) x 256; types 2, 6, 8: 65536 + 4352; other types 0. The
// tables lie in three runs: every set's shade table then haze table (type 1)
// or translucency table (types 2, 6, 8); then for every set of type 1, 2, 6
// or 8 its remap (256 bytes) and red, green, blue, alpha (256 floats each);
// then the same 4352 bytes for every type-0 set, which the reader replaces by
// computed values.
// Also read and written as a Microsoft RIFF palette ("RIFF", size, "PAL ",
// "data", size, u16 0x300, u16 count, count entries).
//
// Memory: the table block and the extra block come from std::malloc and are
// freed with std::free by the destructor; every table pointer of the sets
// points into the table block.
#pragma once

#include "applib/palette.h"
#include "core/stream.h"
#include "core/vector.h"
#include "platform/basetypes.h"

// One colour, laid out as the platform's palette entry.
struct GFXPaletteEntry {
    u8 red;
    u8 green;
    u8 blue;
    u8 flags;
};

// One entry through a gamma exponent: each of red, green and blue becomes
// trunc((c / 255)^(1 / gamma) x 255 + 0.5), kept within 0..255; the flags byte
// is copied. A gamma that is not above 0 (or not a number) counts as 1.0, which
// leaves the entry as it is.
GFXPaletteEntry GammaCorrectEntry(GFXPaletteEntry entry, f32 gamma);

// One entry mixed with a tint colour (channels 0..1) by an amount (0..1, 0 no
// tint): each channel becomes trunc(c x (1 - amount) + tint x amount x 255),
// kept within 0..255 whatever the colour and amount; flags 0.
GFXPaletteEntry TintEntry(GFXPaletteEntry entry, f32 red, f32 green, f32 blue, f32 amount);

// Set types: which tables a palette set has.
enum GFXPaletteSetType : u32 {
    GFXPAL_TYPE_COMPUTED = 0,       // remap and float tables computed on reading
    GFXPAL_TYPE_SHADED = 1,         // shade and haze tables
    GFXPAL_TYPE_TRANSLUCENT = 2,    // a translucency table (also 6 and 8)
    GFXPAL_TYPE_TRANSLUCENT_6 = 6,
    GFXPAL_TYPE_TRANSLUCENT_8 = 8,
};

struct GFXPaletteSet {
    GFXPaletteEntry colors[256];
    u8* shadeTable;         // haze levels blocks of shade levels rows of 256 bytes
    u8* hazeTable;          // shade levels rows of 256 bytes
    u8* translucencyTable;  // 65536 bytes, source << 8 | destination
    u8* remap;              // 256 bytes
    f32* red;               // 256 floats each
    f32* green;
    f32* blue;
    f32* alpha;
    i32 id;                 // the id bitmaps and draw calls select the set by; -1 none
    u32 type;               // which tables the set has (GFXPaletteSetType)
};

struct GFXPalette {
    static constexpr i32 kMaxSets = 16;
    static constexpr u32 kWriteRiff = 0x80000000u;  // Write flag: the RIFF form
    static constexpr u32 kRiffBytes = 1048;         // size of a written RIFF palette
    static constexpr u32 kSetTailBytes = 4352;      // remap and four float tables

    // Version 0x300, 256 entries of zero, one set (id 0, type 0, no tables),
    // no shading, usable entries 10..245, a fresh change stamp, no extra block.
    GFXPalette();
    ~GFXPalette();
    GFXPalette(const GFXPalette&) = delete;
    GFXPalette& operator=(const GFXPalette&) = delete;
    // Moving hands the blocks over; the source keeps its colours and no tables.
    GFXPalette(GFXPalette&& other) noexcept;
    GFXPalette& operator=(GFXPalette&& other) noexcept;

    // Copies entry count (at most 256) entries into set 0; marks changed.
    void SetEntries(const GFXPaletteEntry* entries);
    // 256 words 0x00RRGGBB become set 0's entries with flags 4
    // (no-collapse); marks changed.
    void SetEntriesRGB(const u32* words);
    // The usable entry of set 0 nearest to the colour (squared distance, the
    // lowest index wins ties); 0 only when entry 0 is strictly closer than
    // every usable entry; 255 when nothing is usable.
    i32 GetNearestColor(i32 red, i32 green, i32 blue) const;
    // Whether the mask lets colour matching use the entry.
    bool IsUsable(i32 index) const;
    // Whether this palette shades as the other does: the same shade and haze
    // levels, and each of the other's sets here with its type and the same
    // shade, haze and translucency tables, through which the software
    // renderer maps every colour it draws. Sets past the other's count are
    // not looked at.
    bool ShadesAs(const GFXPalette& other) const;

    // A new palette read from the stream, or null (nothing is kept).
    static GFXPalette* Load(StreamIO* stream, u32 flags = 0);
    // Reads the "PL98" form or a RIFF palette. On failure the palette is
    // left as it was.
    bool Read(StreamIO* stream, u32 flags = 0);
    // Reads a RIFF palette from its start or from just after its "RIFF" tag
    // and size; false unless the form is "PAL ".
    bool ReadRiff(StreamIO* stream);
    // Flag kWriteRiff writes the RIFF form, else "PL98"; true when the
    // stream reports no error afterwards.
    bool Write(StreamIO* stream, u32 flags = 0) const;
    // The RIFF form: kRiffBytes bytes.
    bool WriteRiff(StreamIO* stream) const;

    // Bytes of the stored tables (T above) for the palette's set count, set
    // types, shade shift and haze levels.
    u64 TableBytes() const;
    // The colour index at full brightness in a set: its shade table's entry
    // in the last shade row, or the index itself when the set has no shade
    // table.
    u8 FullBrightIndex(const GFXPaletteSet& set, u8 index) const;
    // The colour the software device draws an index of a set in at full
    // light and without haze: its full-brightness entry's colour. The
    // hardware devices take their flat and fog colours from here, so that
    // an entry colour matching never picks (a static entry) shows as its
    // nearest usable colour on every device.
    const GFXPaletteEntry& DrawnColour(const GFXPaletteSet& set, u8 index) const {
        return set.colors[FullBrightIndex(set, index)];
    }

    // Increments the change stamp and the process-wide stamp counter.
    void MarkChanged();
    // The process-wide counter that new palettes take their stamp from.
    static u32 StampCounter();

    // Frees the table block and clears every set's table pointers.
    void FreeTables();

    // Fields, in order. The first three make a valid logical palette of the
    // platform: version, count, then set 0's colours.
    u16 version;
    u16 entryCount;
    GFXPaletteSet sets[kMaxSets];
    u32 setCount;           // 1..16
    u32 shadeShift;         // shade levels = 1 << shade shift
    u32 hazeLevels;
    u32 shadeLevels;
    u32 hazeColorIndex;
    u8* tableBlock;         // the allocation holding every set's tables
    u8* tableBase;          // its first address aligned to shade levels x 256
    Vector<u32> usableMask{Vector<u32>::kDefaultGrowStep};  // 8 words, 256 bits: entry i is bit (31 - i % 32) of word i / 32
    u32 changeStamp;
    u8* extraBlock;         // 1024 bytes or null, carried with the file
    u32 extraWords[2];

private:
    bool ReadPL98(StreamIO* stream);
};

// The 2D library's palette paired with a graphics palette, both holding the
// same colours; the 3D frame buffer loads and copies its palettes through it.
class GS3DPalette {
public:
    // The library palette from entries first .. first + count - 1, then the
    // graphics palette takes its 256 entries.
    GS3DPalette(const GSPaletteEntry* entries, i32 first, i32 count);

    // Reads the resource as a graphics palette (either form); failing that
    // the library palette reads it as a RIFF file. The result is whether one
    // of them read it.
    bool Load(const char* name);
    // Copies the other palette (null does nothing). Its entries 1..255 that
    // would be black in 5-5-5 colour first get red 8, so that only entry 0
    // stays black at 16 bits.
    void CopyFrom(GSPalette* other);

    GSPalette library;
    GFXPalette graphics;
};
