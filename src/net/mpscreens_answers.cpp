// See mpscreens_answers.h.
#include "net/mpscreens_answers.h"

#include "app/gamehooks.h"
#include "career/savegamescreens.h"
#include "net/chatscreen.h"
#include "net/messageswindow.h"
#include "net/mpscreens.h"
#include "net/netsession.h"

namespace net {

namespace app_net_hooks {

void ChatUpdateHover() { ::ChatUpdateHover(); }

// Once per frame: the notices, and the chat's letter hook while a
// network game runs (armed once per game).
void UpdateMessagesWindow() {
    if (gSession.network.inProgress && gNet.localId != 0) ArmChatKeyHook();
    ::UpdateMessagesWindow();
}

}  // namespace app_net_hooks

namespace app_career_hooks {

void OpenPlayerInfoScreen(i32 flag) { ::net::OpenPlayerInfoScreen(flag != 0); }

}  // namespace app_career_hooks

namespace save_screen_hooks {

// A player named in an earlier run is not asked again at the first save.
bool NamePlayer() { return TakeStoredPlayerInfo() || OpenPlayerInfoScreen(true); }

}  // namespace save_screen_hooks

}  // namespace net
