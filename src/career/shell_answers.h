// The career's answers to the fishing loop's, the shell's and the lake
// screens' hooks: the tournament's steps and the game state the screens share.
#pragma once

#include "app/gamehooks.h"
#include "fishing/fishingloop.h"
#include "screens/lakeselect_screen.h"

namespace career {

namespace lake_screen_hooks {
bool FinalDayWeighIn(i32* hour, i32* minute);
void SetPlayerSkillValues(const i32* values);
}  // namespace lake_screen_hooks

namespace fishing_loop_hooks {
void CheckEndOfDay();
}  // namespace fishing_loop_hooks

namespace lake_screen_hooks {
void SetupTournament(i32 femaleCount, const LakeConditions&);
}  // namespace lake_screen_hooks

}  // namespace career
