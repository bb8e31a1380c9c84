// Least bodies of the shell routines the screens and dialogs call before
// their own work exists; each is replaced by the real one later.
#include "app/popups.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "app/tooltips.h"

void SubclassPopup(const char*, win::HWND, u32) {}  // the real one adds placement, title and drag handle
void UnsubclassPopup(win::HWND, bool) {}  // the real one gives the window its procedure back and may forget it
void ApplyPopupZOrder(win::HWND, win::WINDOWPOS*) {}  // the real one keeps the pop-ups' stacking rule
