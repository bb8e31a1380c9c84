// Least bodies of the routines start-up calls that belong to work still to
// come (data-disc locator, autorun window, preferences); each
// is replaced by the real one later.
#include "app/autorun.h"
#include "app/datadisc.h"
#include "app/prefs.h"

void InstallDataDiscHandler() {}  // the real one looks for files missing on disk on the data disc
bool RunAutorunWindow() { return false; }  // the real one shows the launcher for "-a" and ends the run after it
void SavePreferences() {}  // the real one writes [Preferences] back
void LoadPreferences() {}  // the real one reads [Preferences] and applies them
void ApplyPreferences() {}  // the real one sets the menu's check marks from the preferences
