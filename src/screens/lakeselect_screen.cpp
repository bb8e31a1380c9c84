// The lake-select screen: the lake list, the skill radio, the drawer of
// pop-outs and the Fish button that enters the chosen lake and goes on to
// the next screen of the game being set up.
#include "screens/lakeselect_screen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "app/lurecamera.h"
#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/buffer.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "app/joystick.h"
#include "platform/win/user.h"
#include "screens/conditionspopup_screen.h"
#include "screens/frontend.h"
#include "screens/lakeconditions.h"
#include "screens/lakepopouts_screen.h"
#include "screens/messagebox.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/gamecursor.h"
#include "world/lake.h"

LakeScreenHooks gLakeScreenHooks;
KV_HOOK_TABLE(LakeScreenHooks, gLakeScreenHooks, OpenTournamentOptions, MarkPlayerReady,
              SetPlayerSkillValues, SetupTournament, ShowTournamentRules,
              SetTournamentSpecies, BroadcastLakeConditions, FinalDayWeighIn);

namespace lakeselect {

namespace {

constexpr i32 kClickSound = 3001;
constexpr i32 kDrawerSound = 3170;
constexpr u32 kScreenBackground = 25800, kDrawerHandle = 25801, kDrawerArea = 25802, kGameTypePicture = 25811;
constexpr u32 kScreenGroup = 45000, kPopoutGroup = 45001;
// The parked pop-outs' groups: information, species, skill.
constexpr u32 kParkGroups[3] = {44997, 44998, 44999};
const char* const kPopoutFiles[3] = {"LSInfoPopout.gsi", "LSSpeciesPopout.gsi", "LSSkillPopout.gsi"};

ScreenState gState;

// The program menu's tournament species items: the first + group.
void CheckSpeciesItem(i32 group, bool on) {
    if (group < 0 || group >= kGroupCount) return;
    CheckCommandItem(CommandId::kFirstSpecies + static_cast<u32>(group), on);
}

// The pop-out interfaces while the screen is up, their parked hotspot
// chains, and the pop-out whose hotspots are in the list (0: none yet).
struct Popouts {
    ProgInterface* iface[3] = {};
    GSHotspot* parked[3] = {};
    bool parkedAll = false;
    i32 shown = kPopoutNone;
    i32 drawnState = -1;  // the drawer state last applied to the controls
};
Popouts gPopouts;

// The lists' rows: the lakes' display names and the tournament's groups.
std::vector<SpeciesEntry> gGroupRows;
const char* LakeRowText(i32 row) {
    const LakeList& list = TheLakeList();
    return row >= 0 && row < list.count && list.order[row] != nullptr ? list.displayNames[row] : nullptr;
}
i32 FindLakeRow(const char* text) {
    const LakeList& list = TheLakeList();
    for (i32 row = 0; text != nullptr && row < list.count; ++row)
        if (std::strcmp(list.displayNames[row], text) == 0) return row;
    return -1;
}
const char* GroupRowText(i32 row) {
    return row >= 0 && row < static_cast<i32>(gGroupRows.size()) ? gGroupRows[static_cast<std::size_t>(row)].name.c_str()
                                                                  : nullptr;
}

// The screen's palette entry nearest to a colour (the screen's own palette
// while it is being set up: the shared one follows only afterwards).
i32 Nearest(u8 r, u8 g, u8 b) {
    const u8 rgb[3] = {r, g, b};
    if (CurrentInterface != nullptr && CurrentInterface->buffer != nullptr && CurrentInterface->buffer->palette != nullptr)
        return CurrentInterface->buffer->palette->FindNearest(rgb, 0, 256);
    return ScreenPalette().FindNearest(rgb, 0, 256);
}

MyStringListBox* FindList(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }

// The lake list draws itself; the rows of lakes that are not available are
// drawn again over it in the grey twins of the row colours.
bool RowAvailable(i32 row) {
    const LakeList& list = TheLakeList();
    return row < 0 || row >= list.count || list.order[row] == nullptr || list.order[row]->available != 0;
}

void LakeListDraw(GSHotspot* h) {
    auto* list = dynamic_cast<MyStringListBox*>(h);
    if (list == nullptr) return;
    list->MyListBox::Draw();
    if ((list->flags & GSHS_HIDDEN) != 0 || list->buffer == nullptr) return;
    const i32 saved[4] = {list->normalColour, list->hoverColour, list->selectedColour, list->selHoverColour};
    list->normalColour = Nearest(128, 128, 128);
    list->hoverColour = Nearest(192, 192, 192);
    list->selectedColour = list->selHoverColour = Nearest(64, 64, 64);
    GSBuffer* previous = GSBuffer::SetCurrent(list->buffer);
    for (i32 row = std::max(0, list->topRow); row < list->rowCount; ++row) {
        GSRect rect{};
        if (!list->RowRect(row, &rect) || rect.y >= list->y + list->height) break;
        if (RowAvailable(row)) continue;
        const bool selected = row == list->selection, hovered = row == list->hoverRow;
        list->DrawRow(row, GSROW_ERASE);
        list->DrawRow(row, selected ? (hovered ? GSROW_SELECTED_HOVER : GSROW_SELECTED)
                                    : (hovered ? GSROW_HOVER : GSROW_NORMAL));
    }
    GSBuffer::SetCurrent(previous);
    list->normalColour = saved[0];
    list->hoverColour = saved[1];
    list->selectedColour = saved[2];
    list->selHoverColour = saved[3];
}

bool Networked() { return gSession.network.inProgress; }
i32 GameType() { return gSession.GameMode(); }

// The message of a group and entry of the text table, with the buttons of
// the first texts of two groups; 1 when the first button was chosen.
i32 ShowGroupMessage(i32 group, i32 entry, i32 button1Group, i32 button2Group) {
    auto text = [](i32 g, i32 e) -> const char* {
        const u32 first = FindTextGroup(1000000, '#', g);
        return first != 0 ? GetText(first + static_cast<u32>(e)) : nullptr;
    };
    const char* message = text(group, entry);
    if (message == nullptr) return 0;
    return gState.messages->ShowText(message, text(button1Group, 0),
                                     button2Group >= 0 ? text(button2Group, 0) : nullptr, nullptr);
}

// The level set first (it resets the nine values to its preset), then the
// sliders' own values over them.
void SetSkillLevelKeepingValues(i32 level) {
    gAppCareerHooks.SetPlayerSkillLevel(level);
    gLakeScreenHooks.SetPlayerSkillValues(gState.skills.values);
}

void Fish() {
    LakeList& list = TheLakeList();
    if (list.count == 0 || list.order[gState.selectedLake] == nullptr) return;
    if (list.order[gState.selectedLake]->available == 0) {
        ShowGroupMessage(17, 10, 1, -1);
        return;
    }
    SetSkillLevelKeepingValues(static_cast<i32>(gState.skillButton - kSkillEasy));
    if (gState.skillButton == kSkillHard) ChooseLureCamera(CommandId::kLureCamOff);
    gLakeScreenHooks.SetTournamentSpecies(gState.speciesGroup);
    gameclock::OpenVirtualLake();
    RefreshScreen();
    fishing::EnterLake(ChosenRecord().volumeName, true, true);
    gameclock::InitVirtualLakeHotspot();
    screens::SimPanel::Close();
    switch (gState.context) {
        case kContextTournament: gLakeScreenHooks.OpenTournamentOptions(kContextTournament); break;
        case kContextTrip: lakeconditions::OpenLakeConditions(kContextTrip, *gState.messages); break;
        case kContextNetwork:
            if (GameType() == 0)
                gLakeScreenHooks.MarkPlayerReady();
            else
                gLakeScreenHooks.OpenTournamentOptions(kContextNetwork);
            break;
        default: break;
    }
}

void Back() {
    if (!Networked()) {
        OpenSinglePlayer();
        return;
    }
    const i32 entry = GameType() != 0 ? 11 : 21;
    if (ShowGroupMessage(17, entry, 6, 7) == 1) {
        gAppNetHooks.LeaveNetworkGame(true);
        return;
    }
    if (gState.context != kContextNetwork) ::OpenMainMenu();
}

void RefreshSpeciesOfLake();

// The chosen lake's information and species in the pop-outs.
void RefreshLakePopouts() {
    LoadLakeInfo(ChosenRecord(), ChosenVolumePath());
    RefreshSpeciesOfLake();
}

void SelectRow(i32 row) {
    LakeList& list = TheLakeList();
    if (row < 0 || row >= list.count) return;
    if (!SelectLakeEntry(list.order[row]->name)) return;
    const bool changed = row != gState.selectedLake;
    gState.selectedLake = row;
    if (changed) RefreshLakePopouts();
}

// ---- the pop-outs in the drawer ----------------------------------------------------------

void Park(i32 index) {
    GSHotspot* chain = RemoveHotspots(0, kParkGroups[index]);
    if (chain == nullptr) return;
    GSHotspot* tail = chain;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = gPopouts.parked[index];
    gPopouts.parked[index] = chain;
}

void Unpark(i32 index) {
    if (gPopouts.parked[index] != nullptr) AddHotspot(gPopouts.parked[index]);
    gPopouts.parked[index] = nullptr;
}

// Brings pop-out n's hotspots into the list under the drawer's group and
// parks the one shown before (all three on the first switch).
void SwitchPopout(i32 n) {
    if (n < kPopoutInfo || n > kPopoutSkill || n == gPopouts.shown) return;
    for (i32 i = 0; i < 3; ++i)
        if (gPopouts.iface[i] != nullptr) gPopouts.iface[i]->SetId(kParkGroups[i]);
    if (!gPopouts.parkedAll) {
        for (i32 i = 0; i < 3; ++i) Park(i);
        gPopouts.parkedAll = true;
    } else if (gPopouts.shown != kPopoutNone) {
        Park(gPopouts.shown - 1);
    }
    gPopouts.shown = n;
    Unpark(n - 1);
    if (n == kPopoutInfo) RefreshInfoPopout();
    if (n == kPopoutSpecies) RefreshSpeciesOfLake();
    if (gPopouts.iface[n - 1] != nullptr) gPopouts.iface[n - 1]->SetId(kPopoutGroup);
    SetHotspotRedraw(1, 0, kScreenGroup);
    SetHotspotRedraw(1, 0, kPopoutGroup);
    gPopouts.drawnState = -1;
}

// The drawer's state on its controls: open or moving shows the drawer and
// the pop-out, closed hides them; the drawer's sound runs while it moves.
void ApplyDrawerState() {
    const Drawer& d = gState.drawer;
    if (d.current != gPopouts.shown) SwitchPopout(d.current);
    if (d.state == gPopouts.drawnState) return;
    gPopouts.drawnState = d.state;
    constexpr u32 kHide = GSHS_HIDDEN | GSHS_DISABLED;
    if (d.state != kDrawerClosed) {
        ClearHotspotFlags(kHide, kDrawerArea, 0);
        ClearHotspotFlags(kHide, 0, kPopoutGroup);
        // The pop-out hides its own controls again as its mode says.
        if (d.current == kPopoutInfo) RefreshInfoPopout();
        if (d.current == kPopoutSpecies) RefreshSpeciesPopout();
    } else {
        SetHotspotFlags(kHide, kDrawerArea, 0);
        SetHotspotFlags(kHide, 0, kPopoutGroup);
    }
    // The handle shows except while the drawer is open.
    if (d.state == kDrawerOpen)
        SetHotspotFlags(kHide, kDrawerHandle, 0);
    else
        ClearHotspotFlags(kHide, kDrawerHandle, 0);
    SetHotspotRedraw(1, kDrawerArea, 0);
    if (d.state == kDrawerOpening || d.state == kDrawerClosing) {
        if (gState.setUp) PlaySoundEffect(kDrawerSound);
    } else {
        GSSound::Stop(kDrawerSound);
    }
}

void FreeLakeSelectPopouts() {
    for (i32 i = 0; i < 3; ++i) {
        // A parked pop-out goes back into the list so that its interface takes its hotspots with it.
        Unpark(i);
        delete gPopouts.iface[i];
    }
    gPopouts = Popouts{};
    gGroupRows.clear();
    FreeInfoPopout();
    FreeSpeciesPopout();
}

void ColourSkillTexts();

// The sliders moved: the radio follows the sum of the nine values.
void SkillsChanged(i32 sum) {
    gState.skillButton = SkillRadioForSum(sum, static_cast<i32>(gSession.player.skillLevel));
    SetSkillLevelKeepingValues(static_cast<i32>(gState.skillButton - kSkillEasy));
    ColourSkillTexts();
}

// The species pop-out for the chosen lake: its species on a trip; for a
// tournament its groups, the chosen group shown (the first listed when it
// is not).
void RefreshSpeciesOfLake() {
    const i32 gameType = GameType();
    FillSpeciesPopout(ChosenRecord(), gameType);
    if (gameType == 0) return;
    const std::vector<SpeciesEntry>& groups = SpeciesPopout().list;
    const SpeciesEntry* shown = groups.empty() ? nullptr : &groups.front();
    for (const SpeciesEntry& e : groups)
        if (e.value == gState.speciesGroup) shown = &e;
    if (shown != nullptr) ShowSpeciesGroup(shown->name.c_str());
}

// The pop-outs' own commands: the buttons that lead from one pop-out to
// another and the skill presets.
u32 PopoutHandler(u32 id, u32 arg) {
    constexpr u32 kInfoToSpecies = 25907, kSpeciesToInfoFirst = 26008, kSpeciesToInfoLast = 26010;
    constexpr u32 kPresetEasy = 26110, kPresetHard = 26112;
    if (id == kInfoToSpecies) {
        LakeSelectHandler(kSpeciesButton, 0);
    } else if (id >= kSpeciesToInfoFirst && id <= kSpeciesToInfoLast) {
        LakeSelectHandler(kInfoButton, 0);
        SetInfoMode(static_cast<i32>(id - kSpeciesToInfoFirst));
    } else if (id >= kInfoAbout && id <= kInfoNext) {
        InfoPopoutHandler(id, arg);
    } else if (id == kSpeciesRows) {
        SpeciesPopoutHandler(id, arg);
    } else if (id >= kFirstSlider && id <= kLastSlider) {
        RepaintControlBackground(id, kScreenGroup);
        SkillsChanged(gState.skills.Sum());
    } else if (id >= kPresetEasy && id <= kPresetHard) {
        PlaySoundEffect(kClickSound);
        const i32 level = static_cast<i32>(id - kPresetEasy);
        gState.skills.ApplyPreset(level);
        RedrawSliders();
        gState.skillButton = SkillRadioForSum(level * 450, static_cast<i32>(gSession.player.skillLevel));
        SetSkillLevelKeepingValues(static_cast<i32>(gState.skillButton - kSkillEasy));
        ColourSkillTexts();
    }
    return arg;
}

void LoadPopouts() {
    GSHotspot* drawer = FindHotspot(kDrawerArea, 0);
    if (CurrentInterface == nullptr || drawer == nullptr) return;
    GSBuffer* previous = GSBuffer::SetCurrent(CurrentInterface->buffer);
    // The drawer is collapsed beyond its right edge: the pop-outs wait there.
    const i32 drawerWidth = gState.drawer.left - gState.drawer.frameLeft;
    for (i32 i = 0; i < 3; ++i) {
        gPopouts.iface[i] = LoadInterface(kPopoutFiles[i], 0, PopoutHandler);
        if (gPopouts.iface[i] == nullptr) continue;
        gPopouts.iface[i]->Move(gState.drawer.frameLeft + drawerWidth, drawer->y);
    }
    GSBuffer::SetCurrent(previous);
    // The pop-outs' own set-up while their controls are all in the list.
    InfoPopout().gameType = GameType();
    RefreshInfoPopout();
    InitSpeciesPopout(GameType());
    InitSkillPopout(&gState.skills);
    RefreshLakePopouts();
    for (i32 n : {kPopoutSkill, kPopoutSpecies, kPopoutInfo}) SwitchPopout(n);
    gState.drawer.current = kPopoutInfo;
    ApplyDrawerState();
}

// ---- the skill radio texts ---------------------------------------------------------------

// A hovered text turns silver, a pressed one white until the button is let
// go, the chosen one red; the others silver. Entering a text plays the
// rollover sound.
u32 gHoveredSkillText = 0;
u32 SkillTextEvent(GSHotspot* control, u32 flags) {
    auto* text = dynamic_cast<MyEditButton*>(control);
    if (text == nullptr) return 0;
    const bool inside = (flags & GSEV_INSIDE) != 0;
    u32 result = inside ? GSEV_CONSUMED : 0;
    if (inside && (gInput.left & GSBUTTON_PRESSED) != 0) {
        PlaySoundEffect(kClickSound);
        gHotspots.active = control;
        result |= GSEV_NOTIFY;
    }
    if (gHotspots.active == control && (gInput.left & GSBUTTON_DOWN) == 0) gHotspots.active = nullptr;
    i32 colour = Nearest(192, 192, 192);
    if (gHotspots.active == control)
        colour = Nearest(255, 255, 255);
    else if (control->id == gState.skillButton)
        colour = Nearest(255, 0, 0);
    if (inside) {
        if (gHoveredSkillText != control->id) PlaySoundEffect(RolloverSoundId);
        gHoveredSkillText = control->id;
    } else if (gHoveredSkillText == control->id) {
        gHoveredSkillText = 0;
    }
    if (text->textColour != colour) {
        text->textColour = colour;
        RepaintControlBackground(control->id, kScreenGroup);
        AskRedraw(text);
    }
    return result;
}

void ColourSkillTexts() {
    for (u32 id = kSkillEasy; id <= kSkillHard; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) SkillTextEvent(h, 0);
}

// The screen's background painted back over the columns x0 .. x1 - 1 of the
// drawer's rows.
void RepaintBesideDrawer(const GSHotspot* drawer, i32 x0, i32 x1) {
    GSHotspot* back = FindHotspot(kScreenBackground, 0);
    if (back == nullptr || back->buffer == nullptr) return;
    x1 = std::min(x1, back->x + back->width);
    if (x1 <= x0) return;
    GSBuffer* buffer = back->buffer;
    GSRect saved{};
    buffer->GetClipRect(&saved);
    buffer->SetClipRect(x0, drawer->y, x1 - x0, drawer->height);
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    back->Draw();
    GSBuffer::SetCurrent(previous);
    buffer->SetClipRect(&saved);
    // The screen's controls there (the drawer's handle) are drawn again
    // over it.
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if (h->group == kScreenGroup && h != back && h->x < x1 && h->x + h->width > x0 &&
            h->y < drawer->y + drawer->height && h->y + h->height > drawer->y)
            AskRedraw(h);
}

// The pop-out slides in from beyond the drawer's right edge, and what it drew
// there while moving is no part of the screen: once the drawer stands still
// the screen's background is painted back right of it.
bool gRightOfDrawerDirty = false;
void RepaintRightOfDrawer(const GSHotspot* drawer) {
    const i32 x = gState.drawer.left + gState.drawer.width;
    RepaintBesideDrawer(drawer, x, std::numeric_limits<i32>::max());
}

// The drawer's motion, one step a pass while it opens or closes; its
// rectangle follows. A close that ends with a pop-out pending brings it in.
u32 DrawerEvent(GSHotspot* drawer, u32) {
    Drawer& d = gState.drawer;
    if (d.state != kDrawerOpening && d.state != kDrawerClosing) {
        if (gRightOfDrawerDirty) RepaintRightOfDrawer(drawer);
        gRightOfDrawerDirty = false;
        return 0;
    }
    gRightOfDrawerDirty = true;
    const i32 step = d.Step();
    // Closing, the drawer's left edge moves right: the columns it leaves
    // behind show the screen again, not what the pop-out drew there.
    const i32 leftBefore = drawer->x;
    drawer->x = d.left;
    drawer->width = d.width;
    if (d.left > leftBefore) RepaintBesideDrawer(drawer, leftBefore, d.left);
    if (step != 0 && d.current >= kPopoutInfo && gPopouts.iface[d.current - 1] != nullptr)
        gPopouts.iface[d.current - 1]->Move(step, 0);
    SetHotspotRedraw(1, 0, kPopoutGroup);
    AskRedraw(drawer);
    if (d.state == kDrawerClosed && d.pending != kPopoutNone) LakeSelectHandler(0, 0);
    ApplyDrawerState();
    // A closed drawer takes no more events: its side is cleaned now.
    if (d.state == kDrawerClosed) {
        RepaintRightOfDrawer(drawer);
        gRightOfDrawerDirty = false;
    }
    return 0;
}

// The handle's first event after the screen opened again with the drawer
// open sends the last pop-out button.
u32 HandleEvent(GSHotspot* handle, u32 flags) {
    const u32 button = gState.drawer.HandleEvent();
    if (button != 0) LakeSelectHandler(button, 0);
    return handle->HandleEvent(flags);
}

void SetUpDrawer() {
    Drawer& d = gState.drawer;
    d.state = kDrawerClosed;
    d.pending = kPopoutNone;
    d.current = kPopoutInfo;
    if (GSHotspot* drawer = FindHotspot(kDrawerArea, 0)) {
        // Collapsed beyond its right edge: it opens back to where the file put it.
        d.frameLeft = drawer->x;
        d.left = drawer->x + drawer->width;
        d.width = 0;
        drawer->x = d.left;
        drawer->width = 0;
        // The drawer moves on every pass, wherever the mouse is.
        drawer->flags |= GSHS_TRACK;
        HookControl(kDrawerArea, nullptr, DrawerEvent);
    }
    // The event routine only: a click on the handle still reaches the handler.
    if (GSHotspot* handle = FindHotspot(kDrawerHandle, 0)) handle->eventCallback = HandleEvent;
}

// The lake list and the tournament's species list as the library's list
// boxes with their scroll bars.
void SetUpLists() {
    const LakeList& lakes = TheLakeList();
    const bool tournament = GameType() != 0;
    if (MyStringListBox* list = FindList(kLakeList)) {
        list->rowTextCallback = LakeRowText;
        list->findRowCallback = FindLakeRow;
        list->normalColour = Nearest(0, 0, 128);
        list->hoverColour = Nearest(255, 255, 255);
        list->selectedColour = Nearest(255, 0, 0);
        list->selHoverColour = Nearest(128, 0, 0);
        list->backColour = Nearest(186, 214, 209);
        list->pageRows = tournament ? 4 : 10;
        if (tournament) list->height = 83;
        list->rowCount = lakes.count;
        list->selection = gState.selectedLake;
        list->drawCallback = LakeListDraw;
        AskRedraw(list);
    }
    if (MyStringListBox* list = FindList(kSpeciesList)) {
        gGroupRows = FillLakeSpecies(ChosenRecord(), 1);
        list->rowTextCallback = GroupRowText;
        list->normalColour = Nearest(0, 0, 128);
        list->hoverColour = Nearest(255, 255, 255);
        list->selectedColour = Nearest(255, 0, 0);
        list->selHoverColour = Nearest(128, 0, 0);
        list->backColour = Nearest(186, 214, 209);
        list->pageRows = 3;
        list->rowCount = static_cast<i32>(gGroupRows.size());
        i32 row = 0;
        for (std::size_t i = 0; i < gGroupRows.size(); ++i)
            if (gGroupRows[i].value == gState.speciesGroup) row = static_cast<i32>(i);
        list->selection = row;
    }
    // The title picture's second frame names a tournament's lake.
    if (GSIButton* title = FindButton(kGameTypePicture)) {
        title->currentFrame = title->firstFrame + (tournament && title->frameCount > 1 ? 1 : 0);
        AskRedraw(title);
    }
    const f32 fraction = lakes.count > 0 ? static_cast<f32>(gState.selectedLake) / static_cast<f32>(lakes.count) : 0.0f;
    SetScrollBarFraction(tournament ? kTournamentScroll : kTripScroll, fraction);
    constexpr u32 kHide = GSHS_HIDDEN | GSHS_DISABLED;
    for (u32 id : {kSpeciesButton, kSpeciesList, kTournamentScroll, kSpeciesScroll}) {
        if (tournament) {
            ClearHotspotFlags(kHide, id, 0);
        } else {
            SetHotspotFlags(kHide, id, 0);
            RepaintControlBackground(id, kScreenGroup);
        }
    }
    if (tournament) {
        SetHotspotFlags(kHide, kTripScroll, 0);
        RepaintControlBackground(kTripScroll, kScreenGroup);
    } else {
        ClearHotspotFlags(kHide, kTripScroll, 0);
    }
}

void InitLakeSelect(ProgInterface* iface, const char*) {
    if (iface != nullptr) iface->SetId(kScreenGroup);
    SetUpDrawer();
    LoadText(kFishDescriptionsBase, "FishDescriptions.gst", 0);
    LakeList& list = TheLakeList();
    BuildLakeList(&list);
    if (gState.selectedLake < 0 || gState.selectedLake >= list.count) gState.selectedLake = 0;
    if (list.count > 0) SelectLakeEntry(list.order[gState.selectedLake]->name);
    const i32 level = static_cast<i32>(gSession.player.skillLevel);
    gState.skillButton = kSkillEasy + static_cast<u32>(level >= 0 && level <= 2 ? level : 0);
    gState.skills.ApplyPreset(static_cast<i32>(gState.skillButton - kSkillEasy));
    gState.speciesGroup = gSession.tournamentSettings.species;
    for (i32 group = 0; group < kGroupCount; ++group) CheckSpeciesItem(group, false);
    SetUpLists();
    CheckSpeciesItem(gState.speciesGroup, true);
    // The event routine only: the notification stays the screen's handler.
    for (u32 id = kSkillEasy; id <= kSkillHard; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) h->eventCallback = SkillTextEvent;
    ColourSkillTexts();
}

// ---- keys --------------------------------------------------------------------------------

constexpr u32 kEscKey = 27, kUpKey = 38, kDownKey = 40;

// An Up or Down on a list or a scroll bar moves it one row first: -1 when
// it stood at its top already (Up), 1 at its bottom (Down), 0 when it moved;
// 2 for a control that is neither.
i32 MoveWithin(u32 focus, u32 key) {
    const i32 step = key == kUpKey ? -1 : 1;
    if (focus == kLakeList || focus == kSpeciesList) {
        MyStringListBox* list = FindList(focus);
        if (list == nullptr) return 2;
        const i32 row = list->selection + step;
        if (row < 0) return -1;
        if (row >= list->rowCount) return 1;
        list->selection = row;
        AskRedraw(list);
        LakeSelectHandler(focus, static_cast<u32>(row));
        return 0;
    }
    if (focus == kTournamentScroll || focus == kTripScroll || focus == kSpeciesScroll) {
        const u32 target = focus == kSpeciesScroll ? kSpeciesList : kLakeList;
        i32 count = 0, page = 0, top = 0;
        if (GetListInfo(target, &count, &page, &top) == 0) return step;
        const i32 last = std::max(0, count - page);
        if (top + step < 0) return -1;
        if (top + step > last) return 1;
        SetListTop(target, top + step);
        SetScrollBarFraction(focus, last > 0 ? static_cast<f32>(top + step) / static_cast<f32>(last) : 0.0f);
        return 0;
    }
    return 2;
}

// The screen's focus keys: Esc to Back, the arrows as the screen's table
// says; the arrows go no further.
i32 LakeSelectTabs() {
    const u32 key = gInput.keyCode;
    if (key != kEscKey && (key < 37 || key > kDownKey)) return 0;
    const u32 focus = GetFocusId();
    i32 edge = 0;
    if (key == kUpKey || key == kDownKey) {
        edge = MoveWithin(focus, key);
        if (edge == 2) edge = 0;
    }
    const u32 target = LakeSelectKeyTarget(focus, key, GameType(), gState.skillButton, edge);
    return target != 0 ? static_cast<i32>(target) : -1;
}

// The joystick's deflection sideways, 0 while it is switched off.
i32 StickX() {
    const JoystickController& stick = TheJoystick();
    return stick.enabled != 0 ? stick.xAxis : 0;
}

// The sliders: "+" or "=" moves the knob right, "-" or "_" left, and so
// does the stick held beyond its dead zone, every frame it is held (the
// arrow key it makes does not move the focus then); Esc goes to Back; other
// keys move the focus.
i32 SkillSelectTabs() {
    if (gInput.keyCode == kEscKey) return static_cast<i32>(kBackButton);
    i32 step = SliderKeyStep(gInput.character);
    if (step == 0) step = SliderStickStep(StickX());
    if (step == 0) return 0;
    NudgeSlider(GetFocusId(), step);
    return -1;
}

// The information pop-out: Up and Down on the description's scroll bar
// scroll it, and past its ends go to About (top) or to the link to the
// species (bottom; Map in a tournament, where that link is hidden); in a
// tournament Up on Map goes back to the scroll bar. Esc goes to Back.
i32 LakeInfoTabs() {
    const u32 key = gInput.keyCode;
    if (key == kEscKey) return static_cast<i32>(kBackButton);
    const u32 focus = GetFocusId();
    const bool tournament = GameType() != 0;
    if (focus == kInfoScroll && (key == kUpKey || key == kDownKey)) {
        const i32 edge = ScrollInfoText(key == kUpKey ? -1 : 1);
        if (edge == 0) return -1;
        if (edge < 0) return static_cast<i32>(kInfoAbout);
        return static_cast<i32>(tournament ? kInfoMap : kInfoToSpecies);
    }
    if (focus == kInfoMap && key == kUpKey && tournament) return static_cast<i32>(kInfoScroll);
    return 0;
}

// The species pop-out: Esc goes to Back.
i32 PopoutTabs() { return gInput.keyCode == kEscKey ? static_cast<i32>(kBackButton) : 0; }

TabProcess gLakeSelectTabs(LakeSelectTabs, 0, 0, 25800, 25823);
TabProcess gLakeInfoTabs(LakeInfoTabs, 0, 0, 25900, 25912);
TabProcess gLakeSpeciesTabs(PopoutTabs, 0, 0, 26000, 26014);
TabProcess gSkillSelectTabs(SkillSelectTabs, 0, 0, kFirstSlider, kLastSlider);

}  // namespace

ScreenState& LakeSelectState() { return gState; }

void SelectSkillButton(i32 level) {
    if (level < 0 || level > 2) return;
    gState.skillButton = kSkillEasy + static_cast<u32>(level);
    ColourSkillTexts();
}

void ApplySkillPreset(i32 level) {
    gState.skills.ApplyPreset(level);
    RedrawSliders();
}

void ResetLakeSelectForTesting() {
    FreeLakeSelectPopouts();
    InfoPopout() = InfoPopoutState{};
    SpeciesPopout() = SpeciesPopoutState{};
    gState = ScreenState{};
    TheLakeList().Clear();
}

u32 LakeSelectHandler(u32 id, u32 arg) {
    gState.drawer.TakePending();
    switch (id) {
        case kInfoButton:
        case kSkillButton:
        case kSpeciesButton: gState.drawer.PressButton(id); break;
        // The handle pulls out the pop-out last shown (the lake information at first).
        case kDrawerHandle:
            gState.drawer.PressButton(gState.drawer.lastButton != 0 ? gState.drawer.lastButton : kInfoButton);
            break;
        case kSkillEasy:
        case kSkillMedium:
        case kSkillHard:
            gState.skillButton = id;
            gState.skills.ApplyPreset(static_cast<i32>(id - kSkillEasy));
            RedrawSliders();
            SetSkillLevelKeepingValues(static_cast<i32>(id - kSkillEasy));
            break;
        case kFishButton: Fish(); break;
        case kBackButton:
            PlaySoundEffect(kClickSound);
            Back();
            break;
        case kLakeList:
        case kSecondList: {
            // A list's own notification carries its event flags: the row is
            // its selection, and a double click presses Fish.
            MyStringListBox* list = FindList(id);
            const bool fromList = list != nullptr && (arg & GSEV_NOTIFY) != 0;
            SelectRow(fromList ? list->selection : static_cast<i32>(arg));
            if (fromList && (gInput.left & GSBUTTON_DOUBLE) != 0) LakeSelectHandler(kFishButton, 0);
            break;
        }
        case kSpeciesList: {
            MyStringListBox* list = FindList(id);
            const bool fromList = list != nullptr && (arg & GSEV_NOTIFY) != 0;
            const std::vector<SpeciesEntry> groups = FillLakeSpecies(ChosenRecord(), 1);
            const u32 row = fromList ? static_cast<u32>(list->selection) : arg;
            if (row < groups.size()) {
                // The menu's check mark moves from the old group to the new.
                CheckSpeciesItem(gState.speciesGroup, false);
                gState.speciesGroup = groups[row].value;
                gLakeScreenHooks.SetTournamentSpecies(gState.speciesGroup);
                ShowSpeciesGroup(groups[row].name.c_str());
                CheckSpeciesItem(gState.speciesGroup, true);
            }
            break;
        }
        case kInterfaceClosingId:
            gState.drawer.ScreenClosed();
            GSSound::Stop(kDrawerSound);
            FreeLakeSelectPopouts();
            UnloadText(kFishDescriptionsBase);
            return arg;
        default: break;
    }
    if (id == kSkillEasy || id == kSkillMedium || id == kSkillHard) ColourSkillTexts();
    if (CurrentInterface != nullptr && FindHotspot(kDrawerArea, 0) != nullptr) ApplyDrawerState();
    return arg;
}

void OpenLakeSelect(i32 context) { OpenLakeSelect(context, GameGenericMessages()); }
void OpenLakeSelect(i32 context, const GenericMessages& messages) {
    world::SetGameCursor(-5, -1);
    gState.context = context;
    gState.messages = &messages;
    OpenVolume("LakeSelect.gsv", 1);
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    fishing::StopFishing(fishing::StopMode::kMenus);
    gState.setUp = false;
    ShowInterface("LakeSelect.gsi", LakeSelectHandler, InitLakeSelect, nullptr);
    LoadPopouts();
    gState.setUp = true;
    SetScrollBarValue(kSpeciesScroll, 0);
}

}  // namespace lakeselect
