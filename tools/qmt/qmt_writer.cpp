/*
 * Turns a List into the bytes of a stored material list. Body writes the two counts and the
 * records, Build puts the class name and version in front and frames the result as a block, and
 * WriteFile saves it. The list's version selects the record layout and is also stored, so both
 * always agree.
 */
#include "qmt/qmt_writer.h"

#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "common/cli.h"

namespace qmt {

namespace {

constexpr char kClassName[] = "VX::MaterialList";

// Stores the float's bit pattern; a plain conversion to u32 would write 1.0 as 1 instead of
// 0x3F800000.
void PutF32(std::vector<u8>& out, f32 v) { le::PutU32(out, std::bit_cast<u32>(v)); }

}  // namespace

u32 RecordBytes(u32 version) {
    // Four words and the 32-byte name make 48; version 3 adds three words, later versions one
    // more.
    if (version <= 2) return 48;
    return version == 3 ? 60 : 64;
}

std::vector<u8> Body(const List& list) {
    std::vector<u8> out;
    le::PutU32(out, list.countA);
    le::PutU32(out, list.countB);
    const u32 bytes = RecordBytes(list.version);
    for (const Record& r : list.records) {
        le::PutU32(out, r.flags);
        le::PutU32(out, r.word1);
        le::PutU32(out, r.colourIndex);
        le::PutU32(out, r.rgb);
        char name[32] = {};
        std::memcpy(name, r.name.data(), r.name.size() < sizeof name ? r.name.size() : sizeof name);
        out.insert(out.end(), name, name + sizeof name);
        if (bytes >= 60) {
            le::PutU32(out, r.word2);
            PutF32(out, r.scaleU);
            PutF32(out, r.scaleV);
        }
        if (bytes >= 64) le::PutU32(out, r.enable);
    }
    return out;
}

std::vector<u8> Build(const List& list) {
    // Block body: i16 name length, the name padded to an even length, the
    // version word, the list's body.
    std::vector<u8> block;
    // Leaves out the terminating NUL, giving 16, so the name needs no pad byte as it stands.
    const u32 length = sizeof kClassName - 1;
    le::PutU16(block, length);
    block.insert(block.end(), kClassName, kClassName + length);
    if (length % 2 != 0) block.push_back(0);
    le::PutU32(block, list.version);
    const std::vector<u8> body = Body(list);
    block.insert(block.end(), body.begin(), body.end());

    std::vector<u8> out;
    le::PutChunk(out, "PERS", block);
    if (block.size() % 2 != 0) out.push_back(0);  // blocks are padded to 2 bytes
    return out;
}

bool WriteFile(const std::string& hostPath, const List& list) { return cli::WriteHostFile(hostPath, Build(list)); }

}  // namespace qmt
