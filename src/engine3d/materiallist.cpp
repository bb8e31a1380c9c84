/*
 * Resolves a list's stored materials into drawable ones and releases them again. Read or SetSize
 * fills the list, Load then locks textures and chooses drawers, Remap matches RGB colours to a
 * palette, and Unload gives the locks back. The loaded flag ties these together: SetSize, and so
 * Read, unloads first, because overwriting a material that still holds a texture would lose its
 * lock. Colour matching goes through one cache shared by all lists, which follows the palette's
 * change stamp.
 */
#include "engine3d/materiallist.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/endian.h"
#include "core/readgrow.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/restypes.h"

namespace VX {

ResourceTypeVXMaterialList resourceTypeQMT(".qmt");
Persistent::TaggedClass<MaterialList> materialListClass("VX::MaterialList", Persistent::TAG_PERS, 0);

namespace {

// Equals log2 of the width only for a power of two: 256 gives 8, but 96 (32 x 3) gives 5.
u32 TextureWidthBits(const GFXBitmap& bitmap) {
    return static_cast<u32>(std::countr_zero(static_cast<u32>(bitmap.width))) & 0xFFu;
}

// Only the bitmap loaders give a GFXBitmap: a name with any other extension
// would hand the drawers some other object as a texture.
bool NamesBitmap(const char* name) {
    return dynamic_cast<ResourceTypeGFXBitmap*>(FindResourceType(ResourceType::PackExtension(name))) != nullptr;
}

}  // namespace

MaterialList::~MaterialList() { Unload(); }

Persistent::AbstractTaggedClass* MaterialList::GetTaggedClass() { return &materialListClass; }

bool MaterialList::SetSize(i32 newCountB, i32 newCountA) {
    Unload();
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    const i64 product = static_cast<i64>(newCountA) * newCountB;
    const i32 n = product >= 1 && product <= INT32_MAX ? static_cast<i32>(product) : 0;
    const bool grown = materials.SetSize(n);
    for (Material& m : materials) m = Material();
    countA = grown ? newCountA : 0;
    countB = grown ? newCountB : 0;
    baseIndex = 0;
    reserved = 0;
    return grown;
}

i32 MaterialList::Read(StreamIO* s, u32 version, i32) {
    // Every failure path empties the list, so a caller never sees half of the records.
    const auto fail = [this] {
        SetSize(0, 0);
        return Persistent::PERSIST_READ_FAILED;
    };
    const u32 recordBytes = RecordBytes(version);
    if (recordBytes == 0) return fail();
    u32 storedA = 0;
    u32 storedB = 0;
    if (!s->ReadValue(&storedA) || !s->ReadValue(&storedB)) return fail();
    if (storedA > INT32_MAX || storedB > INT32_MAX) return fail();
    const u64 count = static_cast<u64>(storedA) * storedB;
    const u64 total = count * recordBytes;
    if (total > UINT32_MAX) return fail();
    // The records are read before anything is sized, so a count the stream
    // cannot back costs no memory.
    std::vector<u8> body;
    if (!ReadGrowing(s, static_cast<u32>(total), &body)) return fail();
    if (!SetSize(static_cast<i32>(storedB), static_cast<i32>(storedA))) return fail();

    const u8* p = body.data();
    // SetSize has just made these materials fresh, so fields that an older version does not store
    // keep their defaults, such as scale 1.0 and enable 1.
    for (Material& m : materials) {
        m.type = le::LoadU32(p);
        m.word1 = le::LoadU32(p + 4);
        m.colourIndex = le::LoadU32(p + 8);
        m.rgb = le::LoadU32(p + 12);
        std::memcpy(m.bitmapName, p + 16, Material::kNameBytes);
        // Later code treats the name as a C string, so one unterminated name rejects the whole
        // list.
        if (std::memchr(m.bitmapName, 0, Material::kNameBytes) == nullptr) return fail();
        if (version >= 3) {
            m.word2 = le::LoadU32(p + 48);
            m.scaleU = std::bit_cast<f32>(le::LoadU32(p + 52));
            m.scaleV = std::bit_cast<f32>(le::LoadU32(p + 56));
        }
        if (version >= 4) m.enable = le::LoadU32(p + 60);
        // Steps by the stored version's record size, not the current one: 48 bytes for version 2,
        // 64 for version 4.
        p += recordBytes;
    }
    return Persistent::PERSIST_OK;
}

i32 MaterialList::Write(StreamIO* s, u32, i32) {
    const bool counted = s->WriteValue(static_cast<u32>(countA)) && s->WriteValue(static_cast<u32>(countB));
    if (!counted) return Persistent::PERSIST_WRITE_FAILED;
    u8 record[RecordBytes(kVersion)];
    for (const Material& m : materials) {
        // A loaded texture's width bits go out with the flags; this does no harm, as Resolve masks
        // them off before setting new ones.
        le::StoreU32(record, m.type);
        le::StoreU32(record + 4, m.word1);
        le::StoreU32(record + 8, m.colourIndex);
        le::StoreU32(record + 12, m.rgb);
        std::memcpy(record + 16, m.bitmapName, Material::kNameBytes);
        le::StoreU32(record + 48, m.word2);
        le::StoreU32(record + 52, std::bit_cast<u32>(m.scaleU));
        le::StoreU32(record + 56, std::bit_cast<u32>(m.scaleV));
        le::StoreU32(record + 60, m.enable);
        if (!s->Write(sizeof record, record)) return Persistent::PERSIST_WRITE_FAILED;
    }
    return Persistent::PERSIST_OK;
}

void MaterialList::Resolve(Material& m, ResourceManager* manager) {
    switch (m.Kind()) {
    case Material::kRgbColour: m.colourIndex = 0; break;
    case Material::kTexture: {
        if (m.bitmap != nullptr) {
            m.bitmap->manager->Unlock(m.bitmap);
            m.bitmap = nullptr;
        }
        // The new width bits are ORed in below, so old ones must go first: 8 left over from a
        // 256-wide bitmap and 6 for a 64-wide one would merge into 14.
        m.type &= Material::kDrawerMask;
        // A list filled in code may have used all 32 bytes.
        char name[Material::kNameBytes + 1] = {};
        std::memcpy(name, m.bitmapName, Material::kNameBytes);
        // The extension is tested before locking, because Texture() below is used as a GFXBitmap.
        ResourceObject* entry = manager != nullptr && NamesBitmap(name) ? manager->Lock(name) : nullptr;
        if (entry == nullptr || entry->object == nullptr) {
            // An entry without an object was still locked, so that lock is returned before giving
            // up.
            if (entry != nullptr) manager->Unlock(entry);
            m.fill = nullptr;
            return;
        }
        m.bitmap = entry;
        m.type |= TextureWidthBits(*m.Texture()) << Material::kWidthShift;
        break;
    }
    default: break;
    }
    ChooseMaterialFill(&m);
}

void MaterialList::Load(ResourceManager* manager) {
    if (loaded != 0) return;
    for (Material& m : materials) Resolve(m, manager);
    loaded = 1;
    // Resolve has put the RGB colours back to index 0, so the next Remap must run even for an
    // unchanged palette.
    remapValid = 0;
}

void MaterialList::Unload() {
    if (loaded == 0) return;
    for (Material& m : materials) {
        // The entry names its own manager, so the list need not remember the one given to Load.
        if (m.bitmap != nullptr) m.bitmap->manager->Unlock(m.bitmap);
        m.bitmap = nullptr;
        m.fill = nullptr;
    }
    loaded = 0;
}

bool MaterialList::NeedsRemap(const GFXPalette* palette) const {
    if (palette == nullptr) return false;
    return remapValid == 0 || palette->changeStamp != paletteStamp;
}

void MaterialList::Remap(const GFXPalette* palette) {
    // This test also rejects a null palette, which the lines below dereference.
    if (!NeedsRemap(palette)) return;
    ColourCache& cache = ColourCache::Shared();
    for (Material& m : materials)
        if (m.Kind() == Material::kRgbColour) m.colourIndex = cache.Lookup(m.rgb, *palette);
    paletteStamp = palette->changeStamp;
    remapValid = 1;
}

void MaterialList::SetEmitterState(const u8* colours, u32 firstVertex, const Point3F& colourScale,
                                   const Point3F& colourBias, GFXSurface* surface, VertexBatch* batch,
                                   const DrawOptions* options) {
    const f32 scale[3] = {colourScale.x, colourScale.y, colourScale.z};
    const f32 bias[3] = {colourBias.x, colourBias.y, colourBias.z};
    SetMeshDrawContext(colours, firstVertex, scale, bias, surface, batch, options);
}

Material* MaterialList::At(i32 index) {
    // Added in 64 bits so that the sum cannot overflow; a negative index is fine while the sum
    // stays in range: base 4 and index -2 give materials[2].
    const i64 at = static_cast<i64>(baseIndex) + index;
    return at >= 0 && at < materials.Count() ? &materials[static_cast<i32>(at)] : nullptr;
}

MaterialList::ColourCache& MaterialList::ColourCache::Shared() {
    static ColourCache cache;
    return cache;
}

u32 MaterialList::ColourCache::Lookup(u32 rgb, const GFXPalette& palette) {
    const auto advance = [this] { cursor = cursor + 1 >= kSize ? 0 : cursor + 1; };
    // The cursor test is needed besides the stamp: a fresh cache has stamp 0, which a palette's
    // stamp could equal.
    if (palette.changeStamp != stamp || cursor == -1) {
        count = 0;
        cursor = 0;
        stamp = palette.changeStamp;
    }
    for (i32 i = 0; i < count; ++i) {
        if (entries[i].rgb != rgb) continue;
        // The entry under the cursor is the next to be replaced once the cache is full, so a hit
        // spares it for this round. While the cache is filling, cursor equals count and no hit can
        // land there.
        if (i == cursor) advance();
        return entries[i].index;
    }
    const u32 index = static_cast<u32>(palette.GetNearestColor(static_cast<i32>(rgb & 0xFF),
                                                               static_cast<i32>((rgb >> 8) & 0xFF),
                                                               static_cast<i32>((rgb >> 16) & 0xFF)));
    // After the 30th miss the cursor wraps to 0, so the 31st colour replaces the first one stored.
    if (count < kSize)
        entries[count++] = Entry{rgb, index};
    else
        entries[cursor] = Entry{rgb, index};
    advance();
    return index;
}

void* ResourceTypeVXMaterialList::Construct(StreamIO* stream, u32) {
    i32 status = 0;
    Persistent::Base* object = Persistent::Base::Load(stream, &status);
    auto* list = dynamic_cast<MaterialList*>(object);
    // A block of another class was still built by Load and belongs to this function, so it is
    // deleted here; deleting null does nothing.
    if (list == nullptr) delete object;
    return list;
}

// Construct returned a MaterialList pointer as void*, so the cast back must name exactly that
// type.
void ResourceTypeVXMaterialList::Destroy(void* object) { delete static_cast<MaterialList*>(object); }

}  // namespace VX
