// The OpenGL state object and the registered-texture table: residency by
// generation and use count, the pooled and dedicated uploads, converted
// palettes and the render state cache.
#include "gfx/opengl/ogltexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/matfill.h"
#include "gfx/opengl/oglentry.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"

namespace OpenGL {

namespace {

// The creation stamp starts at an arbitrary non-zero value so that a tag
// zeroed by hand never looks resident.
u32 gCreationStamp = 57005;
// A dedicated texture's tag is valid while its word 1 equals this number. It is shared by all
// state objects and advances on each Flush.
i32 gFlushGeneration = 1;

// The sizes must stay ascending, because SizeClass takes the first that fits, and the index is
// packed into pooled tags.
constexpr i32 kClassSizes[GLState::kClassCount] = {8, 16, 32, 64, 128, 256};

// Word 0 tells how the rest of a tag is read. Pooled kinds hold class and entry, use count and
// stamp in words 1 to 3; other tags hold the flush generation and the texture name in words 1 and
// 2.
bool IsPooledKind(i32 word0) {
    return word0 == kPooledTag || word0 == kOwnLightMapTag || word0 == kSharedLightMapTag;
}

i32 LightMapSide(u8 stored) { return stored == 0 ? 256 : stored; }

// The alpha is or-ed in as it is, so it must be 0 or 1; pure red with alpha 1 gives 0xF801.
u16 Pack5551(u8 r, u8 g, u8 b, u16 alpha) {
    return static_cast<u16>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | alpha);
}

// The low four bits of each channel are dropped: 255, 128, 0 with alpha 64 gives 0xF804.
u16 Pack4444(u8 r, u8 g, u8 b, u8 a) {
    return static_cast<u16>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}

}  // namespace

// A power of two is returned unchanged: 64 gives 64, 65 gives 128, and zero or less gives 1. The
// loop stops at 2^30 so that the shift cannot overflow.
i32 PowerOfTwoAbove(i32 n) {
    i32 p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void BuildGammaTable(f32 gamma, u8 table[256]) {
    // A zero or negative gamma counts as 1.0, the identity table. With gamma 2.0, entry 64 becomes
    // 255 * sqrt(64 / 255) = 127.7, stored as 127.
    const double g = gamma > 0.0f ? gamma : 1.0;
    for (int i = 0; i < 256; ++i) {
        // The small addition keeps exact results (gamma 1.0) from truncating
        // one below through rounding of i / 255.
        const double v = 255.0 * std::pow(i / 255.0, 1.0 / g) + 1e-9;
        table[i] = static_cast<u8>(std::clamp(static_cast<int>(v), 0, 255));
    }
}

// Prepares four forms of the same 256 colours, packed or as bytes and each plain or keyed, so that
// an upload only has to index one of them. The entries must number 256.
void ConvertedPalette::Build(i32 paletteId, u32 type, const GFXPaletteEntry* entries, const u8 gammaTable[256]) {
    const bool fourBits = type == GFXPAL_TYPE_TRANSLUCENT;
    pixelType = fourBits ? GL_UNSIGNED_SHORT_4_4_4_4_EXT : GL_UNSIGNED_SHORT_5_5_5_1_EXT;
    for (int i = 0; i < 256; ++i) {
        const u8 r = gammaTable[entries[i].red];
        const u8 g = gammaTable[entries[i].green];
        const u8 b = gammaTable[entries[i].blue];
        // The entry's flags byte is used as its alpha.
        const u8 a = entries[i].flags;
        // In the keyed forms entry 0 is the see-through colour and the others are opaque, whatever
        // their flags say.
        const u8 keyedAlpha = i == 0 ? 0 : 255;
        rgba[i][0] = keyedRgba[i][0] = r;
        rgba[i][1] = keyedRgba[i][1] = g;
        rgba[i][2] = keyedRgba[i][2] = b;
        rgba[i][3] = a;
        keyedRgba[i][3] = keyedAlpha;
        if (fourBits) {
            // A translucent palette has the same packed texels in both forms: entry 0 keeps the
            // alpha from its flags even for a keyed bitmap.
            texels[i] = keyedTexels[i] = Pack4444(r, g, b, a);
        } else {
            texels[i] = Pack5551(r, g, b, 1);
            keyedTexels[i] = Pack5551(r, g, b, i == 0 ? 0 : 1);
        }
    }
    id = paletteId;
}

// ---------------------------------------------------------------------------
// State object

GLState::GLState(Surface* owner) : surface_(owner) {
    // The cache starts as unknown, so the first call of each setter reaches OpenGL.
    Unset();
    // Pooled tags carry the low 16 bits of this stamp, so tags left over from an earlier state
    // object do not look resident in the new one.
    stamp = ++gCreationStamp;
    scratch_.assign(kScratchBytes, 0);
    for (ConvertedPalette& slot : slots_) {
        std::memset(&slot, 0, sizeof slot);
        slot.id = ConvertedPalette::kFree;
    }
    for (ConvertedPalette& slot : registered_) {
        std::memset(&slot, 0, sizeof slot);
        slot.id = ConvertedPalette::kFree;
    }

    // The extension string is read here, so the surface must have filled it in, and made its
    // context current, before it creates this object.
    const char* ext = owner != nullptr ? owner->extensions.get() : nullptr;
    if (ext != nullptr && std::strstr(ext, "GL_SGIS_multitexture") != nullptr) {
        multiTexCoord2fv = reinterpret_cast<void (*)(GLenum, const GLfloat*)>(
            GetProcAddressGL("glMultiTexCoord2fvSGIS"));
        multiTexCoord4fv = reinterpret_cast<void (*)(GLenum, const GLfloat*)>(
            GetProcAddressGL("glMultiTexCoord4fvSGIS"));
        selectTexture = reinterpret_cast<void (*)(GLenum)>(GetProcAddressGL("glSelectTextureSGIS"));
        // Half an extension is no extension: every entry or none.
        if (multiTexCoord2fv == nullptr || multiTexCoord4fv == nullptr || selectTexture == nullptr) {
            multiTexCoord2fv = nullptr;
            multiTexCoord4fv = nullptr;
            selectTexture = nullptr;
        }
    }
    // With packed pixels, texels go out as 16-bit values; without them, as three or four bytes
    // each.
    packedPixels = ext != nullptr && std::strstr(ext, "GL_EXT_packed_pixels") != nullptr;
    edgeClamp = ext != nullptr && std::strstr(ext, "GL_EXT_texture_edge_clamp") != nullptr;

    for (i32 c = 0; c < kClassCount; ++c) {
        for (i32 i = 0; i < kPerClass; ++i) {
            PoolEntry& entry = pool[c].entries[i];
            glGenTextures(1, &entry.name);
            glBindTexture(GL_TEXTURE_2D, entry.name);
            // Storage is allocated once here and later pooled uploads only overwrite part of it,
            // so size and format stay fixed. The largest class reads 256 * 256 * 4 = 262144 bytes,
            // which the scratch buffer must hold.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, kClassSizes[c], kClassSizes[c], 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, scratch_.data());
            entry.useCount = 1;
            entry.owned = false;
            // The order array lists entries from most to least recently used and must remain a
            // permutation of the entry indices, since Touch and TakeEntry search it for them.
            pool[c].order[i] = i;
        }
    }
}

// Deleting textures needs the context that owns them to be current, so this object has to go
// before the context does.
GLState::~GLState() {
    if (!dedicated.empty()) glDeleteTextures(static_cast<GLsizei>(dedicated.size()), dedicated.data());
    for (PoolClass& c : pool) {
        for (PoolEntry& entry : c.entries) glDeleteTextures(1, &entry.name);
    }
}

// Returns the first class that holds n: 33 gives class 3 (64 texels). More than 256 gives -1, on
// which the uploads give up.
i32 GLState::SizeClass(i32 n) {
    for (i32 c = 0; c < kClassCount; ++c) {
        if (kClassSizes[c] >= n) return c;
    }
    return -1;
}

i32 GLState::FlushGeneration() { return gFlushGeneration; }

// The buffer grows but does not shrink, and it still holds the last upload's bytes. A later,
// larger request may move it, so the pointer is good only until the next call.
u8* GLState::Scratch(u32 bytes) {
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    return scratch_.data();
}

bool GLState::IsResident(const i32* tag) const {
    if (!IsPooledKind(tag[0])) return tag[1] == gFlushGeneration;
    if (tag[1] < 0) return false;
    // Word 1 packs the class above the entry: 0x30005 is entry 5 of class 3. The range test below
    // keeps arbitrary tag contents from indexing outside the pool.
    const i32 c = (tag[1] >> 16) & 0xFF;
    const i32 i = tag[1] & 0xFFFF;
    if (c >= kClassCount || i >= kPerClass) return false;
    // Taking an entry advances its use count, so the previous owner's tag stops matching without
    // having to be told.
    return static_cast<u32>(tag[3] & 0xFFFF) == (stamp & 0xFFFF) && tag[2] == pool[c].entries[i].useCount;
}

void GLState::Touch(const i32* tag) {
    if (!IsPooledKind(tag[0]) || !IsResident(tag)) return;
    PoolClass& c = pool[(tag[1] >> 16) & 0xFF];
    const i32 index = tag[1] & 0xFFFF;
    i32* end = std::find(c.order, c.order + kPerClass, index);
    // The rotation moves the entry to the front and shifts those before it down by one: 4, 2, 7, 1
    // with entry 7 becomes 7, 4, 2, 1.
    std::rotate(c.order, end, end + 1);
}

// A pooled tag is checked for residency but a dedicated one is taken at its word, so callers must
// have tested or just written it.
bool GLState::NameOf(const i32* tag, GLuint* name) const {
    if (IsPooledKind(tag[0])) {
        if (!IsResident(tag)) return false;
        *name = pool[(tag[1] >> 16) & 0xFF].entries[tag[1] & 0xFFFF].name;
    } else {
        *name = static_cast<GLuint>(tag[2]);
    }
    return true;
}

void GLState::Bind(const i32* tag, i32 unit) {
    GLuint name = 0;
    if (!NameOf(tag, &name)) return;
    BindName(unit, name);
    // What follows a bind (an image, filters, wrapping) goes to this unit.
    SendUnit();
}

// Enough for drawing, but not before an upload or a filter change: when the name is already bound,
// the active unit in OpenGL may still be another one.
void GLState::BindToDraw(const i32* tag, i32 unit) {
    GLuint name = 0;
    if (NameOf(tag, &name)) BindName(unit, name);
}

// Makes the tag stale without deleting the texture. The entry stays marked as owned and is reused
// once it becomes the least recently used.
void GLState::Release(i32* tag) {
    if (!IsPooledKind(tag[0]) || !IsResident(tag)) return;
    const GLuint name = pool[(tag[1] >> 16) & 0xFF].entries[tag[1] & 0xFFFF].name;
    for (i32& b : bound) {
        // Forgetting the name makes the next bind of it go to OpenGL instead of being skipped by
        // the cache.
        if (b == static_cast<i32>(name)) b = -1;
    }
    tag[1] = -1;
    tag[2] = 0;
    tag[3] = 0;
}

i32 GLState::TakeEntry(i32 sizeClass, i32* tag) {
    PoolClass& c = pool[sizeClass];
    i32 index = -1;
    // An entry without an owner is preferred; when there is none, the last in the order, the least
    // recently used, is taken from its owner.
    for (i32 i = 0; i < kPerClass && index < 0; ++i) {
        if (!c.entries[c.order[i]].owned) index = c.order[i];
    }
    if (index < 0) index = c.order[kPerClass - 1];
    PoolEntry& entry = c.entries[index];
    // Advancing the count is what takes the texture from its previous owner.
    ++entry.useCount;
    entry.owned = true;
    tag[1] = (sizeClass << 16) | index;
    tag[2] = entry.useCount;
    tag[3] = static_cast<i32>(stamp & 0xFFFF);
    i32* end = std::find(c.order, c.order + kPerClass, index);
    std::rotate(c.order, end, end + 1);
    return index;
}

void GLState::SetWrap(bool clamp) {
    // Wrapping is set on the texture of the active unit, so a pending unit change must go out
    // first.
    SendUnit();
    // Plain GL_CLAMP lets linear filtering mix the border colour into the edge, which edge
    // clamping avoids.
    const GLint mode = static_cast<GLint>(clamp ? (edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void GLState::MakeResident(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp) {
    if (bitmap == nullptr) return;
    // A resident texture is not compared with the bitmap, so changed pixels need ResendBitmap.
    if (IsResident(tag)) {
        BindToDraw(tag, unit);
        Touch(tag);
        return;
    }
    if (tag[0] == kPooledTag) {
        UploadPooled(bitmap, tag, unit, clamp);
    } else {
        UploadDedicated(bitmap, tag, unit, clamp);
    }
}

void GLState::UploadPooled(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp) {
    const i32 w = bitmap->width;
    const i32 h = bitmap->height;
    // Pool textures are square, so the larger side decides: 40 x 100 goes into the 128 class.
    const i32 sizeClass = SizeClass(std::max(PowerOfTwoAbove(w), PowerOfTwoAbove(h)));
    // Leaving before TakeEntry means that a bitmap that cannot be uploaded takes no texture from
    // another owner, and its tag stays stale.
    if (sizeClass < 0 || w <= 0 || h <= 0 || bitmap->pixels == nullptr) return;
    // The entry comes first because Bind finds the texture name through the tag that TakeEntry
    // writes.
    TakeEntry(sizeClass, tag);
    Bind(tag, unit);
    const ConvertedPalette& pal = PaletteFor(bitmap);
    const u32 texelBytes = packedPixels ? 2 : 3;
    u8* out = Scratch(static_cast<u32>(w) * static_cast<u32>(h) * texelBytes);
    for (i32 y = 0; y < h; ++y) {
        const u8* src = bitmap->pixels + static_cast<i64>(y) * bitmap->stride;
        u8* row = out + static_cast<i64>(y) * w * texelBytes;
        for (i32 x = 0; x < w; ++x) {
            if (packedPixels) {
                std::memcpy(row + x * 2, &pal.texels[src[x]], 2);
            } else {
                std::memcpy(row + x * 3, pal.rgba[src[x]], 3);
            }
        }
    }
    if (packedPixels) {
        // Only the w by h corner is replaced. The rows carry no padding, so the unpack alignment
        // in force must suit w * texelBytes.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, pal.pixelType, out);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_LINEAR));
    // OpenGL's default minifying filter expects mipmaps, which pooled textures do not have;
    // without this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_LINEAR));
    SetWrap(clamp);
}

void GLState::UploadDedicated(GFXBitmap* bitmap, i32* tag, i32 unit, bool clamp) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // The list is what lets Flush and the destructor delete the name later; the tag alone would
    // not keep track of it.
    dedicated.push_back(name);
    tag[1] = gFlushGeneration;
    tag[2] = static_cast<i32>(name);
    Bind(tag, unit);
    SendLevels(bitmap, false);
    const bool keyed = (bitmap->flags & GFXBitmap::kTransparent) != 0;
    // Nearest magnification keeps the see-through colour from blending into its neighbours along
    // the cut-out edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(keyed ? GL_NEAREST : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(bitmap->detailLevelCount > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    SetWrap(clamp);
}

// The bitmap must already be resident with the same size and number of levels, because the texels
// overwrite existing storage instead of allocating it.
void GLState::ResendBitmap(GFXBitmap* bitmap) {
    i32* tag = reinterpret_cast<i32*>(bitmap);
    Bind(tag, 0);
    SendLevels(bitmap, true);
}

void GLState::SendLevels(GFXBitmap* bitmap, bool sub) {
    const ConvertedPalette& pal = PaletteFor(bitmap);
    const bool keyed = (bitmap->flags & GFXBitmap::kTransparent) != 0;
    const bool alpha = (bitmap->flags & 4) != 0;
    u32 texelBytes = 3;
    GLenum format = GL_RGB;
    GLenum type = GL_UNSIGNED_BYTE;
    GLenum internal = GL_RGB5;
    const u8 (*bytes)[4] = pal.rgba;
    const u16* shorts = keyed ? pal.keyedTexels : pal.texels;
    // Packed texels already hold their alpha, so the palette's type alone selects the format; the
    // bitmap's alpha flag matters only in the byte path.
    if (packedPixels) {
        texelBytes = 2;
        format = GL_RGBA;
        type = pal.pixelType;
        internal = pal.pixelType == GL_UNSIGNED_SHORT_4_4_4_4_EXT ? GL_RGBA4 : GL_RGB5_A1;
    } else if (keyed || alpha) {
        texelBytes = 4;
        format = GL_RGBA;
        internal = GL_RGBA4;
        // For a bitmap that is both keyed and alpha, the keyed bytes win and the entries' own
        // alpha is not used.
        if (keyed) bytes = pal.keyedRgba;
    }
    // A level count of zero still sends the base image.
    const i32 levels = std::clamp(bitmap->detailLevelCount, 1, GFXBitmap::kMaxDetailLevels);
    // The texture's sides are rounded up and the image sits in its corner: 100 x 60 goes into 128
    // x 64.
    const i32 textureW = PowerOfTwoAbove(bitmap->width);
    const i32 textureH = PowerOfTwoAbove(bitmap->height);
    for (i32 l = 0; l < levels; ++l) {
        const u8* src = bitmap->detailLevels[l] != nullptr ? bitmap->detailLevels[l]
                                                           : (l == 0 ? bitmap->pixels : nullptr);
        // Level 0 can fall back on the bitmap's pixels; a later level without data ends the chain.
        if (src == nullptr) break;
        const i32 sw = std::max(bitmap->width >> l, 1);
        const i32 sh = std::max(bitmap->height >> l, 1);
        // Only the base level follows the bitmap's stride; smaller ones are stored without gaps.
        // At level 3 a 100-wide image in a 128-wide texture has 12 source texels in a row of 16.
        const i32 srcStride = l == 0 ? bitmap->stride : sw;
        const i32 lw = std::max(textureW >> l, 1);
        const i32 lh = std::max(textureH >> l, 1);
        const u32 size = static_cast<u32>(lw) * static_cast<u32>(lh) * texelBytes;
        u8* out = Scratch(size);
        // The buffer still holds earlier texels, which would otherwise show in the padding to the
        // right of and below the image.
        std::memset(out, 0, size);
        for (i32 y = 0; y < sh; ++y) {
            const u8* s = src + static_cast<i64>(y) * srcStride;
            u8* row = out + static_cast<i64>(y) * lw * texelBytes;
            for (i32 x = 0; x < sw; ++x) {
                if (texelBytes == 2) {
                    std::memcpy(row + x * 2, &shorts[s[x]], 2);
                } else {
                    std::memcpy(row + x * texelBytes, bytes[s[x]], texelBytes);
                }
            }
        }
        if (sub) {
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, lw, lh, format, type, out);
        } else {
            glTexImage2D(GL_TEXTURE_2D, l, static_cast<GLint>(internal), lw, lh, 0, format, type, out);
        }
    }
}

// Like UploadPooled but for 4-bit samples. A resident light map is only bound, so after its
// samples change the tag must be released before this call.
void GLState::MakeLightMapResident(const LightMapRecord* lightMap, i32* tag, i32 unit) {
    if (lightMap == nullptr) return;
    if (IsResident(tag)) {
        BindToDraw(tag, unit);
        Touch(tag);
        return;
    }
    const i32 w = LightMapSide(lightMap->width);
    const i32 h = LightMapSide(lightMap->height);
    const i32 sizeClass = SizeClass(std::max(PowerOfTwoAbove(w), PowerOfTwoAbove(h)));
    if (sizeClass < 0) return;
    TakeEntry(sizeClass, tag);
    Bind(tag, unit);
    const u16* samples = lightMap->Samples();
    const u32 texelBytes = packedPixels ? 2 : 3;
    u8* out = Scratch(static_cast<u32>(w * h) * texelBytes);
    for (i32 i = 0; i < w * h; ++i) {
        u16 sample = 0;
        std::memcpy(&sample, samples + i, 2);
        // A sample holds red, green and blue in its lower three nibbles: 0x0F84 gives 15, 8 and 4.
        // The top nibble is ignored.
        const u32 r = (sample >> 8) & 15, g = (sample >> 4) & 15, b = sample & 15;
        if (packedPixels) {
            // Each nibble becomes a 5-bit channel with a low 1 bit; alpha 1.
            const u16 t = static_cast<u16>((((r << 1) | 1) << 11) | (((g << 1) | 1) << 6) | (((b << 1) | 1) << 1) | 1);
            std::memcpy(out + i * 2, &t, 2);
        } else {
            // Both paths give the same brightness: a nibble of 8 becomes 143 here, whose top five
            // bits are 17, just as (8 << 1) | 1 is 17 above.
            out[i * 3] = static_cast<u8>(r * 16 + 15);
            out[i * 3 + 1] = static_cast<u8>(g * 16 + 15);
            out[i * 3 + 2] = static_cast<u8>(b * 16 + 15);
        }
    }
    if (packedPixels) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1_EXT, out);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out);
    }
    // Repeating would let linear filtering draw light from the opposite edge.
    SetWrap(true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_LINEAR));
}

void GLState::Flush() {
    // The dedicated names are about to be deleted, and the new generation makes the tags that hold
    // them stale.
    ++gFlushGeneration;
    if (!dedicated.empty()) glDeleteTextures(static_cast<GLsizei>(dedicated.size()), dedicated.data());
    dedicated.clear();
    for (PoolClass& c : pool) {
        for (PoolEntry& entry : c.entries) {
            entry.owned = false;
            // Pool textures are kept, so the use count has to advance for the tags pointing at
            // them to lapse.
            ++entry.useCount;
        }
    }
    // OpenGL may hand out a deleted name again, and a remembered binding would then wrongly skip
    // the bind.
    Unset();
}

void GLState::BuildSlots() {
    u8 table[256];
    BuildGammaTable(gamma, table);
    // All slots are freed first so that palettes absent from the new set can no longer be found by
    // id.
    for (ConvertedPalette& slot : slots_) slot.id = ConvertedPalette::kFree;
    if (palette == nullptr) return;
    // Sets beyond the number of slots are left out; bitmaps that name them fall back on slot 0.
    const i32 sets = std::min<i32>(static_cast<i32>(palette->setCount), kPaletteSlots);
    for (i32 i = 0; i < sets; ++i) {
        const GFXPaletteSet& set = palette->sets[i];
        slots_[i].Build(set.id, set.type, set.colors, table);
    }
}

void GLState::SetPalette(GFXPalette* newPalette, f32 surfaceGamma) {
    // The pointer is kept and read again by SetGamma, so the palette must outlive its use here.
    // Textures already uploaded keep their old colours until they are sent again.
    palette = newPalette;
    gamma = surfaceGamma;
    BuildSlots();
}

void GLState::SetGamma(f32 surfaceGamma) {
    gamma = surfaceGamma;
    // Only the slots of the surface palette are rebuilt; registered palettes keep the gamma they
    // were converted with.
    BuildSlots();
}

void GLState::RegisterPalette(i32 id, u32 type, const GFXPaletteEntry* entries, u32 paletteStamp) {
    if (id < kFirstRegisteredId || id >= kFirstRegisteredId + kRegisteredPalettes || entries == nullptr) return;
    u8 table[256];
    BuildGammaTable(gamma, table);
    // The first id maps to slot 0, so -998 lands in slot 2; registering an id again overwrites its
    // colours and stamp.
    ConvertedPalette& slot = registered_[id - kFirstRegisteredId];
    slot.Build(id, type, entries, table);
    slot.stamp = paletteStamp;
}

u32 GLState::GetPaletteStamp(i32 id) const {
    if (id < kFirstRegisteredId || id >= kFirstRegisteredId + kRegisteredPalettes) return 0;
    const ConvertedPalette& slot = registered_[id - kFirstRegisteredId];
    // A result of 0 can mean an unregistered palette as well as a stamp of 0.
    return slot.id == ConvertedPalette::kFree ? 0 : slot.stamp;
}

u32 GLState::SetPaletteStamp(i32 id, u32 paletteStamp) {
    if (id < kFirstRegisteredId || id >= kFirstRegisteredId + kRegisteredPalettes) return 0;
    ConvertedPalette& slot = registered_[id - kFirstRegisteredId];
    if (slot.id == ConvertedPalette::kFree) return 0;
    const u32 old = slot.stamp;
    slot.stamp = paletteStamp;
    return old;
}

// Registered palettes are searched first, then the surface palette's sets by id, and slot 0 serves
// when neither matches.
const ConvertedPalette& GLState::PaletteFor(const GFXBitmap* bitmap) const {
    const i32 id = bitmap->paletteIndex;
    if (id >= kFirstRegisteredId && id < kFirstRegisteredId + kRegisteredPalettes &&
        registered_[id - kFirstRegisteredId].id != ConvertedPalette::kFree) {
        return registered_[id - kFirstRegisteredId];
    }
    for (const ConvertedPalette& slot : slots_) {
        if (slot.id != ConvertedPalette::kFree && slot.id == id) return slot;
    }
    return slots_[0];
}

// ---- render state cache -----------------------------------------------------

void GLState::Unset() {
    // These values match no real state, so each setter's comparison fails once and the state is
    // sent. The negative units make SendUnit wait until a unit has been selected.
    texEnabled[0] = texEnabled[1] = 2;
    texEnv[0] = texEnv[1] = -1;
    blendSource = blendDest = -1;
    alphaTest = 2;
    depthTest = 2;
    depthWrite = 2;
    depthFunc = -1;
    fog = 2;
    activeUnit = selectedUnit = -2;
    bound[0] = bound[1] = -1;
}

// The unit is selected in OpenGL only when something is sent to it:
// selecting a unit makes OpenGL draw the vertices gathered so far, and a
// polygon that changes nothing would otherwise be drawn on its own.
void GLState::SelectUnit(i32 unit) {
    if (selectTexture == nullptr) return;
    selectedUnit = unit;
}

void GLState::SendUnit() {
    if (selectTexture == nullptr || selectedUnit < 0 || selectedUnit == activeUnit) return;
    selectTexture(win::GL_TEXTURE0_SGIS + static_cast<GLenum>(selectedUnit));
    activeUnit = selectedUnit;
}

void GLState::SetTexturing(i32 unit, bool on) {
    if (unit != 0 && !Multitexture()) return;
    // The unit is noted even when the state is unchanged, so that a later SendUnit goes to the
    // unit last asked for.
    SelectUnit(unit);
    if (texEnabled[unit] == (on ? 1 : 0)) return;
    // Enabling applies to the active unit, so the unit change has to precede it.
    SendUnit();
    texEnabled[unit] = on ? 1 : 0;
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void GLState::SetTexEnv(i32 unit, GLenum mode) {
    if (unit != 0 && !Multitexture()) return;
    SelectUnit(unit);
    if (texEnv[unit] == static_cast<i32>(mode)) return;
    SendUnit();
    texEnv[unit] = static_cast<i32>(mode);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode));
}

void GLState::SetBlend(GLenum source, GLenum dest) {
    if (blendSource == static_cast<i32>(source) && blendDest == static_cast<i32>(dest)) return;
    blendSource = static_cast<i32>(source);
    blendDest = static_cast<i32>(dest);
    glBlendFunc(source, dest);
}

void GLState::SetAlphaTest(bool on) {
    // The threshold depends on KeyedFadeActive, so a change of that flag must also get past the
    // cache.
    if (alphaTest == (on ? 1 : 0) && keyedFadeApplied == KeyedFadeActive) return;
    alphaTest = on ? 1 : 0;
    keyedFadeApplied = KeyedFadeActive;
    if (on) {
        glEnable(GL_ALPHA_TEST);
        // Normally texels with an alpha of 0.65 or less are dropped; during a keyed fade anything
        // above zero passes, so that faded texels still show.
        glAlphaFunc(GL_GREATER, KeyedFadeActive != 0 ? 0.0f : 0.65f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

// The three depth states are cached separately, so changing one leaves the others unsent. OpenGL
// writes no depth while the test is off, even when write is true.
void GLState::SetDepth(bool test, bool write, GLenum func) {
    if (depthTest != (test ? 1 : 0)) {
        depthTest = test ? 1 : 0;
        if (test) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
    if (depthWrite != (write ? 1 : 0)) {
        depthWrite = write ? 1 : 0;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
    if (depthFunc != static_cast<i32>(func)) {
        depthFunc = static_cast<i32>(func);
        glDepthFunc(func);
    }
}

void GLState::DisableFog() {
    if (fog == 0) return;
    fog = 0;
    glDisable(GL_FOG);
}

void GLState::BindName(i32 unit, GLuint name) {
    if (unit != 0 && !Multitexture()) return;
    SelectUnit(unit);
    // The cache holds names per unit, so a glBindTexture made outside this method must reset the
    // entry or later binds may be skipped.
    if (bound[unit] == static_cast<i32>(name)) return;
    SendUnit();
    bound[unit] = static_cast<i32>(name);
    glBindTexture(GL_TEXTURE_2D, name);
}

// ---------------------------------------------------------------------------
// Registered-texture table

TextureTable::TextureTable() : records_(kRecords), buckets_(kBuckets, nullptr) {
    for (TextureRecord& r : records_) {
        // The tag pointer leads into the record itself, so the record array must not be resized or
        // moved after this.
        r.lightMapTag = r.ownTag;
        PushFront(&r);
    }
}

// The low five bits of key0 are shifted out, so key0 64 and 65 with the same key1 share a bucket;
// Find therefore compares both keys.
u32 TextureTable::Hash(u32 key0, u32 key1) { return ((((key1 >> 6) ^ key0) >> 5) ^ key1) % kBuckets; }

void TextureTable::Unlink(TextureRecord* r) {
    if (r->lruPrev != nullptr) r->lruPrev->lruNext = r->lruNext;
    if (r->lruNext != nullptr) r->lruNext->lruPrev = r->lruPrev;
    if (head_ == r) head_ = r->lruNext;
    if (tail_ == r) tail_ = r->lruPrev;
    r->lruPrev = r->lruNext = nullptr;
}

// The record must already be unlinked; otherwise its old neighbours would still point at it.
void TextureTable::PushFront(TextureRecord* r) {
    r->lruPrev = nullptr;
    r->lruNext = head_;
    if (head_ != nullptr) head_->lruPrev = r;
    head_ = r;
    if (tail_ == nullptr) tail_ = r;
}

void TextureTable::Unhook(TextureRecord* r) {
    // The bucket is computed from the record's present keys, so this must run before they are
    // overwritten. A record that is in no chain is left as it is.
    TextureRecord** link = &buckets_[Hash(r->key0, r->key1)];
    while (*link != nullptr && *link != r) link = &(*link)->hashNext;
    if (*link == r) *link = r->hashNext;
    r->hashNext = nullptr;
}

TextureRecord* TextureTable::Find(u32 key0, u32 key1) {
    for (TextureRecord* r = buckets_[Hash(key0, key1)]; r != nullptr; r = r->hashNext) {
        if (r->key0 == key0 && r->key1 == key1) {
            // A miss leaves current on the earlier record, so callers must check the result before
            // acting on it.
            current = r;
            Unlink(r);
            PushFront(r);
            return r;
        }
    }
    return nullptr;
}

TextureRecord* TextureTable::Take(GLState* state) {
    // Each record stays on the list, so the tail exists and is the least recently used; taking it
    // discards whatever texture was registered there.
    TextureRecord* r = tail_;
    Unlink(r);
    PushFront(r);
    if (r->lightMapTag[0] == kSharedLightMapTag) {
        // A light map under a shared tag is not this record's to free, so only the pointer is
        // dropped.
        r->lightMap = nullptr;
    } else {
        state->Release(r->lightMapTag);
        if (r->lightMap != nullptr) GFXFreeLightMap(r->lightMap);
        r->lightMap = nullptr;
    }
    r->lightMapTag = r->ownTag;
    r->ownTag[0] = kOwnLightMapTag;
    // The -1 in word 1 makes a pooled tag stale, so the next use uploads again.
    r->ownTag[1] = r->ownTag[2] = r->ownTag[3] = -1;
    r->textureTag[0] = kPooledTag;
    r->textureTag[1] = r->textureTag[2] = r->textureTag[3] = -1;
    // The record still has its old keys here, as Unhook needs. It cannot be found again until the
    // caller sets new keys and calls Insert.
    Unhook(r);
    r->uScale = r->vScale = 1.0f;
    r->uOffset = r->vOffset = 0.0f;
    r->a = r->b = r->c = r->d = r->e = r->f = 0.0f;
    r->clamp = false;
    r->bitmap = nullptr;
    r->fillSize = 0;
    r->fillRoutine = nullptr;
    current = r;
    return r;
}

void TextureTable::Insert(TextureRecord* r) {
    const u32 bucket = Hash(r->key0, r->key1);
    // Duplicates are not checked for; the newest record goes to the front of the chain and hides
    // an older one with the same keys.
    r->hashNext = buckets_[bucket];
    buckets_[bucket] = r;
}

void TextureTable::Flush() {
    // Records can no longer be found but stay on the usage list, ready for Take.
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    for (TextureRecord& r : records_) {
        r.hashNext = nullptr;
        r.textureTag[1] = r.textureTag[2] = r.textureTag[3] = -1;
        // Records with a shared tag go back to their own and drop the light map. Owned light maps
        // stay attached until Take or ReleaseAll frees them.
        if (r.lightMapTag[0] == kSharedLightMapTag) {
            r.lightMapTag = r.ownTag;
            r.ownTag[0] = kOwnLightMapTag;
            r.ownTag[1] = r.ownTag[2] = r.ownTag[3] = -1;
            r.lightMap = nullptr;
        }
    }
}

void TextureTable::ReleaseAll(GLState* state) {
    for (TextureRecord& r : records_) {
        // Shared light maps are left alone because their owner frees them.
        if (r.lightMapTag[0] == kSharedLightMapTag || r.lightMap == nullptr) continue;
        state->Release(r.lightMapTag);
        GFXFreeLightMap(r.lightMap);
        r.lightMap = nullptr;
    }
}

}  // namespace OpenGL
