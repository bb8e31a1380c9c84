// Material lists: every stored version read and written back as version 4,
// malformed files refused, sizing, resolving textures and drawers through the
// resource manager, colour matching through the shared cache, the ".qmt"
// resource type, and a list's materials drawing through the face drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "engine3d/materiallist.h"
#include "gfx/fake_surface.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/matfill.h"
#include "gfx/matfill_recorder.h"
#include "gfxfont/gfxfont_writer.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "qmt/qmt_writer.h"
#include "support/tempdir.h"

namespace {

using Bytes = std::vector<u8>;
using gfxfont::VectorStream;
using VX::Material;
using VX::MaterialList;

// Six records (countA 2 x countB 3) whose every stored field differs.
qmt::List SixRecords(u32 version) {
    qmt::List list;
    // Records carry every field whatever the version; the version decides which of them end up in
    // the stored bytes.
    list.version = version;
    list.countA = 2;
    list.countB = 3;
    for (u32 i = 0; i < 6; ++i) {
        qmt::Record r;
        r.flags = 0x100 + i;
        r.word1 = 0x1000 + i;
        r.colourIndex = 20 + i;
        // The multiplier reaches 6 and the largest byte is 3, so the products stay below 256 and
        // no byte carries into the next: the last colour is 0x00120C06.
        r.rgb = 0x00030201u * (i + 1);
        r.name = "tex" + std::to_string(i) + ".bmp";
        r.word2 = 0x2000 + i;
        // Halves and small whole numbers are exact in floating point, so the scales can be
        // compared with plain equality after a round trip.
        r.scaleU = 0.5f * static_cast<f32>(i + 1);
        r.scaleV = 2.0f + static_cast<f32>(i);
        // Even records store 0, which differs from the default of 1, so a reader that ignored the
        // stored value would be noticed.
        r.enable = i % 2;
        list.records.push_back(r);
    }
    return list;
}

// The list stored in the bytes, or null with the status.
MaterialList* LoadList(const Bytes& bytes, i32* status) {
    VectorStream s(bytes);
    Persistent::Base* object = Persistent::Base::Load(&s, status);
    // Load can return any registered class; one that is not a material list is deleted here, and a
    // null from a failed load passes through harmlessly. The caller owns the list that is
    // returned.
    auto* list = dynamic_cast<MaterialList*>(object);
    if (list == nullptr) delete object;
    return list;
}

TEST(MaterialListStore, EveryVersionReadsAndWritesBackAsVersionFour) {
    struct Case {
        u32 version;
        bool hasScales;  // word2 and the scales stored
        bool hasEnable;
    };
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const qmt::List stored = SixRecords(c.version);

        // The body alone: the reader takes exactly its records' bytes.
        Bytes body = qmt::Body(stored);
        // The body is two 4-byte counts followed by the records. A version 1 record takes 48
        // bytes, giving 8 + 6 * 48 = 296; version 3 adds word2 and the scales for 60, and version
        // 4 adds enable for 64.
        ASSERT_EQ(body.size(), 8u + 6u * MaterialList::RecordBytes(c.version));
        // One extra byte follows the last record so that reading too far can be told from stopping
        // at the right place. It is appended before the stream takes the buffer's address, because
        // growing the vector may move it.
        body.push_back(0xEE);
        MemRWStream bodyStream(static_cast<u32>(body.size()), body.data());
        MaterialList direct;
        // The body carries no version of its own, so the caller passes in the one that the file
        // header would have supplied.
        ASSERT_EQ(direct.Read(&bodyStream, c.version, 0), 0);
        EXPECT_EQ(bodyStream.GetPosition(), body.size() - 1);

        i32 status = -1;
        MaterialList* list = LoadList(qmt::Build(stored), &status);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(list->countA, 2);
        EXPECT_EQ(list->countB, 3);
        ASSERT_EQ(list->Count(), 6);
        // Reading only fills in stored fields; bitmaps and drawers stay null until Load resolves
        // them.
        EXPECT_EQ(list->loaded, 0u);
        for (i32 i = 0; i < 6; ++i) {
            const Material& m = list->materials[i];
            const qmt::Record& r = stored.records[static_cast<std::size_t>(i)];
            EXPECT_EQ(m.type, r.flags);
            EXPECT_EQ(m.word1, r.word1);
            EXPECT_EQ(m.colourIndex, r.colourIndex);
            EXPECT_EQ(m.rgb, r.rgb);
            EXPECT_STREQ(m.bitmapName, r.name.c_str());
            // Fields that the stored version lacks must hold their defaults: word2 0, both scales
            // 1 and enable 1.
            EXPECT_EQ(m.word2, c.hasScales ? r.word2 : 0u);
            EXPECT_EQ(m.scaleU, c.hasScales ? r.scaleU : 1.0f);
            EXPECT_EQ(m.scaleV, c.hasScales ? r.scaleV : 1.0f);
            EXPECT_EQ(m.enable, c.hasEnable ? r.enable : 1u);
            EXPECT_EQ(m.bitmap, nullptr);
            EXPECT_EQ(m.fill, nullptr);
        }

        // Stored again it is the version-4 file of the same materials, with
        // the defaults of what the old version lacked.
        qmt::List expected = stored;
        expected.version = 4;
        for (qmt::Record& r : expected.records) {
            if (!c.hasScales) {
                r.word2 = 0;
                r.scaleU = r.scaleV = 1.0f;
            }
            if (!c.hasEnable) r.enable = 1;
        }
        VectorStream out;
        ASSERT_EQ(Persistent::Base::Store(list, &out), 0);
        // The comparison is byte for byte, so the header, the counts and the padding of the names
        // have to match as well as the values.
        EXPECT_EQ(out.bytes, qmt::Build(expected));
        delete list;
    }
}

TEST(MaterialListStore, AnEmptyListRoundTrips) {
    qmt::List empty;
    empty.countA = 0;
    // The product is 0 * 7 = 0, but the 7 is still kept and written back.
    empty.countB = 7;  // a zero product holds no records, whatever the other count
    i32 status = -1;
    MaterialList* list = LoadList(qmt::Build(empty), &status);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->countB, 7);
    VectorStream out;
    ASSERT_EQ(Persistent::Base::Store(list, &out), 0);
    EXPECT_EQ(out.bytes, qmt::Build(empty));
    delete list;
}

TEST(MaterialListStore, MalformedFilesAreRefused) {
    // The class name "VX::MaterialList" is 16 characters, so the header is 26 bytes. The version
    // word follows it, putting the counts at 30 and the first record at 38.
    const u32 header = 8 + 2 + 16;  // block header, name length, class name
    const u32 countsAt = header + 4;
    const u32 firstRecord = countsAt + 8;
    struct Case {
        const char* what;
        qmt::List list;
        u32 cutTo;  // bytes kept of the file (0: all)
    };
    // Builds a list whose counts need not agree with the number of records it really holds; at
    // most six records are available to keep.
    auto with = [](u32 version, u32 a, u32 b, std::size_t records) {
        qmt::List l = SixRecords(version);
        l.countA = a;
        l.countB = b;
        l.records.resize(records);
        return l;
    };
    qmt::List unterminated = SixRecords(2);
    // 32 characters fill the whole name field and leave no room for the ending zero. The bad name
    // sits in the fifth record, so four good ones have been passed by the time it is met.
    unterminated.records[4].name = std::string(32, 'n');
    qmt::List version0 = SixRecords(1);
    version0.version = 0;
    qmt::List version5 = SixRecords(4);
    version5.version = 5;
    // The cuts stop one byte short: 47 of a 48-byte version 1 record, and 6 * 60 - 1 = 359 of the
    // version 3 records. 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32 bits and look like
    // an empty list. 0x80000000 * 0 really is 0, so that count has to be refused by itself.
    // 0x1000000 records of 48 bytes make the 768 MiB.
    const Case cases[] = {
        {"no version word", SixRecords(4), header + 2},
        {"counts cut", SixRecords(4), countsAt + 6},
        {"first record cut", SixRecords(1), firstRecord + 47},
        {"last record cut", SixRecords(3), firstRecord + 6 * 60 - 1},
        {"one record fewer than counted", with(4, 2, 3, 5), 0},
        {"count past 2^31 - 1", with(4, 0x80000000u, 0, 0), 0},
        {"second count past 2^31 - 1", with(4, 1, 0xFFFFFFFFu, 1), 0},
        {"records past 4 GiB", with(4, 0x10000, 0x10000, 1), 0},
        {"768 MiB of records the stream cannot back", with(1, 0x1000000, 1, 2), 0},
        {"name without terminator", unterminated, 0},
        {"version 0", version0, 0},
        {"version 5", version5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = qmt::Build(c.list);
        if (c.cutTo != 0) {
            // A cut at or past the end would make resize keep or lengthen the file instead of
            // shortening it.
            ASSERT_LT(c.cutTo, bytes.size());
            bytes.resize(c.cutTo);
        }
        i32 status = -1;
        MaterialList* list = LoadList(bytes, &status);
        EXPECT_EQ(list, nullptr);
        // Whatever is wrong with the file, the caller sees one status; the -1 set beforehand shows
        // that Load really wrote it.
        EXPECT_EQ(status, Persistent::PERSIST_READ_FAILED);
        delete list;

        // Read directly into a list that held materials leaves it empty.
        Bytes body = qmt::Body(c.list);
        // cutTo counts from the start of the file, while the body starts at the counts, 30 bytes
        // in. A cut at 36 leaves 6 bytes of body, and one inside the version word leaves none.
        if (c.cutTo != 0) body.resize(c.cutTo > countsAt ? c.cutTo - countsAt : 0);
        MemRWStream s(static_cast<u32>(body.size()), body.data());
        MaterialList direct;
        // The list starts with two materials, so the zero counts below can only come from the
        // failed read.
        ASSERT_TRUE(direct.SetSize(1, 2));
        EXPECT_EQ(direct.Read(&s, c.list.version, 0), Persistent::PERSIST_READ_FAILED);
        EXPECT_EQ(direct.Count(), 0);
        EXPECT_EQ(direct.countA, 0);
        EXPECT_EQ(direct.countB, 0);
    }
}

TEST(MaterialListStore, AFailedWriteReportsFour) {
    MaterialList list;
    ASSERT_TRUE(list.SetSize(1, 2));
    // The rooms stop the write at three places: before the first count, one byte short of the
    // second count, and at 135 bytes, one short of the end of the second record.
    for (u32 room : {0u, 7u, 8u + 64u + 63u}) {
        SCOPED_TRACE(room);
        // The extra byte keeps the vector from being empty when room is 0; the stream is still
        // told the smaller size.
        Bytes buffer(room + 1);
        MemRWStream s(room, buffer.data());
        EXPECT_EQ(list.Write(&s, 4, 0), Persistent::PERSIST_WRITE_FAILED);
    }
    // Two counts and two 64-byte records need 136 bytes, so a buffer with nothing to spare must
    // succeed.
    Bytes exact(8 + 2 * 64);
    MemRWStream s(static_cast<u32>(exact.size()), exact.data());
    EXPECT_EQ(list.Write(&s, 4, 0), 0);
}

TEST(MaterialListStore, TheClassIsRegisteredUnderItsStoredName) {
    u32 tag = 0;
    Persistent::AbstractTaggedClass* entry = Persistent::AbstractTaggedClass::FindByName("VX::MaterialList", &tag);
    // The lookup has to give the one registered object itself, not merely an entry with an equal
    // name.
    ASSERT_EQ(entry, &VX::materialListClass);
    EXPECT_EQ(tag, Persistent::TAG_PERS);
    MaterialList list;
    EXPECT_EQ(list.GetTaggedClass(), entry);
    EXPECT_EQ(list.GetVersion(), 4u);
}

TEST(MaterialListSize, SizingMakesFreshMaterialsInTheGivenOrder) {
    MaterialList list;
    ASSERT_TRUE(list.SetSize(3, 2));  // countB, then countA
    EXPECT_EQ(list.countA, 2);
    EXPECT_EQ(list.countB, 3);
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.materials.GrowStep(), 5);
    // The array grows in whole steps of 5, so six materials take two steps and leave room for ten.
    EXPECT_EQ(list.materials.Capacity(), 10);
    // Every material is given values that differ from the defaults, so anything surviving the next
    // SetSize is visible.
    for (Material& m : list.materials) {
        m.type = 0x203;
        m.rgb = 5;
        m.scaleU = 3.0f;
        m.enable = 0;
        std::strcpy(m.bitmapName, "x.bmp");
    }
    list.baseIndex = 4;
    list.reserved = 9;

    // Four materials would fit in the ten slots already there, yet each must come out with default
    // values and none of the old ones.
    ASSERT_TRUE(list.SetSize(1, 4));
    ASSERT_EQ(list.Count(), 4);
    // Sizing also resets the base index, so a caller who wants one must set it after SetSize.
    EXPECT_EQ(list.baseIndex, 0);
    EXPECT_EQ(list.reserved, 0u);
    for (const Material& m : list.materials) {
        EXPECT_EQ(m.type, 0u);
        EXPECT_EQ(m.rgb, 0u);
        EXPECT_EQ(m.bitmapName[0], 0);
        EXPECT_EQ(m.scaleU, 1.0f);
        EXPECT_EQ(m.scaleV, 1.0f);
        EXPECT_EQ(m.enable, 1u);
    }

    // A zero count, a negative count and a product of 2^32, which would wrap to 0 in 32 bits, all
    // leave the list empty.
    for (auto [b, a] : {std::pair{0, 5}, std::pair{-2, 3}, std::pair{0x10000, 0x10000}}) {
        // The list is filled again before each bad size, so the checks show that old materials are
        // dropped and their storage released.
        ASSERT_TRUE(list.SetSize(2, 2));
        list.SetSize(b, a);
        EXPECT_EQ(list.Count(), 0) << b << " x " << a;
        EXPECT_EQ(list.materials.Data(), nullptr);
    }
}

TEST(MaterialListSize, AMeshIndexIsOffsetByTheBaseAndChecked) {
    MaterialList list;
    ASSERT_TRUE(list.SetSize(1, 4));
    EXPECT_EQ(list.At(0), &list.materials[0]);
    EXPECT_EQ(list.At(3), &list.materials[3]);
    EXPECT_EQ(list.At(4), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    list.baseIndex = 2;
    EXPECT_EQ(list.At(1), &list.materials[3]);
    EXPECT_EQ(list.At(2), nullptr);
    // The range check applies to the sum and not to the mesh index: -2 + 2 = 0 is valid, while 2 +
    // 2 = 4 is already past the end of four materials.
    EXPECT_EQ(list.At(-2), &list.materials[0]);
    // Adding the two largest 32-bit values does not fit in 32 bits, so the sum must be checked in
    // a way that cannot overflow.
    list.baseIndex = INT32_MAX;
    EXPECT_EQ(list.At(INT32_MAX), nullptr);
}

// A fresh manager in a fresh current directory, holding bitmaps made in
// memory.
class MaterialListLoad : public testing::Test {
protected:
    void SetUp() override {
        // The resource manager is shared by the whole program, so the one left by an earlier test
        // is dropped before this test asks for its own.
        ResetResourceManagerForTesting();
        ASSERT_TRUE(dir.Valid());
        // The clock setting outlives the test, so the previous choice is saved for TearDown to
        // restore.
        savedClock = win::layer::VirtualClockInUse();
        win::layer::UseVirtualClock(true);
        win::layer::SetVirtualTime(1000);
        rm = GetResourceManager();
        ASSERT_NE(rm, nullptr);
        // The colour cache is shared as well; the tests that check its count and cursor depend on
        // starting with it empty.
        MaterialList::ColourCache::Shared().Reset();
    }
    void TearDown() override {
        ResetResourceManagerForTesting();
        win::layer::UseVirtualClock(savedClock);
        MaterialList::ColourCache::Shared().Reset();
    }

    // Registers a bitmap of the width under the name; returns its entry.
    ResourceObject* AddBitmap(const char* name, i32 width) {
        // An ASSERT macro needs a function that returns void, so a helper that returns the entry
        // has to use EXPECT.
        EXPECT_TRUE(rm->AddObject(name, GFXBitmap::Create(width, 4, 8), false));
        return rm->Find(name);
    }

    static Material Make(u32 flags, const char* name = "") {
        Material m;
        m.type = flags;
        // snprintf cuts a long name to fit the field and always ends it with a zero.
        std::snprintf(m.bitmapName, sizeof m.bitmapName, "%s", name);
        return m;
    }

    void Fill(MaterialList& list, std::initializer_list<Material> materials) {
        // SetSize comes first because it makes default materials, which the copies below then
        // replace. A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(list.SetSize(1, static_cast<i32>(materials.size())));
        i32 i = 0;
        for (const Material& m : materials) list.materials[i++] = m;
    }

    // As a member, the directory exists before SetUp runs and goes only after TearDown, so it
    // outlasts the manager that uses it.
    TempDir dir{true};
    ResourceManager* rm = nullptr;
    bool savedClock = false;
};

TEST_F(MaterialListLoad, EachFlagsValueGetsItsDrawer) {
    AddBitmap("t64.bmp", 64);
    struct Case {
        u32 flags;
        // Null means the flags name no drawer. Low digit 1 or 2 is a colour and 3 a texture; 0x100
        // is flat, 0x200 lit and 0x400 smooth. 0x1000 selects the keyed texture drawers and 0x2000
        // the alpha one whatever the shading. Two shadings together (0x301), keyed with alpha
        // (0x3103), a keyed colour (0x1101) or a stray bit such as 0x10000 match nothing.
        MaterialFill fill;
    };
    const Case cases[] = {
        {0x101, FillFlatColour},       {0x102, FillFlatColour},       {0x103, FillFlatTexture},
        {0x201, FillLitColour},        {0x202, FillLitColour},        {0x203, FillLitTexture},
        {0x401, FillSmoothColour},     {0x402, FillSmoothColour},     {0x403, FillSmoothTexture},
        {0x1103, FillFlatKeyedTexture}, {0x1203, FillLitKeyedTexture}, {0x1403, FillSmoothKeyedTexture},
        {0x2103, FillAlphaTexture},    {0x2203, FillAlphaTexture},    {0x2403, FillAlphaTexture},
        {0x104, nullptr},              {0x301, nullptr},              {0x1101, nullptr},
        {0x3103, nullptr},             {0x0103 | 0x10000, nullptr},   {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        MaterialList list;
        // The top byte is filled to show that it plays no part in choosing the drawer.
        Fill(list, {Make(c.flags | 0x07000000u, "t64.bmp")});
        list.Load(rm);
        // The list counts as loaded even when its material ended up without a drawer.
        EXPECT_EQ(list.loaded, 1u);
        EXPECT_EQ(list.materials[0].fill, c.fill);
    }
}

TEST_F(MaterialListLoad, ATextureSetsItsWidthBitsAndIsLockedOnce) {
    ResourceObject* wide = AddBitmap("wide.bmp", 64);
    ResourceObject* narrow = AddBitmap("narrow.bmp", 8);
    ResourceObject* odd = AddBitmap("odd.bmp", 12);
    MaterialList list;
    Fill(list, {Make(0x09000103, "wide.bmp"), Make(0x2203, "narrow.bmp"), Make(0x403, "wide.bmp"),
                Make(0xFF000101, "wide.bmp"), Make(0x1403, "odd.bmp")});
    list.Load(rm);
    // Had this call resolved the textures again, the lock counts below would be doubled.
    list.Load(rm);  // a second call does nothing

    // The stored top byte 0x09 is replaced by 6, since 64 = 2^6.
    EXPECT_EQ(list.materials[0].type, 0x06000103u);
    EXPECT_EQ(list.materials[1].type, 0x03002203u);
    EXPECT_EQ(list.materials[2].type, 0x06000403u);
    EXPECT_EQ(list.materials[3].type, 0xFF000101u);  // a colour keeps what it stored
    // The bits give the largest power of two that divides the width: 12 = 4 * 3 gives 2, not the 3
    // that rounding down to 8 would give.
    EXPECT_EQ(list.materials[4].type, 0x02001403u);
    EXPECT_EQ(list.materials[0].bitmap, wide);
    EXPECT_EQ(list.materials[2].bitmap, wide);
    EXPECT_EQ(list.materials[3].bitmap, nullptr);
    EXPECT_EQ(list.materials[0].Texture()->width, 64);
    // Each textured material takes its own lock, so the two that use this bitmap make two. The
    // colour material names it too but takes none.
    EXPECT_EQ(wide->locks, 2u);
    EXPECT_EQ(narrow->locks, 1u);
    EXPECT_EQ(odd->locks, 1u);

    list.Unload();
    EXPECT_EQ(list.loaded, 0u);
    EXPECT_EQ(wide->locks, 0u);
    EXPECT_EQ(narrow->locks, 0u);
    EXPECT_EQ(odd->locks, 0u);
    for (const Material& m : list.materials) {
        EXPECT_EQ(m.bitmap, nullptr);
        EXPECT_EQ(m.fill, nullptr);
    }
    // Unloading twice must not release a lock the list no longer holds; the count is already 0.
    list.Unload();
    EXPECT_EQ(wide->locks, 0u);

    // Loaded again, it locks again; sizing and destroying a loaded list unlock.
    list.Load(rm);
    EXPECT_EQ(wide->locks, 2u);
    EXPECT_EQ(list.materials[0].fill, FillFlatTexture);
    // SetSize throws away the materials that hold the locks, so it has to unload them first.
    list.SetSize(1, 1);
    EXPECT_EQ(wide->locks, 0u);
    EXPECT_EQ(list.loaded, 0u);
    {
        MaterialList scoped;
        Fill(scoped, {Make(0x103, "narrow.bmp")});
        scoped.Load(rm);
        EXPECT_EQ(narrow->locks, 1u);
    }
    EXPECT_EQ(narrow->locks, 0u);
}

TEST_F(MaterialListLoad, ATextureThatCannotBeHadLeavesNoDrawer) {
    auto* palette = new GFXPalette();
    ASSERT_TRUE(rm->AddObject("colours.pal", palette, false));
    ResourceObject* paletteEntry = rm->Find("colours.pal");
    ResourceObject* texture = AddBitmap("ok.bmp", 16);
    // In turn these are a name with no resource, a resource that is not a bitmap, an empty name
    // and a name without an extension.
    const char* names[] = {"missing.bmp", "colours.pal", "", "noextension"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MaterialList list;
        Fill(list, {Make(0x05000103, name), Make(0x103, "ok.bmp")});
        list.Load(rm);
        EXPECT_EQ(list.loaded, 1u);
        EXPECT_EQ(list.materials[0].bitmap, nullptr);
        EXPECT_EQ(list.materials[0].fill, nullptr);
        // The stored width bits 0x05 are cleared, so the material does not claim a width for a
        // texture it lacks.
        EXPECT_EQ(list.materials[0].type, 0x103u);
        // One failed texture does not stop the materials after it from being resolved.
        EXPECT_EQ(list.materials[1].fill, FillFlatTexture);
        // If the entry was locked before its object proved to be no bitmap, that lock must have
        // been given back.
        EXPECT_EQ(paletteEntry->locks, 0u);
    }
    // Each list has gone out of scope by now, and its destructor returned the lock on the good
    // texture.
    EXPECT_EQ(texture->locks, 0u);

    MaterialList unmanaged;
    Fill(unmanaged, {Make(0x103, "ok.bmp"), Make(0x101)});
    // Without a manager no texture can be found, but a colour needs none and still gets its
    // drawer.
    unmanaged.Load(nullptr);
    EXPECT_EQ(unmanaged.materials[0].fill, nullptr);
    EXPECT_EQ(unmanaged.materials[1].fill, FillFlatColour);
    EXPECT_EQ(texture->locks, 0u);
}

TEST_F(MaterialListLoad, RgbColoursAreMatchedToThePaletteUntilItChanges) {
    GFXPalette palette;
    u32 words[256] = {};
    // Palette words hold red in bits 16 to 23, while a material's rgb holds it in the lowest byte,
    // so the same red is 0x00FF0000 here and 0x0000FF below.
    words[20] = 0x00FF0000;  // red
    words[30] = 0x000000FF;  // blue
    words[40] = 0x00808080;
    palette.SetEntriesRGB(words);

    MaterialList list;
    Material paletteColour = Make(0x101);
    // Flags 0x101 mean the stored index is used as it is, so 77 must survive both Load and Remap.
    paletteColour.colourIndex = 77;
    Material red = Make(0x202);
    red.rgb = 0x0000FF;  // byte 0 is red
    // This stored index is stale on purpose: Load resets it to 0 for a material coloured by rgb,
    // and Remap then sets the real one.
    red.colourIndex = 99;
    Material blue = Make(0x402);
    blue.rgb = 0xFF0000;
    Fill(list, {paletteColour, red, blue});

    EXPECT_FALSE(list.NeedsRemap(nullptr));
    EXPECT_TRUE(list.NeedsRemap(&palette));
    list.Load(rm);
    EXPECT_EQ(list.materials[1].colourIndex, 0u);  // until matched
    list.Remap(&palette);
    EXPECT_EQ(list.materials[0].colourIndex, 77u);
    EXPECT_EQ(list.materials[1].colourIndex, 20u);
    EXPECT_EQ(list.materials[2].colourIndex, 30u);
    // The list remembers the stamp of the palette it was matched to; NeedsRemap compares that
    // stamp, not the colours.
    EXPECT_EQ(list.paletteStamp, palette.changeStamp);
    EXPECT_FALSE(list.NeedsRemap(&palette));
    // A null palette changes nothing, so the indices and the remembered stamp both stay.
    list.Remap(nullptr);
    list.Load(rm);  // already loaded: the match stands
    EXPECT_EQ(list.materials[1].colourIndex, 20u);
    EXPECT_FALSE(list.NeedsRemap(&palette));

    // New colours under a new stamp: the next use matches again, past the
    // cache's old answers.
    words[20] = 0x00000000;
    words[50] = 0x00FF0000;
    palette.SetEntriesRGB(words);
    EXPECT_TRUE(list.NeedsRemap(&palette));
    list.Remap(&palette);
    EXPECT_EQ(list.materials[1].colourIndex, 50u);
    // Only red and blue are in the cache; the material with its own palette index never goes
    // through it.
    EXPECT_EQ(MaterialList::ColourCache::Shared().count, 2);

    // Unloading and loading again asks for a match again.
    list.Unload();
    list.Load(rm);
    EXPECT_TRUE(list.NeedsRemap(&palette));
}

TEST_F(MaterialListLoad, TheColourCacheKeepsThirtyAndReplacesUnderTheCursor) {
    GFXPalette palette;
    u32 words[256] = {};
    // Lookup takes red in the lowest byte, so looking up the plain number r matches entry r
    // exactly.
    for (u32 i = 0; i < 256; ++i) words[i] = i << 16;  // entry i has red i
    palette.SetEntriesRGB(words);
    MaterialList::ColourCache& cache = MaterialList::ColourCache::Shared();

    // These are 31 different colours for 30 slots: 100 to 129 fill slots 0 to 29 and bring the
    // cursor back to 0, where 130 overwrites 100 and moves it to 1.
    for (u32 red = 100; red < 131; ++red) EXPECT_EQ(cache.Lookup(red, palette), red);
    EXPECT_EQ(cache.count, 30);
    EXPECT_EQ(cache.entries[0].rgb, 130u);  // the 31st replaced the first
    EXPECT_EQ(cache.entries[1].rgb, 101u);
    EXPECT_EQ(cache.cursor, 1);

    // A hit elsewhere leaves the cursor; a hit under it moves it on.
    EXPECT_EQ(cache.Lookup(110, palette), 110u);
    EXPECT_EQ(cache.cursor, 1);
    // Colour 101 sits in slot 1, right under the cursor. Moving on spares the entry just used from
    // being the next one replaced.
    EXPECT_EQ(cache.Lookup(101, palette), 101u);
    EXPECT_EQ(cache.cursor, 2);
    // A miss replaces the entry under the cursor and moves on.
    EXPECT_EQ(cache.Lookup(140, palette), 140u);
    EXPECT_EQ(cache.entries[2].rgb, 140u);
    EXPECT_EQ(cache.entries[1].rgb, 101u);
    EXPECT_EQ(cache.cursor, 3);

    // The cursor wraps from 30 to 0.
    for (u32 red = 150; cache.cursor != 29; ++red) cache.Lookup(red, palette);
    cache.Lookup(200, palette);
    EXPECT_EQ(cache.entries[29].rgb, 200u);
    EXPECT_EQ(cache.cursor, 0);

    // A cached answer is given without asking the palette again; a palette
    // with another stamp empties the cache.
    palette.sets[0].colors[200] = GFXPaletteEntry{0, 0, 0, 4};
    EXPECT_EQ(cache.Lookup(200, palette), 200u);
    palette.MarkChanged();
    EXPECT_NE(cache.Lookup(200, palette), 200u);
    // The cache was emptied before the lookup, so it holds only the new answer and the cursor
    // stands just past it.
    EXPECT_EQ(cache.count, 1);
    EXPECT_EQ(cache.cursor, 1);
}

TEST_F(MaterialListLoad, QmtFilesLoadAsResources) {
    const ResourceType* type = FindResourceType(ResourceType::PackExtension(".qmt"));
    ASSERT_EQ(type, &VX::resourceTypeQMT);
    EXPECT_EQ(type->purgeDelay, 300000u);

    ASSERT_TRUE(qmt::WriteFile(dir.Host("six.qmt"), SixRecords(3)));
    qmt::List bad = SixRecords(4);
    // The header now promises 100 * 3 = 300 records while the file holds six, so reading must
    // fail.
    bad.countA = 100;
    ASSERT_TRUE(qmt::WriteFile(dir.Host("bad.qmt"), bad));
    {
        // Another stored class in a ".qmt" file is no material list.
        VectorStream s;
        PersistSet set;
        // The file is well formed and loads as an object, but of another class, so the refusal
        // must come from checking the type.
        ASSERT_EQ(Persistent::Base::Store(&set, &s), 0);
        WriteHostFile(dir.Host("set.qmt"), s.bytes);
    }
    ResetResourceManagerForTesting();  // a new manager finds the new files
    rm = GetResourceManager();
    ASSERT_NE(rm, nullptr);

    ResourceObject* e = rm->Lock("six.qmt");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->object, nullptr);
    auto* list = static_cast<MaterialList*>(e->object);
    EXPECT_EQ(list->Count(), 6);
    EXPECT_STREQ(list->materials[5].bitmapName, "tex5.bmp");
    // The manager owns the list; the test gives back its lock and does not delete the object.
    rm->Unlock(e);

    for (const char* name : {"bad.qmt", "set.qmt"}) {
        SCOPED_TRACE(name);
        ResourceObject* failed = rm->Lock(name);
        // Failure may show as no entry at all or as an entry without an object; both are accepted.
        EXPECT_TRUE(failed == nullptr || failed->object == nullptr);
        rm->Unlock(failed);
    }
}

TEST_F(MaterialListLoad, TheListsMaterialsDriveTheFaceDrawers) {
    ResourceObject* texture = AddBitmap("skin.bmp", 32);
    GFXPalette palette;
    u32 words[256] = {};
    words[60] = 0x0000FF00;  // green
    palette.SetEntriesRGB(words);

    MaterialList list;
    Material green = Make(0x102);
    green.rgb = 0x00FF00;
    Fill(list, {Make(0x101), green, Make(0x1103, "skin.bmp")});
    // The base index is set after Fill, whose SetSize resets it to 0. Mesh index 0 now means the
    // green material and index 1 the textured one.
    list.baseIndex = 1;
    list.Load(rm);
    // Remap turns the green rgb into palette index 60, which the colour drawer is expected to pass
    // on below.
    list.Remap(&palette);

    matfill_test::RasterRecorder recorder;
    // The recording table reports through this global pointer to a local recorder, so it is
    // cleared again before the test ends.
    matfill_test::gRecorder = &recorder;
    // Textures are logged by name, so the bitmap object is given one here before anything is
    // drawn.
    recorder.names[texture->object] = "skin";
    GFXRasterTable table = matfill_test::MakeRecordingTable();
    gfxtest::FakeSurface surface(64, 64, GFXSurface::kKindMemory, 8, &table);
    const u8 colours[16] = {};
    const DrawOptions options;
    SetMeshDrawHooks(nullptr);
    // The drawers receive only a material and a face and take the rest from gMeshDrawContext, so
    // this state must be set before any fill is called.
    MaterialList::SetEmitterState(colours, 12, Point3F{0.5f, 0.25f, 2.0f}, Point3F{1.0f, 2.0f, 3.0f}, &surface,
                                  nullptr, &options);
    EXPECT_EQ(gMeshDrawContext.colours, colours);
    EXPECT_EQ(gMeshDrawContext.firstVertex, 12u);
    EXPECT_EQ(gMeshDrawContext.colourScale[1], 0.25f);
    EXPECT_EQ(gMeshDrawContext.colourBias[2], 3.0f);
    EXPECT_EQ(gMeshDrawContext.surface, &surface);
    EXPECT_EQ(gMeshDrawContext.options, &options);

    const MeshFace face{{{0, 0}, {1, 1}, {2, 2}}, 0};
    for (i32 index : {0, 1}) {
        Material* m = list.At(index);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->fill, nullptr);
        // The call goes through the drawer that Load stored in the material, just as a mesh would
        // draw the face.
        m->fill(m, &face);
    }
    // Looks for an exact entry anywhere in the log, so the order of the calls is not checked.
    const auto has = [&](const std::string& call) {
        return std::find(recorder.log.begin(), recorder.log.end(), call) != recorder.log.end();
    };
    EXPECT_TRUE(has("SetColourIndex(60, -1)"));
    EXPECT_TRUE(has("SetTexture(skin)"));
    EXPECT_TRUE(has("SetTransparency(1)"));
    matfill_test::gRecorder = nullptr;
}

}  // namespace
