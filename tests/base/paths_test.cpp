/*
 * Checks path splitting, path building, renaming and directory scanning against results worked out
 * by hand. The text-only tests need no disk; the others run in a scratch directory that is also
 * the current one, so relative names land there. Tests that need another drive letter map one for
 * the length of a scope. The scan tests read a listing kept in a shared name table, copy it into
 * strings before comparing, and free it when they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "base/names.h"
#include "base/paths.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"

namespace {

// MakeFullPath answers null when it refuses a path, and building a std::string from null is
// undefined; the placeholder turns that case into an ordinary mismatch.
std::string Str(const char* s) { return s ? s : "(null)"; }

// GetCurrentDirectoryA returns 0 on failure, the length without the terminator on success and the
// required size when the buffer is too small. Both failing cases give an empty string here.
std::string CurrentDir() {
    char buf[1024];
    const win::DWORD n = win::GetCurrentDirectoryA(sizeof buf, buf);
    return n && n < sizeof buf ? std::string(buf) : std::string();
}

// Copies the null-terminated array, so the result outlives the scan it came from. A null list and
// one holding only the terminator both give an empty vector.
std::vector<std::string> Listing(const char** list) {
    std::vector<std::string> out;
    for (const char** p = list; p && *p; ++p) out.emplace_back(*p);
    return out;
}

// Restores a drive letter to its default mapping when a test ends.
struct DriveMapping {
    char letter;
    DriveMapping(char l, const std::string& dir) : letter(l) { win::layer::MapDrive(l, dir); }
    ~DriveMapping() { win::layer::MapDrive(letter, ""); }
};

// The split depends on the text alone: the part after the last separator is a file name only if it
// holds a '.', otherwise the whole path counts as the directory. A drive's ':' separates like a
// backslash, so "C:Main.gsi" splits into "C:" and "Main.gsi", while '|' does not.
TEST(PathParts, Table) {
    const struct {
        const char* path;
        const char* name;  // GetFileNamePart
        const char* dir;   // GetDirectoryPart
        const char* ext;   // GetExtensionPart
    } cases[] = {
        {"C:\\Games\\Kovra\\Main.gsi", "Main.gsi", "C:\\Games\\Kovra\\", ".gsi"},
        {"C:\\Games\\Kovra", "", "C:\\Games\\Kovra", ""},  // no '.': a directory
        {"C:Main.gsi", "Main.gsi", "C:", ".gsi"},
        {"Main.gsi", "Main.gsi", "", ".gsi"},
        {"Readme", "", "Readme", ""},
        {"a.b\\c", "", "a.b\\c", ".b\\c"},  // the last '.' of the whole path
        {"/tmp/data/Lake.gsv", "Lake.gsv", "/tmp/data/", ".gsv"},
        {"Sys.gsv|Font.gsf", "Sys.gsv|Font.gsf", "", ".gsf"},
        {"dir\\", "", "dir\\", ""},
        {"", "", "", ""},
        {"x.tar.gz", "x.tar.gz", "", ".gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(GetFileNamePart(c.path), c.name);
        EXPECT_STREQ(GetDirectoryPart(c.path), c.dir);
        EXPECT_STREQ(GetExtensionPart(c.path), c.ext);
    }
    // An absent name or extension points at the terminator itself.
    const char* noDot = "C:\\Games";
    EXPECT_EQ(GetFileNamePart(noDot), noDot + 8);
    EXPECT_EQ(GetExtensionPart(noDot), noDot + 8);
    EXPECT_EQ(GetFileNamePart(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(GetExtensionPart(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(GetDirectoryPart(nullptr), nullptr);
    // The directory part would be 401 characters, the 400 letters and the backslash; it is refused
    // with null, not cut short.
    EXPECT_EQ(GetDirectoryPart(std::string(400, 'a').append("\\x.y").c_str()), nullptr);

    char name[] = "Kovra3D.exe";
    *GetExtensionPart(name) = 0;  // the writable overload points into the buffer
    EXPECT_STREQ(name, "Kovra3D");
}

TEST(FlipImageRows, SwapsWholeWordsOfRowPairs) {
    // Three rows of 6 bytes, 8 bytes apart: one pair swaps in one 4-byte word;
    // the two bytes past the word and the padding stay.
    std::vector<u8> img = {1, 2, 3, 4, 5, 6, 90, 91,   //
                           11, 12, 13, 14, 15, 16, 92, 93,  //
                           21, 22, 23, 24, 25, 26, 94, 95};
    // The arguments after the pixels are row width, row count and stride, the first and last in
    // bytes. Width 6 holds 6 / 4 = 1 whole word, and 3 rows make 3 / 2 = 1 pair, so the middle row
    // stays put.
    FlipImageRows(img.data(), 6, 3, 8);
    EXPECT_EQ(img, (std::vector<u8>{21, 22, 23, 24, 5, 6, 90, 91,  //
                                    11, 12, 13, 14, 15, 16, 92, 93,  //
                                    1, 2, 3, 4, 25, 26, 94, 95}));

    std::vector<u8> four = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    FlipImageRows(four.data(), 4, 4, 4);
    EXPECT_EQ(four, (std::vector<u8>{4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));

    // Too narrow or too few rows: nothing moves.
    std::vector<u8> same = {1, 2, 3, 4, 5, 6, 7, 8};
    FlipImageRows(same.data(), 3, 2, 4);
    FlipImageRows(same.data(), 8, 1, 8);
    FlipImageRows(nullptr, 8, 2, 8);
    EXPECT_EQ(same, (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

class PathsOnDisk : public testing::Test {
protected:
    TempDir dir{true};
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
};

// The base is a directory if it exists as one; otherwise a '.' in its last part makes it a file
// name, which is dropped. Kovra.3D is created and Lake.3D is not, so those two rows differ only in
// what the disk holds.
TEST_F(PathsOnDisk, MakeFullPathBases) {
    dir.MakeDir("Data");
    dir.MakeDir("Kovra.3D");
    dir.MakeFile("Kovra3D.ini");
    const std::string root = dir.Program();
    const struct {
        const char* what;
        std::string base;
        const char* name;
        std::string expected;
    } cases[] = {
        {"null base is the current directory", "", "a.txt", root + "\\a.txt"},
        {"a directory base", root + "\\Data", "a.txt", root + "\\Data\\a.txt"},
        {"letter case of existing parts follows the disk", root + "\\DATA", "a.txt", root + "\\Data\\a.txt"},
        {"a base naming a file stands for its directory", root + "\\Data\\x.gsi", "a.txt", root + "\\Data\\a.txt"},
        {"a relative file base resolves against its directory", "Kovra3D.ini", "Sub\\a.txt", root + "\\Sub\\a.txt"},
        {"a dotted directory that exists is no file name", root + "\\Kovra.3D", "a.txt", root + "\\Kovra.3D\\a.txt"},
        {"a dotted name that does not exist is a file name", root + "\\Lake.3D", "a.txt", root + "\\a.txt"},
        {"a name with a leading backslash stands alone", root + "\\Data", "\\tmp", win::layer::ProgramPath("/tmp")},
        {"'..' in the name", root + "\\Data", "..\\b.txt", root + "\\b.txt"},
        {"an empty name gives the base", root + "\\Data", "", root + "\\Data\\"},
        {"'/' separates too", root + "/Data/x.gsi", "Sub/a.txt", root + "\\Data\\Sub\\a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Str(MakeFullPath(c.base.empty() ? nullptr : c.base.c_str(), c.name)), c.expected);
    }
    {
        // The drive leading furthest into a path names it.
        DriveMapping q('Q', dir.Host("Data"));
        EXPECT_EQ(Str(MakeFullPath(root.c_str(), "q:\\f.gsv")), "Q:\\f.gsv");
        // C: reaches this file too, but Q: is mapped to Data, deeper in the path, so the result
        // drops "Data" and starts at the root of Q:. Neither Sub nor f.gsv has to exist.
        EXPECT_EQ(Str(MakeFullPath(root.c_str(), "Data\\Sub\\f.gsv")), "Q:\\Sub\\f.gsv");
    }
    // A result that does not fit the 256-byte buffer is refused, not cut.
    EXPECT_EQ(MakeFullPath(nullptr, std::string(300, 'n').c_str()), nullptr);
}

// The result climbs one ".." for each base directory below the common part, then descends to the
// target. From a\b to a\c\f.txt the common part is a, so one step up leads to "..\c\f.txt".
TEST_F(PathsOnDisk, MakeRelativePathTable) {
    dir.MakeDir("a/b");
    dir.MakeDir("a/c");
    dir.MakeDir("a/Kovra.3D");
    dir.MakeFile("a/b/base.txt");
    const std::string root = dir.Program();
    const std::string cf = root + "\\a\\c\\f.txt";
    const struct {
        const char* what;
        std::string base;
        std::string path;
        std::string expected;
    } cases[] = {
        {"sibling directory", root + "\\a\\b", cf, "..\\c\\f.txt"},
        {"base naming a file", root + "\\a\\b\\base.txt", cf, "..\\c\\f.txt"},
        {"inside the base", root + "\\a", cf, "c\\f.txt"},
        {"the base itself", root + "\\a\\b", root + "\\a\\b\\f.txt", "f.txt"},
        {"dotted directory base", root + "\\a\\Kovra.3D", cf, "..\\c\\f.txt"},
        {"case differences are no difference", root + "\\A\\B", cf, "..\\c\\f.txt"},
        {"a shared name prefix is no common directory", root + "\\a\\b", root + "\\a\\bb\\f.txt", "..\\bb\\f.txt"},
        {"null base is the current directory", "", cf, "a\\c\\f.txt"},
        {"relative names", "a\\b\\", "a\\c\\f.txt", "..\\c\\f.txt"},
        {"'/' separates too", root + "/a/b", root + "/a/c/f.txt", "..\\c\\f.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Str(MakeRelativePath(c.base.empty() ? nullptr : c.base.c_str(), c.path.c_str())), c.expected);
    }
}

// Only a '.' in the last part lets a path that is no directory fall back to its parent.
// Kovra3D.exe is never created, yet selects the root; "missing" has no '.', so the call fails and
// the current directory stays.
TEST_F(PathsOnDisk, SetCurrentDirFallsBackToTheFilesDirectory) {
    dir.MakeDir("sub");
    const std::string root = dir.Program();
    EXPECT_TRUE(SetCurrentDir((root + "\\sub").c_str()));
    EXPECT_EQ(CurrentDir(), root + "\\sub");
    // A path naming a file (existing or not) selects the file's directory.
    EXPECT_TRUE(SetCurrentDir((root + "\\Kovra3D.exe").c_str()));
    EXPECT_EQ(CurrentDir(), root);
    EXPECT_FALSE(SetCurrentDir((root + "\\missing").c_str()));
    EXPECT_FALSE(SetCurrentDir((root + "\\a.b\\missing").c_str()));  // the '.' is not in the last part
    EXPECT_EQ(CurrentDir(), root);
    EXPECT_FALSE(SetCurrentDir(nullptr));
}

TEST_F(PathsOnDisk, GetDriveDir) {
    char out[win::MAX_PATH];
    ASSERT_TRUE(GetDriveDir(0, out));
    EXPECT_EQ(std::string(out), dir.Program());
    EXPECT_FALSE(GetDriveDir(0, nullptr));
    EXPECT_FALSE(GetDriveDir('1', out));
    EXPECT_FALSE(GetDriveDir('\xE4', out));
    // Every letter starts out on the host's root, where the current directory
    // lies: it is the current directory of each, under the letter asked for.
    ASSERT_EQ(dir.Program().substr(0, 3), "C:\\");
    ASSERT_TRUE(GetDriveDir('d', out));
    EXPECT_EQ(std::string(out), "D:" + dir.Program().substr(2));
    dir.MakeDir("elsewhere");
    dir.MakeDir("sub");
    {
        // A drive the current directory does not lie on: its root, with the
        // backslash ("Q:" alone names the current directory of Q).
        DriveMapping q('Q', dir.Host("elsewhere"));
        ASSERT_TRUE(GetDriveDir('q', out));
        EXPECT_EQ(std::string(out), "Q:\\");
        // The current directory is the root of its drive: the root.
        DriveMapping r('R', dir.Host());
        // R: is mapped to the scratch directory itself and so leads further into the current
        // directory than C: does. From here until the scope ends, drive 0 reports R: as well.
        ASSERT_TRUE(GetDriveDir('R', out));
        EXPECT_EQ(std::string(out), "R:\\");
        ASSERT_TRUE(GetDriveDir(0, out));
        EXPECT_EQ(std::string(out), "R:\\");
        // Below it: the current directory.
        ASSERT_TRUE(SetCurrentDir("r:\\SUB"));
        ASSERT_TRUE(GetDriveDir('r', out));
        EXPECT_EQ(std::string(out), "R:\\sub");
        ASSERT_TRUE(GetDriveDir('Q', out));
        EXPECT_EQ(std::string(out), "Q:\\");
    }
}

TEST_F(PathsOnDisk, RenameAndRemove) {
    dir.MakeFile("old.txt", "data");
    EXPECT_TRUE(RenameFile("old.txt", "new.txt"));
    EXPECT_FALSE(dir.Exists("old.txt"));
    EXPECT_TRUE(dir.Exists("new.txt"));
    EXPECT_FALSE(RenameFile("old.txt", "other.txt"));
    EXPECT_FALSE(RenameFile(nullptr, "x.txt"));

    EXPECT_TRUE(RemoveFile("NEW.TXT"));  // names resolve without case
    EXPECT_FALSE(dir.Exists("new.txt"));
    EXPECT_FALSE(RemoveFile("new.txt"));
    EXPECT_FALSE(RemoveFile(nullptr));
}

// The names mix letter case, dotted and plain directories and one name starting with '.', which
// none of the expected listings contain.
class DirectoryScan : public PathsOnDisk {
protected:
    void SetUp() override {
        PathsOnDisk::SetUp();
        dir.MakeDir("Sub");
        dir.MakeDir("Alpha.d");
        dir.MakeDir(".hidden");
        dir.MakeFile("z.dat");
        dir.MakeFile("a.txt");
        dir.MakeFile("m.bmp");
        dir.MakeFile("B.TXT");
    }
    // The listing lives in a name table that outlasts the fixture, so it is dropped here before
    // the next test.
    void TearDown() override { FreeDirectoryScan(); }
};

// Directories appear in angle brackets and come before the files under both sort keys. The
// brackets count in the extension: ".>" sorts before ".d>" because '>' has a lower code than 'd'.
// Sorting ignores letter case, which puts B.TXT between a.txt and m.bmp.
TEST_F(DirectoryScan, ListingsByFlags) {
    const std::string root = dir.Program();
    const struct {
        const char* what;
        const char* pattern;
        u8 flags;
        std::vector<std::string> expected;
    } cases[] = {
        {"files by pattern", "*.txt", SCAN_SORT, {"a.txt", "B.TXT"}},
        {"default pattern", nullptr, SCAN_SORT, {"a.txt", "B.TXT", "m.bmp", "z.dat"}},
        {"with directories, by name",
         "*.*",
         SCAN_DIRS | SCAN_SORT,
         {"<..>", "<Alpha.d>", "<Sub>", "a.txt", "B.TXT", "m.bmp", "z.dat"}},
        {"with directories, by extension",
         "*.*",
         SCAN_DIRS | SCAN_SORT_EXT,
         // "<..>" has the extension ".>", "<Sub>" none.
         {"<Sub>", "<..>", "<Alpha.d>", "m.bmp", "z.dat", "a.txt", "B.TXT"}},
        {"nothing matches", "*.gsv", SCAN_SORT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char** list = ScanDirectory(root.c_str(), c.pattern, c.flags);
        EXPECT_EQ(Listing(list), c.expected);
        // back() needs a non-empty vector, so the row without matches skips this lookup. An id of
        // 0 means that the name is not in the table.
        if (!c.expected.empty()) {
            // The listing's texts are those of the listing domain.
            EXPECT_NE(NameTableFind(NAME_DOMAIN_LISTING, c.expected.back().c_str()), 0u);
        }
    }
    // Unsorted, the listing holds the same entries in the order found.
    std::vector<std::string> unsorted = Listing(ScanDirectory(root.c_str(), "*.*", SCAN_DIRS));
    // Seven entries: "<..>", two directories and four files; .hidden is left out.
    EXPECT_EQ(unsorted.size(), 7u);
    EXPECT_EQ(unsorted.front(), "<..>");

    FreeDirectoryScan();
    EXPECT_EQ(NameTableList(NAME_DOMAIN_LISTING), nullptr);
}

TEST_F(DirectoryScan, CurrentDirectoryAndDriveRoot) {
    // No directory: the current one.
    EXPECT_EQ(Listing(ScanDirectory(nullptr, "*.dat", SCAN_SORT)), std::vector<std::string>{"z.dat"});
    // A drive's root has no "<..>".
    DriveMapping q('Q', dir.Host());
    for (const char* rootName : {"Q:", "Q:\\", "q:\\"}) {
        SCOPED_TRACE(rootName);
        std::vector<std::string> list = Listing(ScanDirectory(rootName, "*.txt", SCAN_DIRS | SCAN_SORT));
        // The pattern filters files only: both directories are listed though neither matches
        // *.txt, while m.bmp and z.dat drop out.
        EXPECT_EQ(list, (std::vector<std::string>{"<Alpha.d>", "<Sub>", "a.txt", "B.TXT"}));
    }
    // A directory below it does.
    EXPECT_EQ(Listing(ScanDirectory("Q:\\Sub", nullptr, SCAN_DIRS)), std::vector<std::string>{"<..>"});
}

}  // namespace
