// The vertex batch: projected vertices between the camera and a surface's raster
// table. Triangles, polygons and lines by vertex index, sent in place when unclipped,
// else clipped against the view planes (and a water plane) with the crossings appended.
#pragma once

#include <vector>

#include "core/mathlib.h"
#include "core/vector.h"
#include "engine3d/projection.h"

class GFXSurface;
struct RenderContext;

// One corner of a triangle or polygon: a vertex index (relative to the base
// index given with the corners) and an index into the batch's texture
// coordinates.
struct BatchCorner {
    i32 vertex;
    i32 texture;
};

// A queued line: both ends in screen pixels (truncated toward zero) and the
// palette colour.
struct LineRecord {
    i32 x0, y0, x1, y1;
    u32 colour;
};
static_assert(sizeof(LineRecord) == 20);

// The water plane: while non-null, vertices are marked and clipped against
// it. Four floats (a, b, c, d); a vertex lies below the water when
// a x + b y + c z + d w < 0 over its clip values. Set and cleared by the lake
// scene; not owned.
extern const f32* WaterPlane;

// The routine that draws the line a back end has collected, by surface kind
// (value: the third argument of EmitLine). Null: the line is not drawn.
using LineFlush = void (*)(GFXSurface* surface, u32 value);
struct LineFlushRoutines {
    LineFlush direct3d;  // kind 4
    LineFlush glide;     // kind 5
    LineFlush opengl;    // kind 7
    LineFlush software;  // any other kind
};
// Installs the routines (null: the built-in ones, one for each of the
// Direct3D, Glide, OpenGL and software back ends).
void SetLineFlushRoutines(const LineFlushRoutines* routines);

class VertexBatch {
public:
    static constexpr u16 kGrowStep = 5;
    static constexpr u32 kTextured = 1;       // flags: vertices carry texture coordinates
    static constexpr u32 kVertexColours = 2;  // flags: per-vertex colours (shade mode 4)
    static constexpr u32 kFogValues = 4;      // flags: fog values in use

    // A batch of the context: its screen rectangle from the context's camera
    // and its surface from the context (either may be missing).
    explicit VertexBatch(RenderContext* context);
    ~VertexBatch() = default;
    VertexBatch(const VertexBatch&) = delete;
    VertexBatch& operator=(const VertexBatch&) = delete;

    // Binds the batch for a pass: its context, its screen rectangle (left,
    // top, right, bottom; null keeps the old one) and its surface.
    void Bind(RenderContext* owner, const f32* screen, GFXSurface* target);

    // No vertices (the storage is kept); the next frame stamp (1..511).
    void NewFrame();

    // Projects count packed points (x, y, z bytes and a normal index) placed
    // by scale and offset, or count plain points, through the context's
    // camera into new vertices. The first returns the index of the first new
    // vertex and stores the codes in *outCodes; the second returns the codes:
    // the OR of the vertices' codes, or 128 when all lie outside one plane.
    // While a water plane is set, vertices below it get the water mark.
    i32 AddPackedPoints(i32 count, const u8* packed, const Point3F& scale, const Point3F& offset, u32* outCodes);
    u32 AddPoints(i32 count, const Point3F* points);

    void SetFarDistance(f32 distance) { farDistance = distance; }

    // The key of the edge between two vertices of this frame: the same both
    // ways; 0 when either index is above 2047.
    u32 EdgeKey(i32 a, i32 b) const;

    // Screen x, y and 1/w of out = a (1 - t) + b t, and code |= 0x2000; by
    // the flags also texture (1), colour (2) and fog value (4).
    static void InterpolateVertex(const BatchVertex& a, const BatchVertex& b, f32 t, u32 attributeFlags,
                                  BatchVertex* out);

    // Draws a triangle (three corners) or a convex polygon (count corners);
    // vertex indices are relative to base. The triangle is clipped against
    // the planes of the clip mask, the polygon against those its corners lie
    // outside of.
    void EmitTriangle(const BatchCorner corners[3], i32 base);
    void EmitPolygon(i32 count, const BatchCorner* corners, i32 base);

    // Clips the segment between two vertices against the seven view planes
    // and queues what is left in the colour.
    void QueueLine(i32 a, i32 b, u32 colour);
    // Clips the segment and sends it to the surface as one two-vertex
    // primitive, then has the surface's back end draw it at once.
    void EmitLine(i32 a, i32 b, u32 value);
    // Draws every queued line through the surface's DrawLine. The queue is
    // shared by all batches and emptied by ClearLines at the frame's end.
    void FlushLines();
    static void ClearLines();
    static const Vector<LineRecord>& Lines();

    i32 Count() const { return count; }
    // Vertex i (0 <= i < Count()); valid until the batch grows.
    BatchVertex& Vertex(i32 i) { return storage[i]; }
    const BatchVertex& Vertex(i32 i) const { return storage[i]; }
    u32 FrameStamp() const { return frameStamp; }

    // Fields the drawing code sets.
    const TextureCoord* texCoords = nullptr;  // indexed by corner texture index; not owned
    u8 drawState = 0;                         // set and cleared by the drawing code
    u32 clipMask = 0;  // planes the next triangle may cross (0: unclipped); 0x4000 while a water plane is set
    u32 flags = 0;     // kTextured, kVertexColours, kFogValues
    u8 edgeClipOption = 0;  // handed to the edge-clip routine
    RenderContext* context = nullptr;
    f32 farDistance = 0.0f;  // the plane of clip code 4
    f32 screenRect[4] = {0, 0, 0, 0};
    GFXSurface* surface = nullptr;
    i32 clipPlanes = 7;  // 8 while a water plane is set

private:
    // Room for extra vertices beyond the count; false when memory ran out.
    bool Reserve(i32 extra);
    // A new vertex at the end; -1 when memory ran out.
    i32 Append();
    void MarkUnderWater(i32 first, i32 n);
    void CopyTexture(i32 index, const BatchCorner& corner);
    EdgeClipParams ClipParams() const;
    // Draws the clipped path with the planes of `planes` considered.
    void EmitClipped(i32 n, const BatchCorner* corners, i32 base, u32 planes);
    // Sends the polygon of absolute vertex indices to the surface.
    void SendPolygon(const i32* indices, i32 n);
    // Clips a segment against the seven view planes; false when nothing is left.
    bool ClipSegment(i32* a, i32* b);

    Vector<BatchVertex> storage{kGrowStep};  // its count is the high-water mark, never shrunk
    i32 count = 0;
    u32 frameStamp = 0;
    std::vector<i32> polygon, clipped;  // scratch of the clipped path
};
