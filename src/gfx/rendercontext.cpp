/*
 * Carries out a 3D pass on whatever surface, camera, lights and batch a context holds, reaching
 * all but the surface through one hook table shared by every context. Begin binds the batch, locks
 * the surface, then starts the scene and the lighting; End closes lighting and scene before it
 * unlocks. End tests the pointers afresh, so they must stay the same between the two calls.
 */
#include "gfx/rendercontext.h"

#include "base/hooktable.h"
#include "gfx/surface.h"

namespace {

RenderContextHooks gRenderContextHooks{};
KV_HOOK_TABLE(RenderContextHooks, gRenderContextHooks, beginScene, endScene, cameraViewport, beginLighting, endLighting, bindBatch,
              deleteBatch);

void DeleteBatch(VertexBatch* batch) {
    if (batch != nullptr && gRenderContextHooks.deleteBatch != nullptr) gRenderContextHooks.deleteBatch(batch);
}

}  // namespace

void SetRenderContextHooks(const RenderContextHooks* newHooks) {
    // The table is copied, so the caller's struct need not outlive the call.
    gRenderContextHooks = newHooks != nullptr ? *newHooks : RenderContextHooks{};
}

RenderContext::~RenderContext() {
    if (ownsBatch) DeleteBatch(batch);
}

void RenderContext::Reset() {
    surface = nullptr;
    camera = nullptr;
    lights = nullptr;
    batch = nullptr;
    ownsBatch = 0;
    active = 0;
}

void RenderContext::SetBatch(VertexBatch* newBatch) {
    // Passing the batch already held deletes nothing but still drops ownership, so the destructor
    // will then leave it alone.
    if (ownsBatch && batch != newBatch) DeleteBatch(batch);
    batch = newBatch;
    ownsBatch = 0;
}

void RenderContext::Begin(u8 mode) {
    // A context may begin before the 3D buffer has a camera, a light set or a
    // batch: whatever is missing is left out.
    if (batch != nullptr && gRenderContextHooks.bindBatch != nullptr) {
        f32 viewport[4];
        const f32* view = nullptr;
        if (camera != nullptr && gRenderContextHooks.cameraViewport != nullptr) {
            i32 rect[4] = {0, 0, 0, 0};
            gRenderContextHooks.cameraViewport(camera, rect);
            for (int i = 0; i < 4; ++i) viewport[i] = static_cast<f32>(rect[i]);
            view = viewport;
        }
        // The view points at a local array, valid only during this call.
        gRenderContextHooks.bindBatch(batch, this, view, surface);
    }
    if (surface != nullptr) surface->LockCounted(mode == 1 ? 1u : 0u);
    if (camera != nullptr && gRenderContextHooks.beginScene != nullptr) gRenderContextHooks.beginScene(camera);
    if (lights != nullptr && gRenderContextHooks.beginLighting != nullptr) gRenderContextHooks.beginLighting(lights);
    active = 1;
}

void RenderContext::End() {
    if (lights != nullptr && gRenderContextHooks.endLighting != nullptr) gRenderContextHooks.endLighting(lights);
    if (camera != nullptr && gRenderContextHooks.endScene != nullptr) gRenderContextHooks.endScene(camera);
    if (surface != nullptr) surface->UnlockCounted();
    active = 0;
}
