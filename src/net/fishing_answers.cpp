#include "net/fishing_answers.h"

#include "career/halloffamescreen.h"
#include "career/tournament.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "net/chatwindow.h"
#include "net/netsession.h"
#include "screens/fishingdialogs_answers.h"
#include "world/lake.h"

namespace net {


// A message to every player (mode 3 a notice, 0 a public chat line).
void SendToPlayers(const char* text, i32 mode) { SendChatText(gNet, 0, mode, text); }


namespace fishing_loop_hooks {

// The screens' windows of the water, the career's hall of fame and the
// network game's chat line being typed (sent): this is the one layer that
// reaches them all.
void CloseFishingScreens(i32 mode) {
    screens::CloseWaterScreens(mode);
    career::CloseHallOfFame();
    if (mode == fishing::StopMode::kMenus || mode == fishing::StopMode::kStandings) ChatSendPublic();
}

}  // namespace fishing_loop_hooks

}  // namespace net
