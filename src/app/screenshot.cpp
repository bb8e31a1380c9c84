// Print Screen: the picture on screen written as the next free numbered
// 24-bit BMP file in the current directory.
#include <cstdio>

#include "app/mainwindow.h"
#include "gfx/gfxbitmap.h"
#include "gfx/surface.h"
#include "platform/win/kernel.h"

bool TakeScreenshot() {
    const MainWindow& m = gMainWindow;
    GS3DBuffer* source = m.IsHardwareRendering() ? m.deviceBuffer : m.mainBuffer;
    GFXSurface* surface = source != nullptr ? source->Surface() : nullptr;
    if (surface == nullptr) return false;

    // The counter is never reset, so each search starts after the last name tried.
    char name[32];
    do {
        std::snprintf(name, sizeof name, "sshot%04d.bmp", gMainGlobals.screenshotCounter);
        ++gMainGlobals.screenshotCounter;
    } while (win::GetFileAttributesA(name) != win::INVALID_FILE_ATTRIBUTES);

    GFXBitmap* bitmap = GFXBitmap::Create(surface->width, surface->height, 24);
    if (bitmap == nullptr) return false;
    surface->CaptureToBitmap(bitmap);
    const bool written = bitmap->SaveBMP(name, 0);
    GFXBitmap::Destroy(bitmap);
    return written;
}
