// See screenwiring_install.h.
#include "net/screenwiring_install.h"

#include "app/gamehooks.h"
#include "career/careerscreen_flow.h"
#include "net/netsession.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

namespace net {

void InstallScreenWiring() {
    gLakeScreenHooks.MarkPlayerReady = [] { MarkPlayerReady(); };
    career::gCareerScreenHooks.MarkPlayerReady = [] { MarkPlayerReady(); };
    gLakeScreenHooks.BroadcastLakeConditions = [](const LakeConditions& record) {
        BroadcastLakeConditions(&record, sizeof record);
    };
    // While a network game runs the game is of its kind (a tournament or
    // free fishing, as the set-up screens or the host's flag made it), not
    // of the kind the single-player screens last chose.
    ::gCareerHooks.GameMode = [] {
        if (!gNet.networkGame) return FrontEndGameType();
        return gNet.tournamentGame != 0 ? 1 : 0;
    };
}

}  // namespace net
