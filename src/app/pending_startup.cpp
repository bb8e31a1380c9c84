// Least bodies of the routines start-up calls that belong to work still to
// come (program menu, data-disc locator, autorun window); each
// is replaced by the real one later.
#include "app/autorun.h"
#include "app/datadisc.h"
#include "app/programmenu.h"

void CreateMenuBar() {}  // the real one makes the bitmap menu bar from "MenuBar.gsv" as gProgramMenu
void LoadProgramMenu() {}  // the real one fills the bar from "ProgramMenu" with the device submenu
void UpdateMenuForScreen(i32, bool) {}  // the real one sets the items of the screen's context
void EnableMenuBar(bool) {}  // the real one greys or enables the bar's pop-ups 0 to 8
void InstallDataDiscHandler() {}  // the real one looks for files missing on disk on the data disc
bool RunAutorunWindow() { return false; }  // the real one shows the launcher for "-a" and ends the run after it
void BuildDeviceSubmenu(win::HMENU) {}  // the real one adds the device submenu, or refreshes its states
