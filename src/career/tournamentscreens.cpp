// The tournament's front-end screens: options, rules, schedule and status,
// and the control-text store the career screens share.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/tournament.h"
#include "platform/win/user.h"
#include "screens/lakeselect_screen.h"
#include "screens/screenhelpers.h"
#include "sound/soundstate.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

namespace {

// Four front-end screens share one pattern here. A Show function opens an interface with a handler
// and an init function. The init function applies the palette and fills controls through
// AttachControlText, and the handler answers control ids until kInterfaceClosingId arrives. Texts
// loaded by the rules, schedule and status init functions are unloaded by their handlers at that
// id. The options screen works on gCareerScreens.tournamentOptions and hands its choices to
// gSession. This map keeps the last text attached to each control id, whether or not such a
// control exists at the time.
std::map<u32, std::string> gTexts;
// ControlText returns a reference, so an unknown id needs an object that outlives the call.
const std::string kEmpty;

// The rows of the list controls that show an attached text, one line a row.
// A list's row callback has no id, so each list id takes one of a few slots
// with a callback of its own.
constexpr std::size_t kListSlots = 16;
// An id of 0 marks a free slot. A taken slot stays with its list id until ClearControlTexts frees
// them all.
std::array<u32, kListSlots> gListSlotIds{};
std::map<u32, std::vector<std::string>> gListRows;

// Each instantiation is a separate function with its slot number built in, which is how a callback
// without an id finds its list. The pointer it returns belongs to a string in gListRows and lasts
// only until that list's rows are replaced or cleared.
template <std::size_t kSlot>
const char* SlotRow(i32 row) {
    const auto it = gListRows.find(gListSlotIds[kSlot]);
    if (it == gListRows.end() || row < 0 || static_cast<std::size_t>(row) >= it->second.size()) return "";
    return it->second[static_cast<std::size_t>(row)].c_str();
}

// Expands the sequence 0 to 15 into one function pointer per slot, so the table grows by itself
// when kListSlots changes.
template <std::size_t... kSlots>
constexpr std::array<GSRowTextCallback, kListSlots> SlotRows(std::index_sequence<kSlots...>) {
    return {&SlotRow<kSlots>...};
}
constexpr std::array<GSRowTextCallback, kListSlots> kSlotRows = SlotRows(std::make_index_sequence<kListSlots>());

// Gives a list its text's lines as rows; false when no slot is free.
bool ShowListRows(MyStringListBox* list, const std::string& text) {
    // A slot equal to kListSlots means none found yet. The first loop looks for the slot this list
    // already owns, so attaching again does not use up another; only then does the second loop
    // take the first free one.
    std::size_t slot = kListSlots;
    for (std::size_t i = 0; i < kListSlots && slot == kListSlots; ++i)
        if (gListSlotIds[i] == list->id) slot = i;
    for (std::size_t i = 0; i < kListSlots && slot == kListSlots; ++i)
        if (gListSlotIds[i] == 0) slot = i;
    // Returns before anything is changed, so a list that gets no slot keeps its callback and row
    // count.
    if (slot == kListSlots) return false;
    gListSlotIds[slot] = list->id;
    std::vector<std::string>& rows = gListRows[list->id];
    rows.clear();
    std::size_t at = 0;
    // A newline ends a row and does not open another: "a\nb\n" gives two rows, "a\n\nb" gives
    // three with an empty middle one, and empty text gives none. For a last line without a
    // newline, find returns npos and min turns that into the text's end.
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    list->rowTextCallback = kSlotRows[slot];
    list->rowCount = static_cast<i32>(rows.size());
    if (list->topRow > list->rowCount) list->topRow = 0;
    list->drawnTop = -1;  // new rows: the next drawing is a full one
    return true;
}

constexpr char kTournamentSection[] = "TournamentInfo";

bool Network() { return gSession.network.inProgress; }
void Click() { PlaySoundEffect(kClickSound); }

// The background is repainted before the new text is attached, as AttachControlText asks for the
// control to be drawn again.
void ShowValue(u32 id, const std::string& text) {
    RepaintControlBackground(id, 0);
    AttachControlText(id, text);
}

// The value controls of the layout in use.
struct OptionIds {
    u32 days, species, format;
};
// The answer depends on the network flag in the options state, so that flag must be set before
// values are shown or control ids compared.
OptionIds LayoutIds() {
    return gCareerScreens.tournamentOptions.network ? OptionIds{25372, 25374, 25376} : OptionIds{25360, 25362, 25364};
}

// Writes the whole state to the controls, not just the value that changed, because
// ApplyOptionRules may have altered others as well.
void ShowOptionValues() {
    const OptionIds ids = LayoutIds();
    const TournamentOptionsState& s = gCareerScreens.tournamentOptions;
    ShowValue(ids.days, std::to_string(s.days));
    ShowValue(ids.species, SpeciesGroupName(s.species));
    ShowValue(ids.format, FormatName(s.format));
    if (s.network) {
        static constexpr const char* kTeamModes[3] = {"Free-for-all", "Draw Team", "Partners"};
        ShowValue(25378, kTeamModes[s.teamMode % 3]);
        // Team mode 0 has no teams, so the size is shown as "N/A" although teamSize still holds a
        // number.
        ShowValue(25380, s.teamMode == 0 ? "N/A" : std::to_string(s.teamSize));
        ShowValue(25383, TimeLimitName(s.timeLimit));
    }
}

void HideControl(u32 id) {
    if (GSIButton* b = FindButton(id)) b->flags |= GSHS_HIDDEN | GSHS_DISABLED;
}

// Every control found gets ValueControlEvent; the layout in use and the other one differ only in
// the focus flag. Ids without a button are passed over.
void SetValueControls(std::initializer_list<u32> ids, bool focusable) {
    for (u32 id : ids) {
        GSIButton* b = FindButton(id);
        if (b == nullptr) continue;
        b->eventCallback = ValueControlEvent;
        if (focusable)
            b->flags |= GSHS_FOCUSABLE;
        else
            b->flags &= ~GSHS_FOCUSABLE;
    }
}

}  // namespace

// The text is stored before the control is looked up, so ControlText can return it even when the
// control is absent. The control's actual type then decides where the text goes: into an edit
// button's own buffer, into a string list's rows, or, for other types, nowhere but the store
// before the redraw.
void AttachControlText(u32 id, const std::string& text) {
    gTexts[id] = text;
    GSIButton* control = FindButton(id);
    if (control == nullptr) return;
    if (auto* entry = dynamic_cast<MyEditButton*>(control); entry != nullptr && entry->text != nullptr) {
        // The control's own buffer holds what fits of the text.
        const std::size_t room = entry->bufferSize > 0 ? static_cast<std::size_t>(entry->bufferSize) - 1 : 0;
        // Leaves one byte for the terminator: a buffer of 10 takes at most 9 characters and the
        // rest of the text is cut. The full text stays in gTexts.
        const std::size_t n = std::min(text.size(), room);
        std::memcpy(entry->text, text.data(), n);
        entry->text[n] = '\0';
    } else if (auto* list = dynamic_cast<MyStringListBox*>(control)) {
        ShowListRows(list, text);
    }
    // RedrawButton restores what lies beneath the control; the control
    // itself is drawn again by the next pass.
    RedrawButton(id);
    AskRedraw(control);
}

// The reference points into the store. Attaching to the same id changes the text behind it, and
// ClearControlTexts ends its life, so copy it to keep it longer.
const std::string& ControlText(u32 id) {
    const auto it = gTexts.find(id);
    return it == gTexts.end() ? kEmpty : it->second;
}

// The three containers are cleared together because slots, rows and texts refer to the same ids. A
// list still holding a slot's callback then finds no rows and gets empty strings until the slot is
// given out again.
void ClearControlTexts() {
    gTexts.clear();
    gListRows.clear();
    gListSlotIds.fill(0);
}

void ApplyScreenPalette(ProgInterface* iface, const char* name) {
    GSPalette palette;
    // When the palette can't be loaded, the buffer and the loop keep the one they have.
    if (!palette.Load(name)) return;
    // Must come before the two SetPalette calls, so that the buffer and the loop both receive the
    // palette with the system colours in it.
    palette.SetSystemColors();
    if (iface != nullptr && iface->buffer != nullptr) iface->buffer->SetPalette(&palette);
    if (CurrentLoop != nullptr) CurrentLoop->SetPalette(&palette);
}

// ---- options -----------------------------------------------------------------------------------

u32 ValueControlEvent(GSHotspot* control, u32 flags) {
    const bool inside = (flags & GSEV_INSIDE) != 0;
    // The highlight is the value's text colour: the hover colour (the text
    // entry's caret colour) over it, its own colour elsewhere. A value has
    // no second picture to show.
    if (auto* value = dynamic_cast<MyEditButton*>(control); value != nullptr && value->caretColour >= 0) {
        // Remembers each control's colour from its first event, for as long as the program runs.
        // try_emplace never overwrites an entry, so the hover colour set below can't be taken for
        // the resting colour at a later event.
        static std::map<u32, i32> restColours;
        const i32 rest = restColours.try_emplace(value->id, value->textColour).first->second;
        const i32 colour = inside ? value->caretColour : rest;
        // Asks for a redraw only when the colour really changes, not at each event while the
        // pointer rests on the value.
        if (value->textColour != colour) {
            value->textColour = colour;
            AskRedraw(value);
        }
    }
    // Comes after the colour block on purpose: the event outside the control is the one that puts
    // the resting colour back.
    if (!inside) return 0;
    // A press soon after the last one comes as a double click: it steps the
    // value again all the same.
    constexpr u32 kPress = GSBUTTON_PRESSED | GSBUTTON_DOUBLE;
    const bool right = (gInput.right & kPress) != 0;
    if ((gInput.left & kPress) == 0 && !right) return 0;
    // Set before the notify result is returned, so the direction is already known when the value
    // is stepped. With both buttons pressed, the right one wins.
    if (right) gCareerScreens.tournamentOptions.backwards = true;
    Click();
    return GSEV_NOTIFY;
}

void ShowTournamentOptions(i32 context) {
    // Stored before the interface opens, because InitTournamentOptions reads it to choose between
    // the network and single-player layouts.
    gCareerScreens.tournamentOptionsContext = context;
    OpenVolume("LakeInvite.gsv", 0);
    if (const char* lake = world::LakeName()) {
        char volume[96];
        std::snprintf(volume, sizeof volume, "%s.gsv", lake);
        OpenVolume(volume, 1);
    }
    ShowInterface("TournamentOptions.gsi", TournamentOptionsHandler, InitTournamentOptions, nullptr);
}

// One interface holds both layouts. This hides and unfocuses the one not in use, copies the
// session's settings into the options state and then shows the values.
void InitTournamentOptions(ProgInterface* iface, const char*) {
    ApplyScreenPalette(iface, kLakeInviteCommonPalette);
    TournamentOptionsState& s = gCareerScreens.tournamentOptions;
    const bool network = gCareerScreens.tournamentOptionsContext != kSinglePlayerContext;
    // The team choices stay hidden in both layouts.
    for (u32 id : {25378u, 25380u, 25370u, 25371u}) HideControl(id);
    if (network) {
        for (u32 id = 25356; id <= 25364; ++id) HideControl(id);
        SetValueControls({25372, 25374, 25376, 25383}, true);
        SetValueControls({25378, 25380}, false);
        SetValueControls({25360, 25362, 25364}, false);
    } else {
        // This range takes in the team controls hidden above; hiding only sets flag bits, so doing
        // it twice changes nothing.
        for (u32 id = 25366; id <= 25383; ++id) HideControl(id);
        SetValueControls({25360, 25362, 25364}, true);
        SetValueControls({25372, 25374, 25376, 25383}, false);
    }
    SetButtonFrameOffset(25351, network ? 1 : 0);
    // Has to be set before ShowOptionValues, which picks its control ids by this flag through
    // LayoutIds.
    s.network = network;
    s.teamMode = 0;
    s.teamSize = 2;
    // The state holds an index into the time limits, not the stored day length;
    // ChooseTournamentOption turns the index back into a length.
    s.timeLimit = TimeLimitIndex(gSession.tournamentSettings.dayLength);
    if (const LakeData* lake = CurrentLakeData()) ComputeSpeciesAvailability(*lake, s.available);
    s.species = gSession.tournamentSettings.species;
    s.days = gSession.tournamentSettings.days;
    s.format = gSession.tournamentSettings.format;
    ShowOptionValues();
}

// Each choice goes back to the tournament's settings and into [TournamentInfo].
void ChooseTournamentOption(CommandId id) {
    using enum CommandId;
    // Works on a copy of the defaults. Each branch changes one field of it and then calls store,
    // which writes the whole copy back and one key to the settings file.
    TournamentDefaults t = CurrentTournamentDefaults();
    // Captures the copy by reference, so the field must be changed before the call for the new
    // value to be stored.
    const auto store = [&t](const char* key, i32 value) {
        StoreTournamentDefaults(t);
        PutIniInt(kTournamentSection, key, value, nullptr);
    };
    if (InCommandRange(id, kFirstSpecies, kLastSpecies)) {
        for (CommandId item = kFirstSpecies; item <= kLastSpecies; ++item) CheckCommandItem(item, false);
        CheckCommandItem(id, true);
        t.species = static_cast<i32>(id - kFirstSpecies);
        store("Species", t.species);
    } else if (InCommandRange(id, kFirstDays, kLastDays)) {
        // The old menu item is found from the old value, so it is unchecked before numberOfDays is
        // overwritten. Items count from kNoDays, which makes the offset the day count itself:
        // three days is kNoDays + 3.
        CheckCommandItem(kNoDays + static_cast<u32>(t.numberOfDays), false);
        CheckCommandItem(id, true);
        t.numberOfDays = static_cast<i32>(id - kNoDays);
        store("NumberOfDays", t.numberOfDays);
    } else if (InCommandRange(id, kFirstFormat, kLastFormat)) {
        CheckCommandItem(kFirstFormat + static_cast<u32>(t.format), false);
        CheckCommandItem(id, true);
        t.format = static_cast<i32>(id - kFirstFormat);
        store("Format", t.format);
    } else if (InCommandRange(id, kFirstDayLength, kLastDayLength)) {
        constexpr i32 kMinutes[] = {5, 10, 15, 20};
        for (CommandId item = kFirstDayLength; item <= kLastDayLength; ++item) CheckCommandItem(item, false);
        // The stored length falls as the minutes rise: 5 gives 96, 10 gives 48, 15 gives 32 and 20
        // gives 24. The range test above keeps the index inside the table only while there are
        // four day-length commands in a row.
        t.dayLength = 480 / kMinutes[id - kFirstDayLength];
        CheckCommandItem(id, true);
        store("DayLength", t.dayLength);
    } else if (id == kShowTournamentRules) {
        t.hideRules = !t.hideRules;
        store("HideRules", t.hideRules ? 1 : 0);
        // The menu item says "show" while the setting says "hide", so the check mark is the
        // opposite of hideRules; button 25304 follows hideRules directly.
        CheckCommandItem(kShowTournamentRules, !t.hideRules);
        SetButtonState(25304, t.hideRules ? 1 : 0);
    }
}

u32 TournamentOptionsHandler(u32 id, u32 arg) {
    TournamentOptionsState& s = gCareerScreens.tournamentOptions;
    const OptionIds ids = LayoutIds();
    const bool closing = id == kInterfaceClosingId;
    // Taken before any branch runs, so the comparison at the end sees both the player's step and
    // whatever ApplyOptionRules changed after it.
    const TournamentOptionsState before = s;
    if (id == ids.days) {
        // The check mark is moved in two halves around the step: the first call needs the old day
        // count, the second the new one.
        CheckCommandItem(CommandId::kNoDays + static_cast<u32>(s.days), false);
        StepDays(s);
        CheckCommandItem(CommandId::kNoDays + static_cast<u32>(s.days), true);
    } else if (id == ids.species) {
        for (u32 i = 0; i < 7; ++i) CheckCommandItem(CommandId::kFirstSpecies + i, false);
        StepSpecies(s);
        // The species reaches the session at each step, while this handler copies days and format
        // only on Start.
        gSession.tournamentSettings.species = s.species;
        CheckCommandItem(CommandId::kFirstSpecies + static_cast<u32>(s.species), true);
    } else if (id == ids.format) {
        CheckCommandItem(CommandId::kFirstFormat + static_cast<u32>(s.format), false);
        StepFormat(s);
        CheckCommandItem(CommandId::kFirstFormat + static_cast<u32>(s.format), true);
    } else if (id == 25383 && s.network) {
        StepTimeLimit(s);
        // Stores the new limit at once: it updates the defaults, the settings file and the menu's
        // check marks.
        ChooseTournamentOption(CommandId::kFirstDayLength + static_cast<u32>(s.timeLimit));
    } else if (id == 25354) {
        Click();
        // The session and tournament records are filled before the lake conditions open and the
        // player is marked ready.
        gSession.tournamentSettings.species = s.species;
        gSession.tournamentSettings.days = s.days;
        gSession.tournamentSettings.format = s.format;
        // The team mode and size travel in the record's network words.
        gTournament.networkFlag = s.network ? static_cast<u32>(s.teamMode + 1) : 0;
        gTournament.networkWord2 = static_cast<u32>(s.teamSize);
        gTournament.facts->day = 0;
        gCareerScreens.Game().OpenLakeConditions(gCareerScreens.tournamentOptionsContext);
        gLakeScreenHooks.MarkPlayerReady();
    } else if (id == 25355) {
        Click();
        gCareerScreens.Game().OpenLakeSelect(s.network ? 3000 : kSinglePlayerContext);
    } else if (closing) {
        // Writes the session's values, not the screen's state, so days or formats stepped here but
        // not confirmed with Start are not taken from the screen.
        PutIniInt(kTournamentSection, "Species", gSession.tournamentSettings.species, nullptr);
        PutIniInt(kTournamentSection, "NumberOfDays", gSession.tournamentSettings.days, nullptr);
        PutIniInt(kTournamentSection, "Format", gSession.tournamentSettings.format, nullptr);
    }
    // Read after the step and not from the snapshot: StepTimeLimit's own change is already stored,
    // so only a limit moved by ApplyOptionRules is stored below.
    const i32 timeLimitBefore = s.timeLimit;
    ApplyOptionRules(s, closing);
    if (s.network && s.timeLimit != timeLimitBefore)
        ChooseTournamentOption(CommandId::kFirstDayLength + static_cast<u32>(s.timeLimit));
    if (!closing) {
        // Only a setting that changed brings the rules back past the
        // player's choice to hide them: Start and Back change none.
        if (s.species != before.species || s.days != before.days || s.format != before.format ||
            s.timeLimit != before.timeLimit)
            gTournamentSettingsChanged = true;
        ShowOptionValues();
    }
    return arg;
}

// ---- rules -------------------------------------------------------------------------------------

void ShowTournamentRules() {
    // Hiding the rules holds only while no setting has changed. Either early return goes straight
    // to the launch, and both leave gTournamentSettingsChanged as it is, so a change made on
    // another day still counts on day 1.
    if (gCareerScreens.hideRules && !gTournamentSettingsChanged) {
        ShowLaunchWeighIn();
        return;
    }
    if (gTournament.facts->day != 1) {
        ShowLaunchWeighIn();
        return;
    }
    gTournamentSettingsChanged = false;
    OpenVolume("TournamentRules.gsv", 0);
    ShowInterface("TournamentRules.gsi", TournamentRulesHandler, InitTournamentRules, nullptr);
}

std::string BuildRulesText() {
    RulesContext ctx;
    ctx.network = Network();
    ctx.days = gSession.tournamentSettings.days;
    ctx.format = gSession.tournamentSettings.format;
    ctx.speciesGroup = gSession.tournamentSettings.species;
    std::string text;
    // Starts one past the group's first id and stops at the first id without text, so the strings
    // must be numbered without gaps and be loaded before this runs.
    for (u32 id = kRulesTextFirstId + 1;; ++id) {
        const char* s = GetText(id);
        if (s == nullptr) break;
        text += ExpandRulesString(s, ctx);
    }
    return text;
}

void InitTournamentRules(ProgInterface* iface, const char*) {
    gCareerScreens.returnMarker = kMarkRules;
    ApplyScreenPalette(iface, kLakeInvitePalette);
    // The strings must be loaded before BuildRulesText looks them up; the handler unloads them
    // under the same id when the screen closes.
    LoadText(kRulesTextFirstId, "TournamentRules.gst", 0);
    AttachControlText(25306, BuildRulesText());
    SetButtonState(25304, gCareerScreens.hideRules ? 1 : 0);
    GiveTextAreaEvents(25301);
}

u32 TournamentRulesHandler(u32 id, u32 arg) {
    if (id == 25303) {
        ShowLaunchWeighIn();
    } else if (id == 25304) {
        // Flipped first, then the new value goes to the settings file and, inverted, to the menu
        // item.
        gCareerScreens.hideRules = !gCareerScreens.hideRules;
        PutIniInt(kTournamentSection, "HideRules", gCareerScreens.hideRules ? 1 : 0, nullptr);
        CheckCommandItem(CommandId::kShowTournamentRules, !gCareerScreens.hideRules);
    } else if (id == kInterfaceClosingId) {
        UnloadText(kRulesTextFirstId);
    }
    return arg;
}

// ---- schedule ----------------------------------------------------------------------------------

void ShowTournamentSchedule() {
    OpenVolume("LakeInvite.gsv", 0);
    ShowInterface("TournamentSchedule.gsi", TournamentScheduleHandler, InitTournamentSchedule, nullptr);
}

// Fills parallel text columns, one control each for lake, date, format and species. They line up
// only because each prints the same line breaks: four events, three blank lines and the fifth
// event on line eight.
void InitTournamentSchedule(ProgInterface* iface, const char*) {
    ApplyScreenPalette(iface, kLakeInviteCommonPalette);
    LoadText(kScheduleTextFirstId, "TournamentSchedule.gst", 0);
    std::string header;
    const u32 count = GetTextGroupSize(kScheduleTextFirstId);
    for (u32 i = 0; i < count; ++i)
        if (const char* s = GetText(kScheduleTextFirstId + i)) header += s;
    AttachControlText(25404, header);
    const CircuitEvent* e = gCircuit.events;
    char buf[512];
    // The fifth name has no number; three spaces stand in for the width of "1. " so that it lines
    // up with the others.
    std::snprintf(buf, sizeof buf, "1. %s\n2. %s\n3. %s\n4. %s\n\n\n\n   %s", e[0].lakeName, e[1].lakeName,
                  e[2].lakeName, e[3].lakeName, e[4].lakeName);
    AttachControlText(25405, buf);
    char dates[5][24];
    // Prints the parts in the order 1, 2, 0 at fixed widths: {2001, 3, 7} becomes " 3/ 7/2001", so
    // short numbers don't shift the column.
    for (int i = 0; i < 5; ++i)
        std::snprintf(dates[i], sizeof dates[i], "%2u/%2u/%4u", e[i].date[1], e[i].date[2], e[i].date[0]);
    // The dates stand beside the numbered names on the same lines, without
    // numbers of their own.
    std::snprintf(buf, sizeof buf, "%s\n%s\n%s\n%s\n\n\n\n%s", dates[0], dates[1], dates[2], dates[3], dates[4]);
    AttachControlText(25406, buf);
    // Takes a function that names an event and must return a C string, as the result goes to
    // snprintf. The one buffer can be reused for each column because AttachControlText keeps its
    // own copy.
    auto column = [&](u32 id, auto name) {
        std::snprintf(buf, sizeof buf, "%s\n%s\n%s\n%s\n\n\n\n%s", name(e[0]), name(e[1]), name(e[2]), name(e[3]),
                      name(e[4]));
        AttachControlText(id, buf);
    };
    column(25407, [](const CircuitEvent& ev) { return FormatName(static_cast<i32>(ev.format)); });
    column(25408, [](const CircuitEvent& ev) { return SpeciesGroupName(static_cast<i32>(ev.speciesGroup)); });
    GiveTextAreaEvents(25401);
}

u32 TournamentScheduleHandler(u32 id, u32 arg) {
    if (id == 25403) {
        Click();
        StartNextCareerEvent();
    } else if (id == kInterfaceClosingId) {
        UnloadText(kScheduleTextFirstId);
    }
    return arg;
}

// ---- status ------------------------------------------------------------------------------------

void ShowTournamentStatus() {
    ShowInterface("TournamentStatus.gsi", TournamentStatusHandler, InitTournamentStatus, nullptr);
}

void InitTournamentStatus(ProgInterface* iface, const char*) {
    gCareerScreens.returnMarker = kMarkStatus;
    ApplyScreenPalette(iface, kLakeInvitePalette);
    // Days count from 1, so a three-day tournament is still running on day 3 and over on day 4.
    const bool over = gTournament.facts->day > static_cast<u32>(gSession.tournamentSettings.days);
    CheckCommandItem(CommandId::kShowTournamentRules, true);
    SetButtonFrameOffset(25652, over ? 1 : 0);
    LoadText(kStatusTextFirstId, "TournamentStatus.gst", 0);
    const i32 group = StatusTextGroup(over, gSession.GameMode() == 2, gCircuit.currentEvent);
    // Turns the group number into the id of that group's first string. An id of 0 means no such
    // group, and the text below then stays empty.
    const u32 first = FindTextGroup(kStatusTextFirstId, '#', group);
    CareerTextContext ctx;
    const i32 slot = gTournament.LocalSlot();
    // A negative slot means no local competitor was found; entry 0 is used then so that the index
    // stays valid.
    ctx.totalWeight = gTournament.competitors[slot >= 0 ? slot : 0].totalWeight;
    ctx.day = static_cast<i32>(gTournament.facts->day);
    ctx.place = gCareerScreens.playerPlace;
    ctx.speciesGroup = gSession.tournamentSettings.species;
    const i32 next = gCircuit.currentEvent + 1;
    // After the circuit's last event there is no next one, and the context keeps its default name
    // and date.
    if (next >= 0 && next < static_cast<i32>(kCircuitEvents)) {
        ctx.nextEventName = gCircuit.events[next].lakeName;
        for (int i = 0; i < 3; ++i) ctx.nextEventDate[i] = gCircuit.events[next].date[i];
    }
    std::string text;
    if (first != 0) {
        const u32 count = GetTextGroupSize(first);
        for (u32 i = 0; i < count; ++i) text += ExpandStatusString(GetText(first + i), ctx);
    }
    AttachControlText(25653, text);
    GiveTextAreaEvents(25651);
}

u32 TournamentStatusHandler(u32 id, u32 arg) {
    if (id == 25654) {
        TournamentStatusContinue();
    } else if (id == kInterfaceClosingId) {
        // Balances the LoadText in InitTournamentStatus.
        UnloadText(kStatusTextFirstId);
    }
    return arg;
}

}  // namespace career
