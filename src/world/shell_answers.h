// The lake world's answers to the shell's hooks that no other part of the
// world answers: the lake record cleared, the scene loop query and the frame
// clock's start. (The lake palette handed to the loop, the menu bar's repaint
// and the precipitation pass are the lake's own parts, defined in its .cpp.)
#pragma once

#include "app/gamehooks.h"

namespace world {

namespace app_world_hooks {
void ClearLakeData();
bool SceneLoopCurrent();
void StartFrameClock();
}  // namespace app_world_hooks
// The current lake's answers to the shell (lake.cpp): each gives its table's
// default while no lake is loaded.
namespace app_world_hooks {
const char* LakeName();
void ApplyLakePalette();
}  // namespace app_world_hooks

}  // namespace world
