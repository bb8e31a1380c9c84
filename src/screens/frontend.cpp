// The front end: splash, intro movie, title, main menu with its idle
// watcher, the single-player menu, its confirmation dialogs and the pause.
#include "screens/frontend.h"

#include <cstring>
#include <string>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/mainwindow.h"
#include "applib/bitmaptable.h"
#include "applib/gstext.h"
#include "applib/palette.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "media/movie.h"
#include "platform/win/kernel.h"
#include "platform/win/shell.h"
#include "platform/win/user.h"
#include "platform/win/user_menu.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "screens/conditionspopup_screen.h"
#include "screens/credits.h"
#include "screens/detaillevels.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "screens/tour.h"
#include "screens/videodialogs.h"
#include "screens/waypoint.h"
#include "world/gamecursor.h"
#include "world/lake.h"
#include "world/weather.h"

namespace {

// The player-information screen (new career or tournament), taken as accepted.
i32 OpenPlayerInfo() {
    gAppCareerHooks.OpenPlayerInfoScreen(0);
    return 1;
}
i32 ShowOpenGameDefault(i32 mode) {
    gAppCareerHooks.ShowOpenGameForMode(mode);
    return 0;
}

// State shared by the screens' callbacks, which are plain functions and can carry no data of their
// own. The cancelled flags are how a confirmation dialog tells SinglePlayerHandler whether to go
// on after it closes.
struct FrontEnd {
    GameTimer idleTimer{0, GAMETIMER_NO_LIMIT};
    i32 lastMouseX = -1, lastMouseY = -1;
    bool idle = false;
    GameTimer titleTimer{0, GAMETIMER_NO_LIMIT};
    bool mainMenuOpened = false;
    u8 careerCancelled = 0;
    u8 fishingCancelled = 0;
    u8 tournamentCancelled = 0;
    i32 fishingContext = 0;
    // Only the address is kept, so an object passed to RunStartFishing must live until its dialog
    // and the chosen action are done.
    const QuickStart* quickStart = &GameQuickStart();  // the one the fishing dialog was run with
    i32 pauseFrames = 0;
    u32 splashFrame = 0;  // the splash animation's frame
    // Also used by the main menu for the tour, so the player given to OpenPalmekScreen must
    // outlive the splash.
    const MoviePlayer* movies = &GameMoviePlayer();  // the one the splash was opened with
};
FrontEnd fe;

// Holds a bitmap table for the time a screen is being shown.
class HeldBitmaps {
public:
    HeldBitmaps(const char* name, u32 flags) : table_(LoadBitmapTable(name, flags)) {}
    ~HeldBitmaps() {
        if (table_ != nullptr) table_->Remove();
    }
    // A copy would call Remove a second time for the same table.
    HeldBitmaps(const HeldBitmaps&) = delete;
    HeldBitmaps& operator=(const HeldBitmaps&) = delete;

private:
    GSBitmapTable* table_;
};

// "<name>.gsv" opened, then the screen "<name>.gsi".
void OpenScreenVolume(const char* name) { OpenVolume((std::string(name) + ".gsv").c_str(), 1); }

bool ClickOrKeyLatched() { return (gInput.left & GSBUTTON_PRESSED) != 0 || gInput.keyCode != 0; }
bool AnyButtonOrKeyLatched() {
    return (gInput.left & GSBUTTON_PRESSED) != 0 || (gInput.right & GSBUTTON_PRESSED) != 0 || gInput.keyCode != 0;
}

win::HWND WindowOf(u32 id) {
    GSHotspot* h = FindHotspot(id, 0);
    return h != nullptr && h->buffer != nullptr ? h->buffer->GetWindow() : nullptr;
}

// ---- splash ---------------------------------------------------------------------------------

u32 SplashEvent(GSHotspot* h, u32 flags) {
    u32 result = h->HandleEvent(flags);
    auto* button = dynamic_cast<GSIButton*>(h);
    // The library animates a button only while it is pressed: the splash
    // plays its frames itself, one a frame.
    if (button != nullptr && gHotspots.active != h) {
        // The counter stops at the last frame instead of wrapping. With frames 10 to 14 it climbs
        // from 0 to 4 and stays there, and the test below then ends the splash.
        if (fe.splashFrame < button->LastFrame() - button->firstFrame) ++fe.splashFrame;
        button->currentFrame = button->firstFrame + fe.splashFrame;
        AskRedraw(h);
    }
    const bool lastFrame = button != nullptr && button->frameCount > 0 && button->currentFrame >= button->LastFrame();
    if (lastFrame || ClickOrKeyLatched()) result |= GSEV_NOTIFY;
    return result;
}

void SplashInit(ProgInterface*, const char*) {
    fe.splashFrame = 0;
    if (GSHotspot* h = FindHotspot(kSplashAnimId, 0)) h->eventCallback = SplashEvent;
}

u32 SplashHandler(u32 id, u32) {
    if (id != kSplashAnimId) return id;
    // A press during the automatic preview skips both the movie and the title.
    if (PreviewAutomatic() && AnyButtonOrKeyLatched()) {
        OpenMainMenu();
        return 0;
    }
    const char* path = FindFile(kIntroMovie);
    // Cleared before playing, so an interruption left from an earlier movie is not taken for one
    // of this movie. When the file is not found the flag stays 0 and the title screen follows.
    gMovieInterrupted = 0;
    if (path != nullptr)
        fe.movies->Play(WindowOf(kSplashAnimId), path, 0, 0, 640, 480, MovieFlag::kCursorHidden);
    if (PreviewAutomatic() && gMovieInterrupted != 0)
        OpenMainMenu();
    else
        OpenTitleScreen();
    return 0;
}

// ---- title ----------------------------------------------------------------------------------

u32 TitleEvent(GSHotspot* h, u32 flags) {
    u32 result = h->HandleEvent(flags);
    // The title ends by itself after kTitleMs or at once on a left click or key; both lead through
    // TitleHandler to the main menu.
    if (fe.titleTimer.Elapsed(false) >= kTitleMs || ClickOrKeyLatched()) result |= GSEV_NOTIFY;
    return result;
}

void TitleInit(ProgInterface*, const char*) {
    if (GSHotspot* h = FindHotspot(kTitleId, 0)) {
        h->flags |= GSHS_TRACK;
        h->eventCallback = TitleEvent;
    }
    // Restarts the count as the title appears; without this, time from before the screen opened
    // would count towards kTitleMs.
    fe.titleTimer.Elapsed(true);
}

u32 TitleHandler(u32 id, u32) {
    if (id == kTitleId) OpenMainMenu();
    return 0;
}

// ---- main menu ------------------------------------------------------------------------------

u32 IdleEvent(GSHotspot* h, u32 flags) {
    // The menu counts as idle only while the mouse rests, no tour, menu or dialog is open and no
    // hotspot is active. Whenever one of these fails the timer starts again, so kIdleTourMs must
    // pass without a break.
    const bool tourOpen = FindHotspot(kTourFrameId, 0) != nullptr;
    const bool menuActive = gProgramMenu != nullptr && gProgramMenu->IsActive();
    const bool still = gInput.mouseX == fe.lastMouseX && gInput.mouseY == fe.lastMouseY;
    u32 result = 0;
    if (!tourOpen && !fe.idle && !menuActive && DialogDepth == 0 && gHotspots.active == nullptr && still) {
        if (fe.idleTimer.Elapsed(false) >= kIdleTourMs) {
            // Setting the flag sends the next call to the other branch, which restarts the timer.
            // One idle period therefore notifies once, not on each later frame.
            fe.idle = true;
            result = GSEV_NOTIFY;
        }
    } else {
        fe.idleTimer.Elapsed(true);
        fe.lastMouseX = gInput.mouseX;
        fe.lastMouseY = gInput.mouseY;
        // While the tour is open the flag is kept; it falls back on the first call after the tour
        // has gone.
        if (!tourOpen) fe.idle = false;
    }
    return result | h->HandleEvent(flags);
}

void MainMenuInit(ProgInterface*, const char*) {
    gSession.chosenMode = 0;
    if (GSHotspot* h = FindHotspot(kMainIdleId, 0)) {
        if (auto* button = dynamic_cast<GSIButton*>(h)) button->imageX = 0;
        h->flags |= GSHS_TRACK;
        h->eventCallback = IdleEvent;
    }
    fe.idleTimer.Elapsed(true);
    fe.idle = false;
    UpdateGameMenuItems(34);
    // The main menu command and a submenu entry are greyed while this screen is up.
    // MainMenuHandler enables the command again when the interface closes.
    if (gProgramMenu != nullptr) {
        EnableCommandItem(CommandId::kMainMenu, false);
        const u32 sub = gProgramMenu->GetSubMenu(2, 2);
        if (sub != 0) gProgramMenu->EnableMenuItem(2, win::MF_BYPOSITION | win::MF_GRAYED, sub);
    }
    UpdateMenuForScreen(10000, true);
    gAppCareerHooks.SetPlayerSkillLevel(0);
}

u32 MainMenuHandler(u32 id, u32) {
    switch (id) {
        case kInterfaceClosingId:
            EnableCommandItem(CommandId::kMainMenu, true);
            UpdateMenuForScreen(10000, false);
            break;
        case kMainSinglePlayerId:
            gAppNetHooks.LeaveNetworkGame(true);
            OpenSinglePlayer();
            break;
        case kMainMultiPlayerId: gAppNetHooks.OpenMultiPlayerScreen(); break;
        case kMainHelpId: ShowHelpTopic(40); break;
        case kMainWebPageId: OpenWebPage(); break;
        case kMainTourId: OpenPreview(false, *fe.movies); break;
        case kMainQuitId:
            RequestQuit(0);
            MoveCursorToButton(kMainQuitId, 1);
            break;
        case kMainIdleId:
            // The idle hotspot can also report an ordinary click, so the tour starts only if
            // IdleEvent set the flag and the left button is not pressed.
            if (fe.idle && (gInput.left & GSBUTTON_PRESSED) == 0) OpenPreview(true, *fe.movies);
            break;
        default: return id;
    }
    return 0;
}

// ---- single player and its confirmation dialogs ----------------------------------------------

// Runs a confirmation dialog; a result that one of its buttons gave is
// handed back to the handler to be carried out. Escape (the runner's
// no-result value) and cancel (0) run nothing.
void RunConfirmation(const char* name, InterfaceHandler handler) {
    // The handler is called in two rounds. During the dialog a button ends it with its id plus
    // kConfirmNew or kConfirmOther; after the dialog has gone, that sum is passed in again and its
    // case does the work. Choosing a new career thus first returns kConfirmNew + kCareerNewId, and
    // only then opens the player screen, which so never opens on top of the dialog.
    OpenScreenVolume(name);
    RunDialogInterface((std::string(name) + ".gsi").c_str(), handler, nullptr, nullptr);
    const u32 result = static_cast<u32>(DialogResult);
    // Only the top byte is compared, so button ids must stay below 0x1000000 or the sum would no
    // longer be recognised.
    if ((result & 0xFF000000u) == kConfirmNew || (result & 0xFF000000u) == kConfirmOther) handler(result, 0);
}

u32 StartCareerHandler(u32 id, u32) {
    switch (id) {
        case kCareerNewId:
            fe.careerCancelled = 0;
            EndDialogInterface(nullptr, static_cast<i32>(kConfirmNew + kCareerNewId));
            break;
        case kCareerLoadId: EndDialogInterface(nullptr, static_cast<i32>(kConfirmOther + kCareerLoadId)); break;
        case kCareerCancelId:
            fe.careerCancelled = 1;
            EndDialogInterface(nullptr, 0);
            break;
        case kConfirmNew + kCareerNewId:
            if (OpenPlayerInfo() == 0) fe.careerCancelled = 1;
            break;
        case kConfirmOther + kCareerLoadId:
            // Loading counts as cancelled for the caller: SinglePlayerHandler then does not open
            // the career options over the loaded game.
            fe.careerCancelled = 1;
            gFrontEndHooks.ShowOpenGame(1003);
            break;
        default: return id;
    }
    return 0;
}

u32 StartFishingHandler(u32 id, u32) {
    switch (id) {
        case kFishingQuickId: EndDialogInterface(nullptr, static_cast<i32>(kConfirmNew + kFishingQuickId)); break;
        case kFishingLakeId: EndDialogInterface(nullptr, static_cast<i32>(kConfirmOther + kFishingLakeId)); break;
        case kFishingLoadId: EndDialogInterface(nullptr, static_cast<i32>(kConfirmOther + kFishingLoadId)); break;
        case kFishingCancelId:
            fe.fishingCancelled = 1;
            EndDialogInterface(nullptr, 0);
            break;
        case kConfirmNew + kFishingQuickId:
            // The lake view is opened before fishing starts on the default lake; both go through
            // the QuickStart given to RunStartFishing, so a caller can replace them.
            fe.quickStart->OpenVirtualLake();
            fe.quickStart->StartDefaultLake();
            break;
        case kConfirmOther + kFishingLakeId:
            // The lake selection opens only for context 2000, the one SinglePlayerHandler passes.
            // For another context the dialog just closes.
            if (fe.fishingContext == 2000) fe.quickStart->OpenLakeSelect(2000);
            break;
        case kConfirmOther + kFishingLoadId:
            // An opened trip has resumed on the screen it was saved on (the
            // navigation screen, the photo map...): fishing is not started
            // over it.
            gFrontEndHooks.ShowOpenGame(1004);
            break;
        default: return id;
    }
    return 0;
}

u32 StartTournamentHandler(u32 id, u32) {
    switch (id) {
        case kTournamentNewId:
            fe.tournamentCancelled = 0;
            EndDialogInterface(nullptr, static_cast<i32>(kConfirmNew + kTournamentNewId));
            break;
        case kTournamentLoadId:
            EndDialogInterface(nullptr, static_cast<i32>(kConfirmOther + kTournamentLoadId));
            break;
        case kTournamentCancelId:
            fe.tournamentCancelled = 1;
            EndDialogInterface(nullptr, 0);
            break;
        case kConfirmNew + kTournamentNewId:
            if (OpenPlayerInfo() == 0) fe.tournamentCancelled = 1;
            break;
        case kConfirmOther + kTournamentLoadId:
            // As with a loaded career, this keeps SinglePlayerHandler from setting the tournament
            // mode and opening the lake selection after the load.
            fe.tournamentCancelled = 1;
            gFrontEndHooks.ShowOpenGame(1002);
            break;
        default: return id;
    }
    return 0;
}

void SinglePlayerInit(ProgInterface*, const char*) {
    UpdateMenuForScreen(11000, true);
    gAppCareerHooks.SetPlayerSkillLevel(0);
}

u32 SinglePlayerHandler(u32 id, u32) {
    switch (id) {
        case kInterfaceClosingId: UpdateMenuForScreen(11000, false); break;
        case kSingleCareerId:
            // Returns only when the dialog and its chosen action are finished, so the flag read
            // next is final. The mode is set to 2 only for a new career; after a cancel or a load
            // the cursor goes back to the button instead.
            RunStartCareer();
            if (fe.careerCancelled == 0) {
                gSession.chosenMode = 2;
                gFrontEndHooks.ShowCareerOptions();
            } else {
                MoveCursorToButton(kSingleCareerId, 1);
            }
            break;
        case kSingleHallOfFameId: gAppCareerHooks.ShowHallOfFame(); break;
        case kSingleBackId:
            gSession.chosenMode = 0;
            OpenMainMenu();
            break;
        case kSingleFishingId:
            // The mode is cleared before the dialog runs, because its action may start fishing
            // before RunStartFishing returns. For a tournament the mode is set after the dialog,
            // just before the lake selection.
            gSession.chosenMode = 0;
            RunStartFishing(2000);
            if (fe.fishingCancelled != 0) MoveCursorToButton(kSingleFishingId, 1);
            break;
        case kSingleTournamentId:
            RunStartTournament();
            if (fe.tournamentCancelled == 0) {
                gSession.chosenMode = 1;
                lakeselect::OpenLakeSelect(4000);
            } else {
                MoveCursorToButton(kSingleTournamentId, 1);
            }
            break;
        default: return id;
    }
    return 0;
}

// ---- pause ----------------------------------------------------------------------------------

u32 PauseEvent(GSHotspot* h, u32) {
    // The first four calls only swallow input, so the key that opened the pause cannot also end
    // it. The count goes from 0 to 4, and the fifth call is the first that looks for a key or
    // click. If another hotspot has become active meanwhile, this one takes the input back and
    // that call reads nothing.
    if (gHotspots.active != h || fe.pauseFrames < 4) {
        ++fe.pauseFrames;
        gInput.keyCode = 0;
        gInput.character = 0;
        // Takes the input directly: asking the list to activate it would
        // deliver the activation back to this routine.
        gHotspots.active = h;
        AskRedraw(h);
        return GSEV_CONSUMED;
    }
    if (gInput.keyCode != 0 || gInput.character != 0 || gInput.anyInput != 0 || (gInput.left & GSBUTTON_PRESSED)) {
        // The input is given up before the notification ends the dialog, so the list is not left
        // pointing at a hotspot of a closed interface.
        if (gHotspots.active == h) gHotspots.active = nullptr;
        AskRedraw(h);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return GSEV_CONSUMED;
}

void PauseInit(ProgInterface* iface, const char*) {
    DrawHotspots(0, iface->id);
    if (iface->buffer != nullptr && iface->buffer->palette != nullptr) {
        GSPalette again(*iface->buffer->palette);
        iface->buffer->SetPalette(&again);
    }
    fe.pauseFrames = 0;
    if (GSHotspot* h = FindHotspot(kPauseId, 0)) {
        h->flags |= GSHS_TRACK;
        h->eventCallback = PauseEvent;
    }
    // The matching start is in PauseHandler at kInterfaceClosingId, so the clock runs again
    // however the dialog is closed.
    SetWorldClockRunning(false);
}

u32 PauseHandler(u32 id, u32) {
    constexpr u32 kPauseEnd = kConfirmNew + 0x5A0A;
    if (id == kPauseId) EndDialogInterface(nullptr, static_cast<i32>(kPauseEnd));
    else if (id == kPauseEnd) EndDialogInterface(nullptr, 0);
    else if (id == kInterfaceClosingId) SetWorldClockRunning(true);
    else return id;
    return 0;
}

FrontEndHooks MakeFrontEndHooks() {
    FrontEndHooks hooks{};
    hooks.ShowOpenGame =
        KV_HOOK_REQUIRED(FrontEndHooks, ShowOpenGame, [](i32 mode) { return ShowOpenGameDefault(mode); });
    return hooks;
}

}  // namespace

FrontEndHooks gFrontEndHooks = MakeFrontEndHooks();
KV_HOOK_TABLE(FrontEndHooks, gFrontEndHooks, ShowCareerOptions, ClearUnsavedWaypoints, GameLeft,
              ShowOpenGame);

void OpenPalmekScreen() { OpenPalmekScreen(GameMoviePlayer()); }
void OpenPalmekScreen(const MoviePlayer& movies) {
    fe.movies = &movies;
    OpenScreenVolume("PalmekScreen");
    ShowInterface("PalmekScreen.gsi", SplashHandler, SplashInit, &gMainProgramLoop);
}

void OpenTitleScreen() {
    OpenScreenVolume("TitleScreen");
    ShowInterface("TitleScreen.gsi", TitleHandler, TitleInit, &gMainProgramLoop);
}

void OpenMainMenu() {
    // The waypoint dialogs ask for the player's name once a visit to the menus.
    gWaypointDialog.askPlayerName = true;
    // The steps below take the old game apart before the menu appears. Fishing stops before the
    // live well is emptied and the lake freed, and the network game is left before the lake goes.
    // Keep this order when adding a step.
    EnableMenuBar(true);
    gFrontEndHooks.ClearUnsavedWaypoints();
    fishing::StopFishing(fishing::StopMode::kMenus);
    screens::LiveWellClear();
    OpenScreenVolume("MainMenu");
    // Held until this function returns, so the table is loaded for the whole of ShowInterface.
    HeldBitmaps fish("MainMenuFish.gsb", 0x101);
    gAppNetHooks.LeaveNetworkGame(true);
    world::FreeCurrentLake();
    // Whether it was saved or the offer declined, the game is over here.
    gFrontEndHooks.GameLeft();
    ShowInterface("MainMenu.gsi", MainMenuHandler, MainMenuInit, &gMainProgramLoop);
    // Preferences are loaded once per run, after the first main menu is on the screen. The tackle
    // is reloaded on every visit and comes after them.
    if (!fe.mainMenuOpened) {
        fe.mainMenuOpened = true;
        RefreshScreen();
        gAppGameHooks.LoadPreferences();
    }
    ReloadTackle();
}

void OpenSinglePlayer() {
    OpenScreenVolume("SinglePlayer");
    HeldBitmaps fish("SinglePlayerFish.gsb", 0x101);
    ShowInterface("SinglePlayer.gsi", SinglePlayerHandler, SinglePlayerInit, nullptr);
}

void RunStartCareer() { RunConfirmation("StartCareer", StartCareerHandler); }
void QuickStart::OpenVirtualLake() const { gameclock::OpenVirtualLake(); }
void QuickStart::StartDefaultLake() const { fishing::StartFishingDefaultLake(); }
void QuickStart::OpenLakeSelect(i32 context) const { lakeselect::OpenLakeSelect(context); }
// The static inside the function is built on first use. The global front-end state calls this
// while it is being initialised, when a namespace-level object might not exist yet.
const QuickStart& GameQuickStart() {
    static const QuickStart game;
    return game;
}

void RunStartFishing(i32 context, const QuickStart& quickStart) {
    fe.fishingContext = context;
    fe.quickStart = &quickStart;
    // Cleared here so that a cancel from an earlier run does not count for this one.
    fe.fishingCancelled = 0;
    RunConfirmation("StartFishing", StartFishingHandler);
}
void RunStartTournament() { RunConfirmation("StartTournament", StartTournamentHandler); }
u8 StartCareerCancelled() { return fe.careerCancelled; }
u8 StartFishingCancelled() { return fe.fishingCancelled; }
u8 StartTournamentCancelled() { return fe.tournamentCancelled; }

void OpenGamePaused() {
    OpenScreenVolume("GamePaused");
    RunDialogInterface("GamePaused.gsi", PauseHandler, PauseInit, nullptr);
}

void PauseGame() {
    // A network game goes on for the other players, so the pause request does nothing there.
    if (!gSession.network.inProgress) OpenGamePaused();
}

namespace {
// A page the desktop could not open is told with the game's OK button (group 1).
void SayNotOpened(i32 messageGroup, const GenericMessages& messages) {
    const u32 group = FindTextGroup(kGameTextFirstId, '#', messageGroup);
    const u32 ok = FindTextGroup(kGameTextFirstId, '#', 1);
    messages.Show(static_cast<i32>(group), static_cast<i32>(ok), 0, 0, 0);
}
}  // namespace

void ShowHelpTopic(i32 context) { ShowHelpTopic(context, GameGenericMessages()); }
void ShowHelpTopic(i32 context, const GenericMessages& messages) {
    const char* file = FindFile(kHelpFile);
    if (file == nullptr) return;
    // The viewer gets the file's full path: the current directory moves below.
    char full[win::MAX_PATH] = {};
    const win::DWORD length = win::GetFullPathNameA(file, win::MAX_PATH, full, nullptr);
    // The call gives 0 on failure and the needed size when the buffer is too small, so both cases
    // fall back to the path as found.
    std::string path = length > 0 && length < win::MAX_PATH ? full : file;
    std::string folder = path;
    if (const auto slash = folder.find_last_of("\\/"); slash != std::string::npos)
        folder.erase(slash);
    else
        folder = ".";
    // The viewer is started from the help file's folder, or from its avis subfolder for every kind
    // but 4. GetWindowsVersionKind gives 0 here, so the subfolder is used.
    if (GetWindowsVersionKind() != 4) folder += "\\avis";
    char previous[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(win::MAX_PATH, previous);
    win::SetCurrentDirectoryA(folder.c_str());
    world::SetGameCursor(-5, -1);
    const win::BOOL shown = win::WinHelpA(gMainWindow.parentWindow, path.c_str(), win::HELP_CONTEXT,
                                          static_cast<win::ULONG_PTR>(context));
    // Put back at once, whether or not the viewer started, since files the game opens by relative
    // path depend on it.
    win::SetCurrentDirectoryA(previous);
    world::SetGameCursor(0, -1);
    // The game makes way for the viewer once it is up; without one it stays
    // and says so.
    if (shown)
        gMainWindow.Minimize(1);
    else
        SayNotOpened(kHelpFailedGroup, messages);
}

bool OpenWebPage(const GenericMessages& messages) {
    const auto result = reinterpret_cast<std::intptr_t>(
        win::ShellExecuteA(gMainWindow.parentWindow, "open", kWebPage, nullptr, nullptr, win::SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32; smaller values are error codes.
    if (result > 32) return true;
    SayNotOpened(kWebPageFailedGroup, messages);
    return false;
}

i32 WindowsVersionKind(u32 platform, u32 major, u32 minor) {
    switch (platform) {
        case 0: return 1;
        // On platform 1, version 4.0 gives 2 and 4.10 gives 4, as does any major version above 4.
        // Platform 2 gives 3 whatever its version, and an unknown platform gives 0.
        case 1: return major > 4 || (major == 4 && minor != 0) ? 4 : 2;
        case 2: return 3;
        default: return 0;
    }
}

// The platform layer reports no version: the version cannot be read.
i32 GetWindowsVersionKind() { return 0; }

void SetFrontEndGameType(i32 type) { gSession.chosenMode = type; }

void ReloadTackle() {
    fishing::LoadPoleSettings();
    // The current caster's cast type is set again so a reload does not change it; without a caster
    // the default is used.
    fishing::SetCastType(fishing::gCaster != nullptr ? fishing::gCaster->castType : fishing::kDefaultCastType);
    fishing::ReloadLureSettings();
}

void SetWorldClockRunning(bool running) {
    // Without weather there is no clock to switch, and the call does nothing.
    if (gWeather != nullptr) gWeather->clock.SetRunning(running, running);
}

void ResetFrontEndForTesting() {
    // Replaces the whole state, which also drops any player or quick start given by a test and
    // returns to the game's own.
    fe = FrontEnd{};
    gSession.chosenMode = 0;
}
