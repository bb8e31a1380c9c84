// The media layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "applib/menupopup.h"
#include "applib/soundhooks.h"
#include "fishing/lakesound.h"
#include "media/controllerhooks_install.h"
#include "media/soundhooks_install.h"

inline void FillRealSoundHooks() {
    SetSoundHooks(&SoundManagerHooks());
    gMediaHooks.PickAmbientSound = PickAmbientSound;
    gMediaHooks.ReloadLakeSounds = app_media_hooks::ReloadLakeSounds;
}

// The menu pop-ups' cursor step is added to the menu hooks already in place.
inline void FillRealControllerHooks() {
    GSMenuGameHooks menu = MenuGameHooks();
    menu.joystickMoveCursor = menu_game_hooks::JoystickMoveCursor;
    SetMenuGameHooks(menu);
    gJoystickGameHooks.SetCasterAction = joystick_game_hooks::SetCasterAction;
}
