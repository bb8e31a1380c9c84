// The 3D buffer's fogged line: one world-space segment through the buffer's
// vertex batch, each end carrying the fog of its distance from the camera.
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/vertexbatch.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

// Sets the raster state for an untextured segment in one colour, puts both ends into the vertex
// batch and emits a line between them. The translation of the camera's cameraToWorld serves as the
// eye from which each end's fog distance is measured. Without a surface, batch or camera nothing
// is drawn.
void GS3DBuffer::DrawLine3D(const Point3F& p0, const Point3F& p1, u32 colour, bool fog) {
    if (surface == nullptr || batch == nullptr || context.camera == nullptr) return;
    GFXSurface* s = surface;
    GFXRasterTable* rt = s->rasterTable;
    rt->SetTransparency(s, 0);
    rt->SetAlphaMode(s, 0);
    rt->SetTextureMode(s, 0);
    batch->flags &= ~VertexBatch::kTextured;
    if (fog) {
        rt->SetHazeMode(s, 32);
        batch->flags |= VertexBatch::kFogValues;
    } else {
        rt->SetHazeMode(s, 8);
        batch->flags &= ~VertexBatch::kFogValues;
    }
    rt->SetShadeMode(s, 1);
    rt->SetColourIndex(s, colour, -1);
    batch->edgeClipOption = 0;
    batch->flags &= ~VertexBatch::kVertexColours;
    batch->NewFrame();

    const Point3F ends[2] = {p0, p1};
    batch->AddPoints(2, ends);
    // If the batch holds fewer than two vertices after AddPoints, an end is missing and the line
    // is dropped before Vertex(1) is touched.
    if (batch->Count() < 2) return;
    const Point3F eye = context.camera->cameraToWorld.p;
    for (i32 i = 0; i < 2; ++i) {
        const Point3F d{ends[i].x - eye.x, ends[i].y - eye.y, ends[i].z - eye.z};
        batch->Vertex(i).shade.haze = FogFactor(VectorLengthFast(&d));
    }
    batch->EmitLine(0, 1, colour);
}
