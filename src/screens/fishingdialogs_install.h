// The screens' answers to the fishing loop's and the rod's hooks beside the
// control panel's and the lake screens': the dialogs
// closed when fishing stops, the panel's controls refreshed, and the game
// mode the quick start sets.
#pragma once

#include "fishing/fishingloop.h"
#include "fishing/pole.h"

namespace screens {

namespace fishing_loop_hooks {
void RefreshSimPanelControls();
void SetGameMode(i32 mode);
}  // namespace fishing_loop_hooks
namespace rod_hooks {
void UpdateSimPanelControls();
const char* GenericText(i32 n);
}  // namespace rod_hooks
void CloseFishingDialogs();
// The screens' windows of the water closed as fishing stops in the mode
// (fishing::StopMode): for the menus and the standings the clock, the
// conditions, the tackle box and the live well; always the depth sounder,
// the fishing dialogs, the navigation map and the control panel.
void CloseWaterScreens(i32 mode);

}  // namespace screens
