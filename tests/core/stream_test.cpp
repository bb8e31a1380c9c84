/*
 * Exercises the memory and file streams through their shared StreamIO interface, then the check
 * that limits which directories may be written to. Behaviour common to both kinds of readable
 * stream runs once for each kind through a parameterised fixture, while their differences have
 * tests of their own. Status codes tie the tests together: end of data is cleared by a valid
 * SetPosition, whereas an I/O error or an illegal operation survives it. The last group changes
 * static settings of ResourceManager and assertLog, so its fixture saves them before each test and
 * puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/assertlog.h"
#include "core/filestream.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "support/tempdir.h"

namespace {

// Since 131 is odd, 256 consecutive indices starting at a multiple of 256 give 256 different
// bytes, and adding i / 256 shifts each following block. Byte 0 is 0, byte 256 is 1 and byte 2048
// is 8, so data taken from the wrong block of the file does not compare equal by accident.
std::vector<u8> Pattern(std::size_t n) {
    std::vector<u8> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<u8>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

// A read stream over given bytes: a memory stream, or a file stream over a
// file holding them.
struct Reader {
    // The memory stream is given a pointer into this vector, so the vector must neither be resized
    // nor die before the stream. Members are destroyed in reverse order, which makes the stream go
    // first. Returning a Reader by value is fine because moving a vector keeps its storage in
    // place.
    std::vector<u8> bytes;
    std::unique_ptr<StreamIO> stream;
};

// The parameter selects the kind of stream, so a test body written once against StreamIO holds for
// both kinds.
class ReadStreams : public testing::TestWithParam<const char*> {
protected:
    Reader Make(const std::vector<u8>& bytes) {
        Reader r;
        r.bytes = bytes;
        if (std::strcmp(GetParam(), "memory") == 0) {
            r.stream = std::make_unique<MemRWStream>(static_cast<u32>(r.bytes.size()), r.bytes.data());
        } else {
            // The same file name is rewritten by each call, so a test that calls this in a loop
            // must let the previous Reader go out of scope first, as ShortAndEmptyReads does.
            std::string path = dir.Host("data.bin");
            WriteHostFile(path, bytes);
            r.stream = std::make_unique<FileRStream>(path.c_str());
        }
        // An EXPECT is needed here because the ASSERT macros return without a value, which does
        // not compile in a function returning a Reader.
        EXPECT_EQ(r.stream->GetStatus(), STRM_OK);
        return r;
    }
    // Belongs to the fixture, so the directory outlives the readers that are local to a test body.
    TempDir dir;
};

}  // namespace

// ---- behaviour shared by the memory and file streams ---------------------------

TEST_P(ReadStreams, ShortAndEmptyReads) {
    struct Case {
        u32 size;
        u32 skip;
        u32 read;
        bool ok;
        i32 status;
        // Bytes delivered even when the read fails. Size 3000, skip 2990 and read 20 gives 10
        // bytes, a false result and position 3000.
        u32 copied;
    };
    const Case cases[] = {
        {4, 0, 10, false, STRM_EOS, 4},        // copies what is there
        {4, 0, 4, true, STRM_OK, 4},
        {4, 0, 0, true, STRM_OK, 0},
        {0, 0, 1, false, STRM_EOS, 0},
        {3000, 0, 2500, true, STRM_OK, 2500},  // larger than the file cache
        {3000, 0, 3001, false, STRM_EOS, 3000},
        {3000, 2990, 20, false, STRM_EOS, 10},
        {3000, 3000, 1, false, STRM_EOS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " skip " << c.skip << " read " << c.read);
        Reader r = Make(Pattern(c.size));
        StreamIO& s = *r.stream;
        // Skipping the full size, as in the 3000/3000 row, must succeed too: the end is a valid
        // position and only the read after it fails.
        ASSERT_TRUE(s.SetPosition(static_cast<i32>(c.skip)));
        // The extra byte keeps the vector non-empty when the read size is 0, so data() still
        // points at real storage.
        std::vector<u8> out(c.read + 1, 0xCD);
        EXPECT_EQ(s.Read(c.read, out.data()), c.ok);
        EXPECT_EQ(s.GetStatus(), c.status);
        EXPECT_EQ(s.GetPosition(), c.skip + c.copied);
        if (c.copied) {
            EXPECT_EQ(0, std::memcmp(out.data(), r.bytes.data() + c.skip, c.copied));
        }
        if (!c.ok) {
            // End of data is soft: refused until SetPosition clears it.
            u8 b;
            EXPECT_FALSE(s.Read(1, &b));
            EXPECT_TRUE(s.SetPosition(0));
            EXPECT_EQ(s.GetStatus(), STRM_OK);
            // An empty stream has no first byte to read again, so clearing the status is all that
            // can be checked for it.
            if (c.size > 0) {
                EXPECT_TRUE(s.Read(1, &b));
                EXPECT_EQ(b, r.bytes[0]);
            }
        }
    }
}

TEST_P(ReadStreams, WritingIsRefusedOrClampedAndSticky) {
    Reader r = Make(Pattern(8));
    StreamIO& s = *r.stream;
    // Twice the stream's 8 bytes, so the memory stream must run out of room partway through the
    // write.
    u8 big[16] = {};
    const bool memory = std::strcmp(GetParam(), "memory") == 0;
    EXPECT_FALSE(s.Write(sizeof big, big));
    // A memory stream fills itself to the end (error); a read stream refuses.
    EXPECT_EQ(s.GetStatus(), memory ? STRM_IO_ERROR : STRM_ILLEGAL);
    // Contrast with end of data, which this same call clears. Both error statuses have to survive
    // it and keep blocking reads.
    EXPECT_FALSE(s.SetPosition(0));
    u8 b;
    EXPECT_FALSE(s.Read(1, &b));
    // Closing replaces the sticky error with STRM_CLOSED, which refuses reads and positioning just
    // as firmly.
    s.Close();
    EXPECT_EQ(s.GetStatus(), STRM_CLOSED);
    EXPECT_FALSE(s.Read(1, &b));
    EXPECT_FALSE(s.SetPosition(0));
}

TEST_P(ReadStreams, ReadStringFromStoredBytes) {
    // Stored strings are a length byte followed by the text without a terminator: "abc", then an
    // empty string, then one that claims 2 characters but has just 1.
    std::vector<u8> bytes = {3, 'a', 'b', 'c', 0, 2, 'x'};
    Reader r = Make(bytes);
    char buffer[256];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_TRUE(r.stream->ReadString(buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_TRUE(r.stream->ReadString(buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(r.stream->ReadString(buffer));  // length 2, one byte left
    // The terminator goes at the stored length even when the text is cut short. This slot still
    // held the 'c' of the first string, so the zero must come from the failed call.
    EXPECT_EQ(buffer[2], 0);
    EXPECT_FALSE(r.stream->ReadString(buffer));  // no length byte at all
    // The previous call left 'x' in front, so an empty result shows that a failed length read also
    // resets the buffer.
    EXPECT_STREQ(buffer, "");
}

INSTANTIATE_TEST_SUITE_P(Streams, ReadStreams, testing::Values("memory", "file"));

TEST(StreamStrings, RoundTripThroughMemoryAndFile) {
    const std::string longText(300, 'q');
    const std::string exact(255, 'e');
    const char* texts[] = {nullptr, "", "a", "hello world", exact.c_str(), longText.c_str()};
    // A null pointer is stored like an empty string, and the 300-character text is cut to 255, the
    // largest length one byte can hold.
    const std::size_t expected[] = {0, 0, 1, 11, 255, 255};

    TempDir dir;
    const std::string path = dir.Host("strings.bin");
    // The six strings take 522 characters plus 6 length bytes, 528 in all, so the memory stream
    // cannot run out of room here.
    u8 mem[2048] = {};
    MemRWStream memOut(sizeof mem, mem);
    {
        // The inner scope destroys the writer, and so closes the file, before the file is read
        // back and compared.
        FileWStream fileOut;
        ASSERT_TRUE(fileOut.Open(path.c_str()));
        for (const char* t : texts) {
            EXPECT_TRUE(memOut.WriteString(t));
            EXPECT_TRUE(fileOut.WriteString(t));
        }
    }
    // The null and the empty string are one zero byte each, which puts the length of "a" at index
    // 2.
    EXPECT_EQ(mem[0], 0);
    EXPECT_EQ(mem[1], 0);
    EXPECT_EQ(mem[2], 1);
    EXPECT_EQ(ReadHostFile(path), std::vector<u8>(mem, mem + memOut.GetPosition()));

    // Sized to the bytes actually written rather than to the whole array, so the reader ends where
    // the writer stopped.
    MemRWStream memIn(memOut.GetPosition(), mem);
    FileRStream fileIn(path.c_str());
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        for (StreamIO* in : {static_cast<StreamIO*>(&memIn), static_cast<StreamIO*>(&fileIn)}) {
            // Room for the longest string, 255 characters, and its terminator.
            char buffer[256];
            EXPECT_TRUE(in->ReadString(buffer));
            EXPECT_EQ(std::strlen(buffer), expected[i]);
            // strncmp must not be given a null pointer; for that entry the length check above is
            // enough.
            if (texts[i]) {
                EXPECT_EQ(0, std::strncmp(buffer, texts[i], expected[i]));
            }
        }
    }
}

TEST(StreamStrings, WriteStringReportsTheLastWrite) {
    u8 mem[4];
    MemRWStream s(sizeof mem, mem);
    // Byte 0 takes the length 6, leaving 3 bytes for 6 characters. The result has to be that of
    // the text write, since the length write succeeded.
    EXPECT_FALSE(s.WriteString("abcdef"));  // length byte fits, text does not
    EXPECT_EQ(mem[0], 6);
    EXPECT_EQ(s.GetStatus(), STRM_IO_ERROR);
}

// ---- MemRWStream -------------------------------------------------------------------

TEST(MemRWStream, WritePastEndFillsAndStaysFailed) {
    u8 mem[4] = {};
    MemRWStream s(sizeof mem, mem);
    EXPECT_TRUE(s.Write(2, "ab"));
    // Just 2 of the 5 bytes fit after "ab". They are still stored, giving "abcd" and position 4,
    // although the call reports failure.
    EXPECT_FALSE(s.Write(5, "cdefg"));
    EXPECT_EQ(0, std::memcmp(mem, "abcd", 4));
    EXPECT_EQ(s.GetStatus(), STRM_IO_ERROR);
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_FALSE(s.SetPosition(0));
    EXPECT_EQ(s.GetStatus(), STRM_IO_ERROR);
}

TEST(MemRWStream, SetPositionOutOfRange) {
    u8 mem[4] = {};
    struct Case {
        i32 from;
        i32 to;
        i32 status;
    };
    // Out of range: end of data when already at the end, else an error.
    const Case cases[] = {{4, 5, STRM_EOS}, {4, -1, STRM_EOS}, {1, 5, STRM_IO_ERROR}, {0, -1, STRM_IO_ERROR}};
    for (const Case& c : cases) {
        // A new stream for each row, because an error left by one row would make the next
        // SetPosition fail for the wrong reason.
        MemRWStream s(sizeof mem, mem);
        ASSERT_TRUE(s.SetPosition(c.from));
        EXPECT_FALSE(s.SetPosition(c.to));
        EXPECT_EQ(s.GetStatus(), c.status) << c.from << " -> " << c.to;
        // A refused move leaves the position where it was.
        EXPECT_EQ(s.GetPosition(), static_cast<u32>(c.from));
    }
    MemRWStream s(sizeof mem, mem);
    EXPECT_TRUE(s.SetPosition(4));  // the end itself is a position
}

TEST(MemRWStream, DirectBufferAndCapabilities) {
    u8 mem[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemRWStream s(sizeof mem, mem);
    ASSERT_TRUE(s.SetPosition(3));
    // The direct pointer follows the current position instead of staying at the start of the
    // memory.
    EXPECT_EQ(s.GetBuffer(), mem + 3);
    EXPECT_EQ(s.GetCapability(STRM_CAP_BUFFER), 1u);
    u8 out[9];
    // From position 3 there are 5 bytes left, so asking for 9 ends in STRM_EOS, and that alone is
    // enough to withdraw the direct pointer.
    s.Read(9, out);
    EXPECT_EQ(s.GetBuffer(), nullptr);  // only while the status is 0
    s.Close();
    EXPECT_EQ(s.GetCapability(STRM_CAP_BUFFER), 0u);
    EXPECT_EQ(s.GetPosition(), 0u);

    // Default construction gives a closed stream without memory; Attach makes it usable, starting
    // at the first byte.
    MemRWStream closed;
    EXPECT_EQ(closed.GetStatus(), STRM_CLOSED);
    EXPECT_EQ(closed.GetBuffer(), nullptr);
    EXPECT_FALSE(closed.Read(1, out));
    closed.Attach(sizeof mem, mem);
    EXPECT_EQ(closed.GetStatus(), STRM_OK);
    EXPECT_TRUE(closed.Read(2, out));
    EXPECT_EQ(out[1], 2);
}

TEST(StreamCapabilities, AnswersOfEachStream) {
    u8 mem[1];
    MemRWStream memory(sizeof mem, mem);
    FileRStream fileIn;
    FileWStream fileOut;
    StreamIO base;
    struct Row {
        StreamIO* stream;
        // Indexed by the capability number passed to GetCapability, 0 to 5. Numbers outside that
        // range, tested with 6 and -1, must answer 0.
        u32 answers[6];
    };
    // The file streams here are never opened, so their answers must not depend on an open file.
    // The plain StreamIO answers 0 throughout.
    const Row rows[] = {
        {&memory, {4, 1, 1, 1, 0, 1}},
        {&fileIn, {2, 0, 1, 1, 0, 0}},
        {&fileOut, {3, 1, 0, 1, 0, 0}},
        {&base, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        for (i32 q = 0; q < 6; ++q) EXPECT_EQ(row.stream->GetCapability(q), row.answers[q]) << q;
        EXPECT_EQ(row.stream->GetCapability(6), 0u);
        EXPECT_EQ(row.stream->GetCapability(-1), 0u);
    }
}

// ---- FileRStream -------------------------------------------------------------------

// Any sequence of read sizes gives the file's bytes in order, across the
// 2048-byte cache and through the direct reads of 1024 bytes and more.
TEST(FileRStream, ReadSizeSequencesGiveTheFileInOrder) {
    TempDir dir;
    const std::vector<u8> bytes = Pattern(7000);
    const std::string path = dir.Host("seq.bin");
    WriteHostFile(path, bytes);
    const std::vector<std::vector<u32>> sequences = {
        {1}, {7}, {1023}, {1024}, {2047}, {2049}, {3, 2048, 5}, {1000, 1, 1500, 2}, {100, 4096},
    };
    for (const auto& seq : sequences) {
        SCOPED_TRACE(testing::Message() << "first size " << seq[0] << " of " << seq.size());
        FileRStream s(path.c_str());
        EXPECT_EQ(s.GetSize(), 7000u);
        std::vector<u8> got;
        for (std::size_t i = 0;; ++i) {
            // The sizes repeat in a cycle until a read fails. With {3, 2048, 5} the second read
            // starts at 3 and ends at 2051, crossing a cache boundary.
            u32 n = seq[i % seq.size()];
            std::vector<u8> chunk(n);
            bool ok = s.Read(n, chunk.data());
            // A failed read still delivers what was left. With {1024}, six reads give 6144 bytes
            // and the seventh fails with 856. With {7}, 1000 reads use up the file exactly and the
            // next one delivers nothing.
            u32 took = ok ? n : static_cast<u32>(bytes.size() - got.size());
            got.insert(got.end(), chunk.begin(), chunk.begin() + took);
            // Checked after the short read as well, so the position must count bytes delivered,
            // not bytes requested.
            ASSERT_EQ(s.GetPosition(), got.size());
            if (!ok) break;
        }
        EXPECT_EQ(s.GetStatus(), STRM_EOS);
        EXPECT_EQ(got, bytes);
    }
}

TEST(FileRStream, BulkReadEqualsSingleByteReads) {
    TempDir dir;
    const std::vector<u8> bytes = Pattern(5000);
    const std::string path = dir.Host("bulk.bin");
    WriteHostFile(path, bytes);
    FileRStream bulk(path.c_str());
    FileRStream single(path.c_str());
    // An offset that is no multiple of the cache size makes the range 100 to 4195 cross the
    // boundaries at 2048 and 4096.
    ASSERT_TRUE(bulk.SetPosition(100));
    ASSERT_TRUE(single.SetPosition(100));
    std::vector<u8> a(4096), b(4096);
    ASSERT_TRUE(bulk.Read(4096, a.data()));
    for (u32 i = 0; i < 4096; ++i) ASSERT_TRUE(single.Read(1, &b[i])) << i;
    EXPECT_EQ(a, b);
    // Agreement between the two streams would not notice both being wrong in the same way, so the
    // result is also compared with the source data.
    EXPECT_EQ(0, std::memcmp(a.data(), bytes.data() + 100, 4096));
    EXPECT_EQ(bulk.GetPosition(), single.GetPosition());
}

TEST(FileRStream, PositioningInsideAndOutsideTheCache) {
    TempDir dir;
    const std::vector<u8> bytes = Pattern(6000);
    const std::string path = dir.Host("seek.bin");
    WriteHostFile(path, bytes);
    FileRStream s(path.c_str());
    u8 b;
    ASSERT_TRUE(s.Read(1, &b));  // fills the cache with 0..2047
    // The order matters: 2047 is the last byte of the first cache block and 2048 the first one
    // past it, and the final step from 3000 back to 1 needs data from before the current block.
    const u32 targets[] = {2047, 10, 0, 2048, 5999, 3000, 1};
    for (u32 t : targets) {
        ASSERT_TRUE(s.SetPosition(static_cast<i32>(t)));
        EXPECT_EQ(s.GetPosition(), t);
        ASSERT_TRUE(s.Read(1, &b));
        EXPECT_EQ(b, bytes[t]) << t;
    }
    // Unlike the memory stream, a file stream accepts a position past the end and reports it at
    // the next read.
    EXPECT_TRUE(s.SetPosition(7000));  // beyond the end: the next read is short
    EXPECT_FALSE(s.Read(1, &b));
    EXPECT_EQ(s.GetStatus(), STRM_EOS);
    EXPECT_EQ(s.GetSize(), 6000u);
}

TEST(FileRStream, OpenFailuresAndClose) {
    TempDir dir;
    FileRStream missing;
    EXPECT_FALSE(missing.Open(dir.Host("absent.bin").c_str()));
    EXPECT_EQ(missing.GetStatus(), STRM_IO_ERROR);
    // With no file open the size is 0, both after a failed open and after Close.
    EXPECT_EQ(missing.GetSize(), 0u);

    const std::string path = dir.Host("some.bin");
    WriteHostFile(path, Pattern(10));
    FileRStream s(path.c_str());
    EXPECT_EQ(s.GetSize(), 10u);
    s.Close();
    EXPECT_EQ(s.GetStatus(), STRM_CLOSED);
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_TRUE(s.Open(path.c_str()));  // reopening works
    u8 b;
    EXPECT_TRUE(s.Read(1, &b));
}

// ---- FileWStream -------------------------------------------------------------------

TEST(FileWStream, WritesRepositionsAndReplaces) {
    TempDir dir;
    const std::string path = dir.Host("out.bin");
    WriteHostFile(path, Pattern(100));  // replaced, not appended to
    {
        FileWStream s;
        EXPECT_EQ(s.GetStatus(), STRM_CLOSED);
        // Refused because nothing is open yet; the successful Open that follows must clear that
        // state.
        EXPECT_FALSE(s.Write(1, "x"));
        ASSERT_TRUE(s.Open(path.c_str()));
        EXPECT_TRUE(s.Write(6, "abcdef"));
        EXPECT_EQ(s.GetLastCount(), 6u);
        EXPECT_EQ(s.GetPosition(), 6u);
        EXPECT_TRUE(s.SetPosition(2));
        // Overwrites "cd" in place and leaves "ef" after it, so moving back does not cut the file.
        EXPECT_TRUE(s.Write(2, "XY"));
        // With a count of 0 the null pointer is acceptable and the write succeeds.
        EXPECT_TRUE(s.Write(0, nullptr));
        EXPECT_TRUE(s.Flush());
        u8 b;
        EXPECT_FALSE(s.Read(1, &b));
        EXPECT_EQ(s.GetStatus(), STRM_ILLEGAL);
        // The position is 4 here, so a write that slipped through would replace the 'e' expected
        // below.
        EXPECT_FALSE(s.Write(1, "z"));  // illegal is sticky
    }  // closed by the destructor
    const std::vector<u8> expected = {'a', 'b', 'X', 'Y', 'e', 'f'};
    EXPECT_EQ(ReadHostFile(path), expected);
}

TEST(FileWStream, OpenInAMissingDirectoryFails) {
    TempDir dir;
    FileWStream s;
    EXPECT_FALSE(s.Open(dir.Host("no/such/dir/f.bin").c_str()));
    // Path not found is not among the errors mapped to 1.
    EXPECT_EQ(s.GetStatus(), STRM_FAILURE);
}

// ---- the writable-directory check ---------------------------------------------------

class WritableCheck : public testing::Test {
protected:
    // These settings are static and shared by the whole test program, so a value left behind would
    // change how later tests behave.
    void SetUp() override {
        savedList = ResourceManager::writableDirectories;
        // Copies the array whole rather than as a string, so savedStart must not be larger than
        // startDirectory.
        std::memcpy(savedStart, ResourceManager::startDirectory, sizeof savedStart);
        savedLength = ResourceManager::startDirectoryLength;
        savedThrow = assertLog.throwMode;
        savedFlags = assertLog.flags;
    }
    void TearDown() override {
        ResourceManager::writableDirectories = savedList;
        std::memcpy(ResourceManager::startDirectory, savedStart, sizeof savedStart);
        ResourceManager::startDirectoryLength = savedLength;
        assertLog.throwMode = savedThrow;
        assertLog.flags = savedFlags;
    }
    // The text and its length are separate settings, so both are set together.
    static void SetStart(const char* dir) {
        std::snprintf(ResourceManager::startDirectory, sizeof ResourceManager::startDirectory, "%s", dir);
        ResourceManager::startDirectoryLength = static_cast<u32>(std::strlen(dir));
    }

    const char* savedList = nullptr;
    char savedStart[1024] = {};
    u32 savedLength = 0;
    u8 savedThrow = 0;
    u32 savedFlags = 0;
};

TEST_F(WritableCheck, IsWritablePathTable) {
    // Fixed so that the absolute names in the table have a known prefix. "C:\Game\saves\a.dat"
    // counts as "saves\a.dat", and "C:\Game\a.dat" as a name without a directory.
    SetStart("C:\\Game");
    const std::string longName(3000, 'd');
    struct Case {
        const char* list;
        const char* name;
        bool allowed;
    };
    // The list is split at semicolons, and an element has to match the whole directory: "save"
    // does not admit "saves", and "saves\x" does not admit its parent. A null or empty list admits
    // everything, but a null name is refused once the list has content.
    const Case cases[] = {
        {nullptr, "anything\\x.dat", true},
        {"", "anything\\x.dat", true},
        {"saves", "saves\\a.dat", true},
        {"SAVES", "Saves/a.dat", true},        // letter case and '/' do not matter
        {"saves", "other\\a.dat", false},
        {"saves", "a.dat", false},             // no directory is the empty one
        {"saves;;x", "a.dat", true},           // ... which an empty element allows
        {"saves", "C:\\Game\\saves\\a.dat", true},  // under the start directory
        {"saves", "c:/game/SAVES/a.dat", true},
        {"saves", "C:\\Game\\a.dat", false},
        {";saves", "C:\\Game\\a.dat", true},
        {"save", "saves\\a.dat", false},
        {"saves\\x", "saves\\a.dat", false},
        {"a;saves", "saves\\f", true},
        {"a;saves\\deep", "saves\\deep\\f", true},
        {"saves", longName.c_str(), false},   // copied at most 1023 characters
        {"saves", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceManager::IsWritablePath(c.list, c.name), c.allowed)
            << (c.list ? c.list : "(null)") << " / " << (c.name ? std::string(c.name).substr(0, 40) : "(null)");
}

TEST_F(WritableCheck, StartDirectoryIsTheCurrentOne) {
    ResourceManager::CaptureStartDirectory();
    ASSERT_GT(ResourceManager::startDirectoryLength, 0u);
    // Builds an absolute name from the captured text, so the check must recognise that prefix
    // before it compares "saves" with the list.
    std::string name = std::string(ResourceManager::startDirectory) + "\\saves\\game.sav";
    EXPECT_TRUE(ResourceManager::IsWritablePath("saves", name.c_str()));
    EXPECT_FALSE(ResourceManager::IsWritablePath("other", name.c_str()));
}

TEST_F(WritableCheck, FileWStreamChecksOnlyWithAnInstalledList) {
    TempDir dir;
    // Makes the temporary directory the start directory, so that inside counts as lying in "saves"
    // and outside as having no directory.
    SetStart(dir.Host().c_str());
    const std::string inside = dir.Host("saves/ok.bin");
    const std::string outside = dir.Host("bad.bin");
    dir.MakeDir("saves");
    // Makes a fatal report arrive as an AssertException that the test can catch. TearDown restores
    // both settings.
    assertLog.throwMode = 1;
    assertLog.flags = AssertLog::NO_LOG_FILE;

    {
        FileWStream s;  // no list installed: nothing is refused
        EXPECT_TRUE(s.Open(outside.c_str()));
    }
    ResourceManager::writableDirectories = "saves";
    {
        FileWStream s;
        EXPECT_TRUE(s.Open(inside.c_str()));
    }
    {
        // A constructor argument of 0 turns the check off for this stream, so the same path that
        // is refused below opens despite the installed list.
        FileWStream unchecked(0);
        EXPECT_TRUE(unchecked.Open(outside.c_str()));
    }
    try {
        FileWStream s(1);
        s.Open(outside.c_str());
        // Reached just when Open returns normally, which would mean that the refusal was not
        // reported.
        ADD_FAILURE() << "no fatal report";
    } catch (const AssertException& e) {
        EXPECT_STREQ(e.file, "Core\\code\\filwstrm");
        // The reported file and line are compared exactly, so changing either in the stream's
        // report means changing it here too.
        EXPECT_EQ(e.line, 119);
        std::string expected = "Attempted write to file: " + outside + ".\nFile is not in a writable directory.";
        // The message holds at most 199 characters. The fixed text takes 63 of them, so a path
        // longer than 136 characters loses the end of the sentence; cutting the expected text the
        // same way keeps the test independent of where the temporary directory lies.
        EXPECT_EQ(std::string(e.message), expected.substr(0, 199));
    }
}
