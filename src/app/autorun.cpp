// The autorun launcher: its interface in a window of its own, run by a small
// loop of its own before anything of the game exists.
#include "app/autorun.h"

#include <cstdio>
#include <cstring>

#include "app/datasearch.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/shellmedia.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/settings.h"
#include "applib/winbuffer.h"
#include "base/gsfile.h"
#include "platform/win/kernel.h"
#include "platform/win/shell.h"
#include "platform/win/user.h"
#include "sound/sound.h"

namespace {

// FindWindowA matches the whole title, so this text must equal the game window's caption byte for
// byte. The space after \xAE ends the hex escape.
constexpr char kGameWindowTitle[] = "Fenwater\xAE Kovra 3D";
constexpr char kProgramFile[] = "Kovra3D.exe";
constexpr char kPublisherIni[] = "Palmek.ini";
constexpr win::DWORD kWindowStyle = 0xCA0000;  // caption, system menu, minimise box
constexpr u32 kEnter = 13;
constexpr u32 kEsc = 27;
constexpr u32 kDisabled = GSHS_HIDDEN | GSHS_DISABLED;

// The window procedure and the hotspot callback get no context argument, so they share the run's
// state with the loop through this one object.
struct AutorunState {
    char programPath[win::MAX_PATH] = {};  // empty: no install path known
    win::HWND window = nullptr;
    i32 width = 0;
    i32 height = 0;
    bool done = false;
};
AutorunState g;

// Only the first two characters count and case matters: "-a" and "-autorun" match, "-A" does not.
// A null array or one with no entries gives false.
bool AskedFor(char** args) {
    for (char** a = args; a != nullptr && *a != nullptr; ++a)
        if ((*a)[0] == '-' && (*a)[1] == 'a') return true;
    return false;
}

// The first non-empty answer wins: the configuration store, then the default ini file, then the
// publisher's. If all three are empty, so is the result.
const char* InstallPath() {
    const char* path = GetConfigStoreString("InstallPath");
    if (path[0] == '\0') path = GetIniString(nullptr, "InstallPath", "", nullptr);
    if (path[0] == '\0') path = GetIniString(nullptr, "InstallPath", "", kPublisherIni);
    return path;
}

// A path that does not fit is no path: a cut one would start something else.
void BuildProgramPath() {
    const char* install = InstallPath();
    g.programPath[0] = '\0';
    if (install[0] == '\0') return;
    const int n = std::snprintf(g.programPath, sizeof g.programPath, "%s\\%s", install, kProgramFile);
    // snprintf returns the length it needed without the terminator, so n equal to the buffer size
    // already means a cut path.
    if (n < 0 || n >= static_cast<int>(sizeof g.programPath)) g.programPath[0] = '\0';
}

// Programs on this system carry no extension; ShellExecuteA looks for both.
bool ProgramFileExists(const char* path) {
    if (path[0] == '\0') return false;
    const auto isFile = [](const char* p) {
        const win::DWORD attributes = win::GetFileAttributesA(p);
        return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
    };
    if (isFile(path)) return true;
    char bare[win::MAX_PATH];
    const std::size_t length = std::strlen(path);
    // The length test comes first because path + length - 4 would otherwise point before the text.
    if (length < 4 || strcasecmp(path + length - 4, ".exe") != 0) return false;
    // "C:\Games\Kovra3D.exe" has 20 characters; the first 16 are kept, giving "C:\Games\Kovra3D".
    std::memcpy(bare, path, length - 4);
    bare[length - 4] = '\0';
    return isFile(bare);
}

u32 AutorunHandler(u32 id, u32 argument) {
    switch (id) {
        case kAutorunSetupId:
            // Both paths are relative, so they depend on the process's current directory.
            win::ShellExecuteA(g.window, "open", "..\\Setup.exe", nullptr, "..\\", win::SW_SHOWNORMAL);
            g.done = true;
            break;
        case kAutorunPlayId:
            if (g.programPath[0] != '\0')
                win::ShellExecuteA(g.window, "open", g.programPath, nullptr, nullptr, win::SW_SHOWNORMAL);
            g.done = true;
            break;
        case kAutorunQuitId: g.done = true; break;
        default: break;
    }
    return argument;
}

win::LRESULT AutorunWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_DESTROY: g.done = true; return 0;
        case win::WM_SIZE: return 0;
        // The largest window is the interface plus a frame on both sides and the caption: with a 3
        // pixel frame and a 19 pixel caption, 640 x 480 gives 646 x 505. Windows sends this during
        // creation, so g.width and g.height must be set before CreateParent.
        case win::WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam);
            info->ptMaxTrackSize.x = g.width + 2 * win::GetSystemMetrics(win::SM_CXFIXEDFRAME);
            info->ptMaxTrackSize.y = g.height + 2 * win::GetSystemMetrics(win::SM_CYFIXEDFRAME) +
                                     win::GetSystemMetrics(win::SM_CYCAPTION);
            return 0;
        }
        default: return GSWindow::ParentWindowProc(window, message, wParam, lParam);
    }
}

void KeyboardStep() {
    // Copied now because the LatchInput call below may replace the key.
    const u32 key = gInput.keyCode;
    if (gHotspots.active != nullptr && (gHotspots.active->flags & GSHS_FOCUSABLE) != 0)
        MoveCursorToButton(gHotspots.active->id, 0);
    const u32 focus = MoveFocus(key, gInput.modifiers | GSFOCUS_WRAP);
    if (focus != 0) {
        GSHotspot* under = FindHotspotUnderMouse(nullptr);
        // Enter over a focusable button leaves the cursor there, so the press goes to the button
        // under the mouse rather than to the focused one.
        if (!(key == kEnter && under != nullptr && (under->flags & GSHS_FOCUSABLE) != 0))
            MoveCursorToButton(focus, 1);
    }
    // Enter and Esc become a left click when something has the focus. Messages are pumped and
    // latched first so that the cursor move is taken in; the press is set last, or LatchInput
    // could overwrite it.
    if ((key == kEnter || key == kEsc) && GetFocusId() != 0) {
        PumpMessages(0, false);
        LatchInput();
        gInput.left = GSBUTTON_PRESSED;
    }
}

void FlushBuffers() {
    GSBuffer* const first = GSBuffer::GetCurrent();
    GSBuffer* buffer = first;
    while (buffer != nullptr) {
        if (buffer->dirty != nullptr) {
            buffer->dirty->Flush(buffer);
            buffer->dirty->Clear();
        }
        buffer = buffer->next;
        // The list may be a ring or end in null; coming back to the first buffer ends the walk, so
        // each is flushed once.
        if (buffer == first) break;
    }
}

}  // namespace

bool RunAutorun() {
    if (!AskedFor(GetCommandLineArgs())) return false;
    if (win::FindWindowA(nullptr, kGameWindowTitle) != nullptr) return true;
    if (CheckPreviousInstance(kAutorunTitle) != 0) {
        SayAnotherCopyRuns(kAutorunTitle, kAutorunTitle);
        return true;
    }

    // Clears what an earlier run left, above all done, which would end the loop at once.
    g = AutorunState{};
    BuildProgramPath();

    OpenVolume("autorun.gsv", 0);
    auto* iface = new ProgInterface;
    if (iface->Load("autorun.gsi", GSI_LOAD_AT_ORIGIN) == 0 || iface->width <= 0 || iface->height <= 0) {
        delete iface;
        return true;
    }
    g.width = iface->width;
    g.height = iface->height;
    auto* buffer = new GSWinBuffer(g.width, g.height, 8, true);
    GSBuffer* const previous = GSBuffer::SetCurrent(buffer);
    iface->SetBuffer(buffer);
    // Deleting the interface now deletes the buffer too, so nothing else may delete it.
    iface->ownsBuffer = 1;

    // Both sizes must be exceeded: 800 x 600 centres the window, 640 x 480 puts it at 0, 0.
    const bool roomy = win::GetSystemMetrics(win::SM_CXSCREEN) > 640 && win::GetSystemMetrics(win::SM_CYSCREEN) > 480;
    const i32 place = roomy ? GSWINDOW_CENTRE : 0;
    gApp.menuName = nullptr;
    g.window = GSWindow::CreateParent(kAutorunTitle, AutorunWindowProc, kWindowStyle, place, place, g.width, g.height);
    if (g.window != nullptr) {
        buffer->SetWindow(g.window);
        // Relies on the three ids being consecutive, 28101 to 28103.
        for (u32 id = kAutorunSetupId; id <= kAutorunQuitId; ++id)
            if (GSHotspot* control = FindHotspot(id, 0)) control->notifyCallback = AutorunHandler;
        if (!ProgramFileExists(g.programPath)) SetHotspotFlags(kDisabled, kAutorunPlayId, 0);
        buffer->SetFlags(GSBUF_DIRTY);
        GSPalette palette;
        if (palette.Load("Autorun.pal")) buffer->SetPalette(&palette);
        SetHotspotRedraw(1, 0, iface->id);
        DrawHotspots(0, iface->id);
        win::ShowWindow(g.window, win::SW_SHOW);

        // KeyboardStep must run after LatchInput, whose input it reads, and before
        // ProcessHotspots, which then sees its simulated click in the same pass. Drawing comes
        // before flushing so that changes show at once. Setting done does not cut a pass short; it
        // is tested at the top.
        while (!g.done) {
            if (!PumpMessages(20, false)) break;
            LatchInput();
            RunningMedia().JoystickPoll();
            KeyboardStep();
            GSSound::UpdateAll();
            ProcessHotspots(0);
            DrawHotspots(0, 0);
            FlushBuffers();
        }
    }

    delete iface;  // and its buffer
    if (previous != nullptr) GSBuffer::SetCurrent(previous);
    if (g.window != nullptr) {
        GSWindow::Destroy(g.window);
        if (gApp.mainWindow == g.window) gApp.mainWindow = nullptr;
    }
    g.window = nullptr;
    return true;
}
