// The chunk walk shared by the chunk-file fuzz targets: every tag path the
// library's formats use, each occurrence found and its data read.
#pragma once

#include "base/gsbfile.h"

namespace fuzz {

inline void WalkChunks(GSBFile& file) {
    static const char* const kPaths[] = {"ITF:", "ITF:INF:", "ITF:BTN:", "GSF:", "ANM:", "TAG:", "INF:",
                                         "PAL:", "MAP:", "REL:", "BMP:", "DATA", "DATA:SUB:", "TEST"};
    u8 buffer[256];
    for (const char* path : kPaths) {
        for (i32 n = 1; n <= 3; ++n) {
            if (!file.FindChunk(path, n)) break;
            u32 left = file.GetChunkLength() & ~CHUNK_HAS_SUBCHUNKS;
            while (left > 0) {
                const u32 step = left < sizeof buffer ? left : static_cast<u32>(sizeof buffer);
                if (file.Read(buffer, step) != step) break;
                left -= step;
            }
        }
        while (file.FindChunk(path, 0)) {
        }
    }
}

}  // namespace fuzz
