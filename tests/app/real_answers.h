// The app layer's answers put into the hook tables the way the program's
// wiring puts them, for tests that run those answers through the tables.
#pragma once

#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/menuhooks_install.h"
#include "applib/menupopup.h"

inline void FillRealControlLookup() {
    gScreenHooks.ControlExists = app_screen_hooks::ControlExists;
}

inline void FillRealMenuGameHooks() {
    GSMenuGameHooks menu;
    menu.modalDialogDepth = menu_game_hooks::ModalDialogDepth;
    menu.casterAction = menu_game_hooks::CasterAction;
    menu.playSoundEffect = menu_game_hooks::PlaySound;
    menu.isHardwareFullScreen = menu_game_hooks::IsHardwareFullScreen;
    menu.drawInterfaceOn3DView = menu_game_hooks::DrawInterfaceOn3DView;
    menu.createMenuBuffer = menu_game_hooks::CreateMenuBuffer;
    SetMenuGameHooks(menu);
}
