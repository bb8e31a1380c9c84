/*
 * Forwards each hook call to the global gPlayer, holding no state here.
 */
#include "career/player_answers.h"

#include "career/player.h"

namespace career {

namespace app_career_hooks {

void SetPlayerSkillLevel(i32 level) { gPlayer.SetSkillLevel(level, true); }

i32 PlayerGender() { return gPlayer.IsFemale() ? 1 : 0; }

}  // namespace app_career_hooks

namespace lake_hooks {

// The load's result is dropped, so callers cannot tell whether it succeeded.
void LoadWaypoints() { gPlayer.LoadWaypoints(); }

}  // namespace lake_hooks

}  // namespace career
