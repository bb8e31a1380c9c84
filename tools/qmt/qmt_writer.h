// Writer of material lists (".qmt" files, and the list block a shape holds),
// byte by byte from the stored layout, in any stored version, for the tests,
// the fuzz seeds and the sample data.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace qmt {

// One stored material record. The name fills the 32-byte field, cut at 32
// bytes and padded with zeros: a name of 32 characters or more is stored
// without a terminator.
struct Record {
    u32 flags = 0;
    u32 word1 = 0;
    u32 colourIndex = 0;
    u32 rgb = 0;  // byte 0 red, byte 1 green, byte 2 blue
    std::string name;
    u32 word2 = 0;     // versions 3 and 4
    f32 scaleU = 1.0f;  // versions 3 and 4
    f32 scaleV = 1.0f;  // versions 3 and 4
    u32 enable = 1;    // version 4
};

// A list as stored. The two counts are written as given, whatever the number
// of records, so that a file may claim more materials than it holds.
struct List {
    u32 version = 4;
    u32 countA = 0;
    u32 countB = 0;
    std::vector<Record> records;
};

// Bytes of one record in a version: 48 for versions 1 and 2 (and 0), 60 for
// 3, 64 for 4 and later.
u32 RecordBytes(u32 version);

// The body: countA, countB, then each record in the version's layout.
std::vector<u8> Body(const List& list);

// The stored object: a "PERS" block holding the class name
// "VX::MaterialList", the version word and the body.
std::vector<u8> Build(const List& list);

// Build written to a host path; false when it cannot be written.
bool WriteFile(const std::string& hostPath, const List& list);

}  // namespace qmt
