// The 3D view host: the view's light set and camera, the nesting-counted
// frame and what is composed onto it before it is shown (the game cursor,
// the frame-rate overlay and the windows over the view: gamecursor.cpp,
// fpsoverlay.cpp, viewwindows.cpp).
#include "world/view3d.h"

#include <memory>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "applib/buffer.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "base/hooktable.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "world/detailoptions.h"
#include "world/fpsoverlay.h"
#include "world/gamecursor.h"
#include "world/kovracamera.h"
#include "world/lakeview.h"
#include "world/mainbuffer.h"
#include "world/shell_answers.h"
#include "world/viewlayer.h"
#include "world/viewwindows.h"

namespace world {

ViewHostHooks gViewHostHooks;
KV_HOOK_TABLE(ViewHostHooks, gViewHostHooks, FishingLoopCurrent, NavigationLoopCurrent);

namespace {

// The "display mode type" the view tests: the kind of the main surface.
constexpr u32 kKindDirect3D = GFXSurface::kKindDirect3D;
constexpr u32 kKindGlide = GFXSurface::kKindGlide;

struct LineGroup {
    std::vector<Point3F> points;
    std::vector<i32> pairs;
    u32 colour;
};

struct ViewState {
    std::unique_ptr<LightSet> lights;
    std::unique_ptr<GS3DCamera> ownCamera;  // the plain camera
    GS3DCamera* camera = nullptr;
    i32 nesting = 0;
    bool frameBegun = false;
    std::vector<LineGroup> lines;
};
ViewState g;

bool FishingLoop() { return gViewHostHooks.FishingLoopCurrent(); }

u32 SurfaceKind(GS3DBuffer* buffer) {
    return buffer != nullptr && buffer->Surface() != nullptr ? buffer->Surface()->kind : 0xFFFFFFFFu;
}

class PlainMaker final : public ViewCameraMaker {
public:
    GS3DCamera* MakeCamera(GS3DBuffer* buffer) override {
        g.ownCamera = std::make_unique<GS3DCamera>(buffer->width, buffer->height);
        return g.ownCamera.get();
    }
};

PlainMaker gPlainMaker;

bool CameraFrameFromView(CameraFrame* out) {
    GS3DCamera* camera = g.camera;
    if (camera == nullptr) return false;
    camera->UpdateTransform();
    const Point3F x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    out->position = camera->position;
    RotateVector(&y, &camera->transform, &out->forward);
    RotateVector(&z, &camera->transform, &out->up);
    RotateVector(&x, &camera->transform, &out->right);
    out->heading = camera->rotation.z;
    const f32 near = camera->nearPlane > 0.0f ? camera->nearPlane : 1.0f;
    out->halfExtentUp = camera->viewHeight * 0.5f / near;
    out->halfExtentRight = camera->viewWidth * 0.5f / near;
    return true;
}

// The background face: the whole buffer at depth 0.001 in colour 254.
void DrawBackground(GS3DBuffer* buffer) {
    GFXSurface* s = buffer->Surface();
    if (s == nullptr) return;
    GFXRasterTable* rt = s->rasterTable;
    const f32 w = static_cast<f32>(buffer->width), h = static_cast<f32>(buffer->height);
    const ProjectedVertex corners[4] = {{0, 0, 0.001f}, {w, 0, 0.001f}, {w, h, 0.001f}, {0, h, 0.001f}};
    const TextureCoord tex{0, 0};
    const VertexColour shade{0, 0, 0, 0, 0};
    rt->SetColourIndex(s, 254, -1);
    for (const ProjectedVertex& v : corners) rt->AddVertexTexColour(s, &v, &tex, &shade, 0);
    rt->EmitPolygon(s);
}

GS3DBuffer* ControlPanelBuffer() {
    if (!gAppScreenHooks.ControlPanelLoaded()) return nullptr;
    GSInterface* panel = gAppScreenHooks.ControlPanelInterface();
    if (panel == nullptr) return nullptr;
    return dynamic_cast<GS3DBuffer*>(panel->buffer);
}

void DrawQueuedLines(GS3DBuffer* buffer) {
    VertexBatch* batch = buffer->batch;
    if (batch != nullptr && buffer->context.camera != nullptr) {
        for (const LineGroup& group : g.lines) {
            batch->NewFrame();
            batch->AddPoints(static_cast<i32>(group.points.size()), group.points.data());
            if (batch->Count() < static_cast<i32>(group.points.size())) continue;
            for (std::size_t i = 0; i + 1 < group.pairs.size(); i += 2)
                batch->QueueLine(group.pairs[i], group.pairs[i + 1], group.colour);
        }
        batch->FlushLines();
    }
    VertexBatch::ClearLines();
    g.lines.clear();
}

}  // namespace

// ---- the view ----------------------------------------------------------------------------

ViewCameraMaker& PlainCameraMaker() { return gPlainMaker; }

LightSet* SceneLightSet() { return g.lights.get(); }
GS3DCamera* ViewCamera() { return g.camera; }

void Setup3DView(ViewCameraMaker& maker) {
    GS3DBuffer* buffer = Main3DBuffer();
    if (!g.lights) {
        g.lights = std::make_unique<LightSet>();
        g.lights->ambient[0] = g.lights->ambient[1] = g.lights->ambient[2] = 1.0f;
    }
    if (buffer == nullptr) return;
    if (g.camera == nullptr) {
        g.camera = maker.MakeCamera(buffer);
        if (g.camera == nullptr) return;
    }
    // Direct3D's viewport takes one pixel more on the right and at the bottom.
    const i32 extra = SurfaceKind(buffer) == kKindDirect3D ? 1 : 0;
    g.camera->viewport[0] = 0;
    g.camera->viewport[1] = 0;
    g.camera->viewport[2] = buffer->width + extra;
    g.camera->viewport[3] = buffer->height + extra;
    if (buffer->camera != g.camera) {
        buffer->SetCamera(g.camera);
        buffer->SetLightSet(g.lights.get());
    }
}

void SetViewCameraPose(const Point3F& position, f32 heading, f32 pitch) {
    if (g.camera == nullptr) return;
    g.camera->position = position;
    g.camera->rotation = Point3F{pitch, 0.0f, heading};
    g.camera->Apply();
}

i32 FrameNesting() { return g.nesting; }

void Begin3DFrame(bool force) {
    if (g.nesting++ != 0) return;
    Setup3DView();
    GS3DBuffer* buffer = Main3DBuffer();
    if (buffer == nullptr) return;
    buffer->MakeCurrent();
    if (gMainWindow.IsHardwareRendering() || force) {
        if (buffer->batch != nullptr) buffer->batch->NewFrame();
        buffer->BeginFrame();
        g.frameBegun = true;
        // Every frame starts on an empty depth buffer. On a device that draws
        // the windows into the frame (hardware full screen) the last frame's
        // menus and panels lie nearer than anything of the lake: left there,
        // they would hide the whole of the next scene.
        if (GFXSurface* s = buffer->Surface(); s != nullptr && s->rasterTable->ClearDepth != nullptr)
            s->rasterTable->ClearDepth(s);
    }
    if (!FishingLoop()) {
        if (GFXSurface* s = buffer->Surface()) {
            s->rasterTable->SetDepthTest(s, 0);
            buffer->ClearRenderFlags(RenderFlag::kShadeFlat, true);
            DrawBackground(buffer);
            s->rasterTable->SetDepthTest(s, 1);
        }
    } else {
        buffer->SetRenderFlags(RenderFlag::kShadeFlat, true);
        // The lake is drawn in list order (the water after the hulls, the rod
        // and the fish), so the frame needs the depth test: on the software
        // device the span buffer, which every frame's end turns off again.
        // Without it the water covers everything drawn before it.
        if (GFXSurface* s = buffer->Surface()) s->rasterTable->SetDepthTest(s, 1);
    }
}

void End3DFrame() {
    if (g.nesting <= 0) return;  // an end without a begin
    if (--g.nesting != 0) return;
    MainWindow& m = gMainWindow;
    GS3DBuffer* buffer = Main3DBuffer();
    if (buffer == nullptr) return;
    const bool hardwareFull = m.IsHardwareFullScreen();
    if (hardwareFull) {
        // The device shows nothing but this frame: everything the window
        // manager shows over the view elsewhere is composed into it, in the
        // same order. Without the depth test the order alone decides, as it
        // does on the screen.
        GFXSurface* s = buffer->Surface();
        if (s != nullptr) s->rasterTable->SetDepthTest(s, 0);
        if (CurrentLoop == &gMainProgramLoop && m.mainBuffer != nullptr && m.mainBuffer != buffer)
            DrawLayer(buffer, m.mainBuffer, 0, 0, false, 0.9f);
        DrawFpsOverlay();
        DrawWindowsInZOrder(buffer);
        DrawGameCursor();
        if (s != nullptr) s->rasterTable->SetDepthTest(s, 1);
    } else {
        DrawFpsOverlay();
    }
    if (g.frameBegun) {
        // The lines go through the batch while its render context is still bound.
        DrawQueuedLines(buffer);
        buffer->EndFrame();
    } else {
        g.lines.clear();
    }
    if (!hardwareFull) {
        // A device drawing into its window shows its back buffer there the
        // same way (a clipped copy to the window's part of the screen): left
        // out, nothing would ever show the 3D view. Under the 2D screens
        // (the main program loop) the window shows the software buffer's
        // screen instead: the device's frame holds only the background face
        // there, and it reaches the window also when the window is painted
        // (the screen then gets its whole picture back with this frame).
        // The control panel's strip shares the view's window: the view
        // stops above it, whatever the device.
        if (CurrentLoop == &gMainProgramLoop && m.mainBuffer != nullptr && buffer != m.mainBuffer) {
            GSRect whole{0, 0, m.mainBuffer->width, m.mainBuffer->height};
            m.mainBuffer->Update(&whole);
        } else {
            GSRect area{0, 0, buffer->width, buffer->height};
            if (ControlPanelBuffer() != nullptr) area.height -= gAppScreenHooks.ControlPanelHeight();
            buffer->Update(&area);
        }
    } else if (SurfaceKind(buffer) == kKindGlide) {
        FlipWithHiddenChildren();
    } else {
        buffer->FlipDevice();
    }
    g.frameBegun = false;
    buffer->MakeCurrent();
}

void Queue3DLines(const Point3F* points, i32 pointCount, const i32* pairs, i32 segmentCount, u32 colour) {
    if (points == nullptr || pairs == nullptr || pointCount <= 0 || segmentCount <= 0) return;
    LineGroup group{std::vector<Point3F>(points, points + pointCount), {}, colour};
    for (i32 i = 0; i < segmentCount; ++i) {
        const i32 a = pairs[2 * i], b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= pointCount || b >= pointCount) continue;
        group.pairs.push_back(a);
        group.pairs.push_back(b);
    }
    g.lines.push_back(std::move(group));
}

i32 Queued3DLineGroups() { return static_cast<i32>(g.lines.size()); }

// ---- the view's palette ------------------------------------------------------------------

void ApplyPaletteToView(GSBuffer* buffer, const GSPalette* palette, i32 flags) {
    GS3DBuffer* main = Main3DBuffer();
    if (palette == nullptr && buffer != nullptr && buffer != main) palette = buffer->palette;
    const i32 mode = flags == -1 ? 0 : flags;
    auto* view = buffer == nullptr ? main : dynamic_cast<GS3DBuffer*>(buffer);
    if (view == nullptr) {
        if (palette != nullptr) buffer->SetPalette(palette);
        buffer->RealizePalette(mode);
        return;
    }
    if (palette != nullptr) view->SetPalette(palette);
    GS3DBuffer::SetProgramPalette(view->Palette(), mode);
}

// ---- the view host's answers ------------------------------------------------------------

bool LakeView::GetCameraFrame(CameraFrame* out) const { return CameraFrameFromView(out); }

void ResetView3DForTesting() {
    // The game camera made for the view goes with it (the plain one is the
    // view's own and goes with g).
    if (g.camera != nullptr && g.camera == gKovraCamera) DestroyGameCameraForTesting();
    ResetGameCursorForTesting();
    ResetFpsOverlayForTesting();
    ResetViewWindowsForTesting();
    g = ViewState{};
    VertexBatch::ClearLines();
    for (DetailOptions& o : gDetailOptions) o = DetailOptions{};
}

}  // namespace world
