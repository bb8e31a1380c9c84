// See mpscreens_install.h.
#include "net/mpscreens_install.h"

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/savegamescreens.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/masterlistscreen.h"
#include "net/messageswindow.h"
#include "net/messageswindow_screen.h"
#include "net/mpscreens.h"
#include "net/netsession.h"
#include "screens/messagebox.h"
#include "platform/win/kernel.h"
#include "screens/waypoint.h"

namespace net {

namespace {

i32 TextId(u32 group, u32 entry) {
    const u32 first = FindTextGroup(kGameTextFirstId, '#', static_cast<i32>(group));
    return first ? static_cast<i32>(first + entry) : 0;
}

void ShowGroupMessage(u32 group, u32 entry) {
    ::gScreenHooks.ShowGenericMessage(TextId(group, entry), TextId(1, 0), 0, 0, 0);
}

}  // namespace

void InstallMultiplayerScreens() {
    gMpScreenHooks.ShowMessage = ShowGroupMessage;
    gMpScreenHooks.QueueNotice = [](const char* text, u32 ms) { QueueMessageNotice(text, ms); };
    gMpScreenHooks.OpenMainMenu = [] { ::gScreenHooks.OpenMainMenu(); };
    gMpScreenHooks.RunCommand = [](u32 command) { ExecuteCommand(command); };
    gMpScreenHooks.CheckMenuItem = [](u32 item, bool on) { career::CheckProgramItem(item, on); };
    gMpScreenHooks.CheckWaypointsOnPlayerChange = [] { CheckWaypointsOnPlayerChange(); };
    gMpScreenHooks.NowMs = [] { return static_cast<u32>(win::timeGetTime()); };
    gMpScreenHooks.AnglerFemale = [] { return career::gPlayer.IsFemale(); };

    ::gNetHooks.OpenMultiPlayerScreen = OpenMultiPlayerScreen;
    ::gNetHooks.OpenChat = OpenChat;
    ::gNetHooks.ChatUpdateHover = [] { ChatUpdateHover(); };
    ::gNetHooks.NetworkScreenApplyChoice = NetworkScreenApplyChoice;
    // Once per frame: the notices, and the chat's letter hook while a
    // network game runs (armed once per game).
    ::gNetHooks.UpdateMessagesWindow = [] {
        if (gNet.networkGame && gNet.localId != 0) ArmChatKeyHook();
        UpdateMessagesWindow();
    };
    ::gCareerHooks.OpenPlayerInfoScreen = [](i32 flag) { OpenPlayerInfoScreen(flag != 0); };
    career::gSaveScreenHooks.NamePlayer = [] { return OpenPlayerInfoScreen(true); };
}

}  // namespace net
