// The command dispatcher: one numbered command of the game shell carried out,
// from the menu, the keyboard, the joystick or game code that posts one.
#include "app/commands.h"

#include <cstdio>

#include "app/commandids.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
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

CommandState gCommandState;

void ResetCommandState() { gCommandState = CommandState{}; }

namespace {

constexpr char kTournamentInfo[] = "TournamentInfo";
constexpr i32 kSaveCancelled = 2;
constexpr i32 kReelSpeedItems = 9;
// The tackle box's control; its window comes to the top after a tackle choice.
constexpr u32 kTackleBoxControl = 26500;
// Generic message texts of the OpenGL switch, and the button "OK".
constexpr i32 kTextOpenGLDisabled = 60007, kTextOpenGLEnabled = 60008, kButtonOk = 3;

void Check(u32 id, bool on) {
    if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(id, on ? win::MF_CHECKED : win::MF_UNCHECKED, 0);
}

// Checks one item of a pair and clears the other.
void CheckOneOf(u32 chosen, u32 other) {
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

void SelectReelSpeed(i32 index) {
    Check(gCommandState.reelSpeedItem, false);
    const u32 item = kCmdFirstReelSpeed + static_cast<u32>(index);
    Check(item, true);
    gCommandState.reelSpeedItem = item;
    gCommandState.reelSpeedIndex = index;
    const f32 speed = static_cast<f32>(index + 1) * 0.2f;
    if (gFishingHooks.RodExists()) gFishingHooks.SetReelSpeed(speed);
    PutIniString("Pole", "ReelSpeed", FormatFixed(speed, 6).c_str(), nullptr);
}

void StepReelSpeed(i32 step) {
    i32 index = gCommandState.reelSpeedIndex + step;
    if (index < 0) index = 0;
    if (index > kReelSpeedItems - 1) index = kReelSpeedItems - 1;
    SelectReelSpeed(index);
}

void LureCamera(u32 id) {
    ShellSettings& s = gShellSettings;
    u32 checked = gCommandState.lureCamItem;
    if (checked == 0)
        checked = s.lureCamOff ? kCmdLureCamOff : kCmdLureCamOff + static_cast<u32>(s.lureCamDistance) + 1;
    if (id == kCmdLureCamToggle) {
        s.lureCamOff = !s.lureCamOff;
        id = s.lureCamOff ? kCmdLureCamOff : kCmdLureCamNear + static_cast<u32>(s.lureCamDistance);
    } else if (id == kCmdLureCamCycle) {
        id = checked + 1;
        const i32 skill = gCareerHooks.PlayerSkillLevel();
        // The far distances are for the easier skill levels only; a step to
        // one of them turns the camera off instead.
        if (id > kCmdLureCamFar || (id == kCmdLureCamMedium && skill > 1) || (id == kCmdLureCamFar && skill > 0))
            id = kCmdLureCamOff;
    }
    if (id == kCmdLureCamOff) {
        s.lureCamOff = true;
    } else {
        const i32 distance = static_cast<i32>(id - kCmdLureCamNear);
        if (distance >= 0 && distance <= 3) s.lureCamDistance = distance;
        s.lureCamOff = false;
    }
    for (u32 item = kCmdLureCamOff; item <= kCmdLureCamFar; ++item) Check(item, false);
    Check(id, true);
    gCommandState.lureCamItem = id;
}

// The tournament settings are the tournament's; each choice goes back to it
// and into [TournamentInfo].
void StoreTournament(const TournamentDefaults& t, const char* key, i32 value) {
    gCareerHooks.StoreTournamentDefaults(t);
    PutIniInt(kTournamentInfo, key, value, nullptr);
}

void TournamentChoice(u32 id) {
    TournamentDefaults t = gCareerHooks.TournamentSettings();
    if (id >= kCmdFirstSpecies && id <= kCmdLastSpecies) {
        for (u32 item = kCmdFirstSpecies; item <= kCmdLastSpecies; ++item) Check(item, false);
        Check(id, true);
        t.species = static_cast<i32>(id - kCmdFirstSpecies);
        StoreTournament(t, "Species", t.species);
    } else if (id >= kCmdFirstDays && id <= kCmdLastDays) {
        Check(kCmdNoDays + static_cast<u32>(t.numberOfDays), false);
        Check(id, true);
        t.numberOfDays = static_cast<i32>(id - kCmdNoDays);
        StoreTournament(t, "NumberOfDays", t.numberOfDays);
    } else if (id >= kCmdFirstFormat && id <= kCmdLastFormat) {
        Check(kCmdFirstFormat + static_cast<u32>(t.format), false);
        Check(id, true);
        t.format = static_cast<i32>(id - kCmdFirstFormat);
        StoreTournament(t, "Format", t.format);
    } else if (id >= kCmdFirstDayLength && id <= kCmdLastDayLength) {
        constexpr i32 kMinutes[] = {5, 10, 15, 20};
        for (u32 item = kCmdFirstDayLength; item <= kCmdLastDayLength; ++item) Check(item, false);
        t.dayLength = 480 / kMinutes[id - kCmdFirstDayLength];
        Check(id, true);
        StoreTournament(t, "DayLength", t.dayLength);
    } else if (id == kCmdShowTournamentRules) {
        t.hideRules = !t.hideRules;
        StoreTournament(t, "HideRules", t.hideRules ? 1 : 0);
        Check(kCmdShowTournamentRules, !t.hideRules);
        SetButtonState(25304, t.hideRules ? 1 : 0);
    }
}

void ChooseGender(i32 gender) {
    gFishingHooks.CreateCaster(gender, 2);
    gShellSettings.gender = gender;
    const char letter = gender == 0 ? 'M' : 'F';
    gCareerHooks.SetPlayerGender(letter);
    const char text[2] = {letter, '\0'};
    PutIniString("PlayerInfo", "Gender", text, nullptr);
    CheckOneOf(gender == 0 ? kCmdGenderMan : kCmdGenderWoman, gender == 0 ? kCmdGenderWoman : kCmdGenderMan);
    for (i32 kind = 0; kind < 3; ++kind) gMediaHooks.PickAmbientSound(kind);
}

void ToggleSoundOption(u32 bit) {
    gShellMedia->SetSoundOption(bit, (GameSound().options & bit) == 0);
}

// The device buffer owns the display device: before the main window made it
// there is no device to switch, and a full-screen attempt would end the run.
bool DisplayReady() { return gMainWindow.deviceBuffer != nullptr; }

void ChooseDevice(u32 id) {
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
    gScreenHooks.SimPanelSetShowMode(-1);
    GSInterface* panel = gScreenHooks.ControlPanelInterface();
    Check(kCmdControlPanel, panel != nullptr && panel->buffer != nullptr);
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
bool DispatchRange(u32 id) {
    if (id >= kCmdFirstOpenGame && id <= kCmdLastOpenGame) {
        constexpr i32 kModes[] = {1004, 1002, 1003};
        if (SaveOfferAccepted()) gCareerHooks.ShowOpenGameForMode(kModes[id - kCmdFirstOpenGame]);
    } else if (id >= kCmdFirstDeleteGame && id <= kCmdLastDeleteGame) {
        gCareerHooks.ShowOpenGame(static_cast<i32>(id - kCmdFirstDeleteGame));
    } else if (id >= kCmdFirstSkillLevel && id <= kCmdLastSkillLevel) {
        SetSkillLevel(static_cast<i32>(id - kCmdFirstSkillLevel));
    } else if (id >= kCmdFirstReelSpeed && id <= kCmdLastReelSpeed) {
        SelectReelSpeed(static_cast<i32>(id - kCmdFirstReelSpeed));
    } else if (id >= kCmdFirstMusicVolume && id <= kCmdLastMusicVolume) {
        gShellMedia->SetMusicVolume(static_cast<i32>(id - kCmdFirstMusicVolume + 1));
    } else if ((id >= kCmdFirstDayLength && id <= kCmdLastDayLength) ||
               (id >= kCmdFirstSpecies && id <= kCmdLastSpecies) || (id >= kCmdFirstDays && id <= kCmdLastDays) ||
               (id >= kCmdFirstFormat && id <= kCmdLastFormat)) {
        TournamentChoice(id);
    } else if (id >= kGammaCommandFirst && id <= kGammaCommandLast) {
        gMainWindow.SetGamma(static_cast<f32>(id));
    } else if (id >= kCmdFirstLineTest && id <= kCmdLastLineTest) {
        gFishingHooks.OnLineTestCommand(id);
        BringTackleBoxToTop();
    } else if (id >= kDeviceCommandFirst && id < kDeviceCommandFirst + kMaxMenuDevices) {
        ChooseDevice(id);
    } else if (id >= kCmdFirstCast && id <= kCmdLastCast) {
        gShellSettings.castType = static_cast<i32>(id - kCmdFirstCast);
        gFishingHooks.SetCastType(gShellSettings.castType);
    } else if (id >= kCmdLureCamOff && id <= kCmdLureCamToggle) {
        LureCamera(id);
    } else if (id >= kCmdFirstLure && id <= kCmdLastLure) {
        gScreenHooks.SelectLure(id);
        BringTackleBoxToTop();
    } else {
        return false;
    }
    return true;
}

}  // namespace

void ExecuteCommand(u32 command) {
    if (GSMenu* menu = gProgramMenu; menu != nullptr && menu->IsActive()) {
        menu->CloseSubmenus();
        RefreshScreen();
    }
    const u32 id = command & 0xFFFFu;
    const bool fromMenu = (command >> 16) != 0;
    if (DispatchRange(id)) return;

    switch (id) {
    case kCmdSave:
        gCareerHooks.MarkGameChanged();
        gCareerHooks.ShowSaveGame(false);
        break;
    case kCmdAbout: gScreenHooks.OpenCredits(); break;
    case kCmdNavScreen:
        if (gScreenHooks.ControlExists(13000)) gScreenHooks.FreeTopoPicture();
        gScreenHooks.OpenNavMap();
        break;
    case kCmdMainMenu:
        if (InNetworkGame()) {
            if (!ConfirmLeavingNetworkGame()) break;
            gAppNetHooks.LeaveNetworkGame(true);
            gScreenHooks.OpenMainMenu();
        } else if (SaveOfferAccepted()) {
            gCareerHooks.ClearTournamentActive();
            gScreenHooks.OpenMainMenu();
        }
        break;
    case kCmdOpenMainMenu: gScreenHooks.OpenMainMenu(); break;
    case kCmdLakeMap:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        gFishingHooks.StopFishing(2);
        gScreenHooks.OpenTopoPhoto(1000);
        break;
    case kCmdPause:
        if (!InNetworkGame()) gScreenHooks.OpenGamePaused();
        break;
    case kCmdQuickFish: QuickFish(); break;
    case kCmdLobby:
        if (!InNetworkGame() || !ConfirmLeavingNetworkGame()) break;
        gFishingHooks.StopFishing(0);
        gAppNetHooks.OpenMultiPlayerScreen();
        gAppNetHooks.LeaveNetworkGame(false);
        break;
    case kCmdClock: gScreenHooks.ToggleGameClock(-1); break;
    case kCmdTournamentStandings: gCareerHooks.ShowStandings(false); break;
    case kCmdWeighIn:
        // A free trip has no weigh-in: the menu item is greyed there, and the
        // navigation screen's W button, which runs the command directly,
        // does nothing either.
        if (!InNetworkGame() && !gCareerHooks.TournamentExists()) break;
        if (!InNetworkGame() && !gCareerHooks.OfferTravelToWeighIn()) break;
        gCareerHooks.ShowStandings(true);
        break;
    case kCmdFinalStandings: gCareerHooks.ShowStandings(true); break;
    case kCmdConditions: gScreenHooks.ToggleLakeConditionsPopup(-1); break;
    case kCmdHallOfFame: gCareerHooks.ShowHallOfFame(); break;
    case kCmdPlayerInfo: gCareerHooks.OpenPlayerInfoScreen(0); break;
    case kCmdCareerStandings:
        gFishingHooks.StopFishing(4);
        gCareerHooks.ShowCareerStandings(0);
        break;
    case kCmdChat:
        if (InNetworkGame()) gAppNetHooks.OpenChat();
        break;
    case kCmdLiveWell: gScreenHooks.ToggleLiveWell(-1); break;
    case kCmdExit: win::PostMessageA(gMainWindow.parentWindow, win::WM_CLOSE, 0, 0); break;
    case kCmdReelFaster: StepReelSpeed(1); break;
    case kCmdReelSlower: StepReelSpeed(-1); break;
    case kCmdMusic: ToggleSoundOption(4); break;
    case kCmdMusicWhileFishing: ToggleSoundOption(16); break;
    case kCmdMenuMusic: ToggleSoundOption(32); break;
    case kCmdSoundEffects: ToggleSoundOption(8); break;
    case kCmdDigitalMusic: ToggleSoundOption(2); break;
    case kCmdFightMusic: ToggleSoundOption(1); break;
    case kCmdGenderMan: ChooseGender(0); break;
    case kCmdGenderWoman: ChooseGender(1); break;
    case kCmdJoystick:
        gShellSettings.joystickEnabled = !gShellSettings.joystickEnabled;
        gShellMedia->JoystickReset();
        break;
    case kCmdProTipAudioOnly:
        gShellSettings.proTipAudioOnly = true;
        CheckOneOf(kCmdProTipAudioOnly, kCmdProTipVideo);
        break;
    case kCmdProTipVideo:
        gShellSettings.proTipAudioOnly = false;
        CheckOneOf(kCmdProTipVideo, kCmdProTipAudioOnly);
        break;
    case kCmdButtonHelp:
        gToolTipsEnabled = !gToolTipsEnabled;
        Check(kCmdButtonHelp, gToolTipsEnabled);
        break;
    case kCmdProtocolIPX:
    case kCmdProtocolTCP:
        gShellSettings.networkProtocol = id == kCmdProtocolIPX ? 1 : 0;
        CheckOneOf(id, id == kCmdProtocolIPX ? kCmdProtocolTCP : kCmdProtocolIPX);
        gAppNetHooks.NetworkScreenApplyChoice();
        break;
    case kCmdShowTournamentRules: TournamentChoice(id); break;
    case kCmdBoatDrift:
        gShellSettings.boatDrift = !gShellSettings.boatDrift;
        Check(kCmdBoatDrift, gShellSettings.boatDrift);
        break;
    case kCmdHowTo: gScreenHooks.ShowHelpTopic(40); break;
    case kCmdPreview: gScreenHooks.OpenPreview(0); break;
    case kCmdHelp: gScreenHooks.ShowHelpTopic(1); break;
    case kCmdCommandKeys: gScreenHooks.ShowHelpTopic(29); break;
    case kCmdFullScreen:
        if (DisplayReady()) gMainWindow.SelectDisplayDevice(gMainWindow.fullScreen == 0, -1, 0, false);
        break;
    case kCmdAllowOpenGL: ToggleOpenGL(); break;
    case kCmdAnglerView:
    case kCmdBoatView:
        gFishingHooks.CreateCaster(2, id == kCmdAnglerView ? 1 : 0);
        CheckOneOf(id, id == kCmdAnglerView ? kCmdBoatView : kCmdAnglerView);
        break;
    case kCmdTrollingMotor:
    case kCmdOutboardMotor:
        gScreenHooks.SelectBoatMotor(id == kCmdTrollingMotor ? 0 : 1);
        CheckOneOf(id, id == kCmdTrollingMotor ? kCmdOutboardMotor : kCmdTrollingMotor);
        break;
    case kCmdDetailLevels: gScreenHooks.OpenDetailLevels(); break;
    case kCmdFishing:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        if (gScreenHooks.ControlExists(13000)) gScreenHooks.FreeTopoPicture();
        gFishingHooks.StartFishing(nullptr, 0);
        break;
    case kCmdCastingLesson: PlayLesson("Avis\\HowTo7.avi"); break;
    case kCmdFishingLesson: PlayLesson("Avis\\HowTo8.avi"); break;
    case kCmdTackleBox: gScreenHooks.ToggleTackleBox(-1); break;
    case kCmdControlPanel: ToggleControlPanel(fromMenu); break;
    case kCmdDepthSounder: gScreenHooks.ToggleSimDepthSounder(-1); break;
    case kCmdPlayProTip: gScreenHooks.PlayProTip(); break;
    case kCmdNextHole:
        if (gCareerHooks.TournamentExists()) gCareerHooks.MoveToHole(-1);
        break;
    default: break;
    }
}
