// FNV-1a over a library buffer's pixels, row by row (the stride's padding
// left out), for the tests that pin what a screen drew.
#pragma once

#include <cstddef>
#include <cstdint>

#include "applib/buffer.h"
#include "support/fnv.h"

// The hash of the buffer's pixels as they stand; distinct (when given)
// receives how many different byte values they hold. A buffer without
// pixels hashes to kFnvOffset.
inline std::uint64_t HashBufferPixels(GSBuffer* buffer, int* distinct = nullptr) {
    std::uint64_t hash = kFnvOffset;
    bool seen[256] = {};
    int count = 0;
    buffer->Prepare(0);  // the pixels are reachable only while prepared
    if (buffer->pixels != nullptr)
        for (i32 y = 0; y < buffer->height; ++y) {
            const u8* row = buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride;
            const std::size_t bytes = static_cast<std::size_t>(buffer->width * buffer->bytesPerPixel);
            hash = Fnv1a(row, bytes, hash);
            if (distinct != nullptr)
                for (std::size_t i = 0; i < bytes; ++i)
                    if (!seen[row[i]]) {
                        seen[row[i]] = true;
                        ++count;
                    }
        }
    buffer->Unprepare(0);
    if (distinct != nullptr) *distinct = count;
    return hash;
}
