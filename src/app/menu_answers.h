// The menu pop-ups' hooks into the game: they draw through the 3D layer and
// read the game's state.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class GSBuffer;

namespace menu_game_hooks {
i32 ModalDialogDepth();
i32 CasterAction();
void PlaySound(i32 id);
bool IsHardwareFullScreen();
void DrawInterfaceOn3DView(GSBuffer* buffer, i32 x, i32 y);
GSBuffer* CreateMenuBuffer(win::HWND window);
}  // namespace menu_game_hooks
