// Least bodies of shell routines that the frame loop calls and that are still
// to be written; each comment says what the real one will do.
#include "app/commands.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "platform/win/kernel.h"

// The real one carries the command out.
void ExecuteCommand(u32) {}
