// ShellExecuteA: a program started as a process of its own with its
// parameters and working directory, the bare name found for "name.exe", and
// each failure code.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>

#include "platform/platform_fixture.h"
#include "platform/win/shell.h"

using namespace win;

namespace {

int Code(HINSTANCE result) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(result)); }

class Shell : public PlatformDirTest {
protected:
    // A shell script that writes its working directory and arguments to
    // the host file `log`.
    void Script(const std::string& rel, const std::string& log, mode_t mode = 0755) {
        Put(rel, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + log + "'\n");
        ::chmod(At(rel).c_str(), mode);
    }
    // Waits for the last started program; its exit status.
    static int WaitForLast() {
        int status = -1;
        const int pid = layer::LastSpawnedProcess();
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return status;
    }
};

}  // namespace

TEST_F(Shell, StartsTheProgramWithItsParametersInItsWorkingDirectory) {
    MakeDir("game/bin");
    Script("Setup.exe", At("setup.log"));
    ASSERT_TRUE(SetCurrentDirectoryA((Prog("game/bin")).c_str()));
    // As the launcher asks: a program one folder up, started there.
    const int code = Code(ShellExecuteA(nullptr, "open", "..\\..\\setup.EXE", "-x \"two words\"", "..\\..\\", 1));
    EXPECT_GT(code, 32);
    EXPECT_EQ(WaitForLast(), 0);
    EXPECT_EQ(Get("setup.log"), At("") + "\n[-x]\n[two words]\n");
}

TEST_F(Shell, FindsTheBareProgramForANameEndingInExe) {
    MakeDir("install");
    Script("install/kovra3d", At("game.log"));
    EXPECT_GT(Code(ShellExecuteA(nullptr, nullptr, (Prog("install") + "\\Kovra3D.exe").c_str(), nullptr, nullptr, 1)),
              32);
    EXPECT_EQ(WaitForLast(), 0);
    EXPECT_EQ(Get("game.log"), At("") + "\n");  // the caller's directory
}

TEST_F(Shell, RefusesWhatItCannotStart) {
    Script("plain.sh", At("never.log"), 0644);
    Put("notes.txt", "no program");
    ::chmod(At("notes.txt").c_str(), 0755);
    MakeDir("folder");
    Script("run.sh", At("never.log"));
    struct Case {
        const char* what;
        const char* verb;
        std::string file;
        const char* directory;
        int code;
    };
    const Case cases[] = {
        {"missing file", "open", "absent.exe", nullptr, SE_ERR_FNF},
        {"empty name", "open", "", nullptr, SE_ERR_FNF},
        {"a folder", "open", "folder", nullptr, SE_ERR_FNF},
        {"not executable", "open", "plain.sh", nullptr, SE_ERR_ACCESSDENIED},
        {"no program format", "open", "notes.txt", nullptr, SE_ERR_BADFORMAT},
        {"missing directory", "open", "run.sh", "nowhere\\", SE_ERR_PNF},
        {"other verb", "print", "run.sh", nullptr, SE_ERR_NOASSOC},
    };
    const int before = layer::LastSpawnedProcess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Code(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, c.directory, 1)), c.code);
    }
    EXPECT_EQ(layer::LastSpawnedProcess(), before);
    EXPECT_FALSE(std::filesystem::exists(At("never.log")));
}

// A web address goes to the desktop's opener as one argument, no shell
// between: blanks, quotes and semicolons reach it as they stand. The
// opener's failure, or a missing opener, is ShellExecuteA's failure. Without
// a display nothing is started unless a test asks for it.
TEST_F(Shell, HandsAWebAddressToTheDesktopOpenerAsOneArgument) {
    Script("opener", At("opener.log"));
    Put("failing", "#!/bin/sh\nexit 3\n");
    ::chmod(At("failing").c_str(), 0755);
    const std::string url = "https://example.test/a b;touch '" + At("shell.log") + "'\"$HOME\"";

    // Headless: only said, never started.
    layer::SetDesktopOpener(At("opener"), false);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, 1)), 42);
    EXPECT_EQ(layer::LastOpenedTarget(), url);
    EXPECT_FALSE(std::filesystem::exists(At("opener.log")));

    layer::SetDesktopOpener(At("opener"), true);
    EXPECT_EQ(Code(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, 1)), 42);
    EXPECT_EQ(Get("opener.log"), At("") + "\n[" + url + "]\n");
    EXPECT_FALSE(std::filesystem::exists(At("shell.log")));

    struct Case {
        const char* what;
        std::string opener;
    };
    const Case failing[] = {{"opener fails", At("failing")}, {"no opener", At("absent")}};
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        layer::SetDesktopOpener(c.opener, true);
        EXPECT_EQ(Code(ShellExecuteA(nullptr, "open", "http://example.test/", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
        EXPECT_FALSE(layer::OpenWithDesktop(At("page.html")));
    }
    layer::SetDesktopOpener("", false);
}
