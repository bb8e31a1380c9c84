// The engine's side of the graphics layer's render-context and mesh hooks.
#include "engine3d/render_answers.h"

#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/matfill.h"
#include "gfx/rendercontext.h"

namespace render_context_hooks {

void BeginScene(VX::Camera* camera) { camera->BeginScene(); }
void EndScene(VX::Camera* camera) { camera->EndScene(); }
void CameraViewport(const VX::Camera* camera, i32 out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = camera->screenRect[i];
}
void BeginLighting(LightSet* lights) { lights->BeginLighting(); }
void EndLighting(LightSet* lights) { lights->EndLighting(); }
void BindBatch(VertexBatch* batch, RenderContext* owner, const f32* viewport, GFXSurface* surface) {
    batch->Bind(owner, viewport, surface);
}
void DeleteBatch(VertexBatch* batch) { delete batch; }

}  // namespace render_context_hooks

namespace mesh_draw_hooks {

u32* BatchFlags(VertexBatch* batch) { return batch != nullptr ? &batch->flags : nullptr; }

u32 VertexFlags(VertexBatch* batch, u32 index) {
    if (batch == nullptr || index >= static_cast<u32>(batch->Count())) return 0;
    return batch->Vertex(static_cast<i32>(index)).code;
}

void VertexLitColour(VertexBatch* batch, u32 index, f32 out[3]) {
    if (batch == nullptr || index >= static_cast<u32>(batch->Count())) return;
    const VertexColour& c = batch->Vertex(static_cast<i32>(index)).shade;
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

LightSet* BatchLightSet(VertexBatch* batch) {
    return batch != nullptr && batch->context != nullptr ? batch->context->lights : nullptr;
}

// The drawers' lighting input is the vertex's object-space point (its three
// packed bytes scaled and moved by the frame's scale and origin) and normal.
void LightOnce(VertexBatch* batch, u32 index, LightSet* lights, const LightingInput* input) {
    if (batch == nullptr || index >= static_cast<u32>(batch->Count())) return;
    const Point3F point{input->red, input->green, input->blue};
    ApplyLightSetOnce(&batch->Vertex(static_cast<i32>(index)), lights, point, input->normal);
}

void EmitFace(VertexBatch* batch, const MeshFace* face, u32 firstVertex) {
    if (batch == nullptr) return;
    BatchCorner corners[3];
    for (int i = 0; i < 3; ++i) {
        corners[i] = BatchCorner{static_cast<i32>(face->corners[i].vertex), static_cast<i32>(face->corners[i].texture)};
    }
    batch->EmitTriangle(corners, static_cast<i32>(firstVertex));
}

}  // namespace mesh_draw_hooks

// The face drawers and the batch name the same bits.
static_assert(VertexBatch::kTextured == kBatchTextured);
static_assert(VertexBatch::kVertexColours == kBatchVertexColours);
static_assert(ClipCode::kLit == kBatchVertexLit);
