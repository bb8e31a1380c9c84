// The screens' answers to the fishing loop's and the rod's hooks that the
// control panel's and the lake screens' installers leave: the dialogs
// closed when fishing stops, the panel's controls refreshed, and the game
// mode the quick start sets.
#pragma once

namespace screens {

void InstallFishingDialogHooks();
// The above, with the lake world's (world::InstallWorldShellHooks) and the
// fishing objects' (fishing::InstallFishingWorldHooks) answers and the
// scene's and controls' (InstallSceneControlHooks): what the
// program installs for the fishing loop and the lake beyond the other
// installers.
void InstallFishingLoopAnswers();

}  // namespace screens
