// Every form of operator new counts its call for the calling thread, then
// takes the memory from malloc (aligned_alloc for an alignment past the
// default); every form of delete gives it back with free. All forms are
// replaced together: AddressSanitizer's own new and delete would otherwise
// meet memory of the other kind.
#include "support/heap_count.h"

#include <cstdlib>
#include <new>

namespace heapcount {
namespace {

// Constant-initialised: safe to touch from the first allocation on.
thread_local std::uint64_t tAllocations = 0;

void* Take(std::size_t size) {
    ++tAllocations;
    return std::malloc(size != 0 ? size : 1);
}

void* TakeAligned(std::size_t size, std::align_val_t alignment) {
    ++tAllocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded != 0 ? rounded : align);
}

}  // namespace

std::uint64_t Allocations() { return tAllocations; }

}  // namespace heapcount

void* operator new(std::size_t size) {
    if (void* p = heapcount::Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = heapcount::Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heapcount::Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heapcount::Take(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = heapcount::TakeAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = heapcount::TakeAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return heapcount::TakeAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return heapcount::TakeAligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
