// The auxiliary audio volume calls of winmm. The layer has one auxiliary
// device: the volume of its own MIDI synthesiser (technology
// AUX_TECHNOLOGY_SYNTH, left and right volume), which scales what the
// sequencer (platform/mm/mci.h) adds to the software mix. It never touches
// the machine's mixer. It starts at full volume (0xFFFF on each side); tests
// can take it away (platform/mm/mm_layer.h).
#pragma once

#include "platform/mm/mmresult.h"
#include "platform/win/types.h"

namespace win {

inline constexpr WORD AUXCAPS_CDAUDIO = 1;
inline constexpr WORD AUXCAPS_AUXIN = 2;
// The technology the synthesiser's volume device reports.
inline constexpr WORD AUX_TECHNOLOGY_SYNTH = 64;
inline constexpr DWORD AUXCAPS_VOLUME = 0x1;
inline constexpr DWORD AUXCAPS_LRVOLUME = 0x2;

struct AUXCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wReserved1;
    DWORD dwSupport;
};
using AUXCAPS = AUXCAPSA;

// The number of auxiliary devices (1, or 0 when taken away).
UINT auxGetNumDevs();
// MMSYSERR_BADDEVICEID for an id beyond the last; MMSYSERR_INVALPARAM for no
// record or a size below sizeof(AUXCAPSA).
MMRESULT auxGetDevCapsA(UINT id, AUXCAPSA* caps, UINT size);
inline MMRESULT auxGetDevCaps(UINT id, AUXCAPSA* caps, UINT size) { return auxGetDevCapsA(id, caps, size); }
// Volume: low word left, high word right, 0..0xFFFF each.
MMRESULT auxSetVolume(UINT id, DWORD volume);
MMRESULT auxGetVolume(UINT id, DWORD* volume);

}  // namespace win
