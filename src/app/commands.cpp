// The command dispatcher: one numbered command of the game shell carried out,
// from the menu, the keyboard, the joystick or game code that posts one.
#include "app/commands.h"

#include <cstdio>

#include "app/gamehooks.h"
#include "app/lurecamera.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/shellmedia.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "base/numbertext.h"
#include "engine3d/buffer3d.h"
#include "gfx/devicemanager.h"
#include "platform/win/user.h"
#include "sound/soundstate.h"

using enum CommandId;

CommandState gCommandState;

void ResetCommandState() { gCommandState = CommandState{}; }

namespace {

constexpr i32 kSaveCancelled = 2;
constexpr i32 kReelSpeedItems = 9;
// The tackle box's control; its window comes to the top after a tackle choice.
constexpr u32 kTackleBoxControl = 26500;
// Generic message texts of the OpenGL switch, and the button "OK".
constexpr i32 kTextOpenGLDisabled = 60007, kTextOpenGLEnabled = 60008, kButtonOk = 3;

void Check(CommandId id, bool on) { CheckCommandItem(id, on); }

// Checks one item of a pair and clears the other.
void CheckOneOf(CommandId chosen, CommandId other) {
    Check(chosen, true);
    Check(other, false);
}

bool InNetworkGame() { return gAppNetHooks.NetworkGameInProgress(); }

// The save offer before a command leaves the game; false when it was cancelled.
bool SaveOfferAccepted() { return gCareerHooks.ShowSaveGame(true) != kSaveCancelled; }

// The question before leaving a network game: entry 15 of the network texts
// (group 17 of the game's text table), with the buttons of groups 1 and 8.
// True on the first button.
bool ConfirmLeavingNetworkGame() {
    const u32 texts = FindTextGroup(kGameTextFirstId, '#', 17);
    const auto id = [](u32 first, u32 entry) { return static_cast<i32>(first != 0 ? first + entry : 0); };
    return gScreenHooks.ShowGenericMessage(id(texts, 15), id(FindTextGroup(kGameTextFirstId, '#', 1), 0),
                                           id(FindTextGroup(kGameTextFirstId, '#', 8), 0), 0, 0) == 1;
}

void BringTackleBoxToTop() {
    if (gScreenHooks.ControlExists(kTackleBoxControl)) BringControlWindowToTop(kTackleBoxControl);
}

void StepReelSpeed(i32 step) {
    i32 index = gCommandState.reelSpeedIndex + step;
    if (index < 0) index = 0;
    if (index > kReelSpeedItems - 1) index = kReelSpeedItems - 1;
    gFishingHooks.SelectReelSpeed(index);
}

void ToggleSoundOption(u32 bit) {
    RunningMedia().SetSoundOption(bit, (GameSound().options & bit) == 0);
}

// The device buffer owns the display device: before the main window made it
// there is no device to switch, and a full-screen attempt would end the run.
bool DisplayReady() { return gMainWindow.deviceBuffer != nullptr; }

void ChooseDevice(CommandId id) {
    MainWindow& m = gMainWindow;
    if (!DisplayReady()) return;
    const i32 count = GS3DBufferManager::DeviceCount();
    i32 index = static_cast<i32>(id - kDeviceCommandFirst);
    if (count <= 2) {
        const bool software = m.deviceBuffer->openDevice.type == kDeviceSoftware;
        index = software ? 1 : 0;
    }
    // With the software device alone there is nothing to toggle to.
    if (index >= count) return;
    const DisplayDeviceId device = GS3DBufferManager::GetDevice(index, nullptr, nullptr, nullptr);
    if (device.type < 0) return;
    m.SelectDisplayDevice(m.fullScreen != 0, device.type, device.driver, true);
}

void ToggleOpenGL() {
    const bool allowed = OpenGLOffered() == 0;
    SetOpenGLOffered(allowed ? 1 : 0);
    BuildDeviceSubmenu(nullptr);
    // The notice's one button is "OK": as a third button without a first and
    // a second the box would drop it and show no button at all.
    gScreenHooks.ShowGenericMessage(allowed ? kTextOpenGLEnabled : kTextOpenGLDisabled, kButtonOk, 0, 0, 0);
}

void ToggleControlPanel(bool fromMenu) {
    GSInterface* panel = gScreenHooks.ToggleControlPanel();
    if (!fromMenu) return;
    // The menu's pop-up was drawn over the panel.
    if (panel != nullptr) {
        SetHotspotRedraw(1, 0, panel->id);
    } else {
        for (GSHotspot* h = CollectHotspots(nullptr, 0, 0); h != nullptr; h = h->chain) AskRedraw(h);
    }
}

void PlayLesson(const char* name) {
    if (const char* path = FindFile(name)) gScreenHooks.PlayLessonMovie(path);
}

void QuickFish() {
    if (!gMainWindow.IsHardwareRendering()) {
        const GSPalette palette;
        gWorldHooks.ApplyPaletteToView(nullptr, &palette, -1);
        PumpMessages(0, false);
    }
    gScreenHooks.OpenVirtualLake();
    gFishingHooks.StartFishingDefaultLake();
}

void SetSkillLevel(i32 level) {
    gCareerHooks.SetPlayerSkillLevel(level);
    gScreenHooks.SelectSkillLevel(level);
    gScreenHooks.ApplySkillPreset(level);
    if (InNetworkGame()) gAppNetHooks.SendPlayerProfile();
}

// The commands with a range of ids; false when the id is none of them.
bool DispatchRange(CommandId id) {
    if (InCommandRange(id, kFirstOpenGame, kLastOpenGame)) {
        constexpr i32 kModes[] = {1004, 1002, 1003};
        if (SaveOfferAccepted()) gCareerHooks.ShowOpenGameForMode(kModes[id - kFirstOpenGame]);
    } else if (InCommandRange(id, kFirstDeleteGame, kLastDeleteGame)) {
        gCareerHooks.ShowOpenGame(static_cast<i32>(id - kFirstDeleteGame));
    } else if (InCommandRange(id, kFirstSkillLevel, kLastSkillLevel)) {
        SetSkillLevel(static_cast<i32>(id - kFirstSkillLevel));
    } else if (InCommandRange(id, kFirstReelSpeed, kLastReelSpeed)) {
        gFishingHooks.SelectReelSpeed(static_cast<i32>(id - kFirstReelSpeed));
    } else if (InCommandRange(id, kFirstMusicVolume, kLastMusicVolume)) {
        RunningMedia().SetMusicVolume(static_cast<i32>(id - kFirstMusicVolume + 1));
    } else if (InCommandRange(id, kFirstDayLength, kLastDayLength) || InCommandRange(id, kFirstSpecies, kLastSpecies) ||
               InCommandRange(id, kFirstDays, kLastDays) || InCommandRange(id, kFirstFormat, kLastFormat)) {
        gCareerHooks.ChooseTournamentOption(id);
    } else if (InCommandRange(id, kFirstBrightness, kLastBrightness)) {
        gMainWindow.SetGamma(static_cast<f32>(CommandNumber(id)));
    } else if (InCommandRange(id, kFirstLineTest, kLastLineTest)) {
        gFishingHooks.OnLineTestCommand(id);
        BringTackleBoxToTop();
    } else if (id >= kDeviceCommandFirst && id < kDeviceCommandFirst + kMaxMenuDevices) {
        ChooseDevice(id);
    } else if (InCommandRange(id, kFirstCast, kLastCast)) {
        gShellSettings.castType = static_cast<i32>(id - kFirstCast);
        gFishingHooks.SetCastType(gShellSettings.castType);
    } else if (id == kLureCamCycle) {
        CycleLureCamera(gCareerHooks.PlayerSkillLevel());
    } else if (InCommandRange(id, kLureCamOff, kLureCamToggle)) {
        ChooseLureCamera(id);
    } else if (InCommandRange(id, kFirstLure, kLastLure)) {
        gScreenHooks.SelectLure(CommandNumber(id));
        BringTackleBoxToTop();
    } else {
        return false;
    }
    return true;
}

void Execute(CommandId id, bool fromMenu) {
    CloseProgramMenuLists();
    if (DispatchRange(id)) return;

    switch (id) {
    case kSave:
        gCareerHooks.MarkGameChanged();
        gCareerHooks.ShowSaveGame(false);
        break;
    case kAbout: gScreenHooks.OpenCredits(); break;
    case kNavScreen: gScreenHooks.OpenNavScreen(); break;
    case kMainMenu:
        if (InNetworkGame()) {
            if (!ConfirmLeavingNetworkGame()) break;
            gAppNetHooks.LeaveNetworkGame(true);
            gScreenHooks.OpenMainMenu();
        } else if (SaveOfferAccepted()) {
            gCareerHooks.ClearTournamentActive();
            gScreenHooks.OpenMainMenu();
        }
        break;
    case kOpenMainMenu: gScreenHooks.OpenMainMenu(); break;
    case kLakeMap:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        gFishingHooks.StopFishing(2);
        gScreenHooks.OpenTopoPhoto(1000);
        break;
    case kPause: gScreenHooks.PauseGame(); break;
    case kQuickFish: QuickFish(); break;
    case kLobby:
        if (!InNetworkGame() || !ConfirmLeavingNetworkGame()) break;
        gFishingHooks.StopFishing(0);
        gAppNetHooks.OpenMultiPlayerScreen();
        gAppNetHooks.LeaveNetworkGame(false);
        break;
    case kClock: gScreenHooks.ToggleGameClock(-1); break;
    case kTournamentStandings: gCareerHooks.ShowStandings(false); break;
    case kWeighIn: gCareerHooks.GoToWeighIn(); break;
    case kFinalStandings: gCareerHooks.ShowStandings(true); break;
    case kConditions: gScreenHooks.ToggleLakeConditionsPopup(-1); break;
    case kHallOfFame: gCareerHooks.ShowHallOfFame(); break;
    case kPlayerInfo: gCareerHooks.OpenPlayerInfoScreen(0); break;
    case kCareerStandings:
        gFishingHooks.StopFishing(4);
        gCareerHooks.ShowCareerStandings(0);
        break;
    case kChat:
        if (InNetworkGame()) gAppNetHooks.OpenChat();
        break;
    case kLiveWell: gScreenHooks.ToggleLiveWell(-1); break;
    case kExit: win::PostMessageA(gMainWindow.parentWindow, win::WM_CLOSE, 0, 0); break;
    case kReelFaster: StepReelSpeed(1); break;
    case kReelSlower: StepReelSpeed(-1); break;
    case kMusic: ToggleSoundOption(4); break;
    case kMusicWhileFishing: ToggleSoundOption(16); break;
    case kMenuMusic: ToggleSoundOption(32); break;
    case kSoundEffects: ToggleSoundOption(8); break;
    case kDigitalMusic: ToggleSoundOption(2); break;
    case kFightMusic: ToggleSoundOption(1); break;
    case kGenderMan: gCareerHooks.ChooseGender(0); break;
    case kGenderWoman: gCareerHooks.ChooseGender(1); break;
    case kJoystick:
        gShellSettings.joystickEnabled = !gShellSettings.joystickEnabled;
        RunningMedia().JoystickReset();
        break;
    case kProTipAudioOnly:
        gShellSettings.proTipAudioOnly = true;
        CheckOneOf(kProTipAudioOnly, kProTipVideo);
        break;
    case kProTipVideo:
        gShellSettings.proTipAudioOnly = false;
        CheckOneOf(kProTipVideo, kProTipAudioOnly);
        break;
    case kButtonHelp:
        gToolTipsEnabled = !gToolTipsEnabled;
        Check(kButtonHelp, gToolTipsEnabled);
        break;
    case kProtocolIPX:
    case kProtocolTCP:
        gShellSettings.networkProtocol = id == kProtocolIPX ? 1 : 0;
        CheckOneOf(id, id == kProtocolIPX ? kProtocolTCP : kProtocolIPX);
        gAppNetHooks.NetworkScreenApplyChoice();
        break;
    case kShowTournamentRules: gCareerHooks.ChooseTournamentOption(id); break;
    case kBoatDrift:
        gShellSettings.boatDrift = !gShellSettings.boatDrift;
        Check(kBoatDrift, gShellSettings.boatDrift);
        break;
    case kHowTo: gScreenHooks.ShowHelpTopic(40); break;
    case kPreview: gScreenHooks.OpenPreview(0); break;
    case kHelp: gScreenHooks.ShowHelpTopic(1); break;
    case kCommandKeys: gScreenHooks.ShowHelpTopic(29); break;
    case kFullScreen:
        if (DisplayReady()) gMainWindow.SelectDisplayDevice(gMainWindow.fullScreen == 0, -1, 0, false);
        break;
    case kAllowOpenGL: ToggleOpenGL(); break;
    case kAnglerView:
    case kBoatView:
        gFishingHooks.CreateCaster(2, id == kAnglerView ? 1 : 0);
        NoteCameraView(id == kAnglerView ? 1 : 0);
        break;
    case kTrollingMotor:
    case kOutboardMotor:
        gScreenHooks.SelectBoatMotor(id == kTrollingMotor ? 0 : 1);
        NoteBoatMotor(id == kTrollingMotor ? 0 : 1);
        break;
    case kDetailLevels: gScreenHooks.OpenDetailLevels(); break;
    case kFishing:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        if (gScreenHooks.ControlExists(13000)) gScreenHooks.FreeTopoPicture();
        gFishingHooks.StartFishing(nullptr, 0);
        break;
    case kCastingLesson: PlayLesson("Avis\\HowTo7.avi"); break;
    case kFishingLesson: PlayLesson("Avis\\HowTo8.avi"); break;
    case kTackleBox: gScreenHooks.ToggleTackleBox(-1); break;
    case kControlPanel: ToggleControlPanel(fromMenu); break;
    case kDepthSounder: gScreenHooks.ToggleSimDepthSounder(-1); break;
    case kPlayProTip: gScreenHooks.PlayProTip(); break;
    case kNextHole:
        if (gCareerHooks.TournamentExists()) gCareerHooks.MoveToHole(-1);
        break;
    default: break;
    }
}

}  // namespace

f32 NoteReelSpeed(i32 index) {
    Check(gCommandState.reelSpeedItem, false);
    const CommandId item = kFirstReelSpeed + static_cast<u32>(index);
    Check(item, true);
    gCommandState.reelSpeedItem = item;
    gCommandState.reelSpeedIndex = index;
    const f32 speed = static_cast<f32>(index + 1) * 0.2f;
    PutIniString("Pole", "ReelSpeed", FormatFixed(speed, 6).c_str(), nullptr);
    return speed;
}

void NoteGender(i32 gender) {
    gShellSettings.gender = gender;
    const char text[2] = {gender == 0 ? 'M' : 'F', '\0'};
    PutIniString("PlayerInfo", "Gender", text, nullptr);
    CheckOneOf(gender == 0 ? kGenderMan : kGenderWoman, gender == 0 ? kGenderWoman : kGenderMan);
}

void NoteCameraView(i32 view) { CheckOneOf(view == 1 ? kAnglerView : kBoatView, view == 1 ? kBoatView : kAnglerView); }

void NoteBoatMotor(i32 motor) {
    CheckOneOf(motor == 0 ? kTrollingMotor : kOutboardMotor, motor == 0 ? kOutboardMotor : kTrollingMotor);
}

void ExecuteCommand(CommandId id) { Execute(id, false); }

void ExecuteCommandMessage(u32 word) { Execute(static_cast<CommandId>(word & 0xFFFFu), (word >> 16) != 0); }
