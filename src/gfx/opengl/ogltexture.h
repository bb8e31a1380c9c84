// The OpenGL back end's textures: the state object (extension probe, render
// state cache, pool of preallocated textures by size class, converted
// palettes, upload scratch buffer) and the registered-texture table (records
// under two keys, each a texture and an optional light map, with the
// transforms that map a face's 0..1 coordinates into them).
//
// A texture tag is four i32 words naming a texture's OpenGL copy. A bitmap's
// first four words are its tag (serial, then three words that start at -1).
// Word 0 -1 marks a pooled tag (words: -1, class << 16 | index, the entry's
// use count when taken, creation stamp in bits 0-15); -2 and -3 mark light-map
// tags (own and shared), pooled the same way; any other word 0 is a dedicated
// texture's owner serial (words: serial, flush generation, texture name).
#pragma once

#include <vector>

#include "gfx/gfxtypes.h"
#include "gfx/opengl/glconst.h"
#include "platform/basetypes.h"

struct GFXBitmap;
struct GFXPalette;
struct GFXPaletteEntry;

namespace OpenGL {

class Surface;

inline constexpr i32 kPooledTag = -1;
inline constexpr i32 kOwnLightMapTag = -2;
inline constexpr i32 kSharedLightMapTag = -3;

// The smallest power of two not below n (1 for n below 2).
i32 PowerOfTwoAbove(i32 n);

// Gamma table: entry i = trunc(255 x (i / 255)^(1 / gamma)).
void BuildGammaTable(f32 gamma, u8 table[256]);

// One converted palette.
struct ConvertedPalette {
    static constexpr i32 kFree = -3;

    u8 rgba[256][4];        // gamma-corrected colours, alpha the entry's fourth byte
    u8 keyedRgba[256][4];   // the same colours, alpha 0 for index 0 and 255 for the rest
    u16 texels[256];        // 16-bit texels of the pixel type
    u16 keyedTexels[256];   // the same with index 0 transparent
    GLenum pixelType;       // GL_UNSIGNED_SHORT_5_5_5_1_EXT or GL_UNSIGNED_SHORT_4_4_4_4_EXT
    i32 id;                 // the sub-palette id; kFree when unused
    u32 stamp;              // registered palettes only

    // Builds every table from 256 entries of a sub-palette of the type
    // (type 2: 4-4-4-4 texels, any other type 5-5-5-1), through the gamma table.
    void Build(i32 paletteId, u32 type, const GFXPaletteEntry* entries, const u8 gammaTable[256]);
};

// The state object: one per surface.
class GLState {
public:
    static constexpr i32 kClassCount = 6;       // 8, 16, 32, 64, 128, 256 texels square
    static constexpr i32 kPerClass = 4;
    static constexpr u32 kScratchBytes = 256 * 1024;
    static constexpr i32 kPaletteSlots = 16;
    static constexpr i32 kRegisteredPalettes = 32;
    static constexpr i32 kFirstRegisteredId = -1000;  // ids -1000..-969

    // Probes the surface's extension string, makes the pool textures (the
    // context must be current) and advances the creation stamp.
    explicit GLState(Surface* owner);
    // Deletes the pool textures and the dedicated ones.
    ~GLState();
    GLState(const GLState&) = delete;
    GLState& operator=(const GLState&) = delete;

    // Index of the first class whose size is not below n; -1 above 256.
    static i32 SizeClass(i32 n);
    // The flush generation dedicated tags compare against (starts at 1).
    static i32 FlushGeneration();

    bool IsResident(const i32* tag) const;
    // Uploads the bitmap into the tag when it is not resident (binding it on
    // the unit), else binds it and (pooled) touches it. clamp: clamp the
    // coordinates instead of repeating them.
    void MakeResident(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp);
    // The same for a light map (always pooled).
    void MakeLightMapResident(const LightMapRecord* lightMap, i32* tag, i32 unit);
    // Sends every level of the bitmap again into its resident dedicated
    // texture.
    void ResendBitmap(GFXBitmap* bitmap);
    // Moves a resident pooled texture to the most recent end of its class.
    void Touch(const i32* tag);
    // Binds the tag's texture on the unit (selecting the unit first).
    void Bind(const i32* tag, i32 unit);
    // Binds it for drawing: nothing is sent, and no unit selected, when the
    // unit holds it already (a selection makes OpenGL draw the vertices
    // gathered so far).
    void BindToDraw(const i32* tag, i32 unit);
    // The GL name of the tag's texture; false for a pooled tag not resident.
    bool NameOf(const i32* tag, GLuint* name) const;
    // Forgets a resident pooled tag (words 1-3 become -1, 0, 0).
    void Release(i32* tag);
    // Rebuilds the converted palette slots.
    void SetPalette(GFXPalette* palette, f32 surfaceGamma);
    void SetGamma(f32 surfaceGamma);
    // Every texture stops being resident; the render state cache is unset.
    void Flush();
    // Wrap mode of the bound texture: clamp (to the edge where the driver
    // has it) or repeat, on both axes.
    void SetWrap(bool clamp);

    // Registered palettes (ids -1000..-969; other ids are ignored).
    void RegisterPalette(i32 id, u32 type, const GFXPaletteEntry* entries, u32 stamp);
    u32 GetPaletteStamp(i32 id) const;
    u32 SetPaletteStamp(i32 id, u32 stamp);
    // The converted palette a bitmap's texels go through.
    const ConvertedPalette& PaletteFor(const GFXBitmap* bitmap) const;

    // ---- render state cache: each call sends only a change ----------------
    void Unset();
    // Makes the unit the one later texture calls address; OpenGL is told
    // (SendUnit) only before a call that sends something to it.
    void SelectUnit(i32 unit);
    void SendUnit();
    // Unit 1 without multitexture is ignored.
    void SetTexturing(i32 unit, bool on);
    void SetTexEnv(i32 unit, GLenum mode);
    void SetBlend(GLenum source, GLenum dest);
    // GL_GREATER 0.65, or 0.0 while KeyedFadeActive; sent again when that
    // byte changed since it was last applied.
    void SetAlphaTest(bool on);
    void SetDepth(bool test, bool write, GLenum func);
    void DisableFog();
    void BindName(i32 unit, GLuint name);

    bool Multitexture() const { return selectTexture != nullptr; }

    // Extension entry points (null without GL_SGIS_multitexture).
    void (*multiTexCoord2fv)(GLenum unit, const GLfloat* st) = nullptr;
    void (*multiTexCoord4fv)(GLenum unit, const GLfloat* strq) = nullptr;
    void (*selectTexture)(GLenum unit) = nullptr;
    bool packedPixels = false;
    bool edgeClamp = false;

    // The cache (unset values as in Unset).
    i32 texEnabled[2];
    i32 texEnv[2];
    i32 blendSource, blendDest;
    i32 alphaTest;
    i32 depthTest, depthWrite, depthFunc;
    i32 fog;
    i32 activeUnit;    // the unit OpenGL has selected
    i32 selectedUnit;  // the unit texture calls address, told to OpenGL before one is sent
    i32 bound[2];
    u8 keyedFadeApplied = 0;

    f32 gamma = 1.0f;
    GFXPalette* palette = nullptr;

    // The pool.
    struct PoolEntry {
        i32 useCount = 1;
        GLuint name = 0;
        bool owned = false;
    };
    struct PoolClass {
        PoolEntry entries[kPerClass];
        i32 order[kPerClass];  // entry indexes, most recent first
    };
    PoolClass pool[kClassCount];
    std::vector<GLuint> dedicated;  // names of dedicated textures
    u32 stamp = 0;                  // this object's creation stamp (bits 0-15 used)

private:
    u8* Scratch(u32 bytes);
    void UploadPooled(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp);
    void UploadDedicated(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp);
    void SendLevels(GFXBitmap* bitmap, bool sub);
    i32 TakeEntry(i32 sizeClass, i32* tag);
    void BuildSlots();

    Surface* surface_;
    std::vector<u8> scratch_;
    ConvertedPalette slots_[kPaletteSlots];
    ConvertedPalette registered_[kRegisteredPalettes];
};

// One registered texture.
struct TextureRecord {
    u32 key0 = 0, key1 = 0;
    TextureRecord* hashNext = nullptr;
    TextureRecord* lruNext = nullptr;
    TextureRecord* lruPrev = nullptr;
    f32 uScale = 1, vScale = 1, uOffset = 0, vOffset = 0;
    f32 a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    bool clamp = false;
    GFXBitmap* bitmap = nullptr;
    LightMapRecord* lightMap = nullptr;
    i32 fillSize = 0;
    TerrainTileFill fillRoutine = nullptr;
    i32 textureTag[4] = {kPooledTag, -1, -1, -1};
    i32* lightMapTag = ownTag;
    i32 ownTag[4] = {kOwnLightMapTag, -1, -1, -1};
};

// The registered-texture table: 2048 records, 2153 hash buckets, a recency
// list (most recent first).
class TextureTable {
public:
    static constexpr i32 kRecords = 2048;
    static constexpr u32 kBuckets = 2153;

    TextureTable();
    TextureTable(const TextureTable&) = delete;
    TextureTable& operator=(const TextureTable&) = delete;

    static u32 Hash(u32 key0, u32 key1);

    // The record under the keys (null when none); a found record becomes
    // current and most recent.
    TextureRecord* Find(u32 key0, u32 key1);
    // Takes the least recent record for a new registration (see the .cpp);
    // it becomes current and most recent, and is not in the hash table.
    TextureRecord* Take(GLState* state);
    void Insert(TextureRecord* record);
    // Empties the buckets and makes every record's textures non-resident.
    void Flush();
    // Releases every own light map (surface destruction).
    void ReleaseAll(GLState* state);

    TextureRecord* current = nullptr;

private:
    void Unlink(TextureRecord* record);
    void PushFront(TextureRecord* record);
    void Unhook(TextureRecord* record);

    std::vector<TextureRecord> records_;
    std::vector<TextureRecord*> buckets_;
    TextureRecord* head_ = nullptr;
    TextureRecord* tail_ = nullptr;
};

}  // namespace OpenGL
