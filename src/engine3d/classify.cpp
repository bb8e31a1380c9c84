// Triangle classification of batch vertices.
#include "engine3d/classify.h"

#include "engine3d/projection.h"
#include "engine3d/vertexbatch.h"
#include "gfx/rendercontext.h"

namespace {

// The screen winding: x runs right and y down, so a triangle facing the
// viewer gives a non-negative value.
f32 ScreenWinding(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
    return (c.screen.x - b.screen.x) * (a.screen.y - b.screen.y) - (c.screen.y - b.screen.y) * (a.screen.x - b.screen.x);
}

// The common part of both tests. *crossing is set when the triangle crosses
// a plane without lying wholly outside one.
u32 Classify(const RenderContext* context, i32 a, i32 b, i32 c, bool* crossing) {
    *crossing = false;
    const VertexBatch& batch = *context->batch;
    const BatchVertex& va = batch.Vertex(a);
    const BatchVertex& vb = batch.Vertex(b);
    const BatchVertex& vc = batch.Vertex(c);
    const u32 codes = (va.code | vb.code | vc.code) & ClipCode::kPlanes;
    if (codes == 0) return ScreenWinding(va, vb, vc) >= 0.0f ? TriangleClass::kAccept : TriangleClass::kReject;
    if ((va.code & vb.code & vc.code & ClipCode::kPlanes) != 0) return TriangleClass::kReject;
    *crossing = true;
    return codes;
}

}  // namespace

u32 ClassifyTriangle(const RenderContext* context, i32 a, i32 b, i32 c) {
    bool crossing = false;
    return Classify(context, a, b, c, &crossing);
}

u32 ClassifyTerrainTriangle(const RenderContext* context, i32 a, i32 b, i32 c, const Point3F cameraSpace[3]) {
    bool crossing = false;
    const u32 result = Classify(context, a, b, c, &crossing);
    if (!crossing) return result;
    const Point3F& pa = cameraSpace[0];
    const Point3F& pb = cameraSpace[1];
    const Point3F& pc = cameraSpace[2];
    const Point3F ab{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};
    const Point3F cb{pc.x - pb.x, pc.y - pb.y, pc.z - pb.z};
    const Point3F normal{ab.y * cb.z - ab.z * cb.y, ab.z * cb.x - ab.x * cb.z, ab.x * cb.y - ab.y * cb.x};
    // The winding the screen test accepts gives a normal pointing back at the
    // eye, against the view: a negative product with a's position.
    const f32 facing = normal.x * pa.x + normal.y * pa.y + normal.z * pa.z;
    return facing < 0.0f ? result : TriangleClass::kReject;
}
