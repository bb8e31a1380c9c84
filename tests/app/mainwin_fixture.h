// Test fixture of the main window: the headless host, a program with its INI
// file in a temporary directory (also the current one), the fake device
// manager of the 3D buffer tests with a configurable device table, the
// record reset, and fakes for the game hooks that record what they were asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "engine3d/buffer3d.h"
#include "engine3d/buffer_fixture.h"
#include "gfx/fake_surface.h"
#include "gfx/devicemanager.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"
#include "support/shell_media.h"

inline bool operator==(DisplayDeviceId a, DisplayDeviceId b) { return a.type == b.type && a.driver == b.driver; }
inline std::ostream& operator<<(std::ostream& out, DisplayDeviceId d) {
    return out << "{" << d.type << "," << d.driver << "}";
}
inline std::ostream& operator<<(std::ostream& out, const WinRect& r) {
    return out << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

namespace mainwintest {

using buffertest::Listed;

inline constexpr u32 kWin = GFXDeviceDescriptor::kWindowed | GFXDeviceDescriptor::kFullScreen;
inline constexpr u32 kFull = GFXDeviceDescriptor::kFullScreen;

struct Asked {
    std::vector<i32> texts;  // generic message texts shown
    i32 answer = 1;          // what the message answers
    u32 joystickIdle = 0xFFFFFFFFu;
};
inline Asked* gAsked = nullptr;

class MainWindowTest : public buffertest::BufferTest {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        buffertest::BufferTest::SetUp();
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        ResetIniPath();
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
        ResetMainWindowForTesting();
        SetOpenGLOffered(0);
        gAsked = &asked;
        gAppScreenHooks.ShowGenericMessage = [](i32 text, i32, i32, i32, i32) {
            gAsked->texts.push_back(text);
            return gAsked->answer;
        };
        RunTestMediaLoop().onJoystickIdleMs = [] { return gAsked->joystickIdle; };
    }
    void TearDown() override {
        gMainWindow.quit = 1;  // the windows go without saving anything more
        gMainWindow.ReleaseDevices();
        ResetMainWindowForTesting();
        gAppScreenHooks = AppScreenHooks{};
        gAppMediaHooks = AppMediaHooks{};
        RunFreshTestMediaLoop();
        gAsked = nullptr;
        SetOpenGLOffered(0);
        ResetHotspots();
        ResetInputState();
        win::layer::ResetWindowManager();
        ResetAppGlobals();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
        buffertest::BufferTest::TearDown();
    }

    // The start-up calls of the record, then the window creation.
    void StartUp(const std::vector<Listed>& devices) {
        manager.listed = devices;
        MainWindow& m = gMainWindow;
        m.SetTitle("Kovra 3D");
        m.SetWindowFlags(18);
        m.SetViewStyle(0x10C00000);
        m.SetScreenStyle(0x10800000);
        m.SetDisplayMode(kModeScreens, false);
        m.SetClientSize(640, 480);
        m.CreateMainBuffer(8);
        CreateMainWindow(0);
    }

    static std::string Ini(const char* section, const char* key) {
        return GetIniString(section, key, "(none)", nullptr);
    }
    static void Put(const char* section, const char* key, const char* value) {
        PutIniString(section, key, value, nullptr);
    }

    TempDir dir{true};
    Asked asked;
};


// A program menu bar 640 x 20 pixels, whatever it holds.
class FixedBar : public GSMenu {
public:
    i32 Measure(GSMenuItem*, GSRect* size, i32) override {
        size->width = 640;
        size->height = 20;
        return 1;
    }
};

// A 64 x 48 view buffer on a surface that records the rectangles it is asked
// to show, under a control panel of the given rows (the screens' hook).
inline i32 gPanelRows = 0;
struct PanelView {
    explicit PanelView(i32 panelRows) {
        gPanelRows = panelRows;
        gAppScreenHooks.ControlPanelHeight = [] { return gPanelRows; };
        surface = new gfxtest::FakeSurface(64, 48, GFXSurface::kKindMemory, 8, &table);  // the view owns it
        view.surface = surface;
        view.context.surface = surface;
        view.width = 64;
        view.height = 48;
    }
    GFXRasterTable table{};
    GS3DBuffer view{static_cast<win::HWND>(nullptr), 8, false};
    gfxtest::FakeSurface* surface = nullptr;
};

}  // namespace mainwintest
