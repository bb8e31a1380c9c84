// The wave device: the cache of wave images and the one sound played from
// memory.
#include "sound/wavedevice.h"

#include <cstdio>
#include <new>

#include "base/lasterror.h"
#include "base/memory.h"
#include "platform/mm/playsound.h"
#include "platform/win/kernel.h"
#include "sound/wave.h"

namespace {

// The call returns while the sound is still playing from the caller's memory, so the image must
// not be freed before playback has stopped.
constexpr win::UINT kPlayFlags = win::SND_ASYNC | win::SND_NODEFAULT | win::SND_MEMORY;

// Gives 0 when nothing is current. The id is read from the cache slot, so the current record must
// be cleared before its slot is reused.
u32 CurrentId() {
    const WaveDeviceShared& w = WaveDeviceState();
    if (w.current.image == nullptr || w.current.index < 0) return 0;
    return w.cache[w.current.index].id;
}

void ClearCurrent() { WaveDeviceState().current = WaveCurrent{}; }

void FreeEntry(WaveCacheEntry& entry) {
    if (entry.image != nullptr) MemFree(entry.image);
    entry = WaveCacheEntry{};
}

}  // namespace

WaveDeviceShared& WaveDeviceState() {
    static WaveDeviceShared shared;
    return shared;
}

u64 WaveDeviceNow() {
    static u32 last = 0;
    static u64 high = 0;
    const u32 now = win::timeGetTime();
    // The system's millisecond counter wraps after 2^32 ms, about 49.7 days; a smaller reading
    // than the last one marks a wrap. After 0xFFFFFFFF a reading of 5 gives 0x100000005. Two calls
    // must lie less than one full wrap apart for this to hold.
    if (now < last) high += u64{1} << 32;
    last = now;
    return high | now;
}

i32 CreateWaveDevice(u32 base, u32 count) {
    if (!SoundRangeFree(base, count)) return 0;
    WaveDeviceShared& w = WaveDeviceState();
    if (w.deviceCount == 0) {
        ClearCurrent();
        w.extension = ".wav";
    }
    ++w.deviceCount;
    // The pointer is not kept because the base constructor puts the device into the list, and
    // Close deletes it.
    if (new (std::nothrow) GSSoundDeviceWave(base, count) == nullptr) {
        --w.deviceCount;
        SetLastErr(kSoundErrNoMemory);
        return 0;
    }
    return 1;
}

void GSSoundDeviceWave::ServiceWaveDevice() {
    WaveDeviceShared& w = WaveDeviceState();
    if (w.current.image != nullptr) {
        const u64 now = WaveDeviceNow();
        // An end time further away than kWaveLongestWait counts as over. The subtraction is
        // evaluated only when now is below endTime, so it cannot wrap.
        const bool playing =
            w.current.loop != 0 || (now < w.current.endTime && w.current.endTime - now < kWaveLongestWait);
        if (!playing) {
            // Dropping the play reference unloads a sound nobody preloaded,
            // which stops it and clears the record already.
            FindCachedWave(CurrentId(), -1);
            ClearCurrent();
        }
    }
    Notify(0);
}

i32 GSSoundDeviceWave::Play(u32 id, u32 priority, i32 flags, i32, i32, i32) {
    WaveDeviceShared& w = WaveDeviceState();
    // Clears away a sound that has already ended, so that its priority does not block the new one.
    ServiceWaveDevice();
    if (id == base || w.paused != 0 || w.enabled == 0 || GetName(id) == nullptr) return 0;
    if (w.current.image != nullptr) {
        if (w.current.priority > priority) return 0;
        if (w.current.priority == priority && (flags & SoundFlag::kNoTakeOverSamePriority)) return 0;
        Stop(CurrentId());
    }
    // Takes a reference for the time the sound plays, reading the file if it is not cached;
    // ServiceWaveDevice gives it back at the end.
    const i32 index = FindCachedWave(id, 1);
    if (index < 0) return 0;
    u8* image = w.cache[index].image;
    const WaveInfo info = ReadWaveInfo(image);
    // Without a rate the sound would have no end: it is not played.
    if (info.bytesPerSecond == 0) {
        FindCachedWave(id, -1);
        return 0;
    }
    w.current.image = image;
    w.current.index = static_cast<i16>(index);
    // End time in milliseconds: 88200 bytes at 44100 bytes per second last 2000. The 64-bit
    // product matters, as a 32-bit one would overflow above about 4.2 million bytes.
    w.current.endTime = WaveDeviceNow() + u64{info.dataSize} * 1000 / info.bytesPerSecond;
    w.current.priority = priority;
    w.current.loop = (flags & SoundFlag::kLoop) ? 1 : 0;
    return win::sndPlaySound(reinterpret_cast<win::LPCSTR>(image),
                             kPlayFlags | (w.current.loop ? win::SND_LOOP : 0));
}

void GSSoundDeviceWave::Stop(u32 id) {
    WaveDeviceShared& w = WaveDeviceState();
    if (id == base) {
        if (CurrentId() != 0) Stop(CurrentId());
        return;
    }
    if (id == 0 || id != CurrentId()) return;
    win::PlaySound(nullptr, nullptr, 0);
    // Ending the sound now and dropping its loop makes the service call below treat it as
    // finished, so its reference is released in the same way as at a natural end.
    w.current.endTime = WaveDeviceNow();
    w.current.loop = 0;
    ServiceWaveDevice();
}

void GSSoundDeviceWave::Update() { ServiceWaveDevice(); }

i32 GSSoundDeviceWave::IsPlaying(u32 id) {
    const WaveDeviceShared& w = WaveDeviceState();
    if (id == 0 || id != CurrentId()) return 0;
    return w.current.loop != 0 || WaveDeviceNow() < w.current.endTime ? 1 : 0;
}

// Each successful call adds a reference, so a sound loaded twice needs two Unload calls.
i32 GSSoundDeviceWave::Load(u32 id) { return FindCachedWave(id, 1) >= 0 ? 1 : 0; }

i32 GSSoundDeviceWave::Unload(u32 id) {
    WaveDeviceShared& w = WaveDeviceState();
    const bool all = id == base;
    if (!all) {
        const i32 index = FindCachedWave(id, 0);
        if (index < 0) return 0;
        WaveCacheEntry& entry = w.cache[index];
        // The play reference of the sound playing is not one to drop here;
        // while other loads still hold it, the sound stays.
        const i32 unused = entry.references - (CurrentId() == id ? 1 : 0);
        // With 3 references, one of them for playing, 2 are unused: one is dropped and the sound
        // stays. With 2 references, the last load goes, and the code below stops the sound and
        // frees it although it is playing.
        if (unused > 0) {
            --entry.references;
            if (unused > 1) return 0;
        }
    }
    // Playback must end before the images are freed, as it reads straight from them.
    if (w.current.image != nullptr && (all || CurrentId() == id)) {
        win::sndPlaySound(nullptr, 0);
        ClearCurrent();
    }
    for (WaveCacheEntry& entry : w.cache)
        if (entry.id != 0 && (all || entry.id == id)) FreeEntry(entry);
    return 1;
}

i32 GSSoundDeviceWave::Enable(i32 value) {
    WaveDeviceShared& w = WaveDeviceState();
    const i32 previous = w.enabled;
    if (value == 0) {
        Stop(base);
        w.enabled = 0;
    } else if (value > 0) {
        w.enabled = 1;
    }
    return previous;
}

i32 GSSoundDeviceWave::Pause(i32 value) {
    WaveDeviceShared& w = WaveDeviceState();
    if (value == -1 || value == w.paused) return w.paused;
    w.paused = value;
    // Pausing ends the sound for good; resuming allows new ones but does not bring it back.
    if (value != 0) Stop(base);
    return w.paused;
}

const char* GSSoundDeviceWave::GetName(u32 id) {
    if (id == base) return "WAVE audio device";
    // Pads the id to at least four digits: with ".wav", id 42 gives "sx_0042.wav".
    std::snprintf(nameBuffer, sizeof nameBuffer, "sx_%04u%s", id, WaveDeviceState().extension);
    return nameBuffer;
}

void GSSoundDeviceWave::Close() {
    WaveDeviceShared& w = WaveDeviceState();
    if (w.deviceCount > 0) --w.deviceCount;
    // The cache and the current sound are shared, so they are released only with the last wave
    // device.
    if (w.deviceCount == 0) {
        win::sndPlaySound(nullptr, 0);
        win::sndPlaySound(nullptr, 0);
        ClearCurrent();
        for (WaveCacheEntry& entry : w.cache) FreeEntry(entry);
    }
    delete this;
}

// Finds the slot of an id, or -1. A positive mode adds a reference and loads the file on a miss, a
// negative one drops a reference, and 0 only looks.
i32 GSSoundDeviceWave::FindCachedWave(u32 id, i32 mode) {
    WaveDeviceShared& w = WaveDeviceState();
    if (id == 0) return -1;
    i32 free = -1;
    for (i32 i = 0; i < kWaveCacheSize; ++i) {
        WaveCacheEntry& entry = w.cache[i];
        if (entry.id == id) {
            if (mode > 0) {
                if (entry.references < 255) ++entry.references;
            } else if (mode < 0) {
                if (entry.references > 0) --entry.references;
                if (entry.references == 0) {
                    // Unload looks the id up again with mode 0, so this does not recurse further.
                    // The slot is empty afterwards, hence the -1.
                    Unload(id);
                    return -1;
                }
            }
            return i;
        }
        // Remembers the first empty slot but goes on, since the id may sit in a later one.
        if (entry.id == 0 && free < 0) free = i;
    }
    // A full cache refuses a new sound; nothing is evicted to make room.
    if (mode <= 0 || free < 0) return -1;
    u8* image = GSWave::ReadWave(GetName(id), false);
    if (image == nullptr) return -1;
    w.cache[free].image = image;
    w.cache[free].id = id;
    w.cache[free].references = 1;
    return free;
}
