// Window buffers: a GSBuffer whose pixels are a device-independent bitmap in
// a memory device context, presented to a window with one stretch blit. The
// bitmap, the memory context and the blits come from six library-wide entry
// points: WinG's ("WING32.DLL") on Win32s, GDI's everywhere else. This file
// also keeps the program's GDI palette, the one every window of the program
// selects.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"
#include "platform/win/gdi.h"
#include "platform/win/types.h"

class GSPalette;

class GSWinBuffer : public GSBuffer {
public:
    // A buffer of that size and depth with no window yet (type 2); with
    // allocateNow, AllocateImage.
    GSWinBuffer(i32 width, i32 height, i32 bitsPerPixel, bool allocateNow);
    // A buffer the size of the window's client area, attached to it; bits 0
    // takes the display's depth (GetDeviceCaps BITSPIXEL of the window's DC).
    GSWinBuffer(win::HWND window, i32 bitsPerPixel, bool allocateNow);

    // ---- virtual operations (slot order of GSBuffer) -----------------------------------------
    // 0: selects the old bitmap back, deletes the memory DC and the bitmap
    // (the pixels were the bitmap's).
    ~GSWinBuffer() override;
    // 1: stretch-blits the rectangle (clipped to the buffer; scaled to the
    // client area with GSBUF_SCALE) to the window at its place less the
    // origin; without a window or pixels, the base Update.
    void Update(const GSRect* rect) override;
    // 2, 3: a non-zero flag counts; the first level takes the window's DC
    // with the program palette selected, the last gives it back.
    i32 Prepare(i32 flag) override;
    void Unprepare(i32 flag) override;
    // 4: RealizeWindowPalette of the own palette.
    void RealizePalette(i32 mode) override;
    // 5: copies a different palette into the own one and, for 8 bits, makes
    // it the bitmap's colour table (as BuildLogPalette gives it).
    void SetPalette(const GSPalette* palette) override;
    // 7: the memory DC; 8: nothing; 9: the window.
    win::HDC GetDC() override;
    void ReleaseDC(win::HDC dc) override;
    win::HWND GetWindow() override;
    // 10: for this buffer's window and a DC: the whole buffer is presented
    // through that DC (the WM_PAINT path).
    void Paint(win::HWND window, win::HDC dc) override;

    // Makes the memory DC and the DIB section whose bits are the pixels (only
    // without pixels and with a size and stride); failures go to the failure
    // report and leave no pixels.
    void AllocateImage();
    void SetWindow(win::HWND window);

    // ---- fields, after GSBuffer's, in order --------------------------------------------------
    win::HWND window = nullptr;        // where the buffer presents (none: the base Update)
    win::HDC memoryDC = nullptr;       // holds the bitmap
    win::HBITMAP bitmap = nullptr;     // the DIB section whose bits are the pixels
    win::HGDIOBJ oldBitmap = nullptr;  // what the memory DC held before
    win::HDC windowDC = nullptr;       // the window's DC while prepared
    win::HPALETTE oldPalette = nullptr;  // what the window DC held before the program palette
    i32 prepareCount = 0;              // nesting of Prepare with a non-zero flag

private:
    void BeginLife();
};

// The first window buffer in the ring, starting at the current buffer, whose
// window is the given one; null for a null window or when there is none.
GSWinBuffer* FindWinBuffer(win::HWND window);

// ---- the six entry points ------------------------------------------------------------------
struct WinGFunctions {
    win::HDC (*createDC)();
    win::HBITMAP (*createBitmap)(win::HDC dc, const win::BITMAPINFO* header, void** bits);
    win::UINT (*setColourTable)(win::HDC dc, win::UINT start, win::UINT count, const win::RGBQUAD* colours);
    win::UINT (*getColourTable)(win::HDC dc, win::UINT start, win::UINT count, win::RGBQUAD* colours);
    win::BOOL (*blit)(win::HDC dest, int x, int y, int width, int height, win::HDC source, int sx, int sy);
    win::BOOL (*stretchBlit)(win::HDC dest, int x, int y, int width, int height, win::HDC source, int sx, int sy,
                             int sourceWidth, int sourceHeight);
};
// Fills the entries once (nothing when the create-DC entry is set): WinG's on
// Win32s (a box when the library or an entry is missing; entries taken so
// far stay), GDI's elsewhere. Window buffers call it before their first use.
void LoadWinGFunctions();

// ---- the program's GDI palette ----------------------------------------------------------------
// Makes the palette the program's GDI palette (when it differs from the one
// it was made from) and applies it to the main window and the windows that
// are its children or pop-ups: mode bits 1 fill the client area black, 2
// select and realize the palette, 4 redraw, 8 UpdateColors (0 means 7; on a
// display without a palette only bit 2 is done). A null palette does nothing.
void RealizeWindowPalette(const GSPalette* palette, i32 mode);
// A LOGPALETTE (version 0x300, 256 entries) of a copy of the palette with the
// system colours: entries 10-245 flagged PC_NOCOLLAPSE and nudged one step
// darker where they equal one of the colours 246-255. The caller frees it
// with MemFree; null when memory runs out or without a palette.
win::LOGPALETTE* BuildLogPalette(const GSPalette* palette);
// Fills a 256-entry LOGPALETTE (version 0x300) with the palette's entries.
void FillLogPalette(win::LOGPALETTE* log, const GSPalette& palette);
// Flags entries 10-245 PC_NOCOLLAPSE and nudges each one step darker where it
// equals one of the colours 246-255 (the system colours).
void KeepOffSystemColors(win::PALETTEENTRY* entries);
// The program's GDI palette (null until the first realisation) and the
// palette it was made from; also the palette gApp selects on palette messages.
win::HPALETTE ProgramGdiPalette();
const GSPalette& ProgramGdiPaletteSource();
// Replaces the program's GDI palette (the DirectDraw buffers make their own);
// the old one is deleted.
void ReplaceProgramGdiPalette(win::HPALETTE palette);
// Back to the start: no program GDI palette (tests).
void ResetProgramGdiPalette();
