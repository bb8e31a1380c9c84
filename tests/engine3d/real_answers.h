// The engine3d layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "engine3d/enginehooks.h"
#include "gfx/matfill.h"
#include "gfx/rendercontext.h"

inline void FillRealEngineHooks(const Point3F* normalTable) {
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
    mesh.normalTable = normalTable;
    SetMeshDrawHooks(&mesh);
}
