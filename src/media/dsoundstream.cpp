/*
 * Direct calls that add no logic of their own: playing passes to the base device, creation asks
 * for a streaming one.
 */
#include "media/dsoundstream.h"

i32 GSSoundDeviceDirectStream::Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) {
    return GSSoundDeviceDirect::Play(id, priority, flags, pan, volume, frequency);
}

i32 CreateDirectSoundStreamDevice(u32 base, u32 count, const char* dllName) {
    return CreateDirectSoundDevice(base, count, dllName, true);
}
