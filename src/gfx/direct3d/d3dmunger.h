// The Direct3D back end's texture mungers: converters from the game's 8-bit
// palettised bitmaps and 16-bit light maps into one of a device's texture
// pixel formats, and the set of five a device uses, chosen from its formats.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/basetypes.h"
#include "platform/ddraw/ddraw.h"

struct GFXBitmap;
struct GFXPalette;
struct GFXPaletteEntry;
struct LightMapRecord;

namespace Direct3D {

// What GetTexelKind answers; it also picks the staging slots of the texture
// cache (kinds 3 and 7 are not used by any munger).
enum TexelKind : u32 {
    kTexelPalettized8 = 0,
    kTexelRGB565 = 1,
    kTexelRGB555 = 2,
    kTexelARGB1555 = 4,
    kTexelARGB4444 = 5,
    kTexelARGB8888 = 6,
};

// What GetTransparency answers.
enum Transparency : u32 {
    kOpaque = 0,
    kColorKeyed = 1,
    kAlphaBlended = 2,
    kLightMapped = 3,
};

// Direct3D's blend numbering (the values the blend records hold).
inline constexpr u32 kBlendZero = 1;
inline constexpr u32 kBlendOne = 2;
inline constexpr u32 kBlendSourceColor = 3;
inline constexpr u32 kBlendSourceAlpha = 5;
inline constexpr u32 kBlendInverseSourceAlpha = 6;

// How a texture of a munger is blended; one record per class, shared by every
// object of the class.
struct BlendRecord {
    u32 source;       // Direct3D blend
    u32 destination;  // Direct3D blend
    u32 enabled;      // 1 blending on, 0 off
    u32 spare;        // 0
};

// The blend records of the classes: as made (opaque, alpha, light maps), and
// as an alpha class made inverted sets it.
inline constexpr BlendRecord kOpaqueBlend = {kBlendOne, kBlendZero, 0, 0};
inline constexpr BlendRecord kAlphaBlend = {kBlendSourceAlpha, kBlendInverseSourceAlpha, 1, 0};
inline constexpr BlendRecord kInvertedAlphaBlend = {kBlendInverseSourceAlpha, kBlendSourceAlpha, 1, 0};
inline constexpr BlendRecord kLightMapBlend = {kBlendZero, kBlendSourceColor, 1, 0};

// Palette ids -1000..-969 name registered tables, kept apart from the
// palette's own sets.
inline constexpr i32 kFirstRegisteredPalette = -1000;
inline constexpr i32 kRegisteredPalettes = 32;

// The base: what the texture cache asks of any munger.
class Munger {
public:
    virtual ~Munger() = default;
    // A TexelKind.
    virtual u32 GetTexelKind() const = 0;
    // A Transparency.
    virtual u32 GetTransparency() const = 0;
    // The class's blend record (never null; lives as long as the program).
    virtual const BlendRecord* GetBlend() const = 0;
    // Copies the last pixel format the class's format test accepted (all
    // zero before any); null is ignored.
    virtual void GetPixelFormat(win::DDPIXELFORMAT* out) const = 0;
    // Whether texel 0 (palette index 0) is a colour key.
    virtual bool UsesColorKey() const = 0;
    virtual bool IsLightMap() const = 0;
    virtual bool IsPalettized() const = 0;
};

// A munger of 8-bit palettised bitmaps.
class TextureMunger : public Munger {
public:
    // Converts detail level `level` (0 .. the bitmap's level count - 1) of an
    // 8-bit bitmap into `destination`, whose rows are `pitch` bytes apart.
    // Level L is max(width >> L, 1) x max(height >> L, 1) texels; level 0 is
    // read at the bitmap's stride, the further levels packed at their width
    // (as GFXBitmap::SetDetailLevels lays them out). The destination must
    // hold (rows - 1) x pitch bytes plus one row. False, nothing written,
    // when the bitmap is null or not 8 bits, the level is missing or does not
    // lie within the image, the destination is null or the pitch is smaller
    // than one row of texels.
    virtual bool Convert(const GFXBitmap* bitmap, i32 level, void* destination, i32 pitch) = 0;
    // Hands the palette to the munger (null is ignored).
    virtual void SetPalette(const GFXPalette* palette) = 0;
    // Whether the texels keep the palette indices.
    virtual bool KeepsIndices() const = 0;
};

// Copies the indices into a palettised 8-bit texture.
class MungerPalettized : public TextureMunger {
public:
    explicit MungerPalettized(bool colorKey);

    // The format test: 8 bits, palette-indexed-8 and RGB. An accepted format
    // is recorded for GetPixelFormat.
    static bool TestFormat(const win::DDPIXELFORMAT& format);

    u32 GetTexelKind() const override;
    u32 GetTransparency() const override;
    const BlendRecord* GetBlend() const override;
    void GetPixelFormat(win::DDPIXELFORMAT* out) const override;
    bool UsesColorKey() const override;
    bool IsLightMap() const override;
    bool IsPalettized() const override;
    bool Convert(const GFXBitmap* bitmap, i32 level, void* destination, i32 pitch) override;
    // Does nothing: the texture carries the palette.
    void SetPalette(const GFXPalette* palette) override;
    bool KeepsIndices() const override;

    u8 colorKey;
};

// A munger into 16-bit texels through one look-up table per palette.
class HighColorMunger : public TextureMunger {
public:
    static constexpr i32 kMaxTables = 16;

    // One table: the palette id (or a registered table's stamp), then the
    // texel of each palette index.
    struct PaletteTable {
        u32 id;
        u16 texels[256];
    };

    explicit HighColorMunger(bool colorKey);
    ~HighColorMunger() override;
    HighColorMunger(const HighColorMunger&) = delete;
    HighColorMunger& operator=(const HighColorMunger&) = delete;

    bool UsesColorKey() const override;
    bool IsLightMap() const override;
    bool IsPalettized() const override;
    // Each texel becomes the entry of TableFor(the bitmap's palette index);
    // with no table at all every texel written is 0 and the answer is false.
    bool Convert(const GFXBitmap* bitmap, i32 level, void* destination, i32 pitch) override;
    // One table per palette set, in set order, with the set's id; each texel
    // ConvertColor of the entry (with the fourth byte taken as 255 for a set
    // without a translucency table), except that a 0 at an index other than 0 is
    // stored as 1, so that only index 0 gives texel 0. Tables beyond the set
    // count are freed; when memory runs out the count stops at the tables had.
    void SetPalette(const GFXPalette* palette) override;
    bool KeepsIndices() const override;
    // The 16-bit texel of one palette entry (the fourth byte is the alpha).
    virtual u16 ConvertColor(GFXPaletteEntry entry) const = 0;

    // Builds the registered table of an id in -1000..-969 from 256 entries,
    // as SetPalette builds a table, with the stamp as its first word. False
    // (nothing changed) for another id, null entries or no memory.
    bool RegisterPalette(i32 id, const GFXPaletteEntry* entries, u32 stamp);
    // The stamp of the id's registered table; 0 when there is none or the id
    // lies outside -1000..-969.
    u32 GetStamp(i32 id) const;
    // Replaces the stamp of the id's registered table and answers the old
    // one; 0, and nothing changed, when there is no such table.
    u32 SetStamp(i32 id, u32 stamp);

    // The 256 texels Convert uses for a palette id: the registered table of
    // an id in -1000..-969 when there is one, else the first table whose id
    // is the id (never for -1), else the first table; null when SetPalette
    // has made no table.
    const u16* TableFor(i32 paletteId) const;

    // Fields, in order (tables owned).
    PaletteTable* tables[kMaxTables] = {};
    i32 tableCount = 0;
    u8 colorKey;
    PaletteTable* registered[kRegisteredPalettes] = {};

private:
    void FillTable(PaletteTable* table, const GFXPaletteEntry* entries) const;
};

// A munger of light maps (samples 0xARGB, four bits a channel). Making one
// sets its class's destination blend; the source blend is zero and blending
// is on. Inverted mungers store 15 - c for every channel c.
class LightMapMunger : public Munger {
public:
    explicit LightMapMunger(bool inverted);

    u32 GetTransparency() const override;
    bool UsesColorKey() const override;
    bool IsLightMap() const override;
    bool IsPalettized() const override;
    // Converts the light map's width x height samples into `destination`,
    // whose rows are `pitch` bytes apart; sample 0xFFFF (full light) becomes
    // white, or 0 when inverted. False, nothing written, for a null light map
    // or destination or a pitch smaller than one row.
    virtual bool Convert(const LightMapRecord* lightMap, void* destination, i32 pitch) = 0;

    u8 inverted;
};

// Whether a format passes the test of the class of the kind: the light-map
// class when lightMap, else the high-colour one. False for a kind without
// such a class.
bool MungerAccepts(bool lightMap, TexelKind kind, const win::DDPIXELFORMAT& format);

// What every munger class of one family (HighColorMunger or LightMapMunger)
// and texel kind shares: its format test, and the last format that test
// accepted and the blend record, which belong to the class rather than to
// its objects. The aliases below name the classes there are.
template <class Family, TexelKind Kind>
class MungerOf : public Family {
public:
    using Family::Family;

    // The class's test (see the aliases below). An accepted format is
    // recorded for GetPixelFormat.
    static bool TestFormat(const win::DDPIXELFORMAT& format) {
        if (!MungerAccepts(kLightMaps, Kind, format)) return false;
        classFormat = format;
        return true;
    }

    u32 GetTexelKind() const override { return Kind; }
    const BlendRecord* GetBlend() const override { return &classBlend; }
    void GetPixelFormat(win::DDPIXELFORMAT* out) const override {
        if (out != nullptr) *out = classFormat;
    }

protected:
    static constexpr bool kLightMaps = std::is_base_of_v<LightMapMunger, Family>;
    static constexpr bool kAlpha = !kLightMaps && (Kind == kTexelARGB4444 || Kind == kTexelARGB1555);

    static inline win::DDPIXELFORMAT classFormat{};  // all zero before any format is accepted
    static inline BlendRecord classBlend = kLightMaps ? kLightMapBlend : kAlpha ? kAlphaBlend : kOpaqueBlend;
};

// A munger into 16-bit texels: kTexelRGB565 and kTexelRGB555 are opaque;
// kTexelARGB4444 and kTexelARGB1555 carry the palette entry's fourth byte as
// alpha (inverted when made so), and making one sets its class's blend
// record: source alpha over inverse source alpha, or the other way round
// when made inverted. Made in d3dmunger.cpp for the four kinds named below.
template <TexelKind Kind>
class HighColorMungerOf : public MungerOf<HighColorMunger, Kind> {
    using Base = MungerOf<HighColorMunger, Kind>;
    using Base::kAlpha;

public:
    explicit HighColorMungerOf(bool colorKey)
        requires(!kAlpha)
        : Base(colorKey) {}
    HighColorMungerOf(bool colorKey, bool inverted)
        requires(kAlpha)
        : Base(colorKey), invertedAlpha(inverted ? 1 : 0) {
        this->classBlend = inverted ? kInvertedAlphaBlend : kAlphaBlend;
    }

    // kColorKeyed when colour keyed, else kAlphaBlended or kOpaque.
    u32 GetTransparency() const override;
    u16 ConvertColor(GFXPaletteEntry entry) const override;

    u8 invertedAlpha = 0;  // 1 when made inverted; always 0 for the opaque kinds
};

// 16 bits, RGB, masks F800 07E0 001F.
using Munger565Normal = HighColorMungerOf<kTexelRGB565>;
// 16 bits, RGB, masks 7C00 03E0 001F (the alpha bits are not looked at).
using Munger555Normal = HighColorMungerOf<kTexelRGB555>;
// 16 bits, RGB and alpha pixels, masks 0F00 00F0 000F, alpha F000.
using Munger4444Alpha = HighColorMungerOf<kTexelARGB4444>;
// 555's test with alpha pixels and alpha mask 8000: one alpha bit.
using Munger1555Alpha = HighColorMungerOf<kTexelARGB1555>;

// A light-map munger into 16-bit kTexelRGB565, kTexelRGB555 or
// kTexelARGB4444 texels, or 32-bit kTexelARGB8888 ones. Made in
// d3dmunger.cpp for these four kinds.
template <TexelKind Kind>
class LightMapMungerOf : public MungerOf<LightMapMunger, Kind> {
public:
    LightMapMungerOf(bool inverted, u32 destinationBlend);
    bool Convert(const LightMapRecord* lightMap, void* destination, i32 pitch) override;
};

// As Munger565Normal's test.
using Munger565LM = LightMapMungerOf<kTexelRGB565>;
// 16 bits, RGB without alpha pixels, masks 7C00 03E0 001F.
using Munger555LM = LightMapMungerOf<kTexelRGB555>;
// As Munger4444Alpha's test.
using Munger444LM = LightMapMungerOf<kTexelARGB4444>;
// 32 bits, RGB and alpha pixels, masks FF0000 00FF00 0000FF, alpha FF000000.
using Munger888LM = LightMapMungerOf<kTexelARGB8888>;

// Choosing mungers from a device's texture formats (`count` entries; null or
// a count of 0 or less lists none). Each step tries the formats in list
// order with one class's test and makes that class from the first format it
// accepts; null when no step finds one (or memory runs out). Caller owns.

// The palettised munger when allowed and a format takes it, else 565, else 555.
std::unique_ptr<TextureMunger> ChooseOpaqueMunger(const win::DDPIXELFORMAT* formats, i32 count, bool colorKey,
                                                  bool palettizedAllowed);
// 4444, else 1555, without colour key.
std::unique_ptr<TextureMunger> ChooseAlphaMunger(const win::DDPIXELFORMAT* formats, i32 count, bool inverted);
// With the mip-linear filter: ChooseOpaqueMunger with colour key, palettised
// allowed; otherwise 1555, else 4444, with colour key.
std::unique_ptr<TextureMunger> ChooseKeyedMunger(const win::DDPIXELFORMAT* formats, i32 count, bool inverted,
                                                 bool mipLinear);
// Through colour blending 565 LM, else 555 LM; then (or always through alpha)
// 444 LM, else 888 LM. The munger sets its class's destination blend.
std::unique_ptr<LightMapMunger> ChooseLightMapMunger(const win::DDPIXELFORMAT* formats, i32 count,
                                                     bool throughColor, bool inverted, u32 destinationBlend);

// The switches of a Direct3D device record that the choice reads.
struct MungerSwitches {
    bool alphaInverted = false;           // alpha blends inverse source alpha with source alpha
    bool mipLinear = false;               // the mip-linear filter is available
    bool lightMapsThroughColor = false;   // light maps blend through colour, not alpha
    bool lightMapBlendInverted = false;   // light maps are stored inverted
    u32 lightMapBlend = kBlendSourceColor;  // the light maps' destination blend
};

// The five mungers of one device.
class MungerSet {
public:
    MungerSet() = default;
    ~MungerSet() = default;
    MungerSet(const MungerSet&) = delete;
    MungerSet& operator=(const MungerSet&) = delete;

    // Destroys the mungers held, then chooses the five from the formats
    // (kept, not copied: the caller keeps them alive) with the switches.
    // True only when all five exist; those found are kept either way.
    bool Build(const win::DDPIXELFORMAT* formats, i32 count, const MungerSwitches& device);
    // Hands the palette to each texture munger held (null is ignored).
    void SetPalette(const GFXPalette* palette);
    // Destroys the five mungers.
    void Destroy();

    // Fields, in order.
    const win::DDPIXELFORMAT* formats = nullptr;  // the device's list, not owned
    i32 formatCount = 0;
    std::unique_ptr<TextureMunger> opaque;    // palettised allowed
    std::unique_ptr<TextureMunger> opaque16;  // 16 bits only
    std::unique_ptr<TextureMunger> alpha;
    std::unique_ptr<TextureMunger> keyed;
    std::unique_ptr<LightMapMunger> lightMap;
};

}  // namespace Direct3D
