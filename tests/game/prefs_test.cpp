// Preferences: [Preferences] read into the game in order with clamps and
// current values for absent keys, the menu's check marks, and the save that
// writes nothing unless the preferences were loaded.
#include "game/prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "applib/settings.h"
#include "base/memory.h"
#include "commands_fixture.h"
#include "gfx/devicemanager.h"
#include "platform/win/profile.h"

namespace {

using cmdtest::CommandTest;
using cmdtest::Log;

class PrefsTest : public CommandTest {
protected:
    // The settings kept are written and forgotten (the flush call a program
    // makes before it changes the file itself), then the file goes.
    void RemoveSettings() {
        // The four nulls make the profile calls write out and drop what they hold. This must come
        // before the removal: done the other way round, the write could bring the deleted file
        // back with the old keys. Removing a file that does not exist is no error, so this also
        // works before anything was stored.
        win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
        std::filesystem::remove(dir.Host("Game.INI"));
    }
    // Lets one test call Load several times as if the program had just started. The tool tip flag,
    // the fake game and the sound settings are reset by name because they live outside the
    // preferences, and the old values would otherwise serve as defaults for absent keys.
    void FreshSettings() {
        RemoveSettings();
        game::ResetPreferencesForTesting();
        gToolTipsEnabled = false;
        game = cmdtest::FakeGame{};
        cmdtest::ResetSoundSettings();
    }
    static void Pref(const char* key, const char* value) { Put("Preferences", key, value); }
    // The keys of a section in the file's order.
    static std::vector<std::string> Keys(const char* section) {
        std::vector<std::string> keys;
        // With a null key the result is the list of key names, each ended by a zero and the list
        // by one more. "ToolTips\0Gender\0\0" gives two names: the loop steps over a name and its
        // zero and stops at an empty one. A null result gives no keys.
        char* list = GetIniString(section, nullptr, nullptr, nullptr);
        for (const char* key = list; key != nullptr && *key != '\0'; key += std::strlen(key) + 1)
            keys.emplace_back(key);
        // The list belongs to the caller. The names were copied into strings above, so it can be
        // freed before they are returned.
        if (list != nullptr) MemFree(list);
        return keys;
    }
};

TEST_F(PrefsTest, LoadReadsEveryKeyInOrderAndSetsTheCheckMarks) {
    MakeMenu();
    const std::pair<const char*, const char*> stored[] = {
        {"Joystick", "1"},     {"ToolTips", "1"},     {"ProTipAudioOnly", "1"}, {"BoatDrift", "0"},
        {"Gender", "1"},       {"CameraView", "1"},   {"CastType", "3"},        {"SkillLevel", "2"},
        {"SimPanel", "0"},     {"DigitalMusic", "0"}, {"MenuMusic", "1"},       {"PlayMusic", "0"},
        {"FishingMusic", "1"}, {"PlayFightSong", "0"}, {"PlaySounds", "5"},     {"LureCam", "0"},
        {"CameraPanDistance", "2"}, {"MusicVolume", "4"}, {"NetworkProtocol", "1"},
    };
    for (const auto& [key, value] : stored) Pref(key, value);
    game::Preferences(layers).Load();

    // The log follows the order in which Load applies the values, not the order in which the keys
    // were stored above. It also shows keys being turned into calls: Gender 1 becomes
    // "CreateCaster 1 3", CameraView 1 becomes "CreateCaster 2 1", and PlaySounds 5 counts as true
    // and gives "SetSoundOption 8 1".
    EXPECT_EQ(game.log, (Log{"CreateCaster 1 3", "CreateCaster 2 1", "SetCastType 3", "SetPlayerSkillLevel 2",
                             "SimPanelSetShowMode 0", "SetSoundOption 2 0", "SetSoundOption 32 1",
                             "SetSoundOption 4 0", "SetSoundOption 16 1", "SetSoundOption 1 0",
                             "SetSoundOption 8 1", "SetMusicVolume 4", "LoadDetailOptions", "JoystickReset",
                             "NetworkScreenApplyChoice"}));
    const ShellSettings& s = gShellSettings;
    EXPECT_TRUE(s.joystickEnabled);
    EXPECT_TRUE(gToolTipsEnabled);
    EXPECT_TRUE(s.proTipAudioOnly);
    EXPECT_FALSE(s.boatDrift);
    EXPECT_EQ(s.gender, 1);
    EXPECT_EQ(s.castType, 3);
    EXPECT_FALSE(s.lureCamOff);
    EXPECT_EQ(s.lureCamDistance, 2);
    EXPECT_EQ(s.networkProtocol, 1);

    struct Mark {
        u32 id;
        bool checked;
    };
    const Mark marks[] = {
        {51130, true},  {51134, false}, {51120, true},  {51121, false}, {51103, false}, {51104, true},
        {55030, true},  {55031, false}, {51131, true},  {51132, false},
        // No game camera: the lure camera shows Off whatever the flag.
        {55079, true},  {55080, false}, {55081, false}, {55082, false},
    };
    for (const Mark& m : marks) EXPECT_EQ(Checked(m.id), m.checked) << m.id;
}

TEST_F(PrefsTest, RangedKeysAreClampedAndTheOthersAreTrueWhenNotZero) {
    struct Case {
        const char* key;
        const char* value;
        const char* expected;  // a line of the log
    };
    // A value outside a range goes to its nearer end: CastType 9 becomes 6 and -3 becomes 0, and
    // MusicVolume 0 becomes 1 because its range starts there. The sound keys are not clamped but
    // tested against zero, so PlayFightSong -1 turns the option on, where a clamp would have
    // turned it off.
    const Case cases[] = {
        {"CastType", "9", "SetCastType 6"},
        {"CastType", "-3", "SetCastType 0"},
        {"MusicVolume", "0", "SetMusicVolume 1"},
        {"MusicVolume", "11", "SetMusicVolume 10"},
        {"SkillLevel", "-1", "SetPlayerSkillLevel 0"},
        {"SkillLevel", "3", "SetPlayerSkillLevel 2"},
        {"Gender", "7", "CreateCaster 1 3"},
        {"CameraView", "-2", "CreateCaster 2 0"},
        {"SimPanel", "2", "SimPanelSetShowMode 1"},
        {"PlaySounds", "5", "SetSoundOption 8 1"},
        {"PlayFightSong", "-1", "SetSoundOption 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        FreshSettings();
        // With the options at 0, a "1" in the expected line can come only from the stored key and
        // not from the current value.
        GameSoundForSetUp().options = 0;
        Pref(c.key, c.value);
        game::Preferences(layers).Load();
        // Load logs calls for the absent keys too, so the expected line is searched for among the
        // others.
        EXPECT_NE(std::find(game.log.begin(), game.log.end(), c.expected), game.log.end());
    }

    FreshSettings();
    Pref("CameraPanDistance", "9");
    // The key holds the off flag, so 0 means that the lure camera is on. It is clamped, so -4
    // becomes 0 and the camera is on; taken as true when not zero, it would have been off.
    Pref("LureCam", "-4");
    Pref("NetworkProtocol", "2");
    game::Preferences(layers).Load();
    EXPECT_EQ(gShellSettings.lureCamDistance, 2);
    EXPECT_FALSE(gShellSettings.lureCamOff);
    EXPECT_EQ(gShellSettings.networkProtocol, 1);
}

TEST_F(PrefsTest, AbsentKeysKeepTheCurrentValuesExceptThoseWithAFixedDefault) {
    game.casterExists = true;
    game.gender = 1;
    game.castType = 2;
    game.view = 1;
    gSession.player.skillLevel = 2;
    game.panelMode = 0;
    // Bits 1, 4 and 16 are set and 2, 8 and 32 are clear. The log below repeats the current state
    // for the other five but turns 16 off, which shows its fixed default at work.
    GameSoundForSetUp().options = 1 | 4 | 16;
    GameSoundForSetUp().musicVolume = 3;
    gShellSettings.joystickEnabled = true;
    gToolTipsEnabled = true;
    gShellSettings.boatDrift = false;
    gShellSettings.networkProtocol = 1;
    // The lure camera and the network protocol are set to values that differ from their fixed
    // defaults. After Load they must read off, distance 1 and protocol 0, so a current value that
    // was kept by mistake would be seen.
    gShellSettings.lureCamOff = false;
    gShellSettings.lureCamDistance = 0;

    game::Preferences(layers).Load();

    EXPECT_EQ(game.log, (Log{"CreateCaster 1 3", "CreateCaster 2 1", "SetCastType 2", "SetPlayerSkillLevel 2",
                             "SimPanelSetShowMode 0", "SetSoundOption 2 0", "SetSoundOption 32 0",
                             "SetSoundOption 4 1",
                             // "FishingMusic" absent turns music while fishing off.
                             "SetSoundOption 16 0", "SetSoundOption 1 1", "SetSoundOption 8 0", "SetMusicVolume 3",
                             "LoadDetailOptions"}));
    EXPECT_TRUE(gShellSettings.joystickEnabled);
    EXPECT_TRUE(gToolTipsEnabled);
    EXPECT_FALSE(gShellSettings.boatDrift);
    EXPECT_TRUE(gShellSettings.lureCamOff);
    EXPECT_EQ(gShellSettings.lureCamDistance, 1);
    EXPECT_EQ(gShellSettings.networkProtocol, 0);
}

TEST_F(PrefsTest, AQuitBeforeTheMainMenuOpenedWritesNoPreferences) {
    // Gives Save something it could write, so that the missing OpenGL key below shows that the
    // whole save was skipped, not just the [Preferences] section.
    SetOpenGLOffered(1);
    game::Preferences(layers).Save();
    EXPECT_TRUE(Keys("Preferences").empty());
    EXPECT_EQ(Ini("Hardware", "OpenGL"), "(none)");
    EXPECT_TRUE(game.log.empty());
}

TEST_F(PrefsTest, SaveWritesEveryKeyInOrderThenTheDetailsAndOpenGL) {
    // Save writes nothing until a Load has been done, so this comes first. The file is removed
    // after it, so the keys found later are the ones Save wrote, in the order it wrote them.
    game::Preferences(layers).Load();
    RemoveSettings();
    game.log.clear();
    GameSoundForSetUp().options = 0;
    game.view = 1;
    gSession.player.skillLevel = 2;
    game.panelMode = 0;
    GameSoundForSetUp().musicVolume = 9;
    gToolTipsEnabled = true;
    ShellSettings& s = gShellSettings;
    s.gender = 1;
    s.castType = 4;
    s.proTipAudioOnly = true;
    s.networkProtocol = 1;
    s.boatDrift = false;
    s.joystickEnabled = true;
    s.lureCamOff = false;
    s.lureCamDistance = 2;
    SetOpenGLOffered(1);

    game::Preferences(layers).Save();

    EXPECT_EQ(Keys("Preferences"),
              (std::vector<std::string>{"ToolTips", "Gender", "CastType", "DigitalMusic", "MenuMusic",
                                        "ProTipAudioOnly", "NetworkProtocol", "BoatDrift", "Joystick",
                                        "CameraView", "PlayFightSong", "PlayMusic", "PlaySounds", "FishingMusic",
                                        "MusicVolume", "SkillLevel", "LureCam", "CameraPanDistance", "SimPanel"}));
    const std::pair<const char*, const char*> written[] = {
        {"ToolTips", "1"},        {"Gender", "1"},    {"CastType", "4"},   {"ProTipAudioOnly", "1"},
        {"NetworkProtocol", "1"}, {"BoatDrift", "0"}, {"Joystick", "1"},   {"CameraView", "1"},
        {"MusicVolume", "9"},     {"SkillLevel", "2"}, {"LureCam", "0"},   {"CameraPanDistance", "2"},
        {"SimPanel", "0"},
    };
    for (const auto& [key, value] : written) EXPECT_EQ(Ini("Preferences", key), value) << key;
    EXPECT_EQ(game.log, Log{"SaveDetailOptions"});
    EXPECT_EQ(Ini("Hardware", "OpenGL"), "1");
}

TEST_F(PrefsTest, SaveWritesEachSoundOptionUnderItsOwnKey) {
    game::Preferences(layers).Load();
    const std::pair<u32, const char*> options[] = {
        {1, "PlayFightSong"}, {2, "DigitalMusic"}, {4, "PlayMusic"},
        {8, "PlaySounds"},    {16, "FishingMusic"}, {32, "MenuMusic"},
    };
    for (const auto& [bit, key] : options) {
        SCOPED_TRACE(key);
        // One bit is set at a time and all six keys are read back, so a key tied to the wrong bit
        // shows up. Since the file is kept between rounds, it also proves that Save writes "0"
        // over the "1" of the round before.
        GameSoundForSetUp().options = bit;
        game::Preferences(layers).Save();
        for (const auto& [otherBit, otherKey] : options)
            EXPECT_EQ(Ini("Preferences", otherKey), otherBit == bit ? "1" : "0") << otherKey;
    }
}

TEST_F(PrefsTest, GenderAndCastAreTheAnglersWhenOneExists) {
    Pref("Gender", "1");
    Pref("CastType", "4");
    game::Preferences(layers).Load();
    game::Preferences(layers).Save();
    EXPECT_EQ(Ini("Preferences", "Gender"), "1");
    EXPECT_EQ(Ini("Preferences", "CastType"), "4");

    // Up to here the saved values come from the loaded settings, 1 and 4. Once an angler exists
    // its own values are written in their place, so 0 and 6 must appear although the settings were
    // loaded with others.
    game.casterExists = true;
    game.gender = 0;
    game.castType = 6;
    game::Preferences(layers).Save();
    EXPECT_EQ(Ini("Preferences", "Gender"), "0");
    EXPECT_EQ(Ini("Preferences", "CastType"), "6");
}

TEST_F(PrefsTest, ApplyWithoutAProgramMenuDoesNothing) {
    game::Preferences(layers).Apply();
    EXPECT_TRUE(game.log.empty());
}

TEST_F(PrefsTest, ApplySelectsTheLureCameraDistanceOnlyWithAGameCamera) {
    struct Case {
        bool gameCamera;
        bool off;
        i32 distance;
        u32 checked;
    };
    // With a game camera the checked item is 55080 plus the distance, so distance 2 gives 55082,
    // unless the off flag is set, which gives 55079. The last row has no game camera: Off is
    // checked although the flag is false.
    const Case cases[] = {
        {true, false, 2, 55082},
        {true, false, 0, 55080},
        {true, true, 2, 55079},
        {false, false, 1, 55079},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameCamera << c.off << c.distance);
        MakeMenu();
        ResetCommandState();
        game.gameCamera = c.gameCamera;
        gShellSettings.lureCamOff = c.off;
        gShellSettings.lureCamDistance = c.distance;
        game::Preferences(layers).Apply();
        EXPECT_EQ(CheckedIn(55079, 55082), std::vector<u32>{c.checked});
        // Showing Off for want of a camera must not change the setting itself; otherwise the next
        // save would store the lure camera as off.
        EXPECT_EQ(gShellSettings.lureCamOff, c.off);
        delete gProgramMenu;
        gProgramMenu = nullptr;
    }
}

}  // namespace
