/*
 * Wraps the C heap, asking for one byte when the size is zero.
 */
#include "base/memory.h"

#include <cstdlib>

void* MemAlloc(std::size_t size, u32 flags) {
    if (size == 0) size = 1;
    return (flags & MEM_ZERO) ? std::calloc(1, size) : std::malloc(size);
}

void MemFree(void* block) {
    if (block) std::free(block);
}
