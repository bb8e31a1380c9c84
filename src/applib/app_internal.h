// Helpers the app_*.cpp files share: the call of the installed movie hook and the
// painting, palette and detaching of the window buffers bound to a window.
// Not for use outside src/applib/app_*.cpp.
#pragma once

#include "applib/app.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

namespace gsapp {

// Calls the program's stopAllMovies hook, when one is set.
void StopAllMovies();

// Every window buffer bound to the window (null: none) lets it go.
void DetachBuffers(win::HWND window);
// Paints every buffer into the window between BeginPaint and EndPaint.
void PaintBuffers(win::HWND window);
// Selects the library palette into the window's DC; when realising it changes
// entries, the window (and, with alsoMain, the main window) is invalidated
// with its children. Returns 1.
win::LRESULT RealizeOnPaletteMessage(win::HWND window, bool alsoMain);
// The window's client size in pixels.
void ClientSize(win::HWND window, i32* w, i32* h);

}  // namespace gsapp
