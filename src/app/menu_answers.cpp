/*
 * Forwards the menu pop-ups' calls to the game's globals and hook objects, reading state afresh
 * each time and keeping none.
 */
#include "app/menu_answers.h"

#include "app/dialogstate.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "engine3d/buffer3d.h"
#include "sound/soundstate.h"

namespace menu_game_hooks {

i32 ModalDialogDepth() { return DialogDepth; }
i32 CasterAction() { return gAppFishingHooks.CasterActionState(); }
void PlaySound(i32 id) { PlaySoundEffect(id); }
bool IsHardwareFullScreen() { return gMainWindow.IsHardwareFullScreen(); }
void DrawInterfaceOn3DView(GSBuffer* buffer, i32 x, i32 y) { gAppWorldHooks.DrawInterfaceOn3DView(buffer, x, y); }
// The caller receives a newly allocated 8-bit buffer; no pointer to it is kept here.
GSBuffer* CreateMenuBuffer(win::HWND window) { return new GS3DBuffer(window, 8, true); }

}  // namespace menu_game_hooks
