// Preferences: the [Preferences] section of the settings file.
#pragma once

// Reads [Preferences] into the game's state and applies them (the main menu
// calls it when it first opens).
void LoadPreferences();
// Sets the program menu's check marks to match the preferences; nothing while
// the program menu does not exist.
void ApplyPreferences();
// Writes the preferences back to the settings file.
void SavePreferences();
