// The program menu: the bitmap menu bar (gProgramMenu) built from the
// compiled-in "ProgramMenu" resource, its display-device items, and the item
// states it keeps in step with the screens and the game.
#pragma once

#include "applib/commandids.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

// The name of the program's menu template and accelerator table.
inline constexpr const char* kProgramMenuName = "ProgramMenu";
// Lure model k's colour commands start at CommandId::kFirstLure + 100 k.
inline constexpr u32 kLureCommandsPerModel = 100;
// Top-level positions of the program menu.
inline constexpr i32 kOptionsPosition = 2;
inline constexpr i32 kPerformancePosition = 3;
inline constexpr i32 kBarPopupsEnabled = 9;  // EnableMenuBar's positions 0 .. 8
// Position of "&Reel Speed" in "&Options".
inline constexpr i32 kReelSpeedPosition = 2;

// Set by the OpenGL device's set-up when its device may run full screen
// whatever the desktop's depth (0 until that set-up exists).
extern u8 gOpenGLFullScreenReady;

// The program's cursor resource: a pointing hand (hot spot at its finger's
// tip), for an interface button that names it as its cursor.
inline constexpr u16 kHandCursorId = 101;

// Registers the program's menu template, accelerator table (Alt+Enter: full
// screen) and cursors for the program's own module; registering again
// replaces them. Must run before the main window is made for the
// accelerators to be loaded with it. False when the layer refused any.
bool RegisterProgramResources();

// The program menu's item of a command checked or cleared, enabled or
// greyed; nothing without a program menu.
void CheckCommandItem(CommandId id, bool on);
void EnableCommandItem(CommandId id, bool enable);

// Whether the program menu bar exists (it adds its height to the layout).
bool ProgramMenuExists();
// Refreshes the display-device items' check and grey states.
void RefreshDisplayDeviceItems();
// With a Windows menu (the loaded template, not owned): puts a pop-up of the
// display devices in place of "3D &Hardware Acceleration" when there are two
// or more hardware devices. With null: the same as RefreshDisplayDeviceItems.
void BuildDeviceSubmenu(win::HMENU menu);
// Greys the OpenGL device's item when that device cannot be used now (its
// name does not end in "@" and the desktop's depth, and it is not full
// screen with gOpenGLFullScreenReady). False only when an OpenGL device is
// listed and cannot be used; true without one.
bool UpdateOpenGLItem();
// Mounts "MenuBar.gsv" and makes the program menu bar (gProgramMenu, a
// GSBitmapMenu owning a reference to "MenuBar.gsb") with one placeholder item.
void CreateMenuBar();
// Fills the program menu from "ProgramMenu" with the device pop-up (the
// caller then sets the preferences' check marks). Nothing without a program
// menu; an empty menu when the resource is missing.
void LoadProgramMenu();
// In-game item states. When flags has bit 0 or 1, the save, pause, lake map,
// navigation, live-well and reel-speed items are enabled with bit 0 set and
// greyed with it clear; the lobby item and the gender marks are refreshed
// whatever the flags.
void UpdateGameMenuItems(u8 flags);
// Item states of a screen context: 0 the front end, 10000 the main menu,
// 11000 single play, 22000 the control panel, 25200 multiplayer; any other
// greys the clock and conditions items.
void UpdateMenuForScreen(i32 context, bool enable = true);
// Greys (false) or enables the top-level pop-ups at positions 0 to 8.
void EnableMenuBar(bool enable);
