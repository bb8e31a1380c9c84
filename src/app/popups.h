// Pop-up windows: placement, stacking and dragging, as the main window's
// procedures call them.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/user.h"

// Puts every pop-up window back at its stored placement.
void RestorePopupPlacements();
// Keeps pop-up windows inside the game area while the child moves.
void KeepPopupsInGameArea(win::WINDOWPOS* position);
// Hands a drag of the child's caption to the pop-up dragging hotspot.
void BeginPopupDrag(win::HWND window);
// Takes a dialog or pop-up window into the pop-up placement and dragging
// (name: its title, not null; group: its controls' hotspot group, 0 none).
void SubclassPopup(const char* name, win::HWND window, u32 group);
// Gives the window its own procedure back; with forget its placement is dropped.
void UnsubclassPopup(win::HWND window, bool forget);
// The stacking rule of the pop-ups, applied to a window-position request.
void ApplyPopupZOrder(win::HWND window, win::WINDOWPOS* request);
