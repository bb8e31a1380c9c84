// Least bodies of the routines start-up calls that belong to work still to
// come (preferences); each is replaced by the real one later.
#include "app/prefs.h"

void SavePreferences() {}  // the real one writes [Preferences] back
void LoadPreferences() {}  // the real one reads [Preferences] and applies them
void ApplyPreferences() {}  // the real one sets the menu's check marks from the preferences
