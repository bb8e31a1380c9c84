// Material lists: the surface descriptions that meshes and terrain index
// (palette colours, RGB colours matched to the current palette, bitmap
// textures), each with the face drawer that draws it; stored inside shapes or
// alone in ".qmt" files, and the resource type that loads those files.
#pragma once

#include "core/mathlib.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "core/vector.h"
#include "gfx/matfill.h"
#include "platform/basetypes.h"

struct GFXPalette;

namespace VX {

// One material. The face-drawer part (texture resource, drawer, flags word
// `type`, colour index) is the graphics layer's MeshMaterial; the rest is the
// stored record.
//
// Flags word: bits 0-3 the kind (kPaletteColour, kRgbColour, kTexture); bits
// 0-23 choose the drawer (bits 0x100, 0x200, 0x400 unlit, lit once, lit per
// vertex; 0x1000 keyed; 0x2000 translucent); bits 24-31 are set by
// MaterialList::Load for a texture: the count of trailing zero bits of its
// width.
struct Material : MeshMaterial {
    static constexpr u32 kKindMask = 0xF;
    static constexpr u32 kPaletteColour = 1;  // colourIndex used as it is
    static constexpr u32 kRgbColour = 2;      // colourIndex matched from rgb
    static constexpr u32 kTexture = 3;        // the texture named by bitmapName
    static constexpr u32 kKeyed = 0x1000;     // colour 0 of the texture is not drawn
    static constexpr u32 kDrawerMask = 0x00FFFFFFu;
    static constexpr u32 kWidthShift = 24;
    static constexpr u32 kNameBytes = 32;

    // All zero but scaleU = scaleV = 1.0 and enable = 1.
    Material() = default;

    u32 Kind() const { return type & kKindMask; }

    u32 word1 = 0;                  // kept and written back as read
    u32 rgb = 0;                    // byte 0 red, byte 1 green, byte 2 blue
    char bitmapName[kNameBytes]{};  // texture resource name, NUL-terminated
    u32 word2 = 0;                  // kept and written back as read
    f32 scaleU = 1.0f;
    f32 scaleV = 1.0f;
    u32 enable = 1;
};

// The list. Stored body (little-endian, after the version word of the
// persistence framing): u32 countA, u32 countB, then countA x countB records
// of flags, word1, colourIndex, rgb, bitmapName[32] (48 bytes, versions 1 and
// 2), + word2, scaleU, scaleV (60 bytes, version 3), + enable (64 bytes,
// version 4). Versions 1-4 are read; version 4 is written.
class MaterialList : public Persistent::VersionedBase {
public:
    static constexpr u32 kVersion = 4;
    static constexpr u16 kGrowStep = 5;

    // Bytes of one stored record in a version (1-4); 0 for any other.
    static constexpr u32 RecordBytes(u32 version) {
        return version == 1 || version == 2 ? 48 : version == 3 ? 60 : version == 4 ? 64 : 0;
    }

    MaterialList() = default;
    // Unloads a loaded list.
    ~MaterialList() override;
    MaterialList(const MaterialList&) = delete;
    MaterialList& operator=(const MaterialList&) = delete;

    // Reads the body of a stored version 1-4. 0, or 3 when the version is
    // unknown, the stream ends early, a count exceeds 2^31 - 1, the records
    // would exceed 4 GiB, or a name has no terminator; the list is then empty.
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    // Writes the version-4 body whatever version is asked; 0, or 4 when the
    // stream fails.
    i32 Write(StreamIO* s, u32 version, i32 user) override;
    u32 GetVersion() override { return kVersion; }
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // Resizes to countA x countB fresh materials (note the argument order);
    // baseIndex and reserved become 0; a product below 1 (or one that does not
    // fit an i32) leaves no materials. A loaded list is unloaded first, so
    // that no texture lock is lost. False when memory ran out (the list is
    // then empty).
    bool SetSize(i32 countB, i32 countA);

    // Resolves every material once: RGB colours get index 0 until the next
    // Remap, textures are locked through the manager (null: no textures) and
    // set the width bits, and each material's drawer is chosen from its
    // flags. A texture that cannot be had (unknown name, a resource that is
    // not a bitmap, no manager) leaves the material without texture, width
    // bits and drawer, so its faces are not drawn. Sets loaded and clears
    // remapValid; a loaded list is left as it is.
    void Load(ResourceManager* manager);
    // Releases every texture (one unlock each) and drawer; loaded becomes 0.
    // Does nothing on a list that is not loaded.
    void Unload();

    // False for a null palette; else true until colours were matched against
    // a palette with this one's change stamp.
    bool NeedsRemap(const GFXPalette* palette) const;
    // When NeedsRemap says so, matches every RGB material's colour against
    // the palette through the shared colour cache and remembers its stamp.
    void Remap(const GFXPalette* palette);

    // Sets the process-wide values the face drawers read while a mesh draws:
    // the per-vertex colours (red, green, blue, normal byte; borrowed), the
    // mesh's first vertex in the batch, the colour scale and bias, the
    // surface, the batch and the draw options (may be null).
    static void SetEmitterState(const u8* colours, u32 firstVertex, const Point3F& colourScale,
                                const Point3F& colourBias, GFXSurface* surface, VertexBatch* batch,
                                const DrawOptions* options);

    // The material a mesh means by index: materials[baseIndex + index], or
    // null when that is outside the list.
    Material* At(i32 index);
    i32 Count() const { return materials.Count(); }

    // The process-wide cache of RGB colours matched to palette indices.
    struct ColourCache {
        static constexpr i32 kSize = 30;
        struct Entry {
            u32 rgb;
            u32 index;
        };

        // The palette index for the rgb word (byte 0 red, 1 green, 2 blue).
        // A palette with another change stamp (or a fresh cache) empties the
        // cache first. A hit on the entry under the cursor moves the cursor
        // on; a miss takes the palette's nearest colour, appends it (or, when
        // full, puts it under the cursor) and moves the cursor on, wrapping
        // from kSize to 0.
        u32 Lookup(u32 rgb, const GFXPalette& palette);
        // Forgets everything (the next lookup empties the list).
        void Reset() { cursor = -1; }

        static ColourCache& Shared();

        Entry entries[kSize]{};
        i32 count = 0;
        i32 cursor = -1;
        u32 stamp = 0;
    };

    // Fields, in order.
    u32 loaded = 0;
    i32 baseIndex = 0;  // added to a mesh's material index
    u32 reserved = 0;
    Vector<Material> materials{kGrowStep};
    i32 countA = 0;
    i32 countB = 0;
    u32 paletteStamp = 0;  // stamp of the palette last matched against
    u32 remapValid = 0;

private:
    void Resolve(Material& m, ResourceManager* manager);
};

// ".qmt": one stored material list, built by Persistent::Base::Load (a block
// holding any other class gives no resource); destroyed by deleting it.
class ResourceTypeVXMaterialList : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

// The registrations, made before the program's main function and undone at
// exit: the ".qmt" resource type (standard purge delay) and the class under
// "PERS" as "VX::MaterialList". A program naming either links them.
extern ResourceTypeVXMaterialList resourceTypeQMT;
extern Persistent::TaggedClass<MaterialList> materialListClass;

}  // namespace VX
