// The allocation pair every block of the library goes through: whatever a
// library operation hands to its caller to free comes from MemAlloc and goes
// back through MemFree.
#pragma once

#include <cstddef>

#include "platform/basetypes.h"

inline constexpr u32 MEM_ZERO = 1;  // zero-filled memory

// Returns a block of size bytes (zero-filled with MEM_ZERO; other flag bits
// are ignored), or null on failure.
void* MemAlloc(std::size_t size, u32 flags = 0);
// Returns a block to the system; null is ignored.
void MemFree(void* block);
