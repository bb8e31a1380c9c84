// Player choices the shell loads, toggles and saves but does not use itself:
// plain values without an object behind them, read by the layers above.
#pragma once

#include "platform/basetypes.h"

struct ShellSettings {
    bool joystickEnabled = false;  // [Preferences] Joystick
    bool proTipAudioOnly = false;  // pro tips play as sound only, without video
    bool boatDrift = true;         // the wind drifts the boat
    // The angler's gender (0 man, 1 woman) and cast type (0..6) as last
    // chosen; what is saved while there is no angler.
    i32 gender = 0;
    i32 castType = 5;
    // [Preferences] LureCam: set while the lure camera is off.
    bool lureCamOff = true;
    // [Preferences] CameraPanDistance: 0 near, 1 medium, 2 far.
    i32 lureCamDistance = 1;
    i32 networkProtocol = 0;  // 0 TCP/IP, 1 IPX
};

extern ShellSettings gShellSettings;
