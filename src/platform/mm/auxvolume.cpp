/*
 * Keeps the synthesiser's volume as one packed value that the aux calls write and read and that
 * SynthVolume turns into a factor for each channel. Both variables are atomic, so these calls need
 * no lock. With the device taken away, each id is refused and the factor is 1.
 */
#include "platform/mm/auxvolume.h"

#include <atomic>
#include <cstring>

#include "platform/mm/mm_layer.h"
#include "platform/mm/sequencer.h"

namespace win {
namespace {

std::atomic<bool> present{true};
std::atomic<DWORD> synthVolume{0xFFFFFFFFu};

}  // namespace

UINT auxGetNumDevs() { return present.load() ? 1 : 0; }

MMRESULT auxGetDevCapsA(UINT id, AUXCAPSA* caps, UINT size) {
    if (id >= auxGetNumDevs()) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(AUXCAPSA)) return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof(*caps));
    caps->wMid = 1;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0100;
    // The record was zeroed, so copying at most MAXPNAMELEN - 1 characters leaves the name
    // terminated.
    std::strncpy(caps->szPname, "Synthesiser volume", MAXPNAMELEN - 1);
    caps->wTechnology = AUX_TECHNOLOGY_SYNTH;
    caps->dwSupport = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
    return MMSYSERR_NOERROR;
}

MMRESULT auxSetVolume(UINT id, DWORD volume) {
    if (id >= auxGetNumDevs()) return MMSYSERR_BADDEVICEID;
    synthVolume.store(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT auxGetVolume(UINT id, DWORD* volume) {
    if (id >= auxGetNumDevs()) return MMSYSERR_BADDEVICEID;
    if (volume == nullptr) return MMSYSERR_INVALPARAM;
    *volume = synthVolume.load();
    return MMSYSERR_NOERROR;
}

namespace mm {

float SynthVolume(int channel) {
    if (!present.load()) return 1.0f;
    const DWORD v = synthVolume.load();
    // Channel 0 takes the low word, any other the high one: 0x8000FFFF gives 1.0 and about 0.5.
    return static_cast<float>(channel == 0 ? (v & 0xFFFF) : (v >> 16)) / 65535.0f;
}

}  // namespace mm

namespace layer {

void SetSynthVolumeDevice(bool on) {
    // Either switch also puts the volume back to full, so no earlier setting carries over.
    present.store(on);
    synthVolume.store(0xFFFFFFFFu);
}

}  // namespace layer
}  // namespace win
