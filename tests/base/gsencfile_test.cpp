// Enciphered chunk files: round trip, chunks read on their own, the running
// check value, and what lands on disk.
#include <cstring>
#include <string>
#include <vector>

#include "base/gsencfile.h"
#include "base/volume_fixture.h"

namespace {

using EncryptedFiles = VolumeTest;

constexpr u32 kKey = 0x5EC2E7A1u;

u32 Sum(const std::string& s) {
    u32 sum = 0;
    for (unsigned char c : s) sum += c;
    return sum;
}

u32 ReadU32(GSFile& f) {
    u8 b[4] = {};
    EXPECT_EQ(f.Read(b, 4), 4u);
    return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
           (static_cast<u32>(b[3]) << 24);
}

void WriteU32(GSFile& f, u32 v) {
    const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
    EXPECT_EQ(f.Write(b, 4), 4u);
}

const std::string kBody = std::string("\x06\x00", 2) + "Lake Fixture";  // a version word and a text

// A record laid out as the lake record is: a chunk of fields, then the check
// value written after the chunk has ended.
void WriteRecord(const char* name, u32 key) {
    GSEncryptedFile f;
    ASSERT_TRUE(f.Open(name, "wb", key));
    ASSERT_TRUE(f.BeginChunk("LAK:"));
    ASSERT_EQ(f.Write(kBody.data(), static_cast<u32>(kBody.size())), kBody.size());
    ASSERT_EQ(f.WriteString("Clear Lake", 32), 11u);
    const u32 before = f.GetCheckValue();
    const u32 position = f.GetCipherPosition();
    ASSERT_TRUE(f.EndChunk());
    EXPECT_EQ(f.GetCheckValue(), before);  // kept across the end of the chunk
    EXPECT_EQ(f.GetCipherPosition(), position);
    EXPECT_EQ(before, Sum(kBody) + Sum("Clear Lake"));
    WriteU32(f, before);
    EXPECT_EQ(f.Close(), 0);
}

TEST_F(EncryptedFiles, RoundTripWithCheckWord) {
    WriteRecord("lake.lak", kKey);
    GSEncryptedFile f;
    ASSERT_TRUE(f.Open("lake.lak", "rb", kKey));
    ASSERT_TRUE(f.FindChunk("LAK:", 1));
    std::string body(kBody.size(), '\0');
    ASSERT_EQ(f.Read(body.data(), static_cast<u32>(body.size())), body.size());
    EXPECT_EQ(body, kBody);
    char name[33];
    EXPECT_EQ(f.ReadString(name, 32), 11);
    EXPECT_STREQ(name, "Clear Lake");
    const u32 check = f.GetCheckValue();
    EXPECT_EQ(ReadU32(f), check);
}

TEST_F(EncryptedFiles, TagsAndLengthsStayInTheClearDataDoesNot) {
    WriteRecord("lake.lak", kKey);
    std::vector<u8> raw;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("lake.lak"), &raw));
    const u32 dataLength = static_cast<u32>(kBody.size() + 11);
    ASSERT_EQ(raw.size(), 8 + dataLength + 4);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), "LAK:");
    EXPECT_EQ(raw[4] | (raw[5] << 8) | (raw[6] << 16) | (raw[7] << 24), static_cast<int>(dataLength));
    const std::string stored(raw.begin() + 8, raw.begin() + 8 + static_cast<long>(kBody.size()));
    EXPECT_NE(stored, kBody);
    // Every byte is the plain byte combined with the key byte of its position.
    for (std::size_t i = 0; i < kBody.size(); ++i) {
        EXPECT_EQ(static_cast<u8>(stored[i] ^ kBody[i]), GSEncryptedFile::KeyByte(kKey, static_cast<u32>(i)));
    }
    // A plain chunk reader finds the chunk.
    GSBFile plain("lake.lak", "rb");
    ASSERT_TRUE(plain.FindChunk("LAK:", 1));
    EXPECT_EQ(plain.GetChunkLength(), dataLength);
}

TEST_F(EncryptedFiles, KeyBytesDependOnKeyAndPosition) {
    std::vector<u8> a, b, c;
    for (u32 i = 0; i < 64; ++i) {
        a.push_back(GSEncryptedFile::KeyByte(kKey, i));
        b.push_back(GSEncryptedFile::KeyByte(kKey + 1, i));
        c.push_back(GSEncryptedFile::KeyByte(kKey, i + 64));
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
}

TEST_F(EncryptedFiles, AChunkReadsWithoutTheEarlierOnes) {
    const std::string first = "first chunk data", second = "second chunk", inner = "nested";
    {
        GSEncryptedFile f;
        ASSERT_TRUE(f.Open("two.bin", "wb", kKey));
        ASSERT_TRUE(f.BeginChunk("ONE:"));
        ASSERT_EQ(f.Write(first.data(), static_cast<u32>(first.size())), first.size());
        ASSERT_TRUE(f.EndChunk());
        ASSERT_TRUE(f.BeginChunk("TWO:"));
        ASSERT_EQ(f.Write(second.data(), static_cast<u32>(second.size())), second.size());
        ASSERT_TRUE(f.EndChunk());
        ASSERT_TRUE(f.BeginChunk("GRP:"));
        ASSERT_TRUE(f.BeginChunk("SUB:"));
        ASSERT_EQ(f.Write(inner.data(), static_cast<u32>(inner.size())), inner.size());
        ASSERT_TRUE(f.EndChunk());
        ASSERT_TRUE(f.EndChunk());
    }
    struct Case {
        const char* path;
        std::string data;
    };
    const Case cases[] = {{"TWO:", second}, {"GRP:SUB:", inner}, {"ONE:", first}};
    GSEncryptedFile f;
    ASSERT_TRUE(f.Open("two.bin", "rb", kKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(f.FindChunk(c.path, 1));
        EXPECT_EQ(f.GetCipherPosition(), 0u);
        EXPECT_EQ(f.GetCheckValue(), 0u);
        std::string got(c.data.size(), '\0');
        ASSERT_EQ(f.Read(got.data(), static_cast<u32>(got.size())), got.size());
        EXPECT_EQ(got, c.data);
        EXPECT_EQ(f.GetCheckValue(), Sum(c.data));
    }
}

TEST_F(EncryptedFiles, CheckValueCatchesDamageAndWrongKeys) {
    WriteRecord("lake.lak", kKey);
    auto verify = [](u32 key) {
        GSEncryptedFile f;
        if (!f.Open("lake.lak", "rb", key) || !f.FindChunk("LAK:", 1)) return false;
        std::string body(kBody.size() + 11, '\0');
        if (f.Read(body.data(), static_cast<u32>(body.size())) != body.size()) return false;
        const u32 check = f.GetCheckValue();
        return ReadU32(f) == check;
    };
    EXPECT_TRUE(verify(kKey));
    EXPECT_FALSE(verify(kKey ^ 0x100));

    std::vector<u8> raw;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("lake.lak"), &raw));
    raw[8 + 5] ^= 0x01;  // one data bit
    ASSERT_TRUE(gsv::WriteHostFile(dir.Host("lake.lak"), raw));
    EXPECT_FALSE(verify(kKey));
}

TEST_F(EncryptedFiles, OpenKeepsTheKeyOfAnOpenFile) {
    WriteRecord("lake.lak", kKey);
    GSEncryptedFile f;
    ASSERT_TRUE(f.Open("lake.lak", "rb", kKey));
    EXPECT_FALSE(f.Open("lake.lak", "rb", 1234));  // already open: key unchanged
    ASSERT_TRUE(f.FindChunk("LAK:", 1));
    std::string body(kBody.size(), '\0');
    ASSERT_EQ(f.Read(body.data(), static_cast<u32>(body.size())), body.size());
    EXPECT_EQ(body, kBody);
}

TEST_F(EncryptedFiles, RecordInsideAVolume) {
    WriteRecord("lake.lak", kKey);
    std::vector<u8> raw;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("lake.lak"), &raw));
    std::string error;
    ASSERT_TRUE(gsv::WriteVolume(dir.Host("Clear.gsv"), {{"Clear.LAK", raw}, {"other.bin", {1, 2, 3}}}, &error))
        << error;
    GSEncryptedFile f;
    ASSERT_TRUE(f.Open((dir.Program("Clear.gsv") + "|Clear.lak").c_str(), "rb", kKey));
    ASSERT_TRUE(f.FindChunk("LAK:", 1));
    std::string body(kBody.size(), '\0');
    ASSERT_EQ(f.Read(body.data(), static_cast<u32>(body.size())), body.size());
    EXPECT_EQ(body, kBody);
}

}  // namespace
