// Least bodies of the shell routines the main window calls before their own
// work exists; each is replaced by the real one later.
#include <cstdlib>

#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/menu.h"

bool ProgramMenuExists() { return gProgramMenu != nullptr; }  // the real one is the program menu's own test
void RefreshDisplayDeviceItems() {}  // the real one checks and greys the device items of the menu
bool UpdateOpenGLItem() { return false; }  // the real one greys the OpenGL item and tells whether it is usable
