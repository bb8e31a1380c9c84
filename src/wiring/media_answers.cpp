// The sound and controller answers: the library's sound calls and the menu
// pop-ups' joystick cursor, the shell's lake sounds, movies and caster action.
#include "wiring/answers.h"

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "fishing/caster.h"
#include "applib/menupopup.h"
#include "applib/soundhooks.h"
#include "media/controller_answers.h"
#include "media/movie.h"
#include "media/sound_answers.h"

namespace wiring {

void WireApplibFromMedia() {
    // The library's sound calls reach the sound manager.
    gGSSoundHooks.play = sound_hooks::Play;
    gGSSoundHooks.stop = sound_hooks::Stop;
    gGSSoundHooks.load = sound_hooks::Load;
    gGSSoundHooks.pause = sound_hooks::Pause;
    GSMenuGameHooks menu = MenuGameHooks();
    menu.joystickMoveCursor = menu_game_hooks::JoystickMoveCursor;
    SetMenuGameHooks(menu);
}

void WireAppFromMedia() {
    gJoystickGameHooks.SetCasterAction = fishing::SetCasterAction;
    gAppMediaHooks.ReloadLakeSounds = app_media_hooks::ReloadLakeSounds;
}

}  // namespace wiring
