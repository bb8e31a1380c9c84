#include "core/resmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/damage.h"
#include "base/gsfile.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "pvol/pvol_writer.h"
#include "support/tempdir.h"

namespace {

using pvol::Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Text with long runs and varied stretches, so that both coders have work.
Bytes Mixed(std::size_t n, u32 seed) {
    Bytes b;
    u32 x = seed;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        const u8 c = static_cast<u8>('a' + (x >> 16) % 26);
        const std::size_t run = ((x >> 8) & 3) == 0 ? 20 + (x >> 24) % 100 : 1;
        for (std::size_t i = 0; i < run && b.size() < n; ++i) b.push_back(c);
    }
    return b;
}

// Test types: ".tst" keeps the bytes in a std::string and counts its calls;
// ".nul" never builds anything.
class CountingType : public ResourceType {
public:
    CountingType() : ResourceType(".tst") {}
    void* Construct(StreamIO* stream, u32 size) override {
        ++constructed;
        auto* text = new std::string(size, '\0');
        if (size > 0) stream->Read(size, text->data());
        return text;
    }
    void Destroy(void* object) override {
        ++destroyed;
        delete static_cast<std::string*>(object);
    }
    int constructed = 0;
    int destroyed = 0;
};

class NothingType : public ResourceType {
public:
    NothingType() : ResourceType(".nul") {}
    void* Construct(StreamIO*, u32) override { return nullptr; }
    void Destroy(void*) override { ADD_FAILURE() << "nothing was built"; }
};

// ".hld": an object that keeps a lock on another entry until it is freed, as
// a shape's material list keeps its textures.
struct Holder {
    ResourceManager* manager = nullptr;
    ResourceObject* held = nullptr;
};
class HolderType : public ResourceType {
public:
    HolderType() : ResourceType(".hld") {}
    void* Construct(StreamIO*, u32) override { return nullptr; }
    void Destroy(void* object) override {
        auto* holder = static_cast<Holder*>(object);
        holder->manager->Unlock(holder->held);
        delete holder;
    }
};

// ".few" reads only the first bytes of what it is given, as a loader that
// wants a header; ".big" reads 64 bytes more than the item holds, as a loader
// misled by a damaged count.
class ReadingType : public ResourceType {
public:
    ReadingType(const char* extension, i64 extra) : ResourceType(extension), extra(extra) {}
    void* Construct(StreamIO* stream, u32 size) override {
        auto* text = new std::string(static_cast<std::size_t>(std::max<i64>(size + extra, 0)), '\0');
        stream->Read(static_cast<u32>(text->size()), text->data());
        return text;
    }
    void Destroy(void* object) override { delete static_cast<std::string*>(object); }
    i64 extra;
};

CountingType countingType;
NothingType nothingType;
HolderType holderType;
ReadingType fewType(".few", -4000);
ReadingType bigType(".big", 64);

struct HookCall {
    std::string name;
    std::string mode;
    bool null;
};
std::vector<HookCall> hookCalls;

int RecordHook(const char* name, const char* mode) {
    hookCalls.push_back({name ? name : "", mode ? mode : "", name == nullptr && mode == nullptr});
    return 0;
}

// Every test runs with a fresh manager in a fresh current directory (the
// manager scans the current directory when it is made) on the virtual clock.
class ResourceManagerTest : public testing::Test {
protected:
    void SetUp() override {
        char buffer[4096];
        const win::DWORD n = win::GetCurrentDirectoryA(sizeof buffer, buffer);
        savedDirectory.assign(buffer, n);
        ResetResourceManagerForTesting();
        ASSERT_TRUE(win::SetCurrentDirectoryA(root.Host().c_str()));
        savedClock = win::layer::VirtualClockInUse();
        win::layer::UseVirtualClock(true);
        win::layer::SetVirtualTime(1000);
        countingType.constructed = countingType.destroyed = 0;
        hookCalls.clear();
    }
    void TearDown() override {
        ResetResourceManagerForTesting();
        win::SetCurrentDirectoryA(savedDirectory.c_str());
        win::layer::UseVirtualClock(savedClock);
    }

    // A file below the temporary root (directories made as needed).
    std::string Put(const std::string& rel, const Bytes& bytes) {
        root.MakeFile(rel, bytes);
        return root.Host(rel);
    }
    std::string Dir(const std::string& rel) {
        root.MakeDir(rel);
        return root.Host(rel);
    }
    std::string SaveVolume(const std::string& rel, const pvol::VolumeWriter& w) {
        const std::string path = root.Host(rel);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(w.Save(path));
        return path;
    }

    // The bytes a name loads as raw data, or "<none>"; the lock is dropped
    // and everything released is purged, so the next call loads afresh.
    static std::string Load(const char* name) {
        ResourceManager* rm = GetResourceManager();
        ResourceObject* e = rm->Lock(name);
        if (!e || !e->object) {
            rm->Unlock(e);
            return "<none>";
        }
        const RawData* raw = static_cast<const RawData*>(e->object);
        std::string text(reinterpret_cast<const char*>(raw->data), raw->size);
        rm->Unlock(e);
        rm->Purge(true);
        return text;
    }

    static std::string ReadStream(StreamIO* s, u32 size) {
        std::string out(size, '\0');
        if (size > 0) {
            EXPECT_TRUE(s->Read(size, out.data()));
        }
        return out;
    }

    TempDir root;
    std::string savedDirectory;
    bool savedClock = true;
};

}  // namespace

TEST(ResourceNames, OnlyNamesBelowTheSearchDirectoriesAreContained) {
    const struct {
        const char* name;
        bool contained;
    } cases[] = {
        {"boat.qvx", true},         {"shapes/boat.qvx", true},  {"Shapes.vol|boat.qvx", true},
        {"a..b/c.qvx", true},       {".hidden/x", true},        {"dir\\x.qvx", true},
        {nullptr, false},           {"", false},                {"../x.qvx", false},
        {"a/../../x.qvx", false},   {"a\\..\\x", false},      {"..", false},
        {"a/..", false},            {"c:x.qvx", false},         {"/etc/x", false},
        {"\\x", false},            {"..|x", false},            {"v.vol|/x", false},
        {"v.vol|..\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedResourceName(c.name), c.contained) << (c.name ? c.name : "(null)");
}

TEST(ResourceType, PackExtension) {
    const struct {
        const char* name;
        u32 packed;
    } cases[] = {
        {"a.DAT", 0xFF746164u},   // d, a, t, 0xFF
        {"noext", 0xFFFFFFFFu},
        {"ends.", 0xFFFFFFFFu},
        {"x.abcdef", 0x64636261u},  // the first four characters
        {"x.Ab", 0xFFFF6261u},
        {"arc.tar.GZ", 0xFFFF7A67u},  // after the last '.'
        {nullptr, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResourceType::PackExtension(c.name), c.packed) << (c.name ? c.name : "(null)");
}

TEST(ResourceType, CoreTypesAreRegistered) {
    ResourceType* dat = FindResourceType(ResourceType::PackExtension(".dat"));
    ResourceType* sdt = FindResourceType(ResourceType::PackExtension(".sdt"));
    ASSERT_NE(dat, nullptr);
    ASSERT_NE(sdt, nullptr);
    EXPECT_NE(dat, sdt);
    EXPECT_EQ(dat->purgeDelay, 300000u);
    EXPECT_EQ(sdt->purgeDelay, 300000u);
    EXPECT_EQ(FindResourceType(ResourceType::PackExtension(".vol")), nullptr);
}

TEST_F(ResourceManagerTest, ClosingFreesEveryObjectBeforeAnyEntry) {
    // The held entry is made after its holder, so it comes first when the
    // manager goes: the holder's last unlock must still find it.
    ResourceManager* rm = GetResourceManager();
    auto* holder = new Holder{rm, nullptr};
    ASSERT_TRUE(rm->AddObject("holder.hld", holder, true));
    ASSERT_TRUE(rm->AddObject("held.tst", new std::string("texels"), true));
    holder->held = rm->Find("held.tst");
    ASSERT_NE(holder->held, nullptr);
    ResetResourceManagerForTesting();
    EXPECT_EQ(countingType.destroyed, 1);
}

TEST_F(ResourceManagerTest, LooseFilesAreFoundByDirectoryAndName) {
    Put("top.dat", Text("top"));
    Put("sub/deeper/inner.dat", Text("inner"));
    Put(".hidden/secret.dat", Text("secret"));
    Put("notes.txt", Text("no type"));
    ResourceManager* rm = GetResourceManager();
    ASSERT_NE(rm, nullptr);

    EXPECT_EQ(Load("top.dat"), "top");
    EXPECT_EQ(Load("TOP.Dat"), "top");
    EXPECT_EQ(Load("sub\\deeper\\inner.dat"), "inner");
    EXPECT_EQ(Load("SUB/Deeper/INNER.DAT"), "inner");
    EXPECT_EQ(rm->Find("inner.dat"), nullptr);  // the key holds its directory
    EXPECT_EQ(rm->Find("secret.dat"), nullptr);
    EXPECT_EQ(rm->Find(".hidden\\secret.dat"), nullptr);
    EXPECT_EQ(rm->Lock("missing.dat"), nullptr);

    ResourceObject* e = rm->Find("sub\\deeper\\inner.dat");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, static_cast<u32>(RES_LOOSE_FILE));
    EXPECT_EQ(e->size, 5u);
    EXPECT_EQ(e->offset, 0u);
    EXPECT_EQ(e, rm->Find("sub/deeper/INNER.dat"));

    // Known, but without a type it cannot be loaded and keeps no lock.
    ResourceObject* txt = rm->Find("notes.txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(rm->Lock("notes.txt"), nullptr);
    EXPECT_EQ(txt->locks, 0u);
}

TEST_F(ResourceManagerTest, Precedence) {
    Put("one/x.dat", Text("first path"));
    Put("two/x.dat", Text("second path"));
    Put("two/shared.dat", Text("loose"));
    pvol::VolumeWriter a, b;
    a.Add("shared.dat", Text("from A"), VOL_STORED);
    a.Add("both.dat", Text("both in A"), VOL_STORED);
    b.Add("both.dat", Text("both in B"), VOL_LZH);
    SaveVolume("vols/A.vol", a);
    SaveVolume("vols/B.vol", b);
    ASSERT_TRUE(AddSearchPath(root.Host("one").c_str()));
    ASSERT_TRUE(AddSearchPath(root.Host("two").c_str()));

    // The earlier search path wins.
    EXPECT_EQ(Load("x.dat"), "first path");

    // A loose file beats a volume item, whichever came first.
    ASSERT_TRUE(MountVolume(root.Host("vols/A.vol").c_str()));
    EXPECT_EQ(Load("shared.dat"), "loose");

    // The volume mounted last wins, also after another one is unmounted.
    ASSERT_TRUE(MountVolume(root.Host("vols/B.vol").c_str()));
    EXPECT_EQ(Load("both.dat"), "both in B");
    ASSERT_TRUE(UnmountVolume(root.Host("vols/A.vol").c_str()));
    EXPECT_EQ(Load("both.dat"), "both in B");
    ASSERT_TRUE(MountVolume(root.Host("vols/A.vol").c_str()));
    EXPECT_EQ(Load("both.dat"), "both in A");
    ASSERT_TRUE(UnmountVolume(root.Host("vols/A.vol").c_str()));
    EXPECT_EQ(Load("both.dat"), "both in B");
    ASSERT_TRUE(MountVolume(root.Host("vols/A.vol").c_str()));
    ASSERT_TRUE(UnmountVolume(root.Host("vols/B.vol").c_str()));
    EXPECT_EQ(Load("both.dat"), "both in A");
    ASSERT_TRUE(UnmountVolume(root.Host("vols/A.vol").c_str()));
    EXPECT_EQ(GetResourceManager()->Find("both.dat"), nullptr);
    EXPECT_EQ(Load("shared.dat"), "loose");

    // A rescan puts the loose files back in front of the volume items.
    ASSERT_TRUE(MountVolume(root.Host("vols/A.vol").c_str()));
    ASSERT_TRUE(AddSearchPath(Dir("three").c_str()));
    EXPECT_EQ(Load("shared.dat"), "loose");
    EXPECT_EQ(Load("x.dat"), "first path");
}

TEST_F(ResourceManagerTest, PrecedenceSurvivesTableGrowth) {
    Put("loose/same.dat", Text("loose"));
    pvol::VolumeWriter a, b;
    a.Add("same.dat", Text("A"), VOL_STORED);
    a.Add("pair.dat", Text("A"), VOL_STORED);
    b.Add("pair.dat", Text("B"), VOL_STORED);
    SaveVolume("A.vol", a);
    SaveVolume("B.vol", b);
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(MountVolume("A.vol"));
    ASSERT_TRUE(MountVolume("B.vol"));
    ASSERT_TRUE(AddSearchPath(root.Host("loose").c_str()));

    // Enough entries and names to re-hash the entry table and the dictionary
    // several times.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "grow\\n" + std::to_string(i) + ".tst";
        ASSERT_TRUE(rm->AddObject(name.c_str(), new std::string(std::to_string(i)), true));
    }
    EXPECT_EQ(Load("same.dat"), "loose");
    EXPECT_EQ(Load("pair.dat"), "B");
    for (int i : {0, 1022, 1023, 4999}) {
        ResourceObject* e = rm->Find(("GROW/N" + std::to_string(i) + ".TST").c_str());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(*static_cast<std::string*>(e->object), std::to_string(i));
    }
}

TEST_F(ResourceManagerTest, LockUnlockAndPurgeFollowTheClock) {
    Put("a.tst", Text("abc"));
    ResourceManager* rm = GetResourceManager();

    ResourceObject* e = rm->Lock("a.tst");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->object, nullptr);
    EXPECT_EQ(*static_cast<std::string*>(e->object), "abc");
    EXPECT_EQ(rm->Lock("a.tst"), e);
    EXPECT_EQ(e->locks, 2u);
    EXPECT_EQ(countingType.constructed, 1);

    // One lock left: off the purge list, even for Purge(true).
    rm->Unlock(e);
    rm->Purge(true);
    EXPECT_NE(e->object, nullptr);

    // The last unlock starts the type's delay (released at 1000).
    rm->Unlock(e);
    EXPECT_EQ(e->expiry, 1000u + 300000u);
    win::layer::AdvanceVirtualTime(300000);
    rm->Purge(false);  // expiry not passed yet
    EXPECT_NE(e->object, nullptr);

    // Locked again within the delay: no reload. The later expiry stays.
    EXPECT_EQ(rm->Lock("a.tst"), e);
    EXPECT_EQ(countingType.constructed, 1);
    rm->Unlock(e, 50);
    EXPECT_EQ(e->expiry, 301000u + 50u);
    ASSERT_EQ(rm->Lock("a.tst"), e);
    rm->Unlock(e, 10);
    EXPECT_EQ(e->expiry, 301000u + 50u);
    win::layer::AdvanceVirtualTime(50);
    rm->Purge(false);
    EXPECT_NE(e->object, nullptr);
    win::layer::AdvanceVirtualTime(1);
    rm->Purge(false);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(countingType.destroyed, 1);
    EXPECT_EQ(rm->Find("a.tst"), e);  // a loose file's entry stays known

    // A short delay of its own, then Purge(true) frees whatever waits.
    ASSERT_EQ(rm->Lock("a.tst"), e);
    EXPECT_EQ(countingType.constructed, 2);
    rm->Unlock(e, 10);
    EXPECT_EQ(e->expiry, 301051u + 10u);
    rm->Purge(false);
    EXPECT_NE(e->object, nullptr);
    rm->Purge(true);
    EXPECT_EQ(e->object, nullptr);

    // Unload frees at once.
    ASSERT_EQ(rm->Lock("a.tst"), e);
    rm->Unlock(e);
    rm->Unload(e);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(countingType.destroyed, 3);
    rm->Purge(true);
    EXPECT_EQ(countingType.destroyed, 3);
    rm->Unlock(nullptr);
}

TEST_F(ResourceManagerTest, PurgeFreesOnlyExpiredEntries) {
    for (const char* n : {"p1.tst", "p2.tst", "p3.tst"}) Put(n, Text(n));
    ResourceManager* rm = GetResourceManager();
    ResourceObject* p1 = rm->Lock("p1.tst");
    ResourceObject* p2 = rm->Lock("p2.tst");
    ResourceObject* p3 = rm->Lock("p3.tst");
    ASSERT_TRUE(p1 && p2 && p3);
    rm->Unlock(p1, 100);
    rm->Unlock(p2, 5000);
    rm->Unlock(p3, 200);
    win::layer::AdvanceVirtualTime(300);
    rm->Purge(false);
    EXPECT_EQ(p1->object, nullptr);
    EXPECT_NE(p2->object, nullptr);
    EXPECT_EQ(p3->object, nullptr);
    win::layer::AdvanceVirtualTime(5000);
    rm->Purge(false);
    EXPECT_EQ(p2->object, nullptr);
}

TEST_F(ResourceManagerTest, CompressedItemsAreDecodedThroughLock) {
    const Bytes rle = Mixed(7000, 3);
    const Bytes lzh = Mixed(20000, 4);
    const Bytes plain = Mixed(500, 5);
    pvol::VolumeWriter w;
    w.Add("packed.dat", plain, VOL_STORED);
    w.Add("runs.dat", rle, VOL_RLE);
    w.Add("maps\\lzh.dat", lzh, VOL_LZH);
    w.Add("after.dat", Text("next item"), VOL_STORED);
    SaveVolume("data.vol", w);
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(MountVolume("data.vol"));

    const struct {
        const char* name;
        const Bytes* bytes;
        u32 flags;
    } cases[] = {
        {"packed.dat", &plain, RES_VOLUME_ITEM},
        {"runs.dat", &rle, RES_VOLUME_ITEM | RES_RLE},
        {"maps\\lzh.dat", &lzh, RES_VOLUME_ITEM | RES_LZH},
    };
    for (const auto& c : cases) {
        ResourceObject* e = rm->Find(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->flags, c.flags) << c.name;
        EXPECT_EQ(e->size, c.bytes->size()) << c.name;
        EXPECT_NE(e->volume, nullptr);
        EXPECT_EQ(Load(c.name), std::string(c.bytes->begin(), c.bytes->end())) << c.name;
    }
    EXPECT_EQ(rm->Find("lzh.dat"), nullptr);
}

// A compressed item decodes to its size from all its stored bytes; one whose
// bytes were damaged decodes from more or fewer (its bytes may still look
// like data), and a loader that reads past an item's size was misled too.
// Lock reports both, naming the volume file and the item.
TEST_F(ResourceManagerTest, LockReportsItemsThatDoNotDecodeWhole) {
    const Bytes text = Mixed(6000, 9);
    struct Case {
        const char* name;
        VolumeCompression method;
        bool damage;  // 16 bytes in the middle of its stored bytes flipped
        bool reported;
    };
    const Case cases[] = {
        {"whole.dat", VOL_LZH, false, false},
        {"whole_runs.dat", VOL_RLE, false, false},
        {"whole_plain.dat", VOL_STORED, false, false},
        {"header.few", VOL_LZH, false, false},  // the rest is decoded and found whole
        {"header_runs.few", VOL_RLE, false, false},
        {"damaged.dat", VOL_LZH, true, true},
        {"damaged_runs.dat", VOL_RLE, true, true},
        {"damaged_header.few", VOL_LZH, true, true},
        {"past.big", VOL_LZH, false, true},
        {"past_plain.big", VOL_STORED, false, true},
    };
    pvol::VolumeWriter w;
    for (const Case& c : cases) w.Add(c.name, text, c.method);
    pvol::Layout layout;
    Bytes bytes = w.Build(&layout);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].damage) continue;
        const u32 block = layout.blockOffsets[i];
        const u32 stored = bytes[block + 4] | bytes[block + 5] << 8 | bytes[block + 6] << 16;
        for (u32 k = 0; k < 16; ++k) bytes[block + 8 + stored / 2 + k] ^= 0x5A;
    }
    const std::string volume = Put("Data.vol", bytes);
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(MountVolume("Data.vol"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetDamagedDataForTesting();
        ResourceObject* e = rm->Lock(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->object, nullptr);
        EXPECT_EQ(DamagedDataSeen(), c.reported) << FirstDamagedData();
        if (c.reported)
            EXPECT_EQ(FirstDamagedData(), volume + ", item " + c.name + ": " +
                                              (c.damage ? "its stored bytes do not decode to its size"
                                                        : "its loader read past its end"));
        rm->Unlock(e);
    }
    ForgetDamagedDataForTesting();
}

TEST_F(ResourceManagerTest, StaticRawDataIsKeptByItsType) {
    Put("table.sdt", Text("static"));
    ResourceManager* rm = GetResourceManager();
    ResourceObject* e = rm->Lock("table.sdt");
    ASSERT_NE(e, nullptr);
    RawData* raw = static_cast<RawData*>(e->object);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->owns, 1u);
    rm->Unlock(e);
    rm->Purge(true);
    EXPECT_EQ(e->object, nullptr);
    // The type left the data alone: it is still readable.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->data), raw->size), "static");
    delete[] raw->data;
    delete raw;
}

TEST_F(ResourceManagerTest, OpenResourceFileHandsOutOneItemsBytes) {
    const Bytes lzh = Mixed(9000, 7);
    const Bytes rle = Mixed(3000, 8);
    pvol::VolumeWriter w;
    w.Add("plain.dat", Text("plain bytes"), VOL_STORED);
    w.Add("lzh.dat", lzh, VOL_LZH);
    w.Add("rle.dat", rle, VOL_RLE);
    w.Add("tail.dat", Text("the next item"), VOL_STORED);
    SaveVolume("v.vol", w);
    const std::string looseFile = Put("loose.dat", Text("a loose file"));
    const std::string elsewhere = Put("other/unknown.bin", Text("by its own name"));
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(MountVolume("v.vol"));
    ASSERT_TRUE(rm->AddObject("memory.tst", new std::string("in memory"), true));

    const struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"plain.dat", "plain bytes"},
        {"lzh.dat", std::string(lzh.begin(), lzh.end())},  // decoded, with the decoded size
        {"rle.dat", std::string(rle.begin(), rle.end())},
        {"loose.dat", "a loose file"},
        {elsewhere, "by its own name"},  // unknown to the manager: the file itself
    };
    for (const auto& c : cases) {
        u32 size = 0;
        StreamIO* s = OpenResourceFile(c.name.c_str(), &size);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(size, c.bytes.size()) << c.name;
        EXPECT_EQ(ReadStream(s, size), c.bytes) << c.name;
        delete s;
    }

    u32 size = 77;
    EXPECT_EQ(OpenResourceFile("nowhere.dat", &size), nullptr);
    EXPECT_EQ(size, 77u);
    // An object built in memory has no file: the name is opened as a file.
    EXPECT_EQ(OpenResourceFile("memory.tst", &size), nullptr);
    EXPECT_EQ(OpenResourceFile(nullptr, &size), nullptr);
}

TEST_F(ResourceManagerTest, OpenHookSeesEveryOpen) {
    Put("f.dat", Text("f"));
    gFileOpenHooks.opening = RecordHook;
    ASSERT_NE(GetResourceManager(), nullptr);
    ASSERT_FALSE(hookCalls.empty());
    EXPECT_TRUE(hookCalls.back().null);
    hookCalls.clear();

    StreamIO* s = OpenResourceFile("f.dat", nullptr);
    ASSERT_NE(s, nullptr);
    delete s;
    EXPECT_EQ(OpenResourceFile("gone.dat", nullptr), nullptr);
    ASSERT_EQ(hookCalls.size(), 2u);
    EXPECT_EQ(hookCalls[0].name, "f.dat");
    EXPECT_EQ(hookCalls[0].mode, "rb");
    EXPECT_EQ(hookCalls[1].name, "gone.dat");
}

TEST_F(ResourceManagerTest, AddObject) {
    Put("file.tst", Text("from disk"));
    ResourceManager* rm = GetResourceManager();

    auto* released = new std::string("released");
    ASSERT_TRUE(rm->AddObject("mem\\released.tst", released, false));
    ResourceObject* e = rm->Find("mem\\released.tst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object, released);
    EXPECT_EQ(e->locks, 0u);
    EXPECT_EQ(e->flags, static_cast<u32>(RES_TEMPORARY));
    std::string refused("refused");
    EXPECT_FALSE(rm->AddObject("mem\\released.tst", &refused, false));

    ASSERT_TRUE(rm->AddObject("kept.tst", new std::string("kept"), true));
    ResourceObject* kept = rm->Find("kept.tst");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->locks, 1u);

    // Lock takes the object as it is; Purge(true) frees the released one and
    // forgets its name, the kept one stays.
    EXPECT_EQ(rm->Lock("mem\\released.tst"), e);
    EXPECT_EQ(countingType.constructed, 0);
    rm->Unlock(e);
    rm->Purge(true);
    EXPECT_EQ(rm->Find("mem\\released.tst"), nullptr);
    EXPECT_EQ(countingType.destroyed, 1);
    EXPECT_NE(kept->object, nullptr);

    // No type for the extension: refused and not remembered.
    int dummy = 0;
    EXPECT_FALSE(rm->AddObject("x.zzz", &dummy, true));
    EXPECT_EQ(rm->Find("x.zzz"), nullptr);
    EXPECT_FALSE(rm->AddObject(nullptr, &dummy, true));

    // A known file that is not loaded takes the object.
    auto* over = new std::string("replaced");
    ASSERT_TRUE(rm->AddObject("file.tst", over, false));
    ResourceObject* f = rm->Lock("file.tst");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->object, over);
    EXPECT_EQ(countingType.constructed, 0);
    rm->Unlock(f);
}

TEST_F(ResourceManagerTest, RefusedAddObjectLeavesTheObjectToTheCaller) {
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(rm->AddObject("once.tst", new std::string("first"), true));
    std::string second("second");
    EXPECT_FALSE(rm->AddObject("once.tst", &second, true));
    EXPECT_EQ(*static_cast<std::string*>(rm->Find("once.tst")->object), "first");
}

TEST_F(ResourceManagerTest, VolumeReferencesAndItemsLockedAtUnmount) {
    pvol::VolumeWriter w;
    w.Add("item.dat", Text("held"), VOL_RLE);
    w.Add("other.dat", Text("dropped"), VOL_STORED);
    w.Add("empty.nul", Text("nothing is built"), VOL_STORED);
    SaveVolume("twice.vol", w);
    ResourceManager* rm = GetResourceManager();
    ASSERT_TRUE(MountVolume("twice.vol"));
    ASSERT_TRUE(MountVolume("twice.vol"));

    ASSERT_TRUE(UnmountVolume("twice.vol"));
    ASSERT_NE(rm->Find("item.dat"), nullptr);  // one reference left

    ResourceObject* held = rm->Lock("item.dat");
    ASSERT_NE(held, nullptr);
    // A type that builds nothing still hands out a locked entry.
    ResourceObject* empty = rm->Lock("empty.nul");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->object, nullptr);

    ASSERT_TRUE(UnmountVolume("twice.vol"));
    EXPECT_EQ(rm->Find("other.dat"), nullptr);
    // The locked entries stay, now temporary and without a volume.
    ASSERT_EQ(rm->Find("item.dat"), held);
    EXPECT_EQ(held->flags, static_cast<u32>(RES_TEMPORARY));
    EXPECT_EQ(held->volume, nullptr);
    const RawData* raw = static_cast<const RawData*>(held->object);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->data), raw->size), "held");
    ASSERT_EQ(rm->Find("empty.nul"), empty);

    rm->Unlock(held);
    rm->Unlock(empty);
    rm->Purge(false);
    EXPECT_EQ(rm->Find("item.dat"), held);  // still within the delay
    rm->Purge(true);
    EXPECT_EQ(rm->Find("item.dat"), nullptr);
    EXPECT_EQ(rm->Find("empty.nul"), nullptr);

    // More unmounts than mounts change nothing.
    EXPECT_TRUE(UnmountVolume("twice.vol"));
}

TEST_F(ResourceManagerTest, MountVolumeNeedsAnUntypedLooseFile) {
    Put("data.dat", Text("not a volume"));
    pvol::VolumeWriter w;
    w.Add("in.dat", Text("in"), VOL_STORED);
    SaveVolume("sub/inner.vol", w);
    EXPECT_FALSE(UnmountVolume("x.vol"));  // no manager yet
    EXPECT_TRUE(MountVolume(nullptr));     // makes the manager
    EXPECT_FALSE(MountVolume("missing.vol"));
    EXPECT_FALSE(MountVolume("data.dat"));  // a typed name is no volume
    EXPECT_EQ(GetResourceManager()->Find("in.dat"), nullptr);

    // A name with a directory adds that directory to the search path.
    EXPECT_TRUE(MountVolume("sub\\inner.vol"));
    EXPECT_EQ(Load("in.dat"), "in");
    EXPECT_TRUE(UnmountVolume("sub\\inner.vol"));
    EXPECT_EQ(GetResourceManager()->Find("in.dat"), nullptr);
}

TEST_F(ResourceManagerTest, ResolveResourceName) {
    pvol::VolumeWriter w;
    w.Add("member.dat", Text("member"), VOL_LZH);
    SaveVolume("pack.vol", w);
    Put("far/away/file.dat", Text("far away"));
    ASSERT_NE(GetResourceManager(), nullptr);

    const char* bare = ResolveResourceName("pack.vol|member.dat");
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare, "member.dat");
    EXPECT_EQ(Load(bare), "member");

    // The item's directory joins the search path: its files are found by
    // their bare names.
    EXPECT_EQ(GetResourceManager()->Find("file.dat"), nullptr);
    bare = ResolveResourceName("far\\away\\file.dat");
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare, "file.dat");
    EXPECT_EQ(Load("file.dat"), "far away");
    EXPECT_EQ(ResolveResourceName(nullptr), nullptr);
}

TEST_F(ResourceManagerTest, AddSearchPath) {
    const std::string one = Dir("one");
    ASSERT_TRUE(AddSearchPath(one.c_str()));
    Put("one/late.dat", Text("late"));

    // Already added (also with a trailing separator or in another case): no rescan.
    std::string upper = one;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(AddSearchPath(one.c_str()));
    EXPECT_TRUE(AddSearchPath((one + "/").c_str()));
    EXPECT_TRUE(AddSearchPath(upper.c_str()));
    EXPECT_EQ(GetResourceManager()->Find("late.dat"), nullptr);
    EXPECT_TRUE(AddSearchPath(nullptr));
    EXPECT_TRUE(AddSearchPath(""));
    EXPECT_EQ(GetResourceManager()->Find("late.dat"), nullptr);

    // A new directory rescans every one.
    ASSERT_TRUE(AddSearchPath(Dir("two").c_str()));
    EXPECT_EQ(Load("late.dat"), "late");

    // The whole path stays below 1024 characters; a refused directory is
    // not remembered as added.
    const std::string longA = "a" + std::string(600, 'x');
    const std::string longB = "b" + std::string(600, 'x');
    EXPECT_TRUE(AddSearchPath(longA.c_str()));
    EXPECT_FALSE(AddSearchPath(longB.c_str()));
    EXPECT_FALSE(AddSearchPath(longB.c_str()));
    EXPECT_TRUE(AddSearchPath(longA.c_str()));
}

TEST_F(ResourceManagerTest, RescanDropsVanishedFilesButKeepsLoadedOnes) {
    Put("gone.dat", Text("gone"));
    Put("kept.dat", Text("kept"));
    ResourceManager* rm = GetResourceManager();
    ResourceObject* kept = rm->Lock("kept.dat");
    ASSERT_NE(kept, nullptr);
    std::filesystem::remove(root.Host("gone.dat"));
    std::filesystem::remove(root.Host("kept.dat"));

    ASSERT_TRUE(AddSearchPath(Dir("more").c_str()));
    EXPECT_EQ(rm->Find("gone.dat"), nullptr);
    ASSERT_EQ(rm->Find("kept.dat"), kept);
    EXPECT_EQ(kept->flags, static_cast<u32>(RES_TEMPORARY));
    rm->Unlock(kept);
    rm->Purge(true);
    EXPECT_EQ(rm->Find("kept.dat"), nullptr);
}

TEST_F(ResourceManagerTest, RestrictedSearchPathElements) {
    Put("a.b/dotted.dat", Text("dotted"));
    Put("plain/plain.dat", Text("plain"));
    ResourceManager* rm = GetResourceManager();
    rm->anyPath = 0;
    rm->SetSearchPath("a.b;plain;\\abs;c:x");
    EXPECT_EQ(rm->Find("dotted.dat"), nullptr);
    EXPECT_EQ(Load("plain.dat"), "plain");
    rm->anyPath = 1;
    rm->SetSearchPath("a.b;plain");
    EXPECT_EQ(Load("dotted.dat"), "dotted");
}

TEST_F(ResourceManagerTest, NamesLongerThanADictionaryBlock) {
    ResourceManager* rm = GetResourceManager();
    const std::string dir(17000, 'd');
    const std::string name = dir + "\\" + std::string(20000, 'n') + ".tst";
    ASSERT_TRUE(rm->AddObject(name.c_str(), new std::string("long"), true));
    // A second long name after the first, and a short one after both.
    const std::string other(16371, 'o');  // with ".tst" and its NUL: one whole block
    ASSERT_TRUE(rm->AddObject((other + ".tst").c_str(), new std::string("other"), true));
    ASSERT_TRUE(rm->AddObject("short.tst", new std::string("short"), true));

    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ResourceObject* e = rm->Find(upper.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*static_cast<std::string*>(e->object), "long");
    EXPECT_EQ(*static_cast<std::string*>(rm->Find((other + ".tst").c_str())->object), "other");
    EXPECT_EQ(*static_cast<std::string*>(rm->Find("short.tst")->object), "short");
    EXPECT_EQ(rm->Find((dir + "\\x.tst").c_str()), nullptr);
}

TEST_F(ResourceManagerTest, ConstructionRecordsTheCurrentDirectory) {
    // Each test runs in a directory of its own, so an earlier capture cannot match.
    ASSERT_NE(GetResourceManager(), nullptr);
    char current[1024];
    const win::DWORD n = win::GetCurrentDirectoryA(sizeof current, current);
    ASSERT_GT(n, 0u);
    EXPECT_STREQ(ResourceManager::startDirectory, current);
    EXPECT_EQ(ResourceManager::startDirectoryLength, n);
    const std::string name = std::string(current) + "\\saves\\game.sav";
    EXPECT_TRUE(ResourceManager::IsWritablePath("saves", name.c_str()));
}
