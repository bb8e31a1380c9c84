// Shared pieces of the fuzz targets: a private working directory for the
// readers that take a file name, and the input as a file or a memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"

namespace fuzz {

// Makes (once per process) a fresh directory under $TMPDIR (else /tmp) and
// makes it the current directory, so that relative names the readers are
// given land there; the directory is removed when the process exits.
void EnterWorkDir();

// Writes the bytes to `name` (relative to the working directory), replacing
// any file of that name; aborts when it cannot be written, and when a
// resource loaded from that name for an earlier input is still loaded (a
// loader would hand that one back instead of reading these bytes): harness
// faults, not findings.
void WriteFile(const char* name, const std::uint8_t* data, std::size_t size);

// A copy of the input (a memory stream needs writable bytes).
inline std::vector<std::uint8_t> Copy(const std::uint8_t* data, std::size_t size) {
    return std::vector<std::uint8_t>(data, data + size);
}

// A stream that takes every write and keeps nothing (to run a writer over
// what a reader accepted).
class NullSink : public StreamIO {
public:
    bool Write(u32 size, const void*) override {
        written += size;
        return true;
    }
    u32 GetCapability(i32 what) override { return what == STRM_CAP_WRITE ? 1 : 0; }
    u64 written = 0;
};

}  // namespace fuzz
