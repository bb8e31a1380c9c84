#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform_fixture.h"

using namespace win;

namespace {

struct PathCase {
    const char* input;
    const char* expected;  // relative to the temporary directory; "" = the directory itself
};

class HostPathTest : public PlatformDirTest {
protected:
    void SetUp() override {
        PlatformDirTest::SetUp();
        Put("Data/Sub/File.TXT", "x");
        Put("Data/Abc", "upper first");
        Put("Data/abc", "lower");
        Put("Data/aBC", "mixed");
        MakeDir("Music");
    }
};

}  // namespace

TEST_F(HostPathTest, ResolvesProgramPathsAgainstTheDisk) {
    const PathCase cases[] = {
        {"data\\sub\\file.txt", "Data/Sub/File.TXT"},      // case folded per component
        {"DATA/SUB/FILE.TXT", "Data/Sub/File.TXT"},        // forward slashes too
        {"Data\\abc", "Data/abc"},                         // exact match preferred
        {"Data\\ABC", "Data/Abc"},                         // else the first in byte order
        {"data\\Missing\\..\\sub", "Data/Sub"},            // ".." is lexical
        {"data\\sub\\..\\..\\music", "Music"},
        {"data\\\\.\\sub\\", "Data/Sub"},                  // empty and "." components vanish
        {"data\\NewDir\\New.File", "Data/NewDir/New.File"},  // missing parts kept as given
        {"newdir\\data\\sub", "newdir/data/sub"},          // nothing below a missing part is looked up
        {"data\\sub\\file.txt\\more", "Data/Sub/File.TXT/more"},
        {".", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(layer::HostPath(c.input), At(c.expected));
    }
}

TEST_F(HostPathTest, DriveLettersGoThroughTheTable) {
    std::string upper = root_.string();
    std::replace(upper.begin(), upper.end(), '/', '\\');
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    // Every drive starts out mapped to "/".
    EXPECT_EQ(layer::HostPath(("C:" + upper + "\\DATA").c_str()), At("Data"));
    EXPECT_EQ(layer::HostPath("c:\\"), "/");

    layer::MapDrive('g', root_.string());
    const PathCase cases[] = {
        {"G:\\data\\SUB", "Data/Sub"},
        {"g:/music", "Music"},
        {"G:music", "Music"},                  // drive-relative: from the drive's root
        {"G:\\..\\..\\data", "Data"},          // ".." stops at the drive's root
        {"G:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(layer::HostPath(c.input), At(c.expected));
    }
    layer::MapDrive('G', "");
    EXPECT_EQ(layer::HostPath("G:\\etc"), "/etc");
}

// Paths handed back to the program take a drive letter by the reverse of the
// drive table, and HostPath leads back to the same host path.
TEST_F(HostPathTest, ProgramPathsRoundTripThroughTheDriveTable) {
    Put("x/data/Sub/File.txt", "d");
    Put("x/database/f", "not under D:");
    Put("x/other/g", "under E:");
    Put("y/h", "under A:");
    layer::MapDrive('D', At("x/data"));
    layer::MapDrive('F', At("x/data") + "/");  // same place as D: (ties go to the earlier letter)
    layer::MapDrive('E', At("x"));             // shorter than D:
    layer::MapDrive('A', At("x"));             // same as E:, but the floppy drives come last
    layer::MapDrive('B', At("y"));

    struct Case {
        std::string host;
        std::string program;
    } cases[] = {
        {"/", "C:\\"},
        {At(""), Prog("")},
        {At("Data/Sub/File.TXT"), Prog("Data/Sub/File.TXT")},
        {At("Data/Abc"), Prog("Data/Abc")},  // twins differing in case each come back as themselves
        {At("Data/abc"), Prog("Data/abc")},
        {At("Data/aBC"), Prog("Data/aBC")},
        {At("Data/New Dir/new.file"), Prog("Data/New Dir/new.file")},  // not there yet
        {At("x/data"), "D:\\"},
        {At("x/data/Sub/File.txt"), "D:\\Sub\\File.txt"},
        {At("x/data/Sub/Missing"), "D:\\Sub\\Missing"},
        {At("x/database/f"), "E:\\database\\f"},  // whole components only
        {At("x/other/g"), "E:\\other\\g"},
        {At("x"), "E:\\"},
        {At("y/h"), "B:\\h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(layer::ProgramPath(c.host), c.program);
        EXPECT_EQ(layer::HostPath(c.program.c_str()), c.host);
    }

    // Host paths in any shape: relative ones start at the current directory,
    // "." and ".." are lexical, extra slashes vanish; empty stays empty.
    const Case shapes[] = {
        {"x/data/Sub", "D:\\Sub"},
        {".", Prog("")},
        {At("x/data/Sub/") + "/./../Sub//File.txt", "D:\\Sub\\File.txt"},
        {At("x/data") + "/", "D:\\"},
        {"/..", "C:\\"},
        {"", ""},
    };
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(layer::ProgramPath(c.host), c.program);
    }

    // With C: moved away, the root falls to the next letter on "/".
    layer::MapDrive('C', At("Data"));
    EXPECT_EQ(layer::ProgramPath("/"), "G:\\");
    EXPECT_EQ(layer::ProgramPath(At("Data/Sub")), "C:\\Sub");

    // What the program is handed leads back to the same place.
    ASSERT_TRUE(SetCurrentDirectoryA("d:\\SUB"));
    char buf[1024];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 6u);
    EXPECT_STREQ(buf, "D:\\Sub");
    EXPECT_EQ(layer::HostPath(buf), At("x/data/Sub"));
}

TEST_F(HostPathTest, EmptyOrNullNameIsNotFound) {
    SetLastError(0);
    EXPECT_EQ(layer::HostPath(nullptr), "");
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(layer::HostPath(""), "");
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(PlatformDirTest, SymbolicLinksDoNotLeadOutOfTheGameDirectory) {
    Put("outside/secret.txt", "s");
    Put("game/Data/in.txt", "i");
    MakeDir("elsewhere");
    ASSERT_EQ(::symlink(At("outside").c_str(), At("game/Out").c_str()), 0);
    ASSERT_EQ(::symlink("../../outside/secret.txt", At("game/Data/Escape.txt").c_str()), 0);
    ASSERT_EQ(::symlink("Data", At("game/Alias").c_str()), 0);
    ASSERT_EQ(::symlink("../game/Data", At("game/Round").c_str()), 0);
    ASSERT_EQ(::symlink(At("outside/none").c_str(), At("game/Dangling").c_str()), 0);
    ASSERT_EQ(::symlink(At("game").c_str(), At("elsewhere/ToGame").c_str()), 0);
    layer::SetGameDirectory(At("game"));
    ASSERT_TRUE(SetCurrentDirectoryA(At("game").c_str()));

    struct Case {
        const char* input;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"out\\secret.txt", nullptr},
        {"OUT", nullptr},
        {"data\\escape.txt", nullptr},
        {"dangling", nullptr},
        {"dangling\\new.txt", nullptr},
        {"alias\\IN.TXT", "game/Alias/in.txt"},   // a link that stays inside is followed
        {"round\\in.txt", "game/Round/in.txt"},
        {"out\\..\\data", "game/Data"},           // ".." is lexical: the link is never entered
        {"..\\outside\\secret.txt", "outside/secret.txt"},  // a plain path may leave
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        SetLastError(0);
        if (c.expected) {
            EXPECT_EQ(layer::HostPath(c.input), At(c.expected));
        } else {
            EXPECT_EQ(layer::HostPath(c.input), "");
            EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
        }
    }
    // A link outside the game directory is followed, and the check applies below it.
    EXPECT_EQ(layer::HostPath(At("elsewhere/togame/data").c_str()), At("elsewhere/ToGame/Data"));
    EXPECT_EQ(layer::HostPath(At("elsewhere/ToGame/Out/secret.txt").c_str()), "");
    // The refusal reaches the file calls.
    EXPECT_EQ(CreateFileA("out\\secret.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(GameDirectory, EnvironmentAndCallOverrideTheExecutableFolder) {
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exeDir = std::filesystem::path(exe).parent_path().string();

    const char* old = std::getenv("KOVRA3D_DIR");
    const std::string saved = old ? old : "";
    ::unsetenv("KOVRA3D_DIR");
    layer::SetGameDirectory("");
    EXPECT_EQ(layer::GameDirectory(), exeDir);

    ::setenv("KOVRA3D_DIR", "/opt/some/../game", 1);
    layer::SetGameDirectory("");
    EXPECT_EQ(layer::GameDirectory(), "/opt/game");

    layer::SetGameDirectory("/srv/kv/");
    EXPECT_EQ(layer::GameDirectory(), "/srv/kv");

    if (old)
        ::setenv("KOVRA3D_DIR", saved.c_str(), 1);
    else
        ::unsetenv("KOVRA3D_DIR");
    layer::SetGameDirectory("");
}

TEST_F(PlatformDirTest, CurrentDirectoryFollowsWin32Rules) {
    Put("Data/Sub/f.txt", "x");
    ASSERT_TRUE(SetCurrentDirectoryA("data\\SUB"));
    const std::string expected = Prog("Data/Sub");  // letter case as on disk
    char buf[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), expected.size());
    EXPECT_EQ(std::string(buf), expected);

    // Too small (even by the NUL alone): the size needed with the NUL, buffer untouched.
    std::vector<char> small(expected.size(), '#');
    EXPECT_EQ(GetCurrentDirectoryA(DWORD(small.size()), small.data()), expected.size() + 1);
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);

    // Relative paths now start here.
    EXPECT_EQ(layer::HostPath("F.TXT"), At("Data/Sub/f.txt"));

    struct Case {
        const char* path;
        DWORD error;
    } failures[] = {
        {"missing", ERROR_FILE_NOT_FOUND},
        {"missing\\deeper", ERROR_PATH_NOT_FOUND},
        {"f.txt", ERROR_DIRECTORY},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryA(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), expected);  // unchanged by the failures

    // The program's own way back: cut at the last backslash, go there.
    const std::string parent = expected.substr(0, expected.rfind('\\'));
    ASSERT_TRUE(SetCurrentDirectoryA(parent.c_str()));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), parent.size());
    EXPECT_EQ(std::string(buf), Prog("Data"));

    // A host root is a drive's root, with its backslash.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 3u);
    EXPECT_STREQ(buf, "C:\\");
}

TEST(ModuleFileName, ReportsTheExecutableWithTruncationRules) {
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string path = OnDriveC(exe);

    char buf[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), path.size());
    EXPECT_EQ(std::string(buf), path);

    // Exactly the length: truncated to length - 1 characters, the size returned.
    std::vector<char> exact(path.size(), '#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact.data(), DWORD(exact.size())), path.size());
    EXPECT_EQ(std::string(exact.data()), path.substr(0, path.size() - 1));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char four[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, four, 4), 4u);
    EXPECT_EQ(std::string(four), path.substr(0, 3));

    layer::SetModuleFileName("/games/kv/KOVRA.EXE");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 21u);
    EXPECT_STREQ(buf, "C:\\games\\kv\\KOVRA.EXE");
    layer::MapDrive('E', "/games");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 15u);
    EXPECT_STREQ(buf, "E:\\kv\\KOVRA.EXE");
    layer::MapDrive('E', "");
    layer::SetModuleFileName("");
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), path);
}

TEST_F(PlatformDirTest, FullPathNames) {
    Put("Data/File.txt", "x");
    char buf[1024];
    char* part = nullptr;

    const std::string full = Prog("Data/File.txt");
    EXPECT_EQ(GetFullPathNameA("data\\file.txt", sizeof buf, buf, &part), full.size());
    EXPECT_EQ(std::string(buf), full);
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part, "File.txt");

    struct Case {
        std::string name;
        std::string expected;
        const char* filePart;  // nullptr: none
    } cases[] = {
        {"data\\", Prog("Data") + "\\", nullptr},  // a trailing separator stays, as '\'
        {"data/", Prog("Data") + "\\", nullptr},
        {"Data\\New\\..\\x.bin", Prog("Data/x.bin"), "x.bin"},
        {"C:\\", "C:\\", nullptr},
        {"c:\\..\\", "C:\\", nullptr},
        {"C:\\WinDir", "C:\\WinDir", "WinDir"},
        {"D:\\Sub\\File.txt", "D:\\Sub\\File.txt", "File.txt"},  // through the drive table
        {"D:", "D:\\", nullptr},
        {At("data") + "/File.txt", full, "File.txt"},    // host paths come back as program paths
    };
    layer::MapDrive('D', At("Other"));
    Put("Other/Sub/File.txt", "y");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        part = buf;
        EXPECT_EQ(GetFullPathNameA(c.name.c_str(), sizeof buf, buf, &part), c.expected.size());
        EXPECT_EQ(std::string(buf), c.expected);
        if (c.filePart) {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part, buf + c.expected.rfind('\\') + 1);
            EXPECT_STREQ(part, c.filePart);
        } else {
            EXPECT_EQ(part, nullptr);
        }
    }
    layer::MapDrive('D', "");

    char small[8] = "keep";
    EXPECT_EQ(GetFullPathNameA("data\\file.txt", sizeof small, small, &part), full.size() + 1);
    EXPECT_STREQ(small, "keep");
}

TEST_F(PlatformDirTest, TempPathIsPrivateAndTempFilesAreUnique) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);

    char buf[1024];
    const std::string expected = Prog("kovra3d") + "\\";
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), expected.size());
    EXPECT_EQ(std::string(buf), expected);
    struct stat st {};
    ASSERT_EQ(::stat(At("kovra3d").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char small[4];
    EXPECT_EQ(GetTempPathA(sizeof small, small), expected.size() + 1);

    // A loosened mode is tightened again.
    ::chmod(At("kovra3d").c_str(), 0755);
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), expected.size());
    ::stat(At("kovra3d").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    char a[MAX_PATH], b[MAX_PATH];
    const UINT na = GetTempFileNameA(buf, "kvtest", 0, a);
    const UINT nb = GetTempFileNameA(buf, "kvtest", 0, b);
    ASSERT_NE(na, 0u);
    ASSERT_NE(nb, 0u);
    EXPECT_NE(std::string(a), std::string(b));
    EXPECT_EQ(std::string(a).rfind(expected + "kvt", 0), 0u);
    EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".TMP");
    EXPECT_TRUE(std::filesystem::exists(layer::HostPath(a)));
    EXPECT_TRUE(std::filesystem::exists(layer::HostPath(b)));
    EXPECT_EQ(layer::HostPath(a).rfind(At("kovra3d/kvt"), 0), 0u);

    EXPECT_EQ(GetTempFileNameA("C:\\TEMP", "ab", 0x1A2Bu, a), 0x1A2Bu);
    EXPECT_STREQ(a, "C:\\TEMP\\ab1A2B.TMP");  // a given number creates nothing
    EXPECT_FALSE(std::filesystem::exists("/TEMP/ab1A2B.TMP"));
    // The directory comes back as a full program path, whatever form it was given in.
    EXPECT_EQ(GetTempFileNameA("kovra3d/", "pre", 0xFu, a), 0xFu);
    EXPECT_EQ(std::string(a), Prog("kovra3d") + "\\preF.TMP");
    EXPECT_EQ(GetTempFileNameA(At("kovra3d").c_str(), "", 0x10u, a), 0x10u);
    EXPECT_EQ(std::string(a), Prog("kovra3d") + "\\10.TMP");
    EXPECT_EQ(GetTempFileNameA(At("missing").c_str(), "x", 0, a), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Without a runtime directory: a per-user directory under $TMPDIR.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", (root_.string() + "/").c_str(), 1);
    const std::string perUser = Prog("kovra3d-" + std::to_string(::getuid())) + "\\";
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), perUser.size());
    EXPECT_EQ(std::string(buf), perUser);
    EXPECT_TRUE(std::filesystem::is_directory(At("kovra3d-" + std::to_string(::getuid()))));

    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}
