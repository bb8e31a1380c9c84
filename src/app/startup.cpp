// The quit request, the orderly and the fatal exits, and the settings
// start-up reads.
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/autorun.h"
#include "app/datadisc.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/shellmedia.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/ibutton.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/memory.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "gfx/gfxpalette.h"
#include "platform/win/com.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "sound/sound.h"
#include "sound/soundstate.h"

// These starting values repeat the defaults passed in ReadSoundSettings; change both places
// together.
i32 CritterSoundsSpread = 35000;
i32 SpecialSoundsSpread = 30000;

namespace {

constexpr char kCorruptedText[] = "Your data files are corrupted and are not usable.\nPlease reinstall the game.";
// Two blanks after the first full stop, as the game has always shown it.
constexpr char kFatalText[] = "A fatal internal error has occurred.  The program has been terminated.";

bool g_quitRequested = false;  // a RequestQuit is running (its dialogs pump messages)

}  // namespace

// ---- settings ------------------------------------------------------------------------------

i32 ReadIniIntClamped(const char* section, const char* key, i32 defaultValue, i32 min, i32 max) {
    const i32 value = GetIniInt(section, key, defaultValue, nullptr);
    if (min == max) return value;
    // The default passes the same tests as a stored value. With a range of 0..60000, 70000 gives
    // 60000.
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

const char* ProgramFileName() {
    // Static, so the returned pointer stays valid; the next call writes the same buffer. The 8
    // spare bytes leave room for ".exe" and the final zero.
    static char name[win::MAX_PATH + 8];
    char path[win::MAX_PATH + 1] = {};
    const win::DWORD length = win::GetModuleFileNameA(nullptr, path, win::MAX_PATH);
    // A path that was cut short reports MAX_PATH as its length; the array is one byte longer, so
    // the zero still lands inside it. A failed call reports 0 and leaves an empty path.
    path[length < win::MAX_PATH ? length : win::MAX_PATH] = '\0';
    const char* slash = std::strrchr(path, '\\');
    const char* file = slash != nullptr ? slash + 1 : path;
    // On this system the executable has no extension; the game's string
    // table and settings go by the name it has always had.
    std::snprintf(name, sizeof name, "%s%s", file, std::strchr(file, '.') != nullptr ? "" : ".exe");
    return name;
}

void ReadSoundSettings() {
    CritterSoundsSpread = ReadIniIntClamped(nullptr, "CritterSounds", 35000, 0, 60000);
    SpecialSoundsSpread = ReadIniIntClamped(nullptr, "SpecialSounds", 30000, 0, 60000);
    RolloverSoundId = ReadIniIntClamped(nullptr, "RolloverSound", GSI_DEFAULT_ROLLOVER_SOUND, 0,
                                        GSI_DEFAULT_ROLLOVER_SOUND);
}

void InitSoundAndVolumes() {
    RunningMedia().InitSoundSystem();
    OpenVolume("Interfaces.gsv", 0);
    char* keys = GetIniString("Volumes", nullptr, nullptr, nullptr);
    // The key names lie one after another, each ended by a zero byte, and an empty name ends the
    // list. With "A.gsv" and "B.gsv", key moves on 6 bytes twice and then meets the end.
    for (const char* key = keys; key != nullptr && *key != '\0'; key += std::strlen(key) + 1)
        OpenVolume(key, static_cast<u32>(GetIniInt("Volumes", key, 0, nullptr)));
    // The loop's key points into this block, so it can be freed only now.
    if (keys != nullptr) MemFree(keys);
}

// ---- the program menu ------------------------------------------------------------------

void HideSpareMenuItems() {
    GSMenu* menu = gProgramMenu;
    if (menu == nullptr) return;
    menu->EnableMenuItem(9, win::MF_BYPOSITION | GSMENU_HIDDEN, 0);
    const u32 lures = menu->GetSubMenu(7, 0);
    // A handle of 0 stands for the menu bar itself, as in the call above; going on without a lure
    // menu would hide the bar's own entries from position 6.
    if (lures == 0) return;
    for (u32 position = 6; position <= 13; ++position)
        menu->EnableMenuItem(position, win::MF_BYPOSITION | GSMENU_HIDDEN, lures);
}

// ---- start-up -------------------------------------------------------------------------------

void SayAnotherCopyRuns(const char* lockName, const char* program) {
    const long holder = win::layer::InstanceLockHolder(lockName);
    const std::string process = holder != 0 ? " (process " + std::to_string(holder) + ")" : std::string();
    std::fprintf(stderr, "kovra3d: another copy of %s runs on %s%s; this one ends\n", program,
                 win::layer::GameDirectory().c_str(), process.c_str());
}

void ShowWallpaperScreen() {
    MainWindow& m = gMainWindow;
    GSBuffer* screen = m.mainBuffer;
    GSBuffer* wallpaper = m.wallpaper;
    if (screen == nullptr || wallpaper == nullptr) return;
    if (wallpaper->palette != nullptr) {
        screen->SetPalette(wallpaper->palette);
        // CurrentLoop must already be set when the wallpaper has a palette.
        CurrentLoop->SetPalette(wallpaper->palette);
    }
    const GSRect whole{0, 0, wallpaper->width, wallpaper->height};
    wallpaper->CopyTo(&whole, screen, &whole);
    screen->Update(nullptr);
}

// ---- exits ------------------------------------------------------------------------------------

void RequestQuit(i32 code) {
    MainWindow& m = gMainWindow;
    // The save query and the confirmation pump messages: a second quit
    // message seen inside them must not stack another request.
    if (g_quitRequested) return;
    // Without a main window the run ends at once, with no save query or confirmation. The exit
    // code is set first because ShutdownGame reads it and does not return.
    if (m.parentWindow == nullptr) {
        gApp.exitCode = code;
        ShutdownGame();
    }
    // From here on, each path that returns must clear the flag, or later quit requests would be
    // ignored.
    g_quitRequested = true;
    // wParam 1 only asks whether the corrupted-data quit was posted; 0 would post it.
    if (win::SendMessageA(m.parentWindow, kDataCorruptedMessage, 1, 0) != 0) {
        gAppScreenHooks.ShowGenericMessageText(kCorruptedText, "Quit", nullptr, nullptr);
        // A corrupted run never reports success, whatever code was asked for.
        gApp.exitCode = code != 0 ? code : kExitDataCorrupted;
        ShutdownGame();
    }
    // Answer 2 calls the quit off; any other answer goes on to the confirmation.
    if (gAppCareerHooks.ShowSaveGame(true) == 2) {
        g_quitRequested = false;
        return;
    }
    // Only the first button quits: Esc (918273645) and a box that could not
    // open (-1) keep the game running.
    if ((gAppScreenHooks.ShowGenericMessage(6, 1, 2, 0, 0) & ~0x100000) == 1) {
        gApp.exitCode = code;
        ShutdownGame();
    }
    g_quitRequested = false;
}

void ReleaseDisplay() {
    delete gProgramMenu;
    // Cleared because HideSpareMenuItems and the tool tips test this pointer for null.
    gProgramMenu = nullptr;
    GS3DPalette empty(nullptr, 0, 0);
    GS3DBuffer::SetProgramPalette(&empty, 1);
    CloseSoundDevices();
    gMainWindow.ReleaseDevices();
}

void ShutdownGame() {
    win::WinHelpA(gMainWindow.parentWindow, "Kovra3D.hlp", win::HELP_QUIT, 0);
    gAppNetHooks.LeaveNetworkGame(true);
    // The preferences are saved before the quit flag is set and before the menu, sound and display
    // are released.
    gAppGameHooks.SavePreferences();
    gMainWindow.quit = 1;
    RunningMedia().FFExitSystem();
    win::CoUninitialize();
    ReleaseDisplay();
    win::ExitProcess(static_cast<win::UINT>(gApp.exitCode));
}

void FatalErrorBox() {
    gMainWindow.quit = 1;
    ShutdownSoundSystem();
    // The box has no owner window, so it does not depend on the main window. This exit skips the
    // preferences, the network game and ReleaseDisplay, and ignores gApp.exitCode.
    win::MessageBoxA(nullptr, kFatalText, "Fatal Error", win::MB_OK | win::MB_ICONHAND);
    win::ExitProcess(static_cast<win::UINT>(kExitFatalError));
}
