// The screens' answers: the shell's screen calls, the lake world's wakes and
// weigh-in station, the fishing objects' panel, tackle box and dialogs, and
// the front end's lake select screen.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "app/screens.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/lakesound.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "fishing/world_answers.h"
#include "media/controller_answers.h"
#include "media/movie.h"
#include "media/sound_answers.h"
#include "screens/castpage.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/depthsounder.h"
#include "screens/detaillevels.h"
#include "screens/fishcaught.h"
#include "screens/fishcaught_screen.h"
#include "screens/fishingdialogs_answers.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/messagebox_answers.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/rodpage.h"
#include "screens/scene_answers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/simpanel_screen.h"
#include "screens/simpanel_screen.h"
#include "screens/tacklebox.h"
#include "screens/waypoint.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/sceneframe.h"
#include "world/scenery.h"
#include "world/shell_answers.h"
#include "world/view3d.h"

namespace wiring {

// Puts the screens' functions into the hook tables of the shell, the lake world and the fishing
// objects, so that those layers can reach panels, dialogs and messages through a table entry. The
// pieces only store addresses and open no screen themselves. They share several tables with the
// career, network, fishing and media pieces, but no field is written by two of them, so their
// order is free.
void WireAppFromScreens() {
    gJoystickGameHooks.MarkerPicking = screens::joystick_game_hooks::MarkerPicking;
    // A static member function: its bare name can be stored here, and the call passes no panel
    // object. Making it non-static would break this line.
    gAppScreenHooks.SimPanelUpdate = screens::SimPanel::Update;
    gAppScreenHooks.ShowGenericMessage = ShowGenericMessage;
    // There are two namespaces called app_screen_hooks, this one outside screens and another
    // inside it. The qualifier on the lines below is needed to reach the second one.
    gAppScreenHooks.ShowGenericMessageText = app_screen_hooks::ShowGenericMessageText;
    gAppScreenHooks.LayoutControlPanel = screens::LayoutSimPanelStrip;
    gAppScreenHooks.ControlPanelHeight = screens::SimPanelVisibleHeight;
    gAppScreenHooks.ControlPanelLoaded = screens::app_screen_hooks::ControlPanelLoaded;
    gAppScreenHooks.ControlPanelInterface = screens::app_screen_hooks::ControlPanelInterface;
    gAppScreenHooks.BuildGenericMessageInterface = BuildGenericMessageInterface;
    gAppScreenHooks.GenericPalette = GenericPalette;
    gAppScreenHooks.ShowHelpTopic = ShowHelpTopic;
    gAppScreenHooks.SelectLure = SelectLure;
}

void WireWorldFromScreens() {
    world::gSceneFrameHooks.DrawWakes = screens::DrawWakes;
    world::gSceneryHooks.CreateWeighStation = CreateWeighInAtMarker;
    world::gSceneryHooks.DestroyWeighStation = DestroyWeighIn;
}

// The fishing loop table is completed by three pieces: six entries here, two from the careers and
// one from the network game.
void WireFishingFromScreens() {
    fishing::gFightHooks.LiveWellAddFish = screens::fight_hooks::LiveWellAddFish;
    fishing::gFightHooks.OpenFishCaught = screens::fight_hooks::OpenFishCaught;
    fishing::gFightHooks.ShowPendingLiveWellMessage = screens::fight_hooks::ShowPendingLiveWellMessage;
    fishing::gLureHooks.SyncLureSelect = SyncLureSelect;
    fishing::gBoatHooks.PanelStop = screens::PanelStop;
    fishing::gRodHooks.GenericText = GetGenericText;
    fishing::gFishingLoopHooks.OpenSimPanel = screens::fishing_loop_hooks::OpenSimPanel;
    fishing::gFishingLoopHooks.HandleSimPanelKey = screens::fishing_loop_hooks::HandleSimPanelKey;
    // The entry and its function differ in name and namespace here, and the same goes for
    // DepthSounderStep and SetGameMode below, so a search for the entry's name does not lead to
    // the code that runs.
    fishing::gFishingLoopHooks.ArmLakeViewHotspot = gameclock::InitVirtualLakeHotspot;
    fishing::gFishingLoopHooks.DepthSounderStep = UpdateDepthSounderDisplay;
    fishing::gFishingLoopHooks.LiveWellTick = screens::LiveWellTick;
    fishing::gFishingLoopHooks.SetGameMode = SetFrontEndGameType;
    fishing::gPoleHooks.TackleBoxSelectRod = SelectRod;
    fishing::gCasterHooks.ControlPanelExists = screens::caster_hooks::ControlPanelExists;
    fishing::gCasterHooks.SetLineReadout = screens::SetLineOutReadoutMode;
    fishing::gCasterHooks.SetReelHandler = screens::SetSimPanelReelHandler;
    fishing::gCasterHooks.UpdateSimPanelControls = screens::UpdateSimPanelControls;
    fishing::gCasterHooks.CatchPanelOpen = screens::FishCaughtOpen;
    fishing::gCasterHooks.SelectCastType = SelectCastType;
    // The navigation screen's table has a JoystickAxes entry too, which WireScreensFromCareer
    // fills with a career function; the two are set independently.
    fishing::gCasterHooks.JoystickAxes = screens::caster_hooks::JoystickAxes;
}

}  // namespace wiring
