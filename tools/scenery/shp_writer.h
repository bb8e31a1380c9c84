// Writes scenery placement files (".shp") byte by byte in every stored
// version (1 to 10): one "SHP:" chunk holding the header, the cell table,
// the shape names and each cell's object records, for the tests, the fuzz
// seeds and the sample lake.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace shp {

using Bytes = std::vector<u8>;

inline constexpr u16 kNewestVersion = 10;
inline constexpr u16 kVersion1CellShift = 11;  // version 1 stores no shift
inline constexpr std::size_t kMaxNameLength = 255;

// One object as stored. Fields the version does not store are left out.
struct Record {
    u16 name = 0;  // index into File::names (written as given)
    f32 position[3] = {0, 0, 0};
    f32 rotation[3] = {0, 0, 0};
    f32 heightOffset = 0;      // version 2 on
    f32 scale = 0;             // version 2 on; 0 unscaled
    f32 animRate = 1.0f;       // version 2 on
    f32 scatterThreshold = 0;  // version 2 on
    // Versions 7 on: the word handed to the shape; below 7 the old flag word
    // (bits 16, 17, 28-31 flags, bit 0 the shape's word).
    u32 word = 0;
    u32 flags = 0;     // version 7 on
    u32 priority = 0;  // version 10 on
};

struct File {
    u16 version = kNewestVersion;
    u16 cellShift = 7;  // not stored in version 1, which uses kVersion1CellShift
    std::vector<std::string> names;
    std::vector<Record> objects;  // grouped into cells by position
    // Tests only: names longer than kMaxNameLength are written whole.
    bool allowLongNames = false;
};

// The terrain the file is made for: a cell must be one grid block.
struct Terrain {
    u32 squareShift = 0;  // a square is 2^squareShift world units
    u32 blockSize = 0;    // squares per block side
};

// Bytes of one record in the version: 30, 46, 50 or 54 (0 for version 0).
u32 RecordSize(u16 version);
// The cell key of a position: (truncate(y) >> shift << 16) + (truncate(x) >> shift).
u32 CellKey(f32 x, f32 y, u32 shift);
// The cell shift a terrain needs (squareShift + log2(blockSize)); false when
// the block size is not a power of two.
bool TerrainCellShift(const Terrain& terrain, u32* shift);

// The contents of the "SHP:" chunk (for hand-made files) and the whole file.
// The cells are sorted by key; each cell's object block follows the names.
// With a terrain, the file's cell shift must be the terrain's. False, with a
// message, for a bad version, an over-long name, a name index out of range
// or a cell shift that does not fit the terrain.
bool BuildContents(const File& file, const Terrain* terrain, Bytes* out, std::string* error);
bool Build(const File& file, const Terrain* terrain, Bytes* out, std::string* error);
// Build written to a host path.
bool WriteFile(const std::string& hostPath, const File& file, const Terrain* terrain, std::string* error);

}  // namespace shp
