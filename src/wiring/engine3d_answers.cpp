// The 3D engine's answers: the render context's camera, light-set and batch
// calls, and the mesh face drawers' questions, which look packed normals up
// in the engine's normal table.
#include "wiring/answers.h"

#include "engine3d/normaltable.h"
#include "engine3d/render_answers.h"
#include "gfx/matfill.h"
#include "gfx/rendercontext.h"

namespace wiring {

void WireGfxFromEngine3d() {
    RenderContextHooks context;
    context.beginScene = render_context_hooks::BeginScene;
    context.endScene = render_context_hooks::EndScene;
    context.cameraViewport = render_context_hooks::CameraViewport;
    context.beginLighting = render_context_hooks::BeginLighting;
    context.endLighting = render_context_hooks::EndLighting;
    context.bindBatch = render_context_hooks::BindBatch;
    context.deleteBatch = render_context_hooks::DeleteBatch;
    SetRenderContextHooks(&context);

    MeshDrawHooks mesh;
    mesh.batchFlags = mesh_draw_hooks::BatchFlags;
    mesh.vertexFlags = mesh_draw_hooks::VertexFlags;
    mesh.vertexLitColour = mesh_draw_hooks::VertexLitColour;
    mesh.lightSet = mesh_draw_hooks::BatchLightSet;
    mesh.applyLightSetOnce = mesh_draw_hooks::LightOnce;
    mesh.emitTriangle = mesh_draw_hooks::EmitFace;
    mesh.normalTable = VX::kNormalTable;
    SetMeshDrawHooks(&mesh);
}

}  // namespace wiring
