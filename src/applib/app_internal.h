// Helpers the app_*.cpp files share: the calls of the installed hooks and the
// painting, palette and detaching of the window buffers bound to a window.
// Not for use outside src/applib/app_*.cpp.
#pragma once

#include "applib/app.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

namespace gsapp {

// The edit buttons' message hook's answer; 0 without a hook.
win::LRESULT EditHook(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Calls the program's stopAllMovies hook, when one is set.
void StopAllMovies();
// The last-interface-id hook's answer; 0 without a hook.
u32 LastInterfaceId();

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
