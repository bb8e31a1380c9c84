// See mpscreens_install.h.
#include "net/mpscreens_install.h"

#include "app/gamehooks.h"
#include "career/savegamescreens.h"
#include "net/chatscreen.h"
#include "net/messageswindow.h"
#include "net/mpscreens.h"
#include "net/netsession.h"

namespace net {

void InstallMultiplayerScreens() {
    ::gAppNetHooks.OpenMultiPlayerScreen = OpenMultiPlayerScreen;
    ::gAppNetHooks.OpenChat = OpenChat;
    ::gAppNetHooks.ChatUpdateHover = [] { ChatUpdateHover(); };
    ::gAppNetHooks.NetworkScreenApplyChoice = NetworkScreenApplyChoice;
    // Once per frame: the notices, and the chat's letter hook while a
    // network game runs (armed once per game).
    ::gAppNetHooks.UpdateMessagesWindow = [] {
        if (gNet.networkGame && gNet.localId != 0) ArmChatKeyHook();
        UpdateMessagesWindow();
    };
    ::gCareerHooks.OpenPlayerInfoScreen = [](i32 flag) { OpenPlayerInfoScreen(flag != 0); };
    // A player named in an earlier run is not asked again at the first save.
    career::gSaveScreenHooks.NamePlayer = [] { return TakeStoredPlayerInfo() || OpenPlayerInfoScreen(true); };
}

}  // namespace net
