// The lake world's answers to the shell's hooks that no other part of the
// world answers: the lake record cleared and the scene loop query. (The lake palette handed to the loop, the menu bar's repaint
// and the precipitation pass are the lake's own parts, defined in its .cpp.)
#pragma once

#include "app/gamehooks.h"

namespace world {

namespace app_world_hooks {
void ClearLakeData();
bool SceneLoopCurrent();
}  // namespace app_world_hooks
// The current lake's answer to the shell (lake.cpp): nothing while no lake is
// loaded.
namespace app_world_hooks {
void ApplyLakePalette();
}  // namespace app_world_hooks

}  // namespace world
