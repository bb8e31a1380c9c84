// See frontend_wiring.h.
#include "screens/frontend_wiring.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/waypoint.h"

namespace {

void ReturnToFishing() { gFishingHooks.StartFishing(nullptr, 0); }

// The lake map screen has its logic but no screen files yet: opening it goes
// on to the water as its Back button does with the fishing return target, so
// a trip started from the conditions screen reaches the lake.
void OpenTopoPhotoStandIn(i32 returnTarget) {
    if (returnTarget != -1) gTopo.returnTarget = returnTarget;
    ReturnToFishing();
}

}  // namespace

void InstallFrontEndWiring() {
    gFrontEndHooks.OpenLakeSelect = lakeselect::OpenLakeSelect;
    gFrontEndHooks.LiveWellClear = screens::LiveWellClear;
    // The name request the waypoint dialogs make once per visit to the menus.
    gFrontEndHooks.SetWaypointReturnFlag = [] { gWaypointDialog.askPlayerName = true; };

    gLakeScreenHooks.OpenSinglePlayerMenu = OpenSinglePlayer;
    gLakeScreenHooks.RunCommand = ExecuteCommand;

    gScreenHooks.OpenTopoPhoto = OpenTopoPhotoStandIn;
    gTopoHooks.ReturnToFishing = ReturnToFishing;
    gNavScreenHooks.ExecuteCommand = ExecuteCommand;
    gNavScreenHooks.OpenTopoPhoto = [](i32 returnTarget) { gScreenHooks.OpenTopoPhoto(returnTarget); };
    gNavScreenHooks.ReturnToFishing = ReturnToFishing;
}
