/*
 * Checks the block streams, which wrap part of a parent stream as an 8-byte header (tag, then
 * size), a body and zero padding, and the allocator of tagged memory blocks. Most tests lay out
 * bytes by hand or write them through a block, then check the parent's position, since Close must
 * leave it at the start of the next block. A memory parent can be repositioned, while the pipe
 * defined here cannot, so the two take different routes through Open and Close. Expected offsets
 * are worked out from header, body and padding sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/blockstream.h"

namespace {

constexpr u32 kTag = MakeTag("TEST");

// Assembles the value byte by byte, lowest first, so p needs no alignment; the header tests read
// at odd places such as out + 2. The cast on p[3] keeps a high bit, as in 0x80000005, from being
// shifted into the sign of an int.
u32 LoadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// A stream that cannot be positioned: writes append, reads consume in order.
class PipeStream : public StreamIO {
public:
    std::vector<u8> bytes;
    std::size_t readPos = 0;
    // Selects which end GetPosition reports: the read offset when true, the number of bytes
    // written when false. A test that fills bytes itself must set it before handing the pipe to a
    // block.
    bool reading = false;

    u32 GetPosition() override { return static_cast<u32>(reading ? readPos : bytes.size()); }
    // Succeeds without moving when asked for the current position, so a block that sets its parent
    // to where it already stands is not refused. A negative pos turns into a huge unsigned value
    // and fails the comparison.
    bool SetPosition(i32 pos) override { return static_cast<u32>(pos) == GetPosition(); }
    // Answers 0 for whatever is neither reading nor writing, which is how a block can learn that
    // this parent has no positioning.
    u32 GetCapability(i32 what) override { return (what == STRM_CAP_READ || what == STRM_CAP_WRITE) ? 1 : 0; }
    bool Write(u32 size, const void* data) override {
        if (status != STRM_OK) return false;
        const u8* p = static_cast<const u8*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
    bool Read(u32 size, void* data) override {
        if (status != STRM_OK) return false;
        // A short read still copies what is left and consumes it, then sets STRM_EOS. Nothing in
        // this class resets the status, so later reads and writes are refused.
        std::size_t left = bytes.size() - readPos;
        std::size_t n = size < left ? size : left;
        std::memcpy(data, bytes.data() + readPos, n);
        readPos += n;
        if (n < size) status = STRM_EOS;
        return n == size;
    }
};

// Appends one block (header, body, padding) to a byte vector.
void AppendBlock(std::vector<u8>& out, u32 tag, u32 sizeField, std::vector<u8> body) {
    // Both fields go out lowest byte first. sizeField is stored as given, flag included, and is
    // not checked against the body, so a test can write a header that states another size, such as
    // 0 for six bytes.
    for (u32 v : {tag, sizeField})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    // Padding depends on the body length alone: 5 bytes get one zero under 2-byte alignment, and 3
    // bytes with BLOCK_PAD4 also get one, making a block of 12.
    std::size_t align = (sizeField & BLOCK_PAD4) ? 4 : 2;
    for (std::size_t n = body.size(); n % align != 0; ++n) out.push_back(0);
}

}  // namespace

TEST(MakeTag, KeepsFileOrder) {
    const u8 bytes[4] = {'P', 'E', 'R', 'S'};
    EXPECT_EQ(MakeTag("PERS"), LoadU32(bytes));
}

// Writing a 5-byte body: the header records the size (patched at close when
// none was given), and the parent is left past the padding. An unpositionable
// parent gets its padding, and any unwritten body, as zero bytes.
TEST(BlockRWStream, PatchesHeaderAndPads) {
    struct Case {
        bool seekable;
        // Zero means the size is not known yet and has to be patched in at Close.
        u32 declared;
        bool pad4;
        u32 headerSize;
        // Counted from the block's start with the header included: 8 + 5 is 13, padded to 14, or
        // to 16 when the body is padded to a multiple of 4.
        u32 endOffset;
    };
    const Case cases[] = {
        {true, 0, false, 5, 14},
        {true, 0, true, 0x80000005u, 16},
        {true, 5, false, 5, 14},
        {false, 5, false, 5, 14},
        {false, 5, true, 0x80000005u, 16},
        {false, 8, false, 8, 16},  // three body bytes never written
    };
    const u8 body[5] = {1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seekable " << c.seekable << " declared " << c.declared << " pad4 "
                                        << c.pad4);
        u8 mem[64];
        std::memset(mem, 0xEE, sizeof mem);
        MemRWStream memStream(sizeof mem, mem);
        PipeStream pipe;
        StreamIO* parent = c.seekable ? static_cast<StreamIO*>(&memStream) : &pipe;
        // With two bytes in front, a header patched at offset 0 instead of the block's own start
        // would be caught. It also shows that padding follows the body size: the 4-byte case ends
        // at 18, not at a multiple of 4 in the parent.
        parent->Write(2, "ab");  // the block does not start at 0

        BlockRWStream block;
        ASSERT_TRUE(block.Open(parent, kTag, c.declared, c.pad4));
        EXPECT_EQ(block.GetPosition(), 0u);
        EXPECT_TRUE(block.Write(5, body));
        EXPECT_EQ(block.GetPosition(), 5u);
        block.Close();
        EXPECT_EQ(block.GetStatus(), STRM_CLOSED);

        EXPECT_EQ(parent->GetPosition(), 2 + c.endOffset);
        // The pipe's pointer is taken after Close because each append may reallocate the vector.
        const u8* out = c.seekable ? mem : pipe.bytes.data();
        EXPECT_EQ(LoadU32(out + 2), kTag);
        EXPECT_EQ(LoadU32(out + 6), c.headerSize);
        EXPECT_EQ(0, std::memcmp(out + 10, body, 5));
        if (!c.seekable) {
            // Must stop the test on a mismatch, as the loop below indexes up to this length.
            ASSERT_EQ(pipe.bytes.size(), 2 + c.endOffset);
            for (u32 i = 2 + 8 + 5; i < 2 + c.endOffset; ++i) EXPECT_EQ(out[i], 0) << "byte " << i;
        }
    }
}

TEST(BlockRWStream, UnpositionableParentCannotPatchTheHeader) {
    PipeStream pipe;
    BlockRWStream block;
    // Open accepts an undeclared size even here, so the caller gets no early sign that the header
    // will keep its 0, which a reading block takes as unlimited.
    ASSERT_TRUE(block.Open(&pipe, kTag, 0, false));
    EXPECT_TRUE(block.Write(3, "xyz"));
    block.Close();
    ASSERT_EQ(pipe.bytes.size(), 11u);  // no header rewrite, no padding
    EXPECT_EQ(LoadU32(pipe.bytes.data() + 4), 0u);
}

TEST(BlockRWStream, WritePastDeclaredSizeIsCut) {
    u8 mem[32] = {};
    MemRWStream parent(sizeof mem, mem);
    BlockRWStream block;
    ASSERT_TRUE(block.Open(&parent, kTag, 4, false));
    // Unlike a read past the end, a cut write returns true, so a caller has to look at the status
    // or the last count to notice the loss. The next write, with no room left, returns false.
    EXPECT_TRUE(block.Write(6, "abcdef"));  // cut to 4, reported through the status
    EXPECT_EQ(block.GetStatus(), STRM_EOS);
    EXPECT_EQ(block.GetLastCount(), 4u);
    EXPECT_EQ(0, std::memcmp(mem + 8, "abcd", 4));
    EXPECT_EQ(mem[12], 0);
    EXPECT_FALSE(block.Write(1, "g"));
    block.Close();
    EXPECT_EQ(parent.GetPosition(), 12u);
}

TEST(BlockRWStream, OpenFailsOnABadParent) {
    u8 mem[4];
    // Four bytes cannot hold the 8-byte header, so Open fails and the block stays closed.
    MemRWStream tooSmall(sizeof mem, mem);
    BlockRWStream block;
    EXPECT_FALSE(block.Open(&tooSmall, kTag, 0, false));
    EXPECT_EQ(block.GetStatus(), STRM_CLOSED);
    MemRWStream closed;
    EXPECT_FALSE(block.Open(&closed, kTag, 0, false));
    EXPECT_FALSE(block.Write(1, "x"));
}

TEST(BlockRStream, ReadPastDeclaredSizeCopiesBodyAndFails) {
    std::vector<u8> file;
    AppendBlock(file, kTag, 6, {1, 2, 3, 4, 5, 6});
    AppendBlock(file, kTag, 1, {7});
    MemRWStream parent(static_cast<u32>(file.size()), file.data());
    BlockRStream block;
    ASSERT_TRUE(block.Open(&parent));
    EXPECT_EQ(block.GetTag(), kTag);
    EXPECT_EQ(block.GetBlockSize(), 6u);
    u8 out[10] = {};
    // The first block takes 8 + 6 = 14 bytes, so an unbounded read of 10 would run into the second
    // header. The block delivers its 6 bytes, returns false and reports the count.
    EXPECT_FALSE(block.Read(10, out));
    EXPECT_EQ(block.GetStatus(), STRM_EOS);
    EXPECT_EQ(block.GetLastCount(), 6u);
    EXPECT_EQ(0, std::memcmp(out, file.data() + 8, 6));
    EXPECT_EQ(out[6], 0);  // nothing of the next block
    EXPECT_FALSE(block.Read(1, out));
    EXPECT_EQ(block.GetLastCount(), 0u);
    block.Close();
    EXPECT_EQ(parent.GetPosition(), 14u);
}

// Close right after Open skips the padded body, by positioning or by reading.
TEST(BlockRStream, CloseLeavesParentAtNextBlock) {
    std::vector<u8> file;
    AppendBlock(file, kTag, 5, {1, 2, 3, 4, 5});
    AppendBlock(file, kTag, BLOCK_PAD4 | 3, {6, 7, 8});
    AppendBlock(file, MakeTag("LAST"), 2, {9, 10});
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable" : "pipe");
        MemRWStream mem(static_cast<u32>(file.size()), file.data());
        PipeStream pipe;
        pipe.bytes = file;
        // Makes the pipe's position count consumed bytes, so both parents can be held to the same
        // offsets.
        pipe.reading = true;
        StreamIO* parent = seekable ? static_cast<StreamIO*>(&mem) : &pipe;
        BlockRStream block;
        ASSERT_TRUE(block.Open(parent));
        block.Close();
        EXPECT_EQ(parent->GetPosition(), 14u);
        ASSERT_TRUE(block.Open(parent));
        // The raw header keeps the BLOCK_PAD4 flag in its size field.
        EXPECT_EQ(block.GetHeader().size, BLOCK_PAD4 | 3);
        u8 first;
        EXPECT_TRUE(block.Read(1, &first));
        EXPECT_EQ(first, 6);
        block.Close();
        // One of three body bytes was read, so Close has to skip the other two and one padding
        // byte: 8 + 3 + 1 = 12.
        EXPECT_EQ(parent->GetPosition(), 14u + 12u);
        ASSERT_TRUE(block.OpenExpect(parent, MakeTag("LAST")));
        u8 two[2];
        EXPECT_TRUE(block.Read(2, two));
        EXPECT_EQ(two[1], 10);
        block.Close();
        EXPECT_FALSE(block.Open(parent));  // end of data
        EXPECT_EQ(block.GetStatus(), STRM_CLOSED);
    }
}

TEST(BlockRStream, OpenExpectSkipsAWrongBlock) {
    std::vector<u8> file;
    AppendBlock(file, MakeTag("vols"), 3, {'a', 0, 0});
    AppendBlock(file, MakeTag("voli"), 2, {1, 2});
    MemRWStream parent(static_cast<u32>(file.size()), file.data());
    BlockRStream block;
    // On a tag mismatch the block closes itself and the parent moves past the padded body, 8 + 3 +
    // 1 = 12. A caller can therefore repeat the call to search forward, but cannot retry the same
    // block with another tag unless it repositions the parent.
    EXPECT_FALSE(block.OpenExpect(&parent, MakeTag("voli")));
    EXPECT_EQ(block.GetStatus(), STRM_CLOSED);
    EXPECT_EQ(parent.GetPosition(), 12u);
    EXPECT_TRUE(block.OpenExpect(&parent, MakeTag("voli")));
    EXPECT_EQ(block.GetBlockSize(), 2u);
}

TEST(BlockStream, SetPositionClampsAndRefusesNegative) {
    std::vector<u8> file;
    AppendBlock(file, kTag, 4, {10, 11, 12, 13});
    AppendBlock(file, kTag, 2, {14, 15});
    MemRWStream parent(static_cast<u32>(file.size()), file.data());
    BlockRStream block;
    ASSERT_TRUE(block.Open(&parent));
    EXPECT_TRUE(block.SetPosition(2));
    u8 b = 0;
    EXPECT_TRUE(block.Read(1, &b));
    EXPECT_EQ(b, 12);
    EXPECT_EQ(block.GetPosition(), 3u);

    EXPECT_TRUE(block.SetPosition(100));  // clamped to the body's end
    EXPECT_EQ(block.GetPosition(), 4u);
    EXPECT_FALSE(block.Read(1, &b));
    EXPECT_EQ(block.GetStatus(), STRM_EOS);

    EXPECT_TRUE(block.SetPosition(1));  // moving clears the end state
    EXPECT_EQ(block.GetStatus(), STRM_OK);
    EXPECT_TRUE(block.Read(1, &b));
    EXPECT_EQ(b, 11);

    // A negative position differs from one that is too large: it is not clamped but puts the block
    // in STRM_ILLEGAL, which a later valid move does not clear. Close still leaves the parent at 8
    // + 4 = 12.
    EXPECT_FALSE(block.SetPosition(-1));
    EXPECT_EQ(block.GetStatus(), STRM_ILLEGAL);
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_FALSE(block.SetPosition(0));  // illegal is sticky
    block.Close();
    EXPECT_EQ(parent.GetPosition(), 12u);
}

// The parent is repositioned to the block's own idea of the position, so a
// block and other readers of the same parent do not disturb each other.
TEST(BlockStream, RepositionsParentBeforeEachTransfer) {
    std::vector<u8> file;
    AppendBlock(file, kTag, 4, {1, 2, 3, 4});
    MemRWStream parent(static_cast<u32>(file.size()), file.data());
    BlockRStream block;
    ASSERT_TRUE(block.Open(&parent));
    // Moves the parent back onto the header; a block that trusted the parent's position would now
    // return tag bytes instead of the body.
    ASSERT_TRUE(parent.SetPosition(0));
    u8 two[2];
    EXPECT_TRUE(block.Read(2, two));
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(parent.GetPosition(), 10u);
}

TEST(BlockStream, NestedBlocksRoundTrip) {
    u8 mem[64] = {};
    MemRWStream parent(sizeof mem, mem);
    {
        BlockRWStream outer;
        ASSERT_TRUE(outer.Open(&parent, MakeTag("OUTR"), 0, false));
        BlockRWStream inner;
        ASSERT_TRUE(inner.Open(&outer, MakeTag("INNR"), 0, true));
        EXPECT_TRUE(inner.Write(3, "abc"));
        // The inner block patches its header and pads through the outer one, so it must be closed
        // while the outer is still open and before anything more is written there.
        inner.Close();
        // To the outer block, the inner header and padded body are plain body bytes: 8 + 3 + 1.
        EXPECT_EQ(outer.GetPosition(), 8u + 4u);
        EXPECT_TRUE(outer.Write(1, "z"));
        // The kind is asked of the parent, so a block over memory answers as memory.
        EXPECT_EQ(outer.GetCapability(STRM_CAP_KIND), static_cast<u32>(STRM_KIND_MEMORY));
    }  // the destructor closes and patches
    // The outer body is 12 bytes of inner block plus the 'z', 13 in all; 8 + 13 is 21, padded to
    // 22.
    EXPECT_EQ(LoadU32(mem + 4), 13u);
    EXPECT_EQ(LoadU32(mem + 12), BLOCK_PAD4 | 3u);
    EXPECT_EQ(parent.GetPosition(), 22u);

    ASSERT_TRUE(parent.SetPosition(0));
    BlockRStream outer;
    ASSERT_TRUE(outer.OpenExpect(&parent, MakeTag("OUTR")));
    BlockRStream inner;
    ASSERT_TRUE(inner.OpenExpect(&outer, MakeTag("INNR")));
    char text[4] = {};
    EXPECT_TRUE(inner.Read(3, text));
    EXPECT_STREQ(text, "abc");
    inner.Close();
    char z = 0;
    // Finds 'z' only if closing the inner reader skipped its padding byte as well.
    EXPECT_TRUE(outer.Read(1, &z));
    EXPECT_EQ(z, 'z');
}

TEST(BlockStream, SizeZeroInAReadHeaderIsUnlimited) {
    std::vector<u8> file;
    AppendBlock(file, kTag, 0, {1, 2, 3, 4, 5, 6});
    MemRWStream parent(static_cast<u32>(file.size()), file.data());
    BlockRStream block;
    ASSERT_TRUE(block.Open(&parent));
    u8 out[6];
    EXPECT_TRUE(block.Read(6, out));
    EXPECT_EQ(out[5], 6);
    // Were 0 taken as an empty body, the read above would fail and this move would be clamped to
    // 0.
    EXPECT_TRUE(block.SetPosition(5));
    EXPECT_EQ(block.GetStatus(), STRM_OK);
}

TEST(AllocTaggedBlock, RoundsToWholeKilobytes) {
    struct Case {
        i32 size;
        u32 total;
    };
    // The total is the 8-byte header plus the size rounded up to a multiple of 1024: 1025 gives
    // 2048 + 8 = 2056, while 0 gives the header alone.
    const Case cases[] = {{0, 8}, {1, 1032}, {1024, 1032}, {1025, 2056}, {4096, 4104}};
    for (const Case& c : cases) {
        TaggedBlockHeader* block = AllocTaggedBlock(nullptr, c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->size, c.total) << c.size;
        EXPECT_EQ(block->magic, 0xACDCACDCu);
        // The block belongs to the caller and is released with std::free.
        std::free(block);
    }
    EXPECT_EQ(AllocTaggedBlock(nullptr, -1), nullptr);
}

TEST(AllocTaggedBlock, GrowingKeepsTheData) {
    TaggedBlockHeader* block = AllocTaggedBlock(nullptr, 10);
    ASSERT_NE(block, nullptr);
    u8* data = reinterpret_cast<u8*>(block + 1);
    // Fills all 1024 bytes although 10 were requested, because the rounded size has to survive
    // growth, not just the requested part.
    for (int i = 0; i < 1024; ++i) data[i] = static_cast<u8>(i);
    block = AllocTaggedBlock(block, 3000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 3080u);
    // Growing may move the block, so the data pointer must be taken again from the returned
    // header.
    data = reinterpret_cast<u8*>(block + 1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(data[i], static_cast<u8>(i));
    data[3071] = 1;  // the whole rounded size is usable
    std::free(block);
}
