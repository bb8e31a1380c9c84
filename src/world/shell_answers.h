// The lake world's answers to the shell's world hooks: the view's set-up,
// its frame, its palette and the game cursor; the current lake's palette,
// its record's integrity word and the record cleared; the scene loop query.
#pragma once

#include "app/gamehooks.h"

namespace world {

namespace app_world_hooks {
// The view set up with the game camera, on a display mode's change.
void Setup3DView();
void Begin3DFrame(i32 flags);
void ApplyPaletteToView(void* view, const GSPalette* palette, i32 mode);
i32 SetGameCursor(i32 kind, i32 priority);
// The current lake's palette: nothing while no lake is loaded.
void ApplyLakePalette();
// The current lake record's id, 0 while there is none.
i32 LakeDataIntegrity();
void ClearLakeData();
bool SceneLoopCurrent();
}  // namespace app_world_hooks

}  // namespace world
