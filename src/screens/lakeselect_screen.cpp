// The lake-select screen: the lake list, the skill radio, the drawer of
// pop-outs and the Fish button that enters the chosen lake and goes on to
// the next screen of the game being set up.
#include "screens/lakeselect_screen.h"

#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "base/gsfile.h"
#include "screens/conditionspopup_screen.h"
#include "screens/lakeconditions.h"
#include "screens/simpanel.h"
#include "world/lake.h"

LakeScreenHooks gLakeScreenHooks;

namespace lakeselect {

namespace {

constexpr u32 kFishDescriptionsBase = 126000;
constexpr i32 kClickSound = 3001;
constexpr u32 kLureCameraOff = 55079;

ScreenState gState;

bool Networked() { return gNetHooks.NetworkGameInProgress(); }
i32 GameType() { return gCareerHooks.GameMode(); }

// The message of a group and entry of the text table, with the buttons of
// the first texts of two groups; 1 when the first button was chosen.
i32 ShowGroupMessage(i32 group, i32 entry, i32 button1Group, i32 button2Group) {
    auto text = [](i32 g, i32 e) -> const char* {
        const u32 first = FindTextGroup(1000000, '#', g);
        return first != 0 ? GetText(first + static_cast<u32>(e)) : nullptr;
    };
    const char* message = text(group, entry);
    if (message == nullptr) return 0;
    return gScreenHooks.ShowGenericMessageText(message, text(button1Group, 0),
                                               button2Group >= 0 ? text(button2Group, 0) : nullptr, nullptr);
}

void SetSkillLevelKeepingValues(i32 level) {
    gLakeScreenHooks.SetPlayerSkillValues(gState.skills.values);
    gCareerHooks.SetPlayerSkillLevel(level);
}

void Fish() {
    LakeList& list = TheLakeList();
    if (list.count == 0 || list.order[gState.selectedLake] == nullptr) return;
    if (list.order[gState.selectedLake]->available == 0) {
        ShowGroupMessage(17, 10, 1, -1);
        return;
    }
    SetSkillLevelKeepingValues(static_cast<i32>(gState.skillButton - kSkillEasy));
    if (gState.skillButton == kSkillHard) gLakeScreenHooks.RunCommand(kLureCameraOff);
    gLakeScreenHooks.SetTournamentSpecies(gState.speciesGroup);
    gScreenHooks.OpenVirtualLake();
    RefreshScreen();
    world::EnterLake(ChosenRecord().volumeName, true, true);
    gameclock::InitVirtualLakeHotspot();
    screens::SimPanel::Close();
    switch (gState.context) {
        case kContextTournament: gLakeScreenHooks.OpenTournamentOptions(kContextTournament); break;
        case kContextTrip: lakeconditions::OpenLakeConditions(kContextTrip); break;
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
        gLakeScreenHooks.OpenSinglePlayerMenu();
        return;
    }
    const i32 entry = GameType() != 0 ? 11 : 21;
    if (ShowGroupMessage(17, entry, 6, 7) == 1) {
        gNetHooks.LeaveNetworkGame(true);
        return;
    }
    if (gState.context != kContextNetwork) gScreenHooks.OpenMainMenu();
}

void SelectRow(i32 row) {
    LakeList& list = TheLakeList();
    if (row < 0 || row >= list.count) return;
    if (SelectLakeEntry(list.order[row]->name)) gState.selectedLake = row;
}

constexpr u32 kDrawerHandle = 25801, kDrawerArea = 25802;

// The drawer's motion, one step a pass while it opens or closes; its
// rectangle follows. A close that ends with a pop-out pending brings it in.
u32 DrawerEvent(GSHotspot* drawer, u32) {
    Drawer& d = gState.drawer;
    if (d.state != kDrawerOpening && d.state != kDrawerClosing) return 0;
    d.Step();
    drawer->x = d.left;
    drawer->width = d.width;
    AskRedraw(drawer);
    if (d.state == kDrawerClosed && d.pending != kPopoutNone) LakeSelectHandler(0, 0);
    return 0;
}

// The handle's first event after the screen opened again with the drawer
// open sends the last pop-out button.
u32 HandleEvent(GSHotspot*, u32) {
    const u32 button = gState.drawer.HandleEvent();
    if (button != 0) LakeSelectHandler(button, 0);
    return 0;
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
        SetHotspotCallbacks(kDrawerArea, nullptr, DrawerEvent, nullptr);
    }
    SetHotspotCallbacks(kDrawerHandle, nullptr, HandleEvent, nullptr);
}

void InitLakeSelect(ProgInterface*, const char*) {
    SetUpDrawer();
    LoadText(kFishDescriptionsBase, "FishDescriptions.gst", 0);
    LakeList& list = TheLakeList();
    BuildLakeList(&list);
    if (gState.selectedLake < 0 || gState.selectedLake >= list.count) gState.selectedLake = 0;
    if (list.count > 0) SelectLakeEntry(list.order[gState.selectedLake]->name);
    const i32 level = gCareerHooks.PlayerSkillLevel();
    gState.skillButton = kSkillEasy + static_cast<u32>(level >= 0 && level <= 2 ? level : 0);
    gState.skills.ApplyPreset(static_cast<i32>(gState.skillButton - kSkillEasy));
    gState.speciesGroup = gLakeScreenHooks.TournamentSpecies();
}

}  // namespace

ScreenState& LakeSelectState() { return gState; }

void ResetLakeSelectForTesting() {
    gState = ScreenState{};
    TheLakeList().Clear();
}

u32 LakeSelectHandler(u32 id, u32 arg) {
    gState.drawer.TakePending();
    switch (id) {
        case kInfoButton:
        case kSkillButton:
        case kSpeciesButton: gState.drawer.PressButton(id); break;
        case kSkillEasy:
        case kSkillMedium:
        case kSkillHard:
            gState.skillButton = id;
            gState.skills.ApplyPreset(static_cast<i32>(id - kSkillEasy));
            SetSkillLevelKeepingValues(static_cast<i32>(id - kSkillEasy));
            break;
        case kFishButton: Fish(); break;
        case kBackButton:
            gMediaHooks.PlaySoundEffect(kClickSound);
            Back();
            break;
        case kLakeList:
        case kSecondList: SelectRow(static_cast<i32>(arg)); break;
        case kSpeciesList: {
            const std::vector<SpeciesEntry> groups = FillLakeSpecies(ChosenRecord(), 1);
            if (arg < groups.size()) gState.speciesGroup = groups[arg].value;
            break;
        }
        case kInterfaceClosingId:
            gState.drawer.ScreenClosed();
            UnloadText(kFishDescriptionsBase);
            break;
        default: break;
    }
    return arg;
}

void OpenLakeSelect(i32 context) {
    gWorldHooks.SetGameCursor(-5, -1);
    gState.context = context;
    OpenVolume("LakeSelect.gsv", 1);
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    gFishingHooks.StopFishing(0);
    ShowInterface("LakeSelect.gsi", LakeSelectHandler, InitLakeSelect, nullptr);
    gState.setUp = true;
}

}  // namespace lakeselect
