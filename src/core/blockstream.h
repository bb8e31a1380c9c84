// Tagged blocks: an 8-byte header (tag, size) in front of a padded body, read
// and written through a stream that is a window onto one block of a parent
// stream. Also the engine's small growable-memory routine, AllocTaggedBlock.
#pragma once

#include "core/stream.h"
#include "platform/basetypes.h"

// A block tag from four characters in file order: MakeTag("PERS") is the u32
// whose little-endian bytes are 'P', 'E', 'R', 'S'.
constexpr u32 MakeTag(const char (&chars)[5]) {
    return static_cast<u32>(static_cast<u8>(chars[0])) | (static_cast<u32>(static_cast<u8>(chars[1])) << 8) |
           (static_cast<u32>(static_cast<u8>(chars[2])) << 16) |
           (static_cast<u32>(static_cast<u8>(chars[3])) << 24);
}

// Bit 31 of a block's size: the body is padded to a multiple of 4 (clear: 2).
inline constexpr u32 BLOCK_PAD4 = 0x80000000u;
inline constexpr u32 BLOCK_SIZE_MASK = 0x7FFFFFFFu;

// Common part of the block readers and writers. Positions are relative to the
// start of the block's body; reads and writes are clamped to the body's
// declared size unless that size is 0.
class BlockStream : public StreamIO {
public:
    struct Header {
        u32 tag = 0;
        u32 size = 0;  // body length in bits 0-30, BLOCK_PAD4 in bit 31
    };

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    u8* GetBuffer() override;

    const Header& GetHeader() const { return header; }
    u32 GetTag() const { return header.tag; }
    // The body length without the padding bit.
    u32 GetBlockSize() const { return header.size & BLOCK_SIZE_MASK; }

protected:
    BlockStream();

    u32 Limit() const { return header.size & BLOCK_SIZE_MASK; }
    // Parent position just past the padded block.
    u32 PaddedEnd() const;
    bool WriteHeader();
    bool ReadHeader();
    // Binds the parent at its current position (the block's start) and
    // writes (writeHeader) or reads the header there: status 0 and the
    // position just past it, or false with no parent bound.
    bool Begin(StreamIO* p, bool writeHeader);

    StreamIO* parent = nullptr;
    Header header;
    u32 pos = 0;    // this stream's idea of the parent's position
    u32 start = 0;  // parent position of the block's header

private:
    // Brings the parent to this stream's position and cuts size at the end of
    // the body (status EOS, cut set); false when nothing is left to move.
    bool BeginTransfer(u32* size, bool* cut);
    // Accounts for a transfer of size bytes the parent made (done) or failed.
    bool EndTransfer(bool done, u32 size);
};

// Writes one block at the parent's current position. A size of 0 at Open is
// patched into the header by Close (the parent must then be positionable).
class BlockRWStream : public BlockStream {
public:
    BlockRWStream() = default;
    ~BlockRWStream() override;

    bool Open(StreamIO* parent, u32 tag, u32 size, bool pad4);
    void Close() override;
};

// Reads one block at the parent's current position. Close leaves the parent
// just past the padded block, however much of the body was read.
class BlockRStream : public BlockStream {
public:
    BlockRStream() = default;
    ~BlockRStream() override;

    bool Open(StreamIO* parent);
    // Open, and require the tag: on another tag the block is closed again (the
    // parent is left past it) and false returned.
    bool OpenExpect(StreamIO* parent, u32 tag);
    void Close() override;
};

// Header of a block made by AllocTaggedBlock; the caller's data follows it.
struct TaggedBlockHeader {
    u32 size;   // total bytes allocated, header included
    u32 magic;  // TAGGED_BLOCK_MAGIC
};
inline constexpr u32 TAGGED_BLOCK_MAGIC = 0xACDCACDCu;

// Allocates (old null) or resizes (old from an earlier call) a block whose data
// part is size rounded up to whole KB. Null when memory runs out; the old block
// is then left as it was. Blocks are released with std::free.
TaggedBlockHeader* AllocTaggedBlock(void* old, i32 size);
