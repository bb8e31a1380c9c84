// Writer of lake wall files (".wal": one "WAL:" chunk of a version word, a
// head by version and the wall records), byte by byte in any version, for the
// tests, the fuzz seeds and the sample data.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace walls {

// One point: x, y, and (from version 1001) its point value.
struct Point {
    f32 x = 0;
    f32 y = 0;
    u8 value = 0;
};

// One wall record. Version 1000 writes oldWord and oldValue in place of the
// material, height, base and wall byte; version 1002 writes the wall byte as
// a u32, the others as a u8 (cut to its low byte).
struct Record {
    u8 material = 0;
    f32 height = 0;
    f32 base = 0;
    u32 wallByte = 0;
    u32 oldWord = 0;
    f32 oldValue = 0;
    std::vector<Point> points;
    // After the points: a point of x -1 ends the list (without a point
    // value); false leaves it out (the list then runs to the chunk's end).
    bool terminated = true;
};

struct File {
    u16 version = 1003;
    u8 oldHead[8] = {};              // version 1000
    std::vector<std::string> names;  // version 1001: the count and NUL-terminated names
    std::vector<Record> records;
};

// The chunk's data: the version, the head, then the records.
std::vector<u8> ChunkData(const File& file);
// A tagged-chunk file holding the one "WAL:" chunk of ChunkData.
std::vector<u8> Build(const File& file);
// Build written to a host path; false when it cannot be written.
bool WriteFile(const std::string& hostPath, const File& file);

}  // namespace walls
