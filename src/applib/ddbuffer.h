// DirectDraw buffers: a GSBuffer whose pixels live on a DirectDraw surface,
// for full-screen display. The first buffer to get its pixels becomes the
// primary: it switches the display mode to its own size and depth and makes
// the primary surface with one back buffer; later ones get off-screen
// surfaces. The pixels exist only while the surface is locked (Prepare to
// Unprepare). DirectDraw comes from "DDRAW.DLL", loaded by name.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"
#include "platform/ddraw/ddraw.h"

class GSDDBuffer : public GSBuffer {
public:
    // Loads DirectDraw and sets the cooperative level on the main window when
    // there is no DirectDraw object yet (a box tells what failed); type 3;
    // with allocateNow, AllocateImage.
    GSDDBuffer(i32 width, i32 height, i32 bitsPerPixel, bool allocateNow);

    // ---- virtual operations (slot order of GSBuffer) -----------------------------------------
    // 0: releases the surface; the primary buffer (or any, with the
    // release-everything flag) also releases DirectDraw and unloads it.
    ~GSDDBuffer() override;
    // 1: the base Update into this class's own target (nothing without one).
    void Update(const GSRect* rect) override;
    // 2: every call counts; the step from 0 to 1 locks the surface (a lost
    // surface is restored and locked once more) and points the pixels and
    // stride at it. Returns the lock result (0 on success).
    i32 Prepare(i32 flag) override;
    // 3: the step back to 0 unlocks.
    void Unprepare(i32 flag) override;
    // 4: on an 8-bit display, makes the palette (with the system's static
    // colours) the program's GDI palette and the primary surface's palette.
    void RealizePalette(i32 mode) override;
    // 7, 8: the surface's DC.
    win::HDC GetDC() override;
    void ReleaseDC(win::HDC dc) override;

    // Makes the surface: the primary (after switching the display mode) for
    // the first buffer, an off-screen surface for later ones. 0 or the
    // DirectDraw error. A buffer that has a surface already gives it up first;
    // a display mode that cannot be set fails (DDERR_GENERIC) and leaves no
    // primary.
    win::HRESULT AllocateImage();
    // Primary only: flips the chain; shows the GDI surface.
    void Flip();
    void FlipToGDISurface();
    // Switches the display mode: 1, or 0 after the box "SetDisplayMode failed.\n".
    static i32 SetDisplayMode(i32 width, i32 height, i32 bitsPerPixel);

    // ---- fields, after GSBuffer's, in order --------------------------------------------------
    win::IDirectDrawSurface* surface = nullptr;  // null until allocated
    i32 primary = 0;                             // this buffer made the primary surface
    i32 lockCount = 0;                           // nesting of Prepare
    GSBuffer* copyTarget = nullptr;              // where this class's Update copies to

private:
    void ReleaseSurface();
};

// The library-wide DirectDraw state.
struct GSDirectDraw {
    win::HMODULE module = nullptr;
    win::HRESULT (*create)(win::GUID* guid, win::IDirectDraw** object, win::IUnknown* outer) = nullptr;
    win::IDirectDraw* object = nullptr;
    bool primaryMade = false;
    i32 displayBytesPerPixel = 0;       // set when the primary is made
    win::IDirectDrawPalette* palette = nullptr;  // the primary surface's palette, made by RealizePalette
    win::IDirectDrawSurface* primarySurface = nullptr;  // the primary buffer's surface while it has one
    bool releaseOnEveryDestroy = false;  // every buffer's destruction releases DirectDraw
    // SetDisplayMode switched the display without a primary surface to own
    // the mode: the next buffer's destruction releases DirectDraw, which
    // gives the display its mode back.
    bool modeWithoutPrimary = false;
    win::DWORD cooperativeLevel = win::DDSCL_FULLSCREEN | win::DDSCL_EXCLUSIVE;
};
GSDirectDraw& DirectDrawState();
