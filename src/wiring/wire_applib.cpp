// The library's tables: its calls into the game (main, shutdown, fatal error
// box, commands, movies), the menu pop-ups' questions, its sound calls and
// its controls' cursor requests.
#include "app/gameinterface.h"
#include "app/menuhooks_install.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/menupopup.h"
#include "applib/soundhooks.h"
#include "applib/textentry.h"
#include "media/controllerhooks_install.h"
#include "media/soundhooks_install.h"
#include "wiring/wiregame.h"

namespace wiring {

void WireApplib() {
    // The library's calls into the game: its main, shutdown, fatal error box,
    // commands and movies.
    GSGameHooks game;
    game.gameMain = GameMain;
    game.shutdownGame = ShutdownGame;
    game.fatalErrorBox = FatalErrorBox;
    game.executeCommand = library_game_hooks::ExecuteCommand;
    game.stopAllMovies = library_game_hooks::StopAllMovies;
    SetGameHooks(game);

    GSMenuGameHooks menu;
    menu.modalDialogDepth = menu_game_hooks::ModalDialogDepth;
    menu.casterAction = menu_game_hooks::CasterAction;
    menu.playSoundEffect = menu_game_hooks::PlaySound;
    menu.isHardwareFullScreen = menu_game_hooks::IsHardwareFullScreen;
    menu.drawInterfaceOn3DView = menu_game_hooks::DrawInterfaceOn3DView;
    menu.joystickMoveCursor = menu_game_hooks::JoystickMoveCursor;
    menu.createMenuBuffer = menu_game_hooks::CreateMenuBuffer;
    SetMenuGameHooks(menu);

    // The library's sound calls reach the sound manager.
    SetSoundHooks(&SoundManagerHooks());

    // The controls' cursor requests make the game's cursor.
    SetGameCursorHook(ForwardGameCursor);
}

}  // namespace wiring
