// A single flat or textured quadrilateral or triangle drawn through a 3D
// buffer, in screen pixels with a depth or as 3D points through the buffer's
// camera; the 3D buffer draws its 2D layers' tiles as such faces.
#pragma once

#include "core/mathlib.h"
#include "gfx/gfxtypes.h"
#include "platform/basetypes.h"

class GS3DBuffer;
struct GFXBitmap;

class GS3DFace {
public:
    // Marks a corner or texture coordinate as not given.
    static constexpr f32 kUnset = -77777.78f;

    GS3DFace() { Reset(); }
    virtual ~GS3DFace() = default;

    // Slot 0: every field 0, corners 1 and 3 and every texture pair unset,
    // projected.
    virtual void Reset();
    // Slot 1: draws the face into the buffer (null: nothing). Missing
    // corners of a quadrilateral make the axis-aligned rectangle of corners
    // 0 and 2; missing texture pairs are set on the first textured draw.
    virtual void Draw(GS3DBuffer* buffer);

    // A triangle when corner 3 is unset and corner 1 given.
    bool IsTriangle() const;
    static bool IsUnset(f32 value) { return value == kUnset; }

    // Fields, in order.
    u32 cornersComplete;
    Point3F corners[4];        // 0 and 2 must be given
    TextureCoord texture[4];   // texture pair of each corner
    VertexColour shading[4];   // copied into the batch vertices when shaded
    GFXBitmap* bitmap;         // the texture; null: flat; not owned
    u32 unused;
    f32 scaleU, scaleV;        // texture scale; 0 means 1
    u32 shaded;
    u32 projected;             // 1: 3D points through the camera; 0: screen pixels and a depth
    u32 drawCount;             // textured draws so far
};
