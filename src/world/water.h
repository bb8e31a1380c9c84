// The lake's water plane: still, animated-frame or rippled texture by the
// "WaterAnim" option, a bobbing grid near the camera, software rings of
// coarser cells farther out, and the surface height at a point.
#pragma once

#include <string>
#include <vector>

#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DBuffer;
struct GFXBitmap;
struct GFXPalette;
class GFXSurface;
struct ResourceObject;

namespace world {

// The square of a texture a cell of the water shows: its corner and its
// side, in texture units (the whole texture is 0, 0, 1).
struct TexturePart {
    f32 u = 0, v = 0, side = 1;
};

class Water : public Object {
public:
    static constexpr u32 kWaterFlag = 0x800000;  // in objectFlags
    static constexpr i32 kPriority = 19;
    static constexpr u32 kModeStill = 0, kModeRipples = 1, kModeFrames = 2;
    static constexpr f32 kGridSpacing = 16.0f;    // units
    static constexpr f32 kWaveAmplitude = 0.125f; // units, peak to peak
    static constexpr i32 kFrameSetCount = 4;      // "LWnd", "MWnd", "HWnd", "Rain"

    // No shape, priority 19, kWaterFlag, mode ripples, no set; becomes gWater.
    explicit Water(const LakeView& lakeView = GameLakeView());
    // Frees textures and frames and unlinks.
    ~Water() override;

    void Update() override;  // the per-frame step (mode, frame set, texture, phase)
    // Above/below-water decision and the ripple simulation steps, once per frame.
    void UpdateRipples();
    // Draws the plane into the buffer (null: nothing); nothing without a still picture.
    void Render(GS3DBuffer* buffer) override;
    void LoadTextures();
    void FreeTextures();
    // Loads "<set>000.bmp", "<set>001.bmp", ... up to the first missing one
    // (set 0..3); returns the index of the first missing frame (0 for set >= 4,
    // which changes nothing).
    i32 LoadFrameSet(i32 set);
    void FreeFrames();
    // The frame in frame mode, else the ripple picture while the ripple layer
    // runs, else the still picture; null without one.
    GFXBitmap* CurrentTexture();

    // The water's height at (x, y) and its lowest and highest height, in
    // the lake the view answers for.
    static f32 GetHeightAt(f32 x, f32 y, const LakeView& view = GameLakeView());
    static void GetHeightRange(f32* low, f32* high, const LakeView& view = GameLakeView());

    // "%cWtr%s.bmp" for a sky class (0 clear, 1 cloudy, 2 rain) and a water
    // clarity (0..4; other values are clamped).
    static std::string StillPictureName(i32 skyClass, i32 clarity);
    // The frame set of a weather type (0..7) and wind type (0..4).
    static i32 ChooseFrameSet(i32 weatherType, i32 windType);
    // The remap table of the animation colours (animation palette entries)
    // onto the still picture: reference picture pixels (refIndices, count
    // pixels) read with the reference palette, the still picture's pixels at
    // the same places (stillPixels, count pixels).
    static void BuildFrameRemap(const GFXPalette& animation, const u8* referenceColours /* 256 x rgb */,
                                const u8* refIndices, const u8* stillPixels, i32 count, u8 table[256]);

    GFXBitmap* StillPicture() const;
    // Whether the current picture, drawn translucent on the surface, lets
    // what lies below show (PaletteSetSeeThrough with the surface's
    // palette); true when there is no picture or palette to tell by.
    bool SeeThrough(const GFXSurface* surface);
    i32 FrameCount() const { return static_cast<i32>(frames.size()); }

    // Fields, in order.
    ResourceObject* still = nullptr;         // locked while held
    std::vector<ResourceObject*> frames;     // locked while held
    f32 driftAngle = 0;                      // radians
    u32 frameCounter = 0;
    u32 mode = kModeRipples;
    u32 currentFrame = 0;
    u8 belowWaterRipples = 0;
    i32 currentSet = -1;

private:
    void RemapFrames();
    void RebuildWorkBitmaps(GFXBitmap* source);
    void DrawRings(GS3DBuffer* buffer, GFXBitmap* texture, f32 originX, f32 originY, bool above);
    void DrawCell(GS3DBuffer* buffer, GFXBitmap* texture, f32 x, f32 y, f32 side, f32 originX, f32 originY, bool above,
                  TexturePart part = {});
    // A cell of the surface seen from below, split into quarters (each with
    // its quarter of the texture part) while the fog changes across it near
    // the camera; eye is the camera in grid space (x, y) and its depth under
    // the surface (z).
    void DrawCellBelow(GS3DBuffer* buffer, GFXBitmap* texture, f32 x, f32 y, f32 side, f32 originX, f32 originY,
                       TexturePart part, const Point3F& eye);

    u32 previousMode_ = kModeRipples;
    bool previousAbove_ = true;
    bool stepped_ = false;
    u32 lastStepTime_ = 0;
};

// Whether pixels of the palette's set `paletteIndex` (the first set when
// none has that id) can be drawn other than opaque: the set has a
// translucency table and a colour whose alpha is below 255. The 3D
// devices draw every colour of any other set opaque. True without a
// palette.
bool PaletteSetSeeThrough(const GFXPalette* palette, i32 paletteIndex);

// The one water object, or null; CreateWater makes it (asking lakeView) or
// refreshes it.
extern Water* gWater;
Water* CreateWater(const LakeView& lakeView = GameLakeView());
void DestroyWater();
// The global wave phase (radians) and the camera-above-water flag.
f32 WaterWavePhase();
bool WaterCameraAbove();

// Back to the start of the run: phase 0, phase step 2 pi / 100, rates 1,
// no picture name remembered (tests).
void ResetWaterStateForTesting();

}  // namespace world
