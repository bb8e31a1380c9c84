// Least bodies of the shell routines the screens and dialogs call before
// their own work exists; each is replaced by the real one later.
#include "app/popups.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "app/tooltips.h"

void HideToolTip() {}  // the real one destroys the tip window and its buffer
