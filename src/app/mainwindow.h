// The main window record: the parent (frame) and child (game-area) windows,
// their placement, the display mode, windowed or full-screen presentation on
// the chosen device, the main 3D buffer, gamma, and the program's quit flag.
#pragma once

#include <deque>
#include <vector>

#include "engine3d/buffer3d.h"
#include "app/startup.h"
#include "applib/commandids.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSBuffer;
class GSDDBuffer;
class GSPalette;
struct GSPaletteEntry;

// A rectangle as the layout code uses it: x, y, width, height.
struct WinRect {
    i32 x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WinRect&) const = default;
};

// Display modes.
inline constexpr i32 kModeView = 0;     // 3D view (fishing, navigation map)
inline constexpr i32 kModeScreens = 1;  // 2D screens
inline constexpr i32 kModePrevious = 3; // SetDisplayMode: the mode before the last change
inline constexpr u32 kHardwareOn = 0x800;
inline constexpr u32 kHardwareOff = 0x400;

// Window flags (SetWindowFlags).
inline constexpr i32 kFlagResizeView = 1;
inline constexpr i32 kFlagDragChild = 2;
inline constexpr i32 kFlagPinMenuBar = 4;
inline constexpr i32 kFlagGreyWindowsMenu = 8;
inline constexpr i32 kFlagKeepMenuBar = 16;

// Device types of the table the shell tests for.
inline constexpr i32 kDeviceSoftware = 0;
inline constexpr i32 kDeviceOpenGL = 5;

// Brightness menu commands, one per entry of the gamma table, as the numbers
// SetGamma takes.
inline constexpr u32 kGammaCommandFirst = CommandNumber(CommandId::kFirstBrightness);
inline constexpr u32 kGammaCommandLast = CommandNumber(CommandId::kLastBrightness);
// Display-device menu commands: the first + the device's index in the table;
// ten ids on is the full-screen toggle, so only ten devices fit.
inline constexpr CommandId kDeviceCommandFirst = CommandId::kHardware;
inline constexpr i32 kMaxMenuDevices = 10;

// Texture memory below this many bytes warns and keeps the device out of a window.
inline constexpr u32 kLowTextureMemory = 2000000;

class MainWindow {
public:
    MainWindow();

    // Keeps up to 255 characters and sets them on both windows when they exist.
    void SetTitle(const char* text);
    // Stores the flags (kFlag*); a change re-applies the current mode
    // (displaymode.cpp). The old flags.
    i32 SetWindowFlags(i32 flags);
    // Child style for mode 0 / mode 1 (masked to 0x10CF0000); the old style AND 0xCF0000.
    u32 SetViewStyle(u32 style);
    u32 SetScreenStyle(u32 style);
    // Null file: drops the wallpaper, 1. Else bitmap index of the bitmap
    // table file becomes the wallpaper: 1, or 0 when either is missing (the
    // old wallpaper stays).
    i32 SetWallpaper(const char* file, i32 index);
    // A change of size re-applies the screens' mode while it is shown (displaymode.cpp).
    void SetClientSize(i32 w, i32 h);
    // 0 (current depth), 8 or 16 bits: 1 on success or when nothing is to
    // do; 0 for another depth. No buffer at all ends the program (FatalErrorBox).
    // (mainwindow_create.cpp)
    i32 CreateMainBuffer(i32 bits);
    // request: kModeView, kModeScreens or kModePrevious, or'ed with
    // kHardwareOn / kHardwareOff.
    void SetDisplayMode(u32 request, bool force);
    // deviceType -1 takes the stored choice of the requested presentation.
    void SelectDisplayDevice(bool fullScreen, i32 deviceType, u32 driverIndex, bool interactive);
    // A brightness command's number (kGammaCommandFirst..Last), a gamma above 0.1, or anything
    // else to re-read the stored value in hardware full screen.
    void SetGamma(f32 value);
    // Passes 256 palette entries through the gamma (hardware full screen only).
    void ApplyGamma(GSPaletteEntry* entries) const;
    // Saves the display choices, frees the buffers and destroys the parent.
    void ReleaseDevices();

    bool IsSoftwareFullScreen() const;
    bool IsHardwareRendering() const;
    bool IsHardwareFullScreen() const;

    // ---- window upkeep and layout (displaymode.cpp) ---------------------------------------
    // The monitor is wider and taller than the client area.
    bool MonitorLarger() const;
    // Per-frame upkeep: 0 from the loops, 1 counts the mouse outside the menu
    // band, -100 Alt pressed, -101 steps 1 to 3 only.
    void Update(i32 reason);
    // reason 0..3; other values do nothing.
    void Minimize(i32 reason);
    // 1 maximise, -1 restore, 777 the pending (or current) state, 0 nothing.
    void ApplyShowState(i32 state);
    // The rectangle of the parent or the child (x, y, w, h in its parent's
    // coordinates) for the current state; a null out moves the child there.
    void CalcWindowRect(win::HWND window, WinRect* out);
    // Tiles the wallpaper over the window's client area (black without one);
    // a null dc begins and ends painting here (winproc.cpp).
    void PaintWallpaper(win::HWND window, win::HDC dc);

    // ---- fields, in order ------------------------------------------------------------------
    i32 busy = 0;
    i32 pendingShow = 0;          // 1 maximise, -1 restore, 0 none
    u8 skipMonitor = 0;
    i32 pendingFullScreen = 0;    // -1 back to full screen, 1 stay windowed
    GSBuffer* wallpaper = nullptr;  // owned
    i32 previousMode = 0;
    u8 wasMaximised = 0;
    i32 nesting = 0;
    i32 deviceSwitching = 0;
    GS3DBuffer* deviceBuffer = nullptr;  // owned; 1 x 1, owns the display device
    GS3DBuffer* mainBuffer = nullptr;    // owned; on the child window
    DisplayDeviceId fullScreenDevice{0, 0};
    DisplayDeviceId windowDevice{0, 0};
    win::HWND parentWindow = nullptr;
    win::HWND childWindow = nullptr;
    i32 childX = 0, childY = 0, childW = 0, childH = 0;
    i32 parentX = 0, parentY = 0, parentW = 0, parentH = 0;
    i32 menuBarShown = 0;         // 1 shown, 0 hidden, -1 pinned
    i32 maximised = 1;
    i32 childMaximised = 0;
    i32 bufferDepth = 8;
    i32 bufferW = 0, bufferH = 0;
    i32 windowFlags = 15;
    i32 displayMode = kModeView;
    u32 viewStyle = 0xCD0000;
    u32 screenStyle = 0;
    i32 clientW = 640, clientH = 480;
    i32 minW = 640, minH = 480;
    u8 hardwareFullScreenSetting = 0;
    i32 hardware = 0;
    u8 fullScreen = 0;
    i32 quit = 0;
    f32 gamma = 1.0f;
    char title[256] = {};
};

// The one record.
extern MainWindow gMainWindow;

// Globals beside the record.
struct MainWindowGlobals {
    i32 desktopDepth = 16;       // bits, read at window creation
    WinRect monitor;             // GetMonitorRect's default output
    GSDDBuffer* ddBuffer = nullptr;  // software full screen; owned
    bool placementSaved = false; // a stored ChildX: the first mode-0 layout moves the child once
    i32 minimizeReason = 0;      // 0 none, 1 set by Minimize 1 or 3, -1 after a show state
    i32 screenshotCounter = 0;
    u32 menuBarTimer = 0;        // ms at which a hidden bar may show; 0 not counting
    bool quitPosted = false;     // the corrupted-data quit was posted
    bool wasMinimised = false;
    bool eatNextRestore = false; // activation re-maximised the parent
    // Where the child was before the system pushed the windows onto a changed
    // screen (a move between the mode change and its notice); the notice puts
    // it back.
    bool childSaved = false;
    WinRect savedChild;
    std::vector<u32> keyQueue;   // key-downs (code | 0x80000000), characters and held mouse messages
    // The mouse messages held in turn behind the keys, oldest first: a
    // KEYQUEUE_HELD entry of the key queue stands for the first of them.
    struct HeldMouse {
        win::HWND window;
        win::UINT message;
        win::WPARAM wParam;
        win::LPARAM lParam;
    };
    std::deque<HeldMouse> heldMouse;
    // The parent's client size at its last size notice (0 x 0 before the first).
    i32 parentClientW = 0, parentClientH = 0;
};
extern MainWindowGlobals gMainGlobals;

// The property both windows carry the record under.
inline constexpr char kMainWindowProperty[] = "WinControlClass";
// The settings section of the windows' placement and the device choices.
inline constexpr char kWinInfoSection[] = "WinInfo";

// The record a window carries under kMainWindowProperty; null for a window
// without it.
MainWindow* MainWindowOf(win::HWND window);

// Back to the state at program start (tests): a fresh record and globals;
// windows and buffers are not destroyed.
void ResetMainWindowForTesting();

// The text of a string id, or the fallback when no table holds it.
const char* TextOr(u32 id, const char* fallback);

// The window creation sequence at start-up (mainwindow_create.cpp); bits 0
// takes bufferDepth.
void CreateMainWindow(i32 bits);

// Fills out (null: the global monitor rectangle) with the rectangle of the
// monitor nearest the window (null: the parent).
void GetMonitorRect(WinRect* out, win::HWND window);

// "%d,%d" under [WinInfo] key: true when it held a comma-separated pair; out
// is written only when the device table knows the pair.
bool ReadDeviceSetting(const char* key, DisplayDeviceId* out);
void WriteDeviceSetting(const char* key, i32 type, u32 index);

// The menu's display devices: the table's, at most kMaxMenuDevices.
i32 MenuDeviceCount();
// The command of a device (CommandId{} for an index the menu cannot hold) and
// back (-1 for an id that names no device).
CommandId DeviceCommandForIndex(i32 index);
i32 DeviceIndexForCommand(CommandId command);

// The window procedures (winproc.cpp).
win::LRESULT MainWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT ChildWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Null: the child; (HWND)-1 releases the title bar buffer and its resources.
void PaintMenuBar(win::HWND window);

// Print Screen: writes the next free "sshot%04d.bmp" in the current
// directory from the surface on screen; false when nothing was written.
bool TakeScreenshot();

// Cuts the window's region to the non-zero pixels of the buffer (8 or 16
// bits a pixel); the point list, in window coordinates, is returned (fewer
// than 4 points: the window keeps its rectangle and render flag 2 of a 3D
// buffer is cleared).
std::vector<win::POINT> SetWindowShapeFromBuffer(win::HWND window, GSBuffer* buffer);
