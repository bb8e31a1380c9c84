// The wave sound device: plays one wave at a time from memory (sndPlaySound)
// when DirectSound is not used. Waves are read whole into a 500-entry cache
// with reference counts; the one sound playing is kept in the current
// record with its end time on the timeGetTime clock. Every wave device shares
// this module state, so a second device's play replaces the first one's.
#pragma once

#include "sound/sound.h"

inline constexpr i32 kWaveCacheSize = 500;
// A sound whose end time lies further ahead than this counts as ended.
inline constexpr u64 kWaveLongestWait = 30000;

struct WaveCacheEntry {
    u8* image = nullptr;  // from GSWave::ReadWave, owned
    u32 id = 0;           // 0: a free entry
    u8 references = 0;
};

struct WaveCurrent {
    u8* image = nullptr;  // null: nothing plays
    i16 index = -1;       // its cache entry, -1 for none
    u64 endTime = 0;      // ms on the clock of WaveDeviceNow
    u32 priority = 0;
    u32 loop = 0;
};

struct WaveDeviceShared {
    i32 deviceCount = 0;
    i32 paused = 0;
    i32 enabled = 1;
    const char* extension = ".wav";
    WaveCacheEntry cache[kWaveCacheSize];
    WaveCurrent current;
};
WaveDeviceShared& WaveDeviceState();

// timeGetTime carried on past its wrap into 64 bits.
u64 WaveDeviceNow();

class GSSoundDeviceWave : public GSSoundDevice {
public:
    GSSoundDeviceWave(u32 base, u32 count) : GSSoundDevice(base, count) {}

    void Close() override;
    // Uses the priority and the flags kNoTakeOverSamePriority and kLoop
    // only; one sound at a time. Non-zero when it started.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
    void Stop(u32 id) override;
    // Releases the current sound once it has ended.
    void Update() override;
    i32 Load(u32 id) override;
    i32 Unload(u32 id) override;
    i32 IsPlaying(u32 id) override;
    i32 Enable(i32 value) override;
    i32 Pause(i32 value) override;
    // "WAVE audio device" for the base id, else "sx_%04d.wav".
    const char* GetName(u32 id) override;

    // The cache entry of a sound: mode > 0 takes a reference (reading the
    // wave into a free entry when it is not cached), mode < 0 drops one
    // (unloading the sound at the last, then -1), mode 0 only looks. -1 when
    // not found, unreadable or the cache is full.
    i32 FindCachedWave(u32 id, i32 mode);
    // Releases the current sound when it no longer plays.
    void ServiceWaveDevice();

private:
    char nameBuffer[64] = {};
};

// Makes a wave device for base .. base + count; 1, or 0 with the last error
// (13 range taken, 8 out of memory).
i32 CreateWaveDevice(u32 base, u32 count);
