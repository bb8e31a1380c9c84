// Least bodies of shell routines that the frame loop calls and that are still
// to be written; each comment says what the real one will do.
#include "app/commands.h"
#include "app/mainwindow.h"
#include "app/focus.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "platform/win/kernel.h"

// Kept by the screen framework as modal dialogs open and close.
i32 DialogDepth = 0;
i32 DialogResult = DIALOG_RESULT_PENDING;
// The real one runs the focus engine and the screens' key handlers.
void UpdateInterfaceFrame() {}
// The real one shows and hides the tool tip under the mouse.
void UpdateToolTips() {}
// The real one carries the command out.
void ExecuteCommand(u32) {}
