/*
 * Defines one static loader object per extension and forwards Construct to the matching load
 * function. The object travels as a void pointer without its type, so Destroy must be given one
 * that the same class constructed. The size argument is ignored.
 */
#include "gfx/restypes.h"

#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"

ResourceTypeGFXBitmap resourceTypeDIB(".dib");
ResourceTypeGFXBitmap resourceTypeBMP(".bmp");
ResourceTypeGFXBitmap resourceTypePNG(".png");
ResourceTypeGFXBitmap resourceTypePBM(".pbm");
ResourceTypeGFXPalette resourceTypePAL(".pal");
ResourceTypeGFXPalette resourceTypePPL(".ppl");
ResourceTypeGFXPalette resourceTypeDPL(".dpl");
ResourceTypeGFXBitmapArray resourceTypePBA(".pba");
ResourceTypeGFXFont resourceTypePFT(".pft");

void* ResourceTypeGFXBitmap::Construct(StreamIO* stream, u32) {
    return GFXBitmap::Load(stream, GFXBitmap::kWithPalette);
}

// Bitmaps go through GFXBitmap::Destroy, while the other three kinds are deleted directly.
void ResourceTypeGFXBitmap::Destroy(void* object) { GFXBitmap::Destroy(static_cast<GFXBitmap*>(object)); }

void* ResourceTypeGFXPalette::Construct(StreamIO* stream, u32) { return GFXPalette::Load(stream, 0); }

void ResourceTypeGFXPalette::Destroy(void* object) { delete static_cast<GFXPalette*>(object); }

void* ResourceTypeGFXBitmapArray::Construct(StreamIO* stream, u32) { return LoadBitmapArray(stream); }

void ResourceTypeGFXBitmapArray::Destroy(void* object) { delete static_cast<GFXBitmapArray*>(object); }

void* ResourceTypeGFXFont::Construct(StreamIO* stream, u32) { return LoadFont(stream); }

void ResourceTypeGFXFont::Destroy(void* object) { delete static_cast<GFXFont*>(object); }
