// Messages to the library window from the library's other parts (the bitmap
// table writer's progress, say).
#include "applib/app.h"

win::LRESULT SendToLibraryWindow(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return gApp.mainWindow ? win::SendMessageA(gApp.mainWindow, message, wParam, lParam) : 0;
}
