// Lake records: the version-6 round trip, older layouts built byte by byte,
// kept and skipped points, the check word, the bounds table, generated
// species of the oldest records, and malformed records refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "base/gsencfile.h"
#include "base/volume_fixture.h"
#include "core/assertlog.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "wiring/answers.h"

namespace {

using namespace world;

// A record's plain chunk data, laid out field by field for one version.
struct Image {
    // Bytes gather here in file order. Nothing is aligned or padded, so the order of the calls
    // alone fixes the offset of each field.
    std::vector<u8> b;
    // The low byte goes first and bits above 16 are dropped: 4242 (0x1092) becomes 92 10.
    void U16(u32 v) { b.push_back(u8(v)), b.push_back(u8(v >> 8)); }
    void U32(u32 v) { U16(v & 0xFFFF), U16(v >> 16); }
    // Copies the bit pattern rather than the value, so a float comes back exactly and the tests
    // can compare it with EXPECT_EQ.
    void F32(f32 v) {
        u32 u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()), b.push_back(0); }
    // Leaves out the closing NUL that Str adds, which lets a test build a string that never ends.
    void Raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
    void Zero(u32 n) { b.insert(b.end(), n, 0); }
};

// The number of entries written and the count word are set separately, so a test can make them
// disagree. The defaults give a well-formed version-6 record of 636 bytes.
struct Layout {
    u16 version = 6;
    u32 holes = 2;      // entries written (counted versions) or used (fixed block)
    u32 starts = 1;
    // Stored in 16 bits, and only from version 4 on; earlier layouts have no word to put it in.
    u32 holeCount = ~0u;  // the count word; ~0: holes
    u32 startCount = ~0u;
    u32 oldStartBlock = 10;  // start entries before version 4 (no count word)
};

// Species slot i holds species i + 1, record weight 100 + i.
Image Build(const Layout& l) {
    // The order and width of the writes below are the record format. With the default layout the
    // version, names and first floats take 56 bytes, season rows A end at 152, rows B at 328 and
    // the species at 544.
    Image m;
    m.U16(l.version);
    if (l.version >= 2) m.Str("Fixture Pond"), m.Str("The Fixture Pond");
    m.F32(12.5f);
    m.Str("Fixture");
    m.F32(60.0f), m.F32(3.0f), m.F32(1.25f);
    if (l.version >= 3) {
        // Values run on through the four rows of 12, so row s, column w holds 12 * s + w; the
        // last, [3][11], is 47.
        for (u32 i = 0; i < 48; ++i) m.U16(i);  // season rows A
        for (u32 s = 0; s < 4; ++s) {           // season rows B
            m.F32(6.0f + s), m.U32(7), m.F32(13.0f), m.F32(12.0f), m.F32(90.0f);
            m.F32(2.0f), m.F32(3.0f), m.F32(30.0f), m.U32(1), m.U32(9), m.U32(4);
        }
    }
    // Versions 1 and 2 carry 16 slots as well, although their readers are expected to generate the
    // species. The bytes must still be there for the later fields to line up.
    const u32 slots = l.version >= 5 ? 18 : 16;
    for (u32 i = 0; i < slots; ++i) m.U32(i + 1), m.U16(100 + i), m.U16(80), m.U16(40), m.U16(50);
    if (l.version >= 4) m.U16(l.holeCount == ~0u ? l.holes : l.holeCount);
    // Before version 4 the block is always 50 entries of 12 bytes and no count is written, so zero
    // entries are the only sign of where the used ones end.
    const u32 holeEntries = l.version >= 4 ? l.holes : 50;
    for (u32 i = 0; i < holeEntries; ++i) {
        const bool used = i < l.holes;
        // Entry 0 starts at 1000 and 2000, so a used hole is never all zeros, and its values tell
        // which index it came from: hole 49 is {1049, 2049, 49}.
        m.U32(used ? 1000 + i : 0), m.U32(used ? 2000 + i : 0), m.U32(used ? i % 360 : 0);
    }
    // The lake id and, last, the list order key. They come right after the holes, so a wrong
    // number of skipped holes shows up here first.
    m.U32(4242), m.U32(1), m.U32(7);
    for (u32 i = 0; i < 6; ++i) m.U32(30 + i);
    if (l.version >= 4) m.U16(l.startCount == ~0u ? l.starts : l.startCount);
    // For versions before 4 nothing follows this block and its length is not stored, so it runs to
    // the end of the chunk. That is why blocks of 2, 10 and 120 entries are all valid.
    const u32 startEntries = l.version >= 4 ? l.starts : l.oldStartBlock;
    for (u32 i = 0; i < startEntries; ++i) {
        const bool used = i < l.starts;
        m.U32(used ? 500 + i : 0), m.U32(used ? 600 + i : 0), m.U32(used ? 90 : 0);
    }
    if (l.version >= 6) m.F32(1.0f), m.F32(2.0f), m.F32(3.0f), m.F32(4.0f);
    return m;
}

// Points the process-wide state that lake records touch at the test's own directory and puts it
// back afterwards, so the tests do not depend on the order they run in.
class LakeDataTest : public VolumeTest {
protected:
    void SetUp() override {
        // Comes first because dir, used below for the log path, belongs to the base fixture.
        VolumeTest::SetUp();
        // The ids handed to the oldest records advance with each read across the whole process.
        // Without this reset the exact ids expected below would depend on earlier tests.
        ResetGeneratedLakeIds();
        savedFlags = assertLog.flags;
        std::memcpy(savedPath, assertLog.path, sizeof savedPath);
        const std::string log = dir.Program("assert.log");
        std::snprintf(assertLog.path, sizeof assertLog.path, "%s", log.c_str());
        // Replaces the whole flag word instead of adding a bit, so settings from outside cannot
        // change how the check-word test logs.
        assertLog.flags = AssertLog::NO_MESSAGE_BOX;
    }
    void TearDown() override {
        assertLog.flags = savedFlags;
        std::memcpy(assertLog.path, savedPath, sizeof savedPath);
        gAppWorldHooks = AppWorldHooks{};
        // Tests aim this pointer and the current record at their own local objects, which are gone
        // by now. Leaving either set would hand the next test a dangling pointer.
        world::gLake = nullptr;
        SetCurrentLakeData(nullptr);
        VolumeTest::TearDown();
    }

    // Writes the image as an enciphered record; checkDelta spoils the check word.
    // after: bytes that follow the check word.
    void WriteImage(const char* file, const Image& m, u32 checkDelta = 0, bool withCheck = true,
                    const std::string& after = "") {
        GSEncryptedFile f;
        // A failed ASSERT in this helper returns from the helper only. The calling test goes on,
        // already marked as failed.
        ASSERT_TRUE(f.Open(file, "wb", kLakeCipherKey));
        ASSERT_TRUE(f.BeginChunk(kLakeChunkTag));
        ASSERT_EQ(f.Write(m.b.data(), u32(m.b.size())), m.b.size());
        ASSERT_TRUE(f.EndChunk());
        // Taken once the chunk is closed and before the word itself is written, so it covers the
        // image as given. Even a damaged image thus gets a matching word unless checkDelta is set.
        const u32 check = f.GetCheckValue() + checkDelta;
        if (withCheck) {
            ASSERT_EQ(f.Write(&check, 4), 4u);
        }
        if (!after.empty()) {
            ASSERT_EQ(f.Write(after.data(), u32(after.size())), after.size());
        }
        ASSERT_EQ(f.Close(), 0);
    }

    u32 savedFlags = 0;
    char savedPath[AssertLog::PATH_SIZE] = {};
};

// Gives nearly every field its own value, some of them negative, so that swapped fields or a lost
// sign fail the comparison. The version and bounds are left at their defaults for the tests to
// deal with.
LakeData Filled() {
    LakeData d;
    std::strcpy(d.displayName, "Kovra Test Water");
    std::strcpy(d.description, "A made-up reservoir for the tests");
    std::strcpy(d.volumeName, "KovraTest");
    d.baseWaterLevel = 31.75f;
    d.outboardClockRate = 64.0f, d.referenceHeight = 2.5f, d.travelDistanceFactor = 0.8f;
    for (u32 s = 0; s < 4; ++s) {
        // Runs from -20 at [0][0] to 291 at [3][11], covering both signs of the 16-bit field.
        for (u32 w = 0; w < 12; ++w) d.seasonRowsA[s][w] = i16(s * 100 + w - 20);
        d.seasonRowsB[s] = {4.5f + s, 11, 32.0f, 31.0f, 120.0f, 1.0f, 5.0f, 30.0f, 2, 0xDEADBEEF, 4};
    }
    for (u32 i = 0; i < 18; ++i) d.species[i] = {i32(i), i16(200 + i), i16(150), i16(60), i16(5 * i)};
    // Must equal the number of entries filled in below, since ExpectSameFields compares only that
    // many.
    d.holeCount = 5;
    for (u32 i = 0; i < 5; ++i) d.holes[i] = {i32(100 * i + 1), -i32(i), i32(45 * i)};
    d.lakeId = 777001, d.winterAllowed = 1, d.listOrderKey = -3;
    for (u32 i = 0; i < 6; ++i) d.origin[i] = i32(10 + i);
    d.startCount = 3;
    for (u32 i = 0; i < 3; ++i) d.starts[i] = {i32(8000 + i), i32(6000 - i), i32(180 * i)};
    return d;
}

void ExpectSameFields(const LakeRecord& a, const LakeRecord& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_STREQ(a.displayName, b.displayName);
    EXPECT_STREQ(a.description, b.description);
    EXPECT_STREQ(a.volumeName, b.volumeName);
    EXPECT_EQ(a.baseWaterLevel, b.baseWaterLevel);
    EXPECT_EQ(a.outboardClockRate, b.outboardClockRate);
    EXPECT_EQ(a.referenceHeight, b.referenceHeight);
    EXPECT_EQ(a.travelDistanceFactor, b.travelDistanceFactor);
    EXPECT_EQ(0, std::memcmp(a.seasonRowsA, b.seasonRowsA, sizeof a.seasonRowsA));
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(a.seasonRowsB[s], b.seasonRowsB[s]) << s;
    for (u32 i = 0; i < 18; ++i) EXPECT_EQ(a.species[i], b.species[i]) << i;
    // ASSERT rather than EXPECT: the loop below is bounded by a's count, so with unequal counts it
    // would compare entries that b does not use.
    ASSERT_EQ(a.holeCount, b.holeCount);
    for (u32 i = 0; i < a.holeCount; ++i) EXPECT_EQ(a.holes[i], b.holes[i]) << i;
    EXPECT_EQ(a.lakeId, b.lakeId);
    EXPECT_EQ(a.winterAllowed, b.winterAllowed);
    EXPECT_EQ(a.listOrderKey, b.listOrderKey);
    EXPECT_EQ(0, std::memcmp(a.origin, b.origin, sizeof a.origin));
    ASSERT_EQ(a.startCount, b.startCount);
    for (u32 i = 0; i < a.startCount; ++i) EXPECT_EQ(a.starts[i], b.starts[i]) << i;
    EXPECT_EQ(0, std::memcmp(a.bounds, b.bounds, sizeof a.bounds));
}

TEST_F(LakeDataTest, VersionSixRoundTrip) {
    LakeData written = Filled();
    written.bounds[0] = 5.0f;  // not a table lake: the writer stores the edge
    ASSERT_TRUE(written.Write("KovraTest"));
    // The record read back carries the version from the file, so the expected one has to be set by
    // hand before the two are compared.
    written.version = kLakeVersion;
    // Write changes the record it is called on as well as the file: the 5.0 set above has already
    // become -1.
    for (f32 b : written.bounds) EXPECT_EQ(b, -1.0f);
    EXPECT_TRUE(dir.Exists("KovraTest.LAK"));
    LakeData read;
    ASSERT_TRUE(read.Read("KovraTest.gsv"));  // the extension is replaced
    ExpectSameFields(read, written);
    // A failed check word does not make Read fail; it shows only as this id, so a successful Read
    // has to be followed by this test.
    EXPECT_NE(read.lakeId, kLakeCorruptedId);
}

TEST_F(LakeDataTest, EmptyNamesTakeTheLakeNameAndLongNamesAreRefused) {
    LakeData d = Filled();
    // Only the display name is emptied, yet the description is expected to be replaced too,
    // although it still holds its own text when written.
    d.displayName[0] = 0;
    ASSERT_TRUE(d.Write("Ridgeway.lak"));
    LakeData read;
    ASSERT_TRUE(read.Read("Ridgeway"));
    EXPECT_STREQ(read.displayName, "Ridgeway");
    EXPECT_STREQ(read.description, "Ridgeway");

    // Fills the buffer exactly: kLakeDisplayNameMax - 1 characters and the closing NUL.
    const std::string longest(kLakeDisplayNameMax - 1, 'n');
    std::strcpy(d.displayName, longest.c_str());
    ASSERT_TRUE(d.Write("Longest"));
    ASSERT_TRUE(read.Read("Longest"));
    EXPECT_EQ(std::string(read.displayName), longest);
    std::strcpy(d.displayName, (longest + "x").c_str());  // no room left for its NUL
    EXPECT_FALSE(d.Write("TooLong"));
    EXPECT_FALSE(dir.Exists("TooLong.LAK"));
    EXPECT_FALSE(Filled().Write("nodir\\Lake"));  // the file cannot be made
}

TEST_F(LakeDataTest, OlderLayouts) {
    struct Case {
        u16 version;
        u32 slots;  // 0: generated from the name
        bool seasons;
        bool bounds;
        u32 oldStartBlock = 10;
    };
    const Case cases[] = {
        {1, 0, false, false},       {2, 0, false, false}, {3, 16, true, false},
        {3, 16, true, false, 2},    // the start block as long as its entries in use
        {3, 16, true, false, 120},  // longer than the entries kept
        {4, 16, true, false},       {5, 18, true, false}, {6, 18, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", start block " << c.oldStartBlock);
        Layout l;
        l.version = c.version;
        l.holes = 3;
        l.starts = 2;
        l.oldStartBlock = c.oldStartBlock;
        WriteImage("Old.LAK", Build(l));
        LakeData d;
        ASSERT_TRUE(d.Read("Old"));
        // The check word follows the chunk, so a reader that consumed too much or too little of an
        // old block would compare the wrong bytes and mark the record.
        EXPECT_NE(d.lakeId, kLakeCorruptedId) << "read out of step with its check word";
        EXPECT_EQ(d.version, c.version);
        EXPECT_STREQ(d.displayName, c.version >= 3 ? "Fixture Pond" : "Old");  // older ones are named by the file
        EXPECT_STREQ(d.volumeName, "Fixture");
        EXPECT_EQ(d.travelDistanceFactor, 1.25f);
        EXPECT_EQ(d.seasonRowsA[3][11], c.seasons ? 47 : 0);
        // Depth is the first float of a row, 6 + s, so row 2 gives 8. Records without season rows
        // must leave zeros.
        EXPECT_EQ(d.seasonRowsB[2].depth, c.seasons ? 8.0f : 0.0f);
        EXPECT_EQ(d.seasonRowsB[3].clarityHigh, c.seasons ? 4u : 0u);
        if (c.slots != 0) {
            // Slot i holds species i + 1, so the last stored slot holds the slot count itself: 16
            // or 18. With 16 stored, the two slots beyond must read as empty. Versions 1 and 2
            // skip this, since both species and id are generated.
            EXPECT_EQ(d.species[c.slots - 1].species, i32(c.slots));
            if (c.slots < 18) {
                EXPECT_EQ(d.species[17].species, kNoSpecies);
            }
            EXPECT_EQ(d.lakeId, 4242u);
        }
        // For versions 1 to 3 this 3 has to be worked out from a block of 50 entries, 47 of them
        // zero.
        EXPECT_EQ(d.holeCount, 3u);
        EXPECT_EQ(d.holes[2], (LakePoint{1002, 2002, 2}));
        EXPECT_EQ(d.listOrderKey, 7);
        EXPECT_EQ(d.origin[5], 35);
        EXPECT_EQ(d.startCount, 2u);
        EXPECT_EQ(d.starts[1], (LakePoint{501, 601, 90}));
        const f32 want = c.bounds ? 1.0f : -1.0f;
        EXPECT_EQ(d.bounds[0], want);
        EXPECT_EQ(d.bounds[3], c.bounds ? 4.0f : -1.0f);
    }
}

TEST_F(LakeDataTest, PointsBeyondTheKeptNumberAreSkipped) {
    Layout l;
    // Ten more than the 50 holes kept; the 104 starts are four more than the 100 kept. The surplus
    // must be read past, not left in the stream.
    l.holes = 60;
    l.starts = 104;
    WriteImage("Many.LAK", Build(l));
    LakeData d;
    ASSERT_TRUE(d.Read("Many"));
    EXPECT_EQ(d.holeCount, 50u);
    EXPECT_EQ(d.holes[49], (LakePoint{1049, 2049, 49}));
    EXPECT_EQ(d.lakeId, 4242u);  // the fields after the skipped entries line up
    EXPECT_EQ(d.startCount, 100u);
    EXPECT_EQ(d.starts[99], (LakePoint{599, 699, 90}));
    // The bounds come after the four surplus starts, so the right value here shows those were
    // skipped in full.
    EXPECT_EQ(d.bounds[2], 3.0f);
    EXPECT_NE(d.lakeId, kLakeCorruptedId);

    // Written back, only 50 holes are stored.
    ASSERT_TRUE(d.Write("Back"));
    LakeData back;
    ASSERT_TRUE(back.Read("Back"));
    EXPECT_EQ(back.holeCount, 50u);
    EXPECT_EQ(back.startCount, 100u);
}

TEST_F(LakeDataTest, CheckWordMismatchMarksTheRecordAndLogsTheFile) {
    // A delta of 1 leaves the chunk intact and spoils only the word after it, so every field still
    // parses.
    WriteImage("Spoilt.LAK", Build(Layout{}), 1);
    LakeData d;
    ASSERT_TRUE(d.Read("Spoilt"));
    EXPECT_EQ(d.lakeId, kLakeCorruptedId);
    EXPECT_STREQ(d.displayName, "Fixture Pond");  // the fields read stay
    EXPECT_EQ(d.holeCount, 2u);
    EXPECT_NE(dir.Read("assert.log").find("Spoilt.LAK"), std::string::npos);

    // The hook's default answer, before wiring. The steps below then go through no current record,
    // a marked record and a good one, in that order.
    EXPECT_EQ(gAppWorldHooks.LakeDataIntegrity(), 0);
    wiring::WireAppFromWorld();
    EXPECT_EQ(gAppWorldHooks.LakeDataIntegrity(), 0);  // no current record
    SetCurrentLakeData(&d);
    EXPECT_EQ(gAppWorldHooks.LakeDataIntegrity(), i32(kLakeCorruptedId));
    LakeData good;
    WriteImage("Good.LAK", Build(Layout{}));
    ASSERT_TRUE(good.Read("Good"));
    SetCurrentLakeData(&good);
    EXPECT_EQ(gAppWorldHooks.LakeDataIntegrity(), 4242);
}

TEST_F(LakeDataTest, WriterStoresTheBoundsOfTheTable) {
    struct Case {
        const char* name;
        f32 want[4];
    };
    const Case cases[] = {{"Champlain", {-1, 179, -1, 12620}},
                          {"bullshoals", {233, 175, 16390, 12500}},  // any letter case
                          {"Winnebago", {239, -1, -1, -1}},
                          {"Nowhere Pond", {-1, -1, -1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LakeData d = Filled();
        // The table is searched by the display name, not the file name: the file is called Bounds
        // in every case.
        std::strcpy(d.displayName, c.name);
        // A value found in no row, so a bound the writer failed to set would show up as 77.
        for (f32& b : d.bounds) b = 77.0f;
        ASSERT_TRUE(d.Write("Bounds"));
        LakeData read;
        ASSERT_TRUE(read.Read("Bounds"));
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(read.bounds[i], c.want[i]) << i;
            EXPECT_EQ(d.bounds[i], c.want[i]) << i;
        }
    }
    EXPECT_EQ(FindBoundsOverride(nullptr), nullptr);
    // The whole name has to match; a table name at the start of a longer one is not enough.
    EXPECT_EQ(FindBoundsOverride("Champlain Lake"), nullptr);
}

TEST_F(LakeDataTest, MalformedRecordsAreRefusedAndLeaveTheRecordAlone) {
    const Image good = Build(Layout{});
    // Changes a copy, so each case starts from the same good image.
    auto with = [&](auto change) {
        Image m = good;
        change(m);
        return m;
    };
    Layout badHoles;
    badHoles.holeCount = 65535;  // far more than the data holds
    Layout badStarts;
    // One start of 12 bytes and 16 bytes of bounds follow the count. Reading two starts takes 24
    // of those 28 bytes and leaves 4 for the bounds, so the data runs short.
    badStarts.startCount = 2;
    badStarts.starts = 1;
    struct Case {
        const char* what;
        Image image;
        bool check = true;
        std::string after = "";
        u32 delta = 0;  // added to the check word
    };
    Layout v0, v7;
    // Build lays out version 0 like 1 and version 7 like 6, so the version word is the only thing
    // wrong in these two.
    v0.version = 0;
    v7.version = 7;
    Image noNul;
    noNul.U16(6);
    noNul.Raw(std::string(32, 'a'));  // a display name without its NUL within 32 bytes
    noNul.Str("desc");
    // More than a whole default record needs, so the unterminated name is not refused merely
    // because the data ran out.
    noNul.Zero(2000);
    // Resizing to 120 keeps 64 bytes of season rows A, 32 of their 48 values; resizing to 5 keeps
    // the version and "Fix". Except where a case says otherwise the check word matches, so the
    // refusal must come from the layout.
    const Case cases[] = {
        {"version 0", Build(v0)},
        {"version 7", Build(v7)},
        {"name without its NUL", noNul},
        {"hole count beyond the data", Build(badHoles)},
        {"start count beyond the data", Build(badStarts)},
        {"cut in the season rows", with([](Image& m) { m.b.resize(120); })},
        {"cut in the bounds", with([](Image& m) { m.b.resize(m.b.size() - 2); })},
        {"cut in a string", with([](Image& m) { m.b.resize(5); })},
        {"bytes left after the bounds", with([](Image& m) { m.Zero(12); })},
        {"an old start block with a part entry", with([](Image& m) {
             m = Build(Layout{.version = 3});
             m.Zero(5);
         })},
        {"empty chunk", Image{}},
        {"no check word", good, false},
        // The check word (no zero byte: 6 + delta) and the text after it
        // must not be taken for the display name.
        {"version alone, text after the chunk", with([](Image& m) { m.b.resize(2); }), true,
         std::string(8000, 'z'), 0x01010101u - 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteImage("Bad.LAK", c.image, c.delta, c.check, c.after);
        LakeData d;
        // Marks the record before the read, so a partly stored result would be noticed: a refused
        // file must change nothing.
        d.lakeId = 99;
        std::strcpy(d.displayName, "Before");
        EXPECT_FALSE(d.Read("Bad"));
        EXPECT_EQ(d.lakeId, 99u);
        EXPECT_STREQ(d.displayName, "Before");
    }
    // No file, and a file without the record's chunk.
    LakeData d;
    d.lakeId = 99;
    EXPECT_FALSE(d.Read("Missing"));
    {
        // The inner block destroys f before Read opens the same file. Key and data are good here;
        // only the chunk tag is wrong.
        GSEncryptedFile f;
        ASSERT_TRUE(f.Open("Other.LAK", "wb", kLakeCipherKey));
        ASSERT_TRUE(f.BeginChunk("SHP:"));
        ASSERT_EQ(f.Write(good.b.data(), u32(good.b.size())), good.b.size());
    }
    EXPECT_FALSE(d.Read("Other"));
    EXPECT_FALSE(d.Read(nullptr));  // no current lake
    EXPECT_EQ(d.lakeId, 99u);
}

TEST_F(LakeDataTest, OldestRecordsGetTheSameSpeciesFromTheirName) {
    // Makes each generated number traceable to its species. Species 4 must get a typical weight
    // from 14 to 53, a maximum of 54, a record of 94 and an abundance of 100; species 5, being
    // odd, gets an abundance from 10 to 109.
    gLakeSpeciesHooks.LookUp = [](i32 species, LakeSpeciesWeights* out) {
        *out = {i16(10 + species), i16(50 + species), i16(90 + species), species % 2};
    };
    Layout l;
    l.version = 2;
    l.holes = 4;
    l.starts = 3;
    WriteImage("Marsh.LAK", Build(l));
    l.version = 1;
    WriteImage("Fen.LAK", Build(l));

    LakeData first, second, fen;
    // The order of these three reads matters, as each takes the next id from the list. The two
    // reads of Marsh get different ids but must agree on species, whatever path was given.
    ASSERT_TRUE(first.Read("Marsh"));
    ASSERT_TRUE(second.Read(dir.Program("Marsh.lak").c_str()));  // a full path
    ASSERT_TRUE(fen.Read("Fen"));
    EXPECT_EQ(first.lakeId, 6800u);  // the list's ids in turn
    EXPECT_EQ(second.lakeId, 6000u);
    EXPECT_EQ(fen.lakeId, 7400u);
    // The file stores "Fixture Pond", which version 2 is expected to ignore in favour of the file
    // name.
    EXPECT_STREQ(first.displayName, "Marsh");
    EXPECT_STREQ(first.description, "Marsh Lake");
    EXPECT_STREQ(fen.displayName, "Fen");
    EXPECT_EQ(first.holeCount, 4u);  // the fixed blocks of old records
    EXPECT_EQ(first.startCount, 3u);
    EXPECT_EQ(first.starts[2], (LakePoint{502, 602, 90}));
    u32 used = 0;
    for (u32 i = 0; i < 18; ++i) {
        EXPECT_EQ(first.species[i], second.species[i]) << i;
        const LakeSpeciesSlot& s = first.species[i];
        if (s.species == kNoSpecies) continue;
        ++used;
        ASSERT_GE(s.species, 0);
        ASSERT_LT(s.species, kSpeciesCount);
        // No species may fill two slots; comparing with the earlier slots covers every pair.
        for (u32 j = 0; j < i; ++j) EXPECT_NE(first.species[j].species, s.species);
        EXPECT_EQ(s.recordWeight, 90 + s.species);
        EXPECT_EQ(s.maxWeight, 50 + s.species);
        EXPECT_GE(s.typicalWeight, 10 + s.species);
        EXPECT_LT(s.typicalWeight, 50 + s.species);
        if (s.species % 2 == 0) {
            EXPECT_EQ(s.abundance, 100);
        } else {
            EXPECT_GE(s.abundance, 10);
            EXPECT_LT(s.abundance, 110);
        }
    }
    EXPECT_GE(used, kGeneratedSlotsMin);
    EXPECT_LE(used, kGeneratedSlotsMax);

    // The later match against the current lake's file holds for an old record.
    world::Lake lake;
    lake.name = "Marsh";
    world::gLake = &lake;
    // Reading Marsh twice gave ids 6800 and 6000, so a match that insisted on equal generated ids
    // could not hold here.
    EXPECT_TRUE(first.MatchesLakeFile());
    LakeData fromCurrent;
    ASSERT_TRUE(fromCurrent.Read(nullptr));
    EXPECT_EQ(fromCurrent.species[0], first.species[0]);
    // A difference of one in a single slot is enough to break the match.
    first.species[0].abundance = i16(first.species[0].abundance + 1);
    EXPECT_FALSE(first.MatchesLakeFile());
    lake.name = "Missing";
    EXPECT_FALSE(second.MatchesLakeFile());
    world::gLake = nullptr;
    EXPECT_FALSE(second.MatchesLakeFile()) << "no lake: nothing to match";
}

TEST_F(LakeDataTest, GeneratedIdsRunOutIntoOneNumber) {
    Layout l;
    l.version = 2;
    // One file serves all 35 reads, because the id depends on how many were handed out before and
    // not on the name.
    WriteImage("Old.LAK", Build(l));
    LakeData d;
    std::vector<u32> ids;
    for (u32 i = 0; i < 35; ++i) {
        ASSERT_TRUE(d.Read("Old"));
        ids.push_back(d.lakeId);
    }
    EXPECT_EQ(ids[21], 10000u);
    EXPECT_EQ(ids[22], 20000u);
    EXPECT_EQ(ids[32], 20010u);
    // Reads 0 to 32 use up the 33 listed ids; from the 34th on, every record shares this one
    // number, so it no longer tells lakes apart.
    EXPECT_EQ(ids[33], kGeneratedLakeIdAfter);
    EXPECT_EQ(ids[34], kGeneratedLakeIdAfter);
}

}  // namespace
