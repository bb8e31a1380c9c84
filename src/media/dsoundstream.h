// Streamed DirectSound playback: long sounds play from a looping ring buffer
// that the shared 50 ms timer refills from the file.
#pragma once

#include "media/dsounddevice.h"

class GSSoundDeviceDirectStream : public GSSoundDeviceDirect {
public:
    GSSoundDeviceDirectStream(u32 base, u32 count) : GSSoundDeviceDirect(base, count, true) {}

    // Starts a stream of the sound's file; a voice handle, or 0.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
};

// A streaming DirectSound device for base .. base + count.
i32 CreateDirectSoundStreamDevice(u32 base, u32 count, const char* dllName);
