// The DirectSound device: sampled sounds loaded once into static DirectSound
// buffers (a 500-entry sound table) and played by duplicating them on up to
// 16 voices with priorities, volume, pan, frequency and looping. Every
// DirectSound device of the program shares one DirectSound object, the voice
// and sound tables, one critical section and one 50 ms multimedia timer: the
// first device made opens them, the last one closed releases them, and
// pausing every device releases the sound card until one resumes or plays.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/dsound/dsound.h"
#include "platform/mm/mmtimer.h"
#include "platform/win/types.h"
#include "sound/sound.h"
#include "sound/wave.h"

class GSFile;

// A voice handle: the voice index with this bit set. Every per-id operation
// of these devices takes one in place of an id, meaning exactly that voice.
inline constexpr u32 kSoundVoiceHandle = 1u << 27;
inline constexpr i32 kSoundVoiceCount = 16;
inline constexpr i32 kSoundSlotCount = 500;
inline constexpr u32 kSoundDecodeBufferSize = 44032;
// The timer's period and resolution, ms, and how long it may stay silent
// before the watchdog restarts it.
inline constexpr u32 kSoundTimerPeriod = 50;
inline constexpr u32 kSoundTimerResolution = 10;
inline constexpr u32 kSoundTimerDeadAfter = 1000;

struct SoundSlot {
    win::IDirectSoundBuffer* buffer = nullptr;  // null: not loaded, or released while paused
    u32 id = 0;                                 // 0: a free entry
    u8 references = 0;
    u32 size = 0;  // data bytes
};

struct SoundVoice {
    win::IDirectSoundBuffer* buffer = nullptr;  // the duplicate, or the streaming buffer
    GSFile* streamFile = nullptr;               // open while a stream has data left to read
    // While the file is open, data bytes (decoded bytes when compressed)
    // still to read; once it is closed, queued bytes still to play.
    i32 remaining = 0;
    u32 writePosition = 0;      // the next byte of the ring buffer to fill
    i32 lastPlayPosition = -1;  // the play cursor at the last refill; -1 before the first
    u32 bytesPerSecond = 0;
    u32 loopPosition = 0;  // file position of the data-size field of a looping stream, else 0
    AdpcmState adpcm;
    u32 compressed = 0;  // 1 for a "GSW1" file
    u32 dataSize = 0;    // the stream's data size, checked against its file at the start
    i16 slot = -1;  // -1: the voice is free
    u8 kind = 0;    // 0 static sound, 1 stream, 2 stream drained
    // Held by whichever thread works on the voice: the window thread waits
    // for it, the timer skips a voice it cannot take at once.
    std::mutex busy;
    u32 priority = 0;
};

// What all DirectSound devices share.
struct DirectSoundShared {
    win::HMODULE library = nullptr;
    win::IDirectSound* directSound = nullptr;  // null while every device is paused
    i32 deviceCount = 0;
    i32 pausedCount = 0;
    win::UINT timerId = 0;
    std::atomic<u32> lastTick{0};  // set when the timer starts, cleared by its first call
    // The critical section (the window thread and the timer thread; it may
    // be entered again by the thread that holds it).
    std::recursive_mutex section;
    i32 primaryChannels = 0;
    i32 primaryRate = 0;
    i32 primaryBits = 0;
    const char* extension = ".wav";
    u8* decodeBuffer = nullptr;  // codes of compressed streams, used under the critical section
    u32 decodeBufferSize = 0;    // kSoundDecodeBufferSize, more when a refill needed more
    u32 totalSize = 0;           // data bytes of every loaded sound
    SoundVoice voices[kSoundVoiceCount];
    SoundSlot slots[kSoundSlotCount];
};
DirectSoundShared& DirectSound();

class GSSoundDeviceDirect : public GSSoundDevice {
public:
    GSSoundDeviceDirect(u32 base, u32 count, bool stream);

    void Close() override;
    // A voice handle, or 0 when nothing plays.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
    void Stop(u32 id) override;
    void Update() override;
    i32 Load(u32 id) override;
    i32 Unload(u32 id) override;
    i32 IsPlaying(u32 id) override;
    i32 Enable(i32 value) override;
    i32 Pause(i32 value) override;
    i32 SetVolume(u32 id, i32 volume) override;
    i32 SetPan(u32 id, i32 pan) override;
    i32 SetFrequency(u32 id, i32 frequency) override;
    const char* GetName(u32 id) override;

    // Refills a voice's buffer: mode 2 writes the next part of a stream into
    // its ring buffer (from the timer and from the streaming Play); mode 1
    // reloads a static voice whose buffer memory was lost from the sound's
    // file. Called with the voice's lock held; 1 when it wrote data, else 0.
    virtual i32 RefillStream(i32 voice, i32 mode);
    // Reads `count` bytes of stream data into destination: plain bytes as
    // they are, "GSW1" codes decoded with the state (through the shared
    // decode buffer, under the critical section). The bytes produced; 0 when
    // the codes ran short.
    static u32 ReadStream(AdpcmState* state, u8* destination, u32 count, GSFile* file, u32 compressed);

    // The slot of a sound: mode > 0 takes a reference (loading the sound, or
    // reloading a slot released while paused), mode < 0 drops one (unloading
    // the sound at the last, then -1), mode 0 only looks. -1 when not found
    // or not loadable.
    i32 FindSoundSlot(u32 id, i32 mode);
    // Reads a sound file into a new static buffer with volume and pan
    // control; 1 with the buffer and its data size, or 0.
    static i32 LoadSoundBuffer(const char* name, win::IDirectSoundBuffer** buffer, u32* size);
    // Frees every voice that no longer plays (dropping its reference).
    void ReapVoices();

    u32 paused = 0;
    u32 enabled = 1;
    u32 volume = 100;
    u32 stream = 0;

protected:
    // Stops and frees one voice (waiting while the timer holds it).
    static void StopVoice(i32 voice);
    // Stops and frees one voice whose lock the caller holds.
    static void ReleaseVoice(SoundVoice& v);
    // The voice a handle names (-1 for none), or -2 when id is no handle.
    static i32 HandleVoice(u32 id);
    // The sound id a voice plays (0 for a free voice).
    static u32 VoiceSound(i32 voice);
    // The voice a new sound takes: the first free one, else the one of the
    // lowest priority not above the request (the later of equal ones), which
    // is stopped first. -1 when flag 4 finds the id playing, no voice is low
    // enough, or flag 1 forbids taking one of equal priority.
    i32 ChooseVoice(u32 id, u32 priority, i32 flags);

    char nameBuffer[64] = {};
};

// Makes a DirectSound device for base .. base + count, opening the shared
// DirectSound state with the first one (the library dllName, "DSOUND.DLL"
// when null). 1, or 0 with the last error 13 (range taken), 14 (no
// DirectSound) or 8 (no memory).
i32 CreateDirectSoundDevice(u32 base, u32 count, const char* dllName, bool stream);
// Sets the output format; a zero argument keeps the value last set.
void SetPrimaryFormat(i32 channels, i32 rate, i32 bits);
// The 50 ms timer's callback: refills the streaming voices it can take.
void SoundTimerProc(win::UINT timerId, win::UINT message, win::DWORD_PTR user, win::DWORD_PTR dw1,
                    win::DWORD_PTR dw2);
// Closes what devices left open at process exit (registered with the first
// device).
void ReleaseDirectSoundAtExit();

// The mappings every device applies.
// Attenuation in dB (0..65) for an effective volume (clamped to 0..100).
i32 SoundAttenuation(i32 effectiveVolume);
// The device volume for a negative request, else request x device / 100.
i32 EffectiveSoundVolume(i32 requested, u32 deviceVolume);
// -127..127 to DirectSound's -10000..10000.
i32 MapSoundPan(i32 pan);
// 0 stays 0 (the buffer's own rate); else clamped to 100..100000 Hz.
i32 MapSoundFrequency(i32 frequency);
