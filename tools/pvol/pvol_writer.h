// Writer of engine volumes ("PVOL"), for the volume tool, the tests and the
// sample-data builder, and the run-length encoder whose output RLERStream
// reads (the engine itself only decodes run-length data).
//
// Layout written: "PVOL", u32 directory offset, the items (each behind an
// 8-byte block header "vblk" + stored length, padded to 2), then the blocks
// "vols" (names, each NUL-terminated) and "voli" (17-byte records).
#pragma once

#include <string>
#include <vector>

#include "common/cli.h"
#include "core/stream.h"
#include "core/volume.h"
#include "platform/basetypes.h"

namespace pvol {

// A write stream that appends to a byte vector (the writers build files in memory).
class AppendStream : public StreamIO {
public:
    explicit AppendStream(std::vector<u8>* target) : out(target) {}
    bool Write(u32 size, const void* data) override {
        const u8* p = static_cast<const u8*>(data);
        out->insert(out->end(), p, p + size);
        return true;
    }
    u32 GetPosition() override { return static_cast<u32>(out->size()); }

private:
    std::vector<u8>* out;
};

using Bytes = std::vector<u8>;

// Run-length coding: runs of 3 to 127 equal bytes become 0x80 | count and the
// byte; everything else goes in literal groups of up to 127 bytes behind
// their count.
Bytes RleEncode(const u8* data, std::size_t size);
inline Bytes RleEncode(const Bytes& data) { return RleEncode(data.data(), data.size()); }

// LZH compression through the engine's own LZHWStream.
Bytes LzhEncode(const u8* data, std::size_t size);
inline Bytes LzhEncode(const Bytes& data) { return LzhEncode(data.data(), data.size()); }

// Where the parts of a built volume lie, for tests that damage them.
struct Layout {
    u32 dirOffset = 0;                // the "vols" block header
    u32 itemsBlock = 0;               // the "voli" block header
    std::vector<u32> blockOffsets;    // per item, its data block header
    std::vector<u32> nameOffsets;     // per item, its name field (VOLUME_NO_NAME when unnamed)
    u32 RecordOffset(std::size_t index) const {
        return itemsBlock + 8 + static_cast<u32>(index) * VOLUME_RECORD_SIZE;
    }
};

class VolumeWriter {
public:
    // Adds a named item; id 0 gives it no id.
    void Add(const std::string& name, Bytes data, VolumeCompression method = VOL_LZH, u32 id = 0);
    // Adds an item that can only be found by its id.
    void AddUnnamed(u32 id, Bytes data, VolumeCompression method = VOL_STORED);

    std::size_t Count() const { return items.size(); }

    // The volume's bytes, items in the order they were added.
    Bytes Build(Layout* layout = nullptr) const;
    // Build, written to a host path. False, with a message, when it cannot be written.
    bool Save(const std::string& hostPath, std::string* error = nullptr) const;

private:
    struct Item {
        bool named;
        std::string name;
        u32 id;
        VolumeCompression method;
        Bytes data;
    };
    std::vector<Item> items;
};

// Whole-file helpers on host paths (the tools' shared ones).
using cli::ReadHostFile;
using cli::WriteHostFile;

}  // namespace pvol
