// Preferences: the [Preferences] section of the settings file.
#pragma once

// Writes the preferences back to the settings file.
void SavePreferences();
