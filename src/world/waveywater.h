// Ripples on the water picture: a 16.16 height field at a quarter of the
// picture's resolution excited by raindrops and drifting wind ripples, written
// back into the picture every frame; and the terrain triangles near the camera
// that reach under the surface, for the under-water overlay.
#pragma once

#include <vector>

#include "core/mathlib.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GS3DBuffer;
struct GFXBitmap;

namespace world {

class LakeView;

// What AddWindRipple is handed; the defaults are the water's own ripple.
struct RippleParameters {
    i32 length = 60;               // samples along the ripple
    f32 driftSpeed = 1.2f;         // field cells a frame
    f32 phasePeriod = 64.0f;       // table turns: 2^24 / period is the start phase
    f32 phaseSpeedPeriod = 1.0f;   // 2^24 / period is the phase step a frame
    f32 wobblePeriod = 16.0f;      // samples per wobble turn
    f32 profilePeriod = 8.0f;      // samples per profile turn
    i32 fadeInFrames = 10;
    i32 holdFrames = 30;
    i32 fadeOutFrames = 20;
    f32 direction = 0.0f;          // radians
};

// One drifting wind ripple; all fixed-point words 16.16 unless said.
struct RippleEmitter {
    i32 state = 0;          // 0 fading in, 1 holding, 2 fading out
    i32 hold = 0;           // frames left in state 1
    i32 fadeInStep = 0;
    i32 fadeOutStep = 0;
    i32 driftSpeed = 0;     // field cells a frame
    i32 phaseSpeed = 0;     // table steps a frame
    i32 wobbleStep = 0;     // table steps a sample
    i32 profileStep = 0;    // table steps a sample
    i32 phase = 0;
    i32 x = 0;              // field column, 16.16
    i32 y = 0;              // field row, whole cells
    i32 length = 0;         // samples
    i32 attenuation = 0;
    f32 direction = 0;      // radians
    RippleEmitter* next = nullptr;
};

// A terrain triangle near the camera that reaches under the water.
struct EdgeTriangle {
    u32 code = 0;              // band code: bit 2k vertex k below the water, 2k + 1 above water - 10000
    i32 vertex[3] = {0, 0, 0}; // indices into the edge vertices
    TextureCoord tex[3] = {};
};

class WaveyWater {
public:
    static constexpr i32 kMaxEdgeVertices = 500;
    static constexpr i32 kMaxEdgeTriangles = 500;
    static constexpr i32 kMaxEmitters = 20;
    static constexpr i32 kMaxAmplitude = 262144;    // 4.0 in 16.16
    static constexpr i32 kHeightClamp = 13107200;   // 200.0 in 16.16
    static constexpr f32 kEdgeDistanceSquared = 1600.0f;
    static constexpr f32 kBandDepth = 10000.0f;
    // The nine texture points of a terrain square: corners, edge midpoints, centre.
    static const TextureCoord kTexturePoints[9];

    // Tables built, every emitter free, not active, no context, no texture.
    WaveyWater();
    virtual ~WaveyWater();
    WaveyWater(const WaveyWater&) = delete;
    WaveyWater& operator=(const WaveyWater&) = delete;

    // The frame steps; the argument (the water's frame counter & 3) is unused.
    // Each returns at once while the layer is not ready.
    virtual void Advance(i32 phase);      // drives the wind ripples into the heights
    virtual void Prepare(i32 phase);      // one propagation and damping step
    virtual void RenderAbove(i32 phase);  // texels displaced by the field's slope
    virtual void RenderBelow(i32 phase);  // texels from the field's height through the shade table

    // Takes the picture (not owned; must outlive the layer or a Release): it
    // must be 8-bit with power-of-two sides of at least 4. False (layer not
    // ready, nothing kept) otherwise or when memory runs out.
    bool SetTexture(GFXBitmap* texture);
    // Frees the fields; writes the picture's own pixels back while it exists.
    void Release();
    // The buffer whose surface receives texture changes (not owned); null
    // disables the layer. With rebuild, the shade table is made first and a
    // failure disables the layer.
    void SetContext(GS3DBuffer* context, bool rebuildShadeTable);
    // The shade table from the texture's palette (its own, else the context
    // palette bank's set of the texture's palette id); false without one.
    bool BuildShadeTable(GS3DBuffer* context);

    // Sets the cell (wrapping) to strength in whole units.
    void AddRaindrop(i32 x, i32 y, i32 strength);
    // Starts a wind ripple at field column x, row y; false when all 20 are busy.
    bool AddWindRipple(i32 x, i32 y, const RippleParameters& parameters);

    // The terrain renderer's water edge. BeginEdgeFrame empties both lists
    // and takes the camera's horizontal position.
    void BeginEdgeFrame(f32 cameraX, f32 cameraY);
    bool AddVertex(const Point3F& point);
    // Vertex indices into the edge vertices, texture indices 0..8 into
    // kTexturePoints; indices out of range store nothing. False only while
    // inactive or full.
    bool AddTriangle(i32 i0, i32 i1, i32 i2, i32 t0, i32 t1, i32 t2);
    // The rippled picture over the stored triangles (hardware, blending
    // device), seen from the view's camera.
    void DrawUnderwaterOverlay(GS3DBuffer* buffer, const LakeView& view);

    bool Ready() const { return heights_ != nullptr && velocities_ != nullptr && copy_ != nullptr; }
    bool Enabled() const { return context_ != nullptr; }
    GFXBitmap* Texture() const { return texture_; }
    i32 FieldWidth() const { return fieldWidth_; }
    i32 FieldHeight() const { return fieldHeight_; }
    // Cell (x, y) of the fields, both wrapped; only while Ready.
    i32& Height(i32 x, i32 y) { return heights_[Cell(x, y)]; }
    i32& Velocity(i32 x, i32 y) { return velocities_[Cell(x, y)]; }
    i32 ActiveEmitters() const { return activeCount_; }
    const RippleEmitter* FirstEmitter() const { return active_; }
    const u8* ShadeTable() const { return shade_; }
    i32 EdgeVertexCount() const { return vertexCount_; }
    i32 EdgeTriangleCount() const { return triangleCount_; }
    const EdgeTriangle& EdgeTriangleAt(i32 i) const { return triangles_[static_cast<std::size_t>(i)]; }

    u8 active = 0;       // set by the water each frame
    f32 waterLevel = 0;  // set by the water each frame
    f32 cameraX = 0, cameraY = 0;

private:
    i32 Cell(i32 x, i32 y) const { return (y & fieldMaskY_) * fieldWidth_ + (x & fieldMaskX_); }
    void TextureChanged();
    void FreeFields();

    GS3DBuffer* context_ = nullptr;
    std::vector<Point3F> vertices_;
    std::vector<EdgeTriangle> triangles_;
    i32 vertexCount_ = 0, triangleCount_ = 0;
    u8 shade_[256] = {};
    GFXBitmap* texture_ = nullptr;
    i32* velocities_ = nullptr;
    i32* heights_ = nullptr;
    u8* copy_ = nullptr;
    i32 shiftX_ = 0, shiftY_ = 0, width_ = 0, height_ = 0, maskX_ = 0, maskY_ = 0;
    i32 fieldMaskX_ = 0, fieldMaskY_ = 0, fieldShiftX_ = 0, fieldShiftY_ = 0, fieldWidth_ = 0, fieldHeight_ = 0;
    RippleEmitter pool_[kMaxEmitters];
    RippleEmitter* active_ = nullptr;
    RippleEmitter* free_ = nullptr;
    i32 activeCount_ = 0;
    i32 profile_[256] = {};
    i32 wobble_[256] = {};
};

// The one ripple layer, constructed at start-up.
WaveyWater& Ripples();

}  // namespace world
