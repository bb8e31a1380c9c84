// Reading file-given lengths without allocating them up front.
#include "core/readgrow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Bounds what a false length can cost: a claimed 4 GB over an empty stream allocates one 64 KiB
// step before the first read fails.
constexpr u32 kStep = 64 * 1024;
}

bool ReadGrowing(StreamIO* stream, u32 size, std::vector<u8>* out) {
    out->clear();
    u32 done = 0;
    while (done < size) {
        const u32 step = std::min(kStep, size - done);
        out->resize(static_cast<std::size_t>(done) + step);
        if (!stream->Read(step, out->data() + done)) {
            // The failed step is dropped whole, so out ends on a step boundary.
            out->resize(done);
            return false;
        }
        done += step;
    }
    return true;
}

void* ReadMalloced(StreamIO* stream, u32 size) {
    // Doubling keeps the copying linear in the bytes that arrive.
    std::size_t capacity = std::max<u32>(1, std::min(kStep, size));
    u8* block = static_cast<u8*>(std::malloc(capacity));
    u32 done = 0;
    while (block != nullptr && done < size) {
        const u32 step = std::min(kStep, size - done);
        if (static_cast<std::size_t>(done) + step > capacity) {
            // Doubles but stops at size: for 200000 bytes the capacity goes 65536, 131072, 200000.
            capacity = std::min<std::size_t>(std::max<std::size_t>(capacity * 2, done + step), size);
            u8* grown = static_cast<u8*>(std::realloc(block, capacity));
            // A failed realloc leaves the old block valid; it is freed below because done is still
            // short of size.
            if (grown == nullptr) break;
            block = grown;
        }
        if (!stream->Read(step, block + done)) break;
        done += step;
    }
    // A size of 0 skips the loop and returns the 1-byte block, so null always means failure.
    if (block != nullptr && done < size) {
        std::free(block);
        return nullptr;
    }
    return block;
}
