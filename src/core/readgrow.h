// Reading a length that came from a file: the storage grows as the bytes
// actually arrive, so a length the stream cannot back costs no memory.
#pragma once

#include <vector>

#include "core/stream.h"
#include "platform/basetypes.h"

// Reads exactly `size` bytes into out (replacing its contents), in steps of
// at most 64 KiB, growing out as each step arrives. False when the stream
// ends or fails first (out then holds what was read).
bool ReadGrowing(StreamIO* stream, u32 size, std::vector<u8>* out);

// ReadGrowing into a block from std::malloc (at least 1 byte) that the caller
// frees with std::free; null when the stream ends first or memory runs out.
void* ReadMalloced(StreamIO* stream, u32 size);
