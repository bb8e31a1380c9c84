// The main window record: window creation and the stored device choices,
// their release at shutdown, the device choice with its warnings, display
// modes, gamma and the menu's device commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/mainwindow.h"
#include "app/gamehooks.h"
#include "app/mainwin_fixture.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "gfx/direct3d/d3dsurface.h"
#include "gfx/rastertable.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/profile.h"

using namespace mainwintest;

namespace {

const Listed kSoftware{0, 0, kWin, 0};
const Listed kD3DFull{2, 0, kFull, 4u << 20};       // full screen only
const Listed kD3DLow{2, 1, kWin, 1999999};           // just too little texture memory
const Listed kOpenGL{5, 0, kWin, 8u << 20};

// ---- creation and the stored choices ------------------------------------------------------

TEST_F(MainWindowTest, StartUpChoosesDevicesAndResetsTheStoredOnesUntilAnOrderlyShutdown) {
    struct Case {
        const char* name;
        std::vector<Listed> devices;
        std::vector<std::pair<const char*, const char*>> stored;  // [WinInfo] keys, or "Hardware" in the program's section
        DisplayDeviceId full, window;
        u8 hardwareFullScreen;
    };
    const Case cases[] = {
        {"software only", {kSoftware}, {}, {0, 0}, {0, 0}, 1},
        {"device 1 cannot run in a window", {kSoftware, kD3DFull, kOpenGL}, {}, {2, 0}, {0, 0}, 1},
        {"device 1 runs in a window", {kSoftware, kOpenGL}, {}, {5, 0}, {5, 0}, 1},
        {"1,999,999 bytes of texture memory", {kSoftware, {2, 0, kWin, 1999999}}, {}, {2, 0}, {0, 0}, 0},
        {"2,000,000 bytes", {kSoftware, {2, 0, kWin, 2000000}}, {}, {2, 0}, {2, 0}, 1},
        {"stored pairs, one unknown", {kSoftware, kD3DFull, kOpenGL},
         {{"FullScreenDevice", "5,0"}, {"WindowDevice", "9,9"}, {"HardwareFullScreen", "0"}}, {5, 0}, {0, 0}, 0},
        {"not a pair", {kSoftware, kD3DFull, kOpenGL}, {{"FullScreenDevice", "5"}}, {2, 0}, {0, 0}, 1},
        {"hardware off", {kSoftware, kD3DFull, kOpenGL}, {{"Hardware", "0"}}, {0, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A fresh settings file each time: the last one's settings reach it
        // and are forgotten (the flush call a program makes before it changes
        // the file itself), then it goes.
        win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
        std::filesystem::remove(dir.Host("Game.INI"));
        for (const auto& [key, value] : c.stored)
            PutIniString(std::string(key) == "Hardware" ? nullptr : "WinInfo", key, value, nullptr);
        StartUp(c.devices);
        const MainWindow& m = gMainWindow;
        ASSERT_NE(m.parentWindow, nullptr);
        ASSERT_NE(m.childWindow, nullptr);
        ASSERT_NE(m.mainBuffer, nullptr);
        EXPECT_EQ(m.deviceBuffer->primary, 1u);
        EXPECT_EQ(m.fullScreenDevice, c.full);
        EXPECT_EQ(m.windowDevice, c.window);
        EXPECT_EQ(m.hardwareFullScreenSetting, c.hardwareFullScreen);
        EXPECT_EQ(m.bufferDepth, 8);
        if (GetIniInt(nullptr, "Hardware", 1, nullptr) != 0) {
            // A run that dies now starts the next time windowed on the software device.
            EXPECT_EQ(Ini("WinInfo", "HardwareFullScreen"), "0");
            EXPECT_EQ(Ini("WinInfo", "FullScreenDevice"), "0,0");
            EXPECT_EQ(Ini("WinInfo", "WindowDevice"), "0,0");
        }
    }
}

// The [Hardware] values read at window creation decide what a Direct3D
// surface made afterwards does: whether it measures its texel space, the
// offset it adds to every vertex in texel-space mode 1, and whether it uses a
// second texture stage.
TEST_F(MainWindowTest, TheHardwareSettingsDecideWhatTheDirect3DSurfaceDoes) {
    struct Case {
        const char* texelSpace;
        const char* texelOffsetPos;
        const char* multiTextureInhibit;
        const char* multiPassInhibit;
        i32 mode;       // the surface's texel-space mode
        bool probed;    // the surface measured it at creation
        f32 vertexX;    // where a vertex given at x 4 is sent
        i32 stages;
    };
    const Case cases[] = {
        {"1", "1", "0", "0", 1, false, 4.5f, 2},
        {"1", "0", "1", "1", 1, false, 3.5f, 1},
        {"2", "1", "0", "0", 2, false, 4.0f, 2},
        // Measured: the stand-in's pixel centres lie on whole numbers, so the
        // probe settles on mode 1 and its offset.
        {"0", "0", "0", "0", 1, true, 3.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TexelSpace " << c.texelSpace << ", TexelOffsetPos " << c.texelOffsetPos
                                        << ", MultiTextureInhibit " << c.multiTextureInhibit);
        TearDown();
        SetUp();
        Put("Hardware", "TexelSpace", c.texelSpace);
        Put("Hardware", "TexelOffsetPos", c.texelOffsetPos);
        Put("Hardware", "MultiTextureInhibit", c.multiTextureInhibit);
        Put("Hardware", "MultiPassInhibit", c.multiPassInhibit);
        StartUp({kSoftware});
        ASSERT_NE(gMainWindow.childWindow, nullptr);
        EXPECT_EQ(Direct3D::GetHardwareSettings().multiPassInhibit, c.multiPassInhibit[0] == '1' ? 1 : 0);

        win::layer::RegisterDirectDrawModule();
        win::layer::ApplyDirect3DScenario(win::layer::DefaultDirect3DScenario());
        ASSERT_TRUE(Direct3D::StartDrivers(gMainWindow.childWindow));
        ASSERT_TRUE(Direct3D::SetMode(0, 640, 480, 16, false));
        std::unique_ptr<Direct3D::Surface> surface(Direct3D::Surface::Create(gMainWindow.childWindow, 0));
        ASSERT_NE(surface, nullptr);
        u32 probeLocks = 0;
        for (const std::string& call : win::layer::RecordedDirect3DCalls())
            probeLocks += call.rfind("IDirectDrawSurface::Lock", 0) == 0;
        EXPECT_EQ(probeLocks, c.probed ? 2u : 0u);
        EXPECT_EQ(surface->texelSpace, c.mode);
        EXPECT_EQ(surface->stageCount, c.stages);

        win::layer::ClearRecordedDirect3DCalls();
        GFXRasterTable& table = *surface->rasterTable;
        surface->LockCounted(0);
        for (int i = 0; i < 3; ++i) {
            const ProjectedVertex v{4.0f, 2.0f + static_cast<f32>(i), 0.5f};
            table.AddVertex(surface.get(), &v, 0);
        }
        table.EmitPolygon(surface.get());
        table.End3D(surface.get());
        surface->UnlockCounted();
        const std::vector<win::layer::RecordedDraw> draws = win::layer::RecordedDirect3DDraws();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].vertexFormat, Direct3D::Surface::kFormat1);
        ASSERT_GE(draws[0].vertices.size(), sizeof(Direct3D::Vertex1));
        Direct3D::Vertex1 first{};
        std::memcpy(&first, draws[0].vertices.data(), sizeof first);
        EXPECT_EQ(first.x, c.vertexX);

        surface.reset();
        Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
        win::layer::ResetDirect3D();
    }
    Direct3D::SetHardwareSettings(Direct3D::HardwareSettings{});
}

TEST_F(MainWindowTest, ReleaseDevicesWritesTheChoicesBackAndLeavesNothingForTheChildToDeleteAgain) {
    struct Case {
        const char* openGLStored;
        u8 offeredAtQuit;
        const char* openGLWritten;
    };
    // Quitting before the preferences were loaded must not lose the OpenGL choice.
    for (const Case c : {Case{"1", 1, "1"}, Case{"1", 0, "0"}, Case{"0", 0, "0"}}) {
        SCOPED_TRACE(c.openGLStored);
        TearDown();
        SetUp();
        Put("Hardware", "OpenGL", c.openGLStored);
        StartUp({kSoftware, kD3DFull, kOpenGL});
        EXPECT_EQ(Ini("Hardware", "OpenGL"), "0");
        EXPECT_EQ(OpenGLOffered(), c.openGLStored[0] == '1' ? 1 : 0);
        MainWindow& m = gMainWindow;
        win::HWND child = m.childWindow;
        m.fullScreen = 1;
        m.fullScreenDevice = DisplayDeviceId{5, 0};
        SetOpenGLOffered(c.offeredAtQuit);

        m.ReleaseDevices();
        EXPECT_EQ(Ini("WinInfo", "HardwareFullScreen"), "1");
        EXPECT_EQ(Ini("WinInfo", "FullScreenDevice"), "5,0");
        EXPECT_EQ(Ini("WinInfo", "WindowDevice"), "0,0");
        EXPECT_EQ(Ini("Hardware", "OpenGL"), c.openGLWritten);
        // The child's WM_DESTROY ran after the buffers went: nothing is left to
        // delete twice, and the record forgets the windows.
        EXPECT_FALSE(win::IsWindow(child));
        EXPECT_EQ(m.mainBuffer, nullptr);
        EXPECT_EQ(m.deviceBuffer, nullptr);
        EXPECT_EQ(m.childWindow, nullptr);
        EXPECT_EQ(m.parentWindow, nullptr);
        EXPECT_EQ(manager.live, 0);
    }
}

TEST_F(MainWindowTest, CreateMainBufferChangesDepthKeepingThePictureAndRefusesOtherDepths) {
    StartUp({kSoftware});
    MainWindow& m = gMainWindow;
    m.mainBuffer->Prepare(0);
    ASSERT_NE(m.mainBuffer->pixels, nullptr);
    m.mainBuffer->Unprepare(0);
    EXPECT_EQ(m.CreateMainBuffer(24), 0);
    EXPECT_EQ(m.CreateMainBuffer(8), 1);  // already 8 bits: nothing to do
    GS3DBuffer* eight = m.mainBuffer;
    EXPECT_EQ(m.CreateMainBuffer(16), 1);
    EXPECT_NE(m.mainBuffer, eight);
    EXPECT_EQ(m.bufferDepth, 16);
    EXPECT_EQ(m.mainBuffer->bytesPerPixel, 2);
    EXPECT_EQ(m.bufferW, m.mainBuffer->width);
    EXPECT_EQ(GSBuffer::GetCurrent(), m.mainBuffer);
    EXPECT_EQ(m.CreateMainBuffer(0), 1);  // the current depth
    EXPECT_EQ(m.bufferDepth, 16);
}

TEST_F(MainWindowTest, ANewMainBufferIsWhollyChangedAndItsHotspotRedrawn) {
    StartUp({kSoftware});
    MainWindow& m = gMainWindow;
    const auto expectWhollyChanged = [](const GSBuffer* b) {
        ASSERT_NE(b->dirty, nullptr);
        EXPECT_NE(b->drawFlags & GSBUF_DIRTY, 0u);
        EXPECT_EQ(b->dirty->totalArea, b->width * b->height);
        EXPECT_EQ((std::array{b->dirty->left, b->dirty->top, b->dirty->right, b->dirty->bottom}),
                  (std::array{0, 0, b->width, b->height}));
    };
    {
        SCOPED_TRACE("made on the child");
        expectWhollyChanged(m.mainBuffer);
    }

    GSHotspot onMain, elsewhere;
    onMain.id = 7;
    onMain.buffer = m.mainBuffer;
    elsewhere.id = 8;
    elsewhere.buffer = GSBuffer::GetDefault();
    ASSERT_EQ(AddHotspot(&onMain), 1);
    ASSERT_EQ(AddHotspot(&elsewhere), 1);
    onMain.redrawCount = elsewhere.redrawCount = 0;
    m.mainBuffer->dirty->Clear();
    ASSERT_EQ(m.CreateMainBuffer(16), 1);
    {
        SCOPED_TRACE("made at another depth");
        expectWhollyChanged(m.mainBuffer);
    }
    EXPECT_EQ(onMain.buffer, m.mainBuffer);
    EXPECT_GE(onMain.redrawCount, 1);
    EXPECT_EQ(elsewhere.redrawCount, 0);
    RemoveHotspots(7, 0);
    RemoveHotspots(8, 0);
}

// ---- the device choice ------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    i32 desktopDepth;
    bool full;
    i32 type;
    u32 driver;
    bool interactive;
    i32 answer;
    std::vector<i32> texts;          // generic messages shown
    u8 fullScreen;                   // afterwards
    DisplayDeviceId open;            // the device buffer's device
    i32 hardware;
    const char* hardwareModeWarning; // [Warnings] HardwareMode afterwards
};

class DeviceChoice : public MainWindowTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(DeviceChoice, FollowsTheWarningsAndTheDesktop) {
    const ChoiceCase& c = GetParam();
    StartUp({kSoftware, kD3DFull, kD3DLow, kOpenGL});
    MainWindow& m = gMainWindow;
    m.SelectDisplayDevice(false, 0, 0, false);  // windowed on the software device, as after start-up
    ASSERT_EQ(m.fullScreen, 0);
    gMainGlobals.desktopDepth = c.desktopDepth;
    asked.answer = c.answer;
    m.SelectDisplayDevice(c.full, c.type, c.driver, c.interactive);
    EXPECT_EQ(asked.texts, c.texts);
    EXPECT_EQ(m.fullScreen, c.fullScreen);
    EXPECT_EQ(m.deviceBuffer->openDevice, c.open);
    EXPECT_EQ(m.hardware, c.hardware);
    EXPECT_EQ(m.deviceBuffer->fullScreen, c.fullScreen != 0 && c.open.type != 0 ? 1u : 0u);
    EXPECT_EQ(Ini("Warnings", "HardwareMode"), c.hardwareModeWarning);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, DeviceChoice,
    testing::Values(
        // A full-screen-only device asked for in a window: the first button goes full screen.
        ChoiceCase{"windowOnlyFullDeviceYes", 16, false, 2, 0, true, 1, {13}, 1, {2, 0}, 1, "(none)"},
        ChoiceCase{"windowOnlyFullDeviceNo", 16, false, 2, 0, true, 0, {13}, 0, {0, 0}, 0, "(none)"},
        ChoiceCase{"windowOnlyFullDeviceTicked", 16, false, 2, 0, true, 1 | 0x100000, {13}, 1, {2, 0}, 1, "0"},
        // Not interactive: no question, the software device stays.
        ChoiceCase{"windowOnlyFullDeviceQuiet", 16, false, 2, 0, false, 1, {}, 0, {0, 0}, 0, "(none)"},
        // 1,999,999 bytes warn; the second button cancels.
        ChoiceCase{"lowMemoryYes", 16, false, 2, 1, true, 1, {17}, 0, {2, 1}, 1, "(none)"},
        ChoiceCase{"lowMemoryNo", 16, false, 2, 1, true, 0, {17}, 0, {0, 0}, 0, "(none)"},
        // Esc (918273645, which has the ticked bit set) and a box that could
        // not open (-1) are no yes: nothing changes and nothing is stored.
        ChoiceCase{"lowMemoryEsc", 16, false, 2, 1, true, 918273645, {17}, 0, {0, 0}, 0, "(none)"},
        ChoiceCase{"lowMemoryNoBox", 16, false, 2, 1, true, -1, {17}, 0, {0, 0}, 0, "(none)"},
        ChoiceCase{"windowOnlyFullDeviceEsc", 16, false, 2, 0, true, 918273645, {13}, 0, {0, 0}, 0, "(none)"},
        // A desktop below 16 bits cannot show a window: message 16 and full screen.
        ChoiceCase{"desktop8Bits", 8, false, 5, 0, false, 1, {16}, 1, {5, 0}, 1, "(none)"},
        ChoiceCase{"windowedOpenGL", 16, false, 5, 0, true, 1, {}, 0, {5, 0}, 1, "(none)"},
        ChoiceCase{"fullScreenD3D", 16, true, 2, 0, true, 1, {}, 1, {2, 0}, 1, "(none)"},
        ChoiceCase{"unchanged", 16, false, 0, 0, true, 1, {}, 0, {0, 0}, 0, "(none)"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ADeviceThatFailsToOpenFallsBackToSoftwareWithHardwareOff) {
    StartUp({kSoftware, kD3DFull, kOpenGL});
    MainWindow& m = gMainWindow;
    manager.refused = {5};
    m.SelectDisplayDevice(false, 5, 0, true);
    EXPECT_EQ(m.windowDevice, (DisplayDeviceId{0, 0}));
    EXPECT_EQ(m.hardware, 0);
    EXPECT_EQ(m.deviceBuffer->openDevice, (DisplayDeviceId{0, 0}));
    EXPECT_FALSE(GS3DBuffer::HardwareRendering());
}

// A device switch draws the program menu's open lists on the view again, the
// bar first: into a full-screen device's frame, or back onto their own
// windows after one (their pictures had gone to the frame's tiles, and the
// menu bar stayed black).
TEST_F(MainWindowTest, ASwitchOfTheDeviceDrawsTheMenusOpenListsOnTheViewAgain) {
    StartUp({kSoftware, kD3DFull});
    static std::vector<GSBuffer*> drawn;
    const AppWorldHooks savedHooks = gAppWorldHooks;
    gAppWorldHooks.DrawInterfaceOn3DView = [](GSBuffer* buffer, i32, i32) { drawn.push_back(buffer); };
    GSMenu menu;
    GSMenuPopup bar, drop;
    GSBuffer barPicture(64, 20, 8, false), dropPicture(32, 40, 8, false);
    bar.buffer = &barPicture;
    drop.buffer = &dropPicture;
    bar.child = &drop;
    menu.bar = &bar;
    GSMenu* const savedMenu = gProgramMenu;
    gProgramMenu = &menu;
    MainWindow& m = gMainWindow;
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "into full screen" : "back to the window");
        drawn.clear();
        m.SelectDisplayDevice(full, full ? 2 : 0, 0, true);
        ASSERT_EQ(m.IsHardwareFullScreen(), full);
        const auto at = [](GSBuffer* b) { return std::find(drawn.begin(), drawn.end(), b) - drawn.begin(); };
        EXPECT_LT(at(&barPicture), at(&dropPicture));
        EXPECT_LT(at(&dropPicture), static_cast<std::ptrdiff_t>(drawn.size()));
    }
    menu.bar = nullptr;
    gProgramMenu = savedMenu;
    gAppWorldHooks = savedHooks;
}

TEST_F(MainWindowTest, SoftwareFullScreenWithoutA16BitModeEndsTheRunWithAFailureCode) {
    StartUp({kSoftware});
    win::host::Headless().SetDisplayModes({win::host::Host::DisplayMode{1024, 768, 32}});
    MainWindow& m = gMainWindow;
    // Giving the full-screen buffer up ends the run with the failure code.
    EXPECT_EXIT(m.SelectDisplayDevice(true, 0, 0, true), testing::ExitedWithCode(kExitDisplayFailed), "");
}

TEST_F(MainWindowTest, DisplayModeThreeReturnsToTheModeBeforeTheLastChange) {
    StartUp({kSoftware});
    MainWindow& m = gMainWindow;
    ASSERT_EQ(m.displayMode, kModeScreens);
    m.SetDisplayMode(kModeView, false);
    EXPECT_EQ(m.previousMode, kModeScreens);
    m.SetDisplayMode(kModePrevious, false);
    EXPECT_EQ(m.displayMode, kModeScreens);
    m.SetDisplayMode(kModePrevious, false);
    EXPECT_EQ(m.displayMode, kModeView);
    // The child takes the style of its mode.
    EXPECT_EQ(static_cast<u32>(win::GetWindowLongA(m.childWindow, win::GWL_STYLE)) & 0xCF0000u, 0xC00000u);
}

// ---- gamma ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SetGammaTakesCommandsValuesAndTheClampedSetting) {
    struct Case {
        f32 value;
        const char* stored;  // [Gamma] fake0 before, or null
        bool hardwareFullScreen;
        f32 gamma;
        const char* written;
    };
    const Case cases[] = {
        {51234, nullptr, true, 1.0f, "100"},
        {51230, nullptr, true, 0.4f, "40"},
        {51239, nullptr, true, 2.0f, "200"},
        {51240, nullptr, true, 1.4f, "(none)"},  // no brightness command: nothing read past the table
        {60000, nullptr, true, 1.4f, "(none)"},
        {0.05f, "250", true, 2.0f, "200"},
        {0.05f, "10", true, 0.4f, "40"},
        {0.05f, nullptr, true, 1.0f, "100"},
        {1.5f, nullptr, true, 1.5f, "150"},
        {0.05f, "250", false, 1.4f, "250"},  // outside hardware full screen it stays
    };
    StartUp({kSoftware, kD3DFull});
    MainWindow& m = gMainWindow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PutIniString("Gamma", "fake0", c.stored, nullptr);
        m.gamma = 1.4f;
        m.fullScreen = c.hardwareFullScreen ? 1 : 0;
        m.hardware = 1;
        m.fullScreenDevice = DisplayDeviceId{2, 0};
        m.SetGamma(c.value);
        EXPECT_FLOAT_EQ(m.gamma, c.gamma);
        EXPECT_EQ(Ini("Gamma", "fake0"), c.written);
    }
    m.fullScreen = 0;
}

TEST(MainWindowGamma, ApplyGammaScalesClampsAndKeepsOnlyEntryZeroBlack) {
    MainWindow m;
    m.fullScreen = 1;
    m.hardware = 1;
    m.fullScreenDevice = DisplayDeviceId{2, 0};
    GSPaletteEntry entries[256] = {};
    entries[1] = {200, 100, 3, 7};
    entries[2] = {0, 0, 0, 0};
    m.gamma = 2.0f;
    m.ApplyGamma(entries);
    EXPECT_EQ(entries[0].red, 0);
    EXPECT_EQ(entries[1].red, 255);
    EXPECT_EQ(entries[1].green, 200);
    EXPECT_EQ(entries[1].blue, 6);
    EXPECT_EQ(entries[1].flags, 7);
    EXPECT_EQ(entries[2].red, 1);
    entries[3] = {9, 9, 9, 0};
    m.gamma = 0.4f;  // 9 x 0.4 truncates to 3
    m.ApplyGamma(entries);
    EXPECT_EQ(entries[3].green, 3);
    // Software full screen or gamma 1.0: untouched.
    m.fullScreenDevice = DisplayDeviceId{0, 0};
    m.ApplyGamma(entries);
    EXPECT_EQ(entries[3].green, 3 * 1);
    m.fullScreenDevice = DisplayDeviceId{2, 0};
    m.gamma = 1.0f;
    m.ApplyGamma(entries);
    EXPECT_EQ(entries[3].green, 3);
}

// ---- menu devices ---------------------------------------------------------------------------

TEST_F(MainWindowTest, TheMenuHoldsAtMostTenDevicesBeforeTheFullScreenCommand) {
    std::vector<Listed> twelve{kSoftware};
    for (u32 i = 0; i < 11; ++i) twelve.push_back(Listed{2, i, kWin, 8u << 20});
    manager.listed = twelve;
    GS3DBuffer* primary = new GS3DBuffer(1, 1, 8, true);
    ASSERT_EQ(GS3DBufferManager::DeviceCount(), 12);
    EXPECT_EQ(MenuDeviceCount(), 10);
    EXPECT_EQ(CommandNumber(DeviceCommandForIndex(0)), 55000u);
    EXPECT_EQ(CommandNumber(DeviceCommandForIndex(9)), 55009u);
    EXPECT_EQ(DeviceCommandForIndex(10), CommandId{});  // would be the full-screen command
    EXPECT_EQ(DeviceCommandForIndex(-1), CommandId{});
    EXPECT_EQ(DeviceIndexForCommand(CommandId::kHardware + 9), 9);
    EXPECT_EQ(DeviceIndexForCommand(CommandId::kFullScreen), -1);
    EXPECT_EQ(DeviceIndexForCommand(static_cast<CommandId>(54999)), -1);
    delete primary;
}

}  // namespace
