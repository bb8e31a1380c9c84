// The waypoint list and name entry dialogs (see waypoint.h).
#include "screens/waypoint.h"

#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "fishing/fish.h"
#include "screens/messagebox.h"
#include "screens/screenhelpers.h"
#include "screens/travel.h"
#include "world/lake.h"

// Runs two modal dialogs, a waypoint list and a name entry, over waypoints that are reached only
// through gWaypointHooks. Each opener runs its dialog with an init that fills the controls and a
// command handler that reacts to them, and the list's add button opens the name entry on top of
// the list. Both share gWaypointDialog, which holds the selected row and the row each read-out was
// last computed for. Adding and deleting go through helpers that also bring the player file up to
// date, so a handler should not call the hooks for that directly.
WaypointHooks gWaypointHooks;
KV_HOOK_TABLE(WaypointHooks, gWaypointHooks, Count, Get, IsNear, IsNameUnique, Add, Remove, PlayerNamed,
              WaypointsInFile, SaveWaypoints, BoatAtHole, HasUnsaved, Merge);
WaypointDialogState gWaypointDialog;

namespace {

// Hidden as well as disabled: a control that is switched off vanishes, which is why SetDisabled
// has to repaint the background behind it.
constexpr u32 kDisabledFlags = GSHS_HIDDEN | GSHS_DISABLED;  // 12
constexpr char kUnnamedWaypoint[] = "(unnamed)";
// Text of the name field while the entry runs: 23 characters and the terminator.
char gNameBuffer[24];

// A selection may be -1 or outlast the row it named, so an index is checked here before it reaches
// Get or Remove. With three waypoints 0 to 2 pass, while -1 and 3 do not.
bool ValidSelection(i32 selection) { return selection >= 0 && selection < gWaypointHooks.Count(); }

// The player file follows the list when the player is named and the list
// lives in the file.
void SavePlayerWaypoints() {
    if (!gWaypointHooks.PlayerNamed() || !gWaypointHooks.WaypointsInFile()) return;
    gWaypointHooks.SaveWaypoints(WaypointFileName(gSession.player.name).c_str());
}

i32 TextId(i32 group, i32 entry) {
    const u32 first = FindTextGroup(kGameTextFirstId, '#', group);
    // Texts of a group are numbered on from its first id: for a group starting at 500, entry 4 is
    // 504. A group that is not found gives 0 instead of the bare entry number.
    return first != 0 ? static_cast<i32>(first) + entry : 0;
}

const char* RowText(i32 row) {
    if (!ValidSelection(row)) return "";
    const char* name = gWaypointHooks.Get(row).name;
    return name && *name ? name : kUnnamedWaypoint;
}

void SetDisabled(u32 id, bool disabled) {
    if (disabled) {
        SetHotspotFlags(kDisabledFlags, id, 0);
        // The control is hidden now, so what it had drawn must be painted over.
        RepaintControlBackground(id, 0);
    } else {
        ClearHotspotFlags(kDisabledFlags, id, 0);
    }
    SetHotspotRedraw(1, id, 0);
}

}  // namespace

std::string WaypointFileName(const char* playerName) {
    std::string name = playerName ? playerName : "";
    bool onlyDots = !name.empty();
    for (char& c : name) {
        // The replacement comes before the dot test, so a replaced character counts as something
        // other than a dot: "a/b" gives "a_b.PLA", "./" gives "._.PLA" and ".." gives "__.PLA". A
        // null or empty name gives ".PLA".
        if (c == '\\' || c == '/' || c == ':') c = '_';
        if (c != '.') onlyDots = false;
    }
    if (onlyDots) name.assign(name.size(), '_');
    return name + ".PLA";
}

bool WaypointAddAllowed(f32 boatX, f32 boatY) {
    return gWaypointHooks.Count() < kWaypointLimit && !gWaypointHooks.IsNear(boatX, boatY);
}

i32 SaveNamedWaypoint(const char* name, const GenericMessages& messages) {
    if (gWaypointHooks.IsNameUnique(name)) {
        f32 x, y, heading;
        BoatSpot(&x, &y, &heading);
        gWaypointHooks.Add(name, x, y, heading);
        // Saved after Add, so that the file written includes the new waypoint.
        SavePlayerWaypoints();
        return 1;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Waypoint \"%s\" already exists, please enter a unique name.", name ? name : "");
    // Both button texts have a literal to fall back on, since TextId gives 0 when its group is not
    // found.
    const char* retry = GetText(static_cast<u32>(TextId(1, 0)));
    const char* cancel = GetText(static_cast<u32>(TextId(8, 0)));
    const i32 result = messages.ShowText(text, retry ? retry : "OK", cancel ? cancel : "Cancel", nullptr);
    // Only 0 counts as giving up. Other results become -1, on which SaveWaypointCommand leaves the
    // entry open.
    return result == 0 ? 0 : -1;
}

i32 DeleteWaypoint(i32 selection) {
    if (!ValidSelection(selection)) return selection;
    gWaypointHooks.Remove(selection);
    SavePlayerWaypoints();
    // Deleting row 3 selects row 2; deleting row 0 gives -1, no selection, even when other rows
    // remain.
    return selection - 1;
}

bool GoToWaypoint(i32 selection, f32 travelSeconds) {
    if (!ValidSelection(selection)) return false;
    const WaypointView w = gWaypointHooks.Get(selection);
    TravelBoatTo(w.x, w.y, true, w.heading, travelSeconds);
    return true;
}

bool RefreshWaypointReadouts() {
    WaypointDialogState& d = gWaypointDialog;
    if (!ValidSelection(d.selection)) return false;
    bool changed = false;
    const WaypointView w = gWaypointHooks.Get(d.selection);
    // Each read-out is computed once per selection, so repeated list events for the same row cost
    // nothing. The travel time is kept as a number too, because GoToWaypoint is later called with
    // it.
    if (d.shownTime != d.selection) {
        d.travelSeconds = GetTravelTime(d.travelText, sizeof d.travelText, w.x, w.y);
        d.shownTime = d.selection;
        changed = true;
    }
    if (d.shownPosition != d.selection) {
        LatLong p;
        ComputeLatLong(&p, w.x, w.y);
        std::snprintf(d.positionText, sizeof d.positionText, "%s", FormatLatLong(p));
        d.shownPosition = d.selection;
        changed = true;
    }
    return changed;
}

namespace {

MyStringListBox* WaypointList() {
    return dynamic_cast<MyStringListBox*>(FindHotspot(kWaypointListId, 0));
}

void UpdateAddAndGo() {
    f32 x, y, heading;
    BoatSpot(&x, &y, &heading);
    SetDisabled(kWaypointAddId, !WaypointAddAllowed(x, y));
    // The go button is only ever switched off here; nothing in this function shows it again.
    if (gWaypointHooks.BoatAtHole()) SetDisabled(kWaypointGoId, true);
}

void SelectRow(i32 row) {
    gWaypointDialog.selection = row;
    if (MyStringListBox* list = WaypointList()) {
        // The count is updated before the selection, because after an addition the row to select
        // is the new last one, which the old count does not cover.
        list->rowCount = gWaypointHooks.Count();
        list->SetSelection(row);
        SetHotspotRedraw(2, kWaypointListId, 0);
    }
}

}  // namespace

void GotoWaypointInit(ProgInterface*, const char*) {
    // No valid selection equals -1, so the refresh below computes both texts anew, even if the
    // same row was shown when the dialog was last open.
    gWaypointDialog.shownTime = -1;
    gWaypointDialog.shownPosition = -1;
    if (MyStringListBox* list = WaypointList()) {
        list->rowTextCallback = RowText;
        list->rowCount = gWaypointHooks.Count();
        list->selection = gWaypointDialog.selection;
        static const u8 kSelection[3] = {186, 214, 209};
        list->selectedColour = ScreenPalette().FindNearest(kSelection, 0, 256);
    }
    // RefreshWaypointReadouts writes these two buffers; the list command afterwards only repaints
    // the controls and does not hand the texts over again.
    SetEditBuffer(kWaypointTimeId, gWaypointDialog.travelText, sizeof gWaypointDialog.travelText);
    SetEditBuffer(kWaypointPositionId, gWaypointDialog.positionText, sizeof gWaypointDialog.positionText);
    RefreshWaypointReadouts();
    UpdateAddAndGo();
    // One fifteenth per row, matching kWaypointLimit: row 3 puts the bar at 0.2.
    SetScrollBarFraction(kWaypointScrollId, static_cast<f32>(gWaypointDialog.selection) * 0.06666667f);
}

u32 GotoWaypointCommand(u32 id, u32 argument) {
    WaypointDialogState& d = gWaypointDialog;
    switch (id) {
    case kWaypointAddId: {
        const i32 before = gWaypointHooks.Count();
        OpenSaveWaypoint();
        // The name entry reports nothing back, so a changed count is the sign that a waypoint was
        // added. The newest one is taken to be the last row.
        if (gWaypointHooks.Count() != before) {
            UpdateAddAndGo();
            SelectRow(gWaypointHooks.Count() - 1);
        }
        break;
    }
    case kWaypointGoId:
        // The dialog ends with 1 when the boat travels and with 0 on cancel; an invalid selection
        // leaves it open.
        if (GoToWaypoint(d.selection, d.travelSeconds)) EndDialogInterface(nullptr, 1);
        break;
    case kWaypointDeleteId:
        if (ValidSelection(d.selection)) {
            SelectRow(DeleteWaypoint(d.selection));
            UpdateAddAndGo();
        }
        break;
    case kWaypointListId:
        // Any negative row is stored as -1, the one value used for no selection.
        if (MyStringListBox* list = WaypointList()) d.selection = list->selection < 0 ? -1 : list->selection;
        if (RefreshWaypointReadouts()) {
            RepaintControlBackground(kWaypointTimeId, 0);
            RepaintControlBackground(kWaypointPositionId, 0);
        }
        SetHotspotRedraw(1, kWaypointTimeId, 0);
        SetHotspotRedraw(1, kWaypointPositionId, 0);
        // The handler hears the list's event flags; the double click is the
        // latched button's.
        if ((gInput.left & GSBUTTON_DOUBLE) && GoToWaypoint(d.selection, d.travelSeconds))
            EndDialogInterface(nullptr, 1);
        break;
    case kWaypointCancelId:
        EndDialogInterface(nullptr, 0);
        break;
    default:
        break;
    }
    return argument;
}

namespace {

// OK follows the name as it is typed: enabled by its first letter, so that
// Return after it finds the dialog's Enter button, disabled again when the
// name is rubbed out.
void FollowNameEmptiness() {
    const char* text = GetEditBuffer(kWaypointNameFieldId);
    const bool empty = text == nullptr || *text == '\0';
    // Acts only on a change between empty and not empty, so OK is not repainted at every key.
    if (empty == gWaypointDialog.nameEmpty) return;
    gWaypointDialog.nameEmpty = empty;
    SetDisabled(kWaypointNameOkId, empty);
}

u32 WaypointNameChanged(GSHotspot* field, u32 flags) {
    if (field == nullptr) return 0;
    // The field handles the event first; only then does its buffer show whether the name has
    // become empty.
    const u32 result = field->HandleEvent(flags);
    FollowNameEmptiness();
    return result;
}

}  // namespace

void SaveWaypointInit(ProgInterface*, const char*) {
    gNameBuffer[0] = '\0';
    // Must agree with the OK button, which is switched off on the next line; otherwise
    // FollowNameEmptiness would see no change at the first letter and leave OK hidden.
    gWaypointDialog.nameEmpty = true;
    SetHotspotFlags(kDisabledFlags, kWaypointNameOkId, 0);
    SetHotspotFlags(GSHS_TRACK, kWaypointNameFieldId, 0);
    SetEditBuffer(kWaypointNameFieldId, gNameBuffer, sizeof gNameBuffer);
    if (auto* field = dynamic_cast<MyEditButton*>(FindHotspot(kWaypointNameFieldId, 0))) {
        field->eventCallback = WaypointNameChanged;
        // The name is written in the blackest colour that is not entry 0.
        static const u8 kBlack[3] = {0, 0, 0};
        field->textColour = ScreenPalette().FindNearest(kBlack, 1, 255);
    }
}

u32 SaveWaypointCommand(u32 id, u32 argument) {
    // Return in the field is OK's press: the field is the dialog's only
    // control that takes the keys, and it keeps Return from the focus engine.
    const bool enterInField = id == kWaypointNameFieldId && (argument & (GSEV_ACTIVATE | GSEV_DEACTIVATE)) == 0 &&
                              gInput.keyCode == 13;
    // Brought up to date before the test below, so that Return is judged by the name as it stands
    // now.
    if (id == kWaypointNameFieldId) FollowNameEmptiness();
    if (id == kWaypointNameOkId || (enterInField && !gWaypointDialog.nameEmpty)) {
        const char* text = GetEditBuffer(kWaypointNameFieldId);
        const i32 result = SaveNamedWaypoint(text ? text : gNameBuffer);
        // A result of -1 means the name was taken and the player wants to try another, so the
        // dialog stays.
        if (result >= 0) EndDialogInterface(nullptr, result);
    } else if (id == kWaypointNameCancelId) {
        EndDialogInterface(nullptr, 0);
    }
    return argument;
}

void CheckWaypointsOnPlayerChange(const GenericMessages& messages) {
    WaypointDialogState& d = gWaypointDialog;
    if (gWaypointHooks.Count() > 0 && gWaypointHooks.HasUnsaved()) {
        if (!gWaypointHooks.Merge()) {
            const i32 result = messages.Show(TextId(14, 4), TextId(14, 5), TextId(14, 6), 0, 0);
            // Apart from the masked bit, only result 1 keeps the list in memory; any other answer
            // replaces it with the one from the new player's file.
            if ((result & ~0x100000) != 1) world::gLakeHooks.LoadWaypoints();
        }
        // The question of which list to use is settled here, so a pending reload must not replace
        // the list later.
        d.reloadRequest = false;
    } else if (d.reloadRequest) {
        world::gLakeHooks.LoadWaypoints();
        d.reloadRequest = false;
    }
}

void EnsurePlayerNamed(const GenericMessages& messages) {
    const char* name = gSession.player.name;  // as the player information screen leaves it
    if (*name == '\0' && gWaypointDialog.askPlayerName) {
        gAppCareerHooks.OpenPlayerInfoScreen(0);
        // Read again through the same pointer, which now sees whatever the player information
        // screen stored.
        if (*name == '\0') messages.Show(TextId(14, 7), TextId(1, 0), 0, 0, 0);
    }
    // Cleared on the first call whether or not a name was given, so later openings do not ask
    // again.
    gWaypointDialog.askPlayerName = false;
}

void OpenGotoWaypoint(i32 selection) {
    // Set before the dialog runs, because GotoWaypointInit takes the list's row and the scroll
    // position from it.
    gWaypointDialog.selection = selection;
    OpenVolume("WayPoint.gsv", 1);
    EnsurePlayerNamed();
    RunDialogInterface("GotoWayPoint.gsi", GotoWaypointCommand, GotoWaypointInit, nullptr);
}

void OpenSaveWaypoint() {
    EnsurePlayerNamed();
    OpenVolume("WayPoint.gsv", 1);
    RunDialogInterface("SaveWayPoint.gsi", SaveWaypointCommand, SaveWaypointInit, nullptr);
}
