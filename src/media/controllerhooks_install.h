// Connects the shell's joystick and force-feedback hooks, and the program
// menu's cursor step, to the joystick controller and force feedback (called
// once by the game's main).
#pragma once

void InstallControllerHooks();
