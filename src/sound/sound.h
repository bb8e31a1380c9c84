// Sound ids and the devices that play them. Every sound the program plays is
// named by a 32-bit id; a device registers the id range it serves, and the
// manager (the static GSSound operations) finds the device for an id and
// forwards the call. Devices form one global list, newest first.
#pragma once

#include <mutex>

#include "platform/basetypes.h"

// Play flags, as every device reads them.
namespace SoundFlag {
inline constexpr i32 kNoTakeOverSamePriority = 1;  // do not take a voice from a sound of equal priority
inline constexpr i32 kLoop = 2;
inline constexpr i32 kNotWhilePlaying = 4;         // do not start when the id already plays
inline constexpr i32 kLoadedOnly = 8;              // play only data already loaded
}  // namespace SoundFlag

// Codes the sound layer leaves in the library's last error.
inline constexpr i32 kSoundErrNoMemory = 8;
inline constexpr i32 kSoundErrRangeTaken = 13;
inline constexpr i32 kSoundErrOpenFailed = 14;
inline constexpr i32 kSoundErrNoDevice = 15;

class GSSoundDevice {
public:
    // Links the device at the head of the device list; it serves base ..
    // base + count, both ends included (the base id names the device).
    GSSoundDevice(u32 base, u32 count);
    // Unlinks the device from the list.
    virtual ~GSSoundDevice();
    GSSoundDevice(const GSSoundDevice&) = delete;
    GSSoundDevice& operator=(const GSSoundDevice&) = delete;

    // Stops, releases and deletes the device.
    virtual void Close() {}
    // Starts a sound; non-zero on success.
    virtual i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency);
    virtual void Stop(u32 id) { (void)id; }
    // Per-frame service.
    virtual void Update() {}
    // Preloads a sound's data; non-zero on success.
    virtual i32 Load(u32 id);
    // Releases a preloaded sound; the base id releases everything.
    virtual i32 Unload(u32 id);
    virtual i32 IsPlaying(u32 id);
    // value > 0 enables, 0 disables (stopping the device's sounds), < 0 only
    // asks; the previous state.
    virtual i32 Enable(i32 value);
    // Non-zero pauses (stopping the device's sounds), 0 resumes, -1 only
    // asks; the paused state.
    virtual i32 Pause(i32 value);
    // Volume of a sound, or of the whole device for the base id.
    virtual i32 SetVolume(u32 id, i32 volume);
    virtual i32 SetPan(u32 id, i32 pan);
    virtual i32 SetFrequency(u32 id, i32 frequency);
    virtual i32 Query(i32 value);
    virtual void Notify(i32 value) { (void)value; }
    // The device's name for the base id, else the file holding the sound
    // (valid until the next call); null when there is none.
    virtual const char* GetName(u32 id);

    bool Serves(u32 id) const { return id >= base && id - base <= count; }

    GSSoundDevice* next = nullptr;
    u32 base = 0;
    u32 count = 0;
};

// The head of the device list (newest first).
GSSoundDevice* SoundDeviceList();
// Held while a device joins or leaves the list; a thread other than the
// game's (the sound timer) holds it across finding a device and using it.
std::recursive_mutex& SoundDeviceListLock();

// True when neither end of base .. base + count is served yet; otherwise sets
// last error 13. Every device kind's creation function asks this first.
bool SoundRangeFree(u32 base, u32 count);

struct GSSound {
    // The first device whose range holds the id; null and last error 15
    // when none does.
    static GSSoundDevice* FindDevice(u32 id);
    static i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency);
    // -1 stops every device (each with its own base id).
    static void Stop(u32 id);
    static i32 IsPlaying(u32 id);
    static void UpdateAll();
    static i32 Load(u32 id);
    // -1 releases everything on every device and gives 1.
    static i32 Unload(u32 id);
    // -1 acts on every device and gives 0.
    static i32 Enable(u32 id, i32 value);
    static i32 SetVolume(u32 id, i32 volume);
    // -1 acts on every device and gives 0.
    static i32 Pause(u32 id, i32 value);
    static const char* GetName(u32 id);
    static void Notify(u32 id, i32 value);
};

// Closes every device (each one's successor is read before it closes); the
// list is empty afterwards.
void CloseSoundDevices();

// The "every device" id of Stop, Unload, Enable and Pause.
inline constexpr u32 kAllSoundDevices = 0xFFFFFFFFu;
