// The 2D windows over the 3D view.
#include "world/viewwindows.h"

#include <vector>

#include "app/mainwindow.h"
#include "applib/buffer.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "engine3d/buffer3d.h"
#include "gfx/gfxpalette.h"
#include "platform/win/user.h"
#include "world/fpsoverlay.h"
#include "world/gamecursor.h"
#include "world/mainbuffer.h"
#include "world/viewlayer.h"

namespace world {

namespace {

struct WindowPalette {
    const GS3DBuffer* buffer;
    i32 id;
    u32 lastUse;
};

// The palette ids window buffers' tiles are drawn with, and the setting read once.
struct WindowsState {
    std::vector<WindowPalette> palettes;
    u32 uses = 0;
    i32 mono = -1;  // the setting "MonoChromeMenus" (-1: not read yet)
};
WindowsState gWindows;

i32 MonoSetting() {
    if (gWindows.mono < 0) gWindows.mono = GetIniInt(nullptr, "MonoChromeMenus", 0, nullptr);
    return gWindows.mono;
}

// The palette ids a window buffer's tiles are drawn with while its palette
// lies in the window slot of the view's palette bank: one of 32 per buffer,
// the one used longest ago taken over when all are given.
constexpr i32 kFirstWindowPaletteId = -1000, kWindowPaletteIds = 32;

i32 WindowPaletteId(const GS3DBuffer* window) {
    ++gWindows.uses;
    WindowPalette* oldest = nullptr;
    for (WindowPalette& p : gWindows.palettes) {
        if (p.buffer == window) {
            p.lastUse = gWindows.uses;
            return p.id;
        }
        if (oldest == nullptr || p.lastUse < oldest->lastUse) oldest = &p;
    }
    if (static_cast<i32>(gWindows.palettes.size()) < kWindowPaletteIds) {
        const i32 id = kFirstWindowPaletteId + static_cast<i32>(gWindows.palettes.size());
        gWindows.palettes.push_back(WindowPalette{window, id, gWindows.uses});
        return id;
    }
    oldest->buffer = window;
    oldest->lastUse = gWindows.uses;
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

// The window buffers of the library's ring drawn on one window (null: on
// none) into the frame, at their place relative to the main window.
void DrawWindowBuffers(GS3DBuffer* frame, win::HWND window) {
    win::POINT mainOrigin{0, 0};
    win::ClientToScreen(gMainWindow.childWindow, &mainOrigin);
    GSBuffer* first = GSBuffer::GetDefault();
    for (GSBuffer* b = first->next; b != nullptr && b != first; b = b->next) {
        if (b->type != GSBuffer::k3D || b == frame || b == gMainWindow.mainBuffer || b == gMainWindow.deviceBuffer)
            continue;
        auto* layer = static_cast<GS3DBuffer*>(b);
        // The cursor and the overlay are drawn on their own; a primary buffer has no tiles.
        if (layer->primary != 0 || layer == GameCursorBuffer() || layer == FpsOverlayBuffer()) continue;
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

}  // namespace

void DrawWindowsInZOrder(GS3DBuffer* frame) {
    win::HWND main = gMainWindow.childWindow;
    if (main != nullptr) DrawWindowBuffers(frame, main);
    DrawWindowBuffers(frame, nullptr);
    if (main == nullptr) return;
    for (win::HWND w = win::GetWindow(main, win::GW_HWNDPREV); w != nullptr; w = win::GetWindow(w, win::GW_HWNDPREV))
        if (win::IsWindowVisible(w)) DrawWindowBuffers(frame, w);
}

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
        gWindows.mono = MonoSetting() != 0 ? 0 : 1;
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
    const bool mono = MonoSetting() != 0;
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
    MainWindow& m = gMainWindow;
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
    if (!gMainWindow.IsHardwareFullScreen()) {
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

void ResetViewWindowsForTesting() { gWindows = WindowsState{}; }

}  // namespace world
