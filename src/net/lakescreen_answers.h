// The lake screens' and career screens' entries that reach the network game.
#pragma once

#include "app/gamehooks.h"
#include "career/careerscreen_flow.h"
#include "screens/lakeselect_screen.h"

namespace net {

namespace lake_screen_hooks {
void MarkPlayerReady();
void BroadcastLakeConditions(const LakeConditions& record);
}  // namespace lake_screen_hooks

}  // namespace net
