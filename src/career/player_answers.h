// The player's answers to the shell's and the lake's hooks: skill level and
// gender for the commands, the waypoints loaded on entering a lake.
#pragma once

#include "platform/basetypes.h"

namespace career {

namespace app_career_hooks {
void SetPlayerSkillLevel(i32 level);
i32 PlayerGender();
}  // namespace app_career_hooks

namespace lake_hooks {
void LoadWaypoints();
}  // namespace lake_hooks

}  // namespace career
