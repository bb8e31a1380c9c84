// Streamed DirectSound playback: long sounds play from a looping ring buffer
// of kSoundStreamBufferSize bytes that the shared 50 ms timer refills from
// the file (RefillStream), decoding "GSW1" files on the way.
#pragma once

#include "sound/dsounddevice.h"

// The ring buffer of a stream, bytes.
inline constexpr u32 kSoundStreamBufferSize = 88064;
// A refill that would write less than this waits for a later tick.
inline constexpr u32 kSoundStreamMinimumFill = 4096;

class GSSoundDeviceDirectStream : public GSSoundDeviceDirect {
public:
    GSSoundDeviceDirectStream(u32 base, u32 count) : GSSoundDeviceDirect(base, count, true) {}

    // Starts a stream of the sound's file (the first refill written, the
    // ring buffer playing); a voice handle, or 0. Needs the timer; a stream
    // more than 50 dB down is not started.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
};

// Whether a stream's 44-byte header, read from a file of `fileSize` bytes
// from the header's start, is a "RIFF" or "GSW1" header of 8- or 16-bit PCM
// of 1 or 2 channels and a rate, whose data the file holds; sets the
// compressed flag ("GSW1").
bool SoundStreamHeaderFits(const u8* header, u32 fileSize, bool* compressed);

// A streaming DirectSound device for base .. base + count.
i32 CreateDirectSoundStreamDevice(u32 base, u32 count, const char* dllName);
