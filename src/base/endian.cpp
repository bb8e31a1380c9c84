/*
 * Moves numbers between library files and memory through small byte buffers, low byte first; a
 * short read leaves the caller's value untouched, while a short write may leave some bytes behind.
 */
#include "base/endian.h"

#include "base/gsfile.h"

namespace le {

bool ReadU16(GSFile& file, u32& value) {
    u8 b[2];
    if (file.Read(b, 2) != 2) return false;
    value = LoadU16(b);
    return true;
}

bool ReadU32(GSFile& file, u32& value) {
    u8 b[4];
    if (file.Read(b, 4) != 4) return false;
    value = LoadU32(b);
    return true;
}

bool WriteU16(GSFile& file, u32 value) {
    const u8 b[2] = {static_cast<u8>(value), static_cast<u8>(value >> 8)};
    return file.Write(b, 2) == 2;
}

bool WriteU32(GSFile& file, u32 value) {
    u8 b[4];
    StoreU32(b, value);
    return file.Write(b, 4) == 4;
}

}  // namespace le
