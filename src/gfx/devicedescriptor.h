// The device manager's record of one display device on offer: which kind it
// is, its name, its full-screen modes and its size limits. Each device kind
// fills its own records when the manager enumerates the devices.
#pragma once

#include "gfx/device.h"
#include "platform/basetypes.h"

struct GFXDeviceDescriptor {
    // Flags.
    static constexpr u32 kFullScreen = 1;  // the mode list is valid
    static constexpr u32 kWindowed = 2;    // the device can draw into a window

    u32 flags;
    u32 type;                 // GFXDevice::kType...
    u32 driverIndex;          // Direct3D: the driver's number; 0 for the other kinds
    u32 reserved;             // 0 (written by the Direct3D kind only)
    const char* name;
    const char* description;  // or null
    i32 modeCount;
    GFXDisplayMode* modes;    // sorted; owned by the device kind
    u32 minWidth;
    u32 minHeight;
    u32 maxWidth;
    u32 maxHeight;
    u32 driverWord;           // Direct3D: copied from the driver record
};
