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

std::vector<ChatPlayer> SessionPlayers() {
    std::vector<ChatPlayer> out;
    if (!gNet.players) return out;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0) break;
        out.push_back({static_cast<i32>(e.id), e.name});
    }
    return out;
}

}  // namespace

void InstallChatSessionHooks() {
    gChatNetHooks.Players = SessionPlayers;
    gChatNetHooks.LocalPlayerId = [] { return static_cast<i32>(gNet.localId); };
    gChatNetHooks.SendChatText = [](const char* text, i32 mode, i32 to) {
        SendChatText(static_cast<u32>(to), mode, text);
    };
}

void InstallMultiplayerScreens() {
    InstallMessagesWindow();

    InstallChatSessionHooks();
    gChatNetHooks.ShowMessage = [](i32 group, i32 entry) {
        ShowGroupMessage(static_cast<u32>(group), static_cast<u32>(entry));
    };
    gChatScreenHooks.NetworkGameRunning = [] { return gNet.networkGame && gNet.localId != 0; };
    gChatScreenHooks.OnlineService = [] { return gNet.comm && gNet.comm->ProviderType() == kProviderOnline; };
    gChatScreenHooks.ModalDialogOpen = [] { return DialogDepth > 0; };

    gMpScreenHooks.ShowMessage = ShowGroupMessage;
    gMpScreenHooks.QueueNotice = [](const char* text, u32 ms) { QueueMessageNotice(text, ms); };
    gMpScreenHooks.OpenMainMenu = [] { ::gScreenHooks.OpenMainMenu(); };
    gMpScreenHooks.RunCommand = [](u32 command) { ExecuteCommand(command); };
    gMpScreenHooks.CheckMenuItem = [](u32 item, bool on) { career::CheckProgramItem(item, on); };
    gMpScreenHooks.CheckWaypointsOnPlayerChange = [] { CheckWaypointsOnPlayerChange(); };
    gMpScreenHooks.NowMs = [] { return gMessagesWindowHooks.Now(); };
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
