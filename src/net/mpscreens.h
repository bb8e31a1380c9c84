// The multiplayer set-up screens: the hub (kind of connection), the
// player-information dialog, the network screen (local games: game type,
// transport, games found, join or host), the modem screen (numbers, dial or
// wait for a call) and the phone-number dialog. They call the network
// session to connect, list, start and leave games.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "applib/commandids.h"
#include "net/slottable.h"
#include "platform/basetypes.h"

class GSHotspot;
class ProgInterface;

namespace net {

// Hub.
inline constexpr u32 kHubScreenId = 25200;
inline constexpr u32 kHubConnectKind2Id = 25201;
inline constexpr u32 kHubConnectKind1Id = 25202;
inline constexpr u32 kHubConnectKind3Id = 25203;
inline constexpr u32 kHubMainMenuId = 25204;
// The message group of the online lobby: entry 0 how to start one, entry 1
// the lobby that cannot be reached, entries 2 on the lobby's refusals (see
// LobbyFailureEntry).
inline constexpr u32 kLobbyMessageGroup = 36;
// Network screen.
inline constexpr u32 kNetWindowId = 27400;
inline constexpr u32 kNetTournamentId = 27401;
inline constexpr u32 kNetTripId = 27402;
inline constexpr u32 kNetTcpIpId = 27403;
inline constexpr u32 kNetIpxId = 27404;
inline constexpr u32 kNetRefreshId = 27405;
inline constexpr u32 kNetJoinId = 27406;
inline constexpr u32 kNetBackId = 27407;
inline constexpr u32 kNetAutoRefreshId = 27408;
inline constexpr u32 kNetGameListId = 27410;
inline constexpr u32 kNetHostId = 27411;
// Modem screen.
inline constexpr u32 kModemWindowId = 27200;
inline constexpr u32 kModemTournamentId = 27201;
inline constexpr u32 kModemTripId = 27202;
inline constexpr u32 kModemDialId = 27203;
inline constexpr u32 kModemWaitId = 27204;
inline constexpr u32 kModemBackId = 27205;
inline constexpr u32 kModemListId = 27211;
inline constexpr u32 kModemRefreshId = 27213;
// Phone-number dialog.
inline constexpr u32 kPhoneOkId = 27801;
inline constexpr u32 kPhoneCancelId = 27802;
inline constexpr u32 kPhoneEditId = 27803;
inline constexpr u32 kPhoneKeyHookId = 27804;
// Player-information dialog.
inline constexpr u32 kInfoOkId = 21001;
inline constexpr u32 kInfoCancelId = 21002;
inline constexpr u32 kInfoNameId = 21003;
inline constexpr u32 kInfoCityId = 21004;
inline constexpr u32 kInfoStateId = 21005;
inline constexpr u32 kInfoCountryId = 21006;
inline constexpr u32 kInfoGenderId = 21007;

// The "Messages" reminder while a network game runs on the hub.
inline constexpr u32 kHubReminderMs = 15000;

// ---- decisions -------------------------------------------------------------------------------
// The name the dialog starts from: "Guest" in any letter case is cleared when
// a name is required.
std::string PlayerInfoOpeningName(const char* name, bool nameRequired);
// Whether the record's name counts as no name (empty or "Guest", any case),
// so that the settings' values are read instead.
bool PlayerInfoUnnamed(const char* name);
// The gender letter OK stores: "W" becomes "F", "M" and "F" stay, anything
// else (lower case included) is the angler's current gender. The command it
// runs (man or woman).
struct GenderChoice {
    char letter;
    i32 gender;  // the gender chosen: 0 man, 1 woman
};
GenderChoice ResolveGender(char typed, bool currentlyFemale);
// A toggle pressed: whether it turns on and reports a click (only when it was off).
bool ToggleReportsClick(bool wasOn);

// ---- state -------------------------------------------------------------------------------------
// The game type the screens choose: 0 fishing trip, 1 tournament.
i32 MultiplayerGameType();
void SetMultiplayerGameType(i32 type);
// The transport choice: 0 TCP/IP, 1 IPX (the shell's setting).
i32 TransportChoice();

// ---- screens ----------------------------------------------------------------------------------
void OpenMultiPlayerScreen();
void InitMultiPlayer(ProgInterface* iface, const char* name);
u32 MultiPlayerHandler(u32 id, u32 arg);

// Runs the dialog; true when it ended with OK.
bool OpenPlayerInfoScreen(bool nameRequired);
// The player the settings keep ("PlayerInfo": a name other than empty or
// "Guest"), taken into the record as the dialog's OK would; false, the
// record untouched, when the settings name nobody.
bool TakeStoredPlayerInfo();
void InitPlayerInfo(ProgInterface* iface, const char* name);
u32 PlayerInfoHandler(u32 id, u32 arg);
// The dialog's edit copies (name, city, state, country, gender).
struct PlayerInfoCopies {
    char name[31] = {};
    char city[31] = {};
    char state[3] = {};
    char country[4] = {};
    char gender[2] = {};
};
PlayerInfoCopies& PlayerInfoEdits();

void OpenNetworkScreen();
void InitNetworkScreen(ProgInterface* iface, const char* name);
u32 NetworkScreenHandler(u32 id, u32 arg);
void NetworkScreenApplyChoice();
// The rows of the network screen's game list and the modem screen's number
// list (empty when the table is freed).
const std::vector<std::string>& MpListRows();

void OpenModemScreen();
void InitModemScreen(ProgInterface* iface, const char* name);
u32 ModemScreenHandler(u32 id, u32 arg);

// Runs the dialog: the number typed, empty when cancelled.
std::string OpenPhoneNumberScreen();
void InitPhoneNumber(ProgInterface* iface, const char* name);
u32 PhoneNumberHandler(u32 id, u32 arg);

// The network and modem toggles' event routine.
u32 MpToggleEvent(GSHotspot* toggle, u32 flags);

// What the screens keep between their openings: the game type chosen, the
// hub's stopwatch, whether the player hosts, the games or numbers listed
// (the table and the rows the list shows), the modem's polling, the
// player-information dialog's copies and the phone number typed with the
// dialog's keyboard hook.
struct MpScreenState {
    i32 gameType = 1;
    u32 hubStopwatch = 0;
    bool hosting = false;
    std::unique_ptr<SlotTable> table;
    std::vector<std::string> rows;
    bool modemPolling = false;
    bool infoRequired = false;
    PlayerInfoCopies edits, backup;
    char phone[256] = {};
    GSHotspot* phoneHook = nullptr;
};

}  // namespace net
