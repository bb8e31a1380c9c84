// The 3D view host: detail options, the view's light set and camera, the
// nesting-counted frame and what is composed onto it before it is shown.
#include "world/view3d.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "base/hooktable.h"
#include "base/numbertext.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "world/kovracamera.h"
#include "world/lakeview.h"
#include "world/shell_answers.h"

namespace world {

DetailOptions gDetailOptions[2];
ViewHostHooks gViewHost;
KV_HOOK_TABLE(ViewHostHooks, gViewHost, FishingLoopCurrent, NavigationLoopCurrent);

namespace {

constexpr const char* kRecordSections[2] = {"HardwareOptions", "SoftwareOptions"};
// The "display mode type" the view tests: the kind of the main surface.
constexpr u32 kKindDirect3D = GFXSurface::kKindDirect3D;
constexpr u32 kKindGlide = GFXSurface::kKindGlide;
constexpr i32 kCursorSize = 32;
constexpr i32 kOverlayWidth = 64, kOverlayHeight = 32;

struct LineGroup {
    std::vector<Point3F> points;
    std::vector<i32> pairs;
    u32 colour;
};

struct WindowPalette {
    const GS3DBuffer* buffer;
    i32 id;
    u32 lastUse;
};

struct ViewState {
    std::unique_ptr<LightSet> lights;
    std::unique_ptr<GS3DCamera> ownCamera;  // the plain camera
    GS3DCamera* camera = nullptr;
    i32 nesting = 0;
    bool frameBegun = false;
    std::vector<LineGroup> lines;

    // Game cursor.
    i32 kind = 0;
    i32 image = -2;
    i32 hotX = 0, hotY = 0;
    i32 priority = 0;
    GSBitmapTable* cursors = nullptr;
    bool cursorsFailed = false;
    // The cursor and overlay buffers join the library's buffer ring, whose
    // clean-up at exit deletes them: they are not owned here.
    GS3DBuffer* cursorBuffer = nullptr;

    // Frame-rate overlay and the settings read once.
    i32 fps = -1;
    i32 mono = -1;
    GS3DBuffer* overlay = nullptr;
    GSFont* font = nullptr;
    f32 rate = 0.0f;
    u32 lastTick = 0;
    bool ticking = false;

    // Window buffers and the palette ids their tiles are drawn with.
    std::vector<WindowPalette> windowPalettes;
    u32 paletteUses = 0;
};
ViewState g;

MainWindow& Main() { return gMainWindow; }

// A 3D buffer's colours: its 3D palette's, else the buffer's own; null without either.
const GSPalette* PaletteOf(GS3DBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    if (buffer->Palette() != nullptr) return &buffer->Palette()->library;
    return buffer->palette;
}

bool FishingLoop() { return gViewHost.FishingLoopCurrent(); }
bool SceneLoop() { return gViewHost.FishingLoopCurrent() || gViewHost.NavigationLoopCurrent(); }

u32 SurfaceKind(GS3DBuffer* buffer) {
    return buffer != nullptr && buffer->Surface() != nullptr ? buffer->Surface()->kind : 0xFFFFFFFFu;
}

i32 SettingOnce(i32* cached, const char* key) {
    if (*cached < 0) *cached = GetIniInt(nullptr, key, 0, nullptr);
    return *cached;
}

f32 ReadFraction(const char* section, const char* key, f32 fallback) {
    f64 read = fallback;
    ParseFloat(GetIniString(section, key, FormatFixed(fallback, 6).c_str(), nullptr), &read);
    const f32 value = static_cast<f32>(read);
    if (!(value >= 0.0f)) return 0.0f;  // NaN too
    return value > 1.0f ? 1.0f : value;
}

void WriteFraction(const char* section, const char* key, f32 value) {
    PutIniString(section, key, FormatFixed(value, 6).c_str(), nullptr);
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

// The layer's tiles, made on first use with the buffer's picture in them
// (new tiles are blank until an update copies the buffer into them).
bool EnsureTiles(GS3DBuffer* layer) {
    if (layer->tiles != nullptr) return true;
    if (!layer->AllocateTiles(64, 64)) return false;
    const GSRect whole{0, 0, layer->width, layer->height};
    layer->Update(&whole);
    return true;
}

// Draws a 2D layer into the frame at (x, y) of the frame, blended or not.
void DrawLayer(GS3DBuffer* frame, GS3DBuffer* layer, i32 x, i32 y, bool blend, f32 depth) {
    if (!EnsureTiles(layer)) return;
    const i32 ox = layer->originX, oy = layer->originY;
    layer->originX = -x;
    layer->originY = -y;
    const u32 was = blend ? frame->SetRenderFlags(RenderFlag::kTranslucent, true)
                          : frame->ClearRenderFlags(RenderFlag::kTranslucent, true);
    // A face sets its textured flag without sending it to the surface; the
    // software rasteriser samples a texture only in texture mode, so the
    // layer's tiles are drawn with the mode sent (else each tile is a box of
    // one colour).
    const u32 textured = frame->SetRenderFlags(RenderFlag::kTextured, true);
    frame->Draw2DBuffer(layer, Point3F{1.0f, 1.0f, depth});
    if (textured == 0) frame->ClearRenderFlags(RenderFlag::kTextured, true);
    if (blend && was == 0) frame->ClearRenderFlags(RenderFlag::kTranslucent, true);
    if (!blend && was != 0) frame->SetRenderFlags(RenderFlag::kTranslucent, true);
    layer->originX = ox;
    layer->originY = oy;
}

GS3DBuffer* ControlPanelBuffer() {
    if (!gScreenHooks.ControlPanelLoaded()) return nullptr;
    GSInterface* panel = gScreenHooks.ControlPanelInterface();
    if (panel == nullptr) return nullptr;
    return dynamic_cast<GS3DBuffer*>(panel->buffer);
}

// The window buffers of the library's ring drawn on one window (null: on
// none) into the frame, at their place relative to the main window.
void DrawWindowBuffers(GS3DBuffer* frame, win::HWND window) {
    win::POINT mainOrigin{0, 0};
    win::ClientToScreen(Main().childWindow, &mainOrigin);
    GSBuffer* first = GSBuffer::GetDefault();
    for (GSBuffer* b = first->next; b != nullptr && b != first; b = b->next) {
        if (b->type != GSBuffer::k3D || b == frame || b == Main().mainBuffer || b == Main().deviceBuffer) continue;
        auto* layer = static_cast<GS3DBuffer*>(b);
        // The cursor and the overlay are drawn on their own; a primary buffer has no tiles.
        if (layer->primary != 0 || layer == g.cursorBuffer || layer == g.overlay) continue;
        if (layer->window != window || (layer->Surface() == nullptr && layer->tiles == nullptr)) continue;
        if ((layer->renderFlags & RenderFlag::kTransparentTexels) != 0) continue;  // hidden
        // A buffer shows its origin at its window's top left corner: the
        // control panel's strip, on the view's window, is placed by its origin
        // at the view's bottom edge.
        i32 x = -layer->originX, y = -layer->originY;
        if (window != nullptr) {
            win::POINT at{0, 0};
            win::ClientToScreen(window, &at);
            x += at.x - mainOrigin.x;
            y += at.y - mainOrigin.y;
        }
        if (!EnsureTiles(layer)) continue;
        PrepareWindowPalette(layer);
        DrawLayer(frame, layer, x, y, (layer->renderFlags & RenderFlag::kTranslucent) != 0, 0.92f);
    }
}

// The window buffers composed over the view as the window manager shows the
// windows in a window: first those on the view's own window (the control
// panel's strip) and those on none, then the visible windows above the view,
// from the lowest up, so that each covers what lies under it.
void DrawWindowsInZOrder(GS3DBuffer* frame) {
    win::HWND main = Main().childWindow;
    if (main != nullptr) DrawWindowBuffers(frame, main);
    DrawWindowBuffers(frame, nullptr);
    if (main == nullptr) return;
    for (win::HWND w = win::GetWindow(main, win::GW_HWNDPREV); w != nullptr; w = win::GetWindow(w, win::GW_HWNDPREV))
        if (win::IsWindowVisible(w)) DrawWindowBuffers(frame, w);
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

bool LoadCursorImages() {
    if (g.cursors != nullptr) return true;
    if (g.cursorsFailed) return false;
    g.cursors = LoadBitmapTable("Cursors.gsb", 0);
    // The table reads its header lazily: a missing or bad file shows as no bitmaps.
    if (g.cursors != nullptr) {
        g.cursors->GetBitmap(GSB_HEADER);
        if (g.cursors->count <= 0) {
            g.cursors->Remove();
            g.cursors = nullptr;
        }
    }
    g.cursorsFailed = g.cursors == nullptr;
    return !g.cursorsFailed;
}

void RedrawCursor() {
    GS3DBuffer* main = Main3DBuffer();
    if (!g.cursorBuffer) {
        g.cursorBuffer = new GS3DBuffer(kCursorSize, kCursorSize, 8, true);
        g.cursorBuffer->AllocateTiles(kCursorSize, kCursorSize);
    }
    GS3DBuffer* c = g.cursorBuffer;
    if (const GSPalette* colours = PaletteOf(main))
        c->SetPalette(colours);
    else if (g.cursors->palette != nullptr) c->SetPalette(g.cursors->palette);
    c->Clear(0);
    if (g.image >= 0) {
        if (const GSBitmap* bitmap = g.cursors->GetBitmap(g.image)) c->Draw(bitmap, 0, 0, 0);
    }
    GSRect whole{0, 0, kCursorSize, kCursorSize};
    c->Update(&whole);
}

// The palette ids a window buffer's tiles are drawn with while its palette
// lies in the window slot of the view's palette bank: one of 32 per buffer,
// the one used longest ago taken over when all are given.
constexpr i32 kFirstWindowPaletteId = -1000, kWindowPaletteIds = 32;

i32 WindowPaletteId(const GS3DBuffer* window) {
    ++g.paletteUses;
    WindowPalette* oldest = nullptr;
    for (WindowPalette& p : g.windowPalettes) {
        if (p.buffer == window) {
            p.lastUse = g.paletteUses;
            return p.id;
        }
        if (oldest == nullptr || p.lastUse < oldest->lastUse) oldest = &p;
    }
    if (static_cast<i32>(g.windowPalettes.size()) < kWindowPaletteIds) {
        const i32 id = kFirstWindowPaletteId + static_cast<i32>(g.windowPalettes.size());
        g.windowPalettes.push_back(WindowPalette{window, id, g.paletteUses});
        return id;
    }
    oldest->buffer = window;
    oldest->lastUse = g.paletteUses;
    return oldest->id;
}

// The window's tiles take the id (-1: the view's palette, into which their
// colours are then remapped); a change of id copies the whole buffer into
// the tiles again, its own colour numbers or remapped ones.
void BindWindowPalette(GS3DBuffer* window, i32 id) {
    if (window->paletteTag == id) return;
    window->paletteTag = id;
    if (window->tiles == nullptr) return;
    const GSRect whole{0, 0, window->width, window->height};
    window->Update(&whole);
}

}  // namespace

// ---- detail options ----------------------------------------------------------------------

DetailOptions& CurrentDetailOptions() { return gDetailOptions[Main().IsHardwareRendering() ? 1 : 0]; }

void LoadDetailOptions() {
    for (i32 i = 0; i < 2; ++i) {
        DetailOptions& o = gDetailOptions[i];
        const char* s = kRecordSections[i];
        o.waterTrans = static_cast<u8>(ReadIniIntClamped(s, "WaterTrans", o.waterTrans, 0, 1));
        o.rain = static_cast<u8>(ReadIniIntClamped(s, "Rain", o.rain, 0, 1));
        o.walls = static_cast<u8>(ReadIniIntClamped(s, "Walls", o.walls, 0, 1));
        o.waterAnim = ReadIniIntClamped(s, "WaterAnim", o.waterAnim, 0, 2);
        o.culling = ReadFraction(s, "Culling", o.culling);
        o.visibleDist = ReadFraction(s, "VisibleDist", o.visibleDist);
    }
}

void SaveDetailOptions() {
    for (i32 i = 0; i < 2; ++i) {
        const DetailOptions& o = gDetailOptions[i];
        const char* s = kRecordSections[i];
        PutIniInt(s, "WaterTrans", o.waterTrans, nullptr);
        PutIniInt(s, "Rain", o.rain, nullptr);
        PutIniInt(s, "Walls", o.walls, nullptr);
        PutIniInt(s, "WaterAnim", o.waterAnim, nullptr);
        WriteFraction(s, "Culling", o.culling);
        WriteFraction(s, "VisibleDist", o.visibleDist);
    }
}

bool IsWaterTransparencyOn() {
    GS3DBuffer* buffer = Main3DBuffer();
    if (buffer == nullptr || buffer->Surface() == nullptr) return false;
    return (buffer->Surface()->GetAccelerationLevel() & 1) != 0 && gDetailOptions[1].waterTrans != 0;
}

// ---- the view ----------------------------------------------------------------------------

ViewCameraMaker& PlainCameraMaker() { return gPlainMaker; }

GS3DBuffer* Main3DBuffer() { return Main().IsHardwareRendering() ? Main().deviceBuffer : Main().mainBuffer; }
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
    if (Main().IsHardwareRendering() || force) {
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
    MainWindow& m = Main();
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
            if (ControlPanelBuffer() != nullptr) area.height -= gScreenHooks.ControlPanelHeight();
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

// ---- game cursor --------------------------------------------------------------------------

void SetGameCursor(i32 kind, i32 priority) {
    bool accepted = true;
    if (priority == -1) {
        g.priority = 0;
    } else if (priority >= g.priority) {
        g.priority = priority;
    } else {
        accepted = false;
    }
    // Kind 32513 stands for the system's arrow, which is also set as the system cursor.
    if (kind == 32513) {
        win::SetCursor(win::LoadCursorA(nullptr, win::IDC_ARROW));
    }
    if (!accepted) return;
    g.kind = kind;
    i32 image = g.image, hotX = g.hotX, hotY = g.hotY;
    switch (kind) {
        case 0: case -4: image = 0; hotX = 0; hotY = 0; break;
        case 1: image = 1; hotX = 7; hotY = 8; break;
        case 2: image = 4; hotX = 12; hotY = 4; break;
        case -5: image = 3; hotX = 16; hotY = 16; break;
        case 32513: image = 2; hotX = 4; hotY = 12; break;
        case -2: image = -2; break;
        default: break;
    }
    if (!LoadCursorImages()) return;
    if (kind == -3) {
        if (g.cursorBuffer) RedrawCursor();
        return;
    }
    if (image == g.image) return;
    g.image = image;
    g.hotX = hotX;
    g.hotY = hotY;
    RedrawCursor();
}

i32 GameCursorKind() { return g.kind; }
i32 GameCursorImage() { return g.image; }
i32 GameCursorPriority() { return g.priority; }
GS3DBuffer* GameCursorBuffer() { return g.cursorBuffer; }

void DrawGameCursor() {
    GS3DBuffer* frame = Main3DBuffer();
    if (!g.cursorBuffer || frame == nullptr) return;
    win::POINT at{0, 0};
    win::GetCursorPos(&at);
    if (Main().childWindow != nullptr) win::ScreenToClient(Main().childWindow, &at);
    DrawLayer(frame, g.cursorBuffer, at.x - g.hotX, at.y - g.hotY, true, 1.0f);
}

// ---- frame-rate overlay -----------------------------------------------------------------

f32 SmoothFrameRate(f32 previous, u32 frameMs, i32 setting) {
    if (frameMs == 0 || frameMs >= 1000) return previous;
    const f32 fps = 1000.0f / static_cast<f32>(frameMs);
    return setting == 2 ? fps : previous + (fps - previous) * 0.1f;
}

std::string FrameRateText(f32 fps) {
    const i32 whole = static_cast<i32>(fps);
    const i32 tenths = static_cast<i32>((fps - static_cast<f32>(whole)) * 10.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%2d.%d", whole, tenths);
    return text;
}

GS3DBuffer* FpsOverlayBuffer() { return g.overlay; }
f32 FpsOverlayRate() { return g.rate; }

void DrawFpsOverlay() {
    if (SettingOnce(&g.fps, "FPS") == 0) return;
    if (gInput.keyCode == 'F' && gInput.modifiers == GSMOD_CONTROL) {
        g.fps ^= 3;
        gInput.keyCode = 0;
    }
    GS3DBuffer* frame = Main3DBuffer();
    if (!g.overlay) {
        g.overlay = new GS3DBuffer(kOverlayWidth, kOverlayHeight, 8, true);
        g.overlay->AllocateTiles(kOverlayWidth, kOverlayHeight);
        if (const GSPalette* colours = PaletteOf(frame)) g.overlay->SetPalette(colours);
        win::HFONT face = win::CreateFontA(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        g.font = GSFont::Add(face, 0);
    }
    const u32 now = win::timeGetTime();
    if (g.ticking) g.rate = SmoothFrameRate(g.rate, now - g.lastTick, g.fps);
    g.lastTick = now;
    g.ticking = true;

    GS3DBuffer* o = g.overlay;
    const GSPalette* pal = PaletteOf(o);
    i32 grey = 0;
    if (pal != nullptr) {
        // The entry nearest grey 64 makes the background.
        i32 best = 1 << 30;
        for (i32 i = 0; i < 256; ++i) {
            const GSPaletteEntry& e = pal->entries[i];
            const i32 d = (e.red - 64) * (e.red - 64) + (e.green - 64) * (e.green - 64) + (e.blue - 64) * (e.blue - 64);
            if (d < best) {
                best = d;
                grey = i;
            }
        }
    }
    GSBuffer* previous = GSBuffer::SetCurrent(o);
    o->Clear(static_cast<u32>(grey));
    if (g.font != nullptr) {
        o->SetFont(g.font);
        const std::string text = FrameRateText(g.rate);
        o->SetColor(10);
        for (const GSPoint at : {GSPoint{2, 2}, GSPoint{4, 2}, GSPoint{4, 4}, GSPoint{2, 4}})
            o->DrawText(text.c_str(), at.x, at.y);
        o->SetColor(235);
        o->DrawText(text.c_str(), 3, 3);
    }
    GSBuffer::SetCurrent(previous);
    GSRect whole{0, 0, kOverlayWidth, kOverlayHeight};
    o->Update(&whole);
    if (frame == nullptr) return;
    // The program's menu bar lies over the frame's top rows (in a window as in
    // full screen): the figure goes just below it, where it can be read.
    const i32 top = MenuBarBottom();
    if (Main().IsHardwareFullScreen() || SceneLoop())
        DrawLayer(frame, o, 0, top, false, 0.95f);
    else if (frame->bytesPerPixel == o->bytesPerPixel) {  // the copy does not convert depths
        GSRect at{0, top, kOverlayWidth, kOverlayHeight};
        o->Prepare(0);
        o->CopyTo(&whole, frame, &at);
        o->Unprepare(0);
    }
}

// ---- palettes and windows ------------------------------------------------------------------

GSPaletteEntry MonochromeEntry(const GSPaletteEntry& entry, u32 channels) {
    i32 grey = (entry.red + entry.green + entry.blue) / 3 + 32;
    if (grey > 255) grey = 255;
    if (grey == 32) grey = 0;
    if ((channels & 7) == 0) channels = 7;
    const u8 v = static_cast<u8>(grey);
    return GSPaletteEntry{(channels & 1) ? v : u8{0}, (channels & 2) ? v : u8{0}, (channels & 4) ? v : u8{0},
                          entry.flags};
}

void PrepareWindowPalette(GS3DBuffer* window) {
    GS3DBuffer* main = Main3DBuffer();
    const GSPalette* colours = PaletteOf(window);
    if (colours == nullptr || main == nullptr) return;
    if (gInput.keyCode == 'M' && gInput.modifiers == (GSMOD_CONTROL | GSMOD_SHIFT)) {
        g.mono = SettingOnce(&g.mono, "MonoChromeMenus") != 0 ? 0 : 1;
        gInput.keyCode = 0;
    }
    GFXPalette* bank = main->PaletteBank();
    if (bank == nullptr) return;
    GFXPaletteSet* slot = nullptr;
    for (GFXPaletteSet& set : bank->sets) {
        if (set.type == 6 || set.type == 7) {
            slot = &set;
            break;
        }
    }
    // A bank without a window slot takes one in its first free set: without
    // it the window would be drawn in the view's colours, its light greys
    // and white the nearest the lake's palette has.
    if (slot == nullptr && bank->setCount < static_cast<u32>(GFXPalette::kMaxSets)) {
        slot = &bank->sets[bank->setCount];
        *slot = GFXPaletteSet{};
        slot->type = 7;
    }
    if (slot == nullptr) {
        BindWindowPalette(window, -1);
        return;
    }
    // The device looks the slot up only among the bank's sets in use.
    const auto index = static_cast<u32>(slot - bank->sets);
    if (index >= bank->setCount) bank->setCount = index + 1;
    slot->type ^= 1;
    slot->id = WindowPaletteId(window);
    const bool mono = SettingOnce(&g.mono, "MonoChromeMenus") != 0;
    const u32 channels = (window->renderFlags >> 8) & 7;
    for (i32 i = 0; i < 256; ++i) {
        GSPaletteEntry e = colours->entries[i];
        if (mono) e = MonochromeEntry(e, channels);
        slot->colors[i] = GFXPaletteEntry{e.red, e.green, e.blue, e.flags};
    }
    main->SendPaletteBank();
    BindWindowPalette(window, slot->id);
}

void FlipWithHiddenChildren() {
    MainWindow& m = Main();
    GS3DBuffer* buffer = Main3DBuffer();
    win::HWND parent = m.parentWindow;
    std::vector<win::HWND> hidden;
    if (parent != nullptr) {
        for (win::HWND w = win::GetWindow(parent, win::GW_CHILD); w != nullptr; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
            if (w == m.childWindow || !win::IsWindowVisible(w)) continue;
            win::SetPropA(w, "Render", reinterpret_cast<win::HANDLE>(1));
            hidden.push_back(w);
        }
        for (win::HWND w : hidden) win::ShowWindow(w, win::SW_HIDE);
    }
    if (buffer != nullptr) buffer->FlipDevice();
    for (win::HWND w : hidden) {
        if (win::GetPropA(w, "Render") == nullptr) continue;
        win::RemovePropA(w, "Render");
        win::ShowWindow(w, win::SW_SHOWNA);
    }
}

void DrawInterfaceOn3DView(GSBuffer* buffer, i32 tileWidth, i32 tileHeight) {
    if (buffer == nullptr) return;
    auto* layer = dynamic_cast<GS3DBuffer*>(buffer);
    GSRect whole{0, 0, buffer->width, buffer->height};
    if (!Main().IsHardwareFullScreen()) {
        // Shown on its own window: tiles left from hardware full screen would
        // take its pictures from now on, and the window would keep what it
        // showed before the switch.
        if (layer != nullptr && layer->primary == 0) layer->FreeTiles();
        buffer->Update(&whole);
        return;
    }
    if (Main3DBuffer() == nullptr || layer == nullptr) return;
    // The frame draws a window buffer from its tiles: made here, before the
    // update fills them, they hold the buffer's picture from the first frame.
    if (!layer->AllocateTiles(tileWidth, tileHeight)) return;
    PrepareWindowPalette(layer);
    buffer->Update(&whole);
}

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

namespace app_world_hooks {

void Setup3DView() { ::world::Setup3DView(); }

void Begin3DFrame(i32 flags) { ::world::Begin3DFrame(flags != 0); }

void ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode) {
    ::world::ApplyPaletteToView(static_cast<GSBuffer*>(view), palette, mode);
}

i32 SetGameCursor(i32 kind, i32 priority) {
    const i32 previous = GameCursorKind();
    ::world::SetGameCursor(kind, priority);
    return previous;
}

}  // namespace app_world_hooks

void ResetView3DForTesting() {
    // The game camera made for the view goes with it (the plain one is the
    // view's own and goes with g).
    if (g.camera != nullptr && g.camera == gKovraCamera) DestroyGameCameraForTesting();
    if (g.cursors != nullptr) g.cursors->Remove();
    if (g.font != nullptr) g.font->Remove();
    delete g.cursorBuffer;
    delete g.overlay;
    g = ViewState{};
    VertexBatch::ClearLines();
    for (DetailOptions& o : gDetailOptions) o = DetailOptions{};
}

}  // namespace world
