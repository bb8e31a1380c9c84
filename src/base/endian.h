// Little-endian numbers, the order of every stored layout: in memory and in
// library files, byte by byte whatever the host's order.
#pragma once

#include "platform/basetypes.h"

class GSFile;

namespace le {

inline u16 LoadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

inline u32 LoadU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

inline void StoreU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A number read from or written to a library file; false when the file does
// not hold (or take) all of its bytes.
bool ReadU16(GSFile& file, u32& value);
bool ReadU32(GSFile& file, u32& value);
bool WriteU16(GSFile& file, u32 value);
bool WriteU32(GSFile& file, u32 value);

}  // namespace le
