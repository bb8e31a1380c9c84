// See frontend_install.h.
#include "screens/frontend_install.h"

#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

// A plain assignment: it replaces any earlier entry, and repeating it changes nothing.
void InstallFrontEndWiring() { gFrontEndHooks.OpenLakeSelect = lakeselect::OpenLakeSelect; }
