#pragma once

#include "screens/protips.h"
#include "app/gamehooks.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/strike.h"
#include "screens/fishcaught.h"
#include "screens/livewell.h"
#include "screens/movieplayer.h"
#include "world/lake.h"

namespace screens {

// The control panel's, the live well's, the fish-caught rules' and the pro
// tips' answers to the fishing layer's and the shell's hooks.

// The current lake's size value for the species, -1 without a lake slot.
i32 SpeciesSizeValue(i32 species);
namespace fishing_loop_hooks {
void OpenSimPanel();
void HandleSimPanelKey(u32 key);
}  // namespace fishing_loop_hooks
namespace app_screen_hooks {
bool ControlPanelLoaded();
GSInterface* ControlPanelInterface();
}  // namespace app_screen_hooks
namespace fight_hooks {
void LiveWellAddFish(fishing::Fish* fish);
void OpenFishCaught(fishing::Fish* fish);
void ShowPendingLiveWellMessage();
}  // namespace fight_hooks
namespace caster_hooks {
bool ControlPanelExists();
}  // namespace caster_hooks

// The situation on the water that chooses a pro tip: the lake's weather and
// clock, the depth under the boat, its motor, the lure, the lake's fish and
// species, and the game.
ProTipSituation CurrentProTipSituation();
// Plays a pro-tip clip in the video dialog, or its sound alone under the
// preference "ProTipAudioOnly", on the player; whether it played.
bool PlayProTipClip(const char* path, const MoviePlayer& movies = GameMoviePlayer());
// F4: the boat's position in a message box.
void ShowBoatPositionMessage();

}  // namespace screens
