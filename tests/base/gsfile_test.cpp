// Library files and volumes: member hash, priority order, "volume|member"
// names, member bounds, malformed volumes, file lookup helpers and strings.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "base/damage.h"
#include "base/volume_fixture.h"

namespace {

// ---- member hash -------------------------------------------------------------------

struct HashCase {
    const char* name;
    u32 hash;
};

// Both volumes are filled by hand and never registered, since the hash needs only their positions
// and weights. The result is a key of four chosen characters plus the low 16 bits of a checksum,
// taken as signed.
TEST(VolumeHash, WorkedValues) {
    GSVolume v;
    const gsv::Layout layout;
    // The positions pick the four key characters, highest byte first, and the 24 weights go with
    // the characters in order. A position past the end of the name gives a zero byte, as at the
    // end of 0x412E4200.
    std::memcpy(v.hashPositions, layout.positions, 4);
    std::memcpy(v.hashWeights, layout.weights, 24);
    // "A.B": sum = 1*65 + 3*46 + 5*66 = 533, x = 65^46^66 = 45, x*sum = 23985;
    // key = 0x412E4200.
    EXPECT_EQ(GSVolume::HashName(&v, "a.b"), 0x412E4200u + 23985u);
    EXPECT_STREQ(v.lastName, "A.B");

    // A product whose low 16 bits are negative is sign-extended: "Z" with one
    // weight of 255 gives 90*(255*90) = 0x1F845C -> (i16)0x845C; the key is
    // 0x5A with the positions reversed.
    GSVolume w;
    // Position 0 comes last here, so the only letter lands in the low byte and the three positions
    // beyond it give zeros.
    const u8 positions[4] = {3, 2, 1, 0};
    std::memcpy(w.hashPositions, positions, 4);
    w.hashWeights[0] = 255;
    EXPECT_EQ(GSVolume::HashName(&w, "z"), 0x5Au + 0xFFFF845Cu);
}

TEST(VolumeHash, NamePartCaseAndLength) {
    GSVolume v;
    const gsv::Layout layout;
    std::memcpy(v.hashPositions, layout.positions, 4);
    std::memcpy(v.hashWeights, layout.weights, 24);
    const u32 plain = GSVolume::HashName(&v, "Title.gsi");
    // Case is folded, and what stands before the file name, up to a backslash, bar or colon, is
    // dropped before hashing.
    const HashCase same[] = {
        {"TITLE.GSI", plain},
        {"title.gsi", plain},
        {"Data\\Screens\\Title.gsi", plain},
        {"Screens.gsv|Title.gsi", plain},
        {"C:Title.gsi", plain},
    };
    for (const HashCase& c : same) EXPECT_EQ(GSVolume::HashName(&v, c.name), c.hash) << c.name;

    // Only the first 23 characters count.
    const std::string base = "ABCDEFGHIJKLMNOPQRSTUVW";
    EXPECT_EQ(GSVolume::HashName(&v, (base + "1234567").c_str()), GSVolume::HashName(&v, (base + "xyz").c_str()));
    EXPECT_STREQ(v.lastName, base.c_str());
    // These names differ only in their 23rd character, so the last one kept still counts.
    EXPECT_NE(GSVolume::HashName(&v, "ABCDEFGHIJKLMNOPQRSTUV1"), GSVolume::HashName(&v, "ABCDEFGHIJKLMNOPQRSTUV2"));

    // An empty file-name part hashes to 0.
    EXPECT_EQ(GSVolume::HashName(&v, "Data\\"), 0u);
    EXPECT_EQ(GSVolume::HashName(&v, ""), 0u);
}

// ---- registration and priority -----------------------------------------------------------

using Volumes = VolumeTest;

// Copies the priorities from the head of the list down. The lock is held for the whole walk
// because the list is shared; the copy can be compared after it is released.
std::vector<u32> Priorities() {
    std::vector<u32> out;
    GSVolume::Lock();
    for (GSVolume* v = GSVolume::First(); v; v = v->next) out.push_back(v->priority);
    GSVolume::Unlock();
    return out;
}

TEST_F(Volumes, PriorityOrderIsUnsignedHighestFirst) {
    const std::string low = dir.MakeDir("low"), high = dir.MakeDir("high"), mid = dir.MakeDir("mid");
    dir.MakeFile("low/same.txt", "low");
    dir.MakeFile("high/same.txt", "high");
    dir.MakeFile("mid/same.txt", "mid");

    ASSERT_TRUE(GSVolume::Add(low.c_str(), 1));
    ASSERT_TRUE(GSVolume::Add(high.c_str(), 0x80000000u));  // above 5 when compared unsigned
    ASSERT_TRUE(GSVolume::Add(mid.c_str(), 5));
    EXPECT_EQ(Priorities(), (std::vector<u32>{0x80000000u, 5, 1}));
    EXPECT_EQ(Content("same.txt"), "high");

    // Registering a known path again only moves it.
    ASSERT_TRUE(GSVolume::Add(low.c_str(), 0xFFFFFFF0u));
    EXPECT_EQ(Priorities(), (std::vector<u32>{0xFFFFFFF0u, 0x80000000u, 5}));
    EXPECT_EQ(Content("same.txt"), "low");

    // The path is compared without case.
    std::string upper = low;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(GSVolume::Add(upper.c_str(), 2));
    // Had the uppercase path been taken for a new one, 0xFFFFFFF0 would still be listed and there
    // would be four entries.
    EXPECT_EQ(Priorities(), (std::vector<u32>{0x80000000u, 5, 2}));

    // A new entry goes before entries of equal priority.
    const std::string other = dir.MakeDir("other");
    dir.MakeFile("other/same.txt", "other");
    ASSERT_TRUE(GSVolume::Add(other.c_str(), 5));
    // The id given to RemoveById is the priority given to Add. With high gone, two volumes share
    // 5, and other, added last, is found before mid.
    EXPECT_EQ(GSVolume::RemoveById(0x80000000u), 1u);
    EXPECT_EQ(Content("same.txt"), "other");

    // One call removes each volume with that id, here other and mid, and returns how many went.
    EXPECT_EQ(GSVolume::RemoveById(5), 2u);
    EXPECT_EQ(Content("same.txt"), "low");
    EXPECT_EQ(GSVolume::RemoveById(5), 0u);
}

TEST_F(Volumes, HigherPackWinsAndDiskComesFirst) {
    const std::string a = MakePack("a.gsv", {{"x.dat", "from a"}, {"onlya.dat", "A"}});
    const std::string b = MakePack("b.gsv", {{"x.dat", "from b"}});
    ASSERT_TRUE(GSVolume::Add(b.c_str(), 10));
    ASSERT_TRUE(GSVolume::Add(a.c_str(), 20));
    EXPECT_EQ(Content("x.dat"), "from a");
    EXPECT_EQ(Content("X.DAT"), "from a");
    // A pack is searched by the hash of the file name alone, so the folders in the request make no
    // difference.
    EXPECT_EQ(Content("Some\\Dir\\x.dat"), "from a");
    EXPECT_EQ(Content("missing.dat"), "<none>");

    // A file on disk beats every volume; update modes with 'w' never reach a
    // volume.
    dir.MakeFile("x.dat", "disk");
    EXPECT_EQ(Content("x.dat"), "disk");
    GSFile f;
    // The failed open leaves f closed, so the same object can try again. The mode r+b holds no 'w'
    // and still reaches the pack.
    EXPECT_FALSE(f.Open("onlya.dat", "r+w"));
    EXPECT_TRUE(f.Open("onlya.dat", "r+b"));
}

// x.dat is in two packs and onlyc.dat in the one with the lowest priority, so a bar name that fell
// back to the usual search would give a different answer below.
TEST_F(Volumes, BarNamesOpenOneVolume) {
    const std::string a = MakePack("a.gsv", {{"x.dat", "from a"}});
    const std::string b = MakePack("b.gsv", {{"x.dat", "from b"}, {"y.dat", "y of b"}});
    const std::string c = MakePack("c.gsv", {{"onlyc.dat", "C"}});
    ASSERT_TRUE(GSVolume::Add(a.c_str(), 20));
    ASSERT_TRUE(GSVolume::Add(b.c_str(), 10));
    ASSERT_TRUE(GSVolume::Add(c.c_str(), 1));

    EXPECT_EQ(Content(b + "|x.dat"), "from b");  // even though a's priority is higher
    EXPECT_EQ(Content("b.gsv|X.DAT"), "from b");  // relative volume part
    EXPECT_EQ(Content(b + "|onlyc.dat"), "<none>");  // held by a later volume only
    EXPECT_EQ(Content(a + "|y.dat"), "<none>");
    EXPECT_EQ(Content(b + "|"), "<none>");
    GSFile f;
    EXPECT_FALSE(f.Open((b + "|x.dat").c_str(), "wb"));

    // An unregistered volume is registered only for the open.
    const std::string d = MakePack("d.gsv", {{"x.dat", "from d"}});
    // The list is compared before and after, because the temporary entry must go both when the
    // member is found and when it is not.
    const std::vector<u32> before = Priorities();
    EXPECT_EQ(Content(d + "|x.dat"), "from d");
    EXPECT_EQ(Content(d + "|nothing.dat"), "<none>");
    EXPECT_EQ(Priorities(), before);
    EXPECT_EQ(Content("x.dat"), "from a");

    // A plain directory works as the volume part too.
    const std::string plain = dir.MakeDir("plain");
    dir.MakeFile("plain/x.dat", "plain x");
    EXPECT_EQ(Content(plain + "|x.dat"), "plain x");
}

// Unlike a pack, a directory volume keeps the folders of the request: the two files share a name
// and only the sub part tells them apart.
TEST_F(Volumes, PlainDirectoryMembersUseTheirRelativeName) {
    const std::string data = dir.MakeDir("data");
    dir.MakeDir("data/sub");
    dir.MakeFile("data/file.txt", "top");
    dir.MakeFile("data/sub/file.txt", "nested");
    ASSERT_TRUE(GSVolume::Add(data.c_str(), 3));
    EXPECT_EQ(Content("sub\\file.txt"), "nested");
    EXPECT_EQ(Content("file.txt"), "top");
    EXPECT_EQ(Content("sub\\other.txt"), "<none>");
    // FindVolumeMember hands back a volume of the shared list, so the lock covers both the search
    // and the use of the pointer.
    GSVolume::Lock();
    GSVolume* v = FindVolumeMember("sub\\file.txt", nullptr, false);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(GetVolumeMemberPath(v, "sub\\file.txt")), data + "\\sub\\file.txt");
    GSVolume::Unlock();
}

TEST_F(Volumes, HashCollisionGoesOnToTheNextVolume) {
    // The header of a's member names another file of the same length: a's
    // directory matches the hash but the name check fails.
    const std::string a = MakePack("a.gsv", {{"x.dat", "from a"}});
    const std::string b = MakePack("b.gsv", {{"x.dat", "from b"}});
    std::vector<u8> bytes;
    ASSERT_TRUE(gsv::ReadHostFile(dir.Host("a.gsv"), &bytes));
    // The pack has one member, so its directory is a single 8-byte entry, and the member header,
    // which starts with the uppercase name, follows at once.
    const u32 header = GSV_HEADER_SIZE + 8;
    ASSERT_EQ(bytes[header], 'X');
    bytes[header] = 'Q';
    ASSERT_TRUE(gsv::WriteHostFile(dir.Host("a.gsv"), bytes));
    ASSERT_TRUE(GSVolume::Add(a.c_str(), 2));
    ASSERT_TRUE(GSVolume::Add(b.c_str(), 1));
    EXPECT_EQ(Content("x.dat"), "from b");
    // The plain search passes over a and goes on to b; the bar name is bound to a and finds
    // nothing.
    EXPECT_EQ(Content(a + "|x.dat"), "<none>");
}

TEST_F(Volumes, OlderVersionHasThirteenByteNames) {
    gsv::Layout layout;
    layout.version = 1999;
    const std::string v = MakePack("old.gsv", {{"short.dat", "old data"}}, layout);
    ASSERT_TRUE(GSVolume::Add(v.c_str(), 1));
    EXPECT_EQ(Content("short.dat"), "old data");
    u32 offset = 0, size = 0;
    ASSERT_TRUE(LocateFile("short.dat", nullptr, &offset, &size));
    // The header, one 8-byte directory entry, 13 bytes of name and 4 bytes of size come before the
    // data. The newer layout has 24 name bytes in that place.
    EXPECT_EQ(offset, GSV_HEADER_SIZE + 8 + 13 + 4);
    EXPECT_EQ(size, 8u);
}

// ---- member bounds ------------------------------------------------------------------------

TEST_F(Volumes, MemberReadsAndSeeksStayInTheMember) {
    const std::string digits = "0123456789";
    const std::string p = MakePack("m.gsv", {{"m.bin", digits}, {"n.bin", "NEXTMEMBER"}, {"e.bin", ""}});
    ASSERT_TRUE(GSVolume::Add(p.c_str(), 1));

    GSFile f("m.bin", "rb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.IsMember());
    EXPECT_EQ(f.GetMemberSize(), 10u);
    char buffer[32] = {};
    // 32 bytes are asked for and 10 come back. The end is reported at once, without waiting for a
    // read that fails.
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), digits);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Read(buffer, 1), 0u);

    struct SeekCase {
        i32 offset, origin, expect;
        char next;  // byte read afterwards (0: none)
    };
    // Origins 0, 1 and 2 are the member's start, the current position and its end, and targets
    // outside 0 to 10 are clamped. The order of the cases matters for origin 1: {-5, 0} and its
    // one-byte read leave the position at 1, so {4, 1} lands on 5.
    const SeekCase cases[] = {
        {0, 2, 10, 0},   {-3, 2, 7, '7'}, {100, 0, 10, 0}, {-5, 0, 0, '0'},
        {4, 1, 5, '5'},  {-50, 1, 0, '0'}, {5, 2, 10, 0},  {3, 0, 3, '3'},
    };
    for (const SeekCase& c : cases) {
        EXPECT_EQ(f.Seek(c.offset, c.origin), c.expect) << c.offset << "," << c.origin;
        EXPECT_EQ(f.Tell(), c.expect);
        // Zeroed each time, so that a read of nothing leaves the 0 the table expects.
        char b = 0;
        EXPECT_EQ(f.Read(&b, 1), c.next ? 1u : 0u);
        EXPECT_EQ(b, c.next);
    }
    EXPECT_EQ(f.Seek(0, 7), -1);
    EXPECT_EQ(f.Close(), 0);
    // A closed file answers -1 to Close, Tell and Seek but reports the end, so a loop that reads
    // until the end stops.
    EXPECT_EQ(f.Close(), -1);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_EQ(f.Seek(0, 0), -1);
    EXPECT_TRUE(f.IsEOF());

    // An empty member yields nothing, not the next member's bytes.
    GSFile e("e.bin", "rb");
    ASSERT_TRUE(e.IsOpen());
    EXPECT_TRUE(e.IsEOF());
    EXPECT_EQ(e.Read(buffer, 4), 0u);
    EXPECT_EQ(e.Seek(3, 0), 0);
}

// ---- malformed volumes --------------------------------------------------------------------

struct Malformed {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
    bool registers;  // the volume itself is accepted; only the member is refused
};

// Writes v low byte first, as the volume stores its numbers: 0xFFFFFF00 goes in as 00 FF FF FF.
void PutU32(std::vector<u8>& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

TEST_F(Volumes, MalformedVolumesAreRefusedCleanly) {
    // One member with a 23-character name: its field is full up to the NUL.
    const std::string name = "ABCDEFGHIJKLMNOPQRS.DAT";
    ASSERT_EQ(name.size(), 23u);
    // The directory entry holds the member's offset in its last four bytes. The member header it
    // points to has 24 name bytes, then the size at 24 and the data at 28.
    const u32 member = GSV_HEADER_SIZE + 8;
    // The version is at byte 9 and the member count at 11: D1 07 is 2001, FF 7F is 32767. The hash
    // positions start at 13 and must be below 24, the width of the name. Damage to these, or a
    // directory cut short, fails the whole volume, while a bad name, offset or size is refused
    // only when the member is looked up. An offset 10 bytes before the end leaves no room for the
    // 28-byte member header.
    const Malformed cases[] = {
        {"bad magic", [](std::vector<u8>& b) { b[0] = 'g'; }, false},
        {"version 2001", [](std::vector<u8>& b) { b[9] = 0xD1; b[10] = 0x07; }, false},
        {"hash position 24", [](std::vector<u8>& b) { b[15] = 24; }, false},
        {"hash position 255", [](std::vector<u8>& b) { b[13] = 255; }, false},
        {"header cut short", [](std::vector<u8>& b) { b.resize(30); }, false},
        {"magic only", [](std::vector<u8>& b) { b.resize(9); }, false},
        {"index cut short", [](std::vector<u8>& b) { b.resize(GSV_HEADER_SIZE + 5); }, false},
        {"count beyond the index", [](std::vector<u8>& b) { b[11] = 0xFF; b[12] = 0x7F; }, false},
        {"name without NUL", [](std::vector<u8>& b) { b[member + 23] = 'X'; }, true},
        {"offset past the end", [](std::vector<u8>& b) { PutU32(b, GSV_HEADER_SIZE + 4, 0xFFFFFF00u); }, true},
        {"offset at the last bytes", [](std::vector<u8>& b) { PutU32(b, GSV_HEADER_SIZE + 4, static_cast<u32>(b.size() - 10)); }, true},
        {"offset into the header", [](std::vector<u8>& b) { PutU32(b, GSV_HEADER_SIZE + 4, 0); }, true},
        {"size past the end", [](std::vector<u8>& b) { PutU32(b, member + 24, 0x7FFFFFFFu); }, true},
        {"data cut short", [](std::vector<u8>& b) { b.resize(b.size() - 1); }, true},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        // The pack is built anew each round, so one case's damage does not carry into the next.
        const std::string path = MakePack("bad.gsv", {{name, "payload"}});
        std::vector<u8> bytes;
        ASSERT_TRUE(gsv::ReadHostFile(dir.Host("bad.gsv"), &bytes));
        c.damage(bytes);
        ASSERT_TRUE(gsv::WriteHostFile(dir.Host("bad.gsv"), bytes));

        EXPECT_EQ(GSVolume::Add(path.c_str(), 7), c.registers);
        EXPECT_EQ(Content(name), "<none>");
        EXPECT_EQ(Content(path + "|" + name), "<none>");
        EXPECT_FALSE(FileExists(name.c_str(), false));
        EXPECT_FALSE(LocateFile(name.c_str(), nullptr, nullptr, nullptr));
        // The count is not checked, since a refused volume leaves nothing to remove. The list must
        // be empty before the next round registers the same path.
        GSVolume::RemoveById(7);
        EXPECT_TRUE(Priorities().empty());
    }
    // The undamaged pack opens.
    const std::string path = MakePack("good.gsv", {{name, "payload"}});
    // The same name and payload open when undamaged, so the refusals above come from the changed
    // bytes. 23 characters is the longest name that leaves room for its NUL.
    ASSERT_TRUE(GSVolume::Add(path.c_str(), 7));
    EXPECT_EQ(Content(name), "payload");
}

// A reader that finds an opened file damaged names it as this machine has it,
// whatever path the program gave, and for a member the volume holding it and
// the member; the malformed volumes above name their pack.
TEST_F(Volumes, DamageIsReportedByTheFileOnDisk) {
    dir.MakeDir("Packs");
    const std::string pack = MakePack("Packs/Screens.gsv", {{"Menu.gsb", "picture"}});
    ASSERT_TRUE(GSVolume::Add(pack.c_str(), 7));
    dir.MakeFile("Loose.dat", "loose");
    const std::string packHost = dir.Host("Packs/Screens.gsv");
    struct Case {
        std::string name;  // as the program opens it
        std::string named;
    };
    // The first two opens reach the same member, and the item is spelled as the program asked for
    // it. The loose file is spelled as it is on disk, though it is opened in capitals.
    const Case cases[] = {
        {"Menu.gsb", packHost + ", item Menu.gsb: broken"},
        {pack + "|menu.GSB", packHost + ", item menu.GSB: broken"},
        {dir.Program("LOOSE.DAT"), dir.Host("Loose.dat") + ": broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FirstDamagedData keeps the first report, so an older one must be dropped or it would
        // hide this case's.
        ForgetDamagedDataForTesting();
        GSFile file;
        ASSERT_TRUE(file.Open(c.name.c_str(), "rb"));
        file.ReportDamage("broken");
        EXPECT_EQ(FirstDamagedData(), c.named);
    }
    ForgetDamagedDataForTesting();
    std::vector<u8> bytes;
    ASSERT_TRUE(gsv::ReadHostFile(packHost, &bytes));
    bytes.resize(30);
    ASSERT_TRUE(gsv::WriteHostFile(packHost, bytes));
    // The volume has to leave the list first, because adding a path that is already registered
    // only moves its entry.
    GSVolume::RemoveById(7);
    EXPECT_FALSE(GSVolume::Add(pack.c_str(), 7));
    EXPECT_EQ(FirstDamagedData(), packHost + ": the volume's header or directory is cut short or out of range");
    ForgetDamagedDataForTesting();
}

// ---- lookup helpers ---------------------------------------------------------------------------

TEST_F(Volumes, LocateFileExistsAndFindFile) {
    const std::string pack = MakePack("p.gsv", {{"snd.wav", "RIFFDATA"}});
    const std::string plain = dir.MakeDir("plain");
    dir.MakeFile("plain/loose.wav", "LOOSE");
    dir.MakeFile("disk.wav", "DISKFILE!");
    dir.MakeFile("plain/inner.gsv", "not a volume");
    ASSERT_TRUE(GSVolume::Add(pack.c_str(), 2));
    ASSERT_TRUE(GSVolume::Add(plain.c_str(), 1));

    struct LocateCase {
        const char* name;
        std::string path;
        std::string content;
    };
    const LocateCase cases[] = {
        {"disk.wav", "disk.wav", "DISKFILE!"},
        {"snd.wav", pack, "RIFFDATA"},
        {"loose.wav", plain + "\\loose.wav", "LOOSE"},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        char path[GSV_PATH_SIZE];
        // The 99 is a wrong start value on purpose: for a file outside a pack the offset must be
        // set to 0, or the range check below fails.
        u32 offset = 99, size = 0;
        ASSERT_TRUE(LocateFile(c.name, path, &offset, &size));
        EXPECT_EQ(std::string(path), c.path);
        std::vector<u8> bytes;
        // The bytes come from the located file itself, so offset must count from the start of the
        // pack, not of the member.
        ASSERT_TRUE(gsv::ReadHostFile(win::layer::HostPath(c.path.c_str()), &bytes));
        ASSERT_LE(offset + size, bytes.size());
        EXPECT_EQ(std::string(bytes.begin() + offset, bytes.begin() + offset + size), c.content);
    }
    EXPECT_FALSE(LocateFile("none.wav", nullptr, nullptr, nullptr));

    // With true the volumes are left out, registered plain directories included: loose.wav is
    // found only with false.
    EXPECT_TRUE(FileExists("disk.wav", true));
    EXPECT_TRUE(FileExists("snd.wav", false));
    EXPECT_FALSE(FileExists("snd.wav", true));
    EXPECT_TRUE(FileExists("loose.wav", false));
    EXPECT_FALSE(FileExists("loose.wav", true));
    win::SetLastError(1234);
    EXPECT_FALSE(FileExists("none.wav", false));
    EXPECT_EQ(win::GetLastError(), 1234u) << "asking whether a file exists is no failure";

    // FindFile: the current directory, then plain directories; not packs.
    const char* found = FindFile("disk.wav");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir.Program("disk.wav"));
    found = FindFile("loose.wav");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), plain + "\\loose.wav");
    EXPECT_EQ(FindFile("snd.wav"), nullptr);

    // OpenVolume finds the name the same way; CloseVolume removes by id.
    MakePack("plain/vol.gsv", {{"v.txt", "in vol"}});
    // 0 means success and 1 failure. The name is relative, and the pack is found because it lies
    // in the plain directory registered above.
    EXPECT_EQ(OpenVolume("vol.gsv", 9), 0);
    EXPECT_EQ(Content("v.txt"), "in vol");
    EXPECT_EQ(OpenVolume("inner.gsv", 9), 1);  // found, but not a volume
    EXPECT_EQ(OpenVolume("absent.gsv", 9), 1);
    CloseVolume(9);
    EXPECT_EQ(Content("v.txt"), "<none>");
}

// Shared with RecordHook, which is installed as a plain function pointer and so cannot carry a
// vector of its own.
std::vector<std::string> hookCalls;
int RecordHook(const char* path, const char* mode) {
    hookCalls.push_back(std::string(path ? path : "(null)") + " " + (mode ? mode : "(null)"));
    return 0;
}

TEST_F(Volumes, PathHookSeesEveryOpen) {
    const std::string pack = MakePack("h.gsv", {{"m.dat", "M"}});
    hookCalls.clear();
    gFileOpenHooks.opening = &RecordHook;
    ASSERT_TRUE(GSVolume::Add(pack.c_str(), 1));
    EXPECT_EQ(Content("m.dat"), "M");
    GSFile w("new.dat", "wb");
    EXPECT_TRUE(w.IsOpen());
    // Registering opens the pack once. Opening the member then gives two calls, first with the
    // name asked for and then with the pack that holds it.
    const std::vector<std::string> expect = {pack + " rb", "m.dat rb", pack + " rb", "new.dat wb"};
    EXPECT_EQ(hookCalls, expect);
}

// ---- strings ---------------------------------------------------------------------------------

TEST_F(Volumes, ReadStringStopsAtItsMaximumAndAlwaysTerminates) {
    {
        // The block closes the file before it is read back.
        GSFile w("s.bin", "wb");
        ASSERT_TRUE(w.IsOpen());
        // A limit of 0 means none, and the NUL is written and counted: 5 letters and 1 make 6.
        EXPECT_EQ(w.WriteString("hello", 0), 6u);
        EXPECT_EQ(w.WriteString("world", 0), 6u);
        EXPECT_EQ(w.WriteString("abcdef", 3), 3u);  // cut: no NUL
        EXPECT_EQ(w.WriteString(nullptr, 0), 1u);
        EXPECT_EQ(w.WriteString("tail", 0), 5u);
        EXPECT_EQ(w.WriteString("end", 3), 3u);  // cut: the file ends without a NUL
    }
    struct Read {
        i32 max;
        // Bytes taken from the file, counting the NUL if it was reached. The NUL that ends a cut
        // text is added to the buffer only and is not counted.
        i32 result;
        const char* text;
    };
    // Each read starts where the one before stopped.
    const Read reads[] = {
        {6, 6, "hello"},  // the NUL is the last byte allowed
        {3, 3, "wor"},    // cut at the maximum: the rest is the next field
        {0, 3, "ld"},     // no limit: up to the NUL
        {3, 3, "abc"},    // a field of max bytes without a NUL
        {1, 1, ""},       // the NUL right after it
        {16, 5, "tail"},
        {16, 3, "end"},  // end of file without a NUL
        {16, 0, ""},
    };
    GSFile r("s.bin", "rb");
    ASSERT_TRUE(r.IsOpen());
    for (const Read& read : reads) {
        SCOPED_TRACE(read.text);
        // Room for the largest read: 16 characters, the NUL at index 16 and the untouched byte at
        // 17.
        char buffer[18];
        std::memset(buffer, 0x7F, sizeof buffer);
        EXPECT_EQ(r.ReadString(buffer, read.max), read.result);
        EXPECT_STREQ(buffer, read.text);
        // Without a limit there is no guard byte to test: for max 0, index 1 holds the 'd' of
        // "ld".
        if (read.max > 0) {
            EXPECT_EQ(buffer[read.max + 1], 0x7F) << "at most max + 1 bytes written";
        }
    }
    const i32 at = r.Tell();
    char buffer[4] = "xyz";
    EXPECT_EQ(r.ReadString(nullptr, 4), 0);
    EXPECT_EQ(r.ReadString(buffer, -1), 0);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(r.Tell(), at);
}

TEST_F(Volumes, ReadStringStopsAtTheMemberEnd) {
    // The length 6 is passed because a string made from the literal alone would stop at its first
    // NUL.
    const std::string p = MakePack("s.gsv", {{"a.txt", std::string("one\0tw", 6)}, {"b.txt", "o"}});
    ASSERT_TRUE(GSVolume::Add(p.c_str(), 1));
    GSFile f("a.txt", "rb");
    ASSERT_TRUE(f.IsOpen());
    char buffer[16];
    EXPECT_EQ(f.ReadString(buffer, 16), 4);
    EXPECT_STREQ(buffer, "one");
    // The member ends after "tw" with no NUL, so the result is 2, where "one" and its NUL gave 4.
    EXPECT_EQ(f.ReadString(buffer, 16), 2);
    EXPECT_STREQ(buffer, "tw");
    EXPECT_TRUE(f.IsEOF());
}

TEST_F(Volumes, DiskFileBasics) {
    GSFile f;
    EXPECT_FALSE(f.Open("", "rb"));
    EXPECT_FALSE(f.Open(nullptr, "rb"));
    EXPECT_FALSE(f.Open("nothing.bin", "rb"));
    EXPECT_FALSE(f.Open(dir.MakeDir("adir").c_str(), "rb"));  // a directory is not a file
    ASSERT_TRUE(f.Open("d.bin", "w+b"));
    // The refused call leaves d.bin open, and the writes that follow still go to it.
    EXPECT_FALSE(f.Open("other.bin", "wb"));  // already open
    EXPECT_EQ(f.Write("abcdef", 6), 6u);
    EXPECT_EQ(f.Write(nullptr, 6), 0u);
    EXPECT_EQ(f.Write("x", 0), 0u);
    EXPECT_EQ(f.Seek(2, 0), 2);
    char b[4] = {};
    EXPECT_EQ(f.Read(b, 2), 2u);
    EXPECT_EQ(std::string(b, 2), "cd");
    // The read of "cd" ended at 4, so XY replaces "ef" and the file keeps its 6 bytes.
    EXPECT_EQ(f.Write("XY", 2), 2u);  // switching from reading to writing
    EXPECT_EQ(f.Seek(-1, 2), 5);
    EXPECT_EQ(f.Read(b, 4), 1u);
    EXPECT_EQ(b[0], 'Y');
    EXPECT_EQ(f.Read(b, 4), 0u);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(Content("d.bin"), "abcdXY");
}

}  // namespace
