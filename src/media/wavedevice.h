// The wave sound device: plays one wave at a time from memory when
// DirectSound is not used.
#pragma once

#include "media/sound.h"

class GSSoundDeviceWave : public GSSoundDevice {
public:
    GSSoundDeviceWave(u32 base, u32 count) : GSSoundDevice(base, count) {}
};

// Makes a wave device for base .. base + count; 1, or 0 with the last error.
i32 CreateWaveDevice(u32 base, u32 count);
