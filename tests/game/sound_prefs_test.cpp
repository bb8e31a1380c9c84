// The preferences over the shell's real sound set-up: the sound options and
// the music volume read from [Preferences] into the sound state, and written
// back each under its own key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/gamehooks.h"
#include "app/gamesound.h"
#include "app/programloop.h"
#include "app/shellsettings.h"
#include "applib/settings.h"
#include "game/prefs.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/profile.h"
#include "platform/win/win_layer.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "support/headless.h"
#include "support/shell_media.h"
#include "support/tempdir.h"
#include "wiring/answers.h"

namespace {

// A device that plays nothing and goes when it is closed.
class QuietDevice final : public GSSoundDevice {
public:
    QuietDevice(u32 base, u32 count) : GSSoundDevice(base, count) {}
    void Close() override { delete this; }
};

class SoundPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("Game.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Game.exe"));
        win::layer::UseSoundFont(dir.Host("none.sf2"));
        ResetIniPath();
        ResetGameSoundForTesting();
        game::ResetPreferencesForTesting();
    }
    void TearDown() override {
        ResetGameSoundForTesting();
        RunFreshTestMediaLoop();
        win::layer::UseSoundFont("");
        game::ResetPreferencesForTesting();
        ResetIniPath();
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    // Sound set up the way a machine without DirectSound has it, music and
    // digital music off, and quiet devices for the music and the effects.
    void StartQuiet() {
        PutIniString(nullptr, "DirectSound", "0", nullptr);
        InitSoundSystem();
        ASSERT_TRUE(GameSound().initialised);
        SetSoundOption(SoundOption::kMusic, false);
        SetSoundOption(SoundOption::kDigitalMusic, false);
        CloseSoundDevices();
        new QuietDevice(kMusicBase, 999u);
        new QuietDevice(kEffectBase, 999u);
        new QuietDevice(kSecondEffectBase, 999u);
    }

    TempDir dir{true};
};

TEST_F(SoundPrefsTest, OptionsLoadFromAndSaveToThePreferences) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        u32 options;
        i32 volume;
    };
    const Case cases[] = {
        // Music while fishing is off when absent; digital music cannot be on
        // without DirectSound.
        {"a fresh file", {}, 0x3Fu & ~SoundOption::kFishingMusic & ~SoundOption::kDigitalMusic, 7},
        {"every key",
         {{"PlayFightSong", "0"}, {"DigitalMusic", "1"}, {"PlayMusic", "1"}, {"PlaySounds", "0"},
          {"FishingMusic", "2"}, {"MenuMusic", "0"}, {"MusicVolume", "3"}},
         SoundOption::kMusic | SoundOption::kFishingMusic, 3},
        {"volume clamped", {{"MusicVolume", "15"}, {"PlayMusic", "0"}}, 0x3Fu & ~0x16u, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings kept reach the file and are forgotten; then a fresh file.
        win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);
        std::filesystem::remove(dir.Host("Game.INI"));
        ResetIniPath();
        StartQuiet();
        // The defaults of a fresh start: every option on.
        for (u32 bit : {1u, 4u, 8u, 16u, 32u}) SetSoundOption(bit, true);
        wiring::WireApplibFromMedia();
        wiring::WireAppFromMedia();
        wiring::WireAppFromFishing();
        CurrentLoop = &gMainProgramLoop;  // the game's sound set-up, as the program's loop plays through it
        for (const auto& [key, value] : c.stored) PutIniString("Preferences", key, value, nullptr);
        game::LoadPreferences();
        EXPECT_EQ(GameSound().options, c.options);
        EXPECT_EQ(GameSound().musicVolume, c.volume);

        game::SavePreferences();
        struct Key {
            const char* key;
            u32 bit;
        };
        for (const Key k : {Key{"PlayFightSong", 1}, Key{"DigitalMusic", 2}, Key{"PlayMusic", 4},
                            Key{"PlaySounds", 8}, Key{"FishingMusic", 16}, Key{"MenuMusic", 32}})
            EXPECT_EQ(GetIniInt("Preferences", k.key, -1, nullptr), (c.options & k.bit) != 0 ? 1 : 0) << k.key;
        EXPECT_EQ(GetIniInt("Preferences", "MusicVolume", -1, nullptr), c.volume);
        TearDown();
        SetUp();
    }
}

}  // namespace
