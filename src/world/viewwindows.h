// The 2D windows over the 3D view: in hardware full screen, where the
// device shows nothing but its frame, the window buffers composed into the
// frame in the window manager's order, each drawn with its own palette
// (monochrome with "MonoChromeMenus"); elsewhere shown the ordinary way.
#pragma once

#include "platform/basetypes.h"

class GS3DBuffer;
class GSBuffer;
struct GSPaletteEntry;

namespace world {

// The window buffers composed over the frame as the window manager shows the
// windows in a window: first those on the view's own window (the control
// panel's strip) and those on none, then the visible windows above the view,
// from the lowest up, so that each covers what lies under it.
void DrawWindowsInZOrder(GS3DBuffer* frame);
// Hands the window buffer's palette to a free window slot (kind 6 or 7) of
// the main buffer's palette bank; with "MonoChromeMenus" on (Ctrl+Shift+M
// toggles it) as greys in the channels of render-flag bits 8-10.
void PrepareWindowPalette(GS3DBuffer* window);
// Hides every visible child of the main window but the 3D window (marking
// it "Render"), flips the device, and shows the marked windows again.
void FlipWithHiddenChildren();
// Shows an interface buffer: the ordinary way outside hardware full screen,
// else split into tiles of the size asked and composed onto the view at the
// next frame (null: nothing).
void DrawInterfaceOn3DView(GSBuffer* buffer, i32 tileWidth = 64, i32 tileHeight = 64);

// One palette entry as a monochrome menu shows it: grey (r + g + b) / 3 + 32,
// at most 255, and 0 when that sum is exactly 32, kept in the channels of
// the mask (1 red, 2 green, 4 blue; 0 all three), the others 0.
GSPaletteEntry MonochromeEntry(const GSPaletteEntry& entry, u32 channels);

// Forgets the palette ids given to window buffers and the setting read
// (tests; through ResetView3DForTesting).
void ResetViewWindowsForTesting();

}  // namespace world
