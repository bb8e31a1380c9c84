// The command dispatcher: one numbered command of the game shell carried out,
// from the menu, the keyboard, the joystick or game code that posts one.
#include "app/commands.h"

#include <cstdio>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "app/screens.h"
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
constexpr u32 kLureCamOff = 55079, kLureCamNear = 55080, kLureCamMedium = 55081, kLureCamFar = 55082;
constexpr u32 kLureCamCycle = 55083, kLureCamToggle = 55084;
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

bool InNetworkGame() { return gNetHooks.NetworkGameInProgress(); }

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
    const u32 item = 51000 + static_cast<u32>(index);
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
        checked = s.lureCamOff ? kLureCamOff : kLureCamOff + static_cast<u32>(s.lureCamDistance) + 1;
    if (id == kLureCamToggle) {
        s.lureCamOff = !s.lureCamOff;
        id = s.lureCamOff ? kLureCamOff : kLureCamNear + static_cast<u32>(s.lureCamDistance);
    } else if (id == kLureCamCycle) {
        id = checked + 1;
        const i32 skill = gCareerHooks.PlayerSkillLevel();
        // The far distances are for the easier skill levels only; a step to
        // one of them turns the camera off instead.
        if (id > kLureCamFar || (id == kLureCamMedium && skill > 1) || (id == kLureCamFar && skill > 0))
            id = kLureCamOff;
    }
    if (id == kLureCamOff) {
        s.lureCamOff = true;
    } else {
        const i32 distance = static_cast<i32>(id - kLureCamNear);
        if (distance >= 0 && distance <= 3) s.lureCamDistance = distance;
        s.lureCamOff = false;
    }
    for (u32 item = kLureCamOff; item <= kLureCamFar; ++item) Check(item, false);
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
    if (id >= 51200 && id <= 51206) {
        for (u32 item = 51200; item <= 51206; ++item) Check(item, false);
        Check(id, true);
        t.species = static_cast<i32>(id - 51200);
        StoreTournament(t, "Species", t.species);
    } else if (id >= 51208 && id <= 51211) {
        Check(51207 + static_cast<u32>(t.numberOfDays), false);
        Check(id, true);
        t.numberOfDays = static_cast<i32>(id - 51207);
        StoreTournament(t, "NumberOfDays", t.numberOfDays);
    } else if (id >= 55071 && id <= 55073) {
        Check(55071 + static_cast<u32>(t.format), false);
        Check(id, true);
        t.format = static_cast<i32>(id - 55071);
        StoreTournament(t, "Format", t.format);
    } else if (id >= 51030 && id <= 51033) {
        constexpr i32 kMinutes[] = {5, 10, 15, 20};
        for (u32 item = 51030; item <= 51033; ++item) Check(item, false);
        t.dayLength = 480 / kMinutes[id - 51030];
        Check(id, true);
        StoreTournament(t, "DayLength", t.dayLength);
    } else if (id == 51133) {
        t.hideRules = !t.hideRules;
        StoreTournament(t, "HideRules", t.hideRules ? 1 : 0);
        Check(51133, !t.hideRules);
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
    CheckOneOf(gender == 0 ? 51103 : 51104, gender == 0 ? 51104 : 51103);
    for (i32 kind = 0; kind < 3; ++kind) gMediaHooks.PickAmbientSound(kind);
}

void ToggleSoundOption(u32 bit) {
    gMediaHooks.SetSoundOption(bit, (GameSound().options & bit) == 0);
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
    gScreenHooks.ShowGenericMessage(allowed ? kTextOpenGLEnabled : kTextOpenGLDisabled, 0, 0, kButtonOk, 0);
}

void ToggleControlPanel(bool fromMenu) {
    gScreenHooks.SimPanelSetShowMode(-1);
    GSInterface* panel = gScreenHooks.ControlPanelInterface();
    Check(55075, panel != nullptr && panel->buffer != nullptr);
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
    if (InNetworkGame()) gNetHooks.SendPlayerProfile();
}

// The commands with a range of ids; false when the id is none of them.
bool DispatchRange(u32 id) {
    if (id >= 50530 && id <= 50532) {
        constexpr i32 kModes[] = {1004, 1002, 1003};
        if (SaveOfferAccepted()) gCareerHooks.ShowOpenGameForMode(kModes[id - 50530]);
    } else if (id >= 50533 && id <= 50535) {
        gCareerHooks.ShowOpenGame(static_cast<i32>(id - 50533));
    } else if (id >= 50711 && id <= 50713) {
        SetSkillLevel(static_cast<i32>(id - 50711));
    } else if (id >= 51000 && id <= 51008) {
        SelectReelSpeed(static_cast<i32>(id - 51000));
    } else if (id >= 51010 && id <= 51019) {
        gMediaHooks.SetMusicVolume(static_cast<i32>(id - 51009));
    } else if ((id >= 51030 && id <= 51033) || (id >= 51200 && id <= 51206) || (id >= 51208 && id <= 51211) ||
               (id >= 55071 && id <= 55073)) {
        TournamentChoice(id);
    } else if (id >= kGammaCommandFirst && id <= kGammaCommandLast) {
        gMainWindow.SetGamma(static_cast<f32>(id));
    } else if (id >= 53100 && id <= 53142) {
        gFishingHooks.OnLineTestCommand(id);
        BringTackleBoxToTop();
    } else if (id >= kDeviceCommandFirst && id < kDeviceCommandFirst + kMaxMenuDevices) {
        ChooseDevice(id);
    } else if (id >= 55020 && id <= 55026) {
        gShellSettings.castType = static_cast<i32>(id - 55020);
        gFishingHooks.SetCastType(gShellSettings.castType);
    } else if (id >= kLureCamOff && id <= kLureCamToggle) {
        LureCamera(id);
    } else if (id >= 60000 && id <= 65015) {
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
    case 50103:
        gCareerHooks.MarkGameChanged();
        gCareerHooks.ShowSaveGame(false);
        break;
    case 50508: gScreenHooks.OpenCredits(); break;
    case 50517:
        if (gScreenHooks.ControlExists(13000)) gScreenHooks.FreeTopoPicture();
        gScreenHooks.OpenNavMap();
        break;
    case 50518:
        if (InNetworkGame()) {
            if (!ConfirmLeavingNetworkGame()) break;
            gNetHooks.LeaveNetworkGame(true);
            gScreenHooks.OpenMainMenu();
        } else if (SaveOfferAccepted()) {
            gCareerHooks.ClearTournamentActive();
            gScreenHooks.OpenMainMenu();
        }
        break;
    case 50519: gScreenHooks.OpenMainMenu(); break;
    case 50526:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        gFishingHooks.StopFishing(2);
        gScreenHooks.OpenTopoPhoto(1000);
        break;
    case 50527:
        if (!InNetworkGame()) gScreenHooks.OpenGamePaused();
        break;
    case 50529: QuickFish(); break;
    case 50538:
        if (!InNetworkGame() || !ConfirmLeavingNetworkGame()) break;
        gFishingHooks.StopFishing(0);
        gNetHooks.OpenMultiPlayerScreen();
        gNetHooks.LeaveNetworkGame(false);
        break;
    case 50704: gScreenHooks.ToggleGameClock(-1); break;
    case 50705: gCareerHooks.ShowStandings(false); break;
    case 50706:
        if (!InNetworkGame() && !gCareerHooks.OfferTravelToWeighIn()) break;
        gCareerHooks.ShowStandings(true);
        break;
    case 50707: gCareerHooks.ShowStandings(true); break;
    case 50708: gScreenHooks.ToggleLakeConditionsPopup(-1); break;
    case 50709: gCareerHooks.ShowHallOfFame(); break;
    case 50710: gCareerHooks.OpenPlayerInfoScreen(0); break;
    case 50714:
        gFishingHooks.StopFishing(4);
        gCareerHooks.ShowCareerStandings(0);
        break;
    case 50716:
        if (InNetworkGame()) gNetHooks.OpenChat();
        break;
    case 50718: gScreenHooks.ToggleLiveWell(-1); break;
    case 50720: win::PostMessageA(gMainWindow.parentWindow, win::WM_CLOSE, 0, 0); break;
    case 50998: StepReelSpeed(1); break;
    case 50999: StepReelSpeed(-1); break;
    case 51098: ToggleSoundOption(4); break;
    case 51099: ToggleSoundOption(16); break;
    case 51100: ToggleSoundOption(32); break;
    case 51102: ToggleSoundOption(8); break;
    case 51105: ToggleSoundOption(2); break;
    case 51107: ToggleSoundOption(1); break;
    case 51103: ChooseGender(0); break;
    case 51104: ChooseGender(1); break;
    case 51106:
        gShellSettings.joystickEnabled = !gShellSettings.joystickEnabled;
        gMediaHooks.JoystickReset();
        break;
    case 51120:
        gShellSettings.proTipAudioOnly = true;
        CheckOneOf(51120, 51121);
        break;
    case 51121:
        gShellSettings.proTipAudioOnly = false;
        CheckOneOf(51121, 51120);
        break;
    case 51130:
        gToolTipsEnabled = !gToolTipsEnabled;
        Check(51130, gToolTipsEnabled);
        break;
    case 51131:
    case 51132:
        gShellSettings.networkProtocol = id == 51131 ? 1 : 0;
        CheckOneOf(id, id == 51131 ? 51132 : 51131);
        gNetHooks.NetworkScreenApplyChoice();
        break;
    case 51133: TournamentChoice(id); break;
    case 51134:
        gShellSettings.boatDrift = !gShellSettings.boatDrift;
        Check(51134, gShellSettings.boatDrift);
        break;
    case 54000: gScreenHooks.ShowHelpTopic(40); break;
    case 54001: gScreenHooks.OpenPreview(0); break;
    case 54002: gScreenHooks.ShowHelpTopic(1); break;
    case 54005: gScreenHooks.ShowHelpTopic(29); break;
    case 55010:
        if (DisplayReady()) gMainWindow.SelectDisplayDevice(gMainWindow.fullScreen == 0, -1, 0, false);
        break;
    case 55011: ToggleOpenGL(); break;
    case 55030:
    case 55031:
        gFishingHooks.CreateCaster(2, id == 55030 ? 1 : 0);
        CheckOneOf(id, id == 55030 ? 55031 : 55030);
        break;
    case 55034:
    case 55035:
        gScreenHooks.SelectBoatMotor(id == 55034 ? 0 : 1);
        CheckOneOf(id, id == 55034 ? 55035 : 55034);
        break;
    case 55061: gScreenHooks.OpenDetailLevels(); break;
    case 55062:
        if (gScreenHooks.ControlExists(15002)) gScreenHooks.CloseNavMap();
        if (gScreenHooks.ControlExists(13000)) gScreenHooks.FreeTopoPicture();
        gFishingHooks.StartFishing(nullptr, 0);
        break;
    case 55068: PlayLesson("Avis\\HowTo7.avi"); break;
    case 55069: PlayLesson("Avis\\HowTo8.avi"); break;
    case 55074: gScreenHooks.ToggleTackleBox(-1); break;
    case 55075: ToggleControlPanel(fromMenu); break;
    case 55076: gScreenHooks.ToggleSimDepthSounder(-1); break;
    case 55077: gScreenHooks.PlayProTip(); break;
    case 55078:
        if (gCareerHooks.TournamentExists()) gCareerHooks.MoveToHole(-1);
        break;
    default: break;
    }
}
