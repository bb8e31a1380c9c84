// The placement file writer: header, sorted cell table, names and blocks.
#include "scenery/shp_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <map>

#include "common/bytes.h"

namespace shp {

namespace {

constexpr u32 kChunkHeader = 8;  // tag and length before the contents

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

void PutF32(Bytes& out, f32 v) { le::PutU32(out, std::bit_cast<u32>(v)); }

// Truncation toward zero that stays defined for any float.
i32 Truncate(f32 v) {
    // The negated test also sends NaN here, where it gives the lowest integer, as large negative
    // values do.
    if (!(std::fabs(v) < 2147483520.0f)) return v > 0 ? 0x7FFFFFFF : static_cast<i32>(0x80000000u);
    return static_cast<i32>(v);
}

// The fields written for each version must add up to RecordSize: 30 bytes, 16 more from version 2,
// 4 more from 7 and again from 10.
void PutRecord(Bytes& out, const Record& r, u16 version) {
    le::PutU16(out, r.name);
    for (f32 v : r.position) PutF32(out, v);
    for (f32 v : r.rotation) PutF32(out, v);
    if (version >= 2) {
        PutF32(out, r.heightOffset);
        PutF32(out, r.scale);
        PutF32(out, r.animRate);
        PutF32(out, r.scatterThreshold);
    }
    le::PutU32(out, r.word);
    if (version >= 7) le::PutU32(out, r.flags);
    if (version >= 10) le::PutU32(out, r.priority);
}

}  // namespace

u32 RecordSize(u16 version) {
    if (version == 0) return 0;
    if (version == 1) return 30;
    if (version <= 6) return 46;
    if (version <= 9) return 50;
    return 54;
}

// Truncation comes before the shift, so -0.5 lands in cell 0 while -1 lands in cell -1. The halves
// are added, so a negative x cell borrows from the y half: cell (-1, 1) gives 0x0000FFFF.
u32 CellKey(f32 x, f32 y, u32 shift) {
    const u32 s = std::min(shift, 31u);
    const u32 cx = static_cast<u32>(Truncate(x) >> s);
    const u32 cy = static_cast<u32>(Truncate(y) >> s);
    return (cy << 16) + cx;
}

// The shift covers a whole block: a square shift of 3 and 16 squares a block give 7. A block size
// of 0 fails too, and then the shift is left untouched.
bool TerrainCellShift(const Terrain& terrain, u32* shift) {
    if (!std::has_single_bit(terrain.blockSize)) return false;
    *shift = terrain.squareShift + static_cast<u32>(std::countr_zero(terrain.blockSize));
    return true;
}

// All checks run before the output is cleared, so a failure leaves the caller's bytes as they
// were.
bool BuildContents(const File& file, const Terrain* terrain, Bytes* out, std::string* error) {
    if (file.version < 1 || file.version > kNewestVersion) return Fail(error, "version outside 1..10");
    // Version 1 stores no shift in its header, so the fixed one applies and the file's own value
    // is ignored.
    const u32 shift = file.version == 1 ? kVersion1CellShift : file.cellShift;
    if (terrain != nullptr) {
        u32 wanted = 0;
        if (!TerrainCellShift(*terrain, &wanted)) return Fail(error, "the terrain's block size is not a power of two");
        if (wanted != shift)
            return Fail(error, "cell shift " + std::to_string(shift) + " does not fit the terrain (" +
                                   std::to_string(wanted) + ")");
    }
    if (file.names.size() > 0xFFFF) return Fail(error, "too many names");
    for (const std::string& name : file.names)
        if (name.size() > kMaxNameLength && !file.allowLongNames) return Fail(error, "name too long: " + name);
    // The map keeps the cells in ascending unsigned key order, and both passes below rely on that
    // same order. Within a cell, records keep their input order.
    std::map<u32, std::vector<const Record*>> cells;
    for (const Record& r : file.objects) {
        if (r.name >= file.names.size()) return Fail(error, "name index out of range");
        cells[CellKey(r.position[0], r.position[1], shift)].push_back(&r);
    }
    if (cells.size() > 0xFFFF) return Fail(error, "too many cells");

    Bytes& b = *out;
    b.clear();
    le::PutU16(b, file.version);
    if (file.version >= 2) le::PutU16(b, file.cellShift);
    le::PutU16(b, static_cast<u32>(cells.size()));
    // Kept as an index because the buffer may reallocate as it grows.
    const std::size_t table = b.size();
    for (const auto& [key, records] : cells) {
        le::PutU32(b, key);
        le::PutU32(b, 0);  // offset, patched below
        le::PutU16(b, static_cast<u32>(records.size()));
        b.push_back(0);  // loaded
        b.push_back(0);  // padding
    }
    le::PutU16(b, static_cast<u32>(file.names.size()));
    for (const std::string& name : file.names) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
    }
    std::size_t i = 0;
    for (const auto& [key, records] : cells) {
        // A table row is 12 bytes with its offset at byte 4. Offsets count from the chunk's tag,
        // hence the 8 added: in version 10, one cell and the one name "a" take 22 bytes, so the
        // block's offset is 30.
        le::SetU32(b, table + 12 * i + 4, static_cast<u32>(kChunkHeader + b.size()));
        le::PutU16(b, static_cast<u32>(records.size()));
        for (const Record* r : records) PutRecord(b, *r, file.version);
        ++i;
    }
    return true;
}

bool Build(const File& file, const Terrain* terrain, Bytes* out, std::string* error) {
    Bytes contents;
    if (!BuildContents(file, terrain, &contents, error)) return false;
    out->clear();
    le::PutChunk(*out, "SHP:", contents);
    return true;
}

// The bytes are built before the file is opened, so a rejected description does not truncate an
// existing file.
bool WriteFile(const std::string& hostPath, const File& file, const Terrain* terrain, std::string* error) {
    Bytes bytes;
    if (!Build(file, terrain, &bytes, error)) return false;
    std::ofstream f(hostPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in its fail state, so this test reports that as well.
    if (!f) return Fail(error, "cannot write " + hostPath);
    return true;
}

}  // namespace shp
