// The Direct3D texture mungers: format tests, colour and light-map
// conversions, palette tables, and the choice of a device's five mungers.
#include "gfx/direct3d/d3dmunger.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/gfxtypes.h"

namespace Direct3D {

namespace {

using win::DDPIXELFORMAT;
using win::DWORD;

// The palettised class's format and blend record: they belong to the class,
// not to its objects.
struct ClassState {
    // The format that Record last accepted; a refused format leaves it alone, so it stays zeroed
    // until the first acceptance.
    DDPIXELFORMAT format;
    BlendRecord blend;
};

// One record serves every MungerPalettized object, so a later accepted format changes what
// GetPixelFormat reports for objects that already exist.
ClassState gPalettized = {{}, kOpaqueBlend};

// All wanted bits must be set, not just one of them; further bits in the flags do no harm.
bool Has(DWORD flags, DWORD wanted) { return (flags & wanted) == wanted; }

bool MasksAre(const DDPIXELFORMAT& f, DWORD red, DWORD green, DWORD blue) {
    return f.dwRBitMask == red && f.dwGBitMask == green && f.dwBBitMask == blue;
}

// Passes the verdict through, so a format test can store the format and return its answer in one
// expression.
bool Record(ClassState& state, const DDPIXELFORMAT& format, bool accepted) {
    if (accepted) state.format = format;
    return accepted;
}

// Alpha flags are not looked at here: the bit count, the RGB flag and the three masks decide.
bool Is565(const DDPIXELFORMAT& f) {
    return f.dwRGBBitCount == 16 && Has(f.dwFlags, win::DDPF_RGB) && MasksAre(f, 0xF800, 0x07E0, 0x001F);
}

// A 1555 format passes too, since its colour masks are the same and the alpha bit is not examined;
// MungerAccepts tells the two apart.
bool Is555(const DDPIXELFORMAT& f) {
    return f.dwRGBBitCount == 16 && Has(f.dwFlags, win::DDPF_RGB) && MasksAre(f, 0x7C00, 0x03E0, 0x001F);
}

bool Is4444(const DDPIXELFORMAT& f) {
    return f.dwRGBBitCount == 16 && Has(f.dwFlags, win::DDPF_RGB | win::DDPF_ALPHAPIXELS) &&
           MasksAre(f, 0x0F00, 0x00F0, 0x000F) && f.dwRGBAlphaBitMask == 0xF000;
}

void CopyFormat(const ClassState& state, DDPIXELFORMAT* out) {
    if (out != nullptr) *out = state.format;
}

// Copies the bytes rather than writing through a cast pointer, so the destination needs no
// particular alignment. The value goes out in the machine's byte order.
void Store16(u8* at, u16 value) { std::memcpy(at, &value, 2); }
void Store32(u8* at, u32 value) { std::memcpy(at, &value, 4); }

// One level of a bitmap as the converters read it.
struct SourceLevel {
    const u8* pixels;
    i32 width;
    i32 height;
    i32 stride;
};

// The further levels are packed at their own width (GFXBitmap::SetDetailLevels
// sizes them from width x height, not from the stride), so reading them at
// stride >> level would skew every row of a bitmap whose stride exceeds its
// width. The level's rows must also lie within the image.
bool FindLevel(const GFXBitmap* bitmap, i32 level, SourceLevel* out) {
    // Taking the smaller of the bitmap's own count and kMaxDetailLevels keeps the index into
    // detailLevels within bounds even when the count is too large.
    if (bitmap == nullptr || bitmap->depth != 8 || bitmap->pixels == nullptr || level < 0 ||
        level >= std::min(bitmap->detailLevelCount, GFXBitmap::kMaxDetailLevels) || bitmap->width <= 0 ||
        bitmap->height <= 0) {
        return false;
    }
    const u8* pixels = bitmap->detailLevels[level];
    if (pixels == nullptr) return false;
    // Each level halves the size but never drops below one texel: a 256 x 64 bitmap at level 7 is
    // 2 x 1, because 64 >> 7 would be 0.
    const i32 width = std::max(bitmap->width >> level, 1);
    const i32 height = std::max(bitmap->height >> level, 1);
    const i32 stride = level == 0 ? bitmap->stride : width;
    if (stride < width || pixels < bitmap->pixels) return false;
    // Worked in 64 bits, so that a large height times stride cannot overflow before it is compared
    // with the image size.
    const i64 start = pixels - bitmap->pixels;
    // The last row counts only its width, so the padding after it need not be present. A 32 x 16
    // level at offset 2048 ends at 2048 + 15 * 32 + 32 = 2560, and an image of exactly 2560 bytes
    // still holds it.
    const i64 end = start + static_cast<i64>(height - 1) * stride + width;
    if (end > bitmap->imageSize) return false;
    *out = {pixels, width, height, stride};
    return true;
}

// Hands `perRow(source, destination, texel count)` every row of a level, the
// destination rows `pitch` bytes apart. Only when both sides are contiguous
// is the level one run: a run of width x height texels over a source whose
// stride exceeds its width would leave the last rows' ends unconverted.
template <typename PerRow>
void ForEachRow(const SourceLevel& src, u8* destination, i32 pitch, i32 texelBytes, PerRow perRow) {
    const i64 rowBytes = static_cast<i64>(src.width) * texelBytes;
    // Both conditions are needed: padding on the source side would be converted as texels, and
    // padding on the destination side would shift each following row.
    if (src.stride == src.width && pitch == rowBytes) {
        perRow(src.pixels, destination, static_cast<i64>(src.width) * src.height);
        return;
    }
    for (i32 y = 0; y < src.height; ++y) {
        // Only width texels are handed over per row, so source padding is skipped and the
        // destination bytes between the row's end and the pitch stay untouched.
        perRow(src.pixels + static_cast<i64>(y) * src.stride, destination + static_cast<i64>(y) * pitch, src.width);
    }
}

// Turns a palette id into an index of the registered tables, or -1 when it lies outside their
// range. Callers must test for the negative value before indexing.
i32 RegisteredSlot(i32 id) {
    const i32 slot = id - kFirstRegisteredPalette;
    return slot >= 0 && slot < kRegisteredPalettes ? slot : -1;
}

// A light-map sample split into its channels, inverted when asked.
struct Channels {
    u32 a, r, g, b;
};

// The sample holds four bits each of a, r, g and b from the top down: 0xF84C gives 15, 8, 4, 12.
// Inverted, each becomes 15 minus itself: 0, 7, 11, 3.
Channels Split(u16 sample, bool inverted) {
    Channels c = {static_cast<u32>(sample >> 12) & 15u, static_cast<u32>(sample >> 8) & 15u,
                  static_cast<u32>(sample >> 4) & 15u, static_cast<u32>(sample) & 15u};
    if (inverted) c = {15 - c.a, 15 - c.r, 15 - c.g, 15 - c.b};
    return c;
}

u16 LoadSample(const u8* at) {
    u16 value;
    std::memcpy(&value, at, 2);
    return value;
}

// The light-map classes share the walk; `texel` maps one sample to a texel
// of TexelBytes (2 or 4).
template <i32 TexelBytes, typename TexelOf>
bool ConvertLightMap(const LightMapRecord* lightMap, void* destination, i32 pitch, TexelOf texel) {
    if (lightMap == nullptr || destination == nullptr) return false;
    const i32 width = lightMap->width;
    const i32 height = lightMap->height;
    // A row must fit within the pitch, otherwise consecutive rows would overwrite each other and
    // the last would run past its end.
    if (pitch < width * TexelBytes) return false;
    const u8* samples = reinterpret_cast<const u8*>(lightMap->Samples());
    u8* out = static_cast<u8*>(destination);
    // Converts a run of consecutive samples. Source samples are 2 bytes whatever the texel size,
    // so the two sides advance at different rates when TexelBytes is 4.
    auto run = [&](const u8* from, u8* to, i64 count) {
        for (i64 i = 0; i < count; ++i) {
            const u32 t = texel(LoadSample(from + i * 2));
            if constexpr (TexelBytes == 2) {
                Store16(to + i * 2, static_cast<u16>(t));
            } else {
                Store32(to + i * 4, t);
            }
        }
    };
    // The samples are packed at width * 2 bytes per row, so the destination pitch alone decides
    // whether the whole map can go as one run.
    if (pitch == width * TexelBytes) {
        run(samples, out, static_cast<i64>(width) * height);
    } else {
        for (i32 y = 0; y < height; ++y) {
            run(samples + static_cast<i64>(y) * width * 2, out + static_cast<i64>(y) * pitch, width);
        }
    }
    return true;
}

// A palette entry's colour bits in a high-colour kind (1555 as 555).
template <TexelKind Kind>
u32 ColourBits(GFXPaletteEntry e) {
    const u32 r = e.red;
    const u32 g = e.green;
    const u32 b = e.blue;
    if constexpr (Kind == kTexelRGB565) {
        // Keeps the top 5, 6 and 5 bits. Red 255, green 128, blue 64 give 0xF800 | 0x0400 | 0x0008
        // = 0xFC08.
        return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
    } else if constexpr (Kind == kTexelARGB4444) {
        // Keeps the top four bits of each colour and leaves bits 12 to 15 zero for ConvertColor to
        // put the alpha in. Red 255, green 128, blue 64 give 0x0F84.
        return (r & 0xF0) << 4 | (g & 0xF0) | b >> 4;
    } else {
        // Serves both 555 and 1555. Bit 15 stays zero, free for the alpha bit; red 255, green 128,
        // blue 64 give 0x7C00 | 0x0200 | 0x0008 = 0x7E08.
        return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
    }
}

// A light level 0..15 spread over a channel of the bits, rounded: full
// light fills the channel, as it does a 4-bit one. Put in the channel's top
// bits, the level left full light a step short (30 of 31 in five bits) and
// every level that much darker; with the frame's rounding the lake's land
// was an eighth darker than on the other devices at dusk.
u32 Spread(u32 level, u32 bits) { return (level * ((1u << bits) - 1) + 7) / 15; }

// A light-map sample as a texel of the kind.
template <TexelKind Kind>
u32 LightTexel(u16 t, bool inverted) {
    if constexpr (Kind == kTexelARGB4444) {
        // The sample already has the 4444 layout, so without inversion it is the texel.
        if (!inverted) return t;
        const Channels c = Split(t, true);
        return c.a << 12 | c.r << 8 | c.g << 4 | c.b;
    } else {
        constexpr u32 kWhite = Kind == kTexelRGB565 ? 0xFFFFu : Kind == kTexelRGB555 ? 0x7FFFu : 0xFFFFFFFFu;
        // A shortcut for full light; Split and Spread would arrive at the same values. Inverted,
        // all the channels are 0, alpha included.
        if (t == 0xFFFF) return inverted ? 0u : kWhite;
        const Channels c = Split(t, inverted);
        if constexpr (Kind == kTexelRGB565) {
            // The sample's alpha is dropped, as the format has no room for it. For 0xF84C, red 8
            // becomes (8 * 31 + 7) / 15 = 17, green 4 becomes (4 * 63 + 7) / 15 = 17 and blue 12
            // becomes 25, so the texel is 0x8A39.
            return Spread(c.r, 5) << 11 | Spread(c.g, 6) << 5 | Spread(c.b, 5);
        } else if constexpr (Kind == kTexelRGB555) {
            return Spread(c.r, 5) << 10 | Spread(c.g, 5) << 5 | Spread(c.b, 5);
        } else {
            // Over eight bits Spread is exactly 17 times the level, which repeats the four bits:
            // 0xF84C becomes 0xFF8844CC.
            return Spread(c.a, 8) << 24 | Spread(c.r, 8) << 16 | Spread(c.g, 8) << 8 | Spread(c.b, 8);
        }
    }
}

}  // namespace

// ---- palettised ------------------------------------------------------------------------

MungerPalettized::MungerPalettized(bool colorKey) : colorKey(colorKey ? 1 : 0) {}

// Acceptance has a side effect: the format becomes the one GetPixelFormat returns for the whole
// class.
bool MungerPalettized::TestFormat(const DDPIXELFORMAT& format) {
    return Record(gPalettized, format,
                  format.dwRGBBitCount == 8 && Has(format.dwFlags, win::DDPF_PALETTEINDEXED8 | win::DDPF_RGB));
}

u32 MungerPalettized::GetTexelKind() const { return kTexelPalettized8; }
u32 MungerPalettized::GetTransparency() const { return colorKey != 0 ? kColorKeyed : kOpaque; }
// Points at the shared class record, so the caller must not free it.
const BlendRecord* MungerPalettized::GetBlend() const { return &gPalettized.blend; }
void MungerPalettized::GetPixelFormat(DDPIXELFORMAT* out) const { CopyFormat(gPalettized, out); }
bool MungerPalettized::UsesColorKey() const { return colorKey != 0; }
bool MungerPalettized::IsLightMap() const { return false; }
bool MungerPalettized::IsPalettized() const { return true; }
// Nothing to do: Convert copies palette indices unchanged, so no texel depends on the palette's
// colours.
void MungerPalettized::SetPalette(const GFXPalette*) {}
bool MungerPalettized::KeepsIndices() const { return true; }

bool MungerPalettized::Convert(const GFXBitmap* bitmap, i32 level, void* destination, i32 pitch) {
    SourceLevel src;
    // Texels are one byte here, so the pitch need only reach the width.
    if (!FindLevel(bitmap, level, &src) || destination == nullptr || pitch < src.width) return false;
    ForEachRow(src, static_cast<u8*>(destination), pitch, 1,
               [](const u8* from, u8* to, i64 count) { std::memcpy(to, from, static_cast<std::size_t>(count)); });
    return true;
}

// ---- high colour -----------------------------------------------------------------------

HighColorMunger::HighColorMunger(bool colorKey) : colorKey(colorKey ? 1 : 0) {}

// Owns the tables of both arrays; slots never filled are null, which delete ignores.
HighColorMunger::~HighColorMunger() {
    for (PaletteTable* table : tables) delete table;
    for (PaletteTable* table : registered) delete table;
}

namespace {

// Only for these set types does SetPalette take the fourth byte of the entries as alpha; for the
// others it puts 255 there.
bool IsTranslucentSet(u32 type) {
    return type == GFXPAL_TYPE_TRANSLUCENT || type == GFXPAL_TYPE_TRANSLUCENT_6 || type == GFXPAL_TYPE_TRANSLUCENT_8;
}

}  // namespace

bool HighColorMunger::UsesColorKey() const { return colorKey != 0; }
bool HighColorMunger::IsLightMap() const { return false; }
bool HighColorMunger::IsPalettized() const { return false; }
bool HighColorMunger::KeepsIndices() const { return false; }

// Precomputes the texel of each of the 256 indices, so that Convert needs one lookup per pixel.
// ConvertColor comes from the class of the texel kind.
void HighColorMunger::FillTable(PaletteTable* table, const GFXPaletteEntry* entries) const {
    for (i32 i = 0; i < 256; ++i) {
        const u16 texel = ConvertColor(entries[i]);
        // Texel 0 is kept for index 0 alone. A black at any other index that converts to 0 becomes
        // 1, one step of the lowest bit, so it cannot be taken for index 0.
        table->texels[i] = texel == 0 && i != 0 ? u16{1} : texel;
    }
}

// Rebuilds the tables of the palette's sets, reusing those already allocated. Registered tables
// are not touched, and a null palette changes nothing.
void HighColorMunger::SetPalette(const GFXPalette* palette) {
    if (palette == nullptr) return;
    // The count is brought within 0 to kMaxTables, so surplus sets are ignored rather than written
    // past the array.
    const i32 wanted = std::clamp(static_cast<i32>(palette->setCount), 0, kMaxTables);
    // Tables beyond the new count are freed first, so a palette with fewer sets leaves none of the
    // old one's behind.
    for (i32 i = wanted; i < kMaxTables; ++i) {
        delete tables[i];
        tables[i] = nullptr;
    }
    // The count starts again at 0 and grows only once a table is filled. If an allocation fails,
    // TableFor still sees just the finished tables.
    tableCount = 0;
    for (i32 i = 0; i < wanted; ++i) {
        if (tables[i] == nullptr) tables[i] = new (std::nothrow) PaletteTable;
        if (tables[i] == nullptr) break;
        const GFXPaletteSet& set = palette->sets[i];
        tables[i]->id = static_cast<u32>(set.id);
        if (IsTranslucentSet(set.type)) {
            FillTable(tables[i], set.colors);
        } else {
            // A set without a translucency table is opaque whatever its
            // fourth bytes hold, as on the other devices; otherwise an
            // alpha texture of it (the lake's water) comes out clear.
            GFXPaletteEntry opaque[256];
            // Works on a local copy, so the caller's palette keeps its fourth bytes.
            for (i32 k = 0; k < 256; ++k) {
                const GFXPaletteEntry& e = set.colors[k];
                opaque[k] = GFXPaletteEntry{e.red, e.green, e.blue, 0xFF};
            }
            FillTable(tables[i], opaque);
        }
        tableCount = i + 1;
    }
}

// Fills the table of an id in the registered range, allocating it on first use and overwriting it
// afterwards. False when the id is outside the range, the entries are null or memory runs out.
bool HighColorMunger::RegisterPalette(i32 id, const GFXPaletteEntry* entries, u32 stamp) {
    const i32 slot = RegisteredSlot(id);
    if (slot < 0 || entries == nullptr) return false;
    if (registered[slot] == nullptr) registered[slot] = new (std::nothrow) PaletteTable;
    if (registered[slot] == nullptr) return false;
    // For registered tables the id field holds the caller's stamp, not a palette id; TableFor
    // therefore finds them by slot and never compares this field.
    registered[slot]->id = stamp;
    FillTable(registered[slot], entries);
    return true;
}

// An unregistered id also gives 0, so a stamp of 0 cannot be told from a missing palette.
u32 HighColorMunger::GetStamp(i32 id) const {
    const i32 slot = RegisteredSlot(id);
    return slot >= 0 && registered[slot] != nullptr ? registered[slot]->id : 0;
}

// Returns the stamp that was replaced. It changes the stamp only; the texels stay as
// RegisterPalette left them.
u32 HighColorMunger::SetStamp(i32 id, u32 stamp) {
    const i32 slot = RegisteredSlot(id);
    if (slot < 0 || registered[slot] == nullptr) return 0;
    const u32 old = registered[slot]->id;
    registered[slot]->id = stamp;
    return old;
}

// Looks first among the registered tables, then for a set with that id, and finally falls back to
// the first set. The pointer belongs to the munger and is null only when no table applies.
const u16* HighColorMunger::TableFor(i32 paletteId) const {
    const i32 slot = RegisteredSlot(paletteId);
    // Comes before the tableCount test, so a registered palette works even when SetPalette has
    // built no tables. An id in the range without a table goes on to the search below.
    if (slot >= 0 && registered[slot] != nullptr) return registered[slot]->texels;
    if (tableCount <= 0) return nullptr;
    // -1 names no set and goes straight to the first table; in the search it would be compared as
    // 0xFFFFFFFF.
    if (paletteId != -1) {
        for (i32 i = 0; i < tableCount; ++i) {
            // With duplicate ids the first set wins.
            if (tables[i]->id == static_cast<u32>(paletteId)) return tables[i]->texels;
        }
    }
    return tables[0]->texels;
}

bool HighColorMunger::Convert(const GFXBitmap* bitmap, i32 level, void* destination, i32 pitch) {
    SourceLevel src;
    if (!FindLevel(bitmap, level, &src) || destination == nullptr || pitch < src.width * 2) return false;
    const u16* table = TableFor(bitmap->paletteIndex);
    ForEachRow(src, static_cast<u8*>(destination), pitch, 2, [table](const u8* from, u8* to, i64 count) {
        // Without a table the level is still written, as zeros, so the destination does not keep
        // its old contents although the call returns false.
        for (i64 i = 0; i < count; ++i) Store16(to + i * 2, table != nullptr ? table[from[i]] : u16{0});
    });
    return table != nullptr;
}

// ---- per class and kind --------------------------------------------------------------

bool MungerAccepts(bool lightMap, TexelKind kind, const DDPIXELFORMAT& f) {
    switch (kind) {
        case kTexelRGB565:
            // The same for both classes: an alpha flag does not rule the format out.
            return Is565(f);
        case kTexelRGB555:
            // Only the light-map class refuses alpha pixels.
            return Is555(f) && !(lightMap && Has(f.dwFlags, win::DDPF_ALPHAPIXELS));
        case kTexelARGB4444:
            return Is4444(f);
        case kTexelARGB1555:
            // The 555 masks with the top bit as alpha. Light maps have no such kind.
            return !lightMap && Is555(f) && Has(f.dwFlags, win::DDPF_ALPHAPIXELS) && f.dwRGBAlphaBitMask == 0x8000;
        case kTexelARGB8888:
            // The 32-bit kind exists only for light maps.
            return lightMap && f.dwRGBBitCount == 32 && Has(f.dwFlags, win::DDPF_RGB | win::DDPF_ALPHAPIXELS) &&
                   MasksAre(f, 0xFF0000, 0x00FF00, 0x0000FF) && f.dwRGBAlphaBitMask == 0xFF000000u;
        default:
            return false;
    }
}

template <TexelKind Kind>
u32 HighColorMungerOf<Kind>::GetTransparency() const {
    // The colour key takes precedence, even in the kinds that carry alpha.
    if (this->colorKey != 0) return kColorKeyed;
    return kAlpha ? kAlphaBlended : kOpaque;
}

// The alpha is shifted into the top bits and the result cut to 16 bits, so
// only the low four bits (4444) or the lowest bit (1555) of the fourth byte
// (or of 255 minus it) remain.
template <TexelKind Kind>
u16 HighColorMungerOf<Kind>::ConvertColor(GFXPaletteEntry e) const {
    const u32 c = ColourBits<Kind>(e);
    if constexpr (!kAlpha) {
        return static_cast<u16>(c);
    } else {
        // The lowest bit of the alpha field: bits 12 to 15 for 4444, bit 15 alone for 1555.
        constexpr u32 shift = Kind == kTexelARGB4444 ? 12 : 15;
        // With a colour key the alpha is all or nothing and the fourth byte is ignored: a colour
        // whose kept bits are all 0 gives 0, any other gets 0xF000 or 0x8000 added.
        if (this->colorKey != 0) return static_cast<u16>(c == 0 ? 0 : c | ((0xFFFFu << shift) & 0xFFFFu));
        const u32 alpha = invertedAlpha != 0 ? 255u - e.flags : e.flags;
        // In 4444 a fourth byte of 0x0F adds 0xF000. Inverted it is 255 - 15 = 0xF0, whose low
        // four bits are 0, so nothing is added.
        return static_cast<u16>(c | alpha << shift);
    }
}

// The member templates are defined in this source file, so each kind used elsewhere must be
// instantiated here or it will not link.
template class HighColorMungerOf<kTexelRGB565>;
template class HighColorMungerOf<kTexelRGB555>;
template class HighColorMungerOf<kTexelARGB4444>;
template class HighColorMungerOf<kTexelARGB1555>;

// ---- light maps ------------------------------------------------------------------------

LightMapMunger::LightMapMunger(bool inverted) : inverted(inverted ? 1 : 0) {}

u32 LightMapMunger::GetTransparency() const { return kLightMapped; }
bool LightMapMunger::UsesColorKey() const { return false; }
bool LightMapMunger::IsLightMap() const { return true; }
bool LightMapMunger::IsPalettized() const { return false; }

template <TexelKind Kind>
LightMapMungerOf<Kind>::LightMapMungerOf(bool inverted, u32 destinationBlend)
    : MungerOf<LightMapMunger, Kind>(inverted) {
    // The explicit this-> is required because the base class depends on Kind, and the compiler
    // would not look there for a plain name.
    this->classBlend.destination = destinationBlend;
}

template <TexelKind Kind>
bool LightMapMungerOf<Kind>::Convert(const LightMapRecord* lightMap, void* destination, i32 pitch) {
    // Copied to a local so that the lambda captures a plain value instead of the object.
    const bool inv = this->inverted != 0;
    constexpr i32 kTexelBytes = Kind == kTexelARGB8888 ? 4 : 2;
    return ConvertLightMap<kTexelBytes>(lightMap, destination, pitch,
                                        [inv](u16 t) { return LightTexel<Kind>(t, inv); });
}

// The light-map kinds differ from the palette ones: 8888 takes the place of 1555, matching what
// MungerAccepts allows for light maps.
template class LightMapMungerOf<kTexelRGB565>;
template class LightMapMungerOf<kTexelRGB555>;
template class LightMapMungerOf<kTexelARGB4444>;
template class LightMapMungerOf<kTexelARGB8888>;

// ---- choosing --------------------------------------------------------------------------

namespace {

// The first format of the list that the test accepts (the test records it).
bool AnyAccepted(const DDPIXELFORMAT* formats, i32 count, bool (*test)(const DDPIXELFORMAT&)) {
    if (formats == nullptr) return false;
    for (i32 i = 0; i < count; ++i) {
        // Stopping at the first hit matters, as each acceptance overwrites the recorded format:
        // the device's list order decides which one is kept.
        if (test(formats[i])) return true;
    }
    return false;
}

template <typename T, typename... Args>
std::unique_ptr<T> Make(Args... args) {
    // Gives null when memory runs out instead of throwing, so an empty result from the choosers
    // means either no suitable format or no memory.
    return std::unique_ptr<T>(new (std::nothrow) T(args...));
}

}  // namespace

std::unique_ptr<TextureMunger> ChooseOpaqueMunger(const DDPIXELFORMAT* formats, i32 count, bool colorKey,
                                                  bool palettizedAllowed) {
    // The palettised format is preferred when allowed, then 565, then 555; the order of these
    // tests is the order of preference.
    if (palettizedAllowed && AnyAccepted(formats, count, MungerPalettized::TestFormat)) {
        return Make<MungerPalettized>(colorKey);
    }
    if (AnyAccepted(formats, count, Munger565Normal::TestFormat)) return Make<Munger565Normal>(colorKey);
    if (AnyAccepted(formats, count, Munger555Normal::TestFormat)) return Make<Munger555Normal>(colorKey);
    return nullptr;
}

std::unique_ptr<TextureMunger> ChooseAlphaMunger(const DDPIXELFORMAT* formats, i32 count, bool inverted) {
    // 4444 comes first because it holds sixteen alpha levels; 1555, with only on and off, is the
    // fallback. The false argument means no colour key.
    if (AnyAccepted(formats, count, Munger4444Alpha::TestFormat)) return Make<Munger4444Alpha>(false, inverted);
    if (AnyAccepted(formats, count, Munger1555Alpha::TestFormat)) return Make<Munger1555Alpha>(false, inverted);
    return nullptr;
}

std::unique_ptr<TextureMunger> ChooseKeyedMunger(const DDPIXELFORMAT* formats, i32 count, bool inverted,
                                                 bool mipLinear) {
    // With linear mip filtering the key is left to an opaque kind with its colour key set, and the
    // alpha formats are not tried; inverted has no effect then.
    if (mipLinear) return ChooseOpaqueMunger(formats, count, true, true);
    // The reverse of the order in ChooseAlphaMunger: keyed texels are only clear or solid, so one
    // alpha bit is enough and 1555 keeps five bits per colour.
    if (AnyAccepted(formats, count, Munger1555Alpha::TestFormat)) return Make<Munger1555Alpha>(true, inverted);
    if (AnyAccepted(formats, count, Munger4444Alpha::TestFormat)) return Make<Munger4444Alpha>(true, inverted);
    return nullptr;
}

std::unique_ptr<LightMapMunger> ChooseLightMapMunger(const DDPIXELFORMAT* formats, i32 count, bool throughColor,
                                                     bool inverted, u32 destinationBlend) {
    // Formats without an alpha channel are tried only when light maps blend through colour. If
    // neither is offered, the choice falls through to the formats with alpha.
    if (throughColor) {
        if (AnyAccepted(formats, count, Munger565LM::TestFormat)) {
            return Make<Munger565LM>(inverted, destinationBlend);
        }
        if (AnyAccepted(formats, count, Munger555LM::TestFormat)) {
            return Make<Munger555LM>(inverted, destinationBlend);
        }
    }
    if (AnyAccepted(formats, count, Munger444LM::TestFormat)) return Make<Munger444LM>(inverted, destinationBlend);
    if (AnyAccepted(formats, count, Munger888LM::TestFormat)) return Make<Munger888LM>(inverted, destinationBlend);
    return nullptr;
}

// ---- the set ---------------------------------------------------------------------------

bool MungerSet::Build(const DDPIXELFORMAT* deviceFormats, i32 count, const MungerSwitches& device) {
    // Frees the previous mungers first, so Build may be called again for another device.
    Destroy();
    // Keeps the pointer, not a copy, so the device's format list must outlive any later use of it
    // through this set.
    formats = deviceFormats;
    formatCount = count;
    opaque = ChooseOpaqueMunger(formats, count, false, true);
    // Palettised formats are ruled out here, so this one always yields 16-bit texels. On a device
    // without a palettised format it is the same class as opaque.
    opaque16 = ChooseOpaqueMunger(formats, count, false, false);
    alpha = ChooseAlphaMunger(formats, count, device.alphaInverted);
    keyed = ChooseKeyedMunger(formats, count, device.alphaInverted, device.mipLinear);
    lightMap = ChooseLightMapMunger(formats, count, device.lightMapsThroughColor, device.lightMapBlendInverted,
                                    device.lightMapBlend);
    // True only when all five exist. On failure those that were made stay in place until Destroy
    // or the next Build.
    return opaque && opaque16 && alpha && keyed && lightMap;
}

void MungerSet::SetPalette(const GFXPalette* palette) {
    if (palette == nullptr) return;
    // The light-map munger is left out, since its samples carry their own colours and use no
    // palette.
    for (TextureMunger* munger : {opaque.get(), opaque16.get(), alpha.get(), keyed.get()}) {
        // A set whose Build failed can have gaps, hence the null test.
        if (munger != nullptr) munger->SetPalette(palette);
    }
}

void MungerSet::Destroy() {
    opaque.reset();
    opaque16.reset();
    alpha.reset();
    keyed.reset();
    lightMap.reset();
}

}  // namespace Direct3D
