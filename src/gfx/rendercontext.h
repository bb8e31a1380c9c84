// The render context: what one 3D drawing pass needs, tied together: the
// target surface, the camera, the light set and the vertex batch. The 3D
// buffer owns one and brackets each frame's 3D drawing with Begin and End,
// which lock the surface (only on the first of nested locks), start the
// camera's scene and the light set, and undo it all in reverse order.
//
// It sits in the graphics layer because it locks the surface; the camera,
// the light set and the vertex batch belong to the 3D engine above, which
// installs the few operations the context needs of them as hooks
// (SetRenderContextHooks) when the program starts.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"

class GFXSurface;
class LightSet;
class VertexBatch;
namespace VX {
class Camera;
}
struct RenderContext;

struct RenderContextHooks {
    // The camera's scene: pushes its transforms and marks it active; pops
    // them and marks it inactive.
    void (*beginScene)(VX::Camera* camera) = KV_HOOK_REQUIRED(RenderContextHooks, beginScene);
    void (*endScene)(VX::Camera* camera) = KV_HOOK_REQUIRED(RenderContextHooks, endScene);
    // The camera's integer viewport rectangle (left, top, right, bottom).
    void (*cameraViewport)(const VX::Camera* camera, i32 out[4]) = KV_HOOK_REQUIRED(RenderContextHooks, cameraViewport);
    // The light set: every light's cached state stale and the set active;
    // the set inactive.
    void (*beginLighting)(LightSet* lights) = KV_HOOK_REQUIRED(RenderContextHooks, beginLighting);
    void (*endLighting)(LightSet* lights) = KV_HOOK_REQUIRED(RenderContextHooks, endLighting);
    // Binds the batch for a pass: its owning context, its viewport (four
    // floats; null leaves the batch's own) and its target surface.
    void (*bindBatch)(VertexBatch* batch, RenderContext* owner, const f32* viewport, GFXSurface* surface) = KV_HOOK_REQUIRED(RenderContextHooks, bindBatch);
    // Destroys a batch the context owns.
    void (*deleteBatch)(VertexBatch* batch) = KV_HOOK_REQUIRED(RenderContextHooks, deleteBatch);
};
// Installs the hooks (null: none). A missing hook is skipped.
void SetRenderContextHooks(const RenderContextHooks* hooks);

struct RenderContext {
    RenderContext() = default;
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;
    // Deletes the batch when the context owns it.
    ~RenderContext();

    // All pointers null, both flags 0 (an owned batch is not deleted).
    void Reset();
    // Deletes the old batch when it is owned, stores the new one, not owned.
    void SetBatch(VertexBatch* newBatch);
    // Binds the batch (this context, the camera's viewport as floats, the
    // surface); a counted lock of the surface (selector 1 when the mode is
    // 1, else 0); the camera's scene; the light set; active.
    void Begin(u8 mode);
    // The light set, the camera's scene, the counted unlock; inactive.
    void End();

    // Fields, in order.
    GFXSurface* surface = nullptr;  // not owned
    VX::Camera* camera = nullptr;   // not owned
    LightSet* lights = nullptr;     // not owned
    VertexBatch* batch = nullptr;
    u8 ownsBatch = 0;               // the batch is deleted with the context
    u8 active = 0;                  // between Begin and End
};
