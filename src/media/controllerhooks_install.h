// Connects the program menu's cursor step and the joystick's Cast button to
// the joystick controller and the angler (called once by the game's wiring).
#pragma once

void InstallControllerHooks();
