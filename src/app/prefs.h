// Preferences: the player's choices in the [Preferences] section of the
// settings file, moved between the file, the game's state and the menu.
#pragma once

// Reads [Preferences] into the game's state (an absent key keeps the current
// value), reads the detail options, sets the menu's check marks and marks
// the preferences as loaded. The main menu calls it when it first opens.
void LoadPreferences();
// Sets the program menu's check marks to match the preferences, rebuilds the
// display-device items and re-applies the gamma; nothing while the program
// menu does not exist.
void ApplyPreferences();
// Writes the preferences, the detail options and [Hardware] OpenGL back;
// nothing unless LoadPreferences has run.
void SavePreferences();

// Back to the state at program start: not loaded, the shell settings at
// their start values (tests).
void ResetPreferencesForTesting();
