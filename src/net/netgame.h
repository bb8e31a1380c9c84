// The game around a network session: the shell's screens and boxes, the
// lake with its clock and weather, the boats, the player record and the
// tournament. A session reaches them through its `game`, fixed when the
// session is made; the methods here are the game's own answers. A test that
// watches the session's steps makes a session around an object of its own
// that overrides some of them.
#pragma once

#include <string>
#include <vector>

#include "applib/commandids.h"
#include "net/netmessages.h"
#include "platform/basetypes.h"

namespace net {

struct RoomConditions;

class NetGame {
public:
    virtual ~NetGame() = default;

    // The clock of the session's timers, a pause, and the window's messages
    // pumped while waiting for an answer (which also polls the provider).
    virtual u32 NowMs();
    virtual void SleepMs(u32 ms);
    virtual void PumpWindowMessages();
    // One frame of the game while it waits for the online service's answer,
    // as under a modal dialog: the screen drawn, music and sound, the
    // network pumped; no control takes input.
    virtual void WaitFrame();

    // Message boxes: network text n with the OK text; a text with "OK"; a
    // text with the OK text; whether a box is open already. Network text n
    // (empty when there is none). A question with network text n and the
    // consent and refusal buttons: true for consent.
    virtual void ShowNetText(u32 n);
    virtual void ShowText(const char* text);
    virtual void ShowTextOk(const char* text);
    virtual bool MessageBoxOpen();
    virtual std::string NetText(u32 n);
    virtual bool AskNetText(u32 n);

    // The notices: one shown for ms, all cleared; the first notice's text
    // (empty when none) and a notice without time limit that becomes the
    // modem's status notice.
    virtual void ShowNotice(const char* text, u32 ms);
    virtual void ClearNotices();
    virtual std::string FirstNoticeText();
    virtual void ShowStatusNotice(const char* text);

    // A command posted to the main window.
    virtual void PostCommand(CommandId command);

    // The set-up screens: lake select, lake conditions (open or not), the
    // multiplayer, network and modem screens, the main menu and the master
    // list opened for the local player.
    virtual void OpenLakeSelect(u32 context);
    virtual void OpenLakeConditions(u32 context);
    virtual bool LakeConditionsOpen();
    virtual void OpenMultiplayerScreen();
    virtual void OpenNetworkScreen();
    virtual void OpenModemScreen();
    virtual void OpenMainMenu();
    virtual void OpenMasterList(const char* name, u32 id);
    // The conditions screen's Back control disabled and redrawn.
    virtual void DisableConditionsBack();
    // The tournament status screen's Continue control: pressed when it
    // exists (true), false when the screen is not open.
    virtual bool PressTournamentContinue();

    // The lake: loaded, its name and lake id, entering one, its conditions.
    virtual bool LakeLoaded();
    virtual std::string LakeName();
    virtual u32 LakeId();
    virtual bool EnterLake(const char* name);
    virtual void ApplyLakeConditions(const LakeConditions& c);
    virtual bool GetLakeConditions(LakeConditions* c);
    // The local lake list's ids (first 50, 0 ends it); the list rebuilt from
    // the data places (every lake available again); the lake-list name of a
    // lake id among its first 50 entries (empty when absent).
    virtual u32 LakeListIds(u32* out, u32 max);
    virtual void BuildLakeList();
    virtual std::string LakeNameById(u32 id);

    // The lake clock: set, its scale, and whether the fishing day is over.
    virtual void ClockSet(const ClockSyncMsg& time);
    virtual void SetTimeScale(f32 scale);
    virtual f32 TimeScale();
    virtual bool FishingDayOver();
    // Weather records from the network.
    virtual void ApplyWeather(const u8* data, u32 size);

    // The other players' boats.
    virtual void* CreateOpponentBoat(u32 id);
    virtual void DestroyOpponentBoat(void* boat);
    virtual void SetOpponentBoat(void* boat, const BoatStateMsg& state);

    // The local player's shared profile received.
    virtual void SetPlayerProfile(u32 skill, const u8 experience[18]);

    // The tournament: set up as a network one, the standings received, hole
    // moves, the rules screen or the day summary at a day's start, a host
    // alone starting a day (the day summary, never the rules).
    virtual void TournamentSetup();
    virtual bool SetStandings(const std::vector<u32>& words);
    virtual void MoveToHole(i32 hole);
    virtual void ShowDayStart(u32 day);
    virtual void ShowDaySummary();
    // The live-well summary (five values), the live well emptied.
    virtual LiveWellReplyMsg LiveWellSummary();
    virtual void LiveWellClear();
    // Going back to the set-up screens: fishing stops and the lake is freed.
    virtual void StopFishing();
    virtual void FreeCurrentLake();
    // Room conditions: the tournament settings of the first record (skill,
    // species, format, days) and one day's date, time and weather.
    virtual void SetupRoomTournament(const RoomConditions& first);
    virtual void ApplyRoomConditions(const RoomConditions& day);
    // The multiplayer day length: the lake clock's scale in a tournament.
    virtual u32 DayScale();
    virtual void SetDayScale(u32 scale);

    // The main window: minimised while the online service runs its own
    // dialogs, restored, updated and brought to the front again; the
    // default game cursor; whether one of the library's modeless dialog
    // windows is open; the screen refreshed once.
    virtual void MinimizeMainWindow();
    virtual void RestoreMainWindow();
    virtual void UpdateMainWindow();
    virtual void MainWindowToFront();
    virtual void SetGameCursor();
    virtual bool ModelessDialogOpen();
    virtual void RefreshScreen();
    // The "RunPath" setting (empty when unset) and the full path of a
    // relative one.
    virtual std::string RunPath();
    virtual std::string FullPath(const char* path);

    // Entering a lake for a network game: the lake-view pop-up, one frame of
    // the current program loop, the pop-up's hotspot armed, the control
    // panel closed.
    virtual void OpenLakeView();
    virtual void RunOneFrame();
    virtual void ArmLakeView();
    virtual void CloseControlPanel();
};

// The game's own answers (what a session starts with).
NetGame* TheNetGame();

// What the session reads and sets of the game without a test ever standing
// in for it.
// The lake clock advanced, read (false without a lake) and started.
void AdvanceLakeClock();
bool GetLakeClock(ClockSyncMsg* time);
void StartLakeClock();
// The lake's weather records waiting to go out (taken: the lake forgets them).
std::vector<u8> TakeLakeWeather();
// The name the players see (the lake record's display name).
std::string LakeDisplayName();
// Whether a lake of that name is among the first 50 of the local list, and
// an entry of them marked available or not.
bool LakeInLocalList(const char* name);
void SetLocalLakeAvailable(u32 index, bool available);
// The local boat's position and state words and the angler's action.
BoatStateMsg LocalBoatState();
// The local player: its name and information text ("city, state") from the
// player record, and the record's names as the provider returned them (a
// null field is kept).
std::string LocalPlayerName();
std::string LocalPlayerInfo();
void SetLocalPlayerNames(const char* name, const char* city, const char* state);
// The profile the players share: the skill level and the 18 bytes after it
// in the player record.
void GetPlayerProfile(u32* skill, u8 experience[18]);
// The tournament's status record, read and set, and its hole count.
bool GetTournamentStatus(u32 words[16]);
bool SetTournamentStatus(const u32 words[16]);
// The tournament is no longer a network one.
void ClearTournamentNetworkFlag();
// The day is over: the fish-caught dialog, the live well, the message box
// and the chat window go away and the ambient sound stops.
void DismissDayDialogs();
// The message box with text `entry` of group `group` of the main string
// table and the OK text.
void ShowGameTextMessage(u32 group, u32 entry);
// A player got through: when the first notice is the modem status notice
// it is removed and the notices are cleared.
void DropStatusNotice();

}  // namespace net
