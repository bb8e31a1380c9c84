// The frame-rate overlay.
#include "world/fpsoverlay.h"

#include <cstdio>

#include "app/mainwindow.h"
#include "app/popups.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "engine3d/buffer3d.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "world/mainbuffer.h"
#include "world/view3d.h"
#include "world/viewlayer.h"

namespace world {

namespace {

constexpr i32 kOverlayWidth = 64, kOverlayHeight = 32;

struct OverlayState {
    i32 fps = -1;  // the setting "FPS", read once (-1: not yet)
    // The buffer joins the library's buffer ring, whose clean-up at exit
    // deletes it: it is not owned here.
    GS3DBuffer* buffer = nullptr;
    GSFont* font = nullptr;
    f32 rate = 0.0f;
    u32 lastTick = 0;
    bool ticking = false;
};
OverlayState gOverlay;

i32 FpsSetting() {
    if (gOverlay.fps < 0) gOverlay.fps = GetIniInt(nullptr, "FPS", 0, nullptr);
    return gOverlay.fps;
}

// The fishing or the navigation loop runs: the view shows the scene.
bool SceneLoop() { return gViewHostHooks.FishingLoopCurrent() || gViewHostHooks.NavigationLoopCurrent(); }

}  // namespace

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

GS3DBuffer* FpsOverlayBuffer() { return gOverlay.buffer; }
f32 FpsOverlayRate() { return gOverlay.rate; }

void DrawFpsOverlay() {
    if (FpsSetting() == 0) return;
    if (gInput.keyCode == 'F' && gInput.modifiers == GSMOD_CONTROL) {
        gOverlay.fps ^= 3;
        gInput.keyCode = 0;
    }
    GS3DBuffer* frame = Main3DBuffer();
    if (!gOverlay.buffer) {
        gOverlay.buffer = new GS3DBuffer(kOverlayWidth, kOverlayHeight, 8, true);
        gOverlay.buffer->AllocateTiles(kOverlayWidth, kOverlayHeight);
        if (const GSPalette* colours = PaletteOf(frame)) gOverlay.buffer->SetPalette(colours);
        win::HFONT face = win::CreateFontA(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        gOverlay.font = GSFont::Add(face, 0);
    }
    const u32 now = win::timeGetTime();
    if (gOverlay.ticking) gOverlay.rate = SmoothFrameRate(gOverlay.rate, now - gOverlay.lastTick, gOverlay.fps);
    gOverlay.lastTick = now;
    gOverlay.ticking = true;

    GS3DBuffer* o = gOverlay.buffer;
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
    if (gOverlay.font != nullptr) {
        o->SetFont(gOverlay.font);
        const std::string text = FrameRateText(gOverlay.rate);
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
    if (gMainWindow.IsHardwareFullScreen() || SceneLoop())
        DrawLayer(frame, o, 0, top, false, 0.95f);
    else if (frame->bytesPerPixel == o->bytesPerPixel) {  // the copy does not convert depths
        GSRect at{0, top, kOverlayWidth, kOverlayHeight};
        o->Prepare(0);
        o->CopyTo(&whole, frame, &at);
        o->Unprepare(0);
    }
}

void ResetFpsOverlayForTesting() {
    if (gOverlay.font != nullptr) gOverlay.font->Remove();
    delete gOverlay.buffer;
    gOverlay = OverlayState{};
}

}  // namespace world
