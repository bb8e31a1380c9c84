// See frontend_wiring.h.
#include "screens/frontend_wiring.h"

#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

// Overwrites whatever the hook held, so the last installer to run wins.
void InstallFrontEndWiring() { gFrontEndHooks.OpenLakeSelect = lakeselect::OpenLakeSelect; }
