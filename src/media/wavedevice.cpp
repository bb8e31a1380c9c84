/*
 * Answers every request for a wave device with 0, making none.
 */
#include "media/wavedevice.h"

i32 CreateWaveDevice(u32, u32) { return 0; }
