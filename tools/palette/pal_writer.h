// Writer of Microsoft RIFF palette files ("PAL "), for the tests and the
// sample-data builder.
//
// Layout (little-endian): "RIFF", u32 RIFF size (the bytes after this field),
// "PAL ", "data", u32 chunk size (4 + 4 × count), u16 version 0x300, u16
// entry count, then count entries of red, green, blue, flags.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace pal {

struct Colour {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
    u8 flags = 0;
};

// Fields a writer may be told to get wrong, so that tests can build files
// that a reader must refuse. Each empty/unset field is written correctly.
struct Faults {
    const char* riff = nullptr;    // the 4 bytes in place of "RIFF"
    const char* form = nullptr;    // in place of "PAL "
    const char* chunk = nullptr;   // in place of "data"
    bool zeroRiffSize = false;
    bool zeroChunkSize = false;
    i32 version = -1;              // in place of 0x300 when >= 0
    i32 count = -1;                // entry count written when >= 0 (the entries stay as given)
    i32 truncate = -1;             // keep only this many bytes when >= 0
};

// The bytes of a palette file holding the colours (at most 65535).
std::vector<u8> BuildPalette(const std::vector<Colour>& colours, const Faults& faults = Faults());

// BuildPalette, written to a host path; false when the file cannot be written.
bool WritePalette(const std::string& hostPath, const std::vector<Colour>& colours,
                  const Faults& faults = Faults());

}  // namespace pal
