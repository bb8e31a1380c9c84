// Start-up in its fixed order, the main loop, the quit request, the orderly
// and the fatal exits, and the settings start-up reads.
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/autorun.h"
#include "app/datadisc.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/menuhooks_install.h"
#include "app/prefs.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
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

i32 CritterSoundsSpread = 35000;
i32 SpecialSoundsSpread = 30000;

namespace {

constexpr char kTournamentInfo[] = "TournamentInfo";
constexpr char kCorruptedText[] = "Your data files are corrupted and are not usable.\nPlease reinstall the game.";
// Two blanks after the first full stop, as the game has always shown it.
constexpr char kFatalText[] = "A fatal internal error has occurred.  The program has been terminated.";

bool g_quitRequested = false;  // a RequestQuit is running (its dialogs pump messages)

using enum CommandId;

void Grey(CommandId id, bool grey) { EnableCommandItem(id, !grey); }

void MainWindowStep(i32 reason) { gMainWindow.Update(reason); }

void MountFound(const char* name) {
    if (const char* path = FindFile(name)) MountVolume(path);
}

}  // namespace

namespace menu_game_hooks {

i32 ModalDialogDepth() { return DialogDepth; }
i32 CasterAction() { return gFishingHooks.CasterActionState(); }
void PlaySound(i32 id) { PlaySoundEffect(id); }
bool IsHardwareFullScreen() { return gMainWindow.IsHardwareFullScreen(); }
void DrawInterfaceOn3DView(GSBuffer* buffer, i32 x, i32 y) { gWorldHooks.DrawInterfaceOn3DView(buffer, x, y); }
GSBuffer* CreateMenuBuffer(win::HWND window) { return new GS3DBuffer(window, 8, true); }

}  // namespace menu_game_hooks

// ---- settings ------------------------------------------------------------------------------

i32 ReadIniIntClamped(const char* section, const char* key, i32 defaultValue, i32 min, i32 max) {
    const i32 value = GetIniInt(section, key, defaultValue, nullptr);
    if (min == max) return value;
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

const char* ProgramFileName() {
    static char name[win::MAX_PATH + 8];
    char path[win::MAX_PATH + 1] = {};
    const win::DWORD length = win::GetModuleFileNameA(nullptr, path, win::MAX_PATH);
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
    for (const char* key = keys; key != nullptr && *key != '\0'; key += std::strlen(key) + 1)
        OpenVolume(key, static_cast<u32>(GetIniInt("Volumes", key, 0, nullptr)));
    if (keys != nullptr) MemFree(keys);
}

void SetTournamentDefaults() {
    TournamentDefaults d;
    d.format = ReadIniIntClamped(kTournamentInfo, "Format", 0, 0, 2);
    d.numberOfDays = ReadIniIntClamped(kTournamentInfo, "NumberOfDays", 1, 1, 4);
    d.species = ReadIniIntClamped(kTournamentInfo, "Species", 0, 0, 6);
    d.hideRules = ReadIniIntClamped(kTournamentInfo, "HideRules", 0, 0, 1) != 0;
    d.dayLength = ReadIniIntClamped(kTournamentInfo, "DayLength", 32, 24, 96);
    gCareerHooks.StoreTournamentDefaults(d);
    if (gProgramMenu == nullptr) return;
    CheckCommandItem(kFirstFormat + static_cast<u32>(d.format), true);
    CheckCommandItem(kNoDays + static_cast<u32>(d.numberOfDays), true);
    CheckCommandItem(kFirstSpecies + static_cast<u32>(d.species), true);
    CheckCommandItem(kShowTournamentRules, !d.hideRules);
    // Above 64 minutes the id is the range's first, which names no item:
    // nothing is checked.
    const u32 lengthIndex = (d.dayLength <= 64) + (d.dayLength <= 32) + (d.dayLength <= 24);
    CheckCommandItem(kFirstDayLength + lengthIndex, true);
}

// ---- the program menu ------------------------------------------------------------------

void HideSpareMenuItems() {
    GSMenu* menu = gProgramMenu;
    if (menu == nullptr) return;
    menu->EnableMenuItem(9, win::MF_BYPOSITION | GSMENU_HIDDEN, 0);
    const u32 lures = menu->GetSubMenu(7, 0);
    if (lures == 0) return;
    for (u32 position = 6; position <= 13; ++position)
        menu->EnableMenuItem(position, win::MF_BYPOSITION | GSMENU_HIDDEN, lures);
}

void ProgramMenuCallback() {
    GSMenu* menu = gProgramMenu;
    if (menu == nullptr) return;
    const bool network = gAppNetHooks.NetworkGameInProgress();
    const i32 mode = gCareerHooks.GameMode();
    const i32 skill = gCareerHooks.PlayerSkillLevel();
    const bool panel = gScreenHooks.ControlPanelLoaded();
    const bool onLake = panel || gScreenHooks.ControlExists(13000) || gScreenHooks.ControlExists(15000);

    Grey(kLobby, !gAppNetHooks.NetworkGameStarted());
    if (network) {
        Grey(kWeighIn, true);
        Grey(kNextHole, true);
        Grey(kChat, false);
        Grey(kSave, true);
    }
    if (mode != 0 || (network && !gAppNetHooks.IsGameHost()))
        for (CommandId id = kFirstSkillLevel; id <= kLastSkillLevel; ++id) Grey(id, true);
    RunningMedia().JoystickReset();
    if (!network) {
        const i32 day = gCareerHooks.TournamentDay();
        const bool tournament = mode != 0 && day > 1;
        const bool career = mode == 2 && gCareerHooks.CareerEventIndex() > 0;
        const bool free = !gScreenHooks.ControlExists(25550) && !gScreenHooks.ControlExists(25500);
        const bool weighIn = mode != 0 && onLake;
        const TournamentDefaults settings = gCareerHooks.TournamentSettings();
        const bool nextHole =
            weighIn && settings.format == 1 && day == settings.numberOfDays && gCareerHooks.TournamentHole() < 5;
        Grey(kTournamentStandings, !(free && tournament));
        Grey(kCareerStandings, !(free && career));
        Grey(kWeighIn, !weighIn);
        Grey(kNextHole, !nextHole);
        Grey(kChat, true);
    }
    for (CommandId id : {kPlayProTip, kLiveWell, kConditions, kTackleBox}) Grey(id, !onLake);
    for (CommandId id : {kControlPanel, kDepthSounder}) Grey(id, !panel);
    if (network) {
        const u32 file = menu->GetSubMenu(0, 0);
        menu->EnableMenuItem(1, win::MF_BYPOSITION | win::MF_GRAYED, file);
        menu->EnableMenuItem(2, win::MF_BYPOSITION | win::MF_GRAYED, file);
        Grey(kPause, true);
    }
    Grey(kLureCamOff, false);
    Grey(kLureCamNear, false);
    if (skill > 1) Grey(kLureCamMedium, true);
    if (skill > 0) Grey(kLureCamFar, true);
    if (!onLake)
        for (CommandId id : {kLakeMap, kNavScreen, kFishing}) Grey(id, true);
    if (mode == 0 && gScreenHooks.ControlExists(26200)) Grey(kSave, true);
}

// ---- start-up -------------------------------------------------------------------------------

void SayAnotherCopyRuns(const char* lockName, const char* program) {
    const long holder = win::layer::InstanceLockHolder(lockName);
    const std::string process = holder != 0 ? " (process " + std::to_string(holder) + ")" : std::string();
    std::fprintf(stderr, "kovra3d: another copy of %s runs on %s%s; this one ends\n", program,
                 win::layer::GameDirectory().c_str(), process.c_str());
}

void GameMain() {
    MainWindow& m = gMainWindow;

    if (GetIniInt(nullptr, "MultipleCopies", 0, nullptr) == 0) {
        for (const char* title : {kGameWaitTitle, kGameTitle}) {
            if (CheckPreviousInstance(title) != 0) {
                SayAnotherCopyRuns(title, kGameTitle);
                return;
            }
        }
    }
    const char* runPath = GetIniString(nullptr, "RunPath", "", nullptr);
    if (runPath[0] != '\0') win::SetCurrentDirectoryA(runPath);
    if (RunAutorun()) {
        CloseSoundDevices();
        win::ExitProcess(0);
    }
    win::CoInitialize(nullptr);
    LoadText(kProgramTextFirstId, ProgramFileName(), 0);
    InstallDataDiscHandler();

    gApp.classStyle |= win::CS_OWNDC;
    gApp.menuName = nullptr;
    m.SetTitle(kGameTitle);
    m.SetWindowFlags(kFlagDragChild | kFlagKeepMenuBar);
    m.SetViewStyle(0x10C00000);
    m.SetScreenStyle(0x10800000);
    m.SetDisplayMode(kModeScreens, false);

    OpenVolume("System.gsv", 0);
    CreateMenuBar();
    m.SetClientSize(640, 480);
    m.CreateMainBuffer(8);
    CreateMainWindow(0);
    gMainWindowUpdate = MainWindowStep;
    LoadProgramMenu();

    RunningMedia().FFInitSystem(m.parentWindow);
    gWorldHooks.StartFrameClock();
    InitSoundAndVolumes();
    m.SetWallpaper("WallPaper.gsb", 0);

    if (GSMenu* menu = gProgramMenu) {
        menu->SetWindow(m.parentWindow);
        GSPalette barPalette;
        if (barPalette.Load("MenuBar.pal")) menu->SetPalette(&barPalette);
        HideSpareMenuItems();
        menu->ShowMenuBar(1);
        menu->updateCallback = ProgramMenuCallback;
    }
    UpdateMenuForScreen(0);
    EnableMenuBar(false);

    OpenVolume("Interfaces.gsv", 0);
    GetResourceManager();
    MountFound("Shapes.vol");
    MountFound("Common.vol");
    LoadText(kGameTextFirstId, "Kovra3D.gst", 0);
    for (int n = 1; n <= 9; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Update%d.gsv", n);
        if (FindFile(name) != nullptr) OpenVolume(name, 0);
        std::snprintf(name, sizeof name, "Update%d.vol", n);
        MountFound(name);
    }
    if (m.deviceBuffer != nullptr) m.deviceBuffer->LoadPalette("Default.ppl");

    gScreenHooks.LoadGenericResources();
    SetTournamentDefaults();
    RunningMedia().InitSoundSystem();
    ReadSoundSettings();

    if (m.parentWindow != nullptr) win::ShowWindow(m.parentWindow, gApp.showMode);
    PumpMessages(0, false);
    m.SelectDisplayDevice(m.hardwareFullScreenSetting != 0, -1, 0, false);
    win::CreateDirectoryA(".\\SaveGames", nullptr);
    PumpMessages(0, false);

    if (GetIniInt(nullptr, "SkipIntro", 0, nullptr) == 0)
        gScreenHooks.OpenPalmekScreen();
    else
        gScreenHooks.OpenMainMenu();

    RunMainLoop(m.quit);
}

void ShowWallpaperScreen() {
    MainWindow& m = gMainWindow;
    GSBuffer* screen = m.mainBuffer;
    GSBuffer* wallpaper = m.wallpaper;
    if (screen == nullptr || wallpaper == nullptr) return;
    if (wallpaper->palette != nullptr) {
        screen->SetPalette(wallpaper->palette);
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
    if (m.parentWindow == nullptr) {
        gApp.exitCode = code;
        ShutdownGame();
    }
    g_quitRequested = true;
    if (win::SendMessageA(m.parentWindow, kDataCorruptedMessage, 1, 0) != 0) {
        gScreenHooks.ShowGenericMessageText(kCorruptedText, "Quit", nullptr, nullptr);
        // A corrupted run never reports success, whatever code was asked for.
        gApp.exitCode = code != 0 ? code : kExitDataCorrupted;
        ShutdownGame();
    }
    if (gCareerHooks.ShowSaveGame(true) == 2) {
        g_quitRequested = false;
        return;
    }
    // Only the first button quits: Esc (918273645) and a box that could not
    // open (-1) keep the game running.
    if ((gScreenHooks.ShowGenericMessage(6, 1, 2, 0, 0) & ~0x100000) == 1) {
        gApp.exitCode = code;
        ShutdownGame();
    }
    g_quitRequested = false;
}

void ReleaseDisplay() {
    delete gProgramMenu;
    gProgramMenu = nullptr;
    GS3DPalette empty(nullptr, 0, 0);
    GS3DBuffer::SetProgramPalette(&empty, 1);
    CloseSoundDevices();
    gMainWindow.ReleaseDevices();
}

void ShutdownGame() {
    win::WinHelpA(gMainWindow.parentWindow, "Kovra3D.hlp", win::HELP_QUIT, 0);
    gAppNetHooks.LeaveNetworkGame(true);
    SavePreferences();
    gMainWindow.quit = 1;
    RunningMedia().FFExitSystem();
    win::CoUninitialize();
    ReleaseDisplay();
    win::ExitProcess(static_cast<win::UINT>(gApp.exitCode));
}

void FatalErrorBox() {
    gMainWindow.quit = 1;
    ShutdownSoundSystem();
    win::MessageBoxA(nullptr, kFatalText, "Fatal Error", win::MB_OK | win::MB_ICONHAND);
    win::ExitProcess(static_cast<win::UINT>(kExitFatalError));
}

void RefreshScreen() {
    CurrentLoop->Present();
    CurrentLoop->BeginFrame(0);
}
