// See frontend_install.h.
#include "screens/frontend_install.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/waypoint.h"

void InstallFrontEndWiring() {
    gFrontEndHooks.OpenLakeSelect = lakeselect::OpenLakeSelect;
    gFrontEndHooks.LiveWellClear = screens::LiveWellClear;
    // The name request the waypoint dialogs make once per visit to the menus.
    gFrontEndHooks.SetWaypointReturnFlag = [] { gWaypointDialog.askPlayerName = true; };

    gLakeScreenHooks.OpenSinglePlayerMenu = OpenSinglePlayer;
    gLakeScreenHooks.RunCommand = ExecuteCommand;
}
