// The DirectSound device: creation and the shared state, voices and their
// priorities, the sound table, pausing, the timer and its watchdog.
#include "sound/dsounddevice.h"

#include "sound/dsoundstream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "applib/app.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"

namespace {

// Plays wave sounds through DirectSound on a fixed set of voices that all devices share, together
// with one table of loaded sounds and one timer. Play takes a reference on a table slot,
// duplicates its buffer into a voice and returns a handle; Stop, or ReapVoices once the sound has
// ended, gives that reference back, and the last one unloads the sound. The timer thread refills
// streamed voices. Where locks nest, the shared section is taken before a voice's own lock. The
// first device sets up the shared state and closing the last one tears it down.
constexpr u8 kAttenuation[101] = {
    65, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45,  // 0..20
    44, 43, 42, 41, 40, 39, 38, 37, 36, 36, 35, 34, 33, 32, 31, 31, 30, 29, 28, 27,      // 21..40
    27, 26, 25, 24, 24, 23, 22, 21, 21, 20, 19, 19, 18, 17, 17, 16, 15, 15, 14, 14,      // 41..60
    13, 13, 12, 11, 11, 10, 10, 9,  9,  8,  8,  7,  7,  7,  6,  6,  5,  5,  5,  4,       // 61..80
    4,  3,  3,  3,  3,  2,  2,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0};      // 81..100

// Stays set for the life of the process, because the shared state can be torn down and set up
// again while an atexit entry cannot be withdrawn.
bool gExitHandlerRegistered = false;

// Creates the DirectSound object from the loaded library and sets the
// cooperative level for the main window (priority, else normal).
bool CreateDirectSoundObject() {
    DirectSoundShared& s = DirectSound();
    auto create = reinterpret_cast<win::LPDIRECTSOUNDCREATE>(win::GetProcAddress(s.library, "DirectSoundCreate"));
    if (create == nullptr) return false;
    win::IDirectSound* ds = nullptr;
    if (win::FAILED(create(nullptr, &ds, nullptr)) || ds == nullptr) return false;
    // Priority level is wanted because DirectSound lets a program set the primary buffer's format
    // only from that level up; normal level still plays sounds.
    if (win::FAILED(ds->SetCooperativeLevel(gApp.mainWindow, win::DSSCL_PRIORITY)) &&
        win::FAILED(ds->SetCooperativeLevel(gApp.mainWindow, win::DSSCL_NORMAL))) {
        ds->Release();
        return false;
    }
    s.directSound = ds;
    return true;
}

void StartTimer() {
    DirectSoundShared& s = DirectSound();
    // Each successful timeBeginPeriod needs a timeEndPeriod with the same period, so the failure
    // path below and StopTimer both call it.
    if (win::timeBeginPeriod(kSoundTimerPeriod) != win::TIMERR_NOERROR) return;
    s.timerId = win::timeSetEvent(kSoundTimerPeriod, kSoundTimerResolution, &SoundTimerProc, 0, win::TIME_PERIODIC);
    if (s.timerId == 0) {
        win::timeEndPeriod(kSoundTimerPeriod);
        return;
    }
    // Holds the start time until SoundTimerProc sets it to 0. Update takes a value that stays here
    // too long as the sign of a timer that does not run.
    s.lastTick.store(win::timeGetTime());
}

void StopTimer() {
    DirectSoundShared& s = DirectSound();
    if (s.timerId == 0) return;
    win::timeKillEvent(s.timerId);
    win::timeEndPeriod(kSoundTimerPeriod);
    s.timerId = 0;
    s.lastTick.store(0);
}

// Releases a slot's buffer; with forget, the slot itself too.
void ReleaseSlot(SoundSlot& slot, bool forget) {
    DirectSoundShared& s = DirectSound();
    if (slot.buffer != nullptr) {
        slot.buffer->Release();
        slot.buffer = nullptr;
    }
    // Without forget the id, references and size stay. Pause uses this to free the buffers while
    // the table still knows its sounds, and FindSoundSlot loads them again on demand.
    if (!forget) return;
    s.totalSize -= slot.size;
    slot.id = 0;
    slot.references = 0;
    slot.size = 0;
}

bool IsHandle(u32 id) { return (id & kSoundVoiceHandle) != 0; }

}  // namespace

DirectSoundShared& DirectSound() {
    static DirectSoundShared* shared = new DirectSoundShared;  // the timer thread may run at exit
    return *shared;
}

// ---- mappings ---------------------------------------------------------------------------------

i32 SoundAttenuation(i32 effectiveVolume) {
    // The table gives decibels of attenuation: 100 gives 0, 50 gives 20 and 0 gives 65. Clamping
    // keeps the index inside its 101 entries.
    if (effectiveVolume < 0) effectiveVolume = 0;
    if (effectiveVolume > 100) effectiveVolume = 100;
    return kAttenuation[effectiveVolume];
}

i32 EffectiveSoundVolume(i32 requested, u32 deviceVolume) {
    // A negative request means the device's own volume. Otherwise the request is a percentage of
    // it: 50 on a device at 80 gives 40. The product is formed in 64 bits so that it cannot
    // overflow.
    if (requested < 0) return static_cast<i32>(deviceVolume);
    return static_cast<i32>(static_cast<i64>(requested) * deviceVolume / 100);
}

i32 MapSoundPan(i32 pan) {
    // The ends silence the opposite channel completely. Between them the result is in hundredths
    // of a decibel and stays within 1984 either way; 64 gives 1007.
    if (pan <= -127) return win::DSBPAN_LEFT;
    if (pan >= 127) return win::DSBPAN_RIGHT;
    return 2000 * pan / 127;
}

i32 MapSoundFrequency(i32 frequency) {
    // Zero is passed through because DirectSound reads it as the buffer's original rate. Other
    // values are held to 100..100000, so 50 becomes 100.
    if (frequency == 0) return 0;
    if (frequency < 100) return 100;
    if (frequency > 100000) return 100000;
    return frequency;
}

// ---- creation ------------------------------------------------------------------------------------

GSSoundDeviceDirect::GSSoundDeviceDirect(u32 baseId, u32 idCount, bool isStream)
    : GSSoundDevice(baseId, idCount), stream(isStream ? 1 : 0) {}

i32 CreateDirectSoundDevice(u32 base, u32 count, const char* dllName, bool stream) {
    if (!SoundRangeFree(base, count)) return 0;
    DirectSoundShared& s = DirectSound();
    // Only the first device opens the library, the DirectSound object and the timer; later ones
    // share them and just raise the count.
    if (s.deviceCount == 0) {
        s.library = win::LoadLibraryA(dllName != nullptr ? dllName : "DSOUND.DLL");
        if (s.library == nullptr || !CreateDirectSoundObject()) {
            // A library that loaded but gave no usable object is freed again, so a later attempt
            // starts from nothing.
            if (s.library != nullptr) win::FreeLibrary(s.library);
            s.library = nullptr;
            SetLastErr(kSoundErrOpenFailed);
            return 0;
        }
        // Slot 0 is a real table entry, so a free voice is marked with -1.
        for (SoundVoice& v : s.voices) v.slot = -1;
        s.pausedCount = 0;
        StartTimer();
        if (s.decodeBuffer == nullptr) {
            s.decodeBuffer = static_cast<u8*>(MemAlloc(kSoundDecodeBufferSize));
            // Without memory the device is still created; the size of 0 records that there is no
            // buffer.
            s.decodeBufferSize = s.decodeBuffer != nullptr ? kSoundDecodeBufferSize : 0;
        }
        s.extension = ".wav";
        if (!gExitHandlerRegistered) {
            gExitHandlerRegistered = true;
            std::atexit(&ReleaseDirectSoundAtExit);
        }
    }
    ++s.deviceCount;
    GSSoundDeviceDirect* device = stream ? new (std::nothrow) GSSoundDeviceDirectStream(base, count)
                                         : new (std::nothrow) GSSoundDeviceDirect(base, count, false);
    if (device == nullptr) {
        --s.deviceCount;
        SetLastErr(kSoundErrNoMemory);
        return 0;
    }
    return 1;
}

void SetPrimaryFormat(i32 channels, i32 rate, i32 bits) {
    DirectSoundShared& s = DirectSound();
    if (s.directSound == nullptr) return;
    // Zero means keep the remembered value, so a call with three zeros applies the last accepted
    // format again. If nothing was remembered either, the primary buffer is left alone.
    if (channels == 0) channels = s.primaryChannels;
    if (rate == 0) rate = s.primaryRate;
    if (bits == 0) bits = s.primaryBits;
    if (channels == 0 && rate == 0 && bits == 0) return;
    win::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = win::DSBCAPS_PRIMARYBUFFER;
    win::IDirectSoundBuffer* primary = nullptr;
    if (win::FAILED(s.directSound->CreateSoundBuffer(&desc, &primary, nullptr))) return;
    win::WAVEFORMATEX format{};
    format.wFormatTag = win::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<win::WORD>(channels);
    format.nSamplesPerSec = static_cast<win::DWORD>(rate);
    format.wBitsPerSample = static_cast<win::WORD>(bits);
    // For 2 channels of 16 bits a block is 4 bytes, and at 22050 Hz that makes 88200 bytes per
    // second.
    format.nBlockAlign = static_cast<win::WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = static_cast<win::DWORD>(bits / 8 * channels * rate);
    // Remembered only once DirectSound has accepted the format, so that a refused one is not
    // applied again by Pause.
    if (win::SUCCEEDED(primary->SetFormat(&format))) {
        s.primaryChannels = channels;
        s.primaryRate = rate;
        s.primaryBits = bits;
    }
    primary->SetVolume(0);
    primary->SetPan(0);
    primary->SetFrequency(0);
    primary->Play(0, 0, win::DSBPLAY_LOOPING);
    primary->Release();
}

// ---- voices ---------------------------------------------------------------------------------------

i32 GSSoundDeviceDirect::HandleVoice(u32 id) {
    // Three outcomes: -2 for a plain sound id, -1 for a handle whose voice number is out of range,
    // and otherwise the voice. Callers have to tell the two negative values apart.
    if (!IsHandle(id)) return -2;
    const u32 index = id & ~kSoundVoiceHandle;
    return index < static_cast<u32>(kSoundVoiceCount) ? static_cast<i32>(index) : -1;
}

u32 GSSoundDeviceDirect::VoiceSound(i32 voice) {
    const SoundVoice& v = DirectSound().voices[voice];
    // Gives 0 for a free voice. The table uses 0 for an empty slot as well, so it cannot be
    // mistaken for a loaded sound.
    return v.slot >= 0 ? DirectSound().slots[v.slot].id : 0;
}

void GSSoundDeviceDirect::StopVoice(i32 voice) {
    SoundVoice& v = DirectSound().voices[voice];
    // This mutex is not recursive, so a caller must not already hold the voice's lock. The
    // reference on the sound is not given back here; that is up to the caller.
    std::lock_guard<std::mutex> hold(v.busy);
    ReleaseVoice(v);
}

void GSSoundDeviceDirect::ReleaseVoice(SoundVoice& v) {
    if (v.buffer != nullptr) {
        // The caller must hold the voice's lock. The buffer is stopped and released before the
        // stream file that feeds it is deleted.
        v.buffer->Stop();
        v.buffer->Release();
        v.buffer = nullptr;
    }
    delete v.streamFile;
    v.streamFile = nullptr;
    v.kind = 0;
    v.slot = -1;
}

void GSSoundDeviceDirect::ReapVoices() {
    DirectSoundShared& s = DirectSound();
    for (i32 i = 0; i < kSoundVoiceCount; ++i) {
        SoundVoice& v = s.voices[i];
        if (v.slot < 0) continue;
        bool playing = false;
        // Streamed voices count as playing whatever their buffer reports, so they are not reaped
        // here.
        if (v.streamFile != nullptr || v.kind == 1) {
            playing = true;
        } else if (v.kind == 0 && v.buffer != nullptr) {
            win::DWORD status = 0;
            playing = win::SUCCEEDED(v.buffer->GetStatus(&status)) && (status & win::DSBSTATUS_PLAYING) != 0;
        }
        if (playing) continue;
        // Dropping the last reference unloads the sound, which frees the
        // voice already.
        FindSoundSlot(VoiceSound(i), -1);
        if (v.slot >= 0) StopVoice(i);
    }
    Notify(0);
}

i32 GSSoundDeviceDirect::ChooseVoice(u32 id, u32 priority, i32 flags) {
    DirectSoundShared& s = DirectSound();
    if (flags & SoundFlag::kNotWhilePlaying) {
        // Refuses the sound if any voice already has it, even when another voice is free.
        for (i32 i = 0; i < kSoundVoiceCount; ++i)
            if (VoiceSound(i) == id) return -1;
    }
    i32 chosen = -1;
    for (i32 i = 0; i < kSoundVoiceCount && chosen < 0; ++i)
        if (s.voices[i].slot < 0) chosen = i;
    if (chosen >= 0) return chosen;
    for (i32 i = 0; i < kSoundVoiceCount; ++i)
        if (s.voices[i].priority <= priority && (chosen < 0 || s.voices[i].priority <= s.voices[chosen].priority))
            chosen = i;
    if (chosen < 0) return -1;
    if (s.voices[chosen].priority == priority && (flags & SoundFlag::kNoTakeOverSamePriority)) return -1;
    // Stopped through its handle rather than with StopVoice, so that the old sound's reference is
    // given back too.
    Stop(static_cast<u32>(chosen) | kSoundVoiceHandle);
    return chosen;
}

i32 GSSoundDeviceDirect::Play(u32 id, u32 priority, i32 flags, i32 pan, i32 requestedVolume, i32 frequency) {
    DirectSoundShared& s = DirectSound();
    // Finished voices are freed first, so that ChooseVoice does not take one over from a playing
    // sound without need.
    ReapVoices();
    id &= ~kSoundVoiceHandle;
    if (id == base || paused != 0 || enabled == 0) return 0;
    if (s.directSound == nullptr) {
        // Pause(0) is also the path that creates the DirectSound object again, so it serves here
        // as a second try before giving up.
        Pause(0);
        if (s.directSound == nullptr) return 0;
    }
    const i32 attenuation = -100 * SoundAttenuation(EffectiveSoundVolume(requestedVolume, volume));
    // DirectSound counts hundredths of a decibel. An effective volume of 4 gives -6100 and is not
    // played at all, while 5 gives -6000 and is.
    if (attenuation < -6000) return 0;
    const i32 chosen = ChooseVoice(id, priority, flags);
    if (chosen < 0) return 0;
    std::lock_guard<std::recursive_mutex> section(s.section);
    SoundVoice& v = s.voices[chosen];
    // Held until Play returns, so the timer skips this voice while it is only half set up.
    std::unique_lock<std::mutex> busy(v.busy);
    i32 slot;
    if (flags & SoundFlag::kLoadedOnly) {
        slot = FindSoundSlot(id, 0);
        // Mode 0 only looks the sound up, so the reference this voice needs is taken by hand. Mode
        // 1 in the other branch takes it itself.
        if (slot >= 0 && s.slots[slot].references < 255) ++s.slots[slot].references;
    } else {
        slot = FindSoundSlot(id, 1);
    }
    if (slot < 0) return 0;
    // From here a failure gives the reference back, after the voice is free.
    auto fail = [&]() {
        if (v.buffer != nullptr) v.buffer->Release();
        v.buffer = nullptr;
        // With the slot cleared, an unload set off by the last reference no longer finds this
        // voice among those to stop.
        v.slot = -1;
        busy.unlock();
        FindSoundSlot(id, -1);
        return 0;
    };
    // The slot can be known without a buffer after a pause, and kLoadedOnly does not load it
    // again. Duplicates share the sample memory but have their own position, volume and pan, so
    // one sound can run on several voices.
    if (s.slots[slot].buffer == nullptr ||
        win::FAILED(s.directSound->DuplicateSoundBuffer(s.slots[slot].buffer, &v.buffer)))
        return fail();
    v.buffer->SetVolume(attenuation);
    v.buffer->SetPan(MapSoundPan(pan));
    v.buffer->SetFrequency(static_cast<win::DWORD>(MapSoundFrequency(frequency)));
    // The refill of a lost buffer finds its sound through the voice.
    v.slot = static_cast<i16>(slot);
    win::DWORD status = 0;
    // Called with the voice's lock held, as in SoundTimerProc, so the refill must not take that
    // lock again.
    if (win::SUCCEEDED(v.buffer->GetStatus(&status)) && (status & win::DSBSTATUS_BUFFERLOST) &&
        RefillStream(chosen, 1) == 0)
        return fail();
    if (win::FAILED(v.buffer->Play(0, 0, (flags & SoundFlag::kLoop) ? win::DSBPLAY_LOOPING : 0))) return fail();
    v.compressed = 0;
    // Kind 0 without a stream file marks a fully loaded sound, which SoundTimerProc passes over.
    v.kind = 0;
    v.slot = static_cast<i16>(slot);
    v.priority = priority;
    // The handle bit keeps the result nonzero even for voice 0, so 0 can mean that nothing was
    // played.
    return static_cast<i32>(static_cast<u32>(chosen) | kSoundVoiceHandle);
}

void GSSoundDeviceDirect::Stop(u32 id) {
    DirectSoundShared& s = DirectSound();
    // The base id stands for the whole device. The voices are shared, so only those whose sound
    // this device serves are stopped. A sound on two voices is met twice, and each call stops one
    // of them.
    if (id == base) {
        for (i32 i = 0; i < kSoundVoiceCount; ++i) {
            const u32 sound = VoiceSound(i);
            if (s.voices[i].buffer != nullptr && sound != 0 && sound != base && Serves(sound)) Stop(sound);
        }
        return;
    }
    std::lock_guard<std::recursive_mutex> section(s.section);
    ReapVoices();
    i32 first = 0;
    i32 last = kSoundVoiceCount - 1;
    const i32 handled = HandleVoice(id);
    if (handled == -1) return;
    if (handled >= 0) {
        first = last = handled;
        id = VoiceSound(handled);
        // A handle whose voice has already ended leaves nothing to stop.
        if (id == 0) return;
    }
    for (i32 i = first; i <= last; ++i) {
        if (VoiceSound(i) != id) continue;
        // The last reference unloads the sound, stopping every voice of it.
        if (FindSoundSlot(id, -1) < 0) continue;
        StopVoice(i);
        // A plain id stops just one voice, the first that plays the sound; its other voices go on.
        // A handle has narrowed the range to its own voice.
        return;
    }
}

void GSSoundDeviceDirect::Update() {
    DirectSoundShared& s = DirectSound();
    const u32 started = s.lastTick.load();
    // The unsigned subtraction stays right when the millisecond clock wraps. After a first tick
    // the value is 0 and this test no longer applies.
    if (started != 0 && s.timerId != 0 && win::timeGetTime() - started > kSoundTimerDeadAfter) {
        // Never called since it was started: assume the timer dead and start another.
        win::timeKillEvent(s.timerId);
        win::timeEndPeriod(kSoundTimerPeriod);
        s.timerId = 0;
        StartTimer();
    }
    ReapVoices();
}

// ---- the sound table ------------------------------------------------------------------------------

i32 GSSoundDeviceDirect::LoadSoundBuffer(const char* name, win::IDirectSoundBuffer** buffer, u32* size) {
    DirectSoundShared& s = DirectSound();
    *buffer = nullptr;
    if (s.directSound == nullptr) return 0;
    u8* image = GSWave::ReadWave(name, false);
    if (image == nullptr) return 0;
    const WaveInfo info = ReadWaveInfo(image);
    win::WAVEFORMATEX format{};
    format.wFormatTag = info.formatTag;
    format.nChannels = info.channels;
    format.nSamplesPerSec = info.rate;
    format.nAvgBytesPerSec = info.bytesPerSecond;
    format.nBlockAlign = info.blockAlign;
    format.wBitsPerSample = info.bits;
    win::DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = win::DSBCAPS_STATIC | win::DSBCAPS_CTRLVOLUME | win::DSBCAPS_CTRLPAN;
    desc.dwBufferBytes = info.dataSize;
    desc.lpwfxFormat = &format;
    win::IDirectSoundBuffer* made = nullptr;
    void* part1 = nullptr;
    void* part2 = nullptr;
    win::DWORD bytes1 = 0;
    win::DWORD bytes2 = 0;
    if (win::FAILED(s.directSound->CreateSoundBuffer(&desc, &made, nullptr)) ||
        win::FAILED(made->Lock(0, info.dataSize, &part1, &bytes1, &part2, &bytes2, 0))) {
        // Creation may have worked and only the lock failed, in which case the new buffer must be
        // released. The file image is freed on both paths.
        if (made != nullptr) made->Release();
        MemFree(image);
        return 0;
    }
    // A lock may come back in two pieces, the second going on where the first ends. The samples
    // follow the header in the image, so the second copy starts bytes1 further on.
    std::memcpy(part1, image + kWaveHeaderSize, bytes1);
    if (part2 != nullptr) std::memcpy(part2, image + kWaveHeaderSize + bytes1, bytes2);
    made->Unlock(part1, bytes1, part2, bytes2);
    MemFree(image);
    *buffer = made;
    *size = info.dataSize;
    // The buffer now belongs to the caller, who keeps it in the table slot until ReleaseSlot.
    return 1;
}

// The mode picks the effect: 0 only looks up, a positive mode takes a reference and loads an
// unknown sound, and a negative one gives a reference back. Dropping the last reference unloads
// the sound and returns -1, so after a negative mode -1 need not mean that the sound was unknown.
i32 GSSoundDeviceDirect::FindSoundSlot(u32 id, i32 mode) {
    DirectSoundShared& s = DirectSound();
    i32 found = -1;
    i32 free = -1;
    for (i32 i = 0; i < kSoundSlotCount && found < 0; ++i) {
        if (s.slots[i].id == id && id != 0) found = i;
        else if (s.slots[i].id == 0 && free < 0) free = i;
    }
    if (found >= 0) {
        SoundSlot& slot = s.slots[found];
        if (mode > 0) {
            if (mode == 1 && slot.buffer == nullptr) {
                // Released while every device was paused: load it again.
                u32 size = 0;
                if (!LoadSoundBuffer(GetName(id), &slot.buffer, &size)) return -1;
                // The total still includes the old size, because releasing the buffer for a pause
                // did not subtract it.
                s.totalSize = s.totalSize - slot.size + size;
                slot.size = size;
            }
            if (slot.references < 255) ++slot.references;
        } else if (mode < 0) {
            if (slot.references > 0) --slot.references;
            if (slot.references == 0) {
                Unload(id);
                return -1;
            }
        }
        return found;
    }
    // Only a positive mode may fill a slot; a full table or id 0 ends here too.
    if (mode <= 0 || free < 0 || id == 0) return -1;
    const char* name = GetName(id);
    if (name == nullptr) return -1;
    SoundSlot& slot = s.slots[free];
    u32 size = 0;
    if (!LoadSoundBuffer(name, &slot.buffer, &size)) return -1;
    // The id is set only after a successful load, so a failure leaves the slot empty.
    slot.id = id;
    slot.references = 1;
    slot.size = size;
    s.totalSize += size;
    GSSound::Notify(id, -1);
    return free;
}

i32 GSSoundDeviceDirect::Load(u32 id) {
    if (paused != 0) return 0;
    // Success leaves a reference that no voice owns, which keeps the sound loaded between plays
    // until Unload gives it back.
    return FindSoundSlot(id, 1) >= 0 ? 1 : 0;
}

i32 GSSoundDeviceDirect::Unload(u32 id) {
    DirectSoundShared& s = DirectSound();
    std::lock_guard<std::recursive_mutex> section(s.section);
    const bool all = id == base;
    if (!(stream == 0 && all)) {
        const i32 found = FindSoundSlot(id, 0);
        if (found < 0) return 0;
        SoundSlot& slot = s.slots[found];
        // References not explained by a voice come from Load. With 3 references and 2 voices one
        // is unused, so the count drops to 2 and the sound stays until its voices end. With 2
        // references and 2 voices nothing is dropped.
        i32 unused = slot.references;
        for (i32 i = 0; i < kSoundVoiceCount; ++i)
            if (VoiceSound(i) == id) --unused;
        if (unused > 0) --slot.references;
        // When FindSoundSlot calls with the count already at 0, this does not return and the sound
        // is removed below.
        if (slot.references > 0) return 0;
    }
    for (i32 i = 0; i < kSoundVoiceCount; ++i) {
        const u32 sound = VoiceSound(i);
        // Voices go before the slot is emptied, because VoiceSound finds a voice's sound through
        // its slot.
        if (sound != 0 && (all || sound == id)) StopVoice(i);
    }
    for (SoundSlot& slot : s.slots)
        if (all || slot.id == id) ReleaseSlot(slot, true);
    GSSound::Notify(id, -1);
    return 1;
}

// ---- queries and settings ---------------------------------------------------------------------------

i32 GSSoundDeviceDirect::IsPlaying(u32 id) {
    ReapVoices();
    const i32 handled = HandleVoice(id);
    if (handled == -1) return 0;
    // For a handle the answer is the id of the sound on that voice, or 0 if the voice is free.
    if (handled >= 0) return static_cast<i32>(VoiceSound(handled));
    for (i32 i = 0; i < kSoundVoiceCount; ++i) {
        const u32 sound = VoiceSound(i);
        if (sound == 0) continue;
        if (sound == id) return 1;
        // The base id asks about the device's whole range: with base 1000 and count 50 that is
        // 1001 to 1050.
        if (id == base && sound > base && sound - base <= count) return 1;
    }
    return 0;
}

i32 GSSoundDeviceDirect::Enable(i32 value) {
    const i32 previous = static_cast<i32>(enabled);
    if (value == 0) {
        // Sounds are stopped before the flag goes off; enabling again does not bring them back. A
        // negative value only asks for the state.
        Stop(base);
        enabled = 0;
    } else if (value > 0) {
        enabled = 1;
    }
    return previous;
}

i32 GSSoundDeviceDirect::Pause(i32 value) {
    DirectSoundShared& s = DirectSound();
    std::lock_guard<std::recursive_mutex> section(s.section);
    // Minus one only asks for the state and changes nothing.
    if (value == -1) return static_cast<i32>(paused);
    if (value == 0) {
        if (s.pausedCount > 0) --s.pausedCount;
        paused = 0;
    } else {
        if (s.pausedCount != s.deviceCount) ++s.pausedCount;
        paused = 1;
        // The device's voices are stopped first, since their buffers must be gone before the
        // DirectSound object may be released below.
        Stop(base);
        ReapVoices();
    }
    if (s.pausedCount == s.deviceCount) {
        if (s.directSound != nullptr) {
            // Leave the sound card to other programs while the game is inactive.
            for (SoundSlot& slot : s.slots) ReleaseSlot(slot, false);
            StopTimer();
            s.directSound->Release();
            s.directSound = nullptr;
        }
    } else if (s.directSound == nullptr && win::IsWindow(gApp.mainWindow)) {
        if (!CreateDirectSoundObject()) {
            SetLastErr(kSoundErrOpenFailed);
        } else {
            // A new DirectSound object starts with its default output format, so the remembered
            // one has to be set again.
            SetPrimaryFormat(0, 0, 0);
            for (i32 i = 0; i < kSoundVoiceCount; ++i) StopVoice(i);
            StartTimer();
        }
    }
    return static_cast<i32>(paused);
}

namespace {

// Applies an operation to each voice in use with a buffer that `wanted`
// selects, under the voice's lock; a handle restricts it to its voice.
template <typename Wanted, typename Apply>
void ForVoices(i32 handled, Wanted wanted, Apply apply) {
    DirectSoundShared& s = DirectSound();
    for (i32 i = 0; i < kSoundVoiceCount; ++i) {
        // A plain id arrives as -2 and passes through all voices; only a real voice number narrows
        // the loop.
        if (handled >= 0 && i != handled) continue;
        SoundVoice& v = s.voices[i];
        // Holding the lock across the test and the call keeps StopVoice from releasing the buffer
        // in between.
        std::lock_guard<std::mutex> hold(v.busy);
        if (v.slot < 0 || v.buffer == nullptr || !wanted(v, s.slots[v.slot].id)) continue;
        apply(v.buffer);
    }
}

}  // namespace

i32 GSSoundDeviceDirect::SetVolume(u32 id, i32 requested) {
    const i32 handled = HandleVoice(id);
    if (handled == -1) return 0;
    if (handled >= 0) id = VoiceSound(handled);
    i32 result = 0;
    i32 effective;
    if (id == base && handled < 0) {
        // For the base id the previous device volume is returned, so a caller can restore it.
        // Other ids give 0.
        result = static_cast<i32>(volume);
        // Stored within 0..100, because EffectiveSoundVolume later uses it as a percentage.
        volume = static_cast<u32>(requested < 0 ? 0 : requested > 100 ? 100 : requested);
        effective = static_cast<i32>(volume);
    } else {
        effective = EffectiveSoundVolume(requested, volume);
    }
    const win::LONG attenuation = -100 * SoundAttenuation(effective);
    ForVoices(
        handled,
        [&](const SoundVoice& v, u32 sound) {
            return (id == base && v.kind == 0) || (stream != 0 && v.kind == 1) || sound == id;
        },
        [&](win::IDirectSoundBuffer* b) { b->SetVolume(attenuation); });
    return result;
}

i32 GSSoundDeviceDirect::SetPan(u32 id, i32 pan) {
    const i32 handled = HandleVoice(id);
    if (handled == -1) return 0;
    if (handled >= 0) id = VoiceSound(handled);
    const i32 mapped = MapSoundPan(pan);
    ForVoices(
        handled,
        [&](const SoundVoice& v, u32 sound) {
            return (id == base && v.kind == 0) || (stream != 0 && v.kind == 1) || sound == id;
        },
        [&](win::IDirectSoundBuffer* b) { b->SetPan(mapped); });
    return mapped;
}

i32 GSSoundDeviceDirect::SetFrequency(u32 id, i32 frequency) {
    const i32 handled = HandleVoice(id);
    if (handled == -1) return 0;
    if (handled >= 0) id = VoiceSound(handled);
    const i32 mapped = MapSoundFrequency(frequency);
    ForVoices(
        handled, [&](const SoundVoice&, u32 sound) { return id == base || sound == id; },
        [&](win::IDirectSoundBuffer* b) { b->SetFrequency(static_cast<win::DWORD>(mapped)); });
    return mapped;
}

const char* GSSoundDeviceDirect::GetName(u32 id) {
    if (id == base) return stream != 0 ? "DirectSound Streaming audio device" : "DirectSound audio device";
    // Id 27 gives "sx_0027.wav". The text lives in the device's one buffer, so it holds only until
    // the next call for a sound's name.
    std::snprintf(nameBuffer, sizeof nameBuffer, "sx_%04u%s", id, DirectSound().extension);
    return nameBuffer;
}

// ---- closing, the timer, the exit handler ------------------------------------------------------------

void GSSoundDeviceDirect::Close() {
    DirectSoundShared& s = DirectSound();
    if (s.deviceCount > 0) --s.deviceCount;
    // A paused device leaves both counts; otherwise the devices that remain could not match the
    // paused count correctly.
    if (paused != 0 && s.pausedCount > 0) --s.pausedCount;
    if (s.deviceCount == 0) {
        // The order matters: first the timer that works on the voices, then the voices and slots
        // with their buffers, then the object that made them, and the library last because it
        // holds their code.
        StopTimer();
        for (i32 i = 0; i < kSoundVoiceCount; ++i) StopVoice(i);
        for (SoundSlot& slot : s.slots) ReleaseSlot(slot, true);
        if (s.directSound != nullptr) s.directSound->Release();
        s.directSound = nullptr;
        if (s.library != nullptr) win::FreeLibrary(s.library);
        s.library = nullptr;
        MemFree(s.decodeBuffer);
        s.decodeBuffer = nullptr;
        s.decodeBufferSize = 0;
        s.pausedCount = 0;
    }
    // The device must come from new, and the caller's pointer is dead once this returns.
    delete this;
}

void SoundTimerProc(win::UINT, win::UINT, win::DWORD_PTR, win::DWORD_PTR, win::DWORD_PTR) {
    static std::atomic<bool> running{false};
    // A tick that arrives while the previous one is still refilling returns at once instead of
    // queueing behind it.
    if (running.exchange(true)) return;
    DirectSoundShared& s = DirectSound();
    // Tells Update that the timer is alive.
    s.lastTick.store(0);
    {
        std::lock_guard<std::recursive_mutex> section(s.section);
        for (i32 i = 0; i < kSoundVoiceCount; ++i) {
            SoundVoice& v = s.voices[i];
            // A voice another thread works on is skipped until the next tick.
            std::unique_lock<std::mutex> busy(v.busy, std::try_to_lock);
            if (!busy.owns_lock()) continue;
            if (v.slot < 0 || (v.streamFile == nullptr && v.kind == 0)) continue;
            // The device found must not leave the list while it refills.
            std::lock_guard<std::recursive_mutex> listed(SoundDeviceListLock());
            GSSoundDevice* device = GSSound::FindDevice(s.slots[v.slot].id);
            // The cast gives null when no DirectSound device is found for the sound, and the voice
            // is then left alone.
            if (auto* direct = dynamic_cast<GSSoundDeviceDirect*>(device)) direct->RefillStream(i, 2);
        }
    }
    running.store(false);
}

void ReleaseDirectSoundAtExit() {
    DirectSoundShared& s = DirectSound();
    if (s.deviceCount <= 0 || s.directSound == nullptr) return;
    auto* last = new GSSoundDeviceDirect(0, 0, false);
    // Devices that were not closed no longer count: with the count at 1, closing this temporary
    // device takes the path that tears everything down. Close also deletes it.
    s.deviceCount = 1;
    last->Close();
}
