// Least bodies of the routines start-up calls that belong to work still to
// come (program menu, data-disc locator, autorun window, preferences); each
// is replaced by the real one later.
#include "app/prefs.h"
#include "app/programmenu.h"

void CreateMenuBar() {}  // the real one makes the bitmap menu bar from "MenuBar.gsv" as gProgramMenu
void LoadProgramMenu() {}  // the real one fills the bar from "ProgramMenu" with the device submenu
void UpdateMenuForScreen(i32, bool) {}  // the real one sets the items of the screen's context
void EnableMenuBar(bool) {}  // the real one greys or enables the bar's pop-ups 0 to 8
void SavePreferences() {}  // the real one writes [Preferences] back
void BuildDeviceSubmenu(win::HMENU) {}  // the real one adds the device submenu, or refreshes its states
void LoadPreferences() {}  // the real one reads [Preferences] and applies them
void ApplyPreferences() {}  // the real one sets the menu's check marks from the preferences
