// The MIDI sound device: plays one MIDI file at a time ("sx_%04d.mid" for a
// sound id) through the MCI sequencer under the alias "gsMIDIaudio", and sets
// the synthesiser's auxiliary volume. Every MIDI device shares one module
// state (what plays, its priority, looping, paused and enabled), so a second
// device's play replaces the first one's.
#pragma once

#include "sound/sound.h"

class GSSoundDeviceMidi : public GSSoundDevice {
public:
    GSSoundDeviceMidi(u32 base, u32 count) : GSSoundDevice(base, count) {}

    void Close() override;
    // Uses the priority and the flags kNoTakeOverSamePriority and kLoop only.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
    void Stop(u32 id) override;
    // Restarts a looping file that has ended; stops one that does not loop.
    void Update() override;
    i32 IsPlaying(u32 id) override;
    i32 Enable(i32 value) override;
    i32 Pause(i32 value) override;
    // System-wide: the id is not looked at. volume 0..100 (clamped) sets the
    // level keeping the balance; -1 only asks; -777 puts back the volume found
    // at the first call. The percent before the change, or -1 without an
    // auxiliary volume device of the synthesiser's technology.
    i32 SetVolume(u32 id, i32 volume) override;
    // "MIDI audio device" for the base id; else "sx_%04d.mid", made the full
    // path of the file when it is found (valid until the next call).
    const char* GetName(u32 id) override;
};

// Makes a MIDI device for base .. base + count. 0 with the last error 13
// when the range is served, 14 when the sequencer cannot be opened, 8 out of
// memory; else 1.
i32 CreateMidiDevice(u32 base, u32 count);

// The longest command the device sends: a full path of up to 255 characters
// inside the open command.
inline constexpr int kMidiCommandSize = 300;
