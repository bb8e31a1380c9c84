// The vertex batch: projection into the store, clipping and emission.
#include "engine3d/vertexbatch.h"

#include <cstring>

#include "engine3d/camera.h"
#include "gfx/direct3d/d3dsurface.h"
#include "gfx/glide/glideraster.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/rendercontext.h"
#include "gfx/software/swraster.h"
#include "gfx/surface.h"

// Projects points into one growing vertex array, then turns triangles, polygons and lines given by
// vertex index into calls on a surface's raster table. Points go in first through the camera,
// which gives each vertex a clip code; the emitting methods read those codes to drop, pass through
// or clip a shape. Clipping appends its crossing vertices to the same array, so vertices are named
// by index throughout. The water plane, the line queue and the flush routines are shared by all
// batches. The water plane has to be set before points are added, because their water mark is made
// right after projection.
const f32* WaterPlane = nullptr;

namespace {

// Records hold finished pixel positions rather than vertex indices, so queued lines outlive
// NewFrame and growth of the storage.
Vector<LineRecord> lineQueue{5};

// Adapts a member function to the LineFlush signature. The downcast holds only for an OpenGL
// surface, which EmitLine ensures by testing the surface's kind first.
void FlushOpenGLLine(GFXSurface* s, u32 value) { static_cast<OpenGL::Surface*>(s)->FlushLineBatch(value); }
void FlushDirect3DLine(GFXSurface* s, u32) { Direct3D::FlushLineBatch(static_cast<Direct3D::Surface*>(s)); }

// Filled by position in the field order of LineFlushRoutines. All four share one pointer type, so
// reordering the fields would send lines to the wrong back end without a compile error.
constexpr LineFlushRoutines kBuiltInFlush{FlushDirect3DLine, Glide::FlushLineBatch, FlushOpenGLLine,
                                          SoftFlushLineBatch};
LineFlushRoutines lineFlush = kBuiltInFlush;

// The code-word bit of clip plane 0..7 (the water plane uses the water mark).
u32 PlaneBit(i32 plane) { return plane < 7 ? 1u << plane : ClipCode::kUnderWater; }

// The water bit counts only while a plane is set, so marks left on vertices from an earlier plane
// neither reject nor clip a shape.
u32 PlaneBits() { return ClipCode::kPlanes | (WaterPlane != nullptr ? ClipCode::kUnderWater : 0u); }

// Converting an out-of-range float to an integer is undefined in C++, so such values, and NaN,
// which fails both comparisons, become INT32_MIN. In range, -3.7 gives -3.
i32 TruncatePixel(f32 v) {
    if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<i32>(v);
}

}  // namespace

void SetLineFlushRoutines(const LineFlushRoutines* routines) {
    lineFlush = routines != nullptr ? *routines : kBuiltInFlush;
}

// Without an owner the surface stays null, which makes the drawing methods return early, and the
// screen rectangle stays all zeros.
VertexBatch::VertexBatch(RenderContext* owner) : context(owner) {
    if (owner == nullptr) return;
    surface = owner->surface;
    if (owner->camera != nullptr) {
        for (int i = 0; i < 4; ++i) screenRect[i] = static_cast<f32>(owner->camera->screenRect[i]);
    }
}

void VertexBatch::Bind(RenderContext* owner, const f32* screen, GFXSurface* target) {
    context = owner;
    if (screen != nullptr) std::memcpy(screenRect, screen, sizeof screenRect);
    surface = target;
}

// The stamp runs 1 to 511 and then wraps to 1. Skipping 0 keeps every packed edge key non-zero,
// since 0 stands for no key.
void VertexBatch::NewFrame() {
    count = 0;
    frameStamp = (frameStamp + 1) % 512;
    if (frameStamp == 0) frameStamp = 1;
}

// Sizes the storage up to its full capacity, so later calls usually return at the first test. When
// growth fails the count drops to 0, and indices handed out earlier no longer name vertices.
bool VertexBatch::Reserve(i32 extra) {
    const i32 needed = count + extra;
    if (needed <= storage.Count()) return true;
    // Growing may move the storage: callers hold indices, never pointers.
    const i32 target = needed > storage.Capacity() ? needed : storage.Capacity();
    if (storage.SetSize(target)) return true;
    count = 0;
    return false;
}

i32 VertexBatch::Append() {
    if (!Reserve(1)) return -1;
    return count++;
}

void VertexBatch::MarkUnderWater(i32 first, i32 n) {
    if (WaterPlane == nullptr) return;
    const EdgeClipParams params = ClipParams();
    for (i32 i = first; i < first + n; ++i) {
        BatchVertex& v = storage[i];
        // The small tolerance keeps vertices lying on the plane from being marked through rounding
        // error.
        if (ClipPlaneValue(v, 7, params) < -0.00001f) v.code |= ClipCode::kUnderWater;
    }
}

i32 VertexBatch::AddPackedPoints(i32 count_, const u8* packed, const Point3F& scale, const Point3F& offset,
                                 u32* outCodes) {
    const i32 first = count;
    // Starting from the wholly-outside code makes a missing camera, an empty request or failed
    // growth look like points that need no drawing.
    u32 codes = ClipCode::kWhollyOutside;
    const VX::Camera* camera = context != nullptr ? context->camera : nullptr;
    if (count_ > 0 && camera != nullptr && Reserve(count_)) {
        std::memset(static_cast<void*>(&storage[first]), 0, sizeof(BatchVertex) * static_cast<std::size_t>(count_));
        codes = camera->ProjectPackedPoints(count_, packed, scale, offset, &storage[first]);
        count = first + count_;
        // Runs after the codes were collected, so the codes returned to the caller do not reflect
        // this water mark; EmitTriangle adds the water bit to its mask itself.
        MarkUnderWater(first, count_);
    }
    if (outCodes != nullptr) *outCodes = codes;
    return first;
}

u32 VertexBatch::AddPoints(i32 count_, const Point3F* points) {
    const i32 first = count;
    const VX::Camera* camera = context != nullptr ? context->camera : nullptr;
    if (count_ <= 0 || camera == nullptr || !Reserve(count_)) return ClipCode::kWhollyOutside;
    std::memset(static_cast<void*>(&storage[first]), 0, sizeof(BatchVertex) * static_cast<std::size_t>(count_));
    const u32 codes = camera->ProjectPoints(count_, points, &storage[first]);
    count = first + count_;
    MarkUnderWater(first, count_);
    return codes;
}

// Ordering the indices gives both directions of an edge the same key. Each index takes 11 bits and
// the stamp 9; doubling leaves bit 0 clear. With stamp 1, vertices 5 and 3 give (4194304 + 3 *
// 2048 + 5) * 2 = 8400906.
u32 VertexBatch::EdgeKey(i32 a, i32 b) const {
    const i32 lo = a < b ? a : b;
    const i32 hi = a < b ? b : a;
    if (lo < 0 || hi > 2047) return 0;
    return ((frameStamp << 22) | (static_cast<u32>(lo) << 11) | static_cast<u32>(hi)) * 2u;
}

// The code is ORed, so out must already hold a valid code, and attributes whose flag is clear keep
// their old values. With t = 0.25, x values 100 and 200 give 125.
void VertexBatch::InterpolateVertex(const BatchVertex& a, const BatchVertex& b, f32 t, u32 attributeFlags,
                                    BatchVertex* out) {
    const f32 s = 1.0f - t;
    out->screen.x = a.screen.x * s + b.screen.x * t;
    out->screen.y = a.screen.y * s + b.screen.y * t;
    out->screen.z = a.screen.z * s + b.screen.z * t;
    out->code |= ClipCode::kInside;
    if ((attributeFlags & kTextured) != 0) {
        out->tex.u = a.tex.u * s + b.tex.u * t;
        out->tex.v = a.tex.v * s + b.tex.v * t;
    }
    if ((attributeFlags & kVertexColours) != 0) {
        out->shade.red = a.shade.red * s + b.shade.red * t;
        out->shade.green = a.shade.green * s + b.shade.green * t;
        out->shade.blue = a.shade.blue * s + b.shade.blue * t;
    }
    if ((attributeFlags & kFogValues) != 0) out->shade.haze = a.shade.haze * s + b.shade.haze * t;
}

// Texture coordinates belong to corners but are stored in the shared vertex, so they last only
// until another shape uses that vertex. They must be copied before clipping, which interpolates
// them.
void VertexBatch::CopyTexture(i32 index, const BatchCorner& corner) {
    if ((flags & kTextured) == 0 || texCoords == nullptr) return;
    storage[index].tex = texCoords[corner.texture];
}

EdgeClipParams VertexBatch::ClipParams() const {
    return EdgeClipParams{farDistance, flags, screenRect, WaterPlane, edgeClipOption};
}

void VertexBatch::SendPolygon(const i32* indices, i32 n) {
    if (surface == nullptr || n < 1) return;
    GFXRasterTable* rt = surface->rasterTable;
    // The last vertex first, then the others in order, each with the key of
    // the edge that starts at it.
    for (i32 k = 0; k < n; ++k) {
        // For three corners this sends positions 2, 0, 1 with the keys of edges 2-0, 0-1 and 1-2.
        const i32 from = indices[(k + n - 1) % n];
        const i32 to = indices[k];
        BatchVertex& v = storage[from];
        rt->AddVertexTexColour(surface, &v.screen, &v.tex, &v.shade, EdgeKey(from, to));
    }
    rt->EmitPolygon(surface);
}

void VertexBatch::EmitTriangle(const BatchCorner corners[3], i32 base) {
    if (WaterPlane != nullptr) clipMask |= ClipCode::kUnderWater;
    // A zero mask skips the vertex codes entirely, so the caller must set the mask whenever a
    // corner may lie outside a plane.
    if (clipMask != 0) {
        EmitClipped(3, corners, base, clipMask);
        return;
    }
    i32 indices[3];
    for (int i = 0; i < 3; ++i) {
        indices[i] = base + corners[i].vertex;
        CopyTexture(indices[i], corners[i]);
    }
    SendPolygon(indices, 3);
}

void VertexBatch::EmitPolygon(i32 n, const BatchCorner* corners, i32 base) {
    if (n < 3) return;
    // The mask comes from the corners' own codes; clipMask plays no part here.
    u32 any = 0;
    for (i32 i = 0; i < n; ++i) any |= storage[base + corners[i].vertex].code;
    EmitClipped(n, corners, base, any);
}

void VertexBatch::EmitClipped(i32 n, const BatchCorner* corners, i32 base, u32 planes) {
    const u32 planeBits = PlaneBits();
    u32 any = 0;
    u32 all = ~0u;
    polygon.resize(static_cast<std::size_t>(n));
    for (i32 i = 0; i < n; ++i) {
        const i32 index = base + corners[i].vertex;
        polygon[static_cast<std::size_t>(i)] = index;
        CopyTexture(index, corners[i]);
        any |= storage[index].code;
        all &= storage[index].code;
    }
    // One plane with every corner outside it hides the whole shape. Corners outside different
    // planes do not suffice, as the shape may still cross the view.
    if ((all & planeBits) != 0) return;
    if ((any & planeBits) == 0) {
        SendPolygon(polygon.data(), n);
        return;
    }

    const i32 planeCount = WaterPlane != nullptr ? 8 : clipPlanes;
    // Each plane can add two vertices to a convex polygon.
    if (!Reserve(2 * planeCount)) return;
    const EdgeClipParams params = ClipParams();
    for (i32 plane = 0; plane < planeCount; ++plane) {
        const u32 bit = PlaneBit(plane);
        if ((planes & bit) == 0 || (any & bit) == 0) continue;
        clipped.clear();
        const std::size_t m = polygon.size();
        // Walks the edges in order, keeping each inside corner and adding a crossing where an edge
        // changes side. With A and C inside and B outside, A B C becomes A, crossing AB, crossing
        // BC, C, so the winding is kept.
        for (std::size_t i = 0; i < m; ++i) {
            const i32 from = polygon[i];
            const i32 to = polygon[(i + 1) % m];
            const bool fromInside = (storage[from].code & bit) == 0;
            const bool toInside = (storage[to].code & bit) == 0;
            if (fromInside) clipped.push_back(from);
            if (fromInside == toInside) continue;
            const i32 made = Append();
            if (made < 0) return;
            BatchVertex crossing;
            // A crossing outside a later plane has no screen position yet:
            // that plane must clip it even when the caller's planes left it out.
            const u32 code = ClipEdgeParameters(storage[from], storage[to], &crossing, plane, params);
            any |= code;
            planes |= code;
            // The crossing is built in a local and copied in by index, so later planes can test
            // its code like that of any other vertex.
            storage[made] = crossing;
            clipped.push_back(made);
        }
        polygon.swap(clipped);
        if (polygon.size() < 3) return;
    }
    SendPolygon(polygon.data(), static_cast<i32>(polygon.size()));
}

// Each plane replaces at most one end, so seven spare vertices suffice. The ends are replaced by
// index and the original vertices stay unchanged for other lines that share them.
bool VertexBatch::ClipSegment(i32* a, i32* b) {
    if (!Reserve(7)) return false;
    const EdgeClipParams params = ClipParams();
    for (i32 plane = 0; plane < 7; ++plane) {
        const u32 bit = PlaneBit(plane);
        const bool aOut = (storage[*a].code & bit) != 0;
        const bool bOut = (storage[*b].code & bit) != 0;
        if (aOut && bOut) return false;
        if (!aOut && !bOut) continue;
        const i32 made = Append();
        if (made < 0) return false;
        BatchVertex crossing;
        ClipEdgeParameters(storage[*a], storage[*b], &crossing, plane, params);
        storage[made] = crossing;
        (aOut ? *a : *b) = made;
    }
    return true;
}

void VertexBatch::QueueLine(i32 a, i32 b, u32 colour) {
    if (!ClipSegment(&a, &b)) return;
    // These references are taken only after clipping, since its appends may move the storage.
    const BatchVertex& va = storage[a];
    const BatchVertex& vb = storage[b];
    const LineRecord record{TruncatePixel(va.screen.x), TruncatePixel(va.screen.y), TruncatePixel(vb.screen.x),
                            TruncatePixel(vb.screen.y), colour};
    const i32 n = lineQueue.Count();
    if (lineQueue.SetSize(n + 1)) lineQueue[n] = record;
}

void VertexBatch::EmitLine(i32 a, i32 b, u32 value) {
    if (surface == nullptr || !ClipSegment(&a, &b)) return;
    GFXRasterTable* rt = surface->rasterTable;
    for (const i32 i : {a, b}) {
        BatchVertex& v = storage[i];
        // Key 0 is passed because a line has no polygon edge to share.
        rt->AddVertexTexColour(surface, &v.screen, &v.tex, &v.shade, 0);
    }
    LineFlush flush = lineFlush.software;
    if (surface->kind == GFXSurface::kKindDirect3D)
        flush = lineFlush.direct3d;
    else if (surface->kind == GFXSurface::kKindGlide)
        flush = lineFlush.glide;
    else if (surface->kind == GFXSurface::kKindOpenGL)
        flush = lineFlush.opengl;
    if (flush != nullptr) flush(surface, value);
}

// Leaves the queue as it is, so a second call before ClearLines draws the lines again. They go to
// this batch's surface, whichever batch queued them.
void VertexBatch::FlushLines() {
    if (surface == nullptr) return;
    for (const LineRecord& line : lineQueue) {
        const GFXPoint from{line.x0, line.y0};
        const GFXPoint to{line.x1, line.y1};
        surface->rasterTable->DrawLine(surface, &from, &to, line.colour);
    }
}

void VertexBatch::ClearLines() { lineQueue.SetSize(0); }

const Vector<LineRecord>& VertexBatch::Lines() { return lineQueue; }
