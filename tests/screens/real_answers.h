// The screens layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "screens/castpage.h"
#include "screens/fishcaught.h"
#include "screens/fishingdialogs_install.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/rodpage.h"
#include "screens/scenehooks_install.h"
#include "screens/simpanel_install.h"
#include "screens/tacklebox.h"
#include "world/lake.h"
#include "world/sceneframe.h"

namespace screens {

// Overwrites one entry in each of four global tables and leaves their other entries as they were,
// so stubs set earlier elsewhere in a table survive the call. Nothing in these fillers restores
// the old values: a test that calls one has to save or reset the tables itself, or later tests in
// the same process run with these answers. Being inline lets several test files include the header
// without clashing definitions.
inline void FillRealSceneControlHooks() {
    fishing::gBoatHooks.PanelStop = screens::PanelStop;
    fishing::gCasterHooks.JoystickAxes = screens::caster_hooks::JoystickAxes;
    gJoystickGameHooks.MarkerPicking = screens::joystick_game_hooks::MarkerPicking;
    world::gSceneFrame.DrawWakes = screens::DrawWakes;
}

}  // namespace screens

namespace screens {

// Fills entries of the fishing loop's and the rod's tables. The loop's table is shared with
// FillRealSimPanelHooks, so a test that runs the whole loop through real answers needs both calls.
inline void FillRealFishingDialogHooks() {
    fishing::gFishingLoopHooks.CloseFishingDialogs = screens::CloseFishingDialogs;
    // The entry and the function differ in name here: CloseFishingScreens is answered by
    // CloseWaterScreens.
    fishing::gFishingLoopHooks.CloseFishingScreens = screens::CloseWaterScreens;
    fishing::gFishingLoopHooks.RefreshSimPanelControls = screens::fishing_loop_hooks::RefreshSimPanelControls;
    fishing::gRodHooks.UpdateSimPanelControls = screens::rod_hooks::UpdateSimPanelControls;
    // The rod's text goes through its own table, so FillRealGenericMessageHooks does not cover it.
    fishing::gRodHooks.GenericText = screens::rod_hooks::GenericText;
    fishing::gFishingLoopHooks.SetGameMode = screens::fishing_loop_hooks::SetGameMode;
}

}  // namespace screens

namespace screens {

// Spreads the panel's answers over four tables: loop, fight, caster and screen. Call it after a
// test's own stubs and it replaces them; call it before and the stubs win.
inline void FillRealSimPanelHooks() {
    fishing::gFishingLoopHooks.OpenSimPanel = screens::fishing_loop_hooks::OpenSimPanel;
    fishing::gFishingLoopHooks.CloseSimPanel = screens::fishing_loop_hooks::CloseSimPanel;
    // The same answer FillRealFishingDialogHooks gives, so either call alone sets it and their
    // order does not matter.
    fishing::gFishingLoopHooks.CloseFishingScreens = screens::CloseWaterScreens;
    fishing::gFishingLoopHooks.HandleSimPanelKey = screens::fishing_loop_hooks::HandleSimPanelKey;
    fishing::gFishingLoopHooks.LiveWellTick = screens::fishing_loop_hooks::LiveWellTick;
    fishing::gFightHooks.LiveWellAddFish = screens::fight_hooks::LiveWellAddFish;
    fishing::gFightHooks.OpenFishCaught = screens::fight_hooks::OpenFishCaught;
    fishing::gFightHooks.ShowPendingLiveWellMessage = screens::fight_hooks::ShowPendingLiveWellMessage;
    fishing::gCasterHooks.ControlPanelExists = screens::caster_hooks::ControlPanelExists;
    fishing::gCasterHooks.SetLineReadout = screens::caster_hooks::SetLineReadout;
    gScreenHooks.SelectBoatMotor = screens::app_screen_hooks::SelectBoatMotor;
    gScreenHooks.PlayProTip = screens::app_screen_hooks::PlayProTip;
    gScreenHooks.ToggleLiveWell = screens::app_screen_hooks::ToggleLiveWell;
    gScreenHooks.SimPanelShowMode = screens::app_screen_hooks::SimPanelShowMode;
    gScreenHooks.SimPanelSetShowMode = screens::app_screen_hooks::SimPanelSetShowMode;
    gScreenHooks.SimPanelUpdate = screens::app_screen_hooks::SimPanelUpdate;
    gScreenHooks.LayoutControlPanel = screens::app_screen_hooks::LayoutControlPanel;
    gScreenHooks.ControlPanelLoaded = screens::app_screen_hooks::ControlPanelLoaded;
    gScreenHooks.ControlPanelInterface = screens::app_screen_hooks::ControlPanelInterface;
    gScreenHooks.ControlPanelHeight = screens::app_screen_hooks::ControlPanelHeight;
    fishing::gCasterHooks.CatchPanelOpen = screens::caster_hooks::CatchPanelOpen;
    fishing::gCasterHooks.SwapSimPanelControls = screens::caster_hooks::SwapSimPanelControls;
    fishing::gCasterHooks.SetReelHandler = screens::caster_hooks::SetReelHandler;
}

}  // namespace screens

// Adds to gScreenHooks, which the panel and tackle box fillers also write; the three set different
// entries, so they combine in any order.
inline void FillRealGenericMessageHooks() {
    gScreenHooks.ShowGenericMessage = ShowGenericMessage;
    gScreenHooks.ShowGenericMessageText = app_screen_hooks::ShowGenericMessageText;
    gScreenHooks.LoadGenericResources = app_screen_hooks::LoadGenericResources;
    gScreenHooks.BuildGenericMessageInterface = BuildGenericMessageInterface;
    gScreenHooks.GenericPalette = GenericPalette;
}

// The caster's table gets its cast type here, its stick axes from FillRealSceneControlHooks and
// its panel entries from FillRealSimPanelHooks.
inline void FillRealTackleBoxHooks() {
    fishing::gLureHooks.SyncLureSelect = SyncLureSelect;
    fishing::gPoleHooks.TackleBoxSelectRod = SelectRod;
    fishing::gCasterHooks.SelectCastType = SelectCastType;
    gScreenHooks.ToggleTackleBox = ToggleTackleBox;
    gScreenHooks.SelectLure = SelectLure;
}
