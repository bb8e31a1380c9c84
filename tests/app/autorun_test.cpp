// The autorun launcher run headless from the real launcher files: which
// options start it, how each button, the close box, Esc and the quit message
// end it, which install path Play starts (and when it is disabled), and its
// window's size, place and size limit.
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "app/autorun.h"
#include "app/disc_fixture.h"
#include "app/gamehooks.h"
#include "gsv/gsv_writer.h"
#include "mkdata/mkdata.h"
#include "platform/win/kernel.h"
#include "platform/win/shell.h"
#include "platform/win/user.h"
#include "support/shell_media.h"

using namespace disctest;

namespace {

// Upper bound on the frames of one run. Frame 301 posts the quit message, so a launcher that never
// ends fails its test instead of hanging it.
inline constexpr int kRunawayFrames = 300;

// What a test and the per-frame callback share. frames goes on counting over several runs in one
// test, so a test that checks the count per run sets it to 0 before each; runaway stays set once
// the frame limit was passed.
struct LauncherRun {
    std::function<void(int frame)> onFrame;
    int frames = 0;
    bool runaway = false;
};
// The frame callback captures nothing and reaches the running test's LauncherRun through this
// pointer. It is set in SetUp and null again after TearDown; not owned.
LauncherRun* gRun = nullptr;

// Looks the window up by title alone, whatever its class; null before the launcher is made and
// after it is gone, which ExpectCleared relies on.
win::HWND LauncherWindow() { return win::FindWindowA(nullptr, kAutorunTitle); }

// The screen point at the centre of a control of the launcher.
win::POINT CentreOf(u32 id) {
    win::POINT p{};
    // Hotspots are placed in client coordinates, while the mouse is injected at screen points,
    // hence the conversion below. A control 100 wide at x 10 gives 60 before it. A missing control
    // gives (0, 0), unconverted.
    GSHotspot* h = FindHotspot(id, 0);
    if (h == nullptr) return p;
    p = {h->x + h->width / 2, h->y + h->height / 2};
    win::ClientToScreen(LauncherWindow(), &p);
    return p;
}

class Autorun : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        gRun = &run;
        // Once a frame, after the input is latched.
        RunTestMediaLoop().onJoystickPoll = [] {
            // Counted before the test's callback runs, so the first frame is number 1. Input
            // injected from the callback comes after this frame's latch and is seen in the next
            // frame.
            ++gRun->frames;
            if (gRun->frames > kRunawayFrames) {
                gRun->runaway = true;
                win::PostQuitMessage(0);
            }
            if (gRun->onFrame) gRun->onFrame(gRun->frames);
        };
    }
    void TearDown() override {
        // The frame callback uses gRun without a null check, so the hooks and the loop are reset
        // before gRun is cleared.
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gRun = nullptr;
        DiscTest::TearDown();
    }

    // The launcher's volume, as the sample data has it, at a place below
    // the temporary directory.
    void WriteLauncher(const std::string& rel = "autorun.gsv") {
        mkdata::Items items;
        std::string error;
        ASSERT_TRUE(mkdata::AutorunFiles(&items, &error)) << error;
        std::vector<gsv::Member> members;
        for (const auto& item : items) members.push_back({item.name, item.data});
        std::vector<u8> volume;
        ASSERT_TRUE(gsv::BuildVolume(members, &volume, &error)) << error;
        dir.MakeFile(rel, volume);
    }
    // A program that writes its working directory into the host file `log`.
    void Program(const std::string& rel, const std::string& log) {
        // The log path is a full host path, so the file lands in the same place whatever directory
        // the script runs in; that directory is what the tests check. The script needs its execute
        // permission to be startable.
        dir.MakeFile(rel, "#!/bin/sh\npwd > '" + log + "'\n");
        ::chmod(dir.Host(rel).c_str(), 0755);
    }
    // Presses and releases the left button over the control from `frame` on.
    void ClickAt(u32 id, int frame, std::function<void(int)> also = nullptr) {
        // Replaces any earlier onFrame. The arguments are captured by value because the callback
        // outlives this call. With frame 3 the press is injected in frame 3 and seen in 4, the
        // release injected in 4 and seen in 5. The optional extra callback runs first in every
        // frame, also in those without a click.
        run.onFrame = [id, frame, also](int f) {
            if (also) also(f);
            if (f == frame) {
                const win::POINT p = CentreOf(id);
                win::layer::InjectMouseButton(win::layer::MouseButton::Left, true, p.x, p.y);
            } else if (f == frame + 1) {
                const win::POINT p = CentreOf(id);
                win::layer::InjectMouseButton(win::layer::MouseButton::Left, false, p.x, p.y);
            }
        };
    }
    bool RunWith(const char* commandLine) {
        // The options have to be split before RunAutorun looks at them. Its result tells whether
        // the program should end, which is also true when no launcher window ever came up.
        SplitCommandLine(commandLine);
        return RunAutorun();
    }
    // Waits for the last started program; false when none was started since
    // `before`.
    static bool WaitForProgram(int before) {
        // An unchanged process id means that nothing was started. Waiting for the exit also makes
        // sure the script has finished its log before the test reads it; an exit status other than
        // 0 counts as failure.
        const int pid = win::layer::LastSpawnedProcess();
        if (pid == before || pid <= 0) return false;
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Nothing of the launcher is left.
    void ExpectCleared() {
        EXPECT_EQ(LauncherWindow(), nullptr);
        EXPECT_EQ(gApp.mainWindow, nullptr);
        EXPECT_EQ(gHotspots.head, nullptr);
        // The frame limit ends a run with the same quit message that a test may post, so the
        // result alone would not show that the launcher got stuck.
        EXPECT_FALSE(run.runaway);
    }

    LauncherRun run;
};

}  // namespace

TEST_F(Autorun, OnlyADashAndASmallAStartIt) {
    struct Case {
        const char* commandLine;
        bool ends;
    };
    // The option may follow other words, but a small a must come directly after the dash and the
    // dash must begin the word: a second dash or a space between them does not count.
    const Case cases[] = {
        {"-a", true},  {"-autorun", true}, {"game -abc", true}, {"-A", false}, {"-Autorun", false},
        {"a", false},  {"--a", false},     {"- a", false},      {"", false},
    };
    // Without the launcher's files a started launcher ends the run at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(RunWith(c.commandLine), c.ends);
    }
    // The count is never reset in the loop, so 0 here covers all the cases together.
    EXPECT_EQ(run.frames, 0);
    ExpectCleared();
}

TEST_F(Autorun, ARunningGameEndsTheRunWithoutALauncher) {
    // The launcher's files are present here, so a run without frames can only come from the game
    // window and not from a missing volume.
    WriteLauncher();
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "GameWindow";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
    // The window is created without the visible style, so the game has to be noticed by its
    // window's existence. The space after \xAE ends the hex escape.
    win::HWND game = win::CreateWindowExA(0, "GameWindow", "Fenwater\xAE Kovra 3D", 0, 0, 0, 100, 100, nullptr,
                                          nullptr, nullptr, nullptr);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(RunWith("-a"));
    EXPECT_EQ(run.frames, 0);
    EXPECT_EQ(LauncherWindow(), nullptr);
    win::DestroyWindow(game);
}

TEST_F(Autorun, QuitTheCloseBoxEscAndTheQuitMessageEndTheRunAlike) {
    WriteLauncher();
    struct Case {
        const char* what;
        std::function<void(int)> at3;
    };
    const Case cases[] = {
        {"close box", [](int) { win::PostMessageA(LauncherWindow(), win::WM_CLOSE, 0, 0); }},
        {"destroyed", [](int) { win::PostMessageA(LauncherWindow(), win::WM_DESTROY, 0, 0); }},
        {"quit message", [](int) { win::PostQuitMessage(0); }},
        {"Esc", [](int) {
             win::layer::InjectKey(win::VK_ESCAPE, true);
             win::layer::InjectKey(win::VK_ESCAPE, false);
         }},
    };
    // Taken once for all the cases, since none of these ways out may start a program; compared at
    // the very end.
    const int before = win::layer::LastSpawnedProcess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.frames = 0;
        // c is captured by reference, which holds because RunWith returns within the same turn of
        // the loop. ClickAt replaces the callback before the run that follows the loop.
        run.onFrame = [&c](int f) {
            if (f == 3) c.at3(f);
        };
        EXPECT_TRUE(RunWith("-a"));
        EXPECT_GE(run.frames, 3);
        ExpectCleared();
    }
    SCOPED_TRACE("Quit");
    run.frames = 0;
    ClickAt(kAutorunQuitId, 3);
    EXPECT_TRUE(RunWith("-a"));
    EXPECT_EQ(run.frames, 5);  // pressed in frame 4, released in 5
    ExpectCleared();
    EXPECT_EQ(win::layer::LastSpawnedProcess(), before);
}

TEST_F(Autorun, SetupStartsTheInstallerOneFolderUpThere) {
    dir.MakeDir("Files");
    // The launcher runs from the Files folder while Setup.exe lies in its parent. The log must
    // name the parent, so the installer has to be started with that folder as its working
    // directory.
    ASSERT_TRUE(win::SetCurrentDirectoryA(dir.Program("Files").c_str()));
    WriteLauncher("Files/autorun.gsv");
    Program("Setup.exe", dir.Host("setup.log"));
    const int before = win::layer::LastSpawnedProcess();
    ClickAt(kAutorunSetupId, 2);
    EXPECT_TRUE(RunWith("-a"));
    ASSERT_TRUE(WaitForProgram(before));
    EXPECT_EQ(dir.Read("setup.log"), dir.Host() + "\n");
    ExpectCleared();
}

TEST_F(Autorun, PlayStartsTheGameOfTheFirstInstallPathFoundOrIsDisabled) {
    WriteLauncher();
    Program("regdir/Kovra3D.exe", dir.Host("game.log"));
    Program("inidir/kovra3d", dir.Host("game.log"));  // the name programs have here
    Program("pubdir/kovra3d", dir.Host("game.log"));
    dir.MakeDir("emptydir");
    // A folder whose program path is one character too long for a path.
    std::string longRel = "long";
    while (dir.Program(longRel).size() < 200) longRel += "/" + std::string(30, 'l');
    // Fills the last folder name so that path and program name together have exactly MAX_PATH
    // characters, one more than fits beside the terminating NUL. With MAX_PATH 260 and a path of
    // 210 so far, 260 - 12 - 210 - 1 = 37 letters are added, and 210 + 1 + 37 + 12 = 260.
    longRel += "/" + std::string(win::MAX_PATH - std::string("\\Kovra3D.exe").size() - dir.Program(longRel).size() - 1,
                                 'q');
    ASSERT_EQ((dir.Program(longRel) + "\\Kovra3D.exe").size(), static_cast<std::size_t>(win::MAX_PATH));
    Program(longRel + "/Kovra3D.exe", dir.Host("game.log"));
    // With this program in place, a launcher that shortened the path would find something to
    // start, and the case expecting a disabled Play would fail.
    Program(longRel + "/Kovra3D.ex", dir.Host("game.log"));  // what a path cut to fit would name

    struct Case {
        const char* what;
        std::string store, settings, publisher;  // install paths (relative folders; "" none)
        std::string started;                     // the folder whose program runs; "" Play disabled
    };
    // The first source that holds a path decides, even if no program is there: the emptydir case
    // leaves Play disabled although the publisher's path has a working program.
    const Case cases[] = {
        {"the store first", "regdir", "inidir", "pubdir", "regdir"},
        {"then the settings", "", "inidir", "pubdir", "inidir"},
        {"then the publisher's file", "", "", "pubdir", "pubdir"},
        {"no program there", "", "emptydir", "pubdir", ""},
        {"no install path", "", "", "", ""},
        {"too long a program path", "", longRel, "", ""},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = [this](const std::string& rel) { return rel.empty() ? std::string() : dir.Program(rel); };
        // A new key each round keeps an earlier round's InstallPath out of the store. The two ini
        // entries keep their names, so every round sets both, with null where the case has no
        // path.
        gConfig.Init(("HKEY_LOCAL_MACHINE\\Software\\KovraAutorun" + std::to_string(round++)).c_str());
        if (!c.store.empty()) {
            ASSERT_TRUE(gConfig.PutString(nullptr, "InstallPath", path(c.store).c_str()));
        }
        PutIniString(nullptr, "InstallPath", c.settings.empty() ? nullptr : path(c.settings).c_str(), nullptr);
        PutIniString(nullptr, "InstallPath", c.publisher.empty() ? nullptr : path(c.publisher).c_str(),
                     kPublisherIni);
        // All the programs write the same log, so the old one goes first; otherwise a round could
        // read the line of the round before.
        std::remove(dir.Host("game.log").c_str());
        const int before = win::layer::LastSpawnedProcess();

        std::vector<u32> flags;  // Setup, Play, Quit as the launcher shows them
        // Looks in frame 1, before the click in frame 2 can change anything. The loop needs the
        // three control ids to be consecutive. 99 marks a missing control, as masking with 0xC can
        // only give 0, 4, 8 or 12.
        auto look = [&flags](int f) {
            if (f == 1)
                for (u32 id = kAutorunSetupId; id <= kAutorunQuitId; ++id)
                    flags.push_back(FindHotspot(id, 0) != nullptr ? FindHotspot(id, 0)->flags & 0xC : 99);
        };
        if (c.started.empty()) {
            // A click on Play does nothing; Quit still ends the run.
            ClickAt(kAutorunPlayId, 2, [&look](int f) {
                look(f);
                // By frame 6 a working Play would have ended the run, since its click is complete
                // in frame 4. Quit is pressed here and released in frame 7, seen in frame 8, which
                // is the count expected below.
                if (f == 6) {
                    const win::POINT p = CentreOf(kAutorunQuitId);
                    win::layer::InjectMouseButton(win::layer::MouseButton::Left, true, p.x, p.y);
                } else if (f == 7) {
                    const win::POINT p = CentreOf(kAutorunQuitId);
                    win::layer::InjectMouseButton(win::layer::MouseButton::Left, false, p.x, p.y);
                }
            });
        } else {
            ClickAt(kAutorunPlayId, 2, look);
        }
        run.frames = 0;
        EXPECT_TRUE(RunWith("-a"));
        ExpectCleared();
        if (c.started.empty()) {
            EXPECT_EQ(flags, (std::vector<u32>{0, 0xC, 0}));
            EXPECT_EQ(run.frames, 8);
            EXPECT_EQ(win::layer::LastSpawnedProcess(), before);
        } else {
            EXPECT_EQ(flags, (std::vector<u32>{0, 0, 0}));
            ASSERT_TRUE(WaitForProgram(before));
            // The game keeps the launcher's working directory; it is not started in its install
            // folder.
            EXPECT_EQ(dir.Read("game.log"), dir.Host() + "\n");
            EXPECT_EQ(run.frames, 4);
        }
    }
}

TEST_F(Autorun, WindowHasTheInterfacesSizeIsCentredOnlyOnLargeScreensAndLimitsItsGrowth) {
    WriteLauncher();
    struct Case {
        i32 screenWidth, screenHeight;
        bool centred;
    };
    // The 800x480 case shows that enough width alone does not centre the window; the height counts
    // too.
    const Case cases[] = {{640, 480, false}, {800, 480, false}, {800, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
        win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{c.screenWidth, c.screenHeight, 16});
        win::RECT client{}, outer{};
        win::POINT origin{};
        win::LONG style = 0;
        char title[64] = {};
        win::MINMAXINFO limits{};
        // Everything is measured inside the first frame, because the window no longer exists once
        // RunWith returns. Posting the quit message there keeps the run to one frame.
        run.onFrame = [&](int f) {
            if (f != 1) return;
            win::HWND w = LauncherWindow();
            win::GetClientRect(w, &client);
            win::ClientToScreen(w, &origin);
            win::GetWindowRect(w, &outer);
            style = win::GetWindowLongA(w, win::GWL_STYLE);
            win::GetWindowTextA(w, title, sizeof title);
            win::SendMessageA(w, win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&limits));
            win::PostQuitMessage(0);
        };
        run.frames = 0;
        EXPECT_TRUE(RunWith("-a"));
        // Without that one frame the rectangles would still be zero and the checks below would
        // mean nothing, so the test stops here.
        ASSERT_EQ(run.frames, 1);
        const i32 w = client.right - client.left;
        const i32 h = client.bottom - client.top;
        EXPECT_EQ(w, 320);  // the sample launcher's size
        EXPECT_EQ(h, 220);
        EXPECT_STREQ(title, kAutorunTitle);
        // All bits of the mask must be set; other style bits are left open.
        EXPECT_EQ(static_cast<win::DWORD>(style) & 0xCA0000u, 0xCA0000u);
        if (c.centred) {  // the whole window, frame and caption included
            // Whole-number division, so an odd remainder is dropped: an outer width of 326 on an
            // 800 wide screen gives 237.
            EXPECT_EQ(outer.left, (c.screenWidth - (outer.right - outer.left)) / 2);
            EXPECT_EQ(outer.top, (c.screenHeight - (outer.bottom - outer.top)) / 2);
        } else {  // the client area at the screen's corner
            EXPECT_EQ(origin.x, 0);
            EXPECT_EQ(origin.y, 0);
        }
        // The largest size is the client area plus the frame on both sides, and for the height the
        // caption too, so the window cannot be dragged larger than its picture. With a frame 3
        // wide, 320 + 2 * 3 = 326.
        EXPECT_EQ(limits.ptMaxTrackSize.x, w + 2 * win::GetSystemMetrics(win::SM_CXFIXEDFRAME));
        EXPECT_EQ(limits.ptMaxTrackSize.y,
                  h + 2 * win::GetSystemMetrics(win::SM_CYFIXEDFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION));
        ExpectCleared();
    }
}
