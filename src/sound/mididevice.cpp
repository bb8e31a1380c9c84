#include "sound/mididevice.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/mm/auxvolume.h"
#include "platform/mm/mci.h"

namespace {

constexpr const char kAlias[] = "gsMIDIaudio";

// Shared by every MIDI device.
struct MidiState {
    i32 devices = 0;
    i32 paused = 0;
    i32 enabled = 1;
    u32 currentId = 0;  // 0: nothing open
    u32 currentPriority = 0;
    bool loop = false;
    // Non-zero while a play command runs; a stop asked for meanwhile raises
    // it and is carried out once the command returns.
    i32 deferredStop = 0;
    std::optional<win::UINT> auxDevice;      // found at the first volume call
    std::optional<win::DWORD> firstVolume;   // the raw volume then
    char name[win::MAX_PATH + 1] = {};
};
MidiState midi;

// Level 0..64 for each volume 0..100.
constexpr u8 kVolumeLevel[101] = {
    0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,
    5,  5,  5,  6,  6,  7,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 13, 13, 14,
    14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21, 21, 22, 23, 24, 24, 25, 26, 27, 27,
    28, 29, 30, 31, 31, 32, 33, 34, 35, 36, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
    46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 64,
};

win::MCIERROR Send(const char* command) { return win::mciSendString(command, nullptr, 0, nullptr); }

void SendStopAndClose() {
    Send("stop  gsMIDIaudio");
    Send("close gsMIDIaudio");
}

// "play gsMIDIaudio from 0" with the deferred stop around it; true when the
// command succeeded. A stop asked for while it ran is carried out after it.
bool PlayFromStart() {
    ++midi.deferredStop;
    const bool ok = Send("play gsMIDIaudio from 0") == 0;
    return ok;
}

// Ends what PlayFromStart began: a stop requested while the command ran.
void EndPlayCommand(GSSoundDeviceMidi* device) {
    if (--midi.deferredStop != 0) {
        midi.deferredStop = 0;
        device->Stop(midi.currentId);
    }
}

std::optional<win::UINT> FindAuxDevice() {
    const win::UINT n = win::auxGetNumDevs();
    for (win::UINT i = 0; i < n; ++i) {
        win::AUXCAPSA caps;
        if (win::auxGetDevCaps(i, &caps, sizeof(caps)) != win::MMSYSERR_NOERROR) continue;
        if (caps.wTechnology == win::AUX_TECHNOLOGY_SYNTH && (caps.dwSupport & win::AUXCAPS_VOLUME)) return i;
    }
    return std::nullopt;
}

}  // namespace

i32 CreateMidiDevice(u32 base, u32 count) {
    if (!SoundRangeFree(base, count)) return 0;
    if (midi.devices == 0) {
        if (Send("open sequencer alias gsMIDIaudio") != 0 || Send("close gsMIDIaudio") != 0) {
            SetLastErr(kSoundErrOpenFailed);
            return 0;
        }
    }
    GSSoundDeviceMidi* device = new (std::nothrow) GSSoundDeviceMidi(base, count);
    if (device == nullptr) {
        SetLastErr(kSoundErrNoMemory);
        return 0;
    }
    ++midi.devices;
    return 1;
}

i32 GSSoundDeviceMidi::Play(u32 id, u32 priority, i32 flags, i32, i32, i32) {
    if (id == base || midi.paused || !midi.enabled) return 0;
    if (priority < midi.currentPriority) return 0;
    if (priority != 0 && priority == midi.currentPriority && (flags & SoundFlag::kNoTakeOverSamePriority)) return 0;
    const char* name = GetName(id);
    if (name == nullptr) return 0;
    Stop(midi.currentId);
    // The path goes into the command between double quotes: one that holds a
    // quote, or does not fit, cannot be sent.
    const char* full = MakeFullPath(nullptr, name);
    if (full == nullptr || std::strchr(full, '"') != nullptr) return 0;
    char command[kMidiCommandSize];
    const int n = std::snprintf(command, sizeof(command), "open \"sequencer!%s\" alias %s", full, kAlias);
    if (n < 0 || n >= static_cast<int>(sizeof(command))) return 0;
    if (Send(command) != 0) return 0;
    if (PlayFromStart()) {
        midi.currentPriority = priority;
        midi.currentId = id;
        midi.loop = (flags & SoundFlag::kLoop) != 0;
    } else {
        Send("close gsMIDIaudio");  // else the alias stays taken and no later file opens
    }
    EndPlayCommand(this);
    return midi.currentId != 0 ? 1 : 0;
}

void GSSoundDeviceMidi::Stop(u32 id) {
    if (midi.deferredStop != 0) {
        ++midi.deferredStop;
        return;
    }
    if (id == 0 || (id != base && id != midi.currentId)) return;
    SendStopAndClose();
    midi.currentId = 0;
    midi.currentPriority = 0;
}

i32 GSSoundDeviceMidi::IsPlaying(u32 id) {
    if (midi.currentId == 0 || (id != base && id != midi.currentId)) return 0;
    char mode[40];
    if (win::mciSendString("status gsMIDIaudio mode", mode, sizeof(mode), nullptr) != 0) return 0;
    if (StrICompare(mode, "playing") == 0 || StrICompare(mode, "seeking") == 0) return 1;
    return midi.loop ? 1 : 0;
}

void GSSoundDeviceMidi::Update() {
    if (midi.currentId == 0) return;
    char mode[40];
    if (win::mciSendString("status gsMIDIaudio mode", mode, sizeof(mode), nullptr) != 0) return;
    if (StrICompare(mode, "playing") == 0 || StrICompare(mode, "seeking") == 0) return;
    if (midi.loop) {
        PlayFromStart();
        EndPlayCommand(this);
    } else {
        Stop(midi.currentId);
    }
}

i32 GSSoundDeviceMidi::Pause(i32 value) {
    if (value == -1 || value == midi.paused) return midi.paused;
    midi.paused = value;
    if (value) Stop(midi.currentId);
    return midi.paused;
}

i32 GSSoundDeviceMidi::Enable(i32 value) {
    const i32 previous = midi.enabled;
    if (value == 0) {
        Stop(midi.currentId);
        midi.enabled = 0;
    } else if (value > 0) {
        midi.enabled = 1;
    }
    return previous;
}

i32 GSSoundDeviceMidi::SetVolume(u32, i32 volume) {
    if (!midi.auxDevice) midi.auxDevice = FindAuxDevice();
    if (!midi.auxDevice) return -1;
    const win::UINT aux = *midi.auxDevice;
    win::DWORD raw = 0;
    if (win::auxGetVolume(aux, &raw) != win::MMSYSERR_NOERROR) return -1;
    const u32 left = raw & 0xFFFF, right = raw >> 16;
    const u32 average = right == 0 ? left : (left + right) / 2;
    const i32 percent = static_cast<i32>(average * 100 / 65535);
    if (!midi.firstVolume) midi.firstVolume = raw;
    if (volume == -777) {
        win::auxSetVolume(aux, *midi.firstVolume);
        return percent;
    }
    if (volume == -1) return percent;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;
    const u32 level = (kVolumeLevel[volume] * 100u / 64u) * 65535u / 100u;
    u32 newLeft = level, newRight = level;
    if (raw != 0) {
        // Keep the balance: the louder side gets the level, the other its share.
        if (left >= right) newRight = level * right / left;
        else newLeft = level * left / right;
    }
    win::auxSetVolume(aux, newLeft | newRight << 16);
    return percent;
}

const char* GSSoundDeviceMidi::GetName(u32 id) {
    if (id == base) return "MIDI audio device";
    std::snprintf(midi.name, sizeof(midi.name), "sx_%04u.mid", id);
    if (const char* found = FindFile(midi.name)) std::snprintf(midi.name, sizeof(midi.name), "%s", found);
    return midi.name;
}

void GSSoundDeviceMidi::Close() {
    if (--midi.devices == 0) {
        if (!midi.paused) SendStopAndClose();
        midi.currentId = 0;
        midi.currentPriority = 0;
        SetVolume(base, -777);
        // The state goes with the last device: a later one finds the
        // volume device and its first volume afresh.
        midi.auxDevice.reset();
        midi.firstVolume.reset();
    }
    delete this;
}
