// The lake conditions screen: the eight selectors taken from the current
// lake, cycled by left and right clicks, the summary for those who only
// read them, Back and Start.
#include <cstring>
#include <string>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "fishing/boat.h"
#include "screens/frontend.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect_screen.h"
#include "screens/messagebox.h"
#include "screens/photomap.h"
#include "sound/soundstate.h"
#include "world/lake.h"
#include "world/lakeconditions_state.h"
#include "world/lakedata.h"

namespace lakeconditions {

namespace {

constexpr i32 kClickSound = 3001;
constexpr f32 kDegreesToRadians = 0.017453292f;
// The number this screen records as the game screen open: the standings go
// back to it and a game saved here resumes on it.
constexpr i32 kConditionsScreenCode = 1;

void EnableSave() { EnableCommandItem(CommandId::kSave, true); }

struct ScreenData {
    i32 context = 0;
    Values values;
    Texts texts;
    LakeConditions captured{};  // the lake's conditions when the screen opened
    bool backwards = false;
    std::string summary;
    std::string names[8];
    const GenericMessages* messages = &GameGenericMessages();  // the ones the screen was opened with
};
ScreenData gScreen;

Game CurrentGame() {
    Game game;
    game.gameType = gSession.GameMode();
    game.networked = gSession.network.inProgress;
    game.host = gSession.network.host;
    game.tournamentDay = static_cast<i32>(gSession.tournament.day);
    game.careerUnderWay = gSession.tournament.day > 1 || gAppCareerHooks.CareerEventIndex() > 0;
    return game;
}

void LoadTexts() {
    gScreen.texts = Texts{};
    for (i32 g = 1; g <= kSummaryGroup; ++g) {
        const u32 first = FindTextGroup(kTextBase, '#', g);
        if (first == 0) continue;
        const u32 count = GetTextGroupSize(first);
        for (u32 i = 0; i < count; ++i) {
            const char* text = GetText(first + i);
            if (text == nullptr || text[0] == '#') break;
            gScreen.texts.groups[g].push_back(text);
        }
    }
}

// Shows the name of a selector's value on its control when it takes text.
void ShowName(i32 selector) {
    gScreen.names[selector] = gScreen.texts.Name(selector + 1, gScreen.values.v[selector]);
    std::string& name = gScreen.names[selector];
    SetEditBuffer(kSelectorIds[selector], name.data(), static_cast<i32>(name.size()) + 1);
}

// The selectors' event routine: black text at rest, white under the mouse,
// grey while pressed. A left or right press holds the mouse and plays the
// click; letting go sends the selector's command (backwards for the right
// button) and redraws its label. Entering a selector plays the rollover
// sound.
struct SelectorMouse {
    bool right = false;  // the held press is the right button's
    u32 hovered = 0;
};
SelectorMouse gSelectorMouse;

i32 NearestEntry(u8 r, u8 g, u8 b) {
    const u8 rgb[3] = {r, g, b};
    return ScreenPalette().FindNearest(rgb, 10, 236);
}

u32 LabelOf(u32 selector) {
    for (i32 s = 0; s < 8; ++s)
        if (kSelectorIds[s] == selector) return kLabelIds[s];
    return 0;
}

u32 SelectorEvent(GSHotspot* control, u32 flags) {
    auto* text = dynamic_cast<MyEditButton*>(control);
    if (text == nullptr) return 0;
    SelectorMouse& m = gSelectorMouse;
    const bool inside = (flags & GSEV_INSIDE) != 0;
    u32 result = inside ? GSEV_CONSUMED : 0;
    // A press soon after the last one comes as a double click: it steps the
    // value again all the same.
    constexpr u32 kPress = GSBUTTON_PRESSED | GSBUTTON_DOUBLE;
    const bool leftPress = inside && (gInput.left & kPress) != 0;
    const bool rightPress = inside && (gInput.right & kPress) != 0;
    if (gHotspots.active != control && (leftPress || rightPress)) {
        gHotspots.active = control;
        m.right = !leftPress;
        PlaySoundEffect(kClickSound);
    } else if (gHotspots.active == control && ((m.right ? gInput.right : gInput.left) & GSBUTTON_DOWN) == 0) {
        gHotspots.active = nullptr;
        gScreen.backwards = m.right;
        result |= GSEV_NOTIFY;
        if (GSHotspot* label = FindHotspot(LabelOf(control->id), 0)) AskRedraw(label);
    }
    if (inside) {
        if (m.hovered != control->id) PlaySoundEffect(RolloverSoundId);
        m.hovered = control->id;
    } else if (m.hovered == control->id) {
        m.hovered = 0;
    }
    i32 colour = NearestEntry(0, 0, 0);
    if (gHotspots.active == control)
        colour = NearestEntry(165, 165, 165);
    else if (inside)
        colour = NearestEntry(255, 255, 255);
    if (text->textColour != colour) {
        text->textColour = colour;
        AskRedraw(text);
    }
    return result;
}

void Hide(u32 id) {
    SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
}

LakeValues CurrentLakeValues() {
    LakeValues lake;
    if (world::gLake == nullptr) return lake;
    const Weather& w = world::gLake->weather;
    lake.weatherType = w.type;
    lake.season = world::gLake->season;
    lake.hour = w.clock.hour;
    lake.windType = w.windType;
    lake.windDirection = w.windDirection;
    lake.gustOffset = w.gustOffset;
    lake.airTemperature = w.airTemperature;
    lake.waterTemperature = w.waterTemperature;
    lake.clarity = w.waterClarity;
    return lake;
}

void InitLakeConditions(ProgInterface*, const char*) {
    EnableSave();
    LoadText(kTextBase, "LakeConditions.gst", 0);
    LoadTexts();
    if (world::gLake == nullptr) {
        ::OpenMainMenu();
        return;
    }
    gAppCareerHooks.SetCurrentScreen(kConditionsScreenCode);
    const Game game = CurrentGame();
    const View view = ViewFor(game);
    if (!view.summary) Hide(kSummary);
    world::CaptureLakeConditions(*world::gLake, &gScreen.captured);
    gScreen.values = DeriveValues(CurrentLakeValues());
    if (view.selectors) {
        gSelectorMouse = SelectorMouse{};
        for (i32 s = 0; s < 8; ++s) {
            ShowName(s);
            // The event routine only: the notification stays the screen's handler.
            if (GSHotspot* h = FindHotspot(kSelectorIds[s], 0)) {
                h->eventCallback = SelectorEvent;
                SelectorEvent(h, 0);
            }
        }
    } else {
        Hide(26201);
        for (u32 id = 26203; id <= 26219; ++id) Hide(id);
    }
    if (!view.back) Hide(kBack);
    if (!view.start) Hide(kStart);
    gScreen.summary = SummaryText(gScreen.texts, gScreen.values);
    SetEditBuffer(kSummary, gScreen.summary.data(), static_cast<i32>(gScreen.summary.size()) + 1);
}

bool WinterAllowed() {
    return world::gLake != nullptr && world::gLake->record != nullptr && world::gLake->record->winterAllowed != 0;
}

// A trip starts from the lake's first start point: the boat serves every
// lake and still stands wherever the last one left it (at first the corner
// of the lake's map, on land).
void PlaceBoatAtLakeStart(const world::Lake& lake) {
    fishing::Boat* boat = fishing::gBoat;
    if (boat == nullptr || lake.record == nullptr || lake.record->startCount == 0) return;
    const LakePoint& start = lake.record->starts[0];
    boat->position.x = static_cast<f32>(start.x);
    boat->position.y = static_cast<f32>(start.y);
    boat->rotation.z = static_cast<f32>(start.heading) * kDegreesToRadians;
    boat->SetPosition(&boat->position);
}

// Applies the chosen conditions to the lake and goes on.
void Start() {
    const Game game = CurrentGame();
    if (!game.networked) EnableSave();
    PlaySoundEffect(kClickSound);
    if (world::gLake == nullptr) return;
    world::Lake& lake = *world::gLake;
    LakeConditions record = gScreen.captured;
    f32 hours = 0;
    const bool local = !game.networked || game.host;
    if (local) record = StartRecord(record, gScreen.values, gScreen.texts, lake.waterLevel, &hours);
    if (game.gameType == 0) {
        if (LocalSetsConditions(game)) {
            lake.weather.clock.SetTimeOfDay(hours);
            world::CaptureLakeConditions(lake, &gScreen.captured);
            std::memcpy(record.timeOfDay, gScreen.captured.timeOfDay, sizeof record.timeOfDay);
            world::ApplyLakeConditions(&lake, record);
        }
        lake.weather.clock.SetRunning(true, true);
        PlaceBoatAtLakeStart(lake);
        OpenTopoPhoto(0);
        return;
    }
    gLakeScreenHooks.SetupTournament(49, record);
    gLakeScreenHooks.ShowTournamentRules();
}

void Back() {
    PlaySoundEffect(kClickSound);
    switch (gScreen.context) {
        case lakeselect::kContextSinglePlayer: OpenSinglePlayer(); return;
        case lakeselect::kContextTrip:
        case lakeselect::kContextTournament:
            world::FreeCurrentLake();
            lakeselect::OpenLakeSelect(gScreen.context, *gScreen.messages);
            return;
        default: break;
    }
    if (!gSession.network.inProgress) {
        ::OpenMainMenu();
        return;
    }
    const u32 first = FindTextGroup(1000000, '#', 17);
    const u32 yes = FindTextGroup(1000000, '#', 6), no = FindTextGroup(1000000, '#', 7);
    const char* message = first != 0 ? GetText(first + 14) : nullptr;
    if (message == nullptr) return;
    if (gScreen.messages->ShowText(message, yes ? GetText(yes) : nullptr, no ? GetText(no) : nullptr, nullptr) ==
        1) {
        gAppNetHooks.OpenMultiPlayerScreen();
        gAppNetHooks.LeaveNetworkGame(true);
    }
}

}  // namespace

const Texts& ScreenTexts() { return gScreen.texts; }
Values& ScreenValues() { return gScreen.values; }
void SetCycleBackwards(bool backwards) { gScreen.backwards = backwards; }

u32 LakeConditionsHandler(u32 id, u32 arg) {
    for (i32 s = 0; s < 8; ++s) {
        if (id != kSelectorIds[s]) continue;
        const i32 count = static_cast<i32>(gScreen.texts.groups[s + 1].size());
        gScreen.values.v[s] = CycleValue(s, gScreen.values.v[s], count, gScreen.backwards, WinterAllowed());
        ShowName(s);
    }
    if (id == kBack) Back();
    if (id == kStart) Start();
    if (id == kInterfaceClosingId) UnloadText(kTextBase);
    gScreen.backwards = false;
    return arg;
}

void OpenLakeConditions(i32 context) { OpenLakeConditions(context, GameGenericMessages()); }
void ReopenLakeConditions() { OpenLakeConditions(gScreen.context, *gScreen.messages); }
void OpenLakeConditions(i32 context, const GenericMessages& messages) {
    gScreen.context = context;
    gScreen.messages = &messages;
    OpenVolume("LakeConditions.gsv", 1);
    ShowInterface("LakeConditions.gsi", LakeConditionsHandler, InitLakeConditions, nullptr);
}

}  // namespace lakeconditions
