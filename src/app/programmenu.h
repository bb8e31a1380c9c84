// The program menu: what the main window asks of it.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/user.h"

// Whether the program menu bar exists (it adds its height to the layout).
bool ProgramMenuExists();
// Refreshes the display-device items' check and grey states.
void RefreshDisplayDeviceItems();
// With a Windows menu: adds the display-device submenu to it; with null: the
// same as RefreshDisplayDeviceItems.
void BuildDeviceSubmenu(win::HMENU menu);
// Refreshes the OpenGL device's item; whether that device is usable now.
bool UpdateOpenGLItem();
// Creates the program menu bar (gProgramMenu) from the menu bar volume's bitmaps.
void CreateMenuBar();
// Loads "ProgramMenu" into the program menu with the device submenu and the
// preferences' check marks.
void LoadProgramMenu();
// Puts the menu into the state of a screen context (0: the front end).
void UpdateMenuForScreen(i32 context, bool enable = true);
// Greys (false) or enables the top-level pop-ups at positions 0 to 8.
void EnableMenuBar(bool enable);
