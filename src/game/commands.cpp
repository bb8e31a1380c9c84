// The command dispatcher: one numbered command of the game carried out, from
// the menu, the keyboard, the joystick or game code that posts one.
#include "game/commands.h"

#include <cstdio>

#include "app/commands.h"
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
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "engine3d/buffer3d.h"
#include "game/layers.h"
#include "gfx/devicemanager.h"
#include "platform/win/user.h"
#include "sound/soundstate.h"

namespace game {

using enum CommandId;

namespace {

// The one answer of ShowSaveGame that stops a command; any other lets it go on.
constexpr i32 kSaveCancelled = 2;
// Reel speed indexes run from 0 to 8.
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

void BringTackleBoxToTop() {
    if (ControlExists(kTackleBoxControl)) BringControlWindowToTop(kTackleBoxControl);
}

// Takes a mask, not an option number, and asks for the opposite of its present state: if bit 4 is
// set in the options, 4 is passed with false.
void ToggleSoundOption(u32 bit) {
    RunningMedia().SetSoundOption(bit, (GameSound().options & bit) == 0);
}

// The device buffer owns the display device: before the main window made it
// there is no device to switch, and a full-screen attempt would end the run.
bool DisplayReady() { return gMainWindow.deviceBuffer != nullptr; }

// The menu id has two meanings. With more than two devices its offset from kDeviceCommandFirst is
// the device index. With one or two it is ignored and the command toggles: from software to index
// 1, from anything else to index 0.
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
    // A negative type means there is no usable device at that index, so the present one stays.
    if (device.type < 0) return;
    // Passes on the present full-screen state, so that choosing a device doesn't also switch
    // between window and full screen.
    m.SelectDisplayDevice(m.fullScreen != 0, device.type, device.driver, true);
}

// One command carried out over the layers' answers.
struct Dispatch {
    // Held by reference, so the layers must outlive the Dispatch; it is made afresh for each
    // command and keeps nothing between commands.
    const Layers& layers;

    static bool InNetworkGame() { return gSession.network.inProgress; }

    // The save offer before a command leaves the game; false when it was cancelled.
    bool SaveOfferAccepted() { return layers.career.ShowSaveGame(true) != kSaveCancelled; }

    // The question before leaving a network game: entry 15 of the network texts
    // (group 17 of the game's text table), with the buttons of groups 1 and 8.
    // True on the first button.
    bool ConfirmLeavingNetworkGame() {
        const u32 texts = FindTextGroup(kGameTextFirstId, '#', 17);
        // A group that wasn't found has first id 0. Adding the entry to that would give 15, a
        // wrong text id, so 0 is passed on instead.
        const auto id = [](u32 first, u32 entry) { return static_cast<i32>(first != 0 ? first + entry : 0); };
        return layers.screens.ShowGenericMessage(id(texts, 15), id(FindTextGroup(kGameTextFirstId, '#', 1), 0),
                                         id(FindTextGroup(kGameTextFirstId, '#', 8), 0), 0, 0) == 1;
    }

    // Steps from the index in gCommandState and stops at the ends instead of wrapping: 8 plus 1
    // becomes 9 and is cut back to 8, which is then selected again.
    void StepReelSpeed(i32 step) {
        i32 index = gCommandState.reelSpeedIndex + step;
        if (index < 0) index = 0;
        if (index > kReelSpeedItems - 1) index = kReelSpeedItems - 1;
        layers.fishing.SelectReelSpeed(index);
    }

    void ToggleOpenGL() {
        // Holds the new state, not the old one: true when OpenGL was not offered until now. The
        // setting is stored first, and the submenu and the notice follow from it.
        const bool allowed = OpenGLOffered() == 0;
        SetOpenGLOffered(allowed ? 1 : 0);
        BuildDeviceSubmenu(nullptr);
        // The notice's one button is "OK": as a third button without a first and
        // a second the box would drop it and show no button at all.
        layers.screens.ShowGenericMessage(allowed ? kTextOpenGLEnabled : kTextOpenGLDisabled, kButtonOk, 0, 0, 0);
    }

    void ToggleControlPanel(bool fromMenu) {
        GSInterface* panel = layers.screens.ToggleControlPanel();
        // Only a menu choice leaves pop-up remains to repair, so a command from elsewhere ends
        // here.
        if (!fromMenu) return;
        // The menu's pop-up was drawn over the panel.
        if (panel != nullptr) {
            SetHotspotRedraw(1, 0, panel->id);
        } else {
            // With the panel gone there is no single hotspot to redraw, so the whole chain is
            // asked.
            for (GSHotspot* h = CollectHotspots(nullptr, 0, 0); h != nullptr; h = h->chain) AskRedraw(h);
        }
    }

    // A movie that FindFile doesn't locate is skipped without a message.
    void PlayLesson(const char* name) {
        if (const char* path = FindFile(name)) layers.screens.PlayLessonMovie(path);
    }

    void QuickFish() {
        // Without hardware rendering, a default palette is applied to the view and waiting
        // messages are pumped before the lake opens; hardware rendering skips both.
        if (!gMainWindow.IsHardwareRendering()) {
            const GSPalette palette;
            layers.world.ApplyPaletteToView(nullptr, &palette, -1);
            PumpMessages(0, false);
        }
        layers.screens.OpenVirtualLake();
        layers.fishing.StartFishingDefaultLake();
    }

    // The career's level is set before the profile goes out, so in a network game the send comes
    // last.
    void SetSkillLevel(i32 level) {
        layers.career.SetPlayerSkillLevel(level);
        layers.screens.SelectSkillLevel(level);
        layers.screens.ApplySkillPreset(level);
        if (InNetworkGame()) layers.net.SendPlayerProfile();
    }

    // The commands with a range of ids; false when the id is none of them.
    bool DispatchRange(CommandId id) {
        if (InCommandRange(id, kFirstOpenGame, kLastOpenGame)) {
            // Indexed by the offset in the range, and the modes are not in rising order: the first
            // id opens mode 1004, the second 1002, the third 1003. The range must not grow past
            // three ids without adding modes here.
            constexpr i32 kModes[] = {1004, 1002, 1003};
            if (SaveOfferAccepted()) layers.career.ShowOpenGameForMode(kModes[id - kFirstOpenGame]);
        } else if (InCommandRange(id, kFirstDeleteGame, kLastDeleteGame)) {
            layers.career.ShowOpenGame(static_cast<i32>(id - kFirstDeleteGame));
        } else if (InCommandRange(id, kFirstSkillLevel, kLastSkillLevel)) {
            SetSkillLevel(static_cast<i32>(id - kFirstSkillLevel));
        } else if (InCommandRange(id, kFirstReelSpeed, kLastReelSpeed)) {
            layers.fishing.SelectReelSpeed(static_cast<i32>(id - kFirstReelSpeed));
        } else if (InCommandRange(id, kFirstMusicVolume, kLastMusicVolume)) {
            // The menu's items count from 0 but volumes from 1, so the first item sets volume 1.
            RunningMedia().SetMusicVolume(static_cast<i32>(id - kFirstMusicVolume + 1));
        } else if (InCommandRange(id, kFirstDayLength, kLastDayLength) || InCommandRange(id, kFirstSpecies, kLastSpecies) ||
                   InCommandRange(id, kFirstDays, kLastDays) || InCommandRange(id, kFirstFormat, kLastFormat)) {
            layers.career.ChooseTournamentOption(id);
        } else if (InCommandRange(id, kFirstBrightness, kLastBrightness)) {
            gMainWindow.SetGamma(static_cast<f32>(CommandNumber(id)));
        } else if (InCommandRange(id, kFirstLineTest, kLastLineTest)) {
            layers.fishing.OnLineTestCommand(id);
            BringTackleBoxToTop();
        } else if (id >= kDeviceCommandFirst && id < kDeviceCommandFirst + kMaxMenuDevices) {
            ChooseDevice(id);
        } else if (InCommandRange(id, kFirstCast, kLastCast)) {
            gShellSettings.castType = static_cast<i32>(id - kFirstCast);
            layers.fishing.SetCastType(gShellSettings.castType);
        } else if (id == kLureCamCycle) {
            CycleLureCamera(static_cast<i32>(gSession.player.skillLevel));
        } else if (InCommandRange(id, kLureCamOff, kLureCamToggle)) {
            ChooseLureCamera(id);
        } else if (InCommandRange(id, kFirstLure, kLastLure)) {
            layers.screens.SelectLure(CommandNumber(id));
            BringTackleBoxToTop();
        } else {
            return false;
        }
        return true;
    }

    // Menu lists are closed first for every command. Ids in ranges are then tried, and the switch
    // takes the single ones; an id known to neither does nothing.
    void Execute(CommandId id, bool fromMenu) {
        CloseProgramMenuLists();
        if (DispatchRange(id)) return;

        switch (id) {
        case kSave:
            // The game is marked as changed before the save dialog opens, even if nothing else had
            // changed it.
            layers.career.MarkGameChanged();
            layers.career.ShowSaveGame(false);
            break;
        case kAbout: layers.screens.OpenCredits(); break;
        case kNavScreen: layers.screens.OpenNavScreen(); break;
        case kMainMenu:
            // The two kinds of game are left differently: a network game asks for confirmation and
            // is then left, while a local game offers a save and clears the active tournament.
            // Declining or cancelling changes nothing and no menu opens.
            if (InNetworkGame()) {
                if (!ConfirmLeavingNetworkGame()) break;
                layers.net.LeaveNetworkGame(true);
                layers.screens.OpenMainMenu();
            } else if (SaveOfferAccepted()) {
                layers.career.ClearTournamentActive();
                layers.screens.OpenMainMenu();
            }
            break;
        case kOpenMainMenu: layers.screens.OpenMainMenu(); break;
        case kLakeMap:
            if (ControlExists(15002)) layers.screens.CloseNavMap();
            // Fishing is stopped after the nav map is closed and before the lake photo opens.
            layers.fishing.StopFishing(2);
            layers.screens.OpenTopoPhoto(1000);
            break;
        case kPause: layers.screens.PauseGame(); break;
        case kQuickFish: QuickFish(); break;
        case kLobby:
            // Does nothing outside a network game. The multiplayer screen is opened before the
            // game is left, and LeaveNetworkGame gets false here, where the way to the main menu
            // passes true.
            if (!InNetworkGame() || !ConfirmLeavingNetworkGame()) break;
            layers.fishing.StopFishing(0);
            layers.net.OpenMultiPlayerScreen();
            layers.net.LeaveNetworkGame(false);
            break;
        case kClock: layers.screens.ToggleGameClock(-1); break;
        case kTournamentStandings: layers.career.ShowStandings(false); break;
        case kWeighIn: layers.career.GoToWeighIn(); break;
        case kFinalStandings: layers.career.ShowStandings(true); break;
        case kConditions: layers.screens.ToggleLakeConditionsPopup(-1); break;
        case kHallOfFame: layers.career.ShowHallOfFame(); break;
        case kPlayerInfo: layers.net.OpenPlayerInfoScreen(0); break;
        case kCareerStandings:
            layers.fishing.StopFishing(4);
            layers.career.ShowCareerStandings(0);
            break;
        case kChat:
            if (InNetworkGame()) layers.net.OpenChat();
            break;
        case kLiveWell: layers.screens.ToggleLiveWell(-1); break;
        // The close is posted, not sent, so this command finishes before the window handles it.
        case kExit: win::PostMessageA(gMainWindow.parentWindow, win::WM_CLOSE, 0, 0); break;
        case kReelFaster: StepReelSpeed(1); break;
        case kReelSlower: StepReelSpeed(-1); break;
        case kMusic: ToggleSoundOption(4); break;
        case kMusicWhileFishing: ToggleSoundOption(16); break;
        case kMenuMusic: ToggleSoundOption(32); break;
        case kSoundEffects: ToggleSoundOption(8); break;
        case kDigitalMusic: ToggleSoundOption(2); break;
        case kFightMusic: ToggleSoundOption(1); break;
        case kGenderMan: layers.career.ChooseGender(0); break;
        case kGenderWoman: layers.career.ChooseGender(1); break;
        case kJoystick:
            // The setting is flipped before the joystick is reset, so the reset already meets the
            // new value.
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
            // Stored as 1 for IPX and 0 for TCP. The checks on the pair follow, and the network
            // screen applies the choice last, once the setting holds it.
            gShellSettings.networkProtocol = id == kProtocolIPX ? 1 : 0;
            CheckOneOf(id, id == kProtocolIPX ? kProtocolTCP : kProtocolIPX);
            layers.net.NetworkScreenApplyChoice();
            break;
        case kShowTournamentRules: layers.career.ChooseTournamentOption(id); break;
        case kBoatDrift:
            gShellSettings.boatDrift = !gShellSettings.boatDrift;
            Check(kBoatDrift, gShellSettings.boatDrift);
            break;
        case kHowTo: layers.screens.ShowHelpTopic(40); break;
        case kPreview: layers.screens.OpenPreview(0); break;
        case kHelp: layers.screens.ShowHelpTopic(1); break;
        case kCommandKeys: layers.screens.ShowHelpTopic(29); break;
        case kFullScreen:
            // Inverts the full-screen state and passes -1 as the device type, where ChooseDevice
            // names a real device and keeps the state.
            if (DisplayReady()) gMainWindow.SelectDisplayDevice(gMainWindow.fullScreen == 0, -1, 0, false);
            break;
        case kAllowOpenGL: ToggleOpenGL(); break;
        case kAnglerView:
        case kBoatView:
            // The gender argument 2 is neither the 0 nor the 1 that ChooseGender gets for man and
            // woman; the view is 1 for the angler and 0 for the boat. NoteCameraView is then told
            // the same view.
            layers.fishing.CreateCaster(2, id == kAnglerView ? 1 : 0);
            NoteCameraView(id == kAnglerView ? 1 : 0);
            break;
        case kTrollingMotor:
        case kOutboardMotor:
            layers.screens.SelectBoatMotor(id == kTrollingMotor ? 0 : 1);
            NoteBoatMotor(id == kTrollingMotor ? 0 : 1);
            break;
        case kDetailLevels: layers.screens.OpenDetailLevels(); break;
        case kFishing:
            // The map and the photo are removed first, each if its control exists, and fishing
            // starts after that.
            if (ControlExists(15002)) layers.screens.CloseNavMap();
            if (ControlExists(13000)) layers.screens.FreeTopoPicture();
            layers.fishing.StartFishing(nullptr, 0);
            break;
        case kCastingLesson: PlayLesson("Avis\\HowTo7.avi"); break;
        case kFishingLesson: PlayLesson("Avis\\HowTo8.avi"); break;
        case kTackleBox: layers.screens.ToggleTackleBox(-1); break;
        case kControlPanel: ToggleControlPanel(fromMenu); break;
        case kDepthSounder: layers.screens.ToggleSimDepthSounder(-1); break;
        case kPlayProTip: layers.screens.PlayProTip(); break;
        case kNextHole:
            // Outside an active tournament there is no hole to move to, so the command is ignored.
            if (gSession.TournamentActive()) layers.career.MoveToHole(-1);
            break;
        default: break;
        }
    }
};

}  // namespace

// Commands from code count as not coming from the menu, so the control panel's extra redraw is
// left out.
void Commands::Execute(CommandId id) const { Dispatch{layers_}.Execute(id, false); }

void Commands::ExecuteMessage(win::WPARAM word) const {
    // The low 16 bits are the command id, and any bit set in the next 16 marks it as from the
    // menu: 0x00010064 is command 100 with fromMenu true, 0x00000064 the same command with false.
    // Higher bits are ignored.
    Dispatch{layers_}.Execute(static_cast<CommandId>(word & 0xFFFFu), ((word >> 16) & 0xFFFFu) != 0);
}

void ExecuteCommand(CommandId id) { Commands().Execute(id); }

void ExecuteCommandMessage(win::WPARAM word) { Commands().ExecuteMessage(word); }

}  // namespace game
