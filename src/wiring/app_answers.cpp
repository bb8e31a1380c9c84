// The shell's answers: the data disc's answer to the files opened, its menu
// pop-ups' questions and its controls' cursor in the library's tables.
#include "wiring/answers.h"

#include "app/datadisc.h"
#include "app/gameinterface.h"
#include "app/menu_answers.h"
#include "app/programloop.h"
#include "applib/app.h"
#include "applib/menupopup.h"
#include "base/gsfile.h"

namespace wiring {

// A media file missing everywhere brings in a data disc inserted since start-up.
void WireBaseFromApp() { gFileOpenHooks.opening = RequestDataDisc; }

void WireApplibFromApp() {
    GSMenuGameHooks menu = MenuGameHooks();
    menu.modalDialogDepth = menu_game_hooks::ModalDialogDepth;
    menu.casterAction = menu_game_hooks::CasterAction;
    menu.playSoundEffect = menu_game_hooks::PlaySound;
    menu.isHardwareFullScreen = menu_game_hooks::IsHardwareFullScreen;
    menu.drawInterfaceOn3DView = menu_game_hooks::DrawInterfaceOn3DView;
    menu.createMenuBuffer = menu_game_hooks::CreateMenuBuffer;
    SetMenuGameHooks(menu);

    // The controls' cursor requests make the game's cursor; the pointer and
    // its clicks wait for the letters typed before them.
    GSGameHooks game = GameHooks();
    game.setGameCursor = ForwardGameCursor;
    game.holdMouseMessage = HoldMouseBehindKeys;
    SetGameHooks(game);
}

}  // namespace wiring
