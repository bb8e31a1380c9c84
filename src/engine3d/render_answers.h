// The 3D engine's answers to the graphics layer's hooks: the render
// context's camera, light-set and batch operations, and the mesh face
// drawers' access to the vertex batch and the light set.
#pragma once

#include "core/mathlib.h"
#include "gfx/matfill.h"
#include "gfx/rendercontext.h"

namespace render_context_hooks {
void BeginScene(VX::Camera* camera);
void EndScene(VX::Camera* camera);
void CameraViewport(const VX::Camera* camera, i32 out[4]);
void BeginLighting(LightSet* lights);
void EndLighting(LightSet* lights);
void BindBatch(VertexBatch* batch, RenderContext* owner, const f32* viewport, GFXSurface* surface);
void DeleteBatch(VertexBatch* batch);
}  // namespace render_context_hooks

namespace mesh_draw_hooks {
u32* BatchFlags(VertexBatch* batch);
u32 VertexFlags(VertexBatch* batch, u32 index);
void VertexLitColour(VertexBatch* batch, u32 index, f32 out[3]);
LightSet* BatchLightSet(VertexBatch* batch);
void LightOnce(VertexBatch* batch, u32 index, LightSet* lights, const LightingInput* input);
void EmitFace(VertexBatch* batch, const MeshFace* face, u32 firstVertex);
}  // namespace mesh_draw_hooks
