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

// The network texts are group 17; the OK text opens group 1.
constexpr u32 kNetTextGroup = 17;

std::string GroupText(u32 group, u32 entry) {
    const i32 id = TextId(group, entry);
    const char* text = id ? GetText(static_cast<u32>(id)) : nullptr;
    return text ? text : "";
}

// The modem's connection status notice (the last one shown) and its text.
// The pointer is only compared, never followed, since the notices may have
// been cleared since; the text keeps a later notice at the same address
// from passing for it.
const MessageNotice* gStatusNotice = nullptr;
std::string gStatusText;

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

void InstallSessionMessageHooks() {
    // Network texts with the OK text, a text with "OK" or with the OK text.
    NetHooks& h = gNetHooks;
    h.NetText = [](u32 n) { return GroupText(kNetTextGroup, n); };
    h.ShowNetText = [](u32 n) { ShowGroupMessage(kNetTextGroup, n); };
    h.ShowText = [](const char* text) { ::gScreenHooks.ShowGenericMessageText(text, "OK", nullptr, nullptr); };
    h.ShowTextOk = [](const char* text) {
        const std::string ok = GroupText(1, 0);
        ::gScreenHooks.ShowGenericMessageText(text, ok.c_str(), nullptr, nullptr);
    };
    h.MessageBoxOpen = [] { return GenericMessageOpen(); };
    // A question in network text n with the consent (group 6) and refusal
    // (group 7) buttons: true only for consent.
    h.AskNetText = [](u32 n) {
        return GenericAnsweredFirst(
            ::gScreenHooks.ShowGenericMessage(TextId(kNetTextGroup, n), TextId(6, 0), TextId(7, 0), 0, 0));
    };
}

void InstallNoticeHooks() {
    NetHooks& h = gNetHooks;
    h.ShowNotice = [](const char* text, u32 ms) { QueueMessageNotice(text, ms); };
    h.ClearNotices = [] {
        ClearMessagesWindow();
        ReleaseMessagesWindowResources();
    };
    h.FirstNoticeText = [] {
        const MessageNotice* first = GetFirstMessageNotice();
        return first ? first->text : std::string();
    };
    h.ShowStatusNotice = [](const char* text) {
        const NoticeRect client = gMessagesWindowHooks.ClientRect();
        gStatusNotice = QueueMessageNotice(text, 0, client.x, client.y + 50);
        gStatusText = text;
    };
    h.DropStatusNotice = [] {
        MessageNotice* first = GetFirstMessageNotice();
        if (!first || first != gStatusNotice || first->text != gStatusText) return;
        RemoveMessageNotice(first);
        gStatusNotice = nullptr;
        ClearMessagesWindow();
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
    career::gSaveScreenHooks.NamePlayer = [] { return OpenPlayerInfoScreen(true); };

    NetHooks& h = gNetHooks;
    h.OpenMultiplayerScreen = OpenMultiPlayerScreen;
    h.OpenNetworkScreen = OpenNetworkScreen;
    h.OpenModemScreen = OpenModemScreen;
    h.NetworkProtocol = [] { return TransportChoice() == 1 ? kProviderIpx : kProviderTcpIp; };
    h.OpenMasterList = OpenMasterList;
    h.MasterListOpen = MasterListOpen;
    h.MasterListAdd = MasterListAdd;
    h.MasterListRemove = MasterListRemove;
    h.CloseMasterList = CloseMasterList;
    InstallNoticeHooks();
    InstallSessionMessageHooks();
}

}  // namespace net
