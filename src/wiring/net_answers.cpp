// The network game's answers: the shell's network calls and screens, the
// lake world's free-fishing question, the fishing objects' notices and chat,
// the lake screens' readiness and conditions, and the tournament's players.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "app/screens.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/fishing_answers.h"
#include "career/frontend_answers.h"
#include "career/halloffamescreen.h"
#include "career/navigation_answers.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "career/shell_answers.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lakesound.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "fishing/world_answers.h"
#include "media/controller_answers.h"
#include "media/movie.h"
#include "media/sound_answers.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/fishing_answers.h"
#include "net/lakescreen_answers.h"
#include "net/mpscreens.h"
#include "net/mpscreens_answers.h"
#include "net/navboats_answers.h"
#include "net/shell_answers.h"
#include "net/timednotice_answers.h"
#include "screens/castpage.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/depthsounder.h"
#include "screens/detaillevels.h"
#include "screens/fishcaught.h"
#include "screens/fishingdialogs_answers.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/rodpage.h"
#include "screens/scene_answers.h"
#include "screens/simpanel_answers.h"
#include "screens/tacklebox.h"
#include "screens/waypoint.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/shell_answers.h"
#include "world/view3d.h"

namespace wiring {

// Puts the network layer's functions into the hook tables of the shell, the fishing objects, the
// screens and the careers. Most of these tables are also filled by other layers, and each piece
// here writes only its own fields, so it neither needs the others to have run nor disturbs what
// they stored. A field whose piece has not run keeps the value its table started with.
void WireAppFromNet() {
    // This entry sits in the shell's career table, not in its network table. WireAppFromCareer
    // sets ten other fields there and leaves this one alone, so wiring the careers without this
    // piece does not connect it.
    gAppCareerHooks.OpenPlayerInfoScreen = net::app_career_hooks::OpenPlayerInfoScreen;
    gAppNetHooks.LeaveNetworkGame = net::app_net_hooks::LeaveNetworkGame;
    gAppNetHooks.PumpNetworkGame = net::app_net_hooks::PumpNetworkGame;
    gAppNetHooks.UpdateMessagesWindow = net::app_net_hooks::UpdateMessagesWindow;
    gAppNetHooks.OpenMultiPlayerScreen = net::OpenMultiPlayerScreen;
    gAppNetHooks.ChatUpdateHover = net::app_net_hooks::ChatUpdateHover;
}

void WireFishingFromNet() {
    fishing::gBoatHooks.ShowTimedText = net::boat_hooks::ShowTimedText;
    fishing::gFishHooks.SendChatText = net::SendToPlayers;
    fishing::gFishingLoopHooks.CloseFishingScreens = net::fishing_loop_hooks::CloseFishingScreens;
    fishing::gCasterHooks.ShowTimedText = net::caster_hooks::ShowTimedText;
}

// Adds to two tables that WireScreensFromCareer fills for the most part: one entry beside its four
// in the navigation table, and two beside its six in the lake screen table.
void WireScreensFromNet() {
    gNavScreenHooks.OtherBoats = net::nav_screen_hooks::OtherBoats;
    gLakeScreenHooks.MarkPlayerReady = net::lake_screen_hooks::MarkPlayerReady;
    gLakeScreenHooks.BroadcastLakeConditions = net::lake_screen_hooks::BroadcastLakeConditions;
}

void WireCareerFromNet() {
    career::gTournamentHooks.ShowNotice = net::tournament_hooks::ShowNotice;
    // This entry and QueryLiveWell point straight at functions with other names,
    // TournamentNetPlayers and RemoteLiveWell; search for those names to find the code behind a
    // call.
    career::gTournamentHooks.NetPlayers = net::TournamentNetPlayers;
    career::gTournamentHooks.LocalNetId = net::tournament_hooks::LocalNetId;
    career::gTournamentHooks.BroadcastStandings = net::tournament_hooks::BroadcastStandings;
    career::gTournamentHooks.SendHoleSignal = net::tournament_hooks::SendHoleSignal;
    career::gTournamentHooks.QueryLiveWell = net::RemoteLiveWell;
    career::gTournamentHooks.UploadOwnScore = net::tournament_hooks::UploadOwnScore;
    career::gSaveScreenHooks.NamePlayer = net::save_screen_hooks::NamePlayer;
}

}  // namespace wiring
