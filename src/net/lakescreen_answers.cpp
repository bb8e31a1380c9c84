// See lakescreen_answers.h.
#include "net/lakescreen_answers.h"

#include "app/gamehooks.h"
#include "career/careerscreen_flow.h"
#include "net/netsession.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"

namespace net {

namespace lake_screen_hooks {

void MarkPlayerReady() { ::net::MarkPlayerReady(gNet); }

void BroadcastLakeConditions(const LakeConditions& record) {
    ::net::BroadcastLakeConditions(gNet, &record, sizeof record);
}

}  // namespace lake_screen_hooks

namespace app_career_hooks {

// While a network game runs the game is of its kind (a tournament or
// free fishing, as the set-up screens or the host's flag made it), not
// of the kind the single-player screens last chose.
i32 GameMode() {
    if (!gNet.networkGame) return FrontEndGameType();
    return gNet.tournamentGame != 0 ? 1 : 0;
}

}  // namespace app_career_hooks

}  // namespace net
