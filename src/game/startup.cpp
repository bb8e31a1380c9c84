// The game's start-up in its fixed order and the main loop, and the program
// menu's update callback.
#include "game/startup.h"

#include <cstdio>

#include "app/autorun.h"
#include "app/datadisc.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/shellmedia.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "game/prefs.h"
#include "gfx/gfxpalette.h"
#include "platform/win/com.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "sound/sound.h"

namespace game {

namespace {

constexpr char kTournamentInfo[] = "TournamentInfo";

using enum CommandId;

// The sense is turned round here: true greys the item. The conditions in UpdateProgramMenu
// therefore read as reasons to grey, or as a negated reason to allow.
void Grey(CommandId id, bool grey) { EnableCommandItem(id, !grey); }

void MountFound(const char* name) {
    // A file that isn't found is skipped silently, which is what makes the update volumes
    // optional.
    if (const char* path = FindFile(name)) MountVolume(path);
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

void GameStart::SetTournamentDefaults() const {
    TournamentDefaults d;
    d.format = ReadIniIntClamped(kTournamentInfo, "Format", 0, 0, 2);
    d.numberOfDays = ReadIniIntClamped(kTournamentInfo, "NumberOfDays", 1, 1, 4);
    d.species = ReadIniIntClamped(kTournamentInfo, "Species", 0, 0, 6);
    d.hideRules = ReadIniIntClamped(kTournamentInfo, "HideRules", 0, 0, 1) != 0;
    d.dayLength = ReadIniIntClamped(kTournamentInfo, "DayLength", 32, 24, 96);
    // The values are stored before the menu is looked at, so the tournament defaults hold even
    // when there is no program menu to mark.
    layers_.career.StoreTournamentDefaults(d);
    if (gProgramMenu == nullptr) return;
    CheckCommandItem(kFirstFormat + static_cast<u32>(d.format), true);
    // The day count is added as it stands, 1 to 4, so one day gives kNoDays + 1 and kNoDays itself
    // is never picked here.
    CheckCommandItem(kNoDays + static_cast<u32>(d.numberOfDays), true);
    CheckCommandItem(kFirstSpecies + static_cast<u32>(d.species), true);
    CheckCommandItem(kShowTournamentRules, !d.hideRules);
    // Above 64 minutes the id is the range's first, which names no item:
    // nothing is checked.
    const u32 lengthIndex = (d.dayLength <= 64) + (d.dayLength <= 32) + (d.dayLength <= 24);
    // Each comparison that holds adds one: 24 gives 3, 32 gives 2, 48 gives 1 and 80 gives 0.
    CheckCommandItem(kFirstDayLength + lengthIndex, true);
}

// ---- the program menu ------------------------------------------------------------------

void ProgramMenuCallback() { GameStart().UpdateProgramMenu(); }

void GameStart::UpdateProgramMenu() const {
    GSMenu* menu = gProgramMenu;
    if (menu == nullptr) return;
    const bool network = gSession.network.inProgress;
    const i32 mode = gSession.GameMode();
    const i32 skill = static_cast<i32>(gSession.player.skillLevel);
    const bool panel = layers_.screens.ControlPanelLoaded();
    // An open control panel or either of the two controls is enough. This is wider than panel
    // alone: with just control 13000 present, the live well stays available while the control
    // panel item is greyed.
    const bool onLake = panel || ControlExists(13000) || ControlExists(15000);

    Grey(kLobby, !gSession.network.online);
    // In a network game these four items get fixed states. The weigh-in, next hole and chat items
    // are worked out in the other branch below, which is skipped then.
    if (network) {
        Grey(kWeighIn, true);
        Grey(kNextHole, true);
        Grey(kChat, false);
        Grey(kSave, true);
    }
    // The skill level can't be changed in a mode other than 0, and in a network game the host
    // alone may change it.
    if (mode != 0 || (network && !gSession.network.host))
        for (CommandId id = kFirstSkillLevel; id <= kLastSkillLevel; ++id) Grey(id, true);
    RunningMedia().JoystickReset();
    if (!network) {
        const i32 day = static_cast<i32>(gSession.tournament.day);
        // Tournament standings need a second day, just as career standings need an event index
        // above 0, so neither is offered during the first.
        const bool tournament = mode != 0 && day > 1;
        const bool career = mode == 2 && layers_.career.CareerEventIndex() > 0;
        const bool free = !ControlExists(25550) && !ControlExists(25500);
        const bool weighIn = mode != 0 && onLake;
        const TournamentSettings& settings = gSession.tournamentSettings;
        // Moving to another hole needs format 1, the last day and fewer than five moves so far. On
        // day 3 of 3 the item is available after four moves and grey after five.
        const bool nextHole =
            weighIn && settings.format == 1 && day == settings.days && gSession.tournament.holeMoves < 5;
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
        // Items 1 and 2 are addressed by position, not by command id, so adding or moving an entry
        // in that submenu would make these calls grey different items.
        menu->EnableMenuItem(1, win::MF_BYPOSITION | win::MF_GRAYED, file);
        menu->EnableMenuItem(2, win::MF_BYPOSITION | win::MF_GRAYED, file);
        Grey(kPause, true);
    }
    Grey(kLureCamOff, false);
    Grey(kLureCamNear, false);
    // The near item was enabled just above; skill then narrows the rest. Level 0 greys neither
    // distance, level 1 greys far, and level 2 greys both medium and far.
    if (skill > 1) Grey(kLureCamMedium, true);
    if (skill > 0) Grey(kLureCamFar, true);
    if (!onLake)
        for (CommandId id : {kLakeMap, kNavScreen, kFishing}) Grey(id, true);
    if (mode == 0 && ControlExists(26200)) Grey(kSave, true);
}

// ---- start-up -------------------------------------------------------------------------------

void GameStart::Run() const {
    MainWindow& m = gMainWindow;

    if (GetIniInt(nullptr, "MultipleCopies", 0, nullptr) == 0) {
        for (const char* title : {kGameWaitTitle, kGameTitle}) {
            // Both titles are tried because a running copy may show either one. A match ends the
            // start before a window, sound or volume has been set up, so there is nothing to undo.
            if (CheckPreviousInstance(title) != 0) {
                SayAnotherCopyRuns(title, kGameTitle);
                return;
            }
        }
    }
    const char* runPath = GetIniString(nullptr, "RunPath", "", nullptr);
    // This comes before the volumes are opened and the save folder is made, because relative names
    // such as .\SaveGames resolve against the current directory.
    if (runPath[0] != '\0') win::SetCurrentDirectoryA(runPath);
    if (RunAutorun()) {
        // ExitProcess does not return and runs no destructors for objects on the stack, so the
        // sound devices are closed by hand first.
        CloseSoundDevices();
        win::ExitProcess(0);
    }
    win::CoInitialize(nullptr);
    LoadText(kProgramTextFirstId, ProgramFileName(), 0);
    InstallDataDiscHandler();

    // The class style, titles, window styles and client size are all set before CreateMainWindow,
    // so they are in place when the window is made.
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
    LoadProgramMenu();
    // Load has not run yet in this start-up, so the check marks show the settings' start values.
    // They are set again from the file when the main menu first opens.
    Preferences(layers_).Apply();

    // This needs the parent window's handle, so it has to follow CreateMainWindow.
    RunningMedia().FFInitSystem(m.parentWindow);
    layers_.world.StartFrameClock();
    InitSoundAndVolumes();
    m.SetWallpaper("WallPaper.gsb", 0);

    if (GSMenu* menu = gProgramMenu) {
        menu->SetWindow(m.parentWindow);
        GSPalette barPalette;
        if (barPalette.Load("MenuBar.pal")) menu->SetPalette(&barPalette);
        HideSpareMenuItems();
        menu->ShowMenuBar(1);
        // A plain function pointer can't carry this object, so the callback builds a GameStart of
        // its own for each update and uses the game's own layers, even if this one was given
        // others.
        menu->updateCallback = ProgramMenuCallback;
    }
    UpdateMenuForScreen(0);
    EnableMenuBar(false);

    OpenVolume("Interfaces.gsv", 0);
    GetResourceManager();
    MountFound("Shapes.vol");
    MountFound("Common.vol");
    LoadText(kGameTextFirstId, "Kovra3D.gst", 0);
    // A gap doesn't end the search: Update3 is still picked up when Update2 is absent. For each
    // number the .gsv file is tried before the .vol file, and the longest name, 11 characters,
    // fits the buffer easily.
    for (int n = 1; n <= 9; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Update%d.gsv", n);
        if (FindFile(name) != nullptr) OpenVolume(name, 0);
        std::snprintf(name, sizeof name, "Update%d.vol", n);
        MountFound(name);
    }
    if (m.deviceBuffer != nullptr) m.deviceBuffer->LoadPalette("Default.ppl");

    layers_.screens.LoadGenericResources();
    // Called after LoadProgramMenu, since the tournament check marks are set just when the menu
    // already exists.
    SetTournamentDefaults();
    RunningMedia().InitSoundSystem();
    ReadSoundSettings();

    // The window is shown late, once the resources, text and sound settings are in. The message
    // pump that follows lets it handle its first messages before the display device is chosen.
    if (m.parentWindow != nullptr) win::ShowWindow(m.parentWindow, gApp.showMode);
    PumpMessages(0, false);
    m.SelectDisplayDevice(m.hardwareFullScreenSetting != 0, -1, 0, false);
    // The result is ignored on purpose of the flow: on later starts the folder already exists, the
    // call fails and start-up simply goes on.
    win::CreateDirectoryA(".\\SaveGames", nullptr);
    PumpMessages(0, false);

    if (GetIniInt(nullptr, "SkipIntro", 0, nullptr) == 0)
        layers_.screens.OpenPalmekScreen();
    else
        layers_.screens.OpenMainMenu();

    RunMainLoop(m.quit);
}

void GameMain() { GameStart().Run(); }

}  // namespace game
