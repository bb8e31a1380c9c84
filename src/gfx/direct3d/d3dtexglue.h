// How the Direct3D surface reaches its two texture caches: making and
// destroying them, the frame, flushing, and making the registry's current
// texture, its light map or no texture current on a stage.
#pragma once

#include "platform/basetypes.h"

struct GFXBitmap;

namespace Direct3D {

class Surface;
struct TextureRecord;

// The forms a bitmap's texture is uploaded in.
enum class TextureForm : u32 { kPlain = 0, kAlpha = 1, kKeyed = 2 };

// The video-texture cache (with its munger set over the device's texture
// formats) and the registry, 2048 entries each; false when the device's
// formats lack a munger.
bool MakeTextureCaches(Surface* s);
void DestroyTextureCaches(Surface* s);
// Empties both caches (nothing before they exist).
void FlushTextureCaches(Surface* s);
void AdvanceTextureFrame(Surface* s);

// The form the surface's state asks for: keyed while transparency is on,
// alpha in alpha mode 3, else plain.
TextureForm CurrentForm(const Surface* s);
// No texture on the stage.
void SelectNoTexture(Surface* s, u32 stage);
// The registry's current record's texture on the stage in the form
// (uploaded first when not cached; built by its fill routine when it has no
// bitmap). False when there is no current record or it cannot be made.
bool MakeRecordTextureCurrent(Surface* s, u32 stage, TextureForm form);
// The current record's light map on the stage, uploaded when not yet
// marked uploaded. False without a record or light map.
bool MakeLightMapCurrent(Surface* s, u32 stage);
// The bitmap's texture on stage 0 in the form.
bool MakeBitmapTextureCurrent(Surface* s, GFXBitmap* bitmap, TextureForm form);
// The registry's current record, or null.
TextureRecord* CurrentRecord(const Surface* s);

}  // namespace Direct3D
