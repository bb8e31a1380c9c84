// Grid files: ".qtf" bodies built byte by byte, names, the block map, and the
// block cache's loading, stamps and eviction.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "core/persist.h"
#include "core/resmanager.h"
#include "engine3d/gridblock.h"
#include "engine3d/gridfile.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"

namespace {

using Bytes = std::vector<u8>;

// The fields of a ".qtf" body, and the whole stored block built from them
// the way the layout says (not through GridFile::Write).
struct Qtf {
    u32 version = 1;
    std::string material = "Lake.dat";  // empty: length 0
    u32 blockCount = 3;
    u32 levelCount = 3;
    u32 squareShift = 2;
    u32 extra[6] = {11, 12, 13, 14, 15, 16};
    i32 originX = -2, originY = 5;
    f32 minHeight = -1.5f, maxHeight = 9.25f;
    // The map below must hold blocksX * blocksY ids, here 3 * 2 = 6, for the body to be well
    // formed. Body() writes the map as it stands, so changing a side without changing the map
    // gives a file that contradicts itself.
    i32 blocksX = 3, blocksY = 2;
    u32 pattern = 7;
    // Block ids row by row: row 0 is 0, 1, 2 and row 1 is 2, 1, 0.
    std::vector<u32> map = {0, 1, 2, 2, 1, 0};
    std::vector<std::pair<u32, std::string>> entries = {{0, "North"}, {1, "Middle"}, {2, "South"}};
    // Overrides of the counts as stored (the data above is written as it is).
    i64 entryCountOverride = -1;

    // Emits the fields in stored order, so the order of these calls is the file layout. With the
    // defaults the body is 148 bytes, and the material name's length word sits at offset 4, right
    // after the version.
    Bytes Body() const {
        Bytes b;
        le::PutU32(b, version);
        PutString(b, material);
        le::PutU32(b, blockCount);
        le::PutU32(b, levelCount);
        le::PutU32(b, squareShift);
        for (u32 e : extra) le::PutU32(b, e);
        le::PutU32(b, static_cast<u32>(originX));
        le::PutU32(b, static_cast<u32>(originY));
        le::PutU32(b, std::bit_cast<u32>(minHeight));
        le::PutU32(b, std::bit_cast<u32>(maxHeight));
        le::PutU32(b, static_cast<u32>(blocksX));
        le::PutU32(b, static_cast<u32>(blocksY));
        // Only version 1 carries the pattern word; for other values the map starts four bytes
        // earlier.
        if (version == 1) le::PutU32(b, pattern);
        for (u32 id : map) le::PutU32(b, id);
        // The override is a signed 64-bit value, so -1 can mean "use the real count" while the
        // whole u32 range stays available for false counts.
        le::PutU32(b, entryCountOverride >= 0 ? static_cast<u32>(entryCountOverride) : static_cast<u32>(entries.size()));
        for (const auto& [id, name] : entries) {
            le::PutU32(b, id);
            PutString(b, name);
        }
        return b;
    }
    Bytes File() const { return Block(Body()); }

    // Stored strings are a 32-bit length followed by the bare characters, with no terminator.
    static void PutString(Bytes& b, const std::string& s) {
        le::PutU32(b, static_cast<u32>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    // A "GFIL" block: tag, body length, body padded to an even length.
    static Bytes Block(const Bytes& body) {
        Bytes out;
        le::PutTag(out, "GFIL");
        // The length word counts the body alone, not the padding byte. The tag and length take 8
        // bytes together, so the parity of the whole block is that of the body.
        le::PutU32(out, static_cast<u32>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        if (out.size() % 2 != 0) out.push_back(0);
        return out;
    }
};

// Loads one stored object from the bytes; the caller owns the result.
GridFile* LoadGrid(Bytes bytes, i32* status = nullptr) {
    // Stands in for the status when the caller passes none, so Load gets a valid address either
    // way.
    i32 unused = 0;
    MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
    Persistent::Base* object = Persistent::Base::Load(&in, status != nullptr ? status : &unused);
    auto* grid = dynamic_cast<GridFile*>(object);
    // The cast gives null both for a failed load and for an object of another type; the second
    // must be freed here, and deleting null does nothing.
    if (grid == nullptr) delete object;
    return grid;
}

// Returns exactly the bytes Store produced: the stream writes into a fixed 4096-byte buffer, which
// is then cut to the final stream position. Grids stored through this helper must fit that size.
Bytes StoreGrid(GridFile* grid) {
    Bytes out(4096);
    MemRWStream s(static_cast<u32>(out.size()), out.data());
    EXPECT_EQ(Persistent::Base::Store(grid, &s), 0);
    out.resize(s.GetPosition());
    return out;
}

TEST(GridFileRead, BothVersionsFromTheirLayouts) {
    for (u32 version : {0u, 1u}) {
        SCOPED_TRACE(version);
        Qtf q;
        q.version = version;
        GridFile* grid = LoadGrid(q.File());
        ASSERT_NE(grid, nullptr);
        // The name was stored as "Lake.dat"; reading swaps its extension for ".qmt".
        EXPECT_STREQ(grid->materialListName, "Lake.qmt");
        EXPECT_EQ(grid->blockCount, 3u);
        EXPECT_EQ(grid->levelCount, 3u);
        EXPECT_EQ(grid->squareShift, 2u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(grid->extra[i], q.extra[i]);
        EXPECT_EQ(grid->originX, -2);
        EXPECT_EQ(grid->originY, 5);
        EXPECT_EQ(grid->minHeight, -1.5f);
        EXPECT_EQ(grid->maxHeight, 9.25f);
        EXPECT_EQ(grid->blocksX, 3);
        EXPECT_EQ(grid->blocksY, 2);
        // Version 0 has no pattern word: the map follows the map size directly.
        EXPECT_EQ(grid->pattern, version == 1 ? 7u : 0u);
        ASSERT_NE(grid->blockMap, nullptr);
        for (std::size_t i = 0; i < q.map.size(); ++i) EXPECT_EQ(grid->blockMap[i], q.map[i]) << i;
        // The map is indexed as y * blocksX + x, so column 0 of row 1 is index 1 * 3 + 0 = 3,
        // which holds id 2.
        EXPECT_EQ(*grid->GetBlockIdAddress({0, 1}), 2u);
        ASSERT_EQ(grid->blockCache.entries.Count(), 3);
        for (i32 i = 0; i < 3; ++i) {
            const BlockEntry* e = grid->blockCache.entries[i];
            EXPECT_EQ(e->id, q.entries[static_cast<std::size_t>(i)].first);
            EXPECT_STREQ(e->name, q.entries[static_cast<std::size_t>(i)].second.c_str());
            // Reading a grid creates only the entries. Their blocks are fetched on first access,
            // so there is no resource, no stamp and a loaded count of zero.
            EXPECT_EQ(e->resource, nullptr);
            EXPECT_EQ(e->lastUse, 0u);
        }
        EXPECT_EQ(grid->blockCache.loadedCount, 0);
        delete grid;
    }
}

TEST(GridFileRead, NoMaterialListAndAnEmptyMap) {
    Qtf q;
    q.material.clear();
    // One zero side is enough to make the map empty, whatever the other side says. No map is
    // allocated, and every position is out of range.
    q.blocksX = 0;
    q.blocksY = 4;
    q.map.clear();
    // A single entry beside a blockCount of 3 also shows that the reader accepts an entry count
    // that differs from blockCount.
    q.entries = {{0, ""}};
    GridFile* grid = LoadGrid(q.File());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->materialListName, nullptr);
    EXPECT_EQ(grid->blockMap, nullptr);
    EXPECT_EQ(grid->GetBlock({0, 0}), nullptr);
    ASSERT_EQ(grid->blockCache.entries.Count(), 1);
    EXPECT_EQ(grid->blockCache.entries[0]->name, nullptr);
    // And back again: the same bytes.
    EXPECT_EQ(StoreGrid(grid), q.File());
    delete grid;
}

TEST(GridFileWrite, WritesVersionOneByteForByteAndReadsBack) {
    Qtf q;
    q.version = 0;
    GridFile* grid = LoadGrid(q.File());
    ASSERT_NE(grid, nullptr);
    // The version 0 body left the pattern at 0. Setting it to 7 makes the expected version 1 body,
    // whose pattern is 7 by default, match.
    grid->pattern = 7;
    Qtf expected = q;
    expected.version = 1;
    // The expected name carries the new extension because the store writes the name as it was
    // changed on reading.
    expected.material = "Lake.qmt";
    const Bytes stored = StoreGrid(grid);
    EXPECT_EQ(stored, expected.File());
    GridFile* again = LoadGrid(stored);
    ASSERT_NE(again, nullptr);
    // Once a grid has been stored, reading and storing it again changes nothing.
    EXPECT_EQ(StoreGrid(again), stored);
    delete again;
    delete grid;
}

TEST(GridFileWrite, RefusesAMissingMapAndUnreadableNames) {
    GridFile grid;
    grid.blocksX = 2;
    grid.blocksY = 2;  // sizes without a map
    Bytes out(512);
    MemRWStream s(static_cast<u32>(out.size()), out.data());
    EXPECT_EQ(Persistent::Base::Store(&grid, &s), Persistent::PERSIST_WRITE_FAILED);

    GridFile named;
    // One character above the cap that ReadCountedString enforces. Writing such a name would give
    // a file that could not be read back, so the store fails instead.
    const std::string longName(kMaxCountedString + 1, 'n');
    named.SetMaterialListName(longName.c_str());
    MemRWStream s2(static_cast<u32>(out.size()), out.data());
    EXPECT_EQ(Persistent::Base::Store(&named, &s2), Persistent::PERSIST_WRITE_FAILED);
}

// Every cut of a good file, and files whose counts, sizes and shifts are
// hostile, are refused with status 3, without a huge allocation or a long loop.
TEST(GridFileRead, RefusesShortAndHostileFiles) {
    const Bytes good = Qtf{}.File();
    // The cuts start after the 8-byte tag and length, so the header stays whole and still promises
    // 148 body bytes. The full file is 156 bytes, and the cuts run from 8 to 154.
    for (std::size_t cut = 8; cut + 1 < good.size(); ++cut) {
        Bytes shortFile(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        i32 status = 0;
        GridFile* grid = LoadGrid(shortFile, &status);
        EXPECT_EQ(grid, nullptr) << cut;
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED) << cut;
        delete grid;
    }

    // Each case spoils one field of an otherwise good body. The functions capture nothing, so they
    // convert to plain function pointers.
    struct Case {
        const char* what;
        void (*change)(Qtf&);
    };
    // Some values are picked for 32-bit overflow. 65536 * 65536 is 2^32 and wraps to 0, which
    // would pass for an empty map. 2^30 entries of at least 8 bytes each make 2^33, which wraps to
    // 0 as well. A map of 1000 * 1000 does not overflow but would need 4,000,000 bytes, far more
    // than the file has.
    const Case cases[] = {
        {"version 2", [](Qtf& q) { q.version = 2; }},
        {"negative map side", [](Qtf& q) { q.blocksX = -3; }},
        {"map of 2^32 entries", [](Qtf& q) { q.blocksX = q.blocksY = 65536; }},
        {"map larger than the file", [](Qtf& q) { q.blocksX = q.blocksY = 1000; }},
        {"eleven levels", [](Qtf& q) { q.levelCount = 11; }},
        {"square shift 40", [](Qtf& q) { q.squareShift = 40; }},
        {"2^30 entries", [](Qtf& q) { q.entryCountOverride = 0x40000000; }},
        {"name longer than the cap", [](Qtf& q) { q.material = std::string(kMaxCountedString + 1, 'a'); }},
        {"entry name longer than the cap", [](Qtf& q) { q.entries[1].second = std::string(300, 'b'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qtf q;
        c.change(q);
        i32 status = 0;
        GridFile* grid = LoadGrid(q.File(), &status);
        EXPECT_EQ(grid, nullptr);
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
        // Null when the file was refused as expected; otherwise this keeps a failing case from
        // leaking its grid.
        delete grid;
    }

    // A length word of 2^32 - 1 in front of a name.
    Bytes body = Qtf{}.Body();
    // Offset 4 is the material name's length, after the version word. It is overwritten in place,
    // so the body size and the header stay consistent. Adding 1 to this value for a terminator
    // would wrap to 0 in 32 bits.
    le::SetU32(body, 4, 0xFFFFFFFFu);
    i32 status = 0;
    EXPECT_EQ(LoadGrid(Qtf::Block(body), &status), nullptr);
    EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
}

TEST(CountedString, LengthsZeroCappedAndBeyondTheStream) {
    Bytes buffer(64);
    MemRWStream out(static_cast<u32>(buffer.size()), buffer.data());
    WriteCountedString("Bay", &out);
    WriteCountedString(nullptr, &out);
    // "Bay" takes a length word and three characters; a null string takes only a length word of 0.
    EXPECT_EQ(out.GetPosition(), 4u + 3u + 4u);

    MemRWStream in(static_cast<u32>(buffer.size()), buffer.data());
    bool ok = false;
    char* text = ReadCountedString(&in, &ok);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Bay");
    EXPECT_TRUE(ok);
    // The text is an array that belongs to the caller, so it needs delete[].
    delete[] text;
    // Null is returned for an empty string and for a failure alike, so callers must look at ok to
    // tell them apart.
    EXPECT_EQ(ReadCountedString(&in, &ok), nullptr);
    EXPECT_TRUE(ok);  // length 0: no string, no failure

    Bytes hostile;
    // Promises 10 characters while only 2 follow.
    le::PutU32(hostile, 10);
    hostile.insert(hostile.end(), {'a', 'b'});
    MemRWStream shortIn(static_cast<u32>(hostile.size()), hostile.data());
    EXPECT_EQ(ReadCountedString(&shortIn, &ok), nullptr);
    EXPECT_FALSE(ok);

    Bytes tooLong;
    le::PutU32(tooLong, kMaxCountedString + 1);
    // All the promised characters are present here, so the cap alone is the reason for the
    // refusal, not a short stream.
    tooLong.resize(tooLong.size() + kMaxCountedString + 1, 'x');
    MemRWStream longIn(static_cast<u32>(tooLong.size()), tooLong.data());
    EXPECT_EQ(ReadCountedString(&longIn, &ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST(GridNames, ReplaceExtension) {
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    };
    // The extension starts at the last '.' of the final name part, where '\\', '/' and '|' end the
    // parts before it. In "Lakes.pvl|Bay" the only '.' lies before the '|', so ".qtf" is appended
    // rather than replacing ".pvl|Bay". A null extension gives a copy of the name unchanged.
    const Case cases[] = {
        {"Lake.dat", ".qmt", "Lake.qmt"},
        {"Lake", ".qmt", "Lake.qmt"},
        {".lake", ".qmt", ".lake.qmt"},  // a leading '.' starts no extension
        {"a.b.c", ".qmt", "a.b.qmt"},
        {"Lakes.pvl|Bay", ".qtf", "Lakes.pvl|Bay.qtf"},
        {"data.1\\Bay.qtf", ".qtf", "data.1\\Bay.qtf"},
        {"maps/.bay", ".qtf", "maps/.bay.qtf"},
        {"Lake.dat", nullptr, "Lake.dat"},
    };
    for (const Case& c : cases) {
        char* result = ReplaceExtension(c.name, c.extension);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_STREQ(result, c.expected) << c.name;
        // Even an unchanged name comes back as a new array, which the caller frees.
        delete[] result;
    }
    EXPECT_EQ(ReplaceExtension(nullptr, ".qmt"), nullptr);
}

TEST(GridNames, BlockFileNames) {
    struct Case {
        u32 id;
        const char* base;
        const char* expected;
    };
    // The base loses its extension, then '#', the id in decimal and ".qtb" follow. Ids are printed
    // unsigned: 4000000000 is beyond the signed 32-bit range and must not turn negative. A null
    // base counts as empty.
    const Case cases[] = {
        {12, "Bay.qtf", "Bay#12.qtb"},
        {3, "Name", "Name#3.qtb"},
        {7, "Lakes.pvl|Bay.qtf", "Lakes.pvl|Bay#7.qtb"},
        {0, "maps\\Bay.qtf", "maps\\Bay#0.qtb"},
        {4000000000u, "B.qtf", "B#4000000000.qtb"},
        {1, nullptr, "#1.qtb"},
    };
    // Unlike the result of ReplaceExtension, this name is not freed by the caller.
    for (const Case& c : cases) EXPECT_STREQ(MakeBlockFileName(c.id, c.base), c.expected) << c.expected;
    // One that would not fit the buffer gives no name rather than a cut one.
    const std::string longBase(250, 'x');
    // The full name would be 250 + 11 = 261 characters, as "#123456.qtb" adds 11.
    EXPECT_STREQ(MakeBlockFileName(123456, longBase.c_str()), "");
}

TEST(GridMap, RangeChecksAndResizing) {
    GridFile grid;
    ASSERT_TRUE(grid.SetBlockMapSize(3, 2));
    for (u32 i = 0; i < 6; ++i) grid.blockMap[i] = i + 10;
    EXPECT_EQ(grid.GetBlockIdAddress({2, 1}), grid.blockMap + 5);
    // Each side needs its own check, not just the final index: {3, 0} would otherwise land on
    // index 3, which belongs to {0, 1}. {0, 2} would be index 6, one past the end.
    for (GridPoint off : {GridPoint{-1, 0}, GridPoint{0, -1}, GridPoint{3, 0}, GridPoint{0, 2}}) {
        EXPECT_EQ(grid.GetBlockIdAddress(off), nullptr);
        EXPECT_EQ(grid.GetBlock(off), nullptr);
    }
    GridBlock block;
    block.id = 4;
    EXPECT_FALSE(grid.SetBlock({3, 0}, &block));
    EXPECT_FALSE(grid.SetBlock({0, 0}, nullptr));
    // Only the block's id goes into the map, at index 1 * 3 + 1 = 4. The block itself is not added
    // to the cache, so the lookup below still finds nothing.
    EXPECT_TRUE(grid.SetBlock({1, 1}, &block));
    EXPECT_EQ(grid.blockMap[4], 4u);
    // Ids with no entry, or an entry of another id, give no block.
    EXPECT_EQ(grid.GetBlock({1, 1}), nullptr);
    // This entry gets index 0 but has id 9. An id serves as an index into the entries and must
    // also match the id found there, so asking for id 0 fails.
    ASSERT_TRUE(grid.blockCache.AppendEntry(9, "Other"));
    EXPECT_EQ(grid.blockCache.GetBlockById(0), nullptr);
    EXPECT_EQ(grid.blockCache.GetBlockById(0xFFFFFFFFu), nullptr);

    // Growing keeps the overlap at its positions, zeroes the rest.
    ASSERT_TRUE(grid.SetBlockMapSize(4, 1));
    EXPECT_EQ(grid.blocksX, 4);
    EXPECT_EQ(grid.blocksY, 1);
    const u32 expected[] = {10, 11, 12, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.blockMap[i], expected[i]);
    // A refused size leaves both the old sides and the old map in place, as the checks below
    // confirm.
    EXPECT_FALSE(grid.SetBlockMapSize(-1, 2));
    EXPECT_FALSE(grid.SetBlockMapSize(65536, 65536));
    EXPECT_EQ(grid.blocksX, 4);
    EXPECT_EQ(grid.blockMap[1], 11u);
}

TEST(GridNotify, ReleasedPositionsAndMissingBlocks) {
    GridFile grid;
    grid.blocksX = 16;
    GridPoint reported{-1, -1};
    EXPECT_TRUE(grid.NotifyBlockReleased(37));  // no callback
    grid.onBlockReleased = [&](GridPoint p) { reported = p; };
    EXPECT_TRUE(grid.NotifyBlockReleased(37));
    // The number is a map index, turned back into a position with blocksX = 16: 37 % 16 = 5 and 37
    // / 16 = 2.
    EXPECT_EQ(reported.x, 5);
    EXPECT_EQ(reported.y, 2);
    // With no columns there is no position to compute, and dividing by blocksX would be a division
    // by zero. The callback is skipped, yet the result is still true.
    grid.blocksX = 0;
    reported = {-1, -1};
    EXPECT_TRUE(grid.NotifyBlockReleased(37));
    EXPECT_EQ(reported.x, -1);

    // Without a callback nobody can supply the block, so the answer is false.
    EXPECT_FALSE(grid.NotifyBlockMissing({1, 2}));
    bool supply = false;
    // The callback's answer is passed on, and a block counts as loaded only when that answer is
    // true. The flag is captured by reference, so changing it later changes the answer.
    grid.onBlockMissing = [&](GridPoint) { return supply; };
    EXPECT_FALSE(grid.NotifyBlockMissing({1, 2}));
    EXPECT_EQ(grid.blockCache.loadedCount, 0);
    supply = true;
    EXPECT_TRUE(grid.NotifyBlockMissing({1, 2}));
    EXPECT_EQ(grid.blockCache.loadedCount, 1);
}

// A fresh resource manager in a fresh directory, and the cache's
// process-wide values restored after each test.
class GridCache : public testing::Test {
protected:
    void SetUp() override {
        // Any manager left over goes first, so the one fetched below is newly created.
        ResetResourceManagerForTesting();
        ASSERT_TRUE(dir.Valid());
        savedClock = win::layer::VirtualClockInUse();
        win::layer::UseVirtualClock(true);
        win::layer::SetVirtualTime(1000);
        rm = GetResourceManager();
        ASSERT_NE(rm, nullptr);
        BlockCache::maxLoadedBlocks = -1;
        BlockCache::touchOnEveryAccess = true;
    }
    void TearDown() override {
        // The grid must go before the manager, because its destructor gives back the locks it
        // holds on the manager's entries.
        grid.reset();
        ResetResourceManagerForTesting();
        win::layer::UseVirtualClock(savedClock);
        BlockCache::maxLoadedBlocks = -1;
        BlockCache::touchOnEveryAccess = true;
    }

    // Makes a block of 4 x 4 squares, which has 5 x 5 = 25 corner heights, all set to one value.
    // The caller owns it until it is handed to a grid or the manager.
    static GridBlock* MakeBlock(const char* name, f32 height = 1.0f) {
        auto* block = new GridBlock;
        EXPECT_TRUE(block->SetSize(4, 4));
        for (i32 i = 0; i < 25; ++i) block->heights[i] = height;
        // The range has to be recomputed after the heights are written, since AddBlock widens the
        // grid's own range from it.
        block->UpdateHeightRange();
        // The name field has a fixed size and gets no terminator when the name fills it, so the
        // copy is limited to the field and leaves out the terminator.
        std::memcpy(block->name, name, std::min(std::strlen(name), sizeof block->name));
        return block;
    }

    // A grid as a ".qtf" leaves it: entries 0..n-1 without resources; and
    // the blocks of those ids put into the manager as if their files were
    // there.
    std::vector<GridBlock*> LoadedGrid(i32 n) {
        grid = std::make_unique<GridFile>();
        grid->SetName("Grid.dat");
        grid->SetResourceManager(rm);
        std::vector<GridBlock*> blocks;
        for (i32 i = 0; i < n; ++i) {
            // Entries are appended in id order because an entry's index must equal its id.
            EXPECT_TRUE(grid->blockCache.AppendEntry(static_cast<u32>(i), "B"));
            GridBlock* block = MakeBlock("B");
            block->id = static_cast<u32>(i);
            EXPECT_TRUE(rm->AddObject(MakeBlockFileName(static_cast<u32>(i), "Grid.qtf"), block, false));
            blocks.push_back(block);
        }
        return blocks;
    }

    // Lists the blocks that lost their heights, by ascending index, whatever the order in which
    // they were freed.
    std::vector<u32> Freed(const std::vector<GridBlock*>& blocks) {
        std::vector<u32> ids;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (!blocks[i]->HasHeightData()) ids.push_back(static_cast<u32>(i));
        return ids;
    }

    static std::vector<u32> Ids(const Vector<u32>& list) { return {list.begin(), list.end()}; }

    TempDir dir{true};
    ResourceManager* rm = nullptr;
    bool savedClock = false;
    std::unique_ptr<GridFile> grid;
};

TEST_F(GridCache, BlocksAddedInMemory) {
    grid = std::make_unique<GridFile>();
    grid->SetName("Bay.dat");
    grid->SetResourceManager(rm);
    ASSERT_TRUE(grid->SetBlockMapSize(2, 1));
    GridBlock* low = MakeBlock("Low", -3.0f);
    GridBlock* high = MakeBlock("AName16CharsLong", 8.0f);  // fills the name, no terminator
    low->levelCount = 2;  // as a smaller block would have
    // New ids come from blockCount, so the two blocks get 0 and 1. The level count becomes the
    // larger of the blocks' counts, max(2, 3) = 3, and the height range grows to cover both.
    grid->AddBlock(low);
    grid->AddBlock(high);
    grid->AddBlock(low);  // held already: keeps its id
    EXPECT_EQ(low->id, 0u);
    EXPECT_EQ(high->id, 1u);
    EXPECT_EQ(grid->blockCount, 2u);
    EXPECT_EQ(grid->levelCount, 3u);
    EXPECT_EQ(grid->minHeight, -3.0f);
    EXPECT_EQ(grid->maxHeight, 8.0f);
    EXPECT_TRUE(grid->blockCache.HoldsBlock(high));
    // The entry's copy is terminated, although the block's 16-character name is not.
    EXPECT_STREQ(grid->blockCache.entries[1]->name, "AName16CharsLong");
    ResourceObject* entry = rm->Find("Bay#1.qtb");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, high);
    EXPECT_EQ(entry->locks, 1u);

    EXPECT_TRUE(grid->SetBlock({1, 0}, high));
    // Nothing was set at this position: a new map is zeroed, and 0 is a real id, that of the first
    // block.
    EXPECT_EQ(grid->GetBlock({0, 0}), low);
    EXPECT_EQ(grid->GetBlock({1, 0}), high);
    EXPECT_EQ(grid->blockCache.loadedCount, 0);  // in-memory blocks are not counted as loaded
    EXPECT_NE(grid->blockCache.entries[0]->lastUse, 0u);

    // The grid's end drops its locks; the manager still owns the blocks.
    grid.reset();
    EXPECT_EQ(entry->locks, 0u);
    EXPECT_EQ(entry->object, high);
}

TEST_F(GridCache, AStaleBlockOfTheSameNameIsReplaced) {
    grid = std::make_unique<GridFile>();
    grid->SetName("Bay.qtf");
    grid->SetResourceManager(rm);
    GridBlock* old = MakeBlock("Old");
    grid->AddBlock(old);
    grid = std::make_unique<GridFile>();  // the old grid's block stays unlocked in the manager
    grid->SetName("Bay.qtf");
    grid->SetResourceManager(rm);
    GridBlock* fresh = MakeBlock("Fresh");
    // The second grid numbers from 0 again, so this block needs the name "Bay#0.qtb", which the
    // old block still holds. The old one is unlocked and can be replaced; its pointer must not be
    // used after this.
    grid->AddBlock(fresh);
    EXPECT_EQ(grid->blockCache.GetBlockById(0), fresh);
}

TEST_F(GridCache, LoadsOnFirstAccessAndRetriesAMissingFile) {
    grid = std::make_unique<GridFile>();
    grid->SetName("Grid.qtf");
    grid->SetResourceManager(rm);
    // Entry 0 is never accessed, but it is needed so that id 1 sits at index 1.
    ASSERT_TRUE(grid->blockCache.AppendEntry(0, "B"));
    ASSERT_TRUE(grid->blockCache.AppendEntry(1, "B"));
    EXPECT_EQ(grid->blockCache.GetBlockById(1), nullptr);  // no file yet
    EXPECT_EQ(grid->blockCache.entries[1]->resource, nullptr);

    GridBlock* block = MakeBlock("B");
    ASSERT_TRUE(rm->AddObject("Grid#1.qtb", block, false));
    EXPECT_EQ(grid->blockCache.GetBlockById(1), block);
    EXPECT_EQ(grid->blockCache.loadedCount, 1);
    const u32 stamp = grid->blockCache.entries[1]->lastUse;
    // The use counter is shared by all caches, so the stamp is compared with it rather than with a
    // fixed number.
    EXPECT_EQ(stamp, BlockCache::blockUseCounter);
    EXPECT_EQ(rm->Find("Grid#1.qtb")->locks, 1u);

    // Each access stamps anew; a second access does not load again.
    EXPECT_EQ(grid->blockCache.GetBlockById(1), block);
    EXPECT_GT(grid->blockCache.entries[1]->lastUse, stamp);
    EXPECT_EQ(grid->blockCache.loadedCount, 1);
    EXPECT_EQ(rm->Find("Grid#1.qtb")->locks, 1u);
}

// A ".qtb" whose block cannot be built leaves the entry without a resource
// or a lock; the next access tries again.
TEST_F(GridCache, AnUnbuildableBlockFileIsRetried) {
    // A complete header with a foreign tag and an empty body: the manager can find the file but
    // cannot build an object from it.
    dir.MakeFile("Grid#0.qtb", Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 0});
    ResetResourceManagerForTesting();
    rm = GetResourceManager();
    grid = std::make_unique<GridFile>();
    grid->SetName("Grid.qtf");
    grid->SetResourceManager(rm);
    ASSERT_TRUE(grid->blockCache.AppendEntry(0, "B"));
    // Two attempts show that failures do not pile up: a lock kept by a failed access would still
    // be there on the next check.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(grid->blockCache.GetBlockById(0), nullptr);
        EXPECT_EQ(grid->blockCache.entries[0]->resource, nullptr);
        ASSERT_NE(rm->Find("Grid#0.qtb"), nullptr);
        EXPECT_EQ(rm->Find("Grid#0.qtb")->locks, 0u);
    }
    GridBlock* block = MakeBlock("B");
    // A good block can take over the name because the failed accesses left its entry unlocked. The
    // count of 1 below shows that those failures were not counted as loads.
    ASSERT_TRUE(rm->AddObject("Grid#0.qtb", block, false));
    EXPECT_EQ(grid->blockCache.GetBlockById(0), block);
    EXPECT_EQ(grid->blockCache.loadedCount, 1);
}

TEST_F(GridCache, NoLimitNeverEvicts) {
    std::vector<GridBlock*> blocks = LoadedGrid(6);
    for (u32 i = 0; i < 6; ++i) ASSERT_EQ(grid->blockCache.GetBlockById(i), blocks[i]);
    Vector<u32> released;
    // SetUp left the limit at -1, which means no limit, so even an explicit call frees nothing.
    grid->blockCache.Evict(&released);
    EXPECT_EQ(grid->blockCache.loadedCount, 6);
    EXPECT_TRUE(Freed(blocks).empty());
    EXPECT_EQ(released.Count(), 0);
}

TEST_F(GridCache, FourAllowedAndSixLoadedReleasesTheTwoOldest) {
    std::vector<GridBlock*> blocks = LoadedGrid(6);
    for (u32 i : {3u, 0u, 5u, 1u, 2u, 4u}) ASSERT_EQ(grid->blockCache.GetBlockById(i), blocks[i]);
    // The limit is set only after the six loads, so nothing is freed before Evict runs. Then 6 - 4
    // = 2 blocks must go, and the lowest stamps belong to 3 and 0, the first ones accessed.
    BlockCache::maxLoadedBlocks = 4;
    Vector<u32> released;
    grid->blockCache.Evict(&released);
    // The list gives the ids oldest first, while Freed sorts the same two by index.
    EXPECT_EQ(Ids(released), (std::vector<u32>{3, 0}));
    EXPECT_EQ(Freed(blocks), (std::vector<u32>{0, 3}));
    EXPECT_EQ(grid->blockCache.loadedCount, 4);
    // A stamp of 0 marks the entry as no candidate for later evictions.
    EXPECT_EQ(grid->blockCache.entries[3]->lastUse, 0u);

    // A freed block keeps its object and lock; an access returns it without data.
    EXPECT_EQ(grid->blockCache.GetBlockById(3), blocks[3]);
    EXPECT_FALSE(blocks[3]->HasHeightData());
    EXPECT_EQ(grid->blockCache.loadedCount, 4);
}

// While loading, the cache keeps itself within the limit (without a list);
// whether an access refreshes a stamp decides which block goes.
TEST_F(GridCache, LoadingPastTheLimitFreesTheLeastRecentlyUsed) {
    struct Case {
        bool touch;
        std::vector<u32> freed;
    };
    for (const Case& c : {Case{true, {1, 2}}, Case{false, {0, 1}}}) {
        SCOPED_TRACE(c.touch);
        std::vector<GridBlock*> blocks = LoadedGrid(6);
        BlockCache::maxLoadedBlocks = 4;
        BlockCache::touchOnEveryAccess = c.touch;
        // The fifth access decides the outcome. With touching, block 0 gets a newer stamp, so
        // loading 4 frees 1 and loading 5 frees 2. Without it, block 0 keeps its load stamp and
        // goes first, followed by 1.
        for (u32 i : {0u, 1u, 2u, 3u, 0u, 4u, 5u}) ASSERT_EQ(grid->blockCache.GetBlockById(i), blocks[i]);
        EXPECT_EQ(Freed(blocks), c.freed);
        EXPECT_EQ(grid->blockCache.loadedCount, 4);
        // The grid releases its locks before the manager goes. The next pass then starts with a
        // new manager in which the "Grid#n.qtb" names are free again.
        grid.reset();
        ResetResourceManagerForTesting();
        rm = GetResourceManager();
    }
}

// A block added in memory has no stamp and is passed over by eviction until
// an access with data stamps it.
TEST_F(GridCache, InMemoryBlocksWaitForTheirFirstAccess) {
    for (bool accessed : {false, true}) {
        SCOPED_TRACE(accessed);
        std::vector<GridBlock*> blocks = LoadedGrid(2);
        GridBlock* made = MakeBlock("Made");
        // LoadedGrid appends entries without touching blockCount. Left as it was, the new block
        // would get an id that entry 0 already uses.
        grid->blockCount = 2;  // as the file would have said
        grid->AddBlock(made);
        ASSERT_EQ(made->id, 2u);
        if (accessed) grid->blockCache.GetBlockById(2);  // the entry's index
        BlockCache::maxLoadedBlocks = 1;
        grid->blockCache.GetBlockById(0);
        // This second load exceeds the limit of 1 and frees the oldest stamped block. That is the
        // in-memory block if it was accessed earlier, otherwise block 0, since an unstamped block
        // is no candidate.
        grid->blockCache.GetBlockById(1);
        EXPECT_EQ(made->HasHeightData(), !accessed);
        EXPECT_EQ(blocks[0]->HasHeightData(), accessed);
        EXPECT_TRUE(blocks[1]->HasHeightData());
        grid.reset();
        ResetResourceManagerForTesting();
        rm = GetResourceManager();
        // The next pass must load and stamp its blocks without a limit until it sets its own.
        BlockCache::maxLoadedBlocks = -1;
    }
}

TEST_F(GridCache, GridFilesLoadThroughTheirResourceType) {
    Qtf q;
    dir.MakeFile("Lake.qtf", q.File());
    ResetResourceManagerForTesting();  // a new manager finds the new file
    rm = GetResourceManager();
    ResourceObject* entry = rm->Lock("Lake.qtf");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->object, nullptr);
    // The manager keeps ownership of the grid, so the test only unlocks the entry and never
    // deletes the object.
    auto* loaded = static_cast<GridFile*>(entry->object);
    EXPECT_EQ(loaded->blocksX, 3);
    EXPECT_STREQ(loaded->materialListName, "Lake.qmt");
    rm->Unlock(entry);

    // The body is a single word, version 9, with none of the later fields.
    dir.MakeFile("Bad.qtf", Bytes{'G', 'F', 'I', 'L', 4, 0, 0, 0, 9, 0, 0, 0});
    ResetResourceManagerForTesting();
    rm = GetResourceManager();
    ResourceObject* bad = rm->Lock("Bad.qtf");
    // A file that exists but cannot be read still gives an entry, only without an object. Callers
    // must check both pointers, and the entry is unlocked like a good one.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->object, nullptr);
    rm->Unlock(bad);
}

}  // namespace
