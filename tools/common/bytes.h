// Little-endian pieces of the data formats the writers build in memory.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/basetypes.h"

namespace le {

// The low 16 bits of v, low byte first.
inline void PutU16(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

inline void PutU32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// Overwrites the four bytes at `at` (already in out) with v.
inline void SetU32(std::vector<u8>& out, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<u8>(v >> (8 * i));
}

// The first four characters of tag.
inline void PutTag(std::vector<u8>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A tagged chunk: the tag, the u32 size of the data, the data.
inline void PutChunk(std::vector<u8>& out, const char* tag, const std::vector<u8>& data) {
    PutTag(out, tag);
    PutU32(out, static_cast<u32>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace le
