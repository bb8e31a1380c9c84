/*
 * Exercises saving and loading of tagged objects through in-memory streams. Namespace-scope
 * TaggedClass objects register small test classes before the tests run, so Base::Load can turn a
 * block's tag or stored name into a new object, and Base::Store can find the entry for an object's
 * type. Round trips go through Store, while PutU32, PutBlock, PersBody and PutPoint build damaged
 * or foreign data byte by byte. Many load tests place a good point after the block under test:
 * ExpectPointNext succeeds only if the previous load left the stream exactly at the next header.
 * The registry is shared by the whole program, so a test that adds an entry must let it go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/blockstream.h"
#include "core/persist.h"
#include "core/stream.h"

using Persistent::AbstractTaggedClass;
using Persistent::Base;
using Persistent::TaggedClass;

namespace {

// ---- small classes stored by these tests ---------------------------------------------

class TestPoint : public PersistObject {
public:
    TestPoint() = default;
    TestPoint(i32 px, i32 py) : x(px), y(py) {}
    // This version goes into the block and comes back as the version argument of Read, which
    // ExpectPointNext checks through readVersion.
    u32 GetVersion() override { return 3; }
    i32 Read(StreamIO* s, u32 version, i32) override {
        readVersion = version;
        // The && stops at the first failed read, so y keeps its old value when x cannot be read.
        // Zero means success; other values are the class's own error code.
        return s->ReadValue(&x) && s->ReadValue(&y) ? 0 : 3;
    }
    i32 Write(StreamIO* s, u32, i32) override { return s->WriteValue(x) && s->WriteValue(y) ? 0 : 4; }
    i32 x = 0;
    i32 y = 0;
    u32 readVersion = 0;
};

// Stored by name; "Test::Shape" has an odd length, "Test::Even" an even one.
class TestShape : public PersistObject {
public:
    i32 Read(StreamIO* s, u32, i32) override { return s->ReadString(label) ? 0 : 3; }
    i32 Write(StreamIO* s, u32, i32) override { return s->WriteString(label) ? 0 : 4; }
    char label[256] = {};
};
class TestEven : public PersistObject {
public:
    i32 Read(StreamIO*, u32, i32) override { return 0; }
    i32 Write(StreamIO*, u32, i32) override { return 0; }
};
// These three add no behaviour, but each is a type of its own, so a dynamic_cast can tell which
// registry entry built an object.
class TestLongName : public TestEven {};
class TestNumbered : public TestEven {};
class TestById : public TestEven {};
// Its Read fails with a code of its own.
class TestFailing : public TestEven {
public:
    i32 Read(StreamIO*, u32, i32) override { return 9; }
};
// Not a PersistObject: a set drops it.
class TestBare : public Persistent::VersionedBase {};
// Registered, but says nothing about how to write itself.
class TestPlain : public PersistObject {};
// A subclass of a registered class that is not registered itself.
class TestUnregistered : public TestPoint {};

// Must stay above longClass: objects in one source file are constructed in order of definition and
// destroyed in reverse, so the characters exist for as long as that entry can point to them.
const std::string kLongName(127, 'L');

// The registry tests compare lookups with the addresses of these entries. An entry with TAG_PERS
// is stored by name, others by their tag; evenClass and shapeClass therefore share a tag and
// differ only by name.
TaggedClass<TestPoint> pointClass("Test::Point", MakeTag("TPNT"));
TaggedClass<TestShape> shapeClass("Test::Shape", Persistent::TAG_PERS);
TaggedClass<TestEven> evenClass("Test::Even", Persistent::TAG_PERS);
TaggedClass<TestLongName> longClass(kLongName.c_str(), Persistent::TAG_PERS);
TaggedClass<TestNumbered> numberedClass("Test::Numbered", 77);
// The tag says the class is stored by name, while the extra id 300 also gives it a slot that
// FindByTag(300) reaches.
TaggedClass<TestById> byIdClass("Test::ById", Persistent::TAG_PERS, 300);
TaggedClass<TestFailing> failingClass("Test::Failing", MakeTag("TFAI"));
TaggedClass<TestBare> bareClass("Test::Bare", MakeTag("BARE"));
TaggedClass<TestPlain> plainClass("Test::Plain", MakeTag("PLAN"));

// ---- raw block writers for malformed and foreign data ----------------------------------

void PutU32(std::vector<u8>& out, u32 v) {
    // Least significant byte first, whatever the machine's own order: 0x01020304 is written as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// Writes the tag, the body size and the body. The size leaves out both the 8 header bytes and the
// pad byte, so a 5-byte body has 5 in its header but takes 8 + 5 + 1 = 14 bytes.
void PutBlock(std::vector<u8>& out, u32 tag, const std::vector<u8>& body) {
    PutU32(out, tag);
    PutU32(out, static_cast<u32>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
}

// A "PERS" body with the given name length field and name bytes, then a version.
std::vector<u8> PersBody(i16 length, const std::string& nameBytes) {
    // The length is written as given and is not compared with nameBytes, which lets a test make
    // the two disagree. A length of -1 becomes the bytes FF FF.
    std::vector<u8> body;
    body.push_back(static_cast<u8>(length));
    body.push_back(static_cast<u8>(static_cast<u16>(length) >> 8));
    body.insert(body.end(), nameBytes.begin(), nameBytes.end());
    PutU32(body, 0);
    return body;
}

// The body is version 3, x and y, 12 bytes in all, so the whole block takes 20. The order must
// match TestPoint::Read, with the version in front.
void PutPoint(std::vector<u8>& out, i32 x, i32 y) {
    std::vector<u8> body;
    PutU32(body, 3);
    PutU32(body, static_cast<u32>(x));
    PutU32(body, static_cast<u32>(y));
    PutBlock(out, MakeTag("TPNT"), body);
}

// Passes ownership of the loaded object to the caller. A null from Load is returned without a
// failure, so callers can judge it with the status; an object of the wrong class is reported and
// deleted here, since the failed cast would otherwise lose the only pointer to it.
template <typename T>
std::unique_ptr<T> LoadAs(StreamIO* s, i32* status) {
    Base* object = Base::Load(s, status);
    T* typed = dynamic_cast<T*>(object);
    if (object && !typed) {
        ADD_FAILURE() << "loaded an object of another class";
        delete object;
    }
    return std::unique_ptr<T>(typed);
}

void ExpectPointNext(StreamIO* s, i32 x, i32 y) {
    // Starting from -1 shows up a Load that returns without setting the status.
    i32 status = -1;
    auto point = LoadAs<TestPoint>(s, &status);
    // ASSERT_NE leaves only this helper, not the calling test, but it keeps the lines below from
    // using a null point.
    ASSERT_NE(point, nullptr) << "status " << status;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(point->x, x);
    EXPECT_EQ(point->y, y);
    EXPECT_EQ(point->readVersion, 3u);
}

// The top byte is widened to u32 before the shift because a u8 promotes to int, where a value of
// 128 or more shifted by 24 would not fit.
u32 U32At(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

}  // namespace

// ---- round trips ------------------------------------------------------------------------

TEST(Persistence, SetOfTwoMembersRoundTrips) {
    std::vector<u8> mem(512, 0);
    MemRWStream out(static_cast<u32>(mem.size()), mem.data());
    {
        PersistSet set;
        // The set owns its members and destroys them at the end of this scope, so what is loaded
        // later can come only from the bytes in mem.
        set.AddMember(new TestPoint(1, -2));
        auto* shape = new TestShape;
        std::strcpy(shape->label, "bass boat");
        set.AddMember(shape);
        ASSERT_EQ(Base::Store(&set, &out), 0);
    }
    const u32 stored = out.GetPosition();

    // "SIMS" (version 0, count 2), then the members' own blocks.
    EXPECT_EQ(U32At(&mem[0]), MakeTag("SIMS"));
    // The outer size covers everything after its own 8-byte header, including the complete blocks
    // of both members.
    EXPECT_EQ(U32At(&mem[4]), stored - 8);
    EXPECT_EQ(U32At(&mem[8]), 0u);
    EXPECT_EQ(U32At(&mem[12]), 2u);
    EXPECT_EQ(U32At(&mem[16]), MakeTag("TPNT"));
    // The first member starts at 16 and takes an 8-byte header plus 12 bytes of body, so the
    // second begins at 36.
    EXPECT_EQ(U32At(&mem[16 + 8 + 12]), Persistent::TAG_PERS);

    // The reading stream ends at the last stored byte, not at the end of the 512-byte buffer;
    // otherwise the final Load would meet zero bytes in place of the end of the data.
    MemRWStream in(stored, mem.data());
    i32 status = -1;
    auto set = LoadAs<PersistSet>(&in, &status);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(set->GetCount(), 2u);
    auto* point = dynamic_cast<TestPoint*>(set->GetMember(0));
    auto* shape = dynamic_cast<TestShape*>(set->GetMember(1));
    ASSERT_TRUE(point && shape);
    EXPECT_EQ(point->x, 1);
    EXPECT_EQ(point->y, -2);
    EXPECT_STREQ(shape->label, "bass boat");
    EXPECT_EQ(in.GetPosition(), stored);
    EXPECT_EQ(Base::Load(&in, &status), nullptr);  // end of the data
    EXPECT_EQ(status, 0);
}

TEST(Persistence, GroupKeepsTheNamesOfGroupMembers) {
    std::vector<u8> mem(512, 0);
    MemRWStream out(static_cast<u32>(mem.size()), mem.data());
    {
        PersistGroup group;
        // A group inside a group checks that names and members survive nesting: the inner block
        // has to end exactly where the name or block of the next member begins.
        auto* inner = new PersistGroup;
        inner->SetName("inner group");
        inner->AddMember(new TestPoint(5, 6));
        group.AddMember(inner);
        auto* point = new TestPoint(7, 8);
        point->SetName("point");
        group.AddMember(point);
        group.AddMember(new TestPoint(9, 10));  // no name
        ASSERT_EQ(Base::Store(&group, &out), 0);
    }
    MemRWStream in(out.GetPosition(), mem.data());
    i32 status = -1;
    auto group = LoadAs<PersistGroup>(&in, &status);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetCount(), 3u);
    auto* inner = dynamic_cast<PersistGroup*>(group->GetMember(0));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->name, nullptr);
    EXPECT_STREQ(inner->name, "inner group");
    ASSERT_EQ(inner->GetCount(), 1u);
    EXPECT_EQ(dynamic_cast<TestPoint*>(inner->GetMember(0))->x, 5);
    EXPECT_EQ(group->GetMember(1)->name, nullptr);  // read, then dropped: not a group
    EXPECT_EQ(dynamic_cast<TestPoint*>(group->GetMember(2))->y, 10);
    // Equal positions show that the reader consumed everything the writer produced, including the
    // name of the point that was dropped.
    EXPECT_EQ(in.GetPosition(), out.GetPosition());
}

// ---- the "PERS" name -------------------------------------------------------------------

TEST(Persistence, ClassNamesAreStoredPaddedToEvenLength) {
    struct Case {
        Base* object;
        const char* name;
        u32 storedNameBytes;
    };
    TestShape shape;
    TestEven even;
    const Case cases[] = {{&shape, "Test::Shape", 12}, {&even, "Test::Even", 10}};
    for (const Case& c : cases) {
        // The filler is not zero, so a zero found at the pad position must have been written by
        // Store.
        std::vector<u8> mem(64, 0xEE);
        MemRWStream out(static_cast<u32>(mem.size()), mem.data());
        ASSERT_EQ(Base::Store(c.object, &out), 0);
        const u32 length = static_cast<u32>(std::strlen(c.name));
        EXPECT_EQ(U32At(&mem[0]), Persistent::TAG_PERS);
        // The stored length counts the characters without padding: 11 for "Test::Shape", although
        // 12 bytes follow.
        EXPECT_EQ(mem[8] | (mem[9] << 8), static_cast<int>(length));
        EXPECT_EQ(0, std::memcmp(&mem[10], c.name, length));
        // Only the odd name gets here: 12 is more than 11, and the pad is at mem[21]. For
        // "Test::Even" both numbers are 10 and there is no pad byte to check.
        if (c.storedNameBytes > length) {
            EXPECT_EQ(mem[10 + length], 0) << "the pad byte is the terminator";
        }
        // The version is found at mem[22] for the odd name and at mem[20] for the even one. A
        // reader that forgot the pad would take its version one byte early.
        EXPECT_EQ(U32At(&mem[10 + c.storedNameBytes]), 0u) << "version follows the name";
    }
}

// Name lengths from the file: 0 and 128 name no class, 129 and below 0 are out
// of range, 127 is the longest registered name. Each bad block is skipped.
TEST(Persistence, NameLengthsAtTheLimits) {
    struct Case {
        i16 length;
        std::string nameBytes;
        i32 status;
    };
    // The name bytes are supplied with their padding: 127 characters get a NUL to make 128, and a
    // length of 129 is followed by 130 bytes. Only the 127 row matches a registered name.
    const Case cases[] = {
        {0, "", Persistent::PERSIST_NOT_REGISTERED},
        {127, kLongName + '\0', 0},
        {128, std::string(128, 'L'), Persistent::PERSIST_NOT_REGISTERED},
        {129, std::string(130, 'L'), Persistent::PERSIST_BAD_NAME_LENGTH},
        {-1, "", Persistent::PERSIST_BAD_NAME_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        std::vector<u8> file;
        PutBlock(file, Persistent::TAG_PERS, PersBody(c.length, c.nameBytes));
        // This point proves that a rejected name skips the rest of its block and does not leave
        // the stream in the middle of it.
        PutPoint(file, 4, 4);
        MemRWStream in(static_cast<u32>(file.size()), file.data());
        i32 status = -1;
        std::unique_ptr<Base> object(Base::Load(&in, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(object != nullptr, c.status == 0);
        if (object) {
            EXPECT_NE(dynamic_cast<TestLongName*>(object.get()), nullptr);
        }
        ExpectPointNext(&in, 4, 4);
    }
}

// ---- blocks that load nothing -----------------------------------------------------------

TEST(Persistence, UnknownAndDictionaryBlocksAreSkipped) {
    std::vector<u8> file;
    // An odd body also tests the skip over the pad byte: stopping after 5 bytes would put the next
    // header one byte off.
    PutBlock(file, MakeTag("ZZZZ"), {1, 2, 3, 4, 5});
    PutPoint(file, 1, 1);
    // A name with nothing after it: the block is read to its end.
    PutBlock(file, Persistent::TAG_PERS, {6, 0, 'N', 'o', ':', ':', 'N', 'o'});
    PutPoint(file, 2, 2);
    PutBlock(file, Persistent::TAG_DICT, {0, 0, 0, 0});
    PutPoint(file, 3, 3);
    // An empty body makes a block of just its 8-byte header, so there is nothing to skip.
    PutBlock(file, 1999, {});  // a table number nobody registered
    PutPoint(file, 4, 4);
    MemRWStream in(static_cast<u32>(file.size()), file.data());

    // One status per bad block, in the order written above. Each pass loads one bad block and then
    // the point numbered i + 1, so the blocks and this table must be changed together.
    const i32 expected[] = {Persistent::PERSIST_NOT_REGISTERED, Persistent::PERSIST_NOT_REGISTERED,
                            Persistent::PERSIST_DICTIONARY, Persistent::PERSIST_NOT_REGISTERED};
    for (i32 i = 0; i < 4; ++i) {
        i32 status = -1;
        EXPECT_EQ(Base::Load(&in, &status), nullptr);
        EXPECT_EQ(status, expected[i]);
        ExpectPointNext(&in, i + 1, i + 1);
    }
}

TEST(Persistence, EmptyOrCutStreams) {
    struct Case {
        std::vector<u8> bytes;
        i32 status;
    };
    std::vector<u8> cutBody;
    PutPoint(cutBody, 1, 2);
    // The 20-byte block shrinks to 17. The version and x are still whole, but only one of y's four
    // bytes is left, so the failure comes inside the class's Read.
    cutBody.resize(cutBody.size() - 3);  // header says 12, 9 bytes follow
    const Case cases[] = {
        {{}, 0},                                   // end of data
        {{'T', 'P', 'N'}, 0},                      // not even a header
        {cutBody, Persistent::PERSIST_READ_FAILED},
    };
    for (const Case& c : cases) {
        // The table is const, so each case is copied into a buffer the stream may write to.
        std::vector<u8> bytes = c.bytes;
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        EXPECT_EQ(Base::Load(&in, &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Persistence, FailedClassReadDiscardsTheObject) {
    std::vector<u8> file;
    // Four version bytes and two bytes that TestFailing::Read leaves untouched. The loader has to
    // pass over those two itself before the next point can be found.
    PutBlock(file, MakeTag("TFAI"), {0, 0, 0, 0, 1, 2});
    PutPoint(file, 8, 9);
    MemRWStream in(static_cast<u32>(file.size()), file.data());
    i32 status = -1;
    EXPECT_EQ(Base::Load(&in, &status), nullptr);  // ASan: no leak of the object
    // The class's own code reaches the caller unchanged.
    EXPECT_EQ(status, 9);
    ExpectPointNext(&in, 8, 9);
}

// ---- sets over bad data ----------------------------------------------------------------

// The member count comes from the file: a huge count stops at the end of the
// data; members that fail, or are not PersistObjects, are skipped.
TEST(Persistence, SetReadStopsAtTheEndOfItsData) {
    struct Case {
        u32 count;
        u32 loaded;
    };
    // A skipped block still uses up one of the count. With a count of 2 the set tries the first
    // point and the unknown block, so it holds 1 member; with 4 it also tries the bare object and
    // the second point, and holds 2.
    const Case cases[] = {{0xFFFFFFFFu, 2}, {100, 2}, {4, 2}, {2, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<u8> body;
        PutU32(body, 0);  // version
        PutU32(body, c.count);
        PutPoint(body, 1, 2);
        PutBlock(body, MakeTag("ZZZZ"), {1, 2});
        PutBlock(body, MakeTag("BARE"), {0, 0, 0, 0});
        PutPoint(body, 3, 4);
        std::vector<u8> file;
        PutBlock(file, MakeTag("SIMS"), body);
        PutPoint(file, 5, 6);
        MemRWStream in(static_cast<u32>(file.size()), file.data());
        i32 status = -1;
        auto set = LoadAs<PersistSet>(&in, &status);
        ASSERT_NE(set, nullptr);
        // A set that ran past its own block would also take the point at (5, 6), giving 3 members
        // for the counts of 100 and 0xFFFFFFFF.
        EXPECT_EQ(set->GetCount(), c.loaded);
        ExpectPointNext(&in, 5, 6);
    }
}

TEST(Persistence, SetWithoutItsCountFails) {
    std::vector<u8> file;
    // The version takes four of the six bytes, which leaves two where the count needs four.
    PutBlock(file, MakeTag("SIMS"), {0, 0, 0, 0, 1, 0});
    MemRWStream in(static_cast<u32>(file.size()), file.data());
    i32 status = -1;
    EXPECT_EQ(Base::Load(&in, &status), nullptr);
    EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
}

// ---- storing failures --------------------------------------------------------------------

TEST(Persistence, StoreFailures) {
    TestUnregistered unregistered;
    TestPlain plain;
    TestShape shape;
    PersistGroup groupWithBadMember;
    // The group itself is registered, so its failure comes from the member while the group's body
    // is being written.
    groupWithBadMember.AddMember(new TestUnregistered);
    struct Case {
        const char* what;
        Base* object;
        u32 room;
        bool closed;
        i32 result;
    };
    // The room values follow the layout of a shape's block: 8 header bytes, 2 for the length, 12
    // for the padded name, then 4 for the version. 6 bytes cannot hold the header, 12 leave 2 for
    // the name, and 22 end exactly where the version should start.
    const Case cases[] = {
        {"subclass of a registered class", &unregistered, 64, false, Persistent::PERSIST_NOT_REGISTERED},
        {"class without Write", &plain, 64, false, Persistent::PERSIST_WRITE_FAILED},
        {"closed stream", &shape, 64, true, Persistent::PERSIST_OPEN_FAILED},
        {"no room for the header", &shape, 6, false, Persistent::PERSIST_OPEN_FAILED},
        {"no room for the name", &shape, 12, false, Persistent::PERSIST_WRITE_FAILED},
        {"no room for the version", &shape, 22, false, Persistent::PERSIST_WRITE_FAILED},
        {"group member not registered", &groupWithBadMember, 64, false, Persistent::PERSIST_WRITE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> mem(c.room, 0);
        MemRWStream out(c.room, mem.data());
        if (c.closed) out.Close();
        EXPECT_EQ(Base::Store(c.object, &out), c.result);
        // The class is looked up before the header is written, so an unregistered object leaves
        // the stream untouched and the caller can go on using it.
        if (c.result == Persistent::PERSIST_NOT_REGISTERED) {
            EXPECT_EQ(out.GetPosition(), 0u);  // nothing written
        }
    }
}

// ---- the registry ----------------------------------------------------------------------

TEST(PersistRegistry, FindsByTagNumberNameAndType) {
    EXPECT_EQ(AbstractTaggedClass::FindByTag(MakeTag("TPNT")), &pointClass);
    EXPECT_EQ(AbstractTaggedClass::FindByTag(77), &numberedClass);  // table slot by tag
    EXPECT_EQ(AbstractTaggedClass::FindByTag(300), &byIdClass);     // table slot by id
    EXPECT_EQ(AbstractTaggedClass::FindByTag(MakeTag("NONE")), nullptr);
    EXPECT_EQ(AbstractTaggedClass::FindByTag(5), nullptr);

    u32 tag = 0;
    const char* name = nullptr;
    EXPECT_EQ(AbstractTaggedClass::FindByName("Test::Shape", &tag, &name), &shapeClass);
    EXPECT_EQ(tag, Persistent::TAG_PERS);
    EXPECT_STREQ(name, "Test::Shape");
    // Names are compared with regard to case.
    EXPECT_EQ(AbstractTaggedClass::FindByName("test::shape"), nullptr);

    // The Create functions return a new object that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<Base> numbered(AbstractTaggedClass::CreateByTag(77));
    EXPECT_NE(dynamic_cast<TestNumbered*>(numbered.get()), nullptr);
    std::unique_ptr<Base> byName(AbstractTaggedClass::CreateByName("Test::Even"));
    EXPECT_NE(dynamic_cast<TestEven*>(byName.get()), nullptr);

    TestUnregistered unregistered;
    EXPECT_EQ(AbstractTaggedClass::FindByType(typeid(TestPoint)), &pointClass);
    // The lookup needs the exact type: the entry of the base class TestPoint is not used for its
    // subclass, which is why storing such an object is refused.
    EXPECT_EQ(AbstractTaggedClass::FindByType(typeid(unregistered)), nullptr);

    PersistSet set;
    PersistGroup group;
    ASSERT_NE(set.GetTaggedClass(), nullptr);
    EXPECT_EQ(set.GetTaggedClass()->tag, MakeTag("SIMS"));
    EXPECT_STREQ(set.GetTaggedClass()->name, "PersistSet");
    EXPECT_EQ(group.GetTaggedClass()->tag, MakeTag("SIMG"));
    // TestPoint is registered but declares no GetTaggedClass of its own, so it answers null here
    // even though FindByType finds its entry.
    EXPECT_EQ(TestPoint().GetTaggedClass(), nullptr);
}

TEST(PersistRegistry, EntriesUnregisterWhenDestroyed) {
    {
        // Registers TestEven a second time under another name and number. The inner braces matter,
        // because the destructor at their end is what removes the entry.
        TaggedClass<TestEven> scoped("Test::Scoped", 1500);
        EXPECT_EQ(AbstractTaggedClass::First(), &scoped);  // newest first
        EXPECT_EQ(AbstractTaggedClass::FindByTag(1500), &scoped);
        EXPECT_EQ(AbstractTaggedClass::FindByName("Test::Scoped"), &scoped);
        testing::internal::CaptureStdout();
        scoped.PrintEntry();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "    1500 Test::Scoped\n");
    }
    EXPECT_EQ(AbstractTaggedClass::FindByTag(1500), nullptr);
    EXPECT_EQ(AbstractTaggedClass::FindByName("Test::Scoped"), nullptr);
    // Removing one entry must leave the others linked and in their table slots.
    EXPECT_EQ(AbstractTaggedClass::FindByTag(77), &numberedClass);
}

TEST(PersistRegistry, CopyClassName) {
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"class GridFile", "GridFile"},
        {"VX::Shape", "VX::Shape"},
        {"Outer::class Inner class X", "Outer::Inner class X"},  // the first occurrence only
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[128];
        Persistent::CopyClassName(c.in, out);
        // c.out is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(out, c.out);
    }
    const std::string tooLong(200, 'n');
    char out[128];
    Persistent::CopyClassName(tooLong.c_str(), out, sizeof out);
    // The size includes the terminator: a buffer of 128 keeps the first 127 of the 200 characters
    // and a NUL.
    EXPECT_EQ(std::string(out), tooLong.substr(0, 127));
}

// ---- set membership ----------------------------------------------------------------------

TEST(PersistSetMembers, AddRemoveAndGrow) {
    PersistSet set;
    std::vector<TestPoint*> points;
    for (i32 i = 0; i < 12; ++i) {
        points.push_back(new TestPoint(i, i));
        EXPECT_EQ(set.AddMember(points.back()), points.back());
    }
    // Adding a member twice returns the same pointer and leaves the count at 12. A second slot
    // would make the set destroy the object twice.
    EXPECT_EQ(set.AddMember(points[3]), points[3]);  // already there
    EXPECT_EQ(set.GetCount(), 12u);
    set.RemoveMember(points[2]);
    EXPECT_EQ(set.GetCount(), 11u);
    // Removal does not keep the order: the member at index 11 fills the gap at index 2, so indexes
    // held across a removal may name another member.
    EXPECT_EQ(set.GetMember(2), points[11]);  // the last moved into its place
    // Index 11 is now equal to the count, and an index past the last member gives null.
    EXPECT_EQ(set.GetMember(11), nullptr);
    delete points[2];  // removed members belong to the caller again
    // The rest are destroyed with the set (ASan reports any leak).
}
