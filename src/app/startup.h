// Program-wide exits of the game shell: the orderly shutdown and the fatal
// error box.
#pragma once

// Orderly exit: leaves a network game, saves the preferences, sets the quit
// flag, releases the display and ends the process with gApp.exitCode.
void ShutdownGame();
// Sets the quit flag, shuts sound down, shows "Fatal Error" and ends the
// process abnormally (exit code 3).
void FatalErrorBox();
