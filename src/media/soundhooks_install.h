// Connects the library's sound calls and the shell's media hooks to the
// sound manager (called once by the game's main).
#pragma once

void InstallSoundHooks();
