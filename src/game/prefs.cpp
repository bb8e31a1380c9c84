// Preferences: [Preferences] read into the game's state and the menu's check
// marks, and written back at an orderly shutdown.
#include "game/prefs.h"

#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/shellmedia.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "game/commands.h"
#include "gfx/devicemanager.h"
#include "sound/soundstate.h"

namespace game {

namespace {

// The helpers below read and write under this section. The one key Save puts elsewhere is OpenGL,
// which goes under Hardware.
constexpr char kSection[] = "Preferences";

// Set by LoadPreferences: a run that never reached the main menu must leave
// the file as it found it.
bool g_loaded = false;

using enum CommandId;

void Check(CommandId id, bool on) { CheckCommandItem(id, on); }

// The current value is handed over as the default, so an absent key changes nothing. The bool is
// turned into 1 or 0 for the read and back again afterwards.
bool ReadFlag(const char* key, bool current) { return ReadIniIntClamped(kSection, key, current ? 1 : 0, 0, 1) != 0; }

// A sound option key: unclamped, on when not 0.
void ReadSoundOption(const char* key, u32 bit, bool current) {
    // The bit is a mask within the sound options, not an index. A stored 2 or -1 counts as on,
    // since just 0 means off.
    RunningMedia().SetSoundOption(bit, GetIniInt(kSection, key, current ? 1 : 0, nullptr) != 0);
}

// With options at 20 (16 + 4), bits 4 and 16 read as on and bit 8 as off.
bool SoundOptionOn(u32 bit) { return (GameSound().options & bit) != 0; }

void Write(const char* key, i32 value) { PutIniInt(kSection, key, value, nullptr); }

}  // namespace

i32 Preferences::CurrentGender() const {
    // A living angler takes precedence over the stored setting. The existence test can't be
    // dropped: CasterGender answers 0 without an angler, which would turn a stored 1 (woman) into
    // a man.
    return layers_.fishing.CasterExists() ? layers_.fishing.CasterGender() : gShellSettings.gender;
}

i32 Preferences::CurrentCastType() const {
    return layers_.fishing.CasterExists() ? layers_.fishing.CasterCastType() : gShellSettings.castType;
}

void ResetPreferencesForTesting() {
    // Save does nothing again until the next Load. The tool tip flag, the sound options and the
    // angler are outside this reset and keep their values.
    g_loaded = false;
    gShellSettings = ShellSettings{};
}

void Preferences::Load() const {
    ShellSettings& s = gShellSettings;
    s.joystickEnabled = ReadFlag("Joystick", s.joystickEnabled);
    gToolTipsEnabled = ReadFlag("ToolTips", gToolTipsEnabled);
    s.proTipAudioOnly = ReadFlag("ProTipAudioOnly", s.proTipAudioOnly);
    s.boatDrift = ReadFlag("BoatDrift", s.boatDrift);

    // The angler is set up in two steps. The first call sets the gender, its 3 leaving the view
    // alone; the camera view is then asked for as the default, and the second call sets the view,
    // its 2 leaving the gender alone.
    s.gender = ReadIniIntClamped(kSection, "Gender", CurrentGender(), 0, 1);
    layers_.fishing.CreateCaster(s.gender, 3);
    const i32 view = ReadIniIntClamped(kSection, "CameraView", layers_.fishing.GetCameraView(), 0, 1);
    layers_.fishing.CreateCaster(2, view);
    // Read after the angler calls, so that an existing angler's own cast type serves as the
    // default instead of the stored setting.
    s.castType = ReadIniIntClamped(kSection, "CastType", CurrentCastType(), 0, 6);
    layers_.fishing.SetCastType(s.castType);
    const i32 skill = static_cast<i32>(gSession.player.skillLevel);
    layers_.career.SetPlayerSkillLevel(ReadIniIntClamped(kSection, "SkillLevel", skill, 0, 2));
    layers_.screens.SimPanelSetShowMode(ReadIniIntClamped(kSection, "SimPanel", layers_.screens.SimPanelShowMode(), 0, 1));

    ReadSoundOption("DigitalMusic", 2, SoundOptionOn(2));
    ReadSoundOption("MenuMusic", 32, SoundOptionOn(32));
    ReadSoundOption("PlayMusic", 4, SoundOptionOn(4));
    // Unlike the others, an absent key turns music while fishing off.
    ReadSoundOption("FishingMusic", 16, false);
    ReadSoundOption("PlayFightSong", 1, SoundOptionOn(1));
    ReadSoundOption("PlaySounds", 8, SoundOptionOn(8));

    // The key holds the off state: 1 switches the lure camera off, and so does an absent key,
    // whatever the current setting. Save writes it in the same sense, so both ends must change
    // together.
    s.lureCamOff = ReadIniIntClamped(kSection, "LureCam", 1, 0, 1) != 0;
    // This number is later added to kLureCamNear to pick a menu command, so its range of 0 to 2
    // has to stay in step with the lure camera ids.
    s.lureCamDistance = ReadIniIntClamped(kSection, "CameraPanDistance", 1, 0, 2);
    RunningMedia().SetMusicVolume(ReadIniIntClamped(kSection, "MusicVolume", GameSound().musicVolume, 1, 10));
    s.networkProtocol = ReadIniIntClamped(kSection, "NetworkProtocol", 0, 0, 1);

    layers_.world.LoadDetailOptions();
    // Apply comes after all the reads because it works from the values they stored. The loaded
    // mark is set last, which opens the way for Save.
    Apply();
    g_loaded = true;
}

void Preferences::Apply() const {
    if (gProgramMenu == nullptr) return;
    const ShellSettings& s = gShellSettings;
    RunningMedia().JoystickReset();
    Check(kButtonHelp, gToolTipsEnabled);
    Check(kBoatDrift, s.boatDrift);
    Check(kProTipVideo, !s.proTipAudioOnly);
    Check(kProTipAudioOnly, s.proTipAudioOnly);
    const i32 gender = CurrentGender();
    Check(kGenderMan, gender == 0);
    Check(kGenderWoman, gender != 0);
    const i32 view = layers_.fishing.GetCameraView();
    Check(kAnglerView, view == 1);
    Check(kBoatView, view != 1);
    if (layers_.world.GameCameraExists() && !s.lureCamOff) {
        Commands(layers_).Execute(kLureCamNear + static_cast<u32>(s.lureCamDistance));
    } else {
        Check(kLureCamOff, true);
        for (CommandId id = kLureCamNear; id <= kLureCamFar; ++id) Check(id, false);
    }
    // The two tests are opposites, so exactly one protocol item is checked, and a value other than
    // 1 falls to TCP.
    Check(kProtocolIPX, s.networkProtocol == 1);
    Check(kProtocolTCP, s.networkProtocol != 1);
    layers_.net.NetworkScreenApplyChoice();
    BuildDeviceSubmenu(nullptr);
    gMainWindow.SetGamma(0);
}

void Preferences::Save() const {
    if (!g_loaded) return;
    const ShellSettings& s = gShellSettings;
    Write("ToolTips", gToolTipsEnabled ? 1 : 0);
    // Gender and cast type come from the angler while there is one, so a change made there is
    // saved even if gShellSettings still holds the older value.
    Write("Gender", CurrentGender());
    Write("CastType", CurrentCastType());
    Write("DigitalMusic", SoundOptionOn(2) ? 1 : 0);
    Write("MenuMusic", SoundOptionOn(32) ? 1 : 0);
    Write("ProTipAudioOnly", s.proTipAudioOnly ? 1 : 0);
    Write("NetworkProtocol", s.networkProtocol);
    Write("BoatDrift", s.boatDrift ? 1 : 0);
    Write("Joystick", s.joystickEnabled ? 1 : 0);
    Write("CameraView", layers_.fishing.GetCameraView());
    Write("PlayFightSong", SoundOptionOn(1) ? 1 : 0);
    Write("PlayMusic", SoundOptionOn(4) ? 1 : 0);
    Write("PlaySounds", SoundOptionOn(8) ? 1 : 0);
    Write("FishingMusic", SoundOptionOn(16) ? 1 : 0);
    Write("MusicVolume", GameSound().musicVolume);
    Write("SkillLevel", static_cast<i32>(gSession.player.skillLevel));
    Write("LureCam", s.lureCamOff ? 1 : 0);
    Write("CameraPanDistance", s.lureCamDistance);
    Write("SimPanel", layers_.screens.SimPanelShowMode());
    layers_.world.SaveDetailOptions();
    // Load does not read this key back; what is written is the current answer of OpenGLOffered,
    // not a choice held in the settings.
    PutIniInt("Hardware", "OpenGL", OpenGLOffered(), nullptr);
}

// A temporary object is enough, since the loaded mark and the settings live outside the class. A
// later SavePreferences sees what this call loaded.
void LoadPreferences() { Preferences().Load(); }

void SavePreferences() { Preferences().Save(); }

}  // namespace game
