// The terrain renderer's two texture producers: the texture of a rectangle of
// grid squares composed from their materials (each turned by the square's
// orientation), and three small light-spot textures for dynamic lights.
#pragma once

#include "platform/basetypes.h"

struct GFXBitmap;
namespace VX {
class MaterialList;
}

// A rectangle of squares: first and last column and row, inclusive.
struct SquareRect {
    i32 x0, y0, x1, y1;
};

// Composes the squares of `rect` (in a square-word array of rowStride words
// a row, which must hold every square of the rectangle) into `dest`, an
// 8-bit bitmap whose width is the column count times the texels per square.
// Destination row 0 shows the rectangle's last square row. A square takes
// materials->At(high byte of its word) drawn at mip level (the material's
// width bits, flags 24-31) - levelBias + levelShift, clamped to the levels its
// texture has, turned by the word's bits 0-2; the texture's palette index is
// recorded in dest. Material 255, an index outside the list, a material
// without texture, or a null list leave the square's area as it was. Texels
// beyond the square's tile or the bitmap are not written. Nothing is done for
// an empty or inverted rectangle, a null dest or one that is not 8 bits deep.
void ComposeSquareTextures(i32 levelBias, i32 levelShift, const SquareRect& rect, i32 rowStride,
                           const u16* squareWords, VX::MaterialList* materials, GFXBitmap* dest);

// One of the three light-spot textures: 64 samples of 4:4:4:4 (channel 3 in
// the top nibble), sample k for a squared distance of k on a radius of 8.
struct LightSpotSlot {
    static constexpr i32 kSamples = 64;
    static constexpr i16 kMaxUse = 28000;

    u16 texture[kSamples];
    u16 key;       // four 4-bit intensities, channel 0 in bits 0-3
    i16 useCount;  // rises by 2 per use, at most kMaxUse
    f32 scale;     // 64 / (range + 0.001) of the last request
};

// The falloff of intensity b (1..15) at sample k (0..63): b at 0, 0 at 63.
u8 LightSpotFalloff(i32 intensity, i32 sample);

// The slot holding the texture of the key, built in the least used slot on a
// miss; its scale set from range (world units). The slot stays valid for the
// program's life; its contents change on later calls.
LightSpotSlot* GetLightSpotTexture(u16 key, f32 range);
// The slot returned last (null before the first call).
LightSpotSlot* CurrentLightSpot();
// The three slots zeroed, the cursor at slot 0 (start-up state; tests).
void ResetLightSpotSlots();
