// The multiplayer hub, player-information, network, modem and phone-number
// screens.
#include "net/mpscreens.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/bitmaptable.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/strings.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/tournament.h"
#include "net/chatscreen.h"
#include "net/chatwindow.h"
#include "net/gslobnet.h"
#include "net/messageswindow.h"
#include "net/netscreens.h"
#include "net/netsession.h"
#include "net/netgame.h"
#include "net/slottable.h"
#include "platform/win/kernel.h"
#include "screens/frontend.h"
#include "screens/waypoint.h"
#include "world/gamecursor.h"

namespace net {

// Runs the multiplayer screens, each opened with a handler and an initialising routine that share
// the state in gNetScreens.mp. Session lists flow from the connection into a SlotTable, then into
// the copied rows that the list boxes read by callback. The network and modem screens create that
// table before they open and free it when they close or a listed game starts; without it the
// refresh routines do nothing. Player information and the phone number run as dialogs whose
// outcome comes back in DialogResult. Changing the game type or protocol on the network screen
// leaves the present connection and makes a new one.
NetScreenState gNetScreens;

namespace {

constexpr u32 kListCapacity = 100;
constexpr u32 kListWidth = 32;
constexpr i32 kListRows = 11;
constexpr char kInfoSection[] = "PlayerInfo";

// The screens' part of the network screens' state.
MpScreenState& m = gNetScreens.mp;

void CreateTable() {
    m.table = std::make_unique<SlotTable>(kListCapacity, kListWidth);
    m.rows.clear();
}
void FreeTable() {
    m.table.reset();
    m.rows.clear();
}

// Must follow each change of the table, since the list boxes see only this copy. Without a table
// the rows simply become empty.
void SyncRows() {
    m.rows.clear();
    if (!m.table) return;
    for (i32 i = 0; i < m.table->Count(); ++i) m.rows.push_back(m.table->Text(i));
}

// The pointer leads into m.rows and holds only until the next SyncRows or FreeTable. A row outside
// the copy gives null, which also covers a list still on screen after its table is gone.
const char* RowText(i32 row) {
    return row >= 0 && row < static_cast<i32>(m.rows.size()) ? m.rows[static_cast<size_t>(row)].c_str() : nullptr;
}
i32 FindRow(const char* text) { return m.table && text ? m.table->Find(text) : -1; }

MyStringListBox* ListBox(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }

void SetUpList(u32 id) {
    if (MyStringListBox* list = ListBox(id)) {
        list->rowTextCallback = RowText;
        list->findRowCallback = FindRow;
        list->pageRows = kListRows;
        list->rowCount = 0;
    }
}

// Takes the row count from m.rows, so SyncRows must have run first. Hidden and disabled are set
// and cleared together, so a list out of sight takes no clicks either.
void ShowList(u32 id, bool shown) {
    MyStringListBox* list = ListBox(id);
    if (!list) return;
    list->rowCount = static_cast<i32>(m.rows.size());
    if (shown)
        ClearHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    else
        SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    list->redrawCount = 2;
}

// The session name of a number the connection listed.
std::string SessionName(u32 number) {
    if (gNet.comm)
        for (GSCMSession* s = gNet.comm->Sessions().First(); s; s = GSCMList<GSCMSession>::Next(s))
            if (s->number == number) return s->name;
    // Reached without a connection or when the number is not listed: session 7 then appears as
    // "Game 7".
    return "Game " + std::to_string(number);
}

// Needs an existing table; the callers check for one. Each row carries its session number as the
// slot's value, and a name the table did not take gets no value.
void FillFromIds(const u32* ids, i32 n) {
    i32 redraw = 0;
    m.table->Clear(&redraw);
    for (i32 i = 0; i < n && i < static_cast<i32>(kListCapacity); ++i) {
        const i32 slot = m.table->Append(SessionName(ids[i]).c_str(), &redraw);
        if (slot >= 0) m.table->SetValue(slot, static_cast<i32>(ids[i]));
    }
    SyncRows();
}

// How many sessions the connection lists (at most a table's worth).
i32 ListedCount() {
    if (!gNet.comm) return 0;
    // Keeps the count within the callers' id arrays, which have kListCapacity entries: 130 listed
    // sessions count as 100.
    const u32 n = gNet.comm->Sessions().Count();
    return static_cast<i32>(n < kListCapacity ? n : kListCapacity);
}

// The type is stored first, so the session's tournament flag is already set when the new
// connection is made. The old game is left before connecting again.
void Reconnect(i32 gameType) {
    SetMultiplayerGameType(gameType);
    LeaveNetworkGame(gNet, true);
    ConnectNetworkGame(gNet, 1);
}

void SetTypeToggles(u32 tournamentId, u32 tripId) {
    // The two toggles act as a pair: type 1 lights the tournament, type 0 the trip, and any other
    // value neither.
    SetButtonState(tournamentId, m.gameType == 1);
    SetButtonState(tripId, m.gameType == 0);
    RedrawButton(tournamentId);
    RedrawButton(tripId);
}

// Copies at most size - 1 characters and ends the text.
void CopyField(char* to, size_t size, const char* from) {
    // With no room at all, not even the ending zero may be written. Otherwise a size of 4 keeps
    // "Ohi" of "Ohio", and a null source gives an empty text.
    if (size == 0) return;
    size_t n = 0;
    if (from)
        while (n + 1 < size && from[n]) {
            to[n] = from[n];
            ++n;
        }
    to[n] = 0;
}

// The Name field while it shows the default name, which the dialog opens
// selected: a click into it leaves it selected, so that the name typed next
// replaces it instead of being added to it. Once edited the field is a
// plain field again.
u32 NameFieldEvent(GSHotspot* h, u32 flags) {
    auto* field = dynamic_cast<MyEditButton*>(h);
    if (field == nullptr) return 0;
    // Worked out before the field handles the event, because handling it can move the anchor and
    // caret. Anchor 0 with the caret at the text's end means that the whole name is selected.
    const bool clickOnDefault = (flags & GSEV_INSIDE) != 0 && (gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOWN)) &&
                                field->text != nullptr && StrICompare(field->text, "Guest") == 0 &&
                                field->anchor == 0 && field->caret == static_cast<i32>(std::strlen(field->text));
    const u32 result = field->HandleEvent(flags);
    // The selection is put back only if the field still holds the keys after the event.
    if (clickOnDefault && gHotspots.active == field) {
        field->anchor = 0;
        field->caret = static_cast<i32>(std::strlen(field->text));
        AskRedraw(field);
    }
    return result;
}

void RefreshNetworkList() {
    if (!m.table) return;
    u32 ids[kListCapacity] = {};
    i32 n = 0;
    // A failed connection leaves the count at 0, so the old rows are cleared and the list is
    // hidden.
    if (gNet.comm && gNet.comm->Connect(ids, static_cast<i32>(kListCapacity)) == 0) n = ListedCount();
    MyStringListBox* list = ListBox(kNetGameListId);
    // Read before the refill and applied again by row number, only if that row still exists: row 4
    // is selected again with 5 sessions but not with 4.
    const i32 selected = list ? list->selection : GSLIST_NO_SELECTION;
    FillFromIds(ids, n);
    ShowList(kNetGameListId, n > 0);
    if (list && n > 0 && selected >= 0 && selected < n) list->SetSelection(selected);
}

// Does nothing while hosting, because a refresh could bring back the list that hosting has hidden.
u32 AutoRefreshEvent(GSHotspot*, u32) {
    if (m.table && !m.hosting) RefreshNetworkList();
    return 0;
}

void RefreshModemList() {
    if (!m.table) return;
    u32 ids[kListCapacity] = {};
    i32 n = 0;
    if (gNet.comm && gNet.comm->EnumSessions(ids, static_cast<i32>(kListCapacity)) == 0) n = ListedCount();
    FillFromIds(ids, n);
    // Unlike the network list, this one is shown even with no sessions in it.
    ShowList(kModemListId, true);
}

// After dialling: the list polls the connection and starts the game as soon
// as a session is listed.
u32 ModemPollEvent(GSHotspot* h, u32) {
    if (!m.modemPolling || !gNet.comm) return 0;
    u32 ids[kListCapacity] = {};
    if (gNet.comm->Connect(ids, static_cast<i32>(kListCapacity)) == 0 && ListedCount() > 0) {
        // Polling is switched off and the callback detached before the game starts, so a further
        // event during the start cannot start it twice. The table goes only when the start
        // succeeds.
        m.modemPolling = false;
        h->eventCallback = nullptr;
        if (StartNetworkGame(gNet, 1) == 0) FreeTable();
    }
    return 0;
}

// The dial, wait and refresh buttons disappear while the emptied list stays shown, as its own
// event callback does the polling.
void StartModemPolling() {
    m.modemPolling = true;
    HookControl(kModemListId, nullptr, ModemPollEvent);
    i32 redraw = 0;
    if (m.table) m.table->Clear(&redraw);
    SyncRows();
    for (u32 id : {kModemDialId, kModemWaitId, kModemRefreshId}) SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    ShowList(kModemListId, true);
}

// A negative row means that nothing is selected and brings up a message. Row 0 asks for a phone
// number, and a later row starts the session numbered one higher, so row 2 starts session 3.
// Polling begins only after a number was given or that start succeeded; a cancelled number leaves
// the screen as it was.
void ModemDial(i32 row) {
    if (row < 0) {
        ShowGameTextMessage(17, 0);
        return;
    }
    if (row == 0) {
        const std::string number = OpenPhoneNumberScreen();
        if (number.empty() || !gNet.comm) return;
        gNet.comm->SetDialString(number.c_str());
    } else if (StartNetworkGame(gNet, static_cast<u32>(row) + 1) != 0) {
        return;
    }
    StartModemPolling();
}

}  // namespace

// ---- decisions -------------------------------------------------------------------------------

std::string PlayerInfoOpeningName(const char* name, bool nameRequired) {
    // A null name counts as empty. "Guest" in any case of letters is dropped only when a real name
    // is required.
    const char* n = name ? name : "";
    if (nameRequired && StrICompare(n, "Guest") == 0) return std::string();
    return n;
}

bool PlayerInfoUnnamed(const char* name) { return !name || !name[0] || StrICompare(name, "Guest") == 0; }

// W and F both give the letter F with gender 1. A character other than W, F or M, including the
// zero of an empty field, keeps the current gender.
GenderChoice ResolveGender(char typed, bool currentlyFemale) {
    const GenderChoice woman{'F', 1}, man{'M', 0};
    switch (typed) {
        case 'W':
        case 'F': return woman;
        case 'M': return man;
        default: return currentlyFemale ? woman : man;
    }
}

// A toggle that is already on reports nothing, so clicking the chosen one of a pair neither clears
// it nor runs the screen's handler.
bool ToggleReportsClick(bool wasOn) { return !wasOn; }

i32 MultiplayerGameType() { return m.gameType; }
// Keeps the screens' type and the session's tournament flag in step; a type other than 1 clears
// the flag.
void SetMultiplayerGameType(i32 type) {
    m.gameType = type;
    gSession.network.tournament = type == 1 ? 1 : 0;
}
// A stored protocol other than 1 counts as 0, the TCP/IP choice.
i32 TransportChoice() { return gShellSettings.networkProtocol == 1 ? 1 : 0; }
const std::vector<std::string>& MpListRows() { return m.rows; }
PlayerInfoCopies& PlayerInfoEdits() { return m.edits; }

// ---- toggles ---------------------------------------------------------------------------------

// A press takes the mouse (the toggle shows its last picture), so that the
// release comes back to it wherever the mouse has gone meanwhile; it acts
// only when released over the toggle.
u32 MpToggleEvent(GSHotspot* h, u32 flags) {
    auto* b = dynamic_cast<GSIButton*>(h);
    if (!b) return 0;
    if (flags & GSEV_ACTIVATE) return GSEV_CONSUMED;
    if (flags & GSEV_DEACTIVATE) {
        // Losing the mouse drops the pressed picture: the toggle returns to the one that fits its
        // on state.
        b->currentFrame = b->on ? b->LastFrame() : b->firstFrame;
        AskRedraw(b);
        return 0;
    }
    const bool inside = (flags & GSEV_INSIDE) != 0;
    // A click can begin only with a fresh press inside the toggle. Dragging in with the button
    // already held does not take the mouse.
    if (gHotspots.active != h) {
        if (!inside || !(gInput.left & GSBUTTON_PRESSED) || !SetActiveHotspot(h->id, 0)) return 0;
        b->currentFrame = b->LastFrame();
        AskRedraw(b);
        return GSEV_CONSUMED;
    }
    if (gInput.left & GSBUTTON_DOWN) return GSEV_CONSUMED;
    // The mouse is given up before the new state is set, so the picture restored on deactivation
    // is that of the old state and SetState has the last word.
    SetActiveHotspot(0, 0);
    if (inside && ToggleReportsClick(b->on != 0)) {
        b->SetState(1);
        AskRedraw(b);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return 0;
}

// The toggle's event routine alone: its notify stays the screen's handler,
// which its click goes to (the screen's window takes no notice of its own).
namespace {
void GiveToggleEvents(u32 id) {
    if (GSHotspot* h = FindHotspot(id, 0)) h->eventCallback = MpToggleEvent;
}
}  // namespace

// ---- hub ---------------------------------------------------------------------------------------

void OpenMultiPlayerScreen() {
    OpenVolume("MultiPlayer.gsv", 0);
    // This reference is held until the interface is up and then released; loading may fail and
    // give null.
    GSBitmapTable* pictures = LoadBitmapTable("MultiPlayerFish.gsb", 257);
    ShowInterface("MultiPlayer.gsi", MultiPlayerHandler, InitMultiPlayer, nullptr);
    if (pictures) pictures->Remove();
}

void InitMultiPlayer(ProgInterface*, const char*) {
    UpdateMenuForScreen(static_cast<i32>(kHubScreenId), true);
    career::gPlayer.SetSkillLevel(0, true);
}

u32 MultiPlayerHandler(u32 id, u32 arg) {
    career::gTournament.facts->day = 0;
    if (id == kInterfaceClosingId) {
        UpdateMenuForScreen(static_cast<i32>(kHubScreenId), false);
        return arg;
    }
    const u32 now = static_cast<u32>(win::timeGetTime());
    // While a network game is in progress the hub's buttons do nothing and calls only repeat a
    // reminder. The notice's display time equals the interval between reminders.
    if (gSession.network.inProgress) {
        if (now - m.hubStopwatch >= kHubReminderMs) {
            m.hubStopwatch = now;
            const u32 group = FindTextGroup(kGameTextFirstId, '#', 17);
            const char* text = group ? GetText(group + 4) : nullptr;
            QueueMessageNotice(text ? text : "", kHubReminderMs);
        }
        return arg;
    }
    // Restarted by each call outside a game, so the first reminder comes a full interval after the
    // last such call.
    m.hubStopwatch = now;
    switch (id) {
        case kHubConnectKind2Id:
        case kHubConnectKind1Id: {
            if (!OpenPlayerInfoScreen(true)) {
                // After a cancelled dialog the mouse goes back to the middle of the button that
                // was pressed: x 100 with width 40 gives 120.
                if (GSIButton* b = FindButton(id)) SetMousePosition(b->x + b->width / 2, b->y + b->height / 2);
                break;
            }
            SetMultiplayerGameType(1);
            if (ConnectNetworkGame(gNet, id == kHubConnectKind2Id ? 2 : 1) != 0) ShowGameTextMessage(17, 0);
            break;
        }
        case kHubConnectKind3Id:
            SetMultiplayerGameType(1);
            // Without a lobby to go to the player is told how to start one;
            // one that cannot be reached is said so over the main menu.
            if (LobbyStartText().empty()) {
                ShowGameTextMessage(kLobbyMessageGroup, 0);
                break;
            }
            // Runs before the connection of kind 3 is tried. A non-zero result then selects which
            // entry of the lobby message group is shown.
            FindLobbyClientLibrary();
            if (const i32 r = ConnectNetworkGame(gNet, 3); r != 0) ShowGameTextMessage(kLobbyMessageGroup, LobbyFailureEntry(r));
            break;
        case kHubMainMenuId:
            SetMultiplayerGameType(1);
            ::OpenMainMenu();
            break;
        default: break;
    }
    return arg;
}

// ---- player information -------------------------------------------------------------------------

bool OpenPlayerInfoScreen(bool nameRequired) {
    // Set before the dialog runs, because both its initialising routine and its handler read it.
    m.infoRequired = nameRequired;
    OpenVolume("PlayerInfo.gsv", 0);
    RunDialogInterface("PlayerInfo.gsi", PlayerInfoHandler, InitPlayerInfo, nullptr);
    return DialogResult == 1;
}

void InitPlayerInfo(ProgInterface*, const char*) {
    career::Player& p = career::gPlayer;
    // A reference to the array rather than a pointer, so that sizeof gives the length of the whole
    // field.
    char (&name)[sizeof PlayerFacts::name] = p.facts->name;
    CopyField(name, sizeof name, PlayerInfoOpeningName(name, m.infoRequired).c_str());
    // The stored name and places are read only when the record has no real name; a named player
    // keeps the values already there.
    if (PlayerInfoUnnamed(name)) {
        CopyField(name, sizeof name, GetIniString(kInfoSection, "Name", m.infoRequired ? "" : "Guest", nullptr));
        // The settings file may itself hold "Guest", so the name is tested again after reading.
        if (m.infoRequired && StrICompare(name, "Guest") == 0) name[0] = 0;
        CopyField(p.city, sizeof p.city, GetIniString(kInfoSection, "City", "", nullptr));
        CopyField(p.state, sizeof p.state, GetIniString(kInfoSection, "State", "", nullptr));
        CopyField(p.country, sizeof p.country, GetIniString(kInfoSection, "Country", "", nullptr));
    }
    // The record's letter, or M when it has none, serves as the default; a gender stored in the
    // file takes its place.
    const char gender[2] = {p.gender[0] ? p.gender[0] : 'M', 0};
    CopyField(p.gender, sizeof p.gender, GetIniString(kInfoSection, "Gender", gender, nullptr));
    // The copies follow the record at every opening (a name cleared above
    // must not come back from an earlier opening); Cancel restores them.
    CopyField(m.edits.name, sizeof m.edits.name, p.facts->name);
    CopyField(m.edits.city, sizeof m.edits.city, p.city);
    CopyField(m.edits.state, sizeof m.edits.state, p.state);
    CopyField(m.edits.country, sizeof m.edits.country, p.country);
    CopyField(m.edits.gender, sizeof m.edits.gender, p.gender);
    m.backup = m.edits;
    // The text colour must be a palette entry, so the one nearest to this RGB value is looked up.
    const u8 rgb[3] = {186, 214, 209};
    const i32 colour = ScreenPalette().FindNearest(rgb, 0, 256);
    struct Field {
        u32 id;
        char* buffer;
        i32 size;
    };
    // The editors work on the copies in m.edits, and the player's record takes them over only on
    // OK.
    const Field fields[] = {{kInfoNameId, m.edits.name, 31},
                            {kInfoCityId, m.edits.city, 31},
                            {kInfoStateId, m.edits.state, 3},
                            {kInfoCountryId, m.edits.country, 4},
                            {kInfoGenderId, m.edits.gender, 2}};
    for (const Field& f : fields) {
        SetEditBuffer(f.id, f.buffer, f.size);
        if (auto* e = dynamic_cast<MyEditButton*>(FindButton(f.id))) e->textColour = colour;
    }
    if (GSHotspot* name = FindHotspot(kInfoNameId, 0)) name->eventCallback = NameFieldEvent;
    SetActiveHotspot(kInfoNameId, 0);
}

// Fills the record from the settings without showing the dialog. The name is read into a local
// first, so an absent or "Guest" name returns false with the record untouched.
bool TakeStoredPlayerInfo() {
    char name[sizeof career::gPlayer.facts->name];
    CopyField(name, sizeof name, GetIniString(kInfoSection, "Name", "", nullptr));
    if (PlayerInfoUnnamed(name)) return false;
    career::Player& p = career::gPlayer;
    CopyField(p.facts->name, sizeof p.facts->name, name);
    CopyField(p.city, sizeof p.city, GetIniString(kInfoSection, "City", "", nullptr));
    CopyField(p.state, sizeof p.state, GetIniString(kInfoSection, "State", "", nullptr));
    CopyField(p.country, sizeof p.country, GetIniString(kInfoSection, "Country", "", nullptr));
    const char gender[2] = {p.gender[0] ? p.gender[0] : 'M', 0};
    CopyField(p.gender, sizeof p.gender, GetIniString(kInfoSection, "Gender", gender, nullptr));
    CheckWaypointsOnPlayerChange();
    return true;
}

u32 PlayerInfoHandler(u32 id, u32 arg) {
    career::Player& p = career::gPlayer;
    if (id == kInfoCancelId) {
        // Drops the edits made since the dialog opened; result 0 makes OpenPlayerInfoScreen return
        // false.
        m.edits = m.backup;
        EndDialogInterface(nullptr, 0);
        return arg;
    }
    if (id != kInfoOkId) return arg;
    if (m.infoRequired && !m.edits.name[0]) {
        ShowGameTextMessage(22, 0);
        // The press on OK ended the entry: the keys go back to the name the
        // message asked for.
        SetActiveHotspot(kInfoNameId, 0);
        return arg;
    }
    // The accepted values become the new backup before they go into the record.
    m.backup = m.edits;
    CopyField(p.facts->name, sizeof p.facts->name, m.edits.name);
    CopyField(p.city, sizeof p.city, m.edits.city);
    CopyField(p.state, sizeof p.state, m.edits.state);
    CopyField(p.country, sizeof p.country, m.edits.country);
    // Typed values lose what would break the settings file's lines.
    PutIniString(kInfoSection, "Name", IniSafeText(p.facts->name).c_str(), nullptr);
    PutIniString(kInfoSection, "City", IniSafeText(p.city).c_str(), nullptr);
    PutIniString(kInfoSection, "State", IniSafeText(p.state).c_str(), nullptr);
    PutIniString(kInfoSection, "Country", IniSafeText(p.country).c_str(), nullptr);
    // Resolved while the player still has the old gender, which an unknown letter falls back on.
    // From here on the resolved letter is used, so a typed W is shown and stored as F.
    const GenderChoice g = ResolveGender(m.edits.gender[0], career::gPlayer.IsFemale());
    m.edits.gender[0] = g.letter;
    m.edits.gender[1] = 0;
    RedrawButton(kInfoGenderId);
    career::ChooseGender(g.gender);
    p.gender[0] = g.letter;
    p.gender[1] = 0;
    PutIniString(kInfoSection, "Gender", m.edits.gender, nullptr);
    CheckWaypointsOnPlayerChange();
    EndDialogInterface(nullptr, 1);
    return arg;
}

// ---- network screen ---------------------------------------------------------------------------

void OpenNetworkScreen() {
    // A second opening would replace the table under the list that is already on screen.
    if (FindHotspot(kNetWindowId, 0)) return;
    // Made before the interface, since InitNetworkScreen refreshes the list and that needs a
    // table.
    CreateTable();
    OpenVolume("Network.gsv", 0);
    ShowInterface("Network.gsi", NetworkScreenHandler, InitNetworkScreen, nullptr);
}

void InitNetworkScreen(ProgInterface*, const char*) {
    // These four get the event routine that works on release; their clicks still reach
    // NetworkScreenHandler.
    for (u32 id : {kNetTournamentId, kNetTripId, kNetTcpIpId, kNetIpxId}) GiveToggleEvents(id);
    SetButtonState(kNetTournamentId, m.gameType == 1);
    SetButtonState(kNetTripId, m.gameType == 0);
    SetButtonState(kNetTcpIpId, TransportChoice() == 0);
    SetButtonState(kNetIpxId, TransportChoice() == 1);
    SetUpList(kNetGameListId);
    HookControl(kNetAutoRefreshId, nullptr, AutoRefreshEvent);
    UpdateMessagesWindow();
    RefreshNetworkList();
    RefreshNetworkList();
}

u32 NetworkScreenHandler(u32 id, u32 arg) {
    switch (id) {
        case kNetTournamentId:
        case kNetTripId: {
            const i32 type = id == kNetTournamentId ? 1 : 0;
            // Choosing the current type again must not drop the connection.
            if (type == m.gameType) break;
            m.gameType = type;
            SetTypeToggles(kNetTournamentId, kNetTripId);
            Reconnect(type);
            break;
        }
        case kNetTcpIpId:
        case kNetIpxId: {
            const i32 transport = id == kNetIpxId ? 1 : 0;
            if (transport == TransportChoice()) return 8;
            // Stored before the toggles, the reconnection and the menu's check marks, which all
            // follow the new protocol.
            gShellSettings.networkProtocol = transport;
            SetButtonState(kNetTcpIpId, transport == 0);
            SetButtonState(kNetIpxId, transport == 1);
            Reconnect(m.gameType);
            CheckCommandItem(CommandId::kProtocolTCP, transport == 0);
            CheckCommandItem(CommandId::kProtocolIPX, transport == 1);
            return 8;
        }
        case kNetRefreshId: RefreshNetworkList(); break;
        case kNetJoinId: {
            MyStringListBox* list = ListBox(kNetGameListId);
            // Without a selection the first row is taken. Sessions count from 1 because 0 means
            // hosting: row 0 joins session 1.
            const i32 row = list && list->selection >= 0 ? list->selection : 0;
            // A successful start frees the table, which also stops the automatic refresh. After a
            // failure the table stays and the list can still be used.
            if (StartNetworkGame(gNet, static_cast<u32>(row) + 1) == 0) FreeTable();
            break;
        }
        case kNetBackId:
            // Freed before the game is left, so a refresh event arriving meanwhile finds no table
            // and does nothing.
            FreeTable();
            LeaveNetworkGame(gNet, true);
            OpenMultiPlayerScreen();
            break;
        case kNetHostId:
            if (StartNetworkGame(gNet, 0) == 0) {
                // Stops the automatic refresh while the table itself stays in place, emptied and
                // with its list hidden.
                m.hosting = true;
                if (m.table) {
                    i32 redraw = 0;
                    m.table->Clear(&redraw);
                }
                SyncRows();
                ShowList(kNetGameListId, false);
            }
            break;
        case kInterfaceClosingId:
            m.hosting = false;
            FreeTable();
            break;
        default: break;
    }
    return arg;
}

// Expects the new protocol to be in the settings already. It reconnects only while the network
// screen is up.
void NetworkScreenApplyChoice() {
    SetButtonState(kNetTcpIpId, TransportChoice() == 0);
    SetButtonState(kNetIpxId, TransportChoice() == 1);
    if (FindHotspot(kNetWindowId, 0)) Reconnect(m.gameType);
}

// ---- modem screen -------------------------------------------------------------------------------

void OpenModemScreen() {
    if (FindHotspot(kModemWindowId, 0)) return;
    CreateTable();
    OpenVolume("Modem.gsv", 0);
    ShowInterface("Modem.gsi", ModemScreenHandler, InitModemScreen, nullptr);
}

void InitModemScreen(ProgInterface*, const char*) {
    GiveToggleEvents(kModemTournamentId);
    GiveToggleEvents(kModemTripId);
    // This screen starts as a tournament at every opening, whereas the network screen shows the
    // type last chosen.
    SetMultiplayerGameType(1);
    SetButtonState(kModemTournamentId, 1);
    SetButtonState(kModemTripId, 0);
    SetUpList(kModemListId);
    m.modemPolling = false;
    RefreshModemList();
}

u32 ModemScreenHandler(u32 id, u32 arg) {
    switch (id) {
        case kModemTournamentId:
        case kModemTripId: {
            const i32 type = id == kModemTournamentId ? 1 : 0;
            if (type == m.gameType) break;
            m.gameType = type;
            SetTypeToggles(kModemTournamentId, kModemTripId);
            Reconnect(type);
            break;
        }
        case kModemDialId:
        case kModemListId: {
            // A single click in the list only selects; a double click does the same as the dial
            // button.
            if (id == kModemListId && !(gInput.left & GSBUTTON_DOUBLE)) break;
            MyStringListBox* list = ListBox(kModemListId);
            ModemDial(list && list->selection >= 0 ? list->selection : -1);
            break;
        }
        case kModemWaitId:
            if (gNet.comm) gNet.comm->SetDialString("");
            world::SetGameCursor(GSCURSOR_WAIT, 0);
            // Session 0 hosts a game, as the network screen's host button does.
            StartNetworkGame(gNet, 0);
            break;
        case kModemBackId: {
            FreeTable();
            LeaveNetworkGame(gNet, true);
            OpenMultiPlayerScreen();
            // Done after the hub has opened, because the button looked up belongs to that screen.
            if (GSIButton* b = FindButton(kHubConnectKind2Id)) SetMousePosition(b->x + b->width / 2, b->y + b->height / 2);
            break;
        }
        case kModemRefreshId: RefreshModemList(); break;
        case kInterfaceClosingId:
            // Cleared along with the table, so a late event of the list cannot start a game.
            m.modemPolling = false;
            FreeTable();
            break;
        default: break;
    }
    return arg;
}

// ---- phone number -----------------------------------------------------------------------------

namespace {

// Catches digits and hyphens typed while the number field does not have the keys, appends them and
// gives the field the keys. Other characters pass through untouched.
u32 PhoneKeyEvent(GSHotspot*, u32) {
    const u32 ch = gInput.character;
    if (!((ch >= '0' && ch <= '9') || ch == '-')) return 0;
    GSHotspot* active = gHotspots.active;
    // The active field takes its own keys; adding them here as well would enter each one twice.
    if (active && active->id == kPhoneEditId) return 0;
    const size_t n = std::strlen(m.phone);
    // Leaves room for the ending zero. When the number is full the character is dropped, though
    // the field still becomes active.
    if (n + 1 < sizeof m.phone) {
        m.phone[n] = static_cast<char>(ch);
        m.phone[n + 1] = 0;
    }
    // Cleared before the field is activated, so that it does not take the same key again.
    gInput.character = 0;
    gInput.keyCode = 0;
    SetActiveHotspot(kPhoneEditId, 0);
    if (auto* e = dynamic_cast<MyEditButton*>(FindButton(kPhoneEditId))) {
        // Caret and anchor together at the end leave nothing selected, so the next digit is added
        // and replaces nothing.
        e->caret = e->anchor = static_cast<i32>(std::strlen(m.phone));
        AskRedraw(e);
    }
    return 0;
}

// Takes the hook out of the hotspot list before deleting it. The null test lets the closing event,
// the end of the dialog and Reset all call this in turn.
void RemovePhoneHook() {
    if (!m.phoneHook) return;
    RemoveHotspots(kPhoneKeyHookId, 0);
    delete m.phoneHook;
    m.phoneHook = nullptr;
}
}  // namespace

std::string OpenPhoneNumberScreen() {
    // Emptied first, so a number from an earlier opening does not reappear. A cancelled dialog and
    // an accepted empty field both return an empty string.
    m.phone[0] = 0;
    OpenVolume("PhoneNumber.gsv", 0);
    RunDialogInterface("PhoneNumber.gsi", PhoneNumberHandler, InitPhoneNumber, nullptr);
    RemovePhoneHook();
    return DialogResult == 1 ? std::string(m.phone) : std::string();
}

void InitPhoneNumber(ProgInterface*, const char*) {
    SetEditBuffer(kPhoneEditId, m.phone, static_cast<i32>(sizeof m.phone));
    SetActiveHotspot(kPhoneEditId, 0);
    // One hook at a time, owned by m.phoneHook. If it cannot be added it is deleted at once and
    // the dialog works without it.
    if (!m.phoneHook) {
        m.phoneHook = new GSHotspot;
        m.phoneHook->id = kPhoneKeyHookId;
        m.phoneHook->group = 999997;
        m.phoneHook->flags = GSHS_TRACK | GSHS_HIDDEN;
        m.phoneHook->eventCallback = PhoneKeyEvent;
        if (!AddHotspot(m.phoneHook)) {
            delete m.phoneHook;
            m.phoneHook = nullptr;
        }
    }
}

// OK and the Enter key in the number field both end the dialog with result 1, Cancel ends it with
// 0, and closing only removes the key hook.
u32 PhoneNumberHandler(u32 id, u32 arg) {
    // The editor also reports getting and losing the keys and clicks into it.
    const bool enter = id == kPhoneEditId && !(arg & (GSEV_ACTIVATE | GSEV_DEACTIVATE)) && gInput.keyCode == 13;
    if (id == kPhoneOkId || enter) EndDialogInterface(nullptr, 1);
    else if (id == kPhoneCancelId) EndDialogInterface(nullptr, 0);
    else if (id == kInterfaceClosingId) RemovePhoneHook();
    return arg;
}

void NetScreenState::Reset() {
    // The hook must go before the state is overwritten, or its pointer would be lost while the
    // hotspot list still held it.
    RemovePhoneHook();
    RemoveChatKeyHook();
    Chat().font = nullptr;
    *this = NetScreenState{};
}

}  // namespace net
