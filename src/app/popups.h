// Pop-up windows: placement, stacking and dragging, as the main window's
// procedures call them.
#pragma once

#include "platform/win/user.h"

// Puts every pop-up window back at its stored placement.
void RestorePopupPlacements();
// Keeps pop-up windows inside the game area while the child moves.
void KeepPopupsInGameArea(win::WINDOWPOS* position);
// Hands a drag of the child's caption to the pop-up dragging hotspot.
void BeginPopupDrag(win::HWND window);
