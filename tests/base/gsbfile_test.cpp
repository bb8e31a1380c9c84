// Tagged-chunk files: writing nested chunks, searching by tag path and
// occurrence, and chunk files inside volume members.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/gsbfile.h"
#include "base/volume_fixture.h"

namespace {

using ChunkFiles = VolumeTest;

u32 U32At(const std::vector<u8>& b, std::size_t at) {
    return static_cast<u32>(b[at]) | (static_cast<u32>(b[at + 1]) << 8) | (static_cast<u32>(b[at + 2]) << 16) |
           (static_cast<u32>(b[at + 3]) << 24);
}

void Chunk(GSBFile& f, const char* tag, const std::string& data) {
    ASSERT_TRUE(f.BeginChunk(tag)) << tag;
    ASSERT_EQ(f.Write(data.data(), static_cast<u32>(data.size())), data.size());
    ASSERT_TRUE(f.EndChunk()) << tag;
}

// The data of the chunk the file stands on.
std::string ChunkData(GSBFile& f) {
    std::string s(f.GetChunkLength(), '\0');
    if (!s.empty()) {
        EXPECT_EQ(f.Read(s.data(), static_cast<u32>(s.size())), s.size());
    }
    return s;
}

TEST_F(ChunkFiles, NestedChunkLayout) {
    {
        GSBFile f("itf.bin", "wb");
        ASSERT_TRUE(f.IsOpen());
        ASSERT_TRUE(f.BeginChunk("ITF:"));
        Chunk(f, "INF:", "abc");
        Chunk(f, "BTN:", "de");
        EXPECT_EQ(f.GetOpenChunks(), 1u);
        ASSERT_TRUE(f.EndChunk());
        EXPECT_FALSE(f.EndChunk());
    }
    std::vector<u8> b;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("itf.bin"), &b));
    ASSERT_EQ(b.size(), 29u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ITF:");
    EXPECT_EQ(U32At(b, 4), 0x80000015u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "INF:");
    EXPECT_EQ(U32At(b, 12), 3u);
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 19), "abc");
    EXPECT_EQ(std::string(b.begin() + 19, b.begin() + 23), "BTN:");
    EXPECT_EQ(U32At(b, 23), 2u);
    EXPECT_EQ(std::string(b.begin() + 27, b.end()), "de");
}

TEST_F(ChunkFiles, BeginChunkRefusals) {
    GSBFile f("r.bin", "w+b");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_FALSE(f.BeginChunk("ABC"));
    EXPECT_FALSE(f.BeginChunk("ABCDE"));
    EXPECT_FALSE(f.BeginChunk(nullptr));
    EXPECT_EQ(f.Tell(), 0);
    ASSERT_TRUE(f.BeginChunk("ONE:"));
    ASSERT_TRUE(f.BeginChunk("TWO:"));
    EXPECT_FALSE(f.BeginChunk("THR:"));  // at depth 2
    EXPECT_EQ(f.Tell(), 16);
    EXPECT_EQ(f.Close(), 0);  // ends both chunks
    std::vector<u8> b;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("r.bin"), &b));
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(U32At(b, 4), 0x80000008u);
    EXPECT_EQ(U32At(b, 12), 0u);

    GSBFile closed;
    EXPECT_FALSE(closed.BeginChunk("ONE:"));
    EXPECT_FALSE(closed.EndChunk());
}

TEST_F(ChunkFiles, DestructorEndsOpenChunks) {
    {
        GSBFile f("d.bin", "wb");
        ASSERT_TRUE(f.BeginChunk("OUT:"));
        ASSERT_TRUE(f.BeginChunk("INN:"));
        ASSERT_EQ(f.Write("xyz", 3), 3u);
    }
    GSBFile r("d.bin", "rb");
    ASSERT_TRUE(r.FindChunk("OUT:INN:", 1));
    EXPECT_EQ(ChunkData(r), "xyz");
    ASSERT_TRUE(r.FindChunk("OUT:", 1));
    EXPECT_EQ(r.GetChunkLength(), 11u);
}

// ITF:{INF:"inf" BTN:"b1" BTN:"b2"} INF:"top" DAT:"d1" DAT:"d2" DAT:"d3"
void WriteSample(const char* name) {
    GSBFile f(name, "wb");
    ASSERT_TRUE(f.IsOpen());
    ASSERT_TRUE(f.BeginChunk("ITF:"));
    Chunk(f, "INF:", "inf");
    Chunk(f, "BTN:", "b1");
    Chunk(f, "BTN:", "b2");
    ASSERT_TRUE(f.EndChunk());
    Chunk(f, "INF:", "top");
    Chunk(f, "DAT:", "d1");
    Chunk(f, "DAT:", "d2");
    Chunk(f, "DAT:", "d3");
}

struct Step {
    const char* path;
    i32 n;
    const char* data;  // null: the search fails; "?": any data
};

void RunSteps(GSBFile& f, const std::vector<Step>& steps) {
    std::string last;
    i32 lastPos = f.Tell();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(std::to_string(i) + ": " + s.path + " " + std::to_string(s.n));
        const bool ok = f.FindChunk(s.path, s.n);
        if (!s.data) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(f.Tell(), lastPos);  // left where it was
            continue;
        }
        ASSERT_TRUE(ok);
        lastPos = f.Tell();
        if (std::strcmp(s.data, "?") != 0) {
            EXPECT_EQ(ChunkData(f), s.data);
        }
        f.Seek(lastPos, 0);
    }
}

TEST_F(ChunkFiles, FindChunkOccurrenceSequences) {
    WriteSample("s.bin");
    const std::vector<std::vector<Step>> sequences = {
        // The buttons one after another; a third is not there.
        {{"ITF:BTN:", 1, "b1"}, {"ITF:BTN:", 0, "b2"}, {"ITF:BTN:", 0, nullptr}, {"ITF:BTN:", 3, nullptr},
         {"ITF:BTN:", 2, "b2"}},
        // A one-tag path finds only top-level chunks.
        {{"INF:", 1, "top"}, {"ITF:INF:", 1, "inf"}, {"INF:", 2, nullptr}, {"INF:", 0, "top"}},
        // Forward, backward and repeated occurrences.
        {{"DAT:", 1, "d1"}, {"DAT:", 3, "d3"}, {"DAT:", 2, "d2"}, {"DAT:", 2, "d2"}, {"DAT:", 0, "d3"},
         {"DAT:", 0, nullptr}, {"DAT:", 1, "d1"}},
        // From one tag path to another: n = 0 goes on from here.
        {{"ITF:", 1, "?"}, {"ITF:BTN:", 0, "b1"}, {"DAT:", 0, "d1"}, {"ITF:BTN:", 0, nullptr},
         {"ITF:BTN:", 2, "b2"}, {"INF:", 0, "top"}},
        // Bad tag paths and occurrences.
        {{"DAT", 1, nullptr}, {"DAT:X", 1, nullptr}, {"DAT:", -1, nullptr}, {"NOPE", 1, nullptr},
         {"DAT:", 2, "d2"}},
    };
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i));
        GSBFile f("s.bin", "rb");
        ASSERT_TRUE(f.IsOpen());
        RunSteps(f, sequences[i]);
    }
}

TEST_F(ChunkFiles, ReadingPartOfAChunkDoesNotDisturbTheSearch) {
    WriteSample("s.bin");
    GSBFile f("s.bin", "rb");
    ASSERT_TRUE(f.FindChunk("DAT:", 1));
    char c;
    ASSERT_EQ(f.Read(&c, 1), 1u);  // part of "d1"
    ASSERT_TRUE(f.FindChunk("DAT:", 0));
    EXPECT_EQ(ChunkData(f), "d2");
    EXPECT_EQ(f.GetChunkOffset(), static_cast<u32>(f.Tell() - 2));
}

std::vector<u8> Header(const char* tag, u32 length) {
    std::vector<u8> b(tag, tag + 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(length >> (8 * i)));
    return b;
}

void Append(std::vector<u8>& b, const std::vector<u8>& more) { b.insert(b.end(), more.begin(), more.end()); }

TEST_F(ChunkFiles, SubChunksFollowDataReadFromTheFrontOfTheirParent) {
    // ITF:{"GS" "hdr" BTN:"b1" BTN:"b2"}: the walk starts where the reader
    // stands, not at the parent's first byte.
    std::vector<u8> bytes = Header("ITF:", 0x80000000u | 25);
    Append(bytes, {'G', 'S', 'h', 'd', 'r'});
    Append(bytes, Header("BTN:", 2));
    Append(bytes, {'b', '1'});
    Append(bytes, Header("BTN:", 2));
    Append(bytes, {'b', '2'});
    ASSERT_EQ(bytes.size(), 33u);
    ASSERT_TRUE(gsv::WriteHostFile(dir.Host("gs.bin"), bytes));
    for (const bool readAll : {false, true}) {
        SCOPED_TRACE(readAll ? "the parent read to its end" : "the header read");
        GSBFile f("gs.bin", "rb");
        ASSERT_TRUE(f.FindChunk("ITF:", 1));
        char data[25];
        ASSERT_EQ(f.Read(data, readAll ? 25 : 5), readAll ? 25u : 5u);
        if (readAll) {
            EXPECT_FALSE(f.FindChunk("ITF:BTN:", 0));
            EXPECT_EQ(f.Tell(), 33);
            continue;
        }
        ASSERT_TRUE(f.FindChunk("ITF:BTN:", 0));
        EXPECT_EQ(ChunkData(f), "b1");
        ASSERT_TRUE(f.FindChunk("ITF:BTN:", 0));
        EXPECT_EQ(ChunkData(f), "b2");
        EXPECT_FALSE(f.FindChunk("ITF:BTN:", 0));
    }
}

TEST_F(ChunkFiles, MalformedChunkFilesFailCleanly) {
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* path;
    };
    std::vector<u8> deep = Header("ONE:", 0x80000000u | 24);
    Append(deep, Header("TWO:", 0x80000000u | 16));
    Append(deep, Header("THR:", 0x80000000u | 8));
    Append(deep, Header("XXX:", 0));
    std::vector<u8> huge = Header("BIG:", 0x7FFFFFF0u);
    Append(huge, Header("END:", 0));
    std::vector<u8> cut = Header("AAA:", 0);
    Append(cut, {'B', 'B', 'B'});
    std::vector<u8> notTag = {0x01, 'A', 'B', 'C', 0, 0, 0, 0};
    std::vector<u8> oddTag = Header("A B:", 0);
    const Case cases[] = {
        {"three levels", deep, "XXX:"},
        {"length beyond the file", huge, "END:"},
        {"header cut short", cut, "BBB:"},
        {"not a chunk file", notTag, "ABC:"},
        {"blank in the first tag", oddTag, "A B:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gsv::WriteHostFile(dir.Host("bad.bin"), c.bytes));
        GSBFile f("bad.bin", "rb");
        ASSERT_TRUE(f.IsOpen());
        EXPECT_FALSE(f.FindChunk(c.path, 1));
        EXPECT_EQ(f.Tell(), 0);
        EXPECT_FALSE(f.FindChunk(c.path, 0));
        EXPECT_EQ(f.Tell(), 0);
    }
    // Two levels of the deep file are fine.
    ASSERT_TRUE(gsv::WriteHostFile(dir.Host("bad.bin"), deep));
    GSBFile f("bad.bin", "rb");
    EXPECT_TRUE(f.FindChunk("ONE:TWO:", 1));
    EXPECT_EQ(f.Tell(), 16);
}

TEST_F(ChunkFiles, ChunkFileInsideAVolumeMember) {
    WriteSample("s.bin");
    std::vector<u8> sample;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("s.bin"), &sample));
    // The next member looks like more chunks; the search must stop at the
    // member's end.
    std::vector<u8> decoy = Header("DAT:", 2);
    Append(decoy, {'z', 'z'});
    std::vector<gsv::Member> members = {{"sample.bin", sample}, {"decoy.bin", decoy}};
    std::string error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("c.gsv"), members, &error)) << error;
    ASSERT_TRUE(GSVolume::Add(dir.Program("c.gsv").c_str(), 1));
    std::remove(dir.Host("s.bin").c_str());

    GSBFile f("sample.bin", "rb");
    ASSERT_TRUE(f.IsMember());
    RunSteps(f, {{"ITF:BTN:", 2, "b2"}, {"DAT:", 3, "d3"}, {"DAT:", 0, nullptr}, {"INF:", 1, "top"}});
    GSBFile g((dir.Program("c.gsv") + "|decoy.bin").c_str(), "rb");
    ASSERT_TRUE(g.IsMember());
    RunSteps(g, {{"DAT:", 1, "zz"}, {"DAT:", 0, nullptr}});
}

}  // namespace
