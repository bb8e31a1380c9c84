// The waypoint dialogs of "WayPoint.gsv": the list ("GotoWayPoint.gsi") to
// travel to, add or delete the player's waypoints of the current lake, and
// the name entry ("SaveWayPoint.gsi") that keeps the boat's spot under a new
// name. The waypoints and the player file belong to the player record, which
// the career layer hands in through gWaypointHooks.
#pragma once

#include <string>

#include "base/hooktable.h"
#include "platform/basetypes.h"

class GenericMessages;
class ProgInterface;
const GenericMessages& GameGenericMessages();

// Controls of the list and of the name entry.
inline constexpr u32 kWaypointAddId = 27701;
inline constexpr u32 kWaypointGoId = 27702;
inline constexpr u32 kWaypointDeleteId = 27703;
inline constexpr u32 kWaypointScrollId = 27704;
inline constexpr u32 kWaypointListId = 27705;
inline constexpr u32 kWaypointPositionId = 27706;
inline constexpr u32 kWaypointTimeId = 27707;
inline constexpr u32 kWaypointCancelId = 27708;
inline constexpr u32 kWaypointNameOkId = 27751;
inline constexpr u32 kWaypointNameCancelId = 27752;
inline constexpr u32 kWaypointNameFieldId = 27753;
inline constexpr i32 kWaypointLimit = 15;

// A waypoint as the dialogs see it.
struct WaypointView {
    f32 x = 0, y = 0, heading = 0;
    const char* name = "";  // never null
};

// The player record's side (installed by the career layer; the defaults are
// an empty list and an unnamed player).
struct WaypointHooks {
    i32 (*Count)() = KV_HOOK_REQUIRED(WaypointHooks, Count);
    // The waypoint at index 0..Count()-1.
    WaypointView (*Get)(i32 index) = KV_HOOK_REQUIRED(WaypointHooks, Get, [](i32) { return WaypointView{}; });
    // A waypoint lies near the point (the list's own radius).
    bool (*IsNear)(f32 x, f32 y) = KV_HOOK_REQUIRED(WaypointHooks, IsNear);
    bool (*IsNameUnique)(const char* name) = KV_HOOK_REQUIRED(WaypointHooks, IsNameUnique,
                                                              [](const char*) { return true; });
    bool (*Add)(const char* name, f32 x, f32 y, f32 heading) = KV_HOOK_REQUIRED(WaypointHooks, Add);
    bool (*Remove)(i32 index) = KV_HOOK_REQUIRED(WaypointHooks, Remove);
    // Whether a player was chosen (its name is the fish's player name), and
    // whether the list lives in the player file.
    bool (*PlayerNamed)() = KV_HOOK_REQUIRED(WaypointHooks, PlayerNamed);
    bool (*WaypointsInFile)() = KV_HOOK_REQUIRED(WaypointHooks, WaypointsInFile);
    // Writes the list into the player file of that name.
    bool (*SaveWaypoints)(const char* fileName) = KV_HOOK_REQUIRED(WaypointHooks, SaveWaypoints);
    // The tournament's boat stands at a hole (the go button is off then).
    bool (*BoatAtHole)() = KV_HOOK_REQUIRED(WaypointHooks, BoatAtHole);
    // Waypoints in memory that the player file does not have; merging them
    // into the (new) player's file (the lake's LoadWaypoints reloads the list
    // from that file).
    bool (*HasUnsaved)() = KV_HOOK_REQUIRED(WaypointHooks, HasUnsaved);
    bool (*Merge)() = KV_HOOK_REQUIRED(WaypointHooks, Merge);
};
extern WaypointHooks gWaypointHooks;

// The player file's name: the player's name with ".PLA"; characters that
// would make the name a path ('\\', '/', ':') become '_', and a name of only
// dots keeps none of them.
std::string WaypointFileName(const char* playerName);

// Whether a waypoint may be added at the boat's spot (none near it, fewer
// than 15 kept).
bool WaypointAddAllowed(f32 boatX, f32 boatY);

// The name entry's OK: 1 when the name was new and the boat's spot was added
// (and the player file written when the player is named and the list lives
// in it); otherwise the duplicate message is shown: 0 when the player gave
// up, -1 when the entry stays open for another name. Its box is one of the messages.
i32 SaveNamedWaypoint(const char* name, const GenericMessages& messages = GameGenericMessages());

// Deletes the selected waypoint; returns the new selection (one up; -1 for
// the first). Nothing for a selection outside the list (returned as it was).
i32 DeleteWaypoint(i32 selection);

// Moves the boat to the selected waypoint (its heading too) and, outside
// network games, advances the clock by the travel time; false for a
// selection outside the list.
bool GoToWaypoint(i32 selection, f32 travelSeconds);

// The dialogs' state, for the dialogs and the tests.
struct WaypointDialogState {
    i32 selection = -1;
    f32 travelSeconds = 0;
    char travelText[64] = {};
    char positionText[40] = {};
    i32 shownTime = -1;       // the selection each read-out last showed
    i32 shownPosition = -1;
    bool nameEmpty = true;
    bool askPlayerName = true;  // one-time request to name the player
    bool reloadRequest = false;  // reload the list for a new player
};
extern WaypointDialogState gWaypointDialog;

// Recomputes the read-outs' texts when the selection changed since they
// were last shown; true when either changed.
bool RefreshWaypointReadouts();

// After the player's name changed: unsaved waypoints are merged into the new
// player's file; when that fails the player is asked in a box of the
// messages and keeps the list (first button) or reloads the new player's. Otherwise a pending reload request reloads.
void CheckWaypointsOnPlayerChange(const GenericMessages& messages = GameGenericMessages());

// The list dialog with the selection preset (-1: none), and the name entry.
void OpenGotoWaypoint(i32 selection = -1);
void OpenSaveWaypoint();
// Asks for the player's name once when the player has none; a name still
// missing is told in a box of the messages.
void EnsurePlayerNamed(const GenericMessages& messages = GameGenericMessages());

// The handlers and inits of the two dialogs.
u32 GotoWaypointCommand(u32 id, u32 argument);
u32 SaveWaypointCommand(u32 id, u32 argument);
void GotoWaypointInit(ProgInterface* iface, const char* name);
void SaveWaypointInit(ProgInterface* iface, const char* name);
