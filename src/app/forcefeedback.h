// Force feedback on a force-feedback joystick: a centring spring whose
// strength and offset follow the boat's engine and the fishing rod, and the
// effects of the force files "Ramp.frc", "engine1.frc" and "engine2.frc",
// all through DirectInput (platform/dinput/dinput.h). It starts once the
// main window exists and stops at shutdown; without such a joystick every
// call does nothing.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

// Opens the first force-feedback joystick, makes the spring and the file
// effects and starts the resting spring. 0 on success, else a negative
// DirectInput result (DIERR_ALREADYINITIALIZED when it already ran).
i32 FF_InitSystem(win::HINSTANCE instance);
// Releases every effect, the device and DirectInput (nothing when not
// initialised); every later call does nothing until FF_InitSystem.
void FF_ExitSystem();
// Reshapes the spring for the engine or the rod: level (below 0 counts as
// 0; 85 or more is full strength), angle (65536 a turn) and reset (the
// ramp's counter starts again). 0 before the start or without a spring.
i32 FF_UpdateEngineEffect(i32 level, i32 angle, bool reset);
// The spring at its resting strength (offsets 0, coefficients 3000),
// started once. 0 without a spring.
i32 FF_StartRampEffect();
// Stops the "engine1.frc" and "engine2.frc" effects.
void FF_StopEffects();

// What the engine effect keeps between calls (tests and diagnostics).
struct FFEngineState {
    bool initialised;
    bool started;
    bool hasSpring;
    i32 lastLevel;
    u32 counter;  // engine calls since the ramp last started again
};
FFEngineState FF_GetEngineState();
