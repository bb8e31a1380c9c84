/*
 * Builds a volume in memory from items queued by Add and AddUnnamed. Build encodes each item into
 * its own block and meanwhile collects names and records in two side buffers, which it appends as
 * the directory once the last item is out. Only then is the directory's position known, so the
 * header is patched afterwards. Build leaves the queued items unchanged and can be repeated; Save
 * writes its result to disk.
 */
#include "pvol/pvol_writer.h"

#include <algorithm>

#include "common/bytes.h"
#include "core/compress.h"

namespace pvol {

namespace {


using le::PutTag;
using le::PutU32;
using le::SetU32;

// A block with a body padded to 2 bytes.
void PutBlock(Bytes& b, const char* tag, const Bytes& body) {
    PutTag(b, tag);
    // The length leaves out the pad byte: a 5-byte body is stored with length 5 but takes 6 bytes
    // after the header. This keeps every block at an even offset.
    PutU32(b, static_cast<u32>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// The top bit of a group's count byte marks a run, which leaves seven bits for the count.
constexpr std::size_t kMaxGroup = 127;

}  // namespace

Bytes RleEncode(const u8* data, std::size_t size) {
    Bytes out;
    std::size_t at = 0;
    std::size_t literalStart = 0;
    // Writes the pending bytes from literalStart up to upTo, split at the group limit: 300 bytes
    // become groups of 127, 127 and 46.
    auto flushLiterals = [&](std::size_t upTo) {
        while (literalStart < upTo) {
            const std::size_t n = std::min(kMaxGroup, upTo - literalStart);
            out.push_back(static_cast<u8>(n));
            out.insert(out.end(), data + literalStart, data + literalStart + n);
            literalStart += n;
        }
    };
    while (at < size) {
        std::size_t run = 1;
        while (at + run < size && run < kMaxGroup && data[at + run] == data[at]) ++run;
        // Shorter runs stay pending as literals, since a pair coded as a run takes two bytes
        // anyway and may split a literal group. The bytes 41 41 41 41 42 43 become 84 41, then 02
        // 42 43.
        if (run >= 3) {
            flushLiterals(at);
            out.push_back(static_cast<u8>(0x80 | run));
            out.push_back(data[at]);
            at += run;
            literalStart = at;
        } else {
            at += run;
        }
    }
    // Literals after the last run are still pending here; empty input gives empty output.
    flushLiterals(size);
    return out;
}

Bytes LzhEncode(const u8* data, std::size_t size) {
    // Room for incompressible data from the start: growing the vector step by
    // step copies it and touches fresh memory again at every step.
    Bytes out;
    out.reserve(size + size / 32 + 64);
    AppendStream target(&out);
    LZHWStream lzh(&target);
    lzh.Write(static_cast<u32>(size), data);
    lzh.Flush();
    return out;
}

void VolumeWriter::Add(const std::string& name, Bytes data, VolumeCompression method, u32 id) {
    items.push_back({true, name, id, method, std::move(data)});
}

void VolumeWriter::AddUnnamed(u32 id, Bytes data, VolumeCompression method) {
    items.push_back({false, std::string(), id, method, std::move(data)});
}

Bytes VolumeWriter::Build(Layout* layout) const {
    Layout where;
    Bytes out;
    PutTag(out, "PVOL");
    PutU32(out, 0);  // directory offset, patched below

    Bytes names;
    Bytes records;
    for (const Item& item : items) {
        // Taken before the block is appended, so it points at the block's header and not at its
        // data.
        const u32 blockOffset = static_cast<u32>(out.size());
        switch (item.method) {
            case VOL_RLE: PutBlock(out, "vblk", RleEncode(item.data)); break;
            case VOL_LZH: PutBlock(out, "vblk", LzhEncode(item.data)); break;
            default: PutBlock(out, "vblk", item.data); break;
        }
        u32 nameOffset = VOLUME_NO_NAME;
        if (item.named) {
            // Offsets count from the start of the names: "a.txt" and then "b" get 0 and 6. Equal
            // names are each stored again.
            nameOffset = static_cast<u32>(names.size());
            names.insert(names.end(), item.name.begin(), item.name.end());
            names.push_back(0);
        }
        PutU32(records, item.id);
        PutU32(records, nameOffset);
        PutU32(records, blockOffset);
        // This is the decoded size; the encoded length is in the block header.
        PutU32(records, static_cast<u32>(item.data.size()));
        records.push_back(static_cast<u8>(item.method));
        where.blockOffsets.push_back(blockOffset);
        where.nameOffsets.push_back(nameOffset);
    }
    where.dirOffset = static_cast<u32>(out.size());
    // Replaces the zero written behind the tag, before anything else is appended, with the
    // position of the "vols" header.
    SetU32(out, 4, where.dirOffset);
    PutBlock(out, "vols", names);
    where.itemsBlock = static_cast<u32>(out.size());
    PutBlock(out, "voli", records);
    if (layout) *layout = std::move(where);
    return out;
}

bool VolumeWriter::Save(const std::string& hostPath, std::string* error) const {
    if (WriteHostFile(hostPath, Build())) return true;
    if (error) *error = "cannot write " + hostPath;
    return false;
}

}  // namespace pvol
