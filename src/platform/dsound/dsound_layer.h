// Controls of the DirectSound stand-in (platform/dsound/dsound.h) that the
// original did not have: the module "DSOUND.DLL", fault injection and counts
// for tests. The program's own code never needs these.
#pragma once

#include "platform/win/types.h"

namespace win::layer {

// Makes "DSOUND.DLL" loadable (LoadLibraryA) with "DirectSoundCreate".
// Start-up calls it once; calling it again does no harm.
void RegisterDirectSoundModule();

// DirectSoundCreate fails with DSERR_NODRIVER while set (no sound card).
void FailDirectSoundCreate(bool fail);
// SetCooperativeLevel with DSSCL_PRIORITY or above fails with
// DSERR_PRIOLEVELNEEDED while set (another program has the card).
void RefusePriorityLevel(bool refuse);
// Every secondary buffer loses its memory, as when another program took the
// card: GetStatus reports DSBSTATUS_BUFFERLOST, Lock and Play fail with
// DSERR_BUFFERLOST and the buffer stops, until Restore (which leaves the
// data undefined: here, silence).
void LoseDirectSoundBuffers();

// DirectSound objects and buffers (primary included) not yet released.
int LiveDirectSoundObjects();
int LiveDirectSoundBuffers();
// Secondary buffers now playing.
int PlayingDirectSoundBuffers();
// The output format of the last SetFormat on a primary buffer (zeroes
// before any).
struct PrimaryFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
};
PrimaryFormat DirectSoundPrimaryFormat();

}  // namespace win::layer
