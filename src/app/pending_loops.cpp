// Least bodies of shell routines that the frame loop calls and that are still
// to be written; each comment says what the real one will do.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "platform/win/kernel.h"

// The real one shows and hides the tool tip under the mouse.
void UpdateToolTips() {}
bool gToolTipsEnabled = false;  // the real one lives with the tool tips
