// The program's entry, the library globals and hooks, and the check for a
// previous instance of the program.
#include "applib/app.h"

#include <utility>

#include "base/hooktable.h"
#include "base/paths.h"
#include "base/strings.h"
#include "applib/app_internal.h"
#include "applib/settings.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

using namespace win;

// Holds the library's shared state and the program's hooks, and runs the program from start to
// finish. WinMain fills gApp, makes the program's folder the current one and sets up the command
// line and configuration before gameMain runs; a main window still open afterwards is destroyed
// before shutdownGame. WinMain skips hooks that are null. CheckPreviousInstance belongs before
// GSWindow::CreateParent, which takes its class name from the name stored here.
GSAppGlobals gApp;

namespace {

GSGameHooks gGSGameHooks;
KV_HOOK_TABLE(GSGameHooks, gGSGameHooks, gameMain, shutdownGame, fatalErrorBox, executeCommand, stopAllMovies,
              setGameCursor, holdMouseMessage);

}  // namespace

namespace gsapp {

void StopAllMovies() {
    if (gGSGameHooks.stopAllMovies) gGSGameHooks.stopAllMovies();
}

}  // namespace gsapp

// Replaces the whole set and returns the former one, so a caller can put it back later.
GSGameHooks SetGameHooks(const GSGameHooks& hooks) {
    return std::exchange(gGSGameHooks, hooks);
}

const GSGameHooks& GameHooks() { return gGSGameHooks; }

void ResetAppGlobals() { gApp = GSAppGlobals{}; }

// ---- entry -------------------------------------------------------------------------------

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    if (instance == nullptr) {
        if (gGSGameHooks.fatalErrorBox) gGSGameHooks.fatalErrorBox();
        return gApp.exitCode;
    }
    gApp.instance = instance;
    // The layer keeps no start-up information: a program is started normally.
    gApp.showMode = SW_SHOWNORMAL;
    GetModuleFileNameA(nullptr, gApp.programPath, GSAPP_PATH_SIZE);
    // A path that fills the buffer may come back without a terminator.
    gApp.programPath[GSAPP_PATH_SIZE - 1] = '\0';
    // Cuts at the last backslash: "C:\Games\Play\play.exe" becomes "C:\Games\Play". A path without
    // one stays whole.
    if (char* slash = StrFindLastChar(gApp.programPath, '\\')) StrCopy(slash, "");
    SetCurrentDir(gApp.programPath);
    SplitCommandLine(commandLine);
    // The configuration store: the program's own key under the maker's.
    gConfig.Init(nullptr);
    if (gGSGameHooks.gameMain) gGSGameHooks.gameMain();
    // WM_DESTROY in ParentWindowProc releases the window's buffers and sets gApp.mainWindow to
    // null, all before shutdownGame runs.
    if (gApp.mainWindow) DestroyWindow(gApp.mainWindow);
    if (gGSGameHooks.shutdownGame) gGSGameHooks.shutdownGame();
    return gApp.exitCode;
}

// Returns 1 when another instance holds the lock or a window of that class exists, and 0 when this
// program may go on. In the second case the found window is brought forward, and restored if its
// last active pop-up is minimised.
i32 CheckPreviousInstance(const char* name) {
    if (name) {
        StrNCopy(gApp.classNameOverride, name, GSAPP_PATH_SIZE - 1);
        gApp.classNameOverride[GSAPP_PATH_SIZE - 1] = '\0';
    } else {
        name = "Gearset";
    }
    if (!layer::AcquireInstanceLock(name)) return 1;
    HWND found = FindWindowA(name, nullptr);
    if (!found) return 0;
    HWND popup = GetLastActivePopup(found);
    BringWindowToTop(found);
    if (popup && IsIconic(popup))
        ShowWindow(popup, SW_RESTORE);
    else
        SetForegroundWindow(popup ? popup : found);
    return 1;
}
