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

}  // namespace screens
