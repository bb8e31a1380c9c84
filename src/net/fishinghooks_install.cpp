#include "net/fishinghooks_install.h"

#include "career/halloffamescreen.h"
#include "career/tournament.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "net/chatwindow.h"
#include "net/netsession.h"
#include "screens/conditionspopup_screen.h"
#include "screens/depthsounder.h"
#include "screens/fishingdialogs_install.h"
#include "screens/livewell.h"
#include "screens/navscreen_screen.h"
#include "screens/simpanel.h"
#include "screens/tacklebox.h"
#include "world/lake.h"

namespace net {


// A message to every player (mode 3 a notice, 0 a public chat line).
void SendToPlayers(const char* text, i32 mode) { SendChatText(0, mode, text); }


namespace fight_hooks {

// A fish of the tournament's species goes straight into the live well
// only while a tournament is fished over the network.
bool NetworkTournamentRunning() {
    return career::gTournament.Running() && gNet.networkGame && gNet.tournamentGame != 0;
}

}  // namespace fight_hooks

namespace lake_hooks {

// A network tournament is fished in full daylight.
bool NetworkFreeFishing() { return gNet.tournamentGame == 0; }

}  // namespace lake_hooks

namespace fishing_loop_hooks {

// The screens of the water belong to the screens, the career and, for the
// chat line, the network game: this is the one layer that reaches them all.
void CloseFishingScreens(i32 mode) {
    if (mode == fishing::StopMode::kMenus || mode == fishing::StopMode::kStandings) {
        gameclock::ToggleGameClock(0);
        conditionspopup::ToggleLakeConditionsPopup(0);
        ToggleTackleBox(0);
        screens::ToggleLiveWell(0);
        ChatSendPublic();
    }
    ToggleSimDepthSounder(0);
    screens::CloseFishingDialogs();
    career::CloseHallOfFame();
    CloseNavMap();
    screens::SimPanel::Close();
}

}  // namespace fishing_loop_hooks

}  // namespace net
