// Least bodies of the shell routines the main window calls before their own
// work exists; each is replaced by the real one later.
#include <cstdlib>

#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/startup.h"
#include "applib/app.h"

void RestorePopupPlacements() {}  // the real one puts the pop-ups back at their stored placement
void KeepPopupsInGameArea(win::WINDOWPOS*) {}  // the real one keeps the pop-ups inside the game area
void BeginPopupDrag(win::HWND) {}  // the real one starts the pop-up dragging hotspot
